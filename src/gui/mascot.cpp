/*
 * Draws one frame of a looping animation from a table of textures, at a fixed place on the screen.
 */
#include "gui/mascot.h"

#include <GL/gl.h>

#include "gui/shapes.h"

uint32_t MascotFrames[kMascotFrameCount] = {};

void DrawMascotFrame(int32_t n) {
  // The remainder keeps the sign of n, so -1 gives -1, then 37 after the correction.
  const int32_t frame = ((n % kMascotFrameCount) + kMascotFrameCount) % kMascotFrameCount;
  const uint32_t texture = MascotFrames[frame];
  if (texture == 0) return;
  glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  // First image row at the top.
  FillTexturedRect(60, 100, 290, 200, -6);
  glDisable(GL_TEXTURE_2D);
}
