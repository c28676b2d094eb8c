// Images25 and Images29: the pitch board of the ear-training lessons (and of
// the introduction's hearing scenes) and of match-the-note. Nine 1024 x 1024
// pictures each, drawn over window x -140..884, y 56..1080, so that one
// picture pixel is one window pixel: 1 the question view, 4..6 its animation;
// 2 the question view with plates for the written frequencies, 7..9 its
// animation; 3 the answer view.
//
// The board is a wooden frame with two strings, each stretched between two
// upright rails: the first string's vibrating part runs from window x 243 to
// 324, the second's from 630 to 711, both at y 427 when the tones are equal.
// The program draws the strings it moves itself (red when still, green when
// sounding); a picture draws only the string whose tone it animates. Higher
// on the rails is higher in pitch, 160 pixels a semitone, so the answer view
// carries a cents scale on the rails. Outside the board everything is
// transparent: the screen's grey, buttons, answer box and slider box show.
#include <cmath>
#include <cstdio>

#include "canvas.h"

namespace datagen::pictures {
namespace {

// Window pixels to picture pixels (y downwards from the picture's top row).
double Px(double x) { return x + 140; }
double Py(double y) { return 1080 - y; }

const Rgb kWoodLight = Bytes(247, 232, 203);
const Rgb kWoodDeep = Bytes(233, 208, 166);
const Rgb kFrame = Bytes(150, 98, 52);
const Rgb kRail = Bytes(118, 72, 38);
const Rgb kRailLight = Bytes(178, 122, 70);
const Rgb kBrass = Bytes(204, 164, 74);
const Rgb kInk = Bytes(92, 58, 30);
const Rgb kStill = Bytes(222, 96, 84);
const Rgb kSounding = Bytes(96, 196, 74);
const Rgb kPlate = Bytes(255, 250, 236);

constexpr double kBoardLeft = 22, kBoardRight = 750, kBoardBottom = 196, kBoardTop = 664;
constexpr double kRailBottom = 238, kRailTop = 622;
constexpr double kStringY = 427;
constexpr double kFirstX = 243, kSecondX = 630, kStringLength = 81;

enum class Board { EarTraining, MatchNote };

struct View {
  bool plates = false;        // room for the written frequencies
  bool answer = false;        // the answer view: both strings are the program's
  int animationFrame = -1;    // 0..2 while the picture's own string sounds
};

void DrawBoard(cairo_t* cr) {
  RoundedRect(cr, Px(kBoardLeft), Py(kBoardTop), kBoardRight - kBoardLeft, kBoardTop - kBoardBottom, 20);
  cairo_pattern_t* wood = cairo_pattern_create_linear(0, Py(kBoardTop), 0, Py(kBoardBottom));
  cairo_pattern_add_color_stop_rgb(wood, 0, kWoodLight.r, kWoodLight.g, kWoodLight.b);
  cairo_pattern_add_color_stop_rgb(wood, 1, kWoodDeep.r, kWoodDeep.g, kWoodDeep.b);
  cairo_set_source(cr, wood);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(wood);
  SetColour(cr, kFrame);
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
  // The grain: faint waving lines along the board.
  cairo_save(cr);
  RoundedRect(cr, Px(kBoardLeft) + 5, Py(kBoardTop) + 5, kBoardRight - kBoardLeft - 10, kBoardTop - kBoardBottom - 10,
              16);
  cairo_clip(cr);
  SetColour(cr, kFrame, 0.07);
  cairo_set_line_width(cr, 1.6);
  for (int i = 0; i < 26; ++i) {
    const double y0 = kBoardBottom + 10 + i * 18.5;
    cairo_move_to(cr, Px(kBoardLeft), Py(y0));
    for (double x = kBoardLeft; x <= kBoardRight; x += 8)
      cairo_line_to(cr, Px(x), Py(y0 + 3.5 * std::sin(x / 61.0 + i * 1.7) + 1.5 * std::sin(x / 17.0 + i)));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // An inlaid line inside the frame.
  RoundedRect(cr, Px(kBoardLeft) + 13, Py(kBoardTop) + 13, kBoardRight - kBoardLeft - 26, kBoardTop - kBoardBottom - 26,
              12);
  SetColour(cr, kFrame, 0.45);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// The two rails of a string, with a brass peg on each and the string's ends
// tied to the rails' inner faces.
void Rails(cairo_t* cr, double stringX, bool scale, bool numbers) {
  for (double left : {stringX - 11, stringX + kStringLength}) {
    RoundedRect(cr, Px(left), Py(kRailTop), 11, kRailTop - kRailBottom, 4);
    cairo_pattern_t* p = cairo_pattern_create_linear(Px(left), 0, Px(left + 11), 0);
    cairo_pattern_add_color_stop_rgb(p, 0, kRailLight.r, kRailLight.g, kRailLight.b);
    cairo_pattern_add_color_stop_rgb(p, 1, kRail.r, kRail.g, kRail.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    for (double y : {kRailTop + 2, kRailBottom - 2}) {
      cairo_arc(cr, Px(left + 5.5), Py(y), 8, 0, 2 * M_PI);
      SetColour(cr, kBrass);
      cairo_fill_preserve(cr);
      SetColour(cr, kRail);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
  }
  if (!scale) return;
  // Ten cents every 16 pixels, up to a semitone each way; longer marks at 0 and 50 cents.
  for (int k = -10; k <= 10; ++k) {
    const double y = kStringY + 16 * k;
    const bool major = k % 5 == 0;
    for (double left : {stringX - 11, stringX + kStringLength}) {
      SetColour(cr, kPlate, major ? 0.95 : 0.7);
      cairo_set_line_width(cr, major ? 2.2 : 1.2);
      cairo_move_to(cr, Px(left + (major ? 0 : 3)), Py(y));
      cairo_line_to(cr, Px(left + (major ? 11 : 8)), Py(y));
      cairo_stroke(cr);
    }
    if (numbers && major) {
      char text[8];
      std::snprintf(text, sizeof text, "%+d", k * 10);
      SetColour(cr, kInk, 0.85);
      DrawCentredText(cr, k == 0 ? "0" : text, Px(stringX + kStringLength + 25), Py(y), 9, false);
    }
  }
}

// A string the picture draws itself, still or in one of three shapes of its vibration.
void StringAt(cairo_t* cr, double x, double y, int frame) {
  cairo_set_line_width(cr, 4);
  if (frame < 0) {
    SetColour(cr, kStill);
    cairo_move_to(cr, Px(x), Py(y));
    cairo_line_to(cr, Px(x + kStringLength), Py(y));
    cairo_stroke(cr);
    return;
  }
  const double bend = frame == 0 ? 0 : (frame == 1 ? 5 : -5);
  // The blur of the swing, then the string where it is now.
  for (double ghost : {-6.0, 6.0}) {
    SetColour(cr, kSounding, 0.22);
    cairo_move_to(cr, Px(x), Py(y));
    cairo_curve_to(cr, Px(x + 20), Py(y + ghost), Px(x + 61), Py(y + ghost), Px(x + kStringLength), Py(y));
    cairo_stroke(cr);
  }
  SetColour(cr, kSounding);
  cairo_move_to(cr, Px(x), Py(y));
  cairo_curve_to(cr, Px(x + 20), Py(y + bend), Px(x + 61), Py(y + bend), Px(x + kStringLength), Py(y));
  cairo_stroke(cr);
  // Sound spreading from the string, one ring further out each frame.
  cairo_set_line_width(cr, 2.2);
  for (int ring = 0; ring < 2; ++ring) {
    const double r = 14 + 9 * ((frame + ring) % 3);
    SetColour(cr, kSounding, 0.75 - 0.2 * ((frame + ring) % 3));
    const double cx = x + kStringLength / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, Px(cx), Py(y + 14), r, -M_PI * 0.5 - 0.55, -M_PI * 0.5 + 0.55);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, Px(cx), Py(y - 14), r, M_PI * 0.5 - 0.55, M_PI * 0.5 + 0.55);
    cairo_stroke(cr);
  }
}

// A light plate where the program writes a frequency in its 24-point font
// (baseline at y 420, about 18 pixels high).
void Plate(cairo_t* cr, double x1, double x2) {
  RoundedRect(cr, Px(x1), Py(447), x2 - x1, 37, 7);
  SetColour(cr, kPlate);
  cairo_fill_preserve(cr);
  SetColour(cr, kFrame, 0.55);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

void Caption(cairo_t* cr, const char* text, double centreX) {
  SetColour(cr, kInk);
  DrawCentredText(cr, text, Px(centreX), Py(644), 14, true);
}

PackImage BoardPicture(Board kind, int number, View view) {
  Canvas c(1024, 1024);
  cairo_t* cr = c.cr();
  DrawBoard(cr);
  const bool match = kind == Board::MatchNote;
  // The moving strings' rails carry the cents scale: in match-the-note the
  // learner's tone moves in every view, in both lessons both move in the answer.
  Rails(cr, kFirstX, view.answer, false);
  Rails(cr, kSecondX, view.answer || match, view.answer || match);
  Caption(cr, match ? "target tone" : "first tone", kFirstX + kStringLength / 2);
  Caption(cr, match ? "your tone" : "second tone", kSecondX + kStringLength / 2);
  if (view.answer) {
    // The height of equal tones, from the first string across to the second.
    SetColour(cr, kInk, 0.35);
    cairo_set_line_width(cr, 1.5);
    const double dash[] = {6, 5};
    cairo_set_dash(cr, dash, 2, 0);
    // It stops where the second label may stand at the same height.
    cairo_move_to(cr, Px(kFirstX + kStringLength + 14), Py(kStringY));
    cairo_line_to(cr, Px(428), Py(kStringY));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  } else {
    // The string whose tone the picture shows: the second in the ear-training
    // lessons (the first is the program's); in match-the-note the target, but
    // only while it sounds: at rest the program draws it at its own height
    // once the answer is checked, and until then its height is the question.
    const double x = match ? kFirstX : kSecondX;
    if (!match || view.animationFrame >= 0) StringAt(cr, x, kStringY, view.animationFrame);
    if (!match) {
      SetColour(cr, kInk, 0.55);
      DrawCentredText(cr, "?", Px(kSecondX + kStringLength + 27), Py(kStringY), 22, true);
    } else if (view.animationFrame < 0) {
      SetColour(cr, kInk, 0.3);
      DrawCentredText(cr, "?", Px(x + kStringLength / 2), Py(kStringY), 30, true);
    }
  }
  if (view.plates) {
    Plate(cr, match ? 50 : 60, 228);
    Plate(cr, 432, 614);
  }
  // A brass maker's plate at the foot of the board.
  RoundedRect(cr, Px(386), Py(226), 150, 20, 5);
  SetColour(cr, kBrass);
  cairo_fill_preserve(cr);
  SetColour(cr, kFrame);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  SetColour(cr, kInk);
  DrawCentredText(cr, "SONOPTRA", Px(461), Py(216), 11, true);
  char label[64];
  std::snprintf(label, sizeof label, "%d %s%s%s", number, view.answer ? "answer" : "question",
                view.plates ? ", frequencies" : "", view.animationFrame >= 0 ? ", sounding" : "");
  return Take(c, label);
}

std::vector<PackImage> BuildBoard(Board kind) {
  std::vector<PackImage> set;
  set.push_back(BoardPicture(kind, 1, {}));
  set.push_back(BoardPicture(kind, 2, {.plates = true}));
  set.push_back(BoardPicture(kind, 3, {.answer = true}));
  for (int k = 0; k < 3; ++k) set.push_back(BoardPicture(kind, 4 + k, {.animationFrame = k}));
  for (int k = 0; k < 3; ++k) set.push_back(BoardPicture(kind, 7 + k, {.plates = true, .animationFrame = k}));
  return set;
}

const char* PitchBoardCodeStamp() { return __DATE__ " " __TIME__; }

const bool registered25 = RegisterGroup({
    "images25",
    std::string("1 ") + PitchBoardCodeStamp() + " " + CanvasCodeStamp(),
    {},
    [](const BuildContext& ctx) { return WritePictureSet(ctx, "Images25", BuildBoard(Board::EarTraining)); },
});

const bool registered29 = RegisterGroup({
    "images29",
    std::string("1 ") + PitchBoardCodeStamp() + " " + CanvasCodeStamp(),
    {},
    [](const BuildContext& ctx) { return WritePictureSet(ctx, "Images29", BuildBoard(Board::MatchNote)); },
});

}  // namespace
}  // namespace datagen::pictures
