// End to end with the real program on a display of its own: a learner runs
// lesson 16 (triad quality) and then lesson 23 (seventh chord quality and
// inversion) from the lesson menu to the exercise result screen, clicking
// the answers through the window system, one right and one wrong in each.
// The courses ask major chords in root position, so the learner knows the
// right answer. Afterwards the users file holds the chord statistics and the
// score file the points of each lesson.
#include <gtest/gtest.h>

#include <chrono>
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

struct Session {
  std::string display;
  std::string failure;
  testsupport::WindowInfo window;
  int learnerRow = 0;
};

bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }

// A press held long enough for a display tick to see it: list openers act on the press.
bool PressAt(const Session& s, int x, int yUp) {
  const std::string win = std::to_string(s.window.id);
  if (!testsupport::Xdo(s.display, {"mousemove", "--window", win, std::to_string(x), std::to_string(775 - yUp)}))
    return false;
  testsupport::Xdo(s.display, {"mousedown", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  return testsupport::Xdo(s.display, {"mouseup", "1"});
}

bool Green(const Session& s, int x, int yUp) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp);
  const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
  return g > 120 && r < 100 && b < 100;
}

bool WaitGreen(const Session& s, int x, int yUp, bool green, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (Green(s, x, yUp) == green) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return false;
}

void Shot(const Session& s, const std::string& name) {
  testsupport::SaveXWindowPng(s.display, s.window.id,
                              std::string(SONOPTRA_BUILD_DIR) + "/chord_lesson_program_" + name + ".png");
}

// The way into a lesson: user selection, the menu row of the learner's page.
bool OpenLesson(int pid, Session& s, int menuRowY, const std::string& state) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return s.failure = "no window", false;
  if (!testsupport::WaitForTrace(pid, "-> 3\n", 90000, false)) return s.failure = "no user selection", false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", 10000, false)) return s.failure = "no lesson menu", false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ClickAt(s, 160, menuRowY + 9);
  if (!testsupport::WaitForTrace(pid, "-> " + state + "\n", 30000, false))
    return s.failure = "lesson screen " + state + " did not start", false;
  return true;
}

// Lesson 16: the Major button (775..880 x 409..427) turns green in every feedback.
void TriadQualitySteps(int pid, Session& s) {
  if (!OpenLesson(pid, s, 416, "28")) return;
  const int answers[2] = {418, 395};  // Major (right), then Minor (wrong)
  for (int q = 0; q < 2; ++q) {
    if (q > 0 && !WaitGreen(s, 870, 412, false, 20000)) return void(s.failure = "no second question");
    bool answered = false;
    for (int attempt = 0; attempt < 6 && !answered; ++attempt) {
      ClickAt(s, 800, answers[q]);
      answered = WaitGreen(s, 870, 412, true, 12000);
    }
    if (!answered) return Shot(s, "lesson16_failure"), void(s.failure = "lesson 16 question " + std::to_string(q));
    Shot(s, "lesson16_feedback" + std::to_string(q));
  }
  if (!testsupport::WaitForTrace(pid, "28 -> 135\n", 30000, false)) return void(s.failure = "no result screen (16)");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  Shot(s, "lesson16_result");
  testsupport::RequestWindowClose(s.window.id, s.display);
}

// Lesson 23: the inversion list (915..1063 x 469..487) first, then Major (763..903 x 469..487).
void SeventhSteps(int pid, Session& s) {
  if (!OpenLesson(pid, s, 438, "35")) return;
  // The items hang 22 pixels apart below the opener: "unknown" 447..465, then
  // "RootPosition" (right) and "FirstInversion" (wrong).
  const int items[2] = {434, 412};
  for (int q = 0; q < 2; ++q) {
    if (q > 0 && !WaitGreen(s, 893, 472, false, 20000)) return void(s.failure = "no second question (23)");
    bool answered = false;
    for (int attempt = 0; attempt < 6 && !answered; ++attempt) {
      // A click beside everything first: it dismisses the alert an answer
      // without an inversion leaves (a press would only be taken by it).
      ClickAt(s, 600, 600);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      PressAt(s, 990, 478);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (q == 0 && attempt == 0) Shot(s, "lesson23_list_open");
      ClickAt(s, 990, items[q]);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ClickAt(s, 800, 478);
      answered = WaitGreen(s, 893, 472, true, 12000);
    }
    if (!answered) return Shot(s, "lesson23_failure"), void(s.failure = "lesson 23 question " + std::to_string(q));
    Shot(s, "lesson23_feedback" + std::to_string(q));
    if (q == 1) {
      // The quality was right, the inversion wrong: the list stays yellow.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (Green(s, 1055, 472)) return void(s.failure = "the inversion list turned green for a wrong inversion");
    }
  }
  if (!testsupport::WaitForTrace(pid, "35 -> 135\n", 30000, false)) return void(s.failure = "no result screen (23)");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  Shot(s, "lesson23_result");
  testsupport::RequestWindowClose(s.window.id, s.display);
}

TEST(ChordLessonsProgram, ALearnerRunsLessonsSixteenAndTwentyThreeToTheResultScreen) {
  RegisterAllScreens();
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::CopyBuiltData(dir.path())) << "the data folder is not built (build/data)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";

  DataFolder = dir / "Quarvelt/Sonoptra/";
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Lena");
  ASSERT_GT(id, 0);
  SetUserTessitura(id, 2);
  for (int32_t lesson : {16, 23}) SetSkipIntroFlag(lesson, id, true);
  // Two major chords in root position per lesson.
  testsupport::WriteFile(DataFolder + "Lesson13/ExerciseParts.txt", "Triad\n1\n0;1;f;15-39;a;27;n.\n");
  testsupport::WriteFile(DataFolder + "Lesson20/ExerciseParts.txt", "SeventhChord\n1\n0;1;f;15-39;a;27;n.\n");

  const struct {
    int32_t lesson;
    void (*steps)(int, Session&);
  } kRuns[] = {{16, TriadQualitySteps}, {23, SeventhSteps}};
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.lesson);
    ReadUsersFile();
    SetUserLesson(id, run.lesson);
    Session session{display.Name(), "", {}, FindUserIndex(id)};
    const testsupport::ProcessResult r = testsupport::RunProgramSession(
        dir.path(), display.Name(), 200000,
        [&](int pid) {
          run.steps(pid, session);
          return session.failure;
        },
        session.failure);
    ASSERT_EQ(session.failure, "") << r.stderrText;
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  }

  ReadUsersFile();
  ReadScoreFile();
  const UserRecord& u = Users[FindUserIndex(id)];
  // Lesson 16: two major root-position triads asked, one answered right, one as minor.
  int32_t asked = 0, right = 0, asMinor = 0;
  for (int32_t root = 0; root < 12; ++root) {
    const TriadStats& t = u.TriadStats[root * 12];
    asked += t.Asked;
    right += t.Right;
    asMinor += t.AnsweredAs[root * 12 + 3];
  }
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(asMinor, 1);
  // Lesson 23: two major seventh chords in root position asked, one right.
  int32_t sevenAsked = 0, sevenRight = 0;
  for (int32_t root = 0; root < 12; ++root) {
    sevenAsked += u.SeventhStats[root * 12].Asked;
    sevenRight += u.SeventhStats[root * 12].Right;
  }
  EXPECT_EQ(sevenAsked, 2);
  EXPECT_EQ(sevenRight, 1);
  EXPECT_EQ(GetUserScore(16, id), 20);
  EXPECT_EQ(GetUserScore(23, id), 20);
  EXPECT_EQ(testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt"), "");
}

}  // namespace
