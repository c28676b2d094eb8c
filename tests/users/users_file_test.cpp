// The users file: its layout byte by byte, the learner operations, the
// counting operations with their guards, and the reading checks.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "users/record_bytes.h"
#include "users_fixture.h"

namespace {

constexpr std::size_t kRecord = 92932;  // from the layout table, not from the program

TEST_F(UsersFilesTest, CreatedFileHasTheRecordSlotsAtTheirOffsets) {
  CreateUsersFile("Teacher", "HushCode42");
  const std::string f = UsersBytes();
  ASSERT_EQ(f.size(), 1858640u);
  EXPECT_EQ(UsedUserIdMask, 1u << 1);

  struct Slot {
    int record;
    int32_t id, tessitura, lesson;
  };
  const Slot slots[] = {
      {0, 1, 3, 1},   {1, 0, 0, 0},   {2, 0, 0, 0},   {3, 0, 0, 0},   {4, 0, 0, 0},
      {5, 0, 0, 0},   {6, 20, 0, 0},  {7, 20, 0, 0},  {8, 20, 0, 0},  {9, 20, 0, 0},
      {10, 11, 0, 0}, {11, 12, 0, 0}, {12, 13, 0, 0}, {13, 14, 0, 0}, {14, 15, 0, 0},
      {15, 16, 3, 0}, {16, 17, 3, 0}, {17, 18, 3, 0}, {18, 19, 3, 0}, {19, 20, 3, 0},
  };
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.record);
    const std::size_t base = s.record * kRecord;
    EXPECT_EQ(I32At(f, base + 44), s.id);
    EXPECT_EQ(I32At(f, base + 48), s.tessitura);
    EXPECT_EQ(I32At(f, base + 112), s.lesson);
    if (s.record == 0)
      EXPECT_EQ(ShortStringAt(f, base), "Teacher");
    else if (s.record == 10)
      EXPECT_EQ(static_cast<unsigned char>(f[base]), 40u);  // salt and hash fill the field
    else
      EXPECT_EQ(ShortStringAt(f, base), "");
    // Reset statistics: pitch names from "C2" at 116 to "C7", length classes 0..15 from 3044.
    EXPECT_EQ(ShortStringAt(f, base + 116), "C2");
    EXPECT_EQ(ShortStringAt(f, base + 116 + 1 * 48), "C#2");
    EXPECT_EQ(ShortStringAt(f, base + 116 + 9 * 48), "A2");
    EXPECT_EQ(ShortStringAt(f, base + 116 + 60 * 48), "C7");
    for (int c = 0; c < 16; ++c) EXPECT_EQ(I32At(f, base + 3044 + c * 72), c);
    // Interval rows, triad blocks, the reserved block and the seventh pairs are all zero.
    for (std::size_t o = base + 4196; o < base + kRecord; o += 4) ASSERT_EQ(I32At(f, o), 0) << o - base;
    for (std::size_t o = base + 52; o < base + 112; ++o) ASSERT_EQ(f[o], 0);
  }
}

TEST_F(UsersFilesTest, AnswersAreCountedInTheirRowsAndWrittenAtOnce) {
  CreateUsersFile("Teacher", "HushCode42");
  ASSERT_EQ(AddUser("Ann"), 2);
  Select(1);
  CountIntervalAnswer(7, 7);
  CountIntervalAnswer(7, 5);
  CountIntervalAnswer(12, 0);
  CountTriadAnswer(11, 3, 2, 3, 2);
  CountTriadAnswer(0, 1, 0, 0, 0);
  CountSeventhAnswer(3, 2, 1, 2, 1);
  CountSeventhAnswer(3, 2, 1, 0, 3);

  const std::string f = UsersBytes();
  const std::size_t ann = 1 * kRecord;
  const std::size_t row7 = ann + 4196 + 7 * 60;
  EXPECT_EQ(I32At(f, row7), 2);           // asked
  EXPECT_EQ(I32At(f, row7 + 4), 1);       // right
  EXPECT_EQ(I32At(f, row7 + 8 + 5 * 4), 1);  // answered as 5
  const std::size_t row12 = ann + 4196 + 12 * 60;
  EXPECT_EQ(I32At(f, row12), 1);
  EXPECT_EQ(I32At(f, row12 + 4), 0);
  EXPECT_EQ(I32At(f, row12 + 8), 1);  // answered as unison
  const std::size_t block143 = ann + 4976 + 143 * 588;
  EXPECT_EQ(I32At(f, block143), 1);
  EXPECT_EQ(I32At(f, block143 + 4), 1);
  const std::size_t block3 = ann + 4976 + 3 * 588;
  EXPECT_EQ(I32At(f, block3), 1);
  EXPECT_EQ(I32At(f, block3 + 4), 0);
  EXPECT_EQ(I32At(f, block3 + 8), 1);  // answered as block 0
  const std::size_t pair51 = ann + 90236 + (3 * 12 + 2 * 7 + 1) * 8;
  EXPECT_EQ(I32At(f, pair51), 2);
  EXPECT_EQ(I32At(f, pair51 + 4), 1);
  // The wrong seventh answer leaves no trace in its own pair.
  const std::size_t pair39 = ann + 90236 + (3 * 12 + 0 * 7 + 3) * 8;
  EXPECT_EQ(I32At(f, pair39), 0);
  // The administrator's record is untouched.
  EXPECT_EQ(I32At(f, 4196 + 7 * 60), 0);
}

// What each add/delete sequence leaves in records 0..9 (ids), starting from a
// created file. "+" adds a learner, "-N" deletes id N. Learners always stay in
// the six records the user selection screen shows, and ids stay 1..6.
struct AddDeleteCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<int32_t> lastResults;  // the result of every step, in order
  std::vector<int32_t> ids;          // records 0..9 afterwards
};

const AddDeleteCase kAddDeleteCases[] = {
    {"fill the free records", {"+", "+", "+", "+", "+", "+"}, {2, 3, 4, 5, 6, 0},
     {1, 2, 3, 4, 5, 6, 20, 20, 20, 20}},
    {"a deleted id is given again", {"+", "+", "+", "-3", "+"}, {2, 3, 4, 1, 3},
     {1, 2, 4, 3, 0, 0, 20, 20, 20, 20}},
    {"deleting from six learners frees the last shown record", {"+", "+", "+", "+", "+", "-3", "+"},
     {2, 3, 4, 5, 6, 1, 3}, {1, 2, 4, 5, 6, 3, 20, 20, 20, 20}},
    {"the administrator can be deleted and the id reused", {"+", "-1", "+"}, {2, 1, 1},
     {2, 1, 0, 0, 0, 0, 20, 20, 20, 20}},
    {"delete everyone, then add six again", {"+", "-1", "-2", "+", "+", "+", "+", "+", "+", "+"},
     {2, 1, 1, 1, 2, 3, 4, 5, 6, 0}, {1, 2, 3, 4, 5, 6, 20, 20, 20, 20}},
    {"an unknown id deletes nothing", {"+", "-7", "-0", "+"}, {2, 0, 1, 3},
     {1, 2, 3, 0, 0, 0, 20, 20, 20, 20}},
    {"a placeholder or reserved id is never deleted", {"-20", "-11", "-15", "+"}, {0, 0, 0, 2},
     {1, 2, 0, 0, 0, 0, 20, 20, 20, 20}},
    {"add, delete and add again many times",
     {"+", "+", "+", "+", "+", "-2", "+", "-4", "+", "-6", "+", "-1", "+", "-3", "+", "+"},
     {2, 3, 4, 5, 6, 1, 2, 1, 4, 1, 6, 1, 1, 1, 3, 0},
     {5, 2, 4, 6, 1, 3, 20, 20, 20, 20}},
};

void PrintTo(const AddDeleteCase& c, std::ostream* os) { *os << c.name; }

class AddDeleteTest : public UsersFilesTest, public ::testing::WithParamInterface<AddDeleteCase> {};

TEST_P(AddDeleteTest, LearnersLandInShownRecords) {
  const AddDeleteCase& c = GetParam();
  CreateUsersFile("Admin", "HushCode42");
  std::vector<int32_t> results;
  int added = 0;
  for (const std::string& step : c.steps) {
    if (step == "+")
      results.push_back(AddUser("L" + std::to_string(++added)));
    else
      results.push_back(DeleteUser(std::stoi(step.substr(1))) ? 1 : 0);
  }
  EXPECT_EQ(results, c.lastResults);
  std::vector<int32_t> ids;
  for (int k = 0; k < 10; ++k) ids.push_back(Users[k].Id);
  EXPECT_EQ(ids, c.ids);

  // The file holds what memory holds, the mask holds exactly the learners'
  // ids, and every learner a user selection row can show is one it lets in.
  const std::string before = UsersBytes();
  uint32_t mask = 0;
  for (int k = 0; k < 10; ++k) {
    const int32_t id = Users[k].Id;
    if (id >= 1 && id <= 10) {
      mask |= 1u << id;
      EXPECT_LT(k, 6) << "learner " << id << " in a record no row shows";
      EXPECT_LE(id, 6);
      EXPECT_EQ(Users[k].Lesson, 1);
    }
  }
  EXPECT_EQ(UsedUserIdMask, mask);
  Restart();
  EXPECT_EQ(UsedUserIdMask, mask);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Users[k].Id, c.ids[k]) << k;
  EXPECT_EQ(Users[10].Id, 11);  // the password record never moves
  EXPECT_TRUE(CheckAdminPassword("HushCode42"));
  EXPECT_TRUE(UsersBytes() == before) << "file changed";
}

INSTANTIATE_TEST_SUITE_P(Sequences, AddDeleteTest, ::testing::ValuesIn(kAddDeleteCases),
                         [](const ::testing::TestParamInfo<AddDeleteCase>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

TEST_F(UsersFilesTest, DeletionMovesNamesAndStatisticsWithTheirLearnersAndClearsTheFreedRecord) {
  CreateUsersFile("Admin", "HushCode42");
  for (const char* n : {"B", "C", "D"}) AddUser(n);
  ASSERT_TRUE(SetUserTessitura(4, 1));
  Select(3);  // D, id 4
  CountIntervalAnswer(3, 4);
  SetUserLesson(4, 9);
  ASSERT_TRUE(DeleteUser(2));
  EXPECT_EQ(UserName(Users[1]), "C");
  EXPECT_EQ(UserName(Users[2]), "D");
  EXPECT_EQ(Users[2].Id, 4);
  EXPECT_EQ(Users[2].Tessitura, 1);
  EXPECT_EQ(Users[2].Lesson, 9);
  EXPECT_EQ(Users[2].IntervalStats[3].AnsweredAs[4], 1);
  EXPECT_EQ(Users[3].Id, 0);
  EXPECT_EQ(Users[3].Lesson, 0);
  EXPECT_EQ(Users[3].IntervalStats[3].Asked, 0);
  // The new learner with the freed id starts afresh.
  EXPECT_EQ(AddUser("E"), 2);
  EXPECT_EQ(FindUserIndex(2), 3);
  EXPECT_EQ(Users[3].Lesson, 1);
  EXPECT_EQ(Users[3].IntervalStats[3].Asked, 0);
}

TEST_F(UsersFilesTest, TessituraAndLessonOnlyForLearnersTheTableHolds) {
  CreateUsersFile("Admin", "HushCode42");
  const std::string before = UsersBytes();
  EXPECT_FALSE(SetUserTessitura(3, 2));  // no such learner
  EXPECT_FALSE(SetUserTessitura(0, 2));  // a free record is nobody
  EXPECT_FALSE(SetUserTessitura(20, 2)); // a placeholder is nobody
  EXPECT_FALSE(SetUserTessitura(1, 4));  // not a tessitura
  EXPECT_FALSE(SetUserLesson(3, 5));
  EXPECT_FALSE(SetUserLesson(1, 31));
  EXPECT_EQ(GetUserLesson(3), 0);
  EXPECT_TRUE(UsersBytes() == before) << "file changed";

  EXPECT_TRUE(SetUserTessitura(1, 1));
  EXPECT_TRUE(SetUserLesson(1, 30));
  EXPECT_TRUE(SetUserLesson(1, 4));  // also lower than before
  Restart();
  EXPECT_EQ(Users[0].Tessitura, 1);
  EXPECT_EQ(GetUserLesson(1), 4);
}

TEST_F(UsersFilesTest, NamesOverFortyBytesAreRefusedBeforeAnythingIsStored) {
  struct Case {
    std::string text;
    bool fits;
  };
  const Case cases[] = {
      {"", true},
      {std::string(40, 'x'), true},
      {std::string(41, 'x'), false},
      {std::string(20, 'x') + std::string(10, '\xc3') + std::string(10, '\xa9'), true},
      {std::string(39, 'x') + "\xc3\xa9", false},  // 40 characters but 41 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(UserTextFits(c.text), c.fits) << c.text.size();

  CreateUsersFile("Admin", "HushCode42");
  const std::string before = UsersBytes();
  const std::string scoresBefore = ScoresBytes();
  const std::string log = tmp_ / "debug.txt";
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        AddUser(std::string(41, 'n'));
      },
      ::testing::ExitedWithCode(ExitCodeOf(3251)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(2, 3251) + "\r\n");
  EXPECT_TRUE(UsersBytes() == before) << "file changed";
  EXPECT_TRUE(ScoresBytes() == scoresBefore) << "file changed";

  const std::string longest(40, 'n');
  EXPECT_EQ(AddUser(longest), 2);
  Restart();
  EXPECT_EQ(UserName(Users[1]), longest);
}

TEST_F(UsersFilesTest, CreationRefusesOverlongAdministratorEntriesWithoutWritingAFile) {
  EXPECT_EXIT(CreateUsersFile(std::string(41, 'a'), "HushCode42"), ::testing::ExitedWithCode(ExitCodeOf(3251)), "");
  EXPECT_EXIT(CreateUsersFile("Admin", std::string(41, 'p')), ::testing::ExitedWithCode(ExitCodeOf(3275)), "");
  EXPECT_FALSE(FileExists(UsersPath()));
  EXPECT_FALSE(FileExists(ScoresPath()));
}

// Counting guards: each case must stop the program with its number and
// leave the file as it was.
struct GuardCase {
  const char* name;
  int32_t userIndex, userId;
  void (*count)();
  int32_t stop;
};

const GuardCase kGuardCases[] = {
    {"interval asked above an octave", 1, 2, [] { CountIntervalAnswer(13, 0); }, 3269},
    {"interval given above an octave", 1, 2, [] { CountIntervalAnswer(12, 13); }, 3269},
    {"negative interval", 1, 2, [] { CountIntervalAnswer(-1, 0); }, 3269},
    {"no learner selected", -1, 0, [] { CountIntervalAnswer(3, 3); }, 3270},
    {"index from before selection with no id", 0, 0, [] { CountIntervalAnswer(3, 3); }, 3270},
    {"an id the table does not hold", 1, 9, [] { CountTriadAnswer(0, 0, 0, 0, 0); }, 3270},
    {"a record no row shows", 6, 20, [] { CountSeventhAnswer(0, 0, 0, 0, 0); }, 3270},
    {"index past the table", 25, 2, [] { CountIntervalAnswer(3, 3); }, 3270},
    {"triad root 12", 1, 2, [] { CountTriadAnswer(12, 0, 0, 0, 0); }, 3271},
    {"triad quality 4", 1, 2, [] { CountTriadAnswer(0, 4, 0, 0, 0); }, 3271},
    {"triad inversion 3 given", 1, 2, [] { CountTriadAnswer(0, 0, 0, 0, 3); }, 3271},
    {"seventh past pair 336", 1, 2, [] { CountSeventhAnswer(11, 29, 2, 0, 0); }, 3272},
    {"seventh given past pair 336", 1, 2, [] { CountSeventhAnswer(11, 0, 0, 29, 2); }, 3272},
    {"seventh negative", 1, 2, [] { CountSeventhAnswer(0, 0, -1, 0, 0); }, 3272},
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class GuardTest : public UsersFilesTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, StopsAndLeavesTheFile) {
  const GuardCase& c = GetParam();
  CreateUsersFile("Admin", "HushCode42");
  AddUser("Ann");
  const std::string before = UsersBytes();
  CurrentUserIndex = c.userIndex;
  CurrentUserId = c.userId;
  EXPECT_EXIT(c.count(), ::testing::ExitedWithCode(ExitCodeOf(c.stop)), "");
  EXPECT_TRUE(UsersBytes() == before) << "file changed";
}

INSTANTIATE_TEST_SUITE_P(Counting, GuardTest, ::testing::ValuesIn(kGuardCases),
                         [](const ::testing::TestParamInfo<GuardCase>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

TEST_F(UsersFilesTest, TheLargestSeventhCombinationsOfTheLessonsAreCounted) {
  CreateUsersFile("Admin", "HushCode42");
  Select(0);
  CountSeventhAnswer(11, 7, 3, 7, 3);  // quality index 7, third inversion
  CountSeventhAnswer(0, 48, 0, 48, 0);  // pair 336, the last
  EXPECT_EQ(Users[0].SeventhStats[11 * 12 + 7 * 7 + 3].Right, 1);
  EXPECT_EQ(Users[0].SeventhStats[336].Asked, 1);
}

TEST_F(UsersFilesTest, LearnerRecordOfTheResultScreenFollowsTheSelection) {
  CreateUsersFile("Admin", "HushCode42");
  AddUser("Ann");
  Select(1);
  CurrentLearnerRecord().NoteStats[27 - 3].Notes += 2;
  RhythmStats& quarter = CurrentLearnerRecord().RhythmStats[3];  // one note 12.5 ms early, as counted
  quarter.Notes += 1;
  quarter.NotesInWindow += 1;
  quarter.NotesSum += -12.5;
  quarter.NotesSumSquares += 12.5 * 12.5;
  WriteUsersFile();
  Restart();
  EXPECT_EQ(Users[1].NoteStats[24].Notes, 2);
  EXPECT_EQ(Users[1].RhythmStats[3].NotesSum, -12.5);
  // After the selected learner was deleted, nothing may be counted for them.
  DeleteUser(2);
  EXPECT_EXIT(CurrentLearnerRecord(), ::testing::ExitedWithCode(ExitCodeOf(3270)), "");
}

// Reading: only a missing file is a first run; anything else that is not a
// whole users file is a logged stop.
TEST_F(UsersFilesTest, OnlyAMissingFileIsAFirstRun) {
  EXPECT_FALSE(UsersFileExists());
  testsupport::WriteFile(UsersPath(), "");
  EXPECT_TRUE(UsersFileExists());
  const std::string log = tmp_ / "debug.txt";
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        ReadUsersFile();
      },
      ::testing::ExitedWithCode(ExitCodeOf(3256)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(0, 3256) + "\r\n");
}

TEST_F(UsersFilesTest, DamagedFilesStopTheProgram) {
  CreateUsersFile("Admin", "HushCode42");
  const std::string good = UsersBytes();
  struct Case {
    const char* what;
    std::string bytes;
    int32_t stop;
  };
  std::string longName = good;
  longName[3 * kRecord] = 41;
  std::string badTessitura = good;
  badTessitura[2 * kRecord + 48] = 7;
  std::string badLesson = good;
  badLesson[0 * kRecord + 112] = 31;
  std::string badId = good;
  badId[12 * kRecord + 44] = 21;
  // Counts no learner can have reached: each would overflow the shares the
  // statistics page shows, or counting on.
  const auto withCount = [&good](std::size_t record, std::size_t offset, int32_t value) {
    std::string bytes = good;
    recordbytes::PutI32(reinterpret_cast<uint8_t*>(bytes.data()) + record * kRecord + offset, value);
    return bytes;
  };
  const std::size_t interval4 = IntervalStatsOffset + 4 * IntervalStatsSize;
  const std::size_t triad9 = TriadStatsOffset + 9 * TriadStatsSize;
  const std::size_t seventh3 = SeventhStatsOffset + 3 * SeventhStatsSize;
  std::string rightAboveAsked = withCount(1, interval4, 5);
  recordbytes::PutI32(reinterpret_cast<uint8_t*>(rightAboveAsked.data()) + kRecord + interval4 + 4, 6);
  std::string moreWrongThanAsked = withCount(0, triad9, 2);
  recordbytes::PutI32(reinterpret_cast<uint8_t*>(moreWrongThanAsked.data()) + triad9 + 8 + 4 * 20, 3);
  const Case cases[] = {
      {"one record short of a record", good.substr(0, kRecord - 1), 3256},
      {"nineteen records", good.substr(0, 19 * kRecord), 3256},
      {"one byte short", good.substr(0, good.size() - 1), 3256},
      {"name length past the field", longName, 3278},
      {"tessitura 7", badTessitura, 3278},
      {"lesson 31", badLesson, 3278},
      {"id 21", badId, 3278},
      {"interval asked negative", withCount(1, interval4, -1), 3278},
      {"interval asked huge", withCount(1, interval4, 2147483647), 3278},
      {"interval right above asked", rightAboveAsked, 3278},
      {"triad answered-as negative", withCount(0, triad9 + 8, -5), 3278},
      {"triad wrong answers above asked", moreWrongThanAsked, 3278},
      {"seventh asked negative", withCount(2, seventh3, -2147483647 - 1), 3278},
      {"seventh right above asked", withCount(2, seventh3 + 4, 1), 3278},
      {"rhythm notes negative", withCount(0, RhythmStatsOffset + RhythmStatsSize + 4, -1), 3278},
      {"singing notes huge", withCount(3, NoteStatsOffset + 8, 1000000000), 3278},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(UsersPath(), c.bytes);
    EXPECT_EXIT(ReadUsersFile(), ::testing::ExitedWithCode(ExitCodeOf(c.stop)), "");
  }
  ::unlink(UsersPath().c_str());
  ::mkdir(UsersPath().c_str(), 0755);  // something that exists but cannot be read as a file
  EXPECT_TRUE(UsersFileExists());
  EXPECT_EXIT(ReadUsersFile(), ::testing::ExitedWithCode(ExitCodeOf(3255)), "");
}

// Every place a learner can stand at is written and read back as it is: a
// new learner's, a lesson's, the last lesson's and 30, once every lesson is
// done. A reader that took one of them for damage would stop that
// learner's program at every start, so each is read in a process of its own.
TEST_F(UsersFilesTest, EveryPlaceALearnerCanStandAtIsReadBack) {
  CreateUsersFile("Admin", "HushCode42");
  ASSERT_EQ(AddUser("Ines"), 2);
  for (const int32_t place : {0, 1, 15, 29, 30}) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(SetUserLesson(2, place));
    EXPECT_EQ(I32At(UsersBytes(), kRecord + 112), place);
    EXPECT_EXIT(
        {
          Restart();
          if (GetUserLesson(2) != place) {
            std::fprintf(stderr, "read back at place %d\n", GetUserLesson(2));
            std::_Exit(1);
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(UsersFilesTest, ReadingAddsTheLearnersIdsToTheMask) {
  CreateUsersFile("Admin", "HushCode42");
  AddUser("B");
  AddUser("C");
  DeleteUser(2);
  Restart();
  EXPECT_EQ(UsedUserIdMask, (1u << 1) | (1u << 3));
  EXPECT_EQ(AddUser("D"), 2);
}

TEST_F(UsersFilesTest, WritingWithoutTheResourceFolderStops) {
  CreateUsersFile("Admin", "HushCode42");
  ::unlink(UsersPath().c_str());
  ::unlink(ScoresPath().c_str());
  ::rmdir((folder_ + "ResourceFiles").c_str());
  EXPECT_EXIT(WriteUsersFile(), ::testing::ExitedWithCode(ExitCodeOf(3258)), "");
  EXPECT_EXIT(CreateUsersFile("Admin", "HushCode42"), ::testing::ExitedWithCode(ExitCodeOf(3261)), "");
  DataFolder.clear();
  EXPECT_EXIT(WriteUsersFile(), ::testing::ExitedWithCode(ExitCodeOf(3257)), "");
  EXPECT_EXIT(ReadUsersFile(), ::testing::ExitedWithCode(ExitCodeOf(3254)), "");
}

// A name with accented letters is stored with one Latin-1 byte per letter in
// the record's 40 name bytes, so that 40 such letters fit, the fonts draw the
// bytes as they are, and a reader of the file (this one or an earlier one,
// which takes any byte of a name) reads them back unchanged.
TEST_F(UsersFilesTest, AccentedNamesAreStoredAsOneLatin1BytePerLetterAndReadBack) {
  CreateUsersFile("J\xFCrgen", "Caf\xE9-42");
  const std::string zoe = "Zo\xEB";
  const std::string longest = std::string(20, '\xE9') + std::string(20, '\xC5');
  ASSERT_EQ(AddUser(zoe), 2);
  ASSERT_EQ(AddUser(longest), 3);
  const std::string f = UsersBytes();
  EXPECT_EQ(ShortStringAt(f, 0), "J\xFCrgen");
  EXPECT_EQ(ShortStringAt(f, kRecord), zoe);
  EXPECT_EQ(static_cast<unsigned char>(f[kRecord]), 3u) << "three letters in three bytes";
  EXPECT_EQ(ShortStringAt(f, 2 * kRecord), longest);

  Restart();
  EXPECT_EQ(UserName(Users[0]), "J\xFCrgen");
  EXPECT_EQ(UserName(Users[1]), zoe);
  EXPECT_EQ(UserName(Users[2]), longest);
  EXPECT_TRUE(CheckAdminPassword("Caf\xE9-42"));
  EXPECT_FALSE(CheckAdminPassword("Cafe-42"));
  // Letter case aside in Latin-1 too: "ZOË" is Zoë, "Zoe" is someone else.
  EXPECT_EQ(FindUserByName("ZO\xCB"), 1);
  EXPECT_EQ(FindUserByName("Zoe"), -1);
  EXPECT_EQ(FindUserByName(std::string(20, '\xC9') + std::string(20, '\xE5')), 2);
  EXPECT_EQ(FindUserByName("\xF7"), -1);
  EXPECT_TRUE(SameUserName("\xD7", "\xD7"));
  EXPECT_FALSE(SameUserName("\xD7", "\xF7")) << "x and / signs are no letter pair";
  EXPECT_FALSE(SameUserName("\xDF", "\xFF")) << "sharp s has no capital here";
}

// Letter case aside, a name is the same learner's in Latin-1 as in ASCII:
// each capital from \xC0 to \xDE and its small letter, 32 above it, name the
// same learner, in every place of the name; \xD7 and \xF7 (the times and
// division signs), which stand where a pair would, are two signs.
TEST_F(UsersFilesTest, EveryLatin1CapitalAndItsSmallLetterNameTheSameLearner) {
  CreateUsersFile("Admin", "HushCode42");
  std::string capitals, smalls;
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c == 0xD7) continue;
    capitals += static_cast<char>(c);
    smalls += static_cast<char>(c + 0x20);
  }
  ASSERT_EQ(capitals.size(), 30u);
  for (std::size_t i = 0; i < capitals.size(); ++i) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(capitals[i])));
    const std::string capital(1, capitals[i]), small(1, smalls[i]);
    EXPECT_TRUE(SameUserName(capital, small));
    EXPECT_TRUE(SameUserName("Ana" + small, "ANA" + capital));
    EXPECT_FALSE(SameUserName(capital, std::string(1, static_cast<char>(capitals[i] + 1))));
  }
  EXPECT_FALSE(SameUserName("\xD7", "\xF7"));
  // Found as a learner's whole name, written either way.
  ASSERT_EQ(AddUser(smalls), 2);
  ASSERT_EQ(AddUser("Z" + capitals), 3);
  EXPECT_EQ(FindUserByName(capitals), 1);
  EXPECT_EQ(FindUserByName("z" + smalls), 2);
  Restart();
  EXPECT_EQ(FindUserByName(capitals), 1);
}

TEST(UserText, KeysANameOrPasswordFieldTakes) {
  struct Case {
    unsigned char key;
    bool password;
    int32_t typed;
    bool taken;
  } cases[] = {
      {'a', false, 0, true},  {'Z', false, 0, true},  {'7', false, 0, true},  {'-', false, 0, true},
      {'_', false, 0, true},  {8, false, 0, true},    {127, false, 0, true},  {27, false, 0, true},
      {13, false, 0, true},   {9, false, 0, true},    {' ', false, 0, false}, {' ', false, 3, true},
      {' ', true, 0, true},   {'+', false, 2, false}, {'+', true, 2, true},   {'.', false, 2, false},
      {'@', true, 2, false},
      // Accented letters (Latin-1 bytes) are letters; other signs past ASCII are not.
      {0xE9, false, 2, true}, {0xC0, false, 0, true}, {0xFF, false, 2, true}, {0xDF, false, 2, true},
      {0xEB, true, 2, true},  {0xD7, false, 2, false}, {0xF7, true, 2, false}, {0xBF, false, 2, false},
      {0xA0, false, 2, false}, {0xA9, true, 2, false}, {0x85, false, 2, false}, {0xE9, false, 40, false},
      // At the 40 characters of a record only the editing keys are taken.
      {'x', false, 39, true}, {'x', false, 40, false}, {'-', false, 40, false}, {' ', true, 40, false},
      {'+', true, 40, false}, {8, false, 40, true},    {127, true, 40, true},   {13, false, 40, true},
      {9, true, 40, true},    {27, false, 40, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UserTextKey(c.key, c.password, c.typed), c.taken)
        << "key " << int(c.key) << (c.password ? " in a password" : " in a name") << " after " << c.typed;
}

TEST(UserText, TessituraNamesOutsideTheTableAreEmpty) {
  EXPECT_STREQ(TessituraName(1), "low");
  EXPECT_STREQ(TessituraName(3), "high");
  EXPECT_STREQ(TessituraName(0), "");
  EXPECT_STREQ(TessituraName(4), "");
  EXPECT_STREQ(TessituraName(-1), "");
}

}  // namespace
