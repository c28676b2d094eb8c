/*
 * Draws the two points boxes with OpenGL and runs the flash behind "Points to earn".
 * DrawPointsToEarn paints the fill, then the panel, then advances the flash, so its speed is
 * counted in draws, not in time, and a second draw per frame would double it.
 * UpdatePlayedVoiceCount is separate and touches only the voice state.
 */
#include "music/points_panel.h"

#include <GL/gl.h>

#include <string>

#include "gui/text.h"
#include "gui/text_colours.h"
#include "music/chord_player.h"
#include "music/voices.h"
#include "core/learner.h"

namespace {

constexpr float kFlashColours[4][4] = {{0, 0, 0, 0}, {0.8f, 0, 0, 0.4f}, {0, 0.8f, 0, 0.4f}, {0, 0, 0.8f, 0.4f}};
// The panel's teal by flash phase, so that its title and value read on the
// fill as on the page: light on the red and the blue, dark on the green.
constexpr TextColour kPanelColours[4] = {kPanelTeal, {0.75f, 1.0f, 1.0f}, {0.0f, 0.2f, 0.2f}, {0.75f, 1.0f, 1.0f}};

// The first corner is repeated at the end because a line strip does not close itself.
void DrawPanel(const char* title, int32_t value, TextColour colour = kPanelTeal) {
  SetTextColour(colour, 0.4f);
  glBegin(GL_LINE_STRIP);
  glVertex3d(kPointsPanelLeft, kPointsPanelTop, -6);
  glVertex3d(kPointsPanelRight, kPointsPanelTop, -6);
  glVertex3d(kPointsPanelRight, kPointsPanelBottom, -6);
  glVertex3d(kPointsPanelLeft, kPointsPanelBottom, -6);
  glVertex3d(kPointsPanelLeft, kPointsPanelTop, -6);
  glEnd();
  DrawBitmapText(TextFont, title, 930, 605);
  DrawLargeText(TextFont, std::to_string(value), 990, 575);
}

}  // namespace

void DrawPointsEarned(int32_t value) { DrawPanel("Points earned", value); }

// Loading and counting happen in the same call: phase 1 with 0 ticks becomes phase 2 with 24 left.
void AdvancePointsHighlight() {
  if (PointsHighlightTicks == 0 && PointsHighlightPhase != 0) {
    switch (PointsHighlightPhase) {
      case 1: PointsHighlightPhase = 2; PointsHighlightTicks = 25; break;
      case 2: PointsHighlightPhase = 3; PointsHighlightTicks = 25; break;
      // The 25 stays unused, as phase 0 counts nothing down.
      case 3: PointsHighlightPhase = 0; PointsHighlightTicks = 25; break;
      default: break;
    }
  }
  if (PointsHighlightPhase != 0) --PointsHighlightTicks;
}

void DrawPointsToEarn() {
  if (PointsHighlightPhase >= 1 && PointsHighlightPhase <= 3) {
    glColor4fv(kFlashColours[PointsHighlightPhase]);
    glBegin(GL_QUADS);
    glVertex3d(921, 564, -3);
    glVertex3d(1064, 564, -3);
    glVertex3d(1064, 621, -3);
    glVertex3d(921, 621, -3);
    glEnd();
  }
  // A phase outside 1..3 gets no fill and the ordinary teal.
  const bool flashing = PointsHighlightPhase >= 1 && PointsHighlightPhase <= 3;
  DrawPanel("Points to earn", PointsToEarn, kPanelColours[flashing ? PointsHighlightPhase : 0]);
  AdvancePointsHighlight();
}

void UpdatePlayedVoiceCount() {
  PlayedVoiceCount = 0;
  // Searching from the top makes the first hit the answer: voices 1 and 3 active give 3, not 2.
  for (int32_t n = 4; n >= 1; --n)
    if (PlayedVoices[n].Active) {
      PlayedVoiceCount = n;
      return;
    }
}
