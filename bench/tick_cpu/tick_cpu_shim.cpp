// Preloaded into the program by bench_lesson_prep and bench_memory: every
// timer, display and mouse callback the window library runs is timed with
// the main thread's own CPU clock and with the wall clock, and reported on
// standard error ("tick cpu <microseconds> wall <microseconds>"), in order
// with the program's trace lines. A tick that waits (for a worker, a lock,
// the system) spends wall time but no CPU time, so both are told. The
// program itself is not changed, so any build (the current main too) is
// measured the same way.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>

namespace {
long long ClockUs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

struct Timed {
  long long cpu = ClockUs(CLOCK_THREAD_CPUTIME_ID);
  long long wall = ClockUs(CLOCK_MONOTONIC);
  ~Timed() {
    std::fprintf(stderr, "tick cpu %lld wall %lld\n", ClockUs(CLOCK_THREAD_CPUTIME_ID) - cpu,
                 ClockUs(CLOCK_MONOTONIC) - wall);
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
