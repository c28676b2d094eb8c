// The replay's judging of a recorded take: the take's per-block analysis rows
// judged again, without sound, at the options now in force. The whole take is
// judged once when a replay is prepared; a seek judges from the take's start
// up to a chosen block so that the replay can resume there.
//
// Stops: 9266 the song position passed the song's end entry.
#pragma once
#include <cstdint>

#include "singing/block_analysis.h"

// The block being judged and its song time (ms).
extern int32_t JudgedBlock;
extern int32_t JudgedBlockTimeMs;

// The re-judged hits of each block: 1 below, 2 inside, 3 above the window
// (pitch against the sung note; onset against the next note); 0 never judged.
extern int32_t ReplayPitchHit[kPitchCurveRows];
extern int32_t ReplayOnsetPitchHit[kPitchCurveRows];
