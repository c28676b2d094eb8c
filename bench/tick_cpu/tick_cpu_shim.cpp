// Preloaded into the program by bench_lesson_prep and bench_memory: every
// timer, display and mouse callback the window library runs is timed with
// the main thread's own CPU clock and with the wall clock, and reported on
// standard error ("tick cpu <microseconds> wall <microseconds> compiling
// <microseconds> waiting <microseconds>"), in order with the program's trace
// lines. "compiling" is the part of the wall time spent in the software
// renderer's shader compiler (below). A tick that waits (for a worker, a
// lock, the system) spends wall time but no CPU time, so both are told;
// "waiting" is the wall time the thread neither ran nor stood ready to run
// (the kernel's count of its time in the run queue, schedstat, is taken
// off), that is what it spent blocked. The program itself is not changed, so
// any build (the current main too) is measured the same way.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
long long ClockUs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Wall time the calling thread has spent in the software renderer's shader
// compiler (below).
thread_local long long CompilingUs = 0;

// Times one call into the shader compiler's library on this thread.
struct Compiling {
  long long start = ClockUs(CLOCK_MONOTONIC);
  ~Compiling() { CompilingUs += ClockUs(CLOCK_MONOTONIC) - start; }
};

// Microseconds the calling thread has waited in the run queue for a CPU
// (the second field of its schedstat); 0 where the kernel keeps no count.
long long RunQueueUs() {
  char text[128];
  const int fd = open("/proc/thread-self/schedstat", O_RDONLY);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = 0;
  char* rest = nullptr;
  std::strtoll(text, &rest, 10);
  return std::strtoll(rest, nullptr, 10) / 1000;
}

struct Timed {
  long long cpu = ClockUs(CLOCK_THREAD_CPUTIME_ID);
  long long wall = ClockUs(CLOCK_MONOTONIC);
  long long compiling = CompilingUs;
  long long queued = RunQueueUs();
  ~Timed() {
    const long long cpuUs = ClockUs(CLOCK_THREAD_CPUTIME_ID) - cpu, wallUs = ClockUs(CLOCK_MONOTONIC) - wall;
    const long long queuedUs = RunQueueUs() - queued;
    const long long waitingUs = wallUs - cpuUs - queuedUs;
    std::fprintf(stderr, "tick cpu %lld wall %lld compiling %lld waiting %lld\n", cpuUs, wallUs,
                 CompilingUs - compiling, waitingUs > 0 ? waitingUs : 0);
    std::fflush(stderr);
  }
};

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Pending timers are few; a slot is reused long after it fired.
struct TimerSlot {
  void (*callback)(int) = nullptr;
  int value = 0;
};
constexpr int kSlots = 4096;
TimerSlot Slots[kSlots];
int NextSlot = 0;

void TimedTimer(int slot) {
  const TimerSlot s = Slots[slot];
  const Timed timed;
  s.callback(s.value);
}

void (*Display)() = nullptr;
void TimedDisplay() {
  const Timed timed;
  Display();
}

void (*Mouse)(int, int, int, int) = nullptr;
void TimedMouse(int button, int state, int x, int y) {
  const Timed timed;
  Mouse(button, state, x, y);
}
}  // namespace

extern "C" {
// Mesa's software renderer (llvmpipe) compiles the shaders of a drawing state
// with LLVM the first time the process draws that state, inside the GL call
// that draws it: LLVM's optimisation passes run in one of the first two calls
// below, and the machine code is made on the first look-up of the compiled
// function, the third. The renderer asks for versioned symbols (LLVM_15 and
// so on); these unversioned definitions stand in for any version. Building
// the shader's code before the passes is not counted, so the figure is a
// floor. A renderer that compiles nothing (a hardware driver) shows 0.
typedef struct LLVMOpaqueModule* LLVMModuleRef;
typedef struct LLVMOpaquePassManager* LLVMPassManagerRef;
typedef struct LLVMOpaqueExecutionEngine* LLVMExecutionEngineRef;
typedef struct LLVMOpaqueValue* LLVMValueRef;
typedef struct LLVMOpaqueTargetMachine* LLVMTargetMachineRef;
typedef struct LLVMOpaquePassBuilderOptions* LLVMPassBuilderOptionsRef;
typedef struct LLVMOpaqueError* LLVMErrorRef;

LLVMErrorRef LLVMRunPasses(LLVMModuleRef m, const char* passes, LLVMTargetMachineRef tm,
                           LLVMPassBuilderOptionsRef options) {
  static auto real = Real<LLVMErrorRef (*)(LLVMModuleRef, const char*, LLVMTargetMachineRef,
                                           LLVMPassBuilderOptionsRef)>("LLVMRunPasses");
  const Compiling timed;
  return real(m, passes, tm, options);
}

int LLVMRunPassManager(LLVMPassManagerRef pm, LLVMModuleRef m) {
  static auto real = Real<int (*)(LLVMPassManagerRef, LLVMModuleRef)>("LLVMRunPassManager");
  const Compiling timed;
  return real(pm, m);
}

void* LLVMGetPointerToGlobal(LLVMExecutionEngineRef engine, LLVMValueRef global) {
  static auto real = Real<void* (*)(LLVMExecutionEngineRef, LLVMValueRef)>("LLVMGetPointerToGlobal");
  const Compiling timed;
  return real(engine, global);
}

void glutTimerFunc(unsigned int ms, void (*callback)(int), int value) {
  static auto real = Real<void (*)(unsigned int, void (*)(int), int)>("glutTimerFunc");
  const int slot = NextSlot;
  NextSlot = (NextSlot + 1) % kSlots;
  Slots[slot] = {callback, value};
  real(ms, TimedTimer, slot);
}

void glutDisplayFunc(void (*callback)()) {
  static auto real = Real<void (*)(void (*)())>("glutDisplayFunc");
  Display = callback;
  real(callback != nullptr ? TimedDisplay : nullptr);
}

void glutMouseFunc(void (*callback)(int, int, int, int)) {
  static auto real = Real<void (*)(void (*)(int, int, int, int))>("glutMouseFunc");
  Mouse = callback;
  real(callback != nullptr ? TimedMouse : nullptr);
}
}
