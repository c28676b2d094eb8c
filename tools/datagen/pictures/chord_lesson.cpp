// The chords introduction's picture sets. Every picture is drawn where the
// lesson puts it in the window: left pictures at (-140, -4) carry the ladder
// of half steps whose rungs the lesson paints red or green at x 243 (C4 at
// y 166, 365 pixels an octave); right pictures at (351, -4) label what the
// lesson draws on the staff (lines y 480..560) or show a small diagram left
// of it; half pictures stand beside the lesson's tables.
//   Images10: 1..4 the ladder pictures of the major and minor triads, 5..8
//     the two-thirds tree growing, 9, 10 the tree naming the Major and the
//     minor triad, 11 the two-thirds question, 12, 13 the diminished and the
//     augmented fifth, 14 the quiz ladder, 15 the four triads' names over
//     their columns, 16 the triads on the circle of half steps.
//   Images28: 1..16 interval inversion on the ladder, 17..20 names of the
//     positions over the staff columns and the role legend, 21..34 triad
//     inversion, the inversion overview, a third added (the major seventh)
//     and the overtone that replaces the lowest note.
//   Images31: the names over the major seventh's inversions and over the
//     eight seventh chords, and the stacked thirds of each seventh chord.
//   Images32: two loudspeakers and their waves without a phase shift,
//     shifted by 180 degrees and by 135 degrees.
#include <cmath>
#include <cstdio>
#include <functional>

#include "canvas.h"
#include "lesson_scenes.h"

namespace datagen::pictures {
// The stamp holds the time this file was compiled, so a rebuild changes it even when the drawing
// code is the same.
const char* ChordLessonCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

// Joins a fixed prefix with the stamps of this file, the lesson scenes and the canvas. When one of
// them changes, the version of all four groups registered at the end changes, even if the pictures
// of just one pack differ. It runs during static initialisation, once per group.
std::string Version() {
  return std::string("1 ") + ChordLessonCodeStamp() + " " + LessonScenesCodeStamp() + " " + CanvasCodeStamp();
}

// These origins are used twice: when a WindowPicture is made, and in the lambdas at the end that
// tell the previews where the picture sits. Both uses have to agree, or a preview shows the
// picture in the wrong place.
constexpr double kLeftX = -140, kRightX = 351, kY = -4;

// Gives the lesson's pictures a common ladder, so that a half step number means the same height in
// each of them. Nineteen steps are needed: G4 is step 7, and raising it an octave ends on step 19,
// the highest one used in the scenes.
Ladder ChordLadder() {
  Ladder l;
  l.steps = 19;  // C4 .. G5
  return l;
}

// ---- Images10 ------------------------------------------------------------------------

PackImage FifthPicture() {
  WindowPicture p(kLeftX, kY);
  cairo_t* cr = p.cr();
  const Ladder l = ChordLadder();
  DrawLadder(cr, l);
  // Octave and fifth both start at step 0, so they get different lanes to keep their brackets
  // apart.
  Interval(cr, l, 0, 12, 4, Mix(kOctaveColour, Bytes(255, 255, 255), 0.35), "octave", "string 1/2");
  Interval(cr, l, 0, 7, 2, kFifthColour, "perfect fifth", "string 2/3");
  Label(cr, "fundamental", l.x + 76, StepY(l, 0) - 24, 13, kInkDark, true);
  // The third goes somewhere in the middle of the fifth.
  const double mid = (StepY(l, 3) + StepY(l, 4)) / 2;
  // Halfway between steps 3 and 4 the mark favours neither the minor nor the major third. With 365
  // pixels an octave a half step is about 30.4, so mid lies near 166 + 3.5 * 30.4, about 272.
  SetColour(cr, kInkDark, 0.7);
  cairo_set_line_width(cr, 2);
  const double dash[] = {6, 5};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, l.x + 66, mid);
  cairo_line_to(cr, l.x + 96, mid);
  cairo_stroke(cr);
  // A dash pattern stays on the context until it is cleared, and the box drawn next would get a
  // dashed outline too.
  cairo_set_dash(cr, nullptr, 0, 0);
  Box(cr, l.x + 98, mid - 13, 66, 26, Bytes(255, 255, 255), kInkDark);
  Label(cr, "third?", l.x + 131, mid - 6, 14, kInkDark, true, 0);
  return p.Take("fifth and the third's place");
}

// Draws a fifth as two stacked thirds, in either order. The text and colours swap with the order,
// while the sum stays at 7 half steps.
PackImage TwoThirds(bool minorFirst) {
  WindowPicture p(kLeftX, kY);
  const Ladder l = ChordLadder();
  DrawLadder(p.cr(), l);
  // The step where the two thirds meet. Starting with the minor third gives 0..3 and 3..7,
  // starting with the major one 0..4 and 4..7. The two do not overlap, so they can share lane 0,
  // and the fifth over both gets lane 3.
  const int mid = minorFirst ? 3 : 4;
  Interval(p.cr(), l, 0, mid, 0, minorFirst ? kMinorThird : kMajorThird, minorFirst ? "minor third" : "Major third",
           minorFirst ? "3 half steps" : "4 half steps");
  Interval(p.cr(), l, mid, 7, 0, minorFirst ? kMajorThird : kMinorThird, minorFirst ? "Major third" : "minor third",
           minorFirst ? "4 half steps" : "3 half steps");
  Interval(p.cr(), l, 0, 7, 3, kFifthColour, "= fifth", "7 half steps");
  return p.Take(minorFirst ? "minor third, then Major third" : "Major third, then minor third");
}

PackImage CountingLadder() {
  WindowPicture p(kLeftX, kY);
  Ladder l = ChordLadder();
  // Same ladder with its counts switched on, and the label below names what is counted.
  l.counts = true;
  DrawLadder(p.cr(), l);
  Label(p.cr(), "half steps", l.x + 84, StepY(l, 0) - 32, 11, Bytes(120, 120, 130), true, 0);
  return p.Take("ladder counting half steps");
}

// The tree of two stacked thirds, standing right of the ladder below the staff.
void ThirdsTree(cairo_t* cr, int stage, int named) {
  // Draws the tree up to a stage from 1 to 4, each stage adding a row to the ones before, so that
  // successive pictures seem to grow. Since y points up, the root C is at the bottom. The left
  // branch is 3 + 4 half steps and the right one 4 + 3. The argument named matters just at stage
  // 4.
  const Rgb ink = kInkDark;
  TextBox(cr, 600, 135, 80, 34, "C", "", ink, ink);
  if (stage >= 2) {
    ArrowLine(cr, 585, 154, 522, 215, kMinorThird, 4);
    ArrowLine(cr, 615, 154, 678, 215, kMajorThird, 4);
    TextBox(cr, 510, 238, 140, 42, "minor third", "3 half steps", kMinorThird, kMinorThird);
    TextBox(cr, 690, 238, 140, 42, "Major third", "4 half steps", kMajorThird, kMajorThird);
  }
  if (stage >= 3) {
    ArrowLine(cr, 510, 260, 510, 300, kMajorThird, 4);
    ArrowLine(cr, 690, 260, 690, 300, kMinorThird, 4);
    TextBox(cr, 510, 322, 140, 42, "+ Major third", "4 half steps", kMajorThird, kMajorThird);
    TextBox(cr, 690, 322, 140, 42, "+ minor third", "3 half steps", kMinorThird, kMinorThird);
  }
  if (stage >= 4) {
    // With named 0 both tops read as fifths, with 1 the right one becomes the major triad, and
    // with 2 the major keeps its name while the minor gets one as well. The last argument of the
    // boxes is set just for the triad named in this picture.
    const bool minorNamed = named == 2, majorNamed = named >= 1;
    TextBox(cr, 510, 398, 150, 44, minorNamed ? "C minor triad" : "= fifth", minorNamed ? "root position" : "7 half steps",
            minorNamed ? kMinorThird : kFifthColour, minorNamed ? kMinorThird : kFifthColour, named == 2);
    TextBox(cr, 690, 398, 150, 44, majorNamed ? "C Major triad" : "= fifth", majorNamed ? "root position" : "7 half steps",
            majorNamed ? kMajorThird : kFifthColour, majorNamed ? kMajorThird : kFifthColour, named == 1);
  }
}

PackImage TreePicture(int stage, int named, const char* label) {
  WindowPicture p(kRightX, kY);
  ThirdsTree(p.cr(), stage, named);
  return p.Take(label);
}

// Two equal thirds add up to a fifth that is no longer perfect.
PackImage EqualThirds(bool major) {
  // Shows that 3 + 3 gives 6 half steps and 4 + 4 gives 8, on either side of the perfect fifth's
  // 7, and names the triad that results.
  WindowPicture p(kRightX, kY);
  cairo_t* cr = p.cr();
  const Rgb c = major ? kMajorThird : kMinorThird;
  const char* third = major ? "Major third" : "minor third";
  const char* steps = major ? "4 half steps" : "3 half steps";
  TextBox(cr, 520, 150, 150, 42, third, steps, c, c);
  Label(cr, "+", 520, 186, 26, kInkDark, true, 0);
  TextBox(cr, 520, 232, 150, 42, third, steps, c, c);
  ArrowLine(cr, 600, 190, 650, 190, kInkDark, 4);
  TextBox(cr, 760, 190, 180, 46, major ? "augmented fifth" : "diminished fifth", major ? "8 half steps" : "6 half steps",
          kFifthColour, kFifthColour);
  TextBox(cr, 640, 330, 210, 44, major ? "augmented triad" : "diminished triad", major ? "C  E  G#" : "C  Eb  Gb", c, c,
          true);
  if (major) {
    // The four qualities at a glance.
    const char* rows[4][2] = {{"diminished", "3 + 3"}, {"minor", "3 + 4"}, {"Major", "4 + 3"}, {"augmented", "4 + 4"}};
    // Just the augmented picture, the later of the pair, carries this summary, since by then the
    // four triads have been introduced. Rows step down by 26 from y 205 to 127, inside a box from
    // 110 to 230.
    Box(cr, 880, 110, 200, 120, Bytes(255, 252, 244), Bytes(190, 180, 160));
    for (int i = 0; i < 4; ++i) {
      Label(cr, rows[i][0], 892, 205 - 26 * i, 14, kInkDark, true);
      Label(cr, rows[i][1], 1068, 205 - 26 * i, 14, kInkDark, false, 1);
    }
  }
  return p.Take(major ? "two Major thirds: augmented" : "two minor thirds: diminished");
}

PackImage QuestionLadder() {
  WindowPicture p(kLeftX, kY);
  const Ladder l = ChordLadder();
  DrawLadder(p.cr(), l);
  cairo_t* cr = p.cr();
  // Two stacked thirds, each one of two sizes: which combinations are there?
  const double x = l.x + 80;
  // Three borders make two ranges. The middle one lies between steps 3 and 4, so that the picture
  // does not give away which third comes first.
  const double ys[3] = {StepY(l, 0), (StepY(l, 3) + StepY(l, 4)) / 2, StepY(l, 7)};
  const char* names[2] = {"first third", "second third"};
  for (int k = 0; k < 2; ++k) {
    // Pulling both ends in by 4 pixels leaves a gap of 8 where the two brackets meet.
    const double y1 = ys[k] + 4, y2 = ys[k + 1] - 4;
    SetColour(cr, kInkDark);
    cairo_set_line_width(cr, 5);
    const double dash[] = {9, 6};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, x - 8, y1);
    cairo_line_to(cr, x, y1);
    cairo_line_to(cr, x, y2);
    cairo_line_to(cr, x - 8, y2);
    cairo_stroke(cr);
    // Cleared inside the loop, before the box, so that the dashes stay on the bracket alone.
    cairo_set_dash(cr, nullptr, 0, 0);
    const double mid = (y1 + y2) / 2;
    Box(cr, x + 8, mid - 19, 150, 38, Bytes(255, 255, 255), kInkDark);
    Label(cr, names[k], x + 16, mid + 3, 14, kInkDark, true);
    Label(cr, "minor", x + 16, mid - 13, 13, kMinorThird, true);
    Label(cr, "or", x + 66, mid - 13, 13, kInkDark);
    Label(cr, "Major ?", x + 86, mid - 13, 13, kMajorThird, true);
  }
  // The reminder sits from step 10 upwards, clear of the brackets, which end at step 7.
  Box(cr, l.x + 90, StepY(l, 10), 190, 86, Bytes(255, 255, 255), Bytes(190, 180, 160));
  Label(cr, "minor third = 3", l.x + 102, StepY(l, 10) + 56, 15, kMinorThird, true);
  Label(cr, "Major third = 4", l.x + 102, StepY(l, 10) + 30, 15, kMajorThird, true);
  Label(cr, "half steps", l.x + 102, StepY(l, 10) + 8, 13, kInkDark);
  return p.Take("two stacked thirds: which ones?");
}

PackImage QuizLadder() {
  WindowPicture p(kLeftX, kY);
  const Ladder l = ChordLadder();
  DrawLadder(p.cr(), l);
  Label(p.cr(), "listen", l.x + 110, StepY(l, l.steps) - 6, 18, kInkDark, true, 0);
  return p.Take("quiz ladder");
}

// Names over staff columns, staggered so that neighbouring names do not touch.
void ColumnNames(cairo_t* cr, const std::vector<std::pair<double, std::string>>& columns, Rgb colour) {
  // Takes pairs of a column's x and its name, from left to right. The order matters, because the
  // position in the list decides the height of the name.
  for (size_t i = 0; i < columns.size(); ++i) {
    // Names alternate between y 618 and 650, so neighbours less than 70 pixels apart do not
    // collide. For example, a second column at 784 gets its name at x 796, y 650. The line drawn
    // below it leads from the name down to y 590, just above the staff.
    const double x = columns[i].first + 12, y = i % 2 == 0 ? 618 : 650;
    SetColour(cr, colour, 0.6);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, x, y - 6);
    cairo_line_to(cr, x, 590);
    cairo_stroke(cr);
    Label(cr, columns[i].second, x, y, 15, colour, true, 0);
  }
}

// The columns stand left of the lesson's points panel (x 920 to 1065, y 565 to 620).
PackImage QualityNames() {
  WindowPicture p(kRightX, kY);
  ColumnNames(p.cr(), {{735, "C minor"}, {784, "C Major"}, {845, "C diminished"}, {900, "C augmented"}}, kInkDark);
  return p.Take("names of the four triads");
}

// The four triads on a circle of twelve half steps, beside the triad table's rows.
PackImage TriadCircles() {
  // This picture is narrower than the others and has its own x origin. The number 438 appears
  // again in the registration of images10 and has to match.
  WindowPicture p(438, kY, 512, 1024);
  cairo_t* cr = p.cr();
  // Rows run from the top down: diminished, minor, major, augmented. The numbers are the two
  // thirds of each triad in half steps, lowest first.
  const int thirds[4][2] = {{3, 3}, {3, 4}, {4, 3}, {4, 4}};
  const double rowY[4] = {418, 340, 262, 184};
  for (int r = 0; r < 4; ++r) {
    // Right of where the mascot stands while these rows are explained.
    const double cx = 868, cy = rowY[r], rad = 27;
    SetColour(cr, Bytes(255, 255, 255), 0.9);
    cairo_arc(cr, cx, cy, rad + 6, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColour(cr, Bytes(150, 150, 160));
    cairo_set_line_width(cr, 1.5);
    cairo_arc(cr, cx, cy, rad, 0, 2 * M_PI);
    cairo_stroke(cr);
    auto at = [&](int h, double rr) {
      // Places half step h like an hour on a clock: 0 at the top, then clockwise in turns of 30
      // degrees. With y upwards, h = 3 gives angle 0, at the right, and h = 7 gives -120 degrees,
      // at the lower left.
      const double a = M_PI / 2 - 2 * M_PI * h / 12;
      return std::pair<double, double>{cx + rr * std::cos(a), cy + rr * std::sin(a)};
    };
    for (int h = 0; h < 12; ++h) {
      auto [x, y] = at(h, rad);
      cairo_arc(cr, x, y, 2.2, 0, 2 * M_PI);
      SetColour(cr, Bytes(120, 120, 130));
      cairo_fill(cr);
    }
    // Running sums turn the thirds into positions: {3, 4} becomes 0, 3, 7 and {4, 4} becomes 0, 4,
    // 8.
    const int notes[3] = {0, thirds[r][0], thirds[r][0] + thirds[r][1]};
    // Two lines join the three notes, coloured by the size of the third. The way from the fifth
    // back to the root is left open, because it is not one of the stacked thirds.
    for (int k = 0; k < 2; ++k) {
      auto [x1, y1] = at(notes[k], rad);
      auto [x2, y2] = at(notes[k + 1], rad);
      SetColour(cr, thirds[r][k] == 3 ? kMinorThird : kMajorThird);
      cairo_set_line_width(cr, 4);
      cairo_move_to(cr, x1, y1);
      cairo_line_to(cr, x2, y2);
      cairo_stroke(cr);
    }
    // The note dots come after the lines and cover their ends. Their colours stand for root, third
    // and fifth, not for the size of an interval.
    for (int k = 0; k < 3; ++k) {
      auto [x, y] = at(notes[k], rad);
      cairo_arc(cr, x, y, 5.5, 0, 2 * M_PI);
      SetColour(cr, k == 0 ? kRootColour : (k == 1 ? kThirdColour : kFifthRoleColour));
      cairo_fill(cr);
    }
    Label(cr, std::to_string(thirds[r][0]) + "+" + std::to_string(thirds[r][1]), cx + 36, cy - 5, 14, kInkDark, true);
  }
  Label(p.cr(), "12 half steps", 868, 462, 13, kInkDark, true, 0);
  return p.Take("triads on the circle of half steps");
}

// The place in this list is the picture's number, counted from 1. The registration picks window
// origins by that number, so a picture inserted or moved here needs the same change there.
std::vector<PackImage> Images10() {
  std::vector<PackImage> set;
  set.push_back(FifthPicture());
  set.push_back(TwoThirds(true));
  set.push_back(TwoThirds(false));
  set.push_back(CountingLadder());
  set.push_back(TreePicture(1, 0, "tree: the root"));
  set.push_back(TreePicture(2, 0, "tree: first third"));
  set.push_back(TreePicture(3, 0, "tree: second third"));
  set.push_back(TreePicture(4, 0, "tree: the fifth"));
  set.push_back(TreePicture(4, 1, "tree: C Major triad"));
  set.push_back(TreePicture(4, 2, "tree: C minor triad"));
  set.push_back(QuestionLadder());
  set.push_back(EqualThirds(false));
  set.push_back(EqualThirds(true));
  set.push_back(QuizLadder());
  set.push_back(QualityNames());
  set.push_back(TriadCircles());
  return set;
}

// ---- Images28 ------------------------------------------------------------------------

struct Mark {
  // Counted in half steps above C4, like the ends of a Span.
  int step;
  Rgb colour;
};
struct Span {
  // An interval bracket between two half steps. Spans that overlap need different lanes, while
  // stacked ones may share a lane.
  int from, to, lane;
  Rgb colour;
  std::string label, label2;
};
struct LadderScene {
  // One ladder picture as data. The scene tables fill the fields by position, so a new or moved
  // field must keep their order or all the tables have to change. The name also steers the
  // drawing: Images28 looks at its number.
  std::string name;
  std::vector<Span> spans;
  std::vector<Mark> marks;
  // A negative raiseFrom means no arrow. Zero cannot serve for that, because it is C4, the note
  // raised most often.
  int raiseFrom = -1, raiseTo = -1;
  std::string caption, caption2;
};

PackImage DrawScene(const LadderScene& s) {
  WindowPicture p(kLeftX, kY);
  const Ladder l = ChordLadder();
  // Marks and brackets are laid over the ladder, so the ladder has to come first.
  DrawLadder(p.cr(), l);
  for (const auto& m : s.marks) MarkStep(p.cr(), l, m.step, m.colour);
  for (const auto& sp : s.spans) Interval(p.cr(), l, sp.from, sp.to, sp.lane, sp.colour, sp.label, sp.label2);
  if (s.raiseFrom >= 0) RaiseArrow(p.cr(), l, s.raiseFrom, s.raiseTo, kMarkerGreen);
  Caption(p.cr(), s.caption, s.caption2);
  return p.Take(s.name);
}

const Rgb kGrey = Bytes(110, 110, 120);

// These three helpers build the common intervals upwards from step a, so M3(7) covers 7 to 11. M3
// and m3 differ just in the case of the letter: M3(0) ends on step 4, m3(0) on step 3.
Span M3(int a, int lane = 0) { return {a, a + 4, lane, kMajorThird, "Major third", "4 half steps"}; }
Span m3(int a, int lane = 0) { return {a, a + 3, lane, kMinorThird, "minor third", "3 half steps"}; }
Span P4(int a, int lane = 0) { return {a, a + 5, lane, kFourthColour, "perfect fourth", "5 half steps"}; }

// The sixteen scenes are pictures 1 to 16 in this order. They rest on one rule: raising the lower
// note by 12 half steps turns an interval of n into one of 12 - n. The major third 0..4 becomes
// the minor sixth 4..12, so 4 turns into 8, and the tritone of 6 keeps its size and changes its
// name.
std::vector<LadderScene> IntervalScenes() {
  const Rgb g = kMarkerGreen;
  return {
      {"1 C major triad, root position", {M3(0), m3(4)}, {}, -1, -1, "C Major triad: C E G", "root position"},
      {"2 an octave higher", {{0, 12, 2, kOctaveColour, "octave", "12 half steps"}}, {{0, g}}, -1, -1,
       "raise the lowest note", "an octave higher"},
      {"3 raise C4 to C5", {}, {{0, g}}, 0, 12, "C4 goes up to C5", ""},
      {"4 C raised: E G C", {m3(4), P4(7)}, {{12, g}}, -1, -1, "E G C", "the lowest note is now E"},
      {"5 Major third C-E", {M3(0)}, {}, -1, -1, "interval C - E", "a Major third"},
      {"6 inverted: E-C minor sixth", {{4, 12, 1, kMinorThird, "minor sixth", "8 half steps"}}, {{0, g}}, 0, 12,
       "raise C: E - C", ""},
      {"7 Major becomes minor", {M3(0), {4, 12, 1, kMinorThird, "minor sixth", "8 half steps"}}, {}, -1, -1,
       "Major third  ->  minor sixth", "Major intervals get minor"},
      {"8 and vice versa", {{8, 12, 0, kMajorThird, "Major third", "Ab - C"}, {0, 8, 2, kMinorThird, "minor sixth", "C - Ab"}},
       {}, -1, -1, "minor sixth  ->  Major third", "and vice versa"},
      {"9 augmented fourth C-F#", {{0, 6, 0, kSeventhColour, "augmented fourth", "6 half steps"}}, {}, -1, -1,
       "interval C - F#", "an augmented fourth"},
      {"10 inverted: F#-C", {{6, 12, 1, kFifthColour, "diminished fifth", "F# - C"}}, {{0, g}}, 0, 12, "raise C: F# - C",
       ""},
      {"11 augmented becomes diminished",
       {{0, 6, 0, kSeventhColour, "augmented 4th", ""}, {6, 12, 2, kFifthColour, "diminished 5th", ""}}, {}, -1, -1,
       "augmented  ->  diminished", ""},
      {"12 diminished fifth C-Gb", {{0, 6, 0, kFifthColour, "diminished fifth", "C - Gb"}, {6, 12, 2, kSeventhColour, "augmented 4th", "Gb - C"}},
       {}, -1, -1, "diminished  ->  augmented", "and vice versa"},
      {"13 perfect fourth C-F", {P4(0)}, {}, -1, -1, "interval C - F", "a perfect fourth"},
      {"14 inverted: F-C", {{5, 12, 1, kFifthColour, "perfect fifth", "7 half steps"}}, {{0, g}}, 0, 12, "raise C: F - C",
       ""},
      {"15 perfect stays perfect", {P4(0), {5, 12, 2, kFifthColour, "perfect fifth", ""}}, {}, -1, -1,
       "perfect  ->  perfect", ""},
      {"16 fifth G-C inverted", {{0, 7, 0, kFifthColour, "fifth: 5", ""}, {7, 12, 2, kFourthColour, "fourth: 4", ""}}, {},
       -1, -1, "5 + 4 = 9", "an interval and its inverse"},
  };
}

// The names here count from 17 to 30, but these scenes become pictures 21 to 34, since four
// pictures of column names go in between. Scene 23 is thus picture 27. Scenes 23 and 24 hold
// nothing but a name, because PositionsOverview draws them.
std::vector<LadderScene> TriadScenes() {
  const Rgb g = kMarkerGreen;
  return {
      {"17 first inversion, E to raise", {m3(4), P4(7)}, {{4, g}}, -1, -1, "first inversion: E G C", "invert it again"},
      {"18 raise E4 to E5", {}, {{4, g}}, 4, 16, "E4 goes up to E5", ""},
      {"19 second inversion G C E", {P4(7), M3(12)}, {}, -1, -1, "second inversion: G C E", ""},
      {"20 second inversion, G to raise", {P4(7), M3(12)}, {{7, g}}, -1, -1, "invert it again", ""},
      {"21 raise G4 to G5", {}, {{7, g}}, 7, 19, "G4 goes up to G5", ""},
      {"22 C E G an octave up", {M3(12), m3(16)}, {}, -1, -1, "C E G again", "root position, an octave higher"},
      {"23 three positions", {}, {}, -1, -1, "", ""},
      {"24 three positions, fourths marked", {}, {}, -1, -1, "", ""},
      {"25 the thirds of C Major", {M3(0), m3(4), {0, 7, 3, kFifthColour, "perfect fifth", ""}}, {}, -1, -1,
       "C Major: two thirds", "make a perfect fifth"},
      {"26 C Major triad", {M3(0), m3(4)}, {}, -1, -1, "C Major triad", "what if we add a third?"},
      {"27 a third on top", {M3(0), m3(4), {7, 11, 0, kMajorThird, "+ Major third", "G - B"}}, {}, -1, -1,
       "a third on top: B", ""},
      {"28 from the root C", {M3(0), m3(4), M3(7), {0, 11, 3, kSeventhColour, "C - B", "11 half steps"}}, {{0, kSeventhColour}},
       -1, -1, "from the root note C", "to the added note B"},
      {"29 C major seventh chord", {M3(0), m3(4), M3(7), {0, 11, 3, kSeventhColour, "major seventh", ""}}, {}, -1, -1,
       "C major seventh chord", "C E G B"},
      {"30 the first overtone", {{0, 12, 2, kOctaveColour, "octave", "half the wave length"}}, {}, -1, -1,
       "C5 swings twice as fast", "as C4"},
  };
}

// Three small ladders side by side: the three positions of the C major triad.
void PositionsOverview(cairo_t* cr, bool markFourths) {
  Box(cr, 20, 112, 430, 640, Bytes(252, 248, 236), Bytes(205, 190, 160), 0.9);
  const char* names[3] = {"root position", "1st inversion", "2nd inversion"};
  // Each row comes from the one before by raising its lowest note by 12: {0, 4, 7} turns into {4,
  // 7, 12}, and that into {7, 12, 16}.
  const int notes[3][3] = {{0, 4, 7}, {4, 7, 12}, {7, 12, 16}};
  const char* noteNames[3][3] = {{"C", "E", "G"}, {"E", "G", "C"}, {"G", "C", "E"}};
  for (int k = 0; k < 3; ++k) {
    const double x = 60 + 135 * k;
    Label(cr, names[k], x + 28, 720, 14, kInkDark, true, 0);
    Ladder l;
    l.x = x;
    l.rootY = 180;
    // A smaller scale than the main ladder: 300 pixels an octave makes 25 a half step. The top
    // step 19 then lies at 180 + 475 = 655, below the headings at 720.
    l.octave = 300;
    l.steps = 19;
    // Names, lengths and board are switched off to leave room between ladders that stand just 135
    // pixels apart.
    l.names = false;
    l.lengths = false;
    l.board = false;
    DrawLadder(cr, l);
    for (int j = 0; j < 3; ++j) {
      const double y = StepY(l, notes[k][j]);
      SetColour(cr, Bytes(220, 30, 30));
      cairo_set_line_width(cr, 5);
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + 56, y);
      cairo_stroke(cr);
      Label(cr, noteNames[k][j], x - 22, y - 6, 15, j == 0 && k == 0 ? kRootColour : kInkDark, true, 0);
    }
    for (int j = 0; j < 2; ++j) {
      // The distance between neighbouring notes decides colour and text. With the three rows above
      // it is 3, 4 or 5, so the last branch can stand for the fourth.
      const int span = notes[k][j + 1] - notes[k][j];
      const Rgb c = span == 3 ? kMinorThird : (span == 4 ? kMajorThird : kFourthColour);
      // Three pixels off at both ends keep the stacked lines from running into one another.
      const double y1 = StepY(l, notes[k][j]) + 3, y2 = StepY(l, notes[k][j + 1]) - 3;
      SetColour(cr, c);
      cairo_set_line_width(cr, 5);
      cairo_move_to(cr, x + 70, y1);
      cairo_line_to(cr, x + 70, y2);
      cairo_stroke(cr);
      Label(cr, span == 3 ? "m3" : (span == 4 ? "M3" : "P4"), x + 78, (y1 + y2) / 2 - 5, 13, c, true);
      // A fourth turns up once in either inversion, from step 7 to 12, and not in root position.
      // So two frames are drawn, around the upper pair in the first inversion and the lower pair
      // in the second.
      if (markFourths && span == 5) {
        RoundedRect(cr, x - 10, y1 - 12, 118, y2 - y1 + 24, 10);
        SetColour(cr, Bytes(220, 30, 30));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
      }
    }
  }
  if (markFourths) {
    Label(cr, "the fourth on top: 1st inversion", 32, 140, 14, Bytes(200, 30, 30), true);
    Label(cr, "the fourth below: 2nd inversion", 32, 120, 14, Bytes(200, 30, 30), true);
  }
}

// The overtone picture: C4's string swings in one arc, C5's (half the length) in two.
void OvertoneWaves(cairo_t* cr, const Ladder& l) {
  // Both strings are drawn 156 pixels long, one above the other, and differ in the number of arcs.
  for (int k = 0; k < 2; ++k) {
    const double y0 = k == 0 ? 150 : 512, len = 156;
    SetColour(cr, kScaleStep);
    cairo_set_line_width(cr, 3);
    // The curve is drawn to both sides of x = 40, which shows the string at its two extremes.
    for (int s : {-1, 1}) {
      cairo_move_to(cr, 40, y0);
      for (int i = 1; i <= 40; ++i) {
        const double t = i / 40.0;
        // For k = 0 the sine runs through half a turn and gives one arc; for k = 1 it runs through
        // a full turn and crosses the middle at t = 0.5. It is zero at t = 1, so both curves meet
        // at the string's end.
        cairo_line_to(cr, 40 + s * 14 * std::sin(M_PI * t * (k + 1)), y0 + len * t);
      }
      cairo_stroke(cr);
    }
    Label(cr, k == 0 ? "C4" : "C5", 66, y0 + len / 2 - 5, 14, kInkDark, true);
  }
  (void)l;
}

// Builds the pack in picture order: interval scenes, names over the columns, then triad scenes.
// The registration places pictures 17 to 20 on the right, so the number of interval scenes must
// stay at 16 unless that range moves too.
std::vector<PackImage> Images28() {
  std::vector<PackImage> set;
  for (const auto& s : IntervalScenes()) set.push_back(DrawScene(s));
  {
    // The next four pictures name one column more each time and keep the earlier ones at the same
    // x, so the names seem to appear one by one.
    WindowPicture p(kRightX, kY);
    ColumnNames(p.cr(), {{735, "root position"}}, kInkDark);
    set.push_back(p.Take("17 name: root position"));
  }
  {
    WindowPicture p(kRightX, kY);
    ColumnNames(p.cr(), {{735, "root position"}, {800, "1st inversion"}}, kInkDark);
    set.push_back(p.Take("18 names: root position, 1st inversion"));
  }
  {
    WindowPicture p(kRightX, kY);
    ColumnNames(p.cr(), {{735, "root position"}, {800, "1st inversion"}, {865, "2nd inversion"}}, kInkDark);
    set.push_back(p.Take("19 names of the three positions"));
  }
  {
    WindowPicture p(kRightX, kY);
    // With four columns the names are shortened, since two names at the same height are now 130
    // pixels apart and the longer text would crowd them.
    ColumnNames(p.cr(), {{735, "root position"}, {800, "1st inv."}, {865, "2nd inv."}, {930, "root, 8va"}}, kInkDark);
    Box(p.cr(), 905, 150, 180, 92, Bytes(255, 255, 255), Bytes(190, 180, 160));
    const std::pair<const char*, Rgb> roles[3] = {{"root", kRootColour}, {"third", kThirdColour}, {"fifth", kFifthRoleColour}};
    // The legend explains the colours of the notes by their role in the chord. Its rows go down
    // from y 222 in steps of 26, and the text starts 6 lower than the dot's centre to look level
    // with it.
    for (int i = 0; i < 3; ++i) {
      cairo_arc(p.cr(), 925, 222 - 26 * i, 8, 0, 2 * M_PI);
      SetColour(p.cr(), roles[i].second);
      cairo_fill(p.cr());
      Label(p.cr(), roles[i].first, 942, 216 - 26 * i, 15, kInkDark, true);
    }
    set.push_back(p.Take("20 position names and role colours"));
  }
  const auto triads = TriadScenes();
  for (const auto& s : triads) {
    // Scenes 23, 24 and 30 need more than a ladder with brackets and are recognised by the start
    // of their name. Renumbering a scene in the table without changing these tests sends it to the
    // wrong painter.
    if (s.name.rfind("23 ", 0) == 0 || s.name.rfind("24 ", 0) == 0) {
      WindowPicture p(kLeftX, kY);
      // The second digit of the name decides whether the fourths are framed: no for 23, yes for
      // 24.
      PositionsOverview(p.cr(), s.name[1] == '4');
      set.push_back(p.Take(s.name));
    } else if (s.name.rfind("30 ", 0) == 0) {
      WindowPicture p(kLeftX, kY);
      // Scene 30 supplies just its name and captions here. The waves come after the ladder so that
      // they are not covered by it.
      const Ladder l = ChordLadder();
      DrawLadder(p.cr(), l);
      OvertoneWaves(p.cr(), l);
      Interval(p.cr(), l, 0, 12, 2, kOctaveColour, "octave", "half the length");
      Caption(p.cr(), s.caption, s.caption2);
      set.push_back(p.Take(s.name));
    } else {
      set.push_back(DrawScene(s));
    }
  }
  return set;
}

// ---- Images31 ------------------------------------------------------------------------

// The thirds of the seventh chords, in the tables' row order; the last is the
// augmented seventh, whose top step is a major second.
struct Seventh {
  // Sizes in half steps from the root upwards, so {4, 3, 4} puts the notes at 0, 4, 7 and 11.
  int thirds[3];
};
const Seventh kSevenths[8] = {{{3, 3, 3}}, {{3, 3, 4}}, {{3, 4, 3}}, {{3, 4, 4}},
                              {{4, 3, 3}}, {{4, 3, 4}}, {{4, 4, 3}}, {{4, 4, 2}}};

std::vector<PackImage> Images31() {
  std::vector<PackImage> set;
  {
    WindowPicture p(kRightX, kY);
    ColumnNames(p.cr(),
                {{735, "root position"}, {800, "1st inv."}, {865, "2nd inv."}, {930, "3rd inv."}, {995, "root, 8va"}},
                kInkDark);
    set.push_back(p.Take("names of the major seventh's inversions"));
  }
  {
    WindowPicture p(kRightX, kY);
    const char* names[8] = {"dim7", "half-dim7", "m7", "mMaj7", "7", "Maj7", "+Maj7", "+ 8va"};
    std::vector<std::pair<double, std::string>> cols;
    // Eight columns from x 530 to 985, 65 pixels apart, and ColumnNames spreads the names over two
    // heights.
    for (int k = 0; k < 8; ++k) cols.push_back({530.0 + 65 * k, names[k]});
    ColumnNames(p.cr(), cols, kInkDark);
    set.push_back(p.Take("names of the eight seventh chords"));
  }
  {
    // In the graphic table's last column (x 910..1020), one row band of 78
    // pixels per chord: its thirds stacked upwards, a half step 6 pixels.
    WindowPicture p(788, kY, 512, 1024);
    cairo_t* cr = p.cr();
    // Row bands from top to bottom, 78 pixels apart. The tallest stack is 11 half steps, or 66
    // pixels, and so ends below the next band.
    const double rowY[8] = {650, 572, 494, 416, 338, 260, 182, 104};
    for (int r = 0; r < 8; ++r) {
      const Seventh& s = kSevenths[r];
      // y climbs through the stack as the thirds are added. For the first row it goes 652, 670,
      // 688 and 706.
      double y = rowY[r] + 2;
      const double x = 930, unit = 6;
      const Rgb role[4] = {kRootColour, kThirdColour, kFifthRoleColour, kSeventhColour};
      for (int k = 0; k < 3; ++k) {
        const int span = s.thirds[k];
        // The 2 at the top of the last chord is not a third and falls through to the colour of the
        // seventh.
        const Rgb c = span == 3 ? kMinorThird : (span == 4 ? kMajorThird : kSeventhColour);
        // One pixel less at the bottom and at the top leaves a gap of 2 between neighbouring
        // blocks.
        RoundedRect(cr, x, y + 1, 26, span * unit - 2, 3);
        SetColour(cr, c, 0.95);
        cairo_fill(cr);
        Label(cr, std::to_string(span), x + 34, y + span * unit / 2 - 5, 12, c, true);
        // The dot marks the note at the lower end of this block. It is drawn after the block, and
        // the block below is already there, so neither hides it.
        cairo_arc(cr, x + 13, y, 3.5, 0, 2 * M_PI);
        SetColour(cr, role[k]);
        cairo_fill(cr);
        y += span * unit;
      }
      // Three thirds lie between four notes, so the topmost dot is left over for after the loop.
      cairo_arc(cr, x + 13, y, 3.5, 0, 2 * M_PI);
      SetColour(cr, role[3]);
      cairo_fill(cr);
    }
    set.push_back(p.Take("thirds of each seventh chord"));
  }
  return set;
}

// ---- Images32 ------------------------------------------------------------------------

void Loudspeaker(cairo_t* cr, double x, double y) {
  Box(cr, x - 22, y - 34, 44, 68, Bytes(70, 70, 80), Bytes(30, 30, 40), 1.0);
  for (double r : {14.0, 6.0}) {
    cairo_arc(cr, x, y - 8, r, 0, 2 * M_PI);
    SetColour(cr, Bytes(180, 180, 190));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  // The small circle at the top uses the colour and width left by the loop above it.
  cairo_arc(cr, x, y + 20, 6, 0, 2 * M_PI);
  cairo_stroke(cr);
}

// Strokes a sine from x0 to x1 around the height y as short straight pieces. A negative phase
// moves the curve to the right, as if it started later.
void Wave(cairo_t* cr, double x0, double x1, double y, double amplitude, double phase, Rgb colour, double width) {
  SetColour(cr, colour);
  cairo_set_line_width(cr, width);
  // PhasePicture counts on this length of 150 pixels when it places the crests, so both have to
  // change together.
  const double period = 150;
  for (double x = x0; x <= x1; x += 2) {
    const double v = y + amplitude * std::sin(2 * M_PI * (x - x0) / period + phase);
    // The comparison is exact, because x starts as a copy of x0, so just the first point opens the
    // path.
    if (x == x0)
      cairo_move_to(cr, x, v);
    else
      cairo_line_to(cr, x, v);
  }
  cairo_stroke(cr);
}

// Shows two equal waves above a line and their sum below it, like a written addition. The origin
// 190, 51 is repeated in the registration of images32 and has to match.
PackImage PhasePicture(double shiftDegrees, const char* label) {
  WindowPicture p(190, 51);
  cairo_t* cr = p.cr();
  Box(cr, 200, 120, 900, 560, Bytes(252, 250, 244), Bytes(200, 190, 170), 0.92);
  const double shift = shiftDegrees * M_PI / 180;
  const Rgb a = Bytes(40, 110, 210), b = Bytes(226, 120, 30), sum = Bytes(30, 150, 60);
  Loudspeaker(cr, 260, 580);
  Loudspeaker(cr, 260, 440);
  Wave(cr, 300, 860, 580, 40, 0, a, 4);
  // The second source gets the shift with a minus sign, so its crests lie to the right of the
  // first one's and it lags.
  Wave(cr, 300, 860, 440, 40, -shift, b, 4);
  if (shiftDegrees != 0) {
    // How far the second wave lags behind the first: from crest to crest.
    const double crest1 = 300 + 150 * 0.25, crest2 = crest1 + 150 * shiftDegrees / 360;
    const double dash[] = {5, 4};
    SetColour(cr, kInkDark, 0.6);
    cairo_set_line_width(cr, 1.5);
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, crest1, 620);
    cairo_line_to(cr, crest1, 500);
    cairo_move_to(cr, crest2, 620);
    cairo_line_to(cr, crest2, 475);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    ArrowLine(cr, crest1, 510, crest2, 510, kInkDark, 2.5);
  }
  Label(cr, "source 1", 240, 630, 14, a, true, 0);
  Label(cr, "source 2", 240, 490, 14, b, true, 0);
  char text[64];
  // %g drops the decimals of whole numbers, so 180.0 is written as 180.
  std::snprintf(text, sizeof text, "phase shift %g degrees", shiftDegrees);
  Label(cr, text, 880, 505, 15, kInkDark, true);
  SetColour(cr, kInkDark, 0.5);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 230, 370);
  cairo_line_to(cr, 1080, 370);
  cairo_stroke(cr);
  Label(cr, "+", 260, 352, 30, kInkDark, true, 0);
  // The sum of two equal sines shifted by s has the amplitude 2 cos(s / 2).
  const double amp = 40 * 2 * std::cos(shift / 2);
  // The sum lies midway between the two waves, hence half the shift as its phase. It keeps their
  // scale: 80 pixels high without a shift, flat at 180 degrees, and 80 * cos(67.5 degrees), about
  // 30.6, at 135.
  Wave(cr, 300, 860, 245, amp, -shift / 2, sum, 5);
  // The thin zero line gives the sum something to be measured against, above all where it cancels
  // out.
  SetColour(cr, kInkDark, 0.3);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 300, 245);
  cairo_line_to(cr, 860, 245);
  cairo_stroke(cr);
  // Comparing doubles for equality works here because the callers pass exact literals. The last
  // text suits the shift of 135 degrees; it fits shifts between 120 and 240, where the sum is
  // lower than the 40 of a single wave.
  const char* result = shiftDegrees == 0 ? "they add up: louder" : (shiftDegrees == 180 ? "they cancel: silence" : "weaker, same frequency");
  Label(cr, "together:", 880, 262, 15, sum, true);
  Label(cr, result, 880, 238, 15, sum, true);
  return p.Take(label);
}

std::vector<PackImage> Images32() {
  return {PhasePicture(0, "no phase shift"), PhasePicture(180, "shifted by 180 degrees"),
          PhasePicture(135, "shifted by 135 degrees")};
}

// Writes the pack and, for review, the pictures where the lesson shows them.
bool WriteScenes(const BuildContext& ctx, const std::string& name, const std::vector<PackImage>& set,
                 const std::function<WindowOrigin(int)>& origin) {
  // The origins run parallel to the pictures, one for each. The callback is asked with numbers
  // from 1, as in the list at the top of this file, hence the + 1.
  std::vector<WindowOrigin> origins;
  for (size_t i = 0; i < set.size(); ++i) origins.push_back(origin(static_cast<int>(i) + 1));
  // If writing the pack fails, the previews are skipped and the result is false. It is also false
  // when just the previews fail.
  return WritePictureSet(ctx, name, set) && WriteWindowPreviews(ctx, name, set, origins, true);
}

// The initialiser registers the group while the program starts, without a call from elsewhere in
// this file. The pictures are made inside the lambda, so they are not drawn before it is invoked.
const bool registered10 = RegisterGroup({"images10", Version(), {}, [](const BuildContext& ctx) {
  return WriteScenes(ctx, "Images10", Images10(), [](int k) -> WindowOrigin {
    if (k == 16) return {438, kY};
    // This list mirrors the constructors: the numbers named here are the pictures made with
    // kRightX, number 16 has its own origin, and the rest stand at kLeftX.
    const bool right = (k >= 5 && k <= 10) || k == 12 || k == 13 || k == 15;
    return {right ? kRightX : kLeftX, kY};
  });
}});
const bool registered28 = RegisterGroup({"images28", Version(), {}, [](const BuildContext& ctx) {
  return WriteScenes(ctx, "Images28", Images28(), [](int k) -> WindowOrigin {
    // 17 to 20 are the pictures of column names over the staff; the scenes before and after them
    // belong to the ladder on the left.
    return {k >= 17 && k <= 20 ? kRightX : kLeftX, kY};
  });
}});
const bool registered31 = RegisterGroup({"images31", Version(), {}, [](const BuildContext& ctx) {
  // The third picture is the graphic table's column of stacked thirds, made at x 788; the other
  // two name staff columns.
  return WriteScenes(ctx, "Images31", Images31(), [](int k) -> WindowOrigin { return {k == 3 ? 788 : kRightX, kY}; });
}});
const bool registered32 = RegisterGroup({"images32", Version(), {}, [](const BuildContext& ctx) {
  // The three phase pictures share one place, so the number is ignored.
  return WriteScenes(ctx, "Images32", Images32(), [](int) -> WindowOrigin { return {190, 51}; });
}});

}  // namespace
}  // namespace datagen::pictures
