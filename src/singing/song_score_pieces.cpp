/*
 * Turns the song tables and the playback cells into things to draw on the time axis. Most pieces
 * come as a pair: a builder returns a list of positions, colours or picture numbers without
 * touching OpenGL, and a draw routine walks that list and issues the GL calls. Items are past,
 * current or coming: a past one stands where it was played, a coming one at its due time, and
 * ScoreAxisX turns that time into a window x. The builders read shared cells such as SongNotes,
 * ScoreViewTime and SongStartTime and write none of them, so a list holds for one frame.
 */
#include "singing/song_score_pieces.h"

#include <GL/gl.h>

#include <algorithm>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "media/image_sets.h"
#include "music/generator.h"
#include "music/staff_drawing.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/count_curve.h"
#include "singing/replay_judging.h"
#include "singing/song_player.h"
#include "singing/staff_symbols.h"
#include "singing/take_cells.h"

namespace {

// The right edge of the view in milliseconds, itself outside the view: with a view time of 10000
// and a span of 8000, an item due at 18000 is not yet drawn.
int32_t ViewEnd() { return ScoreViewTime + VisibleSpanMs; }

void SetColour(const ScoreColour& c, float alpha = 0.4f) { glColor4f(c.R, c.G, c.B, alpha); }

// The alpha test drops nearly transparent pixels, which would otherwise write depth and hide what
// is drawn behind them later. With GL's default modulation and a colour alpha of 0.4, a texel
// needs an alpha above 0.25 to pass. Culling means that quads must list their corners
// counter-clockwise.
void PicturesOn() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
}

// Switches the states off rather than restoring what was set before, so culling that a caller had
// turned on is gone afterwards.
void PicturesOff() {
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
}

// The texture coordinates put the picture's first stored row at the top.
void TexturedQuad(uint32_t texture, const double (&corners)[4][2], double z) {
  // Matches corners given in the order bottom left, bottom right, top right, top left.
  static constexpr double kTex[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  for (int n = 0; n < 4; ++n) {
    glTexCoord2d(kTex[n][0], kTex[n][1]);
    glVertex3d(corners[n][0], corners[n][1], z);
  }
  glEnd();
}

// Past, current and coming: the index of the current item for a caller's k.
int32_t CurrentItem(int32_t k) { return k <= 0 ? 0 : k - 1; }

// Rounded x of note i: by PlayedAt when past (i < current), by PlayedAt or
// the due time when current, by the due time when coming.
int32_t MarkX(int32_t i, int32_t current) {
  const SongEvent& e = SongNotes[i];
  const int32_t t = i < current ? e.PlayedAt : i == current ? ScoreEventTime(e) : ScoreDueTime(e);
  return Round(ScoreAxisX(t, e.ScoreX, 0));
}

constexpr ScoreColour kTextPast = {0, 0, 1}, kTextCurrent = {kTextGreen.r, kTextGreen.g, kTextGreen.b},
                      kTextComing = {0, 0, 0};
// A count on which no sung note starts is quieter than one that starts a
// note, in the same hue, yet still reads on the page (4.5:1).
constexpr ScoreColour kCountPassedQuiet = {0.35f, 0.35f, 0.75f}, kCountComingQuiet = {0.4f, 0.4f, 0.2f};

}  // namespace

// Despite its name scoreX is in milliseconds, as it is added to the time before scaling; c is in
// pixels. With an axis start of 150, a scroll origin of 2000 and 0.1 pixels per ms, time 3000 with
// scoreX 500 gives 150 + 1500 * 0.1 = 300.
double ScoreAxisX(double t, int32_t scoreX, double c) {
  return ScoreStartX + c + (t + scoreX - ScoreScrollOrigin) * static_cast<double>(PixelsPerMs);
}

// A PlayedAt of -1 marks an item that has not started, which then stands at its due time.
int32_t ScoreEventTime(const SongEvent& e) { return e.PlayedAt != -1 ? e.PlayedAt : ScoreDueTime(e); }
// StartMs counts from the song's start, so moving SongStartTime shifts the items still to come
// together, while those placed by PlayedAt stay put.
int32_t ScoreDueTime(const SongEvent& e) { return e.StartMs + SongStartTime; }

// ---- note row and bands -----------------------------------------------------

std::vector<ScoreNoteDraw> BuildSongNoteRow(bool compact) {
  std::vector<ScoreNoteDraw> row;
  // SongNoteIndex is the current note's own index, unlike the k arguments of other builders, which
  // are one past it. Negative values count as the first note.
  const int32_t current = std::max(SongNoteIndex, 0);
  for (int32_t i = 0; i < current && i < NoteCount; ++i) {
    const SongEvent& e = SongNotes[i];
    // Past notes drop out once they were played before the view's left edge. They are pushed
    // without a cover, so a hidden note is revealed when it has passed.
    if (e.PlayedAt >= ScoreViewTime && e.PlayedAt != -1)
      row.push_back({i, ScoreAxisX(e.PlayedAt, e.ScoreX, 0), compact ? 0 : 2, false});
  }
  if (current < NoteCount) {
    const SongEvent& e = SongNotes[current];
    // The current note takes the sounding picture only after it has started; until then it looks
    // like a coming one.
    const int32_t variant = compact || e.PlayedAt == -1 ? 0 : 1;
    row.push_back({current, ScoreAxisX(ScoreEventTime(e), e.ScoreX, 0), variant, e.Hidden != 0});
  }
  for (int32_t i = current + 1; i < NoteCount; ++i) {
    const SongEvent& e = SongNotes[i];
    // Leaving the loop here relies on the notes standing in order of start time.
    if (ScoreDueTime(e) >= ViewEnd()) break;
    row.push_back({i, ScoreAxisX(ScoreDueTime(e), e.ScoreX, 0), 0, e.Hidden != 0});
  }
  return row;
}

namespace {
void DrawNoteRow(bool compact) {
  for (const ScoreNoteDraw& d : BuildSongNoteRow(compact)) {
    const SongEvent& e = SongNotes[d.Index];
    // A hidden note shows its cover alone: ledger lines, symbol and centre dot would give its
    // pitch away.
    if (d.Cover) {
      DrawNoteCover(Round(d.X));
      continue;
    }
    // Staff codes are heights measured from y 300, so a code of 40 lands at 340.
    DrawLedgerLines(e.LedgerCount, d.X, e.LedgerStaffCode + 300);
    if (e.Letter == 'r') {
      DrawRestSymbol(e.LengthUnits, Round(d.X), e.WrittenStaffCode + 300, d.Variant);
    } else {
      DrawNoteSymbol(e.LengthUnits, d.Variant, e.BeamGroup[0], d.X, e.WrittenStaffCode + 300);
      // The dot uses StaffCode while the symbol uses WrittenStaffCode, so the two part where a
      // note's codes differ.
      DrawNoteCentreDot(Round(d.X), e.StaffCode + 300);
    }
  }
}
}  // namespace

void DrawSongNoteRow() { DrawNoteRow(false); }
void DrawSongNoteRowCompact() { DrawNoteRow(true); }

void DrawPageTurnBand() {
  if (!PageTurnRunning) return;
  // The band's width follows the page turn's offset: 200 ms at 0.1 pixels per ms draws it 20
  // pixels wide from the axis start.
  const double w = PageTurnOffsetMs * static_cast<double>(PixelsPerMs);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 0, 0.4f);
  glBegin(GL_LINES);
  glVertex3d(ScoreStartX, 150, -11);
  glVertex3d(ScoreStartX + w, 150, -11);
  glEnd();
  glBegin(GL_QUADS);
  glVertex3d(ScoreStartX, 98, -9);
  glVertex3d(ScoreStartX + w, 98, -9);
  glVertex3d(ScoreStartX + w, 140, -9);
  glVertex3d(ScoreStartX, 140, -9);
  glEnd();
}

// Gives the start of the part's first note and the end of its last as pixel distances from
// ScoreStartX, not as window x, so the caller adds the axis start. Returns false and leaves both
// outputs untouched when either index lies outside the note table.
bool ExercisePartBandEdges(int32_t& before, int32_t& after) {
  if (CurrentPartFirst < 0 || CurrentPartFirst >= kSongTableSize || CurrentPartLast < 0 ||
      CurrentPartLast >= kSongTableSize)
    return false;
  const double ppm = PixelsPerMs;
  const SongEvent& f = SongNotes[CurrentPartFirst];
  const SongEvent& l = SongNotes[CurrentPartLast];
  before = Round((static_cast<double>(ScoreEventTime(f)) + f.ScoreX - ScoreScrollOrigin) * ppm);
  // The note's length is added to reach its end: a last note at 6000 lasting 500, with no shift, a
  // scroll origin of 1000 and 0.1 pixels per ms, gives 550.
  after = Round((static_cast<double>(ScoreEventTime(l)) + l.LengthMs + l.ScoreX - ScoreScrollOrigin) * ppm);
  return true;
}

namespace {
// One band of the strip from x1 to x2, with the columns kept clear left out.
void PartBand(double x1, double x2, double clearLeft, double clearRight) {
  // Empty and reversed stretches are dropped here, so the splitting below can pass its ends
  // without checking them first.
  auto quad = [](double from, double to) {
    if (to <= from) return;
    glVertex3d(from, 255, -9);
    glVertex3d(to, 255, -9);
    glVertex3d(to, 280, -9);
    glVertex3d(from, 280, -9);
  };
  // Limits that are equal or reversed mean that no column is kept clear.
  if (clearRight <= clearLeft) {
    quad(x1, x2);
    return;
  }
  // A band from 100 to 400 with 200 to 260 kept clear becomes 100 to 200 and 260 to 400. One from
  // 210 to 250 lies wholly in the clear column and both calls draw nothing.
  quad(x1, std::min(x2, clearLeft));
  quad(std::max(x1, clearRight), x2);
}
}  // namespace

void DrawExercisePartBands(double keepClearLeft, double keepClearRight) {
  int32_t a = 0, b = 0;
  if (!ExercisePartBandEdges(a, b)) return;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glColor4f(1, 0.5f, 0.3f, 0.9f);
  PartBand(ScoreStartX - 25, ScoreStartX + a, keepClearLeft, keepClearRight);
  // The stretch after the part ends where the time axis's lines end, inside
  // the window, not as a bar cut off by the window's edge.
  glColor4f(0.6f, 0.5f, 0.3f, 0.9f);
  // When the part ends beyond the axis, the minimum makes both ends equal and the band vanishes.
  PartBand(std::min(ScoreStartX + b, kScoreAxisRight), kScoreAxisRight, keepClearLeft, keepClearRight);
  glEnd();
}

// ---- pitch curve and loudness graph -----------------------------------------

std::vector<PitchGraphMark> BuildScorePitchCurve(double rightEnd) {
  // Leaps of more than six natural steps are not joined.
  return BuildPitchCurve({static_cast<double>(ScoreStartX), ReplayPitchHit, ReplayOnsetPitchHit, true, 62, rightEnd});
}

void DrawPitchCurve(double rightEnd) {
  if (!LessonOptionsCells.PitchProgression) return;
  DrawPitchCurveMarks(BuildScorePitchCurve(rightEnd));
}

std::vector<LoudnessBar> BuildLoudnessGraph() {
  std::vector<LoudnessBar> bars;
  // The limit keeps the reads inside the block rows; a counter of -1 gives an empty graph.
  const int32_t last = std::min(SongBlockCounter, kPitchCurveRows - 1);
  for (int32_t b = 0; b <= last; ++b) {
    // The right limit is the song's present time, not the view's end, as the graph covers analysed
    // blocks.
    if (BlockTimeMs[b] < ScoreViewTime || BlockTimeMs[b] > SongTimeMs) continue;
    // Besides skipping silent blocks, this keeps the hit value within 1 to 3, which
    // DrawLoudnessGraph uses unchecked as an index into its colour table.
    if (BlockPeak[b] == 0 || BlockLoudnessHit[b] < 1 || BlockLoudnessHit[b] > 3) continue;
    bars.push_back({ScoreAxisX(BlockTimeMs[b], BlockScoreX[b], 1), BlockPeak[b] / 1024, BlockLoudnessHit[b]});
  }
  return bars;
}

void DrawLoudnessGraph() {
  if (!LessonOptionsCells.AmplitudeProgression) return;
  // Row 0 is a filler that lets the hit values 1 to 3 index the table directly.
  static constexpr float kHit[4][4] = {
      {0, 0, 0, 0}, {0.6f, 0.4118f, 0.2471f, 0.9f}, {1, 0, 1, 0.4f}, {1, 0.6f, 0, 0.4f}};
  glBegin(GL_LINES);
  glColor4f(1, 0.6f, 0, 0.4f);
  glVertex3d(ScoreStartX + 1, 620, -11);
  glVertex3d(kScoreAxisRight, 620, -11);
  // The builder may run between glBegin and glEnd because it makes no GL calls of its own.
  for (const LoudnessBar& bar : BuildLoudnessGraph()) {
    glColor4fv(kHit[bar.Hit]);
    glVertex3d(bar.X, 620, -11);
    glVertex3d(bar.X, 620 + bar.Height, -11);
  }
  glEnd();
}

// ---- texts and count curve --------------------------------------------------

namespace {
// The three steps over notes or chords: items before the current one (played
// at or after the view's left edge), the current one, the ones to come.
std::vector<ScoreText> BuildEventTexts(const SongEvent* events, int32_t count, int32_t n, double y, bool compact,
                                       bool syllables) {
  std::vector<ScoreText> texts;
  auto add = [&](int32_t i, int32_t t, const ScoreColour& colour) {
    const SongEvent& e = events[i];
    const std::string& text = syllables ? e.Syllable : e.SymbolText;
    if (text.empty()) return;
    // The underline is counted in characters and covers the whole syllable; chord symbols get
    // none.
    const int32_t underline = syllables && e.Descending ? static_cast<int32_t>(text.size()) : 0;
    texts.push_back({text, ScoreAxisX(t, e.ScoreX, 10), y, compact ? kTextComing : colour, underline});
  };
  // With n = 3, items 0 and 1 are past, item 2 is current and the coming ones begin at item 3.
  for (int32_t i = 0; i <= n - 2 && i < count; ++i)
    if (events[i].PlayedAt != -1 && events[i].PlayedAt >= ScoreViewTime) add(i, events[i].PlayedAt, kTextPast);
  // Before anything has started every item is still to come.
  if (n >= 1 && n - 1 < count) add(n - 1, ScoreEventTime(events[n - 1]), kTextCurrent);
  for (int32_t i = std::max(n, 0); i < count; ++i)
    if (ScoreDueTime(events[i]) < ViewEnd()) add(i, ScoreDueTime(events[i]), kTextComing);
  return texts;
}

void DrawTexts(const std::vector<ScoreText>& texts, bool behind) {
  for (const ScoreText& t : texts) {
    SetColour(t.Colour);
    if (behind)
      DrawTextBehind(TextFont, t.Text, t.X, t.Y);
    else
      DrawBitmapText(TextFont, t.Text, t.X, t.Y);
    // Drawn straight after its text so that it shares the text's colour.
    if (t.Underline > 0) DrawUnderscoreRun(TextFont, t.Underline, t.X, t.Y);
  }
}
}  // namespace

std::vector<ScoreText> BuildSongSyllables(int32_t n, bool compact) {
  return BuildEventTexts(SongNotes, NoteCount, n, 295, compact, true);
}

// Passes false for compact, so chord symbols keep their past, current and coming colours in both
// layouts.
std::vector<ScoreText> BuildChordSymbols(int32_t m) {
  return BuildEventTexts(SongChords, ChordCount, m, 580, false, false);
}

std::vector<ScoreText> BuildCountSyllables() {
  std::vector<ScoreText> texts;
  if (!LessonOptionsCells.CountingHints) return texts;
  const int32_t count = std::min(CountEventCount, kCountTableSize);
  // True for a count on which a note other than a rest starts. The note index is checked before
  // the table is read, since a count need not point to a valid note.
  auto sungNoteStarts = [](const CountEvent& ce) {
    return ce.NoteStarts == 1 && ce.NoteIndex >= 0 && ce.NoteIndex < kSongTableSize &&
           SongNotes[ce.NoteIndex].Letter != 'r';
  };
  auto add = [&](const CountEvent& ce, int32_t t, const ScoreColour& colour) {
    // Counts that are neither of kind 1 nor the start of a note get no text.
    if (ce.CountKind != 1 && ce.NoteStarts != 1) return;
    texts.push_back({std::string(1, ce.CountChar), ScoreAxisX(t, ce.ScoreX, 10), 282, colour, 0});
  };
  // Both loops share k: the first takes the counts already played and the second goes on from
  // where it stopped, so no count is listed twice.
  int32_t k = 0;
  for (; k < count; ++k) {
    const CountEvent& ce = CountEventTable[k];
    // Ends at the first count that has not been played or whose time the audio clock has not yet
    // passed.
    if (ce.PlayedAt == -1 || ce.PlayedAt >= AudioClock) break;
    if (ce.PlayedAt >= ScoreViewTime)
      add(ce, ce.PlayedAt, sungNoteStarts(ce) ? ScoreColour{0.1f, 0.1f, 1} : kCountPassedQuiet);
  }
  // The entry after the last note holds the count index at which the song ends, and later counts
  // are not shown. A NoteCount outside the table gives 0, so no coming counts are listed.
  const int32_t end = NoteCount >= 0 && NoteCount < kSongTableSize ? SongNotes[NoteCount].BeatIndex : 0;
  for (; k < end && k < count; ++k) {
    const CountEvent& ce = CountEventTable[k];
    const int32_t due = ce.TimeMs + SongStartTime;
    if (due >= ViewEnd()) break;
    if (due >= ScoreViewTime)
      add(ce, due, sungNoteStarts(ce) ? ScoreColour{0.1f, 0.1f, 0.1f} : kCountComingQuiet);
  }
  return texts;
}

void DrawSongSyllables(int32_t n) { DrawTexts(BuildSongSyllables(n, false), true); }
void DrawSongSyllablesCompact(int32_t n) { DrawTexts(BuildSongSyllables(n, true), true); }
void DrawChordSymbols(int32_t m) { DrawTexts(BuildChordSymbols(m), false); }
void DrawCountSyllables() { DrawTexts(BuildCountSyllables(), true); }

CountCurveDrawing BuildCountCurveDrawing() {
  CountCurveDrawing d;
  const int32_t count = std::min(CountCurvePointCount, kCountCurveCapacity);
  if (count < 2) return d;
  // The curve's x values are song milliseconds already laid out, so no ScoreX is added as it is
  // for notes.
  auto point = [](int32_t k) {
    return std::make_pair(ScoreStartX + 3 + (CountCurveX[k] - ScoreScrollOrigin) * static_cast<double>(PixelsPerMs),
                          650 + CountCurveY[k]);
  };
  // An open strip must exist before the loop, which appends to the last one. The emptiness test
  // below keeps a break on the first point from leaving an empty strip behind.
  d.Strips.emplace_back();
  for (int32_t k = 0; k < count; ++k) {
    const bool breaks = CountCurveBreak[k] != 0;
    if (breaks && !d.Strips.back().empty()) d.Strips.emplace_back();
    d.Strips.back().push_back(point(k));
    // A point copied over a layout gap carries the beat line instead of the
    // point it was copied from.
    const bool nextBreaks = k + 1 < count && CountCurveBreak[k + 1] != 0;
    // A height of 30 puts the point at 680, one end of the beat line. If points 4 and 5 both have
    // height 30 and only 5 breaks, only 5 gets a line.
    if (CountCurveY[k] == 30 && (breaks || !nextBreaks)) d.BeatLines.push_back(point(k).first);
  }
  return d;
}

void DrawCountCurve() {
  const CountCurveDrawing d = BuildCountCurveDrawing();
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.4f, 0, 1, 0.4f);
  for (const auto& strip : d.Strips) {
    // Separate GL strips keep the curve from being joined across a break.
    glBegin(GL_LINE_STRIP);
    for (const auto& p : strip) glVertex3d(p.first, p.second, -11);
    glEnd();
  }
  glColor4f(1, 0.95f, 1, 0.4f);
  glBegin(GL_LINES);
  for (double x : d.BeatLines) {
    glVertex3d(x, 680, -11);
    glVertex3d(x, 600, -11);
  }
  glEnd();
}

// ---- beamed note groups -----------------------------------------------------

bool BeamStretchFor(int32_t kind, double xi, double xn, int32_t nextLengthUnits, BeamStretch& out) {
  // The cut makes a piece end where the next note's own piece begins. For notes at 100 and 140, a
  // next note longer than 4 units ends it at 124, the start of kinds 3 and 7; a shorter one ends
  // it at 132, the start of kinds 4, 5, 6 and 8.
  const double d = nextLengthUnits > 4 ? 16 : 8;
  out = {0, 0, false, 0, 0};
  // Kinds 1 and 2 reach right from the note, 3 to 6 reach to both sides, and 7 and 8 reach back to
  // the left. Kind 0 and unknown kinds return false with the output zeroed.
  switch (kind) {
    case 1: out.X1 = xi, out.X2 = xn - d; break;
    case 2: out.X1 = xi, out.X2 = xn - 8; break;
    case 3: out.X1 = xi - 16, out.X2 = xn - d; break;
    case 4: case 5: case 6: out.X1 = xi - 8, out.X2 = xn - d; break;
    case 7: out.X1 = xi - 16, out.X2 = xi; break;
    case 8: out.X1 = xi - 8, out.X2 = xi; break;
    default: return false;
  }
  // The second beam runs the full length for kinds 2, 5 and 8, just the part left of the note for
  // 4 and just the part right of it for 6.
  switch (kind) {
    case 2: case 5: case 8: out.Second = true, out.X1b = out.X1, out.X2b = out.X2; break;
    case 4: out.Second = true, out.X1b = out.X1, out.X2b = xi; break;
    case 6: out.Second = true, out.X1b = xi, out.X2b = out.X2; break;
    default: break;
  }
  return true;
}

std::vector<BeamPiece> BuildBeamedNotes(int32_t k, bool compact) {
  std::vector<BeamPiece> pieces;
  // Notes before the current one stand where they were sung; the current
  // note and the ones to come at their due time.
  auto timeOf = [k](int32_t j) {
    const SongEvent& e = SongNotes[j];
    return j < k - 1 ? static_cast<double>(e.PlayedAt) : static_cast<double>(ScoreDueTime(e));
  };
  auto xExact = [&](int32_t j) { return ScoreAxisX(timeOf(j), SongNotes[j].ScoreX, 0); };
  auto X = [&](int32_t j) { return static_cast<double>(Round(xExact(j))); };
  // Index NoteCount is accepted because the table has an entry after the last note.
  auto inTable = [](int32_t j) { return j >= 0 && j <= NoteCount && j < kSongTableSize; };
  for (int32_t i = 0; i < NoteCount && i + 1 < kSongTableSize; ++i) {
    const SongEvent& e = SongNotes[i];
    if (ScoreDueTime(e) >= ViewEnd()) continue;
    // A note played before the view's left edge is skipped. The test for -1 keeps notes that have
    // not started, whose value would otherwise count as early.
    if (e.PlayedAt < ScoreViewTime && e.PlayedAt != -1) continue;
    BeamPiece p{};
    p.Index = i;
    // 0 is past, 1 sounding and 2 coming, as DrawBeams orders its colours. This compares with
    // SongNoteIndex, whereas positions and stems go by k - 1.
    p.Colour = compact ? 2 : i < SongNoteIndex ? 0 : i == SongNoteIndex && e.PlayedAt != -1 ? 1 : 2;
    const int32_t kind = e.BeamGroup[0];
    // An unbeamed note yields a piece only for its tuplet number. Its Kind stays 0, which tells
    // DrawBeams to draw the number and nothing else.
    if (kind == 0) {
      if (e.TupletKind == 2) {
        p.Tuplet = true;
        p.TupletX = X(i) + 20;
        p.TupletY = e.WrittenStaffCode + 340;
        pieces.push_back(p);
      }
      continue;
    }
    // These are note indexes: the group's first and last note give the beam's slope and the
    // highest fixes its height.
    const int32_t first = e.BeamGroup[1], last = e.BeamGroup[2], highest = e.BeamGroup[3];
    if (!inTable(first) || !inTable(last) || !inTable(highest)) continue;
    BeamStretch s;
    if (!BeamStretchFor(kind, X(i), X(i + 1), SongNotes[i + 1].LengthUnits, s)) continue;
    const double xF = X(first);
    double xL = X(last);
    // Guards the division below. Two ends that both round to 200 give a run of 1; if the last lies
    // one pixel before the first, this step makes them equal and the next line puts 1 in place of
    // 0.
    if (xL - xF <= 0) xL += 1;
    const double run = xL - xF != 0 ? xL - xF : 1;
    const double slope = (SongNotes[last].WrittenStaffCode - SongNotes[first].WrittenStaffCode) / run;
    const double xH = X(highest), yH = SongNotes[highest].WrittenStaffCode + 300.0;
    // The line has the slope from first to last note and passes through the highest. Notes naming
    // the same three indexes work out the same line, so their separate pieces join into one
    // straight beam. Codes 20 and 30 that are 40 pixels apart give a slope of 0.25.
    auto y = [&](double x) { return yH + (x - xH) * slope; };
    p.Kind = kind;
    p.X1 = s.X1, p.Y1 = y(s.X1), p.X2 = s.X2, p.Y2 = y(s.X2);
    p.Second = s.Second;
    if (s.Second) p.X1b = s.X1b, p.Y1b = y(s.X1b), p.X2b = s.X2b, p.Y2b = y(s.X2b);
    if (e.TupletKind == 2) {
      p.Tuplet = true;
      p.TupletX = X(i) + 20;
      p.TupletY = (p.Y1 + p.Y2) / 2 + 40;
    }
    // No extra stem is added for a group of two or for the highest note, through whose own height
    // the line passes.
    const bool twoNoteGroup = (i == first && i + 1 == last) || (i == last && i - 1 == first);
    if (!twoNoteGroup && i != highest) {
      p.Stem = true;
      // Takes the beam's height at the note: kinds 1 and 2 start there, 7 and 8 end there, and
      // those between use the middle. For kind 4 with ends at 330 and 340 the anchor is 335 and
      // the stem picture's origin 303.
      const double anchor = kind <= 2 ? p.Y1 : kind <= 6 ? (p.Y1 + p.Y2) / 2 : p.Y2;
      p.StemX = xExact(i) - 2;
      p.StemY = anchor - 32;
      // The numbering runs opposite to Colour: here 2 is past and 0 coming.
      p.StemVariant = compact ? 0 : i < k - 1 ? 2 : i == k - 1 ? 1 : 0;
    }
    pieces.push_back(p);
  }
  return pieces;
}

namespace {
void DrawBeams(int32_t k, bool compact) {
  static constexpr ScoreColour kBeam[3] = {
      {0, 173 / 255.0f, 239 / 255.0f}, {140 / 255.0f, 198 / 255.0f, 63 / 255.0f}, {90 / 255.0f, 90 / 255.0f, 90 / 255.0f}};
  for (const BeamPiece& p : BuildBeamedNotes(k, compact)) {
    glDisable(GL_TEXTURE_2D);
    if (p.Kind == 0) {  // a tuplet note outside a beam takes the colour in force
      DrawBitmapText(TextFont, "3", p.TupletX, p.TupletY);
      continue;
    }
    SetColour(kBeam[p.Colour]);
    // The beam is 5 high, from 24 to 29 above the line; a second one from 15 to 20 leaves a gap of
    // 4 between them.
    glBegin(GL_QUADS);
    glVertex3d(p.X1 + 25, p.Y1 + 24, -11);
    glVertex3d(p.X2 + 25, p.Y2 + 24, -11);
    glVertex3d(p.X2 + 25, p.Y2 + 29, -11);
    glVertex3d(p.X1 + 25, p.Y1 + 29, -11);
    if (p.Second) {
      glVertex3d(p.X1b + 25, p.Y1b + 15, -11);
      glVertex3d(p.X2b + 25, p.Y2b + 15, -11);
      glVertex3d(p.X2b + 25, p.Y2b + 20, -11);
      glVertex3d(p.X1b + 25, p.Y1b + 20, -11);
    }
    glEnd();
    if (p.Tuplet) DrawBitmapText(TextFont, "3", p.TupletX, p.TupletY);
    if (p.Stem) {
      // Saving the matrix keeps this stem's shift from adding to those that follow.
      glPushMatrix();
      glTranslated(p.StemX, p.StemY, 0);
      glColor4f(1, 1, 1, 0.4f);
      PicturesOn();
      TexturedQuad(ExtraNoteTextures[p.StemVariant], {{0, 0}, {50, 0}, {50, 67}, {0, 67}}, -9);
      PicturesOff();
      glPopMatrix();
    }
  }
}
}  // namespace

void DrawBeamedNotes(int32_t noteIndex) { DrawBeams(noteIndex, false); }
void DrawBeamedNotesCompact(int32_t noteIndex) { DrawBeams(noteIndex, true); }

// ---- marks ------------------------------------------------------------------

std::vector<BarLine> BuildBarLines(int32_t k) {
  std::vector<BarLine> lines;
  const int32_t current = CurrentItem(k);
  auto add = [&](int32_t i, int32_t colour) {
    const SongEvent& e = SongNotes[i];
    if (e.ItemKind != 0) lines.push_back({MarkX(i, current), e.ItemKind == 2, colour});
  };
  // Runs up to and including NoteCount, because the entry after the last note can carry the
  // closing bar line.
  for (int32_t i = 0; i < current && i <= NoteCount; ++i) add(i, 0);
  if (current <= NoteCount) add(current, 1);
  for (int32_t i = current + 1; i <= NoteCount && i < kSongTableSize; ++i) {
    if (ScoreDueTime(SongNotes[i]) >= ViewEnd()) break;
    add(i, 2);
  }
  return lines;
}

void DrawBarLines(int32_t k) {
  static constexpr ScoreColour kBar[3] = {{0.4f, 0.3f, 1}, {1, 0, 1}, {0, 0, 0}};
  glBegin(GL_LINES);
  for (const BarLine& b : BuildBarLines(k)) {
    SetColour(kBar[b.Colour]);
    for (int32_t dx : {3, 7}) {
      if (dx == 7 && !b.Double) break;
      glVertex3d(b.X - dx, 480, -12);
      glVertex3d(b.X - dx, 560, -12);
      glVertex3d(b.X - dx, 360, -12);
      glVertex3d(b.X - dx, 440, -12);
    }
  }
  glEnd();
}

namespace {
// Accidentals and style marks walk the notes alike; what differs is the
// picture a note shows and where it goes.
template <typename Picture, typename Place>
std::vector<MarkPicture> BuildNotePictures(int32_t k, bool compact, Picture picture, Place place) {
  std::vector<MarkPicture> out;
  const int32_t current = CurrentItem(k);
  auto add = [&](int32_t i, int32_t variant) {
    // The compact layout asks for variant 0 whatever the note's state. A negative entry means that
    // the note has no picture of this sort.
    const int32_t entry = picture(SongNotes[i], compact ? 0 : variant);
    if (entry < 0) return;
    int32_t x = 0, y = 0;
    place(MarkX(i, current), SongNotes[i], x, y);
    out.push_back({i, x, y, entry});
  };
  for (int32_t i = 0; i < current && i < NoteCount; ++i) add(i, 2);
  // A hidden note shows no mark while current or coming, matching the cover in the note row; past
  // notes are added without that test.
  if (current <= NoteCount - 1 && SongNotes[current].Hidden == 0)
    add(current, SongNotes[current].PlayedAt == -1 ? 0 : 1);
  for (int32_t i = current + 1; i <= NoteCount - 1; ++i) {
    const SongEvent& e = SongNotes[i];
    if (e.Hidden != 0) continue;
    if (!compact && ScoreDueTime(e) >= ViewEnd()) continue;
    add(i, 0);
  }
  return out;
}

void DrawMarkPictures(const std::vector<MarkPicture>& pictures, const double (&corners)[4][2]) {
  // Set once around the whole list, since the pictures share the same GL state.
  PicturesOn();
  for (const MarkPicture& m : pictures) {
    glPushMatrix();
    glTranslated(m.X, m.Y, 0);
    glColor4f(1, 1, 1, 0.4f);
    TexturedQuad(SymbolTextures[m.Picture], corners, -10);
    glPopMatrix();
  }
  PicturesOff();
}

// Offsets from the place the builder gives. For a staff code of 40 the accidental's place is y
// 335, so its picture spans 307 to 335.
constexpr double kAccidentalQuad[4][2] = {{0, -28}, {20, -28}, {20, 0}, {0, 0}};
// For a staff code of 40 the place is y 400, so the style mark spans 365 to 395, above the note.
constexpr double kStyleMarkQuad[4][2] = {{17, -35}, {37, -35}, {37, -5}, {17, -5}};
}  // namespace

std::vector<MarkPicture> BuildAccidentals(int32_t k, bool compact) {
  return BuildNotePictures(
      k, compact, [](const SongEvent& e, int32_t v) { return AccidentalTextureIndex(e.Mark, v); },
      [](int32_t X, const SongEvent& e, int32_t& x, int32_t& y) {
        x = X - 7;
        y = e.WrittenStaffCode + 300 - 5;
      });
}

std::vector<MarkPicture> BuildNoteMarks(int32_t k, bool compact) {
  return BuildNotePictures(
      k, compact, [](const SongEvent& e, int32_t v) { return StyleMarkPicture(e.ChordStyle, v); },
      [](int32_t X, const SongEvent& e, int32_t& x, int32_t& y) {
        x = X;
        y = e.WrittenStaffCode + 300 + 60;
      });
}

void DrawAccidentals(int32_t k) { DrawMarkPictures(BuildAccidentals(k, false), kAccidentalQuad); }
void DrawAccidentalsCompact(int32_t k) { DrawMarkPictures(BuildAccidentals(k, true), kAccidentalQuad); }
void DrawNoteMarks(int32_t k) { DrawMarkPictures(BuildNoteMarks(k, false), kStyleMarkQuad); }
void DrawNoteMarksCompact(int32_t k) { DrawMarkPictures(BuildNoteMarks(k, true), kStyleMarkQuad); }

std::vector<SlurDraw> BuildSlurs(int32_t k, bool compact) {
  std::vector<SlurDraw> slurs;
  // Follows the same rule as the beams: played time before the current note, due time from it
  // onwards, so slur ends stay with their notes.
  auto x = [k](int32_t j) {
    const SongEvent& e = SongNotes[j];
    const int32_t t = j < k - 1 ? e.PlayedAt : ScoreDueTime(e);
    return Round(ScoreAxisX(t, e.ScoreX, 0));
  };
  for (int32_t i = 0; i <= NoteCount - 2; ++i) {
    const SongEvent& e = SongNotes[i];
    if (ScoreDueTime(e) >= ViewEnd()) continue;
    // The test is on the starting note, so the whole slur goes when that note leaves the view on
    // the left.
    if (e.PlayedAt < ScoreViewTime && e.PlayedAt != -1) continue;
    // A slur is listed once, from the note that starts it; the links below name its two end notes.
    if (e.SlurState != 1) continue;
    const int32_t a = e.SlurLinks[0][0], b = e.SlurLinks[0][1];
    if (a < 0 || b < 0 || a > NoteCount || b > NoteCount) continue;
    // 0 is a slur still to come, 1 one under way and 2 one that is over. With k = 6 note 5 is
    // current: a slur already begun that ends on note 5 gets 1, one ending on note 4 gets 2.
    const int32_t variant = compact || a > SongNoteIndex ? 0 : b >= k - 1 ? 1 : 2;
    slurs.push_back({i, x(a), x(b), SongNotes[a].WrittenStaffCode, SongNotes[b].WrittenStaffCode, variant});
  }
  return slurs;
}

namespace {
void DrawSlurPictures(int32_t k, bool compact) {
  PicturesOn();
  for (const SlurDraw& s : BuildSlurs(k, compact)) {
    // The compact layout keeps the colour the piece before it left.
    if (!compact) glColor4f(1, 1, 1, 0.4f);
    // The picture is 20 high and lies 22 to 42 below the staff code heights, slanting when its end
    // notes differ in height.
    TexturedQuad(WideScoreTextures[s.Variant],
                 {{s.XA + 15.0, s.SA + 258.0}, {s.XB + 15.0, s.SB + 258.0}, {s.XB + 15.0, s.SB + 278.0},
                  {s.XA + 15.0, s.SA + 278.0}},
                 -11);
  }
  PicturesOff();
}
}  // namespace

void DrawSlurs(int32_t k) { DrawSlurPictures(k, false); }
void DrawSlursCompact(int32_t k) { DrawSlurPictures(k, true); }

std::vector<ScoreText> BuildChordAccents(int32_t c) {
  std::vector<ScoreText> accents;
  const int32_t current = CurrentItem(c);
  auto add = [&](int32_t i, int32_t t, const ScoreColour& colour) {
    const SongEvent& e = SongChords[i];
    // A blank style means no accent; other styles share the same sign.
    if (e.ChordStyle != ' ') accents.push_back({">", ScoreAxisX(t, e.ScoreX, 0) + 10, 590, colour, 0});
  };
  for (int32_t i = 0; i < current && i < ChordCount; ++i) add(i, SongChords[i].PlayedAt, {0, 0, 1});
  if (current < ChordCount) add(current, ScoreEventTime(SongChords[current]), {0, 136 / 255.0f, 0});
  for (int32_t i = current + 1; i < ChordCount; ++i) add(i, ScoreDueTime(SongChords[i]), {0, 0, 0});
  return accents;
}

void DrawChordAccents(int32_t c) { DrawTexts(BuildChordAccents(c), false); }

// ---- on-beat hints ----------------------------------------------------------

std::vector<HintLine> BuildOnBeatHints() {
  std::vector<HintLine> lines;
  if (!LessonOptionsCells.OnBeatHints) return lines;
  const int32_t n = SongNoteIndex;
  // Covers the notes up to and including the current one, or the first alone before the song has
  // moved on.
  const int32_t last = n >= 1 ? std::min(n, NoteCount) : 0;
  // The tolerance in milliseconds on either side of the expected time: a setting of 10 allows 100
  // ms.
  const double w = LessonOptionsCells.BeatAccuracy * 10.0;
  // Whole-number division: a level of 8000 reaches 627 and one of 32767 reaches 651.
  auto height = [](int32_t level) { return 620 + level / 1024; };
  auto xAt = [](double t, int32_t shift) {
    return (t + shift - ScoreScrollOrigin) * static_cast<double>(PixelsPerMs) + ScoreStartX + 1;
  };
  constexpr ScoreColour kGreen = {0, 192 / 255.0f, 0};
  for (int32_t i = 0; i <= last; ++i) {
    const SongEvent& e = SongNotes[i];
    if (e.PlayedAt < ScoreViewTime) continue;
    // Turns a sample position at 44,100 Hz into milliseconds: sample 66150 is 1500 ms.
    const double p = e.OnsetPeakPosition / 44100.0 * 1000.0;
    const double q = e.MidPeakPosition / 44100.0 * 1000.0;
    const int32_t l = e.OnsetPeakLevel, m = e.MidPeakLevel;
    const bool firstWhileLater = i == 0 && n >= 1;
    double expected;
    int32_t shiftBefore;
    if (firstWhileLater) {
      expected = e.StartMs;
      shiftBefore = p < expected - w ? 0 : e.ScoreX;
    } else if (i >= 1 && i < n) {
      // A passed note is measured with the start time stored in it, so a later change of
      // SongStartTime does not move its window.
      expected = static_cast<double>(e.StartMs) + e.PassedStartTime;
      // A peak before the expected time belongs to the stretch of the note before, so it is drawn
      // with that note's layout shift.
      shiftBefore = SongNotes[i - 1].ScoreX;
    } else {
      expected = static_cast<double>(e.StartMs) + SongStartTime;
      shiftBefore = i >= 1 ? SongNotes[i - 1].ScoreX : e.ScoreX;
    }
    const bool rest = e.Letter == 'r';
    // With an expected time of 1500 and a tolerance of 100, a peak at 1350 is early and gets a
    // yellow line; one at 1650 is late and gets a blue one below. Both skip the further tests.
    if (p < expected - w) {
      lines.push_back({xAt(p, shiftBefore), 600, height(l), {1, 1, 0}});
      continue;
    }
    if (p > expected + w) {
      lines.push_back({xAt(p, e.ScoreX), 600, height(l), {0, 0, 1}});
      continue;
    }
    const bool tieGoesOn = !(i == 0 && n <= 0) && (e.TieState == 2 || e.TieState == 3);
    ScoreColour colour = kGreen;
    // A rest or a continued tie should have no fresh attack, so a peak of 8000 or more turns it
    // pale. The next test comes later and wins: a strong peak within the note makes the line red.
    if ((rest || tieGoesOn) && !(l < 8000 && m < 8000)) colour = {1, 0.8f, 1};
    if (m > 8000) colour = {1, 0, 0};
    const double x = xAt(p, p >= expected || i == 0 ? e.ScoreX : shiftBefore);
    lines.push_back({x, 600, height(l), colour});
    // An attack needs a strong onset, a quiet middle and a peak within half the tolerance, so
    // within 50 ms when that is 100. For the first note, once the song has moved on, only the late
    // side is limited to half.
    const bool attack = firstWhileLater ? l >= 8000 && m < 8000 && !rest && p < expected + w / 2
                                        : l > 8000 && m < 8000 && !rest &&
                                              (p >= expected ? p < expected + w / 2 : p > expected - w / 2);
    // Continues upwards from the top of the peak's line, so the two read as one line in two
    // colours.
    if (attack) lines.push_back({x, height(l), 680, {0, 1, 0.4f}});
    if (m > 8000) lines.push_back({xAt(q, e.ScoreX), 600, height(m), {0, 1, 1}});
  }
  return lines;
}

void DrawOnBeatHints() {
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_LINES);
  for (const HintLine& h : BuildOnBeatHints()) {
    SetColour(h.Colour);
    glVertex3d(h.X, h.Y1, -9);
    glVertex3d(h.X, h.Y2, -9);
  }
  glEnd();
}
