// Reader of a lesson's "ExerciseParts.txt": the exercise type, the cents
// value and the exercise parts, each a run of SongNotes with its variation
// mode, random range, assistance, base pitch and transposition code.
#pragma once
#include <cstdint>
#include <string>

enum ExerciseType : int32_t {
  ExercisePitch = 0,
  ExerciseRhythm = 1,
  ExerciseLoudness = 2,
  ExerciseNoteOk = 3,
  ExerciseSong = 4,
  ExerciseIntervalFirst = 5,
  ExerciseIntervalLast = 6,
  ExerciseNameInterval = 9,
  ExerciseLeftOrRight = 10,
  ExerciseHowManyNotes = 11,
  ExerciseWhichNote = 12,
  ExerciseNoteInChord = 13,
  ExerciseSingleChordNote = 14,
  ExerciseEarTraining = 15,
  ExerciseTriad = 16,
  ExerciseSeventhChord = 17,
  ExerciseMoveNotes = 18,
  ExerciseLearningBox = 19,
  ExerciseSingleNoteRecognition = 20,
  ExerciseIntervalRecognition = 21,
};

struct ExercisePart {
  int32_t FirstNote = 0;
  int32_t LastNote = 0;
  int32_t Mode = 0;        // f 0, s 1, c 2, r 3, h 4
  int32_t LowNote = 0;
  int32_t HighNote = 0;
  int32_t Assist = 0;      // a 0, b 1, c 2, x 3, r 4
  int32_t BaseNote = 0;
  int32_t RandomNote = 0;
  int32_t LastPitch = 0;
  int32_t Transposition = 0;
  int32_t Kind = 0;        // 5, 9 for the last part
  uint8_t NoRepeat = 0;
};

constexpr int32_t kMaxExerciseParts = 1024;

extern ExercisePart ExerciseParts[kMaxExerciseParts + 1];
extern double CentsSetting;
extern int32_t CurrentPartFirst;
extern int32_t CurrentPartLast;
extern int32_t CurrentPartAssist;
// The running part's base and random pitches; the lesson screens load them
// from a part when it starts (the reader leaves them alone).
extern int32_t CurrentBaseNote;
extern int32_t CurrentRandomNote;

// The ExerciseType of a keyword, or -1 for none.
int32_t ExerciseTypeForKeyword(const std::string& keyword);

void ReadExerciseParts(const std::string& path, int32_t& count, double& cents);

constexpr int32_t kStopPartsName = 7251;
constexpr int32_t kStopPartsOpen = 7252;
constexpr int32_t kStopPartsLine1 = 7253;
constexpr int32_t kStopPartsKeyword = 7254;
constexpr int32_t kStopPartsLine2 = 7255;
constexpr int32_t kStopPartsNone = 7256;          // no part line at all
constexpr int32_t kStopPartsRead = 7257;
constexpr int32_t kStopPartsFirstNote = 7258;
constexpr int32_t kStopPartsFirstBeyond = 7259;
constexpr int32_t kStopPartsTooMany = 7260;
constexpr int32_t kStopPartsLastNote = 7261;
constexpr int32_t kStopPartsLowNote = 7262;
constexpr int32_t kStopPartsHighNote = 7263;
constexpr int32_t kStopPartsBaseNote = 7264;
constexpr int32_t kStopPartsUp = 7265;
constexpr int32_t kStopPartsDown = 7266;
constexpr int32_t kStopPartsRandom = 7267;
constexpr int32_t kStopPartsRandomWide = 7268;
constexpr int32_t kStopPartsSyntax = 7269;
constexpr int32_t kStopPartsLineTooLong = 7290;   // a joined part line beyond the line buffer
constexpr int32_t kStopPartsNumber = 7291;        // a number of more than nine digits
constexpr int32_t kStopPartsRange = 7292;         // HighNote below LowNote
constexpr int32_t kStopPartsNoWhiteKey = 7293;    // mode c with no white key in the range
constexpr int32_t kStopPartsBackwards = 7294;     // LastNote below FirstNote
constexpr int32_t kStopPartsCents = 7295;         // line 2 outside kSmallestCents .. kLargestCents

// The cents values a lesson can use (line 2): a hundredth of a cent up to an octave.
constexpr double kSmallestCents = 0.01;
constexpr double kLargestCents = 1200.0;
