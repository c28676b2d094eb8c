// Each piece of the warm-up, drawn between two frames, must leave nothing
// behind that the next frame could see: OpenGL's state as the program had
// set it, the bound texture, the matrices, no texture of its own, and a back
// buffer holding only the clear colour.
#include "media/drawing_warmup.h"

#include <gtest/gtest.h>
// After the test library: X11's headers define names it uses.
#include <GL/gl.h>
#include <GL/glx.h>

#include <functional>
#include <vector>

#include "app/startup.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {
std::vector<double> Floats(GLenum what, int count) {
  GLfloat v[16] = {};
  glGetFloatv(what, v);
  return std::vector<double>(v, v + count);
}

std::vector<double> Ints(GLenum what, int count) {
  GLint v[4] = {};
  glGetIntegerv(what, v);
  return std::vector<double>(v, v + count);
}

std::vector<double> Enabled(GLenum cap) { return {glIsEnabled(cap) ? 1.0 : 0.0}; }

std::vector<double> TexEnvMode() {
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  return {static_cast<double>(mode)};
}

struct StateRead {
  const char* name;
  std::function<std::vector<double>()> read;
};

// Each piece of state the warm-up changes on its way, read back.
const std::vector<StateRead>& StateReads() {
  static const std::vector<StateRead> reads = {
      {"blending", [] { return Enabled(GL_BLEND); }},
      {"blend source", [] { return Ints(GL_BLEND_SRC, 1); }},
      {"blend destination", [] { return Ints(GL_BLEND_DST, 1); }},
      {"alpha test", [] { return Enabled(GL_ALPHA_TEST); }},
      {"alpha function", [] { return Ints(GL_ALPHA_TEST_FUNC, 1); }},
      {"alpha reference", [] { return Floats(GL_ALPHA_TEST_REF, 1); }},
      {"culling", [] { return Enabled(GL_CULL_FACE); }},
      {"culled face", [] { return Ints(GL_CULL_FACE_MODE, 1); }},
      {"depth test", [] { return Enabled(GL_DEPTH_TEST); }},
      {"depth function", [] { return Ints(GL_DEPTH_FUNC, 1); }},
      {"texturing", [] { return Enabled(GL_TEXTURE_2D); }},
      {"bound texture", [] { return Ints(GL_TEXTURE_BINDING_2D, 1); }},
      {"texture environment", TexEnvMode},
      {"line stipple", [] { return Enabled(GL_LINE_STIPPLE); }},
      {"stipple pattern", [] { return Ints(GL_LINE_STIPPLE_PATTERN, 1); }},
      {"line width", [] { return Floats(GL_LINE_WIDTH, 1); }},
      {"round points", [] { return Enabled(GL_POINT_SMOOTH); }},
      {"point size", [] { return Floats(GL_POINT_SIZE, 1); }},
      {"scissor test", [] { return Enabled(GL_SCISSOR_TEST); }},
      {"scissor box", [] { return Ints(GL_SCISSOR_BOX, 4); }},
      {"clear colour", [] { return Floats(GL_COLOR_CLEAR_VALUE, 4); }},
      {"colour", [] { return Floats(GL_CURRENT_COLOR, 4); }},
      {"texture coordinate", [] { return Floats(GL_CURRENT_TEXTURE_COORDS, 4); }},
      {"raster position", [] { return Floats(GL_CURRENT_RASTER_POSITION, 4); }},
      {"unpack alignment", [] { return Ints(GL_UNPACK_ALIGNMENT, 1); }},
      {"matrix mode", [] { return Ints(GL_MATRIX_MODE, 1); }},
      {"model-view matrix", [] { return Floats(GL_MODELVIEW_MATRIX, 16); }},
      {"model-view depth", [] { return Ints(GL_MODELVIEW_STACK_DEPTH, 1); }},
      {"projection matrix", [] { return Floats(GL_PROJECTION_MATRIX, 16); }},
  };
  return reads;
}

// A context of its own on the test window, current while it lives: the
// states the warm-up has the renderer compile stay in it, so the tests after
// this one draw as they would without it (with them compiled before its
// frame, the software renderer was seen to round a colour's last bit the
// other way).
class OwnContext {
 public:
  OwnContext() : display_(glXGetCurrentDisplay()), window_(glXGetCurrentDrawable()), previous_(glXGetCurrentContext()) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(display_, VisualIDMask, &wanted, &count);
    if (visual != nullptr) {
      own_ = glXCreateContext(display_, visual, nullptr, True);
      XFree(visual);
    }
    made_ = own_ != nullptr && glXMakeCurrent(display_, window_, own_);
    if (made_) InitProjection();
  }
  ~OwnContext() {
    glXMakeCurrent(display_, window_, previous_);
    if (own_ != nullptr) glXDestroyContext(display_, own_);
  }
  OwnContext(const OwnContext&) = delete;
  OwnContext& operator=(const OwnContext&) = delete;
  bool made() const { return made_; }

 private:
  Display* display_;
  GLXDrawable window_;
  GLXContext previous_;
  GLXContext own_ = nullptr;
  bool made_ = false;
};

TEST(DrawingWarmup, LeavesEveryStateItFoundNoTextureAndOnlyTheClearColour) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs a display (scripts/test.sh)";
  testsupport::EnsureTestWindow();
  const OwnContext context;
  ASSERT_TRUE(context.made()) << "no context of its own on the test window";
  // Whatever the test sets goes with its context.
  glMatrixMode(GL_MODELVIEW);

  // A state unlike every one the warm-up draws in.
  const uint32_t texture = testsupport::SolidTexture(10, 20, 30);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_LESS, 0.5f);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_GEQUAL);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(2, 0x0f0f);
  glLineWidth(3.0f);
  glEnable(GL_POINT_SMOOTH);
  glPointSize(5.0f);
  glScissor(10, 20, 30, 40);
  glClearColor(0.1f, 0.6f, 0.3f, 1.0f);
  glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
  glTexCoord2f(0.25f, 0.75f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTranslated(7, 8, 0);
  glPushMatrix();
  glRasterPos3d(100, 200, -3);
  glMatrixMode(GL_PROJECTION);
  glClear(GL_COLOR_BUFFER_BIT);
  const uint32_t cleared = testsupport::ReadPixelRgb(500, 500);
  while (glGetError() != GL_NO_ERROR) {
  }

  std::vector<std::vector<double>> before;
  for (const StateRead& r : StateReads()) before.push_back(r.read());
  // Each piece alone, as the program runs them a tick apart.
  for (int32_t piece = 0; piece < kDrawingWarmupPieces; ++piece) {
    SCOPED_TRACE(testing::Message() << "piece " << piece);
    WarmDrawingStates(piece);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (std::size_t i = 0; i < StateReads().size(); ++i)
      EXPECT_EQ(StateReads()[i].read(), before[i]) << StateReads()[i].name;
    // The textures it made are deleted (their names follow the test's).
    for (GLuint name = texture + 1; name <= texture + 16; ++name) EXPECT_FALSE(glIsTexture(name)) << name;
    // Where it drew, and where text and shapes would be, only the clear colour.
    for (const auto& [x, y] : {std::pair{3, 3}, {5, 5}, {2, 2}, {0, 0}, {10, 4}})
      EXPECT_EQ(testsupport::ReadPixelRgb(x, y), cleared) << x << ", " << y;
  }
}
}  // namespace
