/*
 * Steps the chord player through its figures tick by tick and compares which voice sounded from
 * when to when. A recording layer stands in for the sound output and supplies the clock, so a test
 * sets layer.tick, calls ChordPlaybackTick and afterwards reads the spans. A figure is started in
 * tick s and first acts in the tick after it. The player's state, countdown and voices are
 * globals, which is why the fixture resets the voices before a test.
 */
#include "music/chord_player.h"

#include <gtest/gtest.h>

#include "music/playback.h"
#include "music/pitch.h"
#include "recording_layer.h"
#include "core/stop.h"

namespace {

class ChordPlayer : public testing::Test {
 protected:
  RecordingVoiceLayer layer;
  VoiceSoundLayer* previous = nullptr;
  static constexpr int32_t s = 10;  // the tick in which a figure is started

  void SetUp() override {
    previous = SetVoiceSoundLayer(&layer);
    StopAllVoices();
    MarkSoundingVoices = true;
    ResetVoices(27);
    for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
    layer.Reset();
    layer.tick = s;
  }
  void TearDown() override { SetVoiceSoundLayer(previous); }

  // Call this after changing the live voices: packing hands them to the played voices, which the
  // figures step through. The played count is set separately and has to match.
  void Activate(int n) {
    SetActiveVoiceCount(n);
    PackActiveVoices();
    PlayedVoiceCount = n;
  }

  // Ticks s + 1 .. s + count, calling observe after each.
  template <typename F>
  void RunTicks(int32_t count, F observe) {
    // Counting starts from s on every call, so a second call would repeat ticks already run. A
    // test that goes on after a first run sets layer.tick itself.
    for (int32_t i = 1; i <= count; ++i) {
      layer.tick = s + i;
      ChordPlaybackTick();
      observe(layer.tick);
    }
  }
  void RunTicks(int32_t count) {
    RunTicks(count, [](int32_t) {});
  }
};

}  // namespace

// State 11 sounds the active voices together: on at s + 1, off 80 ticks later at s + 81. The row
// bound for each voice is 3, the number of voices sharing the sound.
TEST_F(ChordPlayer, TogetherSoundsAtTheNextTickAndStopsEightyTicksLater) {
  Activate(3);
  StartChordPlayback(11, 0);
  bool markedWhileSounding = true;
  RunTicks(200, [&](int32_t t) {
    if (t > s && t < s + 81)
      for (int v = 1; v <= 3; ++v) markedWhileSounding = markedWhileSounding && LiveVoices[v].Sounding == 1;
  });
  EXPECT_TRUE(markedWhileSounding);
  const std::vector<SoundingSpan> expected = {{1, s + 1, s + 81}, {2, s + 1, s + 81}, {3, s + 1, s + 81}};
  EXPECT_EQ(layer.Spans(), expected);
  for (const auto& bind : layer.Calls("bind")) EXPECT_EQ(bind.row, 3);  // three voices together
  EXPECT_EQ(ChordPlaybackState, 0);
  EXPECT_EQ(LiveVoices[1].Sounding, 0);
}

// State 12 plays one voice after another. The next voice starts in the tick in which the one
// before it stops, and the bound row is 1 because the voices never overlap.
TEST_F(ChordPlayer, ArpeggioStepsFortyTicksApart) {
  Activate(3);
  StartChordPlayback(12, 0);
  RunTicks(200);
  const std::vector<SoundingSpan> expected = {{1, s + 1, s + 41}, {2, s + 41, s + 81}, {3, s + 81, s + 121}};
  EXPECT_EQ(layer.Spans(), expected);
  EXPECT_EQ(ChordPlaybackState, 0);
  for (const auto& bind : layer.Calls("bind")) EXPECT_EQ(bind.row, 1);
}

TEST_F(ChordPlayer, ArpeggioOfFourVoicesInPitchOrder) {
  // Live voices out of pitch order: the played voices give the order.
  LiveVoices[1].Pitch = 34;
  LiveVoices[2].Pitch = 27;
  LiveVoices[3].Pitch = 39;
  LiveVoices[4].Pitch = 31;
  // The staff code is derived again so that it agrees with the new pitch before the voices are
  // packed.
  for (int k = 1; k <= 4; ++k) LiveVoices[k].StaffCode = SemitoneToStaffCode(LiveVoices[k].Pitch);
  Activate(4);
  StartChordPlayback(14, 0);
  RunTicks(300);
  // Pitches 27, 31, 34 and 39 belong to live voices 2, 4, 1 and 3, which is the order heard. State
  // 14 begins 20 ticks later than state 12.
  const std::vector<SoundingSpan> expected = {
      {2, s + 21, s + 61}, {4, s + 61, s + 101}, {1, s + 101, s + 141}, {3, s + 141, s + 181}};
  EXPECT_EQ(layer.Spans(), expected);
}

TEST_F(ChordPlayer, DelayedFiguresAndSingleVoices) {
  // States 6, 8, 9 and 10 sound voices 1 to 4 alone at once. States 2, 3 and 5 sound voices 1, 2
  // and 4 after 20 more ticks, and state 13 is the delayed form of all voices together.
  struct Case {
    int32_t state;
    std::vector<SoundingSpan> spans;
  } cases[] = {
      {3, {{2, s + 21, s + 61}}},  {2, {{1, s + 21, s + 61}}},  {6, {{1, s + 1, s + 41}}},
      {8, {{2, s + 1, s + 41}}},   {9, {{3, s + 1, s + 41}}},   {10, {{4, s + 1, s + 41}}},
      {5, {{4, s + 21, s + 61}}},
      {13, {{1, s + 21, s + 101}, {2, s + 21, s + 101}, {3, s + 21, s + 101}, {4, s + 21, s + 101}}},
  };
  for (const auto& c : cases) {
    SetUp();
    Activate(4);
    StartChordPlayback(c.state, 0);
    RunTicks(200);
    EXPECT_EQ(layer.Spans(), c.spans) << "state " << c.state;
    EXPECT_EQ(ChordPlaybackState, 0);
    TearDown();
  }
}

// State 19 takes over at s + 6 and waits its 7 ticks in state 1, so the voices end at s + 6 + 7 =
// s + 13 and not at s + 81.
TEST_F(ChordPlayer, StopAfterAChosenWait) {
  Activate(2);
  StartChordPlayback(11, 0);
  RunTicks(5);
  StartChordPlayback(19, 7);  // replaces the figure at the next tick, voices still sounding
  layer.tick = s + 6;
  ChordPlaybackTick();
  EXPECT_EQ(ChordPlaybackState, 1);
  for (int32_t t = s + 7; t <= s + 20; ++t) {
    layer.tick = t;
    ChordPlaybackTick();
  }
  const std::vector<SoundingSpan> expected = {{1, s + 1, s + 13}, {2, s + 1, s + 13}};
  EXPECT_EQ(layer.Spans(), expected);
}

// The first time is a wait and the second a duration: on at s + 1 + 20 = s + 21, off 43 ticks
// later at s + 64.
TEST_F(ChordPlayer, TimedChordSequence) {
  Activate(1);
  StartChordSequence(29, 20, 43, 0, 0, 0, 0, 0, 0, 0, 1);
  RunTicks(100);
  const std::vector<SoundingSpan> expected = {{1, s + 21, s + 64}};
  EXPECT_EQ(layer.Spans(), expected);

  SetUp();
  Activate(1);
  // With 0 as the last argument the wait still runs, but nothing sounds and the player is idle as
  // soon as the wait is over.
  StartChordSequence(29, 20, 43, 0, 0, 0, 0, 0, 0, 0, 0);
  int32_t idleAt = -1;
  RunTicks(100, [&](int32_t t) {
    if (idleAt < 0 && ChordPlaybackState == 0) idleAt = t;
  });
  EXPECT_TRUE(layer.Spans().empty());
  EXPECT_EQ(idleAt, s + 21);
}

TEST_F(ChordPlayer, TimedVoiceSequence) {
  Activate(2);
  // With s = 10, voice 1 sounds from 14 to 19 and voice 2 from 23 to 29, and after the closing
  // wait of 2 the player is idle at 31. The five times differ so that a swapped pair would show.
  const int32_t T0 = 3, T1 = 5, T2 = 4, T3 = 6, T4 = 2;
  StartChordSequence(20, T0, T1, T2, T3, T4, 1, 1, 1, 1, 2);
  int32_t idleAt = -1;
  RunTicks(100, [&](int32_t t) {
    if (idleAt < 0 && ChordPlaybackState == 0) idleAt = t;
  });
  const int32_t start1 = s + 1 + T0, start2 = start1 + T1 + T2;
  const std::vector<SoundingSpan> expected = {{1, start1, start1 + T1}, {2, start2, start2 + T3}};
  EXPECT_EQ(layer.Spans(), expected);
  EXPECT_EQ(idleAt, start2 + T3 + T4);
}

TEST_F(ChordPlayer, InactiveSlotGivesSilenceAndMarksCanBeSwitchedOff) {
  Activate(3);
  // The arpeggio keeps the silent slot's 40 ticks, so voice 3 still enters at s + 81.
  PlayedVoices[2].Active = 0;
  MarkSoundingVoices = false;
  StartChordPlayback(12, 0);
  bool anyMarked = false;
  RunTicks(200, [&](int32_t) {
    for (int v = 1; v <= 4; ++v) anyMarked = anyMarked || LiveVoices[v].Sounding != 0;
  });
  EXPECT_FALSE(anyMarked);
  const std::vector<SoundingSpan> expected = {{1, s + 1, s + 41}, {3, s + 81, s + 121}};
  EXPECT_EQ(layer.Spans(), expected);
}

TEST_F(ChordPlayer, StateSeventeenGoesIdleKeepingItsCountdown) {
  Activate(4);
  PlayedVoiceCount = 3;  // stale: the arpeggio runs to voice 4 and stops without state 18
  StartChordPlayback(17, 0);
  RunTicks(3);
  EXPECT_EQ(ChordPlaybackState, 0);
  // Idle is judged by the state alone; a countdown left above 0 does not mean that a figure is
  // running.
  EXPECT_EQ(ChordPlaybackCountdown, 40);
}

TEST_F(ChordPlayer, PointsHighlightTrigger) {
  // A leftover count shows that the trigger restarts the ticks as well as setting the phase.
  PointsHighlightTicks = 17;
  TriggerPointsHighlight(1);
  EXPECT_EQ(PointsHighlightPhase, 1);
  EXPECT_EQ(PointsHighlightTicks, 0);
}

TEST_F(ChordPlayer, StateThirtyOneAndUnknownStatesStop) {
  StartChordPlayback(31, 0);
  EXPECT_EXIT(ChordPlaybackTick(), testing::ExitedWithCode(StopExitCode(kStopChordState31)), "");
  StartChordPlayback(32, 0);
  EXPECT_EXIT(ChordPlaybackTick(), testing::ExitedWithCode(StopExitCode(kStopUnknownChordState)), "");
  // The ticks above ran in child processes, so this process still holds state 32. Starting state 0
  // keeps it from a later test.
  StartChordPlayback(0, 0);
}
