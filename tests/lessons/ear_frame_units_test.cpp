// The frame's shared steps for units other than the name-the-interval lesson:
// the feedback timeline of a P2 unit (next question at the scoring frame, or
// the closing and leaving stages after the last one), the P3 phases with
// their prepareExercise step, and the phase stop. The units are described
// here the way the lesson units describe themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "lesson_fixture.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "lessons/ear/pitch_hearing.h"
#include "core/learner.h"
#include "core/stop.h"

namespace {

constexpr EarLessonStops kStops = {18501, 18505, 18506, 18507, 18508, 18509, 18510, 18511, 18513, 18514, 0, 0};

const EarLessonUnit kP2Unit = {
    .list = ProgressList::P2,
    .exerciseType = ExerciseHowManyNotes,
    .pointsCell = &HowManyNotesPoints,
    .pointsAtNewQuestion = 20,
    .feedbackStart = 60,
    .feedbackJump = 103,
    .scoringFrame = 247,
    .nextQuestionSetsFrame = true,
    .nextPhaseZeroesFrame = false,
    .loadingPanel = true,
    .loadingQuitLabel = "Quit Exercise ... ",
    .loadingQuitLabelY = 48,
    .alert = {"Click \"Quit\" to return", "to the lessons choice menu", ""},
    .stops = kStops,
};

// A unit of the third progress list, as the pitch screens are.
const EarLessonUnit kP3Unit = PitchLessonUnit(kStops, nullptr, nullptr);

// Runs the shared feedback work frame by frame (advancing as a drawn frame
// does) until the step leaves the feedback; returns the frames seen.
std::vector<int32_t> RunFeedback(const EarLessonUnit& unit, EarLessonCells& c, bool right) {
  std::vector<int32_t> seen;
  const int32_t feedback = EarProgressValue(unit.list, LessonStep::ExerciseFeedback);
  while (c.Progress == feedback && seen.size() < 1000) {
    seen.push_back(c.Frame.value);
    if (EarFeedbackFrameWork(unit, c, right) == FeedbackMoment::Left) break;
    AdvanceEarFrame(c);
  }
  return seen;
}

class EarFrameUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    lessontest::StartNullOpenAl();
    for (int32_t k = 0; k < 3; ++k) {
      ExerciseParts[k] = ExercisePart{};
      ExerciseParts[k].FirstNote = k;
      ExerciseParts[k].LastNote = k;
    }
    ExerciseParts[1].Kind = 9;
  }
};

TEST_F(EarFrameUnits, P2FeedbackScoresThenAsksTheNextQuestionOrCloses) {
  EarLessonCells c;
  HowManyNotesPoints = 0;
  c.ExercisesToDo = 2;
  c.PartIndex = 0;
  LoadEarPart(c, 0);
  PointsToEarn = 16;
  c.LessonPhase = 3;
  NextEarLessonPhase(kP2Unit, c);  // answered
  AdvanceEarFrame(c);
  EXPECT_EQ(c.Progress, 4);
  std::vector<int32_t> seen = RunFeedback(kP2Unit, c, true);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], 60);
  EXPECT_EQ(seen[2], 62);
  EXPECT_EQ(seen[3], 103);
  EXPECT_EQ(seen.back(), 247);
  EXPECT_EQ(HowManyNotesPoints, 16);
  EXPECT_EQ(c.Progress, 3) << "GetExerciseAnswer of P2";
  EXPECT_EQ(c.LessonPhase, 2);
  EXPECT_EQ(c.QuestionReady, 0);
  EXPECT_EQ(c.PartIndex, 1) << "part 0 is used up";
  EXPECT_EQ(CurrentPartFirst, 1);

  // The last question: a wrong answer, then 40 closing frames and statistics.
  c.LessonPhase = 3;
  NextEarLessonPhase(kP2Unit, c);
  AdvanceEarFrame(c);
  seen = RunFeedback(kP2Unit, c, false);
  EXPECT_EQ(HowManyNotesPoints, 16);
  EXPECT_EQ(c.ExercisesToDo, 0);
  EXPECT_EQ(seen.back(), 288);
  EXPECT_EQ(c.Progress, 11) << "statistics of P2";
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 248), 1);
}

TEST_F(EarFrameUnits, P3PreparesEachQuestionBeforeAnsweringIt) {
  EarLessonCells c;
  c.LessonPhase = 2;
  NextEarLessonPhase(kP3Unit, c);
  EXPECT_EQ(EarProgressStep(ProgressList::P3, c.Progress), LessonStep::PrepareExercise);
  c.LessonPhase += 1;
  NextEarLessonPhase(kP3Unit, c);
  EXPECT_EQ(EarProgressStep(ProgressList::P3, c.Progress), LessonStep::GetExerciseAnswer);
  EarAnsweringFrameEnd(kP3Unit, c, true);
  EXPECT_EQ(EarProgressStep(ProgressList::P3, c.Progress), LessonStep::ExerciseFeedback);
  EXPECT_EQ(c.Frame.value, 60);
  EarStartQuestionCells(kP3Unit, c, -1);
  EXPECT_EQ(PointsToEarn, 24);
}

TEST_F(EarFrameUnits, APhaseOutsideTheListStopsWithThePhaseAsHint) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string log = ::testing::TempDir() + "sonoptra_ear_phase_stop.txt";
  std::remove(log.c_str());
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        EarLessonCells c;
        c.LessonPhase = 5;  // P2 has four phases
        NextEarLessonPhase(kP2Unit, c);
      },
      ::testing::ExitedWithCode(StopExitCode(18505)), "");
  EXPECT_NE(testsupport::ReadFile(log).find("stopNumber=18505 errorHint=5"), std::string::npos);
  std::remove(log.c_str());
}

}  // namespace
