// Drawing helpers shared by the picture groups: a cairo canvas that yields
// straight RGBA rows, glyphs of the Emmentaler music font, and the pack +
// contact-sheet output of one picture set.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework.h"

namespace datagen::pictures {

struct Rgb {
  double r, g, b;
};
inline Rgb Bytes(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
inline Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
inline void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// One picture being drawn: transparent to begin with, y downwards (row 0 is the top row).
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Straight (not premultiplied) RGBA, top row first. Fully transparent
  // pixels take the colour of their visible neighbours, so that texture
  // filtering and mipmaps do not pull dark fringes into the edges.
  std::vector<uint8_t> Rgba() const;

 private:
  int width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// A cairo surface holding straight RGBA pixels (for previews).
cairo_surface_t* SurfaceFromRgba(int width, int height, const std::vector<uint8_t>& rgba);

// Emmentaler glyphs, sized by the staff space in pixels (the font's em is four staff spaces).
struct GlyphBox {
  double x1, x2, y1, y2;  // in pixels around the origin, y upwards
};
bool MusicFontReady();
GlyphBox MusicGlyphBox(const char* name, double staffSpace);
// Fills the glyph with its origin at (x, y) in the canvas (y downwards), in the current source.
void DrawMusicGlyph(cairo_t* cr, const char* name, double x, double y, double staffSpace, double scaleX = 1.0);

// DejaVu text centred on (x, y).
void DrawCentredText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold);

struct PackImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string label;  // what the picture shows, for the contact sheet
};
inline PackImage Take(const Canvas& c, std::string label) { return {c.width(), c.height(), c.Rgba(), std::move(label)}; }

// Writes images.prod/<name> and, when asked for, the contact sheet <name>.png.
bool WritePictureSet(const BuildContext& ctx, const std::string& name, const std::vector<PackImage>& images);
// Writes an extra review picture into the contact-sheet folder.
bool WriteReviewPng(const BuildContext& ctx, const std::string& file, cairo_surface_t* surface);

// Compile stamps of the drawing units, for the groups' versions.
const char* CanvasCodeStamp();
const char* CatCodeStamp();
const char* NotationCodeStamp();
const char* MascotCodeStamp();

// Rounded rectangle path.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

}  // namespace datagen::pictures
