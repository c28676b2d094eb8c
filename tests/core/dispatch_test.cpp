#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

#include "app/startup.h"
#include "platform/fpu.h"
#include "core/glut_guard.h"
#include "core/screens.h"
#include "core/stop.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

std::vector<std::string> Calls;
void RecordDisplay() { Calls.push_back("display " + std::to_string(ScreenState)); }
void RecordMouse(int b, int s, int, int) { Calls.push_back("mouse " + std::to_string(b) + std::to_string(s)); }
void RecordKey(unsigned char k, int, int) { Calls.push_back(std::string("key ") + static_cast<char>(k)); }

// A display routine that asks for a nested draw, as a modal job inside a draw would.
void NestingDisplay() {
  Calls.push_back("outer start " + std::to_string(DrawingInProgress));
  DisplayCallback();
  Calls.push_back("outer end " + std::to_string(DrawingInProgress));
}
void InnerDisplay() { Calls.push_back("inner " + std::to_string(DrawingInProgress)); }

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearScreenTables();
    Calls.clear();
    DrawingInProgress = 0;
    AllowNestedDrawing = 0;
  }
  void TearDown() override {
    ClearScreenTables();
    ScreenState = ScreenStart;
    RegisterFloorRoutines();
  }
};

TEST_F(Dispatch, RoutesToTheCurrentScreenOnly) {
  RegisterScreen(ScreenAbout, {RecordDisplay, RecordKey, nullptr, RecordMouse, nullptr, nullptr});
  ScreenState = ScreenAbout;
  DisplayCallback();
  KeyboardCallback('x', 0, 0);
  MouseCallback(0, 1, 5, 5);
  SpecialKeyCallback(100, 0, 0);  // no routine registered: nothing happens
  ScreenState = ScreenStart;
  DisplayCallback();
  MouseCallback(0, 0, 5, 5);
  EXPECT_EQ(Calls, (std::vector<std::string>{"display 4", "key x", "mouse 01"}));
  EXPECT_EQ(DrawingInProgress, 0);
}

// The floors above the dispatch prepare a screen's pictures and sounds
// around each of its frames; with nothing registered (a program of the
// lower floors alone) the screen just draws.
TEST_F(Dispatch, TheFrameRoutinesRegisteredRunAroundEachFrameOfAScreen) {
  static bool picturesIn = true;
  picturesIn = true;
  RegisterScreenFrameRoutines({[](uint32_t s) { Calls.push_back("release " + std::to_string(s)); },
                               [](uint32_t s) {
                                 Calls.push_back("load " + std::to_string(s));
                                 return picturesIn;
                               },
                               [](uint32_t s) { Calls.push_back("prepare " + std::to_string(s)); }});
  RegisterScreen(ScreenAbout, {RecordDisplay});
  ScreenState = ScreenAbout;
  DisplayCallback();
  ScreenState = 5;  // no screen: nothing is prepared for it
  TimerDisplayCallback();
  EXPECT_EQ(Calls, (std::vector<std::string>{"release 4", "load 4", "display 4", "prepare 4"}));

  // A screen whose pictures are not all in is drawn at a later tick, once they are.
  Calls.clear();
  ScreenState = ScreenAbout;
  picturesIn = false;
  TimerDisplayCallback();
  picturesIn = true;
  TimerDisplayCallback();
  EXPECT_EQ(Calls, (std::vector<std::string>{"release 4", "load 4", "release 4", "load 4", "display 4", "prepare 4"}));

  Calls.clear();
  RegisterScreenFrameRoutines({});
  ScreenState = ScreenAbout;
  DisplayCallback();
  EXPECT_EQ(Calls, (std::vector<std::string>{"display 4"}));
}

// A box of a higher floor that is open takes every key; the pointer does
// nothing. Closed, or with no box registered, the screen gets both.
TEST_F(Dispatch, AnOpenModalBoxTakesTheKeysAndThePointerDoesNothing) {
  static bool open = false;
  RegisterScreen(ScreenAbout, {RecordDisplay, RecordKey,
                               [](int k, int, int) { Calls.push_back("special " + std::to_string(k)); }, RecordMouse,
                               [](int, int) { Calls.push_back("motion"); },
                               [](int, int) { Calls.push_back("passive"); }});
  ScreenState = ScreenAbout;
  const auto input = [] {
    KeyboardCallback('x', 0, 0);
    SpecialKeyCallback(100, 0, 0);
    MouseCallback(0, 1, 5, 5);
    MotionCallback(1, 1);
    PassiveMotionCallback(1, 1);
  };
  const std::vector<std::string> toScreen = {"key x", "special 100", "mouse 01", "motion", "passive"};

  RegisterModalBox({});
  input();
  EXPECT_EQ(Calls, toScreen);

  RegisterModalBox({[] { return open; }, [](unsigned char k) { Calls.push_back(std::string("box ") + char(k)); },
                    [](int k) { Calls.push_back("box special " + std::to_string(k)); }});
  for (bool isOpen : {true, false}) {
    Calls.clear();
    open = isOpen;
    input();
    const std::vector<std::string> toBox = {"box x", "box special 100"};
    EXPECT_EQ(Calls, isOpen ? toBox : toScreen) << "open " << isOpen;
  }
}

TEST_F(Dispatch, StatesWithoutScreensAndOutOfRangeStatesAreIgnored) {
  for (int32_t s : {5, 7, 42, 100, 133, 139, 1000, -1}) {
    ScreenState = s;
    DisplayCallback();
    KeyboardCallback('a', 0, 0);
    MouseCallback(0, 1, 0, 0);
    MotionCallback(0, 0);
    PassiveMotionCallback(0, 0);
    SpecialKeyCallback(1, 0, 0);
  }
  EXPECT_TRUE(Calls.empty());
}

TEST_F(Dispatch, InputAbove137IsIgnoredAndTheLoaderTakesNoInput) {
  RegisterScreen(ScreenLessonLoader, {RecordDisplay, RecordKey, nullptr, RecordMouse, nullptr, nullptr});
  RegisterScreen(ScreenReplayPlayer, {RecordDisplay, RecordKey, nullptr, RecordMouse, nullptr, nullptr});
  ScreenState = ScreenLessonLoader;
  KeyboardCallback('a', 0, 0);
  MouseCallback(0, 1, 0, 0);
  ScreenState = ScreenReplayPlayer;  // 137: the last state that takes input
  KeyboardCallback('b', 0, 0);
  EXPECT_EQ(Calls, (std::vector<std::string>{"key b"}));
}

TEST_F(Dispatch, NestedDrawIsRefusedUnlessAllowedAndKeepsTheOuterFlag) {
  RegisterScreen(ScreenAbout, {NestingDisplay});
  RegisterScreen(ScreenUserSelect, {InnerDisplay});
  ScreenState = ScreenAbout;
  DisplayCallback();  // the nested call sees the same state and is refused
  EXPECT_EQ(Calls, (std::vector<std::string>{"outer start 1", "outer end 1"}));

  Calls.clear();
  AllowNestedDrawing = 1;
  // The nested call draws another screen; afterwards the outer draw still holds the flag.
  RegisterScreen(ScreenAbout, {[] {
                   Calls.push_back("outer start " + std::to_string(DrawingInProgress));
                   ScreenState = ScreenUserSelect;
                   DisplayCallback();
                   Calls.push_back("outer end " + std::to_string(DrawingInProgress));
                 }});
  ScreenState = ScreenAbout;
  DisplayCallback();
  EXPECT_EQ(Calls, (std::vector<std::string>{"outer start 1", "inner 1", "outer end 1"}));
  EXPECT_EQ(DrawingInProgress, 0);
}

TEST_F(Dispatch, QuitStateEndsWithExitCodeZeroAndAnEmptyLog) {
  testsupport::TempDir dir;
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        ScreenState = ScreenQuit;
        DisplayCallback();
        std::_Exit(99);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testsupport::ReadFile(log), "");
}

// A screen that leaves for another in its display (A), and one that draws
// nothing on its first call and a frame on every call after (B), as a
// screen sets itself up on entering. Each records the input it gets.
struct LeavingScreens {
  static inline bool leave = false;
  static inline int bCalls = 0;
  static void Frame() { SafeGlutSwapBuffers(); }
  static void Register() {
    leave = false;
    bCalls = 0;
    RegisterScreen(ScreenAbout, {[] {
                                   if (leave) ScreenState = ScreenUserSelect;
                                   Frame();
                                 },
                                 [](unsigned char k, int, int) { Calls.push_back(std::string("A key ") + char(k)); },
                                 nullptr,
                                 [](int b, int s, int, int) {
                                   Calls.push_back("A mouse " + std::to_string(b) + std::to_string(s));
                                 },
                                 [](int, int) { Calls.push_back("A motion"); },
                                 [](int, int) { Calls.push_back("A passive"); }});
    RegisterScreen(ScreenUserSelect, {[] {
                                        if (bCalls++ > 0) Frame();
                                      },
                                      [](unsigned char k, int, int) {
                                        Calls.push_back(std::string("B key ") + char(k));
                                      },
                                      nullptr,
                                      [](int b, int s, int, int) {
                                        Calls.push_back("B mouse " + std::to_string(b) + std::to_string(s));
                                      },
                                      [](int, int) { Calls.push_back("B motion"); },
                                      [](int, int) { Calls.push_back("B passive"); }});
  }
};

// What the learner sees is the screen left until the next one has drawn a
// frame: input meant for it goes to neither, and a button acts only on a
// press and a release both given to its own screen.
TEST_F(Dispatch, InputBeforeTheNextScreensFirstFrameReachesNoScreen) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  testsupport::EnsureTestWindow();
  enum Step { Leave, Tick, Key, Press, Release, Motion, Passive, PressElsewhere, ReleaseElsewhere };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> calls;
  } cases[] = {
      {"after the tick that left", {Leave, Key, Press, Release, Motion, Passive}, {}},
      {"after the next screen's set-up", {Leave, Tick, Key, Press, Release, Motion, Passive}, {}},
      {"after its first frame",
       {Leave, Tick, Tick, Key, Press, Motion, Release, Passive},
       {"B key x", "B mouse 00", "B motion", "B mouse 01", "B passive"}},
      {"a press before its first frame, the release after", {Leave, Press, Tick, Tick, Motion, Release}, {}},
      {"a press on the screen left, the release on the next", {Press, Leave, Tick, Tick, Motion, Release},
       {"A mouse 00"}},
      {"a press and a release both on the screen left", {Press, Release, Leave}, {"A mouse 00", "A mouse 01"}},
      {"a click on the screen left, then one elsewhere on the next",
       {Press, Release, Leave, Tick, Tick, PressElsewhere, ReleaseElsewhere},
       {"A mouse 00", "A mouse 01", "B mouse 00", "B mouse 01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenAwaitingFirstFrame = kNoScreenAwaited;
    for (int32_t& pressed : PressedOnScreen) pressed = kNoPress;
    LastClickRelease = {};
    ClearScreenTables();
    LeavingScreens::Register();
    ScreenState = ScreenAbout;
    DisplayCallback();  // A on show
    Calls.clear();
    for (Step step : c.steps) {
      switch (step) {
        case Leave:
          LeavingScreens::leave = true;
          DisplayCallback();
          break;
        case Tick: DisplayCallback(); break;
        case Key: KeyboardCallback('x', 0, 0); break;
        case Press: MouseCallback(0, 0, 5, 5); break;
        case Release: MouseCallback(0, 1, 5, 5); break;
        case Motion: MotionCallback(6, 6); break;
        case Passive: PassiveMotionCallback(6, 6); break;
        case PressElsewhere: MouseCallback(0, 0, 50, 5); break;
        case ReleaseElsewhere: MouseCallback(0, 1, 50, 5); break;
      }
    }
    EXPECT_EQ(Calls, c.calls);
  }
}

// The second click of a double click whose first went to another screen:
// soon after that click's release and near its place.
TEST(DoubleClick, ASecondClickNearTheFirstSoonAfterItBelongsToTheFirstsScreen) {
  const ClickRelease first = {1000, 700, 628, ScreenLessonOverview};
  struct Case {
    const char* name;
    uint32_t ms;
    int x, y;
    int32_t screen;
    bool second;
  } cases[] = {
      {"at once, on the screen that followed", 1100, 700, 628, ScreenLessonMenu, true},
      {"at the edge of the time and the place", 1000 + kDoubleClickMs, 700 + kDoubleClickPixels,
       628 - kDoubleClickPixels, ScreenLessonMenu, true},
      {"too late", 1001 + kDoubleClickMs, 700, 628, ScreenLessonMenu, false},
      {"too far right", 1100, 701 + kDoubleClickPixels, 628, ScreenLessonMenu, false},
      {"too far down", 1100, 700, 629 + kDoubleClickPixels, ScreenLessonMenu, false},
      {"on the first click's own screen", 1100, 700, 628, ScreenLessonOverview, false},
      {"across the clock's wrap", 20, 700, 628, ScreenLessonMenu, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClickRelease last = c.ms == 20 ? ClickRelease{0xFFFFFFF0u, 700, 628, ScreenLessonOverview} : first;
    EXPECT_EQ(SecondClickOfAnotherScreen(last, c.ms, c.x, c.y, c.screen), c.second);
  }
  EXPECT_FALSE(SecondClickOfAnotherScreen(ClickRelease{}, 0, 0, 0, ScreenLessonMenu)) << "no click before";
}

// An open list takes the keys, not the screen, while the pointer still goes
// to the screen; leaving the screen closes the list, and the next screen
// gets its keys.
TEST_F(Dispatch, AnOpenListTakesTheKeysAndIsClosedWithItsScreen) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  testsupport::EnsureTestWindow();
  static bool open = false;
  RegisterOpenList({[] { return open; }, [](unsigned char k) { Calls.push_back(std::string("list key ") + char(k)); },
                    [](int k) { Calls.push_back("list special " + std::to_string(k)); },
                    [] {
                      Calls.push_back("list closed");
                      open = false;
                    }});
  LeavingScreens::Register();
  ScreenState = ScreenAbout;
  DisplayCallback();
  open = true;
  KeyboardCallback(13, 0, 0);
  SpecialKeyCallback(103, 0, 0);
  MouseCallback(0, 0, 5, 5);
  MouseCallback(0, 1, 5, 5);
  EXPECT_EQ(Calls, (std::vector<std::string>{"list key \r", "list special 103", "A mouse 00", "A mouse 01"}));
  Calls.clear();
  DisplayCallback();  // the list stays while its screen does
  LeavingScreens::leave = true;
  DisplayCallback();
  DisplayCallback();
  DisplayCallback();
  KeyboardCallback('y', 0, 0);
  EXPECT_EQ(Calls, (std::vector<std::string>{"list closed", "B key y"}));
}

TEST_F(Dispatch, QueuedReleaseSurvivesHoverUpdates) {
  ScreenCells cells;
  cells.PendingAction = 42;  // the release posts into both cells
  cells.QueuedAction = 42;
  cells.PendingAction = 0;  // a hover before the next tick overwrites the pending code
  EXPECT_EQ(TakeQueuedAction(cells), 42);
  EXPECT_EQ(cells.QueuedAction, 0);
}

TEST(LessonFrameCounter, SetValueIsSeenForOneWholeFrame) {
  LessonFrameCounter c;
  c.Advance();
  EXPECT_EQ(c.value, 1);
  c.Set(10);
  c.Advance();
  EXPECT_EQ(c.value, 10);
  c.Advance();
  EXPECT_EQ(c.value, 11);
}

TEST(FpuGuard, ProgramCodeKeepsExceptionsMaskedWhateverTheLibraryLeaves) {
  MaskAllFpExceptions();
  InitGlutFpuGuard();
  // Simulate a library call that unmasks division by zero.
  EnterGlutFpuGuard();
  feenableexcept(FE_DIVBYZERO);
  LeaveGlutFpuGuard();
  EXPECT_TRUE(AllFpExceptionsMasked());
  volatile double zero = 0.0;
  EXPECT_TRUE(std::isinf(1.0 / zero));
  // The library sees what it left behind at its next call.
  EnterGlutFpuGuard();
  EXPECT_NE(fegetexcept() & FE_DIVBYZERO, 0);
  fedisableexcept(FE_ALL_EXCEPT);
  LeaveGlutFpuGuard();
  EXPECT_TRUE(AllFpExceptionsMasked());
}

}  // namespace
