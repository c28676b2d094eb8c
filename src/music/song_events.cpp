/*
 * Turns the ABC reader's events into the timed tables SongNotes and SongChords, times the count
 * track, and edits notes for built-in lessons and intervals. BuildSongNotes has to run before
 * BuildSongChords, which needs its MsPerBeat and takes the chord table's end from the note
 * table's. Lengths depend on TupletDivisor, a shared cell that a tuplet's first event sets and its
 * later ones read, so events must be timed in table order.
 */
#include "music/song_events.h"

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/chords.h"
#include "music/pitch.h"
#include "music/song_transpose.h"
#include "core/learner.h"
#include "core/util.h"

SongEventTable SongNotes;
SongEventTable SongChords;
SongEventTable LoadedSongNotes;
SongEventTable LoadedSongChords;
int32_t NoteCount = 0;
int32_t ChordCount = 0;

double MsPerBeat = 1050;
double HalfBeatMs = 525;
double CountCurveSlope = 0;
int32_t TupletDivisor = 1;
int32_t LoadedKey = 0;
int32_t LoadedTempo = 0;
// Before any song is loaded the first note stands after the widest signature.
int32_t ScoreStartX = 245;
int32_t TimeSignatureX = 185;
uint8_t PreferFlats = 0;
double SongPitchWindowCents = 50;

namespace {
// Rounding from the absolute position keeps errors from adding up along the song; at 1050 ms per
// beat, 8 units give 525 ms.
int32_t UnitsToMs(double units) { return Round(MsPerBeat * units / 16.0); }

// Length in ms of an event by its tuplet kind; the last note of a tuplet
// takes up the rounding of the group.
int32_t EventLengthMs(int32_t lengthUnits, int32_t tupletKind, int32_t tupletCount) {
  // The events of a tuplet share 2 * L: with 1000 ms per beat, 8 units and a count of 3, the first
  // two last 333 ms and the last 1000 - 666 = 334 ms.
  const double L = lengthUnits * MsPerBeat / 16.0;
  switch (tupletKind) {
    case 1:
      // Kinds 2 and 3 reuse this divisor. A count of 0 becomes 1 to keep the division defined.
      TupletDivisor = tupletCount > 0 ? tupletCount : 1;
      return Round(2 * L / TupletDivisor);
    case 2:
      return Round(2 * L / TupletDivisor);
    case 3:
      return Round(2 * L) - 2 * Round(2 * L / TupletDivisor);
    default:
      return Round(L);
  }
}

constexpr const char* kFlatSyllables[12] = {"Do", "Ra", "Re", "Me", "Mi", "Fa", "Se", "So", "Le", "La", "Te", "Ti"};
constexpr const char* kSharpSyllables[12] = {"Do", "Di", "Re", "Ri", "Mi", "Fa", "Fi", "So", "Si", "La", "Li", "Ti"};
constexpr const char* kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Pitch 3 is a C and gives 0. The second modulo keeps negative pitches inside the tables: -10
// gives 11, not -1.
int32_t PitchClassFromC(int32_t pitch) { return ((pitch + 9) % 12 + 12) % 12; }
}  // namespace

// Each further accidental moves the start right by 13 or 14, from 150 with none to 245 with seven;
// an unknown key gets 150.
int32_t ScoreStartXForKey(int32_t key) {
  switch (key) {
    case 0: return 150;
    case 5: case 6: return 164;
    case 1: case 11: return 177;
    case 4: case 8: return 191;
    case 3: case 9: return 204;
    case 2: case 10: return 218;
    case 7: case 14: return 231;
    case 12: case 13: return 245;
    default: return 150;
  }
}

const char* IntervalSyllable(int32_t pitch, bool drawnAsSharp) {
  const int32_t c = PitchClassFromC(pitch);
  return drawnAsSharp ? kSharpSyllables[c] : kFlatSyllables[c];
}

void BuildSongNotes() {
  NoteCount = AbcNoteCount;
  MsPerBeat = 1000.0 * (60.0 / LessonOptionsCells.Tempo);
  HalfBeatMs = MsPerBeat / 2;
  CountCurveSlope = (30 / HalfBeatMs) * (MeterUnit / 4.0);
  // TransposeSong puts CurrentKey back to LoadedKey when the transposition returns to 0.
  LoadedKey = CurrentKey;
  LoadedTempo = LessonOptionsCells.Tempo;
  for (int32_t i = 0; i <= NoteCount; ++i) {
    const AbcEvent& a = AbcNoteEvents[i];
    SongEvent& s = SongNotes[i];
    s.Hidden = 0;
    s.PlayedAt = -1;
    s.Descending = 0;
    s.PassedStartTime = s.OnsetPeakPosition = s.OnsetPeakLevel = s.MidPeakLevel = 0;
    s.StartUnits = a.StartUnits;
    s.StartMs = UnitsToMs(s.StartUnits);
    s.BeatIndex = a.BeatIndex;
    s.CountSyllable = a.CountSyllable;
    s.Letter = a.Letter;
    s.LengthUnits = a.LengthUnits;
    s.WrittenStaffCode = a.WrittenStaffCode;
    s.StaffCode = a.StaffCode;
    s.Pitch = a.Pitch;
    s.UpperFrequency = a.UpperFrequency;
    s.LowerFrequency = a.LowerFrequency;
    s.LedgerCount = a.LedgerCount;
    s.LedgerStaffCode = a.LedgerStaffCode;
    s.Syllable = a.Syllable;
    s.SymbolText = a.SymbolText;
    s.ChordCode = a.ChordCode;
    s.ItemKind = a.ItemKind;
    s.ScoreX = a.ScoreX;
    s.Mark = a.Mark;
    s.ChordStyle = a.ChordStyle;
    s.SlurState = a.SlurState;
    s.SlurDepth = a.SlurDepth;
    for (int d = 0; d < 2; ++d)
      for (int j = 0; j < 2; ++j) s.SlurLinks[d][j] = a.SlurLinks[d][j];
    s.TieState = a.TieState;
    for (int j = 0; j < 4; ++j) s.BeamGroup[j] = a.BeamGroup[j];
    s.TupletKind = a.TupletKind;
    s.TupletCount = a.TupletCount;
    s.LengthMs = EventLengthMs(s.LengthUnits, s.TupletKind, s.TupletCount);
  }
  // Widening reads the next note's window, so the whole table is set first. It runs upwards so
  // that a note takes its neighbour's own limit before that one is widened in turn; downwards, a
  // limit would spread along a chain of slurs.
  for (int32_t i = 0; i <= NoteCount; ++i) SetSongNoteFrequencyWindow(i);
  for (int32_t i = 0; i <= NoteCount; ++i) WidenSlurredNoteWindow(i);
  ScoreStartX = ScoreStartXForKey(CurrentKey);
  TimeSignatureX = ScoreStartX - 60;
}

void BuildSongChords() {
  double tupletStart = 0;
  for (int32_t i = 0; i <= ChordCount; ++i) {
    const AbcEvent& a = AbcChordEvents[i];
    SongEvent& s = SongChords[i];
    s.PlayedAt = -1;
    if (i == 0) {
      s.StartMs = 0;
      s.StartUnits = 0;
    } else {
      const SongEvent& p = SongChords[i - 1];
      s.StartMs = p.StartMs + p.LengthMs;
      // Inside a tuplet TupletDivisor still holds this group's count. Three chords of 8 units
      // start at 0, 5 and 10 (5.33 rounded); the chord after them is placed from tupletStart at
      // 16, not at 15.
      if (a.TupletKind == 2 || a.TupletKind == 3)
        s.StartUnits = p.StartUnits + Round(2.0 * p.LengthUnits / TupletDivisor);
      else if (p.TupletKind == 3)
        s.StartUnits = tupletStart + 2.0 * p.LengthUnits;
      else
        s.StartUnits = p.StartUnits + p.LengthUnits;
    }
    if (a.TupletKind == 1) tupletStart = s.StartUnits;
    s.PassedStartTime = s.OnsetPeakPosition = s.MidPeakLevel = 0;
    // The step inside a tuplet needs the chord's own length in units.
    s.LengthUnits = a.LengthUnits;
    s.LengthMs = EventLengthMs(a.LengthUnits, a.TupletKind, a.TupletCount);
    s.SymbolText = a.SymbolText;
    s.ChordCode = a.ChordCode;
    s.ChordStyle = a.ChordStyle;
    s.ScoreX = a.ScoreX;
    s.TupletKind = a.TupletKind;
    s.TupletCount = a.TupletCount;
  }
  // The end entry moves to the end of the notes, whatever the chord lengths add up to.
  SongChords[ChordCount].StartUnits = SongNotes[NoteCount].StartUnits;
  SongChords[ChordCount].StartMs = UnitsToMs(SongChords[ChordCount].StartUnits);
  // The last chord gets an open-ended length of over 16 minutes. With no chords there is no entry
  // before the end entry to set.
  if (ChordCount > 0) SongChords[ChordCount - 1].LengthMs = 999999;
  for (int32_t i = 0; i < CountEventCount; ++i) {
    CountEvent& c = CountEventTable[i];
    c.PlayedAt = -1;
    c.TimeMs = UnitsToMs(c.Position);
    // A gap is known once the next count has its time, so it is filled in one step behind; the
    // last entry's GapMs stays as it was.
    if (i > 0) CountEventTable[i - 1].GapMs = c.TimeMs - CountEventTable[i - 1].TimeMs;
  }
  // Most of the table's pages were never written: reading first spares
  // copying each of them on a lesson's first load.
  for (int32_t i = CountEventCount; i < kCountTableSize; ++i)
    if (CountEventTable[i].PlayedAt != -1) CountEventTable[i].PlayedAt = -1;
}

void LoadBuiltInLessonNotes() {
  struct BuiltIn {
    int32_t lesson;
    int32_t count;
    const char* letters;
    int32_t codes[14];
  };
  static constexpr BuiltIn kSets[4] = {
      {1, 9, "aaaaaaaaa", {230, 230, 230, 230, 230, 230, 230, 230, 230}},
      {4, 8, "cdefgabc", {180, 190, 200, 210, 220, 230, 240, 250}},
      {5, 8, "cdefgabc", {180, 190, 200, 210, 220, 230, 240, 250}},
      {6, 14, "cddeeffggaabbc", {180, 190, 190, 200, 200, 210, 210, 220, 220, 230, 230, 240, 240, 250}},
  };
  const BuiltIn* set = nullptr;
  for (const BuiltIn& b : kSets)
    if (b.lesson == CurrentLesson) set = &b;
  if (set == nullptr) return;
  NoteCount = set->count;
  const bool moved = CurrentLesson != 1;
  int32_t shift = 0;
  // Staff codes go 10 to a letter, so 70 is an octave: tessitura 1 lies two octaves down, 2 one
  // octave. Lesson 1 repeats a single note and is not moved.
  if (moved && CurrentTessitura == 1) shift = -140;
  if (moved && CurrentTessitura == 2) shift = -70;
  for (int32_t i = 0; i < set->count; ++i) {
    SongEvent& s = SongNotes[i];
    s.Letter = set->letters[i];
    s.Hidden = 0;
    s.WrittenStaffCode = set->codes[i] + shift;
    s.StaffCode = s.WrittenStaffCode;
    s.LengthUnits = 16;
    for (int32_t& b : s.BeamGroup) b = 0;
    if (CurrentLesson == 1) {
      s.LedgerCount = 0;
    } else if (CurrentTessitura != 0) {
      s.LedgerCount = 0;
      const bool last = i == set->count - 1;
      // The ledger lines follow the shifted codes: 180 needs one line at 160, whether it is the
      // first note untransposed or the last one an octave down; 40 needs two from 20, and 50 one
      // at 40.
      if (CurrentTessitura == 3 && i == 0) {
        s.LedgerCount = 1;
        s.LedgerStaffCode = 160;
      } else if (CurrentTessitura == 2 && last) {
        s.LedgerCount = 1;
        s.LedgerStaffCode = 160;
      } else if (CurrentTessitura == 1 && i == 0) {
        s.LedgerCount = 2;
        s.LedgerStaffCode = 20;
      } else if (CurrentTessitura == 1 && i == 1) {
        s.LedgerCount = 1;
        s.LedgerStaffCode = 40;
      }
    }
    if (i == 0)
      s.StartMs = 0;
    else
      s.StartMs = Round(SongNotes[i - 1].StartMs + SongNotes[i - 1].LengthUnits * MsPerBeat / 16.0);
    s.PlayedAt = -1;
  }
}

// Builds on the pitch of note i - 1, so a run of intervals must be filled in ascending order. Note
// 0 has no predecessor, and rests are left alone.
void SetIntervalNote(int32_t i, int32_t steps) {
  if (i <= 0 || i >= kSongTableSize) return;
  SongEvent& s = SongNotes[i];
  if (s.Letter == 'r') return;
  int32_t pitch = SongNotes[i - 1].Pitch + steps;
  if (pitch < 0) pitch = 0;
  s.Pitch = pitch;
  s.StaffCode = SemitoneToStaffCode(pitch);
  // The spelling must come before the syllable, which tells a sharp by its written code lying
  // below the sounding one.
  SetSongNoteSpelling(i, s.StaffCode);
  SetSongNoteFrequencyWindow(i);
  if (CurrentExerciseType == 3 || CurrentExerciseType == 0 || CurrentExerciseType == 5 || CurrentExerciseType == 6)
    s.Syllable = IntervalSyllable(pitch, s.WrittenStaffCode < s.StaffCode);
  // Taken from the requested step, so it also holds when the pitch was stopped at 0.
  s.Descending = steps < 0 ? 1 : 0;
}

void SetChordSymbolFromNote(int32_t i) {
  if (i < 0 || i >= kSongTableSize) return;
  const SongEvent& n = SongNotes[i];
  const int32_t c = PitchClassFromC(n.Pitch);
  // A flat is written above its sounding code: pitch 4 gives Db then, else C#. Naturals read the
  // same in both tables.
  SongChords[i].SymbolText = n.WrittenStaffCode > n.StaffCode ? kFlatNames[c] : kSharpNames[c];
  SongChords[i].ChordCode = ParseChordSymbol(SongChords[i].SymbolText);
}
