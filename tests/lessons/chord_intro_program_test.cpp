// End to end with the real program on a display of its own: in the chord
// explorer a learner types "Bb7", shows it and quits, which puts the
// learner's place on lesson 4; in the move-notes lesson a learner drags the
// three notes of the asked chord into place with the pointer, checks the
// answer and reaches the result screen with the question's points recorded.
// Pictures of the screens go to the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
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

bool MoveTo(const Session& s, int x, int yUp) {
  return testsupport::Xdo(s.display, {"mousemove", "--window", std::to_string(s.window.id), std::to_string(x),
                                      std::to_string(775 - yUp)});
}

void Shot(const Session& s, const std::string& name) {
  s.SavePicture(std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png");
}

// Pixels of a window row range that are clearly coloured (not grey, white or black).
int ColouredPixels(const Session& s, int x1, int x2, int y1Up, int y2Up, bool blueOnly) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1Up, y2Up, 2, [&](int r, int g, int b) {
    const bool coloured = std::abs(r - g) > 40 || std::abs(g - b) > 40 || std::abs(r - b) > 40;
    return blueOnly ? (b > 150 && r < 100 && g < 100) : coloured;
  });
}

// A text line of the hint bar's lower box (the help of the record under the pointer).
int HelpPixels(const Session& s) {
  return testsupport::CountWindowPixels(s.display, s.window.id, 140, 500, 58, 72, 1,
                                        [](int r, int g, int b) { return r < 100 && g < 100 && b < 100; });
}

// Login and the lesson menu's row of the lesson on the learner's page.
std::string ToLessonMenuRow(Session& s, int row) {
  if (!s.TraceSince("-> 3\n")) return "no user selection";
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return "no lesson menu";
  s.Click(160, 533 - 22 * (row - 2));
  return "";
}

constexpr testsupport::Rgb kEditingField = {153, 153, 229};  // a field being edited
// The chord name field (866..931 x 270..286) right of its text, in the editing colour.
bool NameFieldEdited(const Session& s) {
  return testsupport::CountWindowPixels(s.display, s.window.id, 900, 902, 278, 278, 1, [](int r, int g, int b) {
           return std::abs(r - kEditingField.r) <= 3 && std::abs(g - kEditingField.g) <= 3 &&
                  std::abs(b - kEditingField.b) <= 3;
         }) > 0;
}

void ExplorerSteps(Session& s) {
  if ((s.failure = ToLessonMenuRow(s, 2)) != "") return;
  if (!s.TraceSince("6 -> 13\n")) return void(s.failure = "no lesson overview");
  s.Click(720, 167);  // Start
  if (!s.TraceSince("13 -> 10\n")) return void(s.failure = "the explorer did not start");
  // The name field, right of its text; edited once the explorer runs.
  s.Click(928, 278);
  if (!s.WaitFor([&] { return NameFieldEdited(s); })) return void(s.failure = "the chord name field is not edited");
  Shot(s, "chord_explorer_entered");
  const int sevenHeadingBefore = ColouredPixels(s, 760, 840, 634, 652, true);
  const int flatNotesBefore = ColouredPixels(s, 344, 358, 512, 528, false);

  testsupport::Xdo(s.display, {"key", "BackSpace"});
  testsupport::TypeText(s.display, "Bb7");
  testsupport::PressReturn(s.display);
  if (!s.WaitFor([&] { return !NameFieldEdited(s); })) return void(s.failure = "the chord name was not taken");
  s.Click(756, 259);  // ShowMe
  // The heading names a seventh chord (its blue text reaches far right) and
  // a fourth note, A flat, stands on the treble staff above the others.
  int sevenHeadingAfter = 0, flatNotesAfter = 0;
  s.WaitFor([&] {
    sevenHeadingAfter = ColouredPixels(s, 760, 840, 634, 652, true);
    flatNotesAfter = ColouredPixels(s, 344, 358, 512, 528, false);
    return sevenHeadingAfter > 5 && flatNotesAfter > flatNotesBefore + 3;
  });
  Shot(s, "chord_explorer_bb7");
  if (!(sevenHeadingBefore == 0 && sevenHeadingAfter > 5))
    return void(s.failure = "no seventh-chord heading (" + std::to_string(sevenHeadingBefore) + " -> " +
                            std::to_string(sevenHeadingAfter) + " blue pixels)");
  if (!(flatNotesAfter > flatNotesBefore + 3))
    return void(s.failure = "no note drawn at A flat (" + std::to_string(flatNotesBefore) + " -> " +
                            std::to_string(flatNotesAfter) + " coloured pixels)");
  const std::size_t mark = s.TraceMark();
  s.Click(810, 169);  // Quit
  if (!s.TraceSince("10 -> 6\n", mark)) return void(s.failure = "Quit did not return to the lesson menu");
  s.Close();
}

// A note head (dark or coloured) around window pixel (x, yUp).
bool NoteAt(const Session& s, int x, int yUp) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x - 7, x + 7, yUp - 3, yUp + 3, 1,
                                        [](int r, int g, int b) {
                                          const bool dark = r < 100 && g < 100 && b < 100;
                                          return dark || std::abs(r - g) > 40 || std::abs(g - b) > 40;
                                        }) > 15;
}

// A pointer drag as a person makes it: press on the note, move until the
// note follows (the help tells to release), release, and see the help go
// with the tick that takes the release.
bool Drag(const Session& s, int x, int yUp, int dy) {
  MoveTo(s, x, yUp);
  testsupport::Xdo(s.display, {"mousedown", "1"});
  int wiggle = 0;
  const bool followed = s.WaitFor([&] {
    MoveTo(s, x + (wiggle++ % 2), yUp + dy);
    return NoteAt(s, x - 4, yUp + dy) && HelpPixels(s) > 30;
  });
  testsupport::Xdo(s.display, {"mouseup", "1"});
  return followed && s.WaitFor([&] { return HelpPixels(s) < 5; });
}

void MoveNotesSteps(Session& s) {
  if ((s.failure = ToLessonMenuRow(s, 2)) != "") return;
  if (!s.TraceSince("-> 11\n")) return void(s.failure = "no lesson loading");
  if (!s.TraceSince("-> 39\n")) return void(s.failure = "the lesson did not start");
  if (!s.TraceSince("progress GetExerciseAnswer\n")) return void(s.failure = "no question");
  Shot(s, "move_notes_question");
  // The notes start on low E (handles y 330..350) at x 236, 332 and 428 by
  // their place in C major: up to C3, E3 and G3.
  if (!Drag(s, 252, 340, 50) || !Drag(s, 348, 340, 70) || !Drag(s, 444, 340, 90))
    return void(s.failure = "a note did not follow the pointer");
  Shot(s, "move_notes_answered");
  const std::size_t mark = s.TraceMark();
  s.Click(847, 349);  // CheckAnswer
  if (!s.TraceSince("progress ExerciseFeedback\n", mark)) return void(s.failure = "no feedback");
  Shot(s, "move_notes_feedback");
  if (!s.TraceSince("39 -> 135\n", mark)) return void(s.failure = "no exercise result screen");
  Shot(s, "move_notes_result");
  s.Close();
}

class ChordIntroProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterAllScreens();
    for (int32_t state : {ScreenStart, ScreenUserSelect, ScreenLessonMenu, ScreenLessonOverview, ScreenExerciseResult})
      ASSERT_TRUE(ScreenHasDisplay(state)) << "screen " << state << " is not part of the program";
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Lena");
    ASSERT_GT(id_, 0);
    SetUserTessitura(id_, 3);
  }

  void Run(void (*steps)(Session&)) {
    Session session{{}, FindUserIndex(id_)};
    const testsupport::ProcessResult r = ProgramTest::Run(session, 60000, [&] { steps(session); });
    ASSERT_EQ(session.failure, "") << r.stderrText;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt"), "");
    ReadUsersFile();
    ReadScoreFile();
  }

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
