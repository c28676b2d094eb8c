// The introduction lesson's string-length pictures, from the math quiz to the guitar:
//   Images17 (1, 1024 x 512 at (56, 140)): the quiz: a frequency axis drawn
//     logarithmically (220 Hz at x 101, an octave every 361 pixels, where the
//     lesson's pins and octave brackets point) and the upright string on the
//     right (x 1016, from y 186 to 506, where its arrow marks lengths; the
//     lengths are named right of it). The picture stands 56 pixels in from
//     the window's left edge so that the string's box and names end inside it.
//   Images18 (1) and Images19 (7), 1024 x 1024 at (0, 114): the sheet of
//     strings: the eight strings of the just scale hanging from one beam,
//     each as long as its ratio and standing above its frequency (x 101 +
//     364 log2(f / 220), as the slider's string moves); 1/1, 1/2, 2/3, 3/4 and
//     4/5 shown, 8/9, 3/5 and 8/15 waiting; Images19 picture 4 f1 + 2 f2 + f3
//     reveals 8/9 (f1), 3/5 (f2) and 8/15 (f3).
//   Images30 (10): the same sheet with the three ratios constructed from the
//     strongest overtones (2/3 of 2/3 doubled, 2/3 and 3/4 of 4/5).
//   Images20 (9, 512 x 512): the slider's string: 1..7 swinging (squeezed by
//     the lesson to the string's length, its ends then stay at the clamp and at
//     the beam), 8 the clamp at its lower end, 9 its mark on the frequency axis.
//   Images21 (11): the sheet beside a guitar on its head, its frets where the
//     string lengths of the equal tempered half steps lie; 3 onwards with all
//     frequencies halved for the A string (110 Hz), 4..11 a line from each
//     ratio to its fret, one note after another.
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "canvas.h"
#include "lesson_scenes.h"

namespace datagen::pictures {
const char* IntroRatiosCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

std::string Version() {
  return std::string("1 ") + IntroRatiosCodeStamp() + " " + LessonScenesCodeStamp() + " " + CanvasCodeStamp();
}

// ---- the sheet of strings ------------------------------------------------------------

constexpr double kOx = 0, kOy = 114;            // where the lesson puts the full pictures
constexpr double kBeamY = 527, kLength = 312;   // the strings' upper fixation and a whole string's length
constexpr double kAxisY = 196;                  // the frequency axis under the strings

double FreqX(double hz) { return 101 + 364 * std::log2(hz / 220.0); }
double EndY(double ratio) { return kBeamY - kLength * ratio; }

struct Ratio {
  int num, den;
  double hz;
  const char* hzText;
  const char* halfText;  // an octave lower, on the guitar's A string
  int semitones;
};
constexpr Ratio kScale[8] = {{1, 1, 220.0, "220 Hz", "110 Hz", 0},          {8, 9, 247.5, "247.5 Hz", "123.75 Hz", 2},
                             {4, 5, 275.0, "275 Hz", "137.5 Hz", 4},         {3, 4, 293.333, "293.33 Hz", "146.67 Hz", 5},
                             {2, 3, 330.0, "330 Hz", "165 Hz", 7},           {3, 5, 366.667, "366.67 Hz", "183.33 Hz", 9},
                             {8, 15, 412.5, "412.5 Hz", "206.25 Hz", 11},    {1, 2, 440.0, "440 Hz", "220 Hz", 12}};
// The three ratios the learner discovers, in the order of the lesson's flags.
constexpr int kHidden[3] = {1, 5, 6};

double RatioOf(int i) { return static_cast<double>(kScale[i].num) / kScale[i].den; }
std::string RatioText(int i) { return std::to_string(kScale[i].num) + "/" + std::to_string(kScale[i].den); }

const Rgb kString = Bytes(46, 104, 196), kWaiting = Bytes(150, 150, 160), kNew = Bytes(40, 150, 60),
          kFocus = Bytes(236, 132, 30), kDerived = Bytes(150, 70, 176), kWood = Bytes(150, 98, 52);

struct SheetLook {
  bool shown[8] = {true, false, true, true, true, false, false, true};
  bool fresh[8] = {};    // just revealed: in green
  bool thick[8] = {};    // a building block
  int focus = -1;        // the string being talked about
  bool halved = false;   // the guitar's octave
  double beamRight = 530;
};

void Peg(cairo_t* cr, double x, double y, Rgb colour) {
  cairo_arc(cr, x, y, 5, 0, 2 * M_PI);
  SetColour(cr, colour);
  cairo_fill(cr);
}

// A string's ratio on a small plate right of its lower end, clear of the next string.
void RatioTag(cairo_t* cr, double x, double bottom, const std::string& r, Rgb colour) {
  const double w = TextWidth(cr, r, 13, true) + 10;
  Box(cr, x + 8, bottom - 13, w, 20, Bytes(255, 255, 255), colour, 0.95);
  Label(cr, r, x + 13, bottom - 8, 13, colour, true);
}

void DrawStringsSheet(cairo_t* cr, const SheetLook& look) {
  Box(cr, 40, 128, look.beamRight + 30 - 40, 440, Bytes(252, 248, 236), Bytes(205, 190, 160), 0.9);
  // The path of a string's lower end as its length changes: where the slider's string ends.
  SetColour(cr, kWaiting, 0.6);
  cairo_set_line_width(cr, 1.5);
  const double dots[] = {2, 5};
  cairo_set_dash(cr, dots, 2, 0);
  for (double hz = 212; hz <= 456; hz += 2) {
    const double x = FreqX(hz), y = EndY(220.0 / hz);
    if (hz == 212) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  // The frequency axis.
  SetColour(cr, kInkDark);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 60, kAxisY);
  cairo_line_to(cr, look.beamRight + 8, kAxisY);
  cairo_stroke(cr);
  ArrowLine(cr, look.beamRight, kAxisY, look.beamRight + 18, kAxisY, kInkDark, 2);
  Label(cr, "frequency", look.beamRight + 18, kAxisY + 8, 12, kInkDark, false, 1);
  for (int i = 0; i < 8; ++i) {
    const double x = FreqX(kScale[i].hz), bottom = EndY(RatioOf(i));
    const bool shown = look.shown[i];
    const Rgb c = !shown ? kWaiting : (look.fresh[i] ? kNew : (look.focus == i ? kFocus : kString));
    SetColour(cr, c);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, x, kAxisY - 5);
    cairo_line_to(cr, x, kAxisY + 5);
    cairo_stroke(cr);
    // The string itself; a waiting one is only outlined.
    cairo_set_line_width(cr, look.thick[i] || look.focus == i ? 6 : 3.5);
    if (!shown) {
      const double dash[] = {7, 6};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_set_line_width(cr, 2);
    }
    cairo_move_to(cr, x, bottom);
    cairo_line_to(cr, x, kBeamY);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    Peg(cr, x, bottom, shown ? Bytes(70, 70, 80) : kWaiting);
    // The ratio beside its string's end and the frequency on the axis, in two rows.
    RatioTag(cr, x, bottom, shown ? RatioText(i) : "?", c);
    const std::string f = shown ? (look.halved ? kScale[i].halfText : kScale[i].hzText) : "? Hz";
    Label(cr, f, x, i % 2 == 0 ? kAxisY - 20 : kAxisY - 37, 12, shown ? kInkDark : kWaiting, look.fresh[i], 0);
  }
  // The beam the strings hang from: their upper fixation.
  RoundedRect(cr, 62, kBeamY, look.beamRight - 62, 14, 4);
  SetColour(cr, kWood);
  cairo_fill(cr);
  if (look.halved) Label(cr, "all frequencies : 2", 66, kBeamY + 22, 13, kFocus, true);
}

// A picture drawn once and copied into each picture that starts from it.
std::unique_ptr<WindowPicture> CopyOf(const WindowPicture& base, double ox, double oy) {
  auto p = std::make_unique<WindowPicture>(ox, oy);
  cairo_t* cr = p->cr();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, cairo_get_target(base.cr()), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return p;
}

// ---- Images18, Images19 --------------------------------------------------------------

PackImage Reveal(int flags, const std::string& label) {
  WindowPicture p(kOx, kOy);
  SheetLook look;
  for (int k = 0; k < 3; ++k) {
    const bool on = flags & (4 >> k);
    look.shown[kHidden[k]] = on;
    look.fresh[kHidden[k]] = on;
  }
  DrawStringsSheet(p.cr(), look);
  return p.Take(label);
}

std::vector<PackImage> Images19() {
  std::vector<PackImage> set;
  for (int k = 1; k <= 7; ++k) {
    std::string label = std::to_string(k) + " revealed:";
    if (k & 4) label += " 8/9";
    if (k & 2) label += " 3/5";
    if (k & 1) label += " 8/15";
    set.push_back(Reveal(k, label));
  }
  return set;
}

// ---- Images30 ------------------------------------------------------------------------

// A bracket right of a string over the part of it that swings (from the beam down).
void PartBracket(cairo_t* cr, int i, double part, Rgb colour, const std::string& label) {
  const double x = FreqX(kScale[i].hz) + 12, top = kBeamY - 4, bottom = kBeamY - kLength * RatioOf(i) * part;
  SetColour(cr, colour);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, x - 5, top);
  cairo_line_to(cr, x, top);
  cairo_line_to(cr, x, bottom);
  cairo_line_to(cr, x - 5, bottom);
  cairo_stroke(cr);
  const double w = TextWidth(cr, label, 12, true) + 10;
  Box(cr, x + 4, (top + bottom) / 2 - 10, w, 20, Bytes(255, 255, 255), colour, 0.95);
  Label(cr, label, x + 9, (top + bottom) / 2 - 5, 12, colour, true);
}

// A string that is not in the scale: dashed, with its ratio and frequency.
void ExtraString(cairo_t* cr, double hz, double ratio, const std::string& r, const std::string& f, Rgb colour) {
  const double x = FreqX(hz), bottom = EndY(ratio);
  SetColour(cr, colour);
  cairo_set_line_width(cr, 4);
  const double dash[] = {9, 5};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, x, bottom);
  cairo_line_to(cr, x, kBeamY);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  Peg(cr, x, bottom, colour);
  RatioTag(cr, x, bottom, r, colour);
  if (!f.empty()) {
    SetColour(cr, colour);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, x, kAxisY - 5);
    cairo_line_to(cr, x, kAxisY + 5);
    cairo_stroke(cr);
    Label(cr, f, x, kAxisY - 20, 12, colour, true, 0);
  }
}

// The explanation beside the sheet, below where the mascot stands.
void Panel(cairo_t* cr, const std::string& title, const std::string& formula, const std::string& line3 = "",
           const std::string& line4 = "") {
  Box(cr, 580, 200, 420, 230, Bytes(255, 255, 255), Bytes(190, 180, 160), 0.94);
  Label(cr, title, 600, 395, 17, kInkDark, true);
  Label(cr, formula, 600, 335, 30, kFocus, true);
  if (!line3.empty()) Label(cr, line3, 600, 280, 17, kInkDark);
  if (!line4.empty()) Label(cr, line4, 600, 250, 17, kInkDark);
}

std::vector<PackImage> Images30() {
  std::vector<PackImage> set;
  struct Step {
    std::function<void(cairo_t*, SheetLook&)> look;
    std::function<void(cairo_t*)> draw;
    const char* label;
  };
  const int two3 = 4, four5 = 2, eight9 = 1, eight15 = 6, three5 = 5;
  auto none = [](cairo_t*, SheetLook&) {};
  const Step steps[10] = {
      {[&](cairo_t*, SheetLook& l) { l.focus = two3; },
       [](cairo_t* cr) { Panel(cr, "The string of two thirds:", "2/3", "the strongest overtone", "after the octave"); },
       "1 the string of 2/3"},
      {[&](cairo_t*, SheetLook& l) { l.focus = two3; },
       [&](cairo_t* cr) {
         PartBracket(cr, two3, 2.0 / 3, kDerived, "2/3 of it");
         Panel(cr, "Its strongest overtone:", "2/3 of 2/3", "two thirds of it again");
       },
       "2 two thirds of it again"},
      {[&](cairo_t*, SheetLook& l) { l.focus = two3; },
       [&](cairo_t* cr) {
         PartBracket(cr, two3, 2.0 / 3, kDerived, "2/3 of it");
         ExtraString(cr, 495, 4.0 / 9, "4/9", "", kDerived);
         Panel(cr, "Of the whole string:", "2/3 * 2/3 = 4/9", "in relation to", "the original string");
       },
       "3 2/3 * 2/3 = 4/9"},
      {none,
       [&](cairo_t* cr) {
         ExtraString(cr, 495, 4.0 / 9, "4/9", "495 Hz", kDerived);
         Panel(cr, "And will swing with 495 Hz", "220 * 9/4 = 495", "or 330 * 3/2 = 495 Hz",
               "outside our octave (220 - 440 Hz)");
       },
       "4 4/9 swings with 495 Hz"},
      {[&](cairo_t*, SheetLook& l) { l.fresh[eight9] = true; },
       [&](cairo_t* cr) {
         ExtraString(cr, 495, 4.0 / 9, "4/9", "495 Hz", kDerived);
         ArrowLine(cr, FreqX(495) - 8, EndY(4.0 / 9) - 40, FreqX(247.5) + 14, EndY(8.0 / 9) + 12, kNew, 3);
         Panel(cr, "Double the length:", "8/9", "(4/9 + 4/9 = 8/9)");
       },
       "5 doubled: 8/9"},
      {[&](cairo_t*, SheetLook& l) {
         l.fresh[eight9] = true;
         l.focus = eight9;
       },
       [](cairo_t* cr) {
         Panel(cr, "One step above the fundamental:", "8/9", "220 * 9/8 = 247.5 Hz");
       },
       "6 8/9 swings with 247.5 Hz"},
      {[&](cairo_t*, SheetLook& l) { l.focus = four5; },
       [&](cairo_t* cr) {
         PartBracket(cr, four5, 2.0 / 3, kDerived, "2/3 of it");
         Panel(cr, "Similarly, two thirds", "2/3 of 4/5", "of our four fifths string");
       },
       "7 2/3 of the 4/5 string"},
      {[&](cairo_t*, SheetLook& l) {
         l.focus = four5;
         l.fresh[eight15] = true;
       },
       [&](cairo_t* cr) {
         PartBracket(cr, four5, 2.0 / 3, kDerived, "2/3 of it");
         Panel(cr, "We get", "2/3 * 4/5 = 8/15", "220 * 15/8 = 412.5 Hz");
       },
       "8 2/3 * 4/5 = 8/15"},
      {[&](cairo_t*, SheetLook& l) {
         l.focus = four5;
         l.fresh[eight15] = true;
         l.fresh[three5] = true;
       },
       [&](cairo_t* cr) {
         PartBracket(cr, four5, 3.0 / 4, kDerived, "3/4 of it");
         Panel(cr, "And three quarters of it:", "3/4 * 4/5 = 3/5", "220 * 5/3 = 366.67 Hz");
       },
       "9 3/4 * 4/5 = 3/5"},
      {[&](cairo_t*, SheetLook& l) {
         for (int i : {two3, four5, 3, 7}) l.thick[i] = true;
         for (int i : {eight9, eight15, three5}) l.fresh[i] = true;
       },
       [](cairo_t* cr) {
         Box(cr, 580, 200, 420, 230, Bytes(255, 255, 255), Bytes(190, 180, 160), 0.94);
         Label(cr, "Only the strongest overtones", 600, 400, 17, kInkDark, true);
         Label(cr, "1/2   2/3   3/4   4/5", 600, 355, 26, kString, true);
         Label(cr, "8/9 = 2/3 * 2/3 * 2", 600, 305, 18, kNew, true);
         Label(cr, "8/15 = 2/3 * 4/5", 600, 270, 18, kNew, true);
         Label(cr, "3/5 = 3/4 * 4/5", 600, 235, 18, kNew, true);
       },
       "10 the scale from four ratios"},
  };
  for (const Step& s : steps) {
    WindowPicture p(kOx, kOy);
    SheetLook look;
    for (bool& b : look.shown) b = true;
    look.beamRight = 545;
    s.look(p.cr(), look);
    DrawStringsSheet(p.cr(), look);
    s.draw(p.cr());
    set.push_back(p.Take(s.label));
  }
  return set;
}

// ---- Images20 ------------------------------------------------------------------------

constexpr double kSliderStringX = 197, kSliderLow = 40, kSliderHigh = 365;

std::vector<PackImage> Images20() {
  std::vector<PackImage> set;
  for (int k = 0; k < 7; ++k) {
    // One swing in seven pictures; the lesson stretches the picture so that
    // rows 40 to 365 from the bottom run from the clamp to the beam.
    WindowPicture p(0, 0, 512, 512);
    cairo_t* cr = p.cr();
    const double a = 10 * std::cos(2 * M_PI * k / 7);
    cairo_move_to(cr, kSliderStringX - 10, kSliderLow);
    for (double t = 0; t <= 1.0001; t += 0.05)
      cairo_line_to(cr, kSliderStringX - 10 * std::sin(M_PI * t), kSliderLow + (kSliderHigh - kSliderLow) * t);
    for (double t = 1; t >= -0.0001; t -= 0.05)
      cairo_line_to(cr, kSliderStringX + 10 * std::sin(M_PI * t), kSliderLow + (kSliderHigh - kSliderLow) * t);
    SetColour(cr, Bytes(220, 60, 50), 0.18);
    cairo_fill(cr);
    cairo_move_to(cr, kSliderStringX, kSliderLow);
    for (double t = 0; t <= 1.0001; t += 0.025)
      cairo_line_to(cr, kSliderStringX + a * std::sin(M_PI * t), kSliderLow + (kSliderHigh - kSliderLow) * t);
    SetColour(cr, Bytes(210, 40, 40));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    set.push_back(p.Take(std::to_string(k + 1) + " the string swinging"));
  }
  {
    // The clamp that shortens the string, its top where the string ends. It
    // is slim and reaches out to the left only: right of a string's end, and
    // just below the next string's end, stand the ratio tags (from 8 pixels
    // right of a string), which the clamp must leave readable.
    WindowPicture p(0, 0, 512, 512);
    cairo_t* cr = p.cr();
    RoundedRect(cr, kSliderStringX - 38, 38, 43, 7, 3);
    SetColour(cr, Bytes(60, 64, 80));
    cairo_fill(cr);
    RoundedRect(cr, kSliderStringX - 32, 40, 32, 3, 1.5);
    SetColour(cr, Bytes(160, 166, 180));
    cairo_fill(cr);
    set.push_back(p.Take("8 the clamp"));
  }
  {
    // The string's frequency on the axis (the picture stands at y 171: the axis lies at row 25).
    WindowPicture p(0, 0, 512, 512);
    cairo_t* cr = p.cr();
    cairo_move_to(cr, kSliderStringX, 27);
    cairo_line_to(cr, kSliderStringX - 9, 42);
    cairo_line_to(cr, kSliderStringX + 9, 42);
    cairo_close_path(cr);
    SetColour(cr, Bytes(210, 40, 40));
    cairo_fill_preserve(cr);
    SetColour(cr, Bytes(120, 16, 16));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    set.push_back(p.Take("9 the mark on the axis"));
  }
  return set;
}

// ---- Images21 ------------------------------------------------------------------------

// The guitar stands on its head: the bridge on top level with the beam, the
// nut below; fret k lies where a string of 2^(-k/12) of the length ends.
constexpr double kNeckX = 700, kBridgeY = 533.5, kNutY = 217.3;
double FretY(int k) { return kBridgeY - (kBridgeY - kNutY) * std::pow(2.0, -k / 12.0); }
constexpr double kStringGap = 8.4;
double GuitarStringX(int s) { return kNeckX - 2.5 * kStringGap + s * kStringGap; }
constexpr int kAString = 1;

void DrawGuitar(cairo_t* cr) {
  // Body: the big bout above the bridge, the small one towards the neck.
  auto bout = [&](double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, kNeckX, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  };
  bout(560, 125, 90);
  bout(420, 98, 70);
  cairo_rectangle(cr, kNeckX - 80, 420, 160, 140);
  cairo_pattern_t* wood = cairo_pattern_create_linear(kNeckX - 125, 0, kNeckX + 125, 0);
  cairo_pattern_add_color_stop_rgb(wood, 0, 0.80, 0.55, 0.28);
  cairo_pattern_add_color_stop_rgb(wood, 0.5, 0.93, 0.72, 0.42);
  cairo_pattern_add_color_stop_rgb(wood, 1, 0.78, 0.52, 0.26);
  cairo_set_source(cr, wood);
  cairo_fill(cr);
  cairo_pattern_destroy(wood);
  SetColour(cr, Bytes(110, 62, 26));
  cairo_set_line_width(cr, 3);
  bout(560, 125, 90);
  cairo_stroke(cr);
  cairo_arc(cr, kNeckX, 440, 36, 0, 2 * M_PI);
  SetColour(cr, Bytes(50, 30, 18));
  cairo_fill(cr);
  // Neck and head.
  cairo_rectangle(cr, kNeckX - 28, kNutY, 56, 390 - kNutY);
  SetColour(cr, Bytes(96, 58, 30));
  cairo_fill(cr);
  RoundedRect(cr, kNeckX - 30, 122, 60, kNutY - 122, 8);
  SetColour(cr, Bytes(120, 72, 36));
  cairo_fill(cr);
  for (int i = 0; i < 3; ++i)
    for (int side : {-1, 1}) {
      cairo_arc(cr, kNeckX + side * 38, 140 + 26 * i, 7, 0, 2 * M_PI);
      SetColour(cr, Bytes(215, 210, 200));
      cairo_fill(cr);
    }
  // Bridge, nut and frets.
  RoundedRect(cr, kNeckX - 40, kBridgeY - 6, 80, 12, 3);
  SetColour(cr, Bytes(70, 40, 20));
  cairo_fill(cr);
  cairo_rectangle(cr, kNeckX - 30, kNutY - 3, 60, 6);
  SetColour(cr, Bytes(242, 236, 220));
  cairo_fill(cr);
  for (int k = 1; k <= 12; ++k) {
    cairo_move_to(cr, kNeckX - 28, FretY(k));
    cairo_line_to(cr, kNeckX + 28, FretY(k));
  }
  SetColour(cr, Bytes(200, 200, 210));
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  for (int s = 0; s < 6; ++s) {
    cairo_move_to(cr, GuitarStringX(s), 150);
    cairo_line_to(cr, GuitarStringX(s), kBridgeY);
  }
  SetColour(cr, Bytes(235, 230, 215));
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

void AString(cairo_t* cr) {
  cairo_move_to(cr, GuitarStringX(kAString), kNutY);
  cairo_line_to(cr, GuitarStringX(kAString), kBridgeY);
  SetColour(cr, Bytes(220, 30, 30));
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  Label(cr, "A string: 110 Hz", kNeckX + 42, kNutY - 14, 14, Bytes(220, 30, 30), true);
}

// A line from a ratio's string end to the fret the guitar has for it.
void FretLine(cairo_t* cr, int i) {
  const double x = FreqX(kScale[i].hz), y = EndY(RatioOf(i)), fy = FretY(kScale[i].semitones);
  SetColour(cr, kString);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, x + 14 + TextWidth(cr, RatioText(i), 13, true) + 10, y);
  cairo_line_to(cr, 575, y);
  cairo_line_to(cr, kNeckX - 28, fy);
  cairo_stroke(cr);
}

std::vector<PackImage> Images21() {
  std::vector<PackImage> set;
  WindowPicture base(kOx, kOy), halvedBase(kOx, kOy);
  SheetLook look;
  for (bool& b : look.shown) b = true;
  DrawStringsSheet(base.cr(), look);
  DrawGuitar(base.cr());
  look.halved = true;
  DrawStringsSheet(halvedBase.cr(), look);
  DrawGuitar(halvedBase.cr());
  AString(halvedBase.cr());
  set.push_back(base.Take("1 the guitar, on its head"));
  {
    auto p = CopyOf(base, kOx, kOy);
    cairo_t* cr = p->cr();
    const double dash[] = {8, 6};
    cairo_set_dash(cr, dash, 2, 0);
    SetColour(cr, kFocus);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, 66, (kBeamY + kBridgeY) / 2);
    cairo_line_to(cr, kNeckX + 60, (kBeamY + kBridgeY) / 2);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    Label(cr, "the upper fixation", 300, kBeamY + 22, 14, kFocus, true, 0);
    set.push_back(p->Take("2 aligned with the upper fixation"));
  }
  set.push_back(halvedBase.Take("3 the A string: 110 Hz, the sheet an octave lower"));
  for (int n = 1; n <= 8; ++n) {
    auto p = CopyOf(halvedBase, kOx, kOy);
    for (int i = 0; i < n; ++i) FretLine(p->cr(), i);
    set.push_back(p->Take(std::to_string(3 + n) + " lines to " + std::to_string(n) + " frets"));
  }
  return set;
}

// ---- Images17 ------------------------------------------------------------------------

constexpr double kQuizX = 56, kQuizY = 140;
constexpr double kQuizAxisY = 420, kQuizStringX = 1016, kQuizLow = 186, kQuizHigh = 506;
double QuizX(double hz) { return 101 + 361.5 * std::log2(hz / 220.0); }

std::vector<PackImage> Images17() {
  WindowPicture p(kQuizX, kQuizY, 1024, 512);
  cairo_t* cr = p.cr();
  Box(cr, kQuizX + 4, 362, 950 - kQuizX - 4, 80, Bytes(252, 248, 236), Bytes(205, 190, 160), 0.9);
  SetColour(cr, kInkDark);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, kQuizX + 20, kQuizAxisY);
  cairo_line_to(cr, 910, kQuizAxisY);
  cairo_stroke(cr);
  ArrowLine(cr, 905, kQuizAxisY, 935, kQuizAxisY, kInkDark, 2.5);
  Label(cr, "frequency", 935, kQuizAxisY + 8, 13, kInkDark, false, 1);
  for (double hz : {220.0, 330.0, 440.0, 660.0, 880.0}) {
    const double x = QuizX(hz);
    cairo_move_to(cr, x, kQuizAxisY - 8);
    cairo_line_to(cr, x, kQuizAxisY + 8);
    SetColour(cr, kInkDark);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    char t[16];
    std::snprintf(t, sizeof t, "%.0f Hz", hz);
    Label(cr, t, x, kQuizAxisY - 30, 15, kInkDark, true, 0);
  }
  // The string with its two fixed points; its length counted from the upper
  // one. The lengths are named right of the string: the lesson's arrows come
  // from the left and point at it.
  Box(cr, 990, 160, 80, 372, Bytes(252, 248, 236), Bytes(205, 190, 160), 0.9);
  SetColour(cr, Bytes(210, 40, 40));
  cairo_set_line_width(cr, 4);
  cairo_move_to(cr, kQuizStringX, kQuizLow);
  cairo_line_to(cr, kQuizStringX, kQuizHigh);
  cairo_stroke(cr);
  for (double y : {kQuizLow - 8, kQuizHigh}) {
    RoundedRect(cr, kQuizStringX - 14, y, 28, 8, 2);
    SetColour(cr, Bytes(60, 64, 80));
    cairo_fill(cr);
  }
  const struct {
    double part;
    const char* text;
  } ticks[] = {{1, "1"}, {0.5, "1/2"}, {0.25, "1/4"}};
  for (const auto& t : ticks) {
    const double y = kQuizHigh - (kQuizHigh - kQuizLow) * t.part;
    SetColour(cr, kInkDark);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, kQuizStringX + 6, y);
    cairo_line_to(cr, kQuizStringX + 16, y);
    cairo_stroke(cr);
    Label(cr, t.text, kQuizStringX + 20, y - 5, 12, kInkDark, true);
  }
  return {p.Take("1 the quiz: frequency axis and string")};
}

// ---- groups --------------------------------------------------------------------------

bool Write(const BuildContext& ctx, const std::string& name, const std::vector<PackImage>& set, WindowOrigin o) {
  return WritePictureSet(ctx, name, set) && WriteWindowPreviews(ctx, name, set, {o}, false);
}

const bool registered17 = RegisterGroup(
    {"images17", Version(), {}, [](const BuildContext& ctx) {
       return Write(ctx, "Images17", Images17(), {kQuizX, kQuizY});
     }});
const bool registered18 = RegisterGroup({"images18", Version(), {}, [](const BuildContext& ctx) {
  return Write(ctx, "Images18", {Reveal(0, "1 five ratios, three to find")}, {kOx, kOy});
}});
const bool registered19 = RegisterGroup(
    {"images19", Version(), {}, [](const BuildContext& ctx) { return Write(ctx, "Images19", Images19(), {kOx, kOy}); }});
const bool registered30 = RegisterGroup(
    {"images30", Version(), {}, [](const BuildContext& ctx) { return Write(ctx, "Images30", Images30(), {kOx, kOy}); }});
// Review sheet: the slider's pictures over the sheet of strings as the lesson
// places them for each note of the scale (the string squeezed to its length).
bool WriteSliderReview(const BuildContext& ctx, const std::vector<PackImage>& slider) {
  if (ctx.contactSheets.empty()) return true;
  const PackImage sheet = Reveal(7, "");
  constexpr int kW = 1124, kH = 775;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * kW, 4 * kH);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_rgb(cr, 0.86, 0.87, 0.88);
  cairo_paint(cr);
  auto place = [&](const PackImage& im, double x, double y, double w, double h) {
    cairo_surface_t* s = SurfaceFromRgba(im.width, im.height, im.rgba);
    cairo_save(cr);
    cairo_translate(cr, x, kH - y - h);
    cairo_scale(cr, w / im.width, h / im.height);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
  };
  // The scale's marker places (x from the frequency, y from the string length, slider bottom 205).
  const int xs[8] = {-96, -34, 21, 55, 117, 172, 234, 268}, ys[8] = {171, 206, 233, 249, 275, 296, 317, 327};
  for (int n = 0; n < 8; ++n) {
    cairo_save(cr);
    cairo_translate(cr, (n % 2) * kW, (n / 2) * kH);
    cairo_rectangle(cr, 0, 0, kW, kH);
    cairo_clip(cr);
    place(sheet, 0, 114, 1024, 1024);
    const double t = (ys[n] - 158) / 325.0;
    place(slider[n % 7], xs[n], ys[n] + 40 * t + 4, 512, 512 * (1 - t));
    place(slider[7], xs[n], ys[n], 512, 512);
    place(slider[8], xs[n], 171, 512, 512);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  const bool ok = WriteReviewPng(ctx, "Images20-on-sheet.png", out);
  cairo_surface_destroy(out);
  return ok;
}

const bool registered20 = RegisterGroup({"images20", Version(), {}, [](const BuildContext& ctx) {
  // Shown at the fundamental's place: the string at (-96, 171), its clamp and mark there too.
  const auto set = Images20();
  std::vector<WindowOrigin> o(9, {-96, 171});
  return WritePictureSet(ctx, "Images20", set) && WriteWindowPreviews(ctx, "Images20", set, o, false) &&
         WriteSliderReview(ctx, set);
}});
const bool registered21 = RegisterGroup(
    {"images21", Version(), {}, [](const BuildContext& ctx) { return Write(ctx, "Images21", Images21(), {kOx, kOy}); }});

}  // namespace
}  // namespace datagen::pictures
