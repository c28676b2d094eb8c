// The real program saving the learners' files on its saving thread: a lesson
// chosen in the menu is saved as the learner's place; killed outright once
// that save is in place, or as the lesson's screen comes, the program leaves
// both files whole, the first time with the new place. A save that cannot
// be written stops the program with the users file's stop and its account,
// the file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "core/program_cells.h"
#include "core/stop.h"
#include "platform/paths.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

constexpr int32_t kStopUsersFileWrite = 3259;
constexpr int kLessonFourRowY = 502 + 9;

class FileSavesProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    testsupport::ProgramTest::SetUp();
    CreateUsersFile("Admin", "HushCode42");  // the administrator, at lesson 1, is the first row
  }
};

bool RedAt(const testsupport::ProgramRun& s, int x, int yUp) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp);
  return (p >> 16) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
}

// The first learner chosen, the menu shown and lesson 4 clicked; the trace's mark before the click.
std::size_t ChooseLessonFour(testsupport::ProgramRun& s) {
  const auto focus = [&](int x, int yUp) {
    return testsupport::WaitUntil(s.pid, testsupport::kProgramStepMs, [&] { return RedAt(s, x, yUp); });
  };
  if (!s.TraceSince("-> 3\n")) return s.failure = "no user selection", 0;
  if (!focus(131, 577)) return s.failure = "the user selection takes no input", 0;
  s.Click(260, 577);
  if (!s.TraceSince("-> 6\n")) return s.failure = "no lesson menu", 0;
  if (!focus(31, 577)) return s.failure = "the lesson menu takes no input", 0;
  const std::size_t mark = s.TraceMark();
  s.Click(160, kLessonFourRowY);
  return mark;
}

TEST_F(FileSavesProgram, KilledAfterALessonIsChosenTheFilesAreWhole) {
  struct Kill {
    const char* at;
    std::string line;  // killed once the trace shows it
    bool saved;        // the new place must be on file
  };
  const Kill kills[] = {
      {"as the save is in place", "saved " + UsersFilePath() + "\n", true},
      {"as the lesson's screen comes", "screen 6 -> ", false},
  };
  for (const Kill& kill : kills) {
    SCOPED_TRACE(kill.at);
    CreateUsersFile("Admin", "HushCode42");
    testsupport::ProgramRun s;
    const testsupport::ProcessResult r = Run(s, 120000, [&] {
      const std::size_t mark = ChooseLessonFour(s);
      if (!s.failure.empty()) return;
      if (!s.TraceSince(kill.line, mark)) return void(s.failure = "never seen: " + kill.line);
      ::kill(s.pid, SIGKILL);
    });
    ASSERT_EQ(s.failure, "") << r.stderrText;
    EXPECT_EQ(r.signal, SIGKILL) << r.stderrText;
    ASSERT_EQ(FileSize(UsersFilePath()), UsersFileSize);
    ASSERT_EQ(FileSize(ScoreFilePath()), ScoreFileSize);
    // (A write cut short leaves its temporary file, which the next save replaces.)
    if (kill.saved) { EXPECT_FALSE(FileExists(UsersFilePath() + ".tmp")); }
    // Read back as the next start reads them (a damaged file would stop here).
    Users.fill(UserRecord{});
    ReadUsersFile();
    ReadScoreFile();
    EXPECT_EQ(UserName(Users[0]), "Admin");
    if (kill.saved)
      EXPECT_EQ(GetUserLesson(1), 4);
    else
      EXPECT_TRUE(GetUserLesson(1) == 1 || GetUserLesson(1) == 4) << GetUserLesson(1);
  }
}

TEST_F(FileSavesProgram, ASaveThatCannotBeWrittenStopsTheProgramAndKeepsTheFile) {
  const std::string before = testsupport::ReadFile(UsersFilePath());
  ASSERT_EQ(::mkdir((UsersFilePath() + ".tmp").c_str(), 0755), 0);  // the temporary file's name is taken
  testsupport::ProgramRun s;
  std::size_t clicked = 0;
  const testsupport::ProcessResult r = Run(s, 120000, [&] {
    clicked = ChooseLessonFour(s);
    // The program ends by itself: the stop is read from what it wrote once it has.
    if (s.failure.empty()) s.TraceSince("stop " + std::to_string(kStopUsersFileWrite) + " ", clicked);
  });
  ASSERT_EQ(s.failure, "") << r.stderrText;
  EXPECT_EQ(r.exitCode, StopExitCode(kStopUsersFileWrite)) << r.stderrText;
  EXPECT_NE(r.stderrText.find("stop " + std::to_string(kStopUsersFileWrite) + " "), std::string::npos);
  EXPECT_NE(r.stderrText.find("Sonoptra stopped: something else is in the way of " + UsersFilePath()),
            std::string::npos)
      << r.stderrText;
  EXPECT_EQ(testsupport::ReadFile(UsersFilePath()), before);
}

}  // namespace
