// The points panel's flash and the played-voice count.
#include "music/points_panel.h"

#include <gtest/gtest.h>

#include "music/chord_player.h"
#include "music/voices.h"

namespace {

// Each draw uses the phase first and advances it afterwards, so red is seen for exactly one draw:
// draw 0 is red, 1 to 25 green, 26 to 50 blue, and from 51 the phase is 0.
TEST(PointsPanel, FlashShowsRedOnceThenGreenAndBlueForTwentyFiveDraws) {
  TriggerPointsHighlight(1);
  std::vector<int> phases;  // the phase each draw fills with
  for (int draw = 0; draw < 60; ++draw) {
    phases.push_back(PointsHighlightPhase);
    AdvancePointsHighlight();
  }
  EXPECT_EQ(phases[0], 1);
  for (int d = 1; d <= 25; ++d) EXPECT_EQ(phases[d], 2) << d;
  for (int d = 26; d <= 50; ++d) EXPECT_EQ(phases[d], 3) << d;
  for (int d = 51; d < 60; ++d) EXPECT_EQ(phases[d], 0) << d;
  EXPECT_EQ(PointsHighlightTicks, 25);
  // A trigger during a flash starts again at red.
  TriggerPointsHighlight(1);
  for (int d = 0; d < 10; ++d) AdvancePointsHighlight();
  TriggerPointsHighlight(1);
  EXPECT_EQ(PointsHighlightPhase, 1);
  AdvancePointsHighlight();
  EXPECT_EQ(PointsHighlightPhase, 2);
  // The advance out of red already takes one from the fresh 25. A count left over from the ten
  // earlier advances would be lower.
  EXPECT_EQ(PointsHighlightTicks, 24);
}

// The result is a voice number, not a tally: voice 3 alone gives 3.
TEST(PointsPanel, PlayedVoiceCountIsTheHighestActiveVoice) {
  struct Case {
    uint8_t active[4];
    int count;
  };
  const Case cases[] = {{{0, 0, 0, 0}, 0}, {{1, 0, 0, 0}, 1}, {{1, 1, 1, 0}, 3},
                        {{0, 0, 1, 0}, 3}, {{1, 0, 0, 1}, 4}, {{1, 1, 1, 1}, 4}};
  for (const Case& c : cases) {
    for (int n = 1; n <= 4; ++n) PlayedVoices[n].Active = c.active[n - 1];
    // An impossible value shows that the count is written even when no voice is active.
    PlayedVoiceCount = -7;
    UpdatePlayedVoiceCount();
    EXPECT_EQ(PlayedVoiceCount, c.count);
  }
}

}  // namespace
