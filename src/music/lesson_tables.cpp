/*
 * Holds the course as parallel tables indexed by lesson number, with entry 0 kept for no lesson,
 * plus the shared cells a running lesson works on. Preparing a lesson copies its constant option
 * row over the option cells and then lets a registered routine build controls from them. Entering
 * a lesson drops the button focus and derives ScreenState from CurrentLesson. Points are kept
 * apart from the options, in cells that exercise types reach through one switch.
 */
#include "music/lesson_tables.h"

#include "gui/buttons.h"
#include "gui/fields.h"
#include "core/learner.h"
#include "core/screens.h"
#include "core/stop.h"
#include "core/timer.h"

// The numbers inside these names run three behind the index: index 4 is Lesson1 and index 29 is
// Lesson26. The order must stay in step with LessonTitles and LessonOptionTable, since one lesson
// number selects the entry in each.
const char* const LessonFolderNames[kLessonCount + 1] = {
    "NoLessonSelected", "Introduction", "Intro_Chords", "ChordExplorer", "Lesson1",  "Lesson2",
    "Lesson3",          "Lesson4",      "Lesson5",      "Lesson6",       "Lesson7",  "Lesson8",
    "Lesson9",          "Lesson10",     "Lesson11",     "Lesson12",      "Lesson13", "Lesson14",
    "Lesson15",         "Lesson16",     "Lesson17",     "Lesson18",      "Lesson19", "Lesson20",
    "Lesson21",         "Lesson22",     "Lesson23",     "Lesson24",      "Lesson25", "Lesson26",
};

// The index is the same number the lesson switches below test, so moving a title would part it
// from its options and its start rule. Entries 8, 11 and 13, for example, are sung notes and are
// listed in IsSungLesson.
const char* const LessonTitles[kLessonCount + 1] = {
    "NoLessonSelected",
    "Introduction theory",
    "introduction chords",
    "ChordExplorer",
    "Interval Names",
    "Left or right?",
    "How Many Notes",
    "Note in Chord?",
    "Sing the lowest note",
    "Which note?",
    "Ear Training 50 cents",
    "Sing the highest note",
    "Ear Training 33 cents",
    "Sing the middle note",
    "Ear Training 25 cents",
    "Identify triad position",
    "Identify triad quality",
    "Ear Training 20 cents",
    "Identify quality and pos.",
    "Sing the missing note",
    "Ear Training 16 cents",
    "identify 7th position",
    "Identify 7th quality",
    "Identify 7th chord",
    "Sing the missing note (7th)",
    "Arpeggiate chord",
    "Ear Training 12 cents",
    "Move the notes into place",
    "Match the note",
    "Describe the sound",
};

// Both bounds are inclusive because the table has kLessonCount + 1 entries: 29 gives the last
// title, 30 and -1 give the empty string, and 0 gives NoLessonSelected. The result is static text,
// not to be freed, and is not null for any input.
const char* LessonTitleOf(int32_t lesson) {
  return lesson >= 0 && lesson <= kLessonCount ? LessonTitles[lesson] : "";
}

// NoteAssistance, AssistanceVoice, AssistanceClick, RhythmKick, BlindExercise,
// WaitTillHit, RepeatPartOnMiss, CountOff, Tempo, Transpose, PitchSensitivity,
// BeatAccuracy, the seven display switches, SongPartVoice, PlayGuitarChords,
// BeatClicks, PlayAccompaniment.
const LessonOptions LessonOptionTable[kLessonCount + 1] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 4, 5, 1, 0, 0, 0, 1, 60, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 4, 5, 1, 0, 0, 0, 1, 60, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 35, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {2, 2, 0, 1, 0, 1, 0, 0, 35, 0, 70, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {2, 2, 0, 1, 0, 0, 0, 0, 35, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 2, 0, 1, 0, 0, 0, 1, 35, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 2, 0, 1, 0, 0, 0, 0, 35, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 5, 1, 0, 0, 0, 0, 50, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 2, 0, 1, 0, 0, 0, 1, 100, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 60, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 4, 1, 0, 0, 0, 1, 50, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 4, 1, 0, 0, 0, 1, 50, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 70, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 2, 0, 1, 0, 0, 0, 1, 50, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 2, 0, 1, 0, 0, 0, 1, 35, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 70, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 2, 0, 1, 0, 0, 0, 1, 50, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 2, 0, 1, 0, 0, 0, 1, 50, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 0, 50, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 80, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 2, 0, 1, 0, 0, 0, 1, 35, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 90, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 4, 1, 0, 0, 0, 1, 60, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 100, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 2, 40, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 100, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 4, 1, 0, 0, 0, 1, 60, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 100, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 2, 0, 1, 0, 0, 0, 1, 100, 0, 50, 12, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0},
};

// Before the first lesson is prepared.
LessonOptions LessonOptionsCells = {.NoteAssistance = 0,
                                    .AssistanceVoice = 1,
                                    .AssistanceClick = 0,
                                    .RhythmKick = 0,
                                    .BlindExercise = 0,
                                    .WaitTillHit = 0,
                                    .RepeatPartOnMiss = 0,
                                    .CountOff = 0,
                                    .Tempo = 0,
                                    .Transpose = 0,
                                    .PitchSensitivity = 50,
                                    .BeatAccuracy = 12,
                                    .PitchProgression = 1,
                                    .PitchWithAmplitudeEnvelope = 1,
                                    .AmplitudeProgression = 1,
                                    .OnBeatHints = 1,
                                    .CountingHints = 1,
                                    .Scope = 1,
                                    .ShowMascot = 1,
                                    .SongPartVoice = 1,
                                    .PlayGuitarChords = 0,
                                    .BeatClicks = 3,
                                    .PlayAccompaniment = 1};

const char* const NoteAssistanceNames[8] = {"NoNote",        "WholePart",      "FirstNoteOnly", "referenceNote",
                                            "randomRefNote", "LastNoteOnly",   "relUpRefNote",  "relDownRefNote"};
const char* const ClickNames[6] = {"noClicks",          "beatClicks",  "halfbeatClicks",
                                   "quarterbeatClicks", "RhythmClick", "RhythmClickVoice"};
const char* const VoiceNames[5] = {"mute", "flute", "male", "sinus", "female"};
// The position in the list is the option's value, so the order is fixed by LessonOptionTable: the
// CountOff of 2 in lesson 25 corresponds to withFirstNote.
const char* const CountOffNames[5] = {"NoCountOff", "CountOffOn", "withFirstNote", "withRefNote", "withRandomNote"};

// The points cells are plain globals. Neither PrepareExerciseOptions nor EnterLessonScreen resets
// them itself, so starting a run from zero is a separate step.
int32_t PitchPoints = 0;
int32_t RhythmPoints = 0;
int32_t LoudnessPoints = 0;
int32_t NoteOkPoints = 0;
int32_t NameIntervalPoints = 0;
int32_t LeftOrRightPoints = 0;
int32_t HowManyNotesPoints = 0;
int32_t WhichNotePoints = 0;
int32_t NoteInChordPoints = 0;
int32_t SingleChordNotePoints = 0;
int32_t EarTrainingPoints = 0;
int32_t TriadPoints = 0;
int32_t SeventhChordPoints = 0;
int32_t MoveNotesPoints = 0;
int32_t LearningBoxPoints = 0;
int32_t SingleNoteRecognitionPoints = 0;
int32_t IntervalRecognitionPoints = 0;

int32_t ExerciseOptionsPhase = 0;
int32_t ExerciseOptionsFont = 2;

namespace {
// Starts as null by constant initialization, so a registration made during another file's start-up
// code is not overwritten later.
void (*BuildExerciseOptionsControls)() = nullptr;
}  // namespace

// Keeps a single routine: a second call replaces the first, and passing null switches control
// building off again.
void RegisterExerciseOptionsControls(void (*build)()) { BuildExerciseOptionsControls = build; }

// Returns the address of the live cell, so a caller can add points through it. Callers must test
// for null before using the result.
int32_t* ExerciseTypePointsCell(int32_t exerciseType) {
  switch (exerciseType) {
    // These four types share one cell, so points added under type 5 also show up when type 0, 4 or
    // 6 is read.
    case 0: case 4: case 5: case 6: return &PitchPoints;
    case 1: return &RhythmPoints;
    case 2: return &LoudnessPoints;
    case 3: return &NoteOkPoints;
    case 9: return &NameIntervalPoints;
    case 10: return &LeftOrRightPoints;
    case 11: return &HowManyNotesPoints;
    case 12: return &WhichNotePoints;
    case 13: return &NoteInChordPoints;
    case 14: return &SingleChordNotePoints;
    case 15: return &EarTrainingPoints;
    case 16: return &TriadPoints;
    case 17: return &SeventhChordPoints;
    case 18: return &MoveNotesPoints;
    case 19: return &LearningBoxPoints;
    case 20: return &SingleNoteRecognitionPoints;
    case 21: return &IntervalRecognitionPoints;
    default: return nullptr;
  }
}

// Reads through ExerciseTypePointsCell, so a type without a cell, such as 7, yields 0 instead of a
// null dereference.
int32_t ExerciseTypePoints(int32_t exerciseType) {
  const int32_t* cell = ExerciseTypePointsCell(exerciseType);
  if (cell == nullptr) return 0;
  // The weight is applied only on reading: with NoteOkPoints at 7 this returns 70 while the cell
  // stays 7. Code that reads the cell directly sees the unweighted count.
  return exerciseType == 3 ? *cell * 10 : *cell;
}

// A false result does not imply a sung lesson: 12, 14, 17, 20, 26 and 27 are in neither this list
// nor the one in IsSungLesson. Numbers outside the course also give false.
bool IsDirectStartLesson(int32_t lesson) {
  switch (lesson) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10:
    case 15: case 16: case 18: case 21: case 22: case 23: case 28: case 29:
      return true;
    default:
      return false;
  }
}

// No lesson is both here and in IsDirectStartLesson; a lesson added to one list should be checked
// against the other.
bool IsSungLesson(int32_t lesson) {
  switch (lesson) {
    case 8: case 11: case 13: case 19: case 24: case 25:
      return true;
    default:
      return false;
  }
}

// The first three lessons have screen constants of their own; the rest follow a fixed offset, so
// lesson 4 gives 16 and lesson 29 gives 41. The argument is not range checked, which leaves that
// to the caller.
int32_t LessonScreenState(int32_t lesson) {
  if (lesson == 1) return ScreenIntroLesson;
  if (lesson == 2) return ScreenChordsIntroLesson;
  if (lesson == 3) return ScreenChordExplorer;
  return lesson + 12;
}

// Works on CurrentLesson, which must be set before the call.
void PrepareExerciseOptions() {
  ExerciseOptionsPhase = 0;
  // Has to come before the table lookup below, which would otherwise read outside the array or
  // take the unused row 0.
  if (CurrentLesson < 1 || CurrentLesson > kLessonCount) StopProgram(0, kStopPrepareLesson);
  // Copies the whole record, so changes made to the cells for an earlier run are discarded, even
  // when the same lesson is prepared again.
  LessonOptionsCells = LessonOptionTable[CurrentLesson];
  // Runs after the copy because the controls are built from the option cells; called earlier, it
  // would show the previous lesson's values.
  if (BuildExerciseOptionsControls != nullptr) BuildExerciseOptionsControls();
  // Set last, so a different font left by the build routine does not persist.
  ExerciseOptionsFont = 2;
}

void EnterLessonScreen() {
  EventDue = 0;
  // The button's own flag and the global pointer are cleared together; clearing only the pointer
  // would leave a button marked as focused with nothing left to unmark it.
  if (FocusedButton != nullptr) {
    FocusedButton->Focused = 0;
    FocusedButton = nullptr;
  }
  ExerciseOptionsPhase = 0;
  // Lessons 1 to 3 are refused here because the offset below would give them 13 to 15 instead of
  // the screens LessonScreenState names for them.
  if (CurrentLesson < 4 || CurrentLesson > kLessonCount) StopProgram(0, kStopEnterLesson);
  // Must agree with the last line of LessonScreenState, which uses the same offset.
  ScreenState = CurrentLesson + 12;
}
