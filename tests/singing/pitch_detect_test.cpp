// The pitch-period detector on windows made here: pure tones of known
// periods, the gates that give the no-pitch codes, the smoothing's offset and
// peak, and the events' exact positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "singing/capture.h"
#include "singing/pitch_detect.h"
#include "support/stop_check.h"

namespace {

// The four results of the smoothing and two of the detection.
struct Measured {
  int32_t peak = 0, peakPosition = 0;
  int16_t offset = 0;
  double levelSum = 0, frequency = 0;
};

std::vector<int16_t> Tone(double period, double amplitude, double phase = 0.3) {
  std::vector<int16_t> s(kPitchWindowSize);
  for (int32_t i = 0; i < kPitchWindowSize; ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * i / period + phase)));
  return s;
}

// Smooths r (taken as lying at the start of a zero-led buffer) and detects.
Measured Detect(const std::vector<int16_t>& r, double& period, int16_t bufferFirst = 0) {
  static int16_t window[kPitchWindowSize];
  Measured m;
  SmoothWindowSamples(r.data(), bufferFirst, window, m.peak, m.peakPosition, m.offset, m.levelSum);
  DetectPitchPeriods(PitchDetection, window, m.frequency, m.levelSum, m.peak, m.peakPosition, m.offset, period);
  return m;
}

TEST(PitchDetect, PureTonesComeOutAtTheirPeriod) {
  // 441 Hz is the worked example; 73.5 Hz needs a run of 3, period 173 one of 10.
  struct Case {
    double period;
    double amplitude;
  } cases[] = {{100, 20000}, {600, 20000}, {174, 12000}, {173, 12000}, {50, 9000}, {338, 30000}, {251, 8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    double period = 0;
    const Measured m = Detect(Tone(c.period, c.amplitude), period);
    EXPECT_NEAR(m.frequency, 44100.0 / c.period, 44100.0 / c.period * 0.003);
    EXPECT_NEAR(period, c.period, c.period * 0.003);
  }
}

TEST(PitchDetect, RunNeededAtThePeriodBoundaries) {
  const std::pair<int32_t, int32_t> cases[] = {{832, 3}, {501, 3}, {500, 4}, {338, 4}, {337, 6},
                                               {251, 6}, {250, 7}, {174, 7}, {173, 10}, {0, 10}};
  for (const auto& [period, run] : cases) EXPECT_EQ(RequiredRun(period), run) << period;
}

TEST(PitchDetect, ThreePeriodsPassAtPeriod174ButNotAt173) {
  // Three periods of tone in silence repeat eight events one period later:
  // enough for period 174 (a run of 7), too few for 173 (a run of 10).
  for (const auto& [period, expectPitch] : {std::pair{173.0, false}, std::pair{174.0, true}}) {
    SCOPED_TRACE(period);
    std::vector<int16_t> s(kPitchWindowSize, 0);
    const std::vector<int16_t> tone = Tone(period, 20000, 0);
    for (int32_t i = 0; i < static_cast<int32_t>(3 * period); ++i) s[1000 + i] = tone[i];
    double p = 50;
    const Measured m = Detect(s, p);
    if (expectPitch) {
      EXPECT_NEAR(m.frequency, 44100.0 / period, 1.0);
    } else {
      EXPECT_EQ(m.frequency, 1);
      EXPECT_EQ(p, 0);
    }
  }
}

TEST(PitchDetect, EarlyGatesLeaveThePeriodAndPositionAlone) {
  // Peak below 4000: code 6, peak position not shifted.
  double period = 123;
  std::vector<int16_t> quiet = Tone(100, 3900);
  Measured m = Detect(quiet, period);
  EXPECT_EQ(m.frequency, 6);
  EXPECT_EQ(period, 123);
  EXPECT_GE(m.peakPosition, 0);
  EXPECT_LT(m.peakPosition, kPitchWindowSize);

  // One wide valley and one wide bump: a single maximum, code 5, the
  // position shifted.
  std::vector<int16_t> bump(kPitchWindowSize, 0);
  for (int32_t i = 0; i < kPitchWindowSize; ++i)
    bump[i] = static_cast<int16_t>(20000 * std::exp(-std::pow((i - 2500) / 300.0, 2)) -
                                   19000 * std::exp(-std::pow((i - 1500) / 300.0, 2)));
  bump[2500] = 20100;  // the top, once
  m = Detect(bump, period);
  EXPECT_EQ(m.frequency, 5);
  EXPECT_EQ(period, 123);
  EXPECT_EQ(m.peakPosition, 2500 - 2048);
}

TEST(PitchDetect, QuietPathStartsAtALevelSumOfFiftyThousand) {
  // The same loud-enough window taken as quiet (level sum given as 50,000)
  // keeps a held pitch only when the previous period still matches.
  static int16_t window[kPitchWindowSize];
  Measured m;
  const std::vector<int16_t> tone = Tone(100, 20000);
  SmoothWindowSamples(tone.data(), 0, window, m.peak, m.peakPosition, m.offset, m.levelSum);
  struct Case {
    double levelSum, previousPeriod, frequency, period;
  } cases[] = {
      {50000, 0, 3, 0},        // quiet, nothing held
      {50000, 100, 441, 100},  // quiet, the held period repeats
      {50000, 160, 3, 0},      // quiet, the held period does not repeat
      {50001, 0, 441, 100},    // loud
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelSum + c.previousPeriod);
    double period = c.previousPeriod, frequency = 0;
    int32_t position = m.peakPosition;
    DetectPitchPeriods(PitchDetection, window, frequency, c.levelSum, m.peak, position, m.offset, period);
    EXPECT_NEAR(frequency, c.frequency, 0.5);
    EXPECT_NEAR(period, c.period, 0.2);
  }
}

TEST(PitchDetect, SmoothingOffsetAndPeak) {
  // Two samples set the extremes over a flat window; the extremes start
  // from the buffer's first sample. The offset centres between them.
  struct Case {
    int16_t first, fill, high, low;
    int16_t offset;
    int32_t peak;
    int32_t peakPosition;
  } cases[] = {
      {0, 0, 0, -32768, 16384, 32767, 20},       // the peak is capped
      {0, 0, 32767, -32768, 0, 32767, 20},       // full scale both ways: no offset
      {0, 0, 1000, -3000, 1000, 4000, 20},       // the lower side wins the peak
      {0, 0, 30000, -10000, -10000, 20000, 10},  // the upper side wins the peak
      {0, 0, 20000, -100, -9950, 10050, 10},     // a tone riding high is centred
      {15000, 15000, 20000, 15000, -17500, 2500, 10},         // a DC level with the buffer's first sample high
      {-32768, -32768, -32768, -32768, 0, 32767, 0},          // -32768 wraps; the clamp gives 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high * 100000 + c.low);
    std::vector<int16_t> r(kPitchWindowSize, c.fill);
    r[10] = c.high;
    r[20] = c.low;
    static int16_t window[kPitchWindowSize];
    Measured m;
    SmoothWindowSamples(r.data(), c.first, window, m.peak, m.peakPosition, m.offset, m.levelSum);
    EXPECT_EQ(m.offset, c.offset);
    EXPECT_EQ(m.peak, c.peak);
    EXPECT_EQ(m.peakPosition, c.peakPosition);
  }
}

TEST(PitchDetect, AnAsymmetricToneOnADcLevelIsFound) {
  // A tone with a strong second harmonic, its peak near a quarter of full
  // scale, riding on a DC level of a quarter of that either way.
  for (const double period : {150.0, 300.0}) {
    for (const double dc : {-0.25, 0.0, 0.25}) {
      SCOPED_TRACE(period + dc);
      std::vector<int16_t> s(kPitchWindowSize);
      for (int32_t i = 0; i < kPitchWindowSize; ++i) {
        const double x = 2 * M_PI * i / period;
        s[i] = static_cast<int16_t>(std::lround(8192 / 1.3 * (std::sin(x) + 0.5 * std::cos(2 * x)) + dc * 8192));
      }
      double p = 0;
      EXPECT_NEAR(Detect(s, p).frequency, 44100 / period, 0.5);
    }
  }
}

TEST(PitchDetect, SmoothingAveragesElevenSamplesWithRepeatedEnds) {
  std::vector<int16_t> r(kPitchWindowSize, 0);
  r[0] = 1100;       // counts six times at position 0 (five repeats and itself)
  r[100] = -11;      // -1 at 95..105
  r[4095] = 2200;    // six times at 4095
  static int16_t window[kPitchWindowSize];
  Measured m;
  SmoothWindowSamples(r.data(), 0, window, m.peak, m.peakPosition, m.offset, m.levelSum);
  EXPECT_EQ(window[0], 600);
  EXPECT_EQ(window[5], 100);
  EXPECT_EQ(window[6], 0);
  EXPECT_EQ(window[94], 0);
  EXPECT_EQ(window[95], -1);
  EXPECT_EQ(window[105], -1);
  EXPECT_EQ(window[4095], 1200);
  EXPECT_EQ(window[4090], 200);
  EXPECT_DOUBLE_EQ(m.levelSum, 1100 + 11 + 2200);
  // The extremes start from the buffer's first sample, not the window's.
  SmoothWindowSamples(r.data(), 5000, window, m.peak, m.peakPosition, m.offset, m.levelSum);
  EXPECT_EQ(m.peakPosition, 0);  // no sample passes 5000: the maximum keeps position 0
  EXPECT_EQ(m.peak, 5000 - (5000 - 11) / 2);
}

TEST(PitchDetect, FlatTopsAreMarkedAtTheirMiddle) {
  // A square-ish wave of period 100 whose maxima are plateaus of three equal
  // samples starting at 40, 140, ... and whose minima are single samples.
  static int16_t window[kPitchWindowSize];
  for (int32_t i = 0; i < kPitchWindowSize; ++i) {
    const int32_t t = i % 100;
    double v = 15000 * std::sin(2 * M_PI * (t - 15) / 100.0);
    if (t >= 40 && t <= 42) v = 16000;
    window[i] = static_cast<int16_t>(std::lround(v));
  }
  double frequency = 0, period = 0;
  int32_t position = 2100;
  double levelSum = 0;
  for (int32_t i = 0; i < kPitchWindowSize; ++i) levelSum += std::abs(window[i]);
  DetectPitchPeriods(PitchDetection, window, frequency, levelSum, 16000, position, 0, period);
  EXPECT_NEAR(frequency, 441, 0.5);
  EXPECT_EQ(position, 52);
  EXPECT_EQ(PitchDetection.PitchEventMap[141], 3);
  EXPECT_EQ(PitchDetection.PitchEventMap[140], 0);
  EXPECT_EQ(PitchDetection.PitchEventMap[142], 0);
  // Rising crossings of this wave lie at 15, 115, ...
  EXPECT_EQ(PitchDetection.PitchEventMap[115], 1);
}

TEST(PitchDetect, EventMarksBeyondTwoThousandOutliveTheirWindow) {
  double period = 0;
  Detect(Tone(100, 20000, 0), period);
  int32_t marked = 0;
  for (int32_t i = 2000; i <= kPitchWindowSize; ++i) marked += PitchDetection.PitchEventMap[i] != 0;
  ASSERT_GT(marked, 0);
  Detect(std::vector<int16_t>(kPitchWindowSize, 0), period);  // code 6: clears only 0..1999
  int32_t still = 0, low = 0;
  for (int32_t i = 2000; i <= kPitchWindowSize; ++i) still += PitchDetection.PitchEventMap[i] != 0;
  for (int32_t i = 0; i < 2000; ++i) low += PitchDetection.PitchEventMap[i] != 0;
  EXPECT_EQ(still, marked);
  EXPECT_EQ(low, 0);
}

void EnterWhileRunning() {
  PitchDetection.ReentryGuard = 1;
  double f = 0, p = 0;
  int32_t position = 0;
  static int16_t window[kPitchWindowSize];
  DetectPitchPeriods(PitchDetection, window, f, 0, 0, position, 0, p);
}

TEST(PitchDetectDeathTest, ASecondEntryIsAFatalStop) { EXPECT_STOP(3754, EnterWhileRunning()); }

TEST(PitchDetect, CaptureWindowsAreReadFromTheRecordingBuffer) {
  const std::vector<int16_t> tone = Tone(100, 20000);
  std::memcpy(RecordingBuffer + 6144, tone.data(), tone.size() * sizeof(int16_t));
  RecordingBuffer[0] = 0;
  Measured m;
  SmoothCaptureWindow(6144, SmoothedWindow, m.peak, m.peakPosition, m.offset, m.levelSum);
  double period = 0;
  DetectPitchPeriods(PitchDetection, SmoothedWindow, m.frequency, m.levelSum, m.peak, m.peakPosition, m.offset,
                     period);
  EXPECT_NEAR(m.frequency, 441, 0.5);
}

}  // namespace
