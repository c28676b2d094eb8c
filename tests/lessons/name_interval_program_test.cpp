// End to end with the real program on a display of its own: a learner picks
// lesson 4 in the lesson menu and names eight intervals by clicking the
// answer buttons through the window system, seven right and one wrong, and
// the run ends on the exercise result screen. Afterwards the score file
// holds the graded points, the users file the interval statistics, and the
// learner's place has moved on (grade 2).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
using Clock = std::chrono::steady_clock;

// The questions of the test's course (fixed intervals, in semitones) and the
// answers the learner gives: all right but the fourth.
constexpr int kAsked[8] = {7, 4, 12, 3, 5, 9, 2, 11};
constexpr int kGiven[8] = {7, 4, 12, 4, 5, 9, 2, 11};
// Answer button of an interval: x 775..865, y from 173 (Unison) 23 apart; its
// fill is read at x 855, right of the caption and inside the outline.
int AnswerY1(int semitones) { return 173 + 23 * semitones; }

struct Session {
  std::string display;
  std::string failure;
  testsupport::WindowInfo window;
  int learnerRow = 0;
};

// A click at window pixels (x, y) with y upwards, as the screens place records.
bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }

bool WaitForTrace(int pid, const std::string& line, int timeoutMs) {
  return testsupport::WaitForTrace(pid, line, timeoutMs, false);
}

// The answer button of an interval drawn as the correct answer (filled green).
bool AnswerShownGreen(const Session& s, int semitones) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, 855, 775 - (AnswerY1(semitones) + 3));
  const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
  return g > 120 && r < 100 && b < 100;
}

bool WaitFor(const Session& s, int semitones, bool green, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (AnswerShownGreen(s, semitones) == green) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return false;
}

void Steps(int pid, Session& s) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!WaitForTrace(pid, "-> 3\n", 90000)) return void(s.failure = "no user selection");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!WaitForTrace(pid, "-> 6\n", 10000)) return void(s.failure = "no lesson menu");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ClickAt(s, 160, 511);  // "Interval Names", the fourth row
  if (!WaitForTrace(pid, "-> 16\n", 30000)) return void(s.failure = "the lesson did not start");
  for (int q = 0; q < 8; ++q) {
    // The previous question's answer stays green through its rehear step.
    if (q > 0 && !WaitFor(s, kAsked[q - 1], false, 20000))
      return void(s.failure = "question " + std::to_string(q) + " did not start");
    // A click before the question is ready hits nothing; click until the feedback shows the answer.
    bool answered = false;
    for (int attempt = 0; attempt < 6 && !answered; ++attempt) {
      ClickAt(s, 820, AnswerY1(kGiven[q]) + 9);
      answered = WaitFor(s, kAsked[q], true, 12000);
    }
    if (!answered) {
      char seen[64];
      std::snprintf(seen, sizeof seen, " (answer button pixel %06lx)",
                    testsupport::WindowPixel(s.display, s.window.id, 855, 775 - (AnswerY1(kAsked[q]) + 3)));
      // A picture of the window for the report.
      const std::string shot = ::testing::TempDir() + "name_interval_program_failure.png";
      testsupport::RunProcess(
          {"/usr/bin/import", "-display", s.display, "-window", std::to_string(s.window.id), shot}, {}, 10000);
      return void(s.failure = "question " + std::to_string(q) + " got no feedback" + seen + ", see " + shot);
    }
  }
  if (!WaitForTrace(pid, "16 -> 135\n", 30000)) return void(s.failure = "no exercise result screen");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  testsupport::RequestWindowClose(s.window.id, s.display);
}

TEST(NameIntervalProgram, ALearnerRunsLessonFourToTheResultScreen) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::CopyBuiltData(dir.path())) << "the data folder is not built (build/data)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";

  // A learner with a place at lesson 4 who skips its overview, and a course of eight fixed questions.
  DataFolder = dir / "Quarvelt/Sonoptra/";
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

  Session session{display.Name(), "", {}, FindUserIndex(id)};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir.path(), display.Name(), 280000,
      [&](int pid) {
        Steps(pid, session);
        return session.failure;
      },
      session.failure);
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
