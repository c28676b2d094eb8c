// The singing screen: the grand staff with clefs, key and time signature and
// tempo, the song's notes (sung, current, coming) with their ledger lines,
// accidentals, beams, style marks and bar lines, a time cursor, and the
// learner's sung pitch drawn over them as a curve, block by block.
//
// One time axis serves notes, bar lines, cursor and curve: song time t (plus
// the bar-line space s before the item) is at x = (t - ScoreScrollOrigin + s)
// * PixelsPerMs + X0 with X0 = ScoreStartX + 600; a staff position p (staff
// code - 20) is at y = 300 + p, the head of the note of that pitch.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

double SingingX0();
double SingingTimeToX(double t, double s);
double StaffPositionToY(double p);
// The x of song note i once started (played form) and before (coming form).
double PlayedNoteX(int32_t i);
double ComingNoteX(int32_t i);

// TimeSignatureTextures entry for a meter; -1 for none.
int32_t TimeSignaturePicture(int32_t meterUnit, int32_t meterBeats);
// SymbolTextures entry of a style mark in state 0 coming (or current, not
// started), 1 current and started, 2 sung; -1 for none.
int32_t StyleMarkPicture(char mark, int32_t state);

// One piece of the pitch curve: a point at (X, P), or a segment from (Xq, Pq)
// to (X, P); P values are staff positions. LevelBefore is the previous
// block's level (segments only).
struct PitchGraphMark {
  bool Segment;
  double Xq, Pq, X, P;
  int32_t LevelBefore, Level, Hit;
};
// The curve of the blocks 0 .. SongBlockCounter whose time lies in the view,
// up to x rightEnd.
std::vector<PitchGraphMark> BuildPitchGraph(double rightEnd = std::numeric_limits<double>::infinity());
// The same curve for another screen: its axis origin X0 (the x of
// ScoreScrollOrigin), the judgement rows that colour it, and whether an onset
// in block 0 repeats the block's own pitch and judgement, and the leap in
// staff units from which two points are not joined (0: always joined).
// RightEnd is the x the curve never passes (the cursor, or the staff's end if
// that comes first): a block analysed ahead of the cursor, as late frames
// leave them, waits there; a segment across it is cut at it.
struct PitchCurveSource {
  double X0;
  const int32_t* Hit;
  const int32_t* OnsetHit;
  bool FirstOnsetRepeats;
  double LeapLimit;
  double RightEnd = std::numeric_limits<double>::infinity();
};
std::vector<PitchGraphMark> BuildPitchCurve(const PitchCurveSource& source);
// Draws curve pieces: width 3 without the loudness envelope, 1 with it.
void DrawPitchCurveMarks(const std::vector<PitchGraphMark>& marks);

void DrawSingingScreen(int32_t time, int32_t noteIndex, int32_t chordIndex);
void DrawSingingScreenBase(int32_t time, int32_t noteIndex, int32_t chordIndex);
void DrawSingingStaff(int32_t x1, int32_t x2, int32_t barX, int32_t time, int32_t noteIndex, int32_t chordIndex);
void DrawTimeSignature(int32_t x);
void DrawTempoLabel(int32_t x);
void DrawSingingBarLines(int32_t x, int32_t noteIndex);
// The x of the singing screen's cursor at a time, by the note before noteIndex.
double SingingCursorX(int32_t time, int32_t noteIndex);
// The curve up to x rightEnd.
void DrawPitchGraph(double rightEnd);
