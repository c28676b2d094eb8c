#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

std::string AppDataRoot() {
  if (const char* v = std::getenv("SONOPTRA_APPDATA"); v && *v) return v;
  if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v) return v;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
  return {};
}

namespace {
bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Finds an entry of folder whose name equals name apart from letter case.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool ok = false;
  while (dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(dir);
  return ok;
}
}  // namespace

std::string ResolvePath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || Exists(p)) return p;

  // Walk the components, keeping each that exists and matching the others.
  std::string result;
  std::size_t pos = 0;
  if (p[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool matching = true;
  while (pos <= p.size()) {
    std::size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string part = p.substr(pos, next - pos);
    if (!part.empty()) {
      std::string candidate = result + part;
      if (matching && !Exists(candidate)) {
        std::string folder = result.empty() ? std::string() : result;
        std::string found;
        if (MatchInFolder(folder, part, found))
          candidate = result + found;
        else
          matching = false;
      }
      result = candidate;
      if (next < p.size()) result += '/';
    } else if (next < p.size() && !result.empty() && result.back() != '/') {
      result += '/';
    }
    pos = next + 1;
  }
  return result;
}

bool MakeFolders(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      if (::mkdir(part.c_str(), kOwnerOnlyFolderMode) == 0) {
        // A umask that takes the owner's own rights must not leave a folder
        // its owner cannot use.
        if (::chmod(part.c_str(), kOwnerOnlyFolderMode) != 0) return false;
      } else if (errno != EEXIST) {
        return false;
      }
    }
  }
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
// Any right of the group or of others, or a bit that lends the owner's or
// the group's rights (set-user-id, set-group-id, sticky).
bool OpenToOthers(mode_t mode) { return (mode & 07077) != 0; }
}  // namespace

std::vector<NarrowedMode> MakeFolderOwnerOnly(const std::string& folder) {
  std::vector<NarrowedMode> narrowed;
  // A link is followed to nothing: what it leads to is not known to be the program's.
  std::string path = folder;
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  const OpenedFolder opened(::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (opened.Fd() < 0 || ::fstat(opened.Fd(), &st) != 0) return narrowed;
  const std::string self = "/proc/self/fd/" + std::to_string(opened.Fd());
  if (OpenToOthers(st.st_mode) && ::chmod(self.c_str(), st.st_mode & 0700) == 0)
    narrowed.push_back({"", st.st_mode & 07777});
  ForEachFolderEntry(opened.Fd(), [&](int fd, const char* name, unsigned char type) {
    if (type != DT_REG && type != DT_UNKNOWN) return true;
    struct stat entry;
    if (::fstatat(fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode)) return true;
    if (OpenToOthers(entry.st_mode) && ::fchmodat(fd, name, entry.st_mode & 0700, AT_SYMLINK_NOFOLLOW) == 0)
      narrowed.push_back({name, entry.st_mode & 07777});
    return true;
  });
  return narrowed;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

long long FileSize(const std::string& path) {
  struct stat st;
  if (::stat(ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

std::string CurrentFolder() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return "./";
  std::string s = buf.data();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

bool FolderOfFileExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
FileReadResult ReadFile(const std::string& path, void* buffer, std::size_t size, bool whole) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileReadResult::CannotOpen;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileReadResult::CannotOpen;
  }
  if (st.st_size < static_cast<off_t>(size)) {
    ::close(fd);
    return FileReadResult::TooShort;
  }
  if (whole && st.st_size > static_cast<off_t>(size)) {
    ::close(fd);
    return FileReadResult::TooLong;
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return FileReadResult::TooShort;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return FileReadResult::Read;
}
}  // namespace

FileReadResult ReadFileStart(const std::string& path, void* buffer, std::size_t size) {
  return ReadFile(path, buffer, size, false);
}

FileReadResult ReadWholeFile(const std::string& path, void* buffer, std::size_t size) {
  return ReadFile(path, buffer, size, true);
}

namespace {
int OpenIn(int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); }
int RenameIn(int folder, const char* from, const char* to) { return ::renameat(folder, from, folder, to); }
int UnlinkIn(int folder, const char* name) { return ::unlinkat(folder, name, 0); }
}  // namespace

const FileSystemCalls RealFileSystemCalls = {OpenIn, ::write, ::fsync, ::close, RenameIn, UnlinkIn};
FileSystemCalls AtomicWriteCalls = RealFileSystemCalls;

namespace {
// Writes a temporary file whole and flushes it to disk; on a failure it is
// removed again and the first cause is returned.
int WriteTempAt(int folder, const std::string& temp, const void* data, std::size_t size, NewFileMode mode) {
  const FileSystemCalls& sys = AtomicWriteCalls;
  // Whatever the clean-up does to errno, the caller learns the first cause.
  auto fail = [&](int fd) {
    const int error = errno != 0 ? errno : EIO;
    if (fd >= 0) sys.close(fd);
    sys.unlink(folder, temp.c_str());
    return error;
  };
  errno = 0;
  const bool ownerOnly = mode == NewFileMode::OwnerOnly;
  const int fd = sys.open(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          ownerOnly ? kOwnerOnlyFileMode : 0644);
  if (fd < 0) return errno != 0 ? errno : EIO;
  // Whatever the umask took away, the owner reads and writes the file.
  if (ownerOnly && ::fchmod(fd, kOwnerOnlyFileMode) != 0) return fail(fd);
  const char* p = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t n = sys.write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(fd);
    }
    if (n == 0) {
      errno = EIO;
      return fail(fd);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The bytes reach the disk before the name does: a crash after the rename
  // must never find a renamed file that is still empty.
  if (sys.fsync(fd) != 0) return fail(fd);
  if (sys.close(fd) != 0) return fail(-1);
  return 0;
}

// Makes the renames and removals in a folder durable; name is a path in
// it (or, with an open folder, any name there).
void FlushFolderOf(int folder, const std::string& name) {
  const FileSystemCalls& sys = AtomicWriteCalls;
  const std::string path = folder != AT_FDCWD ? std::string(".") : name.substr(0, name.find_last_of('/') + 1);
  const int fd = sys.open(folder, path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    sys.fsync(fd);
    sys.close(fd);
  }
}
}  // namespace

int WriteFileThroughTempAt(int folder, const std::string& target, const std::string& temp, const void* data,
                           std::size_t size, NewFileMode mode) {
  if (const int error = WriteTempAt(folder, temp, data, size, mode); error != 0) return error;
  if (AtomicWriteCalls.rename(folder, temp.c_str(), target.c_str()) != 0) {
    const int error = errno != 0 ? errno : EIO;
    AtomicWriteCalls.unlink(folder, temp.c_str());
    return error;
  }
  FlushFolderOf(folder, target);
  return 0;
}

int WriteFileThroughTemp(const std::string& target, const std::string& temp, const void* data, std::size_t size,
                         NewFileMode mode) {
  return WriteFileThroughTempAt(AT_FDCWD, target, temp, data, size, mode);
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
  const std::string target = ResolvePath(path);
  const std::string temp = target + ".tmp";
  // A temporary file left by a killed run is the program's own: start afresh.
  struct stat st;
  if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) AtomicWriteCalls.unlink(AT_FDCWD, temp.c_str());
  const int error = WriteFileThroughTemp(target, temp, data, size);
  errno = error;
  return error == 0;
}

namespace {
constexpr const char* kTogetherNote = "SavedTogether";
constexpr const char* kTogetherMark = ".together";

std::string FolderPart(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }
std::string NamePart(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

void RemovePlainFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) AtomicWriteCalls.unlink(AT_FDCWD, path.c_str());
}
}  // namespace

int WriteFilesTogether(const std::vector<FileToWrite>& files, std::size_t& failed) {
  const FileSystemCalls& sys = AtomicWriteCalls;
  failed = 0;
  if (files.empty()) return 0;
  std::vector<std::string> targets;
  for (const FileToWrite& f : files) targets.push_back(ResolvePath(f.Path));
  const std::string folder = FolderPart(targets.front());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    failed = i;
    const std::string name = NamePart(targets[i]);
    if (FolderPart(targets[i]) != folder || name.empty()) return EINVAL;
  }
  // Whatever the clean-up does to errno, the caller learns the first cause.
  const auto dropTemps = [&](int error, std::size_t written) {
    for (std::size_t k = 0; k < written; ++k) sys.unlink(AT_FDCWD, (targets[k] + kTogetherMark).c_str());
    return error;
  };
  std::string note;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    failed = i;
    const std::string temp = targets[i] + kTogetherMark;
    RemovePlainFile(temp);  // left by a run killed before its note: not the program's any more
    const int error = WriteTempAt(AT_FDCWD, temp, files[i].Data, files[i].Size, NewFileMode::OwnerOnly);
    if (error != 0) return dropTemps(error, i);
    note += NamePart(targets[i]) + "\n";
  }
  // From the moment the note is in place the files count as saved.
  failed = 0;
  if (!WriteFileAtomically(folder + kTogetherNote, note.data(), note.size()))
    return dropTemps(errno != 0 ? errno : EIO, targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    failed = i;
    if (sys.rename(AT_FDCWD, (targets[i] + kTogetherMark).c_str(), targets[i].c_str()) != 0)
      return errno != 0 ? errno : EIO;
  }
  FlushFolderOf(AT_FDCWD, targets.front());
  sys.unlink(AT_FDCWD, (folder + kTogetherNote).c_str());
  FlushFolderOf(AT_FDCWD, targets.front());
  return 0;
}

int FinishFilesWrittenTogether(const std::string& folder) {
  const FileSystemCalls& sys = AtomicWriteCalls;
  const std::string base = folder.empty() || folder.ends_with('/') ? folder : folder + "/";
  const std::string notePath = base + kTogetherNote;
  RemovePlainFile(notePath + ".tmp");  // a note that was never put in place
  // The note is a few names; anything longer is not the program's note.
  std::string note(4096, '\0');
  const int fd = ::open(notePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return errno;
    // No note: what was written before it goes, and the files stay as they were.
    const OpenedFolder opened(::open(base.empty() ? "." : base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.Fd() < 0) return errno;
    std::vector<std::string> temps;
    ForEachFolderEntry(opened.Fd(), [&](int, const char* name, unsigned char) {
      if (std::string(name).ends_with(kTogetherMark)) temps.push_back(base + name);
      return true;
    });
    for (const std::string& temp : temps) RemovePlainFile(temp);
    return 0;
  }
  const ssize_t n = ::read(fd, note.data(), note.size());
  ::close(fd);
  if (n < 0) return errno;
  note.resize(static_cast<std::size_t>(n));
  for (std::size_t at = 0; at < note.size();) {
    const std::size_t end = std::min(note.find('\n', at), note.size());
    const std::string name = note.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    const std::string temp = base + name + kTogetherMark;
    struct stat st;
    if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // renamed before the end
    if (sys.rename(AT_FDCWD, temp.c_str(), (base + name).c_str()) != 0) return errno != 0 ? errno : EIO;
  }
  FlushFolderOf(AT_FDCWD, notePath);
  if (sys.unlink(AT_FDCWD, notePath.c_str()) != 0 && errno != ENOENT) return errno;
  FlushFolderOf(AT_FDCWD, notePath);
  return 0;
}

OpenedFolder& OpenedFolder::operator=(OpenedFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OpenedFolder::~OpenedFolder() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
constexpr int kLinkHops = 40;  // as many as the system itself follows

// The absolute path of an open folder, as the system names it now.
std::string PathOfFolder(int fd, const std::string& asGiven) {
  std::string path;
  std::vector<char> buf(4096);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), buf.data(), buf.size() - 1);
  if (n > 0 && buf[0] == '/') {
    path.assign(buf.data(), static_cast<std::size_t>(n));
  } else if (char* real = ::realpath(asGiven.c_str(), nullptr)) {
    path = real;
    std::free(real);
  } else {
    path = asGiven;
  }
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}
}  // namespace

FileInFolder OpenFolderOfFile(const std::string& path, const std::string& base, bool followLastLink) {
  FileInFolder place;
  std::string whole = !path.empty() && path[0] == '/' ? path : base + (base.ends_with('/') ? "" : "/") + path;
  for (int hop = 0;; ++hop) {
    const std::size_t slash = whole.find_last_of('/');
    const std::string folder = whole.substr(0, slash + 1);
    place.Name = whole.substr(slash + 1);
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      place.Error = errno;
      place.Folder = OpenedFolder();
      place.FolderPath = folder;
      return place;
    }
    place.Folder = OpenedFolder(fd);
    place.FolderPath = PathOfFolder(fd, folder);
    struct stat st;
    if (!followLastLink || place.Name.empty() || ::fstatat(fd, place.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode))
      return place;
    if (hop == kLinkHops) {
      place.Error = ELOOP;
      place.Folder = OpenedFolder();
      return place;
    }
    std::vector<char> buf(4096);
    const ssize_t n = ::readlinkat(fd, place.Name.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return place;  // the link went meanwhile: its own name stands
    const std::string link(buf.data(), static_cast<std::size_t>(n));
    whole = link[0] == '/' ? link : place.FolderPath + link;
  }
}

FolderPlace PlaceOfFolder(int folder, dev_t device, ino_t inode) {
  return PlaceOfFolder(folder, std::vector<FolderIdentity>{{device, inode}});
}

FolderPlace PlaceOfFolder(int folder, const std::vector<FolderIdentity>& folders) {
  struct stat here;
  if (::fstat(folder, &here) != 0) return FolderPlace::Unknown;
  OpenedFolder current;  // the folder reached so far above the given one
  for (;;) {
    if (std::find(folders.begin(), folders.end(), FolderIdentity{here.st_dev, here.st_ino}) != folders.end())
      return FolderPlace::Within;
    OpenedFolder up(::openat(current.Fd() >= 0 ? current.Fd() : folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above;
    if (up.Fd() < 0 && current.Fd() < 0 && (errno == EACCES || errno == EPERM)) return FolderPlace::Closed;
    if (up.Fd() < 0 || ::fstat(up.Fd(), &above) != 0) return FolderPlace::Unknown;
    // The root is its own parent.
    if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) return FolderPlace::Outside;
    current = std::move(up);
    here = above;
  }
}

void ForEachFolderEntry(int folder, const std::function<bool(int fd, const char* name, unsigned char type)>& visit) {
  // A descriptor of its own: the listing moves its offset, and folder may be an O_PATH one.
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(dir))
    if (!visit(fd, e->d_name, e->d_type)) break;
  ::closedir(dir);
}

namespace {
// Deeper than any folder the program makes; it also bounds the folders held open at once.
constexpr int kTreeDepth = 32;

void AddFolderTree(int folder, int depth, std::size_t limit, std::vector<FolderIdentity>& found) {
  ForEachFolderEntry(folder, [&](int fd, const char* entry, unsigned char type) {
    if (found.size() >= limit) return false;
    const std::string name = entry;
    if (name == "." || name == ".." || (type != DT_DIR && type != DT_UNKNOWN)) return true;
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return true;
    found.push_back({st.st_dev, st.st_ino});
    if (depth + 1 >= kTreeDepth) return true;
    const OpenedFolder below(::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (below.Fd() >= 0) AddFolderTree(below.Fd(), depth + 1, limit, found);
    return true;
  });
}
}  // namespace

std::vector<FolderIdentity> FolderTreeIdentities(const std::string& path, std::size_t limit) {
  std::vector<FolderIdentity> found;
  const OpenedFolder top(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (top.Fd() < 0 || ::fstat(top.Fd(), &st) != 0 || limit == 0) return found;
  found.push_back({st.st_dev, st.st_ino});
  AddFolderTree(top.Fd(), 0, limit, found);
  return found;
}
