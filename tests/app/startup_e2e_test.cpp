// The real program starting up under the test display and sound server: it
// loads every pack and sample, plays into the test sink while loading, and
// hands over to the installation (no users file) with an empty log.
//
// That the loading tune is heard is measured in-process (start_screen_test):
// with the program's capture stream open on the test server's pipe
// microphone, OpenAL's output to the null sink is dropped after its first
// fraction of a second, so the monitor cannot tell here whether a tune played.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "media/sample_bank.h"
#include "app/start_screen.h"
#include "core/stop.h"
#include "media/media_fixtures.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "support/test_environment.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct WatchContext {
  std::string display;
  std::string scratch;
  std::string gate;  // while it exists, the program stops after each frame
  bool handedOver = false;
  bool windowSeen = false;
  bool tuneStreamSeen = false;
  bool progressBarSeen = false;
};

// The progress bar's bright part at window position (350, 110), y upwards:
// (1, 0, 0.3) once the loading has begun.
bool ProgressBarShown(const std::string& display, unsigned long window) {
  uint32_t px = 0;
  if (!mediatest::WindowPixel(display, window, 350, 110, px)) return false;
  const uint32_t red = (px >> 16) & 0xff, green = (px >> 8) & 0xff, blue = px & 0xff;
  return red > 0xC0 && green < 0x40 && blue > 0x30 && blue < 0xA0;
}

// Whether the program stands stopped (or has ended).
bool StoppedOrEnded(int pid) {
  const std::string text = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = text.rfind(')');
  if (paren == std::string::npos || paren + 2 >= text.size()) return true;
  const char state = text[paren + 2];
  return state == 'T' || state == 't' || state == 'Z' || state == 'X';
}

// Waits for the hand-over line in the child's standard error, then closes
// the window the way a window manager would, which ends the program.
//
// The loading can pass in a fraction of a second, between two looks at the
// window on a busy machine. So until the bar has been seen, the program
// stops itself after each frame it shows (the frame gate preloaded into it)
// and the window is read while it stands still: every frame of the loading
// is looked at, however long or short the loading is.
void WatchForHandOver(int pid, void* ctx) {
  auto* c = static_cast<WatchContext*>(ctx);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  const std::string self = "application.process.id = \"" + std::to_string(pid) + "\"";
  const unsigned long window = testsupport::WaitForWindow("sonoptra", 10000, 0, c->display).id;
  while (std::chrono::steady_clock::now() < deadline) {
    if (window != 0 && !c->progressBarSeen && StoppedOrEnded(pid)) {
      c->progressBarSeen = ProgressBarShown(c->display, window);
      if (c->progressBarSeen) fs::remove(c->gate);
      ::kill(pid, SIGCONT);
    }
    // While loading, the program's sound stream runs (uncorked) on the test sink.
    if (!c->tuneStreamSeen) {
      const std::string inputs = mediatest::CommandOutput({"/usr/bin/pactl", "list", "sink-inputs"}, c->scratch);
      const std::size_t at = inputs.find(self);
      if (at != std::string::npos) {
        const std::size_t from = inputs.rfind("Sink Input #", at);
        const std::string entry = inputs.substr(from, at - from);
        c->tuneStreamSeen = entry.find("Corked: no") != std::string::npos;
      }
    }
    const std::string text = testsupport::TraceSoFar(pid);
    if (text.find("screen 0 -> 2") != std::string::npos) {
      c->handedOver = true;
      break;
    }
    if (text.find("stop ") != std::string::npos || testsupport::ProgramEnded(pid)) break;
    if (window == 0 || c->progressBarSeen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fs::remove(c->gate);
  ::kill(pid, SIGCONT);
  const testsupport::WindowInfo w = testsupport::WaitForWindow("sonoptra", 10000, 0, c->display);
  c->windowSeen = w.id != 0;
  if (w.id) testsupport::RequestWindowClose(w.id, c->display);
}

bool BuiltPacksExist() {
  const std::string data = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  for (int pack : {6, 7, 8, 9})
    if (!fs::exists(data + "images.prod/Images" + std::to_string(pack))) return false;
  return true;
}

bool BuiltDataHasSounds() {
  const std::string data = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  for (int k = 1; k <= kSampleFileCount; ++k)
    if (k < 254 || k > 257)
      if (!fs::exists(data + "Sounds/" + SampleFileName(k))) return false;
  for (const char* tune : kLoadingTunes)
    if (!fs::exists(data + tune)) return false;
  return BuiltPacksExist();
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("PULSE_SERVER") == nullptr) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  }
  void RunAndExpectHandOver() {
    WatchContext ctx{display.Name(), dir / "pactl.out", dir / "frame-gate"};
    testsupport::WriteFile(ctx.gate, "");
    const testsupport::ProcessResult r = testsupport::RunProcess(
        {testsupport::ProgramPath()},
        {{"SONOPTRA_APPDATA", dir.path()},
         {"SONOPTRA_TRACE", "1"},
         {"DISPLAY", display.Name()},
         {"LD_PRELOAD", SONOPTRA_FRAME_GATE_SHIM},
         {"SONOPTRA_FRAME_GATE", ctx.gate}},
        120000, WatchForHandOver, &ctx);
    EXPECT_TRUE(ctx.handedOver) << r.stderrText;
    EXPECT_NE(r.stderrText.find("screen 0 -> 2\n"), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stderrText.find("stop "), std::string::npos) << r.stderrText;
    EXPECT_TRUE(ctx.windowSeen);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(testsupport::ReadFile(dir / "Quarvelt/Sonoptra/ResourceFiles/debug.txt"), "");
    EXPECT_TRUE(ctx.tuneStreamSeen) << "the program plays into the test sink while it loads";
    EXPECT_TRUE(ctx.progressBarSeen) << "the progress bar is drawn while loading";
  }
  // The built data folder with the fixture's samples in place of its sounds.
  void CopyBuiltPacksWithFixtureSounds() {
    ASSERT_TRUE(testsupport::CopyBuiltData(dir.path()));
    const std::string folder = dir.path() + "/Quarvelt/Sonoptra/";
    fs::remove_all(folder + "Sounds");
    ASSERT_TRUE(mediatest::WriteFixtureSounds(folder));
  }
  testsupport::TempDir dir;
  testsupport::PrivateDisplay display;
};

TEST_F(Startup, BuiltDataFolderLoadsAndHandsOverToTheInstallation) {
  if (!BuiltDataHasSounds()) SONOPTRA_MISSING() << "the built data folder lacks packs or samples";
  ASSERT_TRUE(testsupport::CopyBuiltData(dir.path()));
  RunAndExpectHandOver();
}

TEST_F(Startup, BuiltPacksWithFixtureSamplesHandOverToTheInstallation) {
  if (!BuiltPacksExist()) SONOPTRA_MISSING() << "no built packs";
  ASSERT_NO_FATAL_FAILURE(CopyBuiltPacksWithFixtureSounds());
  RunAndExpectHandOver();
}

void CloseAsSoonAsSeen(int, void* ctx) {
  auto* c = static_cast<WatchContext*>(ctx);
  const testsupport::WindowInfo w = testsupport::WaitForWindow("sonoptra", 10000, 0, c->display);
  c->windowSeen = w.id != 0;
  if (w.id) testsupport::RequestWindowClose(w.id, c->display);
}

TEST_F(Startup, ClosingTheWindowWhileLoadingEndsCleanly) {
  if (!BuiltPacksExist()) SONOPTRA_MISSING() << "no built packs";
  ASSERT_NO_FATAL_FAILURE(CopyBuiltPacksWithFixtureSounds());
  WatchContext ctx{display.Name(), dir / "pactl.out", ""};
  const testsupport::ProcessResult r = testsupport::RunProcess(
      {testsupport::ProgramPath()}, {{"SONOPTRA_APPDATA", dir.path()}, {"SONOPTRA_TRACE", "1"}, {"DISPLAY", display.Name()}},
      60000, CloseAsSoonAsSeen, &ctx);
  ASSERT_TRUE(ctx.windowSeen);
  EXPECT_EQ(r.stderrText.find("screen 0 -> 2"), std::string::npos) << "closed before the hand-over";
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(testsupport::ReadFile(dir / "Quarvelt/Sonoptra/ResourceFiles/debug.txt"), "");
}

}  // namespace

namespace {

// A users file that exists but is empty is damaged, not a first run: the
// program ends in the reader's logged stop, says why on standard error, and
// leaves both the users and the score file exactly as they were.
// What the start screen reads before its hand-over test: the built packs.
std::string CopyBuiltPacks(const std::string& root) {
  const std::string folder = root + "/Quarvelt/Sonoptra/";
  fs::create_directories(folder + "ResourceFiles");
  std::error_code ec;
  fs::copy(testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/images.prod", folder + "images.prod",
           fs::copy_options::recursive, ec);
  return ec ? std::string() : folder + "ResourceFiles";
}

TEST_F(Startup, AnEmptyUsersFileEndsInTheLoggedStopAndKeepsBothFiles) {
  if (!BuiltPacksExist()) SONOPTRA_MISSING() << "no built packs";
  const std::string resources = CopyBuiltPacks(dir.path());
  ASSERT_FALSE(resources.empty());
  std::string scores(29 * 136, '\0');
  for (std::size_t i = 0; i < scores.size(); ++i) scores[i] = static_cast<char>(i * 7 + 3);
  testsupport::WriteFile(resources + "/UsersFile", "");
  testsupport::WriteFile(resources + "/ScoreFile", scores);
  testsupport::MakeOwnerOnly(resources);
  const testsupport::ProcessResult r = testsupport::RunProcess(
      {testsupport::ProgramPath()}, {{"SONOPTRA_APPDATA", dir.path()}, {"SONOPTRA_TRACE", "1"}, {"DISPLAY", display.Name()}},
      60000);
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  EXPECT_EQ(r.exitCode, StopExitCode(3256)) << r.stderrText;
  EXPECT_EQ(testsupport::ReadFile(resources + "/debug.txt"), StopLogLine(0, 3256) + "\r\n");
  EXPECT_NE(r.stderrText.find(StopLogLine(0, 3256)), std::string::npos) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("screen 0 -> 2"), std::string::npos) << "no installation: " << r.stderrText;
  EXPECT_TRUE(fs::exists(resources + "/UsersFile"));
  EXPECT_EQ(fs::file_size(resources + "/UsersFile"), 0u);
  EXPECT_EQ(testsupport::ReadFile(resources + "/ScoreFile"), scores);
  for (const auto& entry : fs::directory_iterator(resources)) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "UsersFile" || name == "ScoreFile" || name == "debug.txt") << name;
  }
}

void LimitFileSizeTo16Bytes(int pid, void*) {
  const rlimit limit{16, 16};
  ::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr);
}

// The same stop with a file-size limit that no line fits in: the writes fail
// instead of the signal killing the program, which still ends with the
// stop's own exit code.
TEST_F(Startup, AWriteBeyondTheFileSizeLimitStillEndsInTheStop) {
  if (!BuiltPacksExist()) SONOPTRA_MISSING() << "no built packs";
  const std::string resources = CopyBuiltPacks(dir.path());
  ASSERT_FALSE(resources.empty());
  testsupport::WriteFile(resources + "/UsersFile", "");
  testsupport::MakeOwnerOnly(resources);
  const testsupport::ProcessResult r = testsupport::RunProcess(
      {testsupport::ProgramPath()}, {{"SONOPTRA_APPDATA", dir.path()}, {"SONOPTRA_TRACE", ""}, {"DISPLAY", display.Name()}},
      60000, LimitFileSizeTo16Bytes);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, StopExitCode(3256)) << "-1: ended by a signal";
  EXPECT_EQ(testsupport::ReadFile(resources + "/debug.txt"), StopLogLine(0, 3256).substr(0, 16));
  EXPECT_EQ(fs::file_size(resources + "/UsersFile"), 0u);
}

}  // namespace
