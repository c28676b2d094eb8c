// Grades a learner can reach: for every lesson, the best score of a learner
// who answers every question right (or sings every take right) without a help
// that lowers the points, with the lesson folders as built, reaches the top
// grade band of the lesson's maximum in the score file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "music/exercise_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "lesson_fixture.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "users/score_file.h"
#include "support/test_environment.h"

namespace {

// How a lesson counts its questions and what a perfect answer earns.
enum class Course {
  Unscored,   // narrated or free exploration: leaves to the lesson menu, records no score
  Questions,  // the sum of the parts' questions, each earning the same points
  SungTakes,  // one take a part: every block of the asked note's four beats and its onset, four times
  Arpeggios,  // one take a part: the arpeggio's blocks, five times
};

struct LessonCase {
  int32_t lesson;
  Course course;
  int32_t pointsEach;    // Questions: the points of a question answered without help
  int32_t exerciseType;  // the type the folder must name for the points to reach the result screen; -1: the lesson sets it
};

constexpr LessonCase kLessons[] = {
    {1, Course::Unscored, 0, -1},
    {2, Course::Unscored, 0, -1},
    {3, Course::Unscored, 0, -1},
    {4, Course::Questions, 20, -1},
    {5, Course::Questions, 20, -1},
    {6, Course::Questions, 20, -1},
    {7, Course::Questions, 20, ExerciseNoteInChord},
    {8, Course::SungTakes, 0, -1},
    {9, Course::Questions, 20, -1},
    {10, Course::Questions, 24, ExerciseEarTraining},
    {11, Course::SungTakes, 0, -1},
    {12, Course::Questions, 24, ExerciseEarTraining},
    {13, Course::SungTakes, 0, -1},
    {14, Course::Questions, 24, ExerciseEarTraining},
    {15, Course::Questions, 20, ExerciseTriad},
    {16, Course::Questions, 20, ExerciseTriad},
    {17, Course::Questions, 24, ExerciseEarTraining},
    {18, Course::Questions, 20, ExerciseTriad},
    {19, Course::SungTakes, 0, -1},
    {20, Course::Questions, 24, ExerciseEarTraining},
    {21, Course::Questions, 20, ExerciseSeventhChord},
    {22, Course::Questions, 20, ExerciseSeventhChord},
    {23, Course::Questions, 20, ExerciseSeventhChord},
    {24, Course::SungTakes, 0, -1},
    {25, Course::Arpeggios, 0, ExerciseSingleChordNote},
    {26, Course::Questions, 24, ExerciseEarTraining},
    {27, Course::Questions, 20, ExerciseMoveNotes},
    {28, Course::Questions, 72, ExerciseEarTraining},  // an exact match earns three times 24
    {29, Course::Questions, 100, ExerciseSeventhChord},
};
static_assert(std::size(kLessons) == kLessonCount);

constexpr double kBlockMs = 2048 * 1000.0 / 44100;

int32_t PartCount() {
  int32_t parts = 0;
  while (parts < 100 && ExerciseParts[parts].Kind != 9) ++parts;
  return parts + 1;
}


TEST(LessonGrades, APerfectLearnerReachesTheTopGradeOfEveryLesson) {
  const std::string data = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  if (!std::filesystem::exists(data + "Lesson1/ExerciseParts.txt")) SONOPTRA_MISSING() << "build the data folder first";
  const std::string saved = DataFolder;
  DataFolder = data;
  const int32_t savedTessitura = CurrentTessitura;
  CurrentTessitura = 2;
  std::printf("lesson questions points-each best max top-band grade\n");
  for (const LessonCase& c : kLessons) {
    SCOPED_TRACE("lesson " + std::to_string(c.lesson));
    ASSERT_EQ(c.lesson, &c - kLessons + 1) << "one row per lesson, in order";
    const int32_t maximum = MaxExercisePoints[c.lesson - 1];
    if (c.course == Course::Unscored) {
      // These screens leave to the lesson menu without the result screen.
      EXPECT_LT(LessonScreenState(c.lesson), ScreenLessonLoader);
      continue;
    }
    CurrentLesson = c.lesson;
    PrepareExerciseOptions();
    LoadLessonFiles();
    if (c.exerciseType >= 0) {
      EXPECT_EQ(CurrentExerciseType, c.exerciseType);
    }
    int32_t questions = 0, pointsEach = c.pointsEach, best = 0;
    switch (c.course) {
      case Course::Questions:
        questions = CountEarExercises();
        best = questions * c.pointsEach;
        break;
      case Course::SungTakes:
        questions = PartCount();
        pointsEach = 4 * static_cast<int32_t>(4 * MsPerBeat / kBlockMs);
        best = questions * pointsEach;
        break;
      case Course::Arpeggios:
        questions = PartCount();
        for (int32_t p = 0; p < questions; ++p) best += lessontest::PerfectArpeggioPointsAtLeast(ExerciseParts[p].BaseNote == 30 ? 4 : 3, MsPerBeat);
        pointsEach = best / questions;
        break;
      case Course::Unscored: break;
    }
    const ScoreGrade grade = GradeAgainstMaximum(best, maximum);
    int32_t top = 0;  // the lowest score of the top band
    while (GradeAgainstMaximum(top, maximum) < 4) ++top;
    std::printf("%d %d %d %d %d %d %d\n", c.lesson, questions, pointsEach, best, maximum, top, grade);
    EXPECT_EQ(grade, 4) << questions << " questions of " << pointsEach << " points: " << best << " of " << maximum;
  }
  CurrentTessitura = savedTessitura;
  DataFolder = saved;
}

}  // namespace
