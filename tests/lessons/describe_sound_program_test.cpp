// End to end with the real program on a display of its own: a learner opens
// lesson 29 from the lesson menu and describes five sounds through the
// window system. The course's chords are all C major on C3 in root position;
// the learner describes every sound as that triad, so a triad question is
// wholly right, a seventh chord partly right (all but the kind), and the
// first description, given in first inversion on C2, is refused by the check
// before it is mended. The verdict of each question is read from the answer
// lists' colours, and the score file must hold 20 points per green list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

struct Rect {
  int x1, x2, y1, y2;
  int items = 0;  // a list's items (the chord qualities for the quality list)
};
// The answer lists (window pixels, y upwards) and Check Answer.
constexpr Rect kSoundKind{700, 890, 469, 487, 5};
constexpr Rect kNoteName{700, 890, 423, 441, 13};
constexpr Rect kOctave{700, 890, 377, 395, 6};
constexpr Rect kQuality{700, 890, 331, 349, 11};
constexpr Rect kInversion{700, 890, 285, 303, 5};
constexpr Rect kCheck{713, 853, 216, 234};
// The lists open beside their openers, in a column between the staff and
// the panel: the first row level with the opener, the others below it, the
// whole list lifted by whole rows to stay above y 217.
constexpr int kColumnX1 = 505;
constexpr int kColumnX2 = 690;
int ItemCentre(const Rect& opener, int item) {
  const int shortfall = 217 - (opener.y1 - 22 * (opener.items - 1));
  const int rows = shortfall > 0 ? (shortfall + 21) / 22 : 0;
  return (opener.y1 + opener.y2) / 2 - 22 * item + 22 * rows;
}
constexpr Rect kLists[5] = {kSoundKind, kNoteName, kOctave, kQuality, kInversion};
constexpr int kQuestions = 5;

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  int greens[kQuestions] = {};
};

using testsupport::kProgramStepMs;

bool Move(const Session& s, int x, int yUp) {
  return testsupport::Xdo(s.display, {"mousemove", "--window", std::to_string(s.window.id), std::to_string(x),
                                      std::to_string(775 - yUp)});
}

// An open list draws a row level with its opener in the column, in the rows' green.
bool ListOpenBeside(const Session& s, const Rect& opener) {
  const int y = (opener.y1 + opener.y2) / 2;
  return testsupport::CountWindowPixels(s.display, s.window.id, kColumnX1 + 60, kColumnX2 - 20, y - 4, y + 4, 1,
                                        [](int r, int g, int b) {
                                          return r > 120 && r < 185 && g > 185 && g < 225 && b > 100 && b < 160;
                                        }) > 40;
}

// A list opens on the press: the button is held until the list shows, as a
// hand waits for it, then let go; the item is clicked and the list closes
// with the choice taken.
bool Choose(const Session& s, const Rect& opener, int item) {
  const int x = (opener.x1 + opener.x2) / 2;
  Move(s, x, (opener.y1 + opener.y2) / 2);
  testsupport::Xdo(s.display, {"mousedown", "1"});
  const bool opened = s.WaitFor([&] { return ListOpenBeside(s, opener); });
  testsupport::Xdo(s.display, {"mouseup", "1"});
  if (!opened) return false;
  s.Click((kColumnX1 + kColumnX2) / 2, ItemCentre(opener, item));
  return s.WaitFor([&] { return !ListOpenBeside(s, opener); });
}

enum class Fill { Plain, Yellow, Green };

Fill FillOf(const Session& s, const Rect& r) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, r.x2 - 6, 775 - (r.y1 + 4));
  const int red = static_cast<int>(p >> 16), green = static_cast<int>((p >> 8) & 0xff), blue = static_cast<int>(p & 0xff);
  if (green > 100 && red < 80 && blue < 80) return Fill::Green;
  if (red > 200 && green > 200 && blue < 180) return Fill::Yellow;
  return Fill::Plain;
}

void Shot(const Session& s, const std::string& name) {
  testsupport::SaveXWindowPng(s.display, s.window.id,
                              std::string(SONOPTRA_BUILD_DIR) + "/describe_sound_program_" + name + ".png");
}

// Triad, C, octave "3", major, root position: the course's chord as a triad.
bool DescribeCMajorOnC3(const Session& s) {
  return Choose(s, kSoundKind, 2) && Choose(s, kNoteName, 0) && Choose(s, kOctave, 1) && Choose(s, kQuality, 2) &&
         Choose(s, kInversion, 1);
}

bool Answering(const Session& s, std::size_t mark) {
  return s.TraceSince("progress GetExerciseAnswer\n", mark);
}

// An alert in the hint bar ("Set the root note so ..."): the small mascot beside it shows a red "!".
bool AlertShown(const Session& s) {
  return testsupport::CountWindowPixels(s.display, s.window.id, 100, 125, 55, 95, 1,
                                        [](int r, int g, int b) { return r > 180 && g < 80 && b < 80; }) > 20;
}

void Steps(Session& s) {
  if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return void(s.failure = "no lesson menu");
  s.Click(160, 489);  // "Describe the sound", row 5 of page 4
  if (!s.TraceSince("-> 41\n"))
    return void(s.failure = "the lesson did not start");
  if (!Answering(s, 0)) return void(s.failure = "the first question was not asked");
  Shot(s, "answering");

  for (int q = 0; q < kQuestions; ++q) {
    if (q == 0) {
      // A major triad on C2 in first inversion would reach below C2: refused.
      if (!Choose(s, kSoundKind, 2) || !Choose(s, kNoteName, 0) || !Choose(s, kOctave, 0) ||
          !Choose(s, kQuality, 2) || !Choose(s, kInversion, 2))
        return void(s.failure = "a list did not take its choice");
      s.Click(780, 225);
      if (!s.WaitFor([&] { return AlertShown(s) || FillOf(s, kSoundKind) != Fill::Plain; }) ||
          FillOf(s, kSoundKind) != Fill::Plain)
        return void(s.failure = "the check let a chord below C2 through");
      Shot(s, "refused");
      s.Click(600, 600);  // dismisses the alert
      if (!s.WaitFor([&] { return !AlertShown(s); })) return void(s.failure = "the alert stayed");
      if (!Choose(s, kOctave, 1) || !Choose(s, kInversion, 1)) return void(s.failure = "a list did not take its choice");
    } else if (!DescribeCMajorOnC3(s)) {
      return void(s.failure = "question " + std::to_string(q) + ": a list did not take its choice");
    }
    const std::size_t checked = s.TraceMark();
    s.Click(780, 225);
    // The verdict: every list yellow, the right ones green; the colours stay
    // while the learner may rehear the chords.
    if (!s.TraceSince("progress letUserRehear\n", checked))
      return void(s.failure = "question " + std::to_string(q) + ": no feedback after Check Answer");
    for (const Rect& r : kLists) {
      const Fill f = FillOf(s, r);
      if (f == Fill::Plain) return void(s.failure = "question " + std::to_string(q) + ": a list without verdict");
      if (f == Fill::Green) ++s.greens[q];
    }
    if (s.greens[q] == 5) Shot(s, "wholly_right");
    if (s.greens[q] == 4) Shot(s, "partly_right");
    if (q + 1 < kQuestions && !Answering(s, checked))
      return void(s.failure = "question " + std::to_string(q + 1) + " did not start");
  }
  if (!s.TraceSince("41 -> 135\n"))
    return void(s.failure = "no exercise result screen");
  Shot(s, "result");
  s.Close();
}

class DescribeSoundProgram : public testsupport::ProgramTest {};

TEST_F(DescribeSoundProgram, ALearnerDescribesSoundsToTheResultScreen) {
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Mara");
  ASSERT_GT(id, 0);
  SetUserTessitura(id, 2);
  SetUserLesson(id, 29);
  SetSkipIntroFlag(29, id, true);
  // Five questions; every chord is C major on C3 in root position (medium voice: 26-27 becomes 14-15).
  testsupport::WriteFile(DataFolder + "Lesson26/ExerciseParts.txt", "SeventhChord\n1\n0;4;f;26-27;a;27;n.\n");

  // A fixed seed gives the same sounds in every run.
  setenv("SONOPTRA_SEED", "29", 1);
  Session session{{}, FindUserIndex(id), {}};
  const testsupport::ProcessResult r = Run(session, 60000, [&] { Steps(session); });
  unsetenv("SONOPTRA_SEED");
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  int total = 0;
  bool wholly = false, partly = false;
  for (int q = 0; q < kQuestions; ++q) {
    std::cout << "question " << q << ": " << session.greens[q] << " right items\n";
    total += 20 * session.greens[q];
    wholly = wholly || session.greens[q] == 5;
    partly = partly || session.greens[q] == 4;
  }
  EXPECT_TRUE(wholly) << "no triad was asked; choose another seed";
  EXPECT_TRUE(partly) << "no seventh chord was asked; choose another seed";
  ReadScoreFile();
  EXPECT_EQ(GetUserScore(29, id), total);
  EXPECT_EQ(testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt"), "");
}

}  // namespace
