// The line naming the learner and their tessitura at the top of the lesson
// menu, the exercise result and the statistics screens.
#pragma once
#include <cstdint>

// Draws "User:" and the learner's name 60 pixels to its right at userX, and
// "Tessitura:" at tessituraX with the tessitura's name at tessituraNameX, in
// black (alpha 0.4) at height y. A name that reaches within two characters
// of "Tessitura:" moves both tessitura texts right by as much.
void DrawLearnerLine(int32_t font, double y, double userX, double tessituraX, double tessituraNameX);
