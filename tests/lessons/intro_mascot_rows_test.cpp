// The introduction's mascot rows: where a clip's words are heard, the rows a
// timeline builds from its clip starts and the rows it gives by hand, and the
// mascot's moves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lessons/intro/intro_mascot_rows.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr double kFrameS = 0.0464399;

// A clip of sound and silence: each piece is (seconds, amplitude), a 200 Hz
// tone at that amplitude or silence at 0.
std::vector<int16_t> Clip(const std::vector<std::pair<double, double>>& pieces, int32_t channels = 1) {
  std::vector<int16_t> s;
  for (auto [seconds, amplitude] : pieces) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * 200 * double(i) / kRate));
      for (int32_t c = 0; c < channels; ++c) s.push_back(v);
    }
  }
  return s;
}

int32_t Frames(double seconds) { return static_cast<int32_t>(std::ceil(seconds / kFrameS)); }

TEST(IntroClipSpeech, StretchesFollowTheWordsAndShortPausesBelongToThem) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> pieces;
    int32_t channels;
    int32_t count;
    std::vector<int32_t> from, to;  // in frames, within one frame
  };
  const double pause = (kIntroSpeechPauseFrames + 3) * kFrameS;
  const double breath = (kIntroSpeechPauseFrames - 4) * kFrameS;
  const std::vector<Case> cases = {
      {"one phrase with silence after it", {{1.0, 0.5}, {0.6, 0}}, 1, 1, {0}, {Frames(1.0)}},
      {"a soft lead-in counts as heard", {{0.2, 0}, {0.3, 0.05}, {0.7, 0.5}}, 1, 1, {Frames(0.2)}, {Frames(1.2)}},
      {"a breath inside a phrase", {{0.5, 0.5}, {breath, 0}, {0.5, 0.5}}, 1, 1, {0}, {Frames(1.0 + breath)}},
      {"two phrases", {{0.5, 0.4}, {pause, 0}, {0.8, 0.4}}, 2, 2, {0, Frames(0.5 + pause)},
       {Frames(0.5), Frames(1.3 + pause)}},
      {"four phrases join over the shortest pause",
       {{0.4, 0.4}, {pause + 0.3, 0}, {0.4, 0.4}, {pause, 0}, {0.4, 0.4}, {pause + 0.5, 0}, {0.4, 0.4}},
       1,
       3,
       {0, Frames(0.7 + pause), Frames(2.0 + 3 * pause)},
       {Frames(0.4), Frames(1.5 + 2 * pause), Frames(2.4 + 3 * pause)}},
      {"noise far below the words is silence", {{0.6, 0.5}, {pause, 0.01}, {0.2, 0}}, 1, 1, {0}, {Frames(0.6)}},
      {"a silent clip", {{1.0, 0}}, 1, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> s = Clip(c.pieces, c.channels);
    const IntroClipSpeech speech = MeasureIntroClipSpeech(s.data(), s.size(), c.channels, kRate);
    ASSERT_EQ(speech.count, c.count);
    for (int32_t i = 0; i < c.count; ++i) {
      EXPECT_NEAR(speech.from[i], c.from[static_cast<std::size_t>(i)], 1) << i;
      EXPECT_NEAR(speech.to[i], c.to[static_cast<std::size_t>(i)], 1) << i;
    }
  }
}

int32_t PoseByFrame(int32_t frame) { return frame >= 500 ? 4 : 0; }

TEST(IntroMascotRows, RowsFollowTheClipStartsAndTheirMeasuredWords) {
  std::vector<IntroClipSpeech> speech(10);
  speech[1] = {1, {0}, {30}};                   // 30 frames of words
  speech[2] = {2, {0, 40}, {20, 90}};           // two phrases
  speech[3] = {3, {2, 30, 60}, {25, 50, 200}};  // three, the last beyond its row
  speech[4] = {1, {0}, {500}};                  // longer than its row
  const IntroClipStart clips[] = {{110, 1}, {200, 2}, {400, 3}, {460, -1}, {520, 4}, {560, 0}};
  const IntroMascotRow given[] = {
      {201, 0, 12, 0},   // stands instead of the row of the clip started one frame before
      {300, 0, 0, 3},    // a silent row where no clip starts
  };
  const std::vector<IntroMascotRow> rows = BuildIntroMascotRows(100, clips, given, PoseByFrame, speech);

  struct Expected {
    int32_t first, pose, length, rest;
    bool three;
    int32_t end1, start2, end2, start3, end3;
  };
  const Expected expected[] = {
      {100, 0, 0, 3, false, 0, 0, 0, 0, 0},     // silent until the first clip
      {110, 0, 30, 3, false, 0, 0, 0, 0, 0},    // clip 1
      {201, 0, 12, 0, false, 0, 0, 0, 0, 0},    // given, for clip 2 at 200
      {300, 0, 0, 3, false, 0, 0, 0, 0, 0},     // given silent
      {400, 0, 0, 3, true, 25, 30, 50, 60, 60}, // clip 3, cut at the stop 60 frames on
      {460, 0, 0, 3, false, 0, 0, 0, 0, 0},     // the narrator stopped
      {520, 4, 40, 3, false, 0, 0, 0, 0, 0},    // clip 4 cut by the row at 560, in the later pose
      {560, 4, 0, 3, false, 0, 0, 0, 0, 0},     // a start without a clip
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].first);
    const Expected& e = expected[i];
    EXPECT_EQ(rows[i].first, e.first);
    EXPECT_EQ(rows[i].pose, e.pose);
    EXPECT_EQ(rows[i].threeClips, e.three);
    if (e.three) {
      EXPECT_EQ(rows[i].end1, e.end1);
      EXPECT_EQ(rows[i].start2, e.start2);
      EXPECT_EQ(rows[i].end2, e.end2);
      EXPECT_EQ(rows[i].start3, e.start3);
      EXPECT_EQ(rows[i].end3, e.end3);
      EXPECT_EQ(rows[i].rest1, 3);
      EXPECT_EQ(rows[i].rest2, 3);
      EXPECT_EQ(rows[i].rest3, 3);
    } else {
      EXPECT_EQ(rows[i].length, e.length);
      EXPECT_EQ(rows[i].rest, e.rest);
    }
  }
  // Two phrases make a three-clip row with no third clip.
  const IntroClipStart one[] = {{0, 2}};
  const std::vector<IntroMascotRow> two = BuildIntroMascotRows(0, one, {}, PoseByFrame, speech);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_TRUE(two[0].threeClips);
  EXPECT_EQ(two[0].end1, 20);
  EXPECT_EQ(two[0].start2, 40);
  EXPECT_EQ(two[0].end2, 90);
  EXPECT_EQ(two[0].start3, 0);
  EXPECT_EQ(two[0].end3, 0);

  EXPECT_EQ(IntroMascotRowAt(rows, 99), nullptr);
  EXPECT_EQ(IntroMascotRowAt(rows, 100)->first, 100);
  EXPECT_EQ(IntroMascotRowAt(rows, 299)->first, 201);
  EXPECT_EQ(IntroMascotRowAt(rows, 5000)->first, 560);
}

TEST(IntroMascotRows, MovesGlideInRoundedStepsAndStopWhereTheNextBegins) {
  const IntroMascotMove moves[] = {
      {100, 750, 440},      // stands
      {200, 538, 312, 15},  // glides in 15 frames
      {215, 598, 312},      // jumps (a pull step)
      {300, 750, 440, 30},  // glides back, cut short by the next move
      {310, 100, 100},
  };
  struct Case {
    int32_t frame, x, y;
  };
  const Case cases[] = {
      {0, 750, 440},    {150, 750, 440}, {200, 750, 440}, {201, 736, 431}, {207, 651, 380},
      {214, 552, 321},  {215, 598, 312}, {299, 598, 312}, {305, 623, 333}, {309, 644, 350},
      {310, 100, 100},  {999, 100, 100},
  };
  for (const Case& c : cases) {
    const IntroPlace p = IntroMascotPlace(moves, c.frame);
    EXPECT_EQ(p.x, c.x) << c.frame;
    EXPECT_EQ(p.y, c.y) << c.frame;
  }
}

}  // namespace
