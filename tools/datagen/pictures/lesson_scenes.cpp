/*
 * Draws the shared parts of the lesson scenes (labels, boxes, arrows, ladders, interval brackets,
 * a sheet of string lengths, captions, staff lines) in window coordinates, where y grows upwards.
 * WindowPicture sets that coordinate system on its canvas, and the drawing functions rely on it:
 * Label flips its text back upright, and offsets such as "cy - 17" mean lower down. StepY turns
 * half steps into heights, so rungs, marks, brackets and arrows drawn for the same Ladder meet.
 * The drawing functions paint straight onto the context, so a ladder or box goes down before
 * whatever is meant to lie over it. WriteWindowPreviews then pastes finished pictures into
 * window-sized cells for review.
 */
#include "lesson_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace datagen::pictures {

// Changes whenever this file is compiled. The picture sets join stamps like this one into the
// version string they register with.
const char* LessonScenesCodeStamp() { return __DATE__ " " __TIME__; }

const Rgb kInkDark = Bytes(40, 40, 60);
// DrawLadder and DrawSheet both use this colour for scale steps and the next one for the half
// steps between, so the two drawings read alike.
const Rgb kScaleStep = Bytes(46, 104, 196);
const Rgb kChromaticStep = Bytes(150, 70, 176);
const Rgb kMinorThird = Bytes(236, 132, 30);
const Rgb kMajorThird = Bytes(22, 150, 112);
const Rgb kFourthColour = Bytes(120, 96, 200);
const Rgb kFifthColour = Bytes(196, 52, 60);
const Rgb kOctaveColour = Bytes(30, 130, 30);
const Rgb kSeventhColour = Bytes(200, 60, 150);
const Rgb kMarkerGreen = Bytes(40, 170, 60);
// The staff's role colours: root near black, third green, fifth blue.
const Rgb kRootColour = Bytes(45, 45, 45);
const Rgb kThirdColour = Bytes(110, 170, 40);
const Rgb kFifthRoleColour = Bytes(0, 160, 226);

// (ox, oy) is the window point at the picture's bottom left corner. A window point (x, y) lands on
// pixel (x - ox, oy + height - y): with ox 100, oy 50 and height 200, the point (100, 50) falls on
// the bottom left corner and (100, 250) on the top left one. The translation must come before the
// flip, or its y part would be mirrored too.
WindowPicture::WindowPicture(double ox, double oy, int width, int height) : canvas_(width, height) {
  cairo_t* c = canvas_.cr();
  cairo_translate(c, -ox, oy + height);
  cairo_scale(c, 1, -1);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
}

// y is the baseline. A negative align starts the text at x, zero centres it on x and a positive
// one ends it there; the measure is the advance width, not the inked width.
void Label(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb colour, bool bold,
           int align) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Undoes the upward y of the window coordinates around the anchor point; without it the letters
  // would stand on their heads.
  cairo_scale(cr, 1, -1);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  const double dx = align < 0 ? 0 : (align == 0 ? -e.x_advance / 2 : -e.x_advance);
  cairo_move_to(cr, dx, 0);
  SetColour(cr, colour);
  cairo_text_path(cr, text.c_str());
  cairo_fill(cr);
  cairo_restore(cr);
}

void Box(cairo_t* cr, double x, double y, double w, double h, Rgb fill, Rgb frame, double alpha) {
  // The corner radius is 10 but at most a third of the shorter side, so small boxes stay boxes:
  // one 18 high gets a radius of 6.
  RoundedRect(cr, x, y, w, h, std::min(10.0, std::min(w, h) / 3));
  SetColour(cr, fill, alpha);
  cairo_fill_preserve(cr);
  // alpha applies to the filling only, so a see-through box keeps its distinct frame.
  SetColour(cr, frame);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
}

// (cx, cy) is the centre of the box. Highlighting tints the filling with the frame colour and adds
// a ring 5 pixels outside the box, so a highlighted box needs that much more room around it.
void TextBox(cairo_t* cr, double cx, double cy, double w, double h, const std::string& line1,
             const std::string& line2, Rgb frame, Rgb text, bool highlighted) {
  Box(cr, cx - w / 2, cy - h / 2, w, h, highlighted ? Mix(frame, Bytes(255, 255, 255), 0.75) : Bytes(255, 252, 244),
      frame);
  if (highlighted) {
    RoundedRect(cr, cx - w / 2 - 5, cy - h / 2 - 5, w + 10, h + 10, 12);
    SetColour(cr, frame, 0.7);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  if (line2.empty()) {
    Label(cr, line1, cx, cy - 6, 17, text, true, 0);
  } else {
    Label(cr, line1, cx, cy + 3, 16, text, true, 0);
    Label(cr, line2, cx, cy - 17, 14, text, false, 0);
  }
}

void ArrowLine(cairo_t* cr, double x1, double y1, double x2, double y2, Rgb colour, double width) {
  // The head grows with the stroke: a width of 5 gives sides 20 long.
  const double a = std::atan2(y2 - y1, x2 - x1), head = 5 + 3 * width;
  SetColour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x1, y1);
  // The shaft stops 0.8 of the head's length before the tip, so its blunt end stays hidden. For a
  // width of 5 it ends 16 back, while the base of the head lies about 18 back (20 * cos 0.45),
  // which leaves no gap.
  cairo_line_to(cr, x2 - std::cos(a) * head * 0.8, y2 - std::sin(a) * head * 0.8);
  cairo_stroke(cr);
  cairo_move_to(cr, x2, y2);
  cairo_line_to(cr, x2 - head * std::cos(a - 0.45), y2 - head * std::sin(a - 0.45));
  cairo_line_to(cr, x2 - head * std::cos(a + 0.45), y2 - head * std::sin(a + 0.45));
  cairo_close_path(cr);
  cairo_fill(cr);
}

namespace {
// Just string lengths of the major scale's steps and the names of the half steps.
const char* kLengths[12] = {"1", "", "8/9", "", "4/5", "3/4", "", "2/3", "", "3/5", "", "8/15"};
// The second octave: each length is half of the one in kLengths, as 8/9 becomes 4/9.
const char* kLengthsUp[12] = {"1/2", "", "4/9", "", "2/5", "3/8", "", "1/3", "", "3/10", "", "4/15"};
// Frequency ratios to the root, indexed by half steps above it. They are the reciprocals of the
// string lengths above: step 2 is 9/8 here and 8/9 there.
const double kJust[12] = {1, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3,
                          9.0 / 5, 15.0 / 8};
const char* kNames[12] = {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};
// Counts pitch classes from C. The double remainder keeps negative input in range: -1 becomes 11,
// which is B.
bool InScale(int pitchClass) {
  static const bool kScale[12] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
  return kScale[((pitchClass % 12) + 12) % 12];
}
}  // namespace

// Just rungs of the first octave where the introduction's step buttons and
// strings lie (the heights of the just ratios on a 365-pixel octave, to a few pixels).
constexpr double kJustRungs[13] = {0, 33, 63, 93, 118, 152, 180, 213, 245, 270, 303, 331, 364};

// Height of the rung h half steps above the root. Equal steps divide the octave evenly; just steps
// follow the logarithm of their ratio. h may be negative or beyond one octave.
double StepY(const Ladder& l, int h) {
  if (!l.justIntonation) return l.rootY + l.octave * h / 12.0;
  // The table holds only for an octave of 365 pixels and steps 0 to 12. Its top rung is 364, one
  // pixel below what the formula gives.
  if (h >= 0 && h <= 12 && l.octave == 365) return l.rootY + kJustRungs[h];
  // Division rounded down, so that pc stays within 0 to 11 below the root as well. h = -1 gives
  // octave -1 and pc 11, about 34 pixels under the root on a 365-pixel octave; h = 14 gives octave
  // 1 and pc 2, about 427 above it.
  const int octave = h >= 0 ? h / 12 : -((-h + 11) / 12);
  const int pc = h - 12 * octave;
  return l.rootY + l.octave * (octave + std::log2(kJust[pc]));
}

// Paints from back to front: board, poles, then rungs with their texts. The board reaches further
// left when names or lengths need the room, so a column moved further out needs a wider board.
void DrawLadder(cairo_t* cr, const Ladder& l) {
  const double bottom = StepY(l, 0) - 26, top = StepY(l, l.steps) + 16;
  if (l.board) {
    const double left = l.x - (l.lengths ? 215 : (l.names ? 130 : 40));
    Box(cr, left, bottom - 14, l.x + 56 + (l.counts ? 70 : 40) - left, top - bottom + 22, Bytes(252, 248, 236),
        Bytes(205, 190, 160), 0.9);
  }
  // Poles.
  for (double px : {l.x - 15.0, l.x + 56 + 3}) {
    RoundedRect(cr, px, bottom, 12, top - bottom, 5);
    // The gradient runs across this one pole, so each pole needs its own pattern. The context
    // holds a reference once the pattern is the source, and the destroy below gives up ours.
    cairo_pattern_t* wood = cairo_pattern_create_linear(px, 0, px + 12, 0);
    cairo_pattern_add_color_stop_rgb(wood, 0, 0.55, 0.34, 0.17);
    cairo_pattern_add_color_stop_rgb(wood, 0.5, 0.76, 0.52, 0.30);
    cairo_pattern_add_color_stop_rgb(wood, 1, 0.50, 0.30, 0.15);
    cairo_set_source(cr, wood);
    cairo_fill(cr);
    cairo_pattern_destroy(wood);
  }
  for (int h = 0; h <= l.steps; ++h) {
    const int pc = (l.rootName + h) % 12;
    const bool scale = InScale(pc);
    const double y = StepY(l, h);
    SetColour(cr, scale ? kScaleStep : kChromaticStep);
    cairo_set_line_width(cr, scale ? 6 : 4);
    cairo_move_to(cr, l.x - 4, y);
    cairo_line_to(cr, l.x + 60, y);
    cairo_stroke(cr);
    // The octave number changes at C, not at the root: with rootName 9 and rootOctave 2, h = 3 is
    // C3.
    const int octave = l.rootOctave + (l.rootName + h) / 12;
    if (l.names) {
      const std::string name = std::string(kNames[pc]) + (scale ? std::to_string(octave) : "");
      Label(cr, name, l.x - 22, y - 5, scale ? 15 : 11, scale ? kInkDark : kChromaticStep, scale, 1);
    }
    if (l.lengths) {
      // Lengths go by the distance from the root, not by note name, so they suit a major scale on
      // whatever root the ladder has. From the third octave on there are none.
      const char* len = h < 12 ? kLengths[h % 12] : (h < 24 ? kLengthsUp[h % 12] : "");
      if (*len) Label(cr, len, l.x - 92, y - 5, 12, Bytes(120, 100, 70), false, 1);
    }
    if (l.counts) Label(cr, std::to_string(h), l.x + 84, y - 4, 11, Bytes(120, 120, 130), false, 0);
  }
  if (l.lengths) Label(cr, "length", l.x - 92, bottom - 8, 11, Bytes(120, 100, 70), true, 1);
}

// The filling is translucent, so the rung stays visible when the mark is drawn after the ladder.
void MarkStep(cairo_t* cr, const Ladder& l, int h, Rgb colour) {
  const double y = StepY(l, h);
  RoundedRect(cr, l.x - 10, y - 9, 76, 18, 8);
  SetColour(cr, colour, 0.35);
  cairo_fill_preserve(cr);
  SetColour(cr, colour);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// Draws a bracket to the right of the ladder from the lower step to the higher one. Each lane lies
// 44 pixels further right, so overlapping intervals can stand side by side; with counts shown, all
// lanes move 22 more to clear the numbers.
void Interval(cairo_t* cr, const Ladder& l, int from, int to, int lane, Rgb colour, const std::string& label,
              const std::string& label2) {
  const double x = l.x + 78 + 44 * lane + (l.counts ? 22 : 0);
  // The ends are pulled in by 3 pixels, so two brackets in one lane that share a step stay apart:
  // one ends 3 below the rung and the next starts 3 above it.
  const double y1 = StepY(l, from) + 3, y2 = StepY(l, to) - 3;
  SetColour(cr, colour);
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, x - 8, y1);
  cairo_line_to(cr, x, y1);
  cairo_line_to(cr, x, y2);
  cairo_line_to(cr, x - 8, y2);
  cairo_stroke(cr);
  const double mid = (y1 + y2) / 2;
  if (!label.empty()) {
    // The label stands on a small plate so that rungs behind it do not cut it.
    cairo_save(cr);
    // Measures both lines in the sizes they are drawn in below, to fit the plate to the wider one.
    // A change of font or size in Label's calls has to be made here too. A second line without a
    // first is not drawn.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14);
    cairo_text_extents_t e1, e2;
    cairo_text_extents(cr, label.c_str(), &e1);
    cairo_set_font_size(cr, 12);
    cairo_text_extents(cr, label2.c_str(), &e2);
    cairo_restore(cr);
    const double w = std::max(e1.x_advance, e2.x_advance) + 12, h = label2.empty() ? 22 : 38;
    Box(cr, x + 6, mid - h / 2, w, h, Bytes(255, 255, 255), colour, 0.88);
    if (label2.empty()) {
      Label(cr, label, x + 12, mid - 5, 14, colour, true);
    } else {
      Label(cr, label, x + 12, mid + 3, 14, colour, true);
      Label(cr, label2, x + 12, mid - 13, 12, Mix(colour, kInkDark, 0.4));
    }
  }
}

void RaiseArrow(cairo_t* cr, const Ladder& l, int from, int to, Rgb colour) {
  const double y1 = StepY(l, from), y2 = StepY(l, to), x = l.x - 4;
  const double bulge = l.x - 60;
  SetColour(cr, colour);
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, x, y1);
  cairo_curve_to(cr, bulge, y1 + 20, bulge, y2 - 40, x - 14, y2 - 8);
  cairo_stroke(cr);
  // The curve stops short of the rung, and this short piece supplies the head, ending exactly on
  // the rung's left end.
  ArrowLine(cr, x - 16, y2 - 10, x, y2, colour, 5);
}

// The one ladder behind the sheet: a just octave on A2, other fields at their defaults. DrawSheet,
// EqualStepY and SheetLabelX all start from it, which keeps them aligned.
Ladder SheetLadder() {
  Ladder l;
  l.rootName = 9;
  l.rootOctave = 2;
  l.justIntonation = true;
  l.steps = 12;
  return l;
}

// A half step of the A major scale? The scale's steps carry lines; the others are the extra frets.
bool AScale(int h) {
  // Counts from the sheet's root A, unlike InScale, and includes the upper root. h must lie within
  // 0 to 12, as nothing wraps it.
  static const bool kIn[13] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1};
  return kIn[h];
}

// 364 is the top rung of the just table, so both tunings span the same height there and differ in
// between: step 4 lies at about 121 here and at 118 in the table.
double EqualStepY(int h) { return SheetLadder().rootY + 364.0 * h / 12.0; }
// The x where DrawSheet puts its length labels, 22 right of the sheet's edge; it must follow any
// change to that edge.
double SheetLabelX() { return SheetLadder().x + 86 + 22; }

void DrawSheet(cairo_t* cr, const SheetStage& st) {
  const Ladder l = SheetLadder();
  const double bottom = StepY(l, 0) - 40, top = StepY(l, 12) + 40, left = l.x - 30, right = l.x + 86;
  const double cx = (left + right) / 2, cy = (bottom + top) / 2;
  cairo_save(cr);
  // Turns the sheet about its own centre, clockwise for a positive angle. Lines and length labels
  // turn with it; the foot, poles and step letters come after the restore and stay upright.
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, -st.angle);
  cairo_translate(cr, -cx, -cy);
  // The sheet of paper with its lines at the string lengths.
  RoundedRect(cr, left, bottom, right - left, top - bottom, 6);
  SetColour(cr, Bytes(255, 253, 240), 0.96);
  cairo_fill_preserve(cr);
  SetColour(cr, Bytes(180, 165, 130));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  static const char* kLen[13] = {"1", "15/16", "8/9", "5/6", "4/5", "3/4", "32/45", "2/3", "5/8", "3/5", "5/9", "8/15", "1/2"};
  // The order in which the extra lines get their labels. extras = 0 leaves these lines out, 1
  // draws them all unlabelled, 2 labels step 1, 3 labels steps 1 and 3, and 6 labels all five. An
  // equal-tempered sheet draws every line whatever extras says.
  static const int kExtraOrder[5] = {1, 3, 6, 8, 10};
  for (int h = 0; h <= 12; ++h) {
    const double y = st.equalTempered ? EqualStepY(h) : StepY(l, h);
    bool extra = !AScale(h);
    if (extra && st.extras == 0 && !st.equalTempered) continue;
    SetColour(cr, extra ? kChromaticStep : kScaleStep);
    cairo_set_line_width(cr, extra ? 4 : 5);
    cairo_move_to(cr, left + 12, y);
    cairo_line_to(cr, right - 12, y);
    cairo_stroke(cr);
    bool labelled = !extra;
    if (extra)
      for (int k = 0; k < st.extras - 1 && k < 5; ++k) labelled |= kExtraOrder[k] == h;
    if (st.equalTempered) {
      // Every step the same factor up: the frequency factor against the lowest step.
      char factor[24];
      // Step 7 reads "x 1.4983". The two ends use formats without a number, and the surplus
      // argument is then ignored.
      std::snprintf(factor, sizeof factor, h == 0 ? "x 1" : (h == 12 ? "x 2" : "x %.4f"), std::pow(2.0, h / 12.0));
      Label(cr, factor, right + 22, y - 5, 13, extra ? kChromaticStep : Bytes(120, 100, 70), false);
    } else if (labelled) {
      Label(cr, kLen[h], right + 22, y - 5, 13, extra ? kChromaticStep : Bytes(120, 100, 70), extra);
    }
  }
  cairo_restore(cr);
  if (st.angle == 0 && !st.foot.empty()) Label(cr, st.foot, l.x + 28, bottom - 22, 14, kInkDark, true, 0);
  if (st.poles) {
    for (double px : {left - 14, right + 2}) {
      RoundedRect(cr, px, bottom - 16, 12, top - bottom + 32, 5);
      SetColour(cr, Bytes(150, 98, 52));
      cairo_fill(cr);
    }
  }
  if (st.steps && !st.equalTempered) {
    // Whole (W) and half (H) steps of the scale, beside the ladder.
    int last = 0;
    // last is the previous scale step, so a distance of 1 is a half step. The letters come out as
    // W W H W W W H from the bottom up, each midway between its two lines.
    for (int h = 1; h <= 12; ++h) {
      if (!AScale(h)) continue;
      const bool half = h - last == 1;
      const double y = (StepY(l, last) + StepY(l, h)) / 2;
      Label(cr, half ? "H" : "W", left - 30, y - 6, 16, half ? Bytes(220, 30, 30) : Bytes(30, 30, 220), true, 0);
      last = h;
    }
  }
}


// Uses the same font as Label, so a box sized with this width fits the text Label draws. The
// caller's font is restored.
double TextWidth(cairo_t* cr, const std::string& text, double size, bool bold) {
  cairo_save(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_restore(cr);
  return e.x_advance;
}

// The top edge stays at 150 and the box grows downwards, to 120 with one line or 100 with two. It
// is at least 340 wide and widens for longer text. An empty first line draws nothing, even if
// there is a second.
void Caption(cairo_t* cr, const std::string& line1, const std::string& line2) {
  if (line1.empty()) return;
  const double h = line2.empty() ? 30 : 50;
  const double w = std::max({340.0, TextWidth(cr, line1, 15, true) + 26, TextWidth(cr, line2, 14, false) + 26});
  Box(cr, 340, 150 - h, w, h, Bytes(255, 255, 255), Bytes(190, 180, 160));
  Label(cr, line1, 352, 150 - 20, 15, kInkDark, true);
  if (!line2.empty()) Label(cr, line2, 352, 150 - 42, 14, kInkDark);
}

void StaffGuide(cairo_t* cr, double x, double alpha) {
  SetColour(cr, kInkDark, alpha);
  cairo_set_line_width(cr, 1.5);
  for (int i = 0; i < 5; ++i) {
    cairo_move_to(cr, x, 480 + 20 * i);
    cairo_line_to(cr, 1100, 480 + 20 * i);
  }
  // One stroke for all five lines; the heights 480 to 560 match StaffY.
  cairo_stroke(cr);
}

// Lays the pictures out four to a sheet, each at its place in a 1124 x 775 window. Without a
// contact sheet folder there is nothing to do, and that counts as success.
bool WriteWindowPreviews(const BuildContext& ctx, const std::string& name, const std::vector<PackImage>& images,
                         const std::vector<WindowOrigin>& origins, bool staffGuide) {
  if (ctx.contactSheets.empty()) return true;
  constexpr int kW = 1124, kH = 775, kPerSheet = 4;
  constexpr double kScale = 1.0;
  const int cellW = static_cast<int>(kW * kScale) + 10, cellH = static_cast<int>(kH * kScale) + 24;
  bool ok = true;
  for (size_t first = 0; first < images.size(); first += kPerSheet) {
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * cellW + 10, 2 * cellH + 10);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (size_t i = first; i < std::min(images.size(), first + kPerSheet); ++i) {
      const int col = static_cast<int>((i - first) % 2), row = static_cast<int>((i - first) / 2);
      // The clip keeps a picture that overhangs its window out of the neighbouring cells. The
      // restore below lifts it again, since the label stands above the cell.
      cairo_save(cr);
      cairo_translate(cr, 10 + col * cellW, 20 + row * cellH);
      cairo_scale(cr, kScale, kScale);
      cairo_rectangle(cr, 0, 0, kW, kH);
      cairo_clip(cr);
      cairo_set_source_rgb(cr, 0.86, 0.87, 0.88);
      cairo_paint(cr);
      if (staffGuide) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
        for (int k = 0; k < 5; ++k) cairo_rectangle(cr, 600, kH - 480 - 20 * k, 500, 1);
        cairo_fill(cr);
      }
      const PackImage& im = images[i];
      // Pictures beyond the end of origins share its last entry, so one origin can serve a whole
      // set. origins must hold at least one entry.
      const WindowOrigin o = origins[std::min(i, origins.size() - 1)];
      cairo_surface_t* pic = SurfaceFromRgba(im.width, im.height, im.rgba);
      // The sheet's y runs downwards, so the bottom-left origin becomes a top edge: a picture 200
      // high at o.y = 100 starts 475 below the window's top.
      cairo_set_source_surface(cr, pic, o.x, kH - o.y - im.height);
      cairo_paint(cr);
      cairo_surface_destroy(pic);
      cairo_restore(cr);
      char label[128];
      std::snprintf(label, sizeof label, "%zu (%zu in the file): %s", i, i + 1, im.label.c_str());
      cairo_set_source_rgb(cr, 0, 0, 0.5);
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 14);
      cairo_move_to(cr, 10 + col * cellW, 14 + row * cellH);
      cairo_show_text(cr, label);
    }
    cairo_destroy(cr);
    // The write stands before "&& ok" so that later sheets are still written after one fails,
    // while the failure is kept for the result.
    ok = WriteReviewPng(ctx, name + "-window-" + std::to_string(first / kPerSheet + 1) + ".png", sheet) && ok;
    cairo_surface_destroy(sheet);
  }
  return ok;
}

// One diatonic step is half the 20-pixel line spacing. E4, two steps above C4, gives 480, the
// bottom line of StaffGuide, and F5, ten steps up, gives 560, the top one.
double StaffY(int diatonicAboveC4) { return 460 + 10 * diatonicAboveC4; }

}  // namespace datagen::pictures
