// The conversion's progress box, drawn into a real window and read back (the
// test display keeps the back buffer's content across the swap).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/glut_guard.h"
#include "media/media_export.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

void ClearAndShow(float r, float g, float b) {
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SafeGlutSwapBuffers();
}

TEST(ProgressBox, BarsShowAtOnce) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  testsupport::EnsureTestWindow();
  ClearAndShow(0.9f, 0.9f, 0.9f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(0, 0, 0, 1);
  ShowRecalculatingMessage(50, 100);
  EXPECT_EQ(testsupport::ReadPixelRgb(600, 22) >> 16, 255u);        // the red part, done
  EXPECT_EQ(testsupport::ReadPixelRgb(600, 22) & 0xFF00u, 0u);
  EXPECT_EQ(testsupport::ReadPixelRgb(800, 22) >> 16, 128u);        // the dark part, still to do
  EXPECT_EQ(testsupport::ReadPixelRgb(900, 22), 0xE6E6E6u);         // nothing right of the box
  EXPECT_EQ(testsupport::ReadPixelRgb(600, 50), 0xE6E6E6u);         // nothing above it

  glClear(GL_COLOR_BUFFER_BIT);
  ShowRecalculatingMessage(150, 100);
  EXPECT_EQ(testsupport::ReadPixelRgb(1000, 22) >> 16, 255u);  // past the box when done exceeds total

  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ShowRecalculatingMessage(10, 0);  // no total: nothing drawn
  EXPECT_EQ(testsupport::ReadPixelRgb(600, 22), 0x00FF00u);
}

}  // namespace
