/*
 * Draws straight arrows as OpenGL lines and tests how intervals are spelled. Both arrow sizes go
 * through one drawing routine, which gets its barb ends from ArrowBarbEnds. The spelling test
 * stands apart and compares the distance in semitones with the distance in letters.
 */
#include "music/arrows.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "music/note_names.h"
#include "core/stop.h"

namespace {

void DrawArrow(int32_t colourKind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t lineWidth, double head,
               double w, double z) {
  const ArrowBarbs b = ArrowBarbEnds(x1, y1, x2, y2, head, w);
  switch (colourKind) {
    case 0: glColor4f(0, 0, 0, 0.4f); break;
    case 1: glColor4f(1, 0, 0, 0.4f); break;
    case 2: glColor4f(0, 1, 0, 0.4f); break;
    case 3: glColor4f(1, 1, 0, 0.4f); break;
    // Any other kind draws in the colour already set.
    default: break;
  }
  glLineWidth(static_cast<float>(lineWidth));
  glBegin(GL_LINES);
  glVertex3d(x1, y1, z);
  glVertex3d(x2, y2, z);
  glVertex3d(b.X1, b.Y1, z);
  glVertex3d(x2, y2, z);
  glVertex3d(b.X2, b.Y2, z);
  glVertex3d(x2, y2, z);
  glEnd();
  glLineWidth(1);
}

}  // namespace

ArrowBarbs ArrowBarbEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double head, double w) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Needs two different points, as length is a divisor. From (0, 0) to (100, 0) with head 35 and w
  // 13, the barbs end at (65, -13) and (65, 13).
  const double f = head / length;
  const double hx = dx * f, hy = dy * f;
  const double side = w / head;
  return {x2 - hx + hy * side, y2 - hy - hx * side, x2 - hx - hy * side, y2 - hy + hx * side};
}

void DrawLargeArrow(int32_t colourKind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t lineWidth) {
  DrawArrow(colourKind, x1, y1, x2, y2, lineWidth, 35, 13, -7);
}

void DrawSmallArrow(int32_t colourKind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t lineWidth) {
  DrawArrow(colourKind, x1, y1, x2, y2, lineWidth, 12, 4, -6);
}

bool IsPlainIntervalSpelling(int32_t key, VoiceRecord voiceA, VoiceRecord voiceB) {
  const int32_t o = (voiceB.Pitch - voiceA.Pitch) / 12;
  const int32_t s = voiceB.Pitch - (voiceA.Pitch + 12 * o);
  std::string nameA, nameB;
  KeyNoteName(key, voiceA.Pitch, nameA);
  KeyNoteName(key, voiceB.Pitch, nameB);
  int32_t d = (nameB.empty() ? 0 : nameB[0]) - (nameA.empty() ? 0 : nameA[0]);
  // Letters wrap after G: from G to B is -5 + 7 = 2.
  if (d < 0) d += 7;
  if (s < 0 || s > 11) StopProgram(0, kStopIntervalBelow);
  static constexpr int32_t kPlainLetterDistance[12] = {0, 1, 1, 2, 2, 3, -1, 4, 5, 5, 6, 6};
  // Six semitones pass as a fourth or a fifth. Otherwise one distance fits: C to E, 4 semitones,
  // needs 2 letters.
  if (s == 6) return d == 3 || d == 4;
  return d == kPlainLetterDistance[s];
}
