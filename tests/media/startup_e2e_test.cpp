// The real program starting up under the test display and sound server: it
// loads every pack and sample, plays a loading tune (heard on the null sink's
// monitor), and hands over to the installation (no users file) with an empty
// log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "media/sample_bank.h"
#include "media/start_screen.h"
#include "media_fixtures.h"
#include "support/helpers.h"
#include "support/x11.h"

// Runs the built program as a child process and judges it from outside: by its trace on standard
// error, its window, its exit code, its log file and the sound it made. Each test first fills a
// scratch data folder, then calls the same run-and-check routine. That routine starts the recorder
// before the program and passes a watcher, which follows the trace and asks the window to close.
// The watcher reports back through a small context struct, which is read once the run is over.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// Records the null sink's monitor as raw 16-bit mono samples into a file.
class MonitorRecording {
 public:
  explicit MonitorRecording(const std::string& path) : path_(path) {
    const char* monitor = std::getenv("SONOPTRA_NULL_MONITOR");
    std::vector<std::string> args = {"/usr/bin/parec", "-d", monitor ? monitor : "testout.monitor",
                                     "--format=s16le", "--rate=44100", "--channels=1", "--latency-msec=20"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn has
    // returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn returns an error number and may leave the pid undefined, so a failure is turned
    // into 0, the value that means no child here.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // Time to connect to the sound server before the program starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~MonitorRecording() { Stop(); }
  void Stop() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGINT);
    ::waitpid(pid_, nullptr, 0);
    // LoudestRms and the destructor both stop the recorder. The zero makes the second call do
    // nothing instead of signalling a pid that was already reaped.
    pid_ = 0;
  }
  // The loudest 100 ms window's RMS, relative to full scale.
  double LoudestRms() {
    Stop();
    const std::string bytes = testsupport::ReadFile(path_);
    const auto* s = reinterpret_cast<const int16_t*>(bytes.data());
    const std::size_t n = bytes.size() / 2;
    std::fprintf(stderr, "DBG %zu samples\n", n);
    double best = 0;
    // Windows of 4410 samples overlap by half, so a short sound across one window's edge lies
    // better inside the next. With 10000 samples they start at 0, 2205 and 4410; a start at 6615
    // would need 11025. Fewer than 4410 samples give 0.
    for (std::size_t start = 0; start + 4410 <= n; start += 2205) {
      double sum = 0;
      for (std::size_t i = start; i < start + 4410; ++i) sum += double(s[i]) * s[i];
      best = std::max(best, std::sqrt(sum / 4410) / 32768.0);
    }
    return best;
  }
  bool started() const { return pid_ != 0; }

 private:
  std::string path_;
  pid_t pid_ = 0;
};

struct WatchContext {
  std::string display;
  bool handedOver = false;
  bool windowSeen = false;
};

// Waits for the hand-over line in the child's standard error, then closes
// the window the way a window manager would, which ends the program.
void WatchForHandOver(int pid, void* ctx) {
  auto* c = static_cast<WatchContext*>(ctx);
  const std::string err = "/proc/" + std::to_string(pid) + "/fd/2";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = testsupport::ReadFile(err);
    if (text.find("screen 0 -> 2") != std::string::npos) {
      c->handedOver = true;
      break;
    }
    // The hand-over is looked for first, so a text holding both lines still sets handedOver; the
    // caller's own search for a stop line then fails the test.
    if (text.find("stop ") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The window is looked for after a stop or a timeout too, so windowSeen is found independently
  // of handedOver.
  const testsupport::WindowInfo w = testsupport::WaitForWindow("sonoptra", 10000, 0, c->display);
  c->windowSeen = w.id != 0;
  if (w.id) testsupport::RequestWindowClose(w.id, c->display);
}

bool BuiltDataHasSounds() {
  const std::string data = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  // Samples 254 to 257 may be absent without causing a skip.
  for (int k = 1; k <= kSampleFileCount; ++k)
    if (k < 254 || k > 257)
      if (!fs::exists(data + "Sounds/" + SampleFileName(k))) return false;
  for (const char* tune : kLoadingTunes)
    if (!fs::exists(data + tune)) return false;
  for (int pack : {6, 7, 8, 9})
    if (!fs::exists(data + "images.prod/Images" + std::to_string(pack))) return false;
  return true;
}

class Startup : public ::testing::Test {
 protected:
  // A skip or a fatal failure here keeps the test body from running.
  void SetUp() override {
    if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test.sh)";
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  }
  void RunAndExpectHandOver() {
    MonitorRecording recording(dir / "monitor.raw");
    ASSERT_TRUE(recording.started());
    WatchContext ctx{display.Name()};
    const testsupport::ProcessResult r =
        testsupport::RunProcess({testsupport::ProgramPath()},
                                {{"SONOPTRA_APPDATA", dir.path()}, {"SONOPTRA_TRACE", "1"}, {"DISPLAY", display.Name()}},
                                120000, WatchForHandOver, &ctx);
    EXPECT_TRUE(ctx.handedOver) << r.stderrText;
    // The line break makes this stricter than the watcher's search: "screen 0 -> 21" would satisfy
    // the watcher but not this.
    EXPECT_NE(r.stderrText.find("screen 0 -> 2\n"), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stderrText.find("stop "), std::string::npos) << r.stderrText;
    EXPECT_TRUE(ctx.windowSeen);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(testsupport::ReadFile(dir / "Quarvelt/Sonoptra/ResourceFiles/debug.txt"), "");
    // The threshold is an RMS of about 655 in 16-bit units (0.02 x 32768).
    EXPECT_GT(recording.LoudestRms(), 0.02) << "the loading tune is heard on the monitor";
  }
  testsupport::TempDir dir;
  testsupport::PrivateDisplay display;
};

TEST_F(Startup, BuiltDataFolderLoadsAndHandsOverToTheInstallation) {
  if (!BuiltDataHasSounds()) GTEST_SKIP() << "the built data folder lacks packs or samples";
  ASSERT_TRUE(testsupport::CopyBuiltData(dir.path()));
  RunAndExpectHandOver();
}

TEST_F(Startup, BuiltPacksWithFixtureSamplesHandOverToTheInstallation) {
  const std::string data = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  for (int pack : {6, 7, 8, 9})
    if (!fs::exists(data + "images.prod/Images" + std::to_string(pack))) GTEST_SKIP() << "no built packs";
  ASSERT_TRUE(testsupport::CopyBuiltData(dir.path()));
  const std::string folder = dir.path() + "/Quarvelt/Sonoptra/";
  // The copied samples go first, so none of them can stand in for a fixture sample.
  fs::remove_all(folder + "Sounds");
  ASSERT_TRUE(mediatest::WriteFixtureSounds(folder));
  RunAndExpectHandOver();
}

}  // namespace
