/*
 * Checks how live voices become sound calls, using a recording layer in place of a real device.
 * PlayVoice only prepares a voice: it picks a sample slot or a synthesized tone, places it and
 * marks it Started. RecordPlayingSlots then starts the prepared voices, and the chord player's
 * ticks drive both steps for whole figures. Voices, slots and playback state are globals, so the
 * fixture resets them before each test.
 */
#include "music/playback.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "music/chord_player.h"
#include "music/pitch.h"
#include "recording_layer.h"
#include "core/stop.h"

namespace {

// Installs the recording layer for one test, with all four voices set to Flute.
class VoicePlayback : public testing::Test {
 protected:
  RecordingVoiceLayer layer;
  VoiceSoundLayer* previous = nullptr;

  void SetUp() override {
    // The layer goes in before StopAllVoices, so that calls made while stopping reach the recorder
    // and not another layer; Reset then drops them and each test counts from zero.
    previous = SetVoiceSoundLayer(&layer);
    StopAllVoices();
    layer.Reset();
    ResetVoices(27);
    for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
  }
  // The recorder is a member of the fixture, so the global pointer must let go of it before the
  // fixture is destroyed.
  void TearDown() override { SetVoiceSoundLayer(previous); }

  SoundCall LastBind() const {
    const auto binds = layer.Calls("bind");
    // Calling back() on an empty list is undefined, so a default call stands for no bind.
    return binds.empty() ? SoundCall{} : binds.back();
  }
};

}  // namespace

// Each instrument has its own offset into the bank: flute is pitch - 2, sinus pitch + 108 and
// solfege pitch + 59. The flat solfege samples count black keys only, five an octave, so 4 gives
// 258 and 28, two octaves up, gives 258 + 10 = 268.
TEST_F(VoicePlayback, SampleSlotsOfTheInstruments) {
  EXPECT_EQ(FluteSampleSlot(27), 25);
  EXPECT_EQ(SinusSampleSlot(27), 135);
  EXPECT_EQ(SolfegeSampleSlot(false, 27), 86);
  EXPECT_EQ(SolfegeSampleSlot(false, 28), 87);
  EXPECT_EQ(SolfegeSampleSlot(true, 28), 268);
  EXPECT_EQ(SolfegeSampleSlot(true, 4), 258);
  EXPECT_EQ(SolfegeSampleSlot(true, 49), 277);
  EXPECT_EQ(SolfegeSampleSlot(true, 27), 86);  // a white key is never a flat sample
  EXPECT_EQ(FluteSampleSlot(3), 1);
  EXPECT_EQ(FluteSampleSlot(51), 49);
  EXPECT_EQ(SinusSampleSlot(3), 111);
  EXPECT_EQ(SinusSampleSlot(51), 159);
  EXPECT_EQ(SolfegeSampleSlot(false, 3), 62);
  EXPECT_EQ(SolfegeSampleSlot(false, 51), 110);
}

// StaffCode chooses the sample, not Pitch: a flute with pitch 27 but code 185 gets slot 26, that
// of pitch 28. For solfege, DrawnStaffCode settles the spelling of a black key: 185 drawn at 190
// is a flat, at 180 a sharp.
TEST_F(VoicePlayback, PlayVoiceBindsTheSampleOfTheSoundingStaffCode) {
  struct Case {
    int32_t instrument, pitch, staffCode, drawnStaffCode;
    int32_t slot;
  } cases[] = {
      {Flute, 27, 180, 180, 25},   {Sinus, 27, 180, 180, 135},   {Solfege, 27, 180, 180, 86},
      {Solfege, 28, 185, 180, 87}, {Solfege, 28, 185, 190, 268}, {Flute, 27, 185, 180, 26},  // code decides
      {NoInstrument, 27, 180, 180, 279},
  };
  for (const auto& c : cases) {
    VoiceRecord& v = LiveVoices[2];
    v.Instrument = c.instrument;
    v.Pitch = c.pitch;
    v.StaffCode = c.staffCode;
    v.DrawnStaffCode = c.drawnStaffCode;
    PlayVoice(2, 1);
    EXPECT_EQ(VoiceSampleSlot[2], c.slot);
    const SoundCall bind = LastBind();
    EXPECT_EQ(bind.voice, 2);
    EXPECT_EQ(bind.buffer, RecordingVoiceLayer::kSampleBase + c.slot);
    EXPECT_EQ(LiveVoices[2].Started, 1);
  }
  EXPECT_TRUE(layer.Calls("play").empty());  // preparing never starts the source
}

// X is centred on 332 and reaches full pan 96 away: 300 gives -32 * 100 / 96 = -33, the fraction
// dropped. Depth is half of one more than the number of voices together, so 4 gives 2.5 and 1
// gives 1.0.
TEST_F(VoicePlayback, PlacementFromXAndDepthFromTogether) {
  struct Case {
    int32_t x, pan;
  } cases[] = {{428, 100}, {236, -100}, {300, -33}, {332, 0}, {364, 33}};
  for (const auto& c : cases) {
    LiveVoices[1].X = c.x;
    PlayVoice(1, 1);
    EXPECT_EQ(LastBind().x, c.pan) << c.x;
    EXPECT_FLOAT_EQ(LiveVoices[1].SourcePosition[0], c.pan / 100.0f);
    EXPECT_FLOAT_EQ(LiveVoices[1].SourcePosition[1], 1.5f);  // y kept from the builder
  }
  PlayVoice(1, 4);
  EXPECT_FLOAT_EQ(LiveVoices[1].SourcePosition[2], 2.5f);
  PlayVoice(1, 1);
  EXPECT_FLOAT_EQ(LiveVoices[1].SourcePosition[2], 1.0f);
  LiveVoices[1].Gain = 50;
  PlayVoice(1, 1);
  EXPECT_EQ(LastBind().gain, 50);
}

TEST_F(VoicePlayback, PianoVoiceIsMarkedStartedButBindsNothing) {
  LiveVoices[3].Instrument = Piano;
  PlayVoice(3, 1);
  EXPECT_EQ(LiveVoices[3].Started, 1);
  EXPECT_TRUE(layer.Calls("bind").empty());
  LiveVoices[3].ToneFrequency = 440.0;
  PlayVoice(3, 1);
  EXPECT_TRUE(layer.Calls("tone").empty());

  // Started but with nothing bound, it is not started on its source, which
  // would replay whatever the source held before.
  LiveVoices[3].Instrument = Flute;
  // A zero frequency brings the flute back to its sample. The flute bind leaves a slot behind,
  // which the violin's PlayVoice must not let through to RecordPlayingSlots.
  LiveVoices[3].ToneFrequency = 0.0;
  PlayVoice(3, 1);
  LiveVoices[3].Instrument = Violin;
  PlayVoice(3, 1);
  SetActiveVoiceCount(4);
  RecordPlayingSlots(4);
  EXPECT_TRUE(layer.Calls("play").empty());
  EXPECT_EQ(VoicePlayingSlot[3], 0);
}

// A synthesized voice reports slot 375 plus its number, so voice 1 has 376 and voice 3 has 378.
TEST_F(VoicePlayback, SynthesizedVoices) {
  LiveVoices[1].Instrument = Sinus;
  LiveVoices[1].ToneFrequency = 440.0;
  LiveVoices[1].ToneMs = 500;
  PlayVoice(1, 1);
  ASSERT_EQ(layer.Calls("tone").size(), 1u);
  EXPECT_EQ(layer.Calls("tone")[0].frequency, 440.0);
  EXPECT_EQ(layer.Calls("tone")[0].ms, 500);
  EXPECT_EQ(LastBind().buffer, RecordingVoiceLayer::kToneBase + 1);
  EXPECT_EQ(VoiceSampleSlot[1], 376);

  SetVoiceTwoToneA(2, 200.0, 300.0, 100, 150, 20);
  // The negative values are markers, not frequencies: -8 and -9 make PlayVoice ask the layer for a
  // two-tone figure.
  EXPECT_EQ(LiveVoices[2].ToneFrequency, -8.0);
  SetVoiceTwoToneB(3, 400.0, 500.0, 10, 20, 0);
  EXPECT_EQ(LiveVoices[3].ToneFrequency, -9.0);
  PlayVoice(2, 2);
  PlayVoice(3, 2);
  const auto twoTones = layer.Calls("twotone");
  ASSERT_EQ(twoTones.size(), 2u);
  EXPECT_EQ(twoTones[0].frequency, 200.0);
  EXPECT_EQ(twoTones[0].gap, 20);
  EXPECT_EQ(twoTones[1].frequency2, 500.0);
  EXPECT_EQ(VoiceSampleSlot[3], 378);

  LiveVoices[4].Instrument = NoInstrument;
  LiveVoices[4].ToneFrequency = 300.0;
  PlayVoice(4, 1);
  EXPECT_EQ(VoiceSampleSlot[4], 279);
  // NoInstrument wins over a set frequency, so the only tone call is still that of voice 1.
  EXPECT_EQ(layer.Calls("tone").size(), 1u);
}

// Voice 2 is within the count but was never prepared, so it is skipped and its playing slot stays
// 0. Counts outside 1 to 4, here 0 and 5, start nothing.
TEST_F(VoicePlayback, RecordPlayingSlotsStartsOnlyPreparedVoices) {
  SetActiveVoiceCount(3);
  PlayVoice(1, 3);
  PlayVoice(3, 3);
  RecordPlayingSlots(3);
  const auto plays = layer.Calls("play");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].voice, 1);
  EXPECT_EQ(plays[1].voice, 3);
  EXPECT_EQ(VoicePlayingSlot[1], 25);
  EXPECT_EQ(VoicePlayingSlot[2], 0);
  RecordPlayingSlots(0);
  RecordPlayingSlots(5);
  EXPECT_EQ(layer.Calls("play").size(), 2u);
}

TEST_F(VoicePlayback, StopAllVoicesLeavesEverythingIdle) {
  SetActiveVoiceCount(4);
  MarkAllVoicesSounding();
  StartChordPlayback(11, 0);
  ChordPlaybackTick();
  ASSERT_EQ(layer.Calls("play").size(), 4u);
  WobbleCounter = 5;
  StopAllVoices();
  EXPECT_EQ(ChordPlaybackState, 0);
  EXPECT_EQ(ChordPlaybackCountdown, 0);
  EXPECT_EQ(WobbleCounter, 0);
  for (int v = 1; v <= 4; ++v) {
    EXPECT_EQ(LiveVoices[v].Started, 0);
    EXPECT_EQ(LiveVoices[v].Sounding, 0);
    EXPECT_EQ(VoicePlayingSlot[v], 0);
  }
  // A stop of -1 marks a span that is still sounding.
  for (const auto& span : layer.Spans()) EXPECT_NE(span.stop, -1) << span.voice;
}

TEST_F(VoicePlayback, SineToneAndSineTriadFigures) {
  LiveVoices[1].Instrument = Sinus;
  PlaySineTone(2000, 330.0);
  EXPECT_EQ(ChordPlaybackState, 7);
  EXPECT_EQ(ChordPlaybackSingleWait, 43);
  layer.tick = 1;
  ChordPlaybackTick();
  ASSERT_EQ(layer.Calls("tone").size(), 1u);
  EXPECT_EQ(layer.Calls("tone")[0].frequency, 330.0);
  EXPECT_EQ(layer.Calls("tone")[0].ms, 2000);
  // Started at tick 1 with a wait of 43, the tone stops at tick 44. Running on to 60 shows that it
  // does not start again.
  for (layer.tick = 2; layer.tick <= 60; ++layer.tick) ChordPlaybackTick();
  const auto spans = layer.Spans();
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0], (SoundingSpan{1, 1, 44}));

  layer.Reset();
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Sinus;
  // The triad brings its own three voices, whatever the active count was before.
  SetActiveVoiceCount(0);
  PlaySineTriad(4000, 110.0, 137.5, 165.0);
  layer.tick = 100;
  ChordPlaybackTick();
  const auto tones = layer.Calls("tone");
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].frequency, 110.0);
  EXPECT_EQ(tones[1].frequency, 137.5);
  EXPECT_EQ(tones[2].frequency, 165.0);
  for (const auto& bind : layer.Calls("bind")) {
    EXPECT_EQ(bind.gain, 50);
    EXPECT_EQ(bind.row, 3);
  }
  EXPECT_EQ(layer.Calls("play").size(), 3u);
}

// The lowest and highest sample pitches are 3 and 51, so 2 and 52 must stop the program.
// EXPECT_EXIT runs each call in a child process, which leaves the test itself running.
TEST(VoicePlaybackDeathTest, SamplePitchOutsideTheBankStops) {
  struct Case {
    int32_t (*slot)(int32_t);
    int32_t pitch, stop;
  } cases[] = {{FluteSampleSlot, 2, 18001}, {FluteSampleSlot, 52, 18001}, {SinusSampleSlot, 60, 18002}};
  for (const auto& c : cases) EXPECT_EXIT(c.slot(c.pitch), testing::ExitedWithCode(StopExitCode(c.stop)), "");
  EXPECT_EXIT(SolfegeSampleSlot(true, 0), testing::ExitedWithCode(StopExitCode(18003)), "");
}
