// The chord explorer's name reader: root, quality, voice count, the key it
// writes and the voices it builds, for every suffix and for sharp and flat roots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/abc_reader.h"
#include "music/chords.h"
#include "music/voices.h"

namespace {

struct NameCase {
  const char* name;
  bool symbol;  // ParseChordSymbol accepts it (the explorer parses only such names)
  int32_t root, quality, voices, key;
  std::vector<int32_t> pitches;  // the active voices 1..n in root position
};

const NameCase kCases[] = {
    // Every suffix on C.
    {"C", true, 27, 2, 3, 0, {27, 31, 34}},
    {"Cm", true, 27, 3, 3, 0, {27, 30, 34}},
    {"Cm7", true, 27, 3, 4, 0, {27, 30, 34, 37}},
    {"CX", true, 27, 1, 1, 0, {27}},
    {"C7", true, 27, 6, 4, 0, {27, 31, 34, 37}},
    {"Cdim", true, 27, 5, 3, 0, {27, 30, 33}},
    {"Caug", true, 27, 4, 3, 0, {27, 31, 35}},
    {"Cdim7", true, 27, 5, 4, 0, {27, 30, 33, 36}},
    {"Caug7", true, 27, 4, 4, 0, {27, 31, 35, 37}},
    {"CMaj7", true, 27, 2, 4, 0, {27, 31, 34, 38}},
    {"Cm7b5", true, 27, 7, 4, 0, {27, 30, 33, 37}},
    {"CmM7", true, 27, 8, 4, 0, {27, 30, 34, 38}},
    {"C+M7", true, 27, 9, 4, 0, {27, 31, 35, 38}},
    // A lower-case "maj7" is no suffix: a C major triad (and no chord symbol).
    {"Cmaj7", false, 27, 2, 3, 0, {27, 31, 34}},
    // Sharp and flat roots: the key follows the root and its spelling.
    {"G#m", true, 35, 3, 3, 9, {35, 38, 42}},
    {"Bb7", true, 25, 6, 4, 11, {25, 29, 32, 35}},
    {"A#7", true, 25, 6, 4, 11, {25, 29, 32, 35}},
    {"Db", true, 28, 2, 3, 2, {28, 32, 35}},
    {"C#", true, 28, 2, 3, 12, {28, 32, 35}},
    {"Gb", true, 33, 2, 3, 7, {33, 37, 40}},
    {"F#", true, 33, 2, 3, 14, {33, 37, 40}},
    {"Ab", true, 23, 2, 3, 9, {23, 27, 30}},
    {"Cb", false, 26, 2, 3, 13, {26, 30, 33}},
    {"B", true, 26, 2, 3, 10, {26, 30, 33}},
    // The key follows the root letter, never the quality.
    {"Am", true, 24, 3, 3, 8, {24, 27, 31}},
    {"Ebdim7", true, 30, 5, 4, 4, {30, 33, 36, 39}},
};

TEST(ExplorerChordName, CaseTable) {
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseChordSymbol(c.name) != 0, c.symbol);
    CurrentKey = 5;  // F: whatever the explorer showed before
    int32_t quality = -1, voices = -1, root = -1;
    const int32_t key = ParseExplorerChordName(c.name, 0, quality, 0, voices, root);
    EXPECT_EQ(root, c.root);
    EXPECT_EQ(quality, c.quality);
    EXPECT_EQ(voices, c.voices);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(CurrentKey, c.key);
    for (int32_t k = 1; k <= 4; ++k) {
      const bool active = k <= c.voices;
      EXPECT_EQ(LiveVoices[k].Active, active ? 1 : 0) << "voice " << k;
      EXPECT_EQ(LiveVoices[k].Gain, active ? 100 : 0) << "voice " << k;
      EXPECT_EQ(LiveVoices[k].Y, LiveVoices[k].StaffCode + 270) << "voice " << k;
      EXPECT_EQ(PlayedVoices[k].Pitch, LiveVoices[k].Pitch) << "voice " << k;
      if (active) {
        EXPECT_EQ(LiveVoices[k].Pitch, c.pitches[k - 1]) << "voice " << k;
      }
    }
  }
}

TEST(ExplorerChordName, KeyNamesFollowTheKeyIndex) {
  EXPECT_STREQ(ExplorerKeyNames[ExplorerKeyOfRoot(25, true)], "Bb-Major / g-Minor");
  EXPECT_STREQ(ExplorerKeyNames[ExplorerKeyOfRoot(25, false)], "Bb-Major / g-Minor");
  EXPECT_STREQ(ExplorerKeyNames[ExplorerKeyOfRoot(35, false)], "Ab-Major / f-Minor");
  EXPECT_STREQ(ExplorerKeyNames[ExplorerKeyOfRoot(28, true)], "Db-Major / bb-Minor");
  EXPECT_STREQ(ExplorerKeyNames[ExplorerKeyOfRoot(28, false)], "C#-Major / a#-Minor");
  EXPECT_EQ(ExplorerKeyOfRoot(22, false), -1);
  EXPECT_EQ(ExplorerKeyOfRoot(36, true), -1);
}

// The inversion goes to the builders; voice 1 is the bass.
TEST(ExplorerChordName, InversionsReachTheBuilders) {
  struct Case {
    const char* name;
    int32_t inversion;
    std::vector<int32_t> pitches;
  } cases[] = {
      {"C", 1, {31, 34, 39}},
      {"C", 2, {34, 39, 43}},
      {"Cm7", 2, {34, 37, 39, 42}},
      {"Bb7", 3, {35, 37, 41, 44}},
      {"CX", 1, {31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " inversion " + std::to_string(c.inversion));
    int32_t quality = 0, voices = 0, root = 0;
    ParseExplorerChordName(c.name, 0, quality, c.inversion, voices, root);
    for (std::size_t i = 0; i < c.pitches.size(); ++i) EXPECT_EQ(LiveVoices[i + 1].Pitch, c.pitches[i]) << i + 1;
  }
}

}  // namespace
