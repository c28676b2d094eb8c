// Chord step patterns and chord recognition.
//
// A chord of three or four notes is reduced to its step pattern, the
// semitones between neighbouring notes from the bottom ("T_3_4" a minor
// triad, "S_4_3_3" a dominant seventh). A recognised pattern gives the
// chord's quality, inversion and root; each note can then be written by its
// role in the chord.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kStepPatternCount = 64;
extern const char* const StepPatternTable[kStepPatternCount];
extern const int32_t KeyOfTonicFlat[75];
extern const int32_t KeyOfTonicSharp[75];

// Spelling hints of the third, fifth and seventh.
enum SpellingHint : int32_t {
  HintNone = 0,
  HintUpperLetter = 1,   // flat side: minor third, diminished fifth, minor seventh
  HintLowerLetter = 2,   // sharp side: augmented fifth
  HintDiminishedSeventh = 3,
};

// Quality reported for an augmented triad with its root doubled an octave above.
constexpr int32_t kQualityAugmentedOctave = 10;

struct RecognitionEntry {
  int32_t Pattern;
  int32_t Quality;
  int32_t Inversion;  // -1: chosen by the key (symmetric chords)
  int32_t ThirdHint, FifthHint, SeventhHint;
};
// The recognised patterns, in pattern order.
extern const RecognitionEntry RecognitionTable[];
extern const int32_t RecognitionTableSize;

void SortVoicesByPitch(int32_t count, int32_t pitch1, int32_t pitch2, int32_t pitch3, int32_t pitch4,
                       int32_t& first, int32_t& second, int32_t& third, int32_t& fourth);
int32_t PlayedVoicePitch(int32_t n);

// The index of the pattern that spells the chord's steps (with x steps when
// no entry spells them all), or 0 for a note count other than 3 or 4.
int32_t FindStepPattern(int32_t noteCount, int32_t step1, int32_t step2, int32_t step3);

// The root a screen names for the chord it shows (a pitch), -1 for none. An
// augmented triad or a diminished seventh is the same sound on each of its
// notes, so the analysis takes this root when it is one of the chord's notes
// and falls back to the key's tonic otherwise.
extern int32_t NamedChordRoot;
// Names the root for the analyses made while it lives.
class NamedChordRootScope {
 public:
  explicit NamedChordRootScope(int32_t rootPitch) : saved_(NamedChordRoot) { NamedChordRoot = rootPitch; }
  ~NamedChordRootScope() { NamedChordRoot = saved_; }
  NamedChordRootScope(const NamedChordRootScope&) = delete;
  NamedChordRootScope& operator=(const NamedChordRootScope&) = delete;

 private:
  int32_t saved_;
};

bool AnalyseVoiceChord(int32_t key, int32_t& rootKey, int32_t& pattern, int32_t& quality, int32_t& inversion,
                       int32_t& step1, int32_t& step2, int32_t& step3, int32_t& rootPitch, int32_t& thirdHint,
                       int32_t& fifthHint, int32_t& seventhHint);

void DecodeStepPattern(int32_t pattern, int32_t inversion, int32_t rootPitch, char& kind, int32_t& pitch1,
                       int32_t& pitch2, int32_t& pitch3, int32_t& pitch4);

// The written form of one note of a recognised chord. Every tone stands on
// its letter counted from the root's (third, fifth and seventh two, four and
// six letters up) unless that needs a double sharp or flat, where the key's
// spelling stays; the root takes whichever of its spellings with at most one
// accidental puts the most tones on their letters and then leaves the chord
// the fewest accidentals under the current KeyAccidentals (the key's
// spelling on a tie). A root the key writes without a mark keeps its letter
// where another one would only avoid a double accidental: that tone is
// written by the key instead.
void SpellNoteByStepPattern(int32_t pattern, int32_t inversion, int32_t rootPitch, int32_t thirdHint,
                            int32_t fifthHint, int32_t seventhHint, int32_t key, int32_t staffCode,
                            int32_t& drawnStaffCode, char& mark, int32_t& ledgerCount, int32_t& ledgerBase);

// The root's name as SpellNoteByStepPattern writes it ("Bb", "C#", "F"); sets
// KeyAccidentals to the key.
std::string ChordRootName(int32_t pattern, int32_t inversion, int32_t rootPitch, int32_t key);
