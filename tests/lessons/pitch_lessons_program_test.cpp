// End to end with the real program on a display of its own: a learner runs
// lesson 10 (ear training, 50 cents) and lesson 28 (match the note) to the
// exercise result screen, and the score file holds the points of the answers.
//
// The questions are random, so each lesson runs twice with the same seed:
// the first run looks (which answer the feedback marks green; where the
// feedback draws the target's string), the second answers some questions
// right and some wrong on purpose. The first run also takes the screenshots
// of every view into build/screenshots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
constexpr const char* kSeed = "4242";
constexpr int kQuestions = 3;

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  bool look = false;          // the first run: look and take pictures
  std::vector<int> seen;      // per question: the green answer, or the target's offset
  std::vector<int> plan;      // the second run: what to answer
};

using testsupport::kProgramStepMs;

unsigned long Pixel(const Session& s, int x, int yUp) {
  return testsupport::WindowPixel(s.display, s.window.id, x, 774 - yUp);
}

enum class Fill { Plain, Yellow, Green };

Fill FillAt(const Session& s, int x, int yUp) {
  const unsigned long p = Pixel(s, x, yUp);
  const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
  if (g > 120 && r < 100 && b < 100) return Fill::Green;
  if (r > 190 && g > 190 && b < 160) return Fill::Yellow;
  return Fill::Plain;
}

bool WaitUntil(const Session& s, const std::function<bool()>& done) {
  return s.WaitFor(done);
}
bool ProgressSince(const Session& s, const std::string& name, std::size_t mark) {
  return s.TraceSince("progress " + name + "\n", mark);
}

// Frequence clicked once the question is asked, and the picture with the
// plates for the written frequencies shown.
bool ShowFrequencies(const Session& s) {
  s.Click(596, 154);
  return WaitUntil(s, [&] { return Pixel(s, 220, 440) >= 0xfc0000 && (Pixel(s, 220, 440) & 0xff) > 225; });
}

void Screenshot(const Session& s, const std::string& name) {
  const std::string folder = std::string(SONOPTRA_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  s.SavePicture(folder + "/" + name);
}

// Grey text in a box (window pixels, y upwards): a feedback's answer view shows its words there.
bool TextShown(const Session& s, int x1, int x2, int y1Up, int y2Up) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1Up, y2Up, 1, [](int r, int g, int b) {
           return r < 160 && g < 160 && b < 160 && std::abs(r - b) < 30;
         }) > 20;
}

// From the user selection through the lesson menu into the lesson's screen.
bool EnterLesson(Session& s, int rowY, const std::string& state) {
  if (!s.TraceSince("-> 3\n")) return s.failure = "no user selection", false;
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return s.failure = "no lesson menu", false;
  s.Click(160, rowY + 9);
  if (!s.TraceSince("-> " + state + "\n"))
    return s.failure = "the lesson did not start", false;
  return true;
}

void Leave(Session& s, const std::string& state, std::size_t mark) {
  if (!s.TraceSince(state + " -> 135\n", mark))
    return void(s.failure = "no exercise result screen");
  s.Close();
}

// The feedback's answer view (its words in a box) has come and gone: the final view shows.
bool PastAnswerView(const Session& s, int x1, int x2, int y1Up, int y2Up) {
  return WaitUntil(s, [&] { return TextShown(s, x1, x2, y1Up, y2Up); }) &&
         WaitUntil(s, [&] { return !TextShown(s, x1, x2, y1Up, y2Up); });
}

// --- lesson 10 ----------------------------------------------------------------------

// The answer buttons by answer (1 lower, 2 same, 3 higher); fills read right of the caption.
constexpr int kAnswerY1[4] = {0, 380, 420, 460};

int GreenAnswer(const Session& s) {
  for (int a = 1; a <= 3; ++a)
    if (FillAt(s, 855, kAnswerY1[a] + 3) == Fill::Green) return a;
  return 0;
}

void EarTrainingSteps(Session& s) {
  if (!EnterLesson(s, 546, "22")) return;
  if (s.look) Screenshot(s, "ear-training-loading.png");
  std::size_t mark = 0;
  for (int q = 0; q < kQuestions; ++q) {
    // The question is built and first played before it is asked.
    if (!ProgressSince(s, "GetExerciseAnswer", mark))
      return void(s.failure = "question " + std::to_string(q) + " did not start");
    mark = s.TraceMark();
    if (s.look && q == 0) {
      // Frequence: the question is worth 1 point now.
      if (!ShowFrequencies(s)) return void(s.failure = "the frequencies were not shown");
      Screenshot(s, "ear-training-question-frequencies.png");
    } else if (s.look && q == 1) {
      Screenshot(s, "ear-training-question.png");  // the first tone sounds as the question is asked
    }
    const int answer = s.look ? 2 : s.plan[q];
    s.Click(820, kAnswerY1[answer] + 9);
    int correct = 0;
    if (!ProgressSince(s, "ExerciseFeedback", mark) || !WaitUntil(s, [&] { return (correct = GreenAnswer(s)) != 0; }))
      return void(s.failure = "question " + std::to_string(q) + " got no feedback");
    if (FillAt(s, 855, kAnswerY1[answer] + 3) == Fill::Plain)
      return void(s.failure = "the given answer is not marked in question " + std::to_string(q));
    s.seen.push_back(correct);
    if (s.look && q == 0) Screenshot(s, "ear-training-answer.png");
  }
  if (s.look) {
    // The final view after the last question's "Correct Answer:".
    if (!PastAnswerView(s, 770, 900, 338, 352)) return void(s.failure = "no final view");
    Screenshot(s, "ear-training-final.png");
  }
  Leave(s, "22", mark);
}

// --- lesson 28 ----------------------------------------------------------------------

Fill CheckFill(const Session& s) { return FillAt(s, 885, 223); }

// A string the program draws (red when still, green when sounding) within 3 pixels of yUp.
bool StringNear(const Session& s, int x, int yUp) {
  for (int y = yUp - 3; y <= yUp + 3; ++y) {
    const unsigned long p = Pixel(s, x, y);
    const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff);
    if ((r > 200 && r - g > 60) || (g > 200 && g - r > 60)) return true;
  }
  return false;
}

// The target's string as the feedback draws it (x 243..324, still and red):
// its height above the note's 427, or a value beyond the slider when not found.
int TargetOffset(const Session& s) {
  const std::vector<unsigned long> column = testsupport::WindowColumn(s.display, s.window.id, 283, 774 - 610, 774 - 250);
  std::vector<int> rows;
  for (std::size_t i = 0; i < column.size(); ++i) {
    const int r = static_cast<int>(column[i] >> 16), g = static_cast<int>((column[i] >> 8) & 0xff);
    if (r > 200 && r - g > 60) rows.push_back(610 - static_cast<int>(i));
  }
  if (rows.empty()) return 999;
  double sum = 0;
  for (int y : rows) sum += y;
  return static_cast<int>(std::lround(sum / rows.size())) - 427;
}

void MatchNoteSteps(Session& s) {
  if (!EnterLesson(s, 502, "40")) return;
  std::size_t mark = 0;
  for (int q = 0; q < kQuestions; ++q) {
    if (!ProgressSince(s, "GetExerciseAnswer", mark))
      return void(s.failure = "question " + std::to_string(q) + " did not start");
    mark = s.TraceMark();
    if (s.look && q == 0) {
      if (!ShowFrequencies(s)) return void(s.failure = "the frequencies were not shown");
      Screenshot(s, "match-note-question-frequencies.png");
    } else if (s.look && q == 1) {
      s.Click(782, 427 + 60);  // the learner's tone 37 cents up: its string moves with it
      if (!WaitUntil(s, [&] { return StringNear(s, 670, 427 + 60); }))
        return void(s.failure = "the slider did not move in question " + std::to_string(q));
      Screenshot(s, "match-note-question.png");
    } else if (!s.look) {
      // Right: the knob on the target's place; wrong: as far from it as the slider reaches.
      const int target = s.plan[q];
      const int place = q == 1 ? (target > 0 ? 1 : 404) : 222 + target;
      s.Click(782, 205 + place);
      if (!WaitUntil(s, [&] { return StringNear(s, 670, 205 + place); }))
        return void(s.failure = "the slider did not move in question " + std::to_string(q));
    }
    s.Click(850, 229);
    if (!ProgressSince(s, "ExerciseFeedback", mark) || !WaitUntil(s, [&] { return CheckFill(s) != Fill::Plain; }))
      return void(s.failure = "question " + std::to_string(q) + " was not checked");
    // The feedback's still view: the target's string at its height.
    int offset = 999;
    WaitUntil(s, [&] { return (offset = TargetOffset(s)) >= -162 && offset <= 162; });
    if (offset < -162 || offset > 162) return void(s.failure = "no target string in question " + std::to_string(q));
    s.seen.push_back(offset);
    if (s.look && q == 0) {
      // The answer view with the learner's deviation.
      if (!WaitUntil(s, [&] { return TextShown(s, 806, 900, 472, 486); }))
        return void(s.failure = "no deviation shown in question 0");
      Screenshot(s, "match-note-answer.png");
    }
  }
  if (s.look) {
    // Past the answer view (frames 143..232) into the final view.
    if (!PastAnswerView(s, 806, 900, 472, 486)) return void(s.failure = "no final view");
    Screenshot(s, "match-note-final.png");
  }
  Leave(s, "40", mark);
}

// --- the runs -----------------------------------------------------------------------

struct LessonRun {
  std::string failure;
  int32_t score = -1;
  std::string debugLog;
};

// One run of a lesson for a fresh learner (a place at the lesson, its
// overview skipped) with three questions on A4.
LessonRun RunLesson(int32_t lesson, const std::string& folder, const std::string& state, Session& session,
              void (*steps)(Session&)) {
  LessonRun run;
  testsupport::TempDir dir;
  if (!testsupport::CopyBuiltData(dir.path())) return run.failure = "the data folder is not built", run;
  testsupport::PrivateDisplay display;
  if (display.Name().empty()) return run.failure = "Xvfb could not be started", run;
  DataFolder = dir / "Quarvelt/Sonoptra/";
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Tomas");
  SetUserTessitura(id, 3);
  SetUserLesson(id, lesson);
  SetSkipIntroFlag(lesson, id, true);
  testsupport::WriteFile(DataFolder + folder + "/ExerciseParts.txt", "EarTraining\n50\n0;2;f;36-36;a;36;n.\n");
  session.display = display.Name();
  session.learnerRow = FindUserIndex(id);
  const testsupport::ProcessResult r =
      testsupport::RunProgramWindow(session, dir.path(), 60000, [&] { steps(session); }, {{"SONOPTRA_SEED", kSeed}});
  run.failure = session.failure;
  if (run.failure.empty() && (r.timedOut || r.exitCode != 0)) run.failure = "the program ended badly: " + r.stderrText;
  if (run.failure.empty() && r.stderrText.find("11 -> " + state + "\n") == std::string::npos)
    run.failure = "not entered from the lesson loader: " + r.stderrText;
  ReadUsersFile();
  ReadScoreFile();
  run.score = GetUserScore(lesson, id);
  run.debugLog = testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt");
  return run;
}

TEST(PitchLessonsProgram, LessonTenRightAndWrongAnswersToTheResultScreen) {
  Session look;
  look.look = true;
  const LessonRun first = RunLesson(10, "Lesson7", "22", look, EarTrainingSteps);
  ASSERT_EQ(first.failure, "");
  ASSERT_EQ(look.seen.size(), static_cast<size_t>(kQuestions));
  // The first run answered "same" throughout; Frequence left its first question 1 point.
  int32_t expected = 0;
  for (int q = 0; q < kQuestions; ++q)
    if (look.seen[q] == 2) expected += q == 0 ? 1 : 24;
  EXPECT_EQ(first.score, expected);
  EXPECT_EQ(first.debugLog, "");

  // The same questions again: right, wrong, right.
  Session answer;
  for (int q = 0; q < kQuestions; ++q) answer.plan.push_back(q == 1 ? look.seen[q] % 3 + 1 : look.seen[q]);
  const LessonRun second = RunLesson(10, "Lesson7", "22", answer, EarTrainingSteps);
  ASSERT_EQ(second.failure, "");
  EXPECT_EQ(answer.seen, look.seen) << "the seed draws the same questions";
  EXPECT_EQ(second.score, 48);
  EXPECT_EQ(second.debugLog, "");
}

TEST(PitchLessonsProgram, LessonTwentyEightMatchedAndMissedNotesToTheResultScreen) {
  Session look;
  look.look = true;
  const LessonRun first = RunLesson(28, "Lesson25", "40", look, MatchNoteSteps);
  ASSERT_EQ(first.failure, "");
  ASSERT_EQ(look.seen.size(), static_cast<size_t>(kQuestions));
  EXPECT_GE(first.score, 0);

  // Matched exactly (three times 24), missed by more than a semitone (nothing), matched again.
  Session answer;
  answer.plan = look.seen;
  const LessonRun second = RunLesson(28, "Lesson25", "40", answer, MatchNoteSteps);
  ASSERT_EQ(second.failure, "");
  EXPECT_EQ(answer.seen, look.seen) << "the seed draws the same targets";
  EXPECT_EQ(second.score, 144);
  EXPECT_EQ(second.debugLog, "");
}

}  // namespace
