// End to end with the real program on a display of its own: lesson 2 is
// chosen in the lesson menu, loads with its bar, runs chapter 1 with Purrlo
// heard on the sound server's output, pages on to the combinations quiz and
// the quality quiz, answers both, pages on once more and quits to the menu.
// Pictures of the screens go to the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../media/media_fixtures.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "music/pitch.h"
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
  std::string usersBefore, scoresBefore;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }

void Shot(const Session& s, const std::string& name) {
  testsupport::SaveXWindowPng(s.display, s.window.id, std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png");
}

// Pixels of a band (y upwards) that pass the test, looked at every second pixel.
int Pixels(const Session& s, int x1, int x2, int y1Up, int y2Up, const std::function<bool(int, int, int)>& test) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1Up, y2Up, 2, test);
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

// --- chapters 6 to 12 ----------------------------------------------------------------------

bool Saturated(int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 90; }

// Pages on with NextPage and waits until the title line changes; on a loaded
// machine a click the page did not take is given again.
bool PageButton(const Session& s, int x) {
  auto title = [&] { return Pixels(s, 25, 1100, 699, 711, Dark); };
  const int before = title();
  for (int t = 0; t < 60; ++t) {
    if (t % 15 == 0) ClickAt(s, x, 59);
    Pause(200);
    if (title() != before) {
      Pause(400);
      return true;
    }
  }
  return false;
}
bool NextPage(const Session& s) { return PageButton(s, 995); }

// A verdict box: white at the right half of the wide "Try again" box, or only in the narrow "Good" one.
struct VerdictBox {
  int x, y;  // lower left of the box
};
bool WideShown(const Session& s, VerdictBox b) { return Pixels(s, b.x + 58, b.x + 94, b.y + 6, b.y + 22, White) > 20; }
bool NarrowShown(const Session& s, VerdictBox b) {
  return Pixels(s, b.x + 4, b.x + 46, b.y + 6, b.y + 22, White) > 20 && !WideShown(s, b);
}
// Answers with a click and waits for the verdict: 1 good, -1 try again, 0
// none. On a loaded machine a click can come before the page answers to it;
// the click is given again while no verdict shows (the answer buttons are
// dead while a verdict plays, so a late repeat cannot answer twice).
int Answer(const Session& s, int x, int yUp, VerdictBox b) {
  ClickAt(s, x, yUp);
  for (int t = 1; t <= 240; ++t) {
    Pause(150);
    if (NarrowShown(s, b)) return 1;
    if (WideShown(s, b)) return -1;
    if (t % 40 == 0) ClickAt(s, x, yUp);
  }
  return 0;
}

// The notes of the missing-note question on the staff at x 332: which of the
// places C4, E4, G4, A4 and B4 hold a note head (the root is black, the others coloured).
std::vector<int32_t> MissingNoteCandidates(const Session& s) {
  auto headAt = [&](int32_t pitch, bool black) {
    const int y = SemitoneToStaffCode(pitch) + 280;
    return Pixels(s, 342, 358, y - 5, y + 5, black ? Dark : Saturated) > 6;
  };
  // Answer buttons by pitch: index 0 "C5" .. 12 "C4".
  auto button = [](int32_t pitch) { return 39 - pitch; };
  const bool root = headAt(27, true), third = headAt(31, false), fifth = headAt(34, false),
             seventh = headAt(36, false) || headAt(38, false);
  if (root + third + fifth + seventh != 3) return {};  // not drawn yet
  if (!root) return {button(27)};
  if (!third) return {button(30), button(31)};
  if (!fifth) return {button(33), button(34), button(35)};
  return {button(36), button(37), button(38)};
}

void LaterChaptersSteps(int pid, Session& s) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!testsupport::WaitForTrace(pid, "-> 3\n", 90000, false)) return void(s.failure = "no user selection");
  Pause(500);
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", 10000, false)) return void(s.failure = "no lesson menu");
  Pause(500);
  ClickAt(s, 160, 555);  // lesson 2
  if (!testsupport::WaitForTrace(pid, "-> 9\n", 30000, false)) return void(s.failure = "the lesson did not start");
  bool titled = false;
  for (int i = 0; i < 300 && !titled; ++i) {
    Pause(200);
    titled = Pixels(s, 600, 900, 700, 712, Dark) > 30;
  }
  if (!titled) return void(s.failure = "chapter 1 did not begin");
  for (int k = 0; k < 5; ++k)  // chapters 2 .. 6
    if (!NextPage(s)) return void(s.failure = "NextPage did not lead to chapter " + std::to_string(k + 2));

  // Chapter 6: the augmented root position on C4 gets the longer name.
  bool named = false;
  for (int t = 0; t < 40 && !named; ++t) {
    if (t % 10 == 0) ClickAt(s, 270, 209);
    Pause(200);
    named = Pixels(s, 840, 900, 490, 515, Dark) > 20;
  }
  Shot(s, "chords_intro_explore");
  if (!named) return void(s.failure = "the explore page did not name the augmented chord");

  // Chapter 7: answers until "Good", with at least one wrong answer on the way.
  if (!NextPage(s)) return void(s.failure = "NextPage did not lead to the inversion quiz");
  Shot(s, "chords_intro_inversion_quiz");
  const VerdictBox inversionBox{842, 305};
  int right = -1;
  bool wrongSeen = false;
  for (int answer = 0; answer < 3 && right < 0; ++answer) {
    const int v = Answer(s, 787, 269 - 20 * answer, inversionBox);
    if (v == 0) return void(s.failure = "no inversion verdict");
    if (v > 0) right = answer;
    if (v < 0) {
      wrongSeen = true;
      Shot(s, "chords_intro_inversion_try_again");
      Pause(2500);  // back to the same question
    }
  }
  if (right < 0) return void(s.failure = "no inversion answer was judged right");
  if (!wrongSeen) {
    if (!PageButton(s, 870))  // PreviousPage: the same question again
      return void(s.failure = "PreviousPage did not lead back to the inversion quiz");
    if (Answer(s, 787, 269 - 20 * ((right + 1) % 3), inversionBox) >= 0)
      return void(s.failure = "a wrong inversion was not judged wrong");
    Pause(2500);
    if (Answer(s, 787, 269 - 20 * right, inversionBox) <= 0)
      return void(s.failure = "the right inversion was not judged right twice");
  }
  Shot(s, "chords_intro_inversion_good");
  Pause(2500);
  Shot(s, "chords_intro_other_names");

  // Chapter 9: "9" is wrong, "8" right.
  if (!NextPage(s)) return void(s.failure = "NextPage did not lead to the count quiz");
  Shot(s, "chords_intro_seventh_count");
  const VerdictBox countBox{810, 330};
  if (Answer(s, 765, 189, countBox) >= 0) return void(s.failure = "the count 9 was not judged wrong");
  Shot(s, "chords_intro_seventh_count_try_again");
  Pause(3500);
  if (Answer(s, 765, 209, countBox) <= 0) return void(s.failure = "the count 8 was not judged right");
  Pause(3500);
  Shot(s, "chords_intro_seventh_table");

  // Chapter 11: "C5" is never right; then the left-out place's notes until "Good".
  if (!NextPage(s)) return void(s.failure = "NextPage did not lead to the missing-note quiz");
  std::vector<int32_t> candidates;
  for (int t = 0; t < 50 && candidates.empty(); ++t) {
    Pause(200);
    candidates = MissingNoteCandidates(s);
  }
  Shot(s, "chords_intro_missing_note");
  if (candidates.empty()) return void(s.failure = "the missing-note question shows no three notes");
  const VerdictBox noteBox{905, 330};
  if (Answer(s, 830, 418, noteBox) >= 0) return void(s.failure = "C5 was not judged wrong");  // "C5"
  Shot(s, "chords_intro_missing_note_try_again");
  Pause(2500);
  bool good = false;
  for (std::size_t k = 0; k < candidates.size() && !good; ++k) {
    const int v = Answer(s, 830, 418 - 23 * candidates[k], noteBox);
    if (v == 0) return void(s.failure = "no missing-note verdict");
    good = v > 0;
    if (!good) Pause(2500);
  }
  if (!good) return void(s.failure = "no missing note was judged right");
  Shot(s, "chords_intro_missing_note_good");
  Pause(4500);
  Shot(s, "chords_intro_beyond_seventh");

  // NextPage from chapter 12 leaves for the menu and records nothing.
  s.usersBefore = testsupport::ReadFile(UsersFilePath());
  s.scoresBefore = testsupport::ReadFile(ScoreFilePath());
  ClickAt(s, 995, 59);
  if (!testsupport::WaitForTrace(pid, "9 -> 6\n", 10000, false))
    return void(s.failure = "NextPage from the last chapter did not return to the lesson menu");
  Pause(1000);
  Shot(s, "chords_intro_menu_after_last_chapter");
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
  Session session{display_.Name(), "", {}, FindUserIndex(id_), scratch_.path(), 0, "", ""};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir_.path(), display_.Name(), 300000,
      [&](int pid) {
        LessonSteps(pid, session);
        return session.failure;
      },
      session.failure, {{"SONOPTRA_SEED", "7"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  EXPECT_GT(session.narrationRms, 0.005);
  std::fprintf(stderr, "narration rms %.4f\n", session.narrationRms);
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 2);  // Quit does not count the lesson as done
}

TEST_F(ChordsIntroProgram, LaterChaptersAnswerEveryQuizWrongAndRightAndTheLastPageRecordsNothing) {
  Session session{display_.Name(), "", {}, FindUserIndex(id_), scratch_.path(), 0, "", ""};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir_.path(), display_.Name(), 300000,
      [&](int pid) {
        LaterChaptersSteps(pid, session);
        return session.failure;
      },
      session.failure, {{"SONOPTRA_SEED", "11"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  // Leaving by NextPage wrote neither the users nor the scores file.
  EXPECT_FALSE(session.usersBefore.empty());
  EXPECT_EQ(testsupport::ReadFile(UsersFilePath()), session.usersBefore);
  EXPECT_EQ(testsupport::ReadFile(ScoreFilePath()), session.scoresBefore);
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 2);
}

}  // namespace
