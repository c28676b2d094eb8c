// The real program, run as the test's user, keeps the learners' files its
// owner's alone: an installation whose folder and files were open to every
// account is narrowed at the start, with one line in the log that the next
// start no longer writes; what the program writes then (the users file, the
// log, a lesson's rendered accompaniment) is the owner's alone whatever the
// umask; and a data folder of another account stops the program with an
// account that says whose it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/program_cells.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool RedAt(const testsupport::ProgramRun& s, int x, int yUp) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp);
  return (p >> 16) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
}

// The first learner chosen in the user selection, and lesson 8 in the menu:
// its accompaniment is rendered while it loads, before it asks for a choice.
void EnterLessonEight(testsupport::ProgramRun& s) {
  const auto focus = [&](int x, int yUp) { return s.WaitFor([&] { return RedAt(s, x, yUp); }); };
  if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
  if (!focus(131, 577)) return void(s.failure = "the user selection takes no input");
  s.Click(260, 577);
  if (!s.TraceSince("-> 6\n")) return void(s.failure = "no lesson menu");
  if (!focus(31, 577)) return void(s.failure = "the lesson menu takes no input");
  s.Click(160, 416 + 9);
  if (!s.TraceSince("progress MakeSelections\n")) return void(s.failure = "lesson 8 did not start");
  s.Close();
}

class PrivateFilesProgram : public testsupport::ProgramTest {
 protected:
  std::string Resources() const { return Data() + "ResourceFiles/"; }
  std::string Log() const { return testsupport::ReadFile(Resources() + "debug.txt"); }

  // A run under the umask given (the program inherits it).
  testsupport::ProcessResult RunWithUmask(mode_t umask, testsupport::ProgramRun& s) {
    const mode_t before = ::umask(umask);
    const testsupport::ProcessResult r = Run(s, 300000, [&] { EnterLessonEight(s); });
    ::umask(before);
    return r;
  }
};

TEST_F(PrivateFilesProgram, AnInstallationOpenToAllIsNarrowedOnceAndWhatIsWrittenIsTheOwnersAlone) {
  CreateUsersFile("Admin", "HushCode42");
  SetSkipIntroFlag(8, 1, true);  // the lesson's loading renders its accompaniment
  testsupport::WriteFile(Resources() + "soundout.raw", std::string(4096, '\0'));
  testsupport::WriteFile(Resources() + "debug.txt", "");
  const char* const learnersFiles[] = {"UsersFile", "ScoreFile", "soundout.raw", "debug.txt"};
  for (const char* file : learnersFiles) ASSERT_EQ(::chmod((Resources() + file).c_str(), 0644), 0);
  ASSERT_EQ(::chmod(Resources().c_str(), 0755), 0);
  // No accompaniment of lesson 8 (folder Lesson5) is ready: the lesson's is rendered anew.
  const auto renderedFiles = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(Data() + "Lesson5")) {
      const std::string name = entry.path().filename();
      if (name.ends_with("_Accompaniment.wav") || name == "ConvAccompaniment.mid" || name == "Accompaniment.aif")
        found.push_back(entry.path());
    }
    return found;
  };
  for (const std::string& file : renderedFiles()) std::filesystem::remove(file);
  const ino_t usersInode = InodeOf(Resources() + "UsersFile");

  // The widest umask: nothing the program writes may rely on it.
  testsupport::ProgramRun first;
  const testsupport::ProcessResult r1 = RunWithUmask(0, first);
  ASSERT_EQ(first.failure, "") << r1.stderrText;
  EXPECT_EQ(r1.exitCode, 0) << r1.stderrText;
  const std::string log = Log();
  const std::string lead =
      "Vocoptra: the learners' files were open to other accounts and are now their owner's alone: " + Resources() +
      " (was 755), ";
  EXPECT_TRUE(log.starts_with(lead)) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "said once, in one line: " << log;
  for (const char* file : learnersFiles) EXPECT_NE(log.find(std::string(file) + " (was 644)"), std::string::npos) << log;
  EXPECT_EQ(ModeOf(Resources()), 0700u);
  for (const char* file : learnersFiles) EXPECT_EQ(ModeOf(Resources() + file), 0600u) << file;
  const std::vector<std::string> rendered = renderedFiles();
  EXPECT_EQ(rendered.size(), 3u) << "the MIDI file, the AIFF and the WAV rendered for the lesson";
  for (const std::string& file : rendered) EXPECT_EQ(ModeOf(file), 0600u) << file;
  EXPECT_NE(InodeOf(Resources() + "UsersFile"), usersInode) << "the lesson chosen saves the users file anew";

  // The next start has nothing to narrow, and says nothing.
  SetUserLesson(1, 1);  // the menu opens on lesson 1's row again
  testsupport::ProgramRun second;
  const testsupport::ProcessResult r2 = RunWithUmask(0022, second);
  EXPECT_TRUE(testsupport::EndedCleanly(r2, second.failure, Data()));
  EXPECT_EQ(ModeOf(Resources()), 0700u);
  for (const char* file : learnersFiles) EXPECT_EQ(ModeOf(Resources() + file), 0600u) << file;
}

// Run by an ordinary user, the program meets a data folder of another
// account as such: its learners' folder, or the whole application-data
// folder. The system's administrator is made an ordinary user for the run
// by dropping the rights that pass over owners; an ordinary user meets the
// system's own folders, which are the administrator's.
TEST_F(PrivateFilesProgram, ADataFolderOfAnotherAccountIsSaidToBelongToIt) {
  struct Case {
    std::string appData;
    std::vector<std::string> others;  // what belongs to another account
    std::string belongs;              // what the account names
  };
  std::vector<Case> cases;
  std::vector<std::string> argv;
  if (::geteuid() == 0) {
    const std::string mine = dir_ / "mine", whole = dir_ / "other";
    for (const std::string& root : {mine, whole})
      std::filesystem::create_directories(root + "/Quarvelt/Sonoptra/ResourceFiles");
    cases = {{mine, {mine + "/Quarvelt/Sonoptra/ResourceFiles/"}, "The folder " + mine + "/Quarvelt/Sonoptra/ResourceFiles/"},
             {whole,
              {whole + "/", whole + "/Quarvelt/", whole + "/Quarvelt/Sonoptra/", whole + "/Quarvelt/Sonoptra/ResourceFiles/"},
              "The folder " + whole + "/"}};
    for (const Case& c : cases)
      for (const std::string& part : c.others) {
        ASSERT_EQ(::chown(part.c_str(), 65534, 65534), 0) << part;
        ASSERT_EQ(::chmod(part.c_str(), 0700), 0) << part;
      }
    argv = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner"};
  } else {
    cases = {{"/", {}, "The folder /"}};
  }
  argv.push_back(testsupport::ProgramPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appData);
    const testsupport::ProcessResult r =
        testsupport::RunProcess(argv, {{"SONOPTRA_APPDATA", c.appData}, {"DISPLAY", display_.Name()}}, 60000);
    EXPECT_EQ(r.exitCode, 8) << r.stderrText;
    EXPECT_TRUE(r.stderrText.starts_with("Sonoptra stopped: ")) << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.belongs + " belongs to another account ("), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("or set SONOPTRA_APPDATA to a folder of your own"), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stderrText.find("Give your user the right"), std::string::npos) << r.stderrText;
  }
}

}  // namespace
