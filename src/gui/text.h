// Text in GLUT bitmap fonts at a raster position in window pixels.
//
// Fonts go by the program's font numbers: 2 is the 9 by 15 font every screen
// uses (9 pixels per character, which the text-field caret rests on), 5 the
// 24-point Times Roman of DrawLargeText. Texts are drawn in the current colour,
// so a caller sets the colour first. x, y give the first character's baseline
// origin. Texts hold at most 255 characters; longer ones are cut.
#pragma once
#include <cstdint>
#include <string>

// The bitmap font the screens pass to the text routines (2, the 9 by 15 font).
extern int32_t TextFont;

// The GLUT bitmap font for a font number (0 and 1, GLUT's stroke fonts, and
// unknown numbers give the 9 by 15 font).
void* GlutBitmapFont(int32_t font);

// True when (x, y) lies inside the box of the open drop-down list, where the
// screen's own texts are left out so that they do not show through the list.
bool InsideOpenListBox(double x, double y);

// Depth -5; left out inside the open list box.
void DrawBitmapText(int32_t font, const std::string& text, double x, double y);
// Depth -11 (behind the -5 layer: the song screen's lyrics); left out inside the list box.
void DrawTextBehind(int32_t font, const std::string& text, double x, double y);
// Always font 5, whatever font is passed; depth -5; left out inside the list box.
void DrawLargeText(int32_t font, const std::string& text, double x, double y);
// Depth -2, drawn even inside the list box (the list's own texts).
void DrawTextAnywhere(int32_t font, const std::string& text, double x, double y);
// count "_" characters from (x, y) at depth -5 (syllable extension lines).
void DrawUnderscoreRun(int32_t font, int32_t count, double x, double y);

// The 9 by 15 font's characters are all 9 pixels wide.
inline constexpr int32_t kTextCharWidth = 9;
// A text that fits width pixels in the 9 by 15 font: the text itself when it
// fits, else its first characters with "..." after them.
std::string TextFittingWidth(const std::string& text, int32_t width);
// How far a text meant for x must move right to start at least gap pixels
// after the end of a text drawn before it at beforeX; 0 when it is clear.
double ShiftClearOf(const std::string& before, double beforeX, double x, double gap);

// Bytes of the UTF-8 character that starts at byte at of text (1 for a byte
// that starts no well-formed character; 0 at the end).
std::size_t Utf8CharBytes(const std::string& text, std::size_t at);
// UTF-8 text as the bitmap fonts can draw it, one byte per character: the
// characters up to U+00FF (the fonts' Latin-1 glyphs) as themselves and a
// '?' for each other character and each malformed byte.
std::string BitmapFontText(const std::string& utf8);
