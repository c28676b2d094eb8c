// The course: the 29 lessons' folders, titles and option records, the option
// cells a prepared lesson fills, the points cells of the exercise types, and
// the rule that leads from a lesson to its screen.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kLessonCount = 29;

extern const char* const LessonFolderNames[kLessonCount + 1];
extern const char* const LessonTitles[kLessonCount + 1];
// What the screens call a lesson: its title; "" for a number out of range.
const char* LessonTitleOf(int32_t lesson);

struct LessonOptions {
  int32_t NoteAssistance;
  int32_t AssistanceVoice;
  int32_t AssistanceClick;
  uint8_t RhythmKick;
  uint8_t BlindExercise;
  uint8_t WaitTillHit;
  uint8_t RepeatPartOnMiss;
  int32_t CountOff;
  int32_t Tempo;
  int32_t Transpose;
  int32_t PitchSensitivity;
  int32_t BeatAccuracy;
  uint8_t PitchProgression;
  uint8_t PitchWithAmplitudeEnvelope;
  uint8_t AmplitudeProgression;
  uint8_t OnBeatHints;
  uint8_t CountingHints;
  uint8_t Scope;
  uint8_t ShowMascot;
  int32_t SongPartVoice;
  uint8_t PlayGuitarChords;
  int32_t BeatClicks;
  uint8_t PlayAccompaniment;
};

// Index 0 is unused: there is no record for "no lesson".
extern const LessonOptions LessonOptionTable[kLessonCount + 1];

// The option cells: the prepared lesson's options, as the exercise options
// screen changes them for the run; everything that depends on an option
// reads it here. Preparing a lesson fills them from LessonOptionTable.
extern LessonOptions LessonOptionsCells;

extern const char* const NoteAssistanceNames[8];
extern const char* const ClickNames[6];
extern const char* const VoiceNames[5];
extern const char* const CountOffNames[5];

// Points of the running exercise, one cell per exercise type.
extern int32_t PitchPoints;
extern int32_t RhythmPoints;
extern int32_t LoudnessPoints;
extern int32_t NoteOkPoints;
extern int32_t NameIntervalPoints;
extern int32_t LeftOrRightPoints;
extern int32_t HowManyNotesPoints;
extern int32_t WhichNotePoints;
extern int32_t NoteInChordPoints;
extern int32_t SingleChordNotePoints;
extern int32_t EarTrainingPoints;
extern int32_t TriadPoints;
extern int32_t SeventhChordPoints;
extern int32_t MoveNotesPoints;
extern int32_t LearningBoxPoints;
extern int32_t SingleNoteRecognitionPoints;
extern int32_t IntervalRecognitionPoints;

// The points cell of an exercise type; null for 7, 8 and unknown values.
int32_t* ExerciseTypePointsCell(int32_t exerciseType);
// The points the result screen grades for an exercise type (NoteOk counts ten times).
int32_t ExerciseTypePoints(int32_t exerciseType);

// Cells of the exercise options screen that preparing a lesson resets.
extern int32_t ExerciseOptionsPhase;
extern int32_t ExerciseOptionsFont;
// The routine that builds the options screen's controls from the option
// cells, registered at start-up by the floor that has that screen
// (RegisterFloorRoutines); without one preparing a lesson builds none.
void RegisterExerciseOptionsControls(void (*build)());

// True for the lessons that start in their own screen rather than through
// the exercise options screen.
bool IsDirectStartLesson(int32_t lesson);
// True for the lessons the learner sings in: the only ones the singing
// options (assistant, count-off, tempo, display and sound) act on.
bool IsSungLesson(int32_t lesson);
// The screen state of a lesson's own screen (8, 9, 10, or lesson + 12).
int32_t LessonScreenState(int32_t lesson);

void PrepareExerciseOptions();
void EnterLessonScreen();

constexpr int32_t kStopPrepareLesson = 7751;
constexpr int32_t kStopEnterLesson = 7752;
