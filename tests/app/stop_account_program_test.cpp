// The real program ending on faults a person can act on: standard error says
// in plain words what happened, to which file, and what to do, beside the
// stop's log line, and the exit code is the stop's. A data file missing or
// damaged, a damaged SoundFont, the users file damaged, ResourceFiles not
// writable, and a full disk while the installation writes the users file
// (the log line is then lost, the account is not).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/program_cells.h"
#include "core/stop.h"
#include "media/media_export.h"
#include "media/media_fixtures.h"
#include "media/sample_bank.h"
#include "platform/media_layer.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {
using Clock = std::chrono::steady_clock;

class StopAccountProgram : public testsupport::ProgramTest {
 protected:
  std::map<std::string, std::string> Env() const {
    return {{"SONOPTRA_APPDATA", dir_.path()}, {"SONOPTRA_TRACE", "1"}, {"DISPLAY", display_.Name()}};
  }
  std::string Log() const { return testsupport::ReadFile(Data() + "ResourceFiles/debug.txt"); }
};

// The account's two lines come before the stop's line on standard error.
void ExpectAccount(const testsupport::ProcessResult& r, const std::vector<std::string>& words, int32_t stop) {
  SCOPED_TRACE(r.stderrText);
  const std::size_t account = r.stderrText.find("Sonoptra stopped: ");
  ASSERT_NE(account, std::string::npos);
  for (const std::string& w : words) EXPECT_NE(r.stderrText.find(w, account), std::string::npos) << w;
  if (stop != 0) {
    const std::size_t line = r.stderrText.find(StopLogLine(0, stop) + "\n");
    EXPECT_NE(line, std::string::npos);
    EXPECT_LT(account, line);
    EXPECT_EQ(r.exitCode, StopExitCode(stop));
  }
  EXPECT_FALSE(r.timedOut);
}

TEST_F(StopAccountProgram, AMissingDataFileNamesItAndAsksForTheDataFolderAgain) {
  const std::string sample = Data() + "Sounds/ChordA.ogg";
  ASSERT_TRUE(std::filesystem::remove(sample));
  const testsupport::ProcessResult r = testsupport::RunProcess({testsupport::ProgramPath()}, Env(), 90000);
  ExpectAccount(r, {"the file " + sample + " is missing.", "install that folder again", "scripts/run.sh"}, 5532);
  EXPECT_EQ(Log(), StopLogLine(0, 5532) + "\r\n");
}

TEST_F(StopAccountProgram, ADamagedUsersFileTellsHowToRestoreOrStartAfresh) {
  const std::string users = Data() + "ResourceFiles/UsersFile";
  testsupport::WriteFile(users, std::string(1000, '\0'));
  testsupport::MakeOwnerOnly(Data() + "ResourceFiles");
  const testsupport::ProcessResult r = testsupport::RunProcess({testsupport::ProgramPath()}, Env(), 90000);
  ExpectAccount(r, {"the file " + users + " is damaged", "learners' records", "from a backup", "move UsersFile"},
                3256);
  EXPECT_EQ(Log(), StopLogLine(0, 3256) + "\r\n");
  EXPECT_EQ(testsupport::ReadFile(users), std::string(1000, '\0')) << "the file is left as it was";
}

TEST_F(StopAccountProgram, ResourceFilesThatCannotBeWrittenEndWith8AndSaySo) {
  const std::string resources = Data() + "ResourceFiles/";
  ASSERT_EQ(::chmod(resources.c_str(), 0555), 0);
  // The system's administrator writes anywhere; without that right the
  // program meets the folder as a learner does.
  std::vector<std::string> argv;
  if (::geteuid() == 0) argv = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search"};
  argv.push_back(testsupport::ProgramPath());
  const testsupport::ProcessResult r = testsupport::RunProcess(argv, Env(), 30000);
  ::chmod(resources.c_str(), 0755);
  ExpectAccount(r, {"it may not write the file " + resources + "debug.txt",
                    "Give your user the right to write in " + resources},
                0);
  EXPECT_EQ(r.exitCode, 8);
  EXPECT_EQ(r.stderrText.find("screen"), std::string::npos) << "nothing got as far as a screen";
}

// A damaged sample is refused as a missing one is, whatever its damage:
// cut to half its bytes (the decoder took the first 1.25 s of 4.05 s),
// holding no sound at all, or without its first audio page (the decoder
// took the rest as the whole sound, without its attack).
TEST_F(StopAccountProgram, ADamagedSampleNamesItAndAsksForTheDataFolderAgain) {
  enum class Harm { HalfTheBytes, NoSamples, FirstAudioPageMissing };
  struct Case {
    const char* sample;
    Harm harm;
    int32_t stop;  // the loading step's
  } cases[] = {{"maleC4.ogg", Harm::HalfTheBytes, 5515},
               {"SinusDown.ogg", Harm::NoSamples, 5536},
               {"maleC4.ogg", Harm::NoSamples, 5515},
               {"maleC4.ogg", Harm::FirstAudioPageMissing, 5515}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " harmed " + std::to_string(static_cast<int>(c.harm)));
    const std::string sample = Data() + "Sounds/" + c.sample;
    const std::string whole = dir_ / "whole.ogg";
    std::filesystem::copy_file(sample, whole, std::filesystem::copy_options::overwrite_existing);
    const std::string bytes = testsupport::ReadFile(whole);
    switch (c.harm) {
      case Harm::HalfTheBytes: testsupport::WriteFile(sample, bytes.substr(0, bytes.size() / 2)); break;
      case Harm::NoSamples: ASSERT_TRUE(mediatest::Sox({whole, sample, "trim", "0", "0"})); break;
      case Harm::FirstAudioPageMissing: testsupport::WriteFile(sample, mediatest::WithoutFirstAudioPages(bytes, 1)); break;
    }
    const testsupport::ProcessResult r = testsupport::RunProcess({testsupport::ProgramPath()}, Env(), 90000);
    ExpectAccount(r, {"the file " + sample + " is damaged", "install that folder again", "scripts/run.sh"}, c.stop);
    EXPECT_EQ(Log(), StopLogLine(0, c.stop) + "\r\n");
    std::filesystem::copy_file(whole, sample, std::filesystem::copy_options::overwrite_existing);
  }
}

// A SoundFont whose header is whole and whose body is not (the first 4,096
// bytes of the real one) passes the start; the accompaniment that must be
// rendered when a lesson is chosen finds it out.
bool RedAt(const testsupport::ProgramRun& s, int x, int yUp) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp);
  return (p >> 16) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
}

void StartLessonEight(testsupport::ProgramRun& s) {
  const int pid = s.pid;
  auto focus = [&](int x, int yUp) {
    return testsupport::WaitUntil(pid, testsupport::kProgramStepMs, [&] { return RedAt(s, x, yUp); });
  };
  if (!testsupport::WaitForTrace(pid, "-> 3\n", testsupport::kProgramStepMs))
    return void(s.failure = "no user selection");
  if (!focus(131, 577)) return void(s.failure = "the user selection takes no input");
  s.Click(260, 577);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", testsupport::kProgramStepMs))
    return void(s.failure = "no lesson menu");
  if (!focus(31, 577)) return void(s.failure = "the lesson menu takes no input");
  // Lesson 8: its accompaniment is rendered before its overview shows.
  s.Click(160, 416 + 9);
}

TEST_F(StopAccountProgram, ADamagedSoundFontIsNamedWhenAnAccompanimentMustBeMade) {
  const std::string real = FindSoundFont();
  if (real.empty()) SONOPTRA_MISSING() << "no General MIDI SoundFont installed";
  const std::string soundFont = dir_ / "Damaged_GM.sf2";
  testsupport::WriteFile(soundFont, testsupport::ReadFile(real).substr(0, 4096));
  DataFolder = Data();
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Mira");
  SetUserLesson(id, 8);
  SetSkipIntroFlag(8, id, true);
  // No accompaniment is ready: the lesson's must be rendered.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Data()))
    if (entry.path().filename().string().ends_with("Accompaniment.wav")) std::filesystem::remove(entry.path());
  testsupport::ProgramRun session;
  const testsupport::ProcessResult r =
      Run(session, 300000, [&] { StartLessonEight(session); }, {{"SONOPTRA_SOUNDFONT", soundFont}});
  ASSERT_EQ(session.failure, "") << r.stderrText;
  ExpectAccount(r, {"the SoundFont " + soundFont + " is damaged: FluidSynth cannot load it",
                    "Set SONOPTRA_SOUNDFONT to a General MIDI SoundFont file that loads"},
                kStopExportSoundFont);
  EXPECT_NE(r.stderrText.find("(SoundFont file size mismatch)"), std::string::npos) << "the library's reason";
  EXPECT_EQ(r.stderrText.find("fluidsynth:"), std::string::npos) << "the library's own lines stay out";
  EXPECT_EQ(r.stderrText.find("CRITICAL"), std::string::npos) << "the library's own lines stay out";
  EXPECT_EQ(Log(), StopLogLine(0, kStopExportSoundFont) + "\r\n");
}

// Bank samples are decoded when a lesson first needs them, so a sample whose
// damage lies inside (one broken page, its ends whole) passes the start and
// is found when the lesson plays it: the program stops there, naming it,
// rather than sounding what it holds.
void PlayLessonEightChord(testsupport::ProgramRun& s) {
  StartLessonEight(s);
  if (!s.failure.empty()) return;
  const int pid = s.pid;
  if (!testsupport::WaitForTrace(pid, "-> 13\n", testsupport::kProgramStepMs))
    return void(s.failure = "no lesson overview");
  if (!testsupport::WaitUntil(pid, testsupport::kProgramStepMs, [&] { return RedAt(s, 661, 167); }))
    return void(s.failure = "the lesson overview takes no input");
  s.Click(720, 167);  // Start
  if (!testsupport::WaitForTrace(pid, "progress MakeSelections\n", testsupport::kProgramStepMs))
    return void(s.failure = "no options offered");
  s.Click(820, 162);  // Go: the chord
}

TEST_F(StopAccountProgram, ASampleDamagedInsideIsNamedWhenALessonFirstPlaysIt) {
  DataFolder = Data();
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Mira");
  SetUserLesson(id, 8);
  SetSkipIntroFlag(8, id, true);
  // Every Ogg sample of the bank long enough to have a page inside, past
  // its first audio page (which the start's check reads).
  int32_t broken = 0;
  for (int32_t k = 1; k <= kSampleFileCount; ++k) {
    const std::string path = Data() + "Sounds/" + SampleFileName(k);
    if (!path.ends_with(".ogg")) continue;
    std::string bytes = testsupport::ReadFile(path);
    if (!mediatest::BreakPageWithin(bytes)) continue;
    testsupport::WriteFile(path, bytes);
    ++broken;
  }
  ASSERT_GT(broken, 100);
  testsupport::ProgramRun session;
  const testsupport::ProcessResult r = Run(session, 300000, [&] { PlayLessonEightChord(session); });
  ASSERT_EQ(session.failure, "") << r.stderrText;
  EXPECT_NE(r.stderrText.find("-> 20\n"), std::string::npos) << "the start found nothing: " << r.stderrText;
  const std::size_t named = r.stderrText.find("Sonoptra stopped: the file " + Data() + "Sounds/");
  ASSERT_NE(named, std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find(" is damaged", named), std::string::npos) << r.stderrText;
  // The stop's own line, in the log as on standard error, and its exit code.
  const std::string log = Log();
  ASSERT_TRUE(log.ends_with("\r\n")) << log;
  const std::string line = log.substr(0, log.size() - 2);
  EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "one stop line: " << log;
  EXPECT_NE(r.stderrText.find(line + "\n"), std::string::npos) << line << "\n" << r.stderrText;
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(r.timedOut) << r.stderrText;
}

// The installation, typed in: the score file fills the small disk, so the
// users file finds no room, and the log line finds none either.
bool WaitForColour(const testsupport::ProgramRun& s, int x, int yUp, int r, int g, int b) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp);
    if (std::abs(static_cast<int>(p >> 16) - r) <= 3 && std::abs(static_cast<int>((p >> 8) & 0xff) - g) <= 3 &&
        std::abs(static_cast<int>(p & 0xff) - b) <= 3)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

void Install(testsupport::ProgramRun& s) {
  const int pid = s.pid;
  if (!testsupport::WaitForTrace(pid, "screen 0 -> 2\n", 90000)) return void(s.failure = "no installation screen");
  testsupport::Xdo(s.display, {"mousemove", "--window", std::to_string(s.window.id), "900", "175"});
  if (!WaitForColour(s, 300, 398, 153, 153, 229)) return void(s.failure = "the name field is not edited");
  testsupport::TypeText(s.display, "Quinn");
  testsupport::PressReturn(s.display);
  if (!WaitForColour(s, 300, 358, 153, 153, 229)) return void(s.failure = "the password field is not edited");
  testsupport::PressReturn(s.display);
  if (!WaitForColour(s, 131, 319, 255, 0, 0)) return void(s.failure = "Go has no focus");
  testsupport::PressReturn(s.display);  // Go: the files are written
}

TEST_F(StopAccountProgram, AFullDiskIsSaidOnStandardErrorWhereTheLogHasNoRoom) {
  if (!testsupport::SmallDisksWork()) GTEST_SKIP() << "no small disk can be mounted here";
  const std::string resources = Data() + "ResourceFiles/";
  // One page: room for the score file (3,944 bytes) and nothing after it.
  testsupport::ProgramRun session;
  const testsupport::ProcessResult r =
      Run(session, 180000, [&] { Install(session); }, {}, testsupport::OnSmallDisk(resources, 4096));
  ASSERT_EQ(session.failure, "") << r.stderrText;
  ExpectAccount(r, {"the disk is full, so the file " + resources + "UsersFile could not be written",
                    "Free some space on that disk"},
                3253);
}

}  // namespace
