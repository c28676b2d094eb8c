/*
 * Checks the conversions between semitone numbers, staff codes, note letters, accidental marks and
 * frequencies. Semitone 0 is an A at 55 Hz. Staff codes rise by 10 a letter and 70 an octave, with
 * 5 added for a black key, so semitone 27 is code 180, a C, and 28 is 185.
 */
#include "music/pitch.h"

#include <gtest/gtest.h>

#include <cmath>

// Codes follow the letters from 0 to 110. Outside that range they go by 5 a semitone: 111 gives
// 111 * 5 = 555, not the 670 of the next C.
TEST(Pitch, SemitoneToStaffCodeLandmarks) {
  struct Case {
    int32_t pitch, code;
  } cases[] = {{0, 20},   {3, 40},   {27, 180}, {36, 230}, {51, 320}, {110, 660},
               {111, 555}, {-1, 10}, {-3, 0},   {28, 185}, {1, 25},   {8, 70}};
  for (const auto& c : cases) EXPECT_EQ(SemitoneToStaffCode(c.pitch), c.code) << c.pitch;
}

TEST(Pitch, StaffCodeToSemitoneInvertsOnTheTable) {
  for (int32_t p = 0; p <= 110; ++p) EXPECT_EQ(StaffCodeToSemitone(SemitoneToStaffCode(p)), p) << p;
  // Code 183 falls back to 180, while 35 and 65 lie where no black key exists and go up to C and
  // F. Below 0 there is no round trip: -1 gives code 10, but 10 gives -2.
  struct Case {
    int32_t code, pitch;
  } cases[] = {{10, -2}, {-30, -6}, {183, 27}, {35, 3}, {65, 8}, {180, 27}, {230, 36}};
  for (const auto& c : cases) EXPECT_EQ(StaffCodeToSemitone(c.code), c.pitch) << c.code;
}

// Key 0 has no accidentals of its own and spells with sharps.
TEST(Pitch, SpellBlackKeyBySharpOrFlatKey) {
  const int32_t sharpKeys[] = {0, 1, 3, 6, 8, 10, 12, 14};
  const int32_t flatKeys[] = {2, 4, 5, 7, 9, 11, 13};
  char mark = '?';
  for (int32_t key : sharpKeys) {
    EXPECT_EQ(SpellBlackKey(185, key, mark), 180) << key;
    EXPECT_EQ(mark, '^');
  }
  for (int32_t key : flatKeys) {
    EXPECT_EQ(SpellBlackKey(185, key, mark), 190) << key;
    EXPECT_EQ(mark, '_');
  }
  EXPECT_EQ(SpellBlackKey(180, 2, mark), 180);
  EXPECT_EQ(mark, ' ');
  EXPECT_EQ(SpellBlackKey(-5, 0, mark), -5);  // negative codes are left alone
  EXPECT_EQ(mark, ' ');
  for (int32_t key = 0; key < kKeyCount; ++key) {
    EXPECT_EQ(SpellBlackKeyFlat(185, key, mark), 190);
    EXPECT_EQ(mark, '_');
  }
}

TEST(Pitch, StaffCodeLetter) {
  struct Case {
    int32_t code;
    char letter;
  } cases[] = {{20, 'A'}, {30, 'B'}, {40, 'C'}, {180, 'C'}, {185, 'C'}, {25, 'A'}, {80, 'G'}, {90, 'A'}, {230, 'A'}};
  for (const auto& c : cases) EXPECT_EQ(StaffCodeLetter(c.code), c.letter) << c.code;
}

TEST(Pitch, KeySignaturesOfAllFifteenKeys) {
  // Letters A..G; the number of sharps or flats follows the circle of fifths.
  struct Case {
    int32_t key;
    int32_t acc[7];
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0}},          {1, {0, 0, 1, 0, 0, 1, 0}},        {2, {-1, -1, 0, -1, -1, 0, -1}},
      {3, {0, 0, 1, 1, 0, 1, 1}},          {4, {-1, -1, 0, 0, -1, 0, 0}},     {5, {0, -1, 0, 0, 0, 0, 0}},
      {6, {0, 0, 0, 0, 0, 1, 0}},          {7, {-1, -1, -1, -1, -1, 0, -1}},  {8, {0, 0, 1, 0, 0, 1, 1}},
      {9, {-1, -1, 0, -1, -1, 0, 0}},      {10, {1, 0, 1, 1, 0, 1, 1}},       {11, {0, -1, 0, 0, -1, 0, 0}},
      {12, {1, 1, 1, 1, 1, 1, 1}},         {13, {-1, -1, -1, -1, -1, -1, -1}}, {14, {1, 0, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SetKeyAccidentals(c.key);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(KeyAccidentals[i], c.acc[i]) << "key " << c.key << " letter " << i;
  }
  // KeyAccidentals is shared, so it goes back to the key without accidentals.
  SetKeyAccidentals(0);
}

TEST(Pitch, FrequencyTable) {
  EXPECT_EQ(FrequencyTable[36], 440.0);
  EXPECT_EQ(FrequencyTable[27], 261.626);
  EXPECT_EQ(FrequencyTable[1], 58.2705);
  EXPECT_EQ(FrequencyTable[20], 174.614);
  EXPECT_EQ(FrequencyTable[75], 0.0);
  EXPECT_EQ(FrequencyTable[74], 3951.1);
  for (int k = 0; k < 75; ++k) {
    // Index 36 is three octaves up: 55 * 2^3 = 440.
    const double exact = 55.0 * std::pow(2.0, k / 12.0);
    if (k <= 63)
      EXPECT_NEAR(FrequencyTable[k] / exact, 1.0, 6e-6) << k;  // six significant digits
    else
      EXPECT_NEAR(FrequencyTable[k], exact, 0.05) << k;  // one decimal place
  }
}
