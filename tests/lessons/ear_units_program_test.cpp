// End to end with the real program on a display of its own: one learner
// takes the left-or-right, how-many-notes, note-in-chord and which-note
// lessons one after the other from the lesson menu, answers two questions of
// each by clicking through the window system, one right and one wrong,
// and leaves each lesson's result screen for the next. The learner reads
// from the feedback which answer was correct (its button turns green), as a
// learner would; the score file then holds each lesson's points.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

struct AnswerButton {
  int x1, y1;  // the button's left and bottom edges (window pixels, y upwards); 90 wide, 18 high
};

struct LessonRun {
  int lesson;
  int state;
  const char* folder;
  const char* course;               // ExerciseParts.txt: two questions
  bool nextPage;                    // the lesson lies on the menu's second page
  int rowY;                         // a point inside the lesson's menu row
  std::vector<AnswerButton> buttons;
  std::vector<int> answers;         // index into buttons, per question
};

// The questions are drawn by the program's generator from a fixed seed; the
// answers below then give each lesson right and wrong ones, which the test
// checks from what the feedback shows.
const LessonRun kRuns[] = {
    {5, 17, "Lesson2", "LeftOrRight\n1\n0;1;f;27-39;c;27;n.\n", false, 489, {{775, 409}, {895, 409}}, {0, 1}},
    {6, 18, "Lesson3", "HowManyNotes\n1\n0;1;f;27-36;a;27;n.\n", false, 467,
     {{775, 409}, {775, 386}, {775, 363}, {775, 340}, {775, 317}}, {4, 3}},
    {7, 19, "Lesson4", "NoteInChord\n1\n0;1;f;27-36;a;27;n.\n", false, 447, {{775, 209}, {775, 186}}, {0, 1}},
    {9, 21, "Lesson6", "WhichNote\n1\n0;1;f;27-36;a;27;n.\n", true, 577, {{775, 423}, {775, 400}, {775, 377}},
     {0, 0}},
};

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  int rights[4] = {0, 0, 0, 0};
  int wrongs[4] = {0, 0, 0, 0};
  std::string shown[4];  // the correct answers the feedback showed, for the report
};

using testsupport::kProgramStepMs;

// An answer button drawn as the correct answer (filled green), read right of its caption.
bool Green(const Session& s, const AnswerButton& b) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, b.x1 + 80, 775 - (b.y1 + 3));
  const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), bl = static_cast<int>(p & 0xff);
  return g > 120 && r < 100 && bl < 100;
}

int GreenButton(const Session& s, const LessonRun& run) {
  for (std::size_t i = 0; i < run.buttons.size(); ++i)
    if (Green(s, run.buttons[i])) return static_cast<int>(i);
  return -1;
}

// The menu's lesson captions (their dark text), to see the page change.
int MenuCaptionPixels(const Session& s) {
  return testsupport::CountWindowPixels(s.display, s.window.id, 35, 280, 420, 585, 2,
                                        [](int r, int g, int b) { return r < 90 && g < 90 && b < 90; });
}

void RunLesson(Session& s, std::size_t index) {
  const LessonRun& run = kRuns[index];
  if (run.nextPage) {
    const int before = MenuCaptionPixels(s);
    s.Click(230, 363);  // NextPage
    if (!s.WaitFor([&] { return MenuCaptionPixels(s) != before; }))
      return void(s.failure = "the menu's next page did not come");
  }
  std::size_t mark = s.TraceMark();
  s.Click(160, run.rowY);
  if (!s.TraceSince("11 -> " + std::to_string(run.state) + "\n", mark))
    return void(s.failure = "lesson " + std::to_string(run.lesson) + " did not start");
  for (std::size_t q = 0; q < run.answers.size(); ++q) {
    const std::string question = "lesson " + std::to_string(run.lesson) + " question " + std::to_string(q);
    // Each answer is given once the question is asked, and its feedback shows the correct answer.
    if (!s.TraceSince("progress GetExerciseAnswer\n", mark)) return void(s.failure = question + " was not asked");
    mark = s.TraceMark();
    const AnswerButton& given = run.buttons[run.answers[q]];
    s.Click(given.x1 + 45, given.y1 + 9);
    int correct = -1;
    if (!s.TraceSince("progress ExerciseFeedback\n", mark) ||
        !s.WaitFor([&] { return (correct = GreenButton(s, run)) >= 0; }))
      return void(s.failure = question + " showed no correct answer");
    (correct == run.answers[q] ? s.rights : s.wrongs)[index] += 1;
    s.shown[index] += std::to_string(correct) + " ";
  }
  if (!s.TraceSince(std::to_string(run.state) + " -> 135\n", mark))
    return void(s.failure = "lesson " + std::to_string(run.lesson) + " reached no result screen");
}

void Steps(Session& s) {
  if (!s.TraceSince("-> 3\n", 0)) return void(s.failure = "no user selection");
  std::size_t mark = s.TraceMark();
  s.Click(260, 577 - 22 * s.learnerRow);
  for (std::size_t i = 0; i < std::size(kRuns); ++i) {
    if (!s.TraceSince("-> 6\n", mark)) return void(s.failure = "no lesson menu before run " + std::to_string(i));
    RunLesson(s, i);
    if (!s.failure.empty()) return;
    if (i + 1 < std::size(kRuns)) {
      mark = s.TraceMark();
      s.Click(770, 217);  // ChangeLesson
    }
  }
  s.Close();
}

class EarUnitsProgram : public testsupport::ProgramTest {};

TEST_F(EarUnitsProgram, ALearnerRunsFourLessonsToTheirResultScreens) {
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Lena");
  ASSERT_GT(id, 0);
  SetUserTessitura(id, 2);
  SetUserLesson(id, 5);
  for (const LessonRun& run : kRuns) {
    SetSkipIntroFlag(run.lesson, id, true);
    testsupport::WriteFile(DataFolder + run.folder + "/ExerciseParts.txt", run.course);
  }

  Session session{{}, FindUserIndex(id), {0, 0, 0, 0}, {0, 0, 0, 0}, {}};
  const testsupport::ProcessResult r = Run(session, 60000, [&] { Steps(session); }, {{"SONOPTRA_SEED", "2024"}});
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  ReadUsersFile();
  ReadScoreFile();
  for (std::size_t i = 0; i < std::size(kRuns); ++i) {
    const int lesson = kRuns[i].lesson;
    EXPECT_EQ(session.rights[i], 1) << "lesson " << lesson << ", correct answers shown: " << session.shown[i];
    EXPECT_EQ(session.wrongs[i], 1) << "lesson " << lesson << ", correct answers shown: " << session.shown[i];
    EXPECT_EQ(GetUserScore(lesson, id), 20 * session.rights[i]) << "lesson " << lesson;
  }
  EXPECT_EQ(testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt"), "");
}

}  // namespace
