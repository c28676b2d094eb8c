// The score file: its layout, the grading thresholds for every maximum in
// use, the personal-record and high-score rules, and re-election on deletion.
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "users_fixture.h"

namespace {

// A record is ten learner entries of 12 bytes (intro flag at 0, score at 4, tessitura at 8), then
// the maximum at 120, the best score at 124, its holder at 128 and the holder's tessitura at 132.
// Lesson n starts at (n - 1) * 136, so 29 lessons fill 29 * 136 = 3944 bytes.
constexpr std::size_t kScoreRecord = 136;  // from the layout table

TEST_F(UsersFilesTest, CreatedScoreFileHoldsTheMaximaAndNothingElse) {
  CreateUsersFile("Admin", "HushCode42");
  const std::string f = ScoresBytes();
  ASSERT_EQ(f.size(), 3944u);
  const int32_t maxima[29] = {400,  100, 100,  400, 400, 400, 480, 5880, 480, 520, 5880, 520, 5880, 520, 600,
                              600,  520, 600,  5880, 520, 600, 600, 600,  5880, 7835, 520, 600,  720,  2000};
  for (int n = 1; n <= 29; ++n) {
    const std::size_t base = (n - 1) * kScoreRecord;
    EXPECT_EQ(I32At(f, base + 120), maxima[n - 1]) << n;
    // With the maximum left out of both loops, a stray byte in an entry or in the best-score
    // fields fails here. ASSERT stops at the first one rather than reporting up to 132 a record.
    for (std::size_t o = base; o < base + 120; ++o) ASSERT_EQ(f[o], 0) << n;
    for (std::size_t o = base + 124; o < base + 136; ++o) ASSERT_EQ(f[o], 0) << n;
  }
  EXPECT_EQ(I32At(f, 24 * kScoreRecord + 120), 7835);
  EXPECT_EQ(I32At(f, 1 * kScoreRecord + 120), 100);
}

// A new installation over a score file that is still there (the users file
// was lost): the old file is moved aside under the first free kept name and
// a fresh one is written; what earlier reinstalls kept is never replaced.
TEST_F(UsersFilesTest, ANewInstallationKeepsTheScoreFileItFinds) {
  const std::string kept = folder_ + "ResourceFiles/ScoreFile.before-reinstall-";
  // The file a fresh installation writes holds no score; one learner's
  // score in lesson 8 (learner 2) makes it one to keep.
  CreateUsersFile("Admin", "HushCode42");
  const std::string fresh = ScoresBytes();
  ASSERT_EQ(fresh.size(), 3944u);
  std::string scored = fresh;
  // Byte 7 * 136 + 12 + 4 = 968 is the low byte of that score, so the file differs from the fresh
  // one by a single point.
  scored[7 * kScoreRecord + 12 + 4] = 1;
  struct Case {
    const char* what;
    std::string before;         // the score file found; "-" none
    std::vector<std::string> earlier;  // files kept before, -1, -2, ...
    std::string keptAs;         // "" nothing kept
  } cases[] = {
      {"no score file", "-", {}, ""},
      {"an empty one: nothing to keep", "", {}, ""},
      {"scores", "scores of the last installation", {}, "1"},
      {"a fresh one with no score: nothing to keep", fresh, {"first"}, ""},
      {"a whole one with one score", scored, {"first"}, "2"},
      {"scores after two reinstalls", "scores of the last installation", {"first", "second"}, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files kept by the case before would shift the numbering, so the folder starts empty each
    // time.
    std::filesystem::remove_all(folder_ + "ResourceFiles");
    ASSERT_TRUE(MakeFolders(folder_ + "ResourceFiles"));
    if (c.before != "-") testsupport::WriteFile(ScoresPath(), c.before);
    for (std::size_t k = 0; k < c.earlier.size(); ++k)
      testsupport::WriteFile(kept + std::to_string(k + 1), c.earlier[k]);
    // Asked before the installation, while the old score file is still in place; afterwards a
    // fresh file with no score stands there and the answer would be empty.
    EXPECT_EQ(EarlierScoreFileKeptName(), c.keptAs.empty() ? "" : kept + c.keptAs);
    CreateUsersFile("Admin", "HushCode42");
    EXPECT_EQ(ScoresBytes().size(), 3944u);
    if (!c.keptAs.empty()) {
      EXPECT_EQ(testsupport::ReadFile(kept + c.keptAs), c.before);
    }
    for (std::size_t k = 0; k < c.earlier.size(); ++k) {
      EXPECT_EQ(testsupport::ReadFile(kept + std::to_string(k + 1)), c.earlier[k]);
    }
    // Two files come from the installation itself, the rest are kept ones. The last case gives 2 +
    // 2 + 1 = 5, and a leftover temporary file would show as one more.
    const std::size_t files = std::distance(std::filesystem::directory_iterator(folder_ + "ResourceFiles"),
                                            std::filesystem::directory_iterator{});
    EXPECT_EQ(files, 2 + c.earlier.size() + (c.keptAs.empty() ? 0 : 1));
  }
  // A link by the kept name counts as taken, even when it leads nowhere.
  testsupport::WriteFile(ScoresPath(), "scores");
  // The last case left -1, -2 and -3. Number 1 is freed and taken again by the dangling link, so
  // the next free number is 4; an existence check that follows links would wrongly pick 1.
  std::filesystem::remove(kept + "1");
  std::filesystem::create_symlink("/nonexistent", kept + "1");
  EXPECT_EQ(KeepEarlierScoreFile(), kept + "4");
}

// The thresholds T1..T4 of every maximum in use: each is the first score of
// its band, one below it the last of the band before.
struct Thresholds {
  int32_t max, t1, t2, t3, t4;
};
// The bounds are 10 %, one third, two thirds and 90 % of the maximum, rounded to the nearest whole
// point with halves going up: for 7835 they are 783.5 to 784, 2611.67 to 2612, 5223.33 to 5223 and
// 7051.5 to 7052.
const Thresholds kThresholds[] = {
    {100, 10, 33, 67, 90},         {400, 40, 133, 267, 360},      {480, 48, 160, 320, 432},
    {520, 52, 173, 347, 468},      {600, 60, 200, 400, 540},      {720, 72, 240, 480, 648},
    {2000, 200, 667, 1333, 1800},  {5880, 588, 1960, 3920, 5292}, {7835, 784, 2612, 5223, 7052},
};

TEST(Grading, EveryThresholdOfEveryMaximumInUse) {
  for (const Thresholds& t : kThresholds) {
    SCOPED_TRACE(t.max);
    const int32_t bounds[4] = {t.t1, t.t2, t.t3, t.t4};
    // Grade g begins at bounds[g - 1]. For 400 and g = 2, a score of 132 must give 1 and 133 must
    // give 2.
    for (int g = 1; g <= 4; ++g) {
      EXPECT_EQ(GradeAgainstMaximum(bounds[g - 1] - 1, t.max), g - 1) << bounds[g - 1] - 1;
      EXPECT_EQ(GradeAgainstMaximum(bounds[g - 1], t.max), g) << bounds[g - 1];
    }
    // Scores outside 0 to the maximum are not refused: they get the lowest or the highest grade.
    EXPECT_EQ(GradeAgainstMaximum(0, t.max), 0);
    EXPECT_EQ(GradeAgainstMaximum(t.max, t.max), 4);
    EXPECT_EQ(GradeAgainstMaximum(t.max + 1, t.max), 4);
    EXPECT_EQ(GradeAgainstMaximum(-5, t.max), 0);
  }
  const int32_t scores[] = {39, 40, 132, 133, 266, 267, 359, 360, 400};
  const int32_t grades[] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(GradeAgainstMaximum(scores[i], 400), grades[i]) << scores[i];
}

TEST_F(UsersFilesTest, GradeScoreUsesTheFilesMaximum) {
  CreateUsersFile("Admin", "HushCode42");
  // Lesson 25 has the maximum 7835 and lesson 2 has 100, so these scores sit right at the
  // thresholds of the table above.
  EXPECT_EQ(GradeScore(7051, 25), 3);
  EXPECT_EQ(GradeScore(7052, 25), 4);
  EXPECT_EQ(GradeScore(783, 25), 0);
  EXPECT_EQ(GradeScore(784, 25), 1);
  EXPECT_EQ(GradeScore(90, 2), 4);
  // A file's maximum that is not the lesson's own gives way to it when read.
  Scores[3].MaxPoints = 1000;
  WriteScoreFile();
  // Against 1000 a score of 360 lies between one third and two thirds, grade 2. After the restart
  // lesson 4 is back at 400, where 360 is exactly the bound of grade 4.
  EXPECT_EQ(GradeScore(360, 4), 2);
  Restart();
  EXPECT_EQ(GradeScore(360, 4), 4);
  // Lessons run from 1 to 29. The exit check runs the call in a child process, so the test itself
  // goes on after the stop.
  EXPECT_EXIT(GradeScore(10, 30), ::testing::ExitedWithCode(ExitCodeOf(3276)), "");
  EXPECT_EXIT(GradeScore(10, 0), ::testing::ExitedWithCode(ExitCodeOf(3276)), "");
}

// RecordScore step by step on exercise 4: the learner's entry, the best of
// all and whether the file was rewritten.
struct RecordStep {
  const char* what;
  int32_t user, tessitura, score;
  bool newBest;
  int32_t entryScore, entryTessitura;
  int32_t best, holder, holderTessitura;
  bool written;
};

// The steps build on one another, so their order matters: each expects the scores the earlier ones
// left. An equal score is written too, but changes only the learner's own entry; the best keeps
// the tessitura it was reached with (2, while the entry moves to 1). Zero on an empty entry counts
// as equal, hence written without being a best.
const RecordStep kRecordSteps[] = {
    {"first score is a new best", 2, 2, 300, true, 300, 2, 300, 2, 2, true},
    {"a lower score is ignored", 2, 3, 299, false, 300, 2, 300, 2, 2, false},
    {"an equal score takes the new tessitura", 2, 1, 300, false, 300, 1, 300, 2, 2, true},
    {"another learner ties the best: the first keeps it", 3, 3, 300, false, 300, 3, 300, 2, 2, true},
    {"a personal record below the best", 4, 2, 150, false, 150, 2, 300, 2, 2, true},
    {"a higher score takes the best", 4, 1, 301, true, 301, 1, 301, 4, 1, true},
    {"a score of zero on an empty entry", 5, 0, 0, false, 0, 0, 301, 4, 1, true},
    {"the holder improves", 4, 3, 400, true, 400, 3, 400, 4, 3, true},
};

TEST_F(UsersFilesTest, PersonalRecordsAndHighScores) {
  CreateUsersFile("Admin", "HushCode42");
  for (const char* n : {"B", "C", "D", "E"}) AddUser(n);
  for (const RecordStep& s : kRecordSteps) {
    SCOPED_TRACE(s.what);
    // Removing the file first makes its presence after RecordScore the proof of a rewrite.
    ASSERT_EQ(::unlink(ScoresPath().c_str()), 0);
    EXPECT_EQ(RecordScore(4, s.user, s.tessitura, s.score), s.newBest);
    EXPECT_EQ(FileExists(ScoresPath()), s.written);
    // When the step wrote nothing, the file is put back from memory, both for the byte checks
    // below and for the next step's unlink, which must succeed.
    if (!FileExists(ScoresPath())) WriteScoreFile();
    int32_t tessitura = -1;
    ScoreGrade grade = -1;
    EXPECT_EQ(GetUserScoreGrade(4, s.user, tessitura, grade), s.entryScore);
    EXPECT_EQ(tessitura, s.entryTessitura);
    EXPECT_EQ(grade, GradeAgainstMaximum(s.entryScore, 400));
    int32_t holder = -1, holderTessitura = -1;
    std::string name;
    EXPECT_EQ(GetBestScoreGrade(4, holder, holderTessitura, grade, name), s.best);
    EXPECT_EQ(holder, s.holder);
    EXPECT_EQ(holderTessitura, s.holderTessitura);
    EXPECT_EQ(name, UserName(Users[FindUserIndex(s.holder)]));
    // The file holds the same.
    const std::string f = ScoresBytes();
    // Exercise 4 starts at 3 * 136 = 408, so learner 4's score is at 408 + 36 + 4 = 448 and the
    // best score at 532.
    const std::size_t base = 3 * kScoreRecord;
    EXPECT_EQ(I32At(f, base + (s.user - 1) * 12 + 4), s.entryScore);
    EXPECT_EQ(I32At(f, base + (s.user - 1) * 12 + 8), s.entryTessitura);
    EXPECT_EQ(I32At(f, base + 124), s.best);
    EXPECT_EQ(I32At(f, base + 128), s.holder);
    EXPECT_EQ(I32At(f, base + 132), s.holderTessitura);
  }
}

TEST_F(UsersFilesTest, NobodysBestIsEmpty) {
  CreateUsersFile("Admin", "HushCode42");
  // The outputs start with values that cannot be right, so the call has to clear them itself.
  // Holder 0 stands for nobody.
  int32_t holder = -1, tessitura = -1;
  ScoreGrade grade = -1;
  std::string name = "x";
  EXPECT_EQ(GetBestScoreGrade(9, holder, tessitura, grade, name), 0);
  EXPECT_EQ(holder, 0);
  EXPECT_EQ(tessitura, 0);
  EXPECT_EQ(grade, 0);
  EXPECT_EQ(name, "");
}

// Deleting a holder re-elects the best among the remaining learners.
struct ReelectCase {
  const char* what;
  int32_t scores[4];  // of ids 1..4 on exercise 6, recorded in id order
  int32_t deleted;
  int32_t best, holder;
};

// The last case deletes a learner who is not the holder, which must leave the best score alone.
const ReelectCase kReelectCases[] = {
    {"the next highest takes it", {100, 300, 200, 0}, 2, 200, 3},
    {"a tie goes to the lower id", {250, 300, 0, 250}, 2, 250, 1},
    {"nobody left with a score", {0, 300, 0, 0}, 2, 0, 0},
    {"deleting another learner changes nothing", {100, 300, 200, 0}, 3, 300, 2},
};

TEST_F(UsersFilesTest, DeletingTheHolderElectsANewBest) {
  for (const ReelectCase& c : kReelectCases) {
    SCOPED_TRACE(c.what);
    CreateUsersFile("Admin", "HushCode42");
    for (const char* n : {"B", "C", "D"}) AddUser(n);
    // Tessitura u % 4 gives ids 1 to 4 the values 1, 2, 3 and 0, all in range. The expected one
    // then follows from the holder, and also fits holder 0 when nobody is left.
    for (int32_t u = 1; u <= 4; ++u) RecordScore(6, u, u % 4, c.scores[u - 1]);
    SetSkipIntroFlag(6, c.deleted, true);
    ASSERT_TRUE(DeleteUser(c.deleted));
    // Reading the files again makes the checks below speak for what the deletion wrote, not for
    // what was in memory.
    Restart();
    EXPECT_EQ(Scores[5].BestScore, c.best);
    EXPECT_EQ(Scores[5].BestUserId, c.holder);
    EXPECT_EQ(Scores[5].BestTessitura, c.holder % 4);
    EXPECT_EQ(GetUserScore(6, c.deleted), 0);
    EXPECT_FALSE(GetSkipIntroFlag(6, c.deleted));
    // The learner who next gets the id starts with no scores.
    EXPECT_EQ(AddUser("New"), c.deleted);
    EXPECT_EQ(GetUserScore(6, c.deleted), 0);
  }
}

TEST_F(UsersFilesTest, AddingALearnerClearsStaleScoresOfTheIdOnFile) {
  CreateUsersFile("Admin", "HushCode42");
  // Scores left on file for an id no learner holds (say, from an interrupted run).
  Scores[7].Entries[1] = {1, 900, 3};
  Scores[7].BestScore = 900;
  Scores[7].BestUserId = 2;
  Scores[7].BestTessitura = 3;
  // Learner 1's 500 is a personal record below the stale 900, so the file is written with learner
  // 2 still as holder. Adding Ann must then clear that entry and also elect learner 1 as the best.
  RecordScore(8, 1, 2, 500);
  ASSERT_EQ(AddUser("Ann"), 2);
  Restart();
  EXPECT_EQ(GetUserScore(8, 2), 0);
  EXPECT_EQ(Scores[7].BestUserId, 1);
  EXPECT_EQ(Scores[7].BestScore, 500);
}

TEST_F(UsersFilesTest, SkipIntroFlagIsStoredPerLearnerAndLesson) {
  CreateUsersFile("Admin", "HushCode42");
  AddUser("Ann");
  SetSkipIntroFlag(12, 2, true);
  Restart();
  EXPECT_TRUE(GetSkipIntroFlag(12, 2));
  EXPECT_FALSE(GetSkipIntroFlag(12, 1));
  EXPECT_FALSE(GetSkipIntroFlag(11, 2));
  // Lesson 12 is record 11 and learner 2 the second entry, so the flag is byte 11 * 136 + 12 =
  // 1508.
  EXPECT_EQ(static_cast<unsigned char>(ScoresBytes()[11 * kScoreRecord + 12]), 1u);
  SetSkipIntroFlag(12, 2, false);
  EXPECT_EQ(ScoresBytes()[11 * kScoreRecord + 12], 0);
}

TEST_F(UsersFilesTest, ScoreCallsOutsideTheTableStop) {
  CreateUsersFile("Admin", "HushCode42");
  int32_t t = 0;
  ScoreGrade g = 0;
  std::string name;
  // The stop number tells which argument was out of range: 3276 the lesson (1 to 29), 3277 the
  // learner (1 to 10), 3280 the tessitura (0 to 3).
  EXPECT_EXIT(GetUserScore(0, 1), ::testing::ExitedWithCode(ExitCodeOf(3276)), "");
  EXPECT_EXIT(GetUserScore(1, 0), ::testing::ExitedWithCode(ExitCodeOf(3277)), "");
  EXPECT_EXIT(GetUserScoreGrade(1, 11, t, g), ::testing::ExitedWithCode(ExitCodeOf(3277)), "");
  EXPECT_EXIT(GetBestScoreGrade(30, t, t, g, name), ::testing::ExitedWithCode(ExitCodeOf(3276)), "");
  EXPECT_EXIT(SetSkipIntroFlag(1, 11, true), ::testing::ExitedWithCode(ExitCodeOf(3277)), "");
  EXPECT_EXIT(RecordScore(30, 1, 0, 5), ::testing::ExitedWithCode(ExitCodeOf(3276)), "");
  EXPECT_EXIT(RecordScore(1, 1, 4, 5), ::testing::ExitedWithCode(ExitCodeOf(3280)), "");
}

TEST_F(UsersFilesTest, DamagedOrMissingScoreFilesStop) {
  CreateUsersFile("Admin", "HushCode42");
  const std::string good = ScoresBytes();
  std::string badHolder = good;
  // Both damaged files keep the right size, so they pass the length check (3265) and only the
  // check of the values (3279) can stop them. Each value is one past the largest allowed.
  badHolder[4 * kScoreRecord + 128] = 11;
  std::string badTessitura = good;
  badTessitura[28 * kScoreRecord + 8] = 4;
  struct Case {
    const char* what;
    std::string bytes;
    int32_t stop;
  };
  const Case cases[] = {
      {"empty", "", 3265},
      {"28 records", good.substr(0, 28 * kScoreRecord), 3265},
      {"one byte short", good.substr(0, good.size() - 1), 3265},
      {"holder id 11", badHolder, 3279},
      {"tessitura 4", badTessitura, 3279},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(ScoresPath(), c.bytes);
    EXPECT_EXIT(ReadScoreFile(), ::testing::ExitedWithCode(ExitCodeOf(c.stop)), "");
  }
  ::unlink(ScoresPath().c_str());
  EXPECT_EXIT(ReadScoreFile(), ::testing::ExitedWithCode(ExitCodeOf(3264)), "");
  // Without a data folder there is no path to use, and reading and writing stop with numbers of
  // their own. This differs from the missing file just above, which stops with 3264.
  DataFolder.clear();
  EXPECT_EXIT(ReadScoreFile(), ::testing::ExitedWithCode(ExitCodeOf(3263)), "");
  EXPECT_EXIT(WriteScoreFile(), ::testing::ExitedWithCode(ExitCodeOf(3266)), "");
}

}  // namespace
