// The score file "ResourceFiles/ScoreFile": one 136-byte record per exercise
// (exercise n is lesson n, 1..29) with every learner's best score, the
// lesson-menu intro/skip choice, the exercise's maximum and the best of all
// learners; held whole in memory as Scores and saved whole (atomically, in
// turn on the saving thread of platform/file_saves.h) after every change. Also the grading of a score against the maximum.
//
// Stops 3260..3268 are the file operations; the further checks of this unit:
//   3276 an exercise number outside 1..29 (hint: the routine, below)
//   3277 a learner id outside 1..10 (hint: the routine, below)
//   3279 a score file that breaks the rules it is written by (hint: exercise
//        number; 0 more than 29 records)
//   3280 RecordScore: a tessitura outside 0..3
//   3281 an earlier score file cannot be moved aside before a new one is made
//   3282 RecordScore: a score past the most points any take earns
// Routine hints: 1 GetUserScore, 2 GetUserScoreGrade, 3 GetBestScoreGrade,
// 4 GetSkipIntroFlag, 5 SetSkipIntroFlag, 6 GradeScore, 7 RecordScore.
#pragma once
#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t ScoreRecordSize = 136;
inline constexpr int32_t ExerciseCount = 29;
inline constexpr int32_t ScoreFileSize = ScoreRecordSize * ExerciseCount;  // 3,944
inline constexpr int32_t ScoreEntrySize = 12;
inline constexpr int32_t ScoreLearnerCount = 10;
inline constexpr int32_t MaxPointsOffset = 120;
inline constexpr int32_t BestScoreOffset = 124;
inline constexpr int32_t BestUserIdOffset = 128;
inline constexpr int32_t BestTessituraOffset = 132;

struct ScoreEntry {
  uint8_t SkipIntro = 0;
  int32_t Score = 0;
  int32_t Tessitura = 0;
};

struct ScoreRecord {
  std::array<ScoreEntry, ScoreLearnerCount> Entries{};  // learner id u at u - 1
  int32_t MaxPoints = 0;
  int32_t BestScore = 0;
  int32_t BestUserId = 0;
  int32_t BestTessitura = 0;
};

using ScoreGrade = int32_t;  // 0 .. 4, lowest band to highest

// The lessons' maxima, written into a created file and restored on reading
// where the file holds another; index n - 1.
extern const std::array<int32_t, ExerciseCount> MaxExercisePoints;

// The table: exercise n at index n - 1, the file's exact image.
extern std::array<ScoreRecord, ExerciseCount> Scores;

std::string ScoreFilePath();

void EncodeScoreRecord(const ScoreRecord& record, uint8_t* bytes);
void DecodeScoreRecord(const uint8_t* bytes, ScoreRecord& record);

// First-run creation; CreateUsersFile calls it before writing the users file.
// A score file already there that holds a score (or may: one that is not of
// the score file's size) holds the scores of an earlier installation whose
// users file was lost: it is moved aside (KeepEarlierScoreFile) first. One
// without a score, as a fresh installation writes it, is written over.
void CreateScoreFile();
// The name the score file now in place would be kept under, beside it:
// ScoreFile.before-reinstall-N with the first N no earlier kept file has.
// Empty when there is no score file to keep (none, an empty one, or one
// where no learner has a score).
std::string EarlierScoreFileKeptName();
// Moves that score file to such a name, never over an earlier kept one, and
// returns the name ("" when there was nothing to keep). Stop 3281 when it
// cannot be moved.
std::string KeepEarlierScoreFile();
// Reads the file after the users file (whose learners it needs): one that
// breaks the rules it is written by stops the program (3279, the account
// says what is wrong); what can be mended without losing a learner's data
// is mended in memory and said in one line of the log: a maximum that is
// not the lesson's own (MaxExercisePoints), the entries of a learner the
// users table does not hold, a best that is not the highest score.
void ReadScoreFile();
void WriteScoreFile();

int32_t GetUserScore(int32_t n, int32_t u);
int32_t GetUserScoreGrade(int32_t n, int32_t u, int32_t& tessitura, ScoreGrade& grade);
int32_t GetBestScoreGrade(int32_t n, int32_t& bestUserId, int32_t& bestTessitura, ScoreGrade& grade,
                          std::string& bestName);
bool GetSkipIntroFlag(int32_t n, int32_t u);
void SetSkipIntroFlag(int32_t n, int32_t u, bool flag);

// The grade of score against exercise n's maximum M: the bands start at the
// rounded (halves to even) M/10, M/3, 2M/3 and 0.9M.
ScoreGrade GradeScore(int32_t score, int32_t n);
// The grade of score against a given maximum (the same rule).
ScoreGrade GradeAgainstMaximum(int32_t score, int32_t maxPoints);

// Records a result: the learner's entry takes a score at least as high as
// the stored one; true when it became the exercise's new best of all.
bool RecordScore(int32_t n, int32_t u, int32_t tessitura, int32_t score);

// Clears learner id's entries in every exercise and elects a new best where
// id held it (the highest remaining score, the lower id on a tie). In memory
// only; AddUser and DeleteUser write the file.
void ClearUserScores(int32_t id);
