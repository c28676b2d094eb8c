#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
      if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

FileReadResult ReadFileStart(const std::string& path, void* buffer, std::size_t size) {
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

namespace {
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
}  // namespace

const FileSystemCalls RealFileSystemCalls = {OpenFile, ::write, ::fsync, ::close, ::rename, ::unlink};
FileSystemCalls AtomicWriteCalls = RealFileSystemCalls;

int WriteFileThroughTemp(const std::string& target, const std::string& temp, const void* data, std::size_t size) {
  const FileSystemCalls& sys = AtomicWriteCalls;
  // Whatever the clean-up does to errno, the caller learns the first cause.
  auto fail = [&](int fd) {
    const int error = errno != 0 ? errno : EIO;
    if (fd >= 0) sys.close(fd);
    sys.unlink(temp.c_str());
    return error;
  };
  errno = 0;
  const int fd = sys.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno != 0 ? errno : EIO;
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
  if (sys.rename(temp.c_str(), target.c_str()) != 0) return fail(-1);
  // Make the rename itself durable.
  const std::string folder = target.substr(0, target.find_last_of('/') + 1);
  const int dfd = sys.open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dfd >= 0) {
    sys.fsync(dfd);
    sys.close(dfd);
  }
  return 0;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
  const std::string target = ResolvePath(path);
  const std::string temp = target + ".tmp";
  // A temporary file left by a killed run is the program's own: start afresh.
  struct stat st;
  if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) AtomicWriteCalls.unlink(temp.c_str());
  const int error = WriteFileThroughTemp(target, temp, data, size);
  errno = error;
  return error == 0;
}

std::string ResolvedAbsolutePath(const std::string& path, const std::string& base) {
  std::string whole = !path.empty() && path[0] == '/' ? path : base + "/" + path;
  // Split into names; the deepest part that exists is resolved by the system.
  std::vector<std::string> names;
  for (std::size_t pos = 0; pos <= whole.size();) {
    std::size_t next = whole.find('/', pos);
    if (next == std::string::npos) next = whole.size();
    if (next > pos) names.push_back(whole.substr(pos, next - pos));
    pos = next + 1;
  }
  std::string resolved = "/";
  std::size_t used = 0;
  for (std::size_t k = names.size() + 1; k-- > 0;) {
    std::string prefix = "/";
    for (std::size_t i = 0; i < k; ++i) prefix += (i ? "/" : "") + names[i];
    char* real = ::realpath(prefix.c_str(), nullptr);
    if (real != nullptr) {
      resolved = real;
      std::free(real);
      used = k;
      break;
    }
  }
  for (std::size_t i = used; i < names.size(); ++i) {
    if (names[i] == ".") continue;
    if (names[i] == "..") {
      const std::size_t slash = resolved.find_last_of('/');
      resolved.erase(slash == 0 ? 1 : slash);
      continue;
    }
    if (resolved.back() != '/') resolved += '/';
    resolved += names[i];
  }
  return resolved;
}
