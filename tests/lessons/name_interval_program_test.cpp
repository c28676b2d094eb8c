// End to end with the real program on a display of its own: a learner picks
// lesson 4 in the lesson menu and names eight intervals by clicking the
// answer buttons through the window system, seven right and one wrong, and
// the run ends on the exercise result screen. Afterwards the score file
// holds the graded points, the users file the interval statistics, and the
// learner's place has moved on (grade 2).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

// The questions of the test's course (fixed intervals, in semitones) and the
// answers the learner gives: all right but the fourth.
constexpr int kAsked[8] = {7, 4, 12, 3, 5, 9, 2, 11};
constexpr int kGiven[8] = {7, 4, 12, 4, 5, 9, 2, 11};
// Answer button of an interval: x 775..865, y from 173 (Unison) 23 apart; its
// fill is read at x 855, right of the caption and inside the outline.
int AnswerY1(int semitones) { return 173 + 23 * semitones; }

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
};

using testsupport::kProgramStepMs;

// The answer button of an interval drawn as the correct answer (filled green).
bool AnswerShownGreen(const Session& s, int semitones) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, 855, 775 - (AnswerY1(semitones) + 3));
  const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
  return g > 120 && r < 100 && b < 100;
}

void Steps(Session& s) {
  if (!s.TraceSince("-> 3\n", 0)) return void(s.failure = "no user selection");
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n", 0)) return void(s.failure = "no lesson menu");
  s.Click(160, 511);  // "Interval Names", the fourth row
  if (!s.TraceSince("-> 16\n", 0)) return void(s.failure = "the lesson did not start");
  std::size_t mark = 0;
  for (int q = 0; q < 8; ++q) {
    // Each answer is given once the question is asked; its feedback shows the correct answer green.
    if (!s.TraceSince("progress GetExerciseAnswer\n", mark))
      return void(s.failure = "question " + std::to_string(q) + " was not asked");
    mark = s.TraceMark();
    s.Click(820, AnswerY1(kGiven[q]) + 9);
    if (!s.TraceSince("progress ExerciseFeedback\n", mark) ||
        !s.WaitFor([&] { return AnswerShownGreen(s, kAsked[q]); })) {
      char seen[64];
      std::snprintf(seen, sizeof seen, " (answer button pixel %06lx)",
                    testsupport::WindowPixel(s.display, s.window.id, 855, 775 - (AnswerY1(kAsked[q]) + 3)));
      // A picture of the window for the report.
      const std::string shot = ::testing::TempDir() + "name_interval_program_failure.png";
      s.SavePicture(shot);
      return void(s.failure = "question " + std::to_string(q) + " got no feedback" + seen + ", see " + shot);
    }
  }
  if (!s.TraceSince("16 -> 135\n", mark)) return void(s.failure = "no exercise result screen");
  s.Close();
}

class NameIntervalProgram : public testsupport::ProgramTest {};

TEST_F(NameIntervalProgram, ALearnerRunsLessonFourToTheResultScreen) {
  // A learner with a place at lesson 4 who skips its overview, and a course of eight fixed questions.
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Lena");
  ASSERT_GT(id, 0);
  SetUserTessitura(id, 2);
  SetUserLesson(id, 4);
  SetSkipIntroFlag(4, id, true);
  std::string parts = "NameInterval\n1\n";
  for (int q = 0; q < 8; ++q)
    parts += std::to_string(q) + ";" + std::to_string(q) + ";f;27-" + std::to_string(27 + kAsked[q]) + ";a;27;n.\n";
  testsupport::WriteFile(DataFolder + "Lesson1/ExerciseParts.txt", parts);

  Session session;
  session.learnerRow = FindUserIndex(id);
  const testsupport::ProcessResult r = Run(session, 60000, [&] { Steps(session); });
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_NE(r.stderrText.find("11 -> 16\n"), std::string::npos) << r.stderrText;

  ReadUsersFile();
  ReadScoreFile();
  const int32_t index = FindUserIndex(id);
  ASSERT_GE(index, 0);
  for (int q = 0; q < 8; ++q) {
    const IntervalStats& row = Users[index].IntervalStats[kAsked[q]];
    EXPECT_EQ(row.Asked, 1) << "interval " << kAsked[q];
    EXPECT_EQ(row.Right, kGiven[q] == kAsked[q] ? 1 : 0) << "interval " << kAsked[q];
  }
  EXPECT_EQ(Users[index].IntervalStats[3].AnsweredAs[4], 1);
  EXPECT_EQ(GetUserScore(4, id), 140);
  EXPECT_EQ(static_cast<int32_t>(GradeScore(140, 4)), 2);
  EXPECT_EQ(GetUserLesson(id), 5) << "grade 2 moves the learner on";
  EXPECT_EQ(testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt"), "");
}

}  // namespace
