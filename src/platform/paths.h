// Folder platform, the lowest floor: the small Linux layer (paths, clocks, trace, window watch, media layer,
// sound output settings). May use: only the system and its libraries.

// Where the program's data lives, and how the program's paths (written with
// "\" or "/" and sometimes in another letter case than the files) reach files.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

// The machine-wide application-data folder: $SONOPTRA_APPDATA, else
// $XDG_DATA_HOME, else ~/.local/share. Empty when none can be found.
std::string AppDataRoot();

// "\" becomes "/", and each component that does not exist as written is
// matched without regard to letter case among its folder's entries. A path
// whose components cannot be matched is returned with only its separators
// changed, so that creating a new file works as usual.
std::string ResolvePath(const std::string& path);

// Creates a folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

bool FileExists(const std::string& path);
// Size of a file in bytes, or -1 when it cannot be examined.
long long FileSize(const std::string& path);

// The process's working folder with a trailing "/".
std::string CurrentFolder();

// Whether the folder a file path names (all before its last "/", else ".")
// exists; the path is taken as given.
bool FolderOfFileExists(const std::string& path);

enum class FileReadResult {
  Read,        // the buffer holds the file's first size bytes
  CannotOpen,  // no such file, no right to read it, or not a regular file
  TooShort,    // the file holds fewer than size bytes, or a read failed
};
// Reads the first size bytes of a file (the path as given) into buffer. The
// file's real size is checked before anything is read, so a short file never
// leaves part of the buffer stale; bytes after the first size are not read.
FileReadResult ReadFileStart(const std::string& path, void* buffer, std::size_t size);

// Writes a whole file safely: the bytes go to a temporary file in the same
// folder, are flushed to disk and renamed over the old file, so a crash or a
// failed write leaves the previous file whole. Returns false on any failure
// (the old file is then untouched), with errno telling why.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

// The same with the target taken exactly as given (no letter-case matching)
// and the temporary name chosen by the caller, which must not exist yet.
// Returns 0, or the errno of the step that failed.
int WriteFileThroughTemp(const std::string& target, const std::string& temp, const void* data, std::size_t size);

// The path made absolute (against base when relative), with every link and
// "." or ".." resolved in the part that exists; the rest, which does not
// exist yet, follows with its "." and ".." applied by name.
std::string ResolvedAbsolutePath(const std::string& path, const std::string& base);

// The system calls WriteFileAtomically makes, in one place so that tests can
// watch their order and make one of them fail.
struct FileSystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
};
extern const FileSystemCalls RealFileSystemCalls;
extern FileSystemCalls AtomicWriteCalls;
