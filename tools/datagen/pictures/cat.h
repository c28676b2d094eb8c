// Purrlo, the program's cat: one drawing, posed by parameters, so that the
// animation frames, the song-screen sprites and the portraits show the same
// character.
#pragma once
#include <cairo.h>

namespace datagen::pictures {

// None leaves the muzzle bare, for bodies whose mouth is a separate sprite.
enum class Mouth { Smile, Closed, Open, Worried, Grin, Oh, None };
enum class Eyes { Open, Happy, Wide };

struct Face {
  Eyes eyes = Eyes::Open;
  double eyeOpen = 1.0;       // 0 closed lids .. 1 open
  double lookX = 0, lookY = 0;  // -1..1, where the pupils point
  Mouth mouth = Mouth::Smile;
  double mouthOpen = 0.5;     // size of an open mouth, 0..1
  double earLeft = 0, earRight = 0;  // radians, twitch of each ear
  bool blush = false;
  bool worriedBrows = false;
  bool raisedBrows = false;
};

// The head centred at (0, 0) with radius r (width about 2.2 r), upright.
void DrawCatHead(cairo_t* cr, double r, const Face& face);

enum class Prop { None, Baton, Hourglass, Book, Magnifier, Clipboard, Chart, Microphone, Headphones, Note, Star, Question, Exclaim, Pencil };

struct Paw {
  double x, y;  // paw centre, in the pose's coordinates
};

// A cat sitting upright, seen from the front, in a frame 190 wide and 210
// high (y down), feet on y = 205 unless lifted. Scale or crop with cairo's matrix.
struct UprightPose {
  double sway = 0;          // radians, leaning of the whole cat around its feet
  double bob = 0;           // px, the body sinks (positive) or rises
  double headTilt = 0;      // radians
  double breathe = 0;       // -1..1
  Paw left{62, 150}, right{128, 150};  // paws (left of the picture is the cat's right)
  double footLiftLeft = 0, footLiftRight = 0;  // px
  double tail = 0;          // -1..1 swing of the tail
  bool showTail = true;     // portraits leave it out: only its tip would show
  Face face;
  Prop propLeft = Prop::None, propRight = Prop::None;
  double propAngle = 0;     // radians, for a baton or a pencil
};
void DrawUprightCat(cairo_t* cr, const UprightPose& pose);

// A cat lying like a loaf, facing the viewer, in a frame 230 wide and 100 high.
struct LyingPose {
  double tail = 0;       // -1..1 swing of the tail tip
  double headTilt = 0;   // radians
  double headBob = 0;    // px
  double breathe = 0;    // -1..1
  Face face;
};
void DrawLyingCat(cairo_t* cr, const LyingPose& pose);

// Small props, drawn centred on (0, 0) at the given size.
void DrawProp(cairo_t* cr, Prop prop, double size, double angle);

}  // namespace datagen::pictures
