// Made-up staff pictures for the drawing tests: one plain shape and colour
// per role (note heads by colour kind, sharp, flat, natural, clefs, key
// signatures, the meter and the column cover), so that each picture's place
// can be read back from the window.
#pragma once
#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "media/image_sets.h"
#include "music/staff_drawing.h"

namespace drawtest {

struct Rgb {
  unsigned char r, g, b;
};
// Note-head colours of the made-up note pictures by colour kind.
constexpr Rgb kHeadColour[4] = {{0, 0, 0}, {0, 160, 0}, {0, 0, 200}, {160, 0, 160}};
constexpr Rgb kSharpColour = {220, 0, 0}, kFlatColour = {0, 120, 255}, kNaturalColour = {255, 140, 0};
constexpr Rgb kClefColour = {100, 100, 100};
constexpr Rgb kMeterColour = {200, 100, 0}, kCoverColour = {90, 90, 160};
inline Rgb KeySignatureColour(int i) { return {static_cast<unsigned char>(10 * i), 200, 50}; }

// A w x h picture (top row first), transparent but for the pixels inside.
template <typename Inside>
inline uint32_t MakeTexture(int w, int h, Rgb colour, Inside inside) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (inside(x, y)) {
        unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
        p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = 255;
      }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return name;
}

// Made-up pictures: a note head centred 20 from the picture's left edge and
// 14 above its bottom (so at the reference point's (x + 18, y - 20)); filled
// accidentals and signatures. Made afresh for each test: the reset before
// the next test deletes the textures the picture tables hold.
inline void InstallMadeUpPictures() {
  uint32_t notes[4], keys[15];
  for (int k = 0; k < 4; ++k)
    notes[k] = MakeTexture(50, 67, kHeadColour[k], [](int x, int y) {
      const double dx = (x + 0.5 - 20) / 8.5, dy = (y + 0.5 - 53) / 6.5;
      return dx * dx + dy * dy <= 1.0;
    });
  auto box = [](int x, int y) { return x >= 4 && x < 16 && y >= 4 && y < 24; };
  const uint32_t sharp = MakeTexture(20, 28, kSharpColour, box);
  const uint32_t flat = MakeTexture(20, 28, kFlatColour, box);
  const uint32_t natural = MakeTexture(20, 28, kNaturalColour, box);
  const uint32_t treble =
      MakeTexture(86, 144, kClefColour, [](int x, int y) { return x >= 30 && x < 56 && y >= 20 && y < 124; });
  const uint32_t bass =
      MakeTexture(70, 70, kClefColour, [](int x, int y) { return x >= 20 && x < 50 && y >= 20 && y < 50; });
  const uint32_t meter =
      MakeTexture(60, 140, kMeterColour, [](int x, int y) { return x >= 10 && x < 50 && y >= 10 && y < 130; });
  const uint32_t cover =
      MakeTexture(50, 199, kCoverColour, [](int x, int y) { return x >= 5 && x < 45 && y >= 5 && y < 194; });
  for (int i = 0; i < 15; ++i)
    keys[i] = MakeTexture(95, 115, KeySignatureColour(i),
                          [](int x, int y) { return x >= 10 && x < 85 && y >= 10 && y < 105; });
  for (int e = 0; e < 28; ++e) NoteTextures[e] = e == 4 || e == 5 ? 0 : notes[e == 27 ? 3 : e % 3];
  for (int k = 0; k < 3; ++k) {
    SymbolTextures[k] = sharp;
    SymbolTextures[3 + k] = flat;
    SymbolTextures[6 + k] = natural;
  }
  TrebleClefTexture = treble;
  BassClefTexture = bass;
  for (int i = 0; i < 15; ++i) KeySignatureTextures[i] = keys[i];
  ColumnCoverTextures[0] = ColumnCoverTextures[1] = cover;
  for (int i = 0; i < 21; ++i) TimeSignatureTextures[i] = i == 7 ? meter : 0;
}

}  // namespace drawtest
