// The drawing states the screens use, each drawn once ahead of the screens.
//
// A renderer may compile the shaders of a drawing state the first time it
// is drawn: Mesa's software renderer (llvmpipe) takes 20 to 100 ms for each,
// inside the call that draws it, until its shader cache on disk holds it.
// On a machine whose cache is empty, a screen drawing a few states new to
// the process would hold its tick for a quarter of a second. Drawing each
// state once ahead puts that time where no screen waits for it: about two
// seconds the first time, some 100 ms once the cache holds the states (part
// of which the shader cache does not keep). The program does it in pieces,
// between the ticks that follow the first screen a learner uses, so that
// neither that screen nor the loading before it waits for it.
#pragma once
#include <cstdint>

constexpr int32_t kDrawingWarmupPieces = 20;

// Draws a few pixels of each shape, vertex layout, texture kind and state
// (alpha test and culling, blending, depth test) the screens draw with,
// text and a clear confined to part of the window, into the back buffer
// of the current context, and clears it. OpenGL's state, the bound texture
// and the matrices are left as they were; the textures it makes are gone.
// Each piece (0 .. kDrawingWarmupPieces - 1) draws a part of the states and
// leaves everything so; the pieces together draw every state.
void WarmDrawingStates(int32_t piece);
