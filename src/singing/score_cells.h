// Cells of the song score that the song player, the count curve and the
// replay judging write and the score drawings read: the page turn of the
// score view, the count curve's points and the replay's per-block pitch
// judgements.
#pragma once
#include <cstdint>

#include "singing/block_analysis.h"

// Page turn of the score view: running, and how far (ms) the band has grown.
extern uint8_t PageTurnRunning;
extern int32_t PageTurnOffsetMs;

// The count curve: points in score ms (x) and height 0..30 (y); a set break
// ends the line strip before its point.
constexpr int32_t kCountCurveCapacity = 502;
extern int32_t CountCurvePointCount;
extern double CountCurveX[kCountCurveCapacity];
extern double CountCurveY[kCountCurveCapacity];
extern uint8_t CountCurveBreak[kCountCurveCapacity];

// The replay's judgement of each block's pitch and onset pitch:
// 1 below, 2 inside, 3 above the note's window, 0 none.
extern int32_t ReplayPitchHit[kPitchCurveRows];
extern int32_t ReplayOnsetPitchHit[kPitchCurveRows];
