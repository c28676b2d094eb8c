/*
 * Supplies the numbers, texts and table of the lesson's closing topics and draws the two-tone
 * scene with its controls. The number and text functions work from constant tables and their
 * arguments, while the drawing functions for the scene and its panel read the tones and the delay
 * from the shared IntroLesson cells. Steps and rows count from 1 to 13, and the tables behind them
 * from 0.
 */
#include "lessons/intro/intro_intonation.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/intro/intro_scenes.h"

namespace {
// Numerator and denominator of each step's frequency ratio, at index step - 1: index 2 gives 9/8
// and index 12 the octave 2/1.
constexpr int32_t kNum[13] = {1, 16, 9, 6, 5, 4, 45, 3, 8, 5, 9, 15, 2};
constexpr int32_t kDen[13] = {1, 15, 8, 5, 4, 3, 32, 2, 5, 3, 5, 8, 1};

// Two decimals, halves rounded up, without trailing zeros ("132", "148.5", "185.63").
std::string ShortHz(double hz) {
  char buf[32];
  // Rounding before printing makes halves go up: 185.625 becomes 18562.5, plus 0.5 is 18563,
  // printed as 185.63. The format alone could settle that tie as 185.62.
  std::snprintf(buf, sizeof buf, "%.2f", std::floor(hz * 100 + 0.5) / 100);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  // The loop above ends at the decimal point at the latest, so 132.00 arrives here as "132." and
  // zeros of the whole part, as in 110, survive.
  if (s.back() == '.') s.pop_back();
  return s;
}

// Fixed texts, not computed. The ratio column holds the inverse of the frequency factor: E3 shows
// 2/3, while its 165 Hz is 110 * 3/2. The difference is just minus equal-tempered.
constexpr IntonationRow kRows[13] = {
    {"A2", "110 Hz", "1/1", "110 Hz", "0 Hz", "0 %"},
    {"A#2", "116.54 Hz", "15/16", "117.33 Hz", "0.792 Hz", "0.680 %"},
    {"B2", "123.47 Hz", "8/9", "123.75 Hz", "0.279 Hz", "0.226 %"},
    {"C3", "130.81 Hz", "5/6", "132 Hz", "1.187 Hz", "0.908 %"},
    {"C#3", "138.59 Hz", "4/5", "137.5 Hz", "-1.091 Hz", "-0.787 %"},
    {"D3", "146.83 Hz", "3/4", "146.67 Hz", "-0.166 Hz", "-0.113 %"},
    {"D#3", "155.56 Hz", "32/45", "154.69 Hz", "-0.876 Hz", "-0.563 %"},
    {"E3", "164.81 Hz", "2/3", "165 Hz", "0.186 Hz", "0.113 %"},
    {"F3", "174.61 Hz", "5/8", "176 Hz", "1.386 Hz", "0.794 %"},
    {"F#3", "185.00 Hz", "3/5", "183.33 Hz", "-1.664 Hz", "-0.899 %"},
    {"G3", "196.00 Hz", "5/9", "198 Hz", "2.002 Hz", "1.022 %"},
    {"G#3", "207.65 Hz", "8/15", "206.25 Hz", "-1.402 Hz", "-0.675 %"},
    {"A3", "220 Hz", "1/2", "220 Hz", "0 Hz", "0 %"},
};

std::string Pad(const std::string& s, std::size_t width) {
  // A text that fills its column still gets one blank, so neighbouring columns cannot run
  // together.
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

void Colour(float r, float g, float b, float a) { glColor4f(r, g, b, a); }
}  // namespace

const char* const kIntonationHeader1 =
    "Note name   Freq       Ratio        Freq            Difference  Percent     Interval";
const char* const kIntonationHeader2 =
    "            Equal T.   Just Intonation              Calculations            Answers";

double IntroLadderStepHz(int32_t step) {
  if (step < 1 || step > 13) return 0;
  // Starting from the double keeps the ratio from being cut to a whole number: step 5 gives 123.75
  // * 5 / 4 = 154.6875.
  return 123.75 * kNum[step - 1] / kDen[step - 1];
}

std::string IntroFrequencyWalkLine(int32_t step) {
  if (step < 1 || step > 13) return "";
  return "123.75 * " + std::to_string(kNum[step - 1]) + "/" + std::to_string(kDen[step - 1]) + " = " +
         ShortHz(IntroLadderStepHz(step)) + " Hz";
}

int32_t IntroHearingPoints(bool showFrequencyUsed, bool togetherUsed, bool withReferenceUsed, double minimumGapMs) {
  if (showFrequencyUsed) return 1;
  int32_t points = 24;
  if (togetherUsed) points -= 4;
  if (withReferenceUsed) points -= 10;
  constexpr double kAbove[8] = {750, 500, 400, 300, 200, 150, 100, 50};
  int32_t cost = 8;
  // The first limit the gap exceeds sets the cost, its index; 50 ms or less costs the full 8. With
  // Together used and a gap of 120 ms, the limit 100 at index 6 applies: 24 - 4 - 6 = 14.
  for (int32_t k = 0; k < 8; ++k)
    if (minimumGapMs > kAbove[k]) {
      cost = k;
      break;
    }
  return points - cost;
}

std::string IntroFrequencyText(double hz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", hz);
  return buf;
}

std::string IntroMinimumDelayText(double ms) {
  return "Minimum Delay used: " + std::to_string(static_cast<long long>(std::nearbyint(ms)));
}

const IntonationRow& IntroIntonationRow(int32_t row) { return kRows[(row >= 1 && row <= 13 ? row : 1) - 1]; }

std::string IntroIntonationRowText(int32_t row) {
  const IntonationRow& r = IntroIntonationRow(row);
  return Pad(r.note, 12) + Pad(r.equal, 14) + Pad(r.ratio, 10) + Pad(r.just, 16) + Pad(r.difference, 13) +
         r.percent + " ";
}

void DrawIntonationTable(int32_t highlight, bool fifthFound, bool fourthFound, bool secondFound) {
  glDisable(GL_TEXTURE_2D);
  Colour(1, 1, 1, 0.5f);
  FillRect(90, 200, 940, 545, -11);
  if (highlight != -1)
    for (int32_t k = 1; k <= 13; ++k) {
      // Rows 3, 6 and 8 are B2, D3 and E3, the second, fourth and fifth above A2. The highlight is
      // tested first, so a found row turns green while it is highlighted.
      const bool found = (k == 3 && secondFound) || (k == 6 && fourthFound) || (k == 8 && fifthFound);
      if (k == highlight)
        SetTextColour(kTextGreen, 0.5f);
      else if (found)
        SetTextColour(kTextRed, 0.5f);
      else
        Colour(0, 0, 1, 0.5f);
      DrawBitmapText(TextFont, IntroIntonationRowText(k), 95, 204 + 23 * (k - 1));
    }
  Colour(0, 0, 1, 0.5f);
  DrawBitmapText(TextFont, kIntonationHeader1, 95, 503);
  DrawBitmapText(TextFont, kIntonationHeader2, 95, 526);
  // Sixteen lines make 15 bands of 23: 13 rows and two header lines, ending at 200 + 23 * 15 =
  // 545.
  for (int32_t j = 0; j <= 15; ++j) DrawLine(90, 200 + 23 * j, 940, 200 + 23 * j, -6);
  for (int32_t x : {90, 190, 290, 550, 770, 940}) DrawLine(x, 200, x, 545, -6);
  // These two dividers end at 522, one band short of the frame, so they leave the outer header
  // line undivided.
  for (int32_t x : {400, 660}) DrawLine(x, 200, x, 522, -6);
}

void DrawIntroLessonReferencePanel() {
  glDisable(GL_TEXTURE_2D);
  Colour(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Play:", 35, 149);
  DrawBitmapText(TextFont, "Reference Note set to:        Hz", 705, 149);
  DrawBitmapText(TextFont, "Set Delay Time between notes:", 35, 124);
  DrawBitmapText(TextFont, IntroMinimumDelayText(IntroLesson.MinimumGapMs), 705, 124);
}

void DrawIntroLessonBeatingNotes() {
  DrawIntroLessonHearingPicture(3);
  glDisable(GL_TEXTURE_2D);
  Colour(0, 0, 0, 0.4f);
  DrawLargeText(TextFont, "G3+ " + IntroFrequencyText(IntroLesson.SecondToneHz) + " Hz", 438, 448);
  DrawLargeText(TextFont, "G3 " + IntroFrequencyText(IntroLesson.FirstToneHz) + " Hz", 67, 420);
  DrawIntroLessonLongStringSegment(243, 427, true, 0);
  DrawIntroLessonLongStringSegment(630, 455, true, 0);
  DrawIntroLessonReferencePanel();
  DrawIntroLessonDelaySlider();
  DrawIntroLessonHearingButtons();
}
