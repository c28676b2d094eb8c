// The per-block analysis over a recording made here, and the staff position
// of a frequency at its segment boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "music/song_events.h"
#include "music/generator.h"
#include "core/timer.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/pitch_detect.h"
#include "singing/take_cells.h"

namespace {

TEST(FrequencyToStaffPosition, WorkedValuesAndTheEdges) {
  const std::pair<double, double> cases[] = {
      {440.0, 210.0},       // A4
      {261.6256, 160.0},    // C4
      {116.5409, 75.0},     // the black key above A2, halfway to B2
      {55.0, 0.0},          // A1, the first segment's start
      {54.9, 0.0},          // below the staff
      {1318.5102, 0.0},     // E6 and above
      {1318.5101, 320.0},   // approaches E6's 320 from below
      {1e9, 0.0},
      {-1.0, 0.0},
      {6.0, 0.0}, {5.0, 0.0}, {3.0, 0.0}, {1.0, 0.0},  // the no-pitch codes
  };
  for (const auto& [f, position] : cases) EXPECT_NEAR(FrequencyToStaffPosition(f), position, 2e-4) << f;
}

TEST(FrequencyToStaffPosition, EverySegmentStartsAtItsBaseAndMeetsTheNext) {
  // Natural notes from B1 to C6: the stored frequency, the position there,
  // and the width of the step below it in semitones.
  struct Case {
    double frequency, base;
    int semitonesBelow;
  } cases[] = {
      {61.7354, 10, 2},   {65.4064, 20, 1},   {73.4162, 30, 2},   {82.4069, 40, 2},   {87.3071, 50, 1},
      {97.9989, 60, 2},   {110.0, 70, 2},     {123.4708, 80, 2},  {130.8128, 90, 1},  {164.8138, 110, 2},
      {174.6141, 120, 1}, {246.9416, 150, 2}, {261.6256, 160, 1}, {329.6276, 180, 2}, {349.2282, 190, 1},
      {493.8833, 220, 2}, {523.2511, 230, 1}, {659.2551, 250, 2}, {698.4564, 260, 1}, {987.7666, 290, 2},
      {1046.5022, 300, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    EXPECT_NEAR(FrequencyToStaffPosition(c.frequency), c.base, 2e-4);
    // Just below: continuous, and a half step below a natural is 10 units
    // away only across B-C and E-F.
    EXPECT_NEAR(FrequencyToStaffPosition(c.frequency * (1 - 1e-9)), c.base, 2e-4);
    const double semitoneBelow = c.frequency / std::pow(2.0, 1.0 / 12);
    EXPECT_NEAR(FrequencyToStaffPosition(semitoneBelow), c.base - 10.0 / c.semitonesBelow, 0.02);
  }
}

class BlockAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(RecordingBuffer, 0, 2048 * 40 * sizeof(int16_t));
    BeginTakeRecording(SingMissingNoteLessonTake);
    SingMissingNoteLessonTake.DetectedPeriod = 0;
    for (int32_t b = 0; b < 40; ++b) {
      OnsetTime[b] = 0;
      OnsetFrequency[b] = -1;
      BlockFrequency[b] = -1;
    }
    judged_.clear();
    BlockAnalysisJudges.JudgeSungPitchTick = [] { judged_.push_back({-1, BlockFrequency[SongBlockCounter], 0}); };
    BlockAnalysisJudges.RecordNoteOnsetLevel = [](int32_t start, int32_t peak, int32_t position) {
      judged_.push_back({start, static_cast<double>(peak), position});
    };
  }
  void TearDown() override { BlockAnalysisJudges = BlockJudges{}; }

  // Take samples [from, to) as a sine: take sample t lies at t + 2048.
  static void Sing(double frequency, int32_t from, int32_t to, double amplitude = 16000) {
    for (int32_t t = from; t < to; ++t)
      RecordingBuffer[t + 2048] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * t / 44100)));
  }
  static void Analyse(int32_t block) {
    SongBlockCounter = block;
    BlockStartSample = ConsumedSampleCount;
    AnalyseSingMissingNoteLessonBlock();
  }
  struct Judged {
    int32_t start;
    double value;
    int32_t position;
  };
  static inline std::vector<Judged> judged_;
};

TEST_F(BlockAnalysisTest, RowsCarryFrequencyPositionLevelTimeAndPeak) {
  Sing(220, 0, 2048 * 12);
  SongNoteIndex = 0;
  SongNotes[0].ScoreX = 37;
  for (int32_t b = 0; b < 12; ++b) Analyse(b);
  for (int32_t b = 1; b < 12; ++b) {
    SCOPED_TRACE(b);
    EXPECT_NEAR(BlockFrequency[b], 220, 0.5);
    EXPECT_NEAR(BlockStaffPosition[b], 140, 0.05);  // A3
    EXPECT_EQ(BlockLevel[b], 3);                     // mean |sample| 10,186 in units of 3200
    EXPECT_EQ(BlockTimeMs[b], static_cast<int32_t>((b + 1) * 2048 / 44.1));
    EXPECT_NEAR(BlockPeak[b], 16000, 40);
    EXPECT_GE(BlockPeakPosition[b], -2048);
    EXPECT_LT(BlockPeakPosition[b], 2048);
    EXPECT_EQ(BlockScoreX[b], 37);
  }
  EXPECT_EQ(BlockLevel[0], 2);  // half the window is the lead: 1.59 rounds to 2
  EXPECT_EQ(ConsumedSampleCount, 12 * 2048);
  // Each row is judged, then its onset level recorded from the block's start.
  ASSERT_EQ(judged_.size(), 24u);
  for (int32_t b = 0; b < 12; ++b) {
    EXPECT_EQ(judged_[2 * b].start, -1);
    EXPECT_EQ(judged_[2 * b].value, BlockFrequency[b]);
    EXPECT_EQ(judged_[2 * b + 1].start, b * 2048);
    EXPECT_EQ(judged_[2 * b + 1].value, BlockPeak[b]);
    EXPECT_EQ(judged_[2 * b + 1].position, BlockPeakPosition[b]);
  }
}

TEST_F(BlockAnalysisTest, ANoteStartIsMeasuredAroundItsOnsetInTheNextBlock) {
  // A note starting at 200 ms (take sample 8,820, in block 4): the onset
  // window runs from one block before it to one block after it and holds
  // only the new note; the blocks around it carry another one.
  Sing(196, 0, 2048 * 12);
  Sing(330, 8820 - 2048, 8820 + 2048);
  OnsetTime[4] = 200;
  for (int32_t b = 0; b <= 4; ++b) Analyse(b);
  EXPECT_EQ(OnsetFrequency[4], -1);  // not before row 5
  Analyse(5);
  EXPECT_NEAR(OnsetFrequency[4], 330, 0.5);
  EXPECT_FLOAT_EQ(OnsetStaffPosition[4], FrequencyToStaffPosition(OnsetFrequency[4]));
  Analyse(6);
  Analyse(7);
  EXPECT_NEAR(BlockFrequency[7], 196, 0.5);
  EXPECT_EQ(OnsetFrequency[5], -1);
  EXPECT_EQ(OnsetFrequency[6], -1);
}

// The take's last block holds its sound up to the take's end and the
// capture's silence after it: it is read from the samples that end with the
// sound, so a note there is read at its pitch, its peak placed in that sound,
// and mains hum (at 60 Hz in the detector's range) has no pitch as
// everywhere else, where the window ending in silence read it as 60 Hz.
TEST_F(BlockAnalysisTest, TheTakesLastBlockIsReadFromItsSound) {
  struct Case {
    const char* name;
    double hz;
    bool hum;
  } cases[] = {{"a note", 220, false}, {"60 Hz hum", 60, true}, {"50 Hz hum", 50, true}};
  constexpr int32_t kEnd = 2048 * 5 + 500;  // the take ends early in block 5
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int32_t t = 0; t < kEnd; ++t) {
      double v = 0;
      for (int32_t k = 1; k <= (c.hum ? 4 : 1); ++k)
        v += (k == 1 ? 1.0 : k == 2 ? 0.35 : k == 3 ? 0.2 : 0.1) * std::sin(2 * M_PI * c.hz * k * t / 44100 + 0.6 * k);
      RecordingBuffer[t + 2048] = static_cast<int16_t>(std::lround((c.hum ? 230 : 9000) * v));
    }
    for (int32_t b = 0; b <= 5; ++b) Analyse(b);
    if (c.hum) {
      EXPECT_LT(BlockFrequency[5], 10);
    } else {
      EXPECT_NEAR(BlockFrequency[5], c.hz, 1);
      // Counted from the block's start, in the window read: up to its sound's end.
      EXPECT_GE(BlockPeakPosition[5], 500 - kPitchWindowSize);
      EXPECT_LT(BlockPeakPosition[5], 500);
    }
  }
}

TEST_F(BlockAnalysisTest, SilenceGivesNoPitchAndPositionZero) {
  for (int32_t b = 0; b < 3; ++b) Analyse(b);
  for (int32_t b = 0; b < 3; ++b) {
    EXPECT_EQ(BlockFrequency[b], 6);
    EXPECT_EQ(BlockStaffPosition[b], 0.0f);
    EXPECT_EQ(BlockLevel[b], 0);
  }
}

}  // namespace
