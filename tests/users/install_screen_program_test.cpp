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
using Clock = std::chrono::steady_clock;

struct Session {
  std::string display;
  std::string failure;  // what went wrong inside the session, for the report
  testsupport::WindowInfo window;
};

struct Rgb {
  int r, g, b;
};
constexpr Rgb kEditingField = {153, 153, 229};  // a field being edited
constexpr Rgb kFocusOutline = {255, 0, 0};      // the outline of the focused record

// Waits until one of the pixels x .. x + 2 at height yUp (window pixels, y
// upwards) shows the colour: how the test sees that the program has taken
// a step (a frame is drawn on every tick).
bool WaitForColour(const Session& s, int x, int yUp, Rgb c, int timeoutMs = 10000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    for (int dx = 0; dx < 3; ++dx) {
      const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x + dx, 775 - yUp);
      const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
      if (std::abs(r - c.r) <= 3 && std::abs(g - c.g) <= 3 && std::abs(b - c.b) <= 3) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

bool Xdo(const Session& s, const std::vector<std::string>& args) { return testsupport::Xdo(s.display, args); }
bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }
bool TypeText(const Session& s, const std::string& text) { return testsupport::TypeText(s.display, text); }
bool PressReturn(const Session& s) { return testsupport::PressReturn(s.display); }
using testsupport::WaitForTrace;

void Steps(int pid, Session& s) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);  // the display is the session's own
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!WaitForTrace(pid, "screen 0 -> 2\n", 90000)) return void(s.failure = "no installation screen");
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
  if (!WaitForTrace(pid, "screen 2 -> 3\n", 10000)) return void(s.failure = "no user selection after Go");
  if (!WaitForColour(s, 131, 577, kFocusOutline)) return void(s.failure = "row 0 has no focus");
  ClickAt(s, 200, 397);  // the new-user field
  if (!WaitForColour(s, 300, 397, kEditingField)) return void(s.failure = "the new-user field is not edited");
  TypeText(s, "Rosa");
  PressReturn(s);
  if (!WaitForColour(s, 621, 397, kFocusOutline)) return void(s.failure = "Add has no focus");
  PressReturn(s);  // Add; the focus goes to the new learner's row
  if (!WaitForColour(s, 131, 555, kFocusOutline)) return void(s.failure = "the new row has no focus");
  PressReturn(s);  // select the learner
  if (!WaitForTrace(pid, "screen 3 -> 6\n", 10000)) return void(s.failure = "no lesson menu");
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

  Session session{display.Name(), "", {}};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir.path(), display.Name(), 180000,
      [&](int pid) {
        Steps(pid, session);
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
