// Frames drawn only when they change: a tick's frame equal to the one on
// show is neither drawn nor swapped, and every frame that differs (in its
// calls, in the drawing state it starts from, in a texture made during it)
// is drawn in full and shown, with its pixels right.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "../gui/picture.h"
#include "core/frame_record.h"
#include "core/glut_guard.h"
#include "core/screens.h"
#include "support/helpers.h"
// The window system last: its macros would clash with the test framework.
#include <GL/glx.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace {

using guitest::EnsureMappedWindow;
using guitest::Picture;

// A filled square at (x, y), 40 pixels wide, in the current colour.
void Square(double x, double y) {
  glBegin(GL_QUADS);
  glVertex3d(x, y, 0);
  glVertex3d(x + 40, y, 0);
  glVertex3d(x + 40, y + 40, 0);
  glVertex3d(x, y + 40, 0);
  glEnd();
}

void Clear() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// One display call of a tick (or, with mayKeepFrame false, of an exposed
// window): draws, swaps; returns whether the frame was shown.
bool Frame(const std::function<void()>& draw, bool mayKeepFrame = true) {
  const FrameCounts before = RecordedFrameCounts();
  {
    const RecordedDisplay display(mayKeepFrame);
    draw();
    SafeGlutSwapBuffers();
  }
  const FrameCounts after = RecordedFrameCounts();
  EXPECT_EQ(after.shown + after.kept, before.shown + before.kept + 1);
  return after.shown == before.shown + 1;
}

// The colour at (x, y) of the frame in the back buffer, as 0xRRGGBB.
unsigned ColourAt(int x, int y) {
  const Picture p = Picture::Read();
  const unsigned char* c = p.At(x, y);
  return (unsigned{c[0]} << 16) | (unsigned{c[1]} << 8) | c[2];
}

struct Case {
  std::string name;
  std::function<void()> first;    // the frame on show
  std::function<void()> between;  // done between the two frames, outside them
  std::function<void()> second;   // the next tick's frame
  bool mayKeep;
  bool shown;       // the second frame is drawn and swapped
  unsigned colour;  // then at (120, 120)
};

void RedSquare() {
  Clear();
  glColor4f(1, 0, 0, 1);
  Square(100, 100);
}

void SquareInCurrentColour() {
  Clear();
  Square(100, 100);
}

// A 1x1 texture of the given colour, made inside the frame, drawn over the
// square; what was drawn before it stays under it.
void TexturedSquare(unsigned char r, unsigned char g, unsigned char b) {
  RedSquare();
  const GLuint name = testsupport::SolidTexture(r, g, b);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex3d(110, 110, 0);
  glTexCoord2f(1, 0), glVertex3d(130, 110, 0);
  glTexCoord2f(1, 1), glVertex3d(130, 130, 0);
  glTexCoord2f(0, 1), glVertex3d(110, 130, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &name);
}

TEST(FrameRecord, AFrameIsDrawnOnlyWhenItDiffersFromTheOneOnShow) {
  EnsureMappedWindow();
  const auto nothing = [] {};
  const Case cases[] = {
      {"same frame on a tick", RedSquare, nothing, RedSquare, true, false, 0xff0000},
      {"same frame, window exposed", RedSquare, nothing, RedSquare, false, true, 0xff0000},
      {"square moved", RedSquare, nothing,
       [] {
         Clear();
         glColor4f(1, 0, 0, 1);
         Square(60, 60);
       },
       true, true, 0x000000},
      {"colour changed", RedSquare, nothing,
       [] {
         Clear();
         glColor4f(0, 0, 1, 1);
         Square(100, 100);
       },
       true, true, 0x0000ff},
      {"same calls from another current colour",
       [] {
         glColor4f(1, 0, 0, 1);
         SquareInCurrentColour();
       },
       // glColor3f is not one of the recorded calls: only the start state shows it.
       [] { glColor3f(0, 1, 0); }, SquareInCurrentColour, true, true, 0x00ff00},
      {"drawn into outside a frame", RedSquare,
       [] {
         glColor4f(0, 1, 0, 1);
         Square(100, 100);
       },
       RedSquare, true, true, 0xff0000},
      {"asked to show the next frame", RedSquare, ShowNextFrame, RedSquare, true, true, 0xff0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A frame starts from the state the one before left; twice the same
    // frame starts from the same state.
    Frame(c.first, false);
    Frame(c.first, false);
    c.between();
    EXPECT_EQ(Frame(c.second, c.mayKeep), c.shown);
    EXPECT_EQ(ColourAt(120, 120), c.colour);
    // Once it has run from its own end state, the frame is kept on every tick.
    Frame(c.second);
    EXPECT_FALSE(Frame(c.second));
    EXPECT_FALSE(Frame(c.second));
    EXPECT_EQ(ColourAt(120, 120), c.colour);
  }
}

// A kept frame applies no state changes when the frame on show left the
// drawing state as it found it; when that frame changed the state, a kept
// copy of it changes it the same way, so the next frame that differs is
// drawn from the state drawing it straight would have left.
TEST(FrameRecord, AKeptFrameLeavesTheDrawingStateAsDrawingItWould) {
  EnsureMappedWindow();
  struct Case {
    const char* name;
    std::function<void()> frame;  // drawn and then kept
    unsigned next;                // the colour the next, different frame draws in
    bool asLeft;                  // the kept frame applied no state change
  };
  const Case cases[] = {
      {"leaves the colour it started from", [] { RedSquare(); }, 0xff0000, true},
      {"starts from red and leaves blue",
       [] {
         SquareInCurrentColour();
         glColor4f(0, 0, 1, 1);
       },
       0x0000ff, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // glColor3f is not a recorded call: it sets the start state unseen, so
    // the frame starts from red each time, whatever it left.
    for (int i = 0; i < 2; ++i) {
      glColor3f(1, 0, 0);
      Frame(c.frame, i > 0);
    }
    glColor3f(1, 0, 0);
    const FrameCounts before = RecordedFrameCounts();
    EXPECT_FALSE(Frame(c.frame));
    const FrameCounts after = RecordedFrameCounts();
    EXPECT_EQ(after.keptAsLeft - before.keptAsLeft, c.asLeft ? 1 : 0);
    EXPECT_TRUE(Frame(SquareInCurrentColour));
    EXPECT_EQ(ColourAt(120, 120), c.next);
  }
}

// A frame that makes a texture runs straight from there on: it is shown on
// every tick, and what it drew before the texture stays under what it drew after.
TEST(FrameRecord, AFrameThatMakesATextureIsDrawnInOrderAndShown) {
  EnsureMappedWindow();
  for (int i = 0; i < 2; ++i) Frame([] { TexturedSquare(0, 255, 0); }, false);
  EXPECT_TRUE(Frame([] { TexturedSquare(0, 255, 0); }));
  EXPECT_EQ(ColourAt(120, 120), 0x00ff00u);
  EXPECT_EQ(ColourAt(105, 105), 0xff0000u);
  EXPECT_TRUE(Frame([] { TexturedSquare(0, 0, 255); }));
  EXPECT_EQ(ColourAt(120, 120), 0x0000ffu);
  EXPECT_EQ(ColourAt(105, 105), 0xff0000u);
}

// A 1x1 texture of one colour, made outside any frame.
GLuint PlainTexture(unsigned char r, unsigned char g, unsigned char b) {
  const GLuint name = testsupport::SolidTexture(r, g, b);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

// A screen with an animated picture, as the menu's mascot: text and squares
// around it, one square over its corner; `shift` moves a square away from
// the picture, `red` is that square's red, and a line 9 pixels wide is drawn
// at height `lineY` unless it is negative.
void PictureScreen(GLuint picture, double shift = 0, float red = 1, double lineY = -1) {
  Clear();
  glColor4f(1, 1, 1, 1);
  glRasterPos3d(40, 300, 0);
  for (const char* p = "Lesson menu"; *p != '\0'; ++p) SafeGlutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *p);
  glColor4f(red, 0, 0, 1);
  Square(400 + shift, 400);
  if (lineY >= 0) {
    glColor4f(0, 1, 1, 1);
    glLineWidth(9);
    glBegin(GL_LINES);
    glVertex3d(300, lineY, 0);
    glVertex3d(500, lineY, 0);
    glEnd();
    glLineWidth(1);
  }
  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBindTexture(GL_TEXTURE_2D, picture);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex3d(100, 100, 0);
  glTexCoord2f(1, 0), glVertex3d(160, 100, 0);
  glTexCoord2f(1, 1), glVertex3d(160, 160, 0);
  glTexCoord2f(0, 1), glVertex3d(100, 160, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 0, 1);
  Square(150, 150);
}

// Other tests' windows on the shared display may be mapped over this one,
// and an obscured part of a window reads back as whatever covers it. Kept in
// a pixmap of its own by the server, the window reads back its own pixels.
void KeepWindowContents() {
  static bool kept = false;
  if (kept) return;
  ::Display* display = glXGetCurrentDisplay();
  int event = 0, error = 0;
  if (XCompositeQueryExtension(display, &event, &error)) {
    XCompositeRedirectWindow(display, glXGetCurrentDrawable(), CompositeRedirectAutomatic);
    XSync(display, False);
  }
  kept = true;
}

// The frame on show: the window's own pixel (y upwards), as 0xRRGGBB.
unsigned ColourOnShow(int x, int y) {
  glFinish();
  ::Display* display = glXGetCurrentDisplay();
  XSync(display, False);
  XImage* image = XGetImage(display, glXGetCurrentDrawable(), x, WindowHeight - 1 - y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0xdeadbeef;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<unsigned>(pixel & 0xffffff);
}

// A tick's frame that differs only in a picture's texture or in where some
// vertices lie is drawn and shown within the box of what changed alone, and
// its pixels are those of the whole frame drawn afresh; a change spread wide
// over the window, or any other change, is drawn whole.
TEST(FrameRecord, AFrameThatOnlyChangesAPictureOrMovesAShapeIsDrawnWhereItChanged) {
  EnsureMappedWindow();
  KeepWindowContents();
  const GLuint green = PlainTexture(0, 255, 0), blue = PlainTexture(0, 0, 255);
  const auto counts = [] { return RecordedFrameCounts().copiedInPart; };
  // The whole frame drawn afresh, for comparison.
  const auto fresh = [](const std::function<void()>& draw) {
    Frame(draw, false);
    return Picture::Read().px;
  };
  struct Step {
    const char* what;
    std::function<void()> draw;
    bool exposedBefore;  // the window redrew itself just before
    bool inPart;
    unsigned picture;    // colour inside the picture, uncovered
  };
  const Step steps[] = {
      {"picture changes", [&] { PictureScreen(blue); }, false, true, 0x0000ff},
      {"and back", [&] { PictureScreen(green); }, false, true, 0x00ff00},
      {"a square moves less than a pixel", [&] { PictureScreen(green, 0.6); }, false, true, 0x00ff00},
      {"picture and a far square change", [&] { PictureScreen(blue, 600); }, false, false, 0x0000ff},
      {"after the window's own redraw", [&] { PictureScreen(green, 600); }, true, false, 0x00ff00},
      {"then in part again", [&] { PictureScreen(blue, 600); }, false, true, 0x0000ff},
      {"a square's colour changes", [&] { PictureScreen(blue, 600, 0.5f); }, false, false, 0x0000ff},
      {"a wide line is drawn", [&] { PictureScreen(blue, 600, 0.5f, 250); }, false, false, 0x0000ff},
      {"the wide line moves up a pixel", [&] { PictureScreen(blue, 600, 0.5f, 251); }, false, true, 0x0000ff},
      {"picture changes and the line moves", [&] { PictureScreen(green, 600, 0.5f, 249); }, false, true, 0x00ff00},
  };
  std::function<void()> previous = [&] { PictureScreen(green); };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The frame on show, last shown by the window's own redraw or by ticks,
    // and started from its own end state.
    Frame(previous, false);
    if (!s.exposedBefore) Frame(Clear), Frame(previous);
    Frame(previous, !s.exposedBefore);
    const int64_t before = counts();
    EXPECT_TRUE(Frame(s.draw));
    EXPECT_EQ(counts() - before, s.inPart ? 1 : 0);
    const std::vector<unsigned char> drawn = Picture::Read().px;
    EXPECT_EQ(ColourAt(120, 120), s.picture);
    EXPECT_EQ(ColourOnShow(120, 120), s.picture);
    EXPECT_EQ(ColourOnShow(155, 155), 0xffff00u);
    EXPECT_TRUE(drawn == fresh(s.draw)) << "the frame's pixels differ from the frame drawn whole";
    EXPECT_FALSE(Frame(s.draw));
    previous = s.draw;
  }
  glDeleteTextures(1, &green);
  glDeleteTextures(1, &blue);
}

// A display that returns without drawing this tick (a film's frame whose
// moment has not come) leaves the frame on show as it is: the window keeps
// it, the back buffer too, and the next frame that only changes its picture
// is drawn in part as if that display had not been. Where the frame on show
// cannot stay (asked to show the next frame, or the display began otherwise
// than the frame on show), what it recorded goes into the back buffer and
// the next frame is drawn whole, with its pixels right either way.
TEST(FrameRecord, ADisplayThatLeavesTheFrameOnShowKeepsTheNextOneDrawnInPart) {
  EnsureMappedWindow();
  KeepWindowContents();
  const GLuint green = PlainTexture(0, 255, 0), blue = PlainTexture(0, 0, 255);
  const struct {
    const char* what;
    std::function<void()> before;  // done before the display, outside the frames
    std::function<void()> begin;   // what the display records before it returns
    bool leaves;                   // it says it leaves the frame on show
    bool kept;                     // the display counts as a kept frame
    bool nextInPart;
  } cases[] = {
      {"says so", [] {}, Clear, true, true, true},
      {"returns without saying so", [] {}, Clear, false, false, false},
      {"says so, asked to show the next frame", ShowNextFrame, Clear, true, false, false},
      {"says so, having begun otherwise",
       [] {},
       [] {
         glClearColor(0, 0, 1, 1);
         glClear(GL_COLOR_BUFFER_BIT);
       },
       true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The frame on show, drawn by ticks, started from its own end state.
    Frame([&] { PictureScreen(green); }, false);
    Frame(Clear), Frame([&] { PictureScreen(green); });
    Frame([&] { PictureScreen(green); });
    c.before();
    const FrameCounts before = RecordedFrameCounts();
    {
      const RecordedDisplay display(true);
      c.begin();
      if (c.leaves) LeaveFrameOnShow();
    }
    const FrameCounts between = RecordedFrameCounts();
    EXPECT_EQ(between.kept - before.kept, c.kept ? 1 : 0);
    EXPECT_EQ(between.shown, before.shown);
    EXPECT_EQ(ColourOnShow(120, 120), 0x00ff00u) << "the window shows the frame before";
    EXPECT_TRUE(Frame([&] { PictureScreen(blue); }));
    EXPECT_EQ(RecordedFrameCounts().copiedInPart - between.copiedInPart, c.nextInPart ? 1 : 0);
    EXPECT_EQ(ColourOnShow(120, 120), 0x0000ffu);
    EXPECT_EQ(ColourOnShow(155, 155), 0xffff00u);
    EXPECT_EQ(ColourOnShow(420, 420), 0xff0000u);
  }
  glDeleteTextures(1, &green);
  glDeleteTextures(1, &blue);
}

// The whole window as the window system shows it.
std::vector<char> WindowOnShow() {
  glFinish();
  ::Display* display = glXGetCurrentDisplay();
  XSync(display, False);
  XImage* image =
      XGetImage(display, glXGetCurrentDrawable(), 0, 0, WindowWidth, WindowHeight, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<char> px(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return px;
}

// A part of a keyed screen's frame drawn alone once (its colour and depth
// cleared first) is kept by the window system: the same part on a later tick
// is copied from there, with nothing drawn, and the window shows what
// drawing the frame whole shows. A texture remade, or the window's own
// redraw, forgets what was kept: the same calls may then draw other pixels.
// A screen that does not key its frames has its parts drawn every time.
TEST(FrameRecord, APartDrawnBeforeIsCopiedFromWhatTheWindowSystemKept) {
  EnsureMappedWindow();
  KeepWindowContents();
  const GLuint green = PlainTexture(0, 255, 0), blue = PlainTexture(0, 0, 255), cyan = PlainTexture(0, 255, 255);
  const GLuint pictures[] = {green, blue, cyan};
  bool keyed = true;
  // One display call of the screen showing the picture, keyed by it as the
  // lesson menu keys its mascot's pictures; true when it was shown.
  const auto tick = [&](GLuint picture, bool mayKeepFrame = true) {
    const FrameCounts before = RecordedFrameCounts();
    {
      const RecordedDisplay display(mayKeepFrame);
      glClear(GL_DEPTH_BUFFER_BIT);
      if (!keyed || !KeepFrameOnShow({7, picture, 0, 0})) {
        PictureScreen(picture);
        glBindTexture(GL_TEXTURE_2D, 0);
        SafeGlutSwapBuffers();
      }
    }
    return RecordedFrameCounts().shown == before.shown + 1;
  };
  // The window drawn whole with each picture, for comparison.
  std::vector<char> whole[3];
  for (int i = 0; i < 3; ++i) {
    tick(pictures[i], false);
    whole[i] = WindowOnShow();
    ASSERT_FALSE(whole[i].empty());
  }
  const auto remakeBlue = [&](unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char px[4] = {r, g, b, 255};
    glBindTexture(GL_TEXTURE_2D, blue);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  struct Step {
    const char* what;
    std::function<void()> before;  // outside the frames, ahead of the tick
    int shows;                     // the tick's frame shows pictures[shows]
    bool inPart;                   // shown only where it changed
    int copied;                    // of it, copied from what was kept, not drawn
    unsigned picture;              // colour inside the picture
  };
  const Step steps[] = {
      {"blue, first drawn in part", nullptr, 1, true, 0, 0x0000ff},
      {"green, first drawn in part", nullptr, 0, true, 0, 0x00ff00},
      {"blue again", nullptr, 1, true, 1, 0x0000ff},
      {"green again", nullptr, 0, true, 1, 0x00ff00},
      // A part is kept under the frame it is part of, not the one before:
      // after green, a third picture is its own, not the blue kept after
      // green. (It is drawn whole: the back buffer holds an earlier frame
      // after one copied from what was kept.)
      {"cyan after green", nullptr, 2, false, 0, 0x00ffff},
      {"blue after cyan", nullptr, 1, true, 1, 0x0000ff},
      {"green after blue", nullptr, 0, true, 1, 0x00ff00},
      {"cyan again", nullptr, 2, false, 0, 0x00ffff},
      {"green after cyan", nullptr, 0, true, 1, 0x00ff00},
      {"blue a third time", nullptr, 1, true, 1, 0x0000ff},
      {"green after the blue texture is remade red", [&] { remakeBlue(255, 0, 0); }, 0, false, 0, 0x00ff00},
      {"blue, now red", nullptr, 1, true, 0, 0xff0000},
      {"green", nullptr, 0, true, 0, 0x00ff00},
      {"red again", nullptr, 1, true, 1, 0xff0000},
      {"green after the window's own redraw", [&] { tick(blue, false); }, 0, false, 0, 0x00ff00},
      {"red after it", nullptr, 1, true, 0, 0xff0000},
      {"green once more", nullptr, 0, true, 0, 0x00ff00},
      {"red, kept since the redraw", nullptr, 1, true, 1, 0xff0000},
      {"green, its screen no longer keyed", [&] { keyed = false; }, 0, false, 0, 0x00ff00},
      {"red, not keyed", nullptr, 1, true, 0, 0xff0000},
      {"green, not keyed", nullptr, 0, true, 0, 0x00ff00},
  };
  // Green on show, drawn by a tick from the state it leaves.
  tick(green, false);
  Frame(Clear);
  tick(green);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.before) s.before();
    const FrameCounts before = RecordedFrameCounts();
    EXPECT_TRUE(tick(pictures[s.shows]));
    const FrameCounts after = RecordedFrameCounts();
    EXPECT_EQ(after.copiedInPart - before.copiedInPart, s.inPart ? 1 : 0);
    EXPECT_EQ(after.copiedFromStore - before.copiedFromStore, s.copied);
    EXPECT_EQ(ColourOnShow(120, 120), s.picture);
    EXPECT_EQ(ColourOnShow(155, 155), 0xffff00u);
    if (s.picture != 0xff0000) {
      EXPECT_TRUE(WindowOnShow() == whole[s.shows]) << "the window differs from the frame drawn whole";
    }
    EXPECT_FALSE(tick(pictures[s.shows])) << "the next tick keeps it";
  }
  for (const GLuint picture : pictures) glDeleteTextures(1, &picture);
}

// Text is recorded as characters: the same text is kept, another is drawn.
TEST(FrameRecord, TextIsComparedByItsCharacters) {
  EnsureMappedWindow();
  const auto text = [](const char* s) {
    return [s] {
      Clear();
      glColor4f(1, 1, 1, 1);
      glRasterPos3d(100, 100, 0);
      for (const char* p = s; *p != '\0'; ++p) SafeGlutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *p);
    };
  };
  const auto lit = [] {
    const Picture p = Picture::Read();
    return p.Count(90, 90, 400, 130, [](int r, int g, int b) { return r + g + b > 600; });
  };
  Frame(text("Lesson menu"), false);
  Frame(text("Lesson menu"), false);
  const int menu = lit();
  EXPECT_GT(menu, 0);
  EXPECT_FALSE(Frame(text("Lesson menu")));
  EXPECT_EQ(lit(), menu);
  EXPECT_TRUE(Frame(text("Lesson menu.")));
  EXPECT_GT(lit(), menu);
}

// A screen drawn by the dispatch on a tick: the drawing state every frame
// starts from is set inside the frame's record, so a screen whose frame does
// not change is kept on every tick, however it leaves the state, and each of
// its frames is still drawn from that state.
TEST(FrameRecord, AScreenWhoseFrameDoesNotChangeIsKeptOnEveryTick) {
  EnsureMappedWindow();
  struct Screen {
    const char* name;
    void (*display)();
    unsigned colour;  // at (120, 120)
  } screens[] = {
      {"a red square", [] {
         RedSquare();
         SafeGlutSwapBuffers();
       },
       0xff0000},
      // Drawn in the colour every frame starts with (black, opaque while
      // blending is off); the state it leaves would make it blue.
      {"a square in the starting colour, leaving blending and blue on", [] {
         glClearColor(1, 1, 1, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         Square(100, 100);
         glEnable(GL_BLEND);
         glColor4f(0, 0, 1, 1);
         SafeGlutSwapBuffers();
       },
       0x000000},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    ClearScreenTables();
    RegisterScreen(ScreenAbout, {screen.display});
    ScreenState = ScreenAbout;
    DisplayCallback();
    DisplayCallback();
    EXPECT_EQ(ColourAt(120, 120), screen.colour);
    const FrameCounts before = RecordedFrameCounts();
    for (int tick = 0; tick < 3; ++tick) TimerDisplayCallback();
    const FrameCounts after = RecordedFrameCounts();
    EXPECT_EQ(after.kept - before.kept, 3) << "shown " << after.shown - before.shown;
    EXPECT_EQ(ColourAt(120, 120), screen.colour);
  }
  ClearScreenTables();
  ScreenState = ScreenStart;
}

// A screen that knows its frame unchanged says so by its key and draws
// nothing; the frame on show stays only when nothing else could have changed
// it since: the drawing state it starts from, a texture made, a call outside
// the frames, a request to show the next frame, the window's own redraw.
TEST(FrameRecord, AFrameKnownUnchangedByItsKeyIsKeptOnlyWhereNothingElseChanged) {
  EnsureMappedWindow();
  ClearScreenTables();
  // A square in the colour the state holds at its start, drawn only when
  // its key does not keep the frame on show.
  RegisterScreen(ScreenAbout, {[] {
                   if (KeepFrameOnShow({1, 2, 3, 4})) return;
                   glClearColor(0, 0, 0, 1);
                   glClear(GL_COLOR_BUFFER_BIT);
                   Square(100, 100);
                   SafeGlutSwapBuffers();
                 }});
  ScreenState = ScreenAbout;
  const auto nothing = [] {};
  const struct {
    const char* between;
    std::function<void()> act;
    bool keptByKey;
    unsigned colour;  // at (120, 120) after the tick
  } cases[] = {
      {"nothing", nothing, true, 0x000000},
      // (drawn, the frame's own start sets the colour again)
      {"another current colour", [] { glColor3f(0, 1, 0); }, false, 0x000000},
      {"asked to show the next frame", ShowNextFrame, false, 0x000000},
      {"a texture made", [] { glDeleteTextures(1, std::array<GLuint, 1>{testsupport::SolidTexture(1, 2, 3)}.data()); },
       false, 0x000000},
      {"drawn into outside a frame",
       [] {
         glColor4f(0, 0, 1, 1);
         Square(100, 100);
         glColor4f(0, 0, 0, 0.4f);
       },
       false, 0x000000},
      {"the window's own redraw", [] { DisplayCallback(); }, true, 0x000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.between);
    DisplayCallback();
    TimerDisplayCallback();  // kept: the frame on show was drawn with the key
    c.act();
    const FrameCounts before = RecordedFrameCounts();
    TimerDisplayCallback();
    const FrameCounts after = RecordedFrameCounts();
    EXPECT_EQ(after.keptByKey - before.keptByKey, c.keptByKey ? 1 : 0);
    EXPECT_EQ(after.shown + after.kept - before.shown - before.kept, 1);
    EXPECT_EQ(ColourAt(120, 120), c.colour);
  }
  ClearScreenTables();
  ScreenState = ScreenStart;
}

}  // namespace
