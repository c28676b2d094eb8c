#include "core/timer.h"

#include <AL/alc.h>

#include "platform/sound_output.h"
#include "platform/window.h"
#include "core/glut_guard.h"
#include "core/screens.h"
#include "core/sound_watch.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/util.h"

int32_t TickTime = 0;
int32_t TickNumber = 0;
int32_t TickOrigin = 0;
int32_t NextTickDelay = 0;
int32_t LastTimerArm = 0;
int32_t AudioClock = 0;
int32_t NextTickTime = 0;
uint8_t ClockResync = 0;
uint8_t EventDue = 0;
int32_t EventTickRun = 0;
uint8_t FixedTickReference = 0;
int32_t FixedTickReferenceTime = 0;
uint8_t TickDrawing = 0;

namespace {
void DisplayOfTick(TimerWorld& world) {
  TickDrawing = 1;
  world.Display();
  TickDrawing = 0;
}
}  // namespace

uint8_t CaptureRunning = 0;
int32_t ConsumedSampleCount = 0;
int32_t CaptureSamplesHeld = 0;
int32_t NextCountTime = 0;
int32_t NextNoteTime = 0;
int32_t NextChordTime = 0;

namespace {
double SamplesToMs(double samples) { return samples / 44100.0 * 1000.0; }

// Milliseconds until the next full capture block, plus one.
int32_t BlockDelay(int32_t waiting) { return Round(SamplesToMs(2048.0 - waiting) + 1.0); }
}  // namespace

void RunTimerTick(TimerWorld& world) {
  const int32_t t0 = world.ElapsedMs();
  if (CaptureRunning) {
    const int32_t w0 = world.CapturedSamplesWaiting();
    TickTime = world.ElapsedMs();
    if (ClockResync) {
      AudioClock = Round(SamplesToMs(static_cast<double>(ConsumedSampleCount) + w0));
      ClockResync = 0;
    } else {
      AudioClock += t0 - LastTimerArm;
    }
    DisplayOfTick(world);
    const int32_t w1 = world.CapturedSamplesWaiting();
    const int32_t t1 = world.ElapsedMs();
    const int32_t block = BlockDelay(w1);
    NextTickDelay = block;
    AudioClock += t1 - t0;
    NextTickTime = AudioClock + block;
    EventDue = 0;
    ++EventTickRun;
    int32_t nextEvent = NextCountTime;
    if (NextNoteTime < nextEvent) nextEvent = NextNoteTime;
    if (NextChordTime < nextEvent) nextEvent = NextChordTime;
    int32_t delay;
    if (nextEvent <= NextTickTime) {
      EventDue = 1;
      delay = nextEvent - AudioClock;
    } else {
      EventTickRun = 0;
      ClockResync = 1;
      delay = block;
    }
    if (EventTickRun > 2) {
      EventDue = 0;
      EventTickRun = 0;
      ClockResync = 1;
      delay = block;
    }
    if (FixedTickReference) delay = NextCountTime - ((t1 - t0) + FixedTickReferenceTime);
    NextTickDelay = delay + 1;
  } else {
    TickTime = world.ElapsedMs();
    DisplayOfTick(world);
    TickTime = world.ElapsedMs();
    if (CaptureRunning) {
      const int32_t w = world.CapturedSamplesWaiting();
      NextTickDelay = BlockDelay(w);
      NextTickTime = AudioClock + NextTickDelay;
    } else {
      ++TickNumber;
      NextTickDelay = Round((TickNumber - 1) * kTickPeriodMs + TickOrigin - world.ElapsedMs());
      EventDue = 0;
    }
  }

  if (NextTickDelay < 0) {
    NextTickDelay = 0;
  } else if (NextTickDelay > 10) {
    if (!world.WindowExists()) {
      world.WindowGone();
      return;
    }
    if (NextTickDelay > kTimerDelayCapMs) NextTickDelay = 464;
  }
  LastTimerArm = world.ElapsedMs();
  world.Arm(NextTickDelay);
}

namespace {
struct ProgramTimerWorld final : TimerWorld {
  int32_t ElapsedMs() override { return SafeGlutGet(700 /* GLUT_ELAPSED_TIME */); }
  int32_t CapturedSamplesWaiting() override {
    ALCint waiting = 0;
    // A gone device is not asked (see core/sound_watch.h).
    if (CaptureDevice != nullptr && SoundDeviceConnected(CaptureDevice))
      alcGetIntegerv(CaptureDevice, CaptureSamplesEnum, 1, &waiting);
    return waiting + CaptureSamplesHeld;
  }
  void Display() override {
    // A window closed since the last tick is gone already; drawing into it
    // would be an error of the window system, so end as the window check does.
    if (!ProgramWindowExists()) WindowGone();
    TimerDisplayCallback();
  }
  bool WindowExists() override { return ProgramWindowExists(); }
  void WindowGone() override {
    EndAfterWindowClosed();
  }
  void Arm(int32_t delayMs) override { SafeGlutTimerFunc(static_cast<unsigned>(delayMs), TimerCallback, ArmValue); }
  int ArmValue = 1;
};
}  // namespace

void TimerCallback(int value) {
  ProgramTimerWorld world;
  world.ArmValue = value;
  RunTimerTick(world);
  // Between sounds the mixer need not run; a sound started later wakes it.
  RestSoundOutputWhenSilent();
}
