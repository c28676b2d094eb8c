// The singing screen's time and pitch axes and the pitch curve built from the
// per-block analysis.
#include "singing/pitch_graph.h"

#include <gtest/gtest.h>

#include "music/song_events.h"
#include "singing/block_analysis.h"
#include "singing/take_cells.h"
#include "music/staff_drawing.h"

namespace {

struct PitchGraphTest : ::testing::Test {
  void SetUp() override {
    PixelsPerMs = 0.0714f;
    ScoreStartX = 150;
    ScoreScrollOrigin = 0;
    ScoreViewTime = 0;
    SongStartTime = 0;
    SongTimeMs = 100000;
    SongBlockCounter = -1;
    for (int b = 0; b < kPitchCurveRows; ++b) {
      BlockTimeMs[b] = BlockScoreX[b] = BlockLevel[b] = BlockPitchHit[b] = OnsetTime[b] = OnsetPitchHit[b] = 0;
      BlockStaffPosition[b] = OnsetStaffPosition[b] = 0;
    }
  }
  // Block b at time t, voiced at staff position p (level 5, hit 2) or silent.
  static void Block(int b, int t, float p, int scoreX = 0) {
    BlockTimeMs[b] = t;
    BlockScoreX[b] = scoreX;
    BlockStaffPosition[b] = p;
    BlockLevel[b] = p != 0 ? 5 : 0;
    BlockPitchHit[b] = 2;
    if (b > SongBlockCounter) SongBlockCounter = b;
  }
};

TEST_F(PitchGraphTest, NoteAndCurveShareTheTimeAxis) {
  SongNotes[0].PlayedAt = 1000;
  SongNotes[0].ScoreX = 0;
  EXPECT_NEAR(PlayedNoteX(0), 821.4, 1e-3);
  EXPECT_NEAR(SingingTimeToX(1000, 0), 821.4, 1e-3);
  SongNotes[1].StartMs = 900;
  SongNotes[1].ScoreX = 100;
  SongStartTime = 0;
  EXPECT_NEAR(ComingNoteX(1), 821.4, 1e-3);
  Block(0, 1000, 70);
  const auto marks = BuildPitchGraph();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_FALSE(marks[0].Segment);
  EXPECT_NEAR(marks[0].X, 821.4, 1e-3);
  // Scrolling moves notes and curve alike.
  ScoreScrollOrigin = 500;
  EXPECT_NEAR(PlayedNoteX(0), 500 * 0.0714 + 750, 1e-3);
  EXPECT_NEAR(BuildPitchGraph()[0].X, PlayedNoteX(0), 1e-9);
}

TEST_F(PitchGraphTest, SungPitchLiesOnItsNoteHead) {
  const float p = FrequencyToStaffPosition(110.0);
  EXPECT_NEAR(p, 70.0, 1e-4);
  EXPECT_NEAR(StaffPositionToY(p), 370.0, 1e-4);
  EXPECT_EQ(StaffHeadY(90), 370);  // A2 in the bass staff's lowest space
  // Naturals 10 apart, whole steps 5 per semitone, half steps 10.
  EXPECT_NEAR(FrequencyToStaffPosition(440.0), 210.0, 1e-4);
  EXPECT_NEAR(FrequencyToStaffPosition(261.6255653), 160.0, 1e-4);  // middle C, staff code 180
  EXPECT_NEAR(FrequencyToStaffPosition(233.0818808), 145.0, 1e-4);  // A#3 between A and B
  EXPECT_NEAR(FrequencyToStaffPosition(254.1775), 155.0, 1e-3);     // a quarter tone below C: half way over B..C
  EXPECT_EQ(FrequencyToStaffPosition(54.0), 0.0f);
}

TEST_F(PitchGraphTest, SilenceBreaksTheCurveAndVoicedBlocksJoin) {
  Block(0, 100, 70);
  Block(1, 146, 72);
  Block(2, 192, 0);
  Block(3, 238, 75);
  Block(4, 284, 76);
  const auto marks = BuildPitchGraph();
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_FALSE(marks[0].Segment);
  EXPECT_TRUE(marks[1].Segment);
  EXPECT_DOUBLE_EQ(marks[1].Xq, SingingTimeToX(100, 0));
  EXPECT_DOUBLE_EQ(marks[1].Pq, 70);
  EXPECT_DOUBLE_EQ(marks[1].P, 72);
  EXPECT_FALSE(marks[2].Segment) << "after a silent block the curve starts with a point";
  EXPECT_TRUE(marks[3].Segment);
  EXPECT_EQ(marks[3].LevelBefore, 5);
}

// Every block with a pitch is drawn, however quiet (level 0: a mean sample
// under 1,600); a loud block without a pitch breaks the curve.
TEST_F(PitchGraphTest, AQuietVoicedBlockIsDrawnAndALoudUnvoicedOneIsNot) {
  Block(0, 100, 70);
  Block(1, 146, 72);
  Block(2, 192, 73);
  Block(3, 238, 0);
  Block(4, 284, 76);
  BlockLevel[0] = BlockLevel[1] = BlockLevel[4] = 0;
  BlockLevel[3] = 8;
  OnsetTime[4] = 260;
  OnsetStaffPosition[4] = 77;
  const auto marks = BuildPitchGraph();
  ASSERT_EQ(marks.size(), 5u);
  EXPECT_FALSE(marks[0].Segment);
  EXPECT_TRUE(marks[1].Segment);
  EXPECT_DOUBLE_EQ(marks[1].P, 72);
  EXPECT_EQ(marks[1].Level, 0);
  EXPECT_TRUE(marks[2].Segment);
  EXPECT_FALSE(marks[3].Segment) << "the unvoiced block broke the curve";
  EXPECT_DOUBLE_EQ(marks[3].P, 76);
  EXPECT_DOUBLE_EQ(marks[4].P, 77) << "the quiet onset is drawn too";
}

TEST_F(PitchGraphTest, OnlyBlocksInsideTheViewAreDrawn) {
  Block(0, 100, 70);
  Block(1, 146, 72);
  Block(2, 192, 74);
  ScoreViewTime = 146;
  SongTimeMs = 146;
  const auto marks = BuildPitchGraph();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_FALSE(marks[0].Segment) << "a block outside the view sets no previous point";
  EXPECT_DOUBLE_EQ(marks[0].X, SingingTimeToX(146, 0));
}

TEST_F(PitchGraphTest, OnsetInsideABlockSplitsItAtTheNewNote) {
  Block(0, 100, 70);
  Block(1, 146, 72, 0);
  OnsetTime[1] = 120;
  OnsetStaffPosition[1] = 80;
  OnsetPitchHit[1] = 3;
  Block(2, 192, 81, 40);  // the new note stands behind a bar line
  const auto marks = BuildPitchGraph();
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_TRUE(marks[1].Segment);  // the old note up to the onset
  EXPECT_DOUBLE_EQ(marks[1].X, SingingTimeToX(120, 0));
  EXPECT_TRUE(marks[2].Segment);  // the new note from the onset, at the new note's score place
  EXPECT_DOUBLE_EQ(marks[2].Xq, SingingTimeToX(120, 40));
  EXPECT_DOUBLE_EQ(marks[2].X, SingingTimeToX(146, 40));
  EXPECT_DOUBLE_EQ(marks[2].P, 80);
  EXPECT_EQ(marks[2].Hit, 3);
  EXPECT_DOUBLE_EQ(marks[3].Xq, SingingTimeToX(146, 40)) << "the block after an onset joins at its own place";
}

TEST_F(PitchGraphTest, OnsetInTheCurrentBlockUsesItsOwnScorePlace) {
  // Block 1 is the one being analysed; block 2 still holds an earlier take.
  Block(0, 100, 70);
  Block(1, 146, 72, 10);
  OnsetTime[1] = 120;
  OnsetStaffPosition[1] = 80;
  BlockScoreX[2] = 99999;
  BlockTimeMs[2] = 5000;
  const auto marks = BuildPitchGraph();
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_DOUBLE_EQ(marks[2].Xq, SingingTimeToX(120, 10));
  EXPECT_DOUBLE_EQ(marks[2].X, SingingTimeToX(146, 10));
  // The table's last block has no block after it at all.
  SetUp();
  const int last = kPitchCurveRows - 1;
  Block(last, 100, 70, 20);
  OnsetTime[last] = 90;
  OnsetStaffPosition[last] = 75;
  const auto lastMarks = BuildPitchGraph();
  ASSERT_EQ(lastMarks.size(), 2u);
  EXPECT_DOUBLE_EQ(lastMarks[1].X, SingingTimeToX(100, 20));
}

TEST_F(PitchGraphTest, OnsetInBlockZeroIsAPointAtTheOnsetsHeight) {
  Block(0, 46, 70);
  OnsetTime[0] = 30;
  OnsetStaffPosition[0] = 85;
  OnsetPitchHit[0] = 1;
  const auto marks = BuildPitchGraph();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_FALSE(marks[1].Segment);
  EXPECT_DOUBLE_EQ(marks[1].P, 85);
  EXPECT_EQ(marks[1].Hit, 1);
}

// The curve ends at the x it is given (the cursor, or the staff's end):
// points past it are left out, and the segment that crosses it ends on it at
// the height the line has there.
TEST_F(PitchGraphTest, TheCurveEndsAtItsRightEnd) {
  Block(0, 1000, 70);
  Block(1, 1046, 70);
  Block(2, 1093, 80);
  Block(3, 1139, 80);
  const double x1 = SingingTimeToX(1046, 0), x2 = SingingTimeToX(1093, 0);
  const auto whole = BuildPitchGraph();
  ASSERT_EQ(whole.size(), 4u);
  const double mid = (x1 + x2) / 2;
  const auto cut = BuildPitchGraph(mid);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_TRUE(cut[2].Segment);
  EXPECT_DOUBLE_EQ(cut[2].Xq, x1);
  EXPECT_DOUBLE_EQ(cut[2].X, mid);
  EXPECT_NEAR(cut[2].P, 75, 1e-9) << "half way up from 70 to 80";
  for (const PitchGraphMark& m : cut) {
    EXPECT_LE(m.X, mid);
    EXPECT_LE(m.Segment ? m.Xq : 0, mid);
  }
  EXPECT_EQ(BuildPitchGraph(x1).size(), 2u) << "a segment that only touches the end is kept";
  EXPECT_TRUE(BuildPitchGraph(SingingTimeToX(999, 0)).empty());
}

TEST(SingingScreen, TimeSignaturePictures) {
  struct Case {
    int unit, beats, picture;
  };
  const Case cases[] = {{4, 3, 7},  {4, 5, 19}, {8, 6, 15}, {16, 3, 18}, {1, 4, 18}, {2, 2, 0},
                        {2, 12, 5}, {4, 8, 20}, {4, 7, -1}, {8, 8, -1}, {4, 10, -1}};
  for (const Case& c : cases) EXPECT_EQ(TimeSignaturePicture(c.unit, c.beats), c.picture) << c.beats << "/" << c.unit;
}

TEST(SingingScreen, StyleMarkPictures) {
  EXPECT_EQ(StyleMarkPicture('.', 0), 0);
  EXPECT_EQ(StyleMarkPicture('H', 1), 1);
  EXPECT_EQ(StyleMarkPicture('M', 2), 2);
  EXPECT_EQ(StyleMarkPicture('L', 1), 10);
  EXPECT_EQ(StyleMarkPicture('T', 2), 14);
  EXPECT_EQ(StyleMarkPicture('R', 0), -1);
  EXPECT_EQ(StyleMarkPicture('~', 1), -1);
}

}  // namespace
