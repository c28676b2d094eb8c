/*
 * Gives the onset arrays their storage, zero until something fills them.
 */
#include "course/media_stand_in.h"

int32_t OnsetTime[kPitchCurveRows] = {};
double OnsetFrequency[kPitchCurveRows] = {};
float OnsetStaffPosition[kPitchCurveRows] = {};
