// Repeating a missed part on small songs built here: the copies' places and
// times, the renumbered note, chord and count tables, the part records, and
// full tables ending the exercise.
#include <gtest/gtest.h>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/song_events.h"
#include "singing/part_repeat.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"

namespace {

// A song of notes each `counts` count entries long, each note 500 ms; the
// end record and the count track's end entry follow.
void PlainSong(int32_t notes, int32_t counts) {
  NoteCount = notes;
  for (int32_t i = 0; i <= notes; ++i) {
    SongEvent& e = SongNotes[i];
    e = SongEvent{};
    e.StartMs = 500 * i;
    e.LengthMs = i < notes ? 500 : 0;
    e.BeatIndex = counts * i;
    e.Letter = 'c';
    e.Pitch = 30 + i % 12;
  }
  CountEventCount = notes * counts;
  for (int32_t j = 0; j <= CountEventCount; ++j) {
    CountEvent& c = CountEventTable[j];
    c = CountEvent{};
    c.NoteIndex = j / counts;
    c.TimeMs = 500 * (j / counts) + (500 / counts) * (j % counts);
    c.GapMs = j < CountEventCount ? 500 / counts : 0;
  }
  ChordCount = 1;
  SongChords[0] = SongEvent{};
  SongChords[0].SymbolText = "C";
  SongChords[0].LengthMs = 999999;
  SongChords[1] = SongEvent{};
  SongChords[1].StartMs = 500 * notes;
}

void Parts(std::initializer_list<ExercisePart> parts) {
  int32_t i = 0;
  for (const ExercisePart& p : parts) ExerciseParts[i++] = p;
  ExerciseParts[i] = ExercisePart{};
}

ExercisePart Part(int32_t first, int32_t last, int32_t kind, int32_t mode, int32_t transposition) {
  ExercisePart p;
  p.FirstNote = first;
  p.LastNote = last;
  p.Kind = kind;
  p.Mode = mode;
  p.LowNote = 20 + mode;
  p.HighNote = 40 + mode;
  p.Assist = mode;
  p.Transposition = transposition;
  p.BaseNote = 30 + mode;
  return p;
}

// Three notes c d | e with a beam over c d, a link from e to itself, a bar
// line before e (10 ms of layout), chords C on c and G on e; parts c d and e.
void ThreeNoteSong() {
  PlainSong(3, 1);
  const int32_t starts[4] = {0, 500, 1000, 2000}, lengths[4] = {500, 500, 1000, 0};
  const int32_t beats[4] = {0, 2, 3, 5}, pitches[3] = {30, 32, 34};
  for (int32_t i = 0; i <= 3; ++i) {
    SongNotes[i].StartMs = starts[i];
    SongNotes[i].LengthMs = lengths[i];
    SongNotes[i].BeatIndex = beats[i];
    SongNotes[i].ScoreX = i >= 2 ? 10 : 0;
    if (i < 3) SongNotes[i].Pitch = pitches[i];
  }
  SongNotes[0].BeamGroup[0] = 1, SongNotes[0].BeamGroup[1] = 0, SongNotes[0].BeamGroup[2] = 1, SongNotes[0].BeamGroup[3] = 1;
  SongNotes[1].BeamGroup[0] = 3, SongNotes[1].BeamGroup[1] = 0, SongNotes[1].BeamGroup[2] = 1, SongNotes[1].BeamGroup[3] = 1;
  SongNotes[2].SlurLinks[1][0] = 2;
  SongNotes[0].Syllable = "do";
  SongNotes[1].Syllable = "re";
  CountEventCount = 5;
  const int32_t owner[6] = {0, 0, 1, 2, 2, 3}, time[6] = {0, 250, 500, 1000, 1500, 2000},
                gap[6] = {250, 250, 500, 500, 500, 0}, x[6] = {0, 0, 0, 10, 10, 10};
  for (int32_t j = 0; j <= 5; ++j) {
    CountEvent& c = CountEventTable[j];
    c = CountEvent{};
    c.NoteIndex = owner[j];
    c.TimeMs = time[j];
    c.GapMs = gap[j];
    c.ScoreX = x[j];
    c.CountNumber = j;
    c.PlayedAt = 7;
  }
  ChordCount = 2;
  SongChords[0] = SongEvent{};
  SongChords[0].LengthMs = 1000, SongChords[0].SymbolText = "C", SongChords[0].ChordCode = 1;
  SongChords[1] = SongEvent{};
  SongChords[1].StartMs = 1000, SongChords[1].LengthMs = 999999, SongChords[1].SymbolText = "G";
  SongChords[1].ChordCode = 5, SongChords[1].ScoreX = 10;
  SongChords[2] = SongEvent{};
  SongChords[2].StartMs = 2000;
  Parts({Part(0, 1, 5, 1, 3), Part(2, 2, 9, 2, 7)});
}

// Every note (and the end record) starts at its first count entry, which
// names it; the count track is one chain of gaps.
void ExpectConsistentTracks() {
  for (int32_t i = 0; i <= NoteCount; ++i) {
    const CountEvent& c = CountEventTable[SongNotes[i].BeatIndex];
    EXPECT_EQ(c.TimeMs, SongNotes[i].StartMs) << "note " << i;
    EXPECT_EQ(c.NoteIndex, i) << "note " << i;
    if (i < NoteCount) {
      EXPECT_EQ(SongNotes[i].StartMs + SongNotes[i].LengthMs, SongNotes[i + 1].StartMs) << i;
    }
  }
  for (int32_t j = 1; j <= CountEventCount; ++j)
    EXPECT_EQ(CountEventTable[j].TimeMs, CountEventTable[j - 1].TimeMs + CountEventTable[j - 1].GapMs) << "count " << j;
}

TEST(PartRepeat, TwoNotePartFollowsItselfWithItsChordsCountsAndRecord) {
  ThreeNoteSong();
  ASSERT_TRUE(RepeatMissedPart(0, 1, 2));

  // c d c d e: the copies in order, where e was; e and the end move back 1000 ms.
  ASSERT_EQ(NoteCount, 5);
  const int32_t pitch[5] = {30, 32, 30, 32, 34}, start[6] = {0, 500, 1000, 1500, 2000, 3000};
  const int32_t beat[6] = {0, 2, 3, 5, 6, 8};
  for (int32_t i = 0; i <= 5; ++i) {
    if (i < 5) {
      EXPECT_EQ(SongNotes[i].Pitch, pitch[i]) << i;
    }
    EXPECT_EQ(SongNotes[i].StartMs, start[i]) << i;
    EXPECT_EQ(SongNotes[i].BeatIndex, beat[i]) << i;
  }
  EXPECT_EQ(SongNotes[2].Syllable, "do");
  EXPECT_EQ(SongNotes[3].Syllable, "re");
  EXPECT_EQ(SongNotes[2].PlayedAt, -1);
  EXPECT_EQ(SongNotes[4].ScoreX, 10) << "e keeps its bar line's space";
  // The beam over the copies covers the copies; e's link follows e.
  EXPECT_EQ(SongNotes[2].BeamGroup[1], 2);
  EXPECT_EQ(SongNotes[2].BeamGroup[2], 3);
  EXPECT_EQ(SongNotes[3].BeamGroup[1], 2);
  EXPECT_EQ(SongNotes[3].BeamGroup[2], 3);
  EXPECT_EQ(SongNotes[4].SlurLinks[1][0], 4);

  // C on the copy of c, G moved with e.
  ASSERT_EQ(ChordCount, 3);
  const char* symbol[3] = {"C", "C", "G"};
  const int32_t chordStart[4] = {0, 1000, 2000, 3000};
  for (int32_t i = 0; i <= 3; ++i) {
    if (i < 3) {
      EXPECT_EQ(SongChords[i].SymbolText, symbol[i]) << i;
    }
    EXPECT_EQ(SongChords[i].StartMs, chordStart[i]) << i;
  }
  EXPECT_EQ(SongChords[1].LengthMs, 1000);
  EXPECT_EQ(SongChords[1].ChordCode, 1);

  // Three count entries copied (two of c, one of d); the later ones renumbered and re-timed.
  ASSERT_EQ(CountEventCount, 8);
  const int32_t owner[9] = {0, 0, 1, 2, 2, 3, 4, 4, 5}, number[9] = {0, 1, 2, 0, 1, 2, 3, 4, 5};
  for (int32_t j = 0; j <= 8; ++j) {
    EXPECT_EQ(CountEventTable[j].NoteIndex, owner[j]) << j;
    EXPECT_EQ(CountEventTable[j].CountNumber, number[j]) << j;
  }
  EXPECT_EQ(CountEventTable[6].PlayedAt, -1);
  EXPECT_EQ(CountEventTable[6].ScoreX, 10);
  ExpectConsistentTracks();

  // The copy of the whole part record is the next part; e's part follows, whole.
  const ExercisePart& missed = ExerciseParts[0];
  const ExercisePart& copy = ExerciseParts[1];
  const ExercisePart& last = ExerciseParts[2];
  EXPECT_EQ(missed.Kind, 5);
  EXPECT_EQ(missed.NoRepeat, 0);
  EXPECT_EQ(copy.FirstNote, 2);
  EXPECT_EQ(copy.LastNote, 3);
  EXPECT_EQ(copy.Kind, 5);
  EXPECT_EQ(copy.NoRepeat, 1);
  EXPECT_EQ(copy.Mode, 1);
  EXPECT_EQ(copy.LowNote, 21);
  EXPECT_EQ(copy.HighNote, 41);
  EXPECT_EQ(copy.Assist, 1);
  EXPECT_EQ(copy.Transposition, 3);
  EXPECT_EQ(last.FirstNote, 4);
  EXPECT_EQ(last.LastNote, 4);
  EXPECT_EQ(last.Kind, 9);
  EXPECT_EQ(last.Mode, 2);
  EXPECT_EQ(last.LowNote, 22);
  EXPECT_EQ(last.Transposition, 7);
  EXPECT_EQ(ExerciseParts[3].Kind, 0) << "nothing after the last part";
}

TEST(PartRepeat, LastPartRepeatsAgainAndAgain) {
  ThreeNoteSong();
  ASSERT_TRUE(RepeatMissedPart(1, 2, 1));
  ASSERT_TRUE(RepeatMissedPart(2, 3, 1));
  // c d e e e: every copy of e has e's two count entries, its chord and its place.
  ASSERT_EQ(NoteCount, 5);
  const int32_t start[6] = {0, 500, 1000, 2000, 3000, 4000}, beat[6] = {0, 2, 3, 5, 7, 9};
  for (int32_t i = 0; i <= 5; ++i) {
    EXPECT_EQ(SongNotes[i].StartMs, start[i]) << i;
    EXPECT_EQ(SongNotes[i].BeatIndex, beat[i]) << i;
  }
  EXPECT_EQ(SongNotes[4].Pitch, 34);
  EXPECT_EQ(SongNotes[4].LengthMs, 1000);
  EXPECT_EQ(CountEventCount, 9);
  ExpectConsistentTracks();
  ASSERT_EQ(ChordCount, 4);
  for (int32_t i = 1; i < 4; ++i) {
    EXPECT_EQ(SongChords[i].SymbolText, "G") << i;
    EXPECT_EQ(SongChords[i].StartMs, 1000 * i) << i;
  }
  EXPECT_EQ(SongChords[4].StartMs, 4000);
  // The copy takes over the last part's kind each time.
  const int32_t kind[4] = {5, 5, 5, 9}, first[4] = {0, 2, 3, 4};
  for (int32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(ExerciseParts[p].Kind, kind[p]) << p;
    EXPECT_EQ(ExerciseParts[p].FirstNote, first[p]) << p;
    EXPECT_EQ(ExerciseParts[p].LastNote, first[p] + (p == 0 ? 1 : 0)) << p;
  }
  EXPECT_EQ(ExerciseParts[3].Mode, 2);
}

// Each repetition measures its part from the block where the part began to
// the block where it ended: a held accompaniment of the copy resumes that
// many blocks back, where the repeated part began.
TEST(PartRepeat, AccompanimentShiftIsThePartsLengthInBlocks) {
  ThreeNoteSong();
  PartStartBlock = 12;
  SongBlockCounter = 40;
  ASSERT_TRUE(RepeatMissedPart(0, 1, 2));
  EXPECT_EQ(AccompanimentBlockShift, 28);
  PartStartBlock = 41;
  SongBlockCounter = 63;
  ASSERT_TRUE(RepeatMissedPart(2, 4, 1));
  EXPECT_EQ(AccompanimentBlockShift, 22);
  SongBlockCounter = -1;
  PartStartBlock = AccompanimentBlockShift = 0;
}

TEST(PartRepeat, OneNoteSongCopyStartsAtTheOldEnd) {
  PlainSong(1, 4);
  Parts({Part(0, 0, 9, 0, 0)});
  ASSERT_TRUE(RepeatMissedPart(0, 0, 1));
  EXPECT_EQ(NoteCount, 2);
  EXPECT_EQ(SongNotes[1].StartMs, 500);
  EXPECT_EQ(SongNotes[1].BeatIndex, 4) << "where the end record's counts began";
  EXPECT_EQ(SongNotes[2].BeatIndex, 8);
  EXPECT_EQ(CountEventCount, 8);
  ExpectConsistentTracks();
  EXPECT_EQ(ExerciseParts[0].Kind, 5);
  EXPECT_EQ(ExerciseParts[1].Kind, 9);
  EXPECT_EQ(ExerciseParts[1].FirstNote, 1);
}

TEST(PartRepeat, ChordsWithoutAChordOnTheCopyOnlyMove) {
  ThreeNoteSong();
  // d's part alone: no chord starts with d, G (on e) moves behind the copy.
  Parts({Part(0, 0, 5, 0, 0), Part(1, 1, 5, 1, 0), Part(2, 2, 9, 2, 0)});
  ASSERT_TRUE(RepeatMissedPart(1, 1, 1));
  ASSERT_EQ(ChordCount, 2);
  EXPECT_EQ(SongChords[0].StartMs, 0);
  EXPECT_EQ(SongChords[1].StartMs, 1500);
  EXPECT_EQ(SongChords[1].SymbolText, "G");
  EXPECT_EQ(SongChords[2].StartMs, 2500);
  ExpectConsistentTracks();
}

// A full table ends the exercise and leaves every table as it was.
TEST(PartRepeat, FullTablesEndTheExercise) {
  struct Case {
    const char* what;
    int32_t notes, counts, lastPart;
    int32_t countsInUse;  // 0: the song's own
    bool repeats;
  };
  // The copies of two notes of four count entries each.
  const Case cases[] = {
      {"room for exactly the copies", kAbcEventCapacity - 2, 4, 3, 0, true},
      {"note table one short", kAbcEventCapacity - 1, 1, 3, 0, false},
      {"count table with room", 6, 4, 3, kCountCapacity - 8, true},
      {"count table one short", 6, 4, 3, kCountCapacity - 7, false},
      {"last part moves to the last place", 6, 1, kMaxExerciseParts - 2, 0, true},
      {"part table full", 6, 1, kMaxExerciseParts - 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlainSong(c.notes, c.counts);
    if (c.countsInUse != 0) {
      // Entries the song does not use fill the track up to the given count.
      for (int32_t j = CountEventCount + 1; j <= c.countsInUse; ++j) CountEventTable[j] = CountEventTable[CountEventCount];
      CountEventCount = c.countsInUse;
    }
    for (int32_t p = 0; p <= c.lastPart; ++p) ExerciseParts[p] = Part(p, p, p == c.lastPart ? 9 : 5, 0, 0);
    ExerciseParts[c.lastPart + 1] = ExercisePart{};
    const int32_t notesBefore = NoteCount, countsBefore = CountEventCount, chordsBefore = ChordCount;
    EXPECT_EQ(RepeatMissedPart(0, 1, 2), c.repeats);
    if (c.repeats) {
      EXPECT_EQ(NoteCount, notesBefore + 2);
      EXPECT_EQ(ExerciseParts[c.lastPart + 1].Kind, 9);
      EXPECT_LE(NoteCount, kAbcEventCapacity);
    } else {
      EXPECT_EQ(NoteCount, notesBefore);
      EXPECT_EQ(CountEventCount, countsBefore);
      EXPECT_EQ(ChordCount, chordsBefore);
      EXPECT_EQ(ExerciseParts[c.lastPart].Kind, 9);
      EXPECT_EQ(ExerciseParts[1].FirstNote, 1) << "no part moved";
    }
  }
}

}  // namespace
