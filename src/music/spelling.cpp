/*
 * Turns a pitch, counted in semitones from A = 0, into its written form under a key, and moves
 * stray pitches onto a key's scale. SpellNoteInKey takes a first spelling from SpellBlackKey or
 * SpellBlackKeyFlat, corrects it against the shared KeyAccidentals, then passes the final staff
 * code to LedgerLinesForDrawnCode. KeyAccidentals must therefore already match the key. The
 * naming, scale and octave helpers work from their arguments and the constant tables.
 */
#include "music/spelling.h"

#include "music/pitch.h"
#include "core/stop.h"

namespace {

constexpr const char* kNamesSharp[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
constexpr const char* kNamesFSharp[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "E#", "F#", "G", "G#"};
constexpr const char* kNamesCSharp[12] = {"A", "A#", "B", "B#", "C#", "D", "D#", "E", "E#", "F#", "G", "G#"};
constexpr const char* kNamesFlat[12] = {"A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"};
constexpr const char* kNamesGFlat[12] = {"A", "Bb", "Cb", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"};
constexpr const char* kNamesCFlat[12] = {"A", "Bb", "Cb", "C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab"};

// Pitch classes (0 = A) of each key's major scale.
constexpr int32_t kTonicClass[kKeyCount] = {3, 5, 4, 7, 6, 8, 10, 9, 0, 11, 2, 1, 4, 2, 9};

// The % operator keeps the sign of a, so the second step turns Mod(-1, 12) into 11, a usable table
// index.
int32_t Mod(int32_t a, int32_t m) { return ((a % m) + m) % m; }

}  // namespace

const char* SemitoneNameInKey(int32_t key, int32_t pitch) {
  const int32_t pc = Mod(pitch, 12);
  switch (key) {
    case 14: return kNamesFSharp[pc];
    case 12: return kNamesCSharp[pc];
    case 2: case 4: case 5: case 9: case 11: return kNamesFlat[pc];
    case 7: return kNamesGFlat[pc];
    case 13: return kNamesCFlat[pc];
    default: return kNamesSharp[pc];
  }
}

std::string WrittenNoteName(int32_t pitch, int32_t drawnStaffCode) {
  // The octave follows the written letter, not the pitch: pitch 26 drawn on the C place has
  // natural 27, so it gets one 'b' and (27 + 9) / 12 + 1 = 4, giving Cb4.
  const int32_t natural = StaffCodeToSemitone(drawnStaffCode);
  std::string name(1, StaffCodeLetter(drawnStaffCode));
  const int32_t accidental = pitch - natural;
  if (accidental > 0) name.append(static_cast<std::size_t>(accidental), '#');
  if (accidental < 0) name.append(static_cast<std::size_t>(-accidental), 'b');
  // Octaves change at C, counted from the letter's own pitch.
  return name + std::to_string((natural + 9) / 12 + 1);
}

void LedgerLinesForDrawnCode(int32_t d, int32_t& ledgerCount, int32_t& ledgerBase) {
  // ledgerBase is written only when a line is needed, so callers must go by the count. Code 310
  // takes one line, 320 takes two.
  ledgerCount = 0;
  if (d == 180) {
    ledgerCount = 1;
    ledgerBase = 160;
  } else if (d >= 300) {
    ledgerBase = 280;
    ledgerCount = d < 320 ? 1 : 2;
  } else if (d <= 40) {
    // This case must stay ahead of the limit of 60, which would also accept these codes and give
    // them one line.
    ledgerBase = 20;
    ledgerCount = 2;
  } else if (d <= 60) {
    ledgerBase = 40;
    ledgerCount = 1;
  }
}

void SpellNoteInKey(bool alwaysFlat, int32_t key, int32_t staffCode, int32_t& drawnStaffCode, char& mark,
                    int32_t& ledgerCount, int32_t& ledgerBase) {
  drawnStaffCode = alwaysFlat ? SpellBlackKeyFlat(staffCode, key, mark) : SpellBlackKey(staffCode, key, mark);
  const char letter = StaffCodeLetter(drawnStaffCode);
  const int32_t k = KeyAccidentals[LetterIndex(letter)];

  // Keys whose signature alters B, C, E or F write those naturals on the
  // neighbouring letter.
  bool moved = false;
  // With C flat in the signature, B natural goes one staff step (10) up to the C place. A B marked
  // '_' is B flat and stays.
  if (letter == 'B' && KeyAccidentals[LetterIndex('C')] == -1 && mark != '_') {
    drawnStaffCode += 10;
    moved = true;
  } else if (letter == 'C' && KeyAccidentals[LetterIndex('B')] == 1 && mark != '^') {
    drawnStaffCode -= 10;
    moved = true;
  } else if (letter == 'E' && KeyAccidentals[LetterIndex('F')] == -1 && mark != '_') {
    drawnStaffCode += 10;
    moved = true;
  } else if (letter == 'F' && KeyAccidentals[LetterIndex('E')] == 1 && mark != '^') {
    drawnStaffCode -= 10;
    moved = true;
  }
  if (moved) {
    // The signature already alters the new letter, so a printed mark would be redundant.
    mark = ' ';
  } else if (k == 1) {
    // With F sharp in the signature, F natural needs '=' while F sharp needs no mark.
    if (mark == ' ') mark = '=';
    else if (mark == '^') mark = ' ';
  } else if (k == -1) {
    if (mark == ' ') mark = '=';
    else if (mark == '_') mark = ' ';
  }
  LedgerLinesForDrawnCode(drawnStaffCode, ledgerCount, ledgerBase);
}

bool AccidentalFitsKey(int32_t key, VoiceRecord voice, int32_t& suggestedKey) {
  if (voice.StaffCode == voice.DrawnStaffCode) {
    suggestedKey = key;
    return true;
  }
  // A code above the drawn one is a raised note, which disagrees only with a flat key.
  // suggestedKey keeps its old value when the accidental fits.
  if (voice.StaffCode > voice.DrawnStaffCode) {
    if (!IsFlatKey(key)) return true;
    suggestedKey = 0;
    return false;
  }
  if (IsFlatKey(key)) return true;
  suggestedKey = 2;
  return false;
}

bool PitchInKeyScale(int32_t pitch, int32_t key) {
  static constexpr int32_t kMajorSteps[7] = {0, 2, 4, 5, 7, 9, 11};
  if (key < 0 || key >= kKeyCount) return false;
  // Pitch 28 in key 0 gives 28 - 3 = 25 and 25 mod 12 = 1, which is no major step.
  const int32_t offset = Mod(pitch - kTonicClass[key], 12);
  for (int32_t s : kMajorSteps)
    if (s == offset) return true;
  return false;
}

int32_t FitPitchToKey(int32_t pitch, int32_t key, int32_t lowLimit, int32_t highLimit) {
  if (PitchInKeyScale(pitch, key)) return pitch;
  // Both neighbours of a tone outside a major scale belong to it, so either direction works. Below
  // 51 the step up is tried first: 28 in key 0 becomes 29. If the limits block the move, the pitch
  // returns unchanged, still off the scale.
  if (pitch < 51) {
    if (pitch + 1 <= highLimit || pitch + 1 < 5) return pitch + 1;
    if (pitch - 1 >= lowLimit) return pitch - 1;
    return pitch;
  }
  return pitch - 1 >= lowLimit ? pitch - 1 : pitch;
}

int32_t PitchClassOctaveToSemitone(int32_t pitchClass, int32_t octave) {
  // Logged stops instead of a silent exit: the pitch would lie outside the
  // frequency table.
  if (pitchClass < 0 || pitchClass > 11) StopProgram(pitchClass, kStopPitchClass);
  // Pitch 0 is an A, so octave 0 holds only classes 9..11. Accepted results run from 0 to 12 * 6 -
  // 9 + 11 = 74.
  const int32_t lowestOctave = pitchClass >= 9 ? 0 : 1;
  if (octave < lowestOctave || octave > 6) StopProgram(octave, kStopPitchClassOctave);
  return 12 * octave - 9 + pitchClass;
}
