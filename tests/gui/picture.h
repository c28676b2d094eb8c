// Reading back what a test drew into the test window.
#pragma once
#include <GL/freeglut.h>

#include <cstddef>
#include <vector>

#include "shell/startup.h"
#include "support/helpers.h"

namespace guitest {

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
