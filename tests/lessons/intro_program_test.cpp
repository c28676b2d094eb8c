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
#include <string>
#include <thread>
#include <vector>

#include "app/screen_table.h"
#include "../media/media_fixtures.h"
#include "lessons/intro/intro_rules.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

using Clock = std::chrono::steady_clock;

using testsupport::kProgramStepMs;

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  std::string scratch;
  double narrationRms = 0;
  long rssLoadedKb = 0;
  long rssAfterQuitKb = 0;
};

void Shot(const Session& s, const std::string& name) {
  const std::string dir = std::string(SONOPTRA_BUILD_DIR) + "/intro_program";
  std::filesystem::create_directories(dir);
  s.SavePicture(dir + "/" + name + ".png");
}

// A press and a release at one point, the slider held a moment as a hand does.
void PressAndRelease(const Session& s, int x, int yUp) {
  const std::string win = std::to_string(s.window.id);
  testsupport::Xdo(s.display, {"mousemove", "--window", win, std::to_string(x), std::to_string(775 - yUp)});
  testsupport::Xdo(s.display, {"mousedown", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  testsupport::Xdo(s.display, {"mouseup", "1"});
}

// Pixels of a band (y upwards) that pass the test, looked at every second pixel.
int Pixels(const Session& s, int x1, int x2, int y1Up, int y2Up, const std::function<bool(int, int, int)>& test) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1Up, y2Up, 2, test);
}
bool White(int r, int g, int b) { return r > 240 && g > 240 && b > 240; }
bool Dark(int r, int g, int b) { return r < 160 && g < 160 && b < 160; }
bool BarRed(int r, int g, int b) { return r > 150 && g < 90 && b < 150; }
bool MarkerRed(int r, int g, int b) { return r > 180 && g < 80 && b < 80; }
bool Green(int r, int g, int b) { return g > 100 && r < 100 && b < 100; }
bool Yellow(int r, int g, int b) { return r > 180 && g > 180 && b < 100; }
// A button's hover background: blue over its idle green.
bool HoverBlue(int r, int g, int b) { return b > g + 5 && r < 230; }

// The loading bar's frame and fill (615..865 x 100..120).
bool LoadingBarShown(const Session& s) { return Pixels(s, 617, 700, 102, 118, BarRed) > 20; }
// The preparation's white page over the lesson (100..940 x 230..650).
bool PreparationPageShown(const Session& s) { return Pixels(s, 400, 460, 400, 420, White) > 200; }
// A filled answer button: green for a right answer, yellow for the one given.
bool ButtonFilled(const Session& s, int x, int yUp, bool (*colour)(int, int, int)) {
  return Pixels(s, x - 30, x + 30, yUp - 6, yUp + 6, colour) > 40;
}
// The title line reaches beyond x: the topic's later, longer titles do.
bool TitleBeyond(const Session& s, int x) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x, x + 60, 700, 714, 1, Dark) > 30;
}

// The loudest 0.5 s of the samples from fromS on, as RMS relative to full scale.
double LoudestRms(const std::vector<int16_t>& samples, double fromS) {
  const std::size_t window = 22050;
  double best = 0;
  for (std::size_t a = static_cast<std::size_t>(std::max(0.0, fromS) * 44100); a + window <= samples.size();
       a += window / 2) {
    double sum = 0;
    for (std::size_t i = a; i < a + window; ++i) sum += double(samples[i]) * samples[i];
    best = std::max(best, std::sqrt(sum / double(window)) / 32768.0);
  }
  return best;
}

constexpr int kNextPage = 995;
constexpr int kPreviousPage = 870;
constexpr int kQuit[2] = {834, 37};
// Count button k (1..5) and ratio button k (1..5).
int CountY(int k) { return 589 - 20 * (k - 1); }
int RatioX(int k) { return 135 + 120 * (k - 1); }
constexpr int kRatioY = 134;

void Fail(Session& s, const std::string& what, const std::string& shot) {
  Shot(s, shot);
  s.failure = what;
}

// Topic t's progress line in the trace.
std::string TopicLine(int topic) { return std::string("progress ") + IntroProgressName(topic + 1) + "\n"; }
bool TopicSince(const Session& s, int topic, std::size_t mark) {
  return s.TraceSince(TopicLine(topic), mark);
}
bool TopicSeenSince(const Session& s, int topic, std::size_t mark) {
  return testsupport::TraceSoFar(s.pid).find(TopicLine(topic), mark) != std::string::npos;
}
// A page button clicked once, and the topic it leads to begun.
bool Page(const Session& s, int x, int topic) {
  const std::size_t mark = s.TraceMark();
  s.Click(x, 59);
  return TopicSince(s, topic, mark);
}
// An answer clicked once; true when the feedback topic has begun (mark: just past its trace line).
bool AnswerTo(const Session& s, int x, int yUp, int feedbackTopic, std::size_t& mark) {
  mark = s.TraceMark();
  s.Click(x, yUp);
  mark = s.TraceAfter(TopicLine(feedbackTopic), mark);
  return mark != std::string::npos;
}

// Lesson 1 from the menu through its loading into topic 1, listening.
void LoadAndListen(Session& s) {
  if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return void(s.failure = "no lesson menu");
  s.Click(160, 577);  // lesson 1, its overview skipped
  if (!s.TraceSince("-> 8\n"))
    return Fail(s, "lesson 1 did not start", "intro_e2e_failure");
  // The preparation: the page, the song, the bar filling as the pictures and
  // then the nine batches of clips arrive.
  if (!s.WaitFor([&] { return PreparationPageShown(s) && LoadingBarShown(s); }))
    return Fail(s, "no preparation page with its bar", "intro_e2e_failure");
  Shot(s, "preparation");
  mediatest::MonitorRecording monitor(s.scratch + "/monitor.raw");
  const Clock::time_point recording = Clock::now();
  if (!TopicSince(s, 1, 0)) return Fail(s, "the preparation did not end", "intro_e2e_failure");
  // The song stops with the preparation: what the output carries a second
  // into topic 1 (past the sound server's latency) is Purrlo ("Hmmm", "Hi",
  // "My name is Purrlo" once the topic's own sets are in).
  const double welcome = std::chrono::duration<double>(Clock::now() - recording).count() + 1.0;
  if (s.WaitFor([&] { return LoadingBarShown(s); })) Shot(s, "welcome_loading_bar");
  s.WaitFor([&] { return LoudestRms(monitor.SamplesSoFar(), welcome) >= 0.005; });
  s.rssLoadedKb = testsupport::ResidentKb(s.pid);
  Shot(s, "welcome_greeting");
  s.narrationRms = LoudestRms(monitor.Samples(), welcome);
  if (s.narrationRms < 0.005)
    return void(s.failure = "no narration heard (rms " + std::to_string(s.narrationRms) + ")");
}

// Topic 2: "5" is never right; then the counts until one is.
void HowManyNotes(Session& s) {
  if (!Page(s, kNextPage, 2)) return Fail(s, "NextPage did not lead to the first question", "question_failure");
  Shot(s, "question_how_many_notes");
  std::size_t judged = 0;
  if (!AnswerTo(s, 615, CountY(5), 3, judged) || !s.WaitFor([&] { return ButtonFilled(s, 615, CountY(5), Yellow); }))
    return Fail(s, "the answer 5 was not taken", "question_how_many_notes_failure");
  bool tryAgain = false;
  s.WaitFor([&] {
    if (!tryAgain && Pixels(s, 902, 926, 359, 381, White) > 20) {
      tryAgain = true;
      Shot(s, "feedback_try_again");
    }
    return TopicSeenSince(s, 2, judged);
  });
  if (!tryAgain) return Fail(s, "no \"Try again!\" for 5 notes", "feedback_try_again_failure");
  if (!TopicSeenSince(s, 2, judged)) return Fail(s, "the question did not come back", "question_again_failure");
  for (int k : {2, 3, 4, 1}) {  // one note is the rarest draw
    // Back at the question, the same chord again; right, the answer turns
    // green and the lecture follows ("Introduction: Limited Vocabulary").
    if (!AnswerTo(s, 615, CountY(k), 3, judged))
      return Fail(s, "the answer " + std::to_string(k) + " was not taken", "question_how_many_notes_failure");
    bool right = false;
    s.WaitFor([&] {
      if (TopicSeenSince(s, 2, judged)) return true;
      right = ButtonFilled(s, 615, CountY(k), Green) || TitleBeyond(s, 260);
      return right;
    });
    if (right) {
      Shot(s, "feedback_good");
      if (!s.WaitFor([&] { return TitleBeyond(s, 260); }))
        return Fail(s, "the lecture did not follow the right count", "lecture_failure");
      Shot(s, "lecture_vocabulary");
      return;
    }
    if (!TopicSeenSince(s, 2, judged)) return Fail(s, "no verdict on the count", "question_how_many_notes_failure");
  }
  Fail(s, "no count was judged right", "question_how_many_notes_failure");
}

// Topic 4: the half length is wrong, two thirds right.
void StringLength(Session& s) {
  if (!Page(s, kNextPage, 4)) return Fail(s, "NextPage did not lead to the string length", "question_failure");
  Shot(s, "question_string_length");
  std::size_t judged = 0;
  if (!AnswerTo(s, RatioX(1), kRatioY, 5, judged) ||
      !s.WaitFor([&] { return ButtonFilled(s, RatioX(1), kRatioY, Yellow); }))
    return Fail(s, "the ratio 1 was not taken", "question_string_length_failure");
  // The explanation of the wrong length, then the question again; the
  // answer never turns green on the way.
  bool green = false, shot = false;
  s.WaitFor([&] {
    green = green || ButtonFilled(s, RatioX(1), kRatioY, Green);
    if (!shot && ButtonFilled(s, RatioX(1), kRatioY, Yellow) && !LoadingBarShown(s)) {
      Shot(s, "feedback_string_length_wrong");
      shot = true;
    }
    return TopicSeenSince(s, 4, judged);
  });
  if (green) return Fail(s, "a wrong length was judged right", "string_wrong_failure");
  if (!TopicSeenSince(s, 4, judged)) return Fail(s, "the string-length question did not come back", "string_again_failure");
  if (!AnswerTo(s, RatioX(2), kRatioY, 5, judged))
    return Fail(s, "two thirds was not taken", "string_right_failure");
  if (!s.WaitFor([&] { return ButtonFilled(s, RatioX(2), kRatioY, Green) || TopicSeenSince(s, 4, judged); }) ||
      TopicSeenSince(s, 4, judged))
    return Fail(s, "two thirds was not judged right", "string_right_failure");
  Shot(s, "feedback_string_length_right");
}

// The green label of ratio window k (0: 8/9, 1: 3/5, 2: 8/15) once it is found.
bool RatioFoundShown(const Session& s, int k) {
  static constexpr int kLabel[3][2] = {{165, 250}, {378, 337}, {440, 358}};
  return Pixels(s, kLabel[k][0], kLabel[k][0] + 36, kLabel[k][1] - 6, kLabel[k][1] + 6, Green) > 10;
}

// Topic 6: a release outside the windows finds nothing; the three windows do.
void Ratios(Session& s) {
  if (!Page(s, kNextPage, 6)) return Fail(s, "NextPage did not lead to the ratio exercise", "ratio_failure");
  Shot(s, "ratio_exercise");
  // A page back to the string-length lecture and forth again.
  if (!Page(s, kPreviousPage, 5)) return Fail(s, "PreviousPage did not lead back", "ratio_failure");
  Shot(s, "page_back_string_length_lecture");
  if (!Page(s, kNextPage, 6)) return Fail(s, "NextPage did not lead to the ratio exercise again", "ratio_failure");
  constexpr int kSliderX = 610;
  const std::size_t exercise = s.TraceMark();
  PressAndRelease(s, kSliderX, 300);
  // The marker goes under the released place, and no window is found.
  if (!s.WaitFor([&] { return Pixels(s, 240, 280, 200, 214, MarkerRed) > 5; }))
    return Fail(s, "the slider's release was not taken", "ratio_wrong_failure");
  if (RatioFoundShown(s, 0) || RatioFoundShown(s, 1) || RatioFoundShown(s, 2))
    return Fail(s, "a release outside every window found a ratio", "ratio_wrong_failure");
  Shot(s, "ratio_exercise_nothing_found");
  // Each window let go in, then the slider let go outside again: once the
  // marker stands outside, the window's label shows found, not hovered.
  constexpr int kWindowY[3] = {253, 343, 363};
  for (int k = 0; k < 3; ++k) {
    if (TopicSeenSince(s, 7, exercise))
      return Fail(s, "the exercise ended before its ratios were found", "ratio_wrong_failure");
    PressAndRelease(s, kSliderX, kWindowY[k]);
    if (k == 2) break;
    PressAndRelease(s, kSliderX, 300);
    if (!s.WaitFor([&] { return Pixels(s, 240, 280, 200, 214, MarkerRed) > 5 && RatioFoundShown(s, k); }))
      return Fail(s, "ratio " + std::to_string(k + 1) + " was not found", "ratio_right_failure");
  }
  Shot(s, "ratio_exercise_all_found");
  if (!TopicSince(s, 7, exercise)) return Fail(s, "the found ratios did not lead on", "ratio_right_failure");
  // The feedback's pictures arrive behind the bar; then the explanation begins.
  if (!s.WaitFor([&] { return !LoadingBarShown(s); }))
    return Fail(s, "the ratio feedback kept loading", "ratio_feedback_failure");
  Shot(s, "ratio_feedback_math");
}

// Lesson 1 from the menu through its loading into topic 1.
void Load(Session& s) {
  if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return void(s.failure = "no lesson menu");
  s.Click(160, 577);
  if (!s.TraceSince("-> 8\n"))
    return Fail(s, "lesson 1 did not start", "intro_e2e_failure");
  if (!TopicSince(s, 1, 0)) return Fail(s, "the preparation did not end", "intro_e2e_failure");
}

// While the how-many-notes question waits, the pointer moves over a spot
// where no button is; the program takes it and Quit still leads to the menu.
void PointerOverEmptySpot(Session& s) {
  Load(s);
  if (!s.failure.empty()) return;
  if (!Page(s, kNextPage, 2)) return Fail(s, "NextPage did not lead to the first question", "question_failure");
  const std::string win = std::to_string(s.window.id);
  testsupport::Xdo(s.display, {"mousemove", "--window", win, "600", "400"});
  // The moves come in order: the count button "1" turning to its hover blue
  // shows that the move to the empty spot was taken before it.
  testsupport::Xdo(s.display, {"mousemove", "--window", win, "600", std::to_string(775 - CountY(1))});
  if (!s.WaitFor([&] { return Pixels(s, 572, 658, CountY(1) - 7, CountY(1) + 7, HoverBlue) > 40; }))
    return Fail(s, "the program did not go on after the pointer moved", "empty_spot_failure");
  Shot(s, "question_pointer_after_empty_spot");
  const std::size_t mark = s.TraceMark();
  s.Click(kQuit[0], kQuit[1]);
  if (!s.TraceSince("8 -> 6\n", mark))
    return Fail(s, "Quit did not return to the lesson menu", "empty_spot_failure");
  s.Close();
}

void LessonSteps(Session& s) {
  LoadAndListen(s);
  if (!s.failure.empty()) return;
  HowManyNotes(s);
  if (!s.failure.empty()) return;
  StringLength(s);
  if (!s.failure.empty()) return;
  Ratios(s);
  if (!s.failure.empty()) return;
  const std::size_t mark = s.TraceMark();
  s.Click(kQuit[0], kQuit[1]);
  if (!s.TraceSince("8 -> 6\n", mark))
    return Fail(s, "Quit did not return to the lesson menu", "quit_failure");
  s.rssAfterQuitKb = testsupport::ResidentKb(s.pid);
  Shot(s, "back_in_menu");
  s.Close();
}

class IntroProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterAllScreens();
    for (int32_t k = 1; k <= kIntroClipCount; ++k)
      ASSERT_TRUE(std::filesystem::exists(DataFolder + "Sounds/Purrlo" + IntroClipPhrase(k) + ".ogg")) << k;
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Mira");
    ASSERT_GT(id_, 0);
    SetUserLesson(id_, 1);
    SetSkipIntroFlag(1, id_, true);
  }

  testsupport::TempDir scratch_;
  int32_t id_ = 0;
};

TEST_F(IntroProgram, LoadsNarratesAsksTheThreeQuestionsAndQuitsToTheMenu) {
  Session session{{}, FindUserIndex(id_), scratch_.path()};
  const testsupport::ProcessResult r = Run(session, 60000, [&] { LessonSteps(session); }, {{"SONOPTRA_SEED", "11"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  std::fprintf(stderr, "narration rms %.4f, resident memory %ld kB after loading, %ld kB after Quit\n",
               session.narrationRms, session.rssLoadedKb, session.rssAfterQuitKb);
  RecordProperty("rss_loaded_kb", static_cast<int>(session.rssLoadedKb));
  RecordProperty("rss_after_quit_kb", static_cast<int>(session.rssAfterQuitKb));
  EXPECT_GT(session.rssLoadedKb, 0);
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id_), 1);  // Quit does not count the lesson as done
}

TEST_F(IntroProgram, APointerOverAnEmptySpotOfTheCountQuestionIsTaken) {
  Session session{{}, FindUserIndex(id_), scratch_.path()};
  const testsupport::ProcessResult r = Run(session, 60000, [&] { PointerOverEmptySpot(session); }, {{"SONOPTRA_SEED", "11"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
}

}  // namespace
