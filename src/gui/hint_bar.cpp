#include "gui/hint_bar.h"

#include <GL/gl.h>

#include <algorithm>
#include <string_view>

#include "gui/shapes.h"
#include "gui/text.h"
#include "core/screens.h"
#include "core/util.h"

std::string HelpLine;
std::string PromptLine;
std::string AlertLines[3];
int32_t AlertFollowUp = 0;
uint32_t MascotPortraits[kMascotPortraitCount] = {};

void SetAlertLines(const std::string& line1, const std::string& line2, const std::string& line3) {
  AlertLines[0] = LimitText(line1);
  AlertLines[1] = LimitText(line2);
  AlertLines[2] = LimitText(line3);
  glColor4f(kPageGrey, kPageGrey, kPageGrey, 0.4f);
}

void ShowAlertLine(const std::string& line1, int32_t followUp) {
  SetAlertLines(line1, "", "");
  AlertFollowUp = followUp;
}

bool AlertShown() { return !AlertLines[0].empty(); }

namespace {
constexpr int32_t kTextX = 129;
constexpr int32_t kCharWidth = 9;  // the 9 by 15 font
constexpr const char* kDismissText = "Click anywhere to dismiss Alert>";

void DrawPortrait(int32_t pose) {
  glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  if (pose >= 0 && pose < kMascotPortraitCount) glBindTexture(GL_TEXTURE_2D, MascotPortraits[pose]);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  // Until the portraits are loaded no texture is bound; the place stays
  // empty rather than showing a white box.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (bound != 0) FillTexturedRect(0, 0, 119, 82, -6);
  glDisable(GL_TEXTURE_2D);
}

// Pose 0 shows the alert layout unless poseZeroAlerts is false (a warning
// bar), where it shows the text as any other pose does.
void DrawBar(int32_t pose, const std::string& text, int32_t right, bool alertMode, bool poseZeroAlerts = true) {
  const bool alertLayout = alertMode || (poseZeroAlerts && pose == 0);
  glPushMatrix();
  glTranslatef(12, 12, 0);

  glDisable(GL_TEXTURE_2D);
  glBegin(GL_LINE_STRIP);
  if (alertMode) {
    pose = 0;
    glColor4f(1.0f, 0.0f, 0.0f, 0.4f);
    glVertex3f(124, 82, -6);
    glVertex3f(973, 82, -6);
    glVertex3f(973, 0, -6);
    glVertex3f(124, 0, -6);
  } else if (alertLayout) {
    // The alert layout fills all four rows: one box around them, wide enough
    // for its longest line, so that no edge runs through a line.
    std::size_t widest = std::string_view(kDismissText).size();
    for (const std::string& line : AlertLines) widest = std::max(widest, line.size());
    const int32_t edge = std::max<int32_t>(right, kTextX + kCharWidth * static_cast<int32_t>(widest) + 4);
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    glVertex3f(124, 82, -6);
    glVertex3f(edge, 82, -6);
    glVertex3f(edge, 0, -6);
    glVertex3f(124, 0, -6);
  } else {
    // The first line's box reaches past a text longer than the bar.
    const int32_t edge = std::max<int32_t>(right, kTextX + kCharWidth * static_cast<int32_t>(text.size()) + 4);
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    glVertex3f(124, 82, -6);
    glVertex3f(edge, 82, -6);
    glVertex3f(edge, 62, -6);
    glVertex3f(124, 62, -6);
    glVertex3f(124, 0, -6);
  }
  glEnd();

  DrawPortrait(pose);

  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  if (alertLayout) {
    DrawBitmapText(2, AlertLines[0], kTextX, 68);
    DrawBitmapText(2, AlertLines[1], kTextX, 53);
    DrawBitmapText(2, AlertLines[2], kTextX, 38);
    DrawBitmapText(2, kDismissText, kTextX, 23);
  } else {
    DrawBitmapText(2, text, kTextX, 68);
    constexpr int32_t slots[] = {48, 33, 18, 3};
    int slot = 0;
    if (!HelpLine.empty()) DrawBitmapText(2, HelpLine, kTextX, slots[slot++]);
    if (!PromptLine.empty()) DrawBitmapText(2, PromptLine, kTextX, slots[slot++]);
    if (!AlertLines[1].empty()) DrawBitmapText(2, AlertLines[1], kTextX, slots[slot]);
    ++slot;
    if (!AlertLines[2].empty()) DrawBitmapText(2, AlertLines[2], kTextX, slots[slot]);
  }

  glPopMatrix();
}
}  // namespace

void DrawHintBar(int32_t pose, const std::string& text) { DrawBar(pose, text, 973, AlertShown()); }
void DrawWarningHintBar(const std::string& text) { DrawBar(0, text, 973, AlertShown(), false); }
void DrawHintBarNarrow(int32_t pose, const std::string& text) { DrawBar(pose, text, 377, false); }
void DrawLessonHintBar(int32_t pose, const std::string& text) { DrawBar(pose, text, 439, false); }
void DrawHintBarMedium(int32_t pose, const std::string& text) { DrawBar(pose, text, 589, false); }
void DrawLessonHintBarOrAlert(int32_t pose, const std::string& text) {
  DrawBar(AlertShown() ? 0 : pose, text, 439, false);
}
