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

// The chord explorer's names: a root letter A..G, an optional '#' or 'b',
// then a suffix ("", "m", "m7", "X", "7", "dim", "aug", "dim7", "aug7",
// "Maj7", "m7b5", "mM7", "+M7") compared whole.
constexpr int32_t kExplorerKeyCount = 15;
// Captions of the explorer's key list, by KeyIndex.
extern const char* const ExplorerKeyNames[kExplorerKeyCount];

// The key written for a root 23..35 (A flat .. G sharp around middle C),
// flat-spelled or not; -1 outside that range.
int32_t ExplorerKeyOfRoot(int32_t root, bool flatSpelled);

// Reads a name that ParseChordSymbol accepted (code is not read): root pitch,
// quality (ChordQuality, or 1 for the single note "X") and voice count. Sets
// CurrentKey and the key accidentals from the root and builds the four live
// voices as the chord in the inversion (0..3), voices 1..count active, then
// copies them to the played voices. Returns the key it set, or -1 when the
// root lay outside 23..35 and the key was left alone. A builder choice that
// cannot occur ends the program with exit code 44 (a seventh quality with
// three voices) or 45 (an unknown quality), without a log line.
int32_t ParseExplorerChordName(const std::string& name, int32_t code, int32_t& quality, int32_t inversion,
                               int32_t& voiceCount, int32_t& root);
