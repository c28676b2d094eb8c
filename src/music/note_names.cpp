/*
 * Turns pitches and keys into text: a note's name in the key's spelling, and the roman numeral of
 * a chord. The six spelling tables are filled during program start and are constant afterwards. A
 * numeral label first tests the played voices against the key's scale, which rewrites the shared
 * KeyAccidentals, and then measures how far the root lies above the tonic.
 */
#include "music/note_names.h"

#include "gui/text.h"
#include "music/pitch.h"
#include "music/voices.h"
#include "core/stop.h"

namespace {

constexpr const char* kClassNames[6][12] = {
    {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"},   // sharp
    {"A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"},   // flat
    {"A", "Bb", "Cb", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"},  // Gb
    {"A", "Bb", "Cb", "C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab"}, // Cb
    {"A", "A#", "B", "B#", "C#", "D", "D#", "E", "E#", "F#", "G", "G#"}, // C#
    {"A", "A#", "B", "C", "C#", "D", "D#", "E", "E#", "F#", "G", "G#"},  // F#
};

// Pitch 0 becomes "A1" and pitch 3 becomes "C2", since (3 + 9) / 12 + 1 = 2; table 4 spells that
// same pitch "B#1".
NoteNameTable MakeTable(int32_t t) {
  NoteNameTable table;
  for (int32_t p = 0; p < kNoteNameCount - 1; ++p) {
    const std::string name = kClassNames[t][p % 12];
    // Octaves change at C; B# keeps the octave of its own letter.
    int32_t octave = (p + 9) / 12 + 1;
    if (name == "B#") --octave;
    table[p] = name + std::to_string(octave);
  }
  table[kNoteNameCount - 1] = "None";
  return table;
}

// One row for each key 0..14: the major tonic, then its relative minor three semitones lower, so
// key 0 holds 3 (C) and 0 (A).
constexpr int32_t kTonic[15][2] = {{3, 0},  {5, 2}, {4, 1},  {7, 4}, {6, 3},  {8, 5}, {10, 7}, {9, 6},
                                   {0, 9},  {11, 8}, {2, 11}, {1, 10}, {4, 1}, {2, 11}, {9, 6}};

constexpr const char* kInversionPrefix[4] = {"Root Position", "1st Inversion", "2nd Inversion", "3rd Inversion"};

// The two spaces after "vii" and "ii" keep room before the closing bracket for the raised "o",
// which is drawn as a text of its own.
struct Numeral {
  const char* text;
  int32_t raisedO;  // x offset of the raised "o"; 0 none
};
// By degree (semitones of the root above the tonic); empty: no degree of the mode.
// In the minor mode the fourth degree carries a minor triad (D F A in A
// minor), so it is written "iv" without the diminished mark.
constexpr Numeral kMajorNumerals[12] = {{"I", 0},  {"", 0},   {"ii", 0}, {"", 0},  {"iii", 0}, {"IV", 0},
                                        {"", 0},   {"V", 0},  {"", 0},   {"vi", 0}, {"", 0},    {"vii  ", 176}};
constexpr Numeral kMinorNumerals[12] = {{"i", 0}, {"", 0},  {"ii  ", 166}, {"III", 0}, {"", 0},   {"iv", 0},
                                        {"", 0},  {"v", 0}, {"VI", 0},     {"", 0},    {"VII", 0}, {"", 0}};

}  // namespace

const std::array<NoteNameTable, 6> KeyNoteNameTables = {MakeTable(0), MakeTable(1), MakeTable(2),
                                                        MakeTable(3), MakeTable(4), MakeTable(5)};

int32_t KeyNoteNameTableOf(int32_t key) {
  switch (key) {
    case 2: case 4: case 5: case 9: case 11: return 1;
    case 7: return 2;
    case 13: return 3;
    case 12: return 4;
    case 14: return 5;
    default: return 0;
  }
}

// A pitch out of range leaves name alone too, so a caller that passes in an empty string can tell
// that nothing was found.
void KeyNoteName(int32_t key, int32_t pitch, std::string& name) {
  if (key < 0 || key > 14 || pitch < 0 || pitch >= kNoteNameCount) return;
  name = KeyNoteNameTables[KeyNoteNameTableOf(key)][pitch];
}

int32_t KeyTonicPitchClass(bool minor, int32_t key) { return kTonic[key][minor ? 1 : 0]; }

// The sign is tested first because -12 % 12 is 0 in C++ and would pass for an A.
int32_t PitchClassFromA(int32_t pitch) { return pitch < 0 ? -1 : pitch % 12; }

bool IsPitchInScale(const int32_t scale[7], int32_t pitch) {
  const int32_t pc = PitchClassFromA(pitch);
  for (int32_t i = 0; i < 7; ++i)
    if (scale[i] == pc) return true;
  return false;
}

void KeyScaleSet(int32_t key, int32_t scale[7]) {
  SetKeyAccidentals(key);
  static constexpr int32_t kNatural[7] = {0, 2, 3, 5, 7, 8, 10};  // A .. G
  // Entries follow the letters A..G, not the order of the scale. Adding 12 keeps the remainder
  // from going negative: Ab is (0 - 1 + 12) % 12 = 11.
  for (int32_t l = 0; l < 7; ++l) scale[l] = (kNatural[l] + KeyAccidentals[l] + 12) % 12;
}

bool ChordFitsKeyScale(int32_t key, int32_t count) {
  if (count < 1 || count > 4) StopProgram(0, kStopScaleCount);
  int32_t scale[7];
  KeyScaleSet(key, scale);
  for (int32_t n = 1; n <= count; ++n)
    if (!IsPitchInScale(scale, PlayedVoices[n].Pitch)) return false;
  return true;
}

RomanNumeralLabel MakeRomanNumeralLabel(int32_t key, int32_t count, int32_t inversion, int32_t rootPitch,
                                        bool minor) {
  RomanNumeralLabel label;
  // Runs before the inversion is looked at, so KeyAccidentals is set to the key even when the
  // label comes back empty.
  const bool fits = ChordFitsKeyScale(key, count);
  if (inversion < 0 || inversion > 3) return label;
  if (!fits) {
    label.Text = std::string(kInversionPrefix[inversion]) + "  (No degree in Key)";
    return label;
  }
  // In C major a root of A gives 0 - 3 = -3, which wraps to 9, "vi"; in A minor the tonic is 0 and
  // the same root is "i".
  int32_t degree = PitchClassFromA(rootPitch) - KeyTonicPitchClass(minor, key);
  if (degree < 0) degree += 12;
  if (degree < 0 || degree > 11) return label;
  const Numeral& numeral = (minor ? kMinorNumerals : kMajorNumerals)[degree];
  if (numeral.text[0] == '\0') return label;
  label.Text = std::string(kInversionPrefix[inversion]) + "  (" + numeral.text + ")";
  label.RaisedOOffset = numeral.raisedO;
  return label;
}

void DrawRomanNumeralLabel(int32_t x, int32_t y, int32_t key, int32_t count, int32_t inversion, int32_t rootPitch,
                           bool minor) {
  const RomanNumeralLabel label = MakeRomanNumeralLabel(key, count, inversion, rootPitch, minor);
  if (label.Text.empty()) return;
  DrawLargeText(TextFont, label.Text, x, y);
  if (label.RaisedOOffset != 0) DrawLargeText(TextFont, "o", x + label.RaisedOOffset, y + 12);
}
