// The real program losing its display and its sound server together while
// it records a take: it must end (with the display's exit code 1 and a word
// on standard error), not wait for ever on a sound server that no longer
// answers. And losing only its sound server (during the chord before a take,
// during a take, between a take and its replay, during the replay): the
// learner is told in the window and on standard error, no take is judged
// after the loss, the users and score files stay as they were, and Close
// ends the program. The display and the sound server are the test's own, so
// killing them disturbs no other test. Pictures: build/lost_sound_<case>.png.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/program_run.h"
#include "support/sound_server.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

// When the sound server goes.
enum class Moment { Chord, Take, BeforeReplay, Replay };

struct Session : testsupport::ProgramRun {
  int displayPid = 0;
  testsupport::PrivateSoundServer* sound = nullptr;
  bool lost = false;  // the display and the sound server are gone
  // The sound cases.
  Moment moment = Moment::Take;
  std::string name;
  std::string usersAtLoss, scoresAtLoss;
  std::size_t traceAtLoss = 0;
};

bool Red(const Session& s, int x, int yUp) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp);
  return (p >> 16) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
}

// Waits until the screen has drawn a focused record's red outline at the
// pixel: it takes input from then on.
bool WaitForFocus(int pid, const Session& s, int x, int yUp) {
  return testsupport::WaitUntil(pid, 60000, [&] { return Red(s, x, yUp); });
}

// The sound server reports the program's recording stream running.
bool WaitForCapture(int pid, const Session& s) {
  return testsupport::WaitUntil(pid, 60000,
                                [&] { return s.sound->SourceOutputs().find("Corked: no") != std::string::npos; });
}

// From the start to Go in lesson 8 (the chord, then the take); "" or what went wrong.
std::string ToTheChord(int pid, Session& s) {
  if (!testsupport::WaitForTrace(pid, "-> 3\n", 90000)) return "no user selection";
  if (!WaitForFocus(pid, s, 131, 577)) return "the user selection takes no input";
  s.Click(260, 577);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", 20000)) return "no lesson menu";
  if (!WaitForFocus(pid, s, 31, 577)) return "the lesson menu takes no input";
  s.Click(160, 416 + 9);  // lesson 8
  if (!testsupport::WaitForTrace(pid, "-> 13\n", 30000)) return "no lesson overview";
  if (!WaitForFocus(pid, s, 661, 167)) return "the lesson overview takes no input";
  s.Click(720, 167);  // Start
  if (!testsupport::WaitForTrace(pid, "-> 20\n", 30000)) return "the lesson did not start";
  // Quit has the focus from the lesson's first frame on, but the pointer
  // counts, and Go is shown, only once the options are offered.
  if (!testsupport::WaitForTrace(pid, "progress MakeSelections\n", 60000)) return "no options offered";
  s.Click(820, 162);  // Go
  return "";
}

void Steps(Session& s) {
  const int pid = s.pid;
  auto fail = [&](const std::string& why) {
    s.failure = why;
    s.SavePicture(std::string(SONOPTRA_BUILD_DIR) + "/lost_display_failure.png");
    ::kill(pid, SIGKILL);
  };
  if (const std::string why = ToTheChord(pid, s); !why.empty()) return fail(why);
  if (!WaitForCapture(pid, s)) return fail("the take does not record");
  // A sound server that no longer answers, and a display that is gone.
  ::kill(s.sound->Pid(), SIGSTOP);
  ::kill(s.displayPid, SIGKILL);
  s.lost = true;
}

// A learner, Mira, whose next lesson is 8 (its overview skipped), and the
// test's own display and sound server, which the steps may take away.
class LessonEightProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::CopyBuiltData(dir_.path())) SONOPTRA_MISSING() << "the data folder is not built (build/data)";
    display_.emplace();
    ASSERT_FALSE(display_->Name().empty()) << "Xvfb could not be started";
    sound_.emplace();
    ASSERT_FALSE(sound_->Server().empty()) << "pulseaudio could not be started";
    sound_->FeedSilence();
    DataFolder = dir_ / "Quarvelt/Sonoptra/";
    CreateUsersFile("Admin", "HushCode42");
    const int32_t id = AddUser("Mira");
    SetUserLesson(id, 8);
    SetSkipIntroFlag(8, id, true);
    session_.display = display_->Name();
    session_.displayPid = display_->Pid();
    session_.sound = &*sound_;
  }

  testsupport::ProcessResult Run(int timeoutMs, void (*steps)(Session&)) {
    return testsupport::RunProgramWindow(session_, dir_.path(), timeoutMs, [&] { steps(session_); },
                                         {{"PULSE_SERVER", sound_->Server()}, {"ALSOFT_DRIVERS", "pulse"}});
  }

  testsupport::TempDir dir_;
  std::optional<testsupport::PrivateDisplay> display_;
  std::optional<testsupport::PrivateSoundServer> sound_;
  Session session_;
};

class LostDisplayProgram : public LessonEightProgram {};

TEST_F(LostDisplayProgram, EndsWhenItsDisplayAndSoundServerGoWhileItRecords) {
  const Session& s = session_;
  // A hang is the fault: the minute after the session is generous.
  const testsupport::ProcessResult r = Run(60000, Steps);
  ASSERT_EQ(s.failure, "") << r.stderrText;
  ASSERT_TRUE(s.lost);
  EXPECT_FALSE(r.timedOut) << "the program hung after losing its display:\n" << r.stderrText;
  EXPECT_EQ(r.exitCode, 1) << r.stderrText;
  EXPECT_NE(r.stderrText.find("Sonoptra stopped: the connection to the display " + s.display + " was lost"),
            std::string::npos)
      << r.stderrText;
  // The stopped sound server may be noticed first (its silence is logged as
  // it is told); the display's loss ends the program and the log.
  const std::string log = testsupport::ReadFile(dir_ / "Quarvelt/Sonoptra/ResourceFiles/debug.txt");
  EXPECT_TRUE(log.ends_with("Vocoptra: the connection to the display " + s.display + " was lost\r\n")) << log;
  EXPECT_EQ(log.find("the connection to the display"), log.rfind("the connection to the display")) << log;
}

// Waits for a picture test that may hold on the terminate screen (where the
// driver's waits give up).
bool WaitForPicture(const std::function<bool()>& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kProgramStepMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (seen()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void SoundSteps(Session& s) {
  const int pid = s.pid;
  const std::string picture = std::string(SONOPTRA_BUILD_DIR) + "/lost_sound_" + s.name + ".png";
  auto fail = [&](const std::string& why) {
    s.failure = why;
    s.SavePicture(picture);
    ::kill(pid, SIGKILL);
  };
  if (const std::string why = ToTheChord(pid, s); !why.empty()) return fail(why);
  if (s.moment == Moment::Chord &&
      !testsupport::WaitForTrace(pid, "progress PrepareChord\n", testsupport::kProgramStepMs))
    return fail("no chord");
  if (s.moment == Moment::Take && !WaitForCapture(pid, s)) return fail("the take does not record");
  if (s.moment == Moment::BeforeReplay || s.moment == Moment::Replay) {
    // Quit once the first take is shown: the result screen offers its replay.
    if (!testsupport::WaitForTrace(pid, "progress showPitchCurve\n", testsupport::kProgramStepMs))
      return fail("no take");
    const std::size_t quit = s.TraceMark();
    s.Click(944, 70);
    if (!testsupport::WaitForTrace(pid, "20 -> 135\n", testsupport::kProgramStepMs))
      return fail("the take did not end on the result screen");
    // The take's result is saved on the saving thread: the files as they stand
    // at the loss are those it has put in place.
    for (const std::string& file : {UsersFilePath(), ScoreFilePath()})
      if (!testsupport::WaitForTrace(pid, "saved " + file + "\n", testsupport::kProgramStepMs, quit))
        return fail("the take's result was not saved in " + file);
    // The Replay button's face.
    if (!testsupport::WaitForColour(pid, s.display, s.window.id, 845, 212, {153, 204, 128}))
      return fail("no Replay button");
  }
  if (s.moment == Moment::Replay) {
    s.Click(880, 217);
    if (!testsupport::WaitForTrace(pid, "progress Replay\n", testsupport::kProgramStepMs)) return fail("no replay");
  }
  s.usersAtLoss = testsupport::ReadFile(UsersFilePath());
  s.scoresAtLoss = testsupport::ReadFile(ScoreFilePath());
  s.traceAtLoss = testsupport::TraceSoFar(pid).size();
  s.sound->Kill();
  // The learner asks for the replay at once.
  if (s.moment == Moment::BeforeReplay) s.Click(880, 217);
  if (!testsupport::WaitForTrace(pid, " -> 1\n", testsupport::kProgramStepMs, s.traceAtLoss))
    return fail("the loss was not told");
  // The account's first line, longer than any other screen's text there.
  const auto dark = [](int r, int g, int b) { return r < 150 && g < 150 && b < 150; };
  if (!WaitForPicture([&] {
        return testsupport::CountWindowPixels(s.display, s.window.id, 130 + 9 * 60, 130 + 9 * 70, 417, 433, 1, dark) >
               20;
      }))
    return fail("the account is not drawn");
  s.SavePicture(picture);
  s.Click(150, 277);  // Close
}

struct LossCase {
  const char* name;
  Moment moment;
};

class LostSoundProgram : public LessonEightProgram, public testing::WithParamInterface<LossCase> {};

TEST_P(LostSoundProgram, TellsTheLearnerJudgesNothingAfterAndEndsOnClose) {
  Session& s = session_;
  s.moment = GetParam().moment;
  s.name = GetParam().name;
  const testsupport::ProcessResult r = Run(4 * testsupport::kProgramStepMs, SoundSteps);
  ASSERT_EQ(s.failure, "") << r.stderrText;
  EXPECT_FALSE(r.timedOut) << r.stderrText;
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string after = r.stderrText.substr(std::min(s.traceAtLoss, r.stderrText.size()));
  EXPECT_NE(after.find("Sonoptra cannot go on: "), std::string::npos) << after;
  EXPECT_NE(after.find("Restart the sound server"), std::string::npos) << after;
  // Nothing was judged from the dead microphone: no result screen, no score.
  EXPECT_EQ(after.find("-> 135\n"), std::string::npos) << after;
  EXPECT_EQ(testsupport::ReadFile(UsersFilePath()), s.usersAtLoss);
  EXPECT_EQ(testsupport::ReadFile(ScoreFilePath()), s.scoresAtLoss);
  EXPECT_FALSE(s.usersAtLoss.empty());
}

INSTANTIATE_TEST_SUITE_P(Moments, LostSoundProgram,
                         testing::Values(LossCase{"Chord", Moment::Chord}, LossCase{"Take", Moment::Take},
                                         LossCase{"BeforeReplay", Moment::BeforeReplay},
                                         LossCase{"Replay", Moment::Replay}),
                         [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
