#include "gui/text.h"

#include <GL/freeglut.h>

#include "gui/lists.h"
#include "core/glut_guard.h"
#include "core/util.h"

int32_t TextFont = 2;

void* GlutBitmapFont(int32_t font) {
  switch (font) {
    case 3: return GLUT_BITMAP_8_BY_13;
    case 4: return GLUT_BITMAP_TIMES_ROMAN_10;
    case 5: return GLUT_BITMAP_TIMES_ROMAN_24;
    case 6: return GLUT_BITMAP_HELVETICA_10;
    case 7: return GLUT_BITMAP_HELVETICA_12;
    case 8: return GLUT_BITMAP_HELVETICA_18;
    default: return GLUT_BITMAP_9_BY_15;
  }
}

bool InsideOpenListBox(double x, double y) {
  if (!ListOpen) return false;
  const double bottom = OpenListBottom();
  // Items moved above the opener take its row into the box.
  const bool lifted = ListItemCount > 0 && ListItems[0].Y2 > ListFrame.Y1;
  const double top = lifted ? ListItems[0].Y2 + 2 : ListFrame.Y1 - 2;
  return ListFrame.X1 - 2 < x && x < ListFrame.X2 + 2 && bottom - 2 < y && y < top;
}

namespace {
void DrawChars(int32_t font, const std::string& text, double x, double y, double z) {
  glDisable(GL_TEXTURE_2D);
  glRasterPos3d(x, y, z);
  void* glutFont = GlutBitmapFont(font);
  const std::string limited = LimitText(text);
  for (unsigned char c : limited) SafeGlutBitmapCharacter(glutFont, c);
}
}  // namespace

void DrawBitmapText(int32_t font, const std::string& text, double x, double y) {
  if (InsideOpenListBox(x, y)) return;
  DrawChars(font, text, x, y, -5);
}

void DrawTextBehind(int32_t font, const std::string& text, double x, double y) {
  if (InsideOpenListBox(x, y)) return;
  DrawChars(font, text, x, y, -11);
}

void DrawLargeText(int32_t, const std::string& text, double x, double y) {
  if (InsideOpenListBox(x, y)) return;
  DrawChars(5, text, x, y, -5);
}

void DrawTextAnywhere(int32_t font, const std::string& text, double x, double y) { DrawChars(font, text, x, y, -2); }

void DrawUnderscoreRun(int32_t font, int32_t count, double x, double y) {
  glDisable(GL_TEXTURE_2D);
  glRasterPos3d(x, y, -5);
  void* glutFont = GlutBitmapFont(font);
  for (int32_t i = 0; i < count; ++i) SafeGlutBitmapCharacter(glutFont, '_');
}
