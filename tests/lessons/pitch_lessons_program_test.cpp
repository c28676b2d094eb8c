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

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr const char* kSeed = "4242";
constexpr int kQuestions = 3;

struct Session {
  std::string display;
  std::string failure;
  testsupport::WindowInfo window;
  int learnerRow = 0;
  bool look = false;          // the first run: look and take pictures
  std::vector<int> seen;      // per question: the green answer, or the target's offset
  std::vector<int> plan;      // the second run: what to answer
};

bool ClickAt(const Session& s, int x, int yUp) { return testsupport::ClickAt(s.display, s.window.id, x, yUp); }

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

template <typename F>
bool WaitUntil(F done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Frequence, clicked until the picture with the plates for the written
// frequencies shows (a click before the question is ready hits nothing).
bool ShowFrequencies(const Session& s) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    ClickAt(s, 596, 154);
    if (WaitUntil([&] { return Pixel(s, 220, 440) >= 0xfc0000 && (Pixel(s, 220, 440) & 0xff) > 225; }, 800)) return true;
  }
  return false;
}

void Screenshot(const Session& s, const std::string& name) {
  const std::string folder = std::string(SONOPTRA_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  testsupport::SaveXWindowPng(s.display, s.window.id, folder + "/" + name);
}

// From the user selection through the lesson menu into the lesson's screen.
bool EnterLesson(int pid, Session& s, int rowY, const std::string& state) {
  s.window = testsupport::WaitForWindow("sonoptra", 20000, 0, s.display);
  if (s.window.id == 0) return s.failure = "no window", false;
  if (!testsupport::WaitForTrace(pid, "-> 3\n", 90000, false)) return s.failure = "no user selection", false;
  Sleep(500);
  ClickAt(s, 260, 577 - 22 * s.learnerRow);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", 10000, false)) return s.failure = "no lesson menu", false;
  Sleep(500);
  ClickAt(s, 160, rowY + 9);
  if (!testsupport::WaitForTrace(pid, "-> " + state + "\n", 30000, false))
    return s.failure = "the lesson did not start", false;
  return true;
}

void Leave(int pid, Session& s, const std::string& state) {
  if (!testsupport::WaitForTrace(pid, state + " -> 135\n", 30000, false))
    return void(s.failure = "no exercise result screen");
  Sleep(2500);
  testsupport::RequestWindowClose(s.window.id, s.display);
}

// --- lesson 10 ----------------------------------------------------------------------

// The answer buttons by answer (1 lower, 2 same, 3 higher); fills read right of the caption.
constexpr int kAnswerY1[4] = {0, 380, 420, 460};

int GreenAnswer(const Session& s) {
  for (int a = 1; a <= 3; ++a)
    if (FillAt(s, 855, kAnswerY1[a] + 3) == Fill::Green) return a;
  return 0;
}

void EarTrainingSteps(int pid, Session& s) {
  if (!EnterLesson(pid, s, 546, "22")) return;
  if (s.look) {
    Sleep(150);
    Screenshot(s, "ear-training-loading.png");
  }
  for (int q = 0; q < kQuestions; ++q) {
    if (!WaitUntil([&] { return GreenAnswer(s) == 0; }, 20000))
      return void(s.failure = "question " + std::to_string(q) + " did not start");
    Sleep(2000);  // the question is built and first played (30 frames)
    if (s.look && q == 0) {
      // Frequence: the question is worth 1 point now.
      if (!ShowFrequencies(s)) return void(s.failure = "the frequencies were not shown");
      Sleep(300);
      Screenshot(s, "ear-training-question-frequencies.png");
    } else if (s.look && q == 1) {
      Sleep(1500);  // the first tone sounds: its string vibrates
      Screenshot(s, "ear-training-question.png");
    }
    const int answer = s.look ? 2 : s.plan[q];
    int correct = 0;
    for (int attempt = 0; attempt < 6 && correct == 0; ++attempt) {
      ClickAt(s, 820, kAnswerY1[answer] + 9);
      WaitUntil([&] { return (correct = GreenAnswer(s)) != 0; }, 12000);
    }
    if (correct == 0) return void(s.failure = "question " + std::to_string(q) + " got no feedback");
    if (FillAt(s, 855, kAnswerY1[answer] + 3) == Fill::Plain)
      return void(s.failure = "the given answer is not marked in question " + std::to_string(q));
    s.seen.push_back(correct);
    if (s.look && q == 0) {
      Sleep(400);
      Screenshot(s, "ear-training-answer.png");
    }
  }
  if (s.look) {
    Sleep(4500);  // the final view after the last question
    Screenshot(s, "ear-training-final.png");
  }
  Leave(pid, s, "22");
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
  std::vector<int> rows;
  for (int y = 250; y <= 610; ++y) {
    const unsigned long p = Pixel(s, 283, y);
    const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff);
    if (r > 200 && r - g > 60) rows.push_back(y);
  }
  if (rows.empty()) return 999;
  double sum = 0;
  for (int y : rows) sum += y;
  return static_cast<int>(std::lround(sum / rows.size())) - 427;
}

void MatchNoteSteps(int pid, Session& s) {
  if (!EnterLesson(pid, s, 502, "40")) return;
  for (int q = 0; q < kQuestions; ++q) {
    if (!WaitUntil([&] { return CheckFill(s) == Fill::Plain; }, 20000))
      return void(s.failure = "question " + std::to_string(q) + " did not start");
    Sleep(2000);
    if (s.look && q == 0) {
      if (!ShowFrequencies(s)) return void(s.failure = "the frequencies were not shown");
      Sleep(300);
      Screenshot(s, "match-note-question-frequencies.png");
    } else if (s.look && q == 1) {
      ClickAt(s, 782, 427 + 60);  // the learner's tone 37 cents up: its string moves with it
      Sleep(900);
      Screenshot(s, "match-note-question.png");
    } else if (!s.look) {
      // Right: the knob on the target's place; wrong: as far from it as the slider reaches.
      const int target = s.plan[q];
      const int place = q == 1 ? (target > 0 ? 1 : 404) : 222 + target;
      // Clicks before the question is ready hit nothing: click until the
      // learner's string stands at the knob's height.
      bool moved = false;
      for (int attempt = 0; attempt < 8 && !moved; ++attempt) {
        ClickAt(s, 782, 205 + place);
        moved = WaitUntil([&] { return StringNear(s, 670, 205 + place); }, 800);
      }
      if (!moved) return void(s.failure = "the slider did not move in question " + std::to_string(q));
    }
    bool checked = false;
    for (int attempt = 0; attempt < 6 && !checked; ++attempt) {
      ClickAt(s, 850, 229);
      checked = WaitUntil([&] { return CheckFill(s) != Fill::Plain; }, 6000);
    }
    if (!checked) return void(s.failure = "question " + std::to_string(q) + " was not checked");
    Sleep(700);  // the feedback's still view: the target's string at its height
    const int offset = TargetOffset(s);
    if (offset < -162 || offset > 162) return void(s.failure = "no target string in question " + std::to_string(q));
    s.seen.push_back(offset);
    if (s.look && q == 0) {
      Sleep(2500);
      Screenshot(s, "match-note-answer.png");
    }
  }
  if (s.look) {
    Sleep(5800);  // past the answer view (frames 143..232) into the final view
    Screenshot(s, "match-note-final.png");
  }
  Leave(pid, s, "40");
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
              void (*steps)(int, Session&)) {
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
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir.path(), display.Name(), 150000,
      [&](int pid) {
        steps(pid, session);
        return session.failure;
      },
      session.failure, {{"SONOPTRA_SEED", kSeed}});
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
