#include "media/drawing_warmup.h"

#include <GL/gl.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "core/screens.h"
#include "gui/text.h"
#include "media/texture_pack.h"

namespace {
// The shapes go to the window's lower left corner, inside the depth range
// the screens draw in.
constexpr double kDepth = -8;

// One shape of that kind, with a colour and a texture coordinate at each
// vertex or not: the renderer fetches the vertices of each layout with code
// of its own, and makes the shaders of a state for the attributes that vary.
// A shape's vertices carry every attribute given at a vertex since the
// current values were last read, so a screen's lines drawn after its
// pictures carry texture coordinates; reading the current colour first
// gives this shape just its own.
void DrawShape(GLenum kind, bool colourEach, bool texCoordEach) {
  static const double kCorners[4][2] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
  const int count = kind == GL_POINTS ? 1 : kind == GL_LINES ? 2 : kind == GL_TRIANGLES ? 3 : 4;
  GLint colour[4];
  glGetIntegerv(GL_CURRENT_COLOR, colour);
  glBegin(kind);
  for (int i = 0; i < count; ++i) {
    if (colourEach) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (texCoordEach) glTexCoord2f(kCorners[i][0] > 2 ? 1.0f : 0.0f, kCorners[i][1] > 2 ? 1.0f : 0.0f);
    glVertex3d(kCorners[i][0], kCorners[i][1], kDepth);
  }
  glEnd();
}

// Every kind of shape the screens draw, and text, in one of the four vertex
// layouts (a colour, a texture coordinate, both or neither at each vertex):
// text is drawn with shaders made from those of the shape before it.
constexpr int kLayouts = 4;
void DrawEveryShape(int layout) {
  static const GLenum kKinds[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_QUADS, GL_TRIANGLES};
  const bool colourEach = (layout & 1) != 0, texCoordEach = (layout & 2) != 0;
  for (const GLenum kind : kKinds) DrawShape(kind, colourEach, texCoordEach);
  // The notation's round dots.
  glEnable(GL_POINT_SMOOTH);
  glPointSize(3.0f);
  DrawShape(GL_POINTS, colourEach, texCoordEach);
  glDisable(GL_POINT_SMOOTH);
  glPointSize(1.0f);
  DrawShape(GL_QUADS, colourEach, texCoordEach);
  DrawTextAnywhere(TextFont, "a", 2, 2);
  glFlush();
}

// A texture of each kind, drawn with and without a colour at each vertex.
void DrawEveryTexture() {
  const std::vector<uint32_t> textures = MakeTextureOfEachKind();
  glEnable(GL_TEXTURE_2D);
  for (const uint32_t texture : textures) {
    glBindTexture(GL_TEXTURE_2D, texture);
    DrawShape(GL_QUADS, false, true);
    DrawShape(GL_QUADS, true, true);
  }
  glDisable(GL_TEXTURE_2D);
  for (const uint32_t texture : textures) DeletePackedTexture(texture);
}

// The states the screens draw in: the alpha test and culling every frame
// starts with, or neither (the notation); blending for see-through
// pictures; and the depth test as the replay's options page sets it.
struct DrawingPass {
  bool alphaTestAndCulling;
  bool blending;
  GLenum depthFunc;
};
constexpr DrawingPass kPasses[] = {
    {true, false, GL_LESS}, {false, false, GL_LESS}, {true, true, GL_LESS}, {true, false, GL_LEQUAL}};

void Set(GLenum cap, bool on) {
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}
}  // namespace

// Each pass is drawn in pieces: its shapes in each vertex layout, then its textures.
constexpr int32_t kPiecesPerPass = kLayouts + 1;
static_assert(kDrawingWarmupPieces == kPiecesPerPass * static_cast<int32_t>(std::size(kPasses)));

void WarmDrawingStates(int32_t piece) {
  if (piece < 0 || piece >= kDrawingWarmupPieces) return;
  const DrawingPass& pass = kPasses[piece / kPiecesPerPass];
  const int32_t part = piece % kPiecesPerPass;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  SetScreenDrawingState();
  Set(GL_ALPHA_TEST, pass.alphaTestAndCulling);
  Set(GL_CULL_FACE, pass.alphaTestAndCulling);
  Set(GL_BLEND, pass.blending);
  glDepthFunc(pass.depthFunc);
  glDisable(GL_TEXTURE_2D);
  if (part < kLayouts)
    DrawEveryShape(part);
  else
    DrawEveryTexture();
  // A frame redrawn in part clears only inside the scissor.
  if (piece == kDrawingWarmupPieces - 1) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
  glClear(GL_COLOR_BUFFER_BIT);
}
