#include "gui/mascot.h"

#include <GL/gl.h>

uint32_t MascotFrames[kMascotFrameCount] = {};

void DrawMascotFrame(int32_t n) {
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
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex3f(60, 100, -6);
  glTexCoord2f(1, 1);
  glVertex3f(290, 100, -6);
  glTexCoord2f(1, 0);
  glVertex3f(290, 200, -6);
  glTexCoord2f(0, 0);
  glVertex3f(60, 200, -6);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}
