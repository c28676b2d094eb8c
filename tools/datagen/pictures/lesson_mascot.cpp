// The narrated lessons' mascot sets: Images27 (the lesson-wide set: the
// speaking poses with their mouth sprites, a few whole pictures and the small
// marks the scenes point with) and Images14 (two more bodies and the resting
// mouth every pose shares).
//
// The lessons draw a pose as a body and, over it, one mouth sprite, and the
// resting mouth of Images14 goes over every pose. So every pose keeps the
// head in one place and upright; the poses differ in paws, props, eyes, ears
// and tail only. A mouth sprite is what its mouth adds to the bare-muzzled
// body, cut out pixel by pixel.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "canvas.h"
#include "cat.h"

namespace datagen::pictures {
const char* LessonMascotCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

std::string Version() {
  return std::string("1 ") + LessonMascotCodeStamp() + " " + CatCodeStamp() + " " + CanvasCodeStamp();
}

// Mouth 1 to 3 open wider and wider while a clip is spoken; mouth 4 is the
// usual rest mouth.
Face MouthFace(Face f, int mouth) {
  switch (mouth) {
    case 1: f.mouth = Mouth::Open; f.mouthOpen = 0.25; break;
    case 2: f.mouth = Mouth::Open; f.mouthOpen = 0.6; break;
    case 3: f.mouth = Mouth::Open; f.mouthOpen = 0.95; break;
    case 4: f.mouth = Mouth::Smile; break;
    default: f.mouth = Mouth::None; break;
  }
  return f;
}

struct Pose {
  const char* name;
  UprightPose pose;
};

// Paws stay clear of the muzzle (x 75..115, y 75..100), where the mouths go.
std::vector<Pose> SpeakingPoses() {
  std::vector<Pose> list;
  {  // 0: explaining, one paw open towards the listener
    UprightPose p;
    p.face.lookX = 0.15;
    p.left = {60, 152};
    p.right = {150, 122};
    p.tail = 0.3;
    list.push_back({"explaining", p});
  }
  {  // 1: pointing to the left, where the ladder stands
    UprightPose p;
    p.face.lookX = -0.8;
    p.face.raisedBrows = true;
    p.left = {18, 104};
    p.right = {128, 156};
    p.propLeft = Prop::Pencil;
    p.propAngle = -1.3;
    p.tail = -0.4;
    list.push_back({"pointing left", p});
  }
  {  // 2: holding up a note, listening upwards
    UprightPose p;
    p.face.lookX = 0.5;
    p.face.lookY = -0.9;
    p.face.raisedBrows = true;
    p.left = {62, 156};
    p.right = {160, 86};
    p.propRight = Prop::Note;
    p.tail = 0.6;
    list.push_back({"holding a note", p});
  }
  {  // 3: cheering, both paws up
    UprightPose p;
    p.face.eyes = Eyes::Happy;
    p.face.blush = true;
    p.left = {34, 70};
    p.right = {156, 70};
    p.tail = 0.9;
    list.push_back({"cheering", p});
  }
  {  // 4: presenting with the baton raised to the right
    UprightPose p;
    p.face.lookX = 0.7;
    p.face.lookY = -0.3;
    p.left = {62, 154};
    p.right = {162, 100};
    p.propRight = Prop::Baton;
    p.propAngle = -0.6;
    p.tail = -0.2;
    list.push_back({"baton", p});
  }
  return list;
}

PackImage Drawn(const UprightPose& pose, const std::string& label) {
  Canvas c(190, 210);
  DrawUprightCat(c.cr(), pose);
  return Take(c, label);
}

PackImage Body(const UprightPose& pose, const std::string& label) {
  UprightPose p = pose;
  p.face = MouthFace(p.face, 0);
  return Drawn(p, label);
}

// The pixels the pose's mouth changes on its bare-muzzled body, opaque; the rest clear.
PackImage CutMouth(const UprightPose& withMouth, const std::string& label) {
  const PackImage bare = Body(withMouth, "");
  PackImage full = Drawn(withMouth, label);
  for (size_t i = 0; i < full.rgba.size(); i += 4) {
    int diff = 0;
    for (int k = 0; k < 4; ++k) diff = std::max(diff, std::abs(full.rgba[i + k] - bare.rgba[i + k]));
    if (diff <= 6)
      std::memset(&full.rgba[i], 0, 4);
    else
      full.rgba[i + 3] = 255;
  }
  return full;
}

PackImage MouthSprite(const UprightPose& pose, int mouth, const std::string& label) {
  UprightPose p = pose;
  p.face = MouthFace(p.face, mouth);
  return CutMouth(p, label);
}

// ---- marks and small pictures --------------------------------------------------

const Rgb kMarkRed = Bytes(214, 40, 40);

// A flat loop across the whole picture, loopHeight tall between its stroke
// centres and centred in height: it circles one line of the lessons' small
// text (20 pixels a line) and passes between that line and its neighbours.
// Its round ends sit in the blanks before and after the words it circles.
PackImage Loop(int w, int h, double loopHeight, const char* label) {
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  constexpr double kWidth = 3;
  const double r = loopHeight / 2, left = kWidth / 2 + 1, right = w - kWidth / 2 - 1, mid = h / 2.0;
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - r, mid, r, -M_PI / 2, M_PI / 2);
  cairo_arc(cr, left + r, mid, r, M_PI / 2, 3 * M_PI / 2);
  cairo_close_path(cr);
  SetColour(cr, kMarkRed);
  cairo_set_line_width(cr, kWidth);
  cairo_stroke(cr);
  return Take(c, label);
}

// A ring for a picture the lesson stretches to drawnW x drawnH: drawn in that
// shape, so that its stroke is even once stretched.
PackImage StretchedRing(int w, int h, double drawnW, double drawnH, const char* label) {
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  constexpr double kWidth = 3;
  cairo_scale(cr, w / drawnW, h / drawnH);
  cairo_save(cr);
  cairo_translate(cr, drawnW / 2, drawnH / 2);
  cairo_scale(cr, drawnW / 2 - kWidth, drawnH / 2 - kWidth);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  SetColour(cr, kMarkRed);
  cairo_set_line_width(cr, kWidth);
  cairo_stroke(cr);
  return Take(c, label);
}

// A fat arrow pointing right, its tip on the right edge.
PackImage Arrow(int w, int h) {
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  const double mid = h / 2.0;
  cairo_move_to(cr, 6, mid - 11);
  cairo_line_to(cr, w - 36, mid - 11);
  cairo_line_to(cr, w - 36, mid - 26);
  cairo_line_to(cr, w - 4, mid);
  cairo_line_to(cr, w - 36, mid + 26);
  cairo_line_to(cr, w - 36, mid + 11);
  cairo_line_to(cr, 6, mid + 11);
  cairo_close_path(cr);
  SetColour(cr, kMarkRed);
  cairo_fill_preserve(cr);
  SetColour(cr, Bytes(120, 16, 16));
  cairo_set_line_width(cr, 3);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  return Take(c, "arrow pointing right");
}

// A tall brace that spans a chord from its lowest to its highest note.
PackImage TallBrace(int w, int h) {
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColour(cr, kMarkRed);
  cairo_set_line_width(cr, 7);
  const double x0 = 40, x1 = 90, top = 12, bottom = h - 12, mid = h / 2.0;
  cairo_move_to(cr, x0, top);
  cairo_curve_to(cr, x0 + 40, top, x0 + 25, mid - 40, x0 + 30, mid - 14);
  cairo_curve_to(cr, x0 + 32, mid - 4, x1 - 10, mid, x1, mid);
  cairo_curve_to(cr, x1 - 10, mid, x0 + 32, mid + 4, x0 + 30, mid + 14);
  cairo_curve_to(cr, x0 + 25, mid + 40, x0 + 40, bottom, x0, bottom);
  cairo_stroke(cr);
  // The span's name beside the point of the brace.
  cairo_set_source_rgb(cr, 0.84, 0.16, 0.16);
  cairo_save(cr);
  cairo_translate(cr, x1 + 62, mid);
  DrawCentredText(cr, "7th", 0, 0, 40, true);
  cairo_restore(cr);
  return Take(c, "tall brace, a seventh");
}

// A small pin whose tip, at the bottom middle of the picture, marks a point;
// the rest of the picture stays clear, so that what lies above the point
// (labels, brackets) remains readable.
PackImage Pin(int w, int h, const char* label) {
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  const double cx = w / 2.0, r = 13, cy = h - 52;
  cairo_move_to(cr, cx, h - 2);
  cairo_curve_to(cr, cx - 3, h - 22, cx - r, cy + r * 0.8, cx - r, cy);
  cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
  cairo_curve_to(cr, cx + r, cy + r * 0.8, cx + 3, h - 22, cx, h - 2);
  cairo_close_path(cr);
  SetColour(cr, kMarkRed);
  cairo_fill_preserve(cr);
  SetColour(cr, Bytes(70, 20, 20));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, r * 0.42, 0, 2 * M_PI);
  SetColour(cr, Bytes(255, 250, 240));
  cairo_fill(cr);
  return Take(c, label);
}

// A card that names a chord by its outer span: an arrow pointing left at the
// span's label (93 pixels below the picture's top, where the summary puts it
// beside the ladder's "major seventh", whose box ends 62 pixels into the
// picture: the tip stops short of it), and the rule beneath it.
PackImage SpanRule(int w, int h) {
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  constexpr double kTip = 68;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColour(cr, kMarkRed);
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, w - 8, 93);
  cairo_line_to(cr, kTip + 4, 93);
  cairo_stroke(cr);
  cairo_move_to(cr, kTip, 93);
  cairo_line_to(cr, kTip + 20, 81);
  cairo_line_to(cr, kTip + 20, 105);
  cairo_close_path(cr);
  cairo_fill(cr);
  // The card with the rule.
  cairo_rectangle(cr, 6, 118, w - 12, 82);
  SetColour(cr, Bytes(255, 250, 240));
  cairo_fill_preserve(cr);
  SetColour(cr, kMarkRed);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  SetColour(cr, Bytes(70, 20, 20));
  DrawCentredText(cr, "lowest to", w / 2.0, 138, 17, false);
  DrawCentredText(cr, "highest note:", w / 2.0, 160, 17, false);
  SetColour(cr, kMarkRed);
  DrawCentredText(cr, "a seventh", w / 2.0, 185, 19, true);
  return Take(c, "span rule, lowest to highest note");
}

std::vector<PackImage> Images27() {
  std::vector<PackImage> set;
  set.push_back(Loop(415, 147, 21, "loop, wide: one line of text"));
  const auto poses = SpeakingPoses();
  for (size_t p = 0; p < poses.size(); ++p) {
    const std::string name = "pose " + std::to_string(p) + " " + poses[p].name;
    set.push_back(Body(poses[p].pose, name + " body"));
    for (int m = 1; m <= 4; ++m)
      set.push_back(MouthSprite(poses[p].pose, m, name + " mouth " + std::to_string(m)));
  }
  {  // 27..30: whole pictures the scenes draw directly
    UprightPose p;
    p.face.eyeOpen = 0.7;
    p.face.mouth = Mouth::Closed;
    p.face.lookY = -0.4;
    p.face.eyeOpen = 0.25;
    p.headTilt = 0;
    p.left = {44, 62};
    p.right = {146, 62};
    p.tail = 0.5;
    set.push_back(Drawn(p, "listening, paws at the ears"));
    UprightPose q;
    q.face.lookX = 0.7;
    q.face.raisedBrows = true;
    q.face.mouth = Mouth::Closed;
    q.right = {160, 104};
    q.propRight = Prop::Magnifier;
    set.push_back(Drawn(q, "looking closely"));
    UprightPose r;
    r.face.eyes = Eyes::Happy;
    r.face.mouth = Mouth::Grin;
    r.face.blush = true;
    r.left = {40, 80};
    r.right = {150, 80};
    r.propRight = Prop::Star;
    set.push_back(Drawn(r, "cheering with a star"));
    UprightPose s;
    s.face.lookX = 0.5;
    s.face.lookY = -1;
    s.face.mouth = Mouth::Worried;
    s.face.raisedBrows = true;
    s.right = {140, 108};
    s.propRight = Prop::Question;
    set.push_back(Drawn(s, "puzzled"));
  }
  {  // 31: pose 5, one picture with its own mouth
    UprightPose p;
    p.face.mouth = Mouth::Grin;
    p.face.blush = true;
    p.left = {64, 160};
    p.right = {150, 74};
    p.tail = 0.4;
    set.push_back(Drawn(p, "pose 5 waving"));
  }
  set.push_back(Pin(152, 207, "pin, tip at the bottom"));
  // The chords lesson draws this ring 40 wide and 160 tall around a swinging string.
  set.push_back(StretchedRing(124, 95, 40, 160, "ring, upright"));
  set.push_back(TallBrace(217, 436));
  set.push_back(Loop(193, 59, 21, "loop, small: a few words"));
  set.push_back(SpanRule(152, 207));
  set.push_back(Arrow(85, 82));
  return set;
}

std::vector<PackImage> Images14() {
  std::vector<PackImage> set;
  const UprightPose pointing = SpeakingPoses()[1].pose;
  // Pose 6 speaks with pose 1's mouths: the head is where pose 1 has it.
  UprightPose six = pointing;
  six.face.lookX = 0.8;
  six.left = {60, 154};
  six.right = {172, 104};
  six.propLeft = Prop::None;
  six.propRight = Prop::Pencil;
  six.propAngle = 1.3;
  six.tail = 0.5;
  set.push_back(Body(six, "pose 6 pointing right body"));
  // Pose 7: the quiet mascot, paws folded, eyes half closed.
  UprightPose seven;
  seven.face.eyeOpen = 0.55;
  seven.face.lookY = 0.5;
  seven.left = {80, 140};
  seven.right = {110, 140};
  seven.tail = -0.6;
  set.push_back(Body(seven, "pose 7 quiet body"));
  UprightPose resting;
  resting.face.mouth = Mouth::Closed;
  set.push_back(CutMouth(resting, "resting mouth"));
  return set;
}

// Review sheet: every body with every mouth laid over it, as the lessons draw them.
bool WriteSpeakingSheet(const BuildContext& ctx, const std::vector<PackImage>& set27, const std::vector<PackImage>& set14) {
  if (ctx.contactSheets.empty()) return true;
  struct Pair {
    const PackImage *body, *mouth;
  };
  std::vector<std::vector<Pair>> rows;
  for (int pose = 0; pose < 5; ++pose) {
    std::vector<Pair> row;
    for (int m = 1; m <= 4; ++m) row.push_back({&set27[1 + 5 * pose], &set27[1 + 5 * pose + m]});
    row.push_back({&set27[1 + 5 * pose], &set14[2]});
    rows.push_back(row);
  }
  std::vector<Pair> extra;
  for (int m = 1; m <= 4; ++m) extra.push_back({&set14[0], &set27[6 + m]});
  extra.push_back({&set14[1], &set14[2]});
  rows.push_back(extra);
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5 * 200 + 10, static_cast<int>(rows.size()) * 220 + 10);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.86, 0.87, 0.88);
  cairo_paint(cr);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      for (const PackImage* im : {rows[r][c].body, rows[r][c].mouth}) {
        cairo_surface_t* pic = SurfaceFromRgba(im->width, im->height, im->rgba);
        cairo_set_source_surface(cr, pic, 10 + 200.0 * c, 10 + 220.0 * r);
        cairo_paint(cr);
        cairo_surface_destroy(pic);
      }
  cairo_destroy(cr);
  const bool ok = WriteReviewPng(ctx, "Images27-speaking.png", sheet);
  cairo_surface_destroy(sheet);
  return ok;
}

const bool registered27 = RegisterGroup({"images27", Version(), {}, [](const BuildContext& ctx) {
                                            const auto set = Images27();
                                            return WritePictureSet(ctx, "Images27", set) &&
                                                   WriteSpeakingSheet(ctx, set, Images14());
                                          }});
const bool registered14 = RegisterGroup({"images14", Version(), {}, [](const BuildContext& ctx) {
                                            return WritePictureSet(ctx, "Images14", Images14());
                                          }});

}  // namespace
}  // namespace datagen::pictures
