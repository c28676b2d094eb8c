// Index: the record; the drawing state a frame starts from; replay; the
// display scope and the swap; the wrapped OpenGL functions.
#include "core/frame_record.h"

// glWindowPos3f (OpenGL 1.4) sets the raster position where a frame leaves it.
#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/glut_guard.h"

// The real function behind each wrapped name (the linker's --wrap) and its
// wrapper, both of the function's own type.
extern "C" {
#define SONOPTRA_RECORDED_GL(name) decltype(name) __real_##name, __wrap_##name;
#include "core/recorded_gl.h"
#undef SONOPTRA_RECORDED_GL
}

namespace {

// ---- the record --------------------------------------------------------------

enum class Op : uint8_t {
  Begin, End, Vertex3d, Vertex3f, Vertex3i, Color4f, TexCoord2f, TexCoord2d, Enable, Disable, Translated,
  Translatef, PushMatrix, PopMatrix, LoadIdentity, MatrixMode, Ortho, Flush, LineWidth, PointSize, CullFace,
  AlphaFunc, DepthFunc, BlendFunc, BindTexture, Clear, ClearColor, RasterPos3d, LineStipple, TexEnvMode,
  Character,
};

// One call with its arguments; compared byte for byte, so made from zeros.
struct Command {
  Op op;
  uint8_t unused[7];
  uint64_t pointer;
  int32_t n[2];
  double d[6];
};

Command Make(Op op, std::initializer_list<double> d = {}, std::initializer_list<int32_t> n = {}) {
  Command c;
  std::memset(&c, 0, sizeof c);
  c.op = op;
  std::copy(d.begin(), d.end(), c.d);
  std::copy(n.begin(), n.end(), c.n);
  return c;
}

bool SameCommands(const std::vector<Command>& a, const std::vector<Command>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Command)) == 0;
}

// ---- the drawing state a frame starts from ------------------------------------

// The switches the program uses; enabling any other interrupts the record.
constexpr GLenum kCaps[] = {GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_ALPHA_TEST, GL_LINE_STIPPLE,
                            GL_POINT_SMOOTH};
constexpr int kCapCount = sizeof kCaps / sizeof kCaps[0];

bool KnownCap(GLenum cap) { return std::find(std::begin(kCaps), std::end(kCaps), cap) != std::end(kCaps); }

// Everything the recorded calls read that they may not set first; compared
// byte for byte, so made from zeros.
struct DrawState {
  GLfloat color[4], texCoord[4], lineWidth, pointSize, alphaRef, modelview[16], projection[16];
  GLfloat rasterPos[4], rasterColor[4], rasterTexCoord[4], clearColor[4], depthClear;
  GLint cullFace, alphaFunc, depthFunc, blendSrc, blendDst, stipplePattern, stippleRepeat, texture, texEnvMode;
  GLint matrixMode, rasterValid, viewport[4], modelviewDepth, projectionDepth;
  GLboolean enabled[kCapCount], depthMask, colorMask[4];
};

DrawState ReadDrawState() {
  DrawState s;
  std::memset(&s, 0, sizeof s);
  glGetFloatv(GL_CURRENT_COLOR, s.color);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, s.texCoord);
  glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
  glGetFloatv(GL_POINT_SIZE, &s.pointSize);
  glGetFloatv(GL_ALPHA_TEST_REF, &s.alphaRef);
  glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
  glGetFloatv(GL_CURRENT_RASTER_POSITION, s.rasterPos);
  glGetFloatv(GL_CURRENT_RASTER_COLOR, s.rasterColor);
  glGetFloatv(GL_CURRENT_RASTER_TEXTURE_COORDS, s.rasterTexCoord);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.depthClear);
  const std::pair<GLenum, GLint*> ints[] = {
      {GL_CULL_FACE_MODE, &s.cullFace},           {GL_ALPHA_TEST_FUNC, &s.alphaFunc},
      {GL_DEPTH_FUNC, &s.depthFunc},              {GL_BLEND_SRC, &s.blendSrc},
      {GL_BLEND_DST, &s.blendDst},                {GL_LINE_STIPPLE_PATTERN, &s.stipplePattern},
      {GL_LINE_STIPPLE_REPEAT, &s.stippleRepeat}, {GL_TEXTURE_BINDING_2D, &s.texture},
      {GL_MATRIX_MODE, &s.matrixMode},            {GL_CURRENT_RASTER_POSITION_VALID, &s.rasterValid},
      {GL_VIEWPORT, s.viewport},                  {GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth},
      {GL_PROJECTION_STACK_DEPTH, &s.projectionDepth},
  };
  for (const auto& [name, value] : ints) __real_glGetIntegerv(name, value);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.texEnvMode);
  for (int i = 0; i < kCapCount; ++i) s.enabled[i] = glIsEnabled(kCaps[i]);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
  return s;
}

bool SameState(const DrawState& a, const DrawState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- the part of the window a changed frame changes ------------------------------

// A rectangle in window pixels, from the lower left corner.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

using Matrix = std::array<double, 16>;  // column-major, as OpenGL's

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
  return m;
}

Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The matrices as the recorded calls set them, from a frame's start state.
class Transform {
 public:
  explicit Transform(const DrawState& s) : viewport_(s.viewport) {
    Matrix mv, pj;
    std::copy(std::begin(s.modelview), std::end(s.modelview), mv.begin());
    std::copy(std::begin(s.projection), std::end(s.projection), pj.begin());
    stacks_[0] = {mv};
    stacks_[1] = {pj};
    stacks_[2] = {Identity()};
    Mode(static_cast<GLenum>(s.matrixMode));
  }
  // False when the call leaves the matrices unknown.
  bool Apply(const Command& c) {
    std::vector<Matrix>& stack = stacks_[mode_];
    const double* d = c.d;
    switch (c.op) {
      case Op::MatrixMode: Mode(static_cast<GLenum>(c.n[0])); return true;
      case Op::LoadIdentity: stack.back() = Identity(); return true;
      case Op::PushMatrix: stack.push_back(stack.back()); return true;
      case Op::PopMatrix:
        if (stack.size() < 2) return false;
        stack.pop_back();
        return true;
      case Op::Translated: case Op::Translatef: {
        Matrix t = Identity();
        t[12] = d[0], t[13] = d[1], t[14] = d[2];
        stack.back() = Multiply(stack.back(), t);
        return true;
      }
      case Op::Ortho: {
        const double l = d[0], r = d[1], b = d[2], t = d[3], n = d[4], f = d[5];
        if (r == l || t == b || f == n) return false;
        Matrix o{};
        o[0] = 2 / (r - l), o[5] = 2 / (t - b), o[10] = -2 / (f - n);
        o[12] = -(r + l) / (r - l), o[13] = -(t + b) / (t - b), o[14] = -(f + n) / (f - n), o[15] = 1;
        stack.back() = Multiply(stack.back(), o);
        return true;
      }
      default: return true;
    }
  }
  // Where a vertex lands in the window; false when it lies behind the eye.
  bool Window(double x, double y, double z, double* wx, double* wy) const {
    const Matrix m = Multiply(stacks_[1].back(), stacks_[0].back());
    const double v[4] = {x, y, z, 1};
    double clip[4] = {};
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) clip[r] += m[k * 4 + r] * v[k];
    if (!(clip[3] > 0)) return false;
    *wx = viewport_[0] + (clip[0] / clip[3] + 1) * viewport_[2] / 2;
    *wy = viewport_[1] + (clip[1] / clip[3] + 1) * viewport_[3] / 2;
    return std::isfinite(*wx) && std::isfinite(*wy);
  }

 private:
  void Mode(GLenum mode) { mode_ = mode == GL_MODELVIEW ? 0 : mode == GL_PROJECTION ? 1 : 2; }
  std::vector<Matrix> stacks_[3];  // modelview, projection, any other (not followed)
  int mode_ = 0;
  const GLint* viewport_;
};

bool IsVertex(Op op) { return op == Op::Vertex3d || op == Op::Vertex3f || op == Op::Vertex3i; }

// When the frame differs from the one before only in which textures it
// binds and where some vertices lie, the part of the window it changes:
// around every vertex drawn while a changed binding holds, and around every
// primitive with a moved vertex, where it was and where it is. False when
// the difference is anything else, or when it spreads over so much of the
// window that drawing it in part would save nothing.
bool ChangedRegion(const std::vector<Command>& before, const std::vector<Command>& now, const DrawState& start,
                   Area* area) {
  if (before.size() != now.size()) return false;
  std::vector<bool> rebound(now.size(), false), moved(now.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (std::memcmp(&before[i], &now[i], sizeof(Command)) == 0) continue;
    if (now[i].op == Op::BindTexture && before[i].op == Op::BindTexture) {
      rebound[i] = any = true;
    } else if (IsVertex(now[i].op) && now[i].op == before[i].op) {
      moved[i] = any = true;
    } else {
      return false;
    }
  }
  if (!any) return false;
  // Both records set the same matrices: only vertices and bindings differ.
  Transform transform(start);
  // Only primitives drawn while texturing is on read the binding.
  bool changing = false, texturing = start.enabled[0] != 0, inPrimitive = false, primitiveMoved = false;
  // Wide lines and points reach beyond their vertices.
  double lineWidth = start.lineWidth, pointSize = start.pointSize, reach = 0;
  double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
  const auto take = [&](double wx, double wy) {
    x1 = std::min(x1, wx - reach), y1 = std::min(y1, wy - reach);
    x2 = std::max(x2, wx + reach), y2 = std::max(y2, wy + reach);
  };
  std::size_t begin = 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const Command& c = now[i];
    if (c.op == Op::BindTexture) changing = rebound[i];
    if ((c.op == Op::Enable || c.op == Op::Disable) && static_cast<GLenum>(c.n[0]) == GL_TEXTURE_2D)
      texturing = c.op == Op::Enable;
    if (c.op == Op::LineWidth) lineWidth = c.d[0];
    if (c.op == Op::PointSize) pointSize = c.d[0];
    if (!transform.Apply(c)) return false;
    if (c.op == Op::Begin) {
      inPrimitive = true, primitiveMoved = false, begin = i;
      reach = std::max(lineWidth, pointSize) / 2;
    }
    if (moved[i] && !inPrimitive) return false;
    primitiveMoved = primitiveMoved || moved[i];
    if (c.op == Op::End && inPrimitive && primitiveMoved) {
      for (std::size_t j = begin; j < i; ++j) {
        if (!IsVertex(now[j].op)) continue;
        double wx = 0, wy = 0, bx = 0, by = 0;
        if (!transform.Window(now[j].d[0], now[j].d[1], now[j].d[2], &wx, &wy) ||
            !transform.Window(before[j].d[0], before[j].d[1], before[j].d[2], &bx, &by))
          return false;
        take(wx, wy), take(bx, by);
      }
    }
    if (c.op == Op::End) inPrimitive = false, reach = 0;
    if (!IsVertex(c.op) || !changing || !texturing) continue;
    double wx = 0, wy = 0;
    if (!transform.Window(c.d[0], c.d[1], c.d[2], &wx, &wy)) return false;
    take(wx, wy);
  }
  if (inPrimitive && primitiveMoved) return false;
  if (x1 > x2) return false;
  // Two pixels of margin for the rasterizer's rounding at the edges.
  const GLint* vp = start.viewport;
  const int left = std::max<int>(vp[0], static_cast<int>(std::floor(x1)) - 2);
  const int bottom = std::max<int>(vp[1], static_cast<int>(std::floor(y1)) - 2);
  const int right = std::min<int>(vp[0] + vp[2], static_cast<int>(std::ceil(x2)) + 2);
  const int top = std::min<int>(vp[1] + vp[3], static_cast<int>(std::ceil(y2)) + 2);
  if (right <= left || top <= bottom) return false;
  if (4.0 * (right - left) * (top - bottom) > 1.0 * vp[2] * vp[3]) return false;
  *area = {left, bottom, right - left, top - bottom};
  return true;
}

// Which commands of a frame can draw into the area: a primitive whose
// vertices' box meets it, a character near it; everything else only sets
// state. Unknown positions draw.
std::vector<bool> DrawnInArea(const std::vector<Command>& commands, const DrawState& start, const Area& area) {
  // A margin for the rasterizer's rounding at a primitive's edges.
  constexpr double kEdge = 2;
  const double x1 = area.x - kEdge, y1 = area.y - kEdge, x2 = area.x + area.w + kEdge, y2 = area.y + area.h + kEdge;
  std::vector<bool> drawn(commands.size(), true);
  Transform transform(start);
  bool rasterKnown = start.rasterValid != 0;
  double rx = start.rasterPos[0], ry = start.rasterPos[1];
  std::size_t begin = 0;
  bool inPrimitive = false, primitiveKnown = true;
  double px1 = HUGE_VAL, py1 = HUGE_VAL, px2 = -HUGE_VAL, py2 = -HUGE_VAL;
  double lineWidth = start.lineWidth, pointSize = start.pointSize;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Command& c = commands[i];
    if (!transform.Apply(c)) return std::vector<bool>(commands.size(), true);
    switch (c.op) {
      case Op::LineWidth: lineWidth = c.d[0]; break;
      case Op::PointSize: pointSize = c.d[0]; break;
      case Op::Begin:
        inPrimitive = primitiveKnown = true, begin = i;
        px1 = py1 = HUGE_VAL, px2 = py2 = -HUGE_VAL;
        break;
      case Op::Vertex3d: case Op::Vertex3f: case Op::Vertex3i: {
        double wx = 0, wy = 0;
        if (!inPrimitive) break;
        if (!transform.Window(c.d[0], c.d[1], c.d[2], &wx, &wy)) primitiveKnown = false;
        px1 = std::min(px1, wx), py1 = std::min(py1, wy), px2 = std::max(px2, wx), py2 = std::max(py2, wy);
        break;
      }
      case Op::End: {
        // Wide lines and points reach beyond their vertices.
        const double r = std::max(lineWidth, pointSize) / 2;
        if (inPrimitive && primitiveKnown && (px2 + r < x1 || px1 - r > x2 || py2 + r < y1 || py1 - r > y2))
          for (std::size_t j = begin; j <= i; ++j)
            if (commands[j].op == Op::Begin || commands[j].op == Op::End || commands[j].op == Op::Vertex3d ||
                commands[j].op == Op::Vertex3f || commands[j].op == Op::Vertex3i)
              drawn[j] = false;
        inPrimitive = false;
        break;
      }
      case Op::RasterPos3d:
        rasterKnown = transform.Window(c.d[0], c.d[1], c.d[2], &rx, &ry);
        break;
      case Op::Character:
        // A glyph's bitmap, whole pixels as tall as its font, lies less than
        // the font's height off the advance from its raster position.
        if (rasterKnown && (rx + c.d[0] + c.d[1] <= area.x || rx - c.d[1] >= area.x + area.w ||
                            ry + c.d[1] <= area.y || ry - c.d[1] >= area.y + area.h))
          drawn[i] = false;
        rx += c.d[0];
        break;
      default:
        break;
    }
  }
  return drawn;
}

// Where a masked replay's drawing ends: after the last command the mask lets
// draw (a flush draws nothing itself).
std::size_t EndOfDrawing(const std::vector<Command>& commands, const std::vector<bool>& drawn) {
  for (std::size_t i = commands.size(); i > 0; --i) {
    const Op op = commands[i - 1].op;
    if (drawn[i - 1] && (op == Op::End || op == Op::Character || op == Op::Clear)) return i;
  }
  return 0;
}

// ---- showing a frame by copying it from the back buffer ---------------------------

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

// The window system's copy of part of the back buffer to the window, where
// it has one. The back buffer keeps its pixels, so the next frame can be
// drawn over them in part.
CopySubBuffer CopyFunction() {
  static bool looked = false;
  static CopySubBuffer copy = nullptr;
  if (looked) return copy;
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr) return nullptr;
  looked = true;
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  if (extensions != nullptr && std::strstr(extensions, "GLX_MESA_copy_sub_buffer") != nullptr)
    copy = reinterpret_cast<CopySubBuffer>(glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  return copy;
}

// ---- the recorder's state ------------------------------------------------------

struct Frame {
  std::vector<Command> commands;
  DrawState start;
  FrameKey key{};     // what its screen drew it from,
  bool keyed = false;  // when the screen said so
};

int depth = 0;             // display calls running
int showingScopes = 0;     // of them, those whose frames must be shown
bool direct = false;       // this frame runs straight since an interruption
bool replaying = false;
bool started = false;      // the current frame's start state has been read
bool mustShow = true;      // the next frame is shown whatever it holds
bool lastKnown = false;    // last holds the frame on show
// The frame on show left the drawing state as it found it: a frame kept
// after it (same start, same calls) would leave it so too, so its state
// changes need not be applied.
bool lastLeavesStart = false;
Frame current, last;
GLuint boundTexture = 0;   // the 2D texture binding as the record stands
// Characters drawn since OpenGL last flushed. Mesa holds bitmap text back
// and draws it with a later call. Drawn by a draw (or a texture's making)
// with texturing on, it leaves the memory of pictures freed afterwards
// unreturned, visit after visit. Text is therefore flushed before texturing
// is switched on (FlushHeldText). Flushed earlier, right after the text or
// before an untextured draw, it would move that draw's colours by one step:
// Mesa draws such a draw another way when the text is not drawn with it.
bool textHeldBack = false;
bool backHoldsShown = false;  // the back buffer holds the frame on show
// The display routine was told its frame is the one on show, when its record
// held keptAheadAt commands; it draws nothing more.
bool keptAhead = false;
std::size_t keptAheadAt = 0;
bool keptByKeyAhead = false;  // by its key (KeepFrameOnShow)
bool copyPending = false;     // the frame finished is shown by a copy
bool copyWhole = false;       // of the whole window, else of copyRegion
Area copyRegion;
bool copyFromStore = false;   // of the part the window system keeps under copyKey
FrameCounts counts;

bool Recording() { return depth > 0 && !direct && !replaying; }

void Flushed() { textHeldBack = false; }
void FlushHeldText() {
  if (!textHeldBack) return;
  __real_glFlush();
  Flushed();
}

void Record(const Command& c) {
  if (!started) {
    current.start = ReadDrawState();
    boundTexture = static_cast<GLuint>(current.start.texture);
    started = true;
  }
  current.commands.push_back(c);
  ++counts.recorded;
}

// ---- replay --------------------------------------------------------------------

// ---- clearing part of the window -----------------------------------------------------

// A clear confined by the scissor is drawn another way than a clear of the
// whole buffer, and its colour can come out one step apart (the page's grey
// does). Each clear colour's stored value is therefore learnt once, from a
// pixel of a buffer of its own cleared whole, and part of a frame is cleared
// with the colour of exactly that value, which both ways store alike.
class PartClear {
 public:
  // Learns the stored values of the colours the drawn clears of a record
  // use; false where they cannot be learnt (no framebuffer objects).
  bool Learn(const std::vector<Command>& commands, const std::vector<bool>& drawn, const DrawState& start) {
    std::array<GLfloat, 4> colour;
    std::copy(std::begin(start.clearColor), std::end(start.clearColor), colour.begin());
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const Command& c = commands[i];
      if (c.op == Op::ClearColor) {
        for (int k = 0; k < 4; ++k) colour[k] = static_cast<GLfloat>(c.d[k]);
      } else if (c.op == Op::Clear && drawn[i] && (c.n[0] & GL_COLOR_BUFFER_BIT) != 0 && Find(colour) == nullptr) {
        if (!LearnColour(colour)) return false;
      }
    }
    return true;
  }
  // Clears as a whole clear would, within the scissor, with a colour learnt.
  void Clear(GLbitfield mask) const {
    std::array<GLfloat, 4> colour;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour.data());
    const std::array<GLfloat, 4>* stored = (mask & GL_COLOR_BUFFER_BIT) != 0 ? Find(colour) : nullptr;
    if (stored == nullptr) return __real_glClear(mask);
    __real_glClearColor((*stored)[0], (*stored)[1], (*stored)[2], (*stored)[3]);
    __real_glClear(mask);
    __real_glClearColor(colour[0], colour[1], colour[2], colour[3]);
  }

 private:
  const std::array<GLfloat, 4>* Find(const std::array<GLfloat, 4>& colour) const {
    for (const auto& [c, stored] : known_)
      if (c == colour) return &stored;
    return nullptr;
  }
  bool LearnColour(const std::array<GLfloat, 4>& colour) {
    if (broken_) return false;
    if (framebuffer_ == 0) {
      glGenFramebuffers(1, &framebuffer_);
      glGenRenderbuffers(1, &pixel_);
      glBindRenderbuffer(GL_RENDERBUFFER, pixel_);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pixel_);
      broken_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (broken_) return false;
    }
    GLint skips[3] = {};
    for (int k = 0; k < 3; ++k)
      __real_glGetIntegerv(std::array<GLenum, 3>{GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS}[k], &skips[k]);
    if (skips[0] != 0 || skips[1] != 0 || skips[2] != 0) return false;
    std::array<GLfloat, 4> was;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, was.data());
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    __real_glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    __real_glClearColor(colour[0], colour[1], colour[2], colour[3]);
    __real_glClear(GL_COLOR_BUFFER_BIT);
    GLubyte px[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    __real_glClearColor(was[0], was[1], was[2], was[3]);
    if (scissor) __real_glEnable(GL_SCISSOR_TEST);
    std::array<GLfloat, 4> stored;
    for (int k = 0; k < 4; ++k) stored[k] = px[k] / 255.0f;
    known_.emplace_back(colour, stored);
    return true;
  }
  std::vector<std::pair<std::array<GLfloat, 4>, std::array<GLfloat, 4>>> known_;
  GLuint framebuffer_ = 0, pixel_ = 0;
  bool broken_ = false;
};

PartClear partClear;

// ---- parts kept by the window system -------------------------------------------

// What a part drawn alone is drawn from: the frame's calls, the state they
// start from and the part. Two 64-bit hashes of them, over 8 bytes a step.
struct PartKey {
  uint64_t a = 0, b = 0;
  Area area;
  bool operator==(const PartKey& o) const {
    return a == o.a && b == o.b && area.x == o.area.x && area.y == o.area.y && area.w == o.area.w &&
           area.h == o.area.h;
  }
};

class PartHash {
 public:
  void Add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      Step(v);
    }
    uint64_t tail = n;
    std::memcpy(&tail, p, n);
    Step(tail ^ (uint64_t{n} << 56));
  }
  PartKey Key(const Area& area) const { return {a_ ^ (a_ >> 31), b_ ^ (b_ >> 33), area}; }

 private:
  void Step(uint64_t v) {
    a_ = (a_ ^ v) * 0x9e3779b97f4a7c15ull;
    a_ ^= a_ >> 29;
    b_ = (b_ + v) * 0xff51afd7ed558ccdull;
    b_ = (b_ << 23) | (b_ >> 41);
  }
  uint64_t a_ = 0xcbf29ce484222325ull, b_ = 0x84222325cbf29ce4ull;
};

PartKey KeyOf(const std::vector<Command>& commands, const DrawState& start, const Area& area) {
  PartHash h;
  h.Add(&start, sizeof start);
  h.Add(commands.data(), commands.size() * sizeof(Command));
  return h.Key(area);
}

// True when the part's pixels come from the calls alone: its colour and
// depth are cleared before anything is drawn into it.
bool ClearedFirst(const std::vector<Command>& commands, const std::vector<bool>& drawn, std::size_t end) {
  GLbitfield cleared = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (!drawn[i]) continue;
    const Op op = commands[i].op;
    if (op == Op::Clear) cleared |= static_cast<GLbitfield>(commands[i].n[0]);
    if (op == Op::Begin || op == Op::Character)
      return (cleared & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)) == (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  return false;
}

// The menu's mascot turns through the same pictures again and again, and
// every turn drew the same box anew: a render pass that wakes every
// rasterizer thread of a software renderer, four times a second. A part
// drawn alone of a screen that keys its frames (and so draws the same frames
// again) is kept instead in a pixmap of the window system's, under what it
// was drawn from, and the same part again is copied from there to the
// window, with nothing drawn. The pixmaps are forgotten when any texture is
// made, changed or deleted (the same calls may then draw other pixels), when
// the viewport changes and when the window redraws itself.
class PartStore {
 public:
  // True when the part drawn from key is kept for this window.
  bool Has(const PartKey& key) {
    if (!Current()) return false;
    for (const Entry& e : entries_)
      if (e.key == key) return true;
    return false;
  }
  // Keeps the part of the back buffer the frame just drew, under key.
  void Keep(const PartKey& key) {
    const Area& r = key.area;
    if (!Current() || r.w * r.h > kLargestPart || keptUnused_ >= 2 * kMostParts) return;
    if (entries_.size() >= kMostParts) {
      if (glXGetCurrentDisplay() == display_) XFreePixmap(display_, entries_.front().pixmap);
      entries_.erase(entries_.begin());
    }
    GLint read = 0, skips[3] = {}, alignment = 4;
    __real_glGetIntegerv(GL_READ_BUFFER, &read);
    for (int k = 0; k < 3; ++k)
      __real_glGetIntegerv(std::array<GLenum, 3>{GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS}[k], &skips[k]);
    if (read != GL_BACK || skips[0] != 0 || skips[1] != 0 || skips[2] != 0) return;
    __real_glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows of 4-byte pixels, the lowest first; the window's rows go downwards.
    std::vector<uint32_t> rows(static_cast<std::size_t>(r.w) * r.h);
    __real_glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(r.x, r.y, r.w, r.h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    __real_glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    std::vector<uint32_t> down(rows.size());
    for (int y = 0; y < r.h; ++y)
      std::memcpy(&down[static_cast<std::size_t>(r.h - 1 - y) * r.w], &rows[static_cast<std::size_t>(y) * r.w],
                  static_cast<std::size_t>(r.w) * 4);
    XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                 reinterpret_cast<char*>(down.data()), static_cast<unsigned>(r.w),
                                 static_cast<unsigned>(r.h), 32, r.w * 4);
    if (image == nullptr) return;
    image->byte_order = LSBFirst;
    const Pixmap pixmap =
        XCreatePixmap(display_, window_, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), static_cast<unsigned>(depth_));
    XPutImage(display_, pixmap, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    image->data = nullptr;  // the vector's
    XDestroyImage(image);
    unsigned height = 0;
    glXQueryDrawable(display_, window_, GLX_HEIGHT, &height);
    entries_.push_back({key, pixmap, static_cast<int>(height) - r.y - r.h});
    ++keptUnused_;
  }
  // A frame drawn whole ends whatever ran in parts before it.
  void WholeFrameShown() { keptUnused_ = 0; }
  // Shows the part kept under key where it belongs in the window.
  bool Show(const PartKey& key) {
    if (!Current()) return false;
    for (const Entry& e : entries_) {
      if (!(e.key == key)) continue;
      XCopyArea(display_, e.pixmap, window_, gc_, 0, 0, static_cast<unsigned>(key.area.w),
                static_cast<unsigned>(key.area.h), key.area.x, e.top);
      XFlush(display_);
      keptUnused_ = 0;
      return true;
    }
    return false;
  }
  void Forget() {
    if (display_ != nullptr && display_ == glXGetCurrentDisplay() && window_ == glXGetCurrentDrawable())
      for (const Entry& e : entries_) XFreePixmap(display_, e.pixmap);
    entries_.clear();
    keptUnused_ = 0;
  }

 private:
  // A menu's mascot turns through 38 pictures. The oldest part goes when
  // more are kept; an animation that never repeats a part stops being kept
  // (each costs a read of the pixels and their copy to the window system)
  // once twice as many as fit have been kept without one shown, until a
  // frame is drawn whole.
  static constexpr std::size_t kMostParts = 64;
  static constexpr int kLargestPart = 256 * 256;  // pixels
  std::size_t keptUnused_ = 0;
  struct Entry {
    PartKey key;
    Pixmap pixmap;
    int top;  // the part's top row in the window
  };
  // True when the current window is the one the pixmaps were kept for
  // (learning it, when it is new).
  bool Current() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return false;
    if (display == display_ && drawable == window_) return usable_;
    // Another window's pixmaps cannot be shown here; a window left behind
    // (closed, perhaps) is not asked to free them.
    entries_.clear();
    gc_ = nullptr;
    display_ = display;
    window_ = drawable;
    usable_ = false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, drawable, &attributes) == 0) return false;
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    XGCValues values;
    values.graphics_exposures = False;
    gc_ = XCreateGC(display, drawable, GCGraphicsExposures, &values);
    usable_ = Usable();
    return usable_;
  }
  // The back buffer's pixels, read as 32-bit BGRA, are the window's own
  // only for a true-colour visual of 8-bit red, green and blue so placed,
  // over a buffer of 8 bits a colour.
  bool Usable() const {
    if (visual_ == nullptr || gc_ == nullptr || (depth_ != 24 && depth_ != 32)) return false;
    if (visual_->c_class != TrueColor || visual_->red_mask != 0xff0000 || visual_->green_mask != 0xff00 ||
        visual_->blue_mask != 0xff)
      return false;
    GLint bits[3] = {};
    __real_glGetIntegerv(GL_RED_BITS, &bits[0]);
    __real_glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    __real_glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    return bits[0] == 8 && bits[1] == 8 && bits[2] == 8;
  }
  std::vector<Entry> entries_;
  Display* display_ = nullptr;
  GLXDrawable window_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  GC gc_ = nullptr;
  bool usable_ = false;
};

PartStore partStore;
PartKey copyKey;  // the part a frame shown from the store is kept under
// While a frame is replayed in part, its clears are confined to the scissor.
bool clearingPart = false;

void ReplayClear(GLbitfield mask) {
  if (clearingPart) return partClear.Clear(mask);
  __real_glClear(mask);
}

// Replays the record. Without drawing, only the state changes are applied:
// the raster position still moves on by each character's width.
// With a mask, only the commands it marks draw; the others apply their state.
// From `from` up to `to` when given.
void Replay(const std::vector<Command>& commands, bool drawAll, const std::vector<bool>* mask = nullptr,
            std::size_t from = 0, std::size_t to = SIZE_MAX) {
  replaying = true;
  const std::size_t end = std::min(to, commands.size());
  if (from < end) counts.replayed += static_cast<int64_t>(end - from);
  for (std::size_t i = from; i < end; ++i) {
    const Command& c = commands[i];
    const bool draw = mask != nullptr ? (*mask)[i] : drawAll;
    const double* d = c.d;
    const auto f = [&](int i) { return static_cast<GLfloat>(d[i]); };
    const auto e = [&](int i) { return static_cast<GLenum>(c.n[i]); };
    switch (c.op) {
      case Op::Begin: if (draw) __real_glBegin(e(0)); break;
      case Op::End: if (draw) __real_glEnd(); break;
      case Op::Vertex3d: if (draw) __real_glVertex3d(d[0], d[1], d[2]); break;
      case Op::Vertex3f: if (draw) __real_glVertex3f(f(0), f(1), f(2)); break;
      case Op::Vertex3i: if (draw) __real_glVertex3i(static_cast<GLint>(d[0]), static_cast<GLint>(d[1]), static_cast<GLint>(d[2])); break;
      case Op::Color4f: __real_glColor4f(f(0), f(1), f(2), f(3)); break;
      case Op::TexCoord2f: __real_glTexCoord2f(f(0), f(1)); break;
      case Op::TexCoord2d: __real_glTexCoord2d(d[0], d[1]); break;
      case Op::Enable:
        if (e(0) == GL_TEXTURE_2D) FlushHeldText();
        __real_glEnable(e(0));
        break;
      case Op::Disable: __real_glDisable(e(0)); break;
      case Op::Translated: __real_glTranslated(d[0], d[1], d[2]); break;
      case Op::Translatef: __real_glTranslatef(f(0), f(1), f(2)); break;
      case Op::PushMatrix: __real_glPushMatrix(); break;
      case Op::PopMatrix: __real_glPopMatrix(); break;
      case Op::LoadIdentity: __real_glLoadIdentity(); break;
      case Op::MatrixMode: __real_glMatrixMode(e(0)); break;
      case Op::Ortho: __real_glOrtho(d[0], d[1], d[2], d[3], d[4], d[5]); break;
      case Op::Flush: if (draw) __real_glFlush(), Flushed(); break;
      case Op::LineWidth: __real_glLineWidth(f(0)); break;
      case Op::PointSize: __real_glPointSize(f(0)); break;
      case Op::CullFace: __real_glCullFace(e(0)); break;
      case Op::AlphaFunc: __real_glAlphaFunc(e(0), f(0)); break;
      case Op::DepthFunc: __real_glDepthFunc(e(0)); break;
      case Op::BlendFunc: __real_glBlendFunc(e(0), e(1)); break;
      case Op::BindTexture: __real_glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(c.n[0])); break;
      case Op::Clear: if (draw) ReplayClear(static_cast<GLbitfield>(c.n[0])); break;
      case Op::ClearColor: __real_glClearColor(f(0), f(1), f(2), f(3)); break;
      case Op::RasterPos3d: __real_glRasterPos3d(d[0], d[1], d[2]); break;
      case Op::LineStipple: __real_glLineStipple(c.n[0], static_cast<GLushort>(c.n[1])); break;
      case Op::TexEnvMode: __real_glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.n[0]); break;
      case Op::Character:
        if (draw)
          SafeGlutBitmapCharacter(reinterpret_cast<void*>(c.pointer), c.n[0]);
        else
          glBitmap(0, 0, 0, 0, f(0), 0, nullptr);
        break;
    }
  }
  replaying = false;
}

// ---- the end state set at once ----------------------------------------------------

// True when the state a frame leaves can be set without replaying its calls:
// its matrix calls touch only the model-view and projection stacks and never
// pop below where they start, so nothing under the stacks' tops differs.
bool EndStateSettable(const std::vector<Command>& commands, const DrawState& start) {
  if (start.rasterValid == 0 || (start.matrixMode != GL_MODELVIEW && start.matrixMode != GL_PROJECTION)) return false;
  GLint depth[2] = {0, 0};
  int mode = start.matrixMode == GL_MODELVIEW ? 0 : 1;
  for (const Command& c : commands) {
    if (c.op == Op::MatrixMode) {
      const GLenum m = static_cast<GLenum>(c.n[0]);
      if (m != GL_MODELVIEW && m != GL_PROJECTION) return false;
      mode = m == GL_MODELVIEW ? 0 : 1;
    } else if (c.op == Op::PushMatrix) {
      ++depth[mode];
    } else if (c.op == Op::PopMatrix) {
      if (depth[mode] == 0) return false;
      --depth[mode];
    }
  }
  return true;
}

// Sets the drawing state s from a state that differs from it only where a
// frame's calls change it, with the matrix stacks at least as deep as s's
// (EndStateSettable). A few dozen calls instead of a frame's thousands.
void SetDrawState(const DrawState& s) {
  replaying = true;
  const GLenum modes[2] = {GL_MODELVIEW, GL_PROJECTION};
  const GLenum depths[2] = {GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH};
  const GLint wanted[2] = {s.modelviewDepth, s.projectionDepth};
  const GLfloat* matrices[2] = {s.modelview, s.projection};
  for (int k = 0; k < 2; ++k) {
    __real_glMatrixMode(modes[k]);
    GLint depth = 0;
    __real_glGetIntegerv(depths[k], &depth);
    for (; depth > wanted[k]; --depth) __real_glPopMatrix();
    glLoadMatrixf(matrices[k]);
  }
  __real_glMatrixMode(static_cast<GLenum>(s.matrixMode));
  // The raster position takes its colour and texture coordinates from the
  // current ones.
  __real_glColor4f(s.rasterColor[0], s.rasterColor[1], s.rasterColor[2], s.rasterColor[3]);
  glTexCoord4fv(s.rasterTexCoord);
  glWindowPos3f(s.rasterPos[0], s.rasterPos[1], s.rasterPos[2]);
  __real_glColor4f(s.color[0], s.color[1], s.color[2], s.color[3]);
  glTexCoord4fv(s.texCoord);
  __real_glLineWidth(s.lineWidth);
  __real_glPointSize(s.pointSize);
  __real_glAlphaFunc(static_cast<GLenum>(s.alphaFunc), s.alphaRef);
  __real_glDepthFunc(static_cast<GLenum>(s.depthFunc));
  __real_glBlendFunc(static_cast<GLenum>(s.blendSrc), static_cast<GLenum>(s.blendDst));
  __real_glCullFace(static_cast<GLenum>(s.cullFace));
  __real_glLineStipple(s.stippleRepeat, static_cast<GLushort>(s.stipplePattern));
  __real_glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
  __real_glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture));
  __real_glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.texEnvMode);
  for (int i = 0; i < kCapCount; ++i) {
    if (s.enabled[i] == 0) {
      __real_glDisable(kCaps[i]);
      continue;
    }
    if (kCaps[i] == GL_TEXTURE_2D) FlushHeldText();
    __real_glEnable(kCaps[i]);
  }
  replaying = false;
}

// Replays the frame recorded so far and starts a new record.
void ReplayCurrent(bool draw) {
  Replay(current.commands, draw);
  current.commands.clear();
  started = false;
}

// A call that cannot wait: what was recorded is drawn, and the rest of the
// frame runs straight and is shown.
void Interrupt() {
  keptAhead = false;
  if (Recording()) {
    ReplayCurrent(true);
    direct = true;
  }
  mustShow = true;
}

// A call outside the record (between display calls, or in a frame running
// straight) may draw into the frame or change what the next one starts from.
void Direct() {
  if (!replaying) mustShow = true;
}

}  // namespace

// ---- the display scope and the swap ------------------------------------------------

RecordedDisplay::RecordedDisplay(bool mayKeepFrame) {
  if (++depth == 1) {
    current.keyed = false;
    keptAhead = false;
    keptByKeyAhead = false;
  }
  shows_ = !mayKeepFrame;
  if (shows_) ++showingScopes;
}

RecordedDisplay::~RecordedDisplay() {
  if (shows_) --showingScopes;
  if (--depth > 0) return;
  // Known unchanged by its key, and nothing drawn after: the window and the
  // drawing state stay as they are (the frame on show leaves the state it
  // starts from, and this frame starts from the same).
  if (keptAhead) {
    keptAhead = false;
    if (!direct && started && current.commands.size() == keptAheadAt) {
      current.commands.clear();
      started = false;
      ++counts.kept;
      ++counts.keptAsLeft;
      if (keptByKeyAhead) ++counts.keptByKey;
      keptByKeyAhead = false;
      return;
    }
  }
  keptByKeyAhead = false;
  // Drawn without a swap: it goes into the back buffer as it would have,
  // and the next swap shows what is there.
  if (started) {
    ReplayCurrent(true);
    mustShow = true;
  }
  if (direct) mustShow = true;
  direct = false;
}

namespace {
bool FinishFrame();
}  // namespace

// A frame shown is swapped or copied to the window, which flushes OpenGL.
bool FinishRecordedFrame() {
  const bool shown = FinishFrame();
  if (shown) Flushed();
  return shown;
}

namespace {
bool FinishFrame() {
  if (depth == 0 || replaying) return true;
  copyPending = false;
  keptAhead = false;
  if (direct || !started) {
    // A frame that ran straight (or drew nothing recorded) is shown as it is.
    direct = false;
    started = false;
    current.commands.clear();
    lastKnown = false;
    mustShow = false;
    ++counts.shown;
    return true;
  }
  const bool comparable = showingScopes == 0 && !mustShow && lastKnown && SameState(current.start, last.start);
  const bool keep = comparable && SameCommands(current.commands, last.commands);
  // A tick's frame is shown by copying from the back buffer, which then
  // keeps it: the next frame that only rebinds a picture's texture is drawn
  // over it within that picture's rectangle alone.
  const bool copies = !keep && showingScopes == 0 && CopyFunction() != nullptr;
  // The window's own redraw may follow a resize, where the parts kept no
  // longer fit.
  if (showingScopes != 0) partStore.Forget();
  Area region;
  std::vector<bool> drawn;
  std::size_t end = 0;
  PartKey key;
  bool stored = false, storable = false;
  // A part is drawn over the frame on show, or kept for a screen that keys
  // its frames: otherwise the frame is drawn whole and its part not sought.
  if (copies && comparable && (backHoldsShown || current.keyed) &&
      ChangedRegion(last.commands, current.commands, current.start, &region)) {
    drawn = DrawnInArea(current.commands, current.start, region);
    end = EndOfDrawing(current.commands, drawn);
    storable = current.keyed && ClearedFirst(current.commands, drawn, end);
    if (storable) key = KeyOf(current.commands, current.start, region), stored = partStore.Has(key);
  }
  const bool inPart = !stored && !drawn.empty() && backHoldsShown && partClear.Learn(current.commands, drawn, current.start);
  if (inPart) {
    __real_glEnable(GL_SCISSOR_TEST);
    __real_glScissor(region.x, region.y, region.w, region.h);
    // The frame is replayed up to its last call that draws into the area;
    // the state the rest of it leaves is set at once where it can be, which
    // is the state the frame on show left with this frame's last binding.
    clearingPart = true;
    Replay(current.commands, true, &drawn, 0, end);
    clearingPart = false;
    if (storable) partStore.Keep(key);
  }
  if (inPart || stored) {
    // A part copied from the window system's store draws nothing; the
    // frame's calls only set their state, from the frame's start.
    const std::size_t from = inPart ? end : 0;
    if (lastLeavesStart && EndStateSettable(current.commands, current.start)) {
      DrawState endState = current.start;
      for (const Command& c : current.commands)
        if (c.op == Op::BindTexture) endState.texture = c.n[0];
      SetDrawState(endState);
    } else {
      Replay(current.commands, false, nullptr, from);
    }
    __real_glDisable(GL_SCISSOR_TEST);
  } else if (!keep || !lastLeavesStart) {
    Replay(current.commands, !keep);
  }
  if (!keep && !inPart && !stored) partStore.WholeFrameShown();
  if (copies) {
    copyPending = true;
    copyWhole = !inPart && !stored;
    copyRegion = region;
    copyFromStore = stored;
    copyKey = key;
  }
  if (keep) {
    ++counts.kept;
    if (lastLeavesStart) ++counts.keptAsLeft;
    // The frame on show is also what this frame's key draws.
    if (current.keyed) last.key = current.key, last.keyed = true;
  } else {
    lastLeavesStart = SameState(ReadDrawState(), current.start);
    std::swap(last, current);
    lastKnown = true;
  }
  current.commands.clear();
  current.keyed = false;
  started = false;
  if (keep) return false;
  mustShow = false;
  ++counts.shown;
  return true;
}
}  // namespace

bool CopyRecordedFrame() {
  const bool copy = copyPending;
  copyPending = false;
  backHoldsShown = false;
  if (!copy) return false;
  if (copyFromStore) {
    copyFromStore = false;
    // The back buffer holds an earlier frame, not to be shown: were the
    // part found as the frame finished gone, the next frame is drawn whole.
    if (!partStore.Show(copyKey)) {
      mustShow = true;
      return true;
    }
    ++counts.copiedInPart;
    ++counts.copiedFromStore;
    return true;
  }
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (display == nullptr || drawable == 0) return false;
  Area r = copyRegion;
  if (copyWhole) {
    unsigned w = 0, h = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
    if (w == 0 || h == 0) return false;
    r = {0, 0, static_cast<int>(w), static_cast<int>(h)};
  }
  CopyFunction()(display, drawable, r.x, r.y, r.w, r.h);
  backHoldsShown = true;
  if (!copyWhole) ++counts.copiedInPart;
  return true;
}

namespace {
// A bitmap font's height in pixels, asked once per font.
int FontHeight(void* font) {
  static std::vector<std::pair<void*, int>> known;
  for (const auto& [f, height] : known)
    if (f == font) return height;
  EnterGlutFpuGuard();
  const int height = glutBitmapHeight(font);
  LeaveGlutFpuGuard();
  known.emplace_back(font, height);
  return height;
}
}  // namespace

bool RecordBitmapCharacter(void* font, int character) {
  if (!Recording()) {
    Direct();
    textHeldBack = true;
    return false;
  }
  Command c = Make(Op::Character,
                   {static_cast<double>(SafeGlutBitmapWidth(font, character)), static_cast<double>(FontHeight(font))},
                   {character});
  c.pointer = reinterpret_cast<uint64_t>(font);
  Record(c);
  return true;
}

void ShowNextFrame() { mustShow = true; }

namespace {
// Whether the display running may leave the frame on show as it is and
// draw nothing more: nothing asks for a new frame, the frame on show left
// the drawing state it started from, and what this frame recorded so far
// begins the frame on show too, from the same state. Noted for the end of
// the display when it may.
bool KeepAheadOfDrawing() {
  // The state the frame starts from is known once it has recorded a call
  // (the dispatch records its drawing state first).
  if (!started || showingScopes != 0 || mustShow || !lastKnown || !lastLeavesStart) return false;
  const std::size_t n = current.commands.size();
  if (!SameState(current.start, last.start) || n > last.commands.size() ||
      std::memcmp(current.commands.data(), last.commands.data(), n * sizeof(Command)) != 0)
    return false;
  keptAhead = true;
  keptAheadAt = n;
  return true;
}
}  // namespace

bool KeepFrameOnShow(const FrameKey& key) {
  if (!Recording() || depth != 1) return false;
  current.key = key;
  current.keyed = true;
  if (!last.keyed || last.key != key) return false;
  if (!KeepAheadOfDrawing()) return false;
  keptByKeyAhead = true;
  return true;
}

void LeaveFrameOnShow() {
  if (Recording() && depth == 1) KeepAheadOfDrawing();
}

FrameCounts RecordedFrameCounts() { return counts; }

// ---- the wrapped functions -------------------------------------------------------------

// Each records its call inside a display call and calls OpenGL otherwise.
#define SONOPTRA_RECORD(call, command) \
  do {                                 \
    if (Recording()) {                 \
      Record(command);                 \
    } else {                           \
      Direct();                        \
      call;                            \
    }                                  \
  } while (false)

extern "C" {
void __wrap_glBegin(GLenum mode) { SONOPTRA_RECORD(__real_glBegin(mode), Make(Op::Begin, {}, {static_cast<int32_t>(mode)})); }
void __wrap_glEnd() { SONOPTRA_RECORD(__real_glEnd(), Make(Op::End)); }
void __wrap_glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  SONOPTRA_RECORD(__real_glVertex3d(x, y, z), Make(Op::Vertex3d, {x, y, z}));
}
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  SONOPTRA_RECORD(__real_glVertex3f(x, y, z), Make(Op::Vertex3f, {x, y, z}));
}
void __wrap_glVertex3i(GLint x, GLint y, GLint z) {
  SONOPTRA_RECORD(__real_glVertex3i(x, y, z), Make(Op::Vertex3i, {double(x), double(y), double(z)}));
}
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  SONOPTRA_RECORD(__real_glColor4f(r, g, b, a), Make(Op::Color4f, {r, g, b, a}));
}
void __wrap_glColor4fv(const GLfloat* v) {
  SONOPTRA_RECORD(__real_glColor4f(v[0], v[1], v[2], v[3]), Make(Op::Color4f, {v[0], v[1], v[2], v[3]}));
}
void __wrap_glTexCoord2f(GLfloat s, GLfloat t) {
  SONOPTRA_RECORD(__real_glTexCoord2f(s, t), Make(Op::TexCoord2f, {s, t}));
}
void __wrap_glTexCoord2d(GLdouble s, GLdouble t) {
  SONOPTRA_RECORD(__real_glTexCoord2d(s, t), Make(Op::TexCoord2d, {s, t}));
}
void __wrap_glEnable(GLenum cap) {
  if (Recording() && !KnownCap(cap)) Interrupt();
  SONOPTRA_RECORD((cap == GL_TEXTURE_2D ? FlushHeldText() : void(), __real_glEnable(cap)),
                  Make(Op::Enable, {}, {static_cast<int32_t>(cap)}));
}
void __wrap_glDisable(GLenum cap) {
  if (Recording() && !KnownCap(cap)) Interrupt();
  SONOPTRA_RECORD(__real_glDisable(cap), Make(Op::Disable, {}, {static_cast<int32_t>(cap)}));
}
void __wrap_glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  SONOPTRA_RECORD(__real_glTranslated(x, y, z), Make(Op::Translated, {x, y, z}));
}
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  SONOPTRA_RECORD(__real_glTranslatef(x, y, z), Make(Op::Translatef, {x, y, z}));
}
void __wrap_glPushMatrix() { SONOPTRA_RECORD(__real_glPushMatrix(), Make(Op::PushMatrix)); }
void __wrap_glPopMatrix() { SONOPTRA_RECORD(__real_glPopMatrix(), Make(Op::PopMatrix)); }
void __wrap_glLoadIdentity() { SONOPTRA_RECORD(__real_glLoadIdentity(), Make(Op::LoadIdentity)); }
void __wrap_glMatrixMode(GLenum mode) {
  SONOPTRA_RECORD(__real_glMatrixMode(mode), Make(Op::MatrixMode, {}, {static_cast<int32_t>(mode)}));
}
void __wrap_glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  SONOPTRA_RECORD(__real_glOrtho(l, r, b, t, n, f), Make(Op::Ortho, {l, r, b, t, n, f}));
}
void __wrap_glFlush() { SONOPTRA_RECORD((__real_glFlush(), Flushed()), Make(Op::Flush)); }
void __wrap_glLineWidth(GLfloat w) { SONOPTRA_RECORD(__real_glLineWidth(w), Make(Op::LineWidth, {w})); }
void __wrap_glPointSize(GLfloat s) { SONOPTRA_RECORD(__real_glPointSize(s), Make(Op::PointSize, {s})); }
void __wrap_glCullFace(GLenum mode) {
  SONOPTRA_RECORD(__real_glCullFace(mode), Make(Op::CullFace, {}, {static_cast<int32_t>(mode)}));
}
void __wrap_glAlphaFunc(GLenum func, GLclampf ref) {
  SONOPTRA_RECORD(__real_glAlphaFunc(func, ref), Make(Op::AlphaFunc, {ref}, {static_cast<int32_t>(func)}));
}
void __wrap_glDepthFunc(GLenum func) {
  SONOPTRA_RECORD(__real_glDepthFunc(func), Make(Op::DepthFunc, {}, {static_cast<int32_t>(func)}));
}
void __wrap_glBlendFunc(GLenum s, GLenum d) {
  SONOPTRA_RECORD(__real_glBlendFunc(s, d),
                  Make(Op::BlendFunc, {}, {static_cast<int32_t>(s), static_cast<int32_t>(d)}));
}
void __wrap_glBindTexture(GLenum target, GLuint texture) {
  if (Recording() && target != GL_TEXTURE_2D) Interrupt();
  if (Recording()) {
    Record(Make(Op::BindTexture, {}, {static_cast<int32_t>(texture)}));
    boundTexture = texture;
    return;
  }
  Direct();
  __real_glBindTexture(target, texture);
}
void __wrap_glClear(GLbitfield mask) {
  SONOPTRA_RECORD(__real_glClear(mask), Make(Op::Clear, {}, {static_cast<int32_t>(mask)}));
}
void __wrap_glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  SONOPTRA_RECORD(__real_glClearColor(r, g, b, a), Make(Op::ClearColor, {r, g, b, a}));
}
void __wrap_glRasterPos3d(GLdouble x, GLdouble y, GLdouble z) {
  SONOPTRA_RECORD(__real_glRasterPos3d(x, y, z), Make(Op::RasterPos3d, {x, y, z}));
}
void __wrap_glLineStipple(GLint factor, GLushort pattern) {
  SONOPTRA_RECORD(__real_glLineStipple(factor, pattern), Make(Op::LineStipple, {}, {factor, pattern}));
}
void __wrap_glTexEnvi(GLenum target, GLenum name, GLint value) {
  if (Recording() && (target != GL_TEXTURE_ENV || name != GL_TEXTURE_ENV_MODE)) Interrupt();
  SONOPTRA_RECORD(__real_glTexEnvi(target, name, value), Make(Op::TexEnvMode, {}, {value}));
}
// The binding is answered from the record (before anything is recorded,
// OpenGL's own answer is right); any other query needs OpenGL up to date.
void __wrap_glGetIntegerv(GLenum name, GLint* value) {
  if (Recording() && name == GL_TEXTURE_BINDING_2D && started) {
    *value = static_cast<GLint>(boundTexture);
    return;
  }
  if (Recording() && name != GL_TEXTURE_BINDING_2D) Interrupt();
  __real_glGetIntegerv(name, value);
}

// Textures made, changed or deleted, and the viewport: never deferred, and
// what the next frame draws may differ although its calls do not (so the
// parts kept by the window system are forgotten).
void __wrap_glTexParameteri(GLenum target, GLenum name, GLint value) {
  Interrupt();
  partStore.Forget();
  __real_glTexParameteri(target, name, value);
}
void __wrap_glTexParameterfv(GLenum target, GLenum name, const GLfloat* values) {
  Interrupt();
  partStore.Forget();
  __real_glTexParameterfv(target, name, values);
}
// The packing settings of pixel reads change nothing drawn.
void __wrap_glPixelStorei(GLenum name, GLint value) {
  const bool reading = name >= GL_PACK_SWAP_BYTES && name <= GL_PACK_ALIGNMENT;
  if (!reading) Interrupt();
  __real_glPixelStorei(name, value);
}
void __wrap_glGenTextures(GLsizei n, GLuint* names) {
  Interrupt();
  __real_glGenTextures(n, names);
}
void __wrap_glDeleteTextures(GLsizei n, const GLuint* names) {
  Interrupt();
  partStore.Forget();
  __real_glDeleteTextures(n, names);
}
void __wrap_glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                         GLenum format, GLenum type, const void* pixels) {
  Interrupt();
  partStore.Forget();
  __real_glTexImage2D(target, level, internal, w, h, border, format, type, pixels);
}
void __wrap_glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                            GLenum type, const void* pixels) {
  Interrupt();
  partStore.Forget();
  __real_glTexSubImage2D(target, level, x, y, w, h, format, type, pixels);
}
// The scissor and the attribute stacks: a frame's record holds neither, so
// a frame that sets them is drawn straight.
void __wrap_glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  Interrupt();
  __real_glScissor(x, y, w, h);
}
void __wrap_glPushAttrib(GLbitfield mask) {
  Interrupt();
  __real_glPushAttrib(mask);
}
void __wrap_glPopAttrib() {
  Interrupt();
  __real_glPopAttrib();
}
void __wrap_glPushClientAttrib(GLbitfield mask) {
  Interrupt();
  __real_glPushClientAttrib(mask);
}
void __wrap_glPopClientAttrib() {
  Interrupt();
  __real_glPopClientAttrib();
}
void __wrap_glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  Interrupt();
  partStore.Forget();
  __real_glViewport(x, y, w, h);
}
GLint __wrap_gluBuild2DMipmaps(GLenum target, GLint internal, GLsizei w, GLsizei h, GLenum format, GLenum type,
                               const void* pixels) {
  Interrupt();
  partStore.Forget();
  return __real_gluBuild2DMipmaps(target, internal, w, h, format, type, pixels);
}
}
