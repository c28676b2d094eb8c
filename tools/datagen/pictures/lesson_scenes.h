// Pieces of the narrated lessons' scene pictures: a picture that is drawn in
// window coordinates (origin bottom left, as the lessons place their quads),
// the ladder of steps, brackets for intervals, arrows, labels and boxes.
#pragma once
#include <string>
#include <vector>

#include "canvas.h"

namespace datagen::pictures {

// A picture whose lower-left corner the program puts at window (ox, oy).
// Its cairo context draws in window pixels with y upwards.
class WindowPicture {
 public:
  WindowPicture(double ox, double oy, int width = 1024, int height = 1024);
  cairo_t* cr() const { return canvas_.cr(); }
  PackImage Take(std::string label) const { return pictures::Take(canvas_, std::move(label)); }

 private:
  Canvas canvas_;
};

// Colours the pictures share, so that a third looks the same everywhere.
extern const Rgb kInkDark, kScaleStep, kChromaticStep, kMinorThird, kMajorThird, kFourthColour, kFifthColour,
    kOctaveColour, kSeventhColour, kMarkerGreen, kRootColour, kThirdColour, kFifthRoleColour;

// Text at a window point (baseline), left (-1), centred (0) or right (1) aligned.
void Label(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb colour, bool bold = false,
           int align = -1);
// The advance of a line of DejaVu text.
double TextWidth(cairo_t* cr, const std::string& text, double size, bool bold);
// A rounded paper box with a thin frame.
void Box(cairo_t* cr, double x, double y, double w, double h, Rgb fill, Rgb frame, double alpha = 0.92);
// A box with one or two centred lines of text.
void TextBox(cairo_t* cr, double cx, double cy, double w, double h, const std::string& line1,
             const std::string& line2, Rgb frame, Rgb text, bool highlighted = false);
// An arrow with a filled head at (x2, y2).
void ArrowLine(cairo_t* cr, double x1, double y1, double x2, double y2, Rgb colour, double width = 4);

// The ladder: two poles with a rung for every half step above the root.
struct Ladder {
  double x = 243;            // left end of the rungs; the program's step bars are 56 wide
  double rootY = 166;        // the root's rung
  double octave = 365;       // pixels per octave (the heights follow the pitch)
  int steps = 19;            // half steps above the root drawn
  bool justIntonation = false;  // rung heights from just ratios instead of equal half steps
  int rootName = 0;          // 0 = C, 9 = A: names the rungs
  int rootOctave = 4;
  bool names = true;         // note names left of the rungs
  bool lengths = true;       // string lengths (just ratios) left of the names
  bool counts = false;       // half steps counted from the root, right of the rungs
  bool board = true;         // the paper behind the ladder
};
double StepY(const Ladder& l, int halfSteps);
void DrawLadder(cairo_t* cr, const Ladder& l);
// The introduction's sheet of string lengths from A (110 Hz): a paper with a
// line at every step's string length, which turns upright and gets two poles
// to become a ladder. Its lines lie where the lesson draws its strings: x 243,
// A at y 166 (with the ladder of SheetLadder()).
struct SheetStage {
  double angle = 0;    // radians the sheet is turned away from upright
  bool poles = false;
  bool steps = false;  // whole and half step marks
  int extras = 0;      // 0: none; 1: extra frets; 2..6: with that many lengths - 1
  bool equalTempered = false;  // twelve equal half steps, labelled with their frequency factors
  std::string foot = "A  110 Hz";  // under the upright sheet
};
Ladder SheetLadder();
// Step h's rung of an equal tempered sheet.
double EqualStepY(int h);
// The sheet's right edge, where the labels of its lines begin.
double SheetLabelX();
void DrawSheet(cairo_t* cr, const SheetStage& st);
// A marked rung: a glow around the rung of the given step.
void MarkStep(cairo_t* cr, const Ladder& l, int halfSteps, Rgb colour);
// An interval between two steps as a bracket right of the ladder in a lane (0, 1, 2 ...), with a label.
void Interval(cairo_t* cr, const Ladder& l, int from, int to, int lane, Rgb colour, const std::string& label,
              const std::string& label2 = "");
// A curved arrow left of the ladder lifting a step up by an octave (or any span).
void RaiseArrow(cairo_t* cr, const Ladder& l, int from, int to, Rgb colour);

// A one- or two-line caption below the brackets, right of the ladder's foot.
void Caption(cairo_t* cr, const std::string& line1, const std::string& line2);
// The five staff lines and treble clef where the program draws them: lines at y 480..560 from x.
void StaffGuide(cairo_t* cr, double x, double alpha);
// The staff height of a note (diatonic steps above C4), for lines from ladder rungs to the staff.
double StaffY(int diatonicAboveC4);

// Review sheets (with --contact-sheets): each picture shown where the lesson
// puts it in the 1124 x 775 window, four to a sheet:
// <name>-window-1.png, -2 ...
struct WindowOrigin {
  double x, y;
};
// With staffGuide the staff of the scenes that have one is drawn faintly
// beneath, as a guide to what the picture must leave free.
bool WriteWindowPreviews(const BuildContext& ctx, const std::string& name, const std::vector<PackImage>& images,
                         const std::vector<WindowOrigin>& origins, bool staffGuide);

const char* LessonScenesCodeStamp();

}  // namespace datagen::pictures
