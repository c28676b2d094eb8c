// The drawing states the screens use, each drawn once before the first frame.
//
// A renderer may compile the shaders of a drawing state the first time it
// is drawn: Mesa's software renderer (llvmpipe) takes 20 to 100 ms for each,
// inside the call that draws it, until its shader cache on disk holds it.
// On a machine whose cache is empty, a screen drawing a few states new to
// the process would hold its tick for a quarter of a second. Drawing each
// state once at start instead puts that time before the first frame: about
// two seconds the first time, some 60 ms once the cache holds the states.
#pragma once

// Draws a few pixels of each shape, vertex layout, texture kind and state
// (alpha test and culling, blending, depth test) the screens draw with,
// text and a clear confined to part of the window, into the back buffer
// of the current context, and clears it. OpenGL's state, the bound texture
// and the matrices are left as they were; the textures it makes are gone.
void WarmDrawingStates();
