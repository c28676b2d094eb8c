/*
 * Draws the introduction lesson's pictures, strings, text pages and mascot with fixed-function
 * OpenGL at fixed scene coordinates. The picture functions turn a scene number into a set and a
 * picture, fetch the texture through IntroImage and hand it to Picture or Sprite, so the sets
 * concerned have to be loaded first. The page functions take a running count and show what has
 * been reached so far. Textures bound here go through BindIntroLessonTexture, which stops the
 * program on texture 0. OpenGL state and LiveVoices are shared with other drawing code, and
 * several functions leave them changed.
 */
#include "lessons/intro/intro_scenes.h"

#include <GL/gl.h>

#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/intro/intro_image_sets.h"
#include "lessons/intro/intro_rules.h"
#include "lessons/narrated/narrated_film.h"
#include "media/image_sets.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/arrows.h"
#include "music/pitch.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/stop.h"

// Index: binding and quads; pictures; sprites; strings; lines and marks;
// labels; composite scenes; voices; text boxes and pages; bubbles; mascot.

namespace {
// --- binding and quads ----------------------------------------------------------------

void TexQuad(double x, double y, double w, double h, double z) { FillTexturedRect(x, y, x + w, y + h, z); }

// A full picture at an origin, blended (the picture routines' frame).
void Picture(IntroPictureChoice c, double x, double y, double w, double h, double z = -8) {
  // The origin goes into the matrix and the quad starts at (0, 0), so the push and pop must stay
  // paired or later drawing would shift. Blending and texturing are off again on return, but face
  // culling stays on.
  glPushMatrix();
  glTranslated(x, y, 0);
  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // A choice of set 0 binds nothing, so the quad takes whichever texture was bound last. Picture
  // numbers outside their tables come here as an empty choice.
  if (c.set != 0) BindIntroLessonTexture(GL_TEXTURE_2D, IntroImage(c.set, c.index));
  TexQuad(0, 0, w, h, z);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

// A sprite: colour (1, 1, 1, 0.4), alpha-tested, no blending.
void Sprite(uint32_t texture, double x, double y, double w, double h, double z) {
  // Texturing is turned off at the end, while the alpha test and face culling stay on for whatever
  // is drawn next.
  glColor4f(1, 1, 1, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  BindIntroLessonTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  TexQuad(x, y, w, h, z);
  glDisable(GL_TEXTURE_2D);
}

void Colour(float r, float g, float b, float a) { glColor4f(r, g, b, a); }

// Colour and line width are taken from the current state, so callers set both first; all points
// share one depth.
void LineStrip(std::initializer_list<std::pair<double, double>> points, double z) {
  glBegin(GL_LINE_STRIP);
  for (const auto& p : points) glVertex3d(p.first, p.second, z);
  glEnd();
}
}  // namespace

void BindIntroLessonTexture(uint32_t target, uint32_t texture) {
  // Texture 0 is OpenGL's default texture and not a picture, so a picture without a texture name
  // ends the program here with its own stop number.
  if (texture == 0) StopProgram(0, kStopIntroTexture);
  glBindTexture(target, texture);
}

// --- pictures -------------------------------------------------------------------------

IntroPictureChoice IntroRevealPictureOf(bool f1, bool f2, bool f3) {
  // With nothing found the sum below would be 0, which is no picture, as pictures count from 1;
  // that case has a set of its own. Otherwise the flags form the binary digits of 1 to 7: the
  // first and third found give 4 + 1 = 5.
  if (!f1 && !f2 && !f3) return {18, 1};
  return {19, 4 * f1 + 2 * f2 + f3};
}

// Set 12 is shared between three functions. This one uses its pictures 1 and 2, 6 to 34 and 42 to
// 45; the string introduction has 3 to 5, and the string parts have 35 to 41 and 46 to 52. That is
// why the offset changes at each range: 2 gives picture 6, 30 gives 34, and 68 gives 42. The
// numbers between the ranges, such as 61 or 76, have no picture.
IntroPictureChoice IntroStringPictureOf(int32_t n) {
  if (n == 0 || n == 1) return {12, n + 1};
  if (n >= 2 && n <= 30) return {12, n + 4};
  if (n == 31) return {13, 1};
  if (n >= 32 && n <= 60) return {15, n - 31};
  if (n >= 68 && n <= 71) return {12, n - 26};
  if (n == 75) return {35, 1};
  if (n >= 90 && n <= 95) return {35, n - 88};
  return {};
}

// Set 16 is filled in two runs, 8 to 14 giving pictures 1 to 7 and 23 to 36 giving 8 to 21. Number
// 22 shows the same picture as number 90 of IntroStringPictureOf.
IntroPictureChoice IntroStringPartsPictureOf(int32_t n) {
  if (n >= 1 && n <= 7) return {12, n + 34};
  if (n >= 8 && n <= 14) return {16, n - 7};
  if (n >= 15 && n <= 21) return {12, n + 31};
  if (n == 22) return {35, 2};
  if (n >= 23 && n <= 36) return {16, n - 15};
  return {};
}

// Sheets and ladders share set 24. Sheets have its pictures 2 to 13, 56 and 58 to 71, so 26 gives
// 2, 37 gives 13, 39 gives 58 and 52 gives 71. Sheet 25 is the plain ladder of set 23, which
// DrawIntroLessonSlidingLadder moves about.
IntroPictureChoice IntroSheetPictureOf(int32_t n) {
  if (n >= 1 && n <= 24) return {22, n};
  if (n == 25) return {23, 1};
  if (n >= 26 && n <= 37) return {24, n - 24};
  if (n == 38) return {24, 56};
  if (n >= 39 && n <= 52) return {24, n + 19};
  return {};
}

// Takes the pictures of set 24 that the sheets leave: 1, 14 to 55, 57, 72 and 73. Picture 58 is
// used by both, as ladder 45 and as sheet 39. An offset changed here or in IntroSheetPictureOf
// shows the other one's pictures.
IntroPictureChoice IntroLadderPictureOf(int32_t n) {
  if (n == 0) return {23, 1};
  if (n == 1) return {24, 1};
  if (n >= 2 && n <= 43) return {24, n + 12};
  if (n == 44) return {24, 57};
  if (n == 45) return {24, 58};
  if (n == 46) return {24, 72};
  if (n == 47) return {24, 73};
  return {};
}

// The ladder rises 4 pixels per step from 0 at a = 1 to 52 at a = 14, and from 15 on it stays at
// 59.
int32_t IntroLadderPictureY(int32_t a) { return a < 15 ? 4 * a - 4 : 59; }

void DrawIntroLessonRatioRevealPicture(bool f1, bool f2, bool f3) {
  Picture(IntroRevealPictureOf(f1, f2, f3), 0, 114, 1024, 1024);
}
void DrawIntroLessonRatioMathPicture(int32_t n) {
  Picture(n >= 1 && n <= 10 ? IntroPictureChoice{30, n} : IntroPictureChoice{}, 0, 114, 1024, 1024);
}
void DrawIntroLessonGuitarPicture(int32_t n) {
  Picture(n >= 1 && n <= 11 ? IntroPictureChoice{21, n} : IntroPictureChoice{}, 0, 114, 1024, 1024);
}
void DrawIntroLessonSheetPicture(int32_t n) { Picture(IntroSheetPictureOf(n), -140, -4, 1024, 1024); }
void DrawIntroLessonHearingPicture(int32_t n) {
  Picture(n >= 1 && n <= 9 ? IntroPictureChoice{25, n} : IntroPictureChoice{}, -140, 56, 1024, 1024);
}
// Step 0 lies exactly on the sheet pictures' origin at x = -140, and step 15 reaches 36 * 15 - 140
// = 400, where the ladder pictures stand, so the slide can join on to either without a jump
// sideways.
void DrawIntroLessonSlidingLadder(int32_t step) { Picture({23, 1}, 36 * step - 140, -4, 1024, 1024); }
// The two numbers are independent: a sets the height and n the picture.
void DrawIntroLessonLadderPicture(int32_t a, int32_t n) {
  Picture(IntroLadderPictureOf(n), 400, IntroLadderPictureY(a), 1024, 1024);
}
void DrawIntroLessonIntervalLadderPicture(int32_t n) {
  // Pictures 20 to 33 belong to the right-hand ladder and take its x; the others stand at the
  // sheets' origin.
  const bool right = n >= 20 && n <= 33;
  Picture(n >= 1 && n <= 53 ? IntroPictureChoice{26, n} : IntroPictureChoice{}, right ? 400 : -140, -4, 1024, 1024);
}
void DrawIntroLessonStringIntroPicture(int32_t n) {
  Picture(n >= 1 && n <= 3 ? IntroPictureChoice{12, n + 2} : IntroPictureChoice{}, 250, 220, 512, 512);
}
void DrawIntroLessonStringPicture(int32_t n) { Picture(IntroStringPictureOf(n), 250, 220, 512, 512); }
void DrawIntroLessonStringPartsPicture(int32_t n) { Picture(IntroStringPartsPictureOf(n), 550, 220, 512, 512); }
// In from the left edge, so that the string on its right and the names of its
// lengths fit the picture.
void DrawIntroLessonQuizPicture() { Picture({17, 1}, 56, 140, 1024, 512); }

void DrawIntroLessonRatioSliderPicture(int32_t n, int32_t x, int32_t y) {
  const IntroPictureChoice c = n >= 1 && n <= 9 ? IntroPictureChoice{20, n} : IntroPictureChoice{};
  // Pictures from 8 on are drawn at full size, exactly at (x, y). The lower ones follow the knob.
  if (n >= 8) {
    Picture(c, x, y, 512, 512, -6);
    return;
  }
  // The string squeezed to the slider's height.
  const double t = (y - 158) / 325.0;
  // With y from IntroRatioMarkerY, t is the slider height over 325, so 1 - t is the same remaining
  // length that IntroRatioSliderHz divides by. At y = 158 the picture keeps its 512 pixels and
  // starts at 162; at y = 288, t is 0.4, it starts at 308 and is 307.2 high. The part that grows
  // with t moves the start up further as the picture shrinks.
  Picture(c, x, y + 40 * t + 4, 512, 512 * (1 - t), -6);
}

// --- sprites --------------------------------------------------------------------------

void DrawIntroLessonBirds(int32_t x, int32_t y, int32_t frame) {
  // Each picture stays for two frames: 0 and 1 show the first, 2 and 3 the second, and frame 4
  // begins again.
  Sprite(IntroImage(11, (frame % 4) < 2 ? 1 : 2), x, y, 125, 113, -6);
}
void DrawIntroLessonSidePicture(int32_t x, int32_t y) { Sprite(IntroImage(27, 32), x, y, 152, 207, -7); }
void DrawIntroLessonTallPicture(int32_t choice, int32_t x, int32_t y) {
  // Each choice has a size of its own; a number outside 1 to 4 draws nothing.
  switch (choice) {
    case 1: Sprite(IntroImage(27, 35), x, y, 193, 59, -7); break;
    case 2: Sprite(IntroImage(27, 1), x, y, 415, 147, -7); break;
    case 3: Sprite(IntroImage(27, 37), x, y, 78, 75, -7); break;
    case 4: Sprite(IntroImage(27, 34), x, y, 217, 436, -7); break;
    default: break;
  }
}

// --- strings --------------------------------------------------------------------------

namespace {
// Draws the string straight for shape 0, bowed up for 1 and down for 2; another shape draws
// nothing.
void Segment(int32_t x, int32_t y, bool red, int32_t shape, int32_t length, double z) {
  if (red)
    Colour(1, 0, 0, 0.4f);
  else
    Colour(0, 1, 0, 0.4f);
  glLineWidth(4);
  const int32_t bow = shape == 1 ? 1 : -1;
  if (shape == 0) {
    LineStrip({{x, y}, {x + length, y}}, z);
  } else if (shape == 1 || shape == 2) {
    // The bow is 3 pixels high and reached over the last 10 pixels at either end, so the length
    // has to be more than 20 for the points to stay in order. From x = 100 with length 56 they lie
    // at 100, 104, 110, 146, 152 and 156.
    LineStrip({{x, y},
               {x + 4, y + 2 * bow},
               {x + 10, y + 3 * bow},
               {x + length - 10, y + 3 * bow},
               {x + length - 4, y + 2 * bow},
               {x + length, y}},
              z);
  }
  // The width is shared state, so it goes back to 1, or later lines would come out thick.
  glLineWidth(1);
}
}  // namespace

void DrawStringSegment(int32_t x, int32_t y, bool red, int32_t shape) { Segment(x, y, red, shape, 56, -7); }
void DrawIntroLessonLongStringSegment(int32_t x, int32_t y, bool red, int32_t shape) {
  Segment(x, y, red, shape, 81, -6);
}
void DrawStringSegmentWithArrow(int32_t x, int32_t y, bool red, int32_t shape, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, int32_t width) {
  DrawStringSegment(x, y, red, shape);
  DrawLargeArrow(1, x1, y1, x2, y2, width);
}

// --- lines and marks ------------------------------------------------------------------

void DrawIntroLessonHintBarLine() {
  Colour(1, 0, 1, 0.4f);
  DrawLine(1, 101, 1100, 101, -11);
}

void DrawIntroLessonStaffLines(bool withLedger) {
  Colour(0, 0, 0, 0.4f);
  glBegin(GL_LINES);
  // Five staff lines, 20 pixels apart. The ledger dashes at 460 lie one such gap below the lowest
  // and go into the same batch of line pairs.
  for (int32_t y = 480; y <= 560; y += 20) {
    glVertex3d(600, y, -11);
    glVertex3d(1100, y, -12);
  }
  if (withLedger)
    for (int32_t x : {600, 650, 700}) {
      glVertex3d(x, 460, -12);
      glVertex3d(x + 30, 460, -12);
    }
  glEnd();
  // The clef is skipped while its texture is missing, because Sprite would otherwise stop the
  // program on texture 0.
  if (TrebleClefTexture != 0) Sprite(TrebleClefTexture, 620, 445, 90, 150.6977, -11);
}

void DrawIntroLessonStepMark(int32_t k, bool half) {
  if (half)
    SetTextColour(kTextRed, 1);
  else
    Colour(0, 0, 1, 1);
  // A bracket open to the left: 30 pixels along, 10 up, 10 back. Mark 1 runs from (771, 460) to
  // (801, 460), and each further mark lies 32 pixels to the right, the spacing of the scale's
  // notes and step numbers, and 10 higher.
  LineStrip({{32 * k + 739, 10 * k + 450},
             {32 * k + 769, 10 * k + 450},
             {32 * k + 769, 10 * k + 460},
             {32 * k + 759, 10 * k + 460}},
            -6);
  DrawBitmapText(TextFont, half ? "H" : "W", 32 * k + 751, 10 * k + 435);
}

void DrawIntroLessonMajorScaleSteps(int32_t n) {
  // Steps 3 and 7 are the half steps of a major scale: whole, whole, half, whole, whole, whole,
  // half. A larger n still ends with the seventh.
  for (int32_t k = 1; k <= n && k <= 7; ++k) DrawIntroLessonStepMark(k, k == 3 || k == 7);
}

// Grows by 30 pixels per unit from 600 and is held at 1023: length 14 gives 1020, and from 15 on
// the end stays at 1023.
int32_t IntroStippledMarkEnd(int32_t length) { return 30 * length >= 423 ? 1023 : 600 + 30 * length; }

void DrawIntroLessonStippledMark(int32_t k, int32_t length) {
  glEnable(GL_LINE_STIPPLE);
  // This pattern lights one pixel in eight, which makes a dotted line. The stipple has to be
  // turned off afterwards, or the lines drawn later would be dotted too.
  glLineStipple(1, 0x0101);
  Colour(0, 0.1f, 0.1f, 1);
  glBegin(GL_LINES);
  glVertex3d(600, 20 * k + 330, -11);
  glVertex3d(IntroStippledMarkEnd(length), 20 * k + 330, -8);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
}

void DrawIntroLessonFretMarks() {
  Colour(1, 0.6f, 0, 0.4f);
  glLineWidth(2);
  glBegin(GL_LINES);
  for (int32_t y : {235, 268}) {
    glVertex3d(686, y, -6);
    glVertex3d(710, y, -6);
  }
  for (int32_t y : {310, 334, 356}) {
    glVertex3d(686, y, -6);
    glVertex3d(711, y, -6);
  }
  glEnd();
  glLineWidth(1);
}

void DrawIntroLessonOctaveMark(int32_t count) {
  SetTextColour(kTextGreen);
  glLineWidth(3);
  LineStrip({{100, 560}, {100, 580}}, -6);
  LineStrip({{100, 570}, {462, 570}}, -6);
  LineStrip({{462, 560}, {462, 580}}, -6);
  DrawBitmapText(TextFont, "Octave", 245, 580);
  // One octave is 362 pixels wide, and the first is drawn for any count. The second goes on from
  // 462 to 824; its long line starts at 100 again and so covers the first one's.
  if (count > 1) {
    LineStrip({{100, 570}, {824, 570}}, -6);
    LineStrip({{824, 560}, {824, 580}}, -6);
    DrawBitmapText(TextFont, "Octave", 645, 580);
  }
  glLineWidth(1);
}

// --- labels ---------------------------------------------------------------------------

void DrawIntroLessonScaleLabels() {
  Colour(0, 0, 0, 0.4f);
  DrawLargeText(TextFont, "Equal Tempered Scale", 190, 110);
  DrawLargeText(TextFont, "Just Intonation Scale", 738, 110);
}

void DrawIntroLessonABLabels(int32_t n) {
  Colour(0, 0, 0, 0.5f);
  // The labels add up: 1 shows A, 2 or more shows A and B, and less than 1 shows nothing.
  if (n >= 1) DrawLargeText(TextFont, "A", 35, 159);
  if (n >= 2) DrawLargeText(TextFont, "B", 35, 222);
}

// Right of the quiz string, where the lengths are named: the arrow marking
// the length comes from the left.
void DrawIntroLessonTwoThirdsLabel() {
  Colour(1, 1, 1, 0.5f);
  FillRect(1030, 283, 1065, 303, -6);
  SetTextColour(kTextRed, 0.5f);
  DrawBitmapText(TextFont, "2/3", 1035, 288);
}

// --- composite scenes -----------------------------------------------------------------

namespace {
void OrangeFretLine() {
  Colour(1, 0.6f, 0, 0.4f);
  glLineWidth(4);
  DrawLine(300, 229, 616, 229, -7);
  glLineWidth(1);
}
}  // namespace

void DrawIntroLessonFretSheetScene() {
  // The two pictures come from sets 23 and 24, so both have to be loaded when this scene is drawn.
  // The ladder stands at its highest place, since 17 is past the point where the height stops
  // growing.
  DrawIntroLessonSheetPicture(25);
  DrawIntroLessonLadderPicture(17, 1);
  OrangeFretLine();
}

void DrawIntroLessonFretStringsScene(bool rootFound, bool thirdFound, bool fifthFound) {
  DrawIntroLessonSheetPicture(37);
  DrawIntroLessonLadderPicture(17, 31);
  // The three strings on the left are shown at all times. Each found string is the same one moved
  // 540 right and 63 up, from (243, 166) to (783, 229) for the root. That is the distance between
  // the two pictures, from (-140, -4) to (400, 59), so moving a picture means moving its strings
  // too. The orange line runs at the found root's height.
  for (int32_t y : {166, 284, 379}) DrawStringSegment(243, y, true, 0);
  if (rootFound) DrawStringSegment(783, 229, true, 0);
  if (thirdFound) DrawStringSegment(783, 347, true, 0);
  if (fifthFound) DrawStringSegment(783, 442, true, 0);
  OrangeFretLine();
}

// --- voices ---------------------------------------------------------------------------

void SetUpIntroLessonDemoVoices() {
  // Voices count from 1, so entry 0 is a filler that lets the voice number be the index.
  constexpr int32_t kPitches[5] = {0, 27, 29, 31, 56};
  for (int32_t v = 1; v <= 4; ++v) {
    VoiceRecord& r = LiveVoices[v];
    r.X = 332;
    r.Pitch = kPitches[v];
    r.StaffCode = SemitoneToStaffCode(kPitches[v]);
    // The height depends on the staff code just computed, so that assignment has to come first.
    r.Y = r.StaffCode + 270;
    r.Gain = 100;
    r.Level = 100;
    r.SourcePosition[0] = 0;
    r.SourcePosition[1] = 1.5f;
    r.SourcePosition[2] = 1;
    // The voices are left inactive and without a tone, and no sound source is touched here;
    // whoever starts the demonstration has to switch them on.
    r.Active = 0;
    r.ToneFrequency = 0;
  }
}

void SetIntroLessonVoiceGain(int32_t voice, int32_t percent) {
  if (voice < 1 || voice > 4) return;
  // The record and the sound source are changed together so that they agree. Voices 1 to 4 use
  // Sources 8 to 11, and another voice number is ignored before either array is touched.
  LiveVoices[voice].Gain = percent;
  SetSourceGainPercent(Sources[7 + voice], percent);
}

// --- text boxes and pages -------------------------------------------------------------

void DrawIntroLessonTextBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t textX, int32_t textY,
                            const std::string& line1, const std::string& line2, const std::string& line3) {
  Colour(0, 0, 0.8f, 0.4f);
  // The first corner is repeated at the end to close the frame, as a line strip does not close
  // itself.
  LineStrip({{x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}, {x1, y2}}, -6);
  const std::string* lines[3] = {&line1, &line2, &line3};
  // An empty line is skipped but keeps its place: with line2 empty, line3 still stands 40 pixels
  // below the first.
  for (int32_t k = 0; k < 3; ++k)
    if (!lines[k]->empty()) DrawBitmapText(TextFont, *lines[k], textX, textY - 20 * k);
}

namespace {
constexpr const char* kDefinition[8] = {
    "Wikipedia",
    "  In music and music theory, a chord is any set",
    "  of three or more different notes",
    "  from a specific key",
    "  that sound simultaneously.",
    "  Chords constructed of three notes",
    "  are described as triads",
    "  and consist of two intervals.",
};

constexpr const char* kSummary[15] = {
    "- Chords are three or more tones sounding together",
    "- The familiar chords have names",
    "- Our music system comes from the natural overtones",
    "- The octave, the first overtone, is its basis",
    "- One octave holds eight notes of a scale",
    "- The pitch range is divided into octaves",
    "- Note names repeat, with the octave as a number",
    "- Doubling the frequency goes up an octave,",
    "  halving it goes down an octave",
    "- The dominant overtones give the major scale",
    "- A major scale has five whole and two half steps",
    "- The chromatic scale has only half steps",
    "- The natural ratios were given up for the equal",
    "  tempered scale, to ease transposition",
    "- A Major chord consists of its root, a Major 3 and a perfect 5",
};

constexpr const char* kScales[12] = {
    "- A starting note",
    "- It goes up an octave, to the note of double frequency",
    "- It usually has 8 notes",
    "- They come from the dominant overtones",
    "- The word octave comes from the Latin octavus,",
    "  from octo, which means 8",
    "- That is why the highest note of a scale",
    "  is called an octave",
    "- The succession of whole and half steps",
    "  defines the mode of the scale",
    "  (major, minor and the others)",
    "- The succession order for a Major scale is as follows:",
};
// The scales page's prose line k (1..12) shows from this count on.
constexpr int32_t kScalesShowAt[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11};

// These lines replace one another in the same place, so each repeats the steps before it and adds
// one.
constexpr const char* kStepLines[7] = {
    "  Whole",
    "  Whole - whole",
    "  Whole - whole - half",
    "  Whole - whole - half - whole",
    "  Whole - whole - half - whole - whole",
    "  Whole - whole - half - whole - whole - whole",
    "  Whole - whole - half - whole - whole - whole - half",
};

// The pitches are in semitones, with gaps of 2, 2, 1, 2, 2, 2 and 1, a major scale of twelve
// semitones from 27 to 39.
constexpr int32_t kScalePitches[8] = {27, 29, 31, 32, 34, 36, 38, 39};

void ScaleOnStaff() {
  // Voice 1 alone is active while the notes are drawn, since each call carries one scale pitch and
  // a fixed 36 in the other three places. Afterwards voices 1 to 3 are active and 4 is not,
  // whatever they were before, so a caller must not expect its own flags back.
  for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v == 1 ? 1 : 0;
  Colour(1, 0, 0, 1);
  for (int32_t k = 0; k < 8; ++k) DrawPitchesAtX(742 + 32 * k, 0, kScalePitches[k], 36, 36, 36);
  for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v <= 3 ? 1 : 0;
}

void StepNumbers(float alpha) {
  SetTextColour(kTextRed, alpha);
  for (int32_t k = 0; k < 8; ++k) DrawBitmapText(TextFont, std::to_string(k + 1), 755 + 32 * k, 431);
}
}  // namespace

void DrawIntroLessonChordDefinition(int32_t lines) {
  glPushMatrix();
  glTranslated(120, 400, 0);
  Colour(1, 1, 1, 0.5f);
  FillRect(0, 0, 490, 180, -11);
  Colour(0, 0, 1, 0.5f);
  // Lines appear from the top, and a count above 8 shows the same as 8.
  for (int32_t k = 1; k <= 8; ++k)
    if (lines >= k) DrawBitmapText(TextFont, kDefinition[k - 1], 5, 180 - 20 * k);
  glPopMatrix();
}

void DrawIntroLessonStringAttributesPage(int32_t items) {
  glPushMatrix();
  glTranslated(830, 220, 0);
  Colour(1, 1, 1, 0.5f);
  FillRect(0, 0, 265, 175, -4);
  Colour(0, 0, 0, 0.5f);
  DrawTextAnywhere(TextFont, "String Attributes:", 5, 155);
  constexpr const char* kItems[4] = {"- Two fixations", "- A tension", "- A mass", "- And a length"};
  // Items add up: 1 to 4 are the attributes at heights 135 to 75, 5 adds the natural frequency,
  // and 6 adds the two red lines, which form one sentence.
  for (int32_t k = 1; k <= 4; ++k)
    if (items >= k) DrawTextAnywhere(TextFont, kItems[k - 1], 5, 155 - 20 * k);
  if (items >= 5) {
    Colour(0, 0, 1, 0.5f);
    DrawTextAnywhere(TextFont, "==> Natural Frequency", 5, 55);
  }
  if (items >= 6) {
    SetTextColour(kTextRed, 0.5f);
    DrawTextAnywhere(TextFont, "==> The frequency behaves", 5, 35);
    DrawTextAnywhere(TextFont, "    reciprocal to the length", 5, 15);
  }
  glPopMatrix();
}

void DrawIntroLessonSummaryPage(int32_t lines) {
  glPushMatrix();
  glTranslated(545, 90, 0);
  Colour(1, 1, 1, 0.5f);
  FillRect(0, 0, 570, 330, -11);
  Colour(0, 0, 1, 0.5f);
  DrawBitmapText(TextFont, "Summary", 5, 310);
  for (int32_t k = 1; k <= 15; ++k)
    if (lines >= k) DrawBitmapText(TextFont, kSummary[k - 1], 5, 310 - 20 * k);
  glPopMatrix();
  // What stands beside the page follows the text: the chord's name at counts 2 to 4 and from 12
  // on, the scale with its numbers at 5 to 11. At counts below 2 there is neither.
  if ((lines >= 2 && lines <= 4) || lines >= 12) {
    // A light shade of the panel's red, on which its black texts read.
    Colour(0.95f, 0.35f, 0.35f, 0.4f);
    FillRect(910, 468, 1090, 560, -11);
    Colour(0, 0, 0, 0.4f);
    DrawBitmapText(TextFont, "Chord Name:", 920, 540);
    DrawLargeText(TextFont, "C Major Chord", 930, 500);
    DrawLargeText(TextFont, "Root Position", 930, 475);
  }
  if (lines >= 5 && lines <= 11) {
    // This also changes which voices are active; at the other counts the page leaves the flags
    // alone.
    ScaleOnStaff();
    StepNumbers(1);
  }
}

// Keeps the last line whose threshold is reached, which works because the thresholds do not fall.
// Count 9 gives 9 lines, 10 gives 11, and 11 or more gives all 12.
int32_t IntroScalesPageProseLines(int32_t lines) {
  int32_t n = 0;
  for (int32_t k = 0; k < 12; ++k)
    if (lines >= kScalesShowAt[k]) n = k + 1;
  return n;
}

const char* IntroScalesStepLine(int32_t lines) { return lines >= 12 && lines <= 18 ? kStepLines[lines - 12] : ""; }

void DrawIntroLessonScalesPage(int32_t lines) {
  glPushMatrix();
  glTranslated(565, 80, 0);
  Colour(1, 1, 1, 0.5f);
  FillRect(0, 50, 550, 340, -4);
  Colour(0, 0, 1, 0.5f);
  DrawTextAnywhere(TextFont, "Scales are defined by:", 5, 320);
  const int32_t shown = IntroScalesPageProseLines(lines);
  for (int32_t k = 0; k < shown; ++k) DrawTextAnywhere(TextFont, kScales[k], 5, 300 - 20 * k);
  const std::string step = IntroScalesStepLine(lines);
  // The twelfth prose line stands at 300 - 220 = 80, so the steps at 60 come directly below it and
  // still inside the panel, whose lower edge is at 50.
  if (!step.empty()) DrawTextAnywhere(TextFont, step, 5, 60);
  glPopMatrix();
  if (lines >= 9) {
    SetTextColour(kTextRed);
    // The heights follow the scale's steps: about 60 pixels for a whole step and 31 or 32 for a
    // half one, as from 290 to 321 and from 502 to 534.
    constexpr int32_t kY[8] = {169, 229, 290, 321, 381, 441, 502, 534};
    for (int32_t k = 0; k < 8; ++k) DrawBitmapText(TextFont, std::to_string(k + 1), 340, kY[k]);
    Colour(1, 0, 0, 0.4f);
    // Unlike ScaleOnStaff, this takes the voices' active flags as the caller left them and does
    // not change them.
    for (int32_t k = 0; k < 8; ++k) DrawPitchesAtX(742 + 32 * k, 0, kScalePitches[k], 36, 36, 36);
  }
  if (lines >= 5) StepNumbers(0.4f);
}

// --- bubbles --------------------------------------------------------------------------

void DrawIntroLessonSpeechBubble(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                                 const std::string& line1, const std::string& line2, const std::string& line3) {
  DrawSpeechBubble(x, y, width, height, pointerX, line1, line2, line3);
}

void DrawIntroLessonSpeechBubbleTailUp(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                                       const std::string& line1, const std::string& line2,
                                       const std::string& line3) {
  DrawSpeechBubbleTailUp(x, y, width, height, pointerX, line1, line2, line3);
}

// --- mascot ---------------------------------------------------------------------------

namespace {
uint32_t PictureName(IntroPictureRef r) { return IntroImage(r.set, r.index); }

// Neither the place, the colour nor texturing is set here: the caller has to move the origin to
// the mascot, set the colour and enable GL_TEXTURE_2D first. The mouth has the body's size and
// lies one unit nearer, so both quads share an origin. An impossible pose stops before the first
// bind, because its choice holds no pictures at all.
void DrawChoice(const IntroMascotChoice& c) {
  if (c.stop == kStopIntroMascotPose || c.stop == kStopIntroThreeClipPose) StopProgram(0, c.stop);
  if (c.drawBody) {
    BindIntroLessonTexture(GL_TEXTURE_2D, PictureName(c.body));
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    TexQuad(0, 0, 190, 210, -4);
  }
  // A bad rest mouth stops only once the body is drawn.
  if (c.stop != 0) StopProgram(0, c.stop);
  BindIntroLessonTexture(GL_TEXTURE_2D, PictureName(c.mouth));
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  TexQuad(0, 0, 190, 210, -3);
}
}  // namespace

void DrawIntroLessonMascot(int32_t pose, int32_t frame, int32_t clipLength, int32_t restMouth) {
  DrawChoice(ChooseIntroMascot(pose, frame, clipLength, restMouth));
}

void DrawIntroLessonMascotThreeClips(int32_t pose, int32_t frame, int32_t end1, int32_t rest1, int32_t start2,
                                     int32_t end2, int32_t rest2, int32_t start3, int32_t end3, int32_t rest3) {
  DrawChoice(ChooseIntroMascotThreeClips(pose, frame, end1, rest1, start2, end2, rest2, start3, end3, rest3));
}

// Draws one whole picture with the same needs as DrawChoice: place, colour and texturing come from
// the caller.
void DrawIntroLessonMascotPicture(uint32_t texture) {
  BindIntroLessonTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  TexQuad(0, 0, 190, 210, -6);
}

namespace {
// Sets up its own place, colour and texturing, so it can be called without preparation, but it
// leaves the alpha test on.
void Still(int32_t x, int32_t y, uint32_t body, uint32_t mouth) {
  glPushMatrix();
  glTranslated(x, y, 0);
  Colour(1, 1, 1, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  BindIntroLessonTexture(GL_TEXTURE_2D, body);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  TexQuad(0, 0, 190, 210, -6);
  // A mouth of 0 means that the body picture is complete; binding it would stop the program.
  if (mouth != 0) {
    BindIntroLessonTexture(GL_TEXTURE_2D, mouth);
    TexQuad(0, 0, 190, 210, -5);
  }
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}
}  // namespace

void DrawIntroLessonMascotStill(int32_t x, int32_t y, int32_t kind) {
  // Kind 0 is the one kind there is; another value ends the program with a stop number that tells
  // this function from the quiet mascot's.
  if (kind != 0) StopProgram(0, kStopIntroStillKind);
  Still(x, y, IntroSceneTexture, 0);
}

void DrawIntroLessonQuietMascot(int32_t x, int32_t y, int32_t kind) {
  if (kind != 0) StopProgram(0, kStopIntroQuietKind);
  // These are the body of pose 7 and the mouth of rest code 5, the pictures ChooseIntroMascot
  // gives for that pose at rest, so set 14 has to be loaded.
  Still(x, y, IntroImage(14, 2), IntroImage(14, 3));
}
