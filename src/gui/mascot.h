// The mascot's animation frames, drawn at their fixed place on the start,
// terminate, overview, options, information and sample screens.
#pragma once
#include <cstdint>

constexpr int32_t kMascotFrameCount = 38;
// Texture names of the 38 animation frames (230 by 100 pixels), filled by the
// start screen's loading; 0 while a frame is not loaded.
extern uint32_t MascotFrames[kMascotFrameCount];

// Draws frame n mod 38 as an alpha-tested textured quad from (60, 100) to
// (290, 200) at depth -6. A frame that is not loaded draws nothing.
void DrawMascotFrame(int32_t n);
