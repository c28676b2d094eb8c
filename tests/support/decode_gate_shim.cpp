// Preloaded into the program by the tests that need a sample not decoded yet
// when it is used: while the file named by SONOPTRA_DECODE_GATE exists, a
// thread other than the window's that opens an Ogg file waits before opening
// it, unless the file's name begins with one of the comma-separated prefixes
// of SONOPTRA_DECODE_GATE_PASSES (the narration and the loading song, which
// the lessons wait for). A test holds the decoding workers back so, and lets
// them go on by removing the file.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
bool Passes(const char* name) {
  const char* passes = std::getenv("SONOPTRA_DECODE_GATE_PASSES");
  if (passes == nullptr) return false;
  const std::string list = passes;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    const std::string prefix = list.substr(from, comma - from);
    if (!prefix.empty() && std::strncmp(name, prefix.c_str(), prefix.size()) == 0) return true;
    from = comma + 1;
  }
  return false;
}

void Gate(const char* path) {
  static const char* const gate = std::getenv("SONOPTRA_DECODE_GATE");
  if (gate == nullptr || path == nullptr || syscall(SYS_gettid) == getpid()) return;
  const std::size_t length = std::strlen(path);
  if (length < 4 || std::strcmp(path + length - 4, ".ogg") != 0) return;
  const char* slash = std::strrchr(path, '/');
  if (Passes(slash != nullptr ? slash + 1 : path)) return;
  while (access(gate, F_OK) == 0) usleep(2000);
}
}  // namespace

extern "C" {
FILE* fopen(const char* path, const char* mode) {
  using Open = FILE* (*)(const char*, const char*);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
  Gate(path);
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  using Open = FILE* (*)(const char*, const char*);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen64"));
  Gate(path);
  return real(path, mode);
}
}
