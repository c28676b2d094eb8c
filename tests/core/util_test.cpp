/*
 * Checks the random generator and the small byte, text and rounding helpers against fixed expected
 * values. The generator's state outlives each call and is shared by the tests, so every Random
 * test seeds it before drawing.
 */
#include "core/util.h"

#include <gtest/gtest.h>

#include <set>

TEST(Random, Mt19937MatchesReferenceOutputsForSeed5489) {
  SeedRandom(5489u);
  const uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u,
                               4161255391u, 3922919429u, 949333985u, 2715962298u, 1323567403u};
  for (uint32_t e : expected) EXPECT_EQ(RandomNext(), e);
}

TEST(Random, TenThousandthOutputMatchesReference) {
  SeedRandom(5489u);
  uint32_t v = 0;
  for (int i = 0; i < 10000; ++i) v = RandomNext();
  EXPECT_EQ(v, 4123659995u);
}

TEST(Random, RandomBelowIsTheHighHalfOfTheProduct) {
  SeedRandom(5489u);
  const uint64_t first = 3499211612u;
  // 3499211612 * 5 = 17496058060, just over 4 * 2^32, so the high half is 4.
  EXPECT_EQ(RandomBelow(5), static_cast<int32_t>((first * 5) >> 32));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(RandomBelow(1), 0);
  EXPECT_EQ(RandomBelow(0), 0);
  std::set<int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    int32_t r = RandomBelow(5);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 5);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(Random, DifferentSeedsGiveDifferentSequences) {
  SeedRandom(1000u);
  const uint32_t a = RandomNext();
  SeedRandom(1001u);
  EXPECT_NE(RandomNext(), a);
}

TEST(SmallRoutines, SwapBytes32ReversesTheBytes) {
  EXPECT_EQ(SwapBytes32(0x44332211u), 0x11223344u);
  EXPECT_EQ(SwapBytes32(SwapBytes32(0xdeadbeefu)), 0xdeadbeefu);
}

TEST(SmallRoutines, ParseDecimalText) {
  // A stray character adds nothing before the point, but after it uses up a decimal place: "1.x5"
  // reads as 1 + 5/100, and "1.2.3" as 1 + 2/10 + 3/1000.
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"1.5", 1.5}, {"12", 12},    {"0.25", 0.25}, {"a1b", 1},  {"1.x5", 1.05},
               {"", 0},      {"2.", 2},     {".5", 0.5},    {"1.2.3", 1.203}, {"1.00000000000005", 1.0}};
  for (const auto& c : cases) EXPECT_NEAR(ParseDecimalText(c.text), c.value, 1e-9) << c.text;
}

TEST(SmallRoutines, CopyBytesHandlesOverlapAndNonPositiveCounts) {
  char buf[] = "abcdef";
  // A plain forward byte loop would reread bytes it had just overwritten and leave "aaaaaf".
  CopyBytes(buf + 1, buf, 4);
  EXPECT_STREQ(buf, "aabcdf");
  CopyBytes(buf, "zz", 0);
  CopyBytes(buf, "zz", -3);
  EXPECT_STREQ(buf, "aabcdf");
}

TEST(SmallRoutines, RoundIsHalfToEven) {
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(1.5), 2);
  // A tie goes to the even neighbour, so 2.5 falls to 2 while 1.5 rises to 2.
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(-0.5), 0);
  EXPECT_EQ(Round(-1.5), -2);
  EXPECT_EQ(Round(42.88), 43);
}

TEST(SmallRoutines, VersionTextNamesLinux) {
  EXPECT_STREQ(VersionText, "Sonoptra version 1.24 (Linux) 2013/07/12 17:38:41");
}
