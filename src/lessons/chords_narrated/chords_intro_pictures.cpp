/*
 * Draws the visual parts of the chord lesson's pages in immediate-mode OpenGL: page pictures, a
 * string and staff, the mascot, text tables, note figures and button groups. Page-level functions
 * compose the small helpers in a fixed order, usually pictures first, then staff, notes, text and
 * buttons. Textures, buttons and the current frame come from the shared lesson cells, and playback
 * state decides whether a chord figure shakes. Depth is set by constant z values: pictures lie
 * between -12 and -7, table boxes at -6 and grid lines at -5. The helpers change OpenGL state such
 * as colour and texturing, so code that follows must set what it needs.
 */
#include <GL/gl.h>

#include "gui/buttons.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/chords_narrated/chords_intro_frame.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "media/image_sets.h"
#include "music/chord_player.h"
#include "music/pitch.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "music/playback.h"
#include "music/voices.h"
#include "core/stop.h"

// Index: pictures; string and staff; mascot and small pictures; summary;
// tables, figures and markers; button groups.

namespace {
// Short alias for the lesson's one shared set of cells; it is a reference, so the functions below
// see the current values and not a copy.
ChordsIntroLessonCells& L = ChordsIntroLesson;

// Shared path for the lesson's large pictures. The position goes into the matrix and the rectangle
// is drawn from its own origin, while z is passed straight to the rectangle.
void FullPicture(uint32_t texture, double x, double y, double width, double height, double z) {
  // A negative x marks a picture as belonging to the left side, and the frame code is told before
  // anything is drawn. Moving a left picture to x = 0 or beyond would silently drop this notice.
  if (x < 0) chords_intro_frame::NoteLeftPicture();
  glPushMatrix();
  glTranslated(x, y, 0);
  // White leaves the texture's own colours unchanged, because the current colour may still be that
  // of earlier text or lines.
  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  BindChordsIntroLessonTexture(texture);
  FillTexturedRect(0, 0, width, height, z);
  // Blending and texturing are switched off again so that the plain lines and boxes drawn next are
  // not textured. Face culling stays on.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}
}  // namespace

// --- pictures ---------------------------------------------------------------------------

void BindChordsIntroLessonTexture(uint32_t texture) { BindNarratedTexture(texture); }

// Maps the page's picture number to an image set and an index in it, since the two run out of
// step. For example, 3 is Images10 no. 3, 9 is Images10 no. 6, 18 is Images28 no. 18 and 22 is
// Images31 no. 2. Numbers outside 1 to 22 draw nothing.
void DrawChordsIntroLessonPicture(int32_t n) {
  if (n < 1 || n > 22) return;
  uint32_t texture;
  // The tests run in ascending order and each relies on the earlier ones having failed: n <= 13 is
  // reached only by 8 to 13, which become textures 5 to 10. Numbers 5 and 7 share one texture.
  if (n <= 4) texture = L.Images10.Texture(n);
  else if (n == 5 || n == 7) texture = L.Images10.Texture(11);
  else if (n == 6) texture = L.Images10.Texture(14);
  else if (n <= 13) texture = L.Images10.Texture(n - 3);
  else if (n == 14) texture = L.Images10.Texture(12);
  else if (n == 15) texture = L.Images10.Texture(13);
  else if (n == 16) texture = L.Images10.Texture(15);
  else if (n <= 20) texture = L.Images28.Texture(n);
  else texture = L.Images31.Texture(n - 20);
  // Numbers up to 7 go to the left side and so also notify the frame through the negative x; the
  // rest start at 351.
  FullPicture(texture, n <= 7 ? -140 : 351, -4, 1024, 1024, -12);
}

// Set 26 uses its numbers directly as texture indices. Only 20 to 33 are placed at 400; those
// before and after are left pictures. The z of -8 puts them at another depth than the -12 of the
// ordinary pictures.
void DrawChordsIntroLessonSet26Picture(int32_t n) {
  if (n < 1 || n > 53) return;
  FullPicture(L.Images26.Texture(n), n >= 20 && n <= 33 ? 400 : -140, -4, 1024, 1024, -8);
}

// Textures 17 to 20 of this set are left out because DrawChordsIntroLessonPicture serves them
// under the same numbers. From 17 on the index therefore jumps by four: 16 stays 16, 17 becomes 21
// and 30 becomes 34.
void DrawChordsIntroLessonSet28Picture(int32_t n) {
  if (n < 1 || n > 30) return;
  FullPicture(L.Images28.Texture(n <= 16 ? n : n + 4), -140, -4, 1024, 1024, -12);
}

// The two half-width pictures come from different sets and have their own x, so the number is
// tested twice, once for the texture and once for the position.
void DrawChordsIntroLessonHalfPicture(int32_t n) {
  if (n != 1 && n != 2) return;
  FullPicture(n == 1 ? L.Images10.Texture(16) : L.Images31.Texture(3), n == 1 ? 438 : 788, -4, 512, 1024, -7);
}

// Set 32 sits at a positive x, so no left-picture notice is sent for it.
void DrawChordsIntroLessonSet32Picture(int32_t n) {
  if (n < 1 || n > 3) return;
  FullPicture(L.Images32.Texture(n), 190, 51, 1024, 1024, -12);
}

// --- string and staff -------------------------------------------------------------------

void DrawChordsIntroLessonStringSegment(int32_t x, int32_t y, bool red, int32_t shape) {
  // Red and green are the only two choices; the build step below passes red for a silent string
  // and green for a sounding one.
  if (red)
    glColor4f(1, 0, 0, 0.4f);
  else
    glColor4f(0, 1, 0, 0.4f);
  // The thick line is set before the shape is chosen and reset to 1 at the end, so even an unknown
  // shape, which draws nothing, leaves the width at 1.
  glLineWidth(4);
  if (shape == 0) {
    glBegin(GL_LINE_STRIP);
    glVertex3d(x, y, -6);
    glVertex3d(x + 56, y, -6);
    glEnd();
  } else if (shape == 1 || shape == 2) {
    // Shapes 1 and 2 are mirror images: s flips the bulge, which reaches y + 3 for shape 1 and y -
    // 3 for shape 2. Both ends stay at y, so neighbouring segments of 56 units join whatever their
    // shape.
    const int32_t s = shape == 1 ? 1 : -1;
    glBegin(GL_LINE_STRIP);
    glVertex3d(x, y, -6);
    glVertex3d(x + 4, y + 2 * s, -6);
    glVertex3d(x + 10, y + 3 * s, -6);
    glVertex3d(x + 46, y + 3 * s, -6);
    glVertex3d(x + 52, y + 2 * s, -6);
    glVertex3d(x + 56, y, -6);
    glEnd();
  }
  glLineWidth(1);
}

// Draws five staff lines, 20 units apart, from x to a fixed right edge at 1100, then the clef. A
// caller can move only the left end, so x has to stay below 1100.
void DrawChordsIntroLessonStaff(int32_t x, bool ledger) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, 0.4f);
  glBegin(GL_LINES);
  for (int32_t y : {480, 500, 520, 540, 560}) {
    glVertex3d(x, y, -11);
    glVertex3d(1100, y, -12);
  }
  // The ledger dashes lie at 460, one line spacing below the lowest staff line at 480. Three
  // dashes of 30 units begin 50 apart, which leaves gaps of 20.
  if (ledger)
    for (int32_t dx : {0, 50, 100}) {
      glVertex3d(x + dx, 460, -12);
      glVertex3d(x + dx + 30, 460, -12);
    }
  // The line batch has to be closed here, because matrix, enable and bind calls are not allowed
  // between glBegin and glEnd.
  glEnd();
  glPushMatrix();
  glTranslated(x + 20, 445, 0);
  glColor4f(1, 1, 1, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The alpha test drops texels with an alpha of 0.1 or less, so the clef's clear background does
  // not hide the staff lines behind it.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  // A texture id of 0 means that no clef is loaded; the staff is then drawn without it instead of
  // showing an untextured white block.
  if (TrebleClefTexture != 0) {
    glBindTexture(GL_TEXTURE_2D, TrebleClefTexture);
    FillTexturedRect(0, 0, 90, 150.6977, -11);
  }
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

// --- mascot and small pictures ------------------------------------------------------------

namespace {
constexpr MascotStops kMascotStops{18258, 18267, 0, 18283};
// Builds the picture pair on each call from the addresses of the lesson's own image sets. The
// result only points at them, so it must not outlive the lesson cells.
MascotPictures Pictures() { return {&L.Images27, &L.Images14}; }

// Scenes are listed by rising first number, and the numbering carries on from table to table: this
// one ends at 2462 and the next begins at 2566. An entry either has a plain third value, or sets
// it to 0 and supplies six numbers followed by true. The six form pairs, such as 0 to 25 and 28 to
// 65, with 0, 0 filling an unused third pair.
constexpr MascotScene kMajorMinorScenes[] = {
    {24, 0, 0}, {84, 4, 73}, {159, 4, 43}, {212, 1, 72}, {312, 0, 80}, {406, 1, 63}, {481, 1, 167}, {666, 1, 93},
    {767, 0, 52}, {825, 1, 0, {0, 25, 28, 65, 0, 0}, true}, {912, 0, 111}, {1031, 0, 97}, {1138, 0, 50},
    {1200, 0, 0}, {1240, 1, 63}, {1309, 4, 39}, {1356, 4, 60}, {1446, 4, 0}, {1486, 1, 78}, {1572, 4, 29},
    {1609, 4, 60}, {1685, 4, 0}, {1725, 0, 194}, {1923, 0, 0, {0, 94, 108, 241, 0, 0}, true}, {2190, 0, 65},
    {2271, 0, 0, {0, 14, 24, 81, 0, 0}, true}, {2356, 0, 94}, {2462, 0, 39},
};
constexpr MascotScene kQualitiesScenes[] = {
    {2566, 0, 0}, {2606, 0, 15}, {2646, 0, 45}, {2707, 1, 30}, {2749, 1, 29}, {2790, 1, 28}, {2830, 1, 32},
    {2882, 0, 0, {0, 44, 58, 117, 0, 0}, true}, {3016, 1, 28}, {3074, 1, 26}, {3130, 1, 29}, {3189, 1, 34},
    {3253, 0, 0}, {3265, 0, 0, {0, 11, 24, 87, 0, 0}, true}, {3373, 4, 64}, {3443, 4, 63}, {3528, 0, 0},
    {3556, 0, 86}, {3662, 1, 60}, {3724, 1, 36}, {3772, 4, 59}, {3847, 0, 0}, {3887, 0, 58}, {3948, 0, 36},
    {3996, 4, 73}, {4087, 0, 0}, {4127, 0, 90}, {4220, 4, 48}, {4280, 4, 83}, {4366, 4, 36}, {4414, 0, 81},
    {4501, 0, 93}, {4614, 0, 52}, {4668, 0, 47}, {4723, 0, 79}, {4810, 0, 58}, {4872, 0, 0}, {4912, 0, 57},
    {4973, 0, 0}, {5013, 0, 64}, {5081, 0, 0}, {5121, 0, 63}, {5188, 0, 0}, {5228, 0, 38}, {5274, 0, 44},
};
// This is the one table here that runs from 5506 to 12082. New scenes have to be inserted at their
// place in the rising order, not appended at the end.
constexpr MascotScene kInversionsScenes[] = {
    {5506, 0, 31}, {5546, 0, 19}, {5586, 0, 69}, {5665, 0, 52}, {5720, 0, 50}, {5780, 0, 60}, {5844, 0, 52},
    {5901, 0, 65}, {5981, 0, 107}, {6104, 0, 60}, {6167, 0, 75}, {6262, 0, 58}, {6330, 0, 62}, {6402, 1, 55},
    {6465, 1, 31}, {6499, 0, 0}, {6517, 0, 0}, {6617, 0, 0}, {6657, 1, 121}, {6788, 4, 43}, {6841, 1, 51},
    {6917, 0, 99}, {7032, 1, 30}, {7064, 1, 17}, {7089, 1, 34}, {7135, 0, 39}, {7186, 1, 34}, {7222, 1, 17},
    {7247, 1, 41}, {7300, 0, 39}, {7351, 1, 38}, {7391, 1, 18}, {7421, 1, 19}, {7452, 0, 35}, {7505, 0, 63},
    {7572, 0, 48}, {7626, 0, 47}, {7683, 1, 103}, {7790, 1, 89}, {7897, 0, 84}, {7985, 0, 78}, {8083, 4, 114},
    {8209, 4, 102}, {8323, 4, 112}, {8443, 4, 34}, {8489, 0, 75}, {8567, 0, 0}, {8607, 0, 0}, {8707, 4, 89},
    {8812, 4, 58}, {8872, 0, 0}, {8912, 0, 0}, {9012, 4, 90}, {9118, 4, 62}, {9182, 0, 0}, {9222, 0, 0},
    {9322, 4, 92}, {9424, 4, 110}, {9542, 4, 102}, {9652, 4, 81}, {9745, 0, 98}, {9853, 0, 97}, {9964, 4, 62},
    {10034, 4, 0}, {10074, 4, 68}, {10150, 4, 0}, {10190, 4, 69}, {10277, 4, 0}, {10317, 0, 95}, {10417, 0, 81},
    {10510, 0, 73}, {10588, 4, 79}, {10645, 4, 116}, {10775, 4, 67}, {10850, 4, 64}, {10922, 4, 69}, {11001, 0, 96},
    {11109, 0, 43}, {11158, 0, 99}, {11263, 0, 34}, {11307, 0, 193}, {11512, 0, 88},
    {11610, 4, 0, {0, 31, 38, 72, 80, 144}, true}, {11775, 0, 25}, {11829, 0, 92}, {11931, 4, 121}, {12082, 0, 69},
};
constexpr MascotScene kAddingScenes[] = {
    {12315, 0, 120}, {12355, 0, 120}, {12395, 0, 47}, {12444, 0, 63}, {12517, 0, 0, {0, 19, 25, 53, 0, 0}, true},
    {12587, 0, 68}, {12675, 1, 61}, {12738, 1, 35}, {12785, 0, 51}, {12842, 1, 40}, {12884, 1, 71}, {12964, 1, 99},
    {13075, 0, 67}, {13158, 0, 105},
};
constexpr MascotScene kSeventhScenes[] = {
    {13385, 0, 75}, {13425, 0, 37}, {13489, 0, 70}, {13564, 4, 0}, {13996, 4, 103}, {14102, 4, 36}, {14150, 4, 60},
    {14230, 4, 71}, {14305, 4, 155}, {14474, 4, 92}, {14582, 0, 151}, {14743, 0, 82}, {14841, 0, 0}, {14906, 0, 79},
    {15035, 0, 77}, {15124, 0, 0, {0, 44, 64, 121, 0, 0}, true}, {15265, 0, 0}, {15553, 0, 108},
    {15691, 0, 0, {0, 25, 35, 100, 0, 0}, true}, {15796, 0, 63}, {15877, 0, 0, {0, 32, 42, 85, 0, 0}, true},
    {15974, 0, 154}, {16140, 0, 72}, {16217, 0, 69}, {16298, 0, 88}, {16394, 0, 103}, {16511, 0, 103},
    {16627, 0, 192}, {16829, 0, 167}, {17012, 0, 118}, {17171, 0, 89}, {17272, 0, 0}, {17312, 0, 60}, {17380, 0, 0},
    {17420, 0, 65}, {17493, 0, 0}, {17593, 0, 173}, {17782, 0, 84}, {18074, 0, 82}, {18178, 0, 133},
};
// Several entries here use all three pairs, for example 0 to 24, 33 to 69 and 80 to 100. The pairs
// count from the scene's own beginning, which is why they start again at 0 in every such entry.
constexpr MascotScene kBeyondSeventhScenes[] = {
    {18404, 0, 19}, {18444, 0, 19}, {18484, 0, 0}, {18524, 0, 0, {0, 13, 20, 86, 0, 0}, true}, {18627, 0, 75},
    {18718, 0, 142}, {18872, 0, 86}, {18962, 0, 64}, {19044, 0, 110}, {19184, 0, 112}, {19310, 4, 49},
    {19363, 4, 52}, {19421, 4, 36}, {19481, 0, 83}, {19569, 0, 0, {0, 69, 85, 175, 0, 0}, true}, {19770, 0, 17},
    {19811, 0, 0, {0, 24, 33, 69, 80, 100}, true}, {19924, 0, 106}, {20050, 0, 87}, {20143, 0, 159}, {20312, 0, 103},
    {20427, 0, 105}, {20562, 0, 61}, {20629, 0, 73}, {20720, 0, 62}, {20800, 0, 0, {0, 12, 20, 36, 49, 116}, true},
    {20977, 0, 0, {0, 13, 21, 29, 33, 70}, true}, {21108, 0, 0, {0, 11, 20, 35, 43, 72}, true},
    {21245, 0, 0, {0, 37, 48, 160, 0, 0}, true}, {21466, 0, 0, {0, 40, 54, 177, 0, 0}, true}, {21660, 0, 54},
    {21717, 0, 111}, {21838, 4, 0, {0, 21, 40, 114, 0, 0}, true}, {21969, 1, 88},
    {22077, 4, 0, {0, 20, 32, 90, 0, 0}, true}, {22185, 1, 61}, {22266, 0, 118},
    {22396, 4, 0, {0, 19, 27, 104, 0, 0}, true}, {22509, 1, 115}, {22644, 0, 72}, {22724, 0, 142}, {22886, 0, 91},
    {22986, 0, 86}, {23076, 0, 114}, {23215, 0, 30}, {23265, 1, 62}, {23343, 0, 74}, {23433, 1, 58}, {23493, 0, 41},
    {23546, 4, 96}, {23660, 0, 55}, {23718, 0, 54}, {23776, 0, 49}, {23828, 0, 26}, {23872, 0, 46}, {23924, 0, 35},
    {23965, 0, 28}, {24005, 1, 58}, {24067, 1, 22}, {24099, 0, 0}, {24174, 0, 58}, {24251, 0, 0},
};

// Each timeline names its scene table without a length, so adding a scene needs no count to be
// updated here.
const MascotTimeline kMajorMinor{kMajorMinorScenes, 3461, 18286};
const MascotTimeline kQualities{kQualitiesScenes, 5474, 18289};
const MascotTimeline kInversions{kInversionsScenes, 13081, 18290};
const MascotTimeline kAdding{kAddingScenes, 13358, 18291};
const MascotTimeline kSeventh{kSeventhScenes, 18378, 18293};
const MascotTimeline kBeyondSeventh{kBeyondSeventhScenes, 24451, 18294};
}  // namespace

// Gives the timeline for a chapter number. Chapters 1, 3, 5, 8 and 10 have their own; every other
// number, including an unexpected one, falls through to the last timeline, so the caller always
// gets a valid reference. The objects live as long as the program.
const MascotTimeline& ChordsIntroMascotTimeline(int32_t chapter) {
  switch (chapter) {
    case 1: return kMajorMinor;
    case 3: return kQualities;
    case 5: return kInversions;
    case 8: return kAdding;
    case 10: return kSeventh;
    default: return kBeyondSeventh;
  }
}

// Supplies this lesson's picture sets and stops to the shared mascot code, so callers pass only
// what varies from scene to scene.
void DrawChordsIntroLessonMascot(int32_t pose, int32_t frame, int32_t clipLength, int32_t restMouth) {
  DrawNarratedMascot(Pictures(), kMascotStops, pose, frame, clipLength, restMouth);
}

// The first clip has no start argument, while the second and third have both a start and an end.
// With ten integers in a row, a swapped pair compiles without complaint, so check the order at
// each call.
void DrawChordsIntroLessonMascotThreeClips(int32_t pose, int32_t frame, int32_t end1, int32_t rest1, int32_t start2,
                                           int32_t end2, int32_t rest2, int32_t start3, int32_t end3, int32_t rest3) {
  DrawNarratedMascotThreeClips(Pictures(), kMascotStops, pose, frame, end1, rest1, start2, end2, rest2, start3, end3,
                               rest3);
}

// This wrapper and the five like it differ only in the timeline they pass on. The caller picks one
// by name, and the frame has to come from the same numbering as that table.
void DrawChordsIntroLessonAddingMascot(double x, double y, int32_t frame) {
  DrawMascotTimeline(Pictures(), kMascotStops, kAdding, x, y, frame);
}
void DrawChordsIntroLessonSeventhMascot(double x, double y, int32_t frame) {
  DrawMascotTimeline(Pictures(), kMascotStops, kSeventh, x, y, frame);
}
void DrawChordsIntroLessonBeyondSeventhMascot(double x, double y, int32_t frame) {
  DrawMascotTimeline(Pictures(), kMascotStops, kBeyondSeventh, x, y, frame);
}

void DrawChordsIntroLessonMajorMinorMascot(double x, double y, int32_t frame) {
  DrawMascotTimeline(Pictures(), kMascotStops, kMajorMinor, x, y, frame);
}
void DrawChordsIntroLessonQualitiesMascot(double x, double y, int32_t frame) {
  DrawMascotTimeline(Pictures(), kMascotStops, kQualities, x, y, frame);
}
void DrawChordsIntroLessonInversionsMascot(double x, double y, int32_t frame) {
  DrawMascotTimeline(Pictures(), kMascotStops, kInversions, x, y, frame);
}

// Note the argument order: height comes before width, whereas the size table and the rectangle
// call use width first. Kinds run from 1 to 5 and anything else draws nothing.
void DrawChordsIntroLessonSmallPicture(int32_t kind, int32_t x, int32_t y, int32_t height, int32_t width) {
  // The kind's picture in the Images27 load and its own size.
  static constexpr int32_t kTexture[6] = {0, 33, 1, 37, 34, 36};
  // Row 0 is a filler so that the kind can be used directly as the index, as in the texture table
  // above.
  static constexpr int32_t kSize[6][2] = {{0, 0}, {193, 59}, {415, 147}, {78, 75}, {217, 436}, {152, 207}};
  if (kind < 1 || kind > 5) return;
  glPushMatrix();
  glTranslated(x, y, 0);
  glColor4f(1, 1, 1, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  BindChordsIntroLessonTexture(L.Images27.Texture(kTexture[kind]));
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  // The caller's size counts only if both values are non-zero. With height 100 and width 0, kind 2
  // is still drawn at its own 415 by 147 and is not scaled in proportion.
  const bool given = width != 0 && height != 0;
  FillTexturedRect(0, 0, given ? width : kSize[kind][0], given ? height : kSize[kind][1], -7);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

// --- summary ------------------------------------------------------------------------------

void DrawChordSummaryPage(int32_t lines) {
  static constexpr const char* kLines[15] = {"- Common chords consist of thirds",
                                             "- chords with 3 notes are called triads",
                                             "- the stacking of the thirds determines",
                                             "  the quality of the chord:",
                                             "  e. g. minor, Major, diminished or augmented",
                                             "- chords with 4 or more notes",
                                             "  are called according to the interval",
                                             "  between the lowest and highest note",
                                             "  in root position",
                                             "- With inversion the note names",
                                             "  which determine the quality",
                                             "  stay the same",
                                             "  but the lowest note gets raised one",
                                             "  octave up",
                                             "  (2 octaves for intervals larger than an octave)"};
  glPushMatrix();
  glTranslated(685, 100, 0);
  glColor4f(1, 1, 1, 0.5f);
  FillRect(0, 0, 430, 320, -4);
  glColor4f(0, 0, 1, 0.5f);
  DrawTextAnywhere(TextFont, "Summary", 5, 300);
  for (int32_t k = 1; k <= 15 && k <= lines; ++k) DrawTextAnywhere(TextFont, kLines[k - 1], 5, 300 - 20 * k);
  glPopMatrix();
}

// --- tables, figures and markers ----------------------------------------------------------

namespace {
// The arguments are two opposite corners, not a corner and a size. Texturing is switched off here,
// and the grid and text helpers that follow rely on that.
void TableBox(double x1, double y1, double x2, double y2) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 0.5f);
  FillRect(x1, y1, x2, y2, -6);
}

// Draws horizontals at each y from x1 to x2 and verticals at each x from y1 to y2 in one batch. An
// empty first list gives verticals only, and the zeros passed for x1 and x2 are then never used;
// that is how columns of different heights are made.
void Lines(std::initializer_list<double> ys, double x1, double x2, std::initializer_list<double> xs, double y1,
           double y2) {
  glColor4f(0, 0, 1, 0.5f);
  glBegin(GL_LINES);
  for (double y : ys) {
    glVertex3d(x1, y, -5);
    glVertex3d(x2, y, -5);
  }
  for (double x : xs) {
    glVertex3d(x, y1, -5);
    glVertex3d(x, y2, -5);
  }
  glEnd();
}

// Heading and Row share a fixed left edge of 95, five units inside the tables' edge at 90. They
// differ only in colour, black for headings and blue for rows, and columns are lined up by spaces
// inside the strings.
void Heading(const char* text, double y) {
  glColor4f(0, 0, 0, 0.5f);
  DrawBitmapText(TextFont, text, 95, y);
}

void Row(const char* text, double y) {
  glColor4f(0, 0, 1, 0.5f);
  DrawBitmapText(TextFont, text, 95, y);
}

constexpr const char* kTriadHeading = "first third    second third   Name of chord";
constexpr const char* kTriadRows[4] = {"minor third    minor third    diminished triad",
                                       "minor third    Major third    minor triad",
                                       "Major third    minor third    Major triad",
                                       "Major third    Major third    augmented triad"};
// Same row order as the full texts, but without the chord name. The two arrays have to be kept in
// step, because the reveal table picks from either by the same index.
constexpr const char* kTriadThirds[4] = {"minor third    minor third", "minor third    Major third",
                                         "Major third    minor third", "Major third    Major third "};

// A single note head with its dot at a staff place; y = staff code + 300.
// The column at wobbleX (0 none) jitters as sounding notes do.
int32_t WobbleColumn = 0;
void NoteHead(int32_t x, int32_t staffCode, int32_t kind) {
  // Only the head is shifted; the dot below uses the plain position and so stays still while its
  // head shakes.
  const int32_t dx = x == WobbleColumn ? WobbleOffsetX : 0, dy = x == WobbleColumn ? WobbleOffsetY : 0;
  DrawNoteSprite(64, kind, 0, x + dx, staffCode + 300 + dy, 100);
  DrawVoiceDot(x, staffCode + 300, 0);
}

// The three columns of single heads of the inversions figure.
void InversionColumns(int32_t wobbleX = 0) {
  // Set on every call, including to 0, so a wobble from an earlier drawing never carries over into
  // a still figure.
  WobbleColumn = wobbleX;
  const int32_t e4 = SemitoneToStaffCode(31), g4 = SemitoneToStaffCode(34), c5 = SemitoneToStaffCode(39);
  const int32_t e5 = SemitoneToStaffCode(43), g5 = SemitoneToStaffCode(46);
  NoteHead(800, e4, 1);
  NoteHead(800, g4, 2);
  NoteHead(800, c5, 0);
  NoteHead(865, e5, 1);
  NoteHead(865, g4, 2);
  NoteHead(865, c5, 0);
  NoteHead(930, c5, 0);
  NoteHead(930, e5, 1);
  NoteHead(930, g5, 2);
}
}  // namespace

// Draws the small triad table, where a row shows only its two thirds until its flag is set and
// then the chord name as well. The array must hold four flags.
void DrawTriadQualityTableReveal(const bool rows[4]) {
  TableBox(90, 345, 550, 460);
  Lines({345, 368, 391, 414, 437, 460}, 90, 550, {90, 222, 350, 550}, 345, 460);
  Heading(kTriadHeading, 441);
  // Text sits 4 units above the lower line of its cell: 418 over 414 for the first row, down to
  // 349 over 345 for the last.
  for (int32_t r = 0; r < 4; ++r) Row(rows[r] ? kTriadRows[r] : kTriadThirds[r], 418 - 23 * r);
}

// The same four rows in cells 78 high instead of 23, which makes room for the picture that is
// added last. The text keeps its offset of 4, for example 383 over the line at 379.
void DrawTriadQualityTable() {
  TableBox(90, 145, 660, 480);
  Lines({145, 223, 301, 379, 457, 480}, 90, 660, {90, 222, 350, 550, 660}, 145, 480);
  Heading(kTriadHeading, 461);
  for (int32_t r = 0; r < 4; ++r) Row(kTriadRows[r], 383 - 78 * r);
  DrawChordsIntroLessonHalfPicture(1);
}

void DrawQualityQuizPage() {
  DrawChordsIntroLessonPicture(6);
  DrawChordsIntroLessonPicture(16);
  DrawChordsIntroLessonStaff(600, false);
  // Voices are stopped before the four chords are drawn. Their pitches all start at 27 and differ
  // by their thirds: 3+4 semitones is minor, 4+3 Major, 3+3 diminished and 4+4 augmented. The
  // final 0 stands in the place of a fourth pitch, which a triad lacks.
  StopAllVoices();
  DrawPitchesAtX(735, 0, 27, 30, 34, 0);
  DrawPitchesAtX(784, 0, 27, 31, 34, 0);
  DrawPitchesAtX(845, 0, 27, 30, 33, 0);
  DrawPitchesAtX(900, 0, 27, 31, 35, 0);
  DrawPointsToEarn();
  chords_intro_frame::DrawQuestionBox("Which of the four displayed", "C chords was played?", nullptr);
  DrawBitmapText(TextFont, "Play:", 76, 109);
  DrawChordsIntroLessonQualityButtons();
}

// Traces a bracket open to the left in one stroke. After reaching (769, 530) the path runs round a
// small triangle and back to that point, which forms an arrowhead pointing left. Offsets of 0 give
// the base position, between the note columns at 735 and 800.
void DrawGreenNoteMarker(int32_t dx, int32_t dy) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 1, 0, 1);
  glBegin(GL_LINE_STRIP);
  for (const auto& p : {std::pair{769, 460}, {789, 460}, {789, 530}, {769, 530}, {777, 522}, {777, 538}, {769, 530}})
    glVertex3d(p.first + dx, p.second + dy, -6);
  glEnd();
}

// A shorter bracket without an arrowhead, 30 units high where the green one has 70, but with the
// same x range so that both fit between the same columns.
void DrawRedNoteMarker(int32_t dx, int32_t dy) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 0, 0, 1);
  glBegin(GL_LINE_STRIP);
  for (const auto& p : {std::pair{769, 500}, {789, 500}, {789, 530}, {769, 530}})
    glVertex3d(p.first + dx, p.second + dy, -6);
  glEnd();
}

namespace {
// Common body of the plain and marked figures, which differ in the left picture. The root position
// at 735 is drawn as pitches, and the three further columns as single heads.
void InversionsFigure(int32_t picture) {
  DrawChordsIntroLessonSet28Picture(picture);
  DrawChordsIntroLessonPicture(20);
  DrawChordsIntroLessonStaff(600, false);
  DrawPitchesAtX(735, 0, 27, 31, 34, 0);
  InversionColumns();
}
}  // namespace

void DrawInversionsFigure() { InversionsFigure(23); }

void DrawInversionsFigureMarked() {
  InversionsFigure(24);
  // Columns are 65 apart, so offsets of 65 and 130 move the marker into the gaps after 800 and
  // after 865.
  DrawRedNoteMarker(65, 0);
  DrawRedNoteMarker(130, 0);
}

// Shows one stage of building the inversions: three string segments on the left and the full note
// figure on the right. Step 3 and steps outside 0 to 4 have no stage of their own and show only
// the right-hand picture.
void DrawInversionBuildStep(int32_t step) {
  // String heights of the three tones. Each used step drops the lowest height and adds a new one
  // on top, as an inversion does: 166, 287, 378 becomes 287, 378, 531. Index 3 is an unused
  // filler.
  static constexpr int32_t kLadder[5][3] = {{166, 287, 378}, {287, 378, 531}, {378, 531, 652}, {0, 0, 0},
                                            {531, 652, 743}};
  static constexpr int32_t kPicture[5] = {1, 4, 19, 0, 22};
  static constexpr int32_t kColumn[5] = {735, 800, 865, 0, 930};
  // The range test comes first, because && stops there and the table is then not read with a bad
  // index.
  if (step >= 0 && step <= 4 && kPicture[step] != 0) DrawChordsIntroLessonSet28Picture(kPicture[step]);
  DrawChordsIntroLessonPicture(20);
  if (step < 0 || step > 4 || step == 3) return;
  const bool sounding = ChordPlaybackCountdown != 0;
  for (int32_t h : kLadder[step])
    DrawChordsIntroLessonStringSegment(243, h, !sounding, sounding ? L.Frame.value % 3 : 0);
  DrawChordsIntroLessonStaff(600, false);
  // The columns of the figure; the step's own column wobbles while it sounds.
  if (sounding) StepWobble(WobbleCounter);
  // Step 0 is the chord at 735, which is drawn as pitches and not as single heads, so its shaking
  // is asked for through the voice marks. These have to be set before the draw call and cleared
  // right after it, or they would still be set for later drawings.
  if (sounding && step == 0) MarkAllVoicesSounding();
  DrawPitchesAtX(735, 0, 27, 31, 34, 0);
  ClearVoicesSounding();
  // For step 0 this passes 735, which matches none of the three columns, so only the pitch-drawn
  // chord moves.
  InversionColumns(sounding ? kColumn[step] : 0);
}

void DrawInversionMatrixFrame() {
  TableBox(90, 197, 620, 312);
  Lines({197, 220, 243, 266, 289, 312}, 90, 620, {90, 620}, 197, 312);
  Lines({}, 0, 0, {202}, 197, 312);
  // These two columns end at 289, below the heading row, so the word Inversion stands over all
  // three inversion columns.
  Lines({}, 0, 0, {340, 480}, 197, 289);
  Heading("Quality      Inversion", 293);
  Heading("minor", 270);
  Heading("Major", 247);
  Heading("diminished", 224);
  Heading("augmented", 201);
}

// --- button groups ------------------------------------------------------------------------

void DrawChordsIntroLessonPageButtons() {
  DrawButton(L.PreviousPage);
  DrawButton(L.NextPage);
  DrawButton(L.Quit);
}

void DrawChordsIntroLessonCountButtons() {
  for (ButtonRecord& b : L.Counts) DrawButton(b);
}

// The play buttons and the answer buttons are separate arrays but are drawn together, since a
// question needs both. The loops use references, so each button record is drawn in place and not
// copied.
void DrawChordsIntroLessonQualityButtons() {
  for (ButtonRecord& b : L.QualityPlay) DrawButton(b);
  for (ButtonRecord& b : L.QualityAnswers) DrawButton(b);
}

void DrawChordsIntroLessonInversionMatrix() {
  for (ButtonRecord& b : L.Matrix) DrawButton(b);
  DrawButton(L.RootList);
}

void DrawChordsIntroLessonInversionButtons() {
  for (ButtonRecord& b : L.InversionPlay) DrawButton(b);
  for (ButtonRecord& b : L.InversionAnswers) DrawButton(b);
}

void DrawChordsIntroLessonSeventhCountButtons() {
  for (ButtonRecord& b : L.SeventhCounts) DrawButton(b);
}

void DrawChordsIntroLessonNoteButtons() {
  // The colour is set here because the label would otherwise take whatever colour was used last.
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Play:", 76, 137);
  for (ButtonRecord& b : L.NotePlay) DrawButton(b);
  for (ButtonRecord& b : L.NoteAnswers) DrawButton(b);
}

// --- seventh chords, stacked thirds, harmonic seventh -------------------------------------

const char* const kSeventhChordRows[9] = {
    "minor third    minor third    minor third   diminished seventh     Diminished 7th",
    "minor third    minor third    Major third   minor seventh          half diminished 7th",
    "minor third    Major third    minor third   minor seventh          minor 7th",
    "minor third    Major third    Major third   Major seventh          minor Major 7th",
    "Major third    minor third    minor third   minor seventh          dominant 7th",
    "Major third    minor third    Major third   Major seventh          Major 7th",
    "Major third    Major third    minor third   Major seventh          augmented Major 7th",
    "Major third    Major third    Major third   augmented seventh      triad with doubling",
    "Major third    Major third                  minor seventh          augmented 7th"};
const char* const kSeventhChordThirds[8] = {
    "minor third    minor third    minor third", "minor third    minor third    Major third",
    "minor third    Major third    minor third", "minor third    Major third    Major third ",
    "Major third    minor third    minor third", "Major third    minor third    Major third",
    "Major third    Major third    minor third", "Major third    Major third    Major third "};

// Rows count from 1. A null result means that there is no such row, or that the short form of row
// 9 was asked for, which has no text because that chord is not made of three thirds. Callers using
// a variable row have to check for null.
const char* SeventhChordRowText(int32_t row, bool full) {
  if (row < 1 || row > 9 || (!full && row == 9)) return nullptr;
  return full ? kSeventhChordRows[row - 1] : kSeventhChordThirds[row - 1];
}

const char* const kHarmonicSeventhRows[4] = {
    "Bb4    10             466.16 Hz     9:5           470.93 Hz       7:4           457.85 Hz",
    "G4      7             392.00 Hz     3:2           392.45 Hz       3:2           392.45 Hz",
    "E4      4             329.63 Hz     5:4           327.04 Hz       5:4           327.04 Hz",
    "C4      0             261.63 Hz     1:1           261.63 Hz       1:1           261.63 Hz"};

namespace {
// Two lines of heading with columns lined up by spaces, so an edit to one string needs the other
// and the row texts checked as well.
constexpr const char* kSeventhHeadings[2] = {
    "                                            Distance fundamental",
    "first third    second third   third third   to highest note        Name of chord"};

// The graphic table is wider than the text tables, so it gets one more line at 1020 as its right
// edge.
void SeventhColumnLines(double y1, double y2, bool graphic) {
  Lines({}, 0, 0, {90, 222, 350, 480, 680, 910}, y1, y2);
  if (graphic) Lines({}, 0, 0, {1020}, y1, y2);
}

// The extra row: the augmented seventh chord with its major second over the gap.
void ExtraSeventhRow(double y) {
  // Row 9 leaves its third column blank. The second text begins at the same x with 30 spaces, the
  // place where the third column starts in the other rows, so the orange words fall into the gap.
  Row(kSeventhChordRows[8], y);
  SetTextColour(kTextOrange, 0.5f);
  DrawBitmapText(TextFont, "                              Major second", 95, y);
}

// Draws horizontal lines at a regular step but leaves one out, so that two heading lines can share
// one cell. The half unit added to the upper limit keeps a rounding error from losing the last
// line.
void EveryRow(double from, double to, double step, double except, double x2) {
  glColor4f(0, 0, 1, 0.5f);
  glBegin(GL_LINES);
  for (double y = from; y <= to + 0.5; y += step) {
    // The exact comparison works because the tables pass whole numbers, which a double holds
    // exactly: 200 plus nine steps of 23 is 407.
    if (y == except) continue;
    glVertex3d(90, y, -5);
    glVertex3d(x2, y, -5);
  }
  glEnd();
}
}  // namespace

void DrawSeventhChordTableReveal(const bool rows[8]) {
  TableBox(90, 200, 910, 430);
  EveryRow(200, 430, 23, 407, 910);
  SeventhColumnLines(200, 430, false);
  Heading(kSeventhHeadings[0], 411);
  Heading(kSeventhHeadings[1], 388);
  // The loop counts from 0 while the row function counts from 1. Rows 1 to 8 have both a short and
  // a full text, so no null reaches the text drawing here.
  for (int32_t r = 0; r < 8; ++r) Row(SeventhChordRowText(r + 1, rows[r]), 365 - 23 * r);
}

void DrawSeventhChordTable() {
  TableBox(90, 177, 910, 430);
  // The box reaches one step lower than in the reveal table, from 200 to 177, to make room for the
  // ninth row at 181.
  EveryRow(177, 430, 23, 407, 910);
  SeventhColumnLines(177, 430, false);
  Heading(kSeventhHeadings[0], 411);
  Heading(kSeventhHeadings[1], 388);
  for (int32_t r = 0; r < 8; ++r) Row(kSeventhChordRows[r], 365 - 23 * r);
  ExtraSeventhRow(181);
}

void DrawSeventhChordGraphicTable() {
  TableBox(90, 100, 1020, 810);
  EveryRow(100, 810, 78, 802, 1020);
  SeventhColumnLines(100, 810, true);
  Heading(kSeventhHeadings[0], 806);
  Heading(kSeventhHeadings[1], 728);
  // Stops after seven rows: the eighth, the triad with doubling, is left out and the extra row
  // takes the lowest cell. The last of the seven lands at 650 - 468 = 182, and the extra one 78
  // lower at 104.
  for (int32_t r = 0; r < 7; ++r) Row(kSeventhChordRows[r], 650 - 78 * r);
  ExtraSeventhRow(104);
  DrawChordsIntroLessonHalfPicture(2);
}

void DrawStackedThirdsTable() {
  static constexpr const char* kHeadings[3] = {
      "                               typical interval     No of         No of third ",
      "No of    No of                 from lowest note     inversions    combinations",
      "thirds   notes   chord name    to highest note      possible      possible    "};
  // The rows follow a pattern to keep when editing: notes are one more than thirds, and the
  // combinations double with each added third because each can be minor or Major, so 3 thirds give
  // 2 x 2 x 2 = 8.
  static constexpr const char* kRows[9] = {
      " 0         1     single note   ---                  0              0  (no third)",
      " 1         2     Interval      third                1              2  (minor/Major)",
      " 2         3     triad         fifth                2              4",
      " 3         4     seventh       seventh              3              8",
      " 4         5     ninth         ninth                4              16",
      " 5         6     eleventh      eleventh             5              32",
      " 6         7     thirteenth    thirteenth           6              64",
      " 7         8     fifteenth     fifteenth            7              128",
      " 8         9     -----         2 octaves            -              ---"};
  TableBox(90, 197, 850, 473);
  glColor4f(0, 0, 1, 0.5f);
  glBegin(GL_LINES);
  for (int32_t y = 197; y <= 473; y += 23) {
    // Two grid lines are skipped because the heading fills three text lines, at 454, 431 and 408.
    // The line at 404 then separates it from the rows.
    if (y == 427 || y == 450) continue;
    glVertex3d(90, y, -5);
    glVertex3d(850, y, -5);
  }
  glEnd();
  Lines({}, 0, 0, {90, 155, 230, 365, 540, 665, 850}, 197, 473);
  for (int32_t k = 0; k < 3; ++k) Heading(kHeadings[k], 454 - 23 * k);
  for (int32_t k = 0; k < 9; ++k) Row(kRows[k], 385 - 23 * k);
}

void DrawHarmonicSeventhTable() {
  TableBox(90, 197, 920, 358);
  // No line is drawn at 312, since the second and third headings belong together. The columns
  // below end at different heights to match: 385 runs up to 335, the finer ones only to 312.
  Lines({197, 220, 243, 266, 289, 335, 358}, 90, 920, {90, 135, 635, 920}, 197, 358);
  Lines({}, 0, 0, {385}, 197, 335);
  Lines({}, 0, 0, {290, 540, 805}, 197, 312);
  Heading("     dominant seventh (approximated harmonic seventh)        Harmonic seventh  ", 339);
  Heading("     Semitones (Eq. Tempered)    Just intonation (Reference) Just intonation  ", 316);
  Heading("Note from fundamental frequency  chromatic ratios frequency  harmonics series   frequency", 293);
  for (int32_t k = 0; k < 4; ++k) Row(kHarmonicSeventhRows[k], 270 - 23 * k);
  glColor4f(0, 0, 0, 0.5f);
  // This digit lies well above the table, whose top is at 358, and labels something else on the
  // page.
  DrawBitmapText(TextFont, "7", 675, 545);
}

void DrawHarmonicSeventhTextPage() {
  static constexpr const char* kProse[8] = {
      "Tuning systems other than equal temperament allow further seventh chords.",
      "Just intonation has the harmonic seventh: the ratio 7:4, a little below the",
      "minor seventh of the piano (about 969 cents instead of 1000).",
      "It is sometimes called the blue note.",
      "Singers, guitarists who bend their strings, and players of instruments that",
      "are not bound to equal temperament (violin, trombone) use it. Barbershop",
      "quartets tune their dominant sevenths to it, as in \"Sweet Adeline\", and",
      "it colours the sevenths of many blues songs."};
  TableBox(90, 174, 920, 427);
  glColor4f(0, 0, 1, 0.5f);
  OutlineRect(90, 174, 920, 427, -5);
  glColor4f(0, 0, 0, 0.5f);
  // Eight lines run from 408 down to 247. The place at 224 stays empty and sets the text apart
  // from the two source lines at 201 and 178.
  for (int32_t k = 0; k < 8; ++k) DrawBitmapText(TextFont, kProse[k], 95, 408 - 23 * k);
  DrawBitmapText(TextFont, "Source: Wikipedia, article \"Harmonic seventh\"", 95, 201);
  DrawBitmapText(TextFont, "see also: W. Piston, Harmony, the chapter on the dominant seventh chord", 95, 178);
}

// Each column takes the previous chord's lowest pitch and raises it by 12 semitones: 27 31 34 38
// becomes 31 34 38 39, where 39 is 27 + 12. After four such moves the last column is the first
// chord again, an octave higher.
void DrawMajorSeventhInversionsFigure() {
  DrawChordsIntroLessonPicture(21);
  DrawChordsIntroLessonStaff(600, false);
  DrawPitchesAtX(735, 0, 27, 31, 34, 38);
  DrawPitchesAtX(800, 0, 31, 34, 38, 39);
  DrawPitchesAtX(865, 0, 34, 38, 39, 43);
  DrawPitchesAtX(930, 0, 38, 39, 43, 46);
  DrawPitchesAtX(995, 0, 39, 43, 46, 50);
}

void DrawInversionQuizPage() {
  DrawChordsIntroLessonPicture(6);
  DrawChordsIntroLessonPicture(19);
  DrawChordsIntroLessonStaff(600, false);
  StopAllVoices();
  // Marks on the voices are cleared before the chords are drawn, because the same draw call is
  // used in the build step with marks set to make a chord shake.
  ClearVoicesSounding();
  DrawPitchesAtX(735, 0, 27, 31, 34, 0);
  DrawPitchesAtX(800, 0, 31, 34, 39, 0);
  DrawPitchesAtX(865, 0, 34, 39, 43, 0);
  DrawPointsToEarn();
  chords_intro_frame::DrawQuestionBox("Which of the three displayed", "C Major chords was played?", nullptr);
  DrawBitmapText(TextFont, "Play:", 76, 109);
  DrawChordsIntroLessonInversionButtons();
}

namespace {
// One colour per chord tone, in the order used by the interval panel: black, green, light blue and
// violet. Any other kind leaves the current colour as it was, so a bracket part then takes the
// colour of the part before it.
void BracketColour(int32_t kind) {
  switch (kind) {
    case 0: glColor4f(0, 0, 0, 1); break;
    case 1: glColor4f(0, 1, 0, 1); break;
    case 2: glColor4f(0.6f, 0.8f, 1.0f, 1); break;
    case 3: glColor4f(0.8f, 0, 0.8f, 1); break;
    default: break;
  }
}
}  // namespace

// Draws a bracket open to the left, with a tick at each end and a vertical of span units. Each
// part has its own colour, so the ticks can show which two tones are joined and the vertical can
// carry a third colour.
void DrawIntervalBracket(int32_t first, int32_t middle, int32_t last, int32_t x, int32_t staffCode, int32_t span) {
  glDisable(GL_TEXTURE_2D);
  // Offset by 280 where the single note heads use 300, so the bracket's lower tick lies 20 units
  // below the y given to a head with the same staff code.
  const int32_t y = staffCode + 280;
  BracketColour(first);
  glBegin(GL_LINES);
  glVertex3d(x, y, -5);
  glVertex3d(x + 20, y, -5);
  glEnd();
  BracketColour(middle);
  glBegin(GL_LINES);
  glVertex3d(x + 20, y, -5);
  glVertex3d(x + 20, y + span, -5);
  glEnd();
  BracketColour(last);
  glBegin(GL_LINES);
  glVertex3d(x + 20, y + span, -5);
  glVertex3d(x, y + span, -5);
  glEnd();
}

// Shows the intervals inside a seventh chord. The top row has the three steps between neighbouring
// tones, the middle row the fifth and the step above it, and the bottom row the whole seventh. For
// 4+3+4 semitones that is a perfect 5th of 7 and a Major 7th of 11.
void DrawSeventhIntervalPanel() {
  struct Lines3 {
    const char* a;
    const char* b;
    const char* c;
  };
  static constexpr Lines3 kPanel[8] = {
      {"  Major 3rd         minor 3rd      Major 3rd", "  Perfect 5th                      Major 3rd",
       "  Major 7th                                "},
      {"  minor 3rd         Major 3rd      minor 3rd", "  Perfect 5th                      minor 3rd",
       "  minor 7th                                "},
      {"  Major 3rd         Major 3rd      Major 2nd", "  augmented 5th                    Major 2nd",
       "  minor 7th                                "},
      {"  minor 3rd         minor 3rd      minor 3rd", "  diminished 5th                   minor 3rd",
       "  diminished 7th                            "},
      {"  Major 3rd         minor 3rd      minor 3rd", "  Perfect 5th                      minor 3rd",
       "  minor 7th                                "},
      {"  minor 3rd         minor 3rd      Major 3rd", "  diminished 5th                   Major 3rd",
       "  minor 7th                                "},
      {"  minor 3rd         Major 3rd      Major 3rd", "  Perfect 5th                      Major 3rd",
       "  Major 7th                                "},
      {"  Major 3rd         Major 3rd      minor 3rd", "  augmented 5th                    minor 3rd",
       "  Major 7th                                "}};
  TableBox(90, 197, 555, 266);
  // The grid: rows joining the tone columns, each column outlined.
  Lines({197, 266}, 90, 555, {90, 105, 540, 555}, 197, 266);
  // The second tone's column reaches down only to 243 and the third's to 220, because the lower
  // rows measure past those tones. The coloured bars end at matching heights, 246 and 223.
  Lines({243}, 90, 555, {255, 270}, 243, 266);
  Lines({220}, 90, 555, {385, 400}, 220, 266);
  // The same four colours as the interval brackets, at half opacity; a change in one place needs
  // the same change in the other.
  const float bars[4][4] = {{0, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0.6f, 0.8f, 1.0f, 0.5f}, {0.8f, 0, 0.8f, 0.5f}};
  const int32_t bar[4][3] = {{93, 200, 263}, {258, 246, 263}, {388, 223, 263}, {543, 200, 263}};
  for (int32_t k = 0; k < 4; ++k) {
    glColor4f(bars[k][0], bars[k][1], bars[k][2], bars[k][3]);
    FillRect(bar[k][0], bar[k][1], bar[k][0] + 9, bar[k][2], -5);
  }
  static constexpr int32_t kHeads[4] = {81, 246, 376, 531};
  // Each head is placed 12 units left of its bar, and the index serves as the kind, so the heads
  // run in the same tone order as the bars.
  for (int32_t k = 0; k < 4; ++k) DrawNoteSprite(64, k, 0, kHeads[k], 297, 100);
  const int32_t q = L.MissingNoteQuality;
  // Qualities 2 to 9 map to panel entries 0 to 7. For any other value the grid, bars and heads
  // have already been drawn and only the interval names are left out.
  if (q < 2 || q > 9) return;
  glColor4f(0, 0, 0, 1);
  DrawBitmapText(TextFont, kPanel[q - 2].a, 95, 247);
  DrawBitmapText(TextFont, kPanel[q - 2].b, 95, 224);
  DrawBitmapText(TextFont, kPanel[q - 2].c, 95, 201);
}
