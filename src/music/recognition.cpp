#include "music/recognition.h"

#include <cstdio>
#include <cstring>

#include "music/pitch.h"
#include "music/spelling.h"
#include "music/voices.h"
#include "core/stop.h"

const char* const StepPatternTable[kStepPatternCount] = {
    "NoStepPattern", "T_3_3",   "T_3_4",   "T_3_5",   "T_3_6",   "T_3_x",   "T_4_3",   "T_4_4",
    "T_4_5",         "T_4_x",   "T_5_3",   "T_5_4",   "T_5_x",   "T_6_3",   "T_6_x",   "T_x_x",
    "S_1_3_4",       "S_1_3_x", "S_1_4_3", "S_1_4_4", "S_1_4_x", "S_1_x_x", "S_2_2_4", "S_2_2_x",
    "S_2_3_3",       "S_2_3_4", "S_2_3_x", "S_2_4_3", "S_2_4_4", "S_2_4_x", "S_2_x_x", "S_3_1_4",
    "S_3_1_x",       "S_3_2_3", "S_3_2_4", "S_3_2_x", "S_3_3_2", "S_3_3_3", "S_3_3_4", "S_3_3_x",
    "S_3_4_1",       "S_3_4_2", "S_3_4_3", "S_3_4_4", "S_3_4_x", "S_3_x_x", "S_4_1_3", "S_4_1_4",
    "S_4_1_x",       "S_4_2_2", "S_4_2_3", "S_4_2_x", "S_4_3_1", "S_4_3_2", "S_4_3_3", "S_4_3_4",
    "S_4_3_x",       "S_4_4_1", "S_4_4_2", "S_4_4_3", "S_4_4_4", "S_4_4_x", "S_4_x_x", "S_x_x_x",
};

namespace {

// Major keys by tonic pitch class (0 = A); the two tables differ where a
// tonic has a flat and a sharp name.
constexpr int32_t kTonicKeyFlat[12] = {8, 11, 13, 0, 2, 1, 4, 3, 5, 7, 6, 9};
constexpr int32_t kTonicKeySharp[12] = {8, 11, 10, 0, 12, 1, 4, 3, 5, 14, 6, 9};

int32_t Mod(int32_t a, int32_t m) { return ((a % m) + m) % m; }

int32_t TonicKeyFlat(int32_t pitch) { return kTonicKeyFlat[Mod(pitch, 12)]; }
int32_t TonicKeySharp(int32_t pitch) { return kTonicKeySharp[Mod(pitch, 12)]; }

bool RootFitsKey(int32_t pitch, int32_t key) { return TonicKeyFlat(pitch) == key || TonicKeySharp(pitch) == key; }

const RecognitionEntry* FindRecognition(int32_t pattern) {
  for (int32_t i = 0; i < RecognitionTableSize; ++i)
    if (RecognitionTable[i].Pattern == pattern) return &RecognitionTable[i];
  return nullptr;
}

// Position (1 = lowest) of the root for a pattern's inversion.
int32_t RootPosition(bool fourNotes, int32_t inversion) {
  if (inversion == 0) return 1;
  if (!fourNotes) return inversion == 1 ? 3 : 2;
  return inversion == 1 ? 4 : inversion == 2 ? 3 : 2;
}

char StepChar(int32_t step) { return step >= 1 && step <= 12 ? static_cast<char>('0' + step) : '?'; }

int32_t PatternIndex(const char* text) {
  for (int32_t i = 0; i < kStepPatternCount; ++i)
    if (std::strcmp(StepPatternTable[i], text) == 0) return i;
  return -1;
}

}  // namespace

const int32_t KeyOfTonicFlat[75] = {
#define ROW 8, 11, 13, 0, 2, 1, 4, 3, 5, 7, 6, 9
    ROW, ROW, ROW, ROW, ROW, ROW, 8, 11, 13
#undef ROW
};
const int32_t KeyOfTonicSharp[75] = {
#define ROW 8, 11, 10, 0, 12, 1, 4, 3, 5, 14, 6, 9
    ROW, ROW, ROW, ROW, ROW, ROW, 8, 11, 10
#undef ROW
};

// Quality, inversion (-1: by key) and the hints of the third, fifth and seventh.
// The doubled-root augmented triad (60) carries the augmented fifth's hint
// like every other augmented chord.
const RecognitionEntry RecognitionTable[] = {
    {1, 5, 0, 1, 1, 0},  {2, 3, 0, 1, 0, 0},  {3, 2, 1, 0, 0, 0},  {4, 5, 1, 1, 1, 0},  {6, 2, 0, 0, 0, 0},
    {7, 4, -1, 0, 2, 0}, {8, 3, 1, 1, 0, 0},  {10, 3, 2, 1, 0, 0}, {11, 2, 2, 0, 0, 0}, {13, 5, 2, 1, 1, 0},
    {16, 8, 3, 1, 0, 0}, {18, 2, 3, 0, 0, 0}, {19, 9, 3, 0, 2, 0}, {22, 4, 2, 0, 2, 1}, {24, 7, 3, 1, 1, 1},
    {25, 3, 3, 1, 0, 1}, {27, 6, 3, 0, 0, 1}, {28, 4, 3, 0, 2, 1}, {31, 9, 2, 0, 2, 0}, {33, 3, 2, 1, 0, 1},
    {34, 6, 2, 0, 0, 1}, {36, 6, 1, 0, 0, 1}, {37, 5, -1, 1, 1, 3}, {38, 7, 0, 1, 1, 1}, {40, 2, 1, 0, 0, 0},
    {41, 7, 1, 1, 1, 1}, {42, 3, 0, 1, 0, 1}, {43, 8, 0, 1, 0, 0}, {46, 8, 2, 1, 0, 0}, {47, 2, 2, 0, 0, 0},
    {49, 4, 1, 0, 2, 1}, {50, 7, 2, 1, 1, 1}, {52, 9, 1, 0, 2, 0}, {53, 3, 1, 1, 0, 1}, {54, 6, 0, 0, 0, 1},
    {55, 2, 0, 0, 0, 0}, {57, 8, 1, 1, 0, 0}, {58, 4, 0, 0, 2, 1}, {59, 9, 0, 0, 2, 0}, {60, 10, 0, 0, 2, 0},
};
const int32_t RecognitionTableSize = sizeof(RecognitionTable) / sizeof(RecognitionTable[0]);

void SortVoicesByPitch(int32_t count, int32_t pitch1, int32_t pitch2, int32_t pitch3, int32_t pitch4,
                       int32_t& first, int32_t& second, int32_t& third, int32_t& fourth) {
  if (count < 1 || count > 4) return;
  const uint32_t pitches[4] = {static_cast<uint32_t>(pitch1), static_cast<uint32_t>(pitch2),
                               static_cast<uint32_t>(pitch3), static_cast<uint32_t>(pitch4)};
  int32_t order[4] = {1, 2, 3, 4};
  // Insertion sort keeps equal pitches in voice order.
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && pitches[order[j - 1] - 1] > pitches[order[j] - 1]; --j) {
      const int32_t t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
  first = order[0];
  if (count >= 2) second = order[1];
  if (count >= 3) third = order[2];
  if (count >= 4) fourth = order[3];
}

int32_t PlayedVoicePitch(int32_t n) {
  if (n < 1 || n > 4) return 0;
  return PlayedVoices[n].Pitch;
}

int32_t FindStepPattern(int32_t noteCount, int32_t step1, int32_t step2, int32_t step3) {
  char text[16];
  if (noteCount == 3) {
    const char a = StepChar(step1), b = StepChar(step2);
    std::snprintf(text, sizeof text, "T_%c_%c", a, b);
    if (int32_t i = PatternIndex(text); i >= 0) return i;
    std::snprintf(text, sizeof text, "T_%c_x", a);
    if (int32_t i = PatternIndex(text); i >= 0) return i;
    return 15;
  }
  if (noteCount == 4) {
    const char a = StepChar(step1), b = StepChar(step2), c = StepChar(step3);
    std::snprintf(text, sizeof text, "S_%c_%c_%c", a, b, c);
    if (int32_t i = PatternIndex(text); i >= 0) return i;
    std::snprintf(text, sizeof text, "S_%c_%c_x", a, b);
    if (int32_t i = PatternIndex(text); i >= 0) return i;
    std::snprintf(text, sizeof text, "S_%c_x_x", a);
    if (int32_t i = PatternIndex(text); i >= 0) return i;
    return 63;
  }
  return 0;
}

int32_t NamedChordRoot = -1;

bool AnalyseVoiceChord(int32_t key, int32_t& rootKey, int32_t& pattern, int32_t& quality, int32_t& inversion,
                       int32_t& step1, int32_t& step2, int32_t& step3, int32_t& rootPitch, int32_t& thirdHint,
                       int32_t& fifthHint, int32_t& seventhHint) {
  pattern = 0;
  quality = 0;
  thirdHint = fifthHint = seventhHint = 0;

  int32_t n = 0;
  for (int k = 1; k <= 4; ++k)
    if (LiveVoices[k].Active) ++n;
  if (n < 3) return false;

  int32_t order[4] = {0, 0, 0, 0};
  SortVoicesByPitch(n, PlayedVoicePitch(1), PlayedVoicePitch(2), PlayedVoicePitch(3), PlayedVoicePitch(4),
                    order[0], order[1], order[2], order[3]);
  for (int i = 0; i < n; ++i)
    if (order[i] == 0) StopProgram(n == 3 ? 11 : 12, 18015);
  auto sorted = [&](int32_t position) { return PlayedVoicePitch(order[position - 1]); };

  step1 = sorted(2) - sorted(1);
  step2 = sorted(3) - sorted(2);
  if (n == 4) step3 = sorted(4) - sorted(3);
  pattern = FindStepPattern(n, step1, step2, n == 4 ? step3 : 0);

  const RecognitionEntry* entry = FindRecognition(pattern);
  if (entry == nullptr) return false;
  quality = entry->Quality;
  thirdHint = entry->ThirdHint;
  fifthHint = entry->FifthHint;
  seventhHint = entry->SeventhHint;

  // The root is taken at its sorted position (the played voices are expected
  // in pitch order, so this is also the played voice of that number).
  if (entry->Inversion >= 0) {
    inversion = entry->Inversion;
    const int32_t r = RootPosition(n == 4, inversion);
    rootPitch = sorted(r);
    rootKey = RootFitsKey(rootPitch, key) ? key : TonicKeySharp(rootPitch);
    return true;
  }

  // Augmented triads and diminished sevenths divide the octave evenly: the
  // note that is the key's tonic is taken as the root.
  struct Candidate {
    int32_t inversion, position;
  };
  static constexpr Candidate kTriadOrder[3] = {{0, 1}, {1, 3}, {2, 2}};
  static constexpr Candidate kSeventhOrder[4] = {{0, 1}, {1, 4}, {2, 3}, {3, 2}};
  const Candidate* candidates = n == 3 ? kTriadOrder : kSeventhOrder;
  if (NamedChordRoot >= 0) {
    for (int i = 0; i < n; ++i) {
      const int32_t p = sorted(candidates[i].position);
      if (p % 12 != NamedChordRoot % 12) continue;
      inversion = candidates[i].inversion;
      rootPitch = p;
      rootKey = RootFitsKey(p, key) ? key : TonicKeySharp(p);
      return true;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (RootFitsKey(sorted(candidates[i].position), key)) {
      inversion = candidates[i].inversion;
      rootPitch = sorted(candidates[i].position);
      rootKey = key;
      return true;
    }
  }
  inversion = 0;
  rootPitch = sorted(1);
  rootKey = TonicKeySharp(rootPitch);
  return true;
}

void DecodeStepPattern(int32_t pattern, int32_t inversion, int32_t rootPitch, char& kind, int32_t& pitch1,
                       int32_t& pitch2, int32_t& pitch3, int32_t& pitch4) {
  const char* text = pattern >= 0 && pattern < kStepPatternCount ? StepPatternTable[pattern] : StepPatternTable[0];
  const int32_t R = rootPitch;
  if (text[0] == 'T') {
    kind = 'T';
    const int32_t a = text[2] - '0', b = text[4] - '0';
    if (a < 0 || a > 12 || b < 0 || b > 12) StopProgram(0, 18007);
    switch (inversion) {
      case 0: pitch1 = R; pitch2 = R + a; pitch3 = R + a + b; break;
      case 1: pitch1 = R - a - b; pitch2 = R - b; pitch3 = R; break;
      case 2: pitch1 = R - a; pitch2 = R; pitch3 = R + b; break;
      case 3: StopProgram(0, 18008);
      default: break;
    }
    return;
  }
  if (text[0] == 'S') {
    kind = 'S';
    const int32_t a = text[2] - '0', b = text[4] - '0', c = text[6] - '0';
    if (a < 0 || a > 12 || b < 0 || b > 12 || c < 0 || c > 12) StopProgram(0, 18009);
    switch (inversion) {
      case 0: pitch1 = R; pitch2 = R + a; pitch3 = R + a + b; pitch4 = R + a + b + c; break;
      case 1: pitch1 = R - a - b - c; pitch2 = R - b - c; pitch3 = R - c; pitch4 = R; break;
      case 2: pitch1 = R - a - b; pitch2 = R - b; pitch3 = R; pitch4 = R + c; break;
      case 3: pitch1 = R - a; pitch2 = R; pitch3 = R + b; pitch4 = R + b + c; break;
      default: break;
    }
    return;
  }
  kind = '?';
  StopProgram(0, 18010);
}

namespace {

enum Role { RoleNone, RoleRoot, RoleThird, RoleFifth, RoleSeventh };

// Letters above the root of each role.
int32_t RoleLetterOffset(Role role) {
  switch (role) {
    case RoleThird: return 2;
    case RoleFifth: return 4;
    case RoleSeventh: return 6;
    default: return 0;
  }
}

// Writes a sounding staff code on the given letter (0 = A .. 6 = G) with a
// single accidental under the current key signature. False when the letter
// would need a double sharp or flat, which the staff cannot show.
bool WriteOnLetter(int32_t staffCode, int32_t letter, int32_t& drawnStaffCode, char& mark) {
  const int32_t pitch = StaffCodeToSemitone(staffCode);
  const int32_t natural = staffCode % 2 == 1 ? staffCode - 5 : staffCode;
  const int32_t naturalLetter = StaffCodeLetter(natural) - 'A';
  int32_t d = Mod(letter - naturalLetter, 7);
  if (d > 3) d -= 7;
  const int32_t candidate = natural + 10 * d;
  const int32_t accidental = pitch - StaffCodeToSemitone(candidate);
  if (accidental < -1 || accidental > 1) return false;
  drawnStaffCode = candidate;
  const int32_t k = KeyAccidentals[letter];
  if (accidental == k) mark = ' ';
  else if (accidental == 0) mark = '=';
  else mark = accidental > 0 ? '^' : '_';
  return true;
}

}  // namespace

namespace {

constexpr Role kTriadRoles[3][3] = {{RoleRoot, RoleThird, RoleFifth},
                                    {RoleThird, RoleFifth, RoleRoot},
                                    {RoleFifth, RoleRoot, RoleThird}};
constexpr Role kSeventhRoles[4][4] = {{RoleRoot, RoleThird, RoleFifth, RoleSeventh},
                                      {RoleThird, RoleFifth, RoleSeventh, RoleRoot},
                                      {RoleFifth, RoleSeventh, RoleRoot, RoleThird},
                                      {RoleSeventh, RoleRoot, RoleThird, RoleFifth}};

// The decoded chord: its pitches, lowest first, and the role of each.
struct ChordTones {
  int32_t count = 0;
  int32_t pitch[4] = {0, 0, 0, 0};
  Role role[4] = {RoleNone, RoleNone, RoleNone, RoleNone};
};

ChordTones DecodeChordTones(int32_t pattern, int32_t inversion, int32_t rootPitch) {
  ChordTones t;
  char kind = '?';
  DecodeStepPattern(pattern, inversion, rootPitch, kind, t.pitch[0], t.pitch[1], t.pitch[2], t.pitch[3]);
  t.count = kind == 'S' ? 4 : 3;
  for (int i = 0; i < t.count; ++i) {
    if (kind == 'T') {
      if (inversion == 3) StopProgram(0, 18011 + i);
      if (inversion >= 0 && inversion <= 2) t.role[i] = kTriadRoles[inversion][i];
    } else if (inversion >= 0 && inversion <= 3) {
      t.role[i] = kSeventhRoles[inversion][i];
    }
    // The augmented triad with its root doubled has the root on top, not a seventh.
    if (pattern == 60 && t.role[i] == RoleSeventh) t.role[i] = RoleRoot;
  }
  return t;
}

// A chord tone written on its letter counted from the root's letter (a third
// two letters up, a fifth four, a seventh six), or by the key where that
// letter would need a double sharp or flat.
void WriteChordTone(Role role, int32_t rootLetter, int32_t key, int32_t staffCode, int32_t& drawnStaffCode,
                    char& mark) {
  int32_t ledgerCount = 0, ledgerBase = 0;
  SpellNoteInKey(false, key, staffCode, drawnStaffCode, mark, ledgerCount, ledgerBase);
  if (role == RoleNone) return;
  const int32_t letter = Mod(rootLetter + RoleLetterOffset(role), 7);
  int32_t written = drawnStaffCode;
  char writtenMark = mark;
  if (WriteOnLetter(staffCode, letter, written, writtenMark)) {
    drawnStaffCode = written;
    mark = writtenMark;
  }
}

// Of the root's spellings with at most one accidental, the one that puts the
// most tones on their own letters and then needs the fewest accidentals on
// the staff; the key's own spelling of the root on a tie, and also, when the
// key writes the root without a mark, where it would only lose by tones that
// need a double accidental.
int32_t ChooseRootLetter(const ChordTones& tones, int32_t rootPitch, int32_t key) {
  const int32_t rootCode = SemitoneToStaffCode(rootPitch);
  int32_t keyDrawn = 0, ledgers = 0, base = 0;
  char keyMark = ' ';
  SpellNoteInKey(false, key, rootCode, keyDrawn, keyMark, ledgers, base);
  const int32_t keyLetter = StaffCodeLetter(keyDrawn) - 'A';

  int32_t best = keyLetter, bestCost = 0;
  bool first = true;
  for (int32_t step = 0; step < 7; ++step) {
    const int32_t letter = Mod(keyLetter + step, 7);  // the key's letter is tried first
    int32_t drawn = 0;
    char mark = ' ';
    if (!WriteOnLetter(rootCode, letter, drawn, mark)) continue;
    int32_t offLetter = 0, marks = 0;
    for (int i = 0; i < tones.count; ++i) {
      WriteChordTone(tones.role[i], letter, key, SemitoneToStaffCode(tones.pitch[i]), drawn, mark);
      const int32_t wanted = Mod(letter + RoleLetterOffset(tones.role[i]), 7);
      if (StaffCodeLetter(drawn) - 'A' != wanted) ++offLetter;
      if (mark != ' ') ++marks;
    }
    // A tone off its letter outweighs any accidentals, except where the key
    // writes the root plainly: tones written enharmonically there keep the
    // chord on the root it is named by (C Eb Gb A, not B# D# F# A).
    const bool plainRoot = step == 0 && keyMark == ' ';
    const int32_t cost = (plainRoot ? 0 : offLetter * 8) + marks;
    if (first || cost < bestCost) {
      best = letter;
      bestCost = cost;
      first = false;
    }
  }
  return best;
}

}  // namespace

void SpellNoteByStepPattern(int32_t pattern, int32_t inversion, int32_t rootPitch, int32_t /*thirdHint*/,
                            int32_t /*fifthHint*/, int32_t /*seventhHint*/, int32_t key, int32_t staffCode,
                            int32_t& drawnStaffCode, char& mark, int32_t& ledgerCount, int32_t& ledgerBase) {
  const ChordTones tones = DecodeChordTones(pattern, inversion, rootPitch);
  Role role = RoleNone;
  for (int i = 0; i < tones.count; ++i)
    if (staffCode == SemitoneToStaffCode(tones.pitch[i])) role = tones.role[i];
  const int32_t rootLetter = ChooseRootLetter(tones, rootPitch, key);
  WriteChordTone(role, rootLetter, key, staffCode, drawnStaffCode, mark);
  LedgerLinesForDrawnCode(drawnStaffCode, ledgerCount, ledgerBase);
}

std::string ChordRootName(int32_t pattern, int32_t inversion, int32_t rootPitch, int32_t key) {
  SetKeyAccidentals(key);
  const ChordTones tones = DecodeChordTones(pattern, inversion, rootPitch);
  const int32_t letter = ChooseRootLetter(tones, rootPitch, key);
  int32_t drawn = 0;
  char mark = ' ';
  WriteOnLetter(SemitoneToStaffCode(rootPitch), letter, drawn, mark);
  const int32_t accidental = Mod(rootPitch - StaffCodeToSemitone(drawn) + 6, 12) - 6;
  std::string name(1, static_cast<char>('A' + letter));
  if (accidental > 0) name += '#';
  if (accidental < 0) name += 'b';
  return name;
}
