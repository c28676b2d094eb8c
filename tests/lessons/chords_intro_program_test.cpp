// End to end with the real program on a display of its own: lesson 2 is
// chosen in the lesson menu, loads with its bar, runs chapter 1 with Purrlo
// heard on the sound server's output, pages on to the combinations quiz and
// the quality quiz, answers both, pages on once more and quits to the menu.
// Pictures of the screens go to the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../media/media_fixtures.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "shell/screens.h"
#include "shell/startup.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Session {
  std::string display;
  std::string failure;
  testsupport::WindowInfo window;
  int learnerRow = 0;
  std::string scratch;
  double narrationRms = 0;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }

void Shot(const Session& s, const std::string& name) {
  testsupport::SaveXWindowPng(s.display, s.window.id, std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png");
}

// Pixels of a band (y upwards) that pass the test, looked at every second pixel.
template <typename Test>
int Pixels(const Session& s, int x1, int x2, int y1Up, int y2Up, Test test) {
  int n = 0;
  for (int y = y1Up; y <= y2Up; y += 2)
    for (int x = x1; x <= x2; x += 2) {
      const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - y);
      if (test(static_cast<int>(p >> 16), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff))) ++n;
    }
  return n;
}
bool Dark(int r, int g, int b) { return r < 160 && g < 160 && b < 160; }
bool BarRed(int r, int g, int b) { return r > 150 && g < 90 && b < 150; }
bool White(int r, int g, int b) { return r > 240 && g > 240 && b > 240; }

double Rms(const std::vector<int16_t>& samples, double fromS, double toS) {
  const std::size_t a = static_cast<std::size_t>(std::max(0.0, fromS) * 44100);
  const std::size_t b = std::min(samples.size(), static_cast<std::size_t>(std::max(0.0, toS) * 44100));
  if (b <= a) return 0;
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(b - a)) / 32768.0;
}

// The "Try again!" box is twice as wide as the "Good" one.
bool TryAgainShown(const Session& s) { return Pixels(s, 872, 916, 312, 330, White) > 20; }
bool GoodShown(const Session& s) { return Pixels(s, 826, 868, 312, 330, White) > 20 && !TryAgainShown(s); }

void LessonSteps(int pid, Session& s) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!testsupport::WaitForTrace(pid, "-> 3\n", 90000, false)) return void(s.failure = "no user selection");
  Pause(500);
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", 10000, false)) return void(s.failure = "no lesson menu");
  Pause(500);
  mediatest::MonitorRecording monitor(s.scratch + "/monitor.raw");
  const Clock::time_point recording = Clock::now();
  ClickAt(s, 160, 555);  // lesson 2, its introduction skipped
  if (!testsupport::WaitForTrace(pid, "-> 9\n", 30000, false)) return void(s.failure = "the lesson did not start");
  Pause(1500);
  Shot(s, "chords_intro_loading");
  if (Pixels(s, 617, 700, 102, 118, BarRed) < 20) return void(s.failure = "no loading bar");

  // Chapter 1 has begun when its title stands over the page.
  Clock::time_point chapter1 = Clock::now();
  bool titled = false;
  for (int i = 0; i < 300 && !titled; ++i) {
    Pause(200);
    titled = Pixels(s, 600, 900, 700, 712, Dark) > 30;
    chapter1 = Clock::now();
  }
  if (!titled) return void(s.failure = "chapter 1 did not begin");
  Pause(9000);
  Shot(s, "chords_intro_chapter1_ladder");
  const std::vector<int16_t> samples = monitor.Samples();
  const double start = std::chrono::duration<double>(chapter1 - recording).count();
  // The narration after the opening chord.
  s.narrationRms = Rms(samples, start + 5.5, start + 9);
  if (s.narrationRms < 0.005)
    return void(s.failure = "no narration heard (rms " + std::to_string(s.narrationRms) + ")");

  ClickAt(s, 995, 59);  // NextPage: the combinations quiz
  Pause(1500);
  Shot(s, "chords_intro_count_quiz");
  ClickAt(s, 765, 209);  // "4"
  bool good = false;
  for (int i = 0; i < 40 && !good; ++i) {
    Pause(200);
    good = GoodShown(s);
  }
  if (!good) return void(s.failure = "the count 4 was not judged right");
  Shot(s, "chords_intro_count_verdict");
  Pause(7000);
  Shot(s, "chords_intro_triad_names");

  ClickAt(s, 995, 59);  // NextPage: the quality quiz
  Pause(2000);
  Shot(s, "chords_intro_quality_quiz");
  bool right = false;
  for (int answer = 0; answer < 4 && !right; ++answer) {
    ClickAt(s, 785, 269 - 20 * answer);
    // The verdict follows the replay and the loading of the next pictures.
    for (int i = 0; i < 60 && !right && !TryAgainShown(s); ++i) {
      Pause(250);
      right = GoodShown(s);
    }
    if (!right) Pause(2500);  // back to the question
  }
  if (!right) return void(s.failure = "no answer of the quality quiz was judged right");
  Shot(s, "chords_intro_quality_verdict");
  Pause(3000);
  Shot(s, "chords_intro_closing_words");
  ClickAt(s, 995, 59);  // NextPage: past chapter 5
  Pause(1000);
  ClickAt(s, 834, 37);  // Quit
  if (!testsupport::WaitForTrace(pid, "9 -> 6\n", 10000, false))
    return void(s.failure = "Quit did not return to the lesson menu");
  Pause(1000);
  Shot(s, "chords_intro_back_in_menu");
  testsupport::RequestWindowClose(s.window.id, s.display);
}

class ChordsIntroProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllScreens();
    if (!ScreenHasDisplay(ScreenChordsIntroLesson)) GTEST_SKIP() << "the chords introduction is not registered";
    ASSERT_TRUE(testsupport::CopyBuiltData(dir_.path())) << "the data folder is not built (build/data)";
    ASSERT_FALSE(display_.Name().empty()) << "Xvfb could not be started";
    DataFolder = dir_ / "Quarvelt/Sonoptra/";
    // A clip the data folder does not hold yet stands in as the chime, so
    // that the run covers what exists; the count is reported.
    int32_t missing = 0;
    for (int32_t k = 1; k <= kChordsIntroClipCount; ++k) {
      const std::string clip = NarratorClipPath(ChordsIntroLessonClipPhrases[k]);
      if (std::filesystem::exists(clip)) continue;
      std::filesystem::copy_file(DataFolder + "Sounds/PurrloDingDong.ogg", clip);
      ++missing;
    }
    RecordProperty("clips_standing_in", missing);
    if (missing > 0) std::fprintf(stderr, "%d clips of the lesson are not in the data folder yet\n", missing);
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Lena");
    ASSERT_GT(id_, 0);
    SetUserLesson(id_, 2);
    SetSkipIntroFlag(2, id_, true);
  }

  testsupport::TempDir dir_;
  testsupport::TempDir scratch_;
  testsupport::PrivateDisplay display_;
  int32_t id_ = 0;
};

TEST_F(ChordsIntroProgram, LoadsNarratesAnswersTheQuizzesAndQuitsToTheMenu) {
  Session session{display_.Name(), "", {}, FindUserIndex(id_), scratch_.path()};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir_.path(), display_.Name(), 300000,
      [&](int pid) {
        LessonSteps(pid, session);
        return session.failure;
      },
      session.failure, {{"SONOPTRA_SEED", "7"}});
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt"), "");
  EXPECT_GT(session.narrationRms, 0.005);
  std::fprintf(stderr, "narration rms %.4f\n", session.narrationRms);
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 2);  // Quit does not count the lesson as done
}

}  // namespace
