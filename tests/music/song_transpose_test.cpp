/*
 * Checks respelling, pitch windows, transposition and tempo on a hand-built song, without reading
 * a file. The fixture fills the Loaded tables and copies them into the working Song tables.
 * TransposeSong and ApplySongTempo derive the working tables from the loaded ones, so a test that
 * edits a loaded entry must do so before the call. Settings such as key, transposition and flat
 * preference are globals shared by the tests.
 */
#include "music/song_transpose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "music/abc_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/chords.h"
#include "music/pitch.h"
#include "core/learner.h"

namespace {

// A small loaded song: C4, rest, E flat 4 (written as D sharp in the file), G4,
// slurred into A4; two chords.
class SongTables : public testing::Test {
 protected:
  void SetUp() override {
    // Clears leftovers from an earlier test; the range reaches past the end entries at index 5 for
    // notes and 2 for chords.
    for (int i = 0; i < 8; ++i) {
      LoadedSongNotes[i] = SongEvent{};
      LoadedSongChords[i] = SongEvent{};
    }
    const int32_t pitches[] = {27, 0, 30, 34, 36};
    const char letters[] = {'C', 'r', 'D', 'G', 'A'};
    for (int i = 0; i < 5; ++i) {
      SongEvent& e = LoadedSongNotes[i];
      e.Letter = letters[i];
      e.Pitch = pitches[i];
      e.StaffCode = SemitoneToStaffCode(pitches[i]);
      // An odd staff code is a black key, lying 5 above the natural below it. Pitch 30 has code
      // 195, so it is written at 190 with a sharp mark.
      e.WrittenStaffCode = e.StaffCode % 2 == 1 ? e.StaffCode - 5 : e.StaffCode;
      e.Mark = e.StaffCode % 2 == 1 ? '^' : ' ';
      // Made-up syllables tell a restored entry from a recomputed one: a computed C would say
      // "Do", not "loaded0".
      e.Syllable = "loaded" + std::to_string(i);
      // Sixteen units are one beat, so at 500 ms per beat note 2 starts at 32 units, or 1000 ms.
      e.StartUnits = 16.0 * i;
      e.LengthUnits = 16;
    }
    LoadedSongNotes[3].SlurState = 1;
    NoteCount = 5;  // entry 5 is the end entry
    LoadedSongNotes[5].Letter = 'r';
    LoadedSongNotes[5].StartUnits = 80;
    LoadedSongChords[0].ChordCode = 160;
    LoadedSongChords[0].SymbolText = "C";
    LoadedSongChords[1].ChordCode = 0;
    LoadedSongChords[1].SymbolText = "";
    LoadedSongChords[1].StartUnits = 32;
    ChordCount = 2;
    // The bounds are inclusive so that the end entries are copied too; the last chord's end is
    // taken from there.
    for (int i = 0; i <= 5; ++i) SongNotes[i] = LoadedSongNotes[i];
    for (int i = 0; i <= 2; ++i) SongChords[i] = LoadedSongChords[i];
    LoadedKey = CurrentKey = 0;
    LessonOptionsCells.Transpose = 0;
    CurrentExerciseType = 3;  // NoteOk: syllables follow the pitch
    SongPitchWindowCents = 50;
    MsPerBeat = 500;
  }
  void TearDown() override {
    LessonOptionsCells.Transpose = 0;
    CurrentKey = 0;
    CurrentExerciseType = 0;
  }
};

}  // namespace

TEST_F(SongTables, SetSongNoteSpellingAndLedgerLines) {
  // Code 185 shows why the spelling must come before the ledger lines: as a flat it is written at
  // 190 and needs none, as a sharp it is written at 180 and needs one.
  struct Case {
    int32_t code;
    bool flats;
    int32_t written;
    char mark;
    int32_t count, base;
  } cases[] = {{185, true, 190, '_', 0, -9}, {185, false, 180, '^', 1, 160}, {180, false, 180, ' ', 1, 160},
               {300, false, 300, ' ', 1, 280}, {320, false, 320, ' ', 2, 280}, {40, false, 40, ' ', 2, 20},
               {50, false, 50, ' ', 1, 40},   {200, false, 200, ' ', 0, -9}};
  for (const auto& c : cases) {
    PreferFlats = c.flats ? 1 : 0;
    // The -9 is a marker: when no ledger line is needed, the count becomes 0 and the ledger code
    // must stay untouched.
    SongNotes[2].LedgerStaffCode = -9;
    SetSongNoteSpelling(2, c.code);
    EXPECT_EQ(SongNotes[2].WrittenStaffCode, c.written) << c.code;
    EXPECT_EQ(SongNotes[2].Mark, c.mark) << c.code;
    EXPECT_EQ(SongNotes[2].LedgerCount, c.count) << c.code;
    EXPECT_EQ(SongNotes[2].LedgerStaffCode, c.base) << c.code;
  }
  PreferFlats = 0;
}

TEST_F(SongTables, PitchWindowsInCents) {
  SongNotes[0].Pitch = 36;
  SetSongNoteFrequencyWindow(0);
  EXPECT_NEAR(SongNotes[0].LowerFrequency, 427.474, 0.001);
  EXPECT_NEAR(SongNotes[0].UpperFrequency, 452.893, 0.001);
  EXPECT_NEAR(1200 * std::log2(SongNotes[0].UpperFrequency / 440.0), 50.0, 1e-9);
  // These pitches lie outside the range that gets a window, so the 7.0 put in beforehand must
  // survive.
  for (int32_t pitch : {2, 63, -1}) {
    SongNotes[0].Pitch = pitch;
    SongNotes[0].UpperFrequency = SongNotes[0].LowerFrequency = 7.0;
    SetSongNoteFrequencyWindow(0);
    EXPECT_EQ(SongNotes[0].UpperFrequency, 7.0) << pitch;
  }
  // A slurred note reaches into the band of the next one.
  for (int i = 3; i <= 4; ++i) SetSongNoteFrequencyWindow(i);
  // Both windows must be set before this call, because it copies the upper limit of note 4 into
  // note 3.
  WidenSlurredNoteWindow(3);
  EXPECT_EQ(SongNotes[3].UpperFrequency, SongNotes[4].UpperFrequency);
  SongNotes[3].SlurState = 0;
  const double before = SongNotes[3].UpperFrequency;
  // With the slur removed, a copy from the next note would show up as 999.
  SongNotes[4].UpperFrequency = 999;
  WidenSlurredNoteWindow(3);
  EXPECT_EQ(SongNotes[3].UpperFrequency, before);
}

TEST_F(SongTables, TransposeUpThenBackRestoresTheLoadedSong) {
  LessonOptionsCells.Transpose = 2;
  TransposeSong();
  EXPECT_EQ(SongNotes[0].Pitch, 29);
  EXPECT_EQ(SongNotes[2].Pitch, 32);
  EXPECT_EQ(SongNotes[1].Pitch, 0);  // rests keep their pitch
  EXPECT_EQ(SongNotes[0].Syllable, "Re");
  // Chord codes rise by 5 per semitone, so C at 160 moves up two semitones to 170.
  EXPECT_EQ(SongChords[0].ChordCode, 170);
  EXPECT_EQ(SongChords[0].SymbolText, "D");
  LessonOptionsCells.Transpose = 3;  // computed from the loaded song, not from +2
  TransposeSong();
  // 27 + 3 = 30; adding to the already transposed 29 would have given 32.
  EXPECT_EQ(SongNotes[0].Pitch, 30);
  LessonOptionsCells.Transpose = 0;
  TransposeSong();
  // Includes the end entry at index 5, and the marker syllables, which must return as loaded.
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(SongNotes[i].Pitch, LoadedSongNotes[i].Pitch) << i;
    EXPECT_EQ(SongNotes[i].StaffCode, LoadedSongNotes[i].StaffCode) << i;
    EXPECT_EQ(SongNotes[i].WrittenStaffCode, LoadedSongNotes[i].WrittenStaffCode) << i;
    EXPECT_EQ(SongNotes[i].Mark, LoadedSongNotes[i].Mark) << i;
    EXPECT_EQ(SongNotes[i].Syllable, LoadedSongNotes[i].Syllable) << i;
  }
  EXPECT_EQ(SongChords[0].ChordCode, 160);
  EXPECT_EQ(SongChords[0].SymbolText, "C");
  EXPECT_EQ(SongChords[1].ChordCode, 0);
  EXPECT_EQ(SongChords[1].SymbolText, "");
  EXPECT_EQ(CurrentKey, 0);
  // The fixture sets no frequencies, so this window has to come from TransposeSong, even at
  // transposition 0.
  EXPECT_NEAR(SongNotes[0].UpperFrequency, FrequencyTable[27] * std::pow(2.0, 50 / 1200.0), 1e-9);
}

TEST_F(SongTables, SpellingSideFollowsTheKeyAndTheDirection) {
  // Chord codes wrap within 160 to 215, one octave of 60: C down one semitone is 155, which
  // becomes 215, "B"; down two is 150, which becomes 210. In the second case A4 moves from 36 to
  // 35 and is written as a flat at 230.
  struct Case {
    int32_t loadedKey, transpose;
    int32_t note;  // a note the transposition moves onto a black key
    int32_t written;
    char mark;
    int32_t chordCode;
    const char* chordText;
  } cases[] = {
      {2, 1, 0, 190, '_', 165, "Db"},   // a flat key writes flats, shown without signature
      {0, -1, 4, 230, '_', 215, "B"},   // C transposed down: flats (A - 1 = A flat)
      {0, 1, 0, 180, '^', 165, "C#"},   // C transposed up: sharps
      {0, -2, 0, 170, '_', 210, "Bb"},  // "C" down 2 is 210, "Bb" with flats
      {6, 1, 0, 180, '^', 165, "C#"},
  };
  for (const auto& c : cases) {
    // Starts each case from the untransposed tables; otherwise the key and spelling left by the
    // previous case would carry over.
    SetUp();
    LoadedKey = CurrentKey = c.loadedKey;
    LessonOptionsCells.Transpose = c.transpose;
    TransposeSong();
    SCOPED_TRACE(testing::Message() << "key " << c.loadedKey << " transpose " << c.transpose);
    EXPECT_EQ(SongNotes[c.note].WrittenStaffCode, c.written);
    EXPECT_EQ(SongNotes[c.note].Mark, c.mark);
    EXPECT_EQ(SongChords[0].ChordCode, c.chordCode);
    EXPECT_EQ(SongChords[0].SymbolText, c.chordText);
    EXPECT_EQ(CurrentKey, 0);
  }
  // From D flat: +1 writes flats, a further +3 (without passing 0) follows key 0's rule: sharps.
  SetUp();
  LoadedKey = CurrentKey = 2;
  LessonOptionsCells.Transpose = 1;
  TransposeSong();
  EXPECT_EQ(PreferFlats, 1);
  LessonOptionsCells.Transpose = 3;
  TransposeSong();
  EXPECT_EQ(PreferFlats, 0);
  EXPECT_EQ(SongNotes[0].Mark, '^');  // C + 3 = D sharp
  EXPECT_EQ(SongNotes[0].Syllable, "Ri");
}

TEST_F(SongTables, TempoFromUnits) {
  MsPerBeat = 500;
  LoadedSongNotes[2].StartUnits = 32;
  LoadedSongNotes[2].LengthUnits = 16;
  SongNotes[2] = LoadedSongNotes[2];
  // An eighth-note triplet.
  for (int i = 0; i < 3; ++i) {
    SongEvent& e = LoadedSongNotes[i];
    e.LengthUnits = 8;
    e.TupletCount = 3;
    // TupletKind is the place within the triplet, from 1 to 3. 500 / 3 rounds to 167 for the first
    // two notes, and the third gets the remaining 166.
    e.TupletKind = i + 1;
  }
  // Copies the edited entries so that both sets of tables agree before the tempo is applied.
  for (int i = 0; i <= 5; ++i) SongNotes[i] = LoadedSongNotes[i];
  for (int i = 0; i <= 2; ++i) SongChords[i] = LoadedSongChords[i];
  CountEventCount = 3;
  for (int i = 0; i < 3; ++i) {
    LoadedCountEvents[i] = CountEvent{};
    LoadedCountEvents[i].Position = 4.0 * i;
    // A marker value: gaps that are recomputed become 125, since 4 units are a quarter of a 500 ms
    // beat.
    LoadedCountEvents[i].GapMs = 77;
  }
  ApplySongTempo();
  EXPECT_EQ(SongNotes[0].LengthMs, 167);
  EXPECT_EQ(SongNotes[1].LengthMs, 167);
  EXPECT_EQ(SongNotes[2].LengthMs, 166);
  EXPECT_EQ(SongNotes[2].StartMs, 1000);
  EXPECT_EQ(SongNotes[3].LengthMs, 500);
  // The chord end entry had no start of its own; it takes the 80 units of the note end entry, five
  // beats or 2500 ms.
  EXPECT_EQ(SongChords[2].StartUnits, 80);
  EXPECT_EQ(SongChords[2].StartMs, 2500);
  EXPECT_EQ(SongChords[1].LengthMs, 999999);
  EXPECT_EQ(CountEventTable[1].TimeMs, 125);
  EXPECT_EQ(CountEventTable[0].GapMs, 125);
  EXPECT_EQ(CountEventTable[1].GapMs, 125);
  EXPECT_EQ(CountEventTable[2].GapMs, 77);  // the last entry keeps its gap
}

TEST_F(SongTables, SyllablesAndNamesFollowTheWrittenSpelling) {
  struct Case {
    int32_t pitch;
    bool flat;
    const char* syllable;
    const char* name;
  } cases[] = {{28, false, "Di", "C#"}, {28, true, "Ra", "Db"}, {30, false, "Ri", "D#"}, {30, true, "Me", "Eb"},
               {27, true, "Do", "C"},   {35, false, "Si", "G#"}, {37, true, "Te", "Bb"}, {-1, false, "Si", "G#"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(SolfegeSyllable(c.pitch, c.flat), c.syllable) << c.pitch;
    EXPECT_STREQ(PitchClassSymbol(c.pitch, c.flat), c.name) << c.pitch;
    // The name must parse back to the same pitch class. Adding 9 makes C class 0: pitch 28 gives
    // 37 % 12 = 1 and code 165, and pitch -1 gives 8 and code 200.
    EXPECT_EQ(ParseChordSymbol(PitchClassSymbol(c.pitch, c.flat)), 160 + 5 * (((c.pitch + 9) % 12 + 12) % 12));
  }
}

TEST_F(SongTables, IntervalNoteWrittenWithASharpGetsTheSharpSyllableAndName) {
  // C sharp written with a sharp must be "Di" and "C#"; with a flat "Ra" and "Db".
  for (bool flats : {false, true}) {
    // The first pass rewrites note 1 and its chord, so the second pass needs fresh tables.
    SetUp();
    PreferFlats = flats ? 1 : 0;
    // Note 1 is a rest in the fixture, and SetIntervalNote leaves rests alone, so it needs a note
    // letter first.
    SongNotes[1].Letter = 'C';
    SetIntervalNote(1, 1);  // C4 + 1 = C sharp
    ChordCount = NoteCount;
    SetChordSymbolFromNote(1);
    EXPECT_EQ(SongNotes[1].Pitch, 28);
    EXPECT_EQ(SongNotes[1].Syllable, flats ? "Ra" : "Di");
    EXPECT_EQ(SongChords[1].SymbolText, flats ? "Db" : "C#");
    EXPECT_EQ(SongChords[1].ChordCode, 165);
  }
  // The loop ends with flats preferred and TearDown does not reset that, so it is put back here
  // for later tests.
  PreferFlats = 0;
}
