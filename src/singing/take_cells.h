// The cells of a singing take that the staff drawings, the singing screen,
// the lessons and the result screen share: the song clock and score view,
// the song player's track positions and the per-block pitch analysis; and the
// small score routines the drawings call.
#pragma once
#include <cstdint>

// The score's scale (PixelsPerMs, VisibleSpanMs) is the lesson loader's.
#include "course/lesson_loader.h"
#include "gui/text.h"

// Song player positions: the next note, chord and count event, and the
// accompaniment's start within the take.
extern int32_t NoteTrackIndex;
extern int32_t ChordTrackIndex;
extern int32_t CountTrackIndex;
extern int32_t AccompanimentOffset;

constexpr int32_t kPitchCurveRows = 6464;
// Note starts found inside a block: song-clock ms (0 none), frequency and the
// staff position of the analysis started there.
extern int32_t OnsetTime[kPitchCurveRows];
extern double OnsetFrequency[kPitchCurveRows];
extern float OnsetStaffPosition[kPitchCurveRows];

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
