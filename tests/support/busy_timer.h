// The program's own timer run in the test process as GLUT runs it, on a
// machine that is busy: every display call costs extra time drawn from a
// seeded pattern, most frames somewhat slow and now and then a long stall,
// as a loaded machine gives them. The display is the program's display
// callback (the registered screens), so a screen runs tick by tick as in the
// program, event ticks and capture-locked ticks included.
#pragma once
#include <cstdint>
#include <functional>
#include <random>

#include "core/timer.h"

namespace testsupport {

struct BusyLoad {
  int32_t slowMs = 0;     // an ordinary frame costs up to this much more
  int32_t stallMs = 0;    // a stalled frame costs this much more
  int32_t stallEvery = 0; // about one frame in this many stalls (0: none)
};

class BusyTimer final : public TimerWorld {
 public:
  BusyTimer(uint32_t seed, const BusyLoad& load);
  // Runs ticks until done() holds (true) or timeoutMs pass (false). Before
  // each tick, between(elapsed ms since the run began) may give input, as
  // the window's callbacks do between ticks.
  bool RunUntil(const std::function<bool()>& done, int32_t timeoutMs,
                const std::function<void(int32_t)>& between = {});
  void SetLoad(const BusyLoad& load) { load_ = load; }
  // The samples the capture has waiting; the program's device unless set.
  std::function<int32_t()> waiting;

  int32_t ElapsedMs() override;
  int32_t CapturedSamplesWaiting() override;
  void Display() override;
  bool WindowExists() override { return true; }
  void WindowGone() override {}
  void Arm(int32_t delayMs) override { armedAt_ = ElapsedMs(), delay_ = delayMs; }

 private:
  std::mt19937 random_;
  BusyLoad load_;
  int32_t armedAt_ = 0;
  int32_t delay_ = 0;
};

}  // namespace testsupport
