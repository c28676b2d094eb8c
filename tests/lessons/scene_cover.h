// What a narrated scene leaves visible: the mascot's and the marks' pictures
// are painted in colours of their own (their shapes kept), so that after a
// display call the window shows where they landed; a scene's subject (the
// text or notes its narration talks about) is given as rectangles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lessons/narrated/narrated_film.h"

namespace scenecover {

// Window pixels, y upwards; x2 and y2 lie just outside.
struct Rect {
  int x1, y1, x2, y2;
};
bool Overlap(const Rect& a, const Rect& b);
std::string Describe(const Rect& r);

// Where the glyphs of a line of the small text (9 pixels a letter) drawn at
// (x, y) lie: from its descenders, 3 pixels below y, to its ascenders, 9
// above; its leading blanks are not part of it.
Rect TextLine(int x, int y, const std::string& text);

inline constexpr uint32_t kMascotColour = 0xFA00FA;
inline constexpr uint32_t kMarkColour = 0x00FAFA;

// Repaints a texture in one colour, keeping its alpha; a texture already
// painted is left as it is.
void PaintTexture(uint32_t name, uint32_t rgb);

// A texture whose pixels are kept, so that it can be painted in one colour
// (its alpha kept), hidden (alpha zero) and given back when it goes.
class KeptTexture {
 public:
  explicit KeptTexture(uint32_t name);
  ~KeptTexture();
  KeptTexture(const KeptTexture&) = delete;
  KeptTexture& operator=(const KeptTexture&) = delete;
  KeptTexture(KeptTexture&&) noexcept;
  void Paint(uint32_t rgb);
  void Hide();

 private:
  void Upload(const std::vector<uint8_t>& px) const;
  uint32_t name_;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> original_;
};

// The window's pixels as the last display call left them.
class Window {
 public:
  Window();
  // The smallest rectangle holding every pixel of the colour (x2 < 0: none).
  Rect BoxOf(uint32_t rgb) const;
  int CountIn(const Rect& r, uint32_t rgb) const;
  // Where this window shows the colour: one flag a pixel, rows upwards.
  std::vector<bool> MaskOf(uint32_t rgb) const;
  // The pixels under a mask that are neither the background nor the plain
  // fill of a panel (a colour filling more than half of the mask): what a
  // picture drawn there would hide. Also the rectangle holding them.
  int InkUnder(const std::vector<bool>& mask, uint32_t background, Rect& box) const;

 private:
  uint32_t At(int x, int y) const;
  int width_, height_;
  std::vector<uint8_t> rgb_;
};

// A scene's subject over a range of frames: the mascot may not overlap an
// area (a page, a table, a staff with its notes) and marks may circle or
// point into it; neither may touch a line of text the narration is about.
struct Subject {
  int32_t from, to;
  std::vector<Rect> areas;
  std::vector<Rect> lines = {};
};

// The rectangles of the bubbles a watch saw: each box, then its pointer's.
std::vector<Rect> Bubbles(const SpeechBubbleWatch& watch);

// The faults of one drawn frame against the subjects that hold at it: the
// mascot's box, the marks and the bubbles drawn in it (each box filled white
// where it lies, then its pointer's box).
std::vector<std::string> CheckFrame(const Window& w, int32_t frame, const std::vector<Subject>& subjects,
                                    const std::vector<Rect>& bubbles = {});

}  // namespace scenecover
