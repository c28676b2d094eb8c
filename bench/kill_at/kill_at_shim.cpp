// Preloaded into the program by bench_learner_files: kills the program at a
// chosen moment of its saves, the same way in any build (the current main
// too), as nothing of the program is changed. The calls that name a file of
// ResourceFiles/ (openat, renameat, unlinkat) are counted from the first
// one that creates a file whose name holds $SONOPTRA_KILL_ARM on; the
// program is killed (SIGKILL) just before the one numbered
// $SONOPTRA_KILL_AT, that first one being 1.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {
int Counted = 0;  // 0 until armed

void BeforeCall(const char* path, bool creates) {
  if (path == nullptr || std::strstr(path, "ResourceFiles/") == nullptr) return;
  const char* arm = std::getenv("SONOPTRA_KILL_ARM");
  const char* at = std::getenv("SONOPTRA_KILL_AT");
  if (arm == nullptr || at == nullptr) return;
  if (Counted == 0 && !(creates && std::strstr(path, arm) != nullptr)) return;
  if (++Counted == std::atoi(at)) ::raise(SIGKILL);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  BeforeCall(path, (flags & O_CREAT) != 0);
  static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return real(folder, path, flags, mode);
}

int renameat(int from, const char* oldPath, int to, const char* newPath) {
  BeforeCall(oldPath, false);
  static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(from, oldPath, to, newPath);
}

int unlinkat(int folder, const char* path, int flags) {
  BeforeCall(path, false);
  static const auto real = Next<int (*)(int, const char*, int)>("unlinkat");
  return real(folder, path, flags);
}
}
