/*
 * Makes one sound pair of users and score files with the program's own routines and lists ways to
 * harm them, each with the result expected on reading. A case's harm edits the bytes in place at
 * offsets worked out by the small helpers, so it is meant for a copy of what MakeWholeFiles
 * returned. The expected texts depend on the values put in there: changing a learner, score or
 * count there can call for changes in both tables. Record helpers count from 0 while the messages
 * count records from 1; learner ids and exercises count from 1 throughout.
 */
#include "damaged_learner_files.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/learner.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace damagedfiles {

namespace {

// A users file is 20 of these, 1,858,640 bytes.
constexpr std::size_t kRecord = 92932;
// Ten learner entries of 12 bytes, then four 4-byte fields from offset 120; 29 such records make
// 3,944 bytes.
constexpr std::size_t kScoreRecord = 136;

// Stores the low byte first whatever the host's order. Going through unsigned keeps negative
// values exact: -400 is 0xFFFFFE70 and is stored as 70 FE FF FF.
void PutI32(std::string& bytes, std::size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(u >> (8 * i));
}

// The eight bytes are copied as the host holds them, so a NaN arrives unchanged; at + 8 must lie
// within the string.
void PutF64(std::string& bytes, std::size_t at, double v) { std::memcpy(bytes.data() + at, &v, 8); }

// Record k's name field: the length byte as given, then the characters.
void SetName(std::string& bytes, int k, int length, const std::string& chars) {
  // The length is not checked against the characters, so a case can make the two disagree: length
  // 5 with "Ann" makes two of the zero bytes after it count as part of the name.
  bytes[k * kRecord] = static_cast<char>(length);
  for (std::size_t i = 0; i < 40; ++i) bytes[k * kRecord + 1 + i] = i < chars.size() ? chars[i] : '\0';
}

// Id(2) is 185,908, the id of the record that messages call record 3.
std::size_t Id(int k) { return k * kRecord + 44; }
// Singing statistics of record k for the pitch p ("C2" is 3), the field at offset field.
std::size_t NoteStat(int k, int p, int field) { return k * kRecord + 116 + (p - 3) * 48 + field; }
// Exercise n's entry of learner u, the field at offset field (4 score, 0 skip flag, 8 tessitura).
std::size_t Entry(int n, int u, int field) { return (n - 1) * kScoreRecord + (u - 1) * 12 + field; }
// Exercise n's field at offset field (120 maximum, 124 best, 128 holder, 132 tessitura).
std::size_t Exercise(int n, int field) { return (n - 1) * kScoreRecord + field; }

using Bytes = std::string&;

// Binary mode and the stream buffer iterators keep every byte, blanks and line ends included. A
// file that cannot be opened gives an empty string.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

LearnerFiles MakeWholeFiles() {
  // This starts both files anew, so it comes before anything is added; the learners then get the
  // ids 2, 3 and 4 in the order they are added, and the cases below name them by these numbers.
  CreateUsersFile("Teacher   ", "HushCode42");
  const int32_t ann = AddUser("Ann");
  SetUserTessitura(ann, 2);
  const int32_t jose = AddUser("Jos\xE9");
  SetUserTessitura(jose, 1);
  const int32_t lena = AddUser("Lena");
  // One past the 29 exercises is the highest place still accepted; the case that writes 31 is
  // refused.
  SetUserLesson(lena, 30);
  // Interval answers and CurrentLearnerRecord go to the current learner, so Ann is selected, by
  // index and id alike, before the statistics are filled in.
  CurrentUserIndex = FindUserIndex(ann);
  CurrentUserId = ann;
  CountIntervalAnswer(7, 7);
  CountIntervalAnswer(7, 5);
  // The array starts at pitch 3, so pitch 27 is element 24. NoteStat(1, 27, 0) gives the same
  // entry in the file, at byte 94,200, which the statistics cases harm.
  NoteSingingStats& c4 = CurrentLearnerRecord().NoteStats[27 - 3];
  c4.Notes = 2;
  // The counts must stay in proportion: 20 on pitch and 25 near out of 30 sung. The case that
  // writes 31 on pitch breaks just this.
  c4.BlocksSung = 30;
  c4.BlocksOnPitch = 20;
  c4.BlocksNear = 25;
  // The three sums are those of 25 near blocks all at 261.6, the first being 6540, so they change
  // together with BlocksNear.
  c4.SumFrequency = 25 * 261.6;
  c4.SumLn = 25 * std::log(261.6);
  c4.SumLnSquared = 25 * std::log(261.6) * std::log(261.6);
  // The fields set directly above reach the disk only through this save, and the result is read
  // back from the disk.
  WriteUsersFile();
  // Ann's 300 stays the best of exercise 4 over José's 200, with her tessitura 2.
  RecordScore(4, ann, 2, 300);
  RecordScore(4, jose, 1, 200);
  RecordScore(25, lena, 3, 7052);
  SetSkipIntroFlag(5, jose, true);
  // The selection is global and outlives this call, so it is put back to no learner.
  CurrentUserIndex = -1;
  CurrentUserId = 0;
  return {Contents(UsersFilePath()), Contents(ScoreFilePath())};
}

const std::vector<Case>& UsersFileCases() {
  // The number after the stop is the record at fault counted from 1, or 0 when the file's size is
  // wrong. In the all-zero file the first ten records pass as free ones, so record 11 is the first
  // reported. Of the UTF-8 pair C3 A9 only the second byte is named, as C3 is a letter in Latin-1.
  static const std::vector<Case> cases = {
      {"a name with control bytes", true, [](Bytes b) { SetName(b, 1, 7, "Jo\x07\x0a\x1bse"); }, Outcome::Refused,
       3278, 2, "record 2's learner name cannot be one: it holds a byte no name may hold (0x07)"},
      {"a name with a byte 0x80..0x9F", true, [](Bytes b) { SetName(b, 1, 3, "An\x85"); }, Outcome::Refused, 3278, 2,
       "record 2's learner name cannot be one: it holds a byte no name may hold (0x85)"},
      {"a name in UTF-8", true, [](Bytes b) { SetName(b, 2, 5, "Jos\xC3\xA9"); }, Outcome::Refused, 3278, 3,
       "record 3's learner name cannot be one: it holds a byte no name may hold (0xA9)"},
      {"a name of blanks alone", true, [](Bytes b) { SetName(b, 1, 4, "    "); }, Outcome::Refused, 3278, 2,
       "record 2's learner name cannot be one: it is blanks alone"},
      {"a learner's name of length 0", true, [](Bytes b) { SetName(b, 1, 0, ""); }, Outcome::Refused, 3278, 2,
       "record 2's learner name cannot be one: it is empty"},
      {"a length byte past the name", true, [](Bytes b) { SetName(b, 1, 5, "Ann"); }, Outcome::Refused, 3278, 2,
       "record 2's learner name cannot be one: it holds a byte no name may hold (0x00)"},
      {"a length byte past the field", true, [](Bytes b) { SetName(b, 1, 41, "Ann"); }, Outcome::Refused, 3278, 2,
       "record 2's name is longer than the 40 bytes a record holds"},
      {"a free record with a name", true, [](Bytes b) { SetName(b, 4, 5, "Ghost"); }, Outcome::Refused, 3278, 5,
       "record 5 holds no learner but a name"},
      {"an all-zero file of the right size", true, [](Bytes b) { b.assign(b.size(), '\0'); }, Outcome::Refused,
       3278, 11, "record 11 holds id 0 where 11 belongs"},
      {"two learners with the same id", true, [](Bytes b) { PutI32(b, Id(2), 2); }, Outcome::Refused, 3278, 2,
       "record 2 and record 3 hold the same learner id 2"},
      {"a learner record with a reserved id", true, [](Bytes b) { PutI32(b, Id(3), 11); }, Outcome::Refused, 3278, 4,
       "record 4 holds id 11, which no learner's record holds"},
      {"a reserved record without its id", true, [](Bytes b) { PutI32(b, Id(11), 0); }, Outcome::Refused, 3278, 12,
       "record 12 holds id 0 where 12 belongs"},
      {"a tessitura of 4", true, [](Bytes b) { PutI32(b, 2 * kRecord + 48, 4); }, Outcome::Refused, 3278, 3,
       "record 3's tessitura 4 is none of 0 to 3"},
      {"a place past the last lesson", true, [](Bytes b) { PutI32(b, 3 * kRecord + 112, 31); }, Outcome::Refused,
       3278, 4, "record 4's place in the course, 31, is past the last lesson"},
      {"a pitch's statistics under another name", true, [](Bytes b) { b[NoteStat(1, 27, 1)] = 'D'; },
       Outcome::Refused, 3278, 2, "record 2's singing statistics are not laid out by pitch"},
      {"more blocks on pitch than sung", true, [](Bytes b) { PutI32(b, NoteStat(1, 27, 16), 31); },
       Outcome::Refused, 3278, 2, "record 2's singing statistics hold counts no singing gives"},
      {"a sum that is no number", true,
       [](Bytes b) { PutF64(b, NoteStat(1, 27, 32), std::numeric_limits<double>::quiet_NaN()); }, Outcome::Refused,
       3278, 2, "record 2's singing statistics hold sums no singing gives"},
      {"one byte more", true, [](Bytes b) { b += '\0'; }, Outcome::Refused, 3278, 0,
       "it holds more than its 20 records of 92,932 bytes"},
      {"one record more", true, [](Bytes b) { b += b.substr(19 * kRecord, kRecord); }, Outcome::Refused, 3278, 0,
       "it holds more than its 20 records of 92,932 bytes"},
      // The learners are all kept; only the password to delete them is made anew.
      {"a password record of 39 bytes", true, [](Bytes b) { b[10 * kRecord] = 39; }, Outcome::Mended, 0, 0,
       "holds no administrator password (its password record holds 39 of the 40 bytes of one)"},
      {"an empty password record", true, [](Bytes b) { SetName(b, 10, 0, ""); }, Outcome::Mended, 0, 0,
       "holds no administrator password (its password record holds 0 of the 40 bytes of one)"},
      // A blank typed before a name's first character is a character of it.
      {"a name with a leading blank", true, [](Bytes b) { SetName(b, 1, 4, " Ann"); }, Outcome::Taken, 0, 0, ""},
      {"a Latin-1 name, and a learner at place 30", true, [](Bytes) {}, Outcome::Taken, 0, 0, ""},
  };
  return cases;
}

const std::vector<Case>& ScoreFileCases() {
  // Here the number after the stop is the exercise, or 0 for the size. Maxima and bests can be
  // worked out again from the lessons and the entries, so faults in them are mended; a bad score,
  // flag or tessitura has no such source and is refused. That is why an all-zero file is mended
  // here but refused as a users file.
  static const std::vector<Case> cases = {
      {"lesson 4's maximum 1", false, [](Bytes b) { PutI32(b, Exercise(4, 120), 1); }, Outcome::Mended, 0, 0,
       "exercise 4's maximum 1 is the lesson's own 400"},
      {"lesson 4's maximum 0", false, [](Bytes b) { PutI32(b, Exercise(4, 120), 0); }, Outcome::Mended, 0, 0,
       "exercise 4's maximum 0 is the lesson's own 400"},
      {"lesson 25's maximum -400", false, [](Bytes b) { PutI32(b, Exercise(25, 120), -400); }, Outcome::Mended, 0,
       0, "exercise 25's maximum -400 is the lesson's own 7835"},
      {"an all-zero file of the right size", false, [](Bytes b) { b.assign(b.size(), '\0'); }, Outcome::Mended, 0,
       0, "exercise 29's maximum 0 is the lesson's own 2000"},
      {"a best-score holder who does not exist", false,
       [](Bytes b) {
         // Entry, best and holder are changed together so that they agree with each other and beat
         // Ann's 300; the one fault left is that learner 7 does not exist. Once that entry is
         // cleared, the best falls back to Ann's 300.
         PutI32(b, Entry(4, 7, 4), 350);
         PutI32(b, Exercise(4, 124), 350);
         PutI32(b, Exercise(4, 128), 7);
       },
       Outcome::Mended, 0, 0, "learner 7, whom the users file does not hold, is cleared"},
      {"a best that is not the highest score", false, [](Bytes b) { PutI32(b, Exercise(25, 124), 9000); },
       Outcome::Mended, 0, 0, "exercise 25's best is its highest score again"},
      {"a score of -5", false, [](Bytes b) { PutI32(b, Entry(4, 2, 4), -5); }, Outcome::Refused, 3279, 4,
       "exercise 4's entry of learner 2 holds the score -5, which no take gives"},
      {"a score of 2^31-1", false, [](Bytes b) { PutI32(b, Entry(4, 2, 4), 2147483647); }, Outcome::Refused, 3279, 4,
       "exercise 4's entry of learner 2 holds the score 2147483647, which no take gives"},
      {"a skip flag of 2", false, [](Bytes b) { b[Entry(5, 3, 0)] = 2; }, Outcome::Refused, 3279, 5,
       "exercise 5's entry of learner 3 holds a skip flag that is neither 0 nor 1"},
      {"a tessitura of 4", false, [](Bytes b) { PutI32(b, Entry(4, 3, 8), 4); }, Outcome::Refused, 3279, 4,
       "exercise 4's entry of learner 3 holds the tessitura 4, none of 0 to 3"},
      {"a holder id of 11", false, [](Bytes b) { PutI32(b, Exercise(5, 128), 11); }, Outcome::Refused, 3279, 5,
       "exercise 5's best score is held by 11, which is no learner id"},
      {"one byte more", false, [](Bytes b) { b += '\0'; }, Outcome::Refused, 3279, 0,
       "it holds more than its 29 records of 136 bytes"},
      {"one record more", false, [](Bytes b) { b += b.substr(0, kScoreRecord); }, Outcome::Refused, 3279, 0,
       "it holds more than its 29 records of 136 bytes"},
      {"scores as the program writes them", false, [](Bytes) {}, Outcome::Taken, 0, 0, ""},
  };
  return cases;
}

}  // namespace damagedfiles
