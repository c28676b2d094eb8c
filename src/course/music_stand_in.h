// Pitch codes, chord symbols and the song-note spelling and pitch windows
// that the course set-up needs from the music engine. These declarations
// match the engine's own; the course unit carries its own definitions only
// until the engine is part of the build.
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int32_t kFrequencyTableSize = 76;
extern const std::array<double, kFrequencyTableSize> FrequencyTable;

int32_t SemitoneToStaffCode(int32_t pitch);
int32_t StaffCodeToSemitone(int32_t code);
int32_t ParseChordSymbol(const std::string& text);

void SetSongNoteSpelling(int32_t i, int32_t staffCode);
void SetSongNoteFrequencyWindow(int32_t i);
void WidenSlurredNoteWindow(int32_t i);
