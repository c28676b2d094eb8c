/*
 * Draws flat rectangles, outlines and lines with immediate-mode OpenGL in the current colour,
 * except for the rule and the titled frame, which set their own. FillTexturedRect looks up the
 * bound texture in a shared table that SetTextureCrop fills and ForgetTextureCrop empties by
 * texture name. A crop therefore has to be stored before the rectangle is drawn.
 */
#include "gui/shapes.h"

#include <GL/gl.h>

#include <algorithm>
#include <unordered_map>

#include "gui/text.h"
#include "gui/text_colours.h"

void FillRect(double x1, double y1, double x2, double y2, double z) {
  glBegin(GL_QUADS);
  glVertex3d(x1, y1, z);
  glVertex3d(x2, y1, z);
  glVertex3d(x2, y2, z);
  glVertex3d(x1, y2, z);
  glEnd();
}

namespace {
std::unordered_map<uint32_t, TextureCrop> Crops;
}  // namespace

void SetTextureCrop(uint32_t texture, TextureCrop crop) { Crops[texture] = crop; }
void ForgetTextureCrop(uint32_t texture) { Crops.erase(texture); }

void FillTexturedRect(double x1, double y1, double x2, double y2, double z) {
  TextureCrop c{0, 1, 0, 1};
  // The query must come before glBegin, since GL allows no glGet inside a begin/end pair. If
  // columns 20 to 70 of a picture 100 wide were uploaded, left is -20/50 = -0.4 and right is 80/50
  // = 1.6.
  if (!Crops.empty()) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const auto it = Crops.find(static_cast<uint32_t>(bound));
    if (it != Crops.end()) c = it->second;
  }
  glBegin(GL_QUADS);
  glTexCoord2f(c.left, c.bottom);
  glVertex3d(x1, y1, z);
  glTexCoord2f(c.right, c.bottom);
  glVertex3d(x2, y1, z);
  glTexCoord2f(c.right, c.top);
  glVertex3d(x2, y2, z);
  glTexCoord2f(c.left, c.top);
  glVertex3d(x1, y2, z);
  glEnd();
}

void OutlineRect(double x1, double y1, double x2, double y2, double z) {
  glBegin(GL_LINE_LOOP);
  glVertex3d(x1, y1, z);
  glVertex3d(x2, y1, z);
  glVertex3d(x2, y2, z);
  glVertex3d(x1, y2, z);
  glEnd();
}

void DrawLine(double x1, double y1, double x2, double y2, double z) {
  glBegin(GL_LINES);
  glVertex3d(x1, y1, z);
  glVertex3d(x2, y2, z);
  glEnd();
}

void DrawRule(double x1, double x2, double y, double z) {
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  DrawLine(x1, y, x2, y, z);
}

void DrawTitledFrame(int32_t font, const std::string& title, double x1, double y1, double x2, double y2) {
  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(font, title, x1 + 5, std::max(y1, y2) + 7);
  OutlineRect(x1, y1, x2, y2, -6);
}
