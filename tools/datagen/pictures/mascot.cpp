// The mascot's picture sets: Images6 (the song screen's conducting cat, the
// still picture and the count-off conductor), Images8 (the 38-frame idle
// loop of the lower left corner) and Images9 (the hint bar's portraits).
// Every loop is built from periodic functions of the frame number, so the
// last frame leads smoothly into the first.
#include <cmath>
#include <cstdio>

#include "canvas.h"
#include "cat.h"

namespace datagen::pictures {
// When this drawing code was compiled: part of the packs' versions, so that
// changing the drawings rebuilds the packs made with them.
const char* MascotCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

// All three groups below use this string as their version, so a new stamp from the mascot, cat or
// canvas code changes the version of Images6, Images8 and Images9 together.
std::string MascotVersion() {
  return std::string("1 ") + MascotCodeStamp() + " " + CatCodeStamp() + " " + CanvasCodeStamp();
}

// Turns frame k of an n-frame loop into an angle. Frame n would be a full turn and look like frame
// 0, so callers draw only 0 to n - 1 and no frame is doubled at the seam. The product is a double
// before the division, so nothing is truncated: Phase(19, 38) is exactly half a turn.
double Phase(int k, int n) { return 2 * M_PI * k / n; }

// ---- Images8: lying cat, 230 x 100 ------------------------------------------------

PackImage IdleFrame(int k) {
  // k must lie in 0..37, because it indexes the two 38-entry tables below without a check.
  Canvas c(230, 100);
  cairo_t* cr = c.cr();
  const double f = Phase(k, 38);
  LyingPose p;
  // The angle enters these sines only as f or 2 * f. A whole multiple keeps the loop closed, while
  // a factor such as 1.5 would make a jump from frame 37 to frame 0. Added offsets like 0.6 only
  // shift a movement in time.
  p.tail = std::sin(f);
  p.headTilt = 0.07 * std::sin(f + 0.6);
  p.headBob = 1.2 * std::sin(2 * f);
  p.breathe = std::sin(2 * f);
  // The same 0.6 offset as in headTilt makes the gaze swing in step with the head.
  p.face.lookX = 0.5 * std::sin(f + 0.6);
  p.face.lookY = 0.15;
  p.face.mouth = Mouth::Smile;
  // One slow blink and one twitch of the ear in each loop.
  static const double kBlink[38] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.55, 0.05, 0.05, 0.6, 1, 1, 1, 1,
                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The lids move in frames 11 to 14 and are nearly shut in 12 and 13. Both ends of the table are
  // 1, so the blink never crosses the seam.
  p.face.eyeOpen = kBlink[k];
  static const double kTwitch[38] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0.2, 0.32, 0.18, 0.06, 0, 0, 0, 0, 0, 0, 0, 0};
  // The ear moves in frames 26 to 29 with its peak at 27, well apart from the blink.
  p.face.earRight = kTwitch[k];
  DrawLyingCat(cr, p);
  // Two little notes drift up from the cat and shrink away, half a loop apart.
  for (int i = 0; i < 2; ++i) {
    // u is how far a note has risen, from 0 up to just under 1. In frame 0 the first note is at 0
    // and the second at 0.5; in frame 19 they have changed places.
    const double u = std::fmod(k / 38.0 + 0.5 * i, 1.0);
    const double size = 15 * std::sin(M_PI * u);
    // Size peaks at 15 halfway up and falls to 0 at both ends. Skipping sizes under 3 hides the
    // first note in frames 0 to 2 and in 36 and 37, so its return from the top of the path to the
    // bottom is not seen.
    if (size < 3) continue;
    cairo_save(cr);
    cairo_translate(cr, 118 + 14 * i + 10 * std::sin(2 * M_PI * u), 40 - 34 * u);
    DrawProp(cr, Prop::Note, size, 0.25 * std::sin(2 * M_PI * u));
    cairo_restore(cr);
  }
  char label[32];
  std::snprintf(label, sizeof label, "idle frame %d", k);
  return Take(c, label);
}

// ---- Images9: portraits, 119 x 82 ------------------------------------------------

struct Portrait {
  const char* name;
  UprightPose pose;
  Prop floating = Prop::None;  // a sign beside the head
};

// The position in this list is the picture's position in Images9 and the number in its label, so
// inserting an entry in the middle renumbers those after it.
std::vector<Portrait> Portraits() {
  std::vector<Portrait> list;
  // Common start of the portraits. At the scale PortraitImage uses, y 160 lands near 106, below
  // the 82 px picture, so left and right stay out of view unless an entry raises them: y 104 lands
  // near 69.
  auto base = [] {
    UprightPose p;
    p.left = {62, 160};
    p.right = {128, 160};
    p.showTail = false;
    return p;
  };
  {  // 0: alarmed, for alerts
    Portrait q{"alarmed", base()};
    q.pose.face.eyes = Eyes::Wide;
    q.pose.face.mouth = Mouth::Oh;
    q.pose.face.worriedBrows = true;
    q.pose.face.earLeft = q.pose.face.earRight = -0.25;
    q.pose.left = {52, 96};
    q.pose.right = {138, 96};
    q.floating = Prop::Exclaim;
    list.push_back(q);
  }
  {  // 1: patient, waiting
    Portrait q{"waiting", base()};
    q.pose.face.eyeOpen = 0.62;
    q.pose.face.lookX = 0.6;
    q.pose.right = {148, 104};
    q.pose.propRight = Prop::Hourglass;
    list.push_back(q);
  }
  {  // 2: greeting
    Portrait q{"greeting", base()};
    q.pose.face.eyes = Eyes::Happy;
    q.pose.face.mouth = Mouth::Grin;
    q.pose.face.blush = true;
    q.pose.headTilt = -0.1;
    q.pose.right = {156, 78};
    list.push_back(q);
  }
  {  // 3: presenting, with a book
    Portrait q{"presenting", base()};
    q.pose.face.lookX = 0.5;
    q.pose.face.lookY = 0.4;
    q.pose.face.mouth = Mouth::Open;
    q.pose.face.mouthOpen = 0.35;
    q.pose.right = {140, 104};
    q.pose.propRight = Prop::Book;
    q.pose.propAngle = -0.2;
    list.push_back(q);
  }
  {  // 4: pointing to the text
    Portrait q{"pointing", base()};
    q.pose.face.lookX = 0.9;
    q.pose.face.raisedBrows = true;
    q.pose.headTilt = 0.08;
    q.pose.right = {168, 96};
    q.pose.propRight = Prop::Pencil;
    q.pose.propAngle = 1.2;
    list.push_back(q);
  }
  {  // 5: listening
    Portrait q{"listening", base()};
    q.pose.face.eyeOpen = 0.7;
    q.pose.face.lookX = 0.8;
    q.pose.face.lookY = -0.6;
    q.pose.face.mouth = Mouth::Closed;
    q.pose.face.earRight = 0.3;
    q.pose.headTilt = 0.14;
    q.floating = Prop::Note;
    list.push_back(q);
  }
  {  // 6: singing
    Portrait q{"singing", base()};
    q.pose.face.eyes = Eyes::Happy;
    q.pose.face.mouth = Mouth::Open;
    q.pose.face.mouthOpen = 0.9;
    q.pose.headTilt = -0.08;
    q.pose.right = {124, 104};
    q.pose.propRight = Prop::Microphone;
    q.pose.propAngle = -0.35;
    list.push_back(q);
  }
  {  // 7: thinking
    Portrait q{"thinking", base()};
    q.pose.face.lookX = 0.5;
    q.pose.face.lookY = -1;
    q.pose.face.mouth = Mouth::Closed;
    q.pose.face.raisedBrows = true;
    q.pose.headTilt = 0.1;
    q.pose.right = {116, 108};
    q.floating = Prop::Question;
    list.push_back(q);
  }
  {  // 8: cheering
    Portrait q{"cheering", base()};
    q.pose.face.eyes = Eyes::Happy;
    q.pose.face.mouth = Mouth::Grin;
    q.pose.face.blush = true;
    q.pose.left = {40, 80};
    q.pose.right = {150, 80};
    q.floating = Prop::Star;
    list.push_back(q);
  }
  {  // 9: content, eyes closed
    Portrait q{"content", base()};
    q.pose.face.eyeOpen = 0;
    q.pose.face.mouth = Mouth::Smile;
    q.pose.face.blush = true;
    q.pose.headTilt = -0.12;
    list.push_back(q);
  }
  {  // 10: analysing with a magnifier
    Portrait q{"analysing", base()};
    q.pose.face.lookX = 0.7;
    q.pose.face.raisedBrows = true;
    q.pose.face.mouth = Mouth::Closed;
    q.pose.right = {160, 104};
    q.pose.propRight = Prop::Magnifier;
    q.pose.propAngle = 0.0;
    list.push_back(q);
  }
  {  // 11: checking progress on a clipboard
    Portrait q{"checking", base()};
    q.pose.face.lookX = 0.7;
    q.pose.face.lookY = 0.6;
    q.pose.right = {142, 108};
    q.pose.propRight = Prop::Clipboard;
    q.pose.propAngle = 0.15;
    list.push_back(q);
  }
  {  // 12: showing a rising chart
    Portrait q{"trends", base()};
    q.pose.face.mouth = Mouth::Grin;
    q.pose.face.lookX = 0.6;
    q.pose.right = {140, 106};
    q.pose.propRight = Prop::Chart;
    q.pose.propAngle = -0.05;
    list.push_back(q);
  }
  return list;
}

PackImage PortraitImage(const Portrait& q, int index) {
  Canvas c(119, 82);
  cairo_t* cr = c.cr();
  // The head of the 190 x 210 figure (centre 95, 66) comes to (46, 42) at 0.66.
  const double k = 0.66;
  cairo_save(cr);
  // Subtracting the scaled point cancels its own offset, so figure x 95 comes to 46 whatever k is.
  // The translation has to come before the scale, or these pixel distances would be scaled as
  // well.
  cairo_translate(cr, 46 - 95 * k, 44 - 66 * k);
  cairo_scale(cr, k, k);
  DrawUprightCat(cr, q.pose);
  cairo_restore(cr);
  // The sign is drawn after the restore, so its place and size are in picture pixels and don't
  // change with k.
  if (q.floating != Prop::None) {
    cairo_save(cr);
    cairo_translate(cr, 100, 22);
    DrawProp(cr, q.floating, q.floating == Prop::Star ? 26 : 30, 0.15);
    cairo_restore(cr);
  }
  char label[48];
  std::snprintf(label, sizeof label, "portrait %d %s", index, q.name);
  return Take(c, label);
}

// ---- Images6: song-screen cat, 190 x 210 ----------------------------------------------

enum class SongMood { Note, Kick, KickPeak, Rest, RestBlink, RestLook };

// The four moods share the sway of the beat (frame k of 27), so that the
// song screen can switch between them at any frame.
UprightPose SongPose(SongMood mood, int k) {
  // k must lie in 0..26; RestBlink uses it as a table index.
  const double f = Phase(k, 27);
  UprightPose p;
  p.sway = 0.035 * std::sin(f);
  // Runs from 0 to 3 and never below 0, with two rises in each loop.
  p.bob = 1.5 * (1 - std::cos(2 * f));
  p.headTilt = -0.06 * std::sin(f);
  p.breathe = std::sin(f);
  p.tail = std::sin(f + 1.0);
  p.face.lookX = 0.3 * std::sin(f);
  switch (mood) {
    case SongMood::Note:
      p.face.mouth = Mouth::Open;
      // Swings between 0.2 and 0.9, so the singing mouth never closes fully.
      p.face.mouthOpen = 0.55 + 0.35 * std::sin(2 * f);
      p.face.eyes = Eyes::Happy;
      // Left and right move against each other: when one is at 134 the other is at 122.
      p.left = {48, 128 + 6 * std::sin(f)};
      p.right = {142, 128 - 6 * std::sin(f)};
      break;
    case SongMood::Kick:
      p.face.mouth = Mouth::Smile;
      p.face.raisedBrows = true;
      p.left = {58, 150};
      p.right = {140, 116};
      p.footLiftRight = 9;
      break;
    case SongMood::KickPeak:
      p.face.mouth = Mouth::Grin;
      p.face.eyes = Eyes::Wide;
      p.left = {54, 140};
      p.right = {150, 92};
      p.footLiftRight = 18;
      break;
    case SongMood::Rest:
    case SongMood::RestBlink:
    case SongMood::RestLook:
      p.face.mouth = Mouth::Closed;
      p.face.eyeOpen = 0.75;
      p.left = {66, 160};
      p.right = {124, 160};
      // Halves the value set before the switch, so resting bobs at the same moments but only up to
      // 1.5.
      p.bob *= 0.5;
      if (mood == SongMood::RestBlink) {
        static const double kLids[27] = {0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.4, 0.05, 0.05, 0.4,
                                          0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75};
        // The table holds the resting 0.75 except in frames 10 to 13, so outside the blink the
        // lids match the plain Rest frames.
        p.face.eyeOpen = kLids[k];
      }
      // Three times the shared swing with the same zero points, so at frame 0 the gaze agrees with
      // the other moods.
      if (mood == SongMood::RestLook) p.face.lookX = 0.9 * std::sin(f);
      break;
  }
  return p;
}

PackImage SongFrame(SongMood mood, int k, const char* name) {
  Canvas c(190, 210);
  DrawUprightCat(c.cr(), SongPose(mood, k));
  char label[48];
  std::snprintf(label, sizeof label, "%s %d", name, k);
  return Take(c, label);
}

PackImage StillPicture() {
  Canvas c(190, 210);
  UprightPose p;
  p.face.mouth = Mouth::Grin;
  p.face.blush = true;
  p.headTilt = -0.06;
  p.left = {64, 160};
  p.right = {150, 74};
  p.tail = 0.4;
  DrawUprightCat(c.cr(), p);
  return Take(c, "still, waving");
}

// j runs from 0 to 11. Unlike the other sets this is a one-way movement, not a closed loop: the
// first and last frames are its two extremes.
PackImage CountOffFrame(int j) {
  // Phase 0 has the baton up; the program steps 0..11 and back once per beat.
  Canvas c(190, 211);
  const double u = j / 11.0;
  // Eases u so that the movement slows towards both ends and turns round softly. e is 0 at j = 0,
  // about 0.43 at j = 5 and 1 at j = 11. The pose follows e: the brows are raised up to frame 4
  // and the mouth opens from frame 7.
  const double e = 0.5 - 0.5 * std::cos(M_PI * u);
  UprightPose p;
  p.sway = 0.03 * (e - 0.5);
  p.headTilt = 0.08 * (e - 0.5);
  p.face.mouth = e > 0.6 ? Mouth::Open : Mouth::Smile;
  p.face.mouthOpen = 0.4;
  p.face.lookX = 0.8;
  p.face.lookY = -0.8 + 1.4 * e;
  p.face.raisedBrows = e < 0.3;
  p.left = {60, 150 - 8 * e};
  p.right = {138 + 6 * e, 80 + 56 * e};
  p.propRight = Prop::Baton;
  p.propAngle = -0.15 + 1.4 * e;
  p.tail = 0.8 * (e - 0.5);
  cairo_save(c.cr());
  // The canvas is one row taller than the 190 x 210 figure; the shift puts the extra row at the
  // top.
  cairo_translate(c.cr(), 0, 1);
  DrawUprightCat(c.cr(), p);
  cairo_restore(c.cr());
  char label[32];
  std::snprintf(label, sizeof label, "count-off %d", j);
  return Take(c, label);
}

// The initialiser does the work: the group is registered while the program's static objects are
// set up, and the lambda draws only when it is called.
const bool registered6 = RegisterGroup({
    "images6",
    MascotVersion(),
    {},
    [](const BuildContext& ctx) {
      // The order of the pushes fixes the picture numbers. Frame k of mood m, counted in enum
      // order, is 27 * m + k, so kick peak 5 is number 59. The still picture is 162 and the
      // count-off takes 163 to 174.
      std::vector<PackImage> set;
      for (int k = 0; k < 27; ++k) set.push_back(SongFrame(SongMood::Note, k, "singing"));
      for (int k = 0; k < 27; ++k) set.push_back(SongFrame(SongMood::Kick, k, "kick"));
      for (int k = 0; k < 27; ++k) set.push_back(SongFrame(SongMood::KickPeak, k, "kick peak"));
      for (int k = 0; k < 27; ++k) set.push_back(SongFrame(SongMood::Rest, k, "resting"));
      for (int k = 0; k < 27; ++k) set.push_back(SongFrame(SongMood::RestBlink, k, "resting, blink"));
      for (int k = 0; k < 27; ++k) set.push_back(SongFrame(SongMood::RestLook, k, "resting, looking"));
      set.push_back(StillPicture());
      for (int j = 0; j < 12; ++j) set.push_back(CountOffFrame(j));
      return WritePictureSet(ctx, "Images6", set);
    },
});

const bool registered8 = RegisterGroup({
    "images8",
    MascotVersion(),
    {},
    [](const BuildContext& ctx) {
      std::vector<PackImage> set;
      // The bound must match the 38 in IdleFrame, both in its divisions and in its table sizes.
      for (int k = 0; k < 38; ++k) set.push_back(IdleFrame(k));
      return WritePictureSet(ctx, "Images8", set);
    },
});

const bool registered9 = RegisterGroup({
    "images9",
    MascotVersion(),
    {},
    [](const BuildContext& ctx) {
      std::vector<PackImage> set;
      const auto list = Portraits();
      for (size_t i = 0; i < list.size(); ++i) set.push_back(PortraitImage(list[i], static_cast<int>(i)));
      return WritePictureSet(ctx, "Images9", set);
    },
});

}  // namespace
}  // namespace datagen::pictures
