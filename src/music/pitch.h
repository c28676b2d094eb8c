// Folder music: pitch, chord, staff and song data types and their readers, generators, playback, drawing.
// May use: platform, core, gui, media.

// Pitch numbers, staff codes and keys: the three small codes every note of the
// program is carried by, the frequency table behind the pitch numbers and the
// key-signature cells the spelling routines read.
//
// SemitoneIndex: semitones above A at 55 Hz (27 middle C, 36 = 440 Hz).
// StaffCode: height on the grand staff, naturals 10 apart, a black key 5 above
// the natural below (middle C 180).
// KeyIndex 0..14: C, D, Db, E, Eb, F, G, Gb, A, Ab, B, Bb, C#, Cb, F#.
#pragma once
#include <array>
#include <cstdint>

constexpr int32_t kFrequencyTableSize = 76;
// Entries 0..74 equal-tempered from 55 Hz, entry 75 is 0.0.
extern const std::array<double, kFrequencyTableSize> FrequencyTable;

constexpr int32_t kKeyCount = 15;
// Signature of the last key given to SetKeyAccidentals, by letter A..G:
// -1 flat, 0 none, +1 sharp.
extern int32_t KeyAccidentals[7];

// Index of a letter 'A'..'G' into KeyAccidentals.
constexpr int32_t LetterIndex(char letter) { return letter - 'A'; }

// True for the keys whose black keys are written as flats.
bool IsFlatKey(int32_t key);

int32_t SemitoneToStaffCode(int32_t pitch);
int32_t StaffCodeToSemitone(int32_t code);
// Written code and mark of a sounding code in a key: a black key as the
// natural below with '^' in sharp keys, the natural above with '_' in flat keys.
int32_t SpellBlackKey(int32_t code, int32_t key, char& mark);
// The same, always as a flat.
int32_t SpellBlackKeyFlat(int32_t code, int32_t key, char& mark);
char StaffCodeLetter(int32_t code);
void SetKeyAccidentals(int32_t key);
