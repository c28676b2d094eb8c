/*
 * Draws the smoothed window as a line that starts at a matching event on each call. DrawScope gets
 * the start from ScopeTraceStart, the heights from ScopePointHeight and the label from
 * ScopeFrequencyText. ScopeTriggerKind is the one state kept between calls.
 */
#include "singing/scope.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "music/lesson_tables.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "singing/block_analysis.h"
#include "singing/pitch_detect.h"
#include "singing/take_cells.h"

int32_t ScopeTriggerKind = 0;

namespace {
constexpr int32_t kSearchSpan = 1000;
constexpr int32_t kTracePoints = 301;
constexpr int32_t kRisingCrossing = 1;
}  // namespace

int32_t ScopeTraceStart(const int32_t* eventMap) {
  int32_t i = 0;
  while (i < kSearchSpan && eventMap[i] != kRisingCrossing) ++i;
  // Without a rising crossing the trace starts at 0 and the trigger kind stays.
  if (i == kSearchSpan) return 0;
  if (eventMap[i] == ScopeTriggerKind) return i;
  for (int32_t j = i; j < kSearchSpan; ++j)
    if (eventMap[j] == ScopeTriggerKind) return j;
  // The wanted kind does not occur from i on, so later calls trigger on rising crossings.
  ScopeTriggerKind = kRisingCrossing;
  return i;
}

// Spans 0 to 63 around the baseline at 32: -32768 gives 0, 32767 gives 63.
uint8_t ScopePointHeight(int16_t sample) { return static_cast<uint8_t>(sample / 1024 + 32); }

std::string ScopeFrequencyText(double hz) {
  // No pitch is reported as a small code, never below 0; a negative value shows as 0.
  const int64_t f = std::max<int64_t>(0, static_cast<int64_t>(std::nearbyint(100 * hz)));
  const int64_t w = f / 100, r = f - 100 * w;
  std::string text = w > 999 ? "f=" : w > 99 ? "f= " : w > 9 ? "f=  " : "f=    ";
  if (w < 9)
    text = "f=    0.";
  else
    text += std::to_string(w) + ".";
  // The hundredths keep two digits: 100.05 Hz gives w 100, r 5 and "f= 100.05".
  text += r < 10 ? "0" + std::to_string(r) : std::to_string(r);
  return text;
}

void DrawScope() {
  if (LessonOptionsCells.Scope == 0) return;
  const int32_t start = ScopeTraceStart(PitchDetection.PitchEventMap);
  glColor4f(0.6f, 0.5f, 0.3f, 0.9f);
  glBegin(GL_LINE_STRIP);
  for (int32_t j = start; j < start + kTracePoints; ++j)
    glVertex3i(150 + j - start, ScopePointHeight(SmoothedWindow[j]), -9);
  glEnd();
  SetTextColour(kScopeMagenta);
  glBegin(GL_LINES);
  glVertex3i(150, 32, -11);
  glVertex3i(454, 32, -11);
  glEnd();
  // Before the first block of a take there is no frequency to show.
  const bool inTake = SongBlockCounter >= 0 && SongBlockCounter < kPitchCurveRows;
  DrawBitmapText(TextFont, ScopeFrequencyText(inTake ? BlockFrequency[SongBlockCounter] : 0), 364, 10);
}
