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

#include "app/screen_table.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
using testsupport::kProgramStepMs;

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
};

bool ProgressSince(const Session& s, const std::string& name, std::size_t mark) {
  return s.TraceSince("progress " + name + "\n", mark);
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
  if (!s.TraceSince("-> 3\n")) return s.failure = "no user selection", false;
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return s.failure = "no lesson menu", false;
  s.Click(160, menuRowY + 9);
  if (!s.TraceSince("-> " + state + "\n"))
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
    mark = s.TraceMark();
    s.Click(800, answers[q]);
    if (!ProgressSince(s, "ExerciseFeedback", mark) || !s.WaitFor([&] { return Green(s, 870, 412); }))
      return Shot(s, "lesson16_failure"), void(s.failure = "lesson 16 question " + std::to_string(q));
    Shot(s, "lesson16_feedback" + std::to_string(q));
  }
  if (!s.TraceSince("28 -> 135\n", mark))
    return void(s.failure = "no result screen (16)");
  Shot(s, "lesson16_result");
  s.Close();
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
    mark = s.TraceMark();
    // The list opens on the press: the button is held until the list shows.
    testsupport::Xdo(s.display, {"mousemove", "--window", std::to_string(s.window.id), "990", std::to_string(775 - 478)});
    testsupport::Xdo(s.display, {"mousedown", "1"});
    const bool opened = s.WaitFor([&] { return ListRowShown(s, 950, 1040, 456); });
    testsupport::Xdo(s.display, {"mouseup", "1"});
    if (!opened) return Shot(s, "lesson23_failure"), void(s.failure = "the inversion list did not open");
    if (q == 0) Shot(s, "lesson23_list_open");
    s.Click(990, items[q]);
    if (!s.WaitFor([&] { return !ListRowShown(s, 950, 1040, 456); }))
      return void(s.failure = "the inversion list did not take the choice");
    s.Click(800, 478);
    if (!ProgressSince(s, "ExerciseFeedback", mark) || !s.WaitFor([&] { return Green(s, 893, 472); }))
      return Shot(s, "lesson23_failure"), void(s.failure = "lesson 23 question " + std::to_string(q));
    Shot(s, "lesson23_feedback" + std::to_string(q));
    // The quality was right, the inversion wrong: the list stays yellow.
    if (q == 1 && Green(s, 1055, 472)) return void(s.failure = "the inversion list turned green for a wrong inversion");
  }
  if (!s.TraceSince("35 -> 135\n", mark))
    return void(s.failure = "no result screen (23)");
  Shot(s, "lesson23_result");
  s.Close();
}

class ChordLessonsProgram : public testsupport::ProgramTest {};

TEST_F(ChordLessonsProgram, ALearnerRunsLessonsSixteenAndTwentyThreeToTheResultScreen) {
  RegisterAllScreens();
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
    // The second run starts once the first one's window has gone, and drives its own.
    Session session;
    session.learnerRow = FindUserIndex(id);
    const testsupport::ProcessResult r = Run(session, 60000, [&] { run.steps(session); });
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
