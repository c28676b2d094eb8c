// The count curve: a conducting line over the song score, high on each beat
// number, low on each "and", half way on "e" and "a", in between on triplet
// counts, from the left edge of the score view to the current time, drawn as
// the counts were actually played (a held song shows flat stretches).
// BuildCountCurve rebuilds it once per analysed block.
#pragma once
#include <cstdint>

constexpr int32_t kCountCurveCapacity = 502;

extern int32_t CountCurvePointCount;
extern double CountCurveX[kCountCurveCapacity];      // ms on the score's time axis
extern double CountCurveY[kCountCurveCapacity];      // 0..30 (the live end may leave it)
extern uint8_t CountCurveBreak[kCountCurveCapacity]; // 1: a new line strip begins at this point

void BuildCountCurve();
