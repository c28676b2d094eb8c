// The lesson overview driven through the real callbacks in the test window:
// Start by the lesson-to-screen rule, ChangeLesson, its keys, the frame of an
// action, and the picture of the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/screen_table.h"
#include "course_test_support.h"
#include "exercise_screens_test_support.h"
#include "gui/text.h"
#include "support/test_environment.h"

namespace {
using namespace screentest;

void EnterOverview(int32_t lesson) {
  FreshScreens();
  CurrentLesson = lesson;
  ScreenState = ScreenLessonOverview;
  Tick();  // entering: set-up only
  ASSERT_EQ(LessonOverview.Cells.ScreenPhase, 1);
}

TEST(LessonOverviewDescriptions, LineCountsAndWidths) {
  const int32_t counts[30] = {0, 9, 9, 9, 15, 9, 6, 6, 7, 9, 13, 6, 5, 7, 6, 5, 4, 4, 12, 5, 5, 3, 3, 4, 2, 4, 2, 4, 4, 4};
  for (int32_t lesson = 1; lesson <= 29; ++lesson) {
    SCOPED_TRACE(lesson);
    const LessonDescription* d = LessonDescriptionFor(lesson);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, counts[lesson]);
    for (int32_t i = 0; i < d->count; ++i) {
      ASSERT_NE(d->lines[i], nullptr);
      EXPECT_LE(130 + 9 * std::strlen(d->lines[i]), 980u) << d->lines[i];
    }
  }
  EXPECT_STREQ(LessonDescriptionFor(4)->lines[0], "If you finished the exercises in Sonoptra, this exercise ");
  EXPECT_STREQ(LessonDescriptionFor(4)->lines[3],
               "The easiest way, to identify an interval is by using the hear buttons.");
  EXPECT_STREQ(LessonDescriptionFor(4)->lines[11], "it easier to do this exercise.");
  EXPECT_STREQ(LessonDescriptionFor(11)->lines[5], "");
  EXPECT_STREQ(LessonDescriptionFor(24)->lines[1], "consist of two \"middle\" notes. ");
  EXPECT_EQ(LessonDescriptionFor(0), nullptr);
  EXPECT_EQ(LessonDescriptionFor(30), nullptr);
}

// Lesson 9 asks for the sine, the loudest or the softest of three notes that
// sound together, answered by place in pitch; no note is played alone.
TEST(LessonOverviewDescriptions, LessonNineDescribesTheWhichNoteLesson) {
  const LessonDescription* d = LessonDescriptionFor(9);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->lines[0], "In this lesson you will have to identify one of three notes. The criteria are:");
  std::string all;
  for (int32_t i = 0; i < d->count; ++i) all += std::string(d->lines[i]) + "\n";
  for (const char* word : {"sine", "louder", "softer", "together", "\"Highest\"", "\"Middle\"", "\"Lowest\""})
    EXPECT_NE(all.find(word), std::string::npos) << word << " in\n" << all;
  for (const char* word : {"alone", "single note", "lowest note", "highest note"})
    EXPECT_EQ(all.find(word), std::string::npos) << word << " in\n" << all;
}

// Lesson 5 asks which side plays the sine sound, which is louder and which
// is higher; its overview names the three questions and nothing about
// loudness not counting.
TEST(LessonOverviewDescriptions, LessonFiveDescribesTheLeftOrRightLesson) {
  const LessonDescription* d = LessonDescriptionFor(5);
  ASSERT_NE(d, nullptr);
  std::string all;
  for (int32_t i = 0; i < d->count; ++i) all += std::string(d->lines[i]) + "\n";
  for (const char* word : {"stereo-headphones", "sine", "louder", "higher", "Left or Right"})
    EXPECT_NE(all.find(word), std::string::npos) << word << " in\n" << all;
  EXPECT_EQ(all.find("not the loudness"), std::string::npos) << all;
}

// The lesson's screen follows the overview straight away unless the hidden
// ShowOptions switch is on, so no overview sends the learner to the
// options screen's Listen button; and the overview's own buttons are Start
// and ChangeLesson, so none tells the learner to click Close.
TEST(LessonOverviewDescriptions, NoOverviewPointsToAButtonItsScreensLack) {
  for (int32_t lesson = 1; lesson <= 29; ++lesson) {
    const LessonDescription* d = LessonDescriptionFor(lesson);
    for (int32_t i = 0; i < d->count; ++i)
      for (const char* words : {"Listen on the next screen", "click Close", "Close"})
        EXPECT_EQ(std::string(d->lines[i]).find(words), std::string::npos)
            << "lesson " << lesson << ": " << d->lines[i];
  }
}

TEST(LessonOverviewScreen, StartGoesByTheLessonToScreenRule) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  struct Case {
    int32_t lesson;
    int32_t state;
    bool prepared;  // through the options screen, with the options prepared
  } cases[] = {{1, 8, false},  {2, 9, false},  {3, 10, false}, {4, 16, false}, {7, 19, false},
               {8, 12, true},  {12, 12, true}, {15, 27, false}, {27, 12, true}, {28, 40, false}, {29, 41, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lesson);
    EnterOverview(c.lesson);
    LessonOptionsCells.Tempo = 999;
    ExerciseOptionsPhase = 1;
    Click(LessonOverview.StartButton);
    Tick();
    EXPECT_EQ(ScreenState, c.state);
    EXPECT_EQ(LessonOverview.Cells.ScreenPhase, 0);
    EXPECT_EQ(LessonOverview.Cells.PendingAction, 0);
    EXPECT_EQ(FocusedButton, nullptr);
    EXPECT_EQ(CurrentLesson, c.lesson);
    if (c.prepared) {
      EXPECT_EQ(LessonOptionsCells.Tempo, LessonOptionTable[c.lesson].Tempo);
      EXPECT_EQ(ExerciseOptionsPhase, 0);
    } else {
      EXPECT_EQ(LessonOptionsCells.Tempo, 999);
    }
  }
}

TEST(CourseScreens, RegisteredAndCreatedByTheLoadingSequence) {
  RegisterAllScreens();
  for (int32_t state : {ScreenExerciseOptions, ScreenLessonOverview, ScreenExerciseInfo, ScreenExerciseSample})
    EXPECT_TRUE(ScreenHasDisplay(state)) << state;
  LessonOverview.Cells.ScreenPhase = 1;
  ExerciseInfo.Cells.ScreenPhase = 1;
  ExerciseSample.Cells.ScreenPhase = 1;
  CreateLoadedScreenButtons();
  EXPECT_EQ(LessonOverview.Cells.ScreenPhase, 0);
  EXPECT_EQ(ExerciseInfo.Cells.ScreenPhase, 0);
  EXPECT_EQ(ExerciseSample.Cells.ScreenPhase, 0);
  EXPECT_EQ(LessonOverview.StartButton.Caption, "Start");
  EXPECT_EQ(LessonOverview.StartButton.X1, 660);
  EXPECT_EQ(LessonOverview.ChangeLessonButton.Y2, 156);
  EXPECT_EQ(ExerciseInfo.CloseButton.Caption, "Close");
  EXPECT_EQ(ExerciseSample.CloseButton.X2, 193);
  EXPECT_EQ(ExerciseSample.CloseButton.Y1, 270);
}

TEST(LessonOverviewDeath, StartOutsideTheCourseStops) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  UseFreshProcessDeathTests();
  EXPECT_STOP(kStopPrepareLesson, {
    EnterOverview(30);
    Click(LessonOverview.StartButton);
    Tick();
  });
}

TEST(LessonOverviewScreen, ChangeLessonPreparesAllButTheIntroductions) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  for (int32_t lesson : {1, 2, 12}) {
    SCOPED_TRACE(lesson);
    EnterOverview(lesson);
    LessonOptionsCells.Tempo = 999;
    Click(LessonOverview.ChangeLessonButton);
    Tick();
    EXPECT_EQ(ScreenState, ScreenLessonMenu);
    EXPECT_EQ(CurrentLesson, lesson);
    EXPECT_EQ(LessonOverview.Cells.ScreenPhase, 0);
    EXPECT_EQ(LessonOptionsCells.Tempo, lesson == 12 ? 50 : 999);
  }
}

TEST(LessonOverviewScreen, KeysReturnStartsAndOtherKeysExplain) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  // Return right after entry: Start has the focus.
  EnterOverview(28);
  EXPECT_EQ(FocusedButton, &LessonOverview.StartButton);
  Keys("\r");
  Tick();
  EXPECT_EQ(ScreenState, ScreenMatchNoteLesson);

  // A letter shows the alert; Return dismisses it without starting.
  EnterOverview(28);
  Keys("x");
  EXPECT_EQ(AlertLines[0], "Click \"Start\" or hit <Return>");
  EXPECT_EQ(AlertLines[1], "or \"ChangeLesson\" to return");
  EXPECT_EQ(AlertLines[2], "");
  Keys("\r");
  EXPECT_FALSE(AlertShown());
  Tick();
  EXPECT_EQ(ScreenState, ScreenLessonOverview);
  // The dismissal took the focus: Return now only explains.
  Keys("\r");
  EXPECT_EQ(AlertLines[0], "Click \"Start\"");
  EXPECT_EQ(AlertLines[1], "or \"ChangeLesson\" to return");
  // While the alert is shown a click on Start only dismisses it.
  Click(LessonOverview.StartButton);
  Tick();
  EXPECT_FALSE(AlertShown());
  EXPECT_EQ(ScreenState, ScreenLessonOverview);
  // Special keys clear hint lines.
  SetAlertLines("", "a hint", "");
  LessonOverviewSpecialKey(100, 0, 0);
  EXPECT_EQ(AlertLines[1], "");
}

TEST(LessonOverviewScreen, HelpTextsAndAPressReleasedOutside) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  EnterOverview(12);
  const ButtonRecord& start = LessonOverview.StartButton;
  PassiveMotionCallback(PointerX(start), PointerY(start));
  EXPECT_EQ(HelpLine, "Click to start the lesson");
  Press(start);
  MotionCallback(PointerX(start), PointerY(start));
  EXPECT_EQ(HelpLine, "Release Button to start lesson");
  const ButtonRecord& change = LessonOverview.ChangeLessonButton;
  PassiveMotionCallback(PointerX(change), PointerY(change));
  EXPECT_EQ(HelpLine, "Click to return to the lesson select menu");
  // Pressed on Start, released elsewhere: nothing happens.
  Press(start);
  MouseCallback(0, 1, 600, 300);
  Tick();
  EXPECT_EQ(ScreenState, ScreenLessonOverview);
}

// The longest name the fields take moves "Tessitura:" and the tessitura
// along after it; no other text is drawn over the name.
TEST(LessonOverviewWindow, TheLongestNameFitsTheLearnerLine) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  const std::string name = "Maximilian-Alexander_Wolfgang-Bartholome";
  EnterOverview(4);
  CurrentUserName = name;
  CurrentTessitura = 3;
  Tick();
  testsupport::SaveWindowPng(PicturePath("lesson_overview_long_name.png"));
  const auto p = guitest::Picture::Read();
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(0, 0, 0, 1);
  DrawBitmapText(2, name, 190, 620);
  const auto alone = guitest::Picture::Read();
  const int nameEnd = 190 + 9 * static_cast<int>(name.size());
  EXPECT_EQ(p.Dark(188, 615, nameEnd + 9, 635), alone.Dark(188, 615, nameEnd + 9, 635)) << "a text over the name";
  EXPECT_GT(p.Dark(nameEnd + 9, 615, nameEnd + 9 * 17, 635), 60) << "\"Tessitura: high\" after it";
  EXPECT_EQ(p.Dark(nameEnd + 9 * 18, 615, 1124, 635), 0);
}

TEST(LessonOverviewWindow, TheLessonAndItsDescriptionAreDrawn) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  EnterOverview(4);
  CurrentUserName = "Mira";
  CurrentTessitura = 2;
  Tick();
  testsupport::SaveWindowPng(PicturePath("lesson_overview.png"));
  auto p = guitest::Picture::Read();
  EXPECT_GT(p.Dark(20, 700, 160, 716), 20);           // "Lesson Overview "
  EXPECT_GT(p.Dark(190, 617, 230, 633), 10);          // the user's name
  EXPECT_GT(p.Dark(430, 617, 490, 633), 10);          // "medium"
  EXPECT_GT(p.Dark(205, 587, 330, 603), 40);          // "Interval Names", the lesson's title
  for (int i = 1; i <= 12; ++i) EXPECT_GT(p.Dark(130, 557 - 20 * i, 400, 570 - 20 * i), 10) << "line " << i;
  EXPECT_EQ(p.Dark(130, 257, 900, 290), 0);           // lines 13 to 15 are empty
  EXPECT_GT(p.Dark(350, 155, 600, 170), 20);          // "Close Info box and start lesson .."
  EXPECT_GT(p.Dark(664, 160, 760, 174), 5);           // "Start"

  // A learner without a tessitura and a two-line description.
  CurrentTessitura = 0;
  CurrentLesson = 24;
  Tick();
  p = guitest::Picture::Read();
  EXPECT_EQ(p.Dark(430, 617, 520, 633), 0);
  EXPECT_GT(p.Dark(130, 517, 500, 530), 10);
  EXPECT_EQ(p.Dark(130, 300, 900, 510), 0);

  // No lesson: the panel says there is no introduction for its folder.
  CurrentLesson = 0;
  Tick();
  p = guitest::Picture::Read();
  EXPECT_GT(p.Dark(130, 417, 480, 433), 50);
  EXPECT_GT(p.Dark(130 + 9 * 17, 397, 130 + 9 * 33, 413), 20);  // "NoLessonSelected" after "for this Lesson: "
  EXPECT_EQ(p.Dark(130, 437, 900, 550), 0);
  CurrentLesson = 24;

  // The frame in which Start is handled shows only the two buttons over
  // whatever the back buffer held.
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  Click(LessonOverview.StartButton);
  Tick();
  EXPECT_EQ(ScreenState, ScreenExerciseOptions);
  p = guitest::Picture::Read();
  EXPECT_EQ(p.Red(100, 250, 970, 550), 870 * 300);  // no panel, no texts
  EXPECT_LT(p.Red(661, 139, 779, 175), 118 * 36 / 4);  // the two buttons
}

}  // namespace
