// Note spelling by key: how a pitch is named and written under a key
// signature, and the nearest scale tone of a key.
#pragma once
#include <cstdint>
#include <string>

#include "music/voices.h"

// The name of pitch mod 12 in a key ("A", "C#", "Db", "Cb", "E#", "B#" ...).
const char* SemitoneNameInKey(int32_t key, int32_t pitch);

// The written form of one note under the current KeyAccidentals (which the
// caller has set for the same key): staff position, mark and ledger lines.
void SpellNoteInKey(bool alwaysFlat, int32_t key, int32_t staffCode, int32_t& drawnStaffCode, char& mark,
                    int32_t& ledgerCount, int32_t& ledgerBase);

// The name of a note as the staff writes it: the letter of its written staff
// code, the accidental that takes that letter to the pitch, and the octave of
// the letter ("Fb4" for E4 written on the F line, "B#3" for C4 on the B line).
std::string WrittenNoteName(int32_t pitch, int32_t drawnStaffCode);

// Ledger lines of a drawn note (count and the code 20 below the lowest line).
void LedgerLinesForDrawnCode(int32_t drawnStaffCode, int32_t& ledgerCount, int32_t& ledgerBase);

// Whether a voice's written accidental agrees with the key, and a key to suggest.
bool AccidentalFitsKey(int32_t key, VoiceRecord voice, int32_t& suggestedKey);

// True when the pitch class of pitch belongs to the major scale of the key.
bool PitchInKeyScale(int32_t pitch, int32_t key);
// The pitch, or a neighbour a semitone away that lies in the key's scale.
int32_t FitPitchToKey(int32_t pitch, int32_t key, int32_t lowLimit, int32_t highLimit);

// Pitch class 0 (C) .. 11 (B) in octave n (C of octave 3 is middle C).
int32_t PitchClassOctaveToSemitone(int32_t pitchClass, int32_t octave);

// Stops of a pitch class or an octave that has no note.
constexpr int32_t kStopPitchClassOctave = 18018;  // octave outside the sampled range (hint: octave)
constexpr int32_t kStopPitchClass = 18019;        // pitch class outside 0..11 (hint: pitch class)
