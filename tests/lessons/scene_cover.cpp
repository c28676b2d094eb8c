/*
 * Recolours textures to flat marker colours, reads the drawn frame back and reports where those
 * colours or the speech bubbles lie on a subject's rectangles. Textures are painted before the
 * display call, and a Window is built after it, while the back buffer still holds the frame.
 * CheckFrame then works on that copy of the pixels and on plain rectangles, without further GL
 * calls. The painting functions and the Window constructor need a current GL context, and they
 * leave their texture binding and pixel-store settings changed.
 */
#include "scene_cover.h"

#include <GL/gl.h>

#include <algorithm>
#include <map>

#include "app/startup.h"

namespace scenecover {

// The strict comparisons match the exclusive x2 and y2: spans 0..10 and 10..20 only touch, so they
// do not overlap.
bool Overlap(const Rect& a, const Rect& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.x1) + ".." + std::to_string(r.x2) + " x " + std::to_string(r.y1) + ".." +
         std::to_string(r.y2) + ")";
}

Rect TextLine(int x, int y, const std::string& text) {
  // An all-blank text gives npos, which the minimum turns into its length, so the rectangle has
  // zero width. For two blanks and "ab" at x = 100, lead is 2 and the span is 118..136.
  const auto lead = static_cast<int>(std::min(text.find_first_not_of(' '), text.size()));
  return {x + 9 * lead, y - 3, x + 9 * static_cast<int>(text.size()), y + 10};
}

namespace {
// A painted texture keeps this border colour as its mark.
constexpr float kPaintedBorder[4] = {0.25f, 0.5f, 0.75f, 0.125f};
}  // namespace

void PaintTexture(uint32_t name, uint32_t rgb) {
  if (name == 0) return;
  glBindTexture(GL_TEXTURE_2D, name);
  float border[4] = {};
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  // Exact comparison works because the four border values are binary fractions that a float holds
  // without rounding.
  if (std::equal(border, border + 4, kPaintedBorder)) return;
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  // A texture that has no image yet is left unmarked, so a later call can still paint it.
  if (w <= 0 || h <= 0) return;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // The fourth byte of each pixel, its alpha, is skipped, which keeps the picture's shape.
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(rgb >> 16);
    px[i + 1] = static_cast<uint8_t>(rgb >> 8);
    px[i + 2] = static_cast<uint8_t>(rgb);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // One level only: a mipmapped sampler would find the other levels unpainted.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kPaintedBorder);
}

// An empty original_ means there is nothing to paint or give back; the other methods test for it
// first.
KeptTexture::KeptTexture(uint32_t name) : name_(name) {
  if (name == 0) return;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width_);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height_);
  if (width_ <= 0 || height_ <= 0) return;
  original_.resize(static_cast<size_t>(width_) * height_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, original_.data());
}

// Emptying the source makes its destructor return early, so only the new owner uploads the kept
// pixels.
KeptTexture::KeptTexture(KeptTexture&& other) noexcept
    : name_(other.name_), width_(other.width_), height_(other.height_), original_(std::move(other.original_)) {
  other.original_.clear();
}

KeptTexture::~KeptTexture() {
  // Binding a deleted name could create a new texture under it, hence the glIsTexture test.
  if (original_.empty() || !glIsTexture(name_)) return;
  Upload(original_);
}

void KeptTexture::Paint(uint32_t rgb) {
  if (original_.empty()) return;
  // Starting from the kept pixels rather than the current ones brings the alpha back after Hide.
  std::vector<uint8_t> px = original_;
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(rgb >> 16);
    px[i + 1] = static_cast<uint8_t>(rgb >> 8);
    px[i + 2] = static_cast<uint8_t>(rgb);
  }
  Upload(px);
}

void KeptTexture::Hide() {
  if (original_.empty()) return;
  Upload(std::vector<uint8_t>(original_.size(), 0));
}

// px must hold width_ * height_ * 4 bytes, as original_ does.
void KeptTexture::Upload(const std::vector<uint8_t>& px) const {
  glBindTexture(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // One level only: a mipmapped sampler would find the other levels as they were.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

Window::Window() : width_(WindowWidth), height_(WindowHeight), rgb_(static_cast<size_t>(WindowWidth) * WindowHeight * 3) {
  glReadBuffer(GL_BACK);
  // Rows of three-byte pixels must be packed tightly: with an alignment of 4, a 10-pixel row would
  // take 32 bytes instead of 30, and At would read the wrong places.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb_.data());
}

// No bounds check: callers keep x and y inside the window.
uint32_t Window::At(int x, int y) const {
  const uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

Rect Window::BoxOf(uint32_t rgb) const {
  // Starts inside out, so the first match sets all four sides: a pixel at (5, 7) gives {5, 7, 6,
  // 8}. Without a match x2 stays -1.
  Rect b{width_, height_, -1, -1};
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (At(x, y) == rgb) b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x + 1), std::max(b.y2, y + 1)};
  return b;
}

int Window::CountIn(const Rect& r, uint32_t rgb) const {
  int n = 0;
  // Clipping to the window lets callers pass rectangles that reach past its edges.
  for (int y = std::max(r.y1, 0); y < std::min(r.y2, height_); ++y)
    for (int x = std::max(r.x1, 0); x < std::min(r.x2, width_); ++x) n += At(x, y) == rgb;
  return n;
}

std::vector<bool> Window::MaskOf(uint32_t rgb) const {
  std::vector<bool> mask(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) mask[static_cast<size_t>(y) * width_ + x] = At(x, y) == rgb;
  return mask;
}

// The mask, which must have this window's size, typically comes from MaskOf on a frame with the
// picture, while this window shows the scene without it.
int Window::InkUnder(const std::vector<bool>& mask, uint32_t background, Rect& box) const {
  // A colour that fills most of the mask is a panel's plain fill, not ink.
  std::map<uint32_t, int> colours;
  int under = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (mask[static_cast<size_t>(y) * width_ + x]) ++colours[At(x, y)], ++under;
  uint32_t fill = background;
  // At most one colour can exceed half: 51 of 100 pixels make a fill, an even 50 to 50 split makes
  // none and fill stays the background.
  for (const auto& [rgb, count] : colours)
    if (2 * count > under) fill = rgb;
  int n = 0;
  box = {width_, height_, -1, -1};
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (const uint32_t c = At(x, y); mask[static_cast<size_t>(y) * width_ + x] && c != background && c != fill) {
        ++n;
        box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x + 1), std::max(box.y2, y + 1)};
      }
  return n;
}

std::vector<Rect> Bubbles(const SpeechBubbleWatch& watch) {
  std::vector<Rect> boxes;
  for (const SpeechBubbleWatch::Box& b : watch.drawn) boxes.push_back({b.x1, b.y1, b.x2, b.y2});
  return boxes;
}

std::vector<std::string> CheckFrame(const Window& w, int32_t frame, const std::vector<Subject>& subjects,
                                    const std::vector<Rect>& bubbles) {
  std::vector<std::string> faults;
  const Rect mascot = w.BoxOf(kMascotColour);
  const std::string at = "frame " + std::to_string(frame) + ": ";
  // Even entries are the bubble boxes, odd ones their pointers, which are not tested for white. A
  // 20 x 10 box needs at least 100 white pixels, and any part outside the window counts as not
  // white.
  for (size_t b = 0; b < bubbles.size(); b += 2)
    if (const Rect& r = bubbles[b]; 2 * w.CountIn(r, 0xFFFFFF) < (r.x2 - r.x1) * (r.y2 - r.y1))
      faults.push_back(at + "no bubble is drawn where its box is " + Describe(r));
  for (const Subject& s : subjects) {
    // Both ends of the range are included.
    if (frame < s.from || frame > s.to) continue;
    for (const Rect& r : s.areas)
      if (mascot.x2 >= 0 && Overlap(mascot, r)) faults.push_back(at + "the mascot " + Describe(mascot) + " is on " + Describe(r));
    for (const Rect& r : s.lines) {
      if (mascot.x2 >= 0 && Overlap(mascot, r))
        faults.push_back(at + "the mascot " + Describe(mascot) + " is on the text " + Describe(r));
      // Marks are counted by pixel, not by bounding box, since a ring's box would also take in
      // text it merely encircles.
      if (const int n = w.CountIn(r, kMarkColour); n > 0)
        faults.push_back(at + "a mark covers " + std::to_string(n) + " pixels of the text " + Describe(r));
    }
    for (const Rect& b : bubbles) {
      for (const Rect& r : s.areas)
        if (Overlap(b, r)) faults.push_back(at + "a bubble " + Describe(b) + " is on " + Describe(r));
      for (const Rect& r : s.lines)
        if (Overlap(b, r)) faults.push_back(at + "a bubble " + Describe(b) + " is on the text " + Describe(r));
    }
  }
  return faults;
}

}  // namespace scenecover
