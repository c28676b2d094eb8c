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

#include "app/screen_table.h"
#include "lessons/intro/intro_rules.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

using testsupport::kProgramStepMs;

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
};

void Shot(const Session& s, const std::string& name) {
  const std::string dir = std::string(SONOPTRA_BUILD_DIR) + "/intro_late_program";
  std::filesystem::create_directories(dir);
  s.SavePicture(dir + "/" + name + ".png");
}

// Pixels of a box (y upwards) that pass the test, every fourth pixel looked at.
int Pixels(const Session& s, int x1, int x2, int y1Up, int y2Up, const std::function<bool(int, int, int)>& test) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1Up, y2Up, 4, test);
}
bool White(int r, int g, int b) { return r > 245 && g > 245 && b > 245; }
bool Dark(int r, int g, int b) { return r < 160 && g < 160 && b < 160; }
bool Yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 100; }
bool Green(int r, int g, int b) { return r < 60 && g > 100 && g < 170 && b < 60; }
bool NavigationGreen(int r, int g, int b) { return r < 90 && g > 90 && b < 90; }
bool Red(int r, int g, int b) { return r > 180 && g < 120 && b < 120; }
bool IdleButton(int r, int g, int b) { return r > 130 && r < 175 && g > 185 && g < 225 && b > 105 && b < 150; }

// Topic t's progress line in the trace.
std::string TopicLine(int topic) { return std::string("progress ") + IntroProgressName(topic + 1) + "\n"; }
bool TopicSince(const Session& s, int topic, std::size_t mark) {
  return s.TraceSince(TopicLine(topic), mark);
}
bool TopicSeenSince(const Session& s, int topic, std::size_t mark) {
  return testsupport::TraceSoFar(s.pid).find(TopicLine(topic), mark) != std::string::npos;
}

// One topic on: a click on the next-page button, once, and its topic begun.
bool NextPage(const Session& s, int topic) {
  const std::size_t mark = s.TraceMark();
  s.Click(995, 59);
  return TopicSince(s, topic, mark);
}

// An answer clicked once; true when the question's feedback topic has begun.
bool AnswerTo(const Session& s, int x, int yUp, int feedbackTopic, std::size_t& mark) {
  mark = s.TraceMark();
  s.Click(x, yUp);
  mark = s.TraceAfter(TopicLine(feedbackTopic), mark);
  return mark != std::string::npos;
}

// The preparation's white page over the lesson.
bool PreparationPageShown(const Session& s) { return Pixels(s, 400, 460, 400, 420, White) > 50; }

// The fret question's five answer buttons (their first one idle).
bool FretRowShown(const Session& s) { return Pixels(s, 94, 176, 128, 140, IdleButton) > 20; }

// A fixed speech bubble: a white box from (x, y) of the given size.
// Its text covers much of a small bubble's middle, so the whole box counts:
// more than half of it white.
bool BubbleShown(const Session& s, int x, int y, int w, int h) {
  const int looked = ((w - 4) / 4 + 1) * ((h - 4) / 4 + 1);
  return 2 * Pixels(s, x + 2, x + w - 2, y + 2, y + h - 2, White) > looked;
}

// The title line beyond x 300: only the longer titles reach there
// ("Introduction: Introducing the chromatic scale", not "Answer: How many unused frets").
bool LongTitleShown(const Session& s) {
  return testsupport::CountWindowPixels(s.display, s.window.id, 300, 420, 700, 714, 1, Dark) > 60;
}

// The B major steps on the moved-up ladder: a found step shows its red string with the arrow.
bool StepMarked(const Session& s, int yUp) { return Pixels(s, 790, 834, yUp - 4, yUp + 8, Red) > 3; }

// A row of the intonation table: red once found, green while its interval sounds.
bool RowShown(const Session& s, int row, bool (*colour)(int, int, int)) {
  const int y = 204 + 23 * (row - 1);
  return Pixels(s, 95, 400, y, y + 12, colour) > 5;
}

void LessonSteps(Session& s) {
  if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return void(s.failure = "no lesson menu");
  s.Click(160, 577);  // lesson 1: the loader starts it
  if (!s.TraceSince("-> 8\n")) return void(s.failure = "the lesson did not start");
  if (!s.WaitFor([&] { return PreparationPageShown(s); })) return void(s.failure = "no preparation page");
  // The page buttons do nothing while the lesson prepares: topic 1 has to run first.
  if (!TopicSince(s, 1, 0)) return void(s.failure = "the preparation did not end");
  Shot(s, "topic_1");
  for (int topic = 2; topic <= 8; ++topic) {
    if (!NextPage(s, topic)) return void(s.failure = "NextPage did not lead to topic " + std::to_string(topic));
    Shot(s, "topic_" + std::to_string(topic));
  }
  // The fret question loads its pictures at once before it shows its buttons.
  if (!s.WaitFor([&] { return FretRowShown(s); })) return void(s.failure = "the fret question did not come");
  Shot(s, "fret_question");

  // Topic 8: three frets is wrong, five is right.
  std::size_t judged = 0;
  if (!AnswerTo(s, 375, 134, 9, judged)) return void(s.failure = "the answer 3 was not taken");  // "    3"
  if (!s.WaitFor([&] { return Pixels(s, 332, 418, 127, 141, Yellow) > 10; }))
    return void(s.failure = "the answer 3 was not marked");
  bool no = false;
  s.WaitFor([&] {
    if (!no && BubbleShown(s, 740, 620, 360, 70)) {
      no = true;
      Shot(s, "fret_no");
    }
    return TopicSeenSince(s, 8, judged);
  });
  if (!no) return void(s.failure = "no \"No.\" after 3 frets");
  if (!TopicSeenSince(s, 8, judged)) return void(s.failure = "the fret question did not come back");
  if (!s.WaitFor([&] { return FretRowShown(s); })) return void(s.failure = "the fret buttons did not come back");
  if (!AnswerTo(s, 615, 134, 9, judged)) return void(s.failure = "the answer 5 was not taken");  // "    5"
  // Judged right, the lecture goes on to the chromatic scale; a wrong answer
  // would bring the question back.
  if (!s.WaitFor([&] { return LongTitleShown(s) || TopicSeenSince(s, 8, judged); }) || TopicSeenSince(s, 8, judged))
    return void(s.failure = "five frets were not judged right");
  Shot(s, "fret_right");
  if (FretRowShown(s)) return void(s.failure = "the fret buttons stayed after five frets");

  // Topic 10: a wrong step, then the B major triad's three steps, each seen marked.
  if (!NextPage(s, 10)) return void(s.failure = "NextPage did not lead to the B major steps");
  s.Click(810, 262);
  for (int y : {230, 347, 442}) {
    s.Click(810, y);
    if (!s.WaitFor([&] { return StepMarked(s, y - 3) || TopicSeenSince(s, 11, 0); }))
      return void(s.failure = "the step at " + std::to_string(y) + " was not marked");
  }
  Shot(s, "bmajor_steps");
  // "Good" once the feedback's second has passed.
  if (!TopicSince(s, 11, 0)) return void(s.failure = "the B major steps did not lead on");
  if (!s.WaitFor([&] { return Pixels(s, 505, 544, 520, 540, White) > 15; }))
    return void(s.failure = "the B major triad was not answered with \"Good\"");
  Shot(s, "bmajor_good");

  // Topic 12: "lower" is wrong, "higher" is right.
  if (!NextPage(s, 12)) return void(s.failure = "NextPage did not lead to the ear-training question");
  Shot(s, "ear_training");
  if (!AnswerTo(s, 820, 389, 13, judged)) return void(s.failure = "\"lower\" was not taken");  // "lower"
  bool nope = false;
  s.WaitFor([&] {
    if (!nope && BubbleShown(s, 860, 530, 240, 50)) {
      nope = true;
      Shot(s, "ear_training_no");
    }
    return TopicSeenSince(s, 12, judged);
  });
  if (!nope) return void(s.failure = "no \"No\" / \"try again\" after \"lower\"");
  if (!TopicSeenSince(s, 12, judged)) return void(s.failure = "the ear-training question did not come back");
  if (!AnswerTo(s, 820, 469, 13, judged)) return void(s.failure = "\"higher\" was not taken");  // "higher"
  // The green answer stays through the listening tips.
  if (!s.WaitFor([&] { return Pixels(s, 777, 863, 462, 476, Green) > 10 || TopicSeenSince(s, 12, judged); }) ||
      TopicSeenSince(s, 12, judged))
    return void(s.failure = "\"higher\" was not judged right");
  Shot(s, "ear_training_right");

  // Topic 14: the fifth, a wrong major third, the fourth and the major second;
  // each click is seen in the table (found rows red, the sounding one green).
  if (!NextPage(s, 14)) return void(s.failure = "NextPage did not lead to the least deviations");
  struct Click {
    int y, row;
    bool found;
  };
  for (const Click c : {Click{372, 8, true}, Click{303, 5, false}, Click{326, 6, true}, Click{257, 3, true}}) {
    s.Click(827, c.y);
    if (!s.WaitFor([&] { return RowShown(s, c.row, c.found ? Red : Green) || TopicSeenSince(s, 15, 0); }))
      return void(s.failure = "the interval at " + std::to_string(c.y) + " was not taken");
    if (!c.found) Shot(s, "least_deviations_sounding");
  }
  Shot(s, "least_deviations");
  if (!TopicSince(s, 15, 0)) return void(s.failure = "the least deviations did not lead on to the closing narration");
  // The closing narration has the navigation box and the table with the three answers red.
  if (!s.WaitFor([&] {
        return Pixels(s, 620, 720, 72, 86, NavigationGreen) > 3 && Pixels(s, 95, 760, 250, 260, Red) > 5;
      }))
    return void(s.failure = "the closing narration does not show the three answers");
  Shot(s, "perfect_intervals");
  const std::size_t mark = s.TraceMark();
  s.Click(834, 37);  // Quit
  if (!s.TraceSince("8 -> 6\n", mark))
    return void(s.failure = "Quit did not return to the lesson menu");
  Shot(s, "back_in_menu");
  s.Close();
}

class IntroLateProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterAllScreens();
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Lena");
    ASSERT_GT(id_, 0);
    SetUserLesson(id_, 1);
    SetSkipIntroFlag(1, id_, true);
  }

  int32_t id_ = 0;
};

TEST_F(IntroLateProgram, AnswersTheLaterQuestionsWrongAndRightAndQuitKeepsTheLesson) {
  Session session{{}, FindUserIndex(id_)};
  const testsupport::ProcessResult r = Run(session, 60000, [&] { LessonSteps(session); }, {{"SONOPTRA_SEED", "7"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 1);  // Quit does not count the lesson as done
}

}  // namespace
