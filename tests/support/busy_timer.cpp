#include "support/busy_timer.h"

#include <AL/alc.h>
#include <GL/freeglut.h>

#include <chrono>
#include <thread>

#include "core/glut_guard.h"
#include "core/screens.h"
#include "app/startup.h"

namespace testsupport {

BusyTimer::BusyTimer(uint32_t seed, const BusyLoad& load) : random_(seed), load_(load) {
  LastTimerArm = armedAt_ = ElapsedMs();
  // GLUT's clock runs from the process's start, the tick grid from the
  // program's: a run in a process that ran other tests first starts the grid
  // now, as the program's start does, not minutes of ticks behind the clock.
  TickOrigin = armedAt_;
}

int32_t BusyTimer::ElapsedMs() { return SafeGlutGet(GLUT_ELAPSED_TIME); }

int32_t BusyTimer::CapturedSamplesWaiting() {
  if (waiting) return waiting();
  ALCint n = 0;
  if (CaptureDevice != nullptr) alcGetIntegerv(CaptureDevice, CaptureSamplesEnum, 1, &n);
  return n;
}

void BusyTimer::Display() {
  DisplayCallback();
  int32_t extra = 0;
  if (load_.stallEvery > 0 && std::uniform_int_distribution<int32_t>(1, load_.stallEvery)(random_) == 1)
    extra = load_.stallMs;
  else if (load_.slowMs > 0)
    extra = std::uniform_int_distribution<int32_t>(0, load_.slowMs)(random_);
  if (extra > 0) std::this_thread::sleep_for(std::chrono::milliseconds(extra));
}

bool BusyTimer::RunUntil(const std::function<bool()>& done, int32_t timeoutMs,
                         const std::function<void(int32_t)>& between) {
  const int32_t start = ElapsedMs();
  while (!done()) {
    const int32_t now = ElapsedMs();
    if (now - start > timeoutMs) return false;
    // GLUT fires the timer once its delay has passed, and handles the
    // window's events meanwhile.
    const int32_t due = armedAt_ + delay_;
    if (now < due) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(due - now, 2)));
      continue;
    }
    if (between) between(now - start);
    if (done()) return true;
    RunTimerTick(*this);
  }
  return true;
}

}  // namespace testsupport
