/*
 * Checks chords of four voices: how the builders spell them, how voices are switched on, packed,
 * saved and marked as sounding. The functions under test work on two global tables, LiveVoices and
 * PlayedVoices, whose voices are numbered from 1 to 4. What one test leaves there is still there
 * when the next begins, so a test first brings the fields it reads into a known state, by a reset,
 * a builder or plain assignments.
 */
#include "music/voices.h"

#include <gtest/gtest.h>

namespace {

void ExpectPitches(int32_t a, int32_t b, int32_t c, int32_t d) {
  EXPECT_EQ(LiveVoices[1].Pitch, a);
  EXPECT_EQ(LiveVoices[2].Pitch, b);
  EXPECT_EQ(LiveVoices[3].Pitch, c);
  EXPECT_EQ(LiveVoices[4].Pitch, d);
}

}  // namespace

TEST(Voices, ResetVoicesBuildsAnInactiveDominantSeventh) {
  // Spoil the table first, so that the zeros and the X of 332 checked below must come from the
  // reset and not from a table that happened to be fresh.
  for (int k = 1; k <= 4; ++k) {
    LiveVoices[k].Instrument = Solfege;
    LiveVoices[k].Active = 1;
    LiveVoices[k].ToneFrequency = 440.0;
    LiveVoices[k].X = 0;
  }
  ResetVoices(27);
  // Root 27 plus the steps 0, 4, 7 and 10 of a dominant seventh.
  ExpectPitches(27, 31, 34, 37);
  const int32_t codes[] = {180, 200, 220, 235};
  const int32_t ys[] = {450, 470, 490, 500};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(LiveVoices[k].Number, k);
    EXPECT_EQ(LiveVoices[k].StaffCode, codes[k - 1]);
    EXPECT_EQ(LiveVoices[k].Y, ys[k - 1]);
    EXPECT_EQ(LiveVoices[k].Active, 0);
    EXPECT_EQ(LiveVoices[k].ToneFrequency, 0.0);
    EXPECT_EQ(LiveVoices[k].Instrument, Solfege);
    EXPECT_EQ(LiveVoices[k].X, 332);
    EXPECT_EQ(LiveVoices[k].Gain, 100);
    EXPECT_EQ(LiveVoices[k].SourcePosition[1], 1.5f);
    EXPECT_EQ(LiveVoices[k].SourcePosition[2], 1.0f);
  }
}

// Builders without Inv in their name turn the lower three notes and leave the seventh in voice 4:
// root 14, inversion 2 gives 14 + {7, 12, 16} = 21, 26, 30, then 14 + 10 = 24. Those with Inv turn
// all four, lifting the lowest by 12 each time: {3, 6, 9, 12} becomes {6, 9, 12, 15}.
TEST(Voices, BuildersInTheirInversions) {
  struct Case {
    void (*builder)(int32_t, int32_t);
    int32_t root, inversion;
    int32_t pitches[4];
  } cases[] = {
      {SetDominant7Voices, 14, 2, {21, 26, 30, 24}},
      {SetDominant7Voices, 0, 1, {4, 7, 12, 10}},
      {SetMinor7Voices, 0, 2, {7, 12, 15, 10}},
      {SetHalfDim7Voices, 0, 1, {3, 6, 12, 10}},
      {SetAug7Voices, 0, 0, {0, 4, 8, 10}},
      {SetDim7VoicesInv, 3, 1, {6, 9, 12, 15}},
      {SetMinor7VoicesInv, 0, 3, {10, 12, 15, 19}},
      {SetMinorMajor7VoicesInv, 0, 2, {7, 11, 12, 15}},
      {SetDominant7VoicesInv, 0, 1, {4, 7, 10, 12}},
      {SetMajor7VoicesInv, 0, 3, {11, 12, 16, 19}},
      {SetAugMajor7VoicesInv, 0, 0, {0, 4, 8, 11}},
      {SetAug7VoicesInv, 0, 2, {8, 10, 12, 16}},
      {SetHalfDim7VoicesInv, 0, 0, {0, 3, 6, 10}},
      {SetAugOctaveVoicesInv, 0, 1, {4, 8, 12, 12}},
  };
  for (const auto& c : cases) {
    c.builder(c.root, c.inversion);
    ExpectPitches(c.pitches[0], c.pitches[1], c.pitches[2], c.pitches[3]);
  }
}

TEST(Voices, UnknownInversionKeepsPitchesButRunsTheSetUp) {
  SetDominant7Voices(14, 2);
  for (int k = 1; k <= 4; ++k) {
    LiveVoices[k].X = 5;
    LiveVoices[k].Gain = 7;
    LiveVoices[k].Active = 1;
    LiveVoices[k].ToneFrequency = -8.0;
  }
  // There is no inversion 5, so root 40 is not used and the dominant seventh's pitches stay.
  SetMajor7VoicesInv(40, 5);
  ExpectPitches(21, 26, 30, 24);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(LiveVoices[k].X, 332);
    EXPECT_EQ(LiveVoices[k].Gain, 100);
    EXPECT_EQ(LiveVoices[k].Active, 0);
    EXPECT_EQ(LiveVoices[k].ToneFrequency, 0.0);
  }
}

TEST(Voices, SetActiveVoiceCount) {
  ResetVoices(27);
  SetActiveVoiceCount(3);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(LiveVoices[k].Active, k <= 3 ? 1 : 0);
    EXPECT_EQ(PlayedVoices[k].Number, k);
    EXPECT_EQ(PlayedVoices[k].Pitch, LiveVoices[k].Pitch);
    EXPECT_EQ(PlayedVoices[k].Active, LiveVoices[k].Active);
  }
  SetActiveVoiceCount(0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(LiveVoices[k].Active, 0);
}

// Active voices fill the slots from 1 upwards, lowest pitch first: 40, 30, 35, 20 gives voices 4,
// 2, 3, 1. The order of equal pitches is fixed too, and is not that of a stable sort: voices 2 and
// 4 stay 2, 4, but three equal ones come out as 3, 2, 1.
TEST(Voices, PackActiveVoicesOrdersByPitch) {
  struct Case {
    int32_t pitches[4];
    uint8_t active[4];
    int32_t expectedNumbers[4];  // 0: slot stays inactive
  } cases[] = {
      {{40, 30, 35, 20}, {1, 1, 1, 1}, {4, 2, 3, 1}},
      {{30, 30, 30, 30}, {0, 1, 0, 1}, {2, 4, 0, 0}},
      {{30, 30, 30, 10}, {1, 1, 1, 0}, {3, 2, 1, 0}},
      {{31, 27, 34, 0}, {1, 1, 1, 0}, {2, 1, 3, 0}},
      {{50, 10, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}},
      {{50, 10, 20, 5}, {0, 0, 1, 0}, {3, 0, 0, 0}},
      {{20, 50, 10, 30}, {1, 1, 1, 1}, {3, 1, 4, 2}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Must come before the assignments, since it overwrites Pitch and Active; it also sets Number
    // back to k.
    ResetVoices(27);
    for (int k = 1; k <= 4; ++k) {
      LiveVoices[k].Pitch = c.pitches[k - 1];
      LiveVoices[k].Active = c.active[k - 1];
    }
    PackActiveVoices();
    for (int k = 1; k <= 4; ++k) {
      if (c.expectedNumbers[k - 1] == 0) {
        EXPECT_EQ(PlayedVoices[k].Active, 0) << k;
      } else {
        EXPECT_EQ(PlayedVoices[k].Active, 1) << k;
        EXPECT_EQ(PlayedVoices[k].Number, c.expectedNumbers[k - 1]) << "slot " << k;
      }
    }
  }
}

TEST(Voices, SaveAreasKeepAllEightRecords) {
  SetMajor7VoicesInv(27, 0);
  SetActiveVoiceCount(4);
  SaveVoicesA();
  SetMinor7VoicesInv(10, 2);
  SetActiveVoiceCount(2);
  // Now the minor seventh (17, 20, 22, 25, two active) is in B and the major seventh (27, 31, 34,
  // 38, four active) is back.
  SaveVoicesBRestoreA();
  EXPECT_EQ(LiveVoices[2].Pitch, 31);
  EXPECT_EQ(PlayedVoices[4].Active, 1);
  RestoreVoicesB();
  EXPECT_EQ(LiveVoices[1].Pitch, 17);
  EXPECT_EQ(PlayedVoices[4].Active, 0);
  SaveVoicesC();
  ResetVoices(3);
  RestoreVoicesC();
  EXPECT_EQ(LiveVoices[1].Pitch, 17);
}

TEST(Voices, SoundingMarksAndWobble) {
  ClearVoicesSounding();
  MarkVoiceSounding(2);
  // 0 and 5 lie outside the voice numbers and must leave the four marks alone.
  MarkVoiceSounding(0);
  MarkVoiceSounding(5);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(LiveVoices[k].Sounding, k == 2 ? 1 : 0);
  MarkAllVoicesSounding();
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(LiveVoices[k].Sounding, 1);
  ClearVoicesSounding();
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(LiveVoices[k].Sounding, 0);

  int32_t counter = 9;
  StepWobble(counter);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(WobbleOffsetX, 1);
  EXPECT_EQ(WobbleOffsetY, 0);
  counter = 6;
  StepWobble(counter);
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(WobbleOffsetX, -1);
  EXPECT_EQ(WobbleOffsetY, -1);
  // A count past the wobble's own range still goes up by one, but the offsets keep their last
  // values.
  counter = 42;
  StepWobble(counter);
  EXPECT_EQ(WobbleOffsetX, -1);  // unchanged
  EXPECT_EQ(counter, 43);
}
