// The lessons' accompaniments at their own tempo, ready in the lesson folders.
#pragma once
#include "framework.h"

// Renders each lesson's Accompaniment.mid (already in the output folder) at
// the lesson's tempo with the program's own conversion, and stores it under
// the name the lesson loader looks for before it converts anything.
bool RenderLessonAccompaniments(const datagen::BuildContext& ctx);
