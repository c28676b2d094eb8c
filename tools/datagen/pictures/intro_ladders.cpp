// The introduction lesson's ladders after the sheet has become one (they
// continue Images22 with the same sheet routine):
//   Images23 (1): the ladder of the chromatic scale with every string length,
//     no note names, so that it serves as the first ladder (at (-140, -4)),
//     the copy that slides to the right and the second ladder (at (400, 59),
//     its lowest step on B, a whole step above A).
//   Images24 (73): 1 the moved-up ladder on B; 2..13 the first ladder with
//     the step clicked in the B major task (2..12; the octave, 13, plain);
//     14..25 the moved-up ladder with that step, 26..43 the same with the
//     found third and fifth;
//     43..55 its just frequencies filled in step by step (123.75 Hz times the
//     reciprocal ratio); 56 the first ladder's just frequencies (220 and 165
//     Hz boxed); 57 the moved-up ladder's (222.75 Hz too high, 165 Hz equal);
//     58 an equal tempered ladder (drawn at both places); 59..71 the first
//     ladder equal tempered from 110 Hz, its frequencies step by step;
//     72, 73 the moved-up ladder equal tempered, its octave the only real
//     overtone.
// Pictures 2..13, 56 and 58..71 lie at (-140, -4); 1, 14..55, 57, 72, 73 at
// (400, 59), where the moved-up ladder stands 540 pixels right and 63 up.
#include <cmath>
#include <cstdio>
#include <memory>

#include "canvas.h"
#include "lesson_scenes.h"

namespace datagen::pictures {
const char* IntroLaddersCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

std::string Version() {
  return std::string("1 ") + IntroLaddersCodeStamp() + " " + LessonScenesCodeStamp() + " " + CanvasCodeStamp();
}

constexpr double kSheetX = -140, kSheetY = -4, kLadderX = 400, kLadderY = 59;
// The moved-up ladder drawn in the first ladder's coordinates.
constexpr double kShiftX = 540, kShiftY = 63;

// String lengths of the chromatic steps: a step's frequency is the root's divided by them.
constexpr int kNum[13] = {1, 15, 8, 5, 4, 3, 32, 2, 5, 3, 5, 8, 1};
constexpr int kDen[13] = {1, 16, 9, 6, 5, 4, 45, 3, 8, 5, 9, 15, 2};
double JustHz(double root, int h) { return root * kDen[h] / kNum[h]; }
double EqualHz(double root, int h) { return root * std::pow(2.0, h / 12.0); }

// Frequencies as the narration says them: to the nearest hundredth, halves up, no trailing zeros.
std::string Hz(double f) {
  const double r = std::floor(f * 100 + 0.5) / 100;
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", r);
  std::string t = s;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t + " Hz";
}

const Rgb kFound = Bytes(220, 30, 30), kClicked = Bytes(236, 132, 30), kMatch = Bytes(40, 150, 60);

double RungY(bool equal, int h) { return equal ? EqualStepY(h) : StepY(SheetLadder(), h); }
double FreqX() { return SheetLabelX() + 70; }

// A picture of the first ladder, or of the moved-up one with its drawing shifted into place.
struct Scene {
  bool moved;
  WindowPicture p;
  explicit Scene(bool movedUp) : moved(movedUp), p(movedUp ? kLadderX : kSheetX, movedUp ? kLadderY : kSheetY) {
    if (moved) cairo_translate(p.cr(), kShiftX, kShiftY);
  }
  cairo_t* cr() const { return p.cr(); }
  // Starts from a base drawn once: the base's pixels as they are.
  void Copy(const Scene& base) {
    cairo_t* c = cr();
    cairo_save(c);
    cairo_identity_matrix(c);
    cairo_set_source_surface(c, cairo_get_target(base.cr()), 0, 0);
    cairo_paint(c);
    cairo_restore(c);
  }
};

void Base(Scene& s, bool equal, const std::string& foot) {
  SheetStage st;
  st.poles = true;
  st.steps = true;
  st.extras = 6;
  st.equalTempered = equal;
  st.foot = foot;
  DrawSheet(s.cr(), st);
}

void FreqLabel(cairo_t* cr, bool equal, int h, const std::string& text, Rgb colour, bool boxed = false) {
  const double y = RungY(equal, h);
  if (boxed) {
    const double w = TextWidth(cr, text, 13, true) + 12;
    Box(cr, FreqX() - 6, y - 11, w, 22, Bytes(255, 255, 255), colour, 0.95);
  }
  Label(cr, text, FreqX(), y - 5, 13, colour, boxed);
}

void Frequencies(cairo_t* cr, bool equal, double root, int upTo) {
  for (int h = 0; h <= upTo; ++h)
    FreqLabel(cr, equal, h, Hz(equal ? EqualHz(root, h) : JustHz(root, h)), kInkDark);
}

// The step last clicked, with the half steps it lies above the lowest. The
// octave stays plain: the pictures of step 13 are also the lesson's scene of
// the two triads, where only the found steps may stand out.
void Clicked(cairo_t* cr, int step) {
  if (step == 13) return;
  const int h = step - 1;
  MarkStep(cr, SheetLadder(), h, kClicked);
  if (h > 0) FreqLabel(cr, false, h, std::to_string(h) + (h == 1 ? " half step" : " half steps"), kClicked);
}
void Found(cairo_t* cr, int h) { MarkStep(cr, SheetLadder(), h, kFound); }

std::vector<PackImage> Images23() {
  Scene s(false);
  Base(s, false, "");
  return {s.p.Take("1 the chromatic ladder, every string length")};
}

std::vector<PackImage> Images24() {
  std::vector<PackImage> set;
  Scene aJust(false), bJust(true), aEqual(false), bEqual(true);
  Base(aJust, false, "A  110 Hz");
  Base(bJust, false, "B  123.75 Hz");
  Base(aEqual, true, "A  110 Hz");
  Base(bEqual, true, "B  123.47 Hz");
  auto fromBase = [](const Scene& base) {
    auto s = std::make_unique<Scene>(base.moved);
    s->Copy(base);
    return s;
  };
  set.push_back(bJust.p.Take("1 moved up: B at the bottom"));
  for (int step = 2; step <= 13; ++step) {
    auto s = fromBase(aJust);
    Clicked(s->cr(), step);
    set.push_back(s->p.Take(std::to_string(set.size() + 1) + " first ladder, step " + std::to_string(step)));
  }
  // The moved-up ladder with the step clicked, the third (4 half steps) and fifth (7) once found.
  auto task = [&](int step, bool third, bool fifth) {
    auto s = fromBase(bJust);
    if (third) Found(s->cr(), 4);
    if (fifth) Found(s->cr(), 7);
    Clicked(s->cr(), step);
    std::string label = std::to_string(set.size() + 1) + " step " + std::to_string(step);
    if (third) label += ", third found";
    if (fifth) label += ", fifth found";
    set.push_back(s->p.Take(label));
  };
  for (int step = 2; step <= 13; ++step) task(step, false, false);
  for (int step = 6; step <= 8; ++step) task(step, true, false);
  for (int step = 9; step <= 13; ++step) task(step, true, false);
  for (int step = 9; step <= 13; ++step) task(step, false, true);
  for (int step = 9; step <= 12; ++step) task(step, true, true);
  {  // 43: the last task picture is also the first of the frequency walk
    auto s = fromBase(bJust);
    Found(s->cr(), 4);
    Found(s->cr(), 7);
    Frequencies(s->cr(), false, 123.75, 0);
    set.push_back(s->p.Take("43 step 13, third and fifth found; 123.75 Hz"));
  }
  for (int k = 1; k <= 12; ++k) {
    auto s = fromBase(bJust);
    Frequencies(s->cr(), false, 123.75, k);
    set.push_back(s->p.Take(std::to_string(set.size() + 1) + " walk: " + Hz(JustHz(123.75, k))));
  }
  {  // 56: the first ladder's just frequencies
    auto s = fromBase(aJust);
    Frequencies(s->cr(), false, 110, 12);
    FreqLabel(s->cr(), false, 12, Hz(220), kFound, true);
    FreqLabel(s->cr(), false, 7, Hz(165), kMatch, true);
    set.push_back(s->p.Take("56 first ladder: 110 .. 220 Hz"));
  }
  {  // 57: ten half steps above B: 222.75 Hz where the first ladder has 220 Hz
    auto s = fromBase(bJust);
    Frequencies(s->cr(), false, 123.75, 12);
    FreqLabel(s->cr(), false, 10, Hz(JustHz(123.75, 10)), kFound, true);
    FreqLabel(s->cr(), false, 5, Hz(JustHz(123.75, 5)), kMatch, true);
    Label(s->cr(), "too high", FreqX() + 96, RungY(false, 10) - 5, 13, kFound, true);
    Label(s->cr(), "= 165 Hz", FreqX() + 96, RungY(false, 5) - 5, 13, kMatch, true);
    set.push_back(s->p.Take("57 moved up: 222.75 Hz, not 220"));
  }
  {  // 58: equal half steps, valid on either ladder
    Scene s(false);
    SheetStage st;
    st.poles = true;
    st.extras = 6;
    st.equalTempered = true;
    st.foot = "";
    DrawSheet(s.cr(), st);
    set.push_back(s.p.Take("58 equal tempered: every step x 1.0595"));
  }
  {  // 59: f0 = 110 Hz
    auto s = fromBase(aEqual);
    Frequencies(s->cr(), true, 110, 0);
    set.push_back(s->p.Take("59 equal tempered from 110 Hz"));
  }
  for (int k = 1; k <= 12; ++k) {
    auto s = fromBase(aEqual);
    Frequencies(s->cr(), true, 110, k);
    set.push_back(s->p.Take(std::to_string(set.size() + 1) + " equal: " + Hz(EqualHz(110, k))));
  }
  {  // 72, 73: the moved-up ladder from the equal tempered B
    const double b = EqualHz(110, 2);
    auto s = fromBase(bEqual);
    Frequencies(s->cr(), true, b, 12);
    set.push_back(s->p.Take("72 moved up, equal tempered: 123.47 .. 246.94 Hz"));
    auto o = fromBase(bEqual);
    Frequencies(o->cr(), true, b, 11);
    MarkStep(o->cr(), SheetLadder(), 12, kMatch);
    FreqLabel(o->cr(), true, 12, Hz(2 * b) + " = 2 x " + Hz(b).substr(0, 6), kMatch, true);
    set.push_back(o->p.Take("73 only the octave is a real overtone"));
  }
  return set;
}

std::vector<WindowOrigin> Images24Origins() {
  std::vector<WindowOrigin> o;
  for (int k = 1; k <= 73; ++k) {
    const bool first = (k >= 2 && k <= 13) || k == 56 || (k >= 58 && k <= 71);
    o.push_back(first ? WindowOrigin{kSheetX, kSheetY} : WindowOrigin{kLadderX, kLadderY});
  }
  return o;
}

const bool registered23 = RegisterGroup({"images23", Version(), {}, [](const BuildContext& ctx) {
  const auto set = Images23();
  return WritePictureSet(ctx, "Images23", set) && WriteWindowPreviews(ctx, "Images23", set, {{kSheetX, kSheetY}}, false);
}});
const bool registered24 = RegisterGroup({"images24", Version(), {}, [](const BuildContext& ctx) {
  const auto set = Images24();
  return WritePictureSet(ctx, "Images24", set) && WriteWindowPreviews(ctx, "Images24", set, Images24Origins(), false);
}});

}  // namespace
}  // namespace datagen::pictures
