/*
 * Holds the score's scale; both values start at zero.
 */
#include "course/score_scale.h"

float PixelsPerMs = 0;
int32_t VisibleSpanMs = 0;
