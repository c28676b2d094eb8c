#include "music/chords.h"

#include <array>

namespace {

constexpr const char* kSharpRoots[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* kFlatRoots[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
constexpr const char* kFiveKinds[5] = {"", "m", "7", "X", "m7"};
constexpr const char* kEightKinds[8] = {"dim", "aug", "dim7", "Maj7", "aug7", "+M7", "m7b5", "mM7"};

constexpr int32_t kTableSize = kEightKindLast - kFiveKindFirst + 1;  // 216

struct SymbolTables {
  std::array<std::string, kTableSize> sharp;
  std::array<std::string, kTableSize> flat;
};

const SymbolTables& Tables() {
  static const SymbolTables tables = [] {
    SymbolTables t;
    for (auto& s : t.sharp) s = "None";
    for (auto& s : t.flat) s = "None";
    for (int root = 0; root < 12; ++root) {
      for (int kind = 0; kind < 5; ++kind) {
        const int code = kFiveKindFirst + 5 * root + kind;
        t.sharp[code - kFiveKindFirst] = std::string(kSharpRoots[root]) + kFiveKinds[kind];
        t.flat[code - kFiveKindFirst] = std::string(kFlatRoots[root]) + kFiveKinds[kind];
      }
      for (int kind = 0; kind < 8; ++kind) {
        const int code = kEightKindFirst + 8 * root + kind;
        t.sharp[code - kFiveKindFirst] = std::string(kSharpRoots[root]) + kEightKinds[kind];
        t.flat[code - kFiveKindFirst] = std::string(kFlatRoots[root]) + kEightKinds[kind];
      }
    }
    return t;
  }();
  return tables;
}

bool IsChordCode(int32_t code) {
  return (code >= kFiveKindFirst && code <= kFiveKindLast) || (code >= kEightKindFirst && code <= kEightKindLast);
}

}  // namespace

int32_t ParseChordSymbol(const std::string& text) {
  const SymbolTables& t = Tables();
  for (int32_t code = kFiveKindFirst; code <= kEightKindLast; ++code) {
    if (!IsChordCode(code)) continue;
    if (t.sharp[code - kFiveKindFirst] == text || t.flat[code - kFiveKindFirst] == text) return code;
  }
  return 0;
}

const char* ChordCodeToSharpSymbol(int32_t code) {
  if (!IsChordCode(code)) return "None";
  return Tables().sharp[code - kFiveKindFirst].c_str();
}

const char* ChordCodeToFlatSymbol(int32_t code) {
  if (!IsChordCode(code)) return "None";
  return Tables().flat[code - kFiveKindFirst].c_str();
}
