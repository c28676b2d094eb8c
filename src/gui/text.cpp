/*
 * Draws strings as GLUT bitmap characters and holds the width and UTF-8 helpers for them. The text
 * routines share DrawChars and differ in depth, in font and in whether they first ask
 * InsideOpenListBox to leave the text out. That test looks at the start point alone, so a text
 * that begins outside the box is drawn in full.
 */
#include "gui/text.h"

#include <GL/freeglut.h>

#include <algorithm>

#include "gui/lists.h"
#include "gui/text_colours.h"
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
  if (ListBeside) return InsideOpenListColumn(x, y);
  const double bottom = OpenListBottom();
  // Items moved above the opener take its row into the box.
  const bool lifted = ListItemCount > 0 && ListItems[0].Y2 > ListFrame.Y1;
  // Lifted items end the box 2 pixels above the first item. Otherwise it ends 2 pixels below the
  // frame's lower edge, so texts level with the frame stay.
  const double top = lifted ? ListItems[0].Y2 + 2 : ListFrame.Y1 - 2;
  return ListFrame.X1 - 2 < x && x < ListFrame.X2 + 2 && bottom - 2 < y && y < top;
}

namespace {
void DrawChars(int32_t font, const std::string& text, double x, double y, double z) {
  glDisable(GL_TEXTURE_2D);
  // GL takes the bitmap's colour from the current colour at this call, so a colour set later does
  // not reach the text.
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

void SetTextColour(TextColour c, float alpha) { glColor4f(c.r, c.g, c.b, alpha); }

// Width 100 gives room for 11 characters, so a text of 14 keeps 8 and gets "...". Width 20 gives
// room for 2, less than the ellipsis, and the result is "..". A negative width gives an empty
// string.
std::string TextFittingWidth(const std::string& text, int32_t width) {
  const int32_t room = std::max(width, 0) / kTextCharWidth;
  if (static_cast<int32_t>(text.size()) <= room) return text;
  const std::string ellipsis = "...";
  const int32_t kept = room - static_cast<int32_t>(ellipsis.size());
  if (kept <= 0) return ellipsis.substr(0, static_cast<std::size_t>(std::max(room, 0)));
  return text.substr(0, static_cast<std::size_t>(kept)) + ellipsis;
}

// Five characters at 100 end at 145. With gap 10 a text meant for 150 moves by 5, and one meant
// for 160 stays.
double ShiftClearOf(const std::string& before, double beforeX, double x, double gap) {
  const double end = beforeX + kTextCharWidth * static_cast<double>(before.size());
  return std::max(0.0, end + gap - x);
}

std::size_t Utf8CharBytes(const std::string& text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  uint32_t min = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) length = 2, min = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, min = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, min = 0x10000;
  else return 1;
  if (at + length > text.size()) return 1;
  // The shift leaves the lead byte's payload bits: for C3 A9 the mask is 1F, giving 3, and 3 << 6
  // | 29 hex is E9.
  uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 1;
    code = code << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are malformed.
  if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 1;
  return length;
}

std::string BitmapFontText(const std::string& utf8) {
  std::string drawn;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t n = Utf8CharBytes(utf8, at);
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (n == 1) {
      drawn += lead < 0x80 ? static_cast<char>(lead) : '?';
    } else {
      // Only two-byte characters can reach U+00FF, so longer ones get code 0 and end as '?'.
      const uint32_t code = n == 2 ? (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[at + 1]) & 0x3Fu) : 0;
      // U+0080..U+009F are controls, which the fonts do not draw.
      drawn += code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?';
    }
    at += n;
  }
  return drawn;
}
