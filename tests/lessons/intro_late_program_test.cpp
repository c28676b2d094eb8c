// End to end with the real program on a display of its own: lesson 1 is
// chosen in the lesson menu, loads, and is paged on to topic 8 with the page
// buttons once topic 1 runs (the page buttons do nothing while the lesson
// prepares, so paging has to wait for the preparation's end). Every later
// question is answered wrong where it can be and then right: the fret count
// (3, then 5), the B major steps, the ear-training question ("lower", then
// "higher") and the three least deviations. Quit from the closing narration
// leaves the learner's lesson as it was. Pictures of the screens go to
// build/intro_late_program/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

struct Session {
  std::string display;
  std::string failure;
  testsupport::WindowInfo window;
  int learnerRow = 0;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }

// One topic on: a click on the next-page button, then time for the topic's
// first frames (a question loads its pictures behind the bar).
void PageOn(const Session& s) {
  ClickAt(s, 995, 59);
  Pause(1200);
}

void Shot(const Session& s, const std::string& name) {
  const std::string dir = std::string(SONOPTRA_BUILD_DIR) + "/intro_late_program";
  std::filesystem::create_directories(dir);
  testsupport::SaveXWindowPng(s.display, s.window.id, dir + "/" + name + ".png");
}

// Pixels of a box (y upwards) that pass the test, every fourth pixel looked at.
int Pixels(const Session& s, int x1, int x2, int y1Up, int y2Up, const std::function<bool(int, int, int)>& test) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1Up, y2Up, 4, test);
}
bool White(int r, int g, int b) { return r > 245 && g > 245 && b > 245; }
bool Yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 100; }
bool Green(int r, int g, int b) { return r < 60 && g > 100 && g < 170 && b < 60; }
bool NavigationGreen(int r, int g, int b) { return r < 90 && g > 90 && b < 90; }
bool Red(int r, int g, int b) { return r > 180 && g < 120 && b < 120; }
bool IdleButton(int r, int g, int b) { return r > 130 && r < 175 && g > 185 && g < 225 && b > 105 && b < 150; }
bool BarRed(int r, int g, int b) { return r > 150 && g < 90 && b < 150; }

int ProgramPid = 0;

// Waits up to ms for a condition on the screen, looking every 150 ms; gives
// up at once when the program has stopped.
bool WaitFor(int ms, const std::function<bool()>& seen) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) {
    if (seen()) return true;
    const std::string trace = testsupport::TraceSoFar(ProgramPid);
    if (trace.empty() || trace.find("stop ") != std::string::npos) return false;
    Pause(150);
  }
  return seen();
}

// The preparation's white page over the lesson, and the red loading bar
// under it (topic 1 loads its own sets behind the bar after the preparation).
bool PreparationPageShown(const Session& s) { return Pixels(s, 400, 460, 400, 420, White) > 50; }
bool LoadingBarShown(const Session& s) { return Pixels(s, 617, 700, 102, 118, BarRed) > 10; }

// The fret question's five answer buttons (their first one idle).
bool FretRowShown(const Session& s) { return Pixels(s, 94, 176, 128, 140, IdleButton) > 20; }

// A fixed speech bubble: a white box from (x, y) of the given size.
// Its text covers much of a small bubble's middle, so the whole box counts:
// more than half of it white.
bool BubbleShown(const Session& s, int x, int y, int w, int h) {
  const int looked = ((w - 4) / 4 + 1) * ((h - 4) / 4 + 1);
  return 2 * Pixels(s, x + 2, x + w - 2, y + 2, y + h - 2, White) > looked;
}

void LessonSteps(int pid, Session& s) {
  ProgramPid = pid;
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!testsupport::WaitForTrace(pid, "-> 3\n", 90000, false)) return void(s.failure = "no user selection");
  Pause(500);
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", 10000, false)) return void(s.failure = "no lesson menu");
  Pause(500);
  ClickAt(s, 160, 577);  // lesson 1: the loader starts it
  if (!testsupport::WaitForTrace(pid, "-> 8\n", 30000, false)) return void(s.failure = "the lesson did not start");
  // The preparation draws the navigation box too, but ignores the page
  // buttons: topic 1 has begun once its page is gone and its own bar too.
  if (!WaitFor(5000, [&] { return PreparationPageShown(s); })) return void(s.failure = "no preparation page");
  if (!WaitFor(60000, [&] { return !PreparationPageShown(s); })) return void(s.failure = "the preparation did not end");
  Pause(1000);
  if (!WaitFor(20000, [&] { return !LoadingBarShown(s); })) return void(s.failure = "topic 1 kept loading");
  Pause(500);
  Shot(s, "topic_1");
  for (int topic = 2; topic <= 8; ++topic) {
    PageOn(s);
    Shot(s, "topic_" + std::to_string(topic));
  }
  // The last page lands in topic 7's loading; the fret question follows it.
  if (!WaitFor(20000, [&] { return FretRowShown(s); })) return void(s.failure = "the fret question did not come");
  Pause(500);
  Shot(s, "fret_question");

  // Topic 8: three frets is wrong, five is right.
  ClickAt(s, 375, 134);  // "    3"
  if (!WaitFor(5000, [&] { return Pixels(s, 332, 418, 127, 141, Yellow) > 10; }))
    return void(s.failure = "the answer 3 was not marked");
  if (!WaitFor(20000, [&] { return BubbleShown(s, 740, 620, 360, 70); }))
    return void(s.failure = "no \"No.\" after 3 frets");
  Shot(s, "fret_no");
  if (!WaitFor(12000, [&] { return Pixels(s, 332, 418, 127, 141, Yellow) == 0 && !BubbleShown(s, 740, 630, 200, 50); }))
    return void(s.failure = "the fret question did not come back");
  Pause(500);
  ClickAt(s, 615, 134);  // "    5"
  if (!WaitFor(5000, [&] { return Pixels(s, 572, 658, 127, 141, Yellow) > 10; }))
    return void(s.failure = "the answer 5 was not marked");
  // Judged right, the button turns green for a moment and the lecture goes
  // on without the buttons; a wrong answer would keep them up until the
  // question comes back.
  if (!WaitFor(20000, [&] { return !FretRowShown(s) && Pixels(s, 572, 658, 127, 141, Yellow) == 0; }))
    return void(s.failure = "five frets were not judged right");
  Pause(4000);
  Shot(s, "fret_right");
  if (FretRowShown(s)) return void(s.failure = "the fret question came back after five frets");

  // Topic 10: a wrong step, then the B major triad's three steps.
  PageOn(s);
  Pause(300);
  for (int y : {262, 230, 347, 442}) {
    ClickAt(s, 810, y);
    Pause(400);
  }
  Shot(s, "bmajor_steps");
  // "Good" once the feedback's second has passed.
  if (!WaitFor(15000, [&] { return Pixels(s, 795, 834, 680, 700, White) > 15; }))
    return void(s.failure = "the B major triad was not answered with \"Good\"");
  Shot(s, "bmajor_good");

  // Topic 12: "lower" is wrong, "higher" is right.
  PageOn(s);
  Pause(300);
  Shot(s, "ear_training");
  ClickAt(s, 820, 389);  // "lower"
  if (!WaitFor(15000, [&] { return BubbleShown(s, 740, 630, 240, 50); }))
    return void(s.failure = "no \"No\" / \"try again\" after \"lower\"");
  Shot(s, "ear_training_no");
  if (!WaitFor(8000, [&] { return !BubbleShown(s, 740, 630, 240, 50); }))
    return void(s.failure = "the ear-training question did not come back");
  Pause(800);
  ClickAt(s, 820, 469);  // "higher"
  if (!WaitFor(15000, [&] { return Pixels(s, 777, 863, 462, 476, Green) > 10; }))
    return void(s.failure = "\"higher\" was not judged right");
  // The "Okay" lasts about a second and the pixel reads are slow: the green
  // answer, which stays through the listening tips, is what is checked.
  Shot(s, "ear_training_right");

  // Topic 14: the fifth, a wrong major third, the fourth and the major second.
  PageOn(s);
  Pause(300);
  for (int y : {372, 303, 326, 257}) {
    ClickAt(s, 827, y);
    Pause(500);
  }
  Shot(s, "least_deviations");
  // The closing narration has the navigation box and the table with the three answers red.
  if (!WaitFor(15000, [&] {
        return Pixels(s, 620, 720, 72, 86, NavigationGreen) > 3 && Pixels(s, 95, 760, 250, 260, Red) > 5;
      }))
    return void(s.failure = "the least deviations did not lead on to the closing narration");
  Pause(3000);
  Shot(s, "perfect_intervals");
  ClickAt(s, 834, 37);  // Quit
  if (!testsupport::WaitForTrace(pid, "8 -> 6\n", 10000, false))
    return void(s.failure = "Quit did not return to the lesson menu");
  Pause(800);
  Shot(s, "back_in_menu");
  testsupport::RequestWindowClose(s.window.id, s.display);
}

class IntroLateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllScreens();
    ASSERT_TRUE(testsupport::CopyBuiltData(dir_.path())) << "the data folder is not built (build/data)";
    ASSERT_FALSE(display_.Name().empty()) << "Xvfb could not be started";
    DataFolder = dir_ / "Quarvelt/Sonoptra/";
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Lena");
    ASSERT_GT(id_, 0);
    SetUserLesson(id_, 1);
    SetSkipIntroFlag(1, id_, true);
  }

  testsupport::TempDir dir_;
  testsupport::PrivateDisplay display_;
  int32_t id_ = 0;
};

TEST_F(IntroLateProgram, AnswersTheLaterQuestionsWrongAndRightAndQuitKeepsTheLesson) {
  Session session{display_.Name(), "", {}, FindUserIndex(id_)};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir_.path(), display_.Name(), 200000,
      [&](int pid) {
        LessonSteps(pid, session);
        return session.failure;
      },
      session.failure, {{"SONOPTRA_SEED", "7"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 1);  // Quit does not count the lesson as done
}

}  // namespace
