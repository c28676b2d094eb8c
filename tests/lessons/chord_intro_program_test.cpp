// End to end with the real program on a display of its own: in the chord
// explorer a learner types "Bb7", shows it and quits, which puts the
// learner's place on lesson 4; in the move-notes lesson a learner drags the
// three notes of the asked chord into place with the pointer, checks the
// answer and reaches the result screen with the question's points recorded.
// Pictures of the screens go to the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

struct Session {
  std::string display;
  std::string failure;
  testsupport::WindowInfo window;
  int learnerRow = 0;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }

bool WaitForTrace(int pid, const std::string& line, int timeoutMs) {
  return testsupport::WaitForTrace(pid, line, timeoutMs, false);
}

void Shot(const Session& s, const std::string& name) {
  testsupport::SaveXWindowPng(s.display, s.window.id, std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png");
}

// Pixels of a window row range that are clearly coloured (not grey, white or black).
int ColouredPixels(const Session& s, int x1, int x2, int y1Up, int y2Up, bool blueOnly) {
  int n = 0;
  for (int y = y1Up; y <= y2Up; y += 2)
    for (int x = x1; x <= x2; x += 2) {
      const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - y);
      const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
      const bool coloured = std::abs(r - g) > 40 || std::abs(g - b) > 40 || std::abs(r - b) > 40;
      if (blueOnly ? (b > 150 && r < 100 && g < 100) : coloured) ++n;
    }
  return n;
}

// Login and the lesson menu's row of the lesson on the learner's page.
std::string ToLessonMenuRow(int pid, Session& s, int row) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return "no window";
  if (!WaitForTrace(pid, "-> 3\n", 90000)) return "no user selection";
  Pause(500);
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!WaitForTrace(pid, "-> 6\n", 10000)) return "no lesson menu";
  Pause(500);
  ClickAt(s, 160, 533 - 22 * (row - 2));
  return "";
}

void ExplorerSteps(int pid, Session& s) {
  if ((s.failure = ToLessonMenuRow(pid, s, 2)) != "") return;
  if (!WaitForTrace(pid, "6 -> 13\n", 20000)) return void(s.failure = "no lesson overview");
  Pause(800);
  ClickAt(s, 720, 167);  // Start
  if (!WaitForTrace(pid, "13 -> 10\n", 20000)) return void(s.failure = "the explorer did not start");
  Pause(1500);
  Shot(s, "chord_explorer_entered");
  const int sevenHeadingBefore = ColouredPixels(s, 760, 840, 634, 652, true);
  const int flatNotesBefore = ColouredPixels(s, 344, 358, 512, 528, false);

  ClickAt(s, 928, 278);  // the name field, right of its text
  Pause(300);
  testsupport::Xdo(s.display, {"key", "BackSpace"});
  testsupport::TypeText(s.display, "Bb7");
  testsupport::PressReturn(s.display);
  Pause(500);
  ClickAt(s, 756, 259);  // ShowMe
  Pause(2000);
  Shot(s, "chord_explorer_bb7");
  // The heading names a seventh chord (its blue text reaches far right) and
  // a fourth note, A flat, stands on the treble staff above the others.
  const int sevenHeadingAfter = ColouredPixels(s, 760, 840, 634, 652, true);
  const int flatNotesAfter = ColouredPixels(s, 344, 358, 512, 528, false);
  if (!(sevenHeadingBefore == 0 && sevenHeadingAfter > 5))
    return void(s.failure = "no seventh-chord heading (" + std::to_string(sevenHeadingBefore) + " -> " +
                            std::to_string(sevenHeadingAfter) + " blue pixels)");
  if (!(flatNotesAfter > flatNotesBefore + 3))
    return void(s.failure = "no note drawn at A flat (" + std::to_string(flatNotesBefore) + " -> " +
                            std::to_string(flatNotesAfter) + " coloured pixels)");
  ClickAt(s, 810, 169);  // Quit
  if (!WaitForTrace(pid, "10 -> 6\n", 10000)) return void(s.failure = "Quit did not return to the lesson menu");
  Pause(1000);
  testsupport::RequestWindowClose(s.window.id, s.display);
}

// A pointer drag as a person makes it: press, a pause, one move, release.
void Drag(const Session& s, int x, int yUp, int dy) {
  const std::string win = std::to_string(s.window.id);
  testsupport::Xdo(s.display, {"mousemove", "--window", win, std::to_string(x), std::to_string(775 - yUp)});
  Pause(200);
  testsupport::Xdo(s.display, {"mousedown", "1"});
  Pause(250);
  testsupport::Xdo(s.display, {"mousemove", "--window", win, std::to_string(x), std::to_string(775 - yUp - dy)});
  Pause(250);
  testsupport::Xdo(s.display, {"mouseup", "1"});
  Pause(500);
}

void MoveNotesSteps(int pid, Session& s) {
  if ((s.failure = ToLessonMenuRow(pid, s, 2)) != "") return;
  if (!WaitForTrace(pid, "-> 11\n", 20000)) return void(s.failure = "no lesson loading");
  if (!WaitForTrace(pid, "-> 12\n", 30000)) return void(s.failure = "no exercise options");
  if (!WaitForTrace(pid, "-> 39\n", 3000)) {
    Pause(500);
    ClickAt(s, 780, 169);  // Go
    if (!WaitForTrace(pid, "-> 39\n", 20000)) return void(s.failure = "the lesson did not start");
  }
  Pause(4000);  // loading frames and the question
  Shot(s, "move_notes_question");
  // The notes start on low E (handles y 330..350) at x 236, 332 and 428 by
  // their place in C major: up to C3, E3 and G3.
  Drag(s, 252, 340, 50);
  Drag(s, 348, 340, 70);
  Drag(s, 444, 340, 90);
  Pause(500);
  Shot(s, "move_notes_answered");
  ClickAt(s, 847, 349);  // CheckAnswer
  Pause(9000);
  Shot(s, "move_notes_feedback");
  if (!WaitForTrace(pid, "39 -> 135\n", 40000)) return void(s.failure = "no exercise result screen");
  Pause(3000);
  Shot(s, "move_notes_result");
  testsupport::RequestWindowClose(s.window.id, s.display);
}

class ChordIntroProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllScreens();
    for (int32_t state : {ScreenStart, ScreenUserSelect, ScreenLessonMenu, ScreenLessonOverview, ScreenExerciseResult})
      if (!ScreenHasDisplay(state)) GTEST_SKIP() << "screen " << state << " is not part of the program yet";
    ASSERT_TRUE(testsupport::CopyBuiltData(dir_.path())) << "the data folder is not built (build/data)";
    ASSERT_FALSE(display_.Name().empty()) << "Xvfb could not be started";
    DataFolder = dir_ / "Quarvelt/Sonoptra/";
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Lena");
    ASSERT_GT(id_, 0);
    SetUserTessitura(id_, 3);
  }

  void Run(void (*steps)(int, Session&)) {
    Session session{display_.Name(), "", {}, FindUserIndex(id_)};
    const testsupport::ProcessResult r = testsupport::RunProgramSession(
        dir_.path(), display_.Name(), 240000,
        [&](int pid) {
          steps(pid, session);
          return session.failure;
        },
        session.failure);
    ASSERT_EQ(session.failure, "") << r.stderrText;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt"), "");
    ReadUsersFile();
    ReadScoreFile();
  }

  testsupport::TempDir dir_;
  testsupport::PrivateDisplay display_;
  int32_t id_ = 0;
};

TEST_F(ChordIntroProgram, ExplorerShowsATypedChordAndQuitMovesTheLearnerToLessonFour) {
  SetUserLesson(id_, 5);  // further on than the explorer's next lesson
  Run(ExplorerSteps);
  EXPECT_EQ(GetUserLesson(id_), 4);
}

TEST_F(ChordIntroProgram, MoveNotesQuestionSolvedByDraggingScores) {
  SetUserLesson(id_, 27);
  SetSkipIntroFlag(27, id_, true);
  testsupport::WriteFile(DataFolder + "Lesson24/ExerciseParts.txt", "MoveNotes\n1\n0;0;f;26-27;a;27;n.\n");
  Run(MoveNotesSteps);
  EXPECT_EQ(GetUserScore(27, id_), 20);
}

}  // namespace
