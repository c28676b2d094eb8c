// The pieces of the song score: the note row and its bands, the sung pitch
// curve and loudness graph, the texts and count curve, the beamed groups, the
// marks around the notes and the on-beat hints.
//
// Every piece places an item of time t (audio-clock ms: its PlayedAt once
// played, else its due time StartMs + SongStartTime) at
//   x = ScoreStartX + c + (t + ScoreX - ScoreScrollOrigin) * PixelsPerMs
// with a small offset c per piece (0 notes, 10 texts, 3 count curve, 1
// loudness graph and hints). Each piece first works out what it draws
// (the Build* routines, which the tests read) and then draws it.
//
// Index
//   ScoreAxisX, ScoreEventTime    the time axis
//   note row, page-turn band, exercise-part bands
//   pitch curve, loudness graph
//   syllables, chord symbols, counting syllables, count curve
//   beamed note groups
//   bar lines, accidentals, style marks, slurs, chord accents
//   on-beat hints
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "music/song_events.h"
#include "singing/pitch_graph.h"

// The right end of the score's time axis as its lines draw it (the loudness
// graph's base line, the rule at y 120, the part bands).
constexpr int32_t kScoreAxisRight = 1023;

struct ScoreColour {
  float R, G, B;
  bool operator==(const ScoreColour&) const = default;
};

double ScoreAxisX(double t, int32_t scoreX, double c);
// PlayedAt once played, else the due time.
int32_t ScoreEventTime(const SongEvent& e);
int32_t ScoreDueTime(const SongEvent& e);

// ---- note row and bands -----------------------------------------------------
struct ScoreNoteDraw {
  int32_t Index;
  double X;
  int32_t Variant;
  bool Cover;  // a hidden note not yet sung: only the cover picture
};
std::vector<ScoreNoteDraw> BuildSongNoteRow(bool compact);
void DrawSongNoteRow();
void DrawSongNoteRowCompact();
void DrawPageTurnBand();
// The part's edges on the axis, relative to ScoreStartX: false when no part runs.
bool ExercisePartBandEdges(int32_t& before, int32_t& after);
// The bands before and after the part, less the columns from keepClearLeft
// to keepClearRight where a mascot stands in front of the strip: its
// picture's empty corners (between the ears, say) would let the band through.
void DrawExercisePartBands(double keepClearLeft = 0, double keepClearRight = 0);

// ---- pitch curve and loudness graph -----------------------------------------
std::vector<PitchGraphMark> BuildScorePitchCurve(double rightEnd = std::numeric_limits<double>::infinity());
// The curve up to x rightEnd (the cursor).
void DrawPitchCurve(double rightEnd);
struct LoudnessBar {
  double X;
  int32_t Height;
  int32_t Hit;
};
std::vector<LoudnessBar> BuildLoudnessGraph();
void DrawLoudnessGraph();

// ---- texts and count curve --------------------------------------------------
struct ScoreText {
  std::string Text;
  double X, Y;
  ScoreColour Colour;
  int32_t Underline;  // number of "_" under it (0 none)
};
std::vector<ScoreText> BuildSongSyllables(int32_t n, bool compact);
std::vector<ScoreText> BuildChordSymbols(int32_t m);
std::vector<ScoreText> BuildCountSyllables();
void DrawSongSyllables(int32_t n);
void DrawSongSyllablesCompact(int32_t n);
void DrawChordSymbols(int32_t m);
void DrawCountSyllables();

struct CountCurveDrawing {
  std::vector<std::vector<std::pair<double, double>>> Strips;  // window points
  std::vector<double> BeatLines;                                 // x of each beat line
};
CountCurveDrawing BuildCountCurveDrawing();
void DrawCountCurve();

// ---- beamed note groups -----------------------------------------------------
struct BeamStretch {
  double X1, X2;
  bool Second;
  double X1b, X2b;
};
// The stretch of the beam a note of a kind 1..8 draws (false for other kinds).
bool BeamStretchFor(int32_t kind, double xi, double xn, int32_t nextLengthUnits, BeamStretch& out);

struct BeamPiece {
  int32_t Index;
  int32_t Kind;  // 0: only a tuplet mark
  double X1, Y1, X2, Y2;
  bool Second;
  double X1b, Y1b, X2b, Y2b;
  int32_t Colour;  // 0 past, 1 current, 2 coming
  bool Tuplet;
  double TupletX, TupletY;
  bool Stem;
  double StemX, StemY;  // the stem picture's lower left corner
  int32_t StemVariant;
};
std::vector<BeamPiece> BuildBeamedNotes(int32_t k, bool compact);
void DrawBeamedNotes(int32_t noteIndex);
void DrawBeamedNotesCompact(int32_t noteIndex);

// ---- marks ------------------------------------------------------------------
struct BarLine {
  int32_t X;       // the note's x, rounded; the line stands at X - 3 (and X - 7)
  bool Double;
  int32_t Colour;  // 0 past, 1 current, 2 coming
};
std::vector<BarLine> BuildBarLines(int32_t k);
void DrawBarLines(int32_t k);

struct MarkPicture {
  int32_t Index;
  int32_t X, Y;     // translation of the picture
  int32_t Picture;  // entry of SymbolTextures
};
std::vector<MarkPicture> BuildAccidentals(int32_t k, bool compact);
std::vector<MarkPicture> BuildNoteMarks(int32_t k, bool compact);
void DrawAccidentals(int32_t k);
void DrawAccidentalsCompact(int32_t k);
void DrawNoteMarks(int32_t k);
void DrawNoteMarksCompact(int32_t k);

struct SlurDraw {
  int32_t Index;
  int32_t XA, XB, SA, SB;
  int32_t Variant;
};
std::vector<SlurDraw> BuildSlurs(int32_t k, bool compact);
void DrawSlurs(int32_t k);
void DrawSlursCompact(int32_t k);

std::vector<ScoreText> BuildChordAccents(int32_t c);
void DrawChordAccents(int32_t c);

// ---- on-beat hints ----------------------------------------------------------
struct HintLine {
  double X;
  int32_t Y1, Y2;
  ScoreColour Colour;
};
std::vector<HintLine> BuildOnBeatHints();
void DrawOnBeatHints();
