// The singing score's scale, set by the exercise options and the lesson
// loader from the tempo and read by the score drawings.
#pragma once
#include <cstdint>

extern float PixelsPerMs;
extern int32_t VisibleSpanMs;
