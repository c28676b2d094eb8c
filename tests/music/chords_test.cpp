/*
 * Checks the conversion between chord symbols and their number codes in both directions. The codes
 * lie in two blocks of twelve roots: 160 to 219 with 5 qualities to a root, and 280 to 375 with 8.
 * Code 0 stands for text that is no chord.
 */
#include "music/chords.h"

#include <gtest/gtest.h>

TEST(ChordSymbols, ParseExamples) {
  // Bm7 is 160 + 5 * 11 + 4 = 219, and Faug7 is 280 + 8 * 5 + 4 = 324. Sharp and flat names of one
  // root share a code; lower-case roots and stray blanks are refused.
  struct Case {
    const char* text;
    int32_t code;
  } cases[] = {{"C", 160},      {"Bm7", 219},   {"Db", 165},    {"C#", 165},    {"Cdim", 280}, {"BmM7", 375},
               {"C#aug7", 292}, {"Caug7", 284}, {"Daug7", 300}, {"Faug7", 324}, {"C#m7", 169}, {"Dbm7", 169},
               {"F#aug7", 332}, {"Gbaug7", 332}, {"cm", 0},     {" C", 0},      {"C ", 0},     {"", 0},
               {"None", 0},     {"CX", 163},    {"Bbm7b5", 366}, {"A#+M7", 365}};
  for (const auto& c : cases) EXPECT_EQ(ParseChordSymbol(c.text), c.code) << '"' << c.text << '"';
}

TEST(ChordSymbols, TextsOfBothSpellings) {
  EXPECT_STREQ(ChordCodeToSharpSymbol(165), "C#");
  EXPECT_STREQ(ChordCodeToFlatSymbol(165), "Db");
  EXPECT_STREQ(ChordCodeToSharpSymbol(160), "C");
  EXPECT_STREQ(ChordCodeToFlatSymbol(160), "C");
  // These values lie just outside the two blocks, apart from 0 and -1.
  for (int32_t code : {0, 159, 220, 279, 376, -1}) {
    EXPECT_STREQ(ChordCodeToSharpSymbol(code), "None") << code;
    EXPECT_STREQ(ChordCodeToFlatSymbol(code), "None") << code;
  }
}

TEST(ChordSymbols, EveryCodeRoundTripsThroughBothTexts) {
  int count = 0;
  for (int32_t code = 160; code <= 375; ++code) {
    if (code > 219 && code < 280) continue;
    ++count;
    EXPECT_EQ(ParseChordSymbol(ChordCodeToSharpSymbol(code)), code) << code;
    EXPECT_EQ(ParseChordSymbol(ChordCodeToFlatSymbol(code)), code) << code;
  }
  // 12 * 5 + 12 * 8 = 156, which guards the skipped gap.
  EXPECT_EQ(count, 156);
}

TEST(ChordSymbols, NaturalRootsHaveOneTextBlackRootsTwo) {
  const int naturalRoots[] = {0, 2, 4, 5, 7, 9, 11};
  for (int root : naturalRoots)
    EXPECT_STREQ(ChordCodeToSharpSymbol(160 + 5 * root), ChordCodeToFlatSymbol(160 + 5 * root));
  for (int root : {1, 3, 6, 8, 10})
    EXPECT_STRNE(ChordCodeToSharpSymbol(280 + 8 * root + 7), ChordCodeToFlatSymbol(280 + 8 * root + 7));
}
