// Chord codes and chord symbols.
//
// A ChordCode is 0 (no chord), 160 + 5 * root + kind for the five-kind block
// ("", "m", "7", "X", "m7"; also the sample-bank slot of the recorded chord)
// or 280 + 8 * root + kind for the eight-kind block ("dim", "aug", "dim7",
// "Maj7", "aug7", "+M7", "m7b5", "mM7"), the root counted from C.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kFiveKindFirst = 160;
constexpr int32_t kFiveKindLast = 219;
constexpr int32_t kEightKindFirst = 280;
constexpr int32_t kEightKindLast = 375;

// The code whose symbol, in sharp or flat spelling, is exactly the text; 0 for none.
int32_t ParseChordSymbol(const std::string& text);
// The symbol with sharp (or flat) root names; "None" outside both blocks.
const char* ChordCodeToSharpSymbol(int32_t code);
const char* ChordCodeToFlatSymbol(int32_t code);
