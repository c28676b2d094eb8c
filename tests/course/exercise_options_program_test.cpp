// End to end with the real program on a fresh application-data folder: a
// first run to the lesson menu, the "ShowOptions" switch on, lesson 8 chosen;
// its overview, Start, the options screen's Info and Listen screens and back,
// a tempo typed into the tempo field (the program renders the accompaniment
// WAV named for it), and Exit. The course screens are reached through the
// program's own screen tables and loading sequence.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/screens.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"

namespace {
using Clock = std::chrono::steady_clock;

struct Session {
  std::string display;
  std::string data;     // the copied data folder, ends with "/"
  std::string failure;  // what went wrong, for the report
  testsupport::WindowInfo window;
};

using testsupport::TraceSoFar;
using testsupport::WaitForTrace;

bool Xdo(const Session& s, const std::vector<std::string>& args) { return testsupport::Xdo(s.display, args); }

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A click at window pixels (x, y upwards).
void ClickAt(const Session& s, int x, int yUp) { testsupport::ClickAt(s.display, s.window.id, x, yUp); }

// A screen takes input from its second frame on, so a step that is not
// answered by its trace line is given again (a click on a screen that has
// not moved on does the same thing twice at most once).
bool Step(int pid, const std::string& line, const std::function<void()>& act) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    act();
    if (WaitForTrace(pid, line, 3000)) return true;
    if (TraceSoFar(pid).find("stop ") != std::string::npos) return false;
  }
  return false;
}

void Steps(int pid, Session& s) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!WaitForTrace(pid, "screen 0 -> 2\n", 90000)) return void(s.failure = "no installation screen");
  Xdo(s, {"mousemove", "--window", std::to_string(s.window.id), "900", "175"});
  Pause(1000);
  testsupport::TypeText(s.display, "Quinn");
  if (!Step(pid, "screen 2 -> 3\n", [&] {
        Xdo(s, {"key", "Return"});
        Pause(400);
      }))
    return void(s.failure = "no user selection");
  Pause(1000);
  ClickAt(s, 200, 397);  // the new-user field
  Pause(600);
  testsupport::TypeText(s.display, "Rosa");
  if (!Step(pid, "screen 3 -> 6\n", [&] {
        Xdo(s, {"key", "Return"});
        Pause(400);
      }))
    return void(s.failure = "no lesson menu");
  Pause(1000);
  ClickAt(s, 515, 312);  // ShowOptions on
  Pause(600);
  if (!Step(pid, "screen 11 -> 13\n", [&] { ClickAt(s, 160, 425); }))  // lesson 8
    return void(s.failure = "no lesson overview");
  if (!Step(pid, "screen 13 -> 12\n", [&] { Xdo(s, {"key", "Return"}); }))  // Start has the focus
    return void(s.failure = "no options screen after Start");
  if (!Step(pid, "screen 12 -> 14\n", [&] { ClickAt(s, 362, 555); }))  // Info
    return void(s.failure = "no information screen");
  if (!Step(pid, "screen 14 -> 12\n", [&] { Xdo(s, {"key", "Return"}); }))  // Close has the focus
    return void(s.failure = "information screen not closed");
  if (!Step(pid, "screen 12 -> 15\n", [&] { ClickAt(s, 362, 577); }))  // Listen
    return void(s.failure = "no sample screen");
  if (!Step(pid, "screen 15 -> 12\n", [&] { Xdo(s, {"key", "Return"}); }))
    return void(s.failure = "sample screen not closed");
  Pause(1000);
  ClickAt(s, 350, 291);  // the tempo field, "50"
  Pause(600);
  Xdo(s, {"key", "BackSpace", "BackSpace"});
  Xdo(s, {"type", "80"});
  Xdo(s, {"key", "Return"});
  const std::string wav = s.data + "Lesson5/A080_00_Accompaniment.wav";
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(wav) && Clock::now() < deadline) Pause(100);
  if (!std::filesystem::exists(wav)) return void(s.failure = "no accompaniment for tempo 80");
  Pause(600);
  // Exit: the program ends (its trace is checked by the test).
  // An ended program (even before it is reaped) has no descriptors left.
  const std::string alive = "/proc/" + std::to_string(pid) + "/fd/2";
  for (int attempt = 0; attempt < 5 && std::filesystem::exists(alive); ++attempt) {
    ClickAt(s, 780, 147);
    for (int i = 0; i < 30 && std::filesystem::exists(alive); ++i) Pause(100);
  }
}

TEST(ExerciseOptionsProgram, FromTheLessonMenuThroughTheCourseScreens) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::CopyBuiltData(dir.path())) << "the data folder is not built (build/data)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  Session session{display.Name(), dir / "Quarvelt/Sonoptra/", "", {}};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir.path(), display.Name(), 240000,
      [&](int pid) {
        Steps(pid, session);
        return session.failure;
      },
      session.failure);
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* line : {"screen 6 -> 11\n", "screen 11 -> 13\n", "screen 13 -> 12\n", "screen 12 -> 14\n",
                           "screen 14 -> 12\n", "screen 12 -> 15\n", "screen 15 -> 12\n", "screen 12 -> 138\n"})
    EXPECT_NE(r.stderrText.find(line), std::string::npos) << line;
  EXPECT_EQ(testsupport::ReadFile(session.data + "ResourceFiles/debug.txt"), "");
}

}  // namespace
