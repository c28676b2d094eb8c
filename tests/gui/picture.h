// Reading back what a test drew into the test window.
#pragma once
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "app/startup.h"
#include "support/helpers.h"

namespace guitest {

// Relative luminance of an sRGB colour (components 0..255), as WCAG defines it.
inline double Luminance(int r, int g, int b) {
  const auto lin = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
// WCAG contrast ratio of two colours' luminances (1 to 21).
inline double ContrastRatio(double l1, double l2) {
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// Creates the test window, mapped, with a display callback that draws
// nothing (frames are drawn by the tests themselves).
inline void EnsureMappedWindow() {
  testsupport::EnsureTestWindow();
  glutDisplayFunc([] {});
  for (int i = 0; i < 5; ++i) glutMainLoopEvent();
}

// A copy of the back buffer, y upwards. The back buffer still holds the last
// frame after a swap on the test display's renderer.
struct Picture {
  std::vector<unsigned char> px;
  int w = 0, h = 0;
  static Picture Read() {
    Picture p;
    p.w = WindowWidth;
    p.h = WindowHeight;
    p.px.resize(static_cast<std::size_t>(p.w) * p.h * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.w, p.h, GL_RGBA, GL_UNSIGNED_BYTE, p.px.data());
    return p;
  }
  const unsigned char* At(int x, int y) const { return &px[(static_cast<std::size_t>(y) * w + x) * 4]; }
  // Pixels in [x1, x2) x [y1, y2) matching a predicate on (r, g, b).
  template <typename Pred>
  int Count(int x1, int y1, int x2, int y2, Pred pred) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const unsigned char* p = At(x, y);
        if (pred(p[0], p[1], p[2])) ++n;
      }
    return n;
  }
  // The contrast of a text on its cell: the area's commonest colour is the
  // cell, the pixel farthest from it in luminance is the text (bitmap fonts
  // draw no blended edges). 1 when the area holds one colour only.
  double TextContrast(int x1, int y1, int x2, int y2) const {
    std::map<int, int> counts;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        const unsigned char* p = At(x, y);
        ++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
      }
    int cell = 0, most = 0;
    for (const auto& [c, n] : counts)
      if (n > most) most = n, cell = c;
    const double lc = Luminance(cell >> 16, (cell >> 8) & 255, cell & 255);
    double best = 1.0;
    for (const auto& [c, n] : counts) best = std::max(best, ContrastRatio(lc, Luminance(c >> 16, (c >> 8) & 255, c & 255)));
    return best;
  }
  // Pixels in the texts' black.
  int Dark(int x1, int y1, int x2, int y2) const {
    return Count(x1, y1, x2, y2, [](int r, int g, int b) { return r < 80 && g < 80 && b < 80; });
  }
  int Red(int x1, int y1, int x2, int y2) const {
    return Count(x1, y1, x2, y2, [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; });
  }
  // Pixels close to a colour given as 0..1 components.
  int Near(int x1, int y1, int x2, int y2, float r, float g, float b) const {
    const int R = static_cast<int>(r * 255 + 0.5f), G = static_cast<int>(g * 255 + 0.5f),
              B = static_cast<int>(b * 255 + 0.5f);
    return Count(x1, y1, x2, y2, [=](int pr, int pg, int pb) {
      return std::abs(pr - R) <= 2 && std::abs(pg - G) <= 2 && std::abs(pb - B) <= 2;
    });
  }
};

}  // namespace guitest
