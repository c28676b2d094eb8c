// End to end with the real program on a fresh application-data folder: the
// first run reaches the installation, the administrator and a learner are
// typed in through the window system, the lesson menu opens and Exit ends
// the program; the files have their exact sizes and the log stays empty.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/screen_table.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
using testsupport::kProgramStepMs;
using testsupport::Rgb;

using Session = testsupport::ProgramRun;

constexpr Rgb kEditingField = {153, 153, 229};  // a field being edited
constexpr Rgb kFocusOutline = {255, 0, 0};      // the outline of the focused record

// How the test sees that the program has taken a step: a colour at a pixel
// (a frame is drawn on every tick).
bool WaitForColour(const Session& s, int x, int yUp, Rgb c) {
  return testsupport::WaitForColour(s.pid, s.display, s.window.id, x, yUp, c);
}

bool Xdo(const Session& s, const std::vector<std::string>& args) { return testsupport::Xdo(s.display, args); }
bool TypeText(const Session& s, const std::string& text) { return testsupport::TypeText(s.display, text); }
bool PressReturn(const Session& s) { return testsupport::PressReturn(s.display); }
using testsupport::WaitForTrace;

// The first run's installation, typed in: the name "Quinn", the default
// password, Go, up to the user selection. atFirstFrame looks at the screen
// once the name field is edited, before anything is typed; "" or what is wrong.
void Install(Session& s, const std::function<std::string()>& atFirstFrame = {}) {
  const int pid = s.pid;
  if (!WaitForTrace(pid, "screen 0 -> 2\n", kProgramStepMs)) return void(s.failure = "no installation screen");
  // The pointer over the window gives it the keyboard on a display without
  // a window manager (no click: it would end the name field's edit).
  Xdo(s, {"mousemove", "--window", std::to_string(s.window.id), "900", "175"});
  // The name field is being edited from the first frame on.
  if (!WaitForColour(s, 300, 398, kEditingField)) return void(s.failure = "the name field is not edited");
  if (atFirstFrame && !(s.failure = atFirstFrame()).empty()) return;
  TypeText(s, "Quinn");
  PressReturn(s);
  if (!WaitForColour(s, 300, 358, kEditingField)) return void(s.failure = "the password field is not edited");
  PressReturn(s);  // empty: the configured default; the focus goes to Go
  if (!WaitForColour(s, 131, 319, kFocusOutline)) return void(s.failure = "Go has no focus");
  PressReturn(s);  // Go
  if (!WaitForTrace(pid, "screen 2 -> 3\n", kProgramStepMs)) return void(s.failure = "no user selection after Go");
  if (!WaitForColour(s, 131, 577, kFocusOutline)) return void(s.failure = "row 0 has no focus");
}

void Steps(Session& s) {
  const int pid = s.pid;
  Install(s);
  if (!s.failure.empty()) return;
  s.Click(200, 397);  // the new-user field
  if (!WaitForColour(s, 300, 397, kEditingField)) return void(s.failure = "the new-user field is not edited");
  TypeText(s, "Rosa");
  PressReturn(s);
  if (!WaitForColour(s, 621, 397, kFocusOutline)) return void(s.failure = "Add has no focus");
  PressReturn(s);  // Add; the focus goes to the new learner's row
  if (!WaitForColour(s, 131, 555, kFocusOutline)) return void(s.failure = "the new row has no focus");
  PressReturn(s);  // select the learner
  if (!WaitForTrace(pid, "screen 3 -> 6\n", kProgramStepMs)) return void(s.failure = "no lesson menu");
  if (!WaitForColour(s, 31, 577, kFocusOutline)) return void(s.failure = "the lesson menu is not drawn");
  s.Click(674, 167);  // Exit
}

// A copy of the built data folder and a display of the test's own.
class InstallScreenProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterAllScreens();
  }
  const std::string resources = Data() + "ResourceFiles/";
};

TEST_F(InstallScreenProgram, FirstRunToTheLessonMenuByTyping) {
  ASSERT_FALSE(std::filesystem::exists(resources + "UsersFile"));

  Session session;
  const testsupport::ProcessResult r = Run(session, 60000, [&] { Steps(session); });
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

// A reinstall: the users file was lost, the score file was not. The
// installation screen says, from its first frame, that the scores are kept
// and under which name; Go moves them there (past a file kept by an earlier
// reinstall, which stays as it was) and writes a fresh score file.
void InstallOverEarlierScores(Session& s) {
  Install(s, [&] {
    // The two lines about the kept scores, above the name field.
    auto dark = [](int r, int g, int b) { return r < 160 && g < 160 && b < 160; };
    const int written = testsupport::CountWindowPixels(s.display, s.window.id, 130, 700, 440, 485, 1, dark);
    s.SavePicture(std::string(SONOPTRA_BUILD_DIR) + "/install_kept_scores.png");
    return written < 300 ? "no word of the kept scores: " + std::to_string(written) + " dark pixels" : std::string();
  });
  if (s.failure.empty()) s.Close();
}

TEST_F(InstallScreenProgram, AReinstallKeepsTheEarlierScoresBesideTheNewFile) {
  // Scores of a past installation, made by the program's own routines.
  DataFolder = Data();
  CreateUsersFile("Mira", "HushCode42");
  const int32_t rosa = AddUser("Rosa");
  ASSERT_GT(rosa, 0);
  RecordScore(3, rosa, 2, 80);
  RecordScore(8, 1, 1, 4321);
  WriteScoreFile();
  const std::string scores = testsupport::ReadFile(resources + "ScoreFile");
  ASSERT_EQ(scores.size(), static_cast<std::size_t>(ScoreFileSize));
  ASSERT_TRUE(std::filesystem::remove(resources + "UsersFile"));
  // What an earlier reinstall kept is never written over.
  testsupport::WriteFile(resources + "ScoreFile.before-reinstall-1", "kept by an earlier reinstall");
  // As the program keeps it: its owner's alone, so the start has nothing to narrow.
  ASSERT_EQ(::chmod((resources + "ScoreFile.before-reinstall-1").c_str(), 0600), 0);

  Session session;
  const testsupport::ProcessResult r = Run(session, 60000, [&] { InstallOverEarlierScores(session); });
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(testsupport::ReadFile(resources + "ScoreFile.before-reinstall-2"), scores);
  EXPECT_EQ(testsupport::ReadFile(resources + "ScoreFile.before-reinstall-1"), "kept by an earlier reinstall");
  // The new score file holds none of the old scores.
  DataFolder = Data();
  ReadScoreFile();
  EXPECT_EQ(GetUserScore(3, rosa), 0);
  EXPECT_EQ(GetUserScore(8, 1), 0);
  EXPECT_EQ(testsupport::ReadFile(resources + "debug.txt"), "");
}

}  // namespace
