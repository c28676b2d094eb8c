// What the lesson loader needs from the sound layer and the singing analysis:
// the WAV loader, the source reset, the sample bank's buffers and sources,
// the pitch analysis's onset arrays.
// These declarations match their owners'; the course unit carries its own
// definitions only until those units are part of the build.
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>

// The WAV loader, the source reset and the sample bank come from the media unit.
#include "media/sample_bank.h"
#include "media/sound.h"

constexpr int32_t kPitchCurveRows = 6464;
extern int32_t OnsetTime[kPitchCurveRows];
extern double OnsetFrequency[kPitchCurveRows];
extern float OnsetStaffPosition[kPitchCurveRows];

