/*
 * Translates between chord codes and chord symbols, and turns a chord name into a key and a set of
 * voices. Both code directions share one pair of tables, built at first use, with sharp and flat
 * spellings indexed by code. The explorer parser splits a name into root, accidental and suffix,
 * looks the suffix up, then has a builder fill LiveVoices. It also changes CurrentKey, the key
 * accidentals and PlayedVoices, so a call replaces the current chord.
 */
#include "music/chords.h"

#include <array>
#include <cstdlib>

#include "music/abc_reader.h"
#include "music/pitch.h"
#include "music/voices.h"

namespace {

constexpr const char* kSharpRoots[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* kFlatRoots[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
constexpr const char* kFiveKinds[5] = {"", "m", "7", "X", "m7"};
constexpr const char* kEightKinds[8] = {"dim", "aug", "dim7", "Maj7", "aug7", "+M7", "m7b5", "mM7"};

constexpr int32_t kTableSize = kEightKindLast - kFiveKindFirst + 1;  // 216

// Indexed by code minus 160. The codes 220 to 279 between the two blocks have slots too, and these
// keep the text "None".
struct SymbolTables {
  std::array<std::string, kTableSize> sharp;
  std::array<std::string, kTableSize> flat;
};

// The tables are built once and never changed, which keeps the c_str pointers handed out by the
// symbol functions valid between calls.
const SymbolTables& Tables() {
  static const SymbolTables tables = [] {
    SymbolTables t;
    for (auto& s : t.sharp) s = "None";
    for (auto& s : t.flat) s = "None";
    for (int root = 0; root < 12; ++root) {
      for (int kind = 0; kind < 5; ++kind) {
        // Root 1 with kind 4 gives 160 + 5 + 4 = 169, stored as "C#m7" and "Dbm7".
        const int code = kFiveKindFirst + 5 * root + kind;
        t.sharp[code - kFiveKindFirst] = std::string(kSharpRoots[root]) + kFiveKinds[kind];
        t.flat[code - kFiveKindFirst] = std::string(kFlatRoots[root]) + kFiveKinds[kind];
      }
      for (int kind = 0; kind < 8; ++kind) {
        // Root 10 with kind 3 gives 280 + 80 + 3 = 363, stored as "A#Maj7" and "BbMaj7".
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
    // Without this skip the text "None" would match a slot between the blocks and return a code
    // instead of 0.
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

// --- the chord explorer's names -------------------------------------------------

const char* const ExplorerKeyNames[kExplorerKeyCount] = {
    "C-Major / a-Minor",   "D-Major / b-Minor",   "Db-Major / bb-Minor", "E-Major / c#-Minor",
    "Eb-Major / c-Minor",  "F-Major / d-Minor",   "G-Major / e-Minor",   "Gb-Major / eb-Minor",
    "A-Major / f#-Minor",  "Ab-Major / f-Minor",  "B-Major / g#-Minor",  "Bb-Major / g-Minor",
    "C#-Major / a#-Minor", "Cb-Major / ab-Minor", "F#-Major / d#-Minor"};

namespace {
// The empty suffix has no row: the parser's defaults, quality 2 with three voices, stand for it.
struct SuffixRow {
  const char* suffix;
  int32_t quality;
  int32_t voices;
};

constexpr SuffixRow kSuffixes[] = {
    {"m", 3, 3},    {"m7", 3, 4},   {"X", 1, 1},    {"7", 6, 4},    {"dim", 5, 3},  {"aug", 4, 3},
    {"dim7", 5, 4}, {"aug7", 4, 4}, {"Maj7", 2, 4}, {"m7b5", 7, 4}, {"mM7", 8, 4},  {"+M7", 9, 4},
};

// Root pitches of the letters A..G in the octave from A below middle C.
constexpr int32_t kLetterRoots[7] = {24, 26, 27, 29, 31, 32, 34};

// Keys by root 23..35: not flat-spelled, flat-spelled.
constexpr int32_t kRootKeys[13][2] = {{9, 9},  {8, 8},  {11, 11}, {10, 13}, {0, 0}, {12, 2}, {1, 1},
                                      {4, 4},  {3, 3},  {5, 5},   {14, 7},  {6, 6}, {9, 9}};

// Exits without a log line: these guard the builder choice, which the
// suffix table never reaches.
[[noreturn]] void EndParser(int code) { std::exit(code); }

// Three-voice chords come from the four-voice seventh builders, and the caller then switches voice
// 4 off. The single note "X" has a voice count of 1, so it passes to the second switch as quality
// 1 and keeps only voice 1.
void BuildExplorerVoices(int32_t quality, int32_t voices, int32_t root, int32_t inversion) {
  if (voices == 3) {
    switch (quality) {
      case 1:
      case 2: SetDominant7Voices(root, inversion); return;
      case 3: SetMinor7Voices(root, inversion); return;
      case 4: SetAug7Voices(root, inversion); return;
      case 5: SetHalfDim7Voices(root, inversion); return;
      case 6: case 7: case 8: case 9: EndParser(44);
      default: EndParser(45);
    }
  }
  switch (quality) {
    case 1:
    case 2: SetMajor7VoicesInv(root, inversion); return;
    case 3: SetMinor7VoicesInv(root, inversion); return;
    case 4: SetAug7VoicesInv(root, inversion); return;
    case 5: SetDim7VoicesInv(root, inversion); return;
    case 6: SetDominant7VoicesInv(root, inversion); return;
    case 7: SetHalfDim7VoicesInv(root, inversion); return;
    case 8: SetMinorMajor7VoicesInv(root, inversion); return;
    case 9: SetAugMajor7VoicesInv(root, inversion); return;
    default: EndParser(45);
  }
}
}  // namespace

int32_t ExplorerKeyOfRoot(int32_t root, bool flatSpelled) {
  if (root < 23 || root > 35) return -1;
  // Root 28 gives key 12 (C#-Major) when sharp-spelled and key 2 (Db-Major) when flat-spelled;
  // root 30 gives key 4 either way.
  return kRootKeys[root - 23][flatSpelled ? 1 : 0];
}

int32_t ParseExplorerChordName(const std::string& name, int32_t, int32_t& quality, int32_t inversion,
                               int32_t& voiceCount, int32_t& root) {
  const std::string text = name.substr(0, 255);
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = 1;

  // A name that does not start with A..G never gets here (ParseChordSymbol
  // refuses it); it is read as C.
  auto letterRoot = [](char c) { return c >= 'A' && c <= 'G' ? kLetterRoots[c - 'A'] : 27; };
  quality = 2;
  voiceCount = 3;
  bool flat = false;
  if (text.size() <= 1) {
    root = letterRoot(text.empty() ? 'C' : text[0]);
  } else {
    std::size_t suffixStart = 1;
    // "Bbm7" starts from 26 for B, drops to 25 for the 'b', and leaves "m7", which means quality 3
    // with four voices and key 11.
    root = letterRoot(text[0]);
    if (text[1] == '#' || text[1] == 'b') {
      flat = text[1] == 'b';
      root += flat ? -1 : 1;
      suffixStart = 2;
    }
    const std::string suffix = text.substr(suffixStart);
    for (const SuffixRow& row : kSuffixes)
      if (suffix == row.suffix) {
        quality = row.quality;
        voiceCount = row.voices;
      }
  }

  const int32_t key = ExplorerKeyOfRoot(root, flat);
  if (key >= 0) {
    CurrentKey = key;
    SetKeyAccidentals(key);
  }
  BuildExplorerVoices(quality, voiceCount, root, inversion);
  for (int32_t k = 1; k <= 4; ++k) {
    VoiceRecord& v = LiveVoices[k];
    // The active flags are set after the builder has run, so a triad ends with voice 4 inactive
    // and at zero gain and level.
    v.Active = k <= voiceCount ? 1 : 0;
    v.X = 332;
    v.StaffCode = SemitoneToStaffCode(v.Pitch);
    v.Gain = v.Level = v.Active ? 100 : 0;
    v.DotKind = 0;
    v.SourcePosition[0] = v.SourcePosition[1] = v.SourcePosition[2] = 0.0f;
    // Y and the hit box are derived from StaffCode, which must therefore be computed from the
    // pitch first.
    v.Y = v.StaffCode + 270;
    v.HitBox[0] = 336;
    v.HitBox[1] = 361;
    v.HitBox[2] = v.StaffCode + 270;
    v.HitBox[3] = v.StaffCode + 290;
  }
  // Copied last, and for all four slots, so the played voices match the finished live ones,
  // including the inactive ones.
  for (int32_t k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
  return key;
}
