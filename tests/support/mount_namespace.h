// Entering a mount namespace of the process's own, for tests that mount
// (a small disk, a bind mount) without touching the machine's mounts: as
// root directly, else through a user namespace of its own. Only a process
// with one thread can enter a user namespace (a child after fork, say).
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace testsupport {

inline bool WriteWholeFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// True when the process now has a mount namespace whose mounts no other
// process sees.
inline bool EnterPrivateMountNamespace() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  bool entered = ::unshare(CLONE_NEWNS) == 0;
  // Without the right to mount, a user namespace of our own gives it.
  if (!entered)
    entered = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteWholeFile("/proc/self/setgroups", "deny") &&
              WriteWholeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
              WriteWholeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  return entered && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace testsupport
