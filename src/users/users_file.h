// Folder users: users and score files, installation, user selection, lesson menu, settings, statistics.
// May use: platform, core, gui, media, music, course.

// The users file "ResourceFiles/UsersFile": 20 fixed records of 92,932 bytes,
// held whole in memory as Users and saved whole (atomically, in turn on the
// saving thread of platform/file_saves.h) after every change, with each learner's name, id, tessitura, place in the course and
// answer statistics, and the administrator's password hash.
//
// Index: record layout and slots; the table and its cells; file routines;
// learner routines; counting routines; the administrator password.
//
// Stops 3251..3259 are the file operations (3251 also a name no learner can
// be given: hint 1 CreateUsersFile, 2 AddUser); the further checks of this unit:
//   3269 an interval outside 0..12 (hint 1 asked, 2 given)
//   3270 counting without a selected learner, or one the table does not hold
//        (hint 1 interval, 2 triad, 3 seventh, 4 CurrentLearnerRecord)
//   3271 a triad argument out of range (hint: argument number 1..5)
//   3272 a seventh argument out of range (hint: argument number 1..5)
//   3273 Sonoptra.conf holds no DefaultAdminPassword
//   3274 libsodium cannot start (hint 1) or hash (hint 2)
//   3275 CreateUsersFile: administrator password longer than 40 bytes
//   3278 a users file that breaks the rules it is written by (hint: the
//        record index + 1 the account names first; 0 more than 20 records)
//   3283 a save of the users and score files together, cut short by a
//        killed run, cannot be finished
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Record layout (all little-endian).
inline constexpr int32_t UserRecordSize = 92932;
inline constexpr int32_t UserRecordCount = 20;
inline constexpr int32_t UsersFileSize = UserRecordSize * UserRecordCount;  // 1,858,640
inline constexpr int32_t UserNameCapacity = 40;    // a record's name holds 40 bytes
// The width of a field or button that shows a whole name in the 9-pixel
// font: the caption's 4-pixel margin on both sides.
inline constexpr int32_t UserNameFieldWidth = 4 + 9 * UserNameCapacity + 4;
inline constexpr int32_t LearnerRecordCount = 10;  // records 0..9 are searched by id
inline constexpr int32_t ShownLearnerCount = 6;    // the user selection rows show records 0..5
inline constexpr int32_t PasswordRecordIndex = 10;
inline constexpr int32_t PlaceholderUserId = 20;   // records 6..9: keep AddUser off them

inline constexpr int32_t NoteStatsFirstPitch = 3;  // "C2"
inline constexpr int32_t NoteStatsCount = 61;      // "C2" .. "C7"
inline constexpr int32_t RhythmClassCount = 16;
inline constexpr int32_t IntervalRowCount = 13;    // unison .. octave
inline constexpr int32_t TriadBlockCount = 144;
inline constexpr int32_t SeventhPairCount = 337;

// Byte offsets of the record's fields.
inline constexpr int32_t NameOffset = 0;
inline constexpr int32_t IdOffset = 44;
inline constexpr int32_t TessituraOffset = 48;
inline constexpr int32_t Reserved1Offset = 52;
inline constexpr int32_t Reserved1Size = 60;
inline constexpr int32_t LessonOffset = 112;
inline constexpr int32_t NoteStatsOffset = 116;
inline constexpr int32_t NoteStatsSize = 48;
inline constexpr int32_t RhythmStatsOffset = 3044;
inline constexpr int32_t RhythmStatsSize = 72;
inline constexpr int32_t IntervalStatsOffset = 4196;
inline constexpr int32_t IntervalStatsSize = 60;
inline constexpr int32_t TriadStatsOffset = 4976;
inline constexpr int32_t TriadStatsSize = 588;
inline constexpr int32_t Reserved2Offset = 89648;
inline constexpr int32_t Reserved2Size = 588;
inline constexpr int32_t SeventhStatsOffset = 90236;
inline constexpr int32_t SeventhStatsSize = 8;

struct NoteSingingStats {
  uint8_t NoteNameLength = 0;
  std::array<char, 3> NoteName{};
  int32_t Notes = 0;
  int32_t BlocksSung = 0;
  int32_t BlocksOnPitch = 0;
  int32_t BlocksNear = 0;
  double SumLnSquared = 0;
  double SumFrequency = 0;
  double SumLn = 0;
};

struct RhythmStats {
  int32_t LengthClass = 0;
  int32_t Notes = 0;
  int32_t Rests = 0;
  int32_t NotesInTolerance = 0;
  int32_t RestsInTolerance = 0;
  int32_t NotesMissed = 0;
  int32_t RestsMissed = 0;
  int32_t NotesInWindow = 0;
  int32_t RestsInWindow = 0;
  double NotesSumSquares = 0;
  double RestsSumSquares = 0;
  double NotesSum = 0;
  double RestsSum = 0;
};

struct IntervalStats {
  int32_t Asked = 0;
  int32_t Right = 0;
  std::array<int32_t, IntervalRowCount> AnsweredAs{};
};

struct TriadStats {
  int32_t Asked = 0;
  int32_t Right = 0;
  std::array<int32_t, TriadBlockCount> AnsweredAs{};
};

struct SeventhStats {
  int32_t Asked = 0;
  int32_t Right = 0;
};

struct UserRecord {
  uint8_t NameLength = 0;
  std::array<char, UserNameCapacity> NameChars{};  // bytes past NameLength are not significant
  int32_t Id = 0;
  int32_t Tessitura = 0;
  std::array<uint8_t, Reserved1Size> Reserved1{};
  int32_t Lesson = 0;
  std::array<::NoteSingingStats, NoteStatsCount> NoteStats{};  // entry p - 3 for pitch p
  std::array<::RhythmStats, RhythmClassCount> RhythmStats{};
  std::array<::IntervalStats, IntervalRowCount> IntervalStats{};
  std::array<::TriadStats, TriadBlockCount> TriadStats{};
  std::array<uint8_t, Reserved2Size> Reserved2{};
  std::array<::SeventhStats, SeventhPairCount> SeventhStats{};
};

// The table, the file's exact image, and the learner ids 1..10 in use (bit i).
extern std::array<UserRecord, UserRecordCount> Users;
extern uint32_t UsedUserIdMask;

// The name of a tessitura; "" outside 0..3.
const char* TessituraName(int32_t tessitura);

// The record's name as text.
std::string UserName(const UserRecord& record);
// Sets the name; the caller has checked it with UserTextFits.
void SetUserName(UserRecord& record, const std::string& name);

// True when a name or password fits the 40 bytes a record holds. The screens
// refuse longer entries with an alert before calling CreateUsersFile or
// AddUser (which stop the program on them).
bool UserTextFits(const std::string& text);
// Why a text cannot be a learner's name ("it is blanks alone" ...), or ""
// when it can: 1 to 40 characters a name field takes when typed (below),
// not blanks alone. The users file is read by the same rule.
std::string UserNameFault(const std::string& name);
// Whether a field for a user name (or, with passwordField, a password) takes
// a typed key: letters (A..Z, a..z and the accented Latin-1 letters, kept as
// their one Latin-1 byte), digits, "-" and "_", a space in a name only after
// its first character, "+" and spaces in a password, and the editing keys
// (Backspace, Tab, Return, Escape, Delete). typedLength is the text so far;
// at the 40 characters a record holds only the editing keys are taken.
bool UserTextKey(unsigned char key, bool passwordField, int32_t typedLength);

// The users file's path below DataFolder.
std::string UsersFilePath();

// The first-run test of the start screen: true when the users file exists at
// all. Only a missing file is a first run; a file that exists but is short
// or empty is damaged and ReadUsersFile stops on it (3256).
bool UsersFileExists();

// The record's bytes exactly as the file holds them, and back.
void EncodeUserRecord(const UserRecord& record, uint8_t* bytes);
void DecodeUserRecord(const uint8_t* bytes, UserRecord& record);

// First-run creation: lays out the 20 record slots with the administrator in
// record 0 and the password's salted hash in record 10, writes the score file
// first (CreateScoreFile) and then the users file, so an interrupted
// installation never leaves a users file without its score file. The
// installation screen calls this alone.
void CreateUsersFile(const std::string& adminName, const std::string& adminPassword);
void ReadUsersFile();
void WriteUsersFile();

// Runs changes whose saves of the users and score files reach the disk
// together (platform/file_saves.h): a take's statistics, score and place,
// a learner added or deleted with the scores cleared. A save that fails
// stops the program with its file's stop.
void SaveTogether(const std::function<void()>& changes);
// Finishes a save of both files together that a killed run left half done
// (both as saved, or both as before), before the start reads them.
void FinishInterruptedSaves();

// Adds a learner to the first free record among those the user selection
// screen shows (0..5) with the lowest free id; 0 when none is free.
int32_t AddUser(const std::string& name);
// Index 0..9 of the first record among 0..9 holding id, else -1.
int32_t FindUserIndex(int32_t id);
// Whether two names read alike in the user selection's rows: trailing
// blanks (the administrator's name is padded to ten) and letter case aside.
bool SameUserName(const std::string& a, const std::string& b);
// Index 0..9 of the first learner whose name reads like name, else -1.
int32_t FindUserByName(const std::string& name);
bool SetUserTessitura(int32_t id, int32_t tessitura);
// Removes the learner: the rows below it move up, so learners stay within
// the shown records 0..5 and the last shown record becomes free.
bool DeleteUser(int32_t id);
// The learner's place in the course; 0 for an id no record holds.
int32_t GetUserLesson(int32_t id);
// Stores the place and rewrites the file; false for an id no record holds.
bool SetUserLesson(int32_t id, int32_t lesson);
void ResetUserStatistics(int32_t index);

// The record of the selected learner (CurrentUserIndex and CurrentUserId
// must agree with the table), for the result screen's singing and rhythm
// counts; stops 3270 with the given hint otherwise.
UserRecord& CurrentLearnerRecord(int32_t hint = 4);

void CountIntervalAnswer(int32_t asked, int32_t given);
void CountTriadAnswer(int32_t root, int32_t askedQuality, int32_t askedInversion, int32_t givenQuality,
                      int32_t givenInversion);
void CountSeventhAnswer(int32_t root, int32_t askedFirst, int32_t askedSecond, int32_t givenFirst,
                        int32_t givenSecond);

// The administrator password. Record 10's name field holds a 16-byte random
// salt and a 24-byte Argon2id hash of the password, never the password.
inline constexpr int32_t PasswordSaltSize = 16;
// The fewest characters an administrator password the screens take has.
inline constexpr int32_t AdminPasswordMinLength = 5;
inline constexpr int32_t PasswordHashSize = 24;
// The installation's default, read from Sonoptra.conf (DefaultAdminPassword);
// stops 3273 when it is not set there.
std::string DefaultAdminPassword();
// True when typed is the administrator password.
bool CheckAdminPassword(const std::string& typed);
// Whether the users file holds an administrator password at all: one read
// with a password record that holds no whole salt and hash has none, and
// the user selection asks for a new one (the learners are all kept).
bool HasAdminPassword();
// Fills a password field (salt + hash) for password; exposed for tests.
void HashAdminPassword(const std::string& password, UserRecord& record);
