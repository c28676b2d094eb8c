// STAND-IN, to be deleted once the owners of these cells are in the build:
// the screens' text font cell of the toolkit, and the cells and small note
// routines of the singing unit that the staff drawings and the singing screen
// read. Declared as their owners describe them; defined in
// singing_cells_stand_in.cpp.
#pragma once
#include <cstdint>

// The score's scale (PixelsPerMs, VisibleSpanMs) is the lesson loader's; the
// onset arrays are declared (and, until the singing unit lands, defined) by
// the course unit.
#include "course/lesson_loader.h"
#include "course/media_stand_in.h"

// The toolkit's font cell that the screens pass to the text routines (2).
extern int32_t TextFont;

// Song clock and score view of the singing unit (ms unless said).
extern int32_t ScoreScrollOrigin;
extern int32_t ScoreViewTime;
extern int32_t SongStartTime;
extern int32_t SongTimeMs;
extern int32_t SongBlockCounter;  // the current 2048-sample block, -1 before a take

// The per-block analysis of a take, indexed by block 0 .. 6463.
constexpr int32_t kPitchCurveBlocks = kPitchCurveRows;
extern int32_t BlockTimeMs[kPitchCurveBlocks];
extern int32_t BlockScoreX[kPitchCurveBlocks];
extern float BlockStaffPosition[kPitchCurveBlocks];
extern int32_t BlockLevel[kPitchCurveBlocks];
extern int32_t BlockPitchHit[kPitchCurveBlocks];
extern int32_t OnsetPitchHit[kPitchCurveBlocks];

// Staff position (staff code - 20) of a frequency, 0 below 55 Hz.
float FrequencyToStaffPosition(double frequency);

// The singing unit's score pictures.
void DrawScope();
void DrawLedgerLines(int32_t count, double x, double y);
void DrawNoteSymbol(int32_t lengthCode, int32_t variant, int32_t beamFlag, double x, double y);
void DrawRestSymbol(int32_t lengthCode, int32_t x, int32_t y, int32_t variant);
void DrawNoteCentreDot(int32_t x, int32_t y);
void DrawNoteCover(int32_t x);
