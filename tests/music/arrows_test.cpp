// Arrow barbs and the plain-interval test.
#include "music/arrows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

TEST(Arrows, BarbEndsOfBothSizes) {
  struct Case {
    int x1, y1, x2, y2;
    double head, w;
    double bx1, by1, bx2, by2;
  };
  const Case cases[] = {
      {100, 100, 100, 200, 35, 13, 113, 165, 87, 165},  // large, pointing up
      {0, 0, 24, 0, 12, 4, 12, -4, 12, 4},              // small, pointing right
      {0, 0, -24, 0, 12, 4, -12, 4, -12, -4},           // small, pointing left
  };
  for (const Case& c : cases) {
    const ArrowBarbs b = ArrowBarbEnds(c.x1, c.y1, c.x2, c.y2, c.head, c.w);
    EXPECT_NEAR(b.X1, c.bx1, 1e-9);
    EXPECT_NEAR(b.Y1, c.by1, 1e-9);
    EXPECT_NEAR(b.X2, c.bx2, 1e-9);
    EXPECT_NEAR(b.Y2, c.by2, 1e-9);
  }
  // A slanted arrow: both barbs lie head units back along the shaft, w to its sides.
  const ArrowBarbs b = ArrowBarbEnds(10, 20, 130, 110, 35, 13);
  const double ux = 120 / 150.0, uy = 90 / 150.0;
  for (auto [bx, by] : {std::pair{b.X1, b.Y1}, {b.X2, b.Y2}}) {
    const double along = (130 - bx) * ux + (110 - by) * uy;
    const double side = std::abs((bx - 130) * uy - (by - 110) * ux);
    EXPECT_NEAR(along, 35, 1e-9);
    EXPECT_NEAR(side, 13, 1e-9);
  }
}

VoiceRecord Voice(int pitch) {
  VoiceRecord v;
  v.Pitch = pitch;
  return v;
}

TEST(PlainInterval, PairsOfSemitonesAndLetters) {
  struct Case {
    int key, a, b;
    bool plain;
  };
  const Case cases[] = {
      {0, 27, 31, true},   // C4 E4: major third
      {0, 27, 32, true},   // C4 F4: perfect fourth
      {0, 32, 38, true},   // F4 B4: tritone as a fourth
      {0, 26, 32, true},   // B3 F4: tritone as a fifth
      {0, 36, 40, true},   // A4 C#5
      {2, 27, 35, true},   // C4 Ab4 in a flat key: minor sixth
      {0, 27, 35, false},  // C4 G#4 in C: augmented fifth
      {0, 27, 43, true},   // an octave and a third is judged as the third
      {0, 39, 27, true},   // an octave below: o = -1, s = 0
      {0, 27, 27, true},   // unison
      {0, 27, 28, false},  // C4 C#4: one letter, an augmented unison
      {2, 27, 28, true},   // C4 Db4: a minor second
      {0, 28, 29, true},   // C#4 D4: a minor second
      {0, 31, 39, true},   // E4 C5: minor sixth
      {0, 30, 39, false},  // D#4 C5: s 9, d 6 (a diminished seventh)
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPlainIntervalSpelling(c.key, Voice(c.a), Voice(c.b)), c.plain)
        << "key " << c.key << " " << c.a << " " << c.b;
}

TEST(PlainIntervalDeathTest, UpperVoiceBelowByLessThanAnOctave) {
  EXPECT_EXIT(IsPlainIntervalSpelling(0, Voice(34), Voice(27)), ::testing::ExitedWithCode(kStopIntervalBelow % 250),
              "");
}

}  // namespace
