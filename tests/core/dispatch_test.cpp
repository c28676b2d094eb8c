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
