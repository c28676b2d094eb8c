/*
 * Keeps every learner's result for each exercise in one table, Scores, and moves it to and from a
 * fixed byte image on disk. CreateScoreFile or ReadScoreFile has to fill the table before the rest
 * is used, since grading takes the maxima from it. The getters then work in memory alone, while
 * SetSkipIntroFlag and RecordScore save the whole table after a change. ClearUserScores changes
 * memory only. An exercise number or learner id out of range ends the program in the getters and
 * setters instead of giving back an error.
 */
#include "users/score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/file_saves.h"
#include "platform/paths.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "users/record_bytes.h"
#include "users/users_file.h"

using recordbytes::GetI32;
using recordbytes::PutI32;

// Ten entries of 12 bytes end at 120, where the maximum begins, and the last field ends at 132 + 4
// = 136. Changing the learner count without the offsets therefore fails the build instead of
// shifting fields in existing files.
static_assert(ScoreLearnerCount * ScoreEntrySize == MaxPointsOffset);
static_assert(BestTessituraOffset + 4 == ScoreRecordSize);

const std::array<int32_t, ExerciseCount> MaxExercisePoints = {
    400, 100, 100, 400, 400, 400, 480, 5880, 480, 520,   // 1..10
    5880, 520, 5880, 520, 600, 600, 520, 600, 5880, 520,  // 11..20
    600, 600, 600, 5880, 7835, 520, 600, 720, 2000,       // 21..29
};

std::array<ScoreRecord, ExerciseCount> Scores;

namespace {

// Work area shared by WriteImage and ReadScoreFile. Its content is replaced on each use, so
// changes belong in Scores, not here.
std::array<uint8_t, ScoreFileSize> FileImage;

// Exercise numbers count from 1 and are used as index n - 1, so a 0 let through would reach before
// the table.
void CheckExercise(int32_t n, int32_t hint) {
  if (n < 1 || n > ExerciseCount) StopProgram(hint, 3276);
}

void CheckLearner(int32_t u, int32_t hint) {
  if (u < 1 || u > ScoreLearnerCount) StopProgram(hint, 3277);
}

// Checks nothing itself: callers run CheckExercise and CheckLearner first. It returns a reference,
// so an assignment through it changes the table.
ScoreEntry& Entry(int32_t n, int32_t u) { return Scores[n - 1].Entries[u - 1]; }

// The two stop numbers tell a missing folder from a failed save. The folder is tested first, and
// ENOENT is passed by hand because the test yields no error code of its own.
void WriteImage(int32_t createStop, int32_t writeStop) {
  const std::string path = ScoreFilePath();
  if (!FolderOfFileExists(path)) StopOnUnwritableFile(0, createStop, path, ENOENT);
  // Record k starts at k * 136: exercise 29 (k = 28) starts at 3,808 and ends at 3,944, the file's
  // full size.
  for (int32_t k = 0; k < ExerciseCount; ++k)
    EncodeScoreRecord(Scores[k], FileImage.data() + static_cast<std::size_t>(k) * ScoreRecordSize);
  const int error = SaveWholeFile(path, FileImage.data(), FileImage.size(), writeStop);
  if (error != 0) StopOnUnwritableFile(0, writeStop, path, error);
}

bool ValidTessitura(int32_t t) { return t >= 0 && t <= 3; }

constexpr const char* kKeptScoreFileName = "ScoreFile.before-reinstall-";
constexpr int32_t kStopKeepScoreFile = 3281;

// A file of another size may hold scores in a form this program cannot
// read, so it is kept; a whole one is kept only when a learner scored.
bool HoldsEarlierScores(const std::string& path) {
  // A save may still be under way on the saving thread. Looking before it ends could judge an
  // outdated file.
  WaitForFileSaves();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  if (st.st_size != ScoreFileSize) return true;
  std::array<uint8_t, ScoreFileSize> image;
  // A file that cannot be read counts as holding scores, so doubt leads to keeping it, not to
  // writing over it.
  if (ReadFileStart(path, image.data(), image.size()) != FileReadResult::Read) return true;
  for (int32_t k = 0; k < ExerciseCount; ++k) {
    ScoreRecord r;
    DecodeScoreRecord(image.data() + static_cast<std::size_t>(k) * ScoreRecordSize, r);
    // Skip flags are not looked at: a file where learners only set intro switches counts as empty
    // of scores.
    if (r.BestScore != 0) return true;
    for (const ScoreEntry& e : r.Entries)
      if (e.Score != 0) return true;
  }
  return false;
}

std::string KeptScoreFileName(const std::string& scoreFile, int32_t n) {
  // The folder part keeps its slash. Without a slash find_last_of gives npos, npos + 1 wraps to 0,
  // and the kept name has no folder, like the original.
  return scoreFile.substr(0, scoreFile.find_last_of('/') + 1) + kKeptScoreFileName + std::to_string(n);
}

bool NameIsFree(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link that points nowhere still counts as a taken name. An
  // error other than ENOENT, such as a refused folder, also counts as not free.
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// A move that fails, rather than replaces, when the target name is taken.
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
  // The kernel tests and moves in one step, so a file that appears at the target in between is not
  // lost.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call.
  // Only these go on to the link below; others, EEXIST among them, go to the caller, who tries the
  // next number on EEXIST.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot refuse a rename refuses a second link.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // The old name goes only after the new one exists, so the scores have at least one name
  // throughout. If the removal fails, both names remain and the error is returned.
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string ScoreFilePath() { return ResolvePath(DataFolder + "ResourceFiles/ScoreFile"); }

void EncodeScoreRecord(const ScoreRecord& r, uint8_t* b) {
  // Bytes 1 to 3 of each entry and any others not written below become 0, so equal tables give
  // equal files.
  std::fill(b, b + ScoreRecordSize, uint8_t{0});
  for (int32_t u = 0; u < ScoreLearnerCount; ++u) {
    uint8_t* p = b + u * ScoreEntrySize;
    p[0] = r.Entries[u].SkipIntro;
    PutI32(p + 4, r.Entries[u].Score);
    PutI32(p + 8, r.Entries[u].Tessitura);
  }
  PutI32(b + MaxPointsOffset, r.MaxPoints);
  PutI32(b + BestScoreOffset, r.BestScore);
  PutI32(b + BestUserIdOffset, r.BestUserId);
  PutI32(b + BestTessituraOffset, r.BestTessitura);
}

// Takes the values as they stand, even impossible ones, and ignores bytes 1 to 3 of each entry.
// ReadScoreFile has ScoreTableFault judge them afterwards.
void DecodeScoreRecord(const uint8_t* b, ScoreRecord& r) {
  for (int32_t u = 0; u < ScoreLearnerCount; ++u) {
    const uint8_t* p = b + u * ScoreEntrySize;
    r.Entries[u].SkipIntro = p[0];
    r.Entries[u].Score = GetI32(p + 4);
    r.Entries[u].Tessitura = GetI32(p + 8);
  }
  r.MaxPoints = GetI32(b + MaxPointsOffset);
  r.BestScore = GetI32(b + BestScoreOffset);
  r.BestUserId = GetI32(b + BestUserIdOffset);
  r.BestTessitura = GetI32(b + BestTessituraOffset);
}

// Only looks and moves nothing, so the name is a forecast: KeepEarlierScoreFile searches again and
// may end at a later number if this one is taken meanwhile.
std::string EarlierScoreFileKeptName() {
  const std::string path = ScoreFilePath();
  if (!HoldsEarlierScores(path)) return "";
  for (int32_t n = 1; n < 100000; ++n)
    if (NameIsFree(KeptScoreFileName(path, n))) return KeptScoreFileName(path, n);
  return "";
}

std::string KeepEarlierScoreFile() {
  WaitForFileSaves();
  const std::string path = ScoreFilePath();
  if (!HoldsEarlierScores(path)) return "";
  for (int32_t n = 1; n < 100000; ++n) {
    const std::string kept = KeptScoreFileName(path, n);
    // The move itself finds out whether the name is free. Asking NameIsFree first would leave a
    // gap between test and move.
    const int error = MoveWithoutReplacing(path, kept);
    if (error == 0) return kept;
    if (error != EEXIST) StopOnUnwritableFile(0, kStopKeepScoreFile, kept, error);
  }
  // Reached when all 99,999 names are taken. Hint 1 tells this from a failed move, which stops
  // with hint 0.
  StopProgram(1, kStopKeepScoreFile);
}

void CreateScoreFile() {
  if (DataFolder.empty()) StopProgram(0, 3260);
  // Has to come before WriteImage, which would replace the earlier scores. The returned name is
  // not needed here.
  KeepEarlierScoreFile();
  for (int32_t n = 1; n <= ExerciseCount; ++n) {
    Scores[n - 1] = ScoreRecord{};
    Scores[n - 1].MaxPoints = MaxExercisePoints[n - 1];
  }
  WriteImage(3261, 3262);
  ReserveFileSaveRoom(ScoreFileSize, 2);
}

namespace {

// More points than any take earns: the largest maximum is 7,835 and a
// score above its maximum is rare. A score past it can never be beaten.
constexpr int32_t kMostPoints = 1000000;

bool PlausiblePoints(int32_t points) { return points >= 0 && points <= kMostPoints; }

// A rule of the file broken: what, and the exercise it names (the stop's hint).
struct ScoreFault {
  int32_t Exercise = 0;
  std::string What;
};

// What in the table breaks the rules the program writes the file by: skip
// flags 0 or 1, scores no take gives (below 0 or past kMostPoints),
// tessituras none of 0..3, a best-score holder that is no learner id.
std::optional<ScoreFault> ScoreTableFault() {
  // Stops at the first fault found. A wrong maximum is no fault here, because MendScoreTable can
  // restore it.
  for (int32_t n = 1; n <= ExerciseCount; ++n) {
    const ScoreRecord& r = Scores[n - 1];
    const std::string exercise = "exercise " + std::to_string(n);
    for (int32_t u = 1; u <= ScoreLearnerCount; ++u) {
      const ScoreEntry& e = r.Entries[u - 1];
      const std::string entry = exercise + "'s entry of learner " + std::to_string(u);
      if (e.SkipIntro > 1) return ScoreFault{n, entry + " holds a skip flag that is neither 0 nor 1"};
      if (!PlausiblePoints(e.Score))
        return ScoreFault{n, entry + " holds the score " + std::to_string(e.Score) + ", which no take gives"};
      if (!ValidTessitura(e.Tessitura))
        return ScoreFault{n, entry + " holds the tessitura " + std::to_string(e.Tessitura) + ", none of 0 to 3"};
    }
    if (!PlausiblePoints(r.BestScore))
      return ScoreFault{n, exercise + "'s best score " + std::to_string(r.BestScore) + " is no score a take gives"};
    // 0 stands for no holder. The upper limit also protects BestIsTheHighest, which uses the id as
    // an index.
    if (r.BestUserId < 0 || r.BestUserId > ScoreLearnerCount)
      return ScoreFault{n, exercise + "'s best score is held by " + std::to_string(r.BestUserId) +
                               ", which is no learner id"};
    if (!ValidTessitura(r.BestTessitura))
      return ScoreFault{n, exercise + "'s best score holds the tessitura " + std::to_string(r.BestTessitura) +
                               ", none of 0 to 3"};
  }
  return std::nullopt;
}

// The best of an exercise as the recording keeps it: the highest entry,
// held by the first learner who reached it (the lower id when that is not
// known), and nothing when no learner scored.
bool BestIsTheHighest(const ScoreRecord& r) {
  int32_t highest = 0;
  for (const ScoreEntry& e : r.Entries) highest = std::max(highest, e.Score);
  // Without a holder each score has to be 0; a learner with points but no holder calls for a new
  // election.
  if (r.BestUserId == 0) return highest == 0 && r.BestScore == 0 && r.BestTessitura == 0;
  // On a tie any of the tied learners may be the holder: with learners 2 and 5 both at 300, a best
  // held by 5 stands, since 5 may have got there first.
  return highest > 0 && r.BestScore == highest && r.Entries[r.BestUserId - 1].Score == highest;
}

void ElectBest(ScoreRecord& r) {
  r.BestScore = 0;
  r.BestUserId = 0;
  r.BestTessitura = 0;
  for (int32_t u = 1; u <= ScoreLearnerCount; ++u) {
    const ScoreEntry& e = r.Entries[u - 1];
    // Strictly greater, so the lower id wins a tie: with 2 and 5 both at 300, 2 is elected. As the
    // search starts from 0, learners without points elect nobody.
    if (e.Score > r.BestScore) {
      r.BestScore = e.Score;
      r.BestUserId = u;
      r.BestTessitura = e.Tessitura;
    }
  }
}

// Mends in memory what breaks the rules without losing a learner's data:
// a maximum that is not the lesson's own, the entries of a learner the
// users table no longer holds (as deleting the learner clears them), a
// best that is not the highest score. Says what it mended, one item each.
std::vector<std::string> MendScoreTable() {
  std::vector<std::string> mended;
  for (int32_t n = 1; n <= ExerciseCount; ++n) {
    ScoreRecord& r = Scores[n - 1];
    if (r.MaxPoints == MaxExercisePoints[n - 1]) continue;
    mended.push_back("exercise " + std::to_string(n) + "'s maximum " + std::to_string(r.MaxPoints) +
                     " is the lesson's own " + std::to_string(MaxExercisePoints[n - 1]));
    r.MaxPoints = MaxExercisePoints[n - 1];
  }
  // Runs before the check of the bests, so points of a learner who is gone cannot count as the
  // highest. It asks the users table, which has to be loaded by now.
  for (int32_t u = 1; u <= ScoreLearnerCount; ++u) {
    if (FindUserIndex(u) >= 0) continue;
    bool held = false;
    for (const ScoreRecord& r : Scores) {
      const ScoreEntry& e = r.Entries[u - 1];
      held = held || e.SkipIntro != 0 || e.Score != 0 || e.Tessitura != 0 || r.BestUserId == u;
    }
    // An unused id with nothing stored is passed over, otherwise each reading would log a mend for
    // every free place.
    if (!held) continue;
    mended.push_back("learner " + std::to_string(u) + ", whom the users file does not hold, is cleared");
    ClearUserScores(u);
  }
  for (int32_t n = 1; n <= ExerciseCount; ++n) {
    ScoreRecord& r = Scores[n - 1];
    if (BestIsTheHighest(r)) continue;
    mended.push_back("exercise " + std::to_string(n) + "'s best is its highest score again");
    ElectBest(r);
  }
  return mended;
}

}  // namespace

void ReadScoreFile() {
  if (DataFolder.empty()) StopProgram(0, 3263);
  WaitForFileSaves();
  const std::string path = ScoreFilePath();
  // The failing cases have no break: they rely on the stop calls not returning.
  switch (ReadWholeFile(path, FileImage.data(), FileImage.size())) {
    case FileReadResult::CannotOpen:
      StopOnUnreadableFile(0, 3264, path);
    case FileReadResult::TooShort:
      StopOnDamagedFile(0, 3265, path);
    case FileReadResult::TooLong:
      StopOnDamagedFile(0, 3279, path, "it holds more than its 29 records of 136 bytes");
    case FileReadResult::Read:
      break;
  }
  for (int32_t k = 0; k < ExerciseCount; ++k)
    DecodeScoreRecord(FileImage.data() + static_cast<std::size_t>(k) * ScoreRecordSize, Scores[k]);
  // Faults are sought before mending, because mending indexes by the stored holder id and is meant
  // only for a table whose values are in range.
  if (const std::optional<ScoreFault> fault = ScoreTableFault())
    StopOnDamagedFile(fault->Exercise, 3279, path, fault->What);
  const std::vector<std::string> mended = MendScoreTable();
  if (!mended.empty()) {
    std::string note = "the file " + path + " is mended in memory (its next save keeps it so):";
    // Comparing addresses finds the first item, so it gets a blank before it and the later ones a
    // semicolon.
    for (const std::string& item : mended) note += (&item == &mended.front() ? " " : "; ") + item;
    WriteLogNote(note);
  }
  ReserveFileSaveRoom(ScoreFileSize, 2);
}

void WriteScoreFile() {
  if (DataFolder.empty()) StopProgram(0, 3266);
  WriteImage(3267, 3268);
}

int32_t GetUserScore(int32_t n, int32_t u) {
  CheckExercise(n, 1);
  CheckLearner(u, 1);
  return Entry(n, u).Score;
}

int32_t GetUserScoreGrade(int32_t n, int32_t u, int32_t& tessitura, ScoreGrade& grade) {
  CheckExercise(n, 2);
  CheckLearner(u, 2);
  const ScoreEntry& e = Entry(n, u);
  tessitura = e.Tessitura;
  grade = GradeScore(e.Score, n);
  return e.Score;
}

int32_t GetBestScoreGrade(int32_t n, int32_t& bestUserId, int32_t& bestTessitura, ScoreGrade& grade,
                          std::string& bestName) {
  CheckExercise(n, 3);
  const ScoreRecord& r = Scores[n - 1];
  bestUserId = r.BestUserId;
  bestTessitura = r.BestTessitura;
  grade = GradeScore(r.BestScore, n);
  bestName.clear();
  // A holder of 0, or one the users table does not hold, leaves bestName empty; the score and
  // grade are given all the same.
  if (r.BestUserId >= 1 && r.BestUserId <= ScoreLearnerCount) {
    const int32_t i = FindUserIndex(r.BestUserId);
    if (i >= 0) bestName = UserName(Users[i]);
  }
  return r.BestScore;
}

bool GetSkipIntroFlag(int32_t n, int32_t u) {
  CheckExercise(n, 4);
  CheckLearner(u, 4);
  return Entry(n, u).SkipIntro != 0;
}

void SetSkipIntroFlag(int32_t n, int32_t u, bool flag) {
  CheckExercise(n, 5);
  CheckLearner(u, 5);
  Entry(n, u).SkipIntro = flag ? 1 : 0;
  WriteScoreFile();
}

// A score equal to a threshold belongs to the upper band. A maximum of 400 gives 40, 133, 267 and
// 360, so 132 is grade 1 and 133 grade 2. A maximum of 0 puts all thresholds at 0 and grades a
// score of 0 as 4, so the table has to be filled first.
ScoreGrade GradeAgainstMaximum(int32_t score, int32_t maxPoints) {
  // Extended precision, as the thresholds in use were worked out: 7835 / 10
  // is exactly 783.5 and goes to the even 784.
  const long double m = maxPoints;
  const long double t1 = std::nearbyintl(m / 10.0L);
  const long double t2 = std::nearbyintl(m / 3.0L);
  const long double t3 = std::nearbyintl((m / 3.0L) * 2.0L);
  const long double t4 = std::nearbyintl(m * 0.9L);
  const long double s = score;
  if (s < t1) return 0;
  if (s < t2) return 1;
  if (s < t3) return 2;
  if (s < t4) return 3;
  return 4;
}

ScoreGrade GradeScore(int32_t score, int32_t n) {
  CheckExercise(n, 6);
  return GradeAgainstMaximum(score, Scores[n - 1].MaxPoints);
}

bool RecordScore(int32_t n, int32_t u, int32_t tessitura, int32_t score) {
  CheckExercise(n, 7);
  CheckLearner(u, 7);
  // Either would make a file that cannot be read back.
  if (!ValidTessitura(tessitura)) StopProgram(0, 3280);
  // No lower limit is needed: stored scores are at least 0, so a negative one is turned away by
  // the comparison below.
  if (score > kMostPoints) StopProgram(0, 3282);
  ScoreEntry& e = Entry(n, u);
  // An equal score passes, so repeating one's best stores the tessitura of the newer take and
  // saves the file.
  if (e.Score > score) return false;
  e.Score = score;
  e.Tessitura = tessitura;
  ScoreRecord& r = Scores[n - 1];
  bool newBest = false;
  // Strictly less, so the first to reach a best keeps it: if learner 2 holds 300 and learner 5 now
  // gets 300, the entry of 5 is stored, 2 stays the holder and the result is false.
  if (r.BestScore < score) {
    r.BestScore = score;
    r.BestUserId = u;
    r.BestTessitura = tessitura;
    newBest = true;
  }
  WriteScoreFile();
  return newBest;
}

void ClearUserScores(int32_t id) {
  // An id out of range is ignored here, unlike in the getters, which stop the program.
  if (id < 1 || id > ScoreLearnerCount) return;
  for (ScoreRecord& r : Scores) {
    // The entry has to be emptied before the election, or the cleared learner would win it again.
    r.Entries[id - 1] = ScoreEntry{};
    if (r.BestUserId == id) ElectBest(r);
  }
}
