// End to end with the real program on a display of its own: a learner runs
// lesson 16 (triad quality) and then lesson 23 (seventh chord quality and
// inversion) from the lesson menu to the exercise result screen, clicking
// the answers through the window system, one right and one wrong in each.
// The courses ask major chords in root position, so the learner knows the
// right answer. Afterwards the users file holds the chord statistics and the
// score file the points of each lesson.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
using testsupport::kProgramStepMs;

struct Session {
  int pid = 0;
  std::string display;
  std::string failure;
  testsupport::WindowInfo window;
  int learnerRow = 0;
};

bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }
bool WaitFor(const Session& s, const std::function<bool()>& seen) {
  return testsupport::WaitUntil(s.pid, kProgramStepMs, seen);
}
std::size_t TraceMark(const Session& s) { return testsupport::TraceSoFar(s.pid).size(); }
bool ProgressSince(const Session& s, const std::string& name, std::size_t mark) {
  return testsupport::WaitForTrace(s.pid, "progress " + name + "\n", kProgramStepMs, false, mark);
}

bool Green(const Session& s, int x, int yUp) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp);
  const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
  return g > 120 && r < 100 && b < 100;
}

// An open list's first row, just below its opener, in the rows' green.
bool ListRowShown(const Session& s, int x1, int x2, int yUp) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, yUp - 4, yUp + 4, 1, [](int r, int g, int b) {
           return r > 120 && r < 185 && g > 185 && g < 225 && b > 100 && b < 160;
         }) > 40;
}

void Shot(const Session& s, const std::string& name) {
  testsupport::SaveXWindowPng(s.display, s.window.id,
                              std::string(SONOPTRA_BUILD_DIR) + "/chord_lesson_program_" + name + ".png");
}

// The way into a lesson: user selection, the menu row of the learner's page.
bool OpenLesson(Session& s, int menuRowY, const std::string& state) {
  s.window = testsupport::WaitForWindow("sonoptra", kProgramStepMs, 0, s.display);
  if (s.window.id == 0) return s.failure = "no window", false;
  if (!testsupport::WaitForTrace(s.pid, "-> 3\n", kProgramStepMs, false)) return s.failure = "no user selection", false;
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!testsupport::WaitForTrace(s.pid, "-> 6\n", kProgramStepMs, false)) return s.failure = "no lesson menu", false;
  ClickAt(s, 160, menuRowY + 9);
  if (!testsupport::WaitForTrace(s.pid, "-> " + state + "\n", kProgramStepMs, false))
    return s.failure = "lesson screen " + state + " did not start", false;
  return true;
}

// Lesson 16: the Major button (775..880 x 409..427) turns green in every feedback.
void TriadQualitySteps(Session& s) {
  if (!OpenLesson(s, 416, "28")) return;
  const int answers[2] = {418, 395};  // Major (right), then Minor (wrong)
  std::size_t mark = 0;
  for (int q = 0; q < 2; ++q) {
    if (!ProgressSince(s, "GetExerciseAnswer", mark)) return void(s.failure = "no question " + std::to_string(q));
    mark = TraceMark(s);
    ClickAt(s, 800, answers[q]);
    if (!ProgressSince(s, "ExerciseFeedback", mark) || !WaitFor(s, [&] { return Green(s, 870, 412); }))
      return Shot(s, "lesson16_failure"), void(s.failure = "lesson 16 question " + std::to_string(q));
    Shot(s, "lesson16_feedback" + std::to_string(q));
  }
  if (!testsupport::WaitForTrace(s.pid, "28 -> 135\n", kProgramStepMs, false, mark))
    return void(s.failure = "no result screen (16)");
  Shot(s, "lesson16_result");
  testsupport::RequestWindowClose(s.window.id, s.display);
}

// Lesson 23: the inversion list (915..1063 x 469..487) first, then Major (763..903 x 469..487).
void SeventhSteps(Session& s) {
  if (!OpenLesson(s, 438, "35")) return;
  // The items hang 22 pixels apart below the opener: "unknown" 447..465, then
  // "RootPosition" (right) and "FirstInversion" (wrong).
  const int items[2] = {434, 412};
  std::size_t mark = 0;
  for (int q = 0; q < 2; ++q) {
    if (!ProgressSince(s, "GetExerciseAnswer", mark)) return void(s.failure = "no question " + std::to_string(q) + " (23)");
    mark = TraceMark(s);
    // The list opens on the press: the button is held until the list shows.
    testsupport::Xdo(s.display, {"mousemove", "--window", std::to_string(s.window.id), "990", std::to_string(775 - 478)});
    testsupport::Xdo(s.display, {"mousedown", "1"});
    const bool opened = WaitFor(s, [&] { return ListRowShown(s, 950, 1040, 456); });
    testsupport::Xdo(s.display, {"mouseup", "1"});
    if (!opened) return Shot(s, "lesson23_failure"), void(s.failure = "the inversion list did not open");
    if (q == 0) Shot(s, "lesson23_list_open");
    ClickAt(s, 990, items[q]);
    if (!WaitFor(s, [&] { return !ListRowShown(s, 950, 1040, 456); }))
      return void(s.failure = "the inversion list did not take the choice");
    ClickAt(s, 800, 478);
    if (!ProgressSince(s, "ExerciseFeedback", mark) || !WaitFor(s, [&] { return Green(s, 893, 472); }))
      return Shot(s, "lesson23_failure"), void(s.failure = "lesson 23 question " + std::to_string(q));
    Shot(s, "lesson23_feedback" + std::to_string(q));
    // The quality was right, the inversion wrong: the list stays yellow.
    if (q == 1 && Green(s, 1055, 472)) return void(s.failure = "the inversion list turned green for a wrong inversion");
  }
  if (!testsupport::WaitForTrace(s.pid, "35 -> 135\n", kProgramStepMs, false, mark))
    return void(s.failure = "no result screen (23)");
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
    void (*steps)(Session&);
  } kRuns[] = {{16, TriadQualitySteps}, {23, SeventhSteps}};
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.lesson);
    ReadUsersFile();
    SetUserLesson(id, run.lesson);
    Session session{0, display.Name(), "", {}, FindUserIndex(id)};
    const testsupport::ProcessResult r = testsupport::RunProgramSession(
        dir.path(), display.Name(), 60000,
        [&](int pid) {
          session.pid = pid;
          run.steps(session);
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
