/*
 * Holds the live and played voice tables, fills them with seventh chords, and keeps copies that
 * screens can switch between. A chord setter writes the live pitches, then CommonSetUp derives the
 * staff data and switches all four voices off. SetActiveVoiceCount or PackActiveVoices must follow
 * before the played voices reflect the new chord, the latter in rising pitch order. Sounding flags
 * and the wobble offsets are separate shared state.
 */
#include "music/voices.h"

#include "music/pitch.h"

const char* const InstrumentNames[8] = {"NoInstrument", "Flute", "Sine", "Piano",
                                        "Violin",       "Trumpet", "Guitar", "Solfege"};

VoiceRecord LiveVoices[5];
VoiceRecord PlayedVoices[5];
VoiceSaveArea VoiceSaveAreas[3];

int32_t WobbleCounter = 0;
int32_t WobbleOffsetX = 0;
int32_t WobbleOffsetY = 0;

namespace {

struct Tones {
  int32_t t[4];
};

constexpr Tones kDominant7{{0, 4, 7, 10}};
constexpr Tones kMinor7{{0, 3, 7, 10}};
constexpr Tones kHalfDim7{{0, 3, 6, 10}};
constexpr Tones kAug7{{0, 4, 8, 10}};
constexpr Tones kDim7{{0, 3, 6, 9}};
constexpr Tones kMinorMajor7{{0, 3, 7, 11}};
constexpr Tones kMajor7{{0, 4, 7, 11}};
constexpr Tones kAugMajor7{{0, 4, 8, 11}};
// The fourth tone is the root an octave up, so in inversions 1 to 3 it coincides with the raised
// root and two voices share a pitch.
constexpr Tones kAugOctave{{0, 4, 8, 12}};

// Pitches must be set first, since StaffCode and Y are derived from them. Sounding flags and the
// played voices are left alone.
void CommonSetUp() {
  for (int k = 1; k <= 4; ++k) {
    VoiceRecord& v = LiveVoices[k];
    v.Number = k;
    v.X = 332;
    v.StaffCode = SemitoneToStaffCode(v.Pitch);
    v.Gain = 100;
    v.Level = 100;
    v.SourcePosition[0] = 0.0f;
    v.SourcePosition[1] = 1.5f;
    v.SourcePosition[2] = 1.0f;
    char mark;
    v.Y = SpellBlackKey(v.StaffCode, 0, mark) + 270;
    v.Active = 0;
    v.ToneFrequency = 0.0;
  }
}

void SetPitches(int32_t a, int32_t b, int32_t c, int32_t d) {
  LiveVoices[1].Pitch = a;
  LiveVoices[2].Pitch = b;
  LiveVoices[3].Pitch = c;
  LiveVoices[4].Pitch = d;
}

// The triad in the first three voices, the seventh left in root position.
void BuildTriadRule(const Tones& tones, int32_t root, int32_t inversion) {
  const int32_t* t = tones.t;
  switch (inversion) {
    case 0: SetPitches(root + t[0], root + t[1], root + t[2], root + t[3]); break;
    // Voice 4 keeps its root-position seventh, so the voices need not rise: root 27 in inversion 1
    // of kDominant7 gives 31, 34, 39 and 37.
    case 1: SetPitches(root + t[1], root + t[2], root + t[0] + 12, root + t[3]); break;
    case 2: SetPitches(root + t[2], root + t[0] + 12, root + t[1] + 12, root + t[3]); break;
    default: break;
  }
  CommonSetUp();
}

// Voice 1 is the bass; the first n tones go up an octave.
void BuildFullRule(const Tones& tones, int32_t root, int32_t inversion) {
  // An inversion outside 0..3 keeps the old pitches, but the set-up below still resets the voices.
  if (inversion >= 0 && inversion <= 3) {
    for (int k = 0; k < 4; ++k) {
      // Tones that wrap past the fourth come back an octave higher, which keeps the bass lowest:
      // root 27 in inversion 2 of kDominant7 gives 34, 37, 39 and 43.
      const int source = (k + inversion) % 4;
      const int32_t octave = (k + inversion) >= 4 ? 12 : 0;
      LiveVoices[k + 1].Pitch = root + tones.t[source] + octave;
    }
  }
  CommonSetUp();
}

bool Above(const VoiceRecord& a, const VoiceRecord& b) {
  // As unsigned numbers, negative pitches compare above all others and so sort to the top.
  return static_cast<uint32_t>(a.Pitch) > static_cast<uint32_t>(b.Pitch);
}
bool AboveOrEqual(const VoiceRecord& a, const VoiceRecord& b) {
  return static_cast<uint32_t>(a.Pitch) >= static_cast<uint32_t>(b.Pitch);
}

void CompareExchange(VoiceRecord& a, VoiceRecord& b) {
  // Equal pitches are exchanged too, so the sort does not preserve the order of voices in unison.
  if (AboveOrEqual(a, b)) {
    VoiceRecord t = a;
    a = b;
    b = t;
  }
}

void SortFirstThreePlayed() {
  // The first two exchanges bring the lowest pitch to slot 1, and the third orders the other two;
  // this sequence must be kept.
  CompareExchange(PlayedVoices[1], PlayedVoices[2]);
  CompareExchange(PlayedVoices[1], PlayedVoices[3]);
  CompareExchange(PlayedVoices[2], PlayedVoices[3]);
}

void CopyInto(VoiceSaveArea& area) {
  for (int k = 0; k < 4; ++k) {
    // Save areas count from 0 while voices count from 1. Whole records are copied, including
    // active and sounding flags.
    area.Live[k] = LiveVoices[k + 1];
    area.Played[k] = PlayedVoices[k + 1];
  }
}

void CopyFrom(const VoiceSaveArea& area) {
  for (int k = 0; k < 4; ++k) {
    LiveVoices[k + 1] = area.Live[k];
    PlayedVoices[k + 1] = area.Played[k];
  }
}

}  // namespace

// Leaves a root-position chord with every live voice inactive.
void ResetVoices(int32_t root) { SetDominant7Voices(root, 0); }

void SetDominant7Voices(int32_t root, int32_t inversion) { BuildTriadRule(kDominant7, root, inversion); }
void SetMinor7Voices(int32_t root, int32_t inversion) { BuildTriadRule(kMinor7, root, inversion); }
void SetHalfDim7Voices(int32_t root, int32_t inversion) { BuildTriadRule(kHalfDim7, root, inversion); }
void SetAug7Voices(int32_t root, int32_t inversion) { BuildTriadRule(kAug7, root, inversion); }
void SetDim7VoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kDim7, root, inversion); }
void SetHalfDim7VoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kHalfDim7, root, inversion); }
void SetMinor7VoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kMinor7, root, inversion); }
void SetMinorMajor7VoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kMinorMajor7, root, inversion); }
void SetDominant7VoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kDominant7, root, inversion); }
void SetMajor7VoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kMajor7, root, inversion); }
void SetAugMajor7VoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kAugMajor7, root, inversion); }
void SetAug7VoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kAug7, root, inversion); }
void SetAugOctaveVoicesInv(int32_t root, int32_t inversion) { BuildFullRule(kAugOctave, root, inversion); }

void SetActiveVoiceCount(int32_t n) {
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Active = n >= k ? 1 : 0;
  // The copy follows voice order without sorting and includes inactive voices. A count of 0 or
  // less switches all off, and one above 4 acts like 4.
  for (int k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
}

void PackActiveVoices() {
  int active[4];
  int n = 0;
  for (int k = 1; k <= 4; ++k)
    if (LiveVoices[k].Active) active[n++] = k;
  // Clearing first marks the slots beyond the active count as unused, even though their other
  // fields keep old data. With no active voice this is the only change.
  for (int k = 1; k <= 4; ++k) PlayedVoices[k].Active = 0;
  switch (n) {
    case 1:
      PlayedVoices[1] = LiveVoices[active[0]];
      break;
    case 2:
      // On equal pitches the lower voice number stays first.
      if (Above(LiveVoices[active[0]], LiveVoices[active[1]])) {
        PlayedVoices[1] = LiveVoices[active[1]];
        PlayedVoices[2] = LiveVoices[active[0]];
      } else {
        PlayedVoices[1] = LiveVoices[active[0]];
        PlayedVoices[2] = LiveVoices[active[1]];
      }
      break;
    case 3:
      for (int k = 0; k < 3; ++k) PlayedVoices[k + 1] = LiveVoices[active[k]];
      SortFirstThreePlayed();
      break;
    case 4: {
      // Finding the top voice first leaves three to sort. For pitches 31, 34, 39 and 37, voice 3
      // goes to slot 4, voice 4 fills slot 3, and the result is 31, 34, 37, 39.
      int highest = 1;
      for (int k = 2; k <= 4; ++k)
        if (Above(LiveVoices[k], LiveVoices[highest])) highest = k;
      for (int k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
      PlayedVoices[4] = LiveVoices[highest];
      // The record displaced from slot 4 takes the highest voice's old slot; otherwise it would be
      // lost and the highest would appear twice.
      if (highest != 4) PlayedVoices[highest] = LiveVoices[4];
      SortFirstThreePlayed();
      break;
    }
    default:
      break;
  }
}

void SaveVoicesA() { CopyInto(VoiceSaveAreas[0]); }
void SaveVoicesBRestoreA() {
  // The current voices must be stored before area A overwrites them. A must have been saved
  // earlier, and RestoreVoicesB later returns to this state.
  CopyInto(VoiceSaveAreas[1]);
  CopyFrom(VoiceSaveAreas[0]);
}
void RestoreVoicesB() { CopyFrom(VoiceSaveAreas[1]); }
void SaveVoicesC() { CopyInto(VoiceSaveAreas[2]); }
void RestoreVoicesC() { CopyFrom(VoiceSaveAreas[2]); }

void MarkVoiceSounding(int32_t voice) {
  // Numbers outside 1..4 are ignored, so slot 0 is never marked.
  if (voice < 1 || voice > 4) return;
  LiveVoices[voice].Sounding = 1;
}
void MarkAllVoicesSounding() {
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Sounding = 1;
}
// Only the live flags change; played voices keep their copied flag until they are next filled.
void ClearVoicesSounding() {
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Sounding = 0;
}

void StepWobble(int32_t& counter) {
  // The path starts at the centre and circles it one pixel away, so the jitter never drifts.
  static constexpr int32_t kOffsets[10][2] = {{0, 0},  {1, 0},   {1, 1},  {0, 1},  {-1, 1},
                                              {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  // A counter outside the table leaves the last offsets in place. Counter 4 sets (-1, 1) and moves
  // on to 5, while 9 returns to 0.
  if (counter >= 0 && counter <= 9) {
    WobbleOffsetX = kOffsets[counter][0];
    WobbleOffsetY = kOffsets[counter][1];
  }
  counter = counter == 9 ? 0 : counter + 1;
}
