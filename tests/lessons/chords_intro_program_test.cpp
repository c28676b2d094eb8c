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
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/screen_table.h"
#include "../media/media_fixtures.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "music/pitch.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

using Clock = std::chrono::steady_clock;

using testsupport::kProgramStepMs;
// The whole run's limit, once its steps are through: the program's own end.
constexpr int kRunMs = 60000;

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  std::string scratch;
  double narrationRms = 0;
  std::string usersBefore, scoresBefore;
  bool heldSoundAfterLeaving = false;
  bool chimeAfterLeaving = false;
};

void Shot(const Session& s, const std::string& name) {
  s.SavePicture(std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png");
}

// Pixels of a band (y upwards) that pass the test, looked at every second pixel.
int Pixels(const Session& s, int x1, int x2, int y1Up, int y2Up, const std::function<bool(int, int, int)>& test) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1Up, y2Up, 2, test);
}
bool Dark(int r, int g, int b) { return r < 160 && g < 160 && b < 160; }
bool BarRed(int r, int g, int b) { return r > 150 && g < 90 && b < 150; }
bool White(int r, int g, int b) { return r > 240 && g > 240 && b > 240; }
bool AnswerGreen(int r, int g, int b) { return r < 60 && g > 100 && g < 170 && b < 60; }

double Rms(const std::vector<int16_t>& samples, double fromS, double toS) {
  const std::size_t a = static_cast<std::size_t>(std::max(0.0, fromS) * 44100);
  const std::size_t b = std::min(samples.size(), static_cast<std::size_t>(std::max(0.0, toS) * 44100));
  if (b <= a) return 0;
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(b - a)) / 32768.0;
}

// Chapter c's progress line in the trace.
std::string ChapterLine(int chapter) {
  return std::string("progress ") + ChordsIntroLessonProgressName(chapter + 1) + "\n";
}
bool ChapterSince(const Session& s, int chapter, std::size_t mark, int timeoutMs = kProgramStepMs) {
  return testsupport::WaitForTrace(s.pid, ChapterLine(chapter), timeoutMs, mark);
}

// A page button clicked once; true when the given chapter has begun. When it
// has not, the picture shows what the page was doing, and a click that
// xdotool could not send is told apart from one the lesson left unanswered.
bool PageTo(const Session& s, int x, int chapter) {
  const std::size_t mark = s.TraceMark();
  const bool sent = s.Click(x, 59);
  if (ChapterSince(s, chapter, mark)) return true;
  Shot(s, "chords_intro_page_failure_chapter" + std::to_string(chapter));
  if (!sent) std::fprintf(stderr, "the click on the page button at x %d could not be sent\n", x);
  return false;
}
bool NextPage(const Session& s, int chapter) { return PageTo(s, 995, chapter); }
bool PreviousPage(const Session& s, int chapter) { return PageTo(s, 870, chapter); }

// A verdict box: white at the right half of the wide "Try again" box, or only in the narrow "Good" one.
struct VerdictBox {
  int x, y;  // lower left of the box
};
bool WideShown(const Session& s, VerdictBox b) { return Pixels(s, b.x + 58, b.x + 94, b.y + 6, b.y + 22, White) > 20; }
bool NarrowShown(const Session& s, VerdictBox b) {
  return Pixels(s, b.x + 4, b.x + 46, b.y + 6, b.y + 22, White) > 20 && !WideShown(s, b);
}

// A quiz: its chapter, the chapter whose film judges the answer, and the verdict box.
struct Quiz {
  int chapter;
  VerdictBox box;
};

// An answer button at (x, yUp) clicked once, and its verdict: 1 judged
// right (the "Good" box, or the answer button turned green), -1 judged
// wrong (the quiz asked again after its "Try again"), 0 when neither came.
// A right answer's film goes on past the verdict; a wrong one's comes back
// to the quiz, so the next answer is only given once the quiz is back.
int Answer(const Session& s, const Quiz& q, int x, int yUp) {
  const std::size_t mark = s.TraceMark();
  s.Click(x, yUp);
  const std::size_t judged = s.TraceAfter(ChapterLine(q.chapter + 1), mark);
  if (judged == std::string::npos) return 0;
  bool right = false, back = false, tryAgainShot = false;
  s.WaitFor([&] {
    right = Pixels(s, x - 35, x + 35, yUp - 6, yUp + 6, AnswerGreen) > 20 || NarrowShown(s, q.box);
    back = testsupport::TraceSoFar(s.pid).find(ChapterLine(q.chapter), judged) != std::string::npos;
    if (!right && !back && !tryAgainShot && WideShown(s, q.box)) {
      Shot(s, "chords_intro_try_again_chapter" + std::to_string(q.chapter));
      tryAgainShot = true;
    }
    return right || back;
  });
  // The quiz asked again is the lesson's own word on a wrong answer: in the
  // frames around it the window can still show the page before.
  if (back) return -1;
  if (right) Shot(s, "chords_intro_judged_right_chapter" + std::to_string(q.chapter) + "_at_" + std::to_string(x) + "_" +
                     std::to_string(yUp));
  return right ? 1 : 0;
}

// The window and the user selection, the learner's row, the lesson menu.
bool ToLessonMenu(Session& s) {
  if (!s.TraceSince("-> 3\n")) return (s.failure = "no user selection"), false;
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return (s.failure = "no lesson menu"), false;
  return true;
}

// Lesson 2 from the menu: its loading page with the bar, then chapter 1.
bool EnterLesson(Session& s) {
  s.Click(160, 555);  // lesson 2, its introduction skipped
  if (!s.TraceSince("-> 9\n")) return (s.failure = "the lesson did not start"), false;
  if (!s.WaitFor([&] { return Pixels(s, 617, 700, 102, 118, BarRed) > 20; }))
    return (s.failure = "no loading bar"), false;
  Shot(s, "chords_intro_loading");
  if (!ChapterSince(s, 1, 0)) return (s.failure = "chapter 1 did not begin"), false;
  return true;
}

const Quiz kCountQuiz{2, {822, 305}};
const Quiz kQualityQuiz{4, {880, 305}};
const Quiz kInversionQuiz{7, {900, 305}};
const Quiz kSeventhCountQuiz{9, {810, 330}};
const Quiz kMissingNoteQuiz{11, {925, 330}};

void LessonSteps(Session& s) {
  if (!ToLessonMenu(s)) return;
  mediatest::MonitorRecording monitor(s.scratch + "/monitor.raw");
  const Clock::time_point recording = Clock::now();
  if (!EnterLesson(s)) return;
  const double start = std::chrono::duration<double>(Clock::now() - recording).count();
  // The narration after the opening chord, once it is on the recording. The
  // chapter speaks from clip to clip, so the last 3.5 s recorded from 5.5 s on
  // hold speech once it has begun; a starved program begins it late. The
  // recording goes on while it is looked at: Samples() would end it at the
  // first look, and a program that had not spoken yet would never be heard.
  if (!s.WaitFor([&] { return monitor.RecordedSeconds() > start + 9; }))
    return void(s.failure = "the sound server's output was not recorded");
  s.WaitFor([&] {
    const std::vector<int16_t> samples = monitor.SamplesSoFar();
    const double recorded = samples.size() / 44100.0;
    s.narrationRms = Rms(samples, std::max(start + 5.5, recorded - 3.5), recorded);
    return s.narrationRms >= 0.005;
  });
  Shot(s, "chords_intro_chapter1_ladder");
  if (s.narrationRms < 0.005)
    return void(s.failure = "no narration heard (rms " + std::to_string(s.narrationRms) + ")");

  if (!NextPage(s, 2)) return void(s.failure = "NextPage did not lead to the combinations quiz");
  Shot(s, "chords_intro_count_quiz");
  if (Answer(s, kCountQuiz, 765, 209) <= 0) return void(s.failure = "the count 4 was not judged right");  // "4"
  Shot(s, "chords_intro_count_verdict");

  if (!NextPage(s, 4)) return void(s.failure = "NextPage did not lead to the quality quiz");
  Shot(s, "chords_intro_quality_quiz");
  int right = 0;
  for (int answer = 0; answer < 4 && right <= 0; ++answer) {
    right = Answer(s, kQualityQuiz, 785, 269 - 20 * answer);
    if (right == 0) return void(s.failure = "no verdict on a quality answer");
  }
  if (right <= 0) return void(s.failure = "no answer of the quality quiz was judged right");
  Shot(s, "chords_intro_quality_verdict");
  if (!NextPage(s, 6)) return void(s.failure = "NextPage did not lead past chapter 5");
  const std::size_t mark = s.TraceMark();
  s.Click(834, 37);  // Quit
  if (!s.TraceSince("9 -> 6\n", mark))
    return void(s.failure = "Quit did not return to the lesson menu");
  Shot(s, "chords_intro_back_in_menu");
  s.Close();
}

// --- chapters 6 to 12 ----------------------------------------------------------------------

bool Saturated(int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 90; }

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

void LaterChaptersSteps(Session& s) {
  if (!ToLessonMenu(s) || !EnterLesson(s)) return;
  for (int chapter = 2; chapter <= 6; ++chapter)
    if (!NextPage(s, chapter)) return void(s.failure = "NextPage did not lead to chapter " + std::to_string(chapter));

  // Chapter 6: the augmented root position on C4 gets the longer name.
  s.Click(270, 209);
  const bool named = s.WaitFor([&] { return Pixels(s, 840, 900, 490, 515, Dark) > 20; });
  Shot(s, "chords_intro_explore");
  if (!named) return void(s.failure = "the explore page did not name the augmented chord");

  // Chapter 7: answers until "Good", with at least one wrong answer on the way.
  if (!NextPage(s, 7)) return void(s.failure = "NextPage did not lead to the inversion quiz");
  Shot(s, "chords_intro_inversion_quiz");
  int right = -1;
  bool wrongSeen = false;
  for (int answer = 0; answer < 3 && right < 0; ++answer) {
    const int v = Answer(s, kInversionQuiz, 787, 269 - 20 * answer);
    if (v == 0) return void(s.failure = "no inversion verdict");
    if (v > 0) right = answer;
    wrongSeen = wrongSeen || v < 0;
  }
  if (right < 0) return void(s.failure = "no inversion answer was judged right");
  if (!wrongSeen) {
    if (!PreviousPage(s, 7)) return void(s.failure = "PreviousPage did not lead back to the inversion quiz");
    if (Answer(s, kInversionQuiz, 787, 269 - 20 * ((right + 1) % 3)) >= 0)
      return void(s.failure = "a wrong inversion was not judged wrong");
    if (Answer(s, kInversionQuiz, 787, 269 - 20 * right) <= 0)
      return void(s.failure = "the right inversion was not judged right twice");
  }
  Shot(s, "chords_intro_inversion_good");

  // Chapter 9: "9" is wrong, "8" right.
  if (!NextPage(s, 9)) return void(s.failure = "NextPage did not lead to the count quiz");
  Shot(s, "chords_intro_seventh_count");
  if (Answer(s, kSeventhCountQuiz, 765, 189) >= 0) return void(s.failure = "the count 9 was not judged wrong");
  if (Answer(s, kSeventhCountQuiz, 765, 209) <= 0) return void(s.failure = "the count 8 was not judged right");
  Shot(s, "chords_intro_seventh_table");

  // Chapter 11: "C5" is never right; then the left-out place's notes until "Good".
  if (!NextPage(s, 11)) return void(s.failure = "NextPage did not lead to the missing-note quiz");
  std::vector<int32_t> candidates;
  s.WaitFor([&] { return !(candidates = MissingNoteCandidates(s)).empty(); });
  Shot(s, "chords_intro_missing_note");
  if (candidates.empty()) return void(s.failure = "the missing-note question shows no three notes");
  if (Answer(s, kMissingNoteQuiz, 830, 418) >= 0) return void(s.failure = "C5 was not judged wrong");  // "C5"
  int good = -1;
  for (std::size_t k = 0; k < candidates.size() && good < 0; ++k) {
    good = Answer(s, kMissingNoteQuiz, 830, 418 - 23 * candidates[k]);
    if (good == 0) return void(s.failure = "no missing-note verdict");
  }
  if (good < 0) return void(s.failure = "no missing note was judged right");
  Shot(s, "chords_intro_missing_note_good");

  // NextPage from chapter 12 leaves for the menu and records nothing.
  s.usersBefore = testsupport::ReadFile(UsersFilePath());
  s.scoresBefore = testsupport::ReadFile(ScoreFilePath());
  const std::size_t mark = s.TraceMark();
  s.Click(995, 59);
  if (!s.TraceSince("9 -> 6\n", mark))
    return void(s.failure = "NextPage from the last chapter did not return to the lesson menu");
  Shot(s, "chords_intro_menu_after_last_chapter");
  s.Close();
}

class ChordsIntroProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterAllScreens();
    ASSERT_TRUE(ScreenHasDisplay(ScreenChordsIntroLesson)) << "the chords introduction is not registered";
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

  testsupport::TempDir scratch_;
  int32_t id_ = 0;
};

TEST_F(ChordsIntroProgram, LoadsNarratesAnswersTheQuizzesAndQuitsToTheMenu) {
  Session session{{}, FindUserIndex(id_), scratch_.path(), 0, "", ""};
  const testsupport::ProcessResult r = Run(session, kRunMs, [&] { LessonSteps(session); }, {{"SONOPTRA_SEED", "7"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  EXPECT_GT(session.narrationRms, 0.005);
  std::fprintf(stderr, "narration rms %.4f\n", session.narrationRms);
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 2);  // Quit does not count the lesson as done
}

TEST_F(ChordsIntroProgram, LaterChaptersAnswerEveryQuizWrongAndRightAndTheLastPageRecordsNothing) {
  Session session{{}, FindUserIndex(id_), scratch_.path(), 0, "", ""};
  const testsupport::ProcessResult r = Run(session, kRunMs, [&] { LaterChaptersSteps(session); }, {{"SONOPTRA_SEED", "11"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  // Leaving by NextPage wrote neither the users nor the scores file.
  EXPECT_FALSE(session.usersBefore.empty());
  EXPECT_EQ(testsupport::ReadFile(UsersFilePath()), session.usersBefore);
  EXPECT_EQ(testsupport::ReadFile(ScoreFilePath()), session.scoresBefore);
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 2);
}

// --- a sound held for its samples stays with its page --------------------------------------

// The missing-note quiz sounds its chord on its first frame. With the
// samples' decoding held back (the decode gate), the chord waits for them;
// the learner turns the page at once and the decoding is let go. Nothing of
// the quiz may start on the page turned to, which sounds nothing of its own
// before its verdict's clip.
struct LeaveCase {
  const char* name;
  int buttonX;
  int chapter;
  int verdictFrame;  // the frame of the verdict's clip on the page turned to
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
const LeaveCase kLeaveCases[] = {
    {"PreviousPage", 870, 10, 13425},
    {"NextPage", 995, 12, 18444},
};

// The gate file, removed when the steps end however they end: a worker still
// held at it would hold the program's end.
struct DecodeGate {
  std::string path;
  ~DecodeGate() { Open(); }
  void Open() const { std::filesystem::remove(path); }
};

void LeaveHeldQuizSteps(Session& s, const LeaveCase& c, const DecodeGate& gate) {
  if (!ToLessonMenu(s) || !EnterLesson(s)) return;
  for (int chapter = 2; chapter <= 10; ++chapter)
    if (!NextPage(s, chapter)) return void(s.failure = "NextPage did not lead to chapter " + std::to_string(chapter));
  const std::size_t asked = s.TraceMark();
  if (!NextPage(s, 11)) return void(s.failure = "NextPage did not lead to the missing-note quiz");
  if (!s.TraceSince("held for its decoding\n", asked))
    return void(s.failure = "the quiz's chord was not held for its samples");
  if (!PageTo(s, c.buttonX, c.chapter)) return void(s.failure = std::string(c.name) + " did not turn the page");
  const std::size_t left = s.TraceMark();
  gate.Open();
  const std::string verdict = "film clip of frame " + std::to_string(c.verdictFrame) + " started\n";
  if (!s.TraceSince(verdict, left)) return void(s.failure = "the page turned to did not come to its verdict");
  const std::string trace = testsupport::TraceSoFar(s.pid);
  const std::size_t end = trace.find(verdict, left);
  s.heldSoundAfterLeaving = trace.substr(left, end - left).find("held sound started") != std::string::npos;
  s.Close();
}

class ChordsIntroLeavingAPage : public ChordsIntroProgram, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ChordsIntroLeavingAPage, DropsTheChordItsQuizHeldForItsSamples) {
  const LeaveCase& c = GetParam();
  const DecodeGate gate{scratch_.path() + "/decode_gate"};
  testsupport::WriteFile(gate.path, "");
  Session session{{}, FindUserIndex(id_), scratch_.path(), 0, "", ""};
  const testsupport::ProcessResult r =
      Run(session, kRunMs, [&] { LeaveHeldQuizSteps(session, c, gate); },
          {{"SONOPTRA_SEED", "11"},
           {"LD_PRELOAD", SONOPTRA_DECODE_GATE_SHIM},
           {"SONOPTRA_DECODE_GATE", gate.path},
           {"SONOPTRA_DECODE_GATE_PASSES", "Purrlo,HeIsAJollyGoodFellow"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  EXPECT_FALSE(session.heldSoundAfterLeaving) << "the quiz's chord started after " << c.name << " left its page";
}

INSTANTIATE_TEST_SUITE_P(Table, ChordsIntroLeavingAPage, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// The seventh-count verdict's chime waits for the verdict's pictures. The
// learner answers and turns the page at once: the chime of the page left
// never starts on the page turned to, up to that page's own first sound (its
// quiz chord).
void LeaveVerdictSteps(Session& s) {
  if (!ToLessonMenu(s) || !EnterLesson(s)) return;
  for (int chapter = 2; chapter <= 9; ++chapter)
    if (!NextPage(s, chapter)) return void(s.failure = "NextPage did not lead to chapter " + std::to_string(chapter));
  const std::size_t answered = s.TraceMark();
  s.Click(765, 209);  // "8"
  if (!ChapterSince(s, 10, answered)) return void(s.failure = "the answer did not lead to its verdict");
  const std::size_t clicked = s.TraceMark();
  if (!NextPage(s, 11)) return void(s.failure = "NextPage did not leave the verdict");
  if (!s.TraceSince("voices sound:", clicked)) return void(s.failure = "the quiz turned to did not sound its chord");
  const std::string trace = testsupport::TraceSoFar(s.pid);
  const std::size_t left = trace.find("narrated page left\n", clicked);
  if (left == std::string::npos) return void(s.failure = "the page was not left by its button");
  const std::size_t quizChord = trace.find("voices sound:", left);
  s.chimeAfterLeaving = trace.substr(left, quizChord - left).find("film clip of frame 13385 started") != std::string::npos;
  s.Close();
}

TEST_F(ChordsIntroProgram, LeavingAVerdictAtOnceNeverStartsItsChimeOnThePageTurnedTo) {
  Session session{{}, FindUserIndex(id_), scratch_.path(), 0, "", ""};
  const testsupport::ProcessResult r = Run(session, kRunMs, [&] { LeaveVerdictSteps(session); }, {{"SONOPTRA_SEED", "11"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  EXPECT_FALSE(session.chimeAfterLeaving);
}

}  // namespace
