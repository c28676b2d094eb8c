#include "core/timer.h"

#include <AL/alc.h>

#include "platform/sound_output.h"
#include "platform/window.h"
#include "core/glut_guard.h"
#include "core/page_trim.h"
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
int32_t QuietTicks = 0;
TimerWorld* QuietTickWorld = nullptr;
int32_t TimerArms = 0;
bool (*WorkBetweenTicks)() = nullptr;

namespace {
void DisplayOfTick(TimerWorld& world) {
  TickDrawing = 1;
  world.Display();
  TickDrawing = 0;
}
}  // namespace

uint8_t CaptureRunning = 0;
uint8_t CaptureStartPending = 0;
int32_t ConsumedSampleCount = 0;
int32_t CaptureSamplesHeld = 0;
int32_t NextCountTime = 0;
int32_t NextNoteTime = 0;
int32_t NextChordTime = 0;

namespace {
double SamplesToMs(double samples) { return samples / 44100.0 * 1000.0; }

// Milliseconds until the next full capture block, plus one.
int32_t BlockDelay(int32_t waiting) { return Round(SamplesToMs(2048.0 - waiting) + 1.0); }

// When the grid's tick number `tick` comes, in milliseconds from now.
double GridTickFromNow(int32_t tick, int32_t now) { return (tick - 1) * kTickPeriodMs + TickOrigin - now; }

// A tick is slept over only when the work due at the tick's end (the sound
// device's rest) comes later than the tick by at least this much: the two
// clocks may read a millisecond apart.
constexpr int32_t kDueMarginMs = 2;

// How many ticks of the grid from TickNumber on need no wake: the screen
// draws nothing new in them and no rest of the sound device falls due. The
// tick after them stays within the timer's longest delay.
int32_t QuietTicksFrom(TimerWorld& world, int32_t now) {
  if (WorkBetweenTicks != nullptr) return 0;
  const int32_t quiet = ScreenQuietTicks();
  if (quiet <= 0) return 0;
  const int32_t restDue = world.SoundRestDueMs();
  int32_t q = 0;
  for (; q < quiet; ++q) {
    if (restDue >= 0 && GridTickFromNow(TickNumber + q, now) + kDueMarginMs >= restDue) break;
    if (GridTickFromNow(TickNumber + q + 1, now) > kTimerDelayCapMs) break;
  }
  return q;
}
}  // namespace

int32_t TimerWorld::SoundRestDueMs() { return SoundOutputRestDueMs(); }

void RunTimerTick(TimerWorld& world) {
  QuietTickWorld = nullptr;
  if (QuietTicks > 0) {
    ScreenTicksPassed(QuietTicks);
    QuietTicks = 0;
  }
  const int32_t t0 = world.ElapsedMs();
  const bool starting = CaptureStartPending != 0;
  CaptureStartPending = 0;
  if (CaptureRunning && !starting) {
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
      const int32_t now = world.ElapsedMs();
      QuietTicks = QuietTicksFrom(world, now);
      TickNumber += QuietTicks;
      NextTickDelay = Round(GridTickFromNow(TickNumber, now));
      EventDue = 0;
    }
  }

  if (CaptureRunning && CaptureStartPending) {
    NextTickDelay = kCaptureStartPollMs;
    EventDue = 0;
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
  if (QuietTicks > 0) QuietTickWorld = &world;
  if (WorkBetweenTicks != nullptr && !WorkBetweenTicks()) WorkBetweenTicks = nullptr;
}

void BringQuietTickForward() {
  TimerWorld* world = QuietTickWorld;
  if (world == nullptr) return;
  QuietTickWorld = nullptr;
  const int32_t now = world->ElapsedMs();
  // The first tick slept over that has not come yet is the one that would
  // have seen this input.
  int32_t tick = TickNumber - QuietTicks;
  while (tick < TickNumber && GridTickFromNow(tick, now) < 0) ++tick;
  if (tick == TickNumber) return;
  QuietTicks -= TickNumber - tick;
  TickNumber = tick;
  NextTickDelay = Round(GridTickFromNow(tick, now));
  if (NextTickDelay < 0) NextTickDelay = 0;
  LastTimerArm = now;
  world->Arm(NextTickDelay);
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
  void Arm(int32_t delayMs) override { SafeGlutTimerFunc(static_cast<unsigned>(delayMs), TimerCallback, ++TimerArms); }
};
ProgramTimerWorld ProgramTimer;
}  // namespace

void ArmFirstTick(int32_t delayMs) { ProgramTimer.Arm(delayMs); }

void TimerCallback(int value) {
  // A tick armed again earlier (input came while it slept) has run instead.
  if (value != TimerArms) return;
  RunTimerTick(ProgramTimer);
  // Between sounds the mixer need not run; a sound started later wakes it.
  RestSoundOutputWhenSilent();
  // A page trim waiting to run takes the rest until the next tick.
  NoteMainThreadRests(NextTickDelay);
}
