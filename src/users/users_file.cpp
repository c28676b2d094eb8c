#include "users/users_file.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>

#include "platform/file_saves.h"
#include "platform/paths.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "users/record_bytes.h"
#include "users/score_file.h"
#include "users/settings.h"

using recordbytes::GetF64;
using recordbytes::GetI32;
using recordbytes::PutF64;
using recordbytes::PutI32;

static_assert(NoteStatsOffset + NoteStatsCount * NoteStatsSize == RhythmStatsOffset);
static_assert(RhythmStatsOffset + RhythmClassCount * RhythmStatsSize == IntervalStatsOffset);
static_assert(IntervalStatsOffset + IntervalRowCount * IntervalStatsSize == TriadStatsOffset);
static_assert(TriadStatsOffset + TriadBlockCount * TriadStatsSize == Reserved2Offset);
static_assert(Reserved2Offset + Reserved2Size == SeventhStatsOffset);
static_assert(SeventhStatsOffset + SeventhPairCount * SeventhStatsSize == UserRecordSize);
static_assert(PasswordSaltSize + PasswordHashSize == UserNameCapacity);

std::array<UserRecord, UserRecordCount> Users;
uint32_t UsedUserIdMask = 0;

namespace {

// The file image of the whole table; one buffer for every read and write.
std::array<uint8_t, UsersFileSize> FileImage;

// Argon2id cost of the password hash. Fixed here rather than taken from the
// library's current "interactive" values, so that a newer libsodium still
// checks the passwords of existing files; a check takes a fraction of a second.
constexpr unsigned long long kPasswordOpsLimit = 2;
constexpr std::size_t kPasswordMemLimit = 64u * 1024u * 1024u;

constexpr int32_t kLastLesson = 30;  // the place after the last lesson was passed

void StartSodium() {
  if (sodium_init() < 0) StopProgram(1, 3274);
}

// The names of the pitches of the singing statistics ("C2" .. "C7").
std::string PitchName(int32_t pitch) {
  static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int32_t fromC = pitch + 9;  // pitch 0 is A1
  return std::string(kNames[fromC % 12]) + std::to_string(1 + fromC / 12);
}

void WriteImage(int32_t createStop, int32_t writeStop) {
  const std::string path = UsersFilePath();
  if (!FolderOfFileExists(path)) StopOnUnwritableFile(0, createStop, path, ENOENT);
  for (int32_t k = 0; k < UserRecordCount; ++k)
    EncodeUserRecord(Users[k], FileImage.data() + static_cast<std::size_t>(k) * UserRecordSize);
  // The flushes take the disk's time on the saving thread; a failure there
  // stops the program on the next frame.
  const int error = SaveWholeFile(path, FileImage.data(), FileImage.size(), writeStop);
  if (error != 0) StopOnUnwritableFile(0, writeStop, path, error);
}

// One save being written and the next one waiting: two buffers.
void ReserveSaveRoom() { ReserveFileSaveRoom(UsersFileSize, 2); }

// More answers than a learner could give in years of daily practice; a count
// above it (or below zero) is a damaged file. Below it, counting on never
// overflows and every share the statistics page shows stays in range.
constexpr int32_t kMostCounted = 100000000;

bool PlausibleCounts(std::initializer_list<int32_t> counts) {
  for (const int32_t c : counts)
    if (c < 0 || c > kMostCounted) return false;
  return true;
}

// Every answer counted once: as right or under the answer given.
template <typename Row>
bool PlausibleAnswerRow(const Row& row) {
  if (!PlausibleCounts({row.Asked, row.Right})) return false;
  int64_t answered = row.Right;
  for (const int32_t given : row.AnsweredAs) {
    if (!PlausibleCounts({given})) return false;
    answered += given;
  }
  return answered <= row.Asked;
}

bool IsLearnerId(int32_t id) { return id >= 1 && id <= LearnerRecordCount; }

// A name holds one byte per character: ASCII, and the Latin-1 letters the
// window gives for accented keys and the fonts draw (À..ÿ but × and ÷).
bool IsLatin1Letter(unsigned char c) { return c >= 0xC0 && c != 0xD7 && c != 0xF7; }

// Lower case in Latin-1: A..Z and À..Þ (but ×) lie 32 below their small letters.
unsigned char Latin1Lower(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
  return c;
}

// What a name may hold, one byte a character: the characters a name field
// takes when typed.
bool IsNameCharacter(unsigned char c) {
  return c == '-' || c == '_' || c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z') || IsLatin1Letter(c);
}

uint32_t IdBit(int32_t id) { return 1u << id; }

// A record no learner has held: what deletion leaves behind.
void MakeFreeRecord(int32_t index) {
  Users[index] = UserRecord{};
  ResetUserStatistics(index);
}

}  // namespace

std::string UserName(const UserRecord& record) {
  const std::size_t n = record.NameLength <= UserNameCapacity ? record.NameLength : UserNameCapacity;
  return std::string(record.NameChars.data(), n);
}

void SetUserName(UserRecord& record, const std::string& name) {
  const std::size_t n = name.size() <= static_cast<std::size_t>(UserNameCapacity) ? name.size() : UserNameCapacity;
  record.NameChars.fill(0);
  name.copy(record.NameChars.data(), n);
  record.NameLength = static_cast<uint8_t>(n);
}

bool UserTextFits(const std::string& text) { return text.size() <= static_cast<std::size_t>(UserNameCapacity); }

bool UserTextKey(unsigned char key, bool passwordField, int32_t typedLength) {
  switch (key) {
    case 8: case 9: case 10: case 13: case 27: case 127: return true;
    default: break;
  }
  // A full field takes no more characters, so the text never outgrows it.
  if (typedLength >= UserNameCapacity) return false;
  switch (key) {
    case '+': return passwordField;
    case ' ': return passwordField || typedLength > 0;
    default: return IsNameCharacter(key);
  }
}

std::string UserNameFault(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (!UserTextFits(name)) return "it is longer than the 40 bytes a record holds";
  for (const char c : name) {
    if (!IsNameCharacter(static_cast<unsigned char>(c))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      return std::string("it holds a byte no name may hold (") + hex + ")";
    }
  }
  if (name.find_first_not_of(' ') == std::string::npos) return "it is blanks alone";
  return "";
}

const char* TessituraName(int32_t tessitura) {
  return tessitura >= 0 && tessitura <= 3 ? TessituraNames[tessitura] : "";
}

std::string UsersFilePath() { return ResolvePath(DataFolder + "ResourceFiles/UsersFile"); }

bool UsersFileExists() {
  WaitForFileSaves();
  if (DataFolder.empty()) return false;
  struct stat st;
  return ::lstat(UsersFilePath().c_str(), &st) == 0;
}

void EncodeUserRecord(const UserRecord& r, uint8_t* b) {
  std::fill(b, b + UserRecordSize, uint8_t{0});
  b[NameOffset] = r.NameLength;
  for (int32_t i = 0; i < UserNameCapacity; ++i) b[NameOffset + 1 + i] = static_cast<uint8_t>(r.NameChars[i]);
  PutI32(b + IdOffset, r.Id);
  PutI32(b + TessituraOffset, r.Tessitura);
  std::copy(r.Reserved1.begin(), r.Reserved1.end(), b + Reserved1Offset);
  PutI32(b + LessonOffset, r.Lesson);
  for (int32_t k = 0; k < NoteStatsCount; ++k) {
    const NoteSingingStats& e = r.NoteStats[k];
    uint8_t* p = b + NoteStatsOffset + k * NoteStatsSize;
    p[0] = e.NoteNameLength;
    for (int i = 0; i < 3; ++i) p[1 + i] = static_cast<uint8_t>(e.NoteName[i]);
    PutI32(p + 8, e.Notes);
    PutI32(p + 12, e.BlocksSung);
    PutI32(p + 16, e.BlocksOnPitch);
    PutI32(p + 20, e.BlocksNear);
    PutF64(p + 24, e.SumLnSquared);
    PutF64(p + 32, e.SumFrequency);
    PutF64(p + 40, e.SumLn);
  }
  for (int32_t c = 0; c < RhythmClassCount; ++c) {
    const RhythmStats& e = r.RhythmStats[c];
    uint8_t* p = b + RhythmStatsOffset + c * RhythmStatsSize;
    PutI32(p + 0, e.LengthClass);
    PutI32(p + 4, e.Notes);
    PutI32(p + 8, e.Rests);
    PutI32(p + 12, e.NotesInTolerance);
    PutI32(p + 16, e.RestsInTolerance);
    PutI32(p + 20, e.NotesMissed);
    PutI32(p + 24, e.RestsMissed);
    PutI32(p + 28, e.NotesInWindow);
    PutI32(p + 32, e.RestsInWindow);
    PutF64(p + 40, e.NotesSumSquares);
    PutF64(p + 48, e.RestsSumSquares);
    PutF64(p + 56, e.NotesSum);
    PutF64(p + 64, e.RestsSum);
  }
  for (int32_t row = 0; row < IntervalRowCount; ++row) {
    const IntervalStats& e = r.IntervalStats[row];
    uint8_t* p = b + IntervalStatsOffset + row * IntervalStatsSize;
    PutI32(p, e.Asked);
    PutI32(p + 4, e.Right);
    for (int32_t g = 0; g < IntervalRowCount; ++g) PutI32(p + 8 + 4 * g, e.AnsweredAs[g]);
  }
  for (int32_t t = 0; t < TriadBlockCount; ++t) {
    const TriadStats& e = r.TriadStats[t];
    uint8_t* p = b + TriadStatsOffset + t * TriadStatsSize;
    PutI32(p, e.Asked);
    PutI32(p + 4, e.Right);
    for (int32_t g = 0; g < TriadBlockCount; ++g) PutI32(p + 8 + 4 * g, e.AnsweredAs[g]);
  }
  std::copy(r.Reserved2.begin(), r.Reserved2.end(), b + Reserved2Offset);
  for (int32_t s = 0; s < SeventhPairCount; ++s) {
    uint8_t* p = b + SeventhStatsOffset + s * SeventhStatsSize;
    PutI32(p, r.SeventhStats[s].Asked);
    PutI32(p + 4, r.SeventhStats[s].Right);
  }
}

void DecodeUserRecord(const uint8_t* b, UserRecord& r) {
  r.NameLength = b[NameOffset];
  for (int32_t i = 0; i < UserNameCapacity; ++i) r.NameChars[i] = static_cast<char>(b[NameOffset + 1 + i]);
  r.Id = GetI32(b + IdOffset);
  r.Tessitura = GetI32(b + TessituraOffset);
  std::copy(b + Reserved1Offset, b + Reserved1Offset + Reserved1Size, r.Reserved1.begin());
  r.Lesson = GetI32(b + LessonOffset);
  for (int32_t k = 0; k < NoteStatsCount; ++k) {
    NoteSingingStats& e = r.NoteStats[k];
    const uint8_t* p = b + NoteStatsOffset + k * NoteStatsSize;
    e.NoteNameLength = p[0];
    for (int i = 0; i < 3; ++i) e.NoteName[i] = static_cast<char>(p[1 + i]);
    e.Notes = GetI32(p + 8);
    e.BlocksSung = GetI32(p + 12);
    e.BlocksOnPitch = GetI32(p + 16);
    e.BlocksNear = GetI32(p + 20);
    e.SumLnSquared = GetF64(p + 24);
    e.SumFrequency = GetF64(p + 32);
    e.SumLn = GetF64(p + 40);
  }
  for (int32_t c = 0; c < RhythmClassCount; ++c) {
    RhythmStats& e = r.RhythmStats[c];
    const uint8_t* p = b + RhythmStatsOffset + c * RhythmStatsSize;
    e.LengthClass = GetI32(p + 0);
    e.Notes = GetI32(p + 4);
    e.Rests = GetI32(p + 8);
    e.NotesInTolerance = GetI32(p + 12);
    e.RestsInTolerance = GetI32(p + 16);
    e.NotesMissed = GetI32(p + 20);
    e.RestsMissed = GetI32(p + 24);
    e.NotesInWindow = GetI32(p + 28);
    e.RestsInWindow = GetI32(p + 32);
    e.NotesSumSquares = GetF64(p + 40);
    e.RestsSumSquares = GetF64(p + 48);
    e.NotesSum = GetF64(p + 56);
    e.RestsSum = GetF64(p + 64);
  }
  for (int32_t row = 0; row < IntervalRowCount; ++row) {
    IntervalStats& e = r.IntervalStats[row];
    const uint8_t* p = b + IntervalStatsOffset + row * IntervalStatsSize;
    e.Asked = GetI32(p);
    e.Right = GetI32(p + 4);
    for (int32_t g = 0; g < IntervalRowCount; ++g) e.AnsweredAs[g] = GetI32(p + 8 + 4 * g);
  }
  for (int32_t t = 0; t < TriadBlockCount; ++t) {
    TriadStats& e = r.TriadStats[t];
    const uint8_t* p = b + TriadStatsOffset + t * TriadStatsSize;
    e.Asked = GetI32(p);
    e.Right = GetI32(p + 4);
    for (int32_t g = 0; g < TriadBlockCount; ++g) e.AnsweredAs[g] = GetI32(p + 8 + 4 * g);
  }
  std::copy(b + Reserved2Offset, b + Reserved2Offset + Reserved2Size, r.Reserved2.begin());
  for (int32_t s = 0; s < SeventhPairCount; ++s) {
    const uint8_t* p = b + SeventhStatsOffset + s * SeventhStatsSize;
    r.SeventhStats[s].Asked = GetI32(p);
    r.SeventhStats[s].Right = GetI32(p + 4);
  }
}

void HashAdminPassword(const std::string& password, UserRecord& record) {
  StartSodium();
  uint8_t field[UserNameCapacity];
  randombytes_buf(field, PasswordSaltSize);
  if (crypto_pwhash(field + PasswordSaltSize, PasswordHashSize, password.data(), password.size(), field,
                    kPasswordOpsLimit, kPasswordMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
    StopProgram(2, 3274);
  record.NameLength = UserNameCapacity;
  for (int32_t i = 0; i < UserNameCapacity; ++i) record.NameChars[i] = static_cast<char>(field[i]);
  sodium_memzero(field, sizeof field);
}

bool CheckAdminPassword(const std::string& typed) {
  const UserRecord& record = Users[PasswordRecordIndex];
  if (record.NameLength != UserNameCapacity) return false;  // no hash stored: nobody is let in
  StartSodium();
  uint8_t salt[PasswordSaltSize];
  uint8_t stored[PasswordHashSize];
  uint8_t computed[PasswordHashSize];
  for (int32_t i = 0; i < PasswordSaltSize; ++i) salt[i] = static_cast<uint8_t>(record.NameChars[i]);
  for (int32_t i = 0; i < PasswordHashSize; ++i)
    stored[i] = static_cast<uint8_t>(record.NameChars[PasswordSaltSize + i]);
  if (crypto_pwhash(computed, PasswordHashSize, typed.data(), typed.size(), salt, kPasswordOpsLimit,
                    kPasswordMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
    StopProgram(2, 3274);
  const bool same = sodium_memcmp(computed, stored, PasswordHashSize) == 0;
  sodium_memzero(computed, sizeof computed);
  return same;
}

std::string DefaultAdminPassword() {
  std::string value;
  if (!ReadSetting("DefaultAdminPassword", value) || value.empty()) StopOnUnreadableFile(0, 3273, SettingsFilePath());
  if (!UserTextFits(value)) StopOnDamagedFile(1, 3273, SettingsFilePath());
  return value;
}

void CreateUsersFile(const std::string& adminName, const std::string& adminPassword) {
  if (!UserNameFault(adminName).empty()) StopProgram(1, 3251);
  if (!UserTextFits(adminPassword)) StopProgram(0, 3275);
  if (DataFolder.empty()) StopProgram(0, 3251);

  // The score file first: a users file must never exist without it.
  CreateScoreFile();

  for (int32_t k = 0; k < UserRecordCount; ++k) Users[k] = UserRecord{};
  SetUserName(Users[0], adminName);
  Users[0].Id = 1;
  Users[0].Tessitura = 3;
  Users[0].Lesson = 1;
  for (int32_t k = ShownLearnerCount; k < LearnerRecordCount; ++k) Users[k].Id = PlaceholderUserId;
  HashAdminPassword(adminPassword, Users[PasswordRecordIndex]);
  Users[PasswordRecordIndex].Id = 11;
  for (int32_t k = PasswordRecordIndex + 1; k < UserRecordCount; ++k) {
    Users[k].Id = k + 1;
    if (k >= 15) Users[k].Tessitura = 3;
  }
  for (int32_t k = 0; k < UserRecordCount; ++k) ResetUserStatistics(k);

  WriteImage(3252, 3253);
  UsedUserIdMask = IdBit(1);
  ReserveSaveRoom();
}

namespace {

std::string RecordText(int32_t k) { return "record " + std::to_string(k + 1); }

bool Finite(std::initializer_list<double> values) {
  for (const double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Sums are added to with their count: no count, no sum.
bool SumsWithCount(int32_t count, std::initializer_list<double> sums) {
  for (const double v : sums)
    if (count == 0 && v != 0) return false;
  return true;
}

// The statistics of a record as the counting writes them: each pitch under
// its own name, each note-length class under its number, the always-0
// words 0, counts in range and in step with each other, sums that are
// numbers and belong to their counts. bytes is the record as read (the
// words the table does not keep are looked at there).
std::string StatisticsFault(int32_t k, const UserRecord& r, const uint8_t* bytes) {
  for (int32_t p = 0; p < NoteStatsCount; ++p) {
    const NoteSingingStats& e = r.NoteStats[p];
    const std::string name = PitchName(NoteStatsFirstPitch + p);
    if (e.NoteNameLength != name.size() || name.compare(0, name.size(), e.NoteName.data(), name.size()) != 0 ||
        GetI32(bytes + NoteStatsOffset + p * NoteStatsSize + 4) != 0)
      return RecordText(k) + "'s singing statistics are not laid out by pitch";
    if (!PlausibleCounts({e.Notes, e.BlocksSung, e.BlocksOnPitch, e.BlocksNear}) ||
        e.BlocksOnPitch > e.BlocksSung || e.BlocksNear > e.BlocksSung)
      return RecordText(k) + "'s singing statistics hold counts no singing gives";
    if (!Finite({e.SumLnSquared, e.SumFrequency, e.SumLn}) || e.SumFrequency < 0 || e.SumLnSquared < 0 ||
        !SumsWithCount(e.BlocksNear, {e.SumLnSquared, e.SumFrequency, e.SumLn}))
      return RecordText(k) + "'s singing statistics hold sums no singing gives";
  }
  for (int32_t c = 0; c < RhythmClassCount; ++c) {
    const RhythmStats& e = r.RhythmStats[c];
    if (e.LengthClass != c) return RecordText(k) + "'s rhythm statistics are not laid out by note length";
    if (!PlausibleCounts({e.Notes, e.Rests, e.NotesInTolerance, e.RestsInTolerance, e.NotesMissed, e.RestsMissed,
                          e.NotesInWindow, e.RestsInWindow}) ||
        int64_t{e.NotesMissed} + std::max(e.NotesInTolerance, e.NotesInWindow) > e.Notes ||
        int64_t{e.RestsMissed} + std::max(e.RestsInTolerance, e.RestsInWindow) > e.Rests)
      return RecordText(k) + "'s rhythm statistics hold counts no singing gives";
    if (!Finite({e.NotesSumSquares, e.RestsSumSquares, e.NotesSum, e.RestsSum}) || e.NotesSumSquares < 0 ||
        e.RestsSumSquares < 0 || !SumsWithCount(e.NotesInWindow, {e.NotesSumSquares, e.NotesSum}) ||
        !SumsWithCount(e.RestsInWindow, {e.RestsSumSquares, e.RestsSum}))
      return RecordText(k) + "'s rhythm statistics hold sums no singing gives";
  }
  for (const IntervalStats& e : r.IntervalStats)
    if (!PlausibleAnswerRow(e)) return RecordText(k) + "'s interval statistics hold counts no answers give";
  for (int32_t t = 0; t < TriadBlockCount; ++t)
    if (!PlausibleAnswerRow(r.TriadStats[t]) || GetI32(bytes + TriadStatsOffset + t * TriadStatsSize + 584) != 0)
      return RecordText(k) + "'s triad statistics hold counts no answers give";
  for (const SeventhStats& e : r.SeventhStats)
    if (!PlausibleCounts({e.Asked, e.Right}) || e.Right > e.Asked)
      return RecordText(k) + "'s seventh-chord statistics hold counts no answers give";
  return "";
}

// A rule of the file broken: what, and the record it names first (the stop's hint).
struct TableFault {
  int32_t Record = 0;  // 1..20
  std::string What;
};

// What in the table breaks the rules the program writes the file by. The
// slots: records 1 to 10 hold learners (ids 1..10, each once, with a name a
// learner can be given), free records (id 0) and placeholders (id 20), both
// nameless; record 11 the administrator's password (id 11); records 12 to
// 20 the reserved ids 12..20, nameless.
std::optional<TableFault> UsersTableFault(const uint8_t* image) {
  uint32_t learners = 0;
  std::array<int32_t, LearnerRecordCount + 1> recordOfId{};
  for (int32_t k = 0; k < UserRecordCount; ++k) {
    const UserRecord& r = Users[k];
    const std::string record = RecordText(k);
    const auto fault = [&](const std::string& what, int32_t at) { return TableFault{at + 1, what}; };
    if (r.NameLength > UserNameCapacity) return fault(record + "'s name is longer than the 40 bytes a record holds", k);
    if (k < LearnerRecordCount) {
      if (IsLearnerId(r.Id)) {
        if ((learners & IdBit(r.Id)) != 0)
          return fault(RecordText(recordOfId[r.Id]) + " and " + record + " hold the same learner id " +
                           std::to_string(r.Id),
                       recordOfId[r.Id]);
        learners |= IdBit(r.Id);
        recordOfId[r.Id] = k;
        const std::string name = UserNameFault(UserName(r));
        if (!name.empty()) return fault(record + "'s learner name cannot be one: " + name, k);
      } else if (r.Id != 0 && r.Id != PlaceholderUserId) {
        return fault(record + " holds id " + std::to_string(r.Id) + ", which no learner's record holds", k);
      } else if (r.NameLength != 0) {
        return fault(record + " holds no learner but a name", k);
      }
      if (r.Tessitura < 0 || r.Tessitura > 3)
        return fault(record + "'s tessitura " + std::to_string(r.Tessitura) + " is none of 0 to 3", k);
      if (r.Lesson < 0 || r.Lesson > kLastLesson)
        return fault(record + "'s place in the course, " + std::to_string(r.Lesson) + ", is past the last lesson", k);
    } else if (r.Id != k + 1) {
      return fault(record + " holds id " + std::to_string(r.Id) + " where " + std::to_string(k + 1) + " belongs", k);
    } else if (k != PasswordRecordIndex && r.NameLength != 0) {
      return fault(record + " is reserved but holds a name", k);
    }
  }
  // The slots first: a file of another layout is told by them.
  for (int32_t k = 0; k < UserRecordCount; ++k) {
    const std::string statistics =
        StatisticsFault(k, Users[k], image + static_cast<std::size_t>(k) * UserRecordSize);
    if (!statistics.empty()) return TableFault{k + 1, statistics};
  }
  return std::nullopt;
}

}  // namespace

bool HasAdminPassword() { return Users[PasswordRecordIndex].NameLength == UserNameCapacity; }

void ReadUsersFile() {
  if (DataFolder.empty()) StopProgram(0, 3254);
  WaitForFileSaves();
  const std::string path = UsersFilePath();
  switch (ReadWholeFile(path, FileImage.data(), FileImage.size())) {
    case FileReadResult::CannotOpen:
      StopOnUnreadableFile(0, 3255, path);
    case FileReadResult::TooShort:
      // A file shorter than the 20 records (an empty one too) is damaged, never a first run.
      StopOnDamagedFile(0, 3256, path);
    case FileReadResult::TooLong:
      // What follows the 20 records is no part of the file as it is written.
      StopOnDamagedFile(0, 3278, path, "it holds more than its 20 records of 92,932 bytes");
    case FileReadResult::Read:
      break;
  }
  for (int32_t k = 0; k < UserRecordCount; ++k)
    DecodeUserRecord(FileImage.data() + static_cast<std::size_t>(k) * UserRecordSize, Users[k]);
  if (const std::optional<TableFault> fault = UsersTableFault(FileImage.data()))
    StopOnDamagedFile(fault->Record, 3278, path, fault->What);
  for (const UserRecord& r : Users)
    if (IsLearnerId(r.Id)) UsedUserIdMask |= IdBit(r.Id);
  // The learners are all there; only the authorization to delete them is
  // not: the user selection asks for a new password.
  if (!HasAdminPassword())
    WriteLogNote("the file " + path + " holds no administrator password (its password record holds " +
                 std::to_string(Users[PasswordRecordIndex].NameLength) +
                 " of the 40 bytes of one): the user selection asks for a new one");
  ReserveSaveRoom();
}

void WriteUsersFile() {
  if (DataFolder.empty()) StopProgram(0, 3257);
  WriteImage(3258, 3259);
}

void SaveTogether(const std::function<void()>& changes) {
  OpenFileSaveGroup();
  changes();
  if (const std::optional<FileSaveFailure> failure = CloseFileSaveGroup())
    StopOnUnwritableFile(0, failure->Tag, failure->Path, failure->Error);
}

void FinishInterruptedSaves() {
  if (DataFolder.empty()) return;
  WaitForFileSaves();
  const std::string folder = ResolvePath(DataFolder + "ResourceFiles/");
  if (const int error = FinishFilesWrittenTogether(folder); error != 0)
    StopOnUnwritableFile(0, 3283, UsersFilePath(), error);
}

int32_t AddUser(const std::string& name) {
  if (!UserNameFault(name).empty()) StopProgram(2, 3251);
  int32_t r = -1;
  for (int32_t k = 0; k < ShownLearnerCount && r < 0; ++k)
    if (Users[k].Id == 0) r = k;
  if (r < 0) return 0;
  int32_t id = 0;
  for (int32_t u = 1; u <= LearnerRecordCount && id == 0; ++u)
    if ((UsedUserIdMask & IdBit(u)) == 0) id = u;
  if (id == 0) return 0;

  SetUserName(Users[r], name);
  Users[r].Id = id;
  Users[r].Lesson = 1;
  ResetUserStatistics(r);
  UsedUserIdMask |= IdBit(id);
  // A new learner starts with no scores, on file with the learner: never
  // with someone else's.
  ClearUserScores(id);
  SaveTogether([] {
    WriteScoreFile();
    WriteUsersFile();
  });
  return id;
}

int32_t FindUserIndex(int32_t id) {
  for (int32_t k = 0; k < LearnerRecordCount; ++k)
    if (Users[k].Id == id) return k;
  return -1;
}

bool SameUserName(const std::string& a, const std::string& b) {
  auto significant = [](const std::string& s) { return s.find_last_not_of(' ') + 1; };
  const std::size_t n = significant(a);
  if (n != significant(b)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (Latin1Lower(static_cast<unsigned char>(a[i])) != Latin1Lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int32_t FindUserByName(const std::string& name) {
  for (int32_t k = 0; k < LearnerRecordCount; ++k)
    if (IsLearnerId(Users[k].Id) && SameUserName(UserName(Users[k]), name)) return k;
  return -1;
}

bool SetUserTessitura(int32_t id, int32_t tessitura) {
  if (!IsLearnerId(id) || tessitura < 0 || tessitura > 3) return false;
  const int32_t i = FindUserIndex(id);
  if (i < 0) return false;
  Users[i].Tessitura = tessitura;
  WriteUsersFile();
  return true;
}

bool DeleteUser(int32_t id) {
  if (id < 0 || id > LearnerRecordCount) return false;  // ids above 10 are reserved records
  const int32_t i = FindUserIndex(id);
  if (i < 0) return false;
  if (i < ShownLearnerCount) {
    // The rows below move up within the shown records; the placeholder and
    // password records never move.
    for (int32_t k = i; k < ShownLearnerCount - 1; ++k) Users[k] = Users[k + 1];
    MakeFreeRecord(ShownLearnerCount - 1);
  } else {
    MakeFreeRecord(i);
  }
  if (IsLearnerId(id)) {
    UsedUserIdMask &= ~IdBit(id);
    ClearUserScores(id);
  }
  // The learner and the learner's scores go from the files together.
  SaveTogether([] {
    WriteScoreFile();
    WriteUsersFile();
  });
  return true;
}

int32_t GetUserLesson(int32_t id) {
  const int32_t i = IsLearnerId(id) ? FindUserIndex(id) : -1;
  return i < 0 ? 0 : Users[i].Lesson;
}

bool SetUserLesson(int32_t id, int32_t lesson) {
  const int32_t i = IsLearnerId(id) ? FindUserIndex(id) : -1;
  if (i < 0 || lesson < 0 || lesson > kLastLesson) return false;
  Users[i].Lesson = lesson;
  WriteUsersFile();
  return true;
}

void ResetUserStatistics(int32_t index) {
  if (index < 0 || index >= UserRecordCount) return;
  UserRecord& r = Users[index];
  for (int32_t k = 0; k < NoteStatsCount; ++k) {
    NoteSingingStats& e = r.NoteStats[k];
    e = NoteSingingStats{};
    const std::string name = PitchName(NoteStatsFirstPitch + k);
    e.NoteNameLength = static_cast<uint8_t>(name.size());
    name.copy(e.NoteName.data(), 3);
  }
  for (int32_t c = 0; c < RhythmClassCount; ++c) {
    r.RhythmStats[c] = RhythmStats{};
    r.RhythmStats[c].LengthClass = c;
  }
  r.IntervalStats.fill(IntervalStats{});
  r.TriadStats.fill(TriadStats{});
  r.SeventhStats.fill(SeventhStats{});
}

UserRecord& CurrentLearnerRecord(int32_t hint) {
  if (CurrentUserIndex < 0 || CurrentUserIndex >= ShownLearnerCount || !IsLearnerId(CurrentUserId) ||
      Users[CurrentUserIndex].Id != CurrentUserId)
    StopProgram(hint, 3270);
  return Users[CurrentUserIndex];
}

namespace {
// Counts one answer in a statistics row (a wrong one under the answer given)
// and saves the learner's record.
template <typename Row>
void CountInRow(Row& row, int32_t asked, int32_t given) {
  row.Asked += 1;
  if (given == asked)
    row.Right += 1;
  else
    row.AnsweredAs[given] += 1;
  WriteUsersFile();
}
}  // namespace

void CountIntervalAnswer(int32_t asked, int32_t given) {
  UserRecord& r = CurrentLearnerRecord(1);
  if (asked < 0 || asked >= IntervalRowCount) StopProgram(1, 3269);
  if (given < 0 || given >= IntervalRowCount) StopProgram(2, 3269);
  CountInRow(r.IntervalStats[asked], asked, given);
}

void CountTriadAnswer(int32_t root, int32_t askedQuality, int32_t askedInversion, int32_t givenQuality,
                      int32_t givenInversion) {
  UserRecord& r = CurrentLearnerRecord(2);
  if (root < 0 || root > 11) StopProgram(1, 3271);
  if (askedQuality < 0 || askedQuality > 3) StopProgram(2, 3271);
  if (askedInversion < 0 || askedInversion > 2) StopProgram(3, 3271);
  if (givenQuality < 0 || givenQuality > 3) StopProgram(4, 3271);
  if (givenInversion < 0 || givenInversion > 2) StopProgram(5, 3271);
  const int32_t t = root * 12 + askedQuality * 3 + askedInversion;
  const int32_t g = root * 12 + givenQuality * 3 + givenInversion;
  CountInRow(r.TriadStats[t], t, g);
}

void CountSeventhAnswer(int32_t root, int32_t askedFirst, int32_t askedSecond, int32_t givenFirst,
                        int32_t givenSecond) {
  UserRecord& r = CurrentLearnerRecord(3);
  if (root < 0 || root > 11) StopProgram(1, 3272);
  if (askedFirst < 0) StopProgram(2, 3272);
  if (askedSecond < 0) StopProgram(3, 3272);
  if (givenFirst < 0) StopProgram(4, 3272);
  if (givenSecond < 0) StopProgram(5, 3272);
  const int64_t s = int64_t{root} * 12 + int64_t{askedFirst} * 7 + askedSecond;
  const int64_t g = int64_t{root} * 12 + int64_t{givenFirst} * 7 + givenSecond;
  if (s >= SeventhPairCount) StopProgram(2, 3272);
  if (g >= SeventhPairCount) StopProgram(4, 3272);
  SeventhStats& pair = r.SeventhStats[s];
  pair.Asked += 1;
  if (g == s) pair.Right += 1;
  WriteUsersFile();
}
