// The lesson menu through the window callbacks: the page and focus a
// learner's place opens, paging, the intro/skip switches, choosing a lesson
// and the scores coloured by grade.
#include "core/learner.h"
#include "users/lesson_menu.h"

#include "users/screens_fixture.h"

namespace {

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
  // The hidden ShowOptions switch.
  Click(515, 312);
  EXPECT_EQ(ShowExerciseOptions, 1);
  Click(515, 312);
  EXPECT_EQ(ShowExerciseOptions, 0);
}

TEST_F(LessonMenuTest, ChoosingALessonMakesItThePlaceAndLeadsToTheLoader) {
  Enter(12);
  ClickOn(S.SkipToggles[0]);  // lesson 9 skips its overview
  BeatAccuracy = -99;
  ClickOn(S.LessonButtons[0]);
  EXPECT_EQ(ScreenState, ScreenLessonLoader);
  EXPECT_EQ(CurrentLesson, 9);
  EXPECT_EQ(SkipLessonIntro, 1);
  EXPECT_EQ(BeatAccuracy, LessonOptionTable[9].BeatAccuracy);  // the lesson's options were prepared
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
  EXPECT_GT(q.Near(420, y4, 450, y4 + 12, 0.65f, 0.65f, 0), 5);
  EXPECT_GT(q.Near(650, y5, 680, y5 + 12, 1, 0, 0), 5);
  // The learner's own name as holder in black, the administrator's in the grade's red.
  EXPECT_GT(q.Dark(830, y4, 880, y4 + 12), 5);
  EXPECT_EQ(q.Dark(830, y5, 900, y5 + 12), 0);
  EXPECT_GT(q.Near(830, y5, 900, y5 + 12, 1, 0, 0), 5);
  // A lesson never done: score 0 in blue.
  EXPECT_GT(q.Near(420, kMenuRowY1[0], 430, kMenuRowY1[0] + 12, 0, 0, 1), 3);
}

}  // namespace
