/*
 * Draws a cartoon cat and the small props it holds as vector shapes on a cairo context, with y
 * growing downwards. Helpers build one part from a fill and an outline, and the two body painters
 * lay these parts from back to front, since later shapes cover earlier ones. Both bodies finish
 * with the same head painter, which sizes its drawing by a radius and takes its expression from a
 * Face. The public painters restore the context they were given. Several helpers do not: they
 * leave colour, width or cap changed, and some later steps build on that.
 */
#include "cat.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"

namespace datagen::pictures {
namespace {

// Eye paints its lids in kFur too, so lids and head must share this colour or a half-closed eye
// would show a patch.
const Rgb kFur = Bytes(244, 158, 70);
const Rgb kFurDark = Bytes(206, 108, 38);
const Rgb kCream = Bytes(255, 241, 222);
const Rgb kLine = Bytes(86, 48, 28);
const Rgb kPink = Bytes(244, 146, 158);
const Rgb kIris = Bytes(104, 188, 84);
const Rgb kPupil = Bytes(26, 30, 26);
const Rgb kMouth = Bytes(150, 36, 48);
const Rgb kTongue = Bytes(246, 128, 142);

// Adds a closed ellipse to the path without painting it. The scale is undone before returning:
// cairo keeps path points already transformed, so the shape stays an ellipse while a later stroke
// keeps an even width. Both radii must be non-zero, because a zero scale puts the context into an
// error state.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  // Without a new sub-path the arc would be joined by a straight line to the current point, for
  // example when two ellipses share one path.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

// Paints and uses up the current path. The outline comes second, so its inner half covers the edge
// of the fill. The line colour and width stay set afterwards, and DrawBook strokes its spine with
// them.
void FillStroke(cairo_t* cr, Rgb fill, double lineWidth, Rgb line = kLine) {
  SetColour(cr, fill);
  cairo_fill_preserve(cr);
  SetColour(cr, line);
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

// Draws one ear, with side -1 for the left of the picture and 1 for the right. Multiplying x by s
// mirrors the shape, and also the sense of the twitch.
void Ear(cairo_t* cr, double r, int side, double twitch) {
  const double s = side;
  cairo_save(cr);
  // The three calls turn the ear about a point at its base, 0.55 r out and 0.6 r up, so that it
  // stays attached to the head while its tip moves.
  cairo_translate(cr, s * 0.55 * r, -0.6 * r);
  cairo_rotate(cr, s * twitch);
  cairo_translate(cr, -s * 0.55 * r, 0.6 * r);
  cairo_move_to(cr, s * 0.92 * r, -0.28 * r);
  cairo_curve_to(cr, s * 0.98 * r, -0.7 * r, s * 0.96 * r, -1.05 * r, s * 0.9 * r, -1.22 * r);
  cairo_curve_to(cr, s * 0.72 * r, -1.12 * r, s * 0.42 * r, -0.96 * r, s * 0.2 * r, -0.78 * r);
  cairo_close_path(cr);
  FillStroke(cr, kFur, 0.055 * r);
  cairo_move_to(cr, s * 0.8 * r, -0.42 * r);
  cairo_curve_to(cr, s * 0.84 * r, -0.72 * r, s * 0.84 * r, -0.92 * r, s * 0.82 * r, -1.04 * r);
  cairo_curve_to(cr, s * 0.66 * r, -0.96 * r, s * 0.48 * r, -0.86 * r, s * 0.34 * r, -0.74 * r);
  cairo_close_path(cr);
  SetColour(cr, kPink);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Lays out the head's outline clockwise from the crown, with two pointed tufts on either cheek
// that reach 1.14 r. It leaves painting to DrawCatHead, which needs the same path once for the
// fill and again for the outline.
void HeadPath(cairo_t* cr, double r) {
  cairo_move_to(cr, 0, -0.8 * r);
  cairo_curve_to(cr, 0.55 * r, -0.82 * r, 0.98 * r, -0.55 * r, 1.0 * r, 0.05 * r);
  cairo_line_to(cr, 1.14 * r, 0.28 * r);
  cairo_line_to(cr, 0.98 * r, 0.33 * r);
  cairo_line_to(cr, 1.06 * r, 0.52 * r);
  cairo_line_to(cr, 0.86 * r, 0.56 * r);
  cairo_curve_to(cr, 0.7 * r, 0.8 * r, 0.35 * r, 0.88 * r, 0, 0.88 * r);
  cairo_curve_to(cr, -0.35 * r, 0.88 * r, -0.7 * r, 0.8 * r, -0.86 * r, 0.56 * r);
  cairo_line_to(cr, -1.06 * r, 0.52 * r);
  cairo_line_to(cr, -0.98 * r, 0.33 * r);
  cairo_line_to(cr, -1.14 * r, 0.28 * r);
  cairo_line_to(cr, -1.0 * r, 0.05 * r);
  cairo_curve_to(cr, -0.98 * r, -0.55 * r, -0.55 * r, -0.82 * r, 0, -0.8 * r);
  cairo_close_path(cr);
}

// Paints one eye. The happy arch and the closed lid are single strokes that return early;
// otherwise white, iris, pupil, highlight and lid are stacked inside a clip. Happy is tested
// first, so eyeOpen has no effect on it.
void Eye(cairo_t* cr, double r, int side, const Face& f) {
  const double cx = side * 0.38 * r, cy = -0.08 * r;
  double rx = 0.2 * r, ry = 0.25 * r;
  if (f.eyes == Eyes::Happy) {
    SetColour(cr, kLine);
    cairo_set_line_width(cr, 0.07 * r);
    cairo_move_to(cr, cx - rx, cy + 0.06 * r);
    cairo_curve_to(cr, cx - rx * 0.6, cy - 0.16 * r, cx + rx * 0.6, cy - 0.16 * r, cx + rx, cy + 0.06 * r);
    cairo_stroke(cr);
    return;
  }
  // Below this opening the lid would nearly reach the lower rim, so a downward curve stands for
  // the shut eye. At 0.12 itself the lid line would lie 0.76 ry below the centre.
  if (f.eyeOpen < 0.12) {
    SetColour(cr, kLine);
    cairo_set_line_width(cr, 0.065 * r);
    cairo_move_to(cr, cx - rx, cy + 0.02 * r);
    cairo_curve_to(cr, cx - rx * 0.5, cy + 0.13 * r, cx + rx * 0.5, cy + 0.13 * r, cx + rx, cy + 0.02 * r);
    cairo_stroke(cr);
    return;
  }
  // A wide eye grows its white here, while its iris shrinks from 0.16 r to 0.12 r further down.
  // The two together leave a white ring around the iris.
  if (f.eyes == Eyes::Wide) {
    rx *= 1.08;
    ry *= 1.12;
  }
  Ellipse(cr, cx, cy, rx, ry);
  SetColour(cr, Bytes(255, 255, 255));
  cairo_fill_preserve(cr);
  cairo_save(cr);
  // The clip takes over the path kept by the fill. It is needed because a sideways look pushes the
  // iris past the rim: with lookX = 1 its edge is at 0.07 r + 0.16 r = 0.23 r, but the eye is 0.2
  // r wide.
  cairo_clip(cr);
  const double ix = cx + f.lookX * 0.07 * r, iy = cy + f.lookY * 0.08 * r + 0.02 * r;
  const double irisR = f.eyes == Eyes::Wide ? 0.12 * r : 0.16 * r;
  Ellipse(cr, ix, iy, irisR, irisR * 1.08);
  SetColour(cr, kIris);
  cairo_fill(cr);
  Ellipse(cr, ix, iy, irisR * (f.eyes == Eyes::Wide ? 0.42 : 0.46), irisR * (f.eyes == Eyes::Wide ? 0.5 : 0.8));
  SetColour(cr, kPupil);
  cairo_fill(cr);
  Ellipse(cr, ix + 0.05 * r, iy - 0.07 * r, 0.05 * r, 0.05 * r);
  SetColour(cr, Bytes(255, 255, 255));
  cairo_fill(cr);
  if (f.eyeOpen < 1.0) {
    // The lid's edge moves linearly from the top of the eye to the bottom. With eyeOpen 0.75 it
    // lies at cy - 0.5 ry, which covers the upper quarter of the height. The extra 2 units around
    // the rectangle are cut off by the clip.
    const double lid = cy - ry + (1.0 - f.eyeOpen) * 2 * ry;
    cairo_rectangle(cr, cx - rx - 2, cy - ry - 2, 2 * rx + 4, lid - (cy - ry) + 2);
    SetColour(cr, kFur);
    cairo_fill(cr);
    SetColour(cr, kLine);
    cairo_set_line_width(cr, 0.05 * r);
    cairo_move_to(cr, cx - rx - 2, lid);
    cairo_line_to(cr, cx + rx + 2, lid);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // The rim is drawn after the clip is lifted, since the clip would cut away the outer half of the
  // stroke. Coming last, it also covers the edges of iris and lid.
  Ellipse(cr, cx, cy, rx, ry);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 0.05 * r);
  cairo_stroke(cr);
}

void Mouths(cairo_t* cr, double r, const Face& f) {
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 0.045 * r);
  switch (f.mouth) {
    case Mouth::Smile:
    case Mouth::Closed: {
      // Smile and Closed are the same double curve, and dip sets how far its two arcs sag.
      const double dip = f.mouth == Mouth::Smile ? 0.1 * r : 0.05 * r;
      cairo_move_to(cr, 0, 0.3 * r);
      cairo_line_to(cr, 0, 0.37 * r);
      cairo_move_to(cr, -0.22 * r, 0.36 * r);
      cairo_curve_to(cr, -0.18 * r, 0.36 * r + dip, -0.03 * r, 0.37 * r + dip, 0, 0.37 * r);
      cairo_curve_to(cr, 0.03 * r, 0.37 * r + dip, 0.18 * r, 0.36 * r + dip, 0.22 * r, 0.36 * r);
      cairo_stroke(cr);
      break;
    }
    case Mouth::Worried:
      cairo_move_to(cr, 0, 0.3 * r);
      cairo_line_to(cr, 0, 0.4 * r);
      cairo_move_to(cr, -0.2 * r, 0.5 * r);
      cairo_curve_to(cr, -0.1 * r, 0.4 * r, 0.1 * r, 0.4 * r, 0.2 * r, 0.5 * r);
      cairo_stroke(cr);
      break;
    case Mouth::Grin:
      cairo_move_to(cr, -0.26 * r, 0.37 * r);
      cairo_curve_to(cr, -0.18 * r, 0.7 * r, 0.18 * r, 0.7 * r, 0.26 * r, 0.37 * r);
      cairo_curve_to(cr, 0.1 * r, 0.41 * r, -0.1 * r, 0.41 * r, -0.26 * r, 0.37 * r);
      cairo_close_path(cr);
      FillStroke(cr, kMouth, 0.045 * r);
      Ellipse(cr, 0, 0.56 * r, 0.12 * r, 0.055 * r);
      SetColour(cr, kTongue);
      cairo_fill(cr);
      // The tongue changed the colour but not the width, so the link to the nose is stroked with
      // the width that FillStroke left.
      SetColour(cr, kLine);
      cairo_move_to(cr, 0, 0.3 * r);
      cairo_line_to(cr, 0, 0.38 * r);
      cairo_stroke(cr);
      break;
    case Mouth::Open:
    case Mouth::Oh: {
      // Oh uses a fixed small opening and ignores mouthOpen. For Open the value is clamped, so
      // input outside 0..1 cannot turn the ellipse inside out or push it past the chin.
      const double o = f.mouth == Mouth::Oh ? 0.15 : std::clamp(f.mouthOpen, 0.0, 1.0);
      const double rx = 0.1 * r + 0.08 * r * o, ry = 0.05 * r + 0.15 * r * o;
      // Adding ry to the centre pins the upper lip at 0.38 r, so the mouth opens downwards. Its
      // lower edge goes from 0.48 r when o is 0 to 0.78 r when o is 1.
      const double cy = 0.38 * r + ry;
      cairo_move_to(cr, 0, 0.3 * r);
      cairo_line_to(cr, 0, 0.38 * r);
      cairo_stroke(cr);
      Ellipse(cr, 0, cy, rx, ry);
      FillStroke(cr, kMouth, 0.045 * r);
      // A small opening has no room for a tongue, so Oh, at 0.15, goes without. The tongue reaches
      // 1.2 ry below the mouth's centre, hence the clip to the mouth's own ellipse.
      if (o > 0.3) {
        cairo_save(cr);
        Ellipse(cr, 0, cy, rx, ry);
        cairo_clip(cr);
        Ellipse(cr, 0, cy + ry * 0.75, rx * 0.7, ry * 0.45);
        SetColour(cr, kTongue);
        cairo_fill(cr);
        cairo_restore(cr);
      }
      break;
    }
    case Mouth::None:
      break;
  }
}

}  // namespace

void DrawCatHead(cairo_t* cr, double r, const Face& f) {
  // The round joins and caps set next apply to the ears, brows, mouth and whiskers as well, and
  // must not leak to the caller.
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The minus cancels the mirroring inside Ear, so positive earLeft and earRight both turn
  // clockwise on the picture: the left tip moves inwards and the right tip outwards. The ears go
  // first so that the head's fill hides their lower edges.
  Ear(cr, r, -1, -f.earLeft);
  Ear(cr, r, 1, f.earRight);
  HeadPath(cr, r);
  SetColour(cr, kFur);
  cairo_fill(cr);
  // Tabby marks: the stripes on the forehead and the cheeks.
  SetColour(cr, kFurDark);
  cairo_set_line_width(cr, 0.08 * r);
  cairo_move_to(cr, 0, -0.74 * r);
  cairo_line_to(cr, 0, -0.5 * r);
  for (int s : {-1, 1}) {
    cairo_move_to(cr, s * 0.22 * r, -0.72 * r);
    cairo_line_to(cr, s * 0.17 * r, -0.52 * r);
    cairo_move_to(cr, s * 0.97 * r, 0.1 * r);
    cairo_line_to(cr, s * 0.8 * r, 0.13 * r);
    cairo_move_to(cr, s * 0.99 * r, 0.24 * r);
    cairo_line_to(cr, s * 0.82 * r, 0.27 * r);
  }
  cairo_stroke(cr);
  // Muzzle and chin.
  SetColour(cr, kCream);
  Ellipse(cr, -0.17 * r, 0.38 * r, 0.24 * r, 0.2 * r);
  Ellipse(cr, 0.17 * r, 0.38 * r, 0.24 * r, 0.2 * r);
  cairo_fill(cr);
  Ellipse(cr, 0, 0.6 * r, 0.22 * r, 0.17 * r);
  cairo_fill(cr);
  if (f.blush) {
    SetColour(cr, kPink, 0.55);
    Ellipse(cr, -0.66 * r, 0.3 * r, 0.14 * r, 0.08 * r);
    Ellipse(cr, 0.66 * r, 0.3 * r, 0.14 * r, 0.08 * r);
    cairo_fill(cr);
  }
  // The outline waits until stripes, muzzle and blush are in place, so that none of them covers
  // it.
  HeadPath(cr, r);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 0.055 * r);
  cairo_stroke(cr);
  Eye(cr, r, -1, f);
  Eye(cr, r, 1, f);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 0.05 * r);
  // If both flags are set, the worried brows win. Their inner ends are higher than the outer ones,
  // -0.5 r against -0.4 r, which gives the anxious slant.
  if (f.worriedBrows) {
    for (int s : {-1, 1}) {
      cairo_move_to(cr, s * 0.52 * r, -0.4 * r);
      cairo_line_to(cr, s * 0.24 * r, -0.5 * r);
    }
    cairo_stroke(cr);
  } else if (f.raisedBrows) {
    for (int s : {-1, 1}) {
      cairo_move_to(cr, s * 0.52 * r, -0.44 * r);
      cairo_curve_to(cr, s * 0.45 * r, -0.54 * r, s * 0.32 * r, -0.54 * r, s * 0.24 * r, -0.46 * r);
    }
    cairo_stroke(cr);
  }
  // Nose.
  cairo_move_to(cr, -0.1 * r, 0.2 * r);
  cairo_curve_to(cr, -0.05 * r, 0.18 * r, 0.05 * r, 0.18 * r, 0.1 * r, 0.2 * r);
  cairo_line_to(cr, 0, 0.31 * r);
  cairo_close_path(cr);
  FillStroke(cr, kPink, 0.04 * r);
  Mouths(cr, r, f);
  // Whiskers.
  SetColour(cr, kLine);
  // For the lying cat's radius of 34 the scaled width would be 0.88, so the floor of 1.1 applies.
  // The upright cat's 44 gives 1.14 and stays above it.
  cairo_set_line_width(cr, std::max(1.1, 0.026 * r));  // thin lines fade when the texture is resampled
  for (int s : {-1, 1})
    for (double dy : {-0.07, 0.0, 0.07}) {
      // The growing factors on dy fan the whiskers out: they start 0.07 r apart and end 0.21 r
      // apart. They reach 1.28 r to either side, beyond the cheeks, which a tight crop must allow
      // for.
      cairo_move_to(cr, s * 0.44 * r, 0.36 * r + dy * r);
      cairo_curve_to(cr, s * 0.8 * r, 0.3 * r + dy * 1.6 * r, s * 1.05 * r, 0.3 * r + dy * 2.2 * r,
                     s * 1.28 * r, 0.32 * r + dy * 3.0 * r);
    }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// ---- props -----------------------------------------------------------------

namespace {
// The origin is the lower end rather than the middle, so the baton swings about the hand. A
// narrower white line over a dark one leaves a rim of 0.02 s, and starting it at 0.12 s leaves a
// dark grip.
void DrawBaton(cairo_t* cr, double s, double) {
  SetColour(cr, kLine);
  cairo_set_line_width(cr, s * 0.09);
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, 0, -s);
  cairo_stroke(cr);
  SetColour(cr, Bytes(255, 255, 255));
  cairo_set_line_width(cr, s * 0.05);
  cairo_move_to(cr, 0, -s * 0.12);
  cairo_line_to(cr, 0, -s * 0.97);
  cairo_stroke(cr);
}

// Glass is painted over the frame and sand over the glass. The walls narrow to a neck 0.08 s wide
// at the origin, where the upper sand comes to a point.
void DrawHourglass(cairo_t* cr, double s, double lw) {
  RoundedRect(cr, -s * 0.32, -s * 0.5, s * 0.64, s * 0.1, s * 0.03);
  RoundedRect(cr, -s * 0.32, s * 0.4, s * 0.64, s * 0.1, s * 0.03);
  FillStroke(cr, Bytes(150, 95, 50), lw);
  cairo_move_to(cr, -s * 0.24, -s * 0.4);
  cairo_line_to(cr, s * 0.24, -s * 0.4);
  cairo_curve_to(cr, s * 0.24, -s * 0.1, s * 0.04, -s * 0.05, s * 0.04, 0);
  cairo_curve_to(cr, s * 0.04, s * 0.05, s * 0.24, s * 0.1, s * 0.24, s * 0.4);
  cairo_line_to(cr, -s * 0.24, s * 0.4);
  cairo_curve_to(cr, -s * 0.24, s * 0.1, -s * 0.04, s * 0.05, -s * 0.04, 0);
  cairo_curve_to(cr, -s * 0.04, -s * 0.05, -s * 0.24, -s * 0.1, -s * 0.24, -s * 0.4);
  cairo_close_path(cr);
  FillStroke(cr, Bytes(225, 242, 252), lw);
  SetColour(cr, Bytes(240, 196, 90));
  cairo_move_to(cr, -s * 0.16, -s * 0.2);
  cairo_line_to(cr, s * 0.16, -s * 0.2);
  cairo_line_to(cr, 0, -s * 0.02);
  cairo_close_path(cr);
  cairo_move_to(cr, -s * 0.2, s * 0.38);
  cairo_line_to(cr, s * 0.2, s * 0.38);
  cairo_line_to(cr, 0, s * 0.2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawBook(cairo_t* cr, double s, double lw) {
  cairo_move_to(cr, 0, -s * 0.3);
  cairo_curve_to(cr, -s * 0.2, -s * 0.4, -s * 0.4, -s * 0.38, -s * 0.5, -s * 0.32);
  cairo_line_to(cr, -s * 0.5, s * 0.32);
  cairo_curve_to(cr, -s * 0.4, s * 0.26, -s * 0.2, s * 0.26, 0, s * 0.36);
  cairo_curve_to(cr, s * 0.2, s * 0.26, s * 0.4, s * 0.26, s * 0.5, s * 0.32);
  cairo_line_to(cr, s * 0.5, -s * 0.32);
  cairo_curve_to(cr, s * 0.4, -s * 0.38, s * 0.2, -s * 0.4, 0, -s * 0.3);
  cairo_close_path(cr);
  FillStroke(cr, Bytes(255, 252, 240), lw, Bytes(40, 80, 150));
  SetColour(cr, Bytes(40, 80, 150));
  // The spine has no width call of its own and takes lw from the FillStroke above.
  cairo_move_to(cr, 0, -s * 0.3);
  cairo_line_to(cr, 0, s * 0.36);
  cairo_stroke(cr);
  cairo_set_line_width(cr, lw * 0.7);
  SetColour(cr, Bytes(150, 160, 180));
  for (int i = 0; i < 4; ++i)
    for (int side : {-1, 1}) {
      cairo_move_to(cr, side * s * 0.08, -s * 0.16 + i * s * 0.12);
      cairo_line_to(cr, side * s * 0.4, -s * 0.18 + i * s * 0.12);
    }
  cairo_stroke(cr);
}

void DrawMagnifier(cairo_t* cr, double s, double) {
  // Moves the lens up and left, so that the handle's end, at 0.5 s, lands 0.05 s from the origin.
  // The rotation made in DrawProp then turns the glass about the hand, and its restore undoes this
  // shift.
  cairo_translate(cr, -s * 0.45, -s * 0.45);  // held by the end of the handle
  SetColour(cr, Bytes(120, 70, 40));
  cairo_set_line_width(cr, s * 0.13);
  cairo_move_to(cr, s * 0.2, s * 0.2);
  cairo_line_to(cr, s * 0.5, s * 0.5);
  cairo_stroke(cr);
  Ellipse(cr, 0, 0, s * 0.3, s * 0.3);
  SetColour(cr, Bytes(214, 238, 250));
  cairo_fill_preserve(cr);
  SetColour(cr, Bytes(70, 80, 90));
  cairo_set_line_width(cr, s * 0.07);
  cairo_stroke(cr);
  SetColour(cr, Bytes(255, 255, 255));
  cairo_set_line_width(cr, s * 0.04);
  cairo_arc(cr, 0, 0, s * 0.2, M_PI * 1.1, M_PI * 1.45);
  cairo_stroke(cr);
}

void DrawClipboard(cairo_t* cr, double s, double lw) {
  RoundedRect(cr, -s * 0.34, -s * 0.46, s * 0.68, s * 0.92, s * 0.05);
  FillStroke(cr, Bytes(176, 120, 66), lw);
  cairo_rectangle(cr, -s * 0.27, -s * 0.36, s * 0.54, s * 0.76);
  FillStroke(cr, Bytes(255, 255, 255), lw * 0.6, Bytes(150, 150, 150));
  RoundedRect(cr, -s * 0.14, -s * 0.52, s * 0.28, s * 0.12, s * 0.03);
  FillStroke(cr, Bytes(170, 175, 180), lw * 0.8);
  for (int i = 0; i < 3; ++i) {
    // The rows lie at -0.2 s, 0 and 0.2 s, and y is the middle of both the tick and the line
    // beside it.
    const double y = -s * 0.2 + i * s * 0.2;
    SetColour(cr, Bytes(40, 160, 60));
    cairo_set_line_width(cr, lw);
    cairo_move_to(cr, -s * 0.2, y);
    cairo_line_to(cr, -s * 0.14, y + s * 0.06);
    cairo_line_to(cr, -s * 0.04, y - s * 0.06);
    cairo_stroke(cr);
    SetColour(cr, Bytes(150, 160, 180));
    cairo_set_line_width(cr, lw * 0.8);
    cairo_move_to(cr, s * 0.02, y);
    cairo_line_to(cr, s * 0.2, y);
    cairo_stroke(cr);
  }
}

void DrawChart(cairo_t* cr, double s, double lw) {
  RoundedRect(cr, -s * 0.48, -s * 0.4, s * 0.96, s * 0.8, s * 0.06);
  FillStroke(cr, Bytes(255, 255, 255), lw, Bytes(90, 100, 120));
  const Rgb bars[4] = {Bytes(0, 160, 226), Bytes(110, 170, 40), Bytes(240, 170, 40), Bytes(230, 80, 80)};
  for (int i = 0; i < 4; ++i) {
    // Bars grow by 0.13 s from 0.14 s to 0.53 s. Subtracting h from 0.3 s keeps them on a common
    // base line, because y points down.
    const double h = s * (0.14 + 0.13 * i);
    cairo_rectangle(cr, -s * 0.36 + i * s * 0.19, s * 0.3 - h, s * 0.13, h);
    SetColour(cr, bars[i]);
    cairo_fill(cr);
  }
  SetColour(cr, Bytes(60, 60, 70));
  cairo_set_line_width(cr, lw);
  cairo_move_to(cr, -s * 0.32, s * 0.02);
  cairo_line_to(cr, -s * 0.1, -s * 0.08);
  cairo_line_to(cr, s * 0.08, -s * 0.04);
  cairo_line_to(cr, s * 0.32, -s * 0.28);
  cairo_stroke(cr);
  cairo_move_to(cr, s * 0.34, -s * 0.3);
  cairo_line_to(cr, s * 0.2, -s * 0.28);
  cairo_line_to(cr, s * 0.31, -s * 0.17);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawMicrophone(cairo_t* cr, double s, double lw) {
  RoundedRect(cr, -s * 0.08, -s * 0.05, s * 0.16, s * 0.55, s * 0.06);
  FillStroke(cr, Bytes(60, 60, 70), lw);
  // The head comes after the handle to hide the handle's top.
  Ellipse(cr, 0, -s * 0.2, s * 0.17, s * 0.19);
  FillStroke(cr, Bytes(190, 195, 205), lw);
  SetColour(cr, Bytes(120, 125, 135));
  cairo_set_line_width(cr, lw * 0.6);
  for (int i = -1; i <= 1; ++i) {
    cairo_move_to(cr, -s * 0.15, -s * 0.2 + i * s * 0.08);
    cairo_line_to(cr, s * 0.15, -s * 0.2 + i * s * 0.08);
  }
  cairo_stroke(cr);
}

void DrawNote(cairo_t* cr, double s, double) {
  const Rgb c = Bytes(60, 70, 160);
  Ellipse(cr, -s * 0.12, s * 0.3, s * 0.17, s * 0.12);
  SetColour(cr, c);
  cairo_fill(cr);
  cairo_set_line_width(cr, s * 0.07);
  cairo_move_to(cr, s * 0.02, s * 0.28);
  cairo_line_to(cr, s * 0.02, -s * 0.4);
  cairo_stroke(cr);
  cairo_move_to(cr, s * 0.0, -s * 0.42);
  cairo_curve_to(cr, s * 0.1, -s * 0.2, s * 0.35, -s * 0.2, s * 0.26, s * 0.05);
  cairo_curve_to(cr, s * 0.28, -s * 0.1, s * 0.1, -s * 0.14, s * 0.02, -s * 0.2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawStar(cairo_t* cr, double s, double lw) {
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart alternate between radius 0.5 s and 0.22 s. The start at -90
    // degrees puts the first tip straight up.
    const double a = -M_PI / 2 + i * M_PI / 5, rr = (i % 2 ? 0.22 : 0.5) * s;
    if (i == 0)
      cairo_move_to(cr, rr * std::cos(a), rr * std::sin(a));
    else
      cairo_line_to(cr, rr * std::cos(a), rr * std::sin(a));
  }
  cairo_close_path(cr);
  FillStroke(cr, Bytes(255, 214, 60), lw, Bytes(200, 130, 20));
}

void DrawQuestion(cairo_t* cr, double s, double) {
  SetColour(cr, Bytes(40, 110, 200));
  DrawCentredText(cr, "?", 0, 0, s, true);
}

void DrawExclaim(cairo_t* cr, double s, double) {
  SetColour(cr, Bytes(220, 40, 40));
  DrawCentredText(cr, "!", 0, 0, s, true);
}

void DrawPencil(cairo_t* cr, double s, double lw) {
  cairo_rectangle(cr, -s * 0.07, -s * 0.45, s * 0.14, s * 0.7);
  FillStroke(cr, Bytes(250, 200, 60), lw);
  cairo_move_to(cr, -s * 0.07, s * 0.25);
  cairo_line_to(cr, s * 0.07, s * 0.25);
  cairo_line_to(cr, 0, s * 0.45);
  cairo_close_path(cr);
  FillStroke(cr, Bytes(240, 214, 170), lw);
  // The eraser ends at -0.44 s, just inside the body that starts at -0.45 s, so no gap shows
  // between them.
  cairo_rectangle(cr, -s * 0.07, -s * 0.53, s * 0.14, s * 0.09);
  FillStroke(cr, kPink, lw);
}

// How a prop is drawn at size s with lines lw wide, and whether it turns by
// the angle asked (the signs stand upright).
struct PropPainter {
  void (*draw)(cairo_t* cr, double s, double lw) = nullptr;
  bool turns = false;
};

// Maps a prop to its painter. None and Headphones give an empty painter, whose null function tells
// DrawProp to draw nothing.
PropPainter PainterOf(Prop prop) {
  switch (prop) {
    case Prop::Baton: return {DrawBaton, true};
    case Prop::Hourglass: return {DrawHourglass, true};
    case Prop::Book: return {DrawBook, true};
    case Prop::Magnifier: return {DrawMagnifier, true};
    case Prop::Clipboard: return {DrawClipboard, true};
    case Prop::Chart: return {DrawChart, true};
    case Prop::Microphone: return {DrawMicrophone, true};
    case Prop::Note: return {DrawNote, true};
    case Prop::Star: return {DrawStar, true};
    case Prop::Question: return {DrawQuestion, false};
    case Prop::Exclaim: return {DrawExclaim, false};
    case Prop::Pencil: return {DrawPencil, true};
    case Prop::None:
    case Prop::Headphones:
      break;
  }
  return {};
}
}  // namespace

void DrawProp(cairo_t* cr, Prop prop, double s, double angle) {
  const PropPainter painter = PainterOf(prop);
  if (painter.draw == nullptr) return;
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The turn must precede the painter, because cairo applies a transform just to points added
  // later. It goes about the caller's origin, and the two signs ignore the angle.
  if (painter.turns) cairo_rotate(cr, angle);
  // The width follows the size down to a floor of 1.2, reached at size 24. A prop of size 46 gets
  // lines of 2.3.
  painter.draw(cr, s, std::max(1.2, s * 0.05));
  cairo_restore(cr);
}

// ---- bodies ----------------------------------------------------------------

namespace {
// Draws an outlined bar by stroking the same line twice: dark and 4 wider, then in fur colour,
// which leaves a border of 2 on either side. The round cap stays set afterwards.
void Limb(cairo_t* cr, double x1, double y1, double x2, double y2, double width) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, width + 4);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
  SetColour(cr, kFur);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
}

void PawBall(cairo_t* cr, double x, double y, double r) {
  Ellipse(cr, x, y, r, r * 0.9);
  FillStroke(cr, kCream, 2.0);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 1.2);
  for (int i = -1; i <= 1; i += 2) {
    cairo_move_to(cr, x + i * r * 0.3, y - r * 0.85);
    cairo_line_to(cr, x + i * r * 0.3, y - r * 0.35);
  }
  cairo_stroke(cr);
}

void Foot(cairo_t* cr, double x, double y) {
  Ellipse(cr, x, y, 17, 9);
  FillStroke(cr, kCream, 2.2);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 1.3);
  for (int i = -1; i <= 1; i += 2) {
    cairo_move_to(cr, x + i * 5, y - 8);
    cairo_line_to(cr, x + i * 5, y - 3);
  }
  cairo_stroke(cr);
}

// Strokes one cubic curve twice, like Limb, from the root (x0, y0) to the tip (x3, y3). The middle
// two points just pull the curve.
void Tail(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
          double width) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, width + 4);
  cairo_move_to(cr, x0, y0);
  cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
  cairo_stroke(cr);
  SetColour(cr, kFur);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x0, y0);
  cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
  cairo_stroke(cr);
  // Rings of the tabby tail, and a darker tip.
  SetColour(cr, kFurDark);
  // The marks are dots set on the curve by the cubic Bezier formula, so they follow the tail as it
  // swings. At t = 0.97 the end point has a weight of 0.91, which darkens the tip. A radius of
  // 0.42 of the width keeps the dots inside the fur.
  for (double t : {0.45, 0.65, 0.82, 0.97}) {
    const double u = 1 - t;
    const double px = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
    const double py = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
    Ellipse(cr, px, py, width * 0.42, width * 0.42);
    cairo_fill(cr);
  }
}
}  // namespace

void DrawUprightCat(cairo_t* cr, const UprightPose& p) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Shifting to the feet, turning and shifting back makes the cat lean about (95, 205) instead of
  // the frame's corner.
  cairo_translate(cr, 95, 205);
  cairo_rotate(cr, p.sway);
  cairo_translate(cr, -95, -205);
  // Tail, behind everything.
  const double t = p.tail;
  // The root stays put behind the body while the tip swings: t = 1 puts it at (178, 114) and t =
  // -1 at (146, 114).
  if (p.showTail) Tail(cr, 118, 192, 160, 198, 176 + 6 * t, 160, 162 + 16 * t, 118 - 4 * std::fabs(t), 11);
  const double b = p.bob;
  // Body: a pear, the belly in cream.
  const double breath = 1.0 + 0.025 * p.breathe;
  // Breathing widens the body by at most 2.5 percent for breathe in -1..1. Scaling about x = 95
  // keeps it centred, and this inner save keeps the stretch away from the limbs and the head.
  cairo_save(cr);
  cairo_translate(cr, 95, 200);
  cairo_scale(cr, breath, 1.0);
  cairo_translate(cr, -95, -200);
  // The shoulders at y 104 move with b while the bottom, from 186 to 202, has no b, so a bob
  // squashes the body onto its feet instead of sliding it.
  auto bodyPath = [&] {
    cairo_move_to(cr, 72, 104 + b);
    cairo_curve_to(cr, 58, 128 + b, 44, 160 + b, 52, 186);
    cairo_curve_to(cr, 56, 200, 70, 202, 95, 202);
    cairo_curve_to(cr, 120, 202, 134, 200, 138, 186);
    cairo_curve_to(cr, 146, 160, 132, 128 + b, 118, 104 + b);
    cairo_close_path(cr);
  };
  bodyPath();
  SetColour(cr, kFur);
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  // The clip was taken with the path preserved, so the path is emptied here; otherwise the belly's
  // fill would paint the whole body in cream.
  cairo_new_path(cr);
  // Centre and radius share the bob: the top edge is at 124 + b and the lower at 200 + 0.2 b. With
  // b = 5 they are at 129 and 201.
  Ellipse(cr, 95, 162 + b * 0.6, 25, 38 - b * 0.4);
  SetColour(cr, kCream);
  cairo_fill(cr);
  SetColour(cr, kFurDark);
  cairo_set_line_width(cr, 4);
  for (int side : {-1, 1}) {
    cairo_move_to(cr, 95 + side * 48, 150 + b);
    cairo_line_to(cr, 95 + side * 36, 153 + b);
    cairo_move_to(cr, 95 + side * 49, 166 + b * 0.5);
    cairo_line_to(cr, 95 + side * 37, 169 + b * 0.5);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  bodyPath();
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 2.4);
  cairo_stroke(cr);
  cairo_restore(cr);
  for (int side : {-1, 1}) {
    const double lift = side < 0 ? p.footLiftLeft : p.footLiftRight;
    // A raised foot shows its leg in front of the body, bent at the knee.
    if (lift > 0.5) Limb(cr, 95 + side * 30, 184 + b, 95 + side * 24, 192 - lift, 15);
    Foot(cr, 95 + side * 22, 197 - lift);
  }
  // Arms: behind the head while the paws are low, in front when raised to the face.
  auto arms = [&](bool raised) {
    for (int side : {-1, 1}) {
      const Paw& paw = side < 0 ? p.left : p.right;
      // Picks the arms for this pass. A paw at y = 80 waits for the call after the head, while 112
      // or more is drawn before it, so either arm appears once.
      if ((paw.y < 112) != raised) continue;
      // The shoulder follows the bob but the paw does not, so a paw stays where the pose puts it
      // and the arm stretches.
      const double sx = 95 + side * 22, sy = 116 + b;
      Limb(cr, sx, sy, paw.x, paw.y, 14);
      PawBall(cr, paw.x, paw.y, 9);
      const Prop prop = side < 0 ? p.propLeft : p.propRight;
      if (prop != Prop::None) {
        // Boards and books are held by their lower left corner, the rest in their middle.
        double size = 34, dx = 0, dy = 0;
        switch (prop) {
          case Prop::Baton: size = 40; break;
          case Prop::Book: case Prop::Chart: size = 46; dx = 0.34; dy = -0.26; break;
          case Prop::Clipboard: size = 46; dx = 0.26; dy = -0.36; break;
          case Prop::Hourglass: size = 40; dy = -0.3; break;
          case Prop::Microphone: size = 44; dy = -0.2; break;
          case Prop::Magnifier: size = 44; break;
          default: break;
        }
        cairo_save(cr);
        // Offsets are fractions of the size. For the clipboard, whose corner is at (-0.34, 0.46),
        // adding (0.26, -0.36) brings that corner to (-0.08, 0.10), next to the paw. DrawProp
        // turns the prop about this shifted point, with the same angle for both paws.
        cairo_translate(cr, paw.x + dx * size, paw.y + dy * size);
        DrawProp(cr, prop, size, p.propAngle);
        cairo_restore(cr);
        PawBall(cr, paw.x, paw.y, 9);  // the paw holds it
      }
    }
  };
  arms(false);
  cairo_save(cr);
  // The pivot is the neck. The head's centre sits 38 above it, about the distance from centre to
  // chin at radius 44, so a tilt swings the head over the shoulders.
  cairo_translate(cr, 95, 104 + b);
  cairo_rotate(cr, p.headTilt);
  cairo_translate(cr, 0, -38);
  DrawCatHead(cr, 44, p.face);
  cairo_restore(cr);
  arms(true);
  cairo_restore(cr);
}

void DrawLyingCat(cairo_t* cr, const LyingPose& p) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double t = p.tail;
  Tail(cr, 192, 84, 218, 84, 220 + 3 * t, 56, 206 + 12 * t, 30 + 3 * std::fabs(t), 10);
  // Body, a loaf whose back rises with each breath.
  const double rise = 1.6 * p.breathe;
  // The breath lifts the points of the back at y 46 and leaves the base at 97 alone, so the loaf
  // swells upwards.
  auto bodyPath = [&] {
    cairo_move_to(cr, 80, 96);
    cairo_curve_to(cr, 70, 70, 96, 46 - rise, 140, 46 - rise);
    cairo_curve_to(cr, 184, 46 - rise, 208, 64, 204, 84);
    cairo_curve_to(cr, 202, 94, 196, 97, 186, 97);
    cairo_line_to(cr, 88, 97);
    cairo_close_path(cr);
  };
  bodyPath();
  SetColour(cr, kFur);
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_new_path(cr);
  SetColour(cr, kFurDark);
  cairo_set_line_width(cr, 5);
  for (int i = 0; i < 4; ++i) {
    const double x = 128 + 18 * i;
    // The stripes start above the back on purpose, and the clip trims them to its curve.
    cairo_move_to(cr, x - 4, 44 - rise);
    cairo_curve_to(cr, x + 2, 54, x + 2, 60, x - 2, 66);
  }
  cairo_stroke(cr);
  Ellipse(cr, 196, 84, 14, 11);
  SetColour(cr, Bytes(232, 140, 58));
  cairo_fill(cr);
  cairo_restore(cr);
  bodyPath();
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 2.3);
  cairo_stroke(cr);
  // Haunch line and front paws.
  cairo_move_to(cr, 178, 97);
  // The haunch line uses the colour and width left by the body's outline, so it has to follow that
  // stroke directly.
  cairo_curve_to(cr, 170, 80, 182, 66, 196, 70);
  cairo_stroke(cr);
  for (double x : {88.0, 116.0}) {
    Ellipse(cr, x, 92, 15, 7.5);
    FillStroke(cr, kCream, 2.0);
    SetColour(cr, kLine);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, x + 6, 86);
    cairo_line_to(cr, x + 6, 91);
    cairo_move_to(cr, x + 11, 87.5);
    cairo_line_to(cr, x + 11, 91.5);
    cairo_stroke(cr);
  }
  cairo_save(cr);
  // As with the upright cat, the head turns about a neck point and is drawn last, over the body's
  // front.
  cairo_translate(cr, 70, 76 + p.headBob);
  cairo_rotate(cr, p.headTilt);
  cairo_translate(cr, 0, -28);
  DrawCatHead(cr, 34, p.face);
  cairo_restore(cr);
  cairo_restore(cr);
}

// When this drawing code was compiled: part of the packs' versions, so that
// changing the drawings rebuilds the packs made with them.
const char* CatCodeStamp() { return __DATE__ " " __TIME__; }

}  // namespace datagen::pictures
