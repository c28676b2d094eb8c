// End to end with the real program on a display of its own: a new learner
// starts lesson 1, which loads its pictures and clips behind the bar; topic 1
// runs with Purrlo heard on the sound server's output; the page buttons lead
// to the three questions of topics 2, 4 and 6, each answered wrong and then
// right; a page back and forth; Quit returns to the lesson menu. Pictures of
// the screens go to build/intro_program/, and the program's resident memory
// after loading and after Quit is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../media/media_fixtures.h"
#include "lessons/intro/intro_rules.h"
#include "core/screens.h"
#include "app/startup.h"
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
  long rssLoadedKb = 0;
  long rssAfterQuitKb = 0;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }

void Shot(const Session& s, const std::string& name) {
  const std::string dir = std::string(SONOPTRA_BUILD_DIR) + "/intro_program";
  std::filesystem::create_directories(dir);
  testsupport::SaveXWindowPng(s.display, s.window.id, dir + "/" + name + ".png");
}

// A press and a release at one point, held long enough for display ticks to
// see both (the ratio slider acts on each).
void PressAndRelease(const Session& s, int x, int yUp) {
  const std::string win = std::to_string(s.window.id);
  testsupport::Xdo(s.display, {"mousemove", "--window", win, std::to_string(x), std::to_string(775 - yUp)});
  testsupport::Xdo(s.display, {"mousedown", "1"});
  Pause(300);
  testsupport::Xdo(s.display, {"mouseup", "1"});
  Pause(300);
}

// Pixels of a band (y upwards) that pass the test, looked at every second pixel.
int Pixels(const Session& s, int x1, int x2, int y1Up, int y2Up, const std::function<bool(int, int, int)>& test) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1Up, y2Up, 2, test);
}
bool White(int r, int g, int b) { return r > 240 && g > 240 && b > 240; }
bool BarRed(int r, int g, int b) { return r > 150 && g < 90 && b < 150; }
bool Green(int r, int g, int b) { return g > 100 && r < 100 && b < 100; }
bool Yellow(int r, int g, int b) { return r > 180 && g > 180 && b < 100; }

// Polls until the test holds, every 50 ms; false after timeoutMs.
template <typename Test>
bool WaitFor(int timeoutMs, Test test) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (test()) return true;
    Pause(50);
  }
  return false;
}

// The loading bar's frame and fill (615..865 x 100..120).
bool LoadingBarShown(const Session& s) { return Pixels(s, 617, 700, 102, 118, BarRed) > 20; }
// The preparation's white page over the lesson (100..940 x 230..650).
bool PreparationPageShown(const Session& s) { return Pixels(s, 400, 460, 400, 420, White) > 200; }
// A filled answer button: green for a right answer, yellow for the one given.
bool ButtonFilled(const Session& s, int x, int yUp, bool (*colour)(int, int, int)) {
  return Pixels(s, x - 30, x + 30, yUp - 6, yUp + 6, colour) > 40;
}

long ResidentKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

double Rms(const std::vector<int16_t>& samples, double fromS, double toS) {
  const std::size_t a = static_cast<std::size_t>(std::max(0.0, fromS) * 44100);
  const std::size_t b = std::min(samples.size(), static_cast<std::size_t>(std::max(0.0, toS) * 44100));
  if (b <= a) return 0;
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(b - a)) / 32768.0;
}

constexpr int kNextPage[2] = {995, 59};
constexpr int kPreviousPage[2] = {870, 59};
constexpr int kQuit[2] = {834, 37};
// Count button k (1..5) and ratio button k (1..5).
int CountY(int k) { return 589 - 20 * (k - 1); }
int RatioX(int k) { return 135 + 120 * (k - 1); }
constexpr int kRatioY = 134;

void Fail(Session& s, const std::string& what, const std::string& shot) {
  Shot(s, shot);
  s.failure = what;
}

// Lesson 1 from the menu through its loading into topic 1, listening.
void LoadAndListen(int pid, Session& s) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!testsupport::WaitForTrace(pid, "-> 3\n", 90000, false)) return void(s.failure = "no user selection");
  Pause(500);
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", 10000, false)) return void(s.failure = "no lesson menu");
  Pause(500);
  ClickAt(s, 160, 577);  // lesson 1, its overview skipped
  if (!testsupport::WaitForTrace(pid, "-> 8\n", 30000, false)) return Fail(s, "lesson 1 did not start", "intro_e2e_failure");
  // The preparation: the page, the song, the bar filling as the pictures and
  // then the nine batches of clips arrive.
  if (!WaitFor(5000, [&] { return PreparationPageShown(s) && LoadingBarShown(s); }))
    return Fail(s, "no preparation page with its bar", "intro_e2e_failure");
  Shot(s, "preparation");
  mediatest::MonitorRecording monitor(s.scratch + "/monitor.raw");
  const Clock::time_point recording = Clock::now();
  if (!WaitFor(60000, [&] { return !PreparationPageShown(s); }))
    return Fail(s, "the preparation did not end", "intro_e2e_failure");
  // Topic 1 loads its own two sets behind the bar; the frames jump when they are in.
  if (WaitFor(1500, [&] { return LoadingBarShown(s); })) Shot(s, "welcome_loading_bar");
  if (!WaitFor(20000, [&] { return !LoadingBarShown(s); })) return Fail(s, "topic 1 kept loading", "intro_e2e_failure");
  const double arrival = std::chrono::duration<double>(Clock::now() - recording).count();
  s.rssLoadedKb = ResidentKb(pid);
  Pause(1200);
  Shot(s, "welcome_arrival");
  Pause(3300);
  Shot(s, "welcome_greeting");
  // "Hmmm", "Hi" and "My name is Purrlo" in those 4.5 s; the song stopped
  // when the topic began.
  const std::vector<int16_t> samples = monitor.Samples();
  s.narrationRms = Rms(samples, arrival, arrival + 4.5);
  if (s.narrationRms < 0.005)
    return void(s.failure = "no narration heard (rms " + std::to_string(s.narrationRms) + ")");
}

// Topic 2: "5" is never right; then the counts until one is.
void HowManyNotes(Session& s) {
  ClickAt(s, kNextPage[0], kNextPage[1]);
  Pause(1500);
  Shot(s, "question_how_many_notes");
  ClickAt(s, 615, CountY(5));
  if (!WaitFor(4000, [&] { return ButtonFilled(s, 615, CountY(5), Yellow); }))
    return Fail(s, "the answer 5 was not taken", "question_how_many_notes_failure");
  if (!WaitFor(15000, [&] { return Pixels(s, 742, 766, 424, 446, White) > 20; }))
    return Fail(s, "no \"Try again!\" for 5 notes", "feedback_try_again_failure");
  Shot(s, "feedback_try_again");
  for (int k : {2, 3, 4, 1}) {  // one note is the rarest draw
    // Back at the question, the same chord again.
    if (!WaitFor(8000, [&] { return !ButtonFilled(s, 615, CountY(5), Yellow) && Pixels(s, 742, 766, 424, 446, White) < 5; }))
      return Fail(s, "the question did not come back", "question_again_failure");
    Pause(800);
    ClickAt(s, 615, CountY(k));
    if (WaitFor(15000, [&] { return ButtonFilled(s, 615, CountY(k), Green); })) {
      Shot(s, "feedback_good");
      // On into the lecture: the vocabulary birds.
      Pause(3000);
      Shot(s, "lecture_vocabulary");
      return;
    }
  }
  Fail(s, "no count was judged right", "question_how_many_notes_failure");
}

// Topic 4: the half length is wrong, two thirds right.
void StringLength(Session& s) {
  ClickAt(s, kNextPage[0], kNextPage[1]);
  Pause(1500);
  Shot(s, "question_string_length");
  ClickAt(s, RatioX(1), kRatioY);
  if (!WaitFor(4000, [&] { return ButtonFilled(s, RatioX(1), kRatioY, Yellow); }))
    return Fail(s, "the ratio 1 was not taken", "question_string_length_failure");
  Pause(4000);
  Shot(s, "feedback_string_length_wrong");
  if (ButtonFilled(s, RatioX(1), kRatioY, Green)) return Fail(s, "a wrong length was judged right", "string_wrong_failure");
  // Back at the question after the explanation.
  if (!WaitFor(15000, [&] { return !ButtonFilled(s, RatioX(1), kRatioY, Yellow); }))
    return Fail(s, "the string-length question did not come back", "string_again_failure");
  Pause(800);
  ClickAt(s, RatioX(2), kRatioY);
  if (!WaitFor(15000, [&] { return ButtonFilled(s, RatioX(2), kRatioY, Green); }))
    return Fail(s, "two thirds was not judged right", "string_right_failure");
  Shot(s, "feedback_string_length_right");
  Pause(2500);
  Shot(s, "string_length_explained");
}

// Topic 6: a release outside the windows finds nothing; the three windows do.
void Ratios(Session& s) {
  ClickAt(s, kNextPage[0], kNextPage[1]);
  Pause(1500);
  Shot(s, "ratio_exercise");
  // A page back to the string-length lecture and forth again.
  ClickAt(s, kPreviousPage[0], kPreviousPage[1]);
  Pause(2000);
  Shot(s, "page_back_string_length_lecture");
  ClickAt(s, kNextPage[0], kNextPage[1]);
  Pause(1500);
  constexpr int kSliderX = 610;
  PressAndRelease(s, kSliderX, 300);
  Pause(1500);
  if (LoadingBarShown(s)) return Fail(s, "a release outside every window ended the exercise", "ratio_wrong_failure");
  Shot(s, "ratio_exercise_nothing_found");
  for (int y : {253, 343, 363}) PressAndRelease(s, kSliderX, y);
  Shot(s, "ratio_exercise_all_found");
  if (!WaitFor(5000, [&] { return LoadingBarShown(s); }))
    return Fail(s, "the found ratios did not lead on", "ratio_right_failure");
  // The feedback's pictures arrive behind the bar; then the explanation begins.
  if (!WaitFor(15000, [&] { return !LoadingBarShown(s); }))
    return Fail(s, "the ratio feedback kept loading", "ratio_feedback_failure");
  Pause(2000);
  Shot(s, "ratio_feedback_math");
}

void LessonSteps(int pid, Session& s) {
  LoadAndListen(pid, s);
  if (!s.failure.empty()) return;
  HowManyNotes(s);
  if (!s.failure.empty()) return;
  StringLength(s);
  if (!s.failure.empty()) return;
  Ratios(s);
  if (!s.failure.empty()) return;
  ClickAt(s, kQuit[0], kQuit[1]);
  if (!testsupport::WaitForTrace(pid, "8 -> 6\n", 10000, false))
    return Fail(s, "Quit did not return to the lesson menu", "quit_failure");
  Pause(1500);
  s.rssAfterQuitKb = ResidentKb(pid);
  Shot(s, "back_in_menu");
  testsupport::RequestWindowClose(s.window.id, s.display);
}

class IntroProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllScreens();
    ASSERT_TRUE(testsupport::CopyBuiltData(dir_.path())) << "the data folder is not built (build/data)";
    ASSERT_FALSE(display_.Name().empty()) << "Xvfb could not be started";
    DataFolder = dir_ / "Quarvelt/Sonoptra/";
    for (int32_t k = 1; k <= kIntroClipCount; ++k)
      ASSERT_TRUE(std::filesystem::exists(DataFolder + "Sounds/Purrlo" + IntroClipPhrase(k) + ".ogg")) << k;
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Mira");
    ASSERT_GT(id_, 0);
    SetUserLesson(id_, 1);
    SetSkipIntroFlag(1, id_, true);
  }

  testsupport::TempDir dir_;
  testsupport::TempDir scratch_;
  testsupport::PrivateDisplay display_;
  int32_t id_ = 0;
};

TEST_F(IntroProgram, LoadsNarratesAsksTheThreeQuestionsAndQuitsToTheMenu) {
  Session session{display_.Name(), "", {}, FindUserIndex(id_), scratch_.path()};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir_.path(), display_.Name(), 280000,
      [&](int pid) {
        LessonSteps(pid, session);
        return session.failure;
      },
      session.failure, {{"SONOPTRA_SEED", "11"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  std::fprintf(stderr, "narration rms %.4f, resident memory %ld kB after loading, %ld kB after Quit\n",
               session.narrationRms, session.rssLoadedKb, session.rssAfterQuitKb);
  RecordProperty("rss_loaded_kb", static_cast<int>(session.rssLoadedKb));
  RecordProperty("rss_after_quit_kb", static_cast<int>(session.rssAfterQuitKb));
  EXPECT_GT(session.rssLoadedKb, 0);
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 1);  // Quit does not count the lesson as done
}

}  // namespace
