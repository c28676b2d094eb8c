// The introduction lesson's welcome: Images1, Purrlo arriving (46 pictures,
// 190 x 210), and Images11, a singing bird with its wings down and up.
//   Images1: 1..20 walking in from the left (the lesson moves the picture 5
//     pixels a frame), two strides of ten pictures; 21..24 coming to a stop;
//     25..36 a curious "hmm", the head tilting and the eyes looking round;
//     37..39 a blink; 40..46 the paws going to the explaining pose that the
//     talking mascot takes on the next frame.
#include <cmath>
#include <string>

#include "canvas.h"
#include "cat.h"

namespace datagen::pictures {
const char* IntroWelcomeCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

std::string Version() {
  return std::string("1 ") + IntroWelcomeCodeStamp() + " " + CatCodeStamp() + " " + CanvasCodeStamp();
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }
double Ease(double t) { return t <= 0 ? 0 : (t >= 1 ? 1 : t * t * (3 - 2 * t)); }

// The explaining pose the talking mascot starts in (pose 0 of the lesson-wide set).
UprightPose Explaining() {
  UprightPose p;
  p.face.lookX = 0.15;
  p.left = {60, 152};
  p.right = {150, 122};
  p.tail = 0.3;
  return p;
}

UprightPose Arrival(int k) {  // k = 1..46
  UprightPose p;
  p.face.mouth = Mouth::Smile;
  if (k <= 20) {
    // Two strides of ten pictures: one foot up, then the other.
    const double a = 2 * M_PI * (k - 1) / 10.0, s = std::sin(a);
    p.footLiftLeft = std::max(0.0, s) * 12;
    p.footLiftRight = std::max(0.0, -s) * 12;
    p.bob = -2.5 * std::fabs(s);
    p.sway = 0.07 * s;
    p.left = {62, 150 + 9 * s};
    p.right = {128, 150 - 9 * s};
    p.tail = 0.6 * std::sin(a / 2);
    p.face.lookX = 0.75;
    p.face.lookY = 0.1;
    return p;
  }
  if (k <= 24) {  // stopping: the last bounce dies out
    const double t = (k - 20) / 4.0;
    p.bob = 3 * (1 - t) * std::cos(M_PI * t);
    p.sway = -0.04 * (1 - t);
    p.face.lookX = Lerp(0.75, 0.3, t);
    p.tail = Lerp(0.6, 0.2, t);
    return p;
  }
  if (k <= 39) {  // hmm: the head tilts, the eyes look round
    const double t = (k - 24) / 15.0;
    p.headTilt = 0.14 * std::sin(M_PI * t);
    p.face.lookX = 0.3 * std::cos(2 * M_PI * t) - 0.4 * std::sin(M_PI * t);
    p.face.lookY = -0.3 * std::sin(M_PI * t);
    p.face.raisedBrows = k >= 27 && k <= 35;
    p.face.mouth = k >= 27 && k <= 35 ? Mouth::Oh : Mouth::Smile;
    p.face.mouthOpen = 0.3;
    p.face.earRight = k >= 30 && k <= 32 ? 0.25 : 0;
    p.tail = 0.2 + 0.3 * std::sin(2 * M_PI * t);
    if (k >= 37) p.face.eyeOpen = k == 38 ? 0.05 : 0.5;
    return p;
  }
  // Into the explaining pose.
  const UprightPose to = Explaining();
  const double t = Ease((k - 39) / 7.0);
  p.left = {Lerp(62, to.left.x, t), Lerp(150, to.left.y, t)};
  p.right = {Lerp(128, to.right.x, t), Lerp(150, to.right.y, t)};
  p.face.lookX = Lerp(0.3, to.face.lookX, t);
  p.tail = Lerp(0.2, to.tail, t);
  return p;
}

std::vector<PackImage> Images1() {
  std::vector<PackImage> set;
  for (int k = 1; k <= 46; ++k) {
    Canvas c(190, 210);
    DrawUprightCat(c.cr(), Arrival(k));
    const char* what = k <= 20 ? "walking in" : k <= 24 ? "stopping" : k <= 36 ? "hmm" : k <= 39 ? "blink" : "to the explaining pose";
    set.push_back(Take(c, std::to_string(k) + " " + what));
  }
  return set;
}

// ---- Images11: the bird, 250 x 226 (drawn at half size) ---------------------------------

const Rgb kFeather = Bytes(52, 120, 210), kFeatherDark = Bytes(28, 70, 150), kBreast = Bytes(250, 214, 120),
          kBeak = Bytes(244, 150, 30), kOutline = Bytes(20, 30, 60);

void Outline(cairo_t* cr, double width = 4) {
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

PackImage Bird(bool singing) {
  Canvas c(250, 226);
  cairo_t* cr = c.cr();
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The twig it sits on and its feet.
  cairo_move_to(cr, 20, 206);
  cairo_line_to(cr, 230, 200);
  SetColour(cr, Bytes(120, 80, 40));
  cairo_set_line_width(cr, 10);
  cairo_stroke(cr);
  for (double x : {105.0, 135.0}) {
    cairo_move_to(cr, x, 176);
    cairo_line_to(cr, x, 202);
    SetColour(cr, kBeak);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
  }
  // Tail.
  cairo_move_to(cr, 62, 130);
  cairo_line_to(cr, 10, singing ? 96 : 150);
  cairo_line_to(cr, 22, singing ? 120 : 170);
  cairo_line_to(cr, 70, 150);
  cairo_close_path(cr);
  SetColour(cr, kFeatherDark);
  cairo_fill_preserve(cr);
  Outline(cr);
  // Body and breast.
  cairo_save(cr);
  cairo_translate(cr, 120, 135);
  cairo_scale(cr, 66, 50);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  SetColour(cr, kFeather);
  cairo_fill_preserve(cr);
  Outline(cr);
  cairo_save(cr);
  cairo_translate(cr, 138, 150);
  cairo_scale(cr, 40, 30);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  SetColour(cr, kBreast);
  cairo_fill(cr);
  // Head.
  cairo_arc(cr, 172, 84, 38, 0, 2 * M_PI);
  SetColour(cr, kFeather);
  cairo_fill_preserve(cr);
  Outline(cr);
  cairo_arc(cr, 182, 76, 9, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_arc(cr, 184, 76, 5, 0, 2 * M_PI);
  SetColour(cr, kOutline);
  cairo_fill(cr);
  // Beak: closed, or open in song.
  const double open = singing ? 14 : 0;
  cairo_move_to(cr, 205, 82 - 2);
  cairo_line_to(cr, 240, 88 - open);
  cairo_line_to(cr, 207, 94);
  cairo_close_path(cr);
  if (singing) {
    cairo_move_to(cr, 207, 94);
    cairo_line_to(cr, 236, 102 + open * 0.6);
    cairo_line_to(cr, 204, 104);
    cairo_close_path(cr);
  }
  SetColour(cr, kBeak);
  cairo_fill_preserve(cr);
  Outline(cr, 3);
  // Wing: folded on the body, or raised.
  cairo_save(cr);
  if (singing) {
    cairo_move_to(cr, 95, 118);
    cairo_curve_to(cr, 60, 60, 50, 20, 70, 6);
    cairo_curve_to(cr, 100, 30, 130, 70, 140, 118);
  } else {
    cairo_move_to(cr, 80, 120);
    cairo_curve_to(cr, 100, 100, 150, 104, 160, 130);
    cairo_curve_to(cr, 140, 160, 90, 166, 60, 150);
  }
  cairo_close_path(cr);
  SetColour(cr, kFeatherDark);
  cairo_fill_preserve(cr);
  Outline(cr);
  cairo_restore(cr);
  return Take(c, singing ? "wings up, singing" : "wings down");
}

const bool registered1 = RegisterGroup({"images1", Version(), {}, [](const BuildContext& ctx) {
                                          return WritePictureSet(ctx, "Images1", Images1());
                                        }});
const bool registered11 = RegisterGroup({"images11", Version(), {}, [](const BuildContext& ctx) {
                                           return WritePictureSet(ctx, "Images11", {Bird(false), Bird(true)});
                                         }});

}  // namespace
}  // namespace datagen::pictures
