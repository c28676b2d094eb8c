// The users and score files read by the rules they are written by: a file
// that breaks them is refused with an account of what is wrong, the log's
// stop line and the file left as it was; one whose fault can be mended
// without losing a learner's data is mended in memory (the file stays until
// its next save) and said in one line of the log; one that keeps them is
// taken as it is. One table per file (damaged_learner_files.h).
#include <algorithm>
#include <string>

#include "damaged_learner_files.h"
#include "users_fixture.h"

namespace {

using damagedfiles::Case;
using damagedfiles::Outcome;

// The text as a POSIX extended expression that matches it alone.
std::string Literally(const std::string& text) {
  std::string expression;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) expression += '\\';
    expression += c;
  }
  return expression;
}

class DamagedLearnerFiles : public UsersFilesTest {
 protected:
  void SetUp() override {
    UsersFilesTest::SetUp();
    whole_ = damagedfiles::MakeWholeFiles();
  }

  // Reads both files as a start does, with a log of the test's own; what
  // the log holds afterwards.
  std::string ReadWithLog() {
    const std::string log = tmp_.path() + "/debug.txt";
    EXPECT_TRUE(CreateLogFile(log));
    Restart();
    CloseLogFile();
    return testsupport::ReadFile(log);
  }

  // What every file that is read keeps: the four learners, the lessons'
  // maxima, and each best the highest score, held by a learner of the file.
  void ExpectTheRules() {
    for (int32_t id = 1; id <= 4; ++id) EXPECT_EQ(FindUserIndex(id), id - 1) << "learner " << id;
    for (int32_t n = 1; n <= ExerciseCount; ++n) {
      const ScoreRecord& r = Scores[n - 1];
      EXPECT_EQ(r.MaxPoints, MaxExercisePoints[n - 1]) << "exercise " << n;
      int32_t highest = 0;
      for (const ScoreEntry& e : r.Entries) highest = std::max(highest, e.Score);
      EXPECT_EQ(r.BestScore, highest) << "exercise " << n;
      if (r.BestUserId != 0) {
        EXPECT_GE(FindUserIndex(r.BestUserId), 0) << "exercise " << n;
      }
    }
  }

  void Check(const Case& c) {
    SCOPED_TRACE(c.what);
    std::string users = whole_.users;
    std::string scores = whole_.scores;
    c.harm(c.usersFile ? users : scores);
    testsupport::WriteFile(UsersPath(), users);
    testsupport::WriteFile(ScoresPath(), scores);
    const std::string path = c.usersFile ? UsersPath() : ScoresPath();
    if (c.outcome == Outcome::Refused) {
      EXPECT_EXIT(Restart(), ::testing::ExitedWithCode(StopExitCode(c.stop)),
                  Literally(DamagedFileAccount(path, c.says) + StopLogLine(c.hint, c.stop)));
    } else {
      const std::string log = ReadWithLog();
      if (c.outcome == Outcome::Taken) {
        EXPECT_EQ(log, "");
      } else {
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_TRUE(log.starts_with("Vocoptra: the file " + path)) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
      }
      ExpectTheRules();
    }
    // Refused or mended, nothing is rewritten: the next save writes what was mended.
    EXPECT_TRUE(UsersBytes() == users) << "the users file was rewritten";
    EXPECT_TRUE(ScoresBytes() == scores) << "the score file was rewritten";
  }

  damagedfiles::LearnerFiles whole_;
};

TEST_F(DamagedLearnerFiles, AUsersFileIsReadByTheRulesItIsWrittenBy) {
  for (const Case& c : damagedfiles::UsersFileCases()) Check(c);
}

TEST_F(DamagedLearnerFiles, AScoreFileIsReadByTheRulesItIsWrittenBy) {
  for (const Case& c : damagedfiles::ScoreFileCases()) Check(c);
}

// What a mended score file then shows: lesson 4 graded against its own
// maximum, and the best of a learner who is gone given to the highest
// learner left; the next save writes it so.
TEST_F(DamagedLearnerFiles, AMendedScoreFileShowsAndSavesTheLessonsOwnValues) {
  std::string scores = whole_.scores;
  for (const Case& c : damagedfiles::ScoreFileCases())
    if (std::string(c.what) == "lesson 4's maximum 1" || std::string(c.what) == "a best-score holder who does not exist")
      c.harm(scores);
  testsupport::WriteFile(ScoresPath(), scores);
  Restart();
  EXPECT_EQ(GradeScore(300, 4), 3);
  int32_t holder = 0, tessitura = 0;
  ScoreGrade grade = 0;
  std::string name;
  EXPECT_EQ(GetBestScoreGrade(4, holder, tessitura, grade, name), 300);
  EXPECT_EQ(name, "Ann");
  SetSkipIntroFlag(6, 2, true);  // any change saves the whole table
  EXPECT_EQ(I32At(ScoresBytes(), 3 * 136 + 120), 400);
  EXPECT_EQ(I32At(ScoresBytes(), 3 * 136 + 6 * 12 + 4), 0) << "the gone learner's entry is cleared";
  EXPECT_EQ(ReadWithLog(), "") << "a mended file read again holds nothing to mend";
}

// A users file with no administrator password keeps its learners; a
// password made for it is checked as one made at installation.
TEST_F(DamagedLearnerFiles, AUsersFileWithoutAdministratorPasswordKeepsItsLearners) {
  std::string users = whole_.users;
  users[10 * 92932] = 39;
  testsupport::WriteFile(UsersPath(), users);
  Restart();
  EXPECT_FALSE(HasAdminPassword());
  EXPECT_FALSE(CheckAdminPassword("HushCode42"));
  HashAdminPassword("NewCode7", Users[PasswordRecordIndex]);
  WriteUsersFile();
  Restart();
  EXPECT_TRUE(HasAdminPassword());
  EXPECT_TRUE(CheckAdminPassword("NewCode7"));
  EXPECT_EQ(FindUserByName("Lena"), 3);
}

// The writer keeps the rules the reader applies: no learner gets a name
// the file could not be read back with.
TEST_F(UsersFilesTest, NoLearnerIsGivenANameTheReaderWouldRefuse) {
  CreateUsersFile("Admin", "HushCode42");
  for (const std::string name : {"", "   ", "Jo\x07se", "Jos\xC3\xA9", "An\x85"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(UserNameFault(name), "");
    EXPECT_EXIT(AddUser(name), ::testing::ExitedWithCode(StopExitCode(3251)), "");
  }
  for (const std::string name : {"Ann", " Ann", "Jos\xE9", "Anne-Marie O_2"}) EXPECT_EQ(UserNameFault(name), "") << name;
  EXPECT_EXIT(RecordScore(4, 1, 0, 1000001), ::testing::ExitedWithCode(StopExitCode(3282)), "");
}

}  // namespace
