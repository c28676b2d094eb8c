// The introduction lesson's string pictures. One string stands upright at
// window x 558 from y 269 to 565 in every picture, so that it stays in place
// when the lesson changes from the whole-string pictures (drawn at (250, 220))
// to the string-parts pictures (drawn at (550, 220), where the string runs
// 8 pixels from the picture's left edge and its bellies stay small).
//   Images12 (52): 1, 2 the string brought along; 3..5 the tension crank
//     turning; 6..13 the string pulled to the right and swinging through
//     (+140 .. -120 pixels at its middle); 14..20 its attributes (fixed
//     points, tension, mass, thickness, the mass moving on, length); 21..27
//     one belly swinging (220 Hz); 28..34 two halves swinging (440 Hz, the
//     octave); 35..41 (parts) the two halves of the half string; 42..45 the
//     whole, half and quarter string and the length asked for; 46..52 (parts)
//     four bellies (880 Hz).
//   Images13 (1): where the string will be pulled on one side.
//   Images15 (29): 1..4 pulled on one side; 5..15 fundamental and overtone
//     swinging together (one period of the overtone per half period);
//     16..22 the fundamental alone; 23..29 the overtone alone.
//   Images35 (7): 1 the two parts of a string pulled on one side; 2 (parts)
//     three equal parts; 3..7 two to six equal parts, the kept part marked.
//   Images16 (21, parts): 1..7 the two thirds swinging (330 Hz); 8 four
//     parts; 9..15 three quarters swinging (293 Hz); 16 five parts; 17..20
//     four fifths swinging (275 Hz); 21 six parts, 5/6 next to 4/5.
// A swing series of seven pictures runs from one extreme to the other, as
// the lesson steps up through them and back down.
#include <cmath>
#include <functional>
#include <string>

#include "canvas.h"
#include "lesson_scenes.h"

namespace datagen::pictures {
const char* IntroStringsCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

std::string Version() {
  return std::string("1 ") + IntroStringsCodeStamp() + " " + LessonScenesCodeStamp() + " " + CanvasCodeStamp();
}

constexpr double kX = 558, kBottom = 269, kTop = 565, kLength = kTop - kBottom;
// The two places the lesson draws string pictures.
constexpr WindowOrigin kWhole{250, 220}, kParts{550, 220};
// In the parts pictures a belly may swing no further left than the picture's edge.
constexpr double kPartsAmplitude = 7;

const Rgb kString = Bytes(150, 90, 30);
const Rgb kEnvelope = Bytes(90, 150, 220);
const Rgb kNode = Bytes(210, 40, 40);
const Rgb kFixation = Bytes(70, 70, 84);
const Rgb kNote = Bytes(30, 60, 150);
const Rgb kKept = Bytes(30, 140, 60);

double YAt(double s) { return kBottom + s * kLength; }  // s: 0 at the bottom fixation, 1 at the top

// The string's sideways displacement at s.
using Shape = std::function<double(double)>;

// n equal bellies over [from, to] of the string, scaled by a (a signed amplitude).
Shape Bellies(int n, double a, double from = 0, double to = 1) {
  return [=](double s) {
    if (s <= from || s >= to) return 0.0;
    return a * std::sin(n * M_PI * (s - from) / (to - from));
  };
}

Shape Sum(Shape p, Shape q) {
  return [=](double s) { return p(s) + q(s); };
}

// A string pulled aside at one point: straight lines from the fixed ends to the pull.
Shape Pulled(double at, double d) {
  return [=](double s) { return s < at ? d * s / at : d * (1 - s) / (1 - at); };
}

struct Scene {
  WindowPicture picture;
  bool parts;
  explicit Scene(bool partsLayout)
      : picture(partsLayout ? kParts.x : kWhole.x, partsLayout ? kParts.y : kWhole.y, 512, 512),
        parts(partsLayout) {}
  cairo_t* cr() const { return picture.cr(); }
};

// The two fixations: blocks the string is tied to at each end.
void Fixations(const Scene& sc, bool highlighted = false) {
  cairo_t* cr = sc.cr();
  const double left = sc.parts ? kParts.x : kX - 24, right = sc.parts ? kX + 30 : kX + 24;
  for (double y : {kBottom - 14.0, kTop}) {
    RoundedRect(cr, left, y, right - left, 14, 3);
    SetColour(cr, kFixation);
    cairo_fill(cr);
    if (highlighted) {
      cairo_arc(cr, kX, y + 7, 26, 0, 2 * M_PI);
      SetColour(cr, kNode);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
  }
}

void StringPath(cairo_t* cr, const Shape& shape, double from = 0, double to = 1) {
  constexpr int kSteps = 96;
  for (int i = 0; i <= kSteps; ++i) {
    const double s = from + (to - from) * i / kSteps;
    if (i == 0)
      cairo_move_to(cr, kX + shape(s), YAt(s));
    else
      cairo_line_to(cr, kX + shape(s), YAt(s));
  }
}

void DrawString(const Scene& sc, const Shape& shape, Rgb colour = kString, double width = 4) {
  cairo_t* cr = sc.cr();
  StringPath(cr, shape);
  SetColour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// The room a swinging form sweeps: the area between its two extremes.
void Envelope(const Scene& sc, const Shape& extreme) {
  cairo_t* cr = sc.cr();
  StringPath(cr, extreme);
  constexpr int kSteps = 96;
  for (int i = kSteps; i >= 0; --i) {
    const double s = static_cast<double>(i) / kSteps;
    cairo_line_to(cr, kX - extreme(s), YAt(s));
  }
  cairo_close_path(cr);
  SetColour(cr, kEnvelope, 0.35);
  cairo_fill_preserve(cr);
  SetColour(cr, kEnvelope, 0.8);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// A node: a point of the string that stays still.
void Node(const Scene& sc, double s) {
  cairo_t* cr = sc.cr();
  cairo_arc(cr, kX, YAt(s), 5, 0, 2 * M_PI);
  SetColour(cr, kNode);
  cairo_fill(cr);
}

void Nodes(const Scene& sc, int n, double from = 0, double to = 1) {
  for (int k = 1; k < n; ++k) Node(sc, from + (to - from) * k / n);
}

// Text clear of the bellies: left of the whole string, right of the parts.
void Note(const Scene& sc, const std::string& text, double y, double size = 17, Rgb colour = kNote, bool bold = true) {
  if (sc.parts)
    Label(sc.cr(), text, 660, y, size, colour, bold);
  else
    Label(sc.cr(), text, 455, y, size, colour, bold, 1);
}

// A finger stopping the string at s: the part beyond it stays still.
void Stop(const Scene& sc, double s) {
  cairo_t* cr = sc.cr();
  const double y = YAt(s);
  cairo_move_to(cr, kX - 7, y - 4);
  cairo_line_to(cr, kX + 22, y - 4);
  cairo_line_to(cr, kX + 22, y + 4);
  cairo_line_to(cr, kX - 7, y + 4);
  cairo_close_path(cr);
  SetColour(cr, Bytes(236, 140, 20));
  cairo_fill(cr);
}

// A bracket right of the string over [from, to], labelled.
void Span(const Scene& sc, double from, double to, const std::string& text, Rgb colour, double offset = 28) {
  cairo_t* cr = sc.cr();
  const double x = kX + offset, y1 = YAt(from) + 2, y2 = YAt(to) - 2;
  cairo_move_to(cr, x - 6, y1);
  cairo_line_to(cr, x, y1);
  cairo_line_to(cr, x, y2);
  cairo_line_to(cr, x - 6, y2);
  SetColour(cr, colour);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  Label(cr, text, x + 8, (y1 + y2) / 2 - 7, 18, colour, true);
}

// Seven pictures from one extreme of a swing to the other.
double PhaseOf(int k, int count) { return std::cos(M_PI * k / (count - 1)); }

PackImage Take(const Scene& sc, const std::string& label) { return sc.picture.Take(label); }

// ---- Images12 ------------------------------------------------------------------------

PackImage AtRest(const std::string& label, const std::function<void(const Scene&)>& extra = {}) {
  Scene sc(false);
  Fixations(sc);
  DrawString(sc, Bellies(1, 0));
  if (extra) extra(sc);
  return Take(sc, label);
}

// The crank on the top fixation turned by `turn` quarter turns; the tension arrows grow.
void Crank(const Scene& sc, double turn, bool label) {
  cairo_t* cr = sc.cr();
  const double cx = kX, cy = kTop + 36, a = turn * M_PI / 2 + M_PI / 6;
  cairo_arc(cr, cx, cy, 22, 0, 2 * M_PI);
  SetColour(cr, Bytes(180, 180, 190));
  cairo_fill_preserve(cr);
  SetColour(cr, kFixation);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  const double hx = cx + 40 * std::cos(a), hy = cy + 40 * std::sin(a);
  cairo_move_to(cr, cx, cy);
  cairo_line_to(cr, hx, hy);
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
  cairo_arc(cr, hx, hy, 8, 0, 2 * M_PI);
  SetColour(cr, Bytes(200, 60, 40));
  cairo_fill(cr);
  cairo_move_to(cr, cx, cy - 22);
  cairo_line_to(cr, cx, kTop + 14);
  SetColour(cr, kString);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  // The pull on the string grows as the crank turns.
  const double pull = 40 + 30 * turn;
  ArrowLine(cr, kX + 34, kTop - 60, kX + 34, kTop - 60 + pull, kNode, 3 + turn);
  ArrowLine(cr, kX + 34, kBottom + 60, kX + 34, kBottom + 60 - pull, kNode, 3 + turn);
  if (label) Note(sc, "Tension", (kTop + kBottom) / 2 - 8, 20, kNode);
}

PackImage CrankPicture(int step) {
  Scene sc(false);
  Fixations(sc);
  DrawString(sc, Bellies(1, 0), kString, 4 - 0.6 * step);
  Crank(sc, step, true);
  return Take(sc, "crank turned " + std::to_string(step) + " quarter turns");
}

PackImage PulledMiddle(double d, const std::string& label) {
  Scene sc(false);
  Fixations(sc);
  if (d != 0) {
    // The rest position stays as a faint guide.
    cairo_move_to(sc.cr(), kX, kBottom);
    cairo_line_to(sc.cr(), kX, kTop);
    SetColour(sc.cr(), kString, 0.25);
    cairo_set_line_width(sc.cr(), 2);
    cairo_stroke(sc.cr());
  }
  DrawString(sc, Bellies(1, d));
  return Take(sc, label);
}

// One picture of a swing series: the swept room, the string, its nodes and a label.
PackImage SwingPicture(bool parts, const Shape& extreme, double phase, int nodes, double nodeFrom, double nodeTo,
                       const std::vector<std::string>& notes, const std::string& label,
                       const std::function<void(const Scene&)>& extra = {}) {
  Scene sc(parts);
  Envelope(sc, extreme);
  Fixations(sc);
  DrawString(sc, [&](double s) { return phase * extreme(s); });
  Nodes(sc, nodes, nodeFrom, nodeTo);
  if (extra) extra(sc);
  for (size_t i = 0; i < notes.size(); ++i) Note(sc, notes[i], 400 - 26.0 * i, i == 0 ? 22 : 16);
  return Take(sc, label);
}

std::vector<PackImage> SwingSeries(bool parts, int count, const Shape& extreme, int nodes, double nodeFrom,
                                   double nodeTo, const std::vector<std::string>& notes, const std::string& what,
                                   const std::function<void(const Scene&)>& extra = {}) {
  std::vector<PackImage> out;
  for (int k = 0; k < count; ++k)
    out.push_back(SwingPicture(parts, extreme, PhaseOf(k, count), nodes, nodeFrom, nodeTo, notes,
                               what + " phase " + std::to_string(k + 1), extra));
  return out;
}

void Append(std::vector<PackImage>& to, std::vector<PackImage> more) {
  for (auto& p : more) to.push_back(std::move(p));
}

std::vector<PackImage> Images12() {
  std::vector<PackImage> set;
  set.push_back(AtRest("the string: harmony and physics", [](const Scene& sc) {
    Note(sc, "Harmony", 480, 22);
    Note(sc, "+ Physics", 450, 22);
  }));
  set.push_back(AtRest("a simple string brought along", [](const Scene& sc) {
    ArrowLine(sc.cr(), 400, 470, kX - 14, 430, kNote, 3);
    Note(sc, "a simple string", 480, 18);
  }));
  for (int step = 0; step < 3; ++step) set.push_back(CrankPicture(step));
  // Pulled at the middle and swinging through: string pictures 2 to 9.
  const double kPull[8] = {140, 120, 100, 60, 0, -60, -100, -120};
  for (int i = 0; i < 8; ++i)
    set.push_back(PulledMiddle(kPull[i], "pulled " + std::to_string(static_cast<int>(kPull[i])) + " px"));
  set.push_back(AtRest("a string and its attributes", [](const Scene& sc) { Note(sc, "A string", 450, 22); }));
  {
    Scene sc(false);
    Fixations(sc, true);
    DrawString(sc, Bellies(1, 0));
    Label(sc.cr(), "fixed point", kX + 34, kTop + 10, 16, kNode, true);
    Label(sc.cr(), "fixed point", kX + 34, kBottom - 24, 16, kNode, true);
    set.push_back(Take(sc, "two fixed points"));
  }
  {
    Scene sc(false);
    Fixations(sc);
    DrawString(sc, Bellies(1, 0));
    Crank(sc, 0, true);
    set.push_back(Take(sc, "a tension, the crank"));
  }
  set.push_back(AtRest("a mass", [](const Scene& sc) {
    for (int k = 1; k < 12; ++k) {
      cairo_arc(sc.cr(), kX, YAt(k / 12.0), 4.5, 0, 2 * M_PI);
      SetColour(sc.cr(), Bytes(90, 50, 20));
      cairo_fill(sc.cr());
    }
    Note(sc, "Mass", 420, 22);
  }));
  set.push_back(AtRest("the mass: material and thickness", [](const Scene& sc) {
    cairo_t* cr = sc.cr();
    const double widths[3] = {2, 5, 9};
    const char* names[3] = {"thin", "medium", "thick"};
    for (int i = 0; i < 3; ++i) {
      cairo_move_to(cr, 610 + 45 * i, 300);
      cairo_line_to(cr, 610 + 45 * i, 380);
      SetColour(cr, i == 2 ? Bytes(120, 120, 130) : kString);
      cairo_set_line_width(cr, widths[i]);
      cairo_stroke(cr);
      Label(cr, names[i], 610 + 45 * i, 280, 12, kNote, false, 0);
    }
    Note(sc, "Mass:", 480, 20);
    Note(sc, "material,", 455, 16, kNote, false);
    Note(sc, "thickness", 433, 16, kNote, false);
  }));
  {
    Scene sc(false);
    Fixations(sc);
    DrawString(sc, Bellies(1, 70));
    for (double s : {0.3, 0.5, 0.7}) ArrowLine(sc.cr(), kX + 70 * std::sin(M_PI * s) + 8, YAt(s), kX + 70 * std::sin(M_PI * s) + 48, YAt(s), kNode, 3);
    Note(sc, "the mass keeps moving", 420, 17);
    set.push_back(Take(sc, "the mass keeps moving"));
  }
  set.push_back(AtRest("a length", [](const Scene& sc) {
    cairo_t* cr = sc.cr();
    ArrowLine(cr, kX + 40, (kBottom + kTop) / 2, kX + 40, kTop - 2, kKept, 3);
    ArrowLine(cr, kX + 40, (kBottom + kTop) / 2, kX + 40, kBottom + 2, kKept, 3);
    Label(cr, "Length", kX + 52, (kBottom + kTop) / 2 - 8, 22, kKept, true);
  }));
  Append(set, SwingSeries(false, 7, Bellies(1, 90), 1, 0, 1, {"220 Hz", "the natural", "frequency"}, "one belly"));
  Append(set, SwingSeries(false, 7, Bellies(2, 45), 2, 0, 1, {"440 Hz", "two halves:", "the octave"}, "two halves"));
  Append(set, SwingSeries(true, 7, Bellies(2, kPartsAmplitude), 2, 0, 1, {"440 Hz", "half the length"}, "half string"));
  // The whole, half and quarter string of the quiz, and the length asked for.
  const struct {
    double part;
    const char* hz;
    const char* name;
  } kQuiz[4] = {{1, "220 Hz", "whole string"}, {0.5, "440 Hz", "half string"}, {0.25, "880 Hz", "quarter string"},
                {2.0 / 3, "330 Hz ?", "how long?"}};
  for (const auto& q : kQuiz) {
    Scene sc(false);
    const bool asked = q.part == 2.0 / 3;
    if (!asked) Envelope(sc, Bellies(1, 40, 0, q.part));
    Fixations(sc);
    DrawString(sc, Bellies(1, 0));
    if (q.part < 1) Stop(sc, q.part);
    Span(sc, 0, q.part, q.hz, asked ? kNode : kKept, 50);
    Note(sc, q.name, 420, 18);
    set.push_back(Take(sc, std::string(q.name) + " " + q.hz));
  }
  Append(set, SwingSeries(true, 7, Bellies(4, kPartsAmplitude), 4, 0, 1, {"880 Hz", "four bellies"}, "four bellies"));
  return set;
}

// ---- Images13, Images15 --------------------------------------------------------------

constexpr double kSideAt = 0.75;  // where the string is pulled on one side

std::vector<PackImage> Images13() {
  Scene sc(false);
  Fixations(sc);
  DrawString(sc, Bellies(1, 0));
  ArrowLine(sc.cr(), kX + 8, YAt(kSideAt), kX + 90, YAt(kSideAt), kNode, 4);
  Note(sc, "pulled on", YAt(kSideAt) - 40, 18);
  Note(sc, "one side", YAt(kSideAt) - 62, 18);
  return {Take(sc, "where the string is pulled on one side")};
}

const Shape kFundamental = Bellies(1, 70);
const Shape kOvertone = Bellies(2, -35);  // the sign a pull near the top gives

std::vector<PackImage> Images15() {
  std::vector<PackImage> set;
  const double kSteps[4] = {30, 60, 90, 110};
  for (double d : kSteps) {
    Scene sc(false);
    Fixations(sc);
    DrawString(sc, Pulled(kSideAt, d));
    Note(sc, "pulled on one side", YAt(kSideAt) - 8, 16);
    set.push_back(Take(sc, "pulled on one side by " + std::to_string(static_cast<int>(d)) + " px"));
  }
  // Fundamental and overtone together: the fundamental makes half a period
  // over the eleven pictures, the overtone a whole one.
  for (int k = 0; k <= 10; ++k) {
    Scene sc(false);
    Envelope(sc, kFundamental);
    Fixations(sc);
    const double c1 = std::cos(M_PI * k / 10), c2 = std::cos(2 * M_PI * k / 10);
    cairo_save(sc.cr());
    DrawString(sc, [&](double s) { return c2 * kOvertone(s); }, Mix(kEnvelope, Bytes(255, 255, 255), 0.2), 2);
    cairo_restore(sc.cr());
    DrawString(sc, [&](double s) { return c1 * kFundamental(s) + c2 * kOvertone(s); });
    Note(sc, "220 Hz + 440 Hz", 400, 20);
    Note(sc, "fundamental and", 374, 16);
    Note(sc, "overtone together", 352, 16);
    set.push_back(Take(sc, "fundamental and overtone, step " + std::to_string(k + 1)));
  }
  Append(set, SwingSeries(false, 7, kFundamental, 1, 0, 1, {"220 Hz", "the fundamental"}, "fundamental"));
  Append(set, SwingSeries(false, 7, kOvertone, 2, 0, 1, {"440 Hz", "the overtone"}, "overtone"));
  return set;
}

// ---- Images35, Images16 --------------------------------------------------------------

// The string in n equal parts, with the part kept (from the bottom up to `kept`) marked.
PackImage EqualParts(bool parts, int n, double kept, const std::string& keptLabel, const std::string& label) {
  Scene sc(parts);
  const double a = parts ? kPartsAmplitude : 36.0 / std::sqrt(n);
  Envelope(sc, Bellies(n, a));
  Fixations(sc);
  DrawString(sc, Bellies(n, 0));
  Nodes(sc, n);
  if (kept > 0) Span(sc, 0, kept, keptLabel, kKept, parts ? 30 : 50);
  Note(sc, std::to_string(n) + " equal parts", parts ? 240 : 420, 18);
  return Take(sc, label);
}

std::vector<PackImage> Images35() {
  std::vector<PackImage> set;
  {
    Scene sc(false);
    Fixations(sc);
    DrawString(sc, kFundamental, kEnvelope, 3);
    DrawString(sc, kOvertone, Bytes(236, 140, 20), 3);
    DrawString(sc, Sum(kFundamental, kOvertone));
    Node(sc, 0.5);
    Note(sc, "fundamental 220 Hz", 440, 16, kEnvelope);
    Note(sc, "+ overtone 440 Hz", 416, 16, Bytes(236, 140, 20));
    set.push_back(Take(sc, "pulled on one side: fundamental and overtone"));
  }
  set.push_back(EqualParts(true, 3, 0, "", "three equal parts"));
  set.push_back(EqualParts(false, 2, 0.5, "1/2", "two parts, 1/2"));
  set.push_back(EqualParts(false, 3, 2.0 / 3, "2/3", "three parts, 2/3 kept"));
  set.push_back(EqualParts(false, 4, 0.75, "3/4", "four parts, 3/4 kept"));
  set.push_back(EqualParts(false, 5, 0.8, "4/5", "five parts, 4/5 kept"));
  set.push_back(EqualParts(false, 6, 5.0 / 6, "5/6", "six parts, 5/6 kept"));
  return set;
}

// The longer part of a stopped string swinging; the rest of the string still.
std::vector<PackImage> PartSwing(int count, double part, const std::string& ratio, const std::string& hz) {
  return SwingSeries(true, count, Bellies(1, kPartsAmplitude, 0, part), 1, 0, part, {hz, ratio + " of the string"},
                     ratio + " swinging", [part, ratio](const Scene& sc) {
                       Stop(sc, part);
                       Span(sc, 0, part, ratio, kKept, 40);
                     });
}

std::vector<PackImage> Images16() {
  std::vector<PackImage> set;
  Append(set, PartSwing(7, 2.0 / 3, "2/3", "330 Hz"));
  set.push_back(EqualParts(true, 4, 0.75, "3/4", "four equal parts, 3/4"));
  Append(set, PartSwing(7, 0.75, "3/4", "293 Hz"));
  set.push_back(EqualParts(true, 5, 0.8, "4/5", "five equal parts, 4/5"));
  Append(set, PartSwing(4, 0.8, "4/5", "275 Hz"));
  {
    Scene sc(true);
    Envelope(sc, Bellies(6, kPartsAmplitude));
    Fixations(sc);
    DrawString(sc, Bellies(6, 0));
    Nodes(sc, 6);
    Span(sc, 0, 0.8, "4/5", kKept, 30);
    Span(sc, 0, 5.0 / 6, "5/6 ?", kNode, 90);
    Note(sc, "5/6 is too close", 262, 17, kNode);
    Note(sc, "to 4/5", 240, 17, kNode);
    set.push_back(Take(sc, "six parts: 5/6 too close to 4/5"));
  }
  return set;
}

bool Write(const BuildContext& ctx, const std::string& name, const std::vector<PackImage>& set,
           const std::function<bool(int)>& partsLayout) {
  std::vector<WindowOrigin> origins;
  for (size_t i = 0; i < set.size(); ++i) origins.push_back(partsLayout(static_cast<int>(i) + 1) ? kParts : kWhole);
  return WritePictureSet(ctx, name, set) && WriteWindowPreviews(ctx, name, set, origins, false);
}

const bool registered12 = RegisterGroup({"images12", Version(), {}, [](const BuildContext& ctx) {
  return Write(ctx, "Images12", Images12(), [](int k) { return (k >= 35 && k <= 41) || k >= 46; });
}});
const bool registered13 = RegisterGroup({"images13", Version(), {}, [](const BuildContext& ctx) {
  return Write(ctx, "Images13", Images13(), [](int) { return false; });
}});
const bool registered15 = RegisterGroup({"images15", Version(), {}, [](const BuildContext& ctx) {
  return Write(ctx, "Images15", Images15(), [](int) { return false; });
}});
const bool registered35 = RegisterGroup({"images35", Version(), {}, [](const BuildContext& ctx) {
  return Write(ctx, "Images35", Images35(), [](int k) { return k == 2; });
}});
const bool registered16 = RegisterGroup({"images16", Version(), {}, [](const BuildContext& ctx) {
  return Write(ctx, "Images16", Images16(), [](int) { return true; });
}});

}  // namespace
}  // namespace datagen::pictures
