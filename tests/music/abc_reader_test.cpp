/*
 * Runs short ABC tunes through the reader and checks the event tables it fills. A helper writes
 * the text to a temporary file, sets the global tessitura, calls the reader and hands back the
 * header values, while notes and counts stay in the shared tables AbcNoteEvents and
 * CountEventTable. The next reading goes into those same tables, so a test must look at its notes
 * before it reads again. Lengths are counted in units of 64 to a whole note. The death tests at
 * the end expect the reader to stop the program on input it refuses.
 */
#include "music/abc_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "music/lesson_tables.h"
#include "course/course_test_support.h"
#include "core/learner.h"
#include "support/helpers.h"

namespace {

struct NoteFile {
  int32_t count = 0;
  int32_t key = 0, beats = 4, unit = 4, tempo = 60, pickup = 0, track = 0;
  std::string title, composer, source;
};

// The reader takes the tessitura from a global and not as an argument, so it has to be set before
// the call. It goes back to 0 afterwards, so that a test calling the reader directly does not
// inherit it.
NoteFile ReadNotes(const std::string& text, int32_t tessitura = 0) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "ABC-Notes.txt", text);
  CurrentTessitura = tessitura;
  NoteFile r;
  ReadAbcFile(dir / "ABC-Notes.txt", AbcNoteEvents, kAbcEventCapacity, r.count, CountEventTable, kCountCapacity,
              r.track, r.key, r.beats, r.unit, r.tempo, r.pickup, r.title, r.composer, r.source);
  CurrentTessitura = 0;
  return r;
}

// For text that must be refused. Nothing is returned, because the reader is expected to end the
// process before this call comes back.
void ReadNotesAndStop(const std::string& text) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f.txt", text);
  NoteFile r;
  ReadAbcFile(dir / "f.txt", AbcNoteEvents, kAbcEventCapacity, r.count, CountEventTable, kCountCapacity, r.track,
              r.key, r.beats, r.unit, r.tempo, r.pickup, r.title, r.composer, r.source);
}

// Lengths of the first n notes of the latest reading. n must not exceed the count that reading
// returned, or entries the tune did not fill are compared too.
std::vector<int32_t> Lengths(int32_t n) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < n; ++i) v.push_back(AbcNoteEvents[i].LengthUnits);
  return v;
}

TEST(AbcReader, LengthsUnitsAndBrokenRhythm) {
  struct Case {
    const char* text;
    std::vector<int32_t> lengths;
  };
  // At L:1/8 a plain letter is 64 / 8 = 8 units, so C/ is 4, C// is 2 and C3/2 is 12. C>D
  // lengthens the first note to 8 * 3 / 2 = 12 and halves the second to 4; C<D does the reverse.
  const Case cases[] = {
      {"L:1/8\nC C2 C/ C// C3/2 C>D C<D\n", {8, 16, 4, 2, 12, 12, 4, 4, 12}},
      // A broken rhythm ending a body line goes no further than its line.
      {"L:1/8\nC D>\nE F\n", {8, 12, 8, 8}},
      {"L:1/8\nC D<\nE F\n", {8, 4, 8, 8}},
  };
  for (const Case& c : cases) {
    const NoteFile n = ReadNotes(c.text);
    ASSERT_EQ(n.count, static_cast<int32_t>(c.lengths.size())) << c.text;
    EXPECT_EQ(Lengths(n.count), c.lengths) << c.text;
  }
  NoteFile r = ReadNotes("C\n");
  EXPECT_EQ(AbcNoteEvents[0].LengthUnits, 64);  // no L: field: the unit is a whole note
}

// The largest values a lesson may use are read as written.
TEST(AbcReader, NumbersAtTheirLimits) {
  // C16 on a whole-note unit is 16 * 64 = 1024 units, the longest note accepted. In C8>D the first
  // note becomes 512 * 3 / 2 = 768 and D is halved to 32.
  NoteFile r = ReadNotes("L:1/1\nC16 C8>D\n");
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(Lengths(3), (std::vector<int32_t>{1024, 768, 32}));
  // 32 beats, tempo 20 and tempo 999 are the outermost accepted values; 33, 19 and 1000 are among
  // the refusals further down.
  r = ReadNotes("M:32/4\nQ:1/4=20\nC\n");
  EXPECT_EQ(r.beats, 32);
  EXPECT_EQ(r.tempo, 20);
  EXPECT_EQ(ReadNotes("Q:1/4=999\nC\n").tempo, 999);
}

// The tempo is kept in quarters a minute, and a bare number counts the L: unit. Without an L:
// field that unit is a whole note, so Q:120 gives 120 * 4 = 480, while Q:1/8=120 gives 120 * 4 / 8
// = 60. The numerator has no effect: 3/4=100 reads like 1/4=100.
TEST(AbcReader, TempoFieldForms) {
  struct Case {
    const char* text;
    int32_t tempo;
  } cases[] = {{"Q:120\nC\n", 480}, {"Q:1/8=120\nC\n", 60}, {"Q:1/4=100\nC\n", 100}, {"Q:3/4=100\nC\n", 100},
               {"L:1/4\nQ:90\nC\n", 90}, {"C\n", 60}};
  for (const Case& c : cases) EXPECT_EQ(ReadNotes(c.text).tempo, c.tempo) << c.text;
}

// A staff code rises by 10 for a letter and by 5 for a sharp, while Pitch counts semitones from 27
// at middle C. Bb is therefore 27 + 10 = 37 and Eb 27 + 3 = 30.
TEST(AbcReader, HeadersAndKeys) {
  NoteFile r = ReadNotes("T: A Title\nC:Someone\nS:Here\nM:3/8\nK:Bbm\nL:1/8\nB E\n");
  EXPECT_EQ(r.title, "A Title");
  EXPECT_EQ(r.composer, "Someone");
  EXPECT_EQ(r.source, "Here");
  EXPECT_EQ(r.key, 2);
  EXPECT_EQ(r.beats, 3);
  EXPECT_EQ(r.unit, 8);
  EXPECT_EQ(AbcNoteEvents[0].Pitch, 37);  // Bb
  EXPECT_EQ(AbcNoteEvents[1].Pitch, 30);  // Eb
  r = ReadNotes("K:G\nL:1/4\nF =F ^F _F\n");
  EXPECT_EQ(r.key, 6);
  EXPECT_EQ(AbcNoteEvents[0].StaffCode, 215);  // F#
  EXPECT_EQ(AbcNoteEvents[1].StaffCode, 210);  // F natural
  EXPECT_EQ(AbcNoteEvents[2].StaffCode, 220);  // the sharp adds to the key's: G
  EXPECT_EQ(AbcNoteEvents[3].StaffCode, 205);  // a flat F lowers by a whole step, the key raises by a half
  EXPECT_EQ(AbcNoteEvents[3].Pitch, 32);
  EXPECT_EQ(AbcNoteEvents[2].Mark, '^');
  // This key sharpens B and E, which have no black key above them, so their codes move on to the
  // next letter: 240 becomes 250 and 200 becomes 210.
  r = ReadNotes("K:C#\nL:1/4\nB E\n");
  EXPECT_EQ(AbcNoteEvents[0].StaffCode, 250);
  EXPECT_EQ(AbcNoteEvents[1].StaffCode, 210);
  // Every reading starts without key accidentals.
  r = ReadNotes("L:1/4\nF\n");
  EXPECT_EQ(AbcNoteEvents[0].StaffCode, 210);
}

// An octave is seven letters and so 70 in staff code: c is 180 + 70 = 250, and A,, is 230 - 2 * 70
// = 90. A rest is an event of its own, with the letter r.
TEST(AbcReader, StaffCodesLedgerLinesAndTessitura) {
  ReadNotes("L:1/4\nC D A B c a c' B, A,, z\n");
  const int32_t codes[] = {180, 190, 230, 240, 250, 300, 320, 170, 90, 90};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(AbcNoteEvents[i].WrittenStaffCode, codes[i]) << i;
  EXPECT_EQ(AbcNoteEvents[0].LedgerCount, 1);
  // For a note with one ledger line the ledger code is 20 below the note's own: 180 - 20 here and
  // 300 - 20 = 280 for the high a.
  EXPECT_EQ(AbcNoteEvents[0].LedgerStaffCode, 160);
  EXPECT_EQ(AbcNoteEvents[5].LedgerCount, 1);
  EXPECT_EQ(AbcNoteEvents[5].LedgerStaffCode, 280);
  EXPECT_EQ(AbcNoteEvents[6].LedgerCount, 2);
  EXPECT_EQ(AbcNoteEvents[7].LedgerCount, 0);
  EXPECT_EQ(AbcNoteEvents[9].Letter, 'r');
  EXPECT_EQ(AbcNoteEvents[2].Pitch, 36);
  EXPECT_EQ(AbcNoteEvents[0].Pitch, 27);

  ReadNotes("L:1/4\nB, C z\n", 3);
  EXPECT_EQ(AbcNoteEvents[0].WrittenStaffCode, 170);
  EXPECT_EQ(AbcNoteEvents[0].LedgerCount, 0);
  EXPECT_EQ(AbcNoteEvents[1].LedgerCount, 1);
  EXPECT_EQ(AbcNoteEvents[2].WrittenStaffCode, 220);  // a rest at or above middle C
  // Tessitura 2 puts notes an octave lower than written: c goes from 250 to 180, and C from 180 to
  // 110 with its pitch going from 27 to 15. Tessitura 3 above left the codes as written.
  ReadNotes("L:1/4\nc C z\n", 2);
  EXPECT_EQ(AbcNoteEvents[0].WrittenStaffCode, 180);
  EXPECT_EQ(AbcNoteEvents[1].WrittenStaffCode, 110);
  EXPECT_EQ(AbcNoteEvents[1].Pitch, 15);
  EXPECT_EQ(AbcNoteEvents[2].WrittenStaffCode, 100);
  // Tessitura 1 lowers by two octaves, 250 - 140 = 110.
  ReadNotes("L:1/4\nc\n", 1);
  EXPECT_EQ(AbcNoteEvents[0].WrittenStaffCode, 110);
}

// Three eighths share the time of two, so a triplet note lasts 16 / 3 units. The starts are
// compared as doubles because they fall between whole units. F then begins at 16, one quarter into
// the bar, which is beat 2.
TEST(AbcReader, TripletsStartsAndCountTrack) {
  NoteFile r = ReadNotes("L:1/8\n(3CDE F\n");
  ASSERT_EQ(r.count, 4);
  EXPECT_DOUBLE_EQ(AbcNoteEvents[0].StartUnits, 0);
  EXPECT_DOUBLE_EQ(AbcNoteEvents[1].StartUnits, 16.0 / 3);
  EXPECT_DOUBLE_EQ(AbcNoteEvents[2].StartUnits, 32.0 / 3);
  EXPECT_DOUBLE_EQ(AbcNoteEvents[3].StartUnits, 16);
  EXPECT_EQ(AbcNoteEvents[0].TupletKind, 1);
  EXPECT_EQ(AbcNoteEvents[1].TupletKind, 2);
  EXPECT_EQ(AbcNoteEvents[2].TupletKind, 3);
  EXPECT_EQ(CountEventTable[AbcNoteEvents[1].BeatIndex].CountChar, 't');
  EXPECT_EQ(CountEventTable[AbcNoteEvents[2].BeatIndex].CountChar, 'l');
  EXPECT_EQ(AbcNoteEvents[1].CountSyllable, 't');
  EXPECT_EQ(AbcNoteEvents[3].CountSyllable, '2');
  // Quarter notes in 4/4 count 1 e + a each beat.
  r = ReadNotes("M:4/4\nL:1/4\nC D E F | G\n");
  ASSERT_EQ(r.count, 5);
  // One count entry covers a sixteenth, 4 units, so a quarter takes four entries. Five notes and
  // the end entry give the 24 characters expected below.
  std::string chars;
  for (int32_t i = 0; i < r.track; ++i) chars.push_back(CountEventTable[i].CountChar);
  EXPECT_EQ(chars, "1e+a2e+a3e+a4e+a1e+a2e+a");  // the end entry counts a beat too
  // G starts after a full bar of 64 units, at entry 64 / 4 = 16, and the bar line is recorded on
  // that same entry.
  EXPECT_EQ(AbcNoteEvents[4].BeatIndex, 16);
  EXPECT_EQ(CountEventTable[16].HasBar, 1);
  EXPECT_EQ(CountEventTable[16].BarSpace, 307);
}

// The pickup is the part missing from the first bar, not the part played: a 3/4 bar has 48 units,
// C fills 16, and 32 remain. Counting therefore starts on beat 3, and the note after the bar line
// falls on 1.
TEST(AbcReader, PickupOfAnIncompleteFirstBar) {
  NoteFile r = ReadNotes("M:3/4\nL:1/4\nC | D E F |\n");
  EXPECT_EQ(r.pickup, 32);
  EXPECT_EQ(CountEventTable[0].CountChar, '3');
  EXPECT_EQ(CountEventTable[AbcNoteEvents[1].BeatIndex].CountChar, '1');
  EXPECT_EQ(ReadNotes("M:3/4\nL:1/4\nC D E | F\n").pickup, 0);
  // A short tune that never reaches a bar line has no pickup.
  EXPECT_EQ(ReadNotes("M:3/4\nL:1/4\nC D\n").pickup, 0);
}

// A '-' ties two notes of one pitch but becomes a slur between different pitches, which is why C-D
// leaves both tie states at 0. State 1 opens a link, 3 closes it, and 2 marks a slurred note in
// between.
TEST(AbcReader, TiesSlursAndBeams) {
  ReadNotes("L:1/8\nC-C C-D\n");
  EXPECT_EQ(AbcNoteEvents[0].TieState, 1);
  EXPECT_EQ(AbcNoteEvents[1].TieState, 3);
  EXPECT_EQ(AbcNoteEvents[2].SlurState, 1);
  EXPECT_EQ(AbcNoteEvents[2].TieState, 0);
  EXPECT_EQ(AbcNoteEvents[3].SlurState, 3);
  EXPECT_EQ(AbcNoteEvents[3].TieState, 0);
  // A link holds the event indexes of its first and last note. Ties fill it as slurs do.
  EXPECT_EQ(AbcNoteEvents[1].SlurLinks[0][0], 0);
  EXPECT_EQ(AbcNoteEvents[1].SlurLinks[0][1], 1);

  // A tie at a line's end goes on into the next line: the C there starts no note.
  for (const char* text : {"L:1/8\nD C-\nC E\n", "L:1/8\r\nD C-\r\n%\r\nC E\r\n"}) {
    SCOPED_TRACE(text);
    // The second text must give the same events although it has CR LF line ends and a comment line
    // between the tied notes.
    ReadNotes(text);
    EXPECT_EQ(AbcNoteEvents[1].TieState, 1);
    EXPECT_EQ(AbcNoteEvents[2].TieState, 3);
    EXPECT_FALSE(CountEventTable[AbcNoteEvents[2].BeatIndex].NoteStarts);
    EXPECT_TRUE(CountEventTable[AbcNoteEvents[3].BeatIndex].NoteStarts);
  }

  ReadNotes("L:1/8\n(CDE) F\n");
  EXPECT_EQ(AbcNoteEvents[0].SlurState, 1);
  EXPECT_EQ(AbcNoteEvents[1].SlurState, 2);
  EXPECT_EQ(AbcNoteEvents[2].SlurState, 3);
  EXPECT_EQ(AbcNoteEvents[3].SlurState, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AbcNoteEvents[i].SlurLinks[0][1], 2);

  // Eighths beam in groups broken by blanks and long notes.
  ReadNotes("L:1/8\nCDEG c2 AB\n");
  // In the first group 1 opens, 3 continues and 7 marks the note before the blank. c2 is a quarter
  // and gets 0, which also splits the beam. The pair at the end of the line finishes on 3.
  const int32_t kinds[] = {1, 3, 3, 7, 0, 1, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(AbcNoteEvents[i].BeamGroup[0], kinds[i]) << i;
  EXPECT_EQ(AbcNoteEvents[2].BeamGroup[1], 0);
  // Slots 1 and 2 of a beam group are the event indexes of its first and last note.
  EXPECT_EQ(AbcNoteEvents[2].BeamGroup[2], 3);
  EXPECT_EQ(AbcNoteEvents[2].BeamGroup[3], 3);  // G is the highest
}

// A bar sign is stored on the note that follows it, so E carries the double bar, G and A the
// repeat signs, and B the sign ||:.
TEST(AbcReader, BarLinesChordSymbolsAndLyrics) {
  ReadNotes("L:1/4\n\"C\"C \"Am7\"D || E \"Xyz\"F |: G :| A ||: B\nw: do re* mi-fa_ so\n");
  EXPECT_EQ(AbcNoteEvents[0].SymbolText, "C");
  EXPECT_EQ(AbcNoteEvents[0].ChordCode, 160);
  EXPECT_EQ(AbcNoteEvents[1].ChordCode, 209);
  EXPECT_EQ(AbcNoteEvents[3].SymbolText, "Xyz");
  // Text that is no known chord is still kept for display, with code 0.
  EXPECT_EQ(AbcNoteEvents[3].ChordCode, 0);
  EXPECT_EQ(AbcNoteEvents[2].ItemKind, 2);
  EXPECT_EQ(AbcNoteEvents[4].ItemKind, 3);
  EXPECT_EQ(AbcNoteEvents[5].ItemKind, 9);
  EXPECT_EQ(AbcNoteEvents[6].ItemKind, 5);
  EXPECT_EQ(AbcNoteEvents[6].BarSpace, 614);  // a double bar extended by a colon
  // The position adds up the bar spaces so far: 307 for each of the three earlier signs and 614
  // for the one before B.
  EXPECT_EQ(AbcNoteEvents[6].ScoreX, 307 * 5);
  EXPECT_EQ(AbcNoteEvents[0].Syllable, "do");
  EXPECT_EQ(AbcNoteEvents[1].Syllable, "re");
  EXPECT_EQ(AbcNoteEvents[2].Syllable, " ");  // '*' holds a note without a syllable
  EXPECT_EQ(AbcNoteEvents[3].Syllable, "mi-");
  EXPECT_EQ(AbcNoteEvents[4].Syllable, "fa");
  EXPECT_EQ(AbcNoteEvents[5].Syllable, "_");
  EXPECT_EQ(AbcNoteEvents[6].Syllable, "so");
}

// The music line has two notes, so a and b use them up and c lands on event 2, which is E of the
// next music line. Reading E does not clear it.
TEST(AbcReader, LyricsBeyondTheLineWriteIntoLaterEvents) {
  ReadNotes("L:1/4\nC D\nw: a b c\nE F\n");
  EXPECT_EQ(AbcNoteEvents[2].Syllable, "c");
}

TEST(AbcReader, LineEndsAndContinuations) {
  NoteFile r = ReadNotes("L:1/4\r\nC D\\\r\nE\r\n%comment\r\nF\r\n");
  EXPECT_EQ(r.count, 4);
  // A continued last line counts even when the file ends without a line break.
  r = ReadNotes("L:1/4\nC D\\\nE");
  EXPECT_EQ(r.count, 3);
}

// A chord file is read beside the note file, so its M:, Q: and K: fields must not change the
// lesson's settings. The globals are first given values that differ from the file's, which makes a
// leak visible.
TEST(AbcReader, ChordFileKeepsItsHeadersToItself) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "c.txt", "M:3/8\nQ:1/4=200\nK:D\nL:1/4\n\"D\"z2 \"G\"F\n");
  MeterBeats = 4;
  MeterUnit = 4;
  CurrentKey = 5;
  LessonOptionsCells.Tempo = 77;
  int32_t count = 0;
  ReadAbcChordFile(dir / "c.txt", AbcChordEvents, kAbcEventCapacity, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(MeterBeats, 4);
  EXPECT_EQ(MeterUnit, 4);
  EXPECT_EQ(CurrentKey, 5);
  EXPECT_EQ(LessonOptionsCells.Tempo, 77);
  EXPECT_EQ(ReadingChordFile, 0);
  EXPECT_EQ(AbcChordEvents[1].StaffCode, 215);  // its own key acts inside it
  EXPECT_EQ(AbcChordEvents[0].LengthUnits, 32);
}

// Each text breaks one rule and must end with that rule's own stop code. Several check that a
// large number is caught before it overflows: 999999999 * 64 does not fit 32 bits, even where a
// following /2 would halve the length.
TEST(AbcReaderDeath, Refusals) {
  struct Case {
    const char* text;
    int32_t stop;
  } cases[] = {
      {"L:1/4\n. C\n", kStopAbcStyleTwice},  // a style mark left without a note
      {"", kStopAbcEmpty},
      {"T:only a title\n", kStopAbcEmpty},
      {"L:1/0\nC\n", kStopAbcUnitLength},
      {"L:1/3\nC\n", kStopAbcUnitLength},
      {"L:1/4\nC/0\n", kStopAbcNoteLength},
      {"Q:1/0=120\nC\n", kStopAbcTempo},
      {"Q:1/4=0\nC\n", kStopAbcTempo},
      {"M:3/0\nC\n", kStopAbcMeter},
      {"M:3/32\nC\n", kStopAbcMeter},
      {"M:6/64\nC\n", kStopAbcMeter},
      {"M:0/4\nC\n", kStopAbcMeter},
      {"L:1/4\nC12345678901\n", kStopAbcNumber},
      // Numbers of up to nine digits beyond what a lesson can use.
      {"L:1/1\nC17\n", kStopAbcLongNote},
      {"L:1/64\nC1025\n", kStopAbcLongNote},
      {"L:1/1\nC999999999\n", kStopAbcLongNote},
      {"L:1/1\nC999999999>D\n", kStopAbcLongNote},
      {"L:1/1\nC999999999/2\n", kStopAbcLongNote},
      {"M:33/4\nC\n", kStopAbcMeter},
      {"M:999999999/4\nC\n", kStopAbcMeter},
      {"Q:1/4=19\nC\n", kStopAbcTempo},
      {"Q:1/4=1000\nC\n", kStopAbcTempo},
      {"Q:999999999\nC\n", kStopAbcTempo},
      {"Q:1/999999999=999999999\nC\n", kStopAbcTempo},
      {"Q:1/1=999999999\nC\n", kStopAbcTempo},
  };
  for (const Case& c : cases) EXPECT_STOP(c.stop, ReadNotesAndStop(c.text));
}

TEST(AbcReaderDeath, BoundsOfLinesAndTables) {
  EXPECT_STOP(kStopAbcLineTooLong, ReadNotesAndStop("L:1/4\n" + std::string(1200, 'C') + "\n"));
  std::string many = "L:1/4\n";
  // Lines of 90 notes stay short enough to be read, so the 5400 events reach the event limit and
  // not the line limit tested above.
  for (int i = 0; i < 60; ++i) many += std::string(90, 'C') + "\n";
  EXPECT_STOP(kStopAbcTooManyEvents, ReadNotesAndStop(many));
  // 5000 whole notes would need 80,000 count entries.
  std::string whole = "L:1/1\n";
  // 50 * 100 notes of 64 units make 320,000 units, or 80,000 entries of 4 units. The count track
  // must fill up before the event table does.
  for (int i = 0; i < 50; ++i) whole += std::string(100, 'C') + "\n";
  EXPECT_STOP(kStopAbcCountTrackFull, ReadNotesAndStop(whole));
  EXPECT_STOP(kStopAbcOpen, {
    NoteFile r;
    ReadAbcFile("/nonexistent/ABC-Notes.txt", AbcNoteEvents, kAbcEventCapacity, r.count, CountEventTable,
                kCountCapacity, r.track, r.key, r.beats, r.unit, r.tempo, r.pickup, r.title, r.composer, r.source);
  });
}

}  // namespace
