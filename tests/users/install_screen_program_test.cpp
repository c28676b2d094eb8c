// End to end with the real program on a fresh application-data folder: the
// first run reaches the installation, the administrator and a learner are
// typed in through the window system, the lesson menu opens and Exit ends
// the program; the files have their exact sizes and the log stays empty.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/screens.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
using testsupport::kProgramStepMs;
using testsupport::Rgb;

struct Session {
  int pid = 0;
  std::string display;
  std::string failure;  // what went wrong inside the session, for the report
  testsupport::WindowInfo window;
};

constexpr Rgb kEditingField = {153, 153, 229};  // a field being edited
constexpr Rgb kFocusOutline = {255, 0, 0};      // the outline of the focused record

// How the test sees that the program has taken a step: a colour at a pixel
// (a frame is drawn on every tick).
bool WaitForColour(const Session& s, int x, int yUp, Rgb c) {
  return testsupport::WaitForColour(s.pid, s.display, s.window.id, x, yUp, c);
}

bool Xdo(const Session& s, const std::vector<std::string>& args) { return testsupport::Xdo(s.display, args); }
bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }
bool TypeText(const Session& s, const std::string& text) { return testsupport::TypeText(s.display, text); }
bool PressReturn(const Session& s) { return testsupport::PressReturn(s.display); }
using testsupport::WaitForTrace;

void Steps(Session& s) {
  const int pid = s.pid;
  s.window = testsupport::WaitForWindow("sonoptra", kProgramStepMs, 0, s.display);  // the display is the session's own
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!WaitForTrace(pid, "screen 0 -> 2\n", kProgramStepMs)) return void(s.failure = "no installation screen");
  // The pointer over the window gives it the keyboard on a display without
  // a window manager (no click: it would end the name field's edit).
  Xdo(s, {"mousemove", "--window", std::to_string(s.window.id), "900", "175"});
  // The name field is being edited from the first frame on.
  if (!WaitForColour(s, 300, 398, kEditingField)) return void(s.failure = "the name field is not edited");
  TypeText(s, "Quinn");
  PressReturn(s);
  if (!WaitForColour(s, 300, 358, kEditingField)) return void(s.failure = "the password field is not edited");
  PressReturn(s);  // empty: the configured default; the focus goes to Go
  if (!WaitForColour(s, 131, 319, kFocusOutline)) return void(s.failure = "Go has no focus");
  PressReturn(s);  // Go
  if (!WaitForTrace(pid, "screen 2 -> 3\n", kProgramStepMs)) return void(s.failure = "no user selection after Go");
  if (!WaitForColour(s, 131, 577, kFocusOutline)) return void(s.failure = "row 0 has no focus");
  ClickAt(s, 200, 397);  // the new-user field
  if (!WaitForColour(s, 300, 397, kEditingField)) return void(s.failure = "the new-user field is not edited");
  TypeText(s, "Rosa");
  PressReturn(s);
  if (!WaitForColour(s, 621, 397, kFocusOutline)) return void(s.failure = "Add has no focus");
  PressReturn(s);  // Add; the focus goes to the new learner's row
  if (!WaitForColour(s, 131, 555, kFocusOutline)) return void(s.failure = "the new row has no focus");
  PressReturn(s);  // select the learner
  if (!WaitForTrace(pid, "screen 3 -> 6\n", kProgramStepMs)) return void(s.failure = "no lesson menu");
  if (!WaitForColour(s, 31, 577, kFocusOutline)) return void(s.failure = "the lesson menu is not drawn");
  ClickAt(s, 674, 167);  // Exit
}

TEST(InstallScreenProgram, FirstRunToTheLessonMenuByTyping) {
  RegisterAllScreens();
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::CopyBuiltData(dir.path())) << "the data folder is not built (build/data)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  const std::string resources = dir / "Quarvelt/Sonoptra/ResourceFiles/";
  ASSERT_FALSE(std::filesystem::exists(resources + "UsersFile"));

  Session session{0, display.Name(), "", {}};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir.path(), display.Name(), 60000,
      [&](int pid) {
        session.pid = pid;
        Steps(session);
        return session.failure;
      },
      session.failure);
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_NE(r.stderrText.find("screen 6 -> 138\n"), std::string::npos) << r.stderrText;

  const std::string users = testsupport::ReadFile(resources + "UsersFile");
  const std::string scores = testsupport::ReadFile(resources + "ScoreFile");
  EXPECT_EQ(users.size(), static_cast<std::size_t>(UsersFileSize));
  EXPECT_EQ(scores.size(), static_cast<std::size_t>(ScoreFileSize));
  ASSERT_EQ(users.size(), static_cast<std::size_t>(UsersFileSize));
  // Record 0 the administrator (padded to ten), record 1 the learner.
  EXPECT_EQ(users.substr(0, 11), std::string("\x0a") + "Quinn     ");
  EXPECT_EQ(users.substr(UserRecordSize, 5), std::string("\x04") + "Rosa");
  // The default password is not stored in the clear.
  EXPECT_EQ(users.find("HushCode42"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(resources + "debug.txt"), "");
}

}  // namespace
