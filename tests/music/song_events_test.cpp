/*
 * Checks how short ABC texts become the timed, spelled note, chord and count tables. LoadSong
 * writes the texts to temporary files, reads them and builds the global tables, which the tests
 * then inspect or change through the interval, chord name and lesson functions. These tables and
 * settings are globals that outlive a test, so a test loads its own song first and sets the
 * options it depends on.
 */
#include "music/song_events.h"

#include <gtest/gtest.h>

#include "music/abc_reader.h"
#include "music/lesson_tables.h"
#include "music/chords.h"
#include "music/pitch.h"
#include "music/song_transpose.h"
#include "core/learner.h"
#include "support/helpers.h"

namespace {

void LoadSong(const std::string& notes, const std::string& chords, int32_t tempo) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "n.txt", notes);
  testsupport::WriteFile(dir / "c.txt", chords);
  // The tempo must be set before reading, because the reader receives this cell and a Q: field in
  // the notes replaces its value.
  LessonOptionsCells.Tempo = tempo;
  CurrentTessitura = 0;
  ReadAbcFile(dir / "n.txt", AbcNoteEvents, kAbcEventCapacity, AbcNoteCount, CountEventTable, kCountCapacity,
              CountEventCount, CurrentKey, MeterBeats, MeterUnit, LessonOptionsCells.Tempo, PickupUnits, SongTitle,
              SongComposer, SongSource);
  // Notes are built before chords: the chord track's end entry is expected to line up with the end
  // entry of the notes.
  BuildSongNotes();
  ReadAbcChordFile(dir / "c.txt", AbcChordEvents, kAbcEventCapacity, ChordCount);
  BuildSongChords();
}

TEST(SongEvents, TimingOfNotesTripletsAndChords) {
  LoadSong("L:1/8\nC2 (3DEF G\n", "L:1/4\n\"C\"z \"G\"z\n", 60);
  EXPECT_DOUBLE_EQ(MsPerBeat, 1000);
  EXPECT_EQ(NoteCount, 5);
  EXPECT_EQ(SongNotes[0].LengthMs, 1000);
  EXPECT_EQ(SongNotes[1].LengthMs, 333);
  EXPECT_EQ(SongNotes[2].LengthMs, 333);
  // The last triplet note takes the rounding remainder: 333 + 333 + 334 fills the 1000 ms beat
  // exactly, so G starts at 2000.
  EXPECT_EQ(SongNotes[3].LengthMs, 334);
  EXPECT_EQ(SongNotes[4].StartMs, 2000);
  EXPECT_EQ(SongNotes[1].StartMs, 1000);
  EXPECT_EQ(SongNotes[2].StartMs, 1333);
  EXPECT_EQ(SongNotes[0].PlayedAt, -1);
  // The chord track ends where the notes end, its last chord sounds on.
  EXPECT_EQ(ChordCount, 2);
  EXPECT_EQ(SongChords[1].StartMs, 1000);
  EXPECT_EQ(SongChords[1].LengthMs, 999999);
  // Entries 2 and 5 lie one past the last chord and note. G is an eighth from 2000 to 2500, which
  // gives the end time below.
  EXPECT_DOUBLE_EQ(SongChords[2].StartUnits, SongNotes[5].StartUnits);
  EXPECT_EQ(SongChords[2].StartMs, 2500);
  EXPECT_EQ(SongChords[0].ChordCode, 160);
  // The count track is timed: entry gaps follow the positions.
  EXPECT_EQ(CountEventTable[1].TimeMs, 250);
  EXPECT_EQ(CountEventTable[0].GapMs, 250);

  LoadSong("L:1/8\nC D\n", "\"C\"z\n", 120);
  EXPECT_EQ(SongNotes[0].LengthMs, 250);
  EXPECT_EQ(SongNotes[1].StartMs, 250);
}

TEST(SongEvents, QTempoReplacesTheOptionAndWindowsFollowSensitivity) {
  SongPitchWindowCents = 50;
  LoadSong("Q:1/4=120\nL:1/4\nA c-c\n", "\"C\"z\n", 60);
  EXPECT_EQ(LessonOptionsCells.Tempo, 120);
  EXPECT_EQ(LoadedTempo, 120);
  EXPECT_NEAR(SongNotes[0].UpperFrequency, 452.893, 1e-3);
  EXPECT_NEAR(SongNotes[0].LowerFrequency, 427.474, 1e-3);
  // A tied note's band reaches into the next one.
  EXPECT_EQ(SongNotes[1].TieState, 1);
}

TEST(SongEvents, ScoreStartByKey) {
  // The values fit 150 + 13.5 * n for n from 0 to 7, with halves rounded up. A major has three
  // sharps, so it gives 191.
  const int32_t expected[15] = {150, 177, 218, 204, 191, 164, 164, 231, 191, 204, 218, 177, 245, 245, 231};
  for (int32_t k = 0; k < 15; ++k) EXPECT_EQ(ScoreStartXForKey(k), expected[k]) << k;
  LoadSong("K:A\nL:1/4\nC\n", "z\n", 60);
  EXPECT_EQ(ScoreStartX, 191);
  EXPECT_EQ(TimeSignatureX, 131);
}

TEST(SongEvents, IntervalNotesAndChordNames) {
  LoadSong("L:1/4\nC D E F\n", "z z z z\n", 60);
  CurrentExerciseType = 0;
  SongNotes[0].Pitch = 3;
  // The interval counts from the note before: 3 - 5 would be -2, and the pitch is held at 0.
  SetIntervalNote(1, -5);
  EXPECT_EQ(SongNotes[1].Pitch, 0);
  EXPECT_EQ(SongNotes[1].Descending, 1);
  SongNotes[1].Pitch = 27;
  SetIntervalNote(2, 4);
  EXPECT_EQ(SongNotes[2].Pitch, 31);
  EXPECT_EQ(SongNotes[2].StaffCode, 200);
  EXPECT_EQ(SongNotes[2].Syllable, "Mi");
  EXPECT_EQ(SongNotes[2].Descending, 0);
  PreferFlats = 0;
  SetIntervalNote(3, -3);  // 28: C#, written with a sharp
  EXPECT_EQ(SongNotes[3].Pitch, 28);
  EXPECT_EQ(SongNotes[3].WrittenStaffCode, 180);
  EXPECT_EQ(SongNotes[3].Mark, '^');
  EXPECT_EQ(SongNotes[3].Syllable, "Di");
  SetChordSymbolFromNote(3);
  EXPECT_EQ(SongChords[3].SymbolText, "C#");
  EXPECT_EQ(SongChords[3].ChordCode, 165);
  SetChordSymbolFromNote(2);
  EXPECT_EQ(SongChords[2].SymbolText, "E");
  // A rest is left alone.
  SongNotes[1].Letter = 'r';
  // Pitch 11 differs from the 3 + 7 = 10 that a sounding note would get, so an overwrite would
  // show.
  SongNotes[1].Pitch = 11;
  SetIntervalNote(1, 7);
  EXPECT_EQ(SongNotes[1].Pitch, 11);
}

TEST(SongEvents, BuiltInLessonNotes) {
  LoadSong("L:1/4\nC D E F G A B c\n", "z\n", 60);
  CurrentLesson = 4;
  CurrentTessitura = 1;
  LoadBuiltInLessonNotes();
  EXPECT_EQ(NoteCount, 8);
  // Ten code units make one staff step, so 40 lies fourteen steps, or two octaves, below the 180
  // of C4.
  EXPECT_EQ(SongNotes[0].WrittenStaffCode, 40);
  EXPECT_EQ(SongNotes[0].LedgerCount, 2);
  EXPECT_EQ(SongNotes[0].LedgerStaffCode, 20);
  EXPECT_EQ(SongNotes[1].LedgerCount, 1);
  EXPECT_EQ(SongNotes[1].LedgerStaffCode, 40);
  EXPECT_EQ(SongNotes[2].LedgerCount, 0);
  EXPECT_EQ(SongNotes[7].StartMs, 7000);
  CurrentLesson = 6;
  CurrentTessitura = 2;
  LoadBuiltInLessonNotes();
  EXPECT_EQ(NoteCount, 14);
  EXPECT_EQ(SongNotes[13].Letter, 'c');
  EXPECT_EQ(SongNotes[13].WrittenStaffCode, 180);
  EXPECT_EQ(SongNotes[13].LedgerCount, 1);
  CurrentLesson = 1;
  LoadBuiltInLessonNotes();
  EXPECT_EQ(NoteCount, 9);
  EXPECT_EQ(SongNotes[8].WrittenStaffCode, 230);  // lesson 1 is never moved
  CurrentLesson = 7;
  // None of the loads above gives 3, so an unchanged count shows that lesson 7 loaded no notes.
  NoteCount = 3;
  LoadBuiltInLessonNotes();
  EXPECT_EQ(NoteCount, 3);
  CurrentLesson = 0;
  CurrentTessitura = 0;
}

}  // namespace
