// The exercise information screen through the real callbacks: Close by the
// lesson-to-screen rule (lesson 27 straight to its own screen), its keys,
// the lines of every lesson, and the picture of the screen.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

#include "exercise_screens_test_support.h"
#include "music/lesson_tables.h"
#include "support/test_environment.h"

namespace {
using namespace screentest;

void EnterInfo(int32_t lesson) {
  FreshScreens();
  CurrentLesson = lesson;
  ScreenState = ScreenExerciseInfo;
  Tick();
  ASSERT_EQ(ExerciseInfo.Cells.ScreenPhase, 1);
}

TEST(ExerciseInfoLines, EveryLessonHasItsLinesWithinThePanel) {
  const std::size_t counts[30] = {2, 1, 2, 2, 12, 12, 3, 4, 4, 3, 4, 2, 2, 3, 1, 1, 2, 1, 5, 2, 2, 3, 5, 3, 3, 2, 2, 2, 4, 2};
  for (int32_t lesson = 0; lesson <= 29; ++lesson) {
    SCOPED_TRACE(lesson);
    const std::vector<std::string> lines = ExerciseInfoLines(lesson);
    EXPECT_EQ(lines.size(), counts[lesson]);
    for (const std::string& l : lines) {
      EXPECT_LE(130 + 9 * l.size(), 910u) << l;
      EXPECT_EQ(l.find("http"), std::string::npos) << l;
      EXPECT_EQ(l.find("www"), std::string::npos) << l;
    }
  }
  EXPECT_EQ(ExerciseInfoLines(1), std::vector<std::string>{"Not Possible"});
  EXPECT_EQ(ExerciseInfoLines(3)[1], "for this Lesson: ChordExplorer");
  EXPECT_EQ(ExerciseInfoLines(2)[0], "No Introductory Information available yet");
  EXPECT_EQ(ExerciseInfoLines(4), ExerciseInfoLines(5));
  EXPECT_EQ(ExerciseInfoLines(4)[1], "You get acquainted with the solfege system. The solfege system uses ");
  EXPECT_EQ(ExerciseInfoLines(4)[11], "fit in a particular harmony or music system.");
  EXPECT_EQ(ExerciseInfoLines(8)[0], "This is a singing exercise: you hear a triad and sing its lowest note.");
  EXPECT_EQ(ExerciseInfoLines(10)[0],
            "Mary had a little lamb is a nursery rhyme of the 19th century with American origin.");
}

// The screen is reached from the options screen, so only by the lessons
// that go through it: each describes its own exercise. A sung lesson speaks
// of singing into the microphone, a lesson that only listens never does, and
// none describes a rhythm or a song the lesson does not have.
TEST(ExerciseInfoLines, TheLessonsThatShowThemDescribeTheirOwnExercise) {
  for (int32_t lesson = 1; lesson <= 29; ++lesson) {
    if (IsDirectStartLesson(lesson)) continue;
    SCOPED_TRACE(lesson);
    std::string text;
    for (const std::string& l : ExerciseInfoLines(lesson)) text += l + " ";
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool sung = IsSungLesson(lesson);
    EXPECT_EQ(text.find("microphone") != std::string::npos, sung) << text;
    EXPECT_EQ(text.find("sing") != std::string::npos, sung) << text;
    for (const char* foreign : {"rhythm", "clap", "song", "rests", "note value", "sixteenth", "eighth"})
      EXPECT_EQ(text.find(foreign), std::string::npos) << foreign << " in: " << text;
  }
  // The ear training lessons name the cents they train.
  for (const auto& [lesson, cents] : {std::pair{12, "33 cents"}, {14, "25 cents"}, {17, "20 cents"}, {20, "16 cents"},
                                      {26, "12 cents"}}) {
    std::string text;
    for (const std::string& l : ExerciseInfoLines(lesson)) text += l + " ";
    EXPECT_NE(text.find(cents), std::string::npos) << lesson;
  }
}

TEST(ExerciseInfoScreen, CloseGoesToTheLessonOrBackThroughTheOptions) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  struct Case {
    int32_t lesson;
    int32_t state;
    bool prepared;
  } cases[] = {{10, 22, false}, {8, 12, true}, {26, 12, true}, {27, 39, false}, {4, 16, false}, {29, 41, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lesson);
    EnterInfo(c.lesson);
    LessonOptionsCells.Tempo = 999;
    const int32_t on = ExerciseInfo.CloseButton.On;
    Click(ExerciseInfo.CloseButton);
    Tick();
    EXPECT_EQ(ScreenState, c.state);
    EXPECT_EQ(ExerciseInfo.Cells.ScreenPhase, 0);
    EXPECT_NE(ExerciseInfo.CloseButton.On, on);
    EXPECT_EQ(FocusedButton, nullptr);
    EXPECT_EQ(LessonOptionsCells.Tempo, c.prepared ? LessonOptionTable[c.lesson].Tempo : 999);
  }
}

TEST(ExerciseInfoScreen, ReturnClosesAndOtherKeysExplain) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  EnterInfo(8);
  EXPECT_EQ(FocusedButton, &ExerciseInfo.CloseButton);
  Keys("\r");
  Tick();
  EXPECT_EQ(ScreenState, ScreenExerciseOptions);

  EnterInfo(8);
  Keys("q");
  EXPECT_EQ(AlertLines[0], "Click \"Close\" or hit <Return>");
  MouseCallback(0, 1, 700, 400);  // any release dismisses
  EXPECT_FALSE(AlertShown());
  Keys("\r");  // the focus went with the alert
  EXPECT_EQ(AlertLines[0], "Click \"Close\" to return");
  Keys("\x1b");
  EXPECT_FALSE(AlertShown());
  Tick();
  EXPECT_EQ(ScreenState, ScreenExerciseInfo);

  const ButtonRecord& close = ExerciseInfo.CloseButton;
  PassiveMotionCallback(PointerX(close), PointerY(close));
  EXPECT_EQ(HelpLine, "Click to return to the exercise choices");
  Press(close);
  MotionCallback(PointerX(close), PointerY(close));
  EXPECT_EQ(HelpLine, "Release Button to return to the exercise choices");
}

TEST(ExerciseInfoWindow, TheLessonsLinesAreDrawn) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  EnterInfo(10);
  CurrentUserName = "Mira";
  CurrentTessitura = 0;
  Tick();
  testsupport::SaveWindowPng(PicturePath("exercise_info.png"));
  const auto p = guitest::Picture::Read();
  EXPECT_GT(p.Dark(205, 587, 390, 603), 40);   // "Ear Training 50 cents", the lesson's title
  EXPECT_EQ(p.Dark(430, 617, 520, 633), 0);    // no tessitura
  for (int i = 0; i < 4; ++i) EXPECT_GT(p.Dark(130, 537 - 20 * i, 400, 550 - 20 * i), 10) << "line " << i;
  EXPECT_EQ(p.Dark(130, 320, 900, 457), 0);
  EXPECT_GT(p.Dark(130, 288, 240, 303), 10);   // "start lesson"
  EXPECT_GT(p.Dark(134, 272, 180, 286), 5);    // "Close"
  EXPECT_EQ(ExerciseInfo.Cells.FrameCounter, 1);
  ExerciseInfo.Cells.FrameCounter = 111;
  Tick();
  EXPECT_EQ(ExerciseInfo.Cells.FrameCounter, 0);
}

}  // namespace
