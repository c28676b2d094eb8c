// Note names by key, key tonics, the scale test and the roman-numeral labels.
#include "music/note_names.h"

#include <gtest/gtest.h>

#include "music/drawing_voices.h"
#include "music/recognition.h"

namespace {

struct NameCase {
  int key, pitch;
  const char* name;
};

TEST(KeyNoteName, TableEntriesAndEnharmonicKeys) {
  const NameCase cases[] = {
      {0, 0, "A1"},   {0, 1, "A#1"},  {0, 2, "B1"},   {0, 3, "C2"},   {0, 27, "C4"},  {0, 36, "A4"},
      {0, 74, "B7"},  {11, 37, "Bb4"}, {2, 1, "Bb1"}, {5, 28, "Db4"},
      // Gb: B is Cb and keeps the B's octave number.
      {7, 2, "Cb1"},  {7, 14, "Cb2"}, {7, 74, "Cb7"}, {7, 27, "C4"},
      // Cb: also Fb for E, in E's octave.
      {13, 7, "Fb2"}, {13, 2, "Cb1"}, {13, 8, "F2"},
      // C#: B# for C (in B's octave), E# for F.
      {12, 3, "B#1"}, {12, 8, "E#2"}, {12, 27, "B#3"}, {12, 4, "C#2"},
      // F#: E# for F, C stays C.
      {14, 8, "E#2"}, {14, 3, "C2"},  {14, 9, "F#2"},
  };
  for (const NameCase& c : cases) {
    std::string name;
    KeyNoteName(c.key, c.pitch, name);
    EXPECT_EQ(name, c.name) << "key " << c.key << " pitch " << c.pitch;
  }
  for (int key = 0; key < 15; ++key) {
    std::string name;
    KeyNoteName(key, 75, name);
    EXPECT_EQ(name, "None") << key;
  }
}

TEST(KeyNoteName, KeyOutsideTheTablesLeavesTheNameAlone) {
  std::string name = "kept";
  KeyNoteName(15, 27, name);
  KeyNoteName(-1, 27, name);
  EXPECT_EQ(name, "kept");
}

TEST(KeyNoteName, EveryTableNamesEachPitchWithTheRightLetterAndOctave) {
  // The letter's natural plus the accidental must give the pitch back.
  const int natural[7] = {0, 2, 3, 5, 7, 8, 10};  // A..G from A
  for (int key = 0; key < 15; ++key)
    for (int p = 0; p < 75; ++p) {
      std::string name;
      KeyNoteName(key, p, name);
      const int letter = name[0] - 'A';
      const int accidental = name[1] == '#' ? 1 : name[1] == 'b' ? -1 : 0;
      const int octave = name.back() - '0';
      // Octaves count from C: A and B belong to the octave below their C.
      // Cb keeps the octave number of the B it sounds as.
      const int base = natural[letter] + 12 * (octave - 1) - (letter >= 2 ? 12 : 0) + (name.rfind("Cb", 0) == 0 ? 12 : 0);
      EXPECT_EQ(base + accidental, p) << "key " << key << " " << name;
    }
}

TEST(KeyTonic, MajorAndRelativeMinor) {
  EXPECT_EQ(KeyTonicPitchClass(false, 0), 3);
  EXPECT_EQ(KeyTonicPitchClass(true, 0), 0);
  EXPECT_EQ(KeyTonicPitchClass(false, 13), 2);
  EXPECT_EQ(KeyTonicPitchClass(true, 13), 11);
  // The relative minor lies three semitones below every major tonic.
  for (int key = 0; key < 15; ++key)
    EXPECT_EQ((KeyTonicPitchClass(true, key) + 3) % 12, KeyTonicPitchClass(false, key)) << key;
}

TEST(KeyScale, PlayedChordInTheMajorScale) {
  drawtest::SetVoicePitches({27, 31, 34});  // C E G
  EXPECT_TRUE(ChordFitsKeyScale(0, 3));
  EXPECT_EQ(KeyAccidentals[LetterIndex('F')], 0);
  drawtest::SetVoicePitches({27, 31, 35});  // C E G#
  EXPECT_FALSE(ChordFitsKeyScale(0, 3));
  EXPECT_TRUE(ChordFitsKeyScale(0, 2));
  drawtest::SetVoicePitches({28, 31, 36});  // C# E A in A major
  EXPECT_TRUE(ChordFitsKeyScale(8, 3));
  EXPECT_FALSE(ChordFitsKeyScale(0, 3));
}

TEST(KeyScale, SetsTheSignatureOfTheKey) {
  drawtest::SetVoicePitches({33});
  EXPECT_TRUE(ChordFitsKeyScale(14, 1));  // F# in F# major
  EXPECT_EQ(KeyAccidentals[LetterIndex('E')], 1);
  int scale[7];
  KeyScaleSet(9, scale);  // Ab major: Ab Bb C Db Eb F G
  EXPECT_TRUE(IsPitchInScale(scale, 11));
  EXPECT_FALSE(IsPitchInScale(scale, 0));
  EXPECT_FALSE(IsPitchInScale(scale, -1));  // a negative pitch matches no class
  EXPECT_TRUE(IsPitchInScale(scale, 11 + 60));
}

TEST(KeyScaleDeathTest, CountOutsideOneToFour) {
  EXPECT_EXIT(ChordFitsKeyScale(0, 0), ::testing::ExitedWithCode(kStopScaleCount % 250), "");
  EXPECT_EXIT(ChordFitsKeyScale(0, 5), ::testing::ExitedWithCode(kStopScaleCount % 250), "");
}

struct LabelCase {
  std::initializer_list<int> pitches;
  int key, inversion, rootPitch;
  bool minor;
  const char* text;
  int raisedO;
};

TEST(RomanNumeralLabel, TextsAndRaisedO) {
  const LabelCase cases[] = {
      {{27, 31, 34}, 0, 0, 27, false, "Root Position  (I)", 0},
      {{29, 32, 38}, 0, 1, 38, false, "1st Inversion  (vii  )", 176},
      {{29, 32, 38}, 0, 1, 38, true, "1st Inversion  (ii  )", 166},
      {{27, 31, 35}, 0, 0, 27, false, "Root Position  (No degree in Key)", 0},
      {{35, 39, 42}, 0, 0, 35, true, "Root Position  (No degree in Key)", 0},  // raised leading tone in A minor
      {{22, 26, 29, 32}, 0, 0, 22, false, "Root Position  (V)", 0},         // a seventh chord: only the degree
      {{22, 26, 29, 32}, 0, 3, 22, false, "3rd Inversion  (V)", 0},
      {{34, 38, 41}, 0, 2, 34, true, "2nd Inversion  (VII)", 0},
      {{29, 32, 36}, 0, 0, 29, true, "Root Position  (iv)", 0},  // D F A: minor, so no diminished mark
      {{22, 27, 31}, 5, 0, 27, false, "Root Position  (V)", 0},  // C major in F major
  };
  for (const LabelCase& c : cases) {
    drawtest::SetVoicePitches(c.pitches);
    const RomanNumeralLabel label =
        MakeRomanNumeralLabel(c.key, static_cast<int>(c.pitches.size()), c.inversion, c.rootPitch, c.minor);
    EXPECT_EQ(label.Text, c.text);
    EXPECT_EQ(label.RaisedOOffset, c.raisedO) << c.text;
  }
  drawtest::SetVoicePitches({27, 31, 34});
  EXPECT_EQ(MakeRomanNumeralLabel(0, 3, 4, 27, false).Text, "");
  drawtest::SetVoicePitches({27, 31, 35});
  EXPECT_EQ(MakeRomanNumeralLabel(0, 3, -1, 27, false).Text, "");
}

// Every numeral must say the quality of the triad built on its degree of the
// scale: upper case major, lower case minor, lower case with the raised "o"
// diminished. Built here for every key, in the major scale and in the
// relative natural minor.
TEST(RomanNumeralLabel, NumeralsAgreeWithTheTriadsOfTheScale) {
  for (int key = 0; key < 15; ++key)
    for (bool minor : {false, true}) {
      int scale[7];
      KeyScaleSet(key, scale);
      const int tonic = KeyTonicPitchClass(minor, key);
      // The scale's pitches rising from the tonic in octave 2 (pitches from 12).
      std::vector<int> rising;
      for (int p = 12 + tonic; rising.size() < 14; ++p)
        if (IsPitchInScale(scale, p)) rising.push_back(p);
      for (int degree = 0; degree < 7; ++degree) {
        const int root = rising[degree], third = rising[degree + 2], fifth = rising[degree + 4];
        drawtest::SetVoicePitches({root, third, fifth});
        int rootKey, pattern, quality, inversion = -1, s1, s2, s3, rootPitch, h3, h5, h7;
        ASSERT_TRUE(AnalyseVoiceChord(key, rootKey, pattern, quality, inversion, s1, s2, s3, rootPitch, h3, h5, h7));
        const RomanNumeralLabel label = MakeRomanNumeralLabel(key, 3, 0, root, minor);
        const std::size_t open = label.Text.find('(');
        ASSERT_NE(open, std::string::npos) << label.Text;
        const char first = label.Text[open + 1];
        const std::string where = "key " + std::to_string(key) + (minor ? " minor" : " major") + " degree " +
                                  std::to_string(degree + 1) + ": " + label.Text;
        switch (quality) {
          case 2: EXPECT_TRUE(std::isupper(first)) << where; EXPECT_EQ(label.RaisedOOffset, 0) << where; break;
          case 3: EXPECT_TRUE(std::islower(first)) << where; EXPECT_EQ(label.RaisedOOffset, 0) << where; break;
          case 5: EXPECT_TRUE(std::islower(first)) << where; EXPECT_NE(label.RaisedOOffset, 0) << where; break;
          default: ADD_FAILURE() << "quality " << quality << " " << where;
        }
      }
    }
}

}  // namespace
