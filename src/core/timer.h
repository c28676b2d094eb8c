// The timer: the program's clock and its only source of redrawing.
//
// Without capture, ticks lie on a drift-free grid of 46.44 ms counted from a
// per-screen origin; with capture running they follow the arrival of
// 2048-sample blocks and may be aimed at the next song event.
#pragma once
#include <cstdint>

// Clock cells.
extern int32_t TickTime;
extern int32_t TickNumber;
extern int32_t TickOrigin;
extern int32_t NextTickDelay;
extern int32_t LastTimerArm;
extern int32_t AudioClock;
extern int32_t NextTickTime;
extern uint8_t ClockResync;
extern uint8_t EventDue;
extern int32_t EventTickRun;
extern uint8_t FixedTickReference;
extern int32_t FixedTickReferenceTime;
// 1 while a tick's display runs (a display called otherwise has no tick to
// be early or late for).
extern uint8_t TickDrawing;
// Ticks of the grid the armed tick sleeps over: the screen shown needs no
// frame for them (ScreenQuietTicks) and nothing else is due in them. The
// screen is told of them (ScreenTicksPassed) when the armed tick comes.
extern int32_t QuietTicks;
// The world that armed a tick sleeping over quiet ticks, while it sleeps.
struct TimerWorld;
extern TimerWorld* QuietTickWorld;
// The number of the program's last timer arm: a GLUT timer cannot be taken
// back, so one armed before a later arm does nothing when it comes.
extern int32_t TimerArms;
// Work the window's thread does between ticks, a piece at the end of each
// tick, once the next one is armed, outside the frames (a piece that draws
// has the next frame drawn whole): what start-up leaves until the first
// screen a learner uses is shown. A call does one piece, of a few to some tens of milliseconds,
// and answers whether pieces remain; the cell is cleared once none does.
// While it is set, no tick is slept over, so the pieces follow each other a
// tick apart. Null: there is none.
extern bool (*WorkBetweenTicks)();

// Cells of the capture and the song player that the timer reads.
extern uint8_t CaptureRunning;
extern int32_t ConsumedSampleCount;
// Samples the capture has read from the device ahead of the takes' own
// reads; they count as waiting as much as the device's own.
extern int32_t CaptureSamplesHeld;
// Set by a tick's display that left the capture's start settling (see
// StepCaptureStart): the next tick comes after kCaptureStartPollMs, with
// no song event due, and the tick after the start keeps the timing of a
// tick without capture, as the start's own tick always has.
extern uint8_t CaptureStartPending;
constexpr int32_t kCaptureStartPollMs = 1;
extern int32_t NextCountTime;
extern int32_t NextNoteTime;
extern int32_t NextChordTime;

constexpr double kTimerDelayCapMs = 464.39909297052156;

// What one tick needs from the world; the program's own uses GLUT and
// OpenAL, tests use a scripted clock.
struct TimerWorld {
  virtual ~TimerWorld() = default;
  virtual int32_t ElapsedMs() = 0;
  virtual int32_t CapturedSamplesWaiting() = 0;
  virtual void Display() = 0;
  virtual bool WindowExists() = 0;
  // Ends the program because the window has gone (log closed, exit code 0).
  virtual void WindowGone() = 0;
  virtual void Arm(int32_t delayMs) = 0;
  // When the sound device's rest at a tick's end falls due, as
  // SoundOutputRestDueMs tells it; the program's own device unless overridden.
  virtual int32_t SoundRestDueMs();
};

// One tick: draw, compute the next delay, check the window and re-arm.
void RunTimerTick(TimerWorld& world);

// Input (a key, a click, a pointer move, a redraw of the window) that comes
// while the armed tick sleeps over quiet ticks: the tick is armed again for
// the first tick of the grid still to come, as if none had been slept over.
void BringQuietTickForward();

// Arms the program's first tick.
void ArmFirstTick(int32_t delayMs);
// The GLUT timer callback.
void TimerCallback(int value);
