// The introduction lesson's ladder sets, which the chords lesson loads too.
//   Images22 (24, at (-140, -4)): the sheet of string lengths from A (110 Hz)
//     lying flat (1), turning upright (2..16), upright with A at the bottom
//     (17), between two poles as a ladder (18), its whole and half steps (19),
//     the five extra frets (20) and their string lengths one by one (21..24).
//     The lesson's strings lie at x 243 on its rungs: A 166, C# 284, E 379.
//   Images26 (53): the ladder from C (C4 at y 166, a half step every 365/12
//     pixels): 1..3 scale and extra steps, a major sixth and its inversion;
//     4..18 the inverted interval sliding down onto a purple step; 19 the
//     fourth and fifth; 20..33 (at (400, -4)) the same slide on a second
//     ladder landing on a blue step; 34..43 the triad built from the
//     fundamental, the fifth and a third; 44..49 the ladder and the staff,
//     each blue step a line or a space; 50..53 the four triad qualities.
#include <cmath>
#include <cstdio>

#include "canvas.h"
#include "lesson_scenes.h"

namespace datagen::pictures {
// The date and time are those of this file's own compilation, so the string changes whenever this
// file is recompiled. Version() joins it with the stamps of the lesson scenes and the canvas.
const char* IntervalLaddersCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

// Both groups register with this string, so recompiling any one of the three stamped sources
// changes the version of both.
std::string Version() {
  return std::string("1 ") + IntervalLaddersCodeStamp() + " " + LessonScenesCodeStamp() + " " + CanvasCodeStamp();
}

// These constants place the windows and are also passed as preview origins at the bottom of the
// file, so a picture drawn with another origin needs its own entry there.
constexpr double kLeftX = -140, kY = -4;

// ---- Images22 ------------------------------------------------------------------------

PackImage Sheet(const SheetStage& st, const std::string& label) {
  WindowPicture p(kLeftX, kY);
  DrawSheet(p.cr(), st);
  return p.Take(label);
}

// The position in the vector is the picture number, counted from 1, and the labels repeat it by
// hand; inserting a picture shifts all that follow.
std::vector<PackImage> Images22() {
  std::vector<PackImage> set;
  SheetStage flat;
  flat.angle = M_PI / 2;
  set.push_back(Sheet(flat, "1 the sheet lying flat"));
  for (int k = 2; k <= 16; ++k) {
    SheetStage s;
    // Picture 1 has the full quarter turn; k = 2 has 15/16 of it and k = 16 has 1/16, so the turn
    // runs in even steps of 5.625 degrees and picture 17 completes it.
    s.angle = M_PI / 2 * (17 - k) / 16.0;
    set.push_back(Sheet(s, std::to_string(k) + " turning"));
  }
  set.push_back(Sheet({}, "17 upright, A at the bottom"));
  // One stage is reused from here on: each picture keeps what the earlier ones switched on, so the
  // order of these assignments matters.
  SheetStage poles;
  poles.poles = true;
  set.push_back(Sheet(poles, "18 a ladder between two poles"));
  poles.steps = true;
  set.push_back(Sheet(poles, "19 whole and half steps"));
  poles.extras = 1;
  set.push_back(Sheet(poles, "20 the five extra frets"));
  const char* lens[4] = {"15/16", "5/6", "32/45", "5/8"};
  for (int k = 0; k < 4; ++k) {
    // k = 0 sets extras to 2 for picture 21 and k = 3 sets it to 5 for picture 24; the fractions
    // in lens go into the labels only.
    poles.extras = 2 + k;
    set.push_back(Sheet(poles, std::to_string(21 + k) + " extra length " + lens[k]));
  }
  return set;
}

// ---- Images26 ------------------------------------------------------------------------

Ladder CLadder() {
  // Rung h lies h half steps above C, so the 19 steps reach from C4 up to G5, an octave and a
  // fifth.
  Ladder l;
  l.steps = 19;
  return l;
}

// A bracket between two heights that need not be rungs (for the slides).
void FreeBracket(cairo_t* cr, double x, double y1, double y2, Rgb colour, const std::string& label) {
  // y grows upward, so y1 must be the lower end and y2 the upper one; each is drawn in by 3
  // pixels. The ticks point left, towards the ladder.
  SetColour(cr, colour);
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, x - 8, y1 + 3);
  cairo_line_to(cr, x, y1 + 3);
  cairo_line_to(cr, x, y2 - 3);
  cairo_line_to(cr, x - 8, y2 - 3);
  cairo_stroke(cr);
  if (!label.empty()) {
    // The width is measured with the same size and weight as the label below, leaving 6 pixels on
    // either side; change both together. The box comes first so that the text lies on top of it.
    Box(cr, x + 6, (y1 + y2) / 2 - 11, TextWidth(cr, label, 14, true) + 12, 22, Bytes(255, 255, 255), colour, 0.9);
    Label(cr, label, x + 12, (y1 + y2) / 2 - 5, 14, colour, true);
  }
}

// With y growing upward the blue sample at y + 36 is the upper row and the purple one at y + 14
// the lower; each text starts 5 pixels below its line.
void Legend(cairo_t* cr, double x, double y) {
  Box(cr, x, y, 190, 52, Bytes(255, 255, 255), Bytes(190, 180, 160));
  SetColour(cr, kScaleStep);
  cairo_set_line_width(cr, 6);
  cairo_move_to(cr, x + 10, y + 36);
  cairo_line_to(cr, x + 40, y + 36);
  cairo_stroke(cr);
  SetColour(cr, kChromaticStep);
  cairo_set_line_width(cr, 4);
  cairo_move_to(cr, x + 10, y + 14);
  cairo_line_to(cr, x + 40, y + 14);
  cairo_stroke(cr);
  Label(cr, "in the 8-note scale", x + 48, y + 31, 12, kInkDark);
  Label(cr, "not in the scale", x + 48, y + 9, 12, kChromaticStep);
}

// The inverted interval (9 half steps up to the octave leaves 3) sliding from A..C5 down to C..Eb.
PackImage SlidePicture(double t, const std::string& label) {
  WindowPicture p(kLeftX, kY);
  const Ladder l = CLadder();
  DrawLadder(p.cr(), l);
  Interval(p.cr(), l, 0, 9, 0, kMajorThird, "major sixth");
  // Both ends move down nine half steps, 9 to 0 and 12 to 3, so the bracket keeps its height of
  // three. At t = 0.5 they stand at 4.5 and 7.5, between rungs, which is why FreeBracket draws it.
  const double y1 = StepY(l, 9) + (StepY(l, 0) - StepY(l, 9)) * t, y2 = StepY(l, 12) + (StepY(l, 3) - StepY(l, 12)) * t;
  FreeBracket(p.cr(), l.x + 78 + 44 * 3, y1, y2, kMinorThird, "inverse: 3 half steps");
  // The last picture passes 14 / 14.0, which is exactly 1, so only that one marks Eb and changes
  // the caption.
  if (t >= 1) MarkStep(p.cr(), l, 3, kChromaticStep);
  Caption(p.cr(), t >= 1 ? "the inverse from C ends on a purple step" : "the inverse slides down to C", "");
  return p.Take(label);
}

// The second ladder right of the first, its fourth sliding from G..C5 down to C..F.
PackImage SecondSlide(double t, const std::string& label) {
  // The x origin of 400 is repeated in the preview origins for pictures 20 to 33 and must agree
  // with them.
  WindowPicture p(400, kY);
  Ladder l = CLadder();
  l.x = 700;  // clear of the first ladder's brackets
  l.lengths = false;
  DrawLadder(p.cr(), l);
  // Both ends drop seven half steps, 7 to 0 and 12 to 5, so the fourth stays five half steps high
  // and its top lands on F, a step of the scale.
  const double y1 = StepY(l, 7) + (StepY(l, 0) - StepY(l, 7)) * t, y2 = StepY(l, 12) + (StepY(l, 5) - StepY(l, 12)) * t;
  FreeBracket(p.cr(), l.x + 78, y1, y2, kFourthColour, "inverse: perfect fourth");
  if (t >= 1) MarkStep(p.cr(), l, 5, kScaleStep);
  return p.Take(label);
}

// What one picture of the triad sequence shows: each flag switches on one layer in TriadBuild.
// Images26 fills the members by position, and swapped flags would still compile, so keep the order
// in step with that table.
struct Build {
  std::vector<int> steps;  // marked steps
  bool fifth = false, fourthCrossed = false, thirdQuestion = false, bothThirds = false, majorThird = false,
       ratios = false, split = false;
  std::string caption, caption2;
};

// Draws the ladder, then the chosen layers in a fixed order, so later ones lie over earlier ones.
// The flags are independent and may be combined freely.
PackImage TriadBuild(const Build& b, const std::string& label) {
  WindowPicture p(kLeftX, kY);
  cairo_t* cr = p.cr();
  const Ladder l = CLadder();
  DrawLadder(cr, l);
  for (int s : b.steps) MarkStep(cr, l, s, Bytes(220, 30, 30));
  if (b.fifth) Interval(cr, l, 0, 7, 4, kFifthColour, "perfect fifth", "string 2/3");
  if (b.fourthCrossed) {
    Interval(cr, l, 0, 5, 1, kFourthColour, "fourth 3/4");
    // y is the middle of the fourth, halfway between C and F. The cross is stroked after the
    // interval so that it lies over it.
    const double x = l.x + 78 + 44 + 6, y = StepY(l, 5) / 2 + StepY(l, 0) / 2;
    SetColour(cr, Bytes(220, 30, 30));
    cairo_set_line_width(cr, 5);
    cairo_move_to(cr, x - 14, y - 22);
    cairo_line_to(cr, x + 100, y + 22);
    cairo_move_to(cr, x - 14, y + 22);
    cairo_line_to(cr, x + 100, y - 22);
    cairo_stroke(cr);
  }
  if (b.thirdQuestion) Label(cr, "third ?", l.x + 80, (StepY(l, 3) + StepY(l, 4)) / 2 - 6, 15, kInkDark, true);
  if (b.bothThirds) {
    Interval(cr, l, 0, 3, 0, kMinorThird, "minor third");
    Interval(cr, l, 0, 4, 2, kMajorThird, "Major third");
  }
  if (b.majorThird) Interval(cr, l, 0, 4, 0, kMajorThird, "Major third", "4/5");
  // This third starts where the Major third ends: 4 + 3 half steps make the 7 of the fifth, and
  // the string lengths agree, 4/5 * 5/6 = 2/3.
  if (b.split) Interval(cr, l, 4, 7, 0, kMinorThird, "minor third", "5/6");
  if (b.ratios) {
    Box(cr, l.x + 150, StepY(l, 12) - 10, 200, 56, Bytes(255, 255, 255), kFifthColour);
    Label(cr, "just major chord", l.x + 160, StepY(l, 12) + 26, 14, kInkDark, true);
    Label(cr, "4 : 5 : 6", l.x + 160, StepY(l, 12) + 2, 18, kFifthColour, true);
  }
  Caption(cr, b.caption, b.caption2);
  return p.Take(label);
}

// The ladder beside the staff: every blue step is a line or a space.
PackImage StaffRelation(int upTo, bool accidentals, bool chord, const std::string& caption, const std::string& label) {
  // Links the rungs from C up to and including upTo with the staff; -1 draws no links. With
  // accidentals off, the steps outside the scale are skipped: upTo = 7 then gives five links, for
  // 0, 2, 4, 5 and 7.
  WindowPicture p(kLeftX, kY);
  cairo_t* cr = p.cr();
  const Ladder l = CLadder();
  DrawLadder(cr, l);
  StaffGuide(cr, 600, 0.25);
  static const int kDiatonic[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
  // True for the steps of the major scale from C: 0, 2, 4, 5, 7, 9 and 11 half steps.
  static const bool kScale[12] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
  const double dash[] = {5, 5};
  for (int h = 0; h <= std::min(upTo, l.steps); ++h) {
    const bool scale = kScale[h % 12];
    if (!scale && !accidentals) continue;
    // Each octave adds seven staff positions: h = 19 is 7 in the second octave, so d = 4 + 7 = 11.
    const int d = kDiatonic[h % 12] + 7 * (h / 12);
    const double y = StepY(l, h), sy = StaffY(d);
    SetColour(cr, scale ? kScaleStep : kChromaticStep, scale ? 0.55 : 0.45);
    cairo_set_line_width(cr, scale ? 2 : 1.5);
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, l.x + 66, y);
    // The control points share the heights of their ends, so the curve leaves the rung and reaches
    // the staff level.
    cairo_curve_to(cr, 450, y, 470, sy, 592, sy);
    cairo_stroke(cr);
    // The dash pattern stays set in the cairo context, so it is cleared before anything else is
    // stroked.
    cairo_set_dash(cr, nullptr, 0, 0);
    if (!scale) Label(cr, h == 1 || h == 6 || h == 13 || h == 18 ? "#" : "b", 585, sy - 5, 13, kChromaticStep, true, 1);
  }
  if (chord)
    for (int h : {0, 4, 7}) MarkStep(cr, l, h, Bytes(220, 30, 30));
  Caption(cr, caption, "");
  return p.Take(label);
}

// Stacks two thirds, given in half steps, the second starting on top of the first: 3 + 3 reaches
// step 6, 4 + 4 step 8. Any value other than 3 is coloured and named as a Major third.
PackImage QualityLadder(int first, int second, const char* name) {
  WindowPicture p(kLeftX, kY);
  const Ladder l = CLadder();
  DrawLadder(p.cr(), l);
  Interval(p.cr(), l, 0, first, 0, first == 3 ? kMinorThird : kMajorThird, first == 3 ? "minor third" : "Major third");
  Interval(p.cr(), l, first, first + second, 0, second == 3 ? kMinorThird : kMajorThird,
           second == 3 ? "minor third" : "Major third");
  Caption(p.cr(), std::string("C ") + name + " triad", "");
  return p.Take(std::string("quality: ") + name);
}

// As in Images22 the order gives the numbers; the preview origins also rely on the second ladder
// filling places 20 to 33.
std::vector<PackImage> Images26() {
  std::vector<PackImage> set;
  {
    WindowPicture p(kLeftX, kY);
    const Ladder l = CLadder();
    DrawLadder(p.cr(), l);
    Legend(p.cr(), l.x + 90, StepY(l, 14));
    set.push_back(p.Take("1 blue and purple steps from C"));
  }
  {
    WindowPicture p(kLeftX, kY);
    const Ladder l = CLadder();
    DrawLadder(p.cr(), l);
    Interval(p.cr(), l, 0, 9, 0, kMajorThird, "major sixth", "C - A");
    MarkStep(p.cr(), l, 9, kScaleStep);
    set.push_back(p.Take("2 an interval to a blue step"));
  }
  {
    WindowPicture p(kLeftX, kY);
    const Ladder l = CLadder();
    DrawLadder(p.cr(), l);
    Interval(p.cr(), l, 0, 9, 0, kMajorThird, "major sixth");
    // The sixth and its inverse share A and fill the octave, 9 + 3 = 12.
    Interval(p.cr(), l, 9, 12, 3, kMinorThird, "inverse: A - C", "3 half steps");
    set.push_back(p.Take("3 inverted: up to the octave"));
  }
  // Fifteen pictures need fourteen intervals: k = 4 gives t = 0 and k = 18 gives t = 1.
  for (int k = 4; k <= 18; ++k) set.push_back(SlidePicture((k - 4) / 14.0, std::to_string(k) + " slide"));
  {
    WindowPicture p(kLeftX, kY);
    const Ladder l = CLadder();
    DrawLadder(p.cr(), l);
    Interval(p.cr(), l, 0, 7, 0, kFifthColour, "perfect fifth");
    Interval(p.cr(), l, 7, 12, 2, kFourthColour, "inverse: fourth");
    Caption(p.cr(), "unless the interval is", "a perfect fourth or fifth");
    set.push_back(p.Take("19 the fifth and its inverse"));
  }
  for (int k = 20; k <= 33; ++k) set.push_back(SecondSlide((k - 20) / 13.0, std::to_string(k) + " second ladder slide"));
  // After the steps the flags stand for fifth, fourthCrossed, thirdQuestion, bothThirds,
  // majorThird, ratios and split. Picture 41 sets the first, fifth and seventh: the fifth, the
  // Major third and the minor third above it.
  const std::vector<std::pair<Build, std::string>> builds = {
      {{{0}, false, false, false, false, false, false, false, "the fundamental: C", ""}, "34 fundamental"},
      {{{0, 7}, true, false, false, false, false, false, false, "the strongest overtone", "besides the octave: the fifth"},
       "35 the fifth"},
      {{{0, 7}, true, true, false, false, false, false, false, "not the fourth (3/4)", ""}, "36 not the fourth"},
      {{{0, 7}, true, false, true, false, false, false, false, "a third in between", ""}, "37 a third in between"},
      {{{0, 7}, true, false, false, true, false, false, false, "minor or Major?", ""}, "38 minor or Major"},
      {{{0, 4, 7}, true, false, false, false, true, false, false, "the Major third is in the scale", ""},
       "39 the Major third"},
      {{{0, 4, 7}, true, false, false, false, true, true, false, "the just major chord", ""}, "40 4:5:6"},
      {{{0, 4, 7}, true, false, false, false, true, false, true, "the fifth splits into", "a Major and a minor third"},
       "41 the split"},
      {{{0, 4, 7}, false, false, false, false, true, false, true, "C  E  G", ""}, "42 C E G"},
      {{{0, 4, 7}, true, false, false, false, true, true, true, "the C Major triad", ""}, "43 C Major triad"},
  };
  for (const auto& [b, label] : builds) set.push_back(TriadBuild(b, label));
  set.push_back(StaffRelation(-1, false, true, "the chord on the ladder", "44 the chord"));
  set.push_back(StaffRelation(7, false, true, "each blue step: a line or a space", "45 steps to the staff"));
  set.push_back(StaffRelation(12, false, true, "each blue step: a line or a space", "46 up to the octave"));
  set.push_back(StaffRelation(19, true, false, "purple steps need # or b", "47 sharps and flats"));
  set.push_back(StaffRelation(19, false, false, "", "48 the ladder and the staff"));
  set.push_back(StaffRelation(19, true, true, "", "49 ladder, staff and chord"));
  set.push_back(QualityLadder(3, 3, "diminished"));
  set.push_back(QualityLadder(3, 4, "minor"));
  set.push_back(QualityLadder(4, 3, "Major"));
  set.push_back(QualityLadder(4, 4, "augmented"));
  return set;
}

// The bool exists so that registration runs during static initialisation. The previews are written
// only if the picture set was written; a failure of either is returned.
const bool registered22 = RegisterGroup({"images22", Version(), {}, [](const BuildContext& ctx) {
  const auto set = Images22();
  return WritePictureSet(ctx, "Images22", set) && WriteWindowPreviews(ctx, "Images22", set, {{kLeftX, kY}}, true);
}});
const bool registered26 = RegisterGroup({"images26", Version(), {}, [](const BuildContext& ctx) {
  const auto set = Images26();
  std::vector<WindowOrigin> origins;
  // k counts from 1 like the picture numbers, giving one origin per picture. Adding or removing
  // pictures before 33 means moving this range too.
  for (int k = 1; k <= static_cast<int>(set.size()); ++k) origins.push_back({k >= 20 && k <= 33 ? 400.0 : kLeftX, kY});
  return WritePictureSet(ctx, "Images26", set) && WriteWindowPreviews(ctx, "Images26", set, origins, true);
}});

}  // namespace
}  // namespace datagen::pictures
