#include "core/timer.h"
#include "core/screens.h"
#include "core/util.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// A scripted world: elapsed time advances by the given amounts per read, the
// capture count comes from a queue, and every arm is recorded.
struct ScriptedWorld final : TimerWorld {
  int32_t now = 0;
  int32_t drawCost = 0;
  std::deque<int32_t> waiting;
  std::vector<int32_t> arms;
  int displays = 0;
  bool windowExists = true;
  bool gone = false;
  int windowChecks = 0;
  void (*onDisplay)() = nullptr;
  int32_t restDue = -1;

  int32_t ElapsedMs() override { return now; }
  int32_t CapturedSamplesWaiting() override {
    if (waiting.empty()) return 0;
    int32_t w = waiting.front();
    waiting.pop_front();
    return w;
  }
  void Display() override {
    ++displays;
    now += drawCost;
    if (onDisplay) onDisplay();
  }
  bool WindowExists() override {
    ++windowChecks;
    return windowExists;
  }
  void WindowGone() override { gone = true; }
  void Arm(int32_t d) override { arms.push_back(d); }
  int32_t SoundRestDueMs() override { return restDue; }
};

void ResetClocks() {
  TickTime = TickNumber = TickOrigin = NextTickDelay = LastTimerArm = 0;
  AudioClock = NextTickTime = EventTickRun = FixedTickReferenceTime = 0;
  ClockResync = EventDue = FixedTickReference = 0;
  CaptureRunning = CaptureStartPending = 0;
  ConsumedSampleCount = 0;
  NextCountTime = NextNoteTime = NextChordTime = 1 << 30;
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetClocks(); }
  void TearDown() override { ResetClocks(); }
};

TEST_F(TimerTest, GridTickWorkedExample) {
  ScriptedWorld w;
  TickOrigin = 10000;
  TickNumber = 2;
  w.now = 10050;
  RunTimerTick(w);
  EXPECT_EQ(TickNumber, 3);
  EXPECT_EQ(NextTickDelay, 43);  // 2 x 46.4399 + 10000 - 10050 = 42.88
  ASSERT_EQ(w.arms.size(), 1u);
  EXPECT_EQ(w.arms[0], 43);
  EXPECT_EQ(EventDue, 0);
}

TEST_F(TimerTest, GridTicksDoNotDriftOverMinutes) {
  // Simulate the event loop: the world's clock jumps to each armed deadline.
  ScriptedWorld w;
  w.drawCost = 7;
  TickOrigin = 5000;
  TickNumber = 0;
  w.now = 5000;
  std::vector<int32_t> drawTimes;
  for (int n = 1; n <= 3000; ++n) {  // about 139 seconds of ticks
    drawTimes.push_back(w.now);
    RunTimerTick(w);
    w.now = LastTimerArm + w.arms.back();
  }
  // Draw k sees TickNumber = k; from k = 2 on it lies on the grid at
  // origin + (k - 1) periods, however long the draws take.
  for (int k = 2; k < 3000; ++k) {
    const double ideal = 5000 + (k - 1) * 46.439909297052154;
    ASSERT_NEAR(drawTimes[k], ideal, 1.0) << "tick " << k;
  }
}

TEST_F(TimerTest, LateTickIsFollowedByShorterDelaysUntilTheGridIsReached) {
  ScriptedWorld w;
  TickOrigin = 0;
  TickNumber = 0;
  w.now = 0;
  w.drawCost = 100;  // one slow frame
  RunTimerTick(w);
  EXPECT_EQ(NextTickDelay, 0);  // already late: no wait at all
  w.drawCost = 1;
  // Back-to-back catch-up frames until the grid is ahead again.
  std::vector<int32_t> delays;
  for (int i = 0; i < 4; ++i) {
    w.now = LastTimerArm + w.arms.back();
    RunTimerTick(w);
    delays.push_back(NextTickDelay);
  }
  EXPECT_EQ(delays, (std::vector<int32_t>{0, 0, Round(3 * 46.439909297052154 - 103),
                                          Round(4 * 46.439909297052154 - (139 + 1))}));
}

TEST_F(TimerTest, LoadingOriginGivesZeroDelays) {
  ScriptedWorld w;
  TickOrigin = -20000;
  w.now = 300;
  for (int i = 0; i < 20; ++i) {
    RunTimerTick(w);
    EXPECT_EQ(w.arms.back(), 0);
  }
  EXPECT_EQ(w.windowChecks, 0);  // no idle time, no window look-up
}

TEST_F(TimerTest, DelayIsCappedAt464) {
  ScriptedWorld w;
  TickOrigin = 100000;
  w.now = 0;
  RunTimerTick(w);
  EXPECT_EQ(NextTickDelay, 464);
}

TEST_F(TimerTest, CapturedTickWorkedExample) {
  struct Case {
    int32_t nextNote;
    int expectedDelay;
    int expectedEventDue;
  } cases[] = {
      {1010, 11, 1},  // aimed at the note event
      {5000, 26, 0},  // every event after 1025: block aligned
  };
  for (const auto& c : cases) {
    ResetClocks();
    ScriptedWorld w;
    CaptureRunning = 1;
    AudioClock = 1000;
    LastTimerArm = 0;
    w.now = 0;
    w.waiting = {0, 1000};  // before and after the draw
    NextNoteTime = c.nextNote;
    RunTimerTick(w);
    EXPECT_EQ(AudioClock, 1000);
    EXPECT_EQ(NextTickTime, 1025);
    EXPECT_EQ(NextTickDelay, c.expectedDelay) << c.nextNote;
    EXPECT_EQ(EventDue, c.expectedEventDue) << c.nextNote;
  }
}

TEST_F(TimerTest, CapturedTickWithNoSamplesWaitingWaitsAWholeBlock) {
  ScriptedWorld w;
  CaptureRunning = 1;
  w.waiting = {0, 0};
  RunTimerTick(w);
  EXPECT_EQ(NextTickTime - AudioClock, 47);
  EXPECT_EQ(NextTickDelay, 48);
  EXPECT_EQ(EventDue, 0);
  EXPECT_EQ(ClockResync, 1);
}

TEST_F(TimerTest, AtMostTwoEventTicksInARowThenResync) {
  ScriptedWorld w;
  CaptureRunning = 1;
  AudioClock = 0;
  // An event always due before the next block.
  NextCountTime = 0;
  std::vector<int> due;
  for (int i = 0; i < 3; ++i) {
    w.waiting = {0, 1000};
    RunTimerTick(w);
    due.push_back(EventDue);
  }
  EXPECT_EQ(due, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(ClockResync, 1);
  // The following tick recomputes the audio clock from the samples.
  ConsumedSampleCount = 44100;
  w.waiting = {2205, 0};
  NextCountTime = 1 << 30;
  RunTimerTick(w);
  EXPECT_EQ(AudioClock, 1050);  // (44100 + 2205) samples = 1050 ms
}

TEST_F(TimerTest, PastEventGivesZeroDelay) {
  ScriptedWorld w;
  CaptureRunning = 1;
  AudioClock = 2000;
  NextChordTime = 1500;
  w.waiting = {0, 1000};
  RunTimerTick(w);
  EXPECT_EQ(EventDue, 1);
  EXPECT_EQ(NextTickDelay, 0);
}

TEST_F(TimerTest, DrawThatStartsCaptureSwitchesToBlockDelay) {
  ScriptedWorld w;
  TickNumber = 5;
  w.onDisplay = [] { CaptureRunning = 1; };
  w.waiting = {1000};
  AudioClock = 300;
  RunTimerTick(w);
  EXPECT_EQ(TickNumber, 5);  // not advanced
  EXPECT_EQ(NextTickDelay, 25);
  EXPECT_EQ(NextTickTime, 325);
}

// A capture start spread over ticks: each tick that leaves it settling
// brings the next one soon, with no song event due (whatever the cells of
// the song left over say), and the tick it settles on is timed as the tick
// that starts a capture at once: from the samples waiting, the audio clock
// untouched. The tick after it is a capture tick.
TEST_F(TimerTest, ACaptureStartSettlingOverTicksIsPolledSoonAndEndsAsAStartAtOnce) {
  ScriptedWorld w;
  TickNumber = 5;
  AudioClock = 300;
  NextCountTime = 0;  // left over from the last take
  static int settlingTicks;
  settlingTicks = 3;
  w.onDisplay = [] {
    CaptureRunning = 1;
    if (settlingTicks-- > 0) CaptureStartPending = 1;
  };
  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE(tick);
    w.waiting = {2048 * tick, 2048 * tick + 900};
    w.now = 20 * tick;
    RunTimerTick(w);
    EXPECT_EQ(w.arms.back(), kCaptureStartPollMs);
    EXPECT_EQ(EventDue, 0);
    EXPECT_EQ(AudioClock, 300);
    EXPECT_EQ(TickNumber, 5);
  }
  w.waiting = {1000};
  RunTimerTick(w);
  EXPECT_EQ(NextTickDelay, 25);
  EXPECT_EQ(NextTickTime, 325);
  EXPECT_EQ(AudioClock, 300);
  EXPECT_EQ(CaptureStartPending, 0);
  // Capture ticks from here on: the event left over is due.
  w.waiting = {1000, 1000};
  RunTimerTick(w);
  EXPECT_EQ(EventDue, 1);
}

TEST_F(TimerTest, WindowIsLookedForOnlyWithMoreThanTenMsToSpare) {
  struct Case {
    int32_t origin;
    bool checked;
  } cases[] = {{0, false}, {10, false}, {11, true}, {10000, true}};
  for (const auto& c : cases) {
    ResetClocks();
    ScriptedWorld w;
    w.windowExists = false;
    TickOrigin = c.origin;  // first grid delay is origin - now
    RunTimerTick(w);
    EXPECT_EQ(w.gone, c.checked) << c.origin;
    EXPECT_EQ(w.arms.empty(), c.checked) << c.origin;
  }
}

// A screen that is quiet for as many ticks as the test says, and counts the
// ticks it is told passed without a frame.
int32_t QuietFor = 0;
int32_t TicksPassedToScreen = 0;

class QuietScreenTest : public TimerTest {
 protected:
  void SetUp() override {
    TimerTest::SetUp();
    ClearScreenTables();
    ScreenRoutines r;
    r.quietTicks = [] { return QuietFor; };
    r.ticksPassed = [](int32_t n) { TicksPassedToScreen += n; };
    RegisterScreen(ScreenAbout, r);
    ScreenState = ScreenAbout;
    TicksPassedToScreen = 0;
  }
  void TearDown() override {
    ClearScreenTables();
    ScreenState = ScreenStart;
    QuietTicks = 0;
    QuietTickWorld = nullptr;
    TimerTest::TearDown();
  }
};

// From 10050 the grid's next ticks come 42.9, 89.3, 135.8, 182.2, 228.6 ...
// ms later: the timer sleeps over the screen's quiet ticks unless the sound
// device's rest falls due in one, and never beyond its longest delay.
TEST_F(QuietScreenTest, QuietTicksAreSleptOverUntilSomethingFallsDue) {
  struct Case {
    int32_t quiet, restDue, slept, arm;
  } cases[] = {
      {0, -1, 0, 43},   {4, -1, 4, 229},  {4, 0, 0, 43},    {4, 44, 0, 43},
      {4, 100, 2, 136}, {4, 1000, 4, 229}, {20, -1, 9, 461}, {20, 300, 6, 322},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "quiet " << c.quiet << ", rest due " << c.restDue);
    ScriptedWorld w;
    w.restDue = c.restDue;
    QuietFor = c.quiet;
    TickOrigin = 10000;
    TickNumber = 2;
    w.now = 10050;
    TicksPassedToScreen = 0;
    RunTimerTick(w);
    EXPECT_EQ(QuietTicks, c.slept);
    EXPECT_EQ(TickNumber, 3 + c.slept);
    ASSERT_EQ(w.arms.size(), 1u);
    EXPECT_EQ(w.arms[0], c.arm);
    EXPECT_EQ(QuietTickWorld, c.slept > 0 ? &w : nullptr);
    // The armed tick tells the screen of the ticks slept over, before it draws.
    QuietFor = 0;
    w.now += w.arms[0];
    w.onDisplay = [] { EXPECT_EQ(QuietTicks, 0); };
    RunTimerTick(w);
    EXPECT_EQ(TicksPassedToScreen, c.slept);
    EXPECT_EQ(TickNumber, 4 + c.slept);
  }
}

// Input while the tick sleeps arms the grid tick after it; the slept over
// ticks before it still pass. Input when no tick sleeps arms nothing.
TEST_F(QuietScreenTest, InputBringsTheSleepingTickForwardToTheNextGridTick) {
  struct Case {
    int32_t at, arm, slept;
  } cases[] = {{10050, 43, 0}, {10100, 39, 1}, {10140, 46, 2}, {10200, 32, 3}, {10240, -1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    ScriptedWorld w;
    QuietFor = 4;
    TickOrigin = 10000;
    TickNumber = 2;
    w.now = 10050;
    RunTimerTick(w);
    ASSERT_EQ(QuietTicks, 4);
    w.now = c.at;
    BringQuietTickForward();
    if (c.arm < 0) {
      EXPECT_EQ(w.arms.size(), 1u);  // the tick armed comes first
    } else {
      ASSERT_EQ(w.arms.size(), 2u);
      EXPECT_EQ(w.arms[1], c.arm);
    }
    EXPECT_EQ(QuietTicks, c.slept);
    EXPECT_EQ(QuietTickWorld, nullptr);
    BringQuietTickForward();
    EXPECT_EQ(w.arms.size(), c.arm < 0 ? 1u : 2u);
    QuietTicks = 0;
  }
}

// Work between ticks: a piece after each tick's frame and arm; the timer
// sleeps over no quiet tick until no piece remains, and then the cell is
// cleared.
struct PieceSeen {
  int displays;
  std::size_t arms;
  int32_t quietTicks;
};
std::vector<PieceSeen> piecesSeen;
ScriptedWorld* pieceWorld = nullptr;
bool OnePieceOfThree() {
  piecesSeen.push_back({pieceWorld->displays, pieceWorld->arms.size(), QuietTicks});
  return piecesSeen.size() < 3;
}

TEST_F(QuietScreenTest, WorkBetweenTicksRunsAPieceAfterEachTickAndNoTickIsSleptOverMeanwhile) {
  ScriptedWorld w;
  pieceWorld = &w;
  piecesSeen.clear();
  QuietFor = 4;
  TickOrigin = 10000;
  TickNumber = 2;
  w.now = 10050;
  WorkBetweenTicks = OnePieceOfThree;
  for (int tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(tick);
    RunTimerTick(w);
    ASSERT_EQ(piecesSeen.size(), static_cast<std::size_t>(tick));
    EXPECT_EQ(piecesSeen.back().displays, tick) << "the piece comes after the tick's frame";
    EXPECT_EQ(piecesSeen.back().arms, static_cast<std::size_t>(tick)) << "and after its arm";
    EXPECT_EQ(piecesSeen.back().quietTicks, 0) << "a tick was slept over while pieces remained";
    w.now += w.arms.back();
  }
  EXPECT_EQ(WorkBetweenTicks, nullptr) << "the cell is kept once no piece remains";
  RunTimerTick(w);
  EXPECT_EQ(piecesSeen.size(), 3u);
  EXPECT_EQ(QuietTicks, 4) << "quiet ticks are slept over again";
  QuietTicks = 0;
  QuietTickWorld = nullptr;
  pieceWorld = nullptr;
}

}  // namespace
