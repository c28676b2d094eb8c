// End to end with the real program on a fresh application-data folder: a
// first run to the lesson menu, the "ShowOptions" switch on, lesson 8 chosen;
// its overview, Start, the options screen's Info and Listen screens and back,
// a tempo typed into the tempo field (the program renders the accompaniment
// WAV named for it), and Exit. The course screens are reached through the
// program's own screen tables and loading sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/screens.h"
#include "support/helpers.h"
#include "support/program_run.h"

namespace {
using testsupport::kProgramStepMs;
using testsupport::Rgb;
using testsupport::TraceSoFar;
using testsupport::WaitForTrace;

struct Session : testsupport::ProgramRun {
  std::string data;  // the copied data folder, ends with "/"
};

constexpr Rgb kEditingField = {153, 153, 229};  // a field being edited
constexpr Rgb kFocusOutline = {255, 0, 0};      // the outline of the focused record

bool Xdo(const Session& s, const std::vector<std::string>& args) { return testsupport::Xdo(s.display, args); }
bool WaitForColour(const Session& s, int x, int yUp, Rgb c) {
  return testsupport::WaitForColour(s.pid, s.display, s.window.id, x, yUp, c);
}

// One action and the screen change it leads to (reported once the new screen has drawn).
bool Step(const Session& s, const std::string& line, const std::function<void()>& act) {
  const std::size_t mark = TraceSoFar(s.pid).size();
  act();
  return WaitForTrace(s.pid, line, kProgramStepMs, mark);
}
void Return(const Session& s) { testsupport::PressReturn(s.display); }

void Steps(Session& s) {
  if (!WaitForTrace(s.pid, "screen 0 -> 2\n", kProgramStepMs)) return void(s.failure = "no installation screen");
  // The pointer over the window gives it the keyboard on a display without
  // a window manager; the name field is being edited from the first frame on.
  Xdo(s, {"mousemove", "--window", std::to_string(s.window.id), "900", "175"});
  if (!WaitForColour(s, 300, 398, kEditingField)) return void(s.failure = "the name field is not edited");
  testsupport::TypeText(s.display, "Quinn");
  Return(s);
  if (!WaitForColour(s, 300, 358, kEditingField)) return void(s.failure = "the password field is not edited");
  Return(s);  // empty: the configured default; the focus goes to Go
  if (!WaitForColour(s, 131, 319, kFocusOutline)) return void(s.failure = "Go has no focus");
  if (!Step(s, "screen 2 -> 3\n", [&] { Return(s); })) return void(s.failure = "no user selection");
  s.Click(200, 397);  // the new-user field
  if (!WaitForColour(s, 300, 397, kEditingField)) return void(s.failure = "the new-user field is not edited");
  testsupport::TypeText(s.display, "Rosa");
  Return(s);
  if (!WaitForColour(s, 621, 397, kFocusOutline)) return void(s.failure = "Add has no focus");
  Return(s);  // Add; the focus goes to the new learner's row
  if (!WaitForColour(s, 131, 555, kFocusOutline)) return void(s.failure = "the new row has no focus");
  if (!Step(s, "screen 3 -> 6\n", [&] { Return(s); })) return void(s.failure = "no lesson menu");
  // ShowOptions on. The toggle is drawn nowhere and has no help line; the
  // help line of the lesson row the pointer goes on to shows with a tick
  // after the one that performs the click.
  auto help = [&] {
    return testsupport::CountWindowPixels(s.display, s.window.id, 140, 370, 58, 72, 1,
                                          [](int r, int g, int b) { return r < 100 && g < 100 && b < 100; });
  };
  s.Click(515, 312);
  Xdo(s, {"mousemove", "--window", std::to_string(s.window.id), "160", std::to_string(775 - 425)});
  if (!s.WaitFor([&] { return help() > 30; }))
    return void(s.failure = "no help line over lesson 8's row");
  if (!Step(s, "screen 11 -> 13\n", [&] { s.Click(160, 425); }))  // lesson 8
    return void(s.failure = "no lesson overview");
  if (!Step(s, "screen 13 -> 12\n", [&] { Return(s); }))  // Start has the focus
    return void(s.failure = "no options screen after Start");
  if (!Step(s, "screen 12 -> 14\n", [&] { s.Click(308, 555); }))  // Info
    return void(s.failure = "no information screen");
  if (!Step(s, "screen 14 -> 12\n", [&] { Return(s); }))  // Close has the focus
    return void(s.failure = "information screen not closed");
  if (!Step(s, "screen 12 -> 15\n", [&] { s.Click(308, 577); }))  // Listen
    return void(s.failure = "no sample screen");
  if (!Step(s, "screen 15 -> 12\n", [&] { Return(s); }))
    return void(s.failure = "sample screen not closed");
  s.Click(296, 291);  // the tempo field, "50"
  if (!WaitForColour(s, 308, 291, kEditingField)) return void(s.failure = "the tempo field is not edited");
  Xdo(s, {"key", "BackSpace", "BackSpace"});
  Xdo(s, {"type", "80"});
  Return(s);
  const std::string wav = s.data + "Lesson5/A080_00_Accompaniment.wav";
  if (!s.WaitFor([&] { return std::filesystem::exists(wav); }))
    return void(s.failure = "no accompaniment for tempo 80");
  // Exit: the program ends (its trace is checked by the test).
  s.Click(780, 147);
  if (!testsupport::WaitForEnd(s.pid, kProgramStepMs)) s.failure = "the program did not end after Exit";
}

class ExerciseOptionsProgram : public testsupport::ProgramTest {};

TEST_F(ExerciseOptionsProgram, FromTheLessonMenuThroughTheCourseScreens) {
  Session session{{}, Data()};
  const testsupport::ProcessResult r = Run(session, 60000, [&] { Steps(session); });
  ASSERT_EQ(session.failure, "") << r.stderrText << "\ndebug.txt: "
                                 << testsupport::ReadFile(session.data + "ResourceFiles/debug.txt");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* line : {"screen 6 -> 11\n", "screen 11 -> 13\n", "screen 13 -> 12\n", "screen 12 -> 14\n",
                           "screen 14 -> 12\n", "screen 12 -> 15\n", "screen 15 -> 12\n", "screen 12 -> 138\n"})
    EXPECT_NE(r.stderrText.find(line), std::string::npos) << line;
  EXPECT_EQ(testsupport::ReadFile(session.data + "ResourceFiles/debug.txt"), "");
}

}  // namespace
