// Arrows that point at things on screen, and the test whether two voices
// written in a key form a plainly spelled interval (perfect, major, minor or
// a tritone, not an augmented or diminished spelling of the same size).
#pragma once
#include <cstdint>

#include "music/voices.h"

struct ArrowBarbs {
  double X1, Y1, X2, Y2;
};
// The ends of the two barbs of an arrow with its tip at (x2, y2): head units
// back from the tip and w units to either side.
ArrowBarbs ArrowBarbEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double head, double w);

void DrawLargeArrow(int32_t colourKind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t lineWidth);
void DrawSmallArrow(int32_t colourKind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t lineWidth);

// voiceB is the upper note; only the pitches are read.
bool IsPlainIntervalSpelling(int32_t key, VoiceRecord voiceA, VoiceRecord voiceB);

constexpr int32_t kStopIntervalBelow = 18023;  // voice B below voice A by other than whole octaves
