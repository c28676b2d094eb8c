/*
 * Derives the playing song anew from the loaded copies when the transposition or tempo changes, so
 * repeated changes do not add up. TransposeSong rewrites pitches, spelling, syllables, frequency
 * windows and chord symbols; ApplySongTempo rewrites the times and reads MsPerBeat, which must
 * already hold the new tempo. Both expect the loaded tables to match the current ones entry by
 * entry, with the same counts.
 */
#include "music/song_transpose.h"

#include <algorithm>
#include <cmath>

#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/chords.h"
#include "music/pitch.h"
#include "music/spelling.h"
#include "core/learner.h"
#include "core/util.h"

// Filled by the lesson loader (singing/lesson_loader.cpp).
CountEvent LoadedCountEvents[kCountTableSize];

namespace {

constexpr const char* kFlatSyllables[12] = {"Do", "Ra", "Re", "Me", "Mi", "Fa", "Se", "So", "Le", "La", "Te", "Ti"};
constexpr const char* kSharpSyllables[12] = {"Do", "Di", "Re", "Ri", "Mi", "Fa", "Fi", "So", "Si", "La", "Li", "Ti"};
constexpr const char* kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

int32_t ClassFromC(int32_t pitch) { return ((pitch + 9) % 12 + 12) % 12; }

// The last index of a table whose end entry is at count.
int32_t LastIndex(int32_t count) { return std::clamp(count, 0, kSongTableSize - 1); }

// SetIntervalNote tests the same four types itself, so a change here belongs there too.
bool UsesSyllables(int32_t exerciseType) {
  return exerciseType == 0 || exerciseType == 3 || exerciseType == 5 || exerciseType == 6;
}

// Leaves out Syllable, the times and the frequency window, which callers restore themselves.
void CopyNoteShape(SongEvent& to, const SongEvent& from) {
  to.Letter = from.Letter;
  to.StaffCode = from.StaffCode;
  to.Pitch = from.Pitch;
  to.WrittenStaffCode = from.WrittenStaffCode;
  to.LedgerCount = from.LedgerCount;
  to.LedgerStaffCode = from.LedgerStaffCode;
  to.Mark = from.Mark;
}

// Start and length in ms from units; the last note of a tuplet takes up the
// rounding of the group.
void TimeEvent(SongEvent& e, const SongEvent& loaded) {
  const double u = MsPerBeat / 16.0;
  e.StartMs = loaded.StartMs;
  // This length survives only for a tuplet kind outside 0 to 3; StartMs is recomputed below in any
  // case.
  e.LengthMs = loaded.LengthMs;
  e.StartUnits = loaded.StartUnits;
  e.StartMs = Round(u * e.StartUnits);
  switch (e.TupletKind) {
    case 0: e.LengthMs = Round(e.LengthUnits * u); break;
    case 1:
      // Stays in force for the following kinds 2 and 3, so a table has to be timed from its start
      // upwards.
      TupletDivisor = e.TupletCount > 0 ? e.TupletCount : 1;
      e.LengthMs = Round(e.LengthUnits * u * 2 / TupletDivisor);
      break;
    case 2: e.LengthMs = Round(e.LengthUnits * u * 2 / TupletDivisor); break;
    // The last event takes what two rounded shares leave: 8 units at 500 ms per beat give 167, 167
    // and 500 - 334 = 166 ms.
    case 3: e.LengthMs = Round(e.LengthUnits * u * 2) - 2 * Round(e.LengthUnits * u * 2 / TupletDivisor); break;
    default: break;
  }
}

}  // namespace

// Do stands on C whatever the key: pitch 4 is Ra as a flat and Di as a sharp.
const char* SolfegeSyllable(int32_t pitch, bool flat) {
  return flat ? kFlatSyllables[ClassFromC(pitch)] : kSharpSyllables[ClassFromC(pitch)];
}

const char* PitchClassSymbol(int32_t pitch, bool flat) {
  return flat ? kFlatNames[ClassFromC(pitch)] : kSharpNames[ClassFromC(pitch)];
}

void SetSongNoteSpelling(int32_t i, int32_t c) {
  if (i < 0 || i >= kSongTableSize) return;
  SongEvent& e = SongNotes[i];
  // Natural notes have codes in tens and black keys lie halfway, so an odd code needs a mark: 185
  // is written as 190 with a flat or 180 with a sharp.
  if (c % 2 == 1) {
    e.WrittenStaffCode = PreferFlats ? c + 5 : c - 5;
    e.Mark = PreferFlats ? '_' : '^';
  } else {
    e.WrittenStaffCode = c;
    e.Mark = ' ';
  }
  int32_t base = e.LedgerStaffCode;
  LedgerLinesForDrawnCode(e.WrittenStaffCode, e.LedgerCount, base);
  e.LedgerStaffCode = base;
}

void SetSongNoteFrequencyWindow(int32_t i) {
  if (i < 0 || i >= kSongTableSize) return;
  SongEvent& e = SongNotes[i];
  // Pitches outside this range keep the window they had.
  if (e.Pitch < 3 || e.Pitch > 62) return;
  const double f = FrequencyTable[e.Pitch];
  // A ratio makes the window equally wide in cents on both sides: 50 cents around 440 Hz reach
  // from about 427.5 to 452.9 Hz.
  const double r = std::pow(2.0, SongPitchWindowCents / 1200.0);
  e.UpperFrequency = f * r;
  e.LowerFrequency = f / r;
}

// Stretches the window of a slurred note over the next note's: downwards when the line falls, else
// upwards. Both windows must be set beforehand.
void WidenSlurredNoteWindow(int32_t i) {
  if (i < 0 || i + 1 >= kSongTableSize) return;
  SongEvent& e = SongNotes[i];
  if (e.SlurState != 1 && e.SlurState != 2) return;
  const SongEvent& next = SongNotes[i + 1];
  if (e.Pitch > next.Pitch)
    e.LowerFrequency = next.LowerFrequency;
  else
    e.UpperFrequency = next.UpperFrequency;
}

void TransposeSong() {
  const int32_t lastNote = LastIndex(NoteCount);
  for (int32_t i = 0; i <= lastNote; ++i) CopyNoteShape(SongNotes[i], LoadedSongNotes[i]);

  // Read before the loop below moves CurrentKey: the first transposition
  // away from 0 spells by the song's own key.
  switch (CurrentKey) {
    case 2: case 4: case 5: case 7: case 9: case 11: case 13: PreferFlats = 1; break;
    // Once transposed, CurrentKey is 0, so later calls spell by direction: flats going down,
    // sharps going up.
    case 0: PreferFlats = LessonOptionsCells.Transpose < 0 ? 1 : 0; break;
    default: PreferFlats = 0; break;
  }

  for (int32_t i = 0; i <= lastNote; ++i) {
    SongEvent& e = SongNotes[i];
    const SongEvent& loaded = LoadedSongNotes[i];
    if (LessonOptionsCells.Transpose != 0) {
      CurrentKey = 0;
      // Rests keep the shape copied above.
      if (loaded.Letter == 'r') continue;
      e.Pitch = loaded.Pitch + LessonOptionsCells.Transpose;
      e.StaffCode = SemitoneToStaffCode(e.Pitch);
      SetSongNoteSpelling(i, e.StaffCode);
      SetSongNoteFrequencyWindow(i);
      if (UsesSyllables(CurrentExerciseType) && (e.Pitch + 9) % 12 >= 0)
        e.Syllable = SolfegeSyllable(e.Pitch, PreferFlats != 0);
    } else {
      CurrentKey = LoadedKey;
      CopyNoteShape(e, loaded);
      e.Syllable = loaded.Syllable;
      // Computed afresh because an earlier pass may have widened it and CopyNoteShape does not
      // restore it.
      SetSongNoteFrequencyWindow(i);
    }
  }
  for (int32_t i = 0; i <= lastNote; ++i) WidenSlurredNoteWindow(i);

  // A move down becomes the move up to the same note name: -5 turns into 7.
  const int32_t offset =
      LessonOptionsCells.Transpose < 0 ? LessonOptionsCells.Transpose + 12 : LessonOptionsCells.Transpose;
  const int32_t lastChord = LastIndex(ChordCount);
  for (int32_t i = 0; i <= lastChord; ++i) {
    SongEvent& chord = SongChords[i];
    const SongEvent& loaded = LoadedSongChords[i];
    if (chord.ChordCode != 0) {
      // Chord codes run from 160 to 219, five to a semitone, so the place within the five is kept
      // while the root wraps round the octave: 207 moved by 7 gives 82 % 60 + 160 = 182.
      const int32_t moved = ((loaded.ChordCode + 5 * offset - 160) % 60 + 60) % 60 + 160;
      chord.ChordCode = moved;
      chord.SymbolText = PreferFlats ? ChordCodeToFlatSymbol(moved) : ChordCodeToSharpSymbol(moved);
    } else {
      chord.SymbolText = loaded.SymbolText;
      chord.ChordCode = loaded.ChordCode;
    }
  }
}

void ApplySongTempo() {
  const int32_t lastNote = LastIndex(NoteCount);
  for (int32_t i = 0; i <= lastNote; ++i) TimeEvent(SongNotes[i], LoadedSongNotes[i]);
  const int32_t lastChord = LastIndex(ChordCount);
  for (int32_t i = 0; i <= lastChord; ++i) TimeEvent(SongChords[i], LoadedSongChords[i]);

  // As in BuildSongChords, the end entry follows the notes and the last chord stays open-ended.
  SongChords[lastChord].StartUnits = SongNotes[lastNote].StartUnits;
  SongChords[lastChord].StartMs = Round(MsPerBeat * SongChords[lastChord].StartUnits / 16.0);
  if (ChordCount > 0) SongChords[lastChord - 1].LengthMs = 999999;

  const int32_t counts = std::clamp(CountEventCount, 0, kCountTableSize);
  for (int32_t i = 0; i < counts; ++i) {
    // The whole entry is copied before its time is set, which also puts its other fields back to
    // their loaded values. GapMs of the entry before is written after that entry's own copy, so it
    // is not overwritten.
    CountEventTable[i] = LoadedCountEvents[i];
    CountEventTable[i].TimeMs = Round(MsPerBeat * CountEventTable[i].Position / 16.0);
    if (i > 0) CountEventTable[i - 1].GapMs = CountEventTable[i].TimeMs - CountEventTable[i - 1].TimeMs;
  }
}
