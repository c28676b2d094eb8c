// Note names in a key, key tonics, the major-scale test of the played chord
// and the roman-numeral label of a chord.
//
// Pitch classes here count from A (0 = A, 3 = C, 11 = G#/Ab): a pitch reduced
// by 12 while it is 12 or more; a negative pitch matches no class.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int32_t kNoteNameCount = 76;  // SemitoneIndex 0..74 and "None"
using NoteNameTable = std::array<std::string, kNoteNameCount>;
// Sharp, flat, Gb, Cb, C# and F# spellings, in that order.
extern const std::array<NoteNameTable, 6> KeyNoteNameTables;

// The table KeyNoteName uses for a key 0..14.
int32_t KeyNoteNameTableOf(int32_t key);
// name := the entry for pitch (0..75) in the key's table; a key outside 0..14 leaves name alone.
void KeyNoteName(int32_t key, int32_t pitch, std::string& name);
// Pitch class of the key's tonic, or of its relative minor's.
int32_t KeyTonicPitchClass(bool minor, int32_t key);

int32_t PitchClassFromA(int32_t pitch);  // -1 for a negative pitch
bool IsPitchInScale(const int32_t scale[7], int32_t pitch);
// The seven pitch classes of the key's major scale, from KeyAccidentals.
void KeyScaleSet(int32_t key, int32_t scale[7]);
// Sets KeyAccidentals for the key; true when played voices 1..count lie in its major scale.
bool ChordFitsKeyScale(int32_t key, int32_t count);

// A roman-numeral label: its text and, for the diminished numerals, the x
// offset of the raised "o" drawn 12 higher (0: none). An empty text draws nothing.
struct RomanNumeralLabel {
  std::string Text;
  int32_t RaisedOOffset = 0;
};
RomanNumeralLabel MakeRomanNumeralLabel(int32_t key, int32_t count, int32_t inversion, int32_t rootPitch,
                                        bool minor);
void DrawRomanNumeralLabel(int32_t x, int32_t y, int32_t key, int32_t count, int32_t inversion, int32_t rootPitch,
                           bool minor);

constexpr int32_t kStopScaleCount = 18022;  // ChordFitsKeyScale with a count outside 1..4
