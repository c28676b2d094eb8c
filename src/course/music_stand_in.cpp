/*
 * Converts pitches, staff codes and chord symbols into one another's numbering and fills in a song
 * note's spelling and frequency limits. Pitch 0 is the 55 Hz entry of FrequencyTable.
 * SetSongNoteFrequencyWindow must have run for a note and its successor before
 * WidenSlurredNoteWindow copies a limit between them.
 */
#include "course/music_stand_in.h"

#include <cmath>

#include "course/song_events.h"

namespace {
std::array<double, kFrequencyTableSize> MakeFrequencyTable() {
  std::array<double, kFrequencyTableSize> t{};
  for (int k = 0; k < 75; ++k) {
    const double f = 55.0 * std::pow(2.0, k / 12.0);
    if (k < 64) {
      // Keeps six significant digits: 58.27047 gets scale 10000 and becomes 58.2705.
      const double scale = std::pow(10.0, 5 - static_cast<int>(std::floor(std::log10(f))));
      t[k] = std::round(f * scale) / scale;
    } else {
      t[k] = std::round(f * 10.0) / 10.0;
    }
  }
  t[75] = 0.0;
  return t;
}

constexpr int32_t kClassOffset[12] = {0, 5, 10, 20, 25, 30, 35, 40, 50, 55, 60, 65};
constexpr int32_t kCAndFSteps[18] = {8, 14, 22, 28, 36, 42, 50, 56, 64, 70, 78, 84, 92, 98, 106, 112, 120, 126};
constexpr const char* kSharpRoots[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* kFlatRoots[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
constexpr const char* kFiveKinds[5] = {"", "m", "7", "X", "m7"};
constexpr const char* kEightKinds[8] = {"dim", "aug", "dim7", "Maj7", "aug7", "+M7", "m7b5", "mM7"};
}  // namespace

const std::array<double, kFrequencyTableSize> FrequencyTable = MakeFrequencyTable();


int32_t SemitoneToStaffCode(int32_t pitch) {
  if (pitch < 0) return 5 * (pitch + 3);
  if (pitch > 110) return 5 * pitch;
  // Natural notes lie 10 or 20 codes above their neighbours' accidentals' base, an octave spans
  // 70: pitch 3 gives 20 + 0 + 20 = 40.
  return 20 + 70 * (pitch / 12) + kClassOffset[pitch % 12];
}

int32_t StaffCodeToSemitone(int32_t code) {
  const int32_t q = code / 5;
  if (q < 0) return q;
  int32_t t = 0;
  for (int32_t v : kCAndFSteps)
    if (v <= q) ++t;
  // t counts the semitones that take 10 codes instead of 5. Code 40 has q = 8 and t = 1, giving
  // pitch 3; code 35 gives 3 too.
  return q - 4 - t;
}

int32_t ParseChordSymbol(const std::string& text) {
  for (int root = 0; root < 12; ++root) {
    for (const char* const* roots : {kSharpRoots, kFlatRoots}) {
      const std::string r = roots[root];
      if (text.compare(0, r.size(), r) != 0) continue;
      const std::string suffix = text.substr(r.size());
      // The whole suffix must match, so "C#m" fails under C and succeeds under C#: 160 + 5 + 1 =
      // 166.
      for (int k = 0; k < 5; ++k)
        if (suffix == kFiveKinds[k]) return 160 + 5 * root + k;
      for (int k = 0; k < 8; ++k)
        if (suffix == kEightKinds[k]) return 280 + 8 * root + k;
    }
  }
  return 0;
}

void SetSongNoteSpelling(int32_t i, int32_t c) {
  SongEvent& e = SongNotes[i];
  int32_t w = c;
  char mark = ' ';
  // An odd code lies between two written places: 45 becomes 40 with '^', or 50 with '_' when flats
  // are preferred.
  if (c % 2 == 1) {
    w = PreferFlats ? c + 5 : c - 5;
    mark = PreferFlats ? '_' : '^';
  }
  e.WrittenStaffCode = w;
  e.Mark = mark;
  // With a count of 0, LedgerStaffCode keeps its old value, so read the count first.
  e.LedgerCount = 0;
  if (w == 180) {
    e.LedgerCount = 1;
    e.LedgerStaffCode = 160;
  } else if (w >= 300) {
    e.LedgerStaffCode = 280;
    e.LedgerCount = w < 320 ? 1 : 2;
  } else if (w <= 40) {
    e.LedgerStaffCode = 20;
    e.LedgerCount = 2;
  } else if (w <= 60) {
    e.LedgerStaffCode = 40;
    e.LedgerCount = 1;
  }
}

void SetSongNoteFrequencyWindow(int32_t i) {
  SongEvent& e = SongNotes[i];
  if (e.Pitch < 3 || e.Pitch > 62) return;
  const double f = FrequencyTable[e.Pitch];
  const double r = std::pow(2.0, SongPitchWindowCents / 1200.0);
  e.UpperFrequency = f * r;
  e.LowerFrequency = f / r;
}

void WidenSlurredNoteWindow(int32_t i) {
  SongEvent& e = SongNotes[i];
  if ((e.SlurState != 1 && e.SlurState != 2) || i + 1 >= kSongTableSize) return;
  const SongEvent& next = SongNotes[i + 1];
  // A falling pair extends the window down to the next note's lower limit, any other pair up to
  // its upper limit.
  if (e.Pitch > next.Pitch)
    e.LowerFrequency = next.LowerFrequency;
  else
    e.UpperFrequency = next.UpperFrequency;
}
