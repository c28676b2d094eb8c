/*
 * Zero-initialised storage for the page turn, the count curve and the replay judgements, with no
 * logic of its own.
 */
#include "singing/score_cells.h"

uint8_t PageTurnRunning = 0;
int32_t PageTurnOffsetMs = 0;

int32_t CountCurvePointCount = 0;
double CountCurveX[kCountCurveCapacity] = {};
double CountCurveY[kCountCurveCapacity] = {};
uint8_t CountCurveBreak[kCountCurveCapacity] = {};

int32_t ReplayPitchHit[kPitchCurveRows] = {};
int32_t ReplayOnsetPitchHit[kPitchCurveRows] = {};
