// Song transposition, tempo, note spelling and pitch windows: the routines
// that rewrite the live song tables from the loaded copies when the learner
// changes transposition, tempo or pitch sensitivity, so changes never pile up.
#pragma once
#include <cstdint>

#include "music/abc_reader.h"

extern uint8_t PreferFlats;          // 1: black keys of song notes are written as flats
extern double SongPitchWindowCents;  // half-width of a note's pitch band
// The loader's untouched copy of the count track (the loader stands above this floor).
extern CountEvent LoadedCountEvents[kCountTableSize];

// Solfege syllable and letter name of a pitch class, counted from C by
// (pitch + 9) mod 12, in flat or sharp spelling.
const char* SolfegeSyllable(int32_t pitch, bool flat);
const char* PitchClassSymbol(int32_t pitch, bool flat);

void SetSongNoteSpelling(int32_t i, int32_t staffCode);
void TransposeSong();
void ApplySongTempo();
void SetSongNoteFrequencyWindow(int32_t i);
void WidenSlurredNoteWindow(int32_t i);
