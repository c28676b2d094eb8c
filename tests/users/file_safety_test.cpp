// Both files after a scripted run compared with golden files, and what a
// killed writer or a failing write leaves behind.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

#include "app/startup.h"
#include "support/child_process.h"
#include "users_fixture.h"

namespace {

constexpr std::size_t kRecord = 92932;
constexpr std::size_t kScoreRecord = 136;

// The password field holds a random salt; golden comparisons blank it.
std::string WithoutSalt(std::string usersFile) {
  for (std::size_t i = 1; i <= 40; ++i) usersFile[10 * kRecord + i] = 0;
  return usersFile;
}

std::string GoldenPath(const std::string& name) {
  return std::string(SONOPTRA_SOURCE_DIR) + "/tests/users/golden/" + name + ".z";
}

// Golden files are kept zlib-compressed (mostly zeros). With
// SONOPTRA_UPDATE_GOLDEN set the current bytes are stored instead.
void ExpectGolden(const std::string& name, const std::string& bytes) {
  const std::string path = GoldenPath(name);
  if (std::getenv("SONOPTRA_UPDATE_GOLDEN")) {
    uLongf size = compressBound(bytes.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                        reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 9),
              Z_OK);
    packed.resize(size);
    testsupport::WriteFile(path, packed);
  }
  const std::string packed = testsupport::ReadFile(path);
  ASSERT_FALSE(packed.empty()) << path;
  std::string expected(bytes.size(), '\0');
  uLongf size = expected.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(expected.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
            Z_OK);
  ASSERT_EQ(size, bytes.size());
  if (expected != bytes) {
    std::size_t i = 0;
    while (expected[i] == bytes[i]) ++i;
    FAIL() << name << " differs first at byte " << i;
  }
}

TEST_F(UsersFilesTest, CreatedFilesMatchTheGoldenFiles) {
  CreateUsersFile("Teacher", "HushCode42");
  ExpectGolden("created_users", WithoutSalt(UsersBytes()));
  ExpectGolden("created_scores", ScoresBytes());
}

TEST_F(UsersFilesTest, FilesAfterAScriptedRunMatchTheGoldenFiles) {
  CreateUsersFile("Teacher", "HushCode42");
  ASSERT_EQ(AddUser("Ann"), 2);
  ASSERT_TRUE(SetUserTessitura(2, 2));
  ASSERT_EQ(AddUser("Bob"), 3);
  ASSERT_TRUE(SetUserTessitura(3, 1));

  Select(1);  // Ann: interval, triad and seventh lessons, then a singing take
  CountIntervalAnswer(7, 7);
  CountIntervalAnswer(7, 5);
  CountIntervalAnswer(0, 0);
  CountIntervalAnswer(12, 11);
  CountTriadAnswer(11, 3, 2, 3, 2);
  CountTriadAnswer(0, 1, 0, 0, 0);
  CountTriadAnswer(5, 2, 1, 3, 1);
  CountSeventhAnswer(3, 2, 1, 2, 1);
  CountSeventhAnswer(3, 2, 1, 0, 3);
  NoteSingingStats& c4 = CurrentLearnerRecord().NoteStats[27 - 3];
  c4.Notes = 3;
  c4.BlocksSung = 40;
  c4.BlocksOnPitch = 31;
  c4.BlocksNear = 36;
  c4.SumFrequency = 36 * 261.625;
  c4.SumLn = 36 * 5.566914;
  c4.SumLnSquared = 36 * 30.990532;
  RhythmStats& quarter = CurrentLearnerRecord().RhythmStats[3];
  quarter.Notes = 4;
  quarter.NotesInTolerance = 3;
  quarter.NotesInWindow = 4;
  quarter.NotesSumSquares = 1234.5;
  quarter.NotesSum = -20.25;
  WriteUsersFile();
  EXPECT_TRUE(RecordScore(4, 2, 2, 300));
  ASSERT_TRUE(SetUserLesson(2, 5));

  Select(2);  // Bob
  EXPECT_TRUE(RecordScore(4, 3, 1, 360));
  EXPECT_TRUE(RecordScore(25, 3, 1, 7052));
  SetSkipIntroFlag(5, 3, true);
  ASSERT_TRUE(SetUserLesson(3, 26));

  ASSERT_TRUE(DeleteUser(1));  // the administrator leaves; Ann and Bob move up

  const std::string users = UsersBytes();
  const std::string scores = ScoresBytes();
  ASSERT_EQ(users.size(), 1858640u);
  ASSERT_EQ(scores.size(), 3944u);

  // A few fields by their offsets in the layout tables.
  EXPECT_EQ(ShortStringAt(users, 0), "Ann");
  EXPECT_EQ(I32At(users, 44), 2);
  EXPECT_EQ(I32At(users, 48), 2);
  EXPECT_EQ(I32At(users, 112), 5);
  EXPECT_EQ(I32At(users, 4196 + 7 * 60), 2);
  EXPECT_EQ(I32At(users, 4196 + 7 * 60 + 8 + 5 * 4), 1);
  EXPECT_EQ(I32At(users, 4196 + 12 * 60 + 8 + 11 * 4), 1);
  EXPECT_EQ(I32At(users, 4976 + (5 * 12 + 2 * 3 + 1) * 588 + 8 + (5 * 12 + 3 * 3 + 1) * 4), 1);
  EXPECT_EQ(I32At(users, 90236 + 51 * 8), 2);
  EXPECT_EQ(I32At(users, 90236 + 51 * 8 + 4), 1);
  EXPECT_EQ(I32At(users, 116 + 24 * 48 + 8), 3);
  EXPECT_EQ(I32At(users, 3044 + 3 * 72 + 4), 4);
  EXPECT_EQ(ShortStringAt(users, kRecord), "Bob");
  EXPECT_EQ(I32At(users, kRecord + 44), 3);
  EXPECT_EQ(I32At(users, kRecord + 112), 26);
  EXPECT_EQ(I32At(users, 2 * kRecord + 44), 0);
  EXPECT_EQ(I32At(users, 5 * kRecord + 44), 0);
  EXPECT_EQ(I32At(users, 6 * kRecord + 44), 20);
  EXPECT_EQ(I32At(users, 10 * kRecord + 44), 11);

  const std::size_t ex4 = 3 * kScoreRecord;
  EXPECT_EQ(I32At(scores, ex4 + 0 * 12 + 4), 0);  // the administrator's entry is cleared
  EXPECT_EQ(I32At(scores, ex4 + 1 * 12 + 4), 300);
  EXPECT_EQ(I32At(scores, ex4 + 2 * 12 + 4), 360);
  EXPECT_EQ(I32At(scores, ex4 + 124), 360);
  EXPECT_EQ(I32At(scores, ex4 + 128), 3);
  EXPECT_EQ(I32At(scores, ex4 + 132), 1);
  EXPECT_EQ(I32At(scores, 24 * kScoreRecord + 124), 7052);
  EXPECT_EQ(scores[4 * kScoreRecord + 2 * 12], 1);

  ExpectGolden("scripted_users", WithoutSalt(users));
  ExpectGolden("scripted_scores", scores);
}

// A writer killed at a random moment, again and again: the file on disk is
// always one whole version, never a short or mixed one.
TEST_F(UsersFilesTest, AWriterKilledMidWriteLeavesTheLastWholeFile) {
  CreateUsersFile("Admin", "HushCode42");
  const std::string temp = UsersPath() + ".tmp";
  std::mt19937 random(12345);
  int killedWhileWriting = 0;
  int32_t lastVersion = 0;
  for (int round = 0; round < 30; ++round) {
    // Version v marks the first and the last record alike, so a file mixed
    // from two versions shows; once one whole write is done the kill may come.
    const std::string killed = testsupport::KillAmidRepeatedWork(
        [&](int64_t n) {
          const int32_t v = lastVersion + 1 + static_cast<int32_t>(n);
          Users[0].IntervalStats[0].Asked = v;
          Users[19].IntervalStats[0].Asked = v;
          WriteUsersFile();
        },
        30000, random);
    ASSERT_EQ(killed, "") << "round " << round;
    if (FileExists(temp)) ++killedWhileWriting;

    // The file reads back whole and equals the table of its own version.
    const std::string bytes = UsersBytes();
    ASSERT_EQ(bytes.size(), 1858640u) << "round " << round;
    const int32_t v = I32At(bytes, 4196);
    ASSERT_GE(v, lastVersion);
    ASSERT_EQ(I32At(bytes, 19 * kRecord + 4196), v) << "mixed file in round " << round;
    Restart();
    UserRecord expected = Users[0];
    ASSERT_EQ(expected.IntervalStats[0].Asked, v);
    std::string encoded(kRecord, '\0');
    for (int k = 0; k < 20; ++k) {
      EncodeUserRecord(Users[k], reinterpret_cast<uint8_t*>(encoded.data()));
      ASSERT_TRUE(encoded == bytes.substr(k * kRecord, kRecord)) << "record " << k;
    }
    EXPECT_TRUE(CheckAdminPassword("HushCode42"));
    lastVersion = v;
  }
  RecordProperty("killedWhileWriting", killedWhileWriting);
  // The kills did land while a new version was on its way.
  EXPECT_GT(killedWhileWriting, 0);
  EXPECT_GT(lastVersion, 0);
}

// The write fails part way (the file size limit stops it): the program stops
// with the writer's number and the previous file is untouched.
TEST_F(UsersFilesTest, AFailingWriteLeavesThePreviousFile) {
  CreateUsersFile("Admin", "HushCode42");
  AddUser("Ann");
  Select(1);
  CountIntervalAnswer(4, 4);
  RecordScore(4, 2, 2, 200);
  const std::string users = UsersBytes();
  const std::string scores = ScoresBytes();

  const auto limitFileSize = [](rlim_t bytes) {
    IgnoreFileSizeSignal();
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  EXPECT_EXIT(
      {
        limitFileSize(1000000);
        CountIntervalAnswer(4, 4);
      },
      ::testing::ExitedWithCode(ExitCodeOf(3259)), "");
  EXPECT_EXIT(
      {
        limitFileSize(1000);
        RecordScore(4, 2, 2, 300);
      },
      ::testing::ExitedWithCode(ExitCodeOf(3268)), "");
  EXPECT_FALSE(FileExists(UsersPath() + ".tmp")) << "no temporary file left";
  EXPECT_FALSE(FileExists(ScoresPath() + ".tmp")) << "no temporary file left";
  // The temporary file's name is taken by a folder: it cannot even be created.
  ASSERT_EQ(::mkdir((UsersPath() + ".tmp").c_str(), 0755), 0);
  EXPECT_EXIT(CountIntervalAnswer(4, 4), ::testing::ExitedWithCode(ExitCodeOf(3259)), "");
  ::rmdir((UsersPath() + ".tmp").c_str());

  EXPECT_TRUE(UsersBytes() == users) << "file changed";
  EXPECT_TRUE(ScoresBytes() == scores) << "file changed";
  Restart();
  EXPECT_EQ(Users[1].IntervalStats[4].Right, 1);
  EXPECT_EQ(GetUserScore(4, 2), 200);
}

// An installation cut short never leaves a users file without its score file:
// the next start is a first run again.
TEST_F(UsersFilesTest, AnInterruptedInstallationIsAFirstRunAgain) {
  EXPECT_EXIT(
      {
        IgnoreFileSizeSignal();
        rlimit limit;  // room for the score file only
        limit.rlim_cur = limit.rlim_max = 100000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CreateUsersFile("Admin", "HushCode42");
      },
      ::testing::ExitedWithCode(ExitCodeOf(3253)), "");
  EXPECT_FALSE(UsersFileExists());
  EXPECT_TRUE(FileExists(ScoresPath()));
}

}  // namespace
