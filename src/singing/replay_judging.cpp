#include "singing/replay_judging.h"

int32_t JudgedBlock = 0;
int32_t JudgedBlockTimeMs = 0;
int32_t ReplayPitchHit[kPitchCurveRows] = {};
int32_t ReplayOnsetPitchHit[kPitchCurveRows] = {};
