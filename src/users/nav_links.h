// ADAPTER, to be removed piece by piece: what the navigation screens need
// from units that are being written alongside them (the course tables and
// option cells, the singing take, pitch numbers, the sample bank). Each
// group says which unit replaces it; until then it lives here under names
// of its own (namespace navlink), so it never collides with the real ones.
// The screens reach those units only through this header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace navlink {

// --- course: lesson tables, option cells, points cells ---------------------
// Replaced by course/lesson_tables.h (LessonTitles, LessonFolderNames,
// ExerciseTypePoints, PrepareExerciseOptions, BeatAccuracy, WaitTillHit).
const char* LessonTitle(int32_t lesson);       // "NoLessonSelected" for 0 and unknown
const char* LessonFolderName(int32_t lesson);  // "NoLessonSelected" for 0 and unknown
// The points cell of an exercise type (Pitch, Song, IntervalFirst and
// IntervalLast share one); null for 7, 8 and unknown types.
int32_t* ExercisePointsCell(int32_t exerciseType);
// The points the result screen grades: the cell, ten times for NoteOk.
int32_t ExercisePoints(int32_t exerciseType);
void PrepareExerciseOptions();
extern int32_t PrepareExerciseOptionsCalls;  // observed by the tests
extern int32_t BeatAccuracy;                 // 12 unless the options screen changed it
extern uint8_t WaitTillHit;
// Read by the lesson loader: 1 skips the lesson overview.
extern uint8_t SkipIntroChoice;
// Read by the exercise options screen: 0 passes it straight through.
extern uint8_t ShowExerciseOptions;

// --- singing: the last take ----------------------------------------------
// Replaced by the singing unit's PitchCurve arrays, SongBlockCounter,
// NoteTrackIndex and the onset fields of SongNotes.
struct TakeNote {
  int32_t PlayedAt = -1;
  int32_t StartMs = 0;
  double StartUnits = 0;
  char Letter = 'r';
  int32_t StaffCode = 0;
  int32_t TieState = 0;
  int32_t EarlyOnsetSample = 0;
  int32_t EarlyOnsetLevel = 0;
  int32_t LateOnsetSample = 0;
  int32_t LateOnsetLevel = 0;
};
struct SingingTake {
  std::vector<int32_t> BlockTimeMs;
  std::vector<int32_t> BlockPitchHit;  // 1 below, 2 inside, 3 above the note's window
  std::vector<double> BlockFrequency;
  int32_t SongBlockCounter = 0;        // blocks 0 .. SongBlockCounter - 1 are complete
  std::vector<TakeNote> Notes;
  int32_t NoteCount = 0;
  int32_t NoteTrackIndex = 0;
};
extern SingingTake LastTake;

// --- music: pitch numbers --------------------------------------------------
// Replaced by music/pitch.h.
double SemitoneFrequency(int32_t semitone);  // 55 Hz times 2^(s/12), 0..75
int32_t StaffCodeToSemitone(int32_t staffCode);

// --- media: the result screen's feedback clip --------------------------------
// Replaced by StopSource(Sources[1]) and PlayBufferOnSource(Sources[1],
// SampleBuffers[index]) of media/sample_bank.h and media/sound.h.
void StopGeneralSource();
void PlaySampleOnGeneralSource(int32_t sampleIndex);
extern int32_t LastPlayedSample;  // observed by the tests
extern int32_t PlayedSampleCount;

}  // namespace navlink
