// The song score's placement rules, read from what each piece works out to
// draw: beams and their stems, bar lines, accidentals and style marks, slurs,
// chord accents, the note row, texts, the count curve, the pitch curve and
// loudness bars, and the on-beat hints.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gui/text_colours.h"
#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/generator.h"
#include "core/timer.h"
#include "singing/block_analysis.h"
#include "singing/count_curve.h"
#include "singing/replay_judging.h"
#include "singing/song_player.h"
#include "singing/song_score.h"
#include "singing/song_score_pieces.h"
#include "singing/take_cells.h"

namespace {

// One pixel per ms from x 150: a note due at t ms stands at x 150 + t.
struct SongScoreRules : ::testing::Test {
  void SetUp() override {
    for (int i = 0; i < 40; ++i) SongNotes[i] = SongEvent{}, SongChords[i] = SongEvent{};
    NoteCount = ChordCount = 0;
    PixelsPerMs = 1.0f;
    VisibleSpanMs = 2000;
    ScoreStartX = 150;
    ScoreScrollOrigin = ScoreViewTime = SongStartTime = 0;
    SongNoteIndex = 0;
    SongBlockCounter = -1;
    SongTimeMs = 0;
    CountEventCount = 0;
    CountCurvePointCount = 0;
    LessonOptionsCells.CountingHints = 1;
    LessonOptionsCells.OnBeatHints = 1;
    LessonOptionsCells.BeatAccuracy = 12;
    AudioClock = 0;
  }
  static SongEvent& Note(int i, int startMs, int staffCode, char letter = 'c') {
    SongEvent& e = SongNotes[i];
    e.StartMs = startMs;
    e.StaffCode = e.WrittenStaffCode = staffCode;
    e.Letter = letter;
    e.LengthUnits = 16;
    if (i + 1 > NoteCount) NoteCount = i + 1;
    return e;
  }
  static void Beam(int i, int kind, int first, int last, int highest, int length = 8) {
    SongNotes[i].BeamGroup[0] = kind;
    SongNotes[i].BeamGroup[1] = first;
    SongNotes[i].BeamGroup[2] = last;
    SongNotes[i].BeamGroup[3] = highest;
    SongNotes[i].LengthUnits = length;
  }
};

// ---- beams ------------------------------------------------------------------

TEST_F(SongScoreRules, BeamStretchByKind) {
  struct Case {
    int kind, nextLength;
    double x1, x2;
    bool second;
    double x1b, x2b;
  };
  // xi 100, xn 200.
  const Case cases[] = {
      {1, 8, 100, 184, false, 0, 0},   {1, 4, 100, 192, false, 0, 0},   {2, 8, 100, 192, true, 100, 192},
      {3, 8, 84, 184, false, 0, 0},    {3, 4, 84, 192, false, 0, 0},    {4, 8, 92, 184, true, 92, 100},
      {5, 4, 92, 192, true, 92, 192},  {6, 8, 92, 184, true, 100, 184}, {7, 8, 84, 100, false, 0, 0},
      {8, 8, 92, 100, true, 92, 100},
  };
  for (const Case& c : cases) {
    BeamStretch s;
    ASSERT_TRUE(BeamStretchFor(c.kind, 100, 200, c.nextLength, s)) << c.kind;
    EXPECT_EQ(s.X1, c.x1) << "kind " << c.kind << " next " << c.nextLength;
    EXPECT_EQ(s.X2, c.x2) << "kind " << c.kind << " next " << c.nextLength;
    EXPECT_EQ(s.Second, c.second) << c.kind;
    if (c.second) {
      EXPECT_EQ(s.X1b, c.x1b) << c.kind;
      EXPECT_EQ(s.X2b, c.x2b) << c.kind;
    }
  }
  BeamStretch s;
  EXPECT_FALSE(BeamStretchFor(0, 100, 200, 8, s));
  EXPECT_FALSE(BeamStretchFor(9, 100, 200, 8, s));
}

TEST_F(SongScoreRules, FourNoteGroupLiesOnOneLineThroughItsHighestNote) {
  // Eighths at x 150, 250, 350, 450 on staff codes 200, 220, 240, 210; a quarter follows.
  const int codes[] = {200, 220, 240, 210};
  const int kinds[] = {1, 3, 3, 7};
  for (int i = 0; i < 4; ++i) {
    Note(i, 100 * i, codes[i]);
    Beam(i, kinds[i], 0, 3, 2);
  }
  Note(4, 400, 200);
  SongNoteIndex = 0;
  const std::vector<BeamPiece> pieces = BuildBeamedNotes(0, false);
  ASSERT_EQ(pieces.size(), 4u);
  auto line = [](double x) { return 540 + (x - 350) * (10.0 / 300); };
  const double x1[] = {150, 234, 334, 434}, x2[] = {234, 334, 434, 450};
  const bool stem[] = {true, true, false, true};
  for (int i = 0; i < 4; ++i) {
    const BeamPiece& p = pieces[i];
    EXPECT_EQ(p.X1, x1[i]) << i;
    EXPECT_EQ(p.X2, x2[i]) << i;
    EXPECT_NEAR(p.Y1, line(x1[i]), 1e-9) << i;
    EXPECT_NEAR(p.Y2, line(x2[i]), 1e-9) << i;
    EXPECT_EQ(p.Stem, stem[i]) << "the highest note gets no stem: " << i;
    EXPECT_EQ(p.Colour, 2) << "nothing played yet";
  }
  EXPECT_NEAR(line(350), 540, 1e-9);
  // Stems hang from the beam: first note at y1, inner notes at the middle, last at y2.
  EXPECT_EQ(pieces[0].StemX, 148);
  EXPECT_NEAR(pieces[0].StemY, pieces[0].Y1 - 32, 1e-9);
  EXPECT_NEAR(pieces[1].StemY, (pieces[1].Y1 + pieces[1].Y2) / 2 - 32, 1e-9);
  EXPECT_NEAR(pieces[3].StemY, pieces[3].Y2 - 32, 1e-9);
}

TEST_F(SongScoreRules, TwoNoteGroupsAndGroupsWithoutWidth) {
  // Two eighths: a stretch each, no stems.
  Note(0, 0, 200), Beam(0, 1, 0, 1, 1);
  Note(1, 100, 220), Beam(1, 7, 0, 1, 1);
  // Two sixteenths planned at the same time: the slope's divisor becomes 1.
  Note(2, 500, 200), Beam(2, 2, 2, 3, 2, 4);
  Note(3, 500, 190), Beam(3, 8, 2, 3, 2, 4);
  Note(4, 600, 200);
  const std::vector<BeamPiece> pieces = BuildBeamedNotes(0, false);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_FALSE(pieces[0].Stem);
  EXPECT_FALSE(pieces[1].Stem);
  EXPECT_EQ(pieces[0].X2, 250 - 16);
  // Note 3's stretch from 642 to 650 on the line through note 2 (650, 500) with slope -10.
  EXPECT_TRUE(pieces[3].Second);
  EXPECT_NEAR(pieces[3].Y1, 500 + (642 - 650) * -10.0, 1e-9);
  EXPECT_NEAR(pieces[3].Y2, 500, 1e-9);
  EXPECT_FALSE(pieces[2].Stem);
  EXPECT_FALSE(pieces[3].Stem);
}

TEST_F(SongScoreRules, BeamsColourAndPlaceSungCurrentAndComingNotes) {
  for (int i = 0; i < 3; ++i) Note(i, 100 * i, 200), Beam(i, i == 0 ? 1 : i == 2 ? 7 : 3, 0, 2, 2);
  Note(3, 300, 200);
  SongNotes[0].PlayedAt = 40;  // sung early: drawn where it was sung
  SongNotes[1].PlayedAt = 130;
  SongNoteIndex = 1;
  std::vector<BeamPiece> full = BuildBeamedNotes(2, false);
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[0].Colour, 0);
  EXPECT_EQ(full[1].Colour, 1);
  EXPECT_EQ(full[2].Colour, 2);
  EXPECT_EQ(full[0].X1, 190) << "the past note by its PlayedAt";
  EXPECT_EQ(full[1].X1, 250 - 16) << "the current note by its planned time";
  EXPECT_EQ(full[1].StemVariant, 1);
  for (const BeamPiece& p : BuildBeamedNotes(2, true)) EXPECT_EQ(p.Colour, 2) << "compact: all coming";
  // A note sung before the view's left edge is left out; one not yet played
  // is drawn while its planned time lies before the right edge.
  ScoreViewTime = 50;
  EXPECT_EQ(BuildBeamedNotes(2, false).size(), 2u);
  ScoreViewTime = 0;
  VisibleSpanMs = 200;
  EXPECT_EQ(BuildBeamedNotes(2, false).size(), 2u) << "the note due at 200 is beyond the view";
}

TEST_F(SongScoreRules, TupletMarkOnlyOverInnerNotes) {
  for (int i = 0; i < 3; ++i) Note(i, 100 * i, 200).TupletKind = i + 1;
  Note(3, 300, 200);
  const std::vector<BeamPiece> pieces = BuildBeamedNotes(0, false);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].Index, 1);
  EXPECT_EQ(pieces[0].TupletX, 250 + 20);
  EXPECT_EQ(pieces[0].TupletY, 200 + 340);
}

// ---- bar lines, accidentals, style marks, slurs, chord accents ------------

TEST_F(SongScoreRules, BarLinesPastCurrentComing) {
  Note(0, 0, 200).ItemKind = 1;
  Note(1, 100, 200).ItemKind = 0;
  Note(2, 200, 200).ItemKind = 2;
  Note(3, 300, 200).ItemKind = 1;
  SongNotes[4].StartMs = 400;  // the entry after the last note carries the final bar line
  SongNotes[4].ItemKind = 2;
  // Before the song starts note 0 is current, at its planned place.
  std::vector<BarLine> bars = BuildBarLines(0);
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_EQ(bars[0].X, 150);
  EXPECT_EQ(bars[0].Colour, 1);
  EXPECT_TRUE(bars[1].Double);
  EXPECT_EQ(bars[3].X, 550);
  EXPECT_EQ(bars[3].Colour, 2);
  // Later: notes 0 and 1 sung, note 2 current and not yet played.
  SongNotes[0].PlayedAt = 10;
  SongNotes[1].PlayedAt = 120;
  bars = BuildBarLines(3);
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_EQ(bars[0].X, 160);
  EXPECT_EQ(bars[0].Colour, 0);
  EXPECT_EQ(bars[1].X, 350);
  EXPECT_EQ(bars[1].Colour, 1);
  // The walk of coming bar lines stops at the first note beyond the view.
  VisibleSpanMs = 300;
  EXPECT_EQ(BuildBarLines(3).size(), 2u);
}

TEST_F(SongScoreRules, AccidentalsAndStyleMarksByVariantAndHiding) {
  Note(0, 0, 200).Mark = '^';
  Note(1, 100, 210).Mark = '_';
  Note(2, 200, 220).Mark = '=';
  Note(3, 300, 230).Mark = '^';
  SongNotes[0].ChordStyle = 'L';
  SongNotes[2].ChordStyle = 'T';
  SongNotes[3].ChordStyle = '.';
  SongNotes[0].PlayedAt = 5;
  SongNotes[0].Hidden = 1;  // a hidden note shows its marks once sung
  SongNotes[1].PlayedAt = 110;
  SongNotes[3].Hidden = 1;
  // Note 1 current and played; 2 coming; 3 coming and hidden.
  std::vector<MarkPicture> acc = BuildAccidentals(2, false);
  ASSERT_EQ(acc.size(), 3u);
  EXPECT_EQ(acc[0].Picture, 2) << "past sharp, variant 2";
  EXPECT_EQ(acc[0].X, 155 - 7);
  EXPECT_EQ(acc[0].Y, 200 + 300 - 5);
  EXPECT_EQ(acc[1].Picture, 4) << "current flat, played: variant 1";
  EXPECT_EQ(acc[1].X, 260 - 7);
  EXPECT_EQ(acc[2].Picture, 6) << "coming natural, variant 0";
  for (const MarkPicture& m : BuildAccidentals(2, true)) EXPECT_EQ(m.Picture % 3, 0);
  std::vector<MarkPicture> marks = BuildNoteMarks(2, false);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].Picture, 9 + 2) << "'L' sung";
  EXPECT_EQ(marks[0].X, 155);
  EXPECT_EQ(marks[0].Y, 200 + 360);
  EXPECT_EQ(marks[1].Picture, 12) << "'T' to come";
  // The right edge limits coming marks in the full layout only.
  VisibleSpanMs = 200;
  EXPECT_EQ(BuildAccidentals(2, false).size(), 2u);
  EXPECT_EQ(BuildAccidentals(2, true).size(), 3u);
}

TEST_F(SongScoreRules, SlurVariantAndPlace) {
  for (int i = 0; i < 5; ++i) Note(i, 100 * i, 200 + 10 * i);
  SongNotes[1].SlurState = 1;
  SongNotes[1].SlurLinks[0][0] = 1;
  SongNotes[1].SlurLinks[0][1] = 3;
  std::vector<SlurDraw> slurs = BuildSlurs(0, false);
  ASSERT_EQ(slurs.size(), 1u);
  EXPECT_EQ(slurs[0].XA, 250);
  EXPECT_EQ(slurs[0].XB, 450);
  EXPECT_EQ(slurs[0].SA, 210);
  EXPECT_EQ(slurs[0].SB, 230);
  EXPECT_EQ(slurs[0].Variant, 0);
  // Its first note not yet judged: variant 0 even when the caller has passed its last note.
  SongNoteIndex = 0;
  for (int i = 0; i < 4; ++i) SongNotes[i].PlayedAt = 100 * i;
  EXPECT_EQ(BuildSlurs(5, false)[0].Variant, 0);
  SongNoteIndex = 2;
  EXPECT_EQ(BuildSlurs(4, false)[0].Variant, 1);
  SongNoteIndex = 4;
  EXPECT_EQ(BuildSlurs(5, false)[0].Variant, 2);
  EXPECT_EQ(BuildSlurs(5, true)[0].Variant, 0);
}

TEST_F(SongScoreRules, ChordAccentsOnlyForStyledChords) {
  for (int i = 0; i < 3; ++i) {
    SongChords[i].StartMs = 500 * i;
    SongChords[i].ChordStyle = i == 1 ? ' ' : 'L';
  }
  ChordCount = 3;
  SongChords[0].PlayedAt = 20;
  const std::vector<ScoreText> accents = BuildChordAccents(1);
  ASSERT_EQ(accents.size(), 2u);
  EXPECT_EQ(accents[0].X, 150 + 20 + 10);
  EXPECT_EQ(accents[0].Y, 590);
  EXPECT_EQ(accents[0].Colour, (ScoreColour{0, 136 / 255.0f, 0}));
  EXPECT_EQ(accents[1].Colour, (ScoreColour{0, 0, 0}));
}

// ---- note row and bands -------------------------------------------------------

TEST_F(SongScoreRules, NoteRowWalk) {
  for (int i = 0; i < 5; ++i) Note(i, 300 * i, 200);
  SongNotes[0].PlayedAt = 99;   // before the view
  SongNotes[1].PlayedAt = 100;  // exactly at the view's left edge
  SongNotes[1].Hidden = 1;      // sung: drawn normally
  SongNotes[2].PlayedAt = 650;
  SongNotes[3].Hidden = 1;
  ScoreViewTime = 100;
  VisibleSpanMs = 1100;  // the note due at 1200 lies beyond
  SongNoteIndex = 2;
  const std::vector<ScoreNoteDraw> row = BuildSongNoteRow(false);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].Index, 1);
  EXPECT_EQ(row[0].Variant, 2);
  EXPECT_FALSE(row[0].Cover);
  EXPECT_EQ(row[1].Index, 2);
  EXPECT_EQ(row[1].Variant, 1);
  EXPECT_EQ(row[1].X, 150 + 650 - 0);
  EXPECT_EQ(row[2].Index, 3);
  EXPECT_TRUE(row[2].Cover);
  // A hold moves the notes to come but not the sung ones.
  SongStartTime = 200;
  EXPECT_EQ(BuildSongNoteRow(false)[2].X, 150 + 900 + 200);
  EXPECT_EQ(BuildSongNoteRow(false)[0].X, 250);
  for (const ScoreNoteDraw& d : BuildSongNoteRow(true)) EXPECT_EQ(d.Variant, 0);
  SongNoteIndex = NoteCount;
  EXPECT_EQ(BuildSongNoteRow(false).size(), 2u) << "no current note and nothing after";
}

TEST_F(SongScoreRules, ExercisePartBands) {
  Note(0, 0, 200);
  Note(1, 1000, 200).LengthMs = 400;
  SongNotes[1].ScoreX = 30;
  int32_t before = 0, after = 0;
  CurrentPartFirst = -1;
  EXPECT_FALSE(ExercisePartBandEdges(before, after));
  CurrentPartFirst = 0;
  CurrentPartLast = 1;
  PixelsPerMs = 0.5f;
  ASSERT_TRUE(ExercisePartBandEdges(before, after));
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 715) << "(1000 + 400 + 30) * 0.5";
  CurrentPartFirst = CurrentPartLast = -1;
}

TEST_F(SongScoreRules, CursorTakesTheLayoutShiftOfTheNoteBeforeTheIndex) {
  Note(0, 0, 200).ScoreX = 40;
  Note(1, 500, 200).ScoreX = 70;
  EXPECT_EQ(SongScoreCursorX(300, 0), 150 + 300 + 40);
  EXPECT_EQ(SongScoreCursorX(300, -3), 150 + 300 + 40);
  EXPECT_EQ(SongScoreCursorX(300, 2), 150 + 300 + 70);
}

// ---- texts and count curve -----------------------------------------------------

TEST_F(SongScoreRules, SyllablesByPlaceWithDescendingUnderlined) {
  const char* words[] = {"do", "re", "", "fa"};
  for (int i = 0; i < 4; ++i) Note(i, 100 * i, 200).Syllable = words[i];
  SongNotes[0].PlayedAt = 10;
  SongNotes[1].PlayedAt = 120;
  SongNotes[3].Descending = 1;
  std::vector<ScoreText> texts = BuildSongSyllables(2, false);
  ASSERT_EQ(texts.size(), 3u) << "an empty syllable draws nothing";
  EXPECT_EQ(texts[0].X, 150 + 10 + 10);
  EXPECT_EQ(texts[0].Y, 295);
  EXPECT_EQ(texts[0].Colour, (ScoreColour{0, 0, 1}));
  EXPECT_EQ(texts[1].Colour, (ScoreColour{kTextGreen.r, kTextGreen.g, kTextGreen.b}));
  EXPECT_EQ(texts[2].Colour, (ScoreColour{0, 0, 0}));
  EXPECT_EQ(texts[2].Underline, 2);
  EXPECT_EQ(texts[0].Underline, 0);
  for (const ScoreText& t : BuildSongSyllables(2, true)) EXPECT_EQ(t.Colour, (ScoreColour{0, 0, 0}));
  // Before any note started, note 0 is still to come, at its due time.
  SongNotes[0].PlayedAt = SongNotes[1].PlayedAt = -1;
  texts = BuildSongSyllables(0, false);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].X, 160);
  EXPECT_EQ(texts[0].Colour, (ScoreColour{0, 0, 0}));
}

TEST_F(SongScoreRules, ChordSymbolsSkipEmptyText) {
  const char* symbols[] = {"C", "", "G7"};
  for (int i = 0; i < 3; ++i) SongChords[i].StartMs = 400 * i, SongChords[i].SymbolText = symbols[i];
  ChordCount = 3;
  const std::vector<ScoreText> texts = BuildChordSymbols(0);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].Text, "G7");
  EXPECT_EQ(texts[1].Y, 580);
}

TEST_F(SongScoreRules, CountSyllablesShownOnBeatsAndNoteStarts) {
  // Counts 1 & 2 &, eighths apart: a note (sung) starts on "1" and on the second "&", a rest on "2".
  Note(0, 0, 200);
  Note(1, 500, 200, 'r');
  Note(2, 750, 200);
  SongNotes[3].BeatIndex = 4;
  NoteCount = 3;
  struct C {
    int kind;
    char ch;
    int note, starts, time;
  };
  const C counts[] = {{1, '1', 0, 1, 0}, {2, '&', 0, 0, 250}, {1, '2', 1, 1, 500}, {2, '&', 2, 1, 750}};
  for (int k = 0; k < 4; ++k) {
    CountEvent& ce = CountEventTable[k];
    ce = CountEvent{};
    ce.CountKind = counts[k].kind, ce.CountChar = counts[k].ch, ce.NoteIndex = counts[k].note;
    ce.NoteStarts = counts[k].starts, ce.TimeMs = counts[k].time;
  }
  CountEventCount = 4;
  CountEventTable[0].PlayedAt = 0;
  AudioClock = 100;
  std::vector<ScoreText> texts = BuildCountSyllables();
  ASSERT_EQ(texts.size(), 3u) << "the '&' without a note start is not shown";
  EXPECT_EQ(texts[0].Text, "1");
  EXPECT_EQ(texts[0].Colour, (ScoreColour{0.1f, 0.1f, 1}));
  EXPECT_EQ(texts[0].Y, 282);
  EXPECT_EQ(texts[1].Text, "2");
  EXPECT_EQ(texts[1].Colour, (ScoreColour{0.4f, 0.4f, 0.2f})) << "a rest starts on it";
  EXPECT_EQ(texts[2].Colour, (ScoreColour{0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(texts[2].X, 150 + 10 + 750);
  LessonOptionsCells.CountingHints = 0;
  EXPECT_TRUE(BuildCountSyllables().empty());
}

TEST_F(SongScoreRules, CountCurveStripsAndBeatLines) {
  CountCurvePointCount = 1;
  CountCurveX[0] = 0, CountCurveY[0] = 30, CountCurveBreak[0] = 0;
  EXPECT_TRUE(BuildCountCurveDrawing().Strips.empty()) << "one point draws nothing";
  CountCurvePointCount = 2;
  CountCurveX[1] = 500, CountCurveY[1] = 0, CountCurveBreak[1] = 0;
  CountCurveDrawing d = BuildCountCurveDrawing();
  ASSERT_EQ(d.Strips.size(), 1u);
  EXPECT_EQ(d.Strips[0].size(), 2u);
  EXPECT_EQ(d.Strips[0][0], (std::pair<double, double>{153, 680}));
  EXPECT_EQ(d.BeatLines, (std::vector<double>{153}));
  // A beat moved over a layout gap: the copy after the break carries the beat line.
  CountCurvePointCount = 4;
  CountCurveX[1] = 400, CountCurveY[1] = 30, CountCurveBreak[1] = 0;
  CountCurveX[2] = 450, CountCurveY[2] = 30, CountCurveBreak[2] = 1;
  CountCurveX[3] = 700, CountCurveY[3] = 0, CountCurveBreak[3] = 0;
  d = BuildCountCurveDrawing();
  ASSERT_EQ(d.Strips.size(), 2u);
  EXPECT_EQ(d.Strips[1].front().first, 603);
  EXPECT_EQ(d.BeatLines, (std::vector<double>{153, 603}));
}

// ---- pitch curve and loudness graph ---------------------------------------------

TEST_F(SongScoreRules, PitchCurveBreaksOnGapsAndWideLeapsAndSplitsOnsets) {
  for (int b = 0; b < 6; ++b) {
    BlockTimeMs[b] = 100 * (b + 1);
    BlockScoreX[b] = 0;
    BlockLevel[b] = 5;
    OnsetTime[b] = 0;
    ReplayPitchHit[b] = 2;
    ReplayOnsetPitchHit[b] = 0;
  }
  const float pos[] = {100, 110, 0, 120, 182, 180};  // a gap, then a leap of 62, then a step
  for (int b = 0; b < 6; ++b) BlockStaffPosition[b] = pos[b];
  SongBlockCounter = 5;
  SongTimeMs = 600;
  std::vector<PitchGraphMark> marks = BuildScorePitchCurve();
  ASSERT_EQ(marks.size(), 5u);
  const bool segment[] = {false, true, false, false, true};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(marks[n].Segment, segment[n]) << n;
  EXPECT_EQ(marks[1].Xq, 250);
  EXPECT_EQ(marks[1].X, 350);
  // A note starts inside block 1 at 230 ms; the new note is shifted by 20 from block 2 on.
  OnsetTime[1] = 230;
  OnsetStaffPosition[1] = 140;
  ReplayOnsetPitchHit[1] = 3;
  BlockScoreX[2] = 20;
  marks = BuildScorePitchCurve();
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(marks[1].X, 150 + 230) << "the old note up to the onset";
  EXPECT_EQ(marks[1].P, 110);
  EXPECT_EQ(marks[2].Xq, 150 + 230 + 20);
  EXPECT_EQ(marks[2].X, 150 + 200 + 20);
  EXPECT_EQ(marks[2].P, 140);
  EXPECT_EQ(marks[2].Hit, 3);
  // An onset in block 0 repeats the block's own pitch and judgement.
  OnsetTime[0] = 50;
  OnsetStaffPosition[0] = 150;
  ReplayOnsetPitchHit[0] = 1;
  marks = BuildScorePitchCurve();
  EXPECT_EQ(marks[1].P, 100);
  EXPECT_EQ(marks[1].Hit, 2);
  for (int b = 0; b < 6; ++b) OnsetTime[b] = 0;
}

TEST_F(SongScoreRules, LoudnessBars) {
  const int peaks[] = {32767, 0, 5000, 2048};
  const int hits[] = {1, 2, 0, 3};
  for (int b = 0; b < 4; ++b) {
    BlockTimeMs[b] = 100 * b;
    BlockScoreX[b] = 10;
    BlockPeak[b] = peaks[b];
    BlockLoudnessHit[b] = hits[b];
  }
  SongBlockCounter = 3;
  SongTimeMs = 300;
  const std::vector<LoudnessBar> bars = BuildLoudnessGraph();
  ASSERT_EQ(bars.size(), 2u) << "no bar for peak 0 or judgement 0";
  EXPECT_EQ(bars[0].Height, 31);
  EXPECT_EQ(bars[0].X, 150 + 1 + 10);
  EXPECT_EQ(bars[1].Height, 2);
  EXPECT_EQ(bars[1].Hit, 3);
}

// ---- on-beat hints --------------------------------------------------------------

TEST_F(SongScoreRules, OnBeatHintsByPeakAndLevels) {
  // Note 1 due at 1000 ms, passed with start time 500: E = 1500, w = 120 ms.
  Note(0, 0, 200).ScoreX = 7;
  Note(1, 1000, 200).ScoreX = 30;
  Note(2, 2000, 200);
  SongNoteIndex = 2;
  SongNotes[1].PassedStartTime = 500;
  SongNotes[1].PlayedAt = 1500;
  struct Case {
    const char* what;
    double peakMs;
    int level, mid;
    char letter;
    int tie;
    ScoreColour colour;
    int shift;  // layout shift of the line
    bool attack, midLine;
  };
  const ScoreColour green{0, 192 / 255.0f, 0}, pink{1, 0.8f, 1}, red{1, 0, 0}, yellow{1, 1, 0}, blue{0, 0, 1};
  const Case cases[] = {
      {"on the beat", 1500, 9000, 0, 'c', 0, green, 30, true, false},
      {"at the early edge", 1380, 9000, 0, 'c', 0, green, 7, false, false},
      {"at the late edge", 1620, 9000, 0, 'c', 0, green, 30, false, false},
      {"early", 1360, 9000, 0, 'c', 0, yellow, 7, false, false},
      {"late", 1640, 9000, 0, 'c', 0, blue, 30, false, false},
      {"slightly early, clean", 1480, 9000, 0, 'c', 0, green, 7, true, false},
      {"a rest at 8000", 1500, 8000, 0, 'r', 0, pink, 30, false, false},
      {"a quiet rest", 1500, 7999, 0, 'r', 0, green, 30, false, false},
      {"a tie going on", 1500, 9000, 0, 'c', 2, pink, 30, true, false},
      {"a sung note at 8000", 1500, 8000, 0, 'c', 0, green, 30, false, false},
      {"mid peak at 8000", 1500, 9000, 8000, 'c', 0, green, 30, false, false},
      {"a second attack", 1500, 9000, 9000, 'c', 0, red, 30, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SongNotes[1].OnsetPeakPosition = static_cast<int32_t>(std::lround(c.peakMs * 44.1));
    SongNotes[1].OnsetPeakLevel = c.level;
    SongNotes[1].MidPeakLevel = c.mid;
    SongNotes[1].MidPeakPosition = 1800 * 441 / 10;
    SongNotes[1].Letter = c.letter;
    SongNotes[1].TieState = c.tie;
    const std::vector<HintLine> lines = BuildOnBeatHints();
    ASSERT_EQ(lines.size(), 1u + c.attack + c.midLine);
    EXPECT_EQ(lines[0].Colour, c.colour);
    EXPECT_NEAR(lines[0].X, c.peakMs + c.shift + 150 + 1, 0.03);
    EXPECT_EQ(lines[0].Y1, 600);
    EXPECT_EQ(lines[0].Y2, 620 + c.level / 1024);
    if (c.attack) {
      EXPECT_EQ(lines[1].Colour, (ScoreColour{0, 1, 0.4f}));
      EXPECT_EQ(lines[1].Y1, 620 + c.level / 1024);
      EXPECT_EQ(lines[1].Y2, 680);
    }
    if (c.midLine) {
      EXPECT_EQ(lines.back().Colour, (ScoreColour{0, 1, 1}));
      EXPECT_NEAR(lines.back().X, 1800 + 30 + 151, 0.03);
      EXPECT_EQ(lines.back().Y2, 620 + 9000 / 1024);
    }
  }
  // With no tolerance only a peak exactly on E counts as on time.
  LessonOptionsCells.BeatAccuracy = 0;
  SongNotes[1].OnsetPeakLevel = 9000;
  SongNotes[1].MidPeakLevel = 0;
  SongNotes[1].Letter = 'c';
  SongNotes[1].TieState = 0;
  SongNotes[1].OnsetPeakPosition = 1500 * 441 / 10;
  EXPECT_EQ(BuildOnBeatHints()[0].Colour, green);
  SongNotes[1].OnsetPeakPosition = 1500 * 441 / 10 + 1;
  EXPECT_EQ(BuildOnBeatHints()[0].Colour, blue);
  // Not yet played, or played before the view: no line.
  SongNotes[1].PlayedAt = -1;
  EXPECT_TRUE(BuildOnBeatHints().empty());
  SongNotes[1].PlayedAt = 1500;
  ScoreViewTime = 1501;
  EXPECT_TRUE(BuildOnBeatHints().empty());
}

TEST_F(SongScoreRules, OnBeatHintOfTheFirstNoteWhileLaterNotesExist) {
  Note(0, 600, 200).ScoreX = 5;
  Note(1, 1000, 200);
  SongNoteIndex = 1;
  SongNotes[0].PlayedAt = 600;
  SongNotes[0].OnsetPeakLevel = 8000;  // enough for the first note's attack mark
  SongNotes[0].OnsetPeakPosition = 600 * 441 / 10;
  std::vector<HintLine> lines = BuildOnBeatHints();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].X, 600 + 5 + 151, 0.03);
  EXPECT_EQ(lines[1].Y2, 680);
  // An early first note is drawn without a shift.
  SongNotes[0].OnsetPeakPosition = 400 * 441 / 10;
  lines = BuildOnBeatHints();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Colour, (ScoreColour{1, 1, 0}));
  EXPECT_NEAR(lines[0].X, 400 + 151, 0.03);
  LessonOptionsCells.OnBeatHints = 0;
  EXPECT_TRUE(BuildOnBeatHints().empty());
}

}  // namespace
