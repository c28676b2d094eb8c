/*
 * Checks the tables and rules that lead from a lesson number to its names, options, screen and
 * score. CurrentLesson is the shared input: preparing copies that lesson's record into
 * LessonOptionsCells and resets the options screen, and entering sets ScreenState. The last test
 * covers lesson numbers for which these steps must stop the program.
 */
#include "music/lesson_tables.h"

#include <gtest/gtest.h>

#include "course/course_test_support.h"
#include "gui/buttons.h"
#include "gui/fields.h"
#include "core/learner.h"
#include "core/screens.h"

namespace {

TEST(LessonTables, FoldersTitlesAndNames) {
  EXPECT_STREQ(LessonFolderNames[0], "NoLessonSelected");
  EXPECT_STREQ(LessonFolderNames[2], "Intro_Chords");
  // Folder numbers run three behind the lesson index: 13 is Lesson10 and 29 is Lesson26.
  EXPECT_STREQ(LessonFolderNames[13], "Lesson10");
  EXPECT_STREQ(LessonFolderNames[29], "Lesson26");
  EXPECT_STREQ(LessonTitles[21], "identify 7th position");
  EXPECT_STREQ(LessonTitles[24], "Sing the missing note (7th)");
  EXPECT_STREQ(NoteAssistanceNames[7], "relDownRefNote");
  EXPECT_STREQ(ClickNames[2], "halfbeatClicks");
  EXPECT_STREQ(VoiceNames[4], "female");
  EXPECT_STREQ(CountOffNames[2], "withFirstNote");
}

TEST(LessonTables, PreparingCopiesTheWholeRecord) {
  // These values differ from lesson 4's record, so a field that the copy missed would keep its old
  // value and fail below.
  LessonOptionsCells.SongPartVoice = 3;
  LessonOptionsCells.BeatClicks = 5;
  LessonOptionsCells.PlayAccompaniment = 1;
  LessonOptionsCells.PitchWithAmplitudeEnvelope = 1;
  int built = 0;
  // The registered lambda captures nothing, so it reaches the local count through a static
  // pointer.
  static int* counter = &built;
  RegisterExerciseOptionsControls([] { ++*counter; });
  ExerciseOptionsPhase = 3;
  ExerciseOptionsFont = 5;
  CurrentLesson = 4;
  PrepareExerciseOptions();
  EXPECT_EQ(LessonOptionsCells.NoteAssistance, 2);
  EXPECT_STREQ(NoteAssistanceNames[LessonOptionsCells.NoteAssistance], "FirstNoteOnly");
  EXPECT_EQ(LessonOptionsCells.WaitTillHit, 1);
  EXPECT_EQ(LessonOptionsCells.Tempo, 35);
  EXPECT_EQ(LessonOptionsCells.PitchSensitivity, 70);
  EXPECT_EQ(LessonOptionsCells.SongPartVoice, 0);
  EXPECT_EQ(LessonOptionsCells.BeatClicks, 0);
  EXPECT_EQ(LessonOptionsCells.PlayAccompaniment, 0);
  EXPECT_EQ(LessonOptionsCells.PitchWithAmplitudeEnvelope, 0);
  EXPECT_EQ(ExerciseOptionsPhase, 0);
  EXPECT_EQ(ExerciseOptionsFont, 2);
  EXPECT_EQ(built, 1);
  CurrentLesson = 25;
  PrepareExerciseOptions();
  EXPECT_EQ(LessonOptionsCells.CountOff, 2);
  EXPECT_EQ(LessonOptionsCells.Tempo, 40);
  CurrentLesson = 8;
  PrepareExerciseOptions();
  EXPECT_EQ(LessonOptionsCells.AssistanceClick, 5);
  EXPECT_EQ(LessonOptionsCells.AssistanceVoice, 0);
  // The controls are built once per preparation, and this was the third.
  EXPECT_EQ(built, 3);
}

TEST(LessonTables, LessonToScreenRule) {
  const int direct[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 15, 16, 18, 21, 22, 23, 28, 29};
  // The count together with the list proves that exactly these lessons start directly, with no
  // extra one.
  int count = 0;
  for (int l = 1; l <= 29; ++l) count += IsDirectStartLesson(l);
  EXPECT_EQ(count, 17);
  for (int l : direct) EXPECT_TRUE(IsDirectStartLesson(l)) << l;
  EXPECT_EQ(LessonScreenState(1), ScreenIntroLesson);
  EXPECT_EQ(LessonScreenState(3), ScreenChordExplorer);
  EXPECT_EQ(LessonScreenState(27), 39);
  // Entering a lesson must clear both the button's own flag and the shared pointer to it.
  ButtonRecord field;
  field.Focused = 1;
  FocusedButton = &field;
  CurrentLesson = 4;
  EnterLessonScreen();
  EXPECT_EQ(ScreenState, 16);
  EXPECT_EQ(field.Focused, 0);
  EXPECT_EQ(FocusedButton, nullptr);
  CurrentLesson = 29;
  EnterLessonScreen();
  EXPECT_EQ(ScreenState, 41);
}

TEST(LessonTables, PointsCells) {
  NoteOkPoints = 7;
  TriadPoints = 3;
  PitchPoints = 11;
  // Note points count tenfold, 7 giving 70, while the other types return their cell unchanged.
  EXPECT_EQ(ExerciseTypePoints(3), 70);
  EXPECT_EQ(ExerciseTypePoints(16), 3);
  EXPECT_EQ(ExerciseTypePoints(4), 11);
  EXPECT_EQ(ExerciseTypePoints(6), 11);
  EXPECT_EQ(ExerciseTypePoints(7), 0);
  EXPECT_EQ(ExerciseTypePoints(8), 0);
  // The cell function returns the address of the counter itself, not a copy of its value.
  EXPECT_EQ(ExerciseTypePointsCell(21), &IntervalRecognitionPoints);
}

TEST(LessonTablesDeath, OutsideTheCourse) {
  // Lessons run from 1 to 29, so 0 and 30 are the nearest numbers outside.
  EXPECT_STOP(kStopPrepareLesson, {
    CurrentLesson = 0;
    PrepareExerciseOptions();
  });
  EXPECT_STOP(kStopPrepareLesson, {
    CurrentLesson = 30;
    PrepareExerciseOptions();
  });
  // Lesson 3 has a screen of its own, the chord explorer, but this way of entering refuses it.
  EXPECT_STOP(kStopEnterLesson, {
    CurrentLesson = 3;
    EnterLessonScreen();
  });
}

}  // namespace
