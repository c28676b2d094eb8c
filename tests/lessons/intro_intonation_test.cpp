// The numbers of the introduction's last topics without a window: the tones
// of the moved-up ladder and the frequency walk's bubbles, the points of the
// ear-training question, and the intonation table's rows against the rule
// they follow (equal tempered 110 x 2^(k/12), just 110 / ratio).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "lessons/intro/intro_intonation.h"

namespace {

// --- the moved-up ladder ---------------------------------------------------------------

TEST(IntroLadder, StepTonesAndTheWalkBubblesNameTheSameFrequencies) {
  struct StepCase {
    int32_t step;
    double hz;
    const char* bubble;
  };
  const StepCase cases[] = {
      {1, 123.75, "123.75 * 1/1 = 123.75 Hz"},      {2, 132.0, "123.75 * 16/15 = 132 Hz"},
      {3, 139.21875, "123.75 * 9/8 = 139.22 Hz"},    {4, 148.5, "123.75 * 6/5 = 148.5 Hz"},
      {5, 154.6875, "123.75 * 5/4 = 154.69 Hz"},     {6, 165.0, "123.75 * 4/3 = 165 Hz"},
      {7, 174.0234375, "123.75 * 45/32 = 174.02 Hz"}, {8, 185.625, "123.75 * 3/2 = 185.63 Hz"},
      {9, 198.0, "123.75 * 8/5 = 198 Hz"},           {10, 206.25, "123.75 * 5/3 = 206.25 Hz"},
      {11, 222.75, "123.75 * 9/5 = 222.75 Hz"},      {12, 232.03125, "123.75 * 15/8 = 232.03 Hz"},
      {13, 247.5, "123.75 * 2/1 = 247.5 Hz"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    EXPECT_NEAR(IntroLadderStepHz(c.step), c.hz, 1e-9);
    EXPECT_EQ(IntroFrequencyWalkLine(c.step), c.bubble);
  }
  // What the narration says of the moved-up ladder: ten half steps above B
  // it is 222.75 Hz against the first ladder's 220, and 165 Hz is on both.
  EXPECT_NEAR(IntroLadderStepHz(11) - 220.0, 2.75, 1e-9);
  EXPECT_NEAR(IntroLadderStepHz(6), 110.0 * 3 / 2, 1e-9);
  // The B major triad the task asks for (steps 1, 5 and 8) is the A major
  // triad 110, 137.5, 165 Hz times 9/8.
  EXPECT_NEAR(IntroLadderStepHz(1), 110.0 * 9 / 8, 1e-9);
  EXPECT_NEAR(IntroLadderStepHz(5), 137.5 * 9 / 8, 1e-9);
  EXPECT_NEAR(IntroLadderStepHz(8), 165.0 * 9 / 8, 1e-9);
  EXPECT_EQ(IntroLadderStepHz(0), 0);
  EXPECT_EQ(IntroLadderStepHz(14), 0);
  EXPECT_EQ(IntroFrequencyWalkLine(14), "");
}

// --- the ear-training points ----------------------------------------------------------

TEST(IntroHearingPoints, HelpsAndTheShortestDelayLowerThePoints) {
  struct PointsCase {
    bool shown, together, reference;
    double gap;
    int32_t points;
  };
  const PointsCase cases[] = {
      {false, false, false, 1500, 24},  {true, false, false, 1500, 1},   {true, true, true, 0, 1},
      {false, true, false, 1500, 20},   {false, false, true, 1500, 14},  {false, true, true, 40, 2},
      {false, false, false, 751, 24},   {false, false, false, 750, 23},  {false, false, false, 501, 23},
      {false, false, false, 500, 22},   {false, false, false, 400, 21},  {false, false, false, 300, 20},
      {false, false, false, 200, 19},   {false, false, false, 150, 18},  {false, false, false, 100, 17},
      {false, false, false, 50.5, 17},  {false, false, false, 50, 16},   {false, false, false, 0, 16},
  };
  for (const PointsCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.shown) + std::to_string(c.together) + std::to_string(c.reference) + " gap " +
                 std::to_string(c.gap));
    EXPECT_EQ(IntroHearingPoints(c.shown, c.together, c.reference, c.gap), c.points);
  }
  // The points never rise while the gap only goes down.
  int32_t last = 24;
  for (double gap = 1500; gap >= 0; gap -= 7) {
    const int32_t p = IntroHearingPoints(false, true, false, gap);
    EXPECT_LE(p, last);
    last = p;
  }
}

TEST(IntroReferencePanel, DelayAndFrequencyTexts) {
  EXPECT_EQ(IntroMinimumDelayText(1500), "Minimum Delay used: 1500");
  EXPECT_EQ(IntroMinimumDelayText(62.5), "Minimum Delay used: 62");
  EXPECT_EQ(IntroMinimumDelayText(63.5), "Minimum Delay used: 64");
  EXPECT_EQ(IntroFrequencyText(198), "198.00");
  EXPECT_EQ(IntroFrequencyText(196.0), "196.00");
  EXPECT_EQ(IntroFrequencyText(207.65), "207.65");
}

// --- the intonation table -------------------------------------------------------------

double Ratio(const std::string& r) {
  const std::size_t slash = r.find('/');
  return std::stod(r.substr(0, slash)) / std::stod(r.substr(slash + 1));
}

// The number a column shows and how many decimals it shows it with.
std::pair<double, int32_t> Shown(const std::string& column) {
  const std::string number = column.substr(0, column.find(' '));
  const std::size_t dot = number.find('.');
  return {std::stod(number), dot == std::string::npos ? 0 : static_cast<int32_t>(number.size() - dot - 1)};
}

void ExpectShown(const char* column, double value, const std::string& what) {
  const auto [shown, decimals] = Shown(column);
  // A value shown without decimals is a whole number (or zero).
  const double step = decimals == 0 ? 1e-6 : 0.5 * std::pow(10.0, -decimals) + 1e-9;
  EXPECT_NEAR(shown, value, step) << what << " shows " << column;
}

TEST(IntroIntonationTable, EveryRowFollowsTheRuleOfBothScales) {
  const char* notes[13] = {"A2", "A#2", "B2", "C3", "C#3", "D3", "D#3", "E3", "F3", "F#3", "G3", "G#3", "A3"};
  for (int32_t row = 1; row <= 13; ++row) {
    const IntonationRow& r = IntroIntonationRow(row);
    SCOPED_TRACE(r.note);
    EXPECT_STREQ(r.note, notes[row - 1]);
    const double equal = 110.0 * std::pow(2.0, (row - 1) / 12.0);
    const double just = 110.0 / Ratio(r.ratio);
    // The just ratio is the simplest one near the equal-tempered step.
    EXPECT_LT(std::abs(1200 * std::log2(just / equal)), 20.0);
    ExpectShown(r.equal, equal, "equal tempered");
    ExpectShown(r.just, just, "just");
    // The difference and the percent are taken from the unrounded frequencies.
    ExpectShown(r.difference, just - equal, "difference");
    ExpectShown(r.percent, 100 * (just - equal) / equal, "percent");
  }
  EXPECT_EQ(IntroIntonationRowText(2),
            "A#2         116.54 Hz     15/16     117.33 Hz       0.792 Hz     0.680 % ");
  EXPECT_EQ(std::string(kIntonationHeader1).substr(0, 9), "Note name");
}

TEST(IntroIntonationTable, TheThreeLeastDeviationsAreTheTaskAnswers) {
  // Rows 2..12 (between the fundamental and the octave) by their deviation.
  std::vector<std::pair<double, int32_t>> rows;
  for (int32_t row = 2; row <= 12; ++row) {
    const IntonationRow& r = IntroIntonationRow(row);
    rows.emplace_back(std::abs(110.0 / Ratio(r.ratio) / (110.0 * std::pow(2.0, (row - 1) / 12.0)) - 1), row);
  }
  std::sort(rows.begin(), rows.end());
  std::vector<int32_t> least = {rows[0].second, rows[1].second, rows[2].second};
  std::sort(least.begin(), least.end());
  // B2 (major second), D3 (perfect fourth) and E3 (perfect fifth): the
  // interval buttons 11, 8 and 6 light rows 14 - k.
  EXPECT_EQ(least, (std::vector<int32_t>{3, 6, 8}));
  for (int32_t k : {11, 8, 6}) EXPECT_NE(std::find(least.begin(), least.end(), 14 - k), least.end());
}

}  // namespace
