/*
 * Draws the singing screen: the grand staff with the song's notes, the time cursor, the scope and
 * the curve of the sung pitch. Notes, cursor and curve share one mapping: a time in milliseconds
 * plus a note's score shift, less the scroll origin, is scaled to an x, and a staff position is
 * raised by 300 to a y. The curve is first built from the per-block analysis tables as a list of
 * points and segments, then cut at its right end, then drawn. Song position, scroll and tables are
 * globals read here and not changed. The base drawing comes first because it clears the picture.
 */
#include "singing/pitch_graph.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "music/abc_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/text.h"
#include "music/generator.h"
#include "music/points_panel.h"
#include "media/image_sets.h"
#include "singing/block_analysis.h"
#include "singing/scope.h"
#include "singing/staff_symbols.h"
#include "singing/take_cells.h"
#include "music/staff_drawing.h"
#include "core/timer.h"
#include "core/util.h"

namespace {

constexpr int32_t kStaffRight = 1090;  // where the singing screen's staff lines end

// Column c of the picture table belongs to kMeterBeats[c], so the two tables must be changed
// together; -1 marks a metre without a picture.
constexpr int32_t kMeterBeats[9] = {2, 3, 4, 5, 6, 7, 8, 9, 12};
constexpr int32_t kMeterPictures[3][9] = {
    {0, 1, 2, 2, 3, 2, 2, 4, 5},          // half-note beat
    {6, 7, 8, 19, 9, -1, 20, 10, 11},     // quarter
    {12, 13, 14, 14, 15, -1, -1, 16, 17}, // eighth
};

// The first character of Syllable is read as a digit; anything that is not a digit up to highest
// falls back to 0. With highest 2, "2" gives 2 but "3" gives 0.
int32_t ColourVariant(const SongEvent& e, int32_t highest) {
  if (e.Syllable.empty()) return 0;
  const int32_t v = e.Syllable[0] - '0';
  return v >= 0 && v <= highest ? v : 0;
}

bool NoteExists(int32_t i) { return i >= 0 && i < NoteCount; }

void DrawSongNote(int32_t i, double x) {
  const SongEvent& e = SongNotes[i];
  DrawLedgerLines(e.LedgerCount, x, e.LedgerStaffCode + 300);
  if (e.Letter == 'r') {
    DrawRestSymbol(e.LengthUnits, Round(x), e.WrittenStaffCode + 300, ColourVariant(e, 3));
  } else {
    DrawNoteSymbol(e.LengthUnits, ColourVariant(e, 3), e.BeamGroup[0], x, e.WrittenStaffCode + 300);
    DrawNoteCentreDot(Round(x), e.StaffCode + 300);
  }
}

// Needs PicturesOn beforehand, as it sets up no texturing itself. The picture sits 7 to the left
// of the note and 5 below its written height.
void DrawSongAccidental(int32_t i, double x) {
  const SongEvent& e = SongNotes[i];
  if (e.Mark == ' ') return;
  const int32_t entry = AccidentalTextureIndex(e.Mark, ColourVariant(e, 2));
  if (entry < 0) return;
  glPushMatrix();
  glTranslated(Round(x) - 7, e.WrittenStaffCode + 300 - 5, 0);
  glColor4f(1, 1, 1, 0.4f);
  DrawPictureQuad(SymbolTextures[entry], 0, -28, 20, 0, -10);
  glPopMatrix();
}

// state picks the picture for a coming (0), current (1) or sung (2) note. Like the accidentals, it
// relies on PicturesOn having been called.
void DrawStyleMark(int32_t i, double x, int32_t state) {
  const SongEvent& e = SongNotes[i];
  if (e.ChordStyle == ' ') return;
  const int32_t entry = StyleMarkPicture(e.ChordStyle, state);
  if (entry < 0) return;
  glPushMatrix();
  glTranslated(Round(x), e.WrittenStaffCode + 300 + 60, 0);
  glColor4f(1, 1, 1, 0.4f);
  DrawPictureQuad(SymbolTextures[entry], 17, -35, 37, -5, -10);
  glPopMatrix();
}

void PicturesOn() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  // Fragments with an alpha of 0.1 or less are dropped, so the see-through parts of a picture
  // write no depth and cannot mask what is drawn behind them later.
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
}

void PicturesOff() {
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
}

// A value other than 1 to 3 leaves the current colour as it is, so such a mark takes the colour
// set last before it.
void SetHitColour(int32_t hit) {
  switch (hit) {
    case 1: glColor4f(1, 0, 1, 1); break;
    case 2: glColor4f(0, 140.0f / 255.0f, 0, 1); break;
    case 3: glColor4f(0.8f, 0.8f, 0, 1); break;
    default: break;
  }
}

void DrawGraphPoint(const PitchGraphMark& m) {
  const double y = StaffPositionToY(m.P);
  if (LessonOptionsCells.PitchWithAmplitudeEnvelope) {
    glBegin(GL_LINES);
    // Up to 10 the bar's half-height is the level itself. Above that it stays at 10 and a magenta
    // bar of 11 is drawn behind it, which shows as a rim of 1 at either end.
    if (m.Level <= 10) {
      glColor4f(0.5f, 1, 1, 0.4f);
      glVertex3d(m.X, y - m.Level, -8);
      glVertex3d(m.X, y + m.Level, -8);
    } else {
      glColor4f(1, 0, 1, 0.4f);
      // The rim lies at -9 and the bar at -8, because under the GL_LESS depth test a second
      // fragment at an equal depth would be rejected.
      glVertex3d(m.X, y - 11, -9);
      glVertex3d(m.X, y + 11, -9);
      glColor4f(0.5f, 1, 1, 0.4f);
      glVertex3d(m.X, y - 10, -8);
      glVertex3d(m.X, y + 10, -8);
    }
    glEnd();
  }
  SetHitColour(m.Hit);
  glBegin(GL_POINTS);
  glVertex3d(m.X, y, -6);
  glEnd();
}

// A four-sided strip around the line from (xq, yq) to (x, y), with half-height a at its start and
// c at its end.
void Band(double xq, double yq, double a, double x, double y, double c, double z) {
  glBegin(GL_QUADS);
  glVertex3d(xq, yq - a, z);
  glVertex3d(x, y - c, z);
  glVertex3d(x, y + c, z);
  glVertex3d(xq, yq + a, z);
  glEnd();
}

void DrawGraphSegment(const PitchGraphMark& m) {
  const double yq = StaffPositionToY(m.Pq), y = StaffPositionToY(m.P);
  if (LessonOptionsCells.PitchWithAmplitudeEnvelope) {
    if (m.Level <= 10) {
      glColor4f(0.5f, 1, 1, 0.4f);
      Band(m.Xq, yq, m.LevelBefore, m.X, y, 10, -8);
    } else {
      glColor4f(1, 0, 1, 0.4f);
      Band(m.Xq, yq, 11, m.X, y, 11, -9);
      glColor4f(0.5f, 1, 1, 0.4f);
      // Both ends are held to 10 here: a rise from level 4 to level 30 widens the strip from 4 to
      // 10.
      Band(m.Xq, yq, m.LevelBefore < 10 ? m.LevelBefore : 10, m.X, y, 10, -8);
    }
  }
  SetHitColour(m.Hit);
  glBegin(GL_LINES);
  glVertex3d(m.Xq, yq, -6);
  glVertex3d(m.X, y, -6);
  glEnd();
}

}  // namespace

// The 600 is also the left edge DrawSingingScreenBase gives the staff. The bar lines add that edge
// separately to ScoreStartX, so both values must change together.
double SingingX0() { return ScoreStartX + 600.0; }

double SingingTimeToX(double t, double s) {
  return (t - ScoreScrollOrigin + s) * static_cast<double>(PixelsPerMs) + SingingX0();
}

double StaffPositionToY(double p) { return 300.0 + p; }

double SingingCursorX(int32_t time, int32_t noteIndex) {
  // noteIndex counts from 1, so the current note is noteIndex - 1. It is held inside the table, so
  // 0 or less reads the first entry and too large an index the last.
  const int32_t i = noteIndex <= 0 ? 0 : noteIndex - 1 < kSongTableSize ? noteIndex - 1 : kSongTableSize - 1;
  return SingingTimeToX(time, SongNotes[i].ScoreX);
}

double PlayedNoteX(int32_t i) { return SingingTimeToX(SongNotes[i].PlayedAt, SongNotes[i].ScoreX); }

// A coming note has no played time yet, so its place is its planned start within the song plus the
// time the song began.
double ComingNoteX(int32_t i) {
  return SingingTimeToX(static_cast<double>(SongNotes[i].StartMs) + SongStartTime, SongNotes[i].ScoreX);
}

// Returns an index into TimeSignatureTextures. 6/8 takes row 2, column 4 and gives 15; 7/8 finds
// -1 in the table, as does a beat count that is not listed. A unit other than 2, 4 or 8 gives 18
// whatever the beats.
int32_t TimeSignaturePicture(int32_t meterUnit, int32_t meterBeats) {
  int32_t row;
  switch (meterUnit) {
    case 2: row = 0; break;
    case 4: row = 1; break;
    case 8: row = 2; break;
    default: return 18;
  }
  for (int32_t c = 0; c < 9; ++c)
    if (kMeterBeats[c] == meterBeats) return kMeterPictures[row][c];
  return -1;
}

// Each kind of mark has three neighbouring pictures, one per state, so 'L' in state 2 gives 11 and
// 'T' in state 0 gives 12. A state outside 0 to 2 is refused, as it would reach into another
// kind's pictures.
int32_t StyleMarkPicture(char mark, int32_t state) {
  if (state < 0 || state > 2) return -1;
  switch (mark) {
    case '.': case 'H': case 'M': return state;
    case 'L': return 9 + state;
    case 'T': return 12 + state;
    default: return -1;
  }
}

namespace {
// The curve up to x end: points past it go, a segment across it ends on it.
std::vector<PitchGraphMark> CutAt(std::vector<PitchGraphMark> marks, double end) {
  std::vector<PitchGraphMark> kept;
  kept.reserve(marks.size());
  for (PitchGraphMark m : marks) {
    if (!m.Segment) {
      if (m.X <= end) kept.push_back(m);
      continue;
    }
    // Past the end, or only touching it from beyond: nothing of it is left.
    if (m.Xq >= end && m.X >= end && (m.Xq > end || m.X > end)) continue;
    // After the test above, a segment with one end beyond the limit has its other end strictly
    // before it, so dx is not 0 in either division below.
    const double dx = m.X - m.Xq;
    if (m.X > end) {
      // The staff position is interpolated at the cut. From x 100, position 0 to x 200, position
      // 40, an end of 150 leaves position 20.
      m.P = m.Pq + (m.P - m.Pq) * (end - m.Xq) / dx;
      m.X = end;
    } else if (m.Xq > end) {
      // This is the same cut for a segment that runs leftwards, which happens when the score shift
      // drops between two blocks; dx is negative there, hence the minus.
      m.Pq = m.P + (m.Pq - m.P) * (end - m.X) / -dx;
      m.Xq = end;
    }
    kept.push_back(m);
  }
  return kept;
}
}  // namespace

// Walks the blocks in order and adds one mark for a plain block, or up to two for a block split by
// a note onset. prev holds the staff position where the curve last ended, and 0 stands for a gap,
// so the next voiced mark is a lone point.
std::vector<PitchGraphMark> BuildPitchCurve(const PitchCurveSource& source) {
  std::vector<PitchGraphMark> marks;
  double prev = 0.0;
  // The counter can run past the tables, so the walk stops at their last row.
  const int32_t last = SongBlockCounter < kPitchCurveRows ? SongBlockCounter : kPitchCurveRows - 1;
  auto x = [&source](int32_t t, int32_t s) {
    return (static_cast<double>(t) - ScoreScrollOrigin + s) * static_cast<double>(PixelsPerMs) + source.X0;
  };
  // A point starts the curve afresh after a gap, and after a leap too wide to join.
  auto alone = [&source, &prev](int32_t b, double position) {
    // Block 0 has no block before it, so testing it here also keeps the b - 1 reads below inside
    // the tables. With a limit of 20, a step from 10 to 30 breaks the curve and one to 29 is
    // joined; a limit of 0 joins every step.
    return b == 0 || prev == 0.0 || (source.LeapLimit > 0 && std::fabs(position - prev) >= source.LeapLimit);
  };
  for (int32_t b = 0; b <= last; ++b) {
    // Blocks skipped ahead of the first visible one leave prev at 0, so the curve opens with a
    // point and not with a line from off the screen.
    if (BlockTimeMs[b] < ScoreViewTime || BlockTimeMs[b] > SongTimeMs) continue;
    // Voiced is what the detector judged voiced, at whatever level it heard
    // it: silence and noise have no pitch and so no staff position.
    const bool voiced = BlockStaffPosition[b] != 0.0f;
    const double p = BlockStaffPosition[b];
    const int32_t levelBefore = b > 0 ? BlockLevel[b - 1] : 0;
    // Without an onset, or with one exactly at the block's own time, there is nothing to split and
    // one mark is enough.
    if (OnsetTime[b] == 0 || OnsetTime[b] == BlockTimeMs[b]) {
      const double xb = x(BlockTimeMs[b], BlockScoreX[b]);
      if (!voiced) {
        prev = 0.0;
        continue;
      }
      if (alone(b, p)) {
        marks.push_back({false, 0, 0, xb, p, 0, BlockLevel[b], source.Hit[b]});
      } else {
        // The line must start where the previous block's mark ended. If an onset split that block,
        // its new note was placed with this block's score position, so the same one is used here.
        const double xq = x(BlockTimeMs[b - 1], OnsetTime[b - 1] == 0 ? BlockScoreX[b - 1] : BlockScoreX[b]);
        marks.push_back({true, xq, prev, xb, p, levelBefore, BlockLevel[b], source.Hit[b]});
      }
      prev = p;
      continue;
    }
    // The old note up to the onset.
    const double x1 = x(OnsetTime[b], BlockScoreX[b]);
    if (!voiced) {
      prev = 0.0;
    } else {
      if (alone(b, p))
        marks.push_back({false, 0, 0, x1, p, 0, BlockLevel[b], source.Hit[b]});
      else
        marks.push_back({true, x(BlockTimeMs[b - 1], BlockScoreX[b - 1]), prev, x1, p, levelBefore, BlockLevel[b],
                         source.Hit[b]});
      // The old note's position is handed on, so the new note's line leaves from it at the onset.
      prev = p;
    }
    // The new note from the onset, at the new note's score position. That is
    // block b + 1's, which is only written once the analysis has reached it;
    // the current block (and the table's last) use their own.
    const int32_t s = b + 1 <= SongBlockCounter && b + 1 < kPitchCurveRows ? BlockScoreX[b + 1] : BlockScoreX[b];
    const double x2 = x(BlockTimeMs[b], s);
    // On request, an onset in block 0 takes the block's own position and hit in place of the onset
    // tables' values.
    const bool repeat = b == 0 && source.FirstOnsetRepeats;
    const double q = repeat ? p : OnsetStaffPosition[b];
    const int32_t onsetHit = repeat ? source.Hit[b] : source.OnsetHit[b];
    if (q == 0.0) {
      prev = 0.0;
      continue;
    }
    // A joined line starts at the onset with the old position but the new score shift s, so both
    // its ends lie in the new note's part of the score.
    if (alone(b, q))
      marks.push_back({false, 0, 0, x2, q, 0, BlockLevel[b], onsetHit});
    else
      marks.push_back({true, x(OnsetTime[b], s), prev, x2, q, levelBefore, BlockLevel[b], onsetHit});
    prev = q;
  }
  // Cutting comes last because a segment's crossing point can be found only when both its ends are
  // known.
  return CutAt(std::move(marks), source.RightEnd);
}

void DrawPitchGraph(double rightEnd) {
  if (!LessonOptionsCells.PitchProgression) return;
  DrawPitchCurveMarks(BuildPitchGraph(rightEnd));
}

void DrawTimeSignature(int32_t x) {
  const int32_t picture = TimeSignaturePicture(MeterUnit, MeterBeats);
  glPushMatrix();
  glTranslated(TimeSignatureX + x, 450, 0);
  glColor4f(1, 1, 1, 0.4f);
  PicturesOn();
  // With no picture for the metre nothing is drawn. Otherwise the same picture goes on both
  // staves, the lower 120 below the upper, the same distance as between the two halves of a bar
  // line.
  if (picture >= 0) {
    DrawPictureQuad(TimeSignatureTextures[picture], 0, 0, 60, 140, -11);
    glTranslated(0, -120, 0);
    DrawPictureQuad(TimeSignatureTextures[picture], 0, 0, 60, 140, -11);
  }
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void DrawTempoLabel(int32_t x) {
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Tempo = " + std::to_string(LessonOptionsCells.Tempo), x + 10, 610);
}

void DrawSingingBarLines(int32_t x, int32_t noteIndex) {
  // Emits two separate lines, one per staff, so it may be called only between glBegin(GL_LINES)
  // and glEnd.
  auto bar = [](int32_t bx) {
    glVertex3d(bx, 480, -12);
    glVertex3d(bx, 560, -12);
    glVertex3d(bx, 360, -12);
    glVertex3d(bx, 440, -12);
  };
  auto playedBarX = [x](int32_t i) {
    const SongEvent& e = SongNotes[i];
    return Round((static_cast<double>(e.PlayedAt) + e.ScoreX - ScoreScrollOrigin) * PixelsPerMs + ScoreStartX - 3) + x;
  };
  // With noteIndex 5, entries 0 to 3 are sung, 4 is current and 5 onwards are coming; with 0,
  // entry 0 counts as current.
  const int32_t current = noteIndex - 1 > 0 ? noteIndex - 1 : 0;
  glBegin(GL_LINES);
  glColor4f(0.4f, 0.3f, 1, 0.4f);
  for (int32_t i = 0; i <= noteIndex - 2 && i < NoteCount; ++i)
    if (SongNotes[i].ItemKind != 0) bar(playedBarX(i));
  if (NoteExists(current) && SongNotes[current].ItemKind != 0) {
    glColor4f(1, 0, 1, 0.4f);
    bar(playedBarX(current));
  }
  glColor4f(0, 0, 0, 0.4f);
  for (int32_t i = current + 1; i < NoteCount; ++i) {
    const SongEvent& e = SongNotes[i];
    if (e.ItemKind == 0) continue;
    bar(Round((static_cast<double>(e.StartMs) + SongStartTime + e.ScoreX - ScoreScrollOrigin) * PixelsPerMs +
              ScoreStartX) + x - 3);
  }
  glEnd();
}

// Notes are split into sung, current and coming by the global SongNoteIndex, but accidentals,
// style marks and bar lines by the noteIndex passed in. A blind exercise keeps the empty staff,
// its signs and the bar lines.
void DrawSingingStaff(int32_t x1, int32_t x2, int32_t barX, int32_t, int32_t noteIndex, int32_t) {
  glDisable(GL_TEXTURE_2D);
  DrawGrandStaffLines(x1, x2, barX);
  DrawStaffClefs(x1);
  DrawStaffKeySignature(x1);
  DrawTimeSignature(x1);
  DrawTempoLabel(x1);
  const int32_t n = noteIndex;
  if (!LessonOptionsCells.BlindExercise) {
    // Sung, current and coming notes.
    for (int32_t i = 0; i < SongNoteIndex && i < NoteCount; ++i)
      if (SongNotes[i].PlayedAt >= ScoreViewTime) DrawSongNote(i, PlayedNoteX(i));
    if (NoteExists(SongNoteIndex)) {
      if (SongNotes[SongNoteIndex].Hidden == 1)
        DrawNoteCover(Round(PlayedNoteX(SongNoteIndex)));
      else
        DrawSongNote(SongNoteIndex, PlayedNoteX(SongNoteIndex));
    }
    // Stops at the first note starting beyond the visible span, so it relies on the notes being in
    // order of StartMs.
    for (int32_t i = SongNoteIndex + 1;
         i >= 0 && i < NoteCount && SongNotes[i].StartMs + SongStartTime < ScoreViewTime + VisibleSpanMs; ++i) {
      if (SongNotes[i].Hidden == 1)
        DrawNoteCover(Round(ComingNoteX(i)));
      else
        DrawSongNote(i, ComingNoteX(i));
    }
    // Beams, on the song's own time (no scroll, no start offset).
    glColor4f(90.0f / 255.0f, 90.0f / 255.0f, 90.0f / 255.0f, 0.4f);
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < NoteCount; ++i) {
      const SongEvent& e = SongNotes[i];
      const double xs = e.StartMs * static_cast<double>(PixelsPerMs) + SingingX0();
      const double xe = (static_cast<double>(e.StartMs) + e.LengthMs) * PixelsPerMs + SingingX0();
      const double y = e.WrittenStaffCode + 300;
      // A 1 draws the beam from 25 right of the note to the note's end, and a 7 draws it from the
      // note to 25 right of it. At equal heights, a 1 followed at once by a 7 therefore forms one
      // unbroken beam.
      if (e.BeamGroup[0] == 1) {
        glVertex3d(xs + 25, y + 24, -11);
        glVertex3d(xe, y + 24, -11);
        glVertex3d(xe, y + 29, -11);
        glVertex3d(xs + 25, y + 29, -11);
      } else if (e.BeamGroup[0] == 7) {
        glVertex3d(xs, y + 24, -11);
        glVertex3d(xs + 25, y + 24, -11);
        glVertex3d(xs + 25, y + 29, -11);
        glVertex3d(xs, y + 29, -11);
      }
    }
    glEnd();
    // Accidentals, by the song player's note index.
    const int32_t current = n - 1 > 0 ? n - 1 : 0;
    const int32_t firstComing = n > 0 ? n : 0;
    PicturesOn();
    for (int32_t i = 0; i <= n - 2 && i < NoteCount; ++i) DrawSongAccidental(i, PlayedNoteX(i));
    // A covered note's accidental is left out too, since it would give away part of what the cover
    // hides.
    if (NoteExists(current) && SongNotes[current].Hidden != 1) DrawSongAccidental(current, PlayedNoteX(current));
    for (int32_t i = firstComing; i < NoteCount; ++i)
      if (SongNotes[i].Hidden != 1) DrawSongAccidental(i, ComingNoteX(i));
    PicturesOff();
    PicturesOn();
    // Style marks above the notes.
    for (int32_t i = 0; i <= n - 2 && i < NoteCount; ++i) DrawStyleMark(i, PlayedNoteX(i), 2);
    // Until the current note has a played time (-1), it keeps the picture of a coming note.
    if (NoteExists(current) && SongNotes[current].Hidden != 1)
      DrawStyleMark(current, PlayedNoteX(current), SongNotes[current].PlayedAt == -1 ? 0 : 1);
    for (int32_t i = firstComing; i < NoteCount; ++i) {
      const SongEvent& e = SongNotes[i];
      if (e.Hidden == 1) continue;
      DrawStyleMark(i,
                    Round((static_cast<double>(e.StartMs) + SongStartTime + e.ScoreX - ScoreScrollOrigin) *
                              PixelsPerMs + ScoreStartX) + x1,
                    0);
    }
    PicturesOff();
  }
  DrawSingingBarLines(x1, n);
}

void DrawSingingScreenBase(int32_t time, int32_t noteIndex, int32_t chordIndex) {
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // GL_LESS rejects a fragment at a depth already taken, so overlapping layers need z values of
  // their own; draw order alone does not put one on top.
  glDepthFunc(GL_LESS);
  DrawSingingStaff(600, kStaffRight, 1060, time, noteIndex, chordIndex);
  const double x = SingingCursorX(time, noteIndex);
  // Under the points panel the cursor stops below the panel's box, so that
  // it never runs through the panel's title.
  const bool underPanel = x > kPointsPanelLeft - 2 && x < kPointsPanelRight + 2;
  glColor4f(0.4f, 0, 1, 0.4f);
  glBegin(GL_LINES);
  glVertex3d(x, 290, -9);
  glVertex3d(x, underPanel ? kPointsPanelBottom - 2 : 610, -9);
  glEnd();
}

void DrawSingingScreen(int32_t time, int32_t noteIndex, int32_t chordIndex) {
  DrawSingingScreenBase(time, noteIndex, chordIndex);
  glDisable(GL_TEXTURE_2D);
  DrawScope();
  // The curve ends at the cursor, or at the end of the staff lines once the cursor has passed
  // them.
  DrawPitchGraph(std::min(SingingCursorX(time, noteIndex), static_cast<double>(kStaffRight)));
  if (NextTickDelay == 0) {
    // The graph leaves a hit colour behind; the warning is always black.
    glColor4f(0, 0, 0, 0.4f);
    DrawBitmapText(TextFont, "processor speed too slow", 20, 630);
  }
}

std::vector<PitchGraphMark> BuildPitchGraph(double rightEnd) {
  // The leap limit of 0 joins neighbouring voiced blocks however far apart their pitches are.
  return BuildPitchCurve({SingingX0(), BlockPitchHit, OnsetPitchHit, false, 0, rightEnd});
}

// Without the envelope the curve is drawn 3 thick with round points. Width and size go back to 1
// afterwards, because they are global GL state and would thicken whatever is drawn next.
void DrawPitchCurveMarks(const std::vector<PitchGraphMark>& marks) {
  if (!LessonOptionsCells.PitchWithAmplitudeEnvelope) {
    glLineWidth(3);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(3);
  }
  for (const PitchGraphMark& m : marks) {
    if (m.Segment)
      DrawGraphSegment(m);
    else
      DrawGraphPoint(m);
  }
  if (!LessonOptionsCells.PitchWithAmplitudeEnvelope) {
    glLineWidth(1);
    glDisable(GL_POINT_SMOOTH);
    glPointSize(1);
  }
}
