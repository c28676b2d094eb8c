// Runs a program with a small disk of its own mounted on a folder: a tmpfs of
// the given size in a mount namespace that only the program sees, so a test
// can fill a disk without touching the machine's.
//
//   sonoptra_small_disk FOLDER BYTES PROGRAM [ARGUMENT ...]
//
// Ends with 125 when no such disk can be made here (no right to make a mount
// namespace, not even in a user namespace of its own).
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
bool WriteTo(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

bool EnterMountNamespace() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  // Without the right to mount, a user namespace of our own gives it.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return WriteTo("/proc/self/setgroups", "deny") && WriteTo("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteTo("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FOLDER BYTES PROGRAM [ARGUMENT ...]\n", argv[0]);
    return 2;
  }
  if (!EnterMountNamespace()) {
    std::perror("no mount namespace");
    return 125;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    std::perror("mounts stay shared");
    return 125;
  }
  const std::string options = std::string("size=") + argv[2] + ",mode=0755";
  if (::mount("sonoptra-small-disk", argv[1], "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    std::perror("no small disk");
    return 125;
  }
  ::execv(argv[3], argv + 3);
  std::perror("exec");
  return 126;
}
