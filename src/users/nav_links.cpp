// ADAPTER: see nav_links.h.
#include "users/nav_links.h"

#include <cmath>

namespace navlink {

namespace {
constexpr const char* kTitles[30] = {
    "NoLessonSelected",         "Introduction theory",    "introduction chords",
    "ChordExplorer",            "Interval Names",         "Left or right?",
    "How Many Notes",           "Note in Chord?",         "Sing the lowest note",
    "Which note?",              "Ear Training 50 cents",  "Sing the highest note",
    "Ear Training 33 cents",    "Sing the middle note",   "Ear Training 25 cents",
    "Identify triad position",  "Identify triad quality", "Ear Training 20 cents",
    "Identify quality and pos.", "Sing the missing note", "Ear Training 16 cents",
    "identify 7th position",    "Identify 7th quality",   "Identify 7th chord",
    "Sing the missing note (7th)", "Arpeggiate chord",    "Ear Training 12 cents",
    "Move the notes into place", "Match the note",        "Describe the sound",
};
constexpr const char* kFolders[30] = {
    "NoLessonSelected", "Introduction", "Intro_Chords", "ChordExplorer", "Lesson1",  "Lesson2",
    "Lesson3",          "Lesson4",      "Lesson5",      "Lesson6",       "Lesson7",  "Lesson8",
    "Lesson9",          "Lesson10",     "Lesson11",     "Lesson12",      "Lesson13", "Lesson14",
    "Lesson15",         "Lesson16",     "Lesson17",     "Lesson18",      "Lesson19", "Lesson20",
    "Lesson21",         "Lesson22",     "Lesson23",     "Lesson24",      "Lesson25", "Lesson26",
};
// One cell per exercise type; Pitch, Song, IntervalFirst and IntervalLast share index 0.
int32_t PointsCells[22] = {};
}  // namespace

const char* LessonTitle(int32_t lesson) { return lesson >= 0 && lesson < 30 ? kTitles[lesson] : kTitles[0]; }
const char* LessonFolderName(int32_t lesson) { return lesson >= 0 && lesson < 30 ? kFolders[lesson] : kFolders[0]; }

int32_t* ExercisePointsCell(int32_t type) {
  switch (type) {
    case 0: case 4: case 5: case 6: return &PointsCells[0];
    case 1: case 2: case 3: return &PointsCells[type];
    default: return type >= 9 && type <= 21 ? &PointsCells[type] : nullptr;
  }
}

int32_t ExercisePoints(int32_t type) {
  const int32_t* cell = ExercisePointsCell(type);
  if (cell == nullptr) return 0;
  return type == 3 ? *cell * 10 : *cell;
}

int32_t PrepareExerciseOptionsCalls = 0;
void PrepareExerciseOptions() { ++PrepareExerciseOptionsCalls; }
int32_t BeatAccuracy = 12;
uint8_t WaitTillHit = 0;
uint8_t SkipIntroChoice = 0;
uint8_t ShowExerciseOptions = 0;

SingingTake LastTake;

double SemitoneFrequency(int32_t s) { return 55.0 * std::pow(2.0, s / 12.0); }

int32_t StaffCodeToSemitone(int32_t code) {
  // Naturals 10 apart (C D E F G A B), a black key 5 above the natural
  // below it; middle C (semitone 27) is 180.
  static constexpr int32_t kNaturalFromC[7] = {0, 2, 4, 5, 7, 9, 11};
  const int32_t steps = code - 180;
  const int32_t naturals = steps >= 0 ? steps / 10 : -((-steps + 9) / 10);
  const int32_t rest = steps - naturals * 10;
  const int32_t octave = naturals >= 0 ? naturals / 7 : -((-naturals + 6) / 7);
  const int32_t degree = naturals - octave * 7;
  return 27 + octave * 12 + kNaturalFromC[degree] + (rest >= 5 ? 1 : 0);
}

int32_t LastPlayedSample = 0;
void StopGeneralSource() {}
int32_t PlayedSampleCount = 0;
void PlaySampleOnGeneralSource(int32_t sampleIndex) {
  LastPlayedSample = sampleIndex;
  ++PlayedSampleCount;
}

}  // namespace navlink
