#include "music/pitch.h"

#include <cmath>

namespace {

std::array<double, kFrequencyTableSize> MakeFrequencyTable() {
  std::array<double, kFrequencyTableSize> table{};
  for (int k = 0; k <= 74; ++k) {
    const double f = 55.0 * std::pow(2.0, k / 12.0);
    // Six significant digits up to the C at 2093 Hz, one decimal above it.
    const int decimals = k <= 63 ? 5 - static_cast<int>(std::floor(std::log10(f))) : 1;
    const double scale = std::pow(10.0, decimals);
    table[k] = std::round(f * scale) / scale;
  }
  table[75] = 0.0;
  return table;
}

// Offsets of the pitch classes (from A) above the A of their octave.
constexpr int32_t kClassOffset[12] = {0, 5, 10, 20, 25, 30, 35, 40, 50, 55, 60, 65};

// q = code div 5 of every C and F from code 40 to code 630.
constexpr int32_t kNaturalGapSteps[18] = {8, 14, 22, 28, 36, 42, 50, 56, 64, 70, 78, 84, 92, 98, 106, 112, 120, 126};

// Signatures by key, letters A..G.
constexpr int32_t kKeySignatures[kKeyCount][7] = {
    {0, 0, 0, 0, 0, 0, 0},        // C
    {0, 0, 1, 0, 0, 1, 0},        // D: F# C#
    {-1, -1, 0, -1, -1, 0, -1},   // Db: Bb Eb Ab Db Gb
    {0, 0, 1, 1, 0, 1, 1},        // E: F# C# G# D#
    {-1, -1, 0, 0, -1, 0, 0},     // Eb: Bb Eb Ab
    {0, -1, 0, 0, 0, 0, 0},       // F: Bb
    {0, 0, 0, 0, 0, 1, 0},        // G: F#
    {-1, -1, -1, -1, -1, 0, -1},  // Gb: Bb Eb Ab Db Gb Cb
    {0, 0, 1, 0, 0, 1, 1},        // A: F# C# G#
    {-1, -1, 0, -1, -1, 0, 0},    // Ab: Bb Eb Ab Db
    {1, 0, 1, 1, 0, 1, 1},        // B: F# C# G# D# A#
    {0, -1, 0, 0, -1, 0, 0},      // Bb: Bb Eb
    {1, 1, 1, 1, 1, 1, 1},        // C#
    {-1, -1, -1, -1, -1, -1, -1}, // Cb
    {1, 0, 1, 1, 1, 1, 1},        // F#: F# C# G# D# A# E#
};

}  // namespace

const std::array<double, kFrequencyTableSize> FrequencyTable = MakeFrequencyTable();

int32_t KeyAccidentals[7] = {0, 0, 0, 0, 0, 0, 0};

bool IsFlatKey(int32_t key) {
  switch (key) {
    case 2: case 4: case 5: case 7: case 9: case 11: case 13: return true;
    default: return false;
  }
}

int32_t SemitoneToStaffCode(int32_t pitch) {
  if (pitch < 0) return 5 * (pitch + 3);
  if (pitch > 110) return 5 * pitch;
  return 20 + 70 * (pitch / 12) + kClassOffset[pitch % 12];
}

int32_t StaffCodeToSemitone(int32_t code) {
  const int32_t q = code / 5;  // truncation toward zero
  if (q < 0) return q;
  int32_t t = 0;
  for (int32_t step : kNaturalGapSteps)
    if (step <= q) ++t;
  return q - 4 - t;
}

int32_t SpellBlackKey(int32_t code, int32_t key, char& mark) {
  if (code % 2 == 1) {
    if (IsFlatKey(key)) {
      mark = '_';
      return code + 5;
    }
    mark = '^';
    return code - 5;
  }
  mark = ' ';
  return code;
}

int32_t SpellBlackKeyFlat(int32_t code, int32_t /*key*/, char& mark) {
  if (code % 2 == 1) {
    mark = '_';
    return code + 5;
  }
  mark = ' ';
  return code;
}

char StaffCodeLetter(int32_t code) {
  // Floor division keeps codes below 20 on the same letter cycle.
  int32_t steps = code - 20;
  int32_t tens = steps >= 0 ? steps / 10 : -((-steps + 9) / 10);
  int32_t letter = ((tens % 7) + 7) % 7;
  return static_cast<char>('A' + letter);
}

void SetKeyAccidentals(int32_t key) {
  if (key < 0 || key >= kKeyCount) key = 0;
  for (int i = 0; i < 7; ++i) KeyAccidentals[i] = kKeySignatures[key][i];
}
