// Chord construction and the exercise chord generator: a random root in a
// part's pitch range, the tones of a quality above or below it in an
// inversion, kept inside the sample bank and the learner's voice, and the
// note (or arpeggio) the learner is to sing, written as a short song.
#pragma once
#include <cstdint>

#include "music/voices.h"

enum ChordQuality : int32_t {
  RandomNotes = 0,
  Major = 2,
  Minor = 3,
  Augmented = 4,
  Diminished = 5,
  Dominant = 6,
  halfDiminished = 7,
  minorMajor = 8,
  augmentedMajor = 9,
};

enum ChordKind : int32_t { SingleNote = 0, Interval = 1, Triad = 2, FourNoteChord = 3 };

// An augmented triad and a diminished seventh divide the octave into equal
// steps: every inversion is the same sound on another of its notes, so no ear
// can tell which inversion was played.
constexpr bool SoundsAlikeInEveryInversion(int32_t quality, int32_t noteCount) {
  return (noteCount == 3 && quality == Augmented) || (noteCount == 4 && quality == Diminished);
}

// The lowest and highest pitch of the voice samples.
constexpr int32_t kLowestSampledPitch = 3;
constexpr int32_t kHighestSampledPitch = 51;

// Index of the song event being sung; the generator restarts judging at 0.
extern int32_t SongNoteIndex;

void BuildChordVoice(int32_t key, int32_t low, int32_t high, bool noKeyFit, int32_t voiceNo, int32_t kind,
                     int32_t quality, int32_t inversion, int32_t rootPitch, VoiceRecord& voiceCopy);
void BuildChordFromRootVoice(bool spread, int32_t key, bool noKeyFit, int32_t kind, int32_t previousInversion,
                             VoiceRecord rootVoice, int32_t quality, int32_t inversion);
void SpreadVoicesSpatially(int32_t count);

void SetSungTargetNote(int32_t staffCode, char syllable, int32_t partRow);
void SetSungArpeggioTriad(int32_t code1, int32_t code2, int32_t code3, char syllable, int32_t partRow);
void SetSungArpeggioSeventh(int32_t code1, int32_t code2, int32_t code3, int32_t code4, char syllable,
                            int32_t partRow);

int32_t GenerateExerciseChord(bool lessonMode, bool singWholeChord, int32_t chordSize, int32_t partRow,
                              VoiceRecord& rootVoice, int32_t& quality, int32_t& inversion);

// The stops of a lesson part the generator cannot draw a chord for.
constexpr int32_t kStopPartRange = 18020;      // a part's effective range cannot hold its chord (hint: part row)
constexpr int32_t kStopRandomRange = 18027;    // no pitch left to draw for a voice (hint: voice number)
constexpr int32_t kStopPartMode = 18024;       // a part mode outside 0..4 (hint: the mode)
constexpr int32_t kStopPartRow = 18025;        // a part row outside the table (hint: the row)
