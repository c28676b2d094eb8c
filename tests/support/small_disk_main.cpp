// Runs a program with a small disk of its own mounted on a folder: a tmpfs of
// the given size in a mount namespace that only the program sees, so a test
// can fill a disk without touching the machine's.
//
//   sonoptra_small_disk FOLDER BYTES PROGRAM [ARGUMENT ...]
//
// Ends with 125 when no such disk can be made here (no right to make a mount
// namespace, not even in a user namespace of its own).
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/mount_namespace.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FOLDER BYTES PROGRAM [ARGUMENT ...]\n", argv[0]);
    return 2;
  }
  if (!testsupport::EnterPrivateMountNamespace()) {
    std::perror("no private mount namespace");
    return 125;
  }
  // Its owner's alone, as the program keeps the learners' folder.
  const std::string options = std::string("size=") + argv[2] + ",mode=0700";
  if (::mount("sonoptra-small-disk", argv[1], "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    std::perror("no small disk");
    return 125;
  }
  ::execv(argv[3], argv + 3);
  std::perror("exec");
  return 126;
}
