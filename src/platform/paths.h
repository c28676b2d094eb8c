// Folder platform, the lowest floor: the small Linux layer (paths, clocks, trace, window watch, media layer,
// sound output settings). May use: only the system and its libraries.

// Where the program's data lives, and how the program's paths (written with
// "\" or "/" and sometimes in another letter case than the files) reach files.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The machine-wide application-data folder: $SONOPTRA_APPDATA, else
// $XDG_DATA_HOME, else ~/.local/share. Empty when none can be found.
std::string AppDataRoot();

// "\" becomes "/", and each component that does not exist as written is
// matched without regard to letter case among its folder's entries. A path
// whose components cannot be matched is returned with only its separators
// changed, so that creating a new file works as usual.
std::string ResolvePath(const std::string& path);

// The modes of what the program keeps for its learner: its owner's alone.
inline constexpr mode_t kOwnerOnlyFolderMode = 0700;
inline constexpr mode_t kOwnerOnlyFileMode = 0600;

// Creates a folder and its parents; true when it exists afterwards. Each
// folder it makes is its owner's alone (0700, whatever the umask): the
// application-data folders hold the learners' names, statistics and voice.
bool MakeFolders(const std::string& path);

// One entry of a folder whose mode MakeFolderOwnerOnly narrowed.
struct NarrowedMode {
  std::string Name;  // "" for the folder itself
  mode_t Was = 0;    // the permission bits it had
};
// Makes a folder and the plain files directly in it its owner's alone, as
// an installation made before the program kept them so is mended: every
// right of the group and of others goes (0755 becomes 0700, 0644 0600), the
// owner's own stay as they are. Says what it changed. What the user may not
// change (another account's file) and what is no plain file (a link, a
// folder) is left, as is a folder that is itself a link.
std::vector<NarrowedMode> MakeFolderOwnerOnly(const std::string& folder);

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
  TooLong,     // (ReadWholeFile) the file holds more than size bytes
};
// Reads the first size bytes of a file (the path as given) into buffer. The
// file's real size is checked before anything is read, so a short file never
// leaves part of the buffer stale; bytes after the first size are not read.
FileReadResult ReadFileStart(const std::string& path, void* buffer, std::size_t size);
// The same for a file that must hold exactly size bytes: a longer one is
// TooLong, and nothing of it is read.
FileReadResult ReadWholeFile(const std::string& path, void* buffer, std::size_t size);

// Who may read a file the program writes: its owner alone (0600, whatever
// the umask), as every file in the application-data folders; or whoever the
// umask lets (0644 less the umask), as a recording the learner exports to a
// folder of the learner's choosing.
enum class NewFileMode { OwnerOnly, Ordinary };

// Writes a whole file safely: the bytes go to a temporary file in the same
// folder, are flushed to disk and renamed over the old file, so a crash or a
// failed write leaves the previous file whole. The file is its owner's
// alone. Returns false on any failure (the old file is then untouched), with
// errno telling why.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

// The same with the target taken exactly as given (no letter-case matching)
// and the temporary name chosen by the caller, which must not exist yet.
// The temporary has the new file's mode from its making on. Returns 0, or
// the errno of the step that failed.
int WriteFileThroughTemp(const std::string& target, const std::string& temp, const void* data, std::size_t size,
                         NewFileMode mode = NewFileMode::OwnerOnly);
// The same in a folder held open: name and temp are names in it, so what is
// written lands in that folder whatever its path comes to name meanwhile.
int WriteFileThroughTempAt(int folder, const std::string& name, const std::string& temp, const void* data,
                           std::size_t size, NewFileMode mode = NewFileMode::OwnerOnly);

// Several whole files written safely and together: after a crash at any
// moment either every one of them is in place or none is, once
// FinishFilesWrittenTogether has run on their folder (as the program's start
// has it run). Each goes to a temporary file (its name and ".together") and
// is flushed to disk; then a note naming them ("SavedTogether", written as
// WriteFileAtomically writes) is put in place, after which they count as
// saved; then they are renamed, and the note goes. The files share one
// folder; they are their owner's alone. Returns 0, or the errno of the step
// that failed with failed the index of its file (the note's: 0).
struct FileToWrite {
  std::string Path;
  const void* Data = nullptr;
  std::size_t Size = 0;
};
int WriteFilesTogether(const std::vector<FileToWrite>& files, std::size_t& failed);
// Finishes what such a write cut short left in folder: with the note in
// place the files still waiting are renamed over their old ones, without it
// the temporaries are removed and every file stays as it was. Returns 0, or
// the errno of a step that failed.
int FinishFilesWrittenTogether(const std::string& folder);

// A folder held open by a descriptor (closed with the object).
class OpenedFolder {
 public:
  OpenedFolder() = default;
  explicit OpenedFolder(int fd) : fd_(fd) {}
  OpenedFolder(OpenedFolder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OpenedFolder& operator=(OpenedFolder&& other) noexcept;
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;
  ~OpenedFolder();
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Where a file path leads, found as the system finds it.
struct FileInFolder {
  OpenedFolder Folder;     // the file's folder, open
  std::string FolderPath;  // that folder's absolute path without links, ending with "/"
  std::string Name;        // the file's name in it
  int Error = 0;           // why the folder could not be opened (an errno), else 0
};

// The folder part of path (made absolute against base when relative) is
// opened in one step by the system, so every link is followed where it
// stands and a ".." after a link leads to the parent of the link's target;
// a part that does not exist, a part that is a file and a loop of links each
// leave Error set. When followLastLink, a name that is a link is followed to
// the file it names (through at most 40 links). The name is taken as it
// stands: "", "." and ".." are the caller's to refuse.
FileInFolder OpenFolderOfFile(const std::string& path, const std::string& base, bool followLastLink);

// Whether the open folder is the folder of this device and inode or lies
// anywhere below it: the folder and each one above it, up to the root by
// "..", are compared, so neither a link nor a bind mount of it hides it.
// Closed when the folder itself may not be searched (so nothing can be made
// in it and nothing above it is seen), Unknown when a folder above cannot be
// opened.
enum class FolderPlace { Within, Outside, Closed, Unknown };
FolderPlace PlaceOfFolder(int folder, dev_t device, ino_t inode);

// A folder told by device and inode, as the system knows it under any path.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};
// The same walk, Within when the folder or one above it is any of these: a
// bind mount of a folder deep inside a tree leads up past the tree's top,
// so every folder of the tree is named.
FolderPlace PlaceOfFolder(int folder, const std::vector<FolderIdentity>& folders);
// The identities of the folder at path and of every folder below it (links
// are not followed), at most limit of them; empty with errno set when the
// folder itself cannot be examined. A folder below that cannot be opened
// still counts, without its own subfolders.
std::vector<FolderIdentity> FolderTreeIdentities(const std::string& path, std::size_t limit);

// Calls visit(fd, name, type) for each entry of the folder held open by
// folder, "." and ".." included, in the order the system lists them, until
// visit returns false; fd is the listing's own descriptor of that folder, to
// reach the entry by (fstatat, unlinkat, openat) and type is the entry's
// d_type (DT_UNKNOWN where the file system does not say). Nothing is called
// when the folder cannot be listed.
void ForEachFolderEntry(int folder, const std::function<bool(int fd, const char* name, unsigned char type)>& visit);

// The system calls the atomic writes make, in one place so that tests can
// watch their order and make one of them fail. Names are taken in the open
// folder given (AT_FDCWD: the working folder, or a full path).
struct FileSystemCalls {
  int (*open)(int folder, const char* name, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(int folder, const char* from, const char* to);
  int (*unlink)(int folder, const char* name);
};
extern const FileSystemCalls RealFileSystemCalls;
extern FileSystemCalls AtomicWriteCalls;
