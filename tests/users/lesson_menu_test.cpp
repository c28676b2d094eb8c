// The lesson menu through the window callbacks: the page and focus a
// learner's place opens, paging, the intro/skip switches, choosing a lesson
// and the scores coloured by grade; the timer's ticks on a quiet menu.
#include "core/frame_record.h"
#include "core/learner.h"
#include "core/timer.h"
#include "core/util.h"
#include "gui/mascot.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "users/lesson_menu.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "users/screens_fixture.h"
#include "support/helpers.h"

namespace {

constexpr int32_t kMascotCycle = 190;  // the menu's frame counter wraps here

// The program's timer over the real screens on a clock the test moves: a
// tick runs when the test runs the one armed last, at the time it was armed for.
struct TestClock final : TimerWorld {
  int32_t now = 0;
  int32_t due = 0;  // when the tick armed last comes
  int arms = 0;
  std::vector<int32_t> counters;  // the menu's frame counter as each tick's display began
  int32_t ElapsedMs() override { return now; }
  int32_t CapturedSamplesWaiting() override { return 0; }
  void Display() override {
    counters.push_back(LessonMenu.Cells.FrameCounter);
    TimerDisplayCallback();
  }
  bool WindowExists() override { return true; }
  void WindowGone() override {}
  void Arm(int32_t delayMs) override {
    ++arms;
    due = now + delayMs;
  }
  void RunArmedTick() {
    now = due;
    RunTimerTick(*this);
  }
  // Whether the tick armed last lies on the grid's tick `tick` (rounded as the timer rounds).
  static int32_t GridTime(int32_t tick) { return Round(tick * kTickPeriodMs + TickOrigin); }
  // The grid tick the armed tick comes at; -1 off the grid.
  int32_t DueGridTick() const {
    const int32_t tick = Round((due - TickOrigin) / kTickPeriodMs);
    return GridTime(tick) == due ? tick : -1;
  }
};

class LessonMenuTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    if (IsSkipped()) return;
    Install();
    AddUser("Nora");
    Select(1);
  }
  // Enters the menu as the user selection does, with the learner at place.
  void Enter(int32_t place) {
    SetUserLesson(CurrentUserId, place);
    PrepareLessonMenu();
    ScreenState = ScreenLessonMenu;
    Tick();  // builds the page
  }
  LessonMenuCells& S = LessonMenu;
};

TEST_F(LessonMenuTest, ThePlaceChoosesThePageAndTheFocusedRow) {
  struct Case {
    int32_t place, page, focusRow;
  } cases[] = {{1, 1, 0}, {8, 1, 7}, {9, 2, 0}, {10, 2, 1}, {29, 4, 4}, {30, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    Enter(c.place);
    EXPECT_EQ(S.Page, c.page);
    EXPECT_EQ(S.FirstLesson, (c.page - 1) * 8 + 1);
    EXPECT_EQ(FocusedButton, &S.LessonButtons[c.focusRow]);
    EXPECT_EQ(CurrentLesson, 0);
  }
}

TEST_F(LessonMenuTest, PlaceThirtyFocusesARowWithoutALessonAndReturnSelectsNothing) {
  Enter(30);
  EXPECT_EQ(S.LessonButtons[4].Caption, "Describe the sound");
  Key(13);
  EXPECT_EQ(AlertLines[0], "Click a lesson");
  EXPECT_EQ(AlertLines[1], "to start the lesson");
  EXPECT_EQ(AlertLines[2], "or \"Exit\" to quit the program");
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  // The rows without a lesson are not hit either.
  Key(27);
  Click(100, kMenuRowY1[6] + 9);
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
}

// The last lesson's row, on the last page below three full ones, is a
// lesson like any other: drawn, and opened by a click and by Return on it.
TEST_F(LessonMenuTest, TheLastLessonsRowIsDrawnAndOpensItByClickAndByReturn) {
  for (const bool byClick : {true, false}) {
    SCOPED_TRACE(byClick ? "clicked" : "Return");
    Enter(29);
    ASSERT_EQ(S.FirstLesson, 25);
    const ButtonRecord& row = S.LessonButtons[4];
    EXPECT_EQ(row.Caption, "Describe the sound");
    EXPECT_EQ(FocusedButton, &row);
    Tick();
    const guitest::Picture shown = Picture();
    EXPECT_GT(shown.TextContrast(row.X1 + 2, row.Y1 + 2, row.X2 - 2, row.Y2 - 2), 3.0) << "the row is not drawn";
    const ButtonRecord& empty = S.LessonButtons[5];
    EXPECT_EQ(shown.TextContrast(empty.X1 + 2, empty.Y1 + 2, empty.X2 - 2, empty.Y2 - 2), 1.0) << "a row without a lesson is drawn";
    if (byClick)
      ClickOn(row);
    else
      Key(13);
    EXPECT_EQ(ScreenState, ScreenLessonLoader);
    EXPECT_EQ(CurrentLesson, 29);
  }
}

TEST_F(LessonMenuTest, PagingStaysWithinTheFourPages) {
  Enter(1);
  ClickOn(S.PreviousPageButton);  // not drawn on page 1, but it rebuilds page 1
  Tick();
  EXPECT_EQ(S.Page, 1);
  for (int expected : {2, 3, 4, 4}) {
    ClickOn(S.NextPageButton);
    Tick();
    EXPECT_EQ(S.Page, expected);
  }
  EXPECT_EQ(S.LessonButtons[0].Caption, "Arpeggiate chord");
  ClickOn(S.PreviousPageButton);
  Tick();
  EXPECT_EQ(S.Page, 3);
  // Keys: Up from row 0 goes to PreviousPage, Return there pages back.
  FocusedButton = nullptr;
  Special(101);
  EXPECT_EQ(FocusedButton, &S.LessonButtons[0]);
  Special(101);
  EXPECT_EQ(FocusedButton, &S.PreviousPageButton);
  Key(13);
  Tick();
  EXPECT_EQ(S.Page, 2);
}

TEST_F(LessonMenuTest, TheIntroSkipSwitchIsStoredPerLearnerAndLesson) {
  Enter(1);
  ClickOn(S.SkipToggles[2]);
  EXPECT_EQ(S.SkipToggles[2].Caption, "skip");
  EXPECT_EQ(S.SkipToggles[2].On, 0);
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  Restart();
  EXPECT_TRUE(GetSkipIntroFlag(3, CurrentUserId));
  EXPECT_FALSE(GetSkipIntroFlag(3, 1));
  // It comes back when the page is built again, and a second click clears it.
  ClickOn(S.NextPageButton);
  Tick();
  ClickOn(S.PreviousPageButton);
  Tick();
  EXPECT_EQ(S.SkipToggles[2].Caption, "skip");
  ClickOn(S.SkipToggles[2]);
  EXPECT_EQ(S.SkipToggles[2].Caption, "Intro");
  EXPECT_FALSE(GetSkipIntroFlag(3, CurrentUserId));
  // The hidden ShowOptions switch: nothing over it names a switch the
  // learner cannot see, as over blank space.
  PassiveMotionCallback(515, WindowHeight - 312);
  Tick();
  EXPECT_EQ(HelpLine, "");
  PassiveMotionCallback((S.StatisticsButton.X1 + S.StatisticsButton.X2) / 2, WindowHeight - 260);
  EXPECT_EQ(HelpLine, "Click to display statistics");
  Click(515, 312);
  EXPECT_EQ(ShowExerciseOptions, 1);
  Click(515, 312);
  EXPECT_EQ(ShowExerciseOptions, 0);
}

TEST_F(LessonMenuTest, ChoosingALessonMakesItThePlaceAndLeadsToTheLoader) {
  Enter(12);
  ClickOn(S.SkipToggles[0]);  // lesson 9 skips its overview
  LessonOptionsCells.BeatAccuracy = -99;
  ClickOn(S.LessonButtons[0]);
  EXPECT_EQ(ScreenState, ScreenLessonLoader);
  EXPECT_EQ(CurrentLesson, 9);
  EXPECT_EQ(SkipLessonIntro, 1);
  EXPECT_EQ(LessonOptionsCells.BeatAccuracy, LessonOptionTable[9].BeatAccuracy);  // the lesson's options were prepared
  EXPECT_EQ(GetUserLesson(CurrentUserId), 9);  // also when it lies before the old place
  EXPECT_EQ(S.Cells.ScreenPhase, 0);
  EXPECT_EQ(FocusedButton, nullptr);
  // Lesson 3 has no files: the lesson overview instead.
  ScreenState = ScreenLessonMenu;
  S.Page = 1;
  Tick();
  ClickOn(S.LessonButtons[2]);
  EXPECT_EQ(ScreenState, ScreenLessonOverview);
  EXPECT_EQ(CurrentLesson, 3);
  EXPECT_EQ(SkipLessonIntro, 0);
}

TEST_F(LessonMenuTest, TheOtherWaysOut) {
  struct Case {
    ButtonRecord LessonMenuCells::*button;
    int32_t state;
  } cases[] = {{&LessonMenuCells::StatisticsButton, ScreenStatistics},
               {&LessonMenuCells::ChangeUserButton, ScreenUserSelect},
               {&LessonMenuCells::ExitButton, ScreenQuit}};
  for (const Case& c : cases) {
    Enter(1);
    ClickOn(S.*c.button);
    EXPECT_EQ(ScreenState, c.state);
    EXPECT_EQ(S.Cells.ScreenPhase, 0);
  }
}

// With nothing coming in, the menu's frame changes only at the mascot's
// turns (every fifth tick): the timer sleeps over the ticks between and the
// mascot still turns on the ticks it turned on. A pointer move while it
// sleeps brings the tick forward to the grid tick that follows the move,
// which draws the hover.
TEST_F(LessonMenuTest, AQuietMenuWakesAtTheMascotsTurnsAndInputBringsTheTickForward) {
  // Entered as the user selection leaves it: the first tick builds the page
  // and starts the grid.
  SetUserLesson(CurrentUserId, 1);
  PrepareLessonMenu();
  ScreenState = ScreenLessonMenu;
  TestClock clock;
  clock.now = clock.due = 5000;
  const int32_t firstCounter = S.Cells.FrameCounter;
  clock.RunArmedTick();
  ASSERT_EQ(TickOrigin, 5000);
  while (clock.now < TickOrigin + 3000) clock.RunArmedTick();
  // Every tick of the three seconds lay on the grid, and after the first
  // turn only the turns ran.
  ASSERT_GE(clock.counters.size(), 4u);
  const int32_t gridTicks = Round((clock.now - TickOrigin) / kTickPeriodMs);
  EXPECT_LE(clock.counters.size(), static_cast<size_t>(gridTicks / 5 + 4));
  for (size_t i = 2; i < clock.counters.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(clock.counters[i] % 5, 0);
    if (i > 2) { EXPECT_EQ(clock.counters[i], (clock.counters[i - 1] + 5) % 190); }
  }
  // The mascot has counted every tick of the grid, slept over or not.
  EXPECT_EQ(S.Cells.FrameCounter, (firstCounter + gridTicks + 1) % 190);
  ASSERT_GT(QuietTicks, 1);
  const int32_t sleptTo = clock.DueGridTick();
  ASSERT_GE(sleptTo, 0);
  EXPECT_EQ(sleptTo - QuietTicks, gridTicks + 1);

  // The pointer comes over the second lesson half way into the second tick slept over.
  const ButtonRecord& row = S.LessonButtons[1];
  const guitest::Picture before = Picture();
  const int32_t movedAt = TestClock::GridTime(gridTicks + 1) + 23;
  clock.now = movedAt;
  const int armsBefore = clock.arms;
  PassiveMotionCallback((row.X1 + row.X2) / 2, WindowHeight - (row.Y1 + row.Y2) / 2);
  ASSERT_EQ(clock.arms, armsBefore + 1);
  EXPECT_EQ(clock.DueGridTick(), gridTicks + 2);
  EXPECT_EQ(QuietTicks, 1);
  const int32_t counterBefore = S.Cells.FrameCounter;
  const FrameCounts countsBefore = RecordedFrameCounts();
  clock.RunArmedTick();
  EXPECT_EQ(clock.counters.back(), (counterBefore + 1) % 190);
  EXPECT_EQ(RecordedFrameCounts().shown, countsBefore.shown + 1);
  const guitest::Picture after = Picture();
  int changed = 0;
  for (int y = row.Y1; y < row.Y2; ++y)
    for (int x = row.X1; x < row.X2; ++x)
      if (std::memcmp(before.At(x, y), after.At(x, y), 3) != 0) ++changed;
  EXPECT_GT(changed, 20);
}

// On the quiet menu a mascot's turn is drawn within the mascot's box alone,
// from a small part of the frame's calls, and the menu it leaves is the one
// a whole fresh draw makes: at each of several mascot pictures, on the
// ticks after a turn (kept, as the state it leaves is the whole frame's),
// and in the whole frame a pointer's hover draws next.
TEST_F(LessonMenuTest, AMascotsTurnIsDrawnInItsBoxAloneAndLeavesTheMenuAsAWholeDrawDoes) {
  // The mascot's pictures, one plain colour each, for as long as the test runs.
  struct PlainMascot {
    uint32_t saved[kMascotFrameCount];
    PlainMascot() {
      std::memcpy(saved, MascotFrames, sizeof saved);
      for (int i = 0; i < kMascotFrameCount; ++i)
        MascotFrames[i] = testsupport::SolidTexture(static_cast<unsigned char>(30 + 6 * i), 200, 90);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~PlainMascot() {
      for (uint32_t& frame : MascotFrames) glDeleteTextures(1, &frame);
      std::memcpy(MascotFrames, saved, sizeof saved);
    }
  } mascot;
  Enter(1);
  // Ticks up to and over the mascot's next turn; the counts of the frame
  // drawn at that turn.
  const auto toTurn = [&] {
    FrameCounts before{}, after{};
    for (int tick = 0; tick < 5; ++tick) {
      const bool turn = S.Cells.FrameCounter % 5 == 0;
      before = RecordedFrameCounts();
      TimerDisplayCallback();
      after = RecordedFrameCounts();
      if (turn) break;
      EXPECT_EQ(after.keptByKey - before.keptByKey, 1) << "a tick between turns is kept";
    }
    FrameCounts d;
    d.copiedInPart = after.copiedInPart - before.copiedInPart;
    d.recorded = after.recorded - before.recorded;
    d.replayed = after.replayed - before.replayed;
    return d;
  };
  TimerDisplayCallback();  // the menu's first frames on ticks, shown whole
  TimerDisplayCallback();
  struct Turn {
    int32_t counter;  // the mascot's counter the turn was drawn at
    std::vector<unsigned char> px;
  };
  std::vector<Turn> turns;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const FrameCounts d = toTurn();
    EXPECT_EQ(d.copiedInPart, 1);
    ASSERT_GT(d.recorded, 200);
    EXPECT_LT(d.replayed * 4, d.recorded) << "calls replayed for the box alone";
    turns.push_back({(S.Cells.FrameCounter + kMascotCycle - 1) % kMascotCycle, Picture().px});
  }
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.counter);
    S.Cells.FrameCounter = t.counter;
    DisplayCallback();
    EXPECT_TRUE(Picture().px == t.px) << "the turn's frame differs from the menu drawn whole";
  }
  // A turn drawn in part again, then the pointer over the second lesson.
  toTurn();
  ASSERT_EQ(toTurn().copiedInPart, 1);
  const ButtonRecord& row = S.LessonButtons[1];
  PassiveMotionCallback((row.X1 + row.X2) / 2, WindowHeight - (row.Y1 + row.Y2) / 2);
  const FrameCounts before = RecordedFrameCounts();
  TimerDisplayCallback();
  EXPECT_EQ(RecordedFrameCounts().shown, before.shown + 1);
  EXPECT_EQ(RecordedFrameCounts().copiedInPart, before.copiedInPart);
  const std::vector<unsigned char> hovered = Picture().px;
  DisplayCallback();
  EXPECT_TRUE(Picture().px == hovered) << "the hovered menu differs from the menu drawn whole";
}

// A screen that does not know its frames ahead has every tick of the grid.
TEST_F(LessonMenuTest, AnotherScreenKeepsEveryTick) {
  Enter(1);
  ClickOn(S.StatisticsButton);
  ASSERT_EQ(ScreenState, ScreenStatistics);
  TestClock clock;
  clock.now = clock.due = TickTime;
  const int32_t start = clock.now;
  while (clock.now < start + 2000) {
    clock.RunArmedTick();
    ASSERT_EQ(QuietTicks, 0);
    ASSERT_LE(clock.due - clock.now, 47);
  }
  EXPECT_EQ(ScreenState, ScreenStatistics);
  EXPECT_GE(clock.counters.size(), 43u);  // 2000 ms / 46.44 ms, and the tick at the start
}

// The longest name the fields take fits every place the menu draws it: the
// learner line moves "Tessitura:" along after it, untouched by any other
// text, and the best-score column cuts it with "..." inside the rows' frame.
TEST_F(LessonMenuTest, TheLongestNameFitsTheLearnerLineAndTheHoldersColumn) {
  const std::string name = "Maximilian-Alexander_Wolfgang-Bartholome";
  ASSERT_EQ(name.size(), static_cast<std::size_t>(UserNameCapacity));
  const int32_t id = AddUser(name);
  ASSERT_NE(id, 0);
  Select(FindUserIndex(id));
  ASSERT_EQ(CurrentUserName, name);
  CurrentTessitura = 3;
  RecordScore(4, CurrentUserId, 3, 300);
  Enter(1);
  SavePicture("lesson_menu_long_name");
  const guitest::Picture menu = Picture();
  // The name alone, on a cleared window, where the line draws it.
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(0, 0, 0, 1);
  DrawBitmapText(2, name, 90, 650);
  const guitest::Picture alone = guitest::Picture::Read();
  const int nameEnd = 90 + 9 * static_cast<int>(name.size());
  EXPECT_EQ(menu.Dark(88, 645, nameEnd + 9, 665), alone.Dark(88, 645, nameEnd + 9, 665)) << "a text over the name";
  EXPECT_GT(menu.Dark(nameEnd + 9, 645, nameEnd + 9 + 9 * 16, 665), 60) << "\"Tessitura: high\" after it";
  EXPECT_EQ(menu.Dark(nameEnd + 9 * 18, 645, 1124, 665), 0);
  // The holder's column: the name's start, cut before the frame's right edge.
  const int y4 = kMenuRowY1[3];
  EXPECT_GT(menu.Dark(830, y4, 900, y4 + 12), 30);
  EXPECT_GT(menu.Dark(950, y4, 979, y4 + 3), 0) << "the dots";
  EXPECT_EQ(menu.Dark(979, y4 - 2, 1124, y4 + 14), 0) << "nothing past the frame";
}

TEST_F(LessonMenuTest, ScoresAreColouredByGradeAndTheHoldersNameIsBlackForTheLearner) {
  // Lesson 4 (maximum 400): Nora 300 (grade 3), the best. Lesson 5: Admin 380 (grade 4).
  RecordScore(4, CurrentUserId, 3, 300);
  RecordScore(5, 1, 3, 380);
  RecordScore(5, CurrentUserId, 3, 100);
  Enter(1);
  SavePicture("lesson_menu");
  const guitest::Picture q = Picture();
  const int y4 = kMenuRowY1[3], y5 = kMenuRowY1[4];
  // Olive "300" as the learner's score of row 3, red "380" as row 4's best.
  EXPECT_GT(q.Near(420, y4, 450, y4 + 12, kGradeOlive.r, kGradeOlive.g, kGradeOlive.b), 5);
  EXPECT_GT(q.Near(650, y5, 680, y5 + 12, kTextRed.r, kTextRed.g, kTextRed.b), 5);
  // The learner's own name as holder in black, the administrator's in the grade's red.
  EXPECT_GT(q.Dark(830, y4, 880, y4 + 12), 5);
  EXPECT_EQ(q.Dark(830, y5, 900, y5 + 12), 0);
  EXPECT_GT(q.Near(830, y5, 900, y5 + 12, kTextRed.r, kTextRed.g, kTextRed.b), 5);
  // Each grade's colour reads on the page grey.
  EXPECT_GE(q.TextContrast(418, y4 - 3, 460, y4 + 13), 4.5) << "the olive score";
  EXPECT_GE(q.TextContrast(648, y5 - 3, 690, y5 + 13), 4.5) << "the red score";
  // A lesson never done: score 0 in blue.
  EXPECT_GT(q.Near(420, kMenuRowY1[0], 430, kMenuRowY1[0] + 12, 0, 0, 1), 3);
}

}  // namespace
