#include "music/spelling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "music/pitch.h"
#include "support/helpers.h"
#include "core/stop.h"

TEST(Spelling, SemitoneNameInKey) {
  struct Case {
    int32_t key, pitch;
    const char* name;
  } cases[] = {{7, 2, "Cb"},  {11, 2, "B"},  {12, 3, "B#"}, {13, 7, "Fb"}, {14, 8, "E#"}, {0, 1, "A#"},
               {5, 1, "Bb"},  {0, 12, "A"},  {0, 24, "A"},  {2, 4, "Db"},  {12, 8, "E#"}, {13, 2, "Cb"},
               {9, 11, "Ab"}, {10, 9, "F#"}, {3, 6, "D#"}};
  for (const auto& c : cases) EXPECT_STREQ(SemitoneNameInKey(c.key, c.pitch), c.name) << c.key << "/" << c.pitch;
}

namespace {

struct Written {
  int32_t code;
  char mark;
  int32_t ledgers;
  int32_t base;
};

Written Spell(bool alwaysFlat, int32_t key, int32_t staffCode) {
  SetKeyAccidentals(key);
  Written w{0, '?', -1, -1};
  SpellNoteInKey(alwaysFlat, key, staffCode, w.code, w.mark, w.ledgers, w.base);
  return w;
}

}  // namespace

TEST(Spelling, SpellNoteInKeyCases) {
  struct Case {
    bool alwaysFlat;
    int32_t key, staffCode;
    int32_t code;
    char mark;
  } cases[] = {
      {false, 13, 240, 250, ' '},  // B in C flat major: C flat
      {false, 13, 170, 180, ' '},
      {false, 12, 250, 240, ' '},  // C in C sharp major: B sharp
      {false, 12, 210, 200, ' '},  // F in C sharp major: E sharp
      {false, 6, 215, 210, ' '},   // F sharp in G major: the signature sharpens it
      {false, 6, 210, 210, '='},   // F natural in G major
      {true, 12, 185, 190, '_'},   // always flat in C sharp major: D flat keeps its flat
      {false, 0, 185, 180, '^'},
      {false, 2, 185, 190, ' '},   // D flat in D flat major
      {false, 2, 190, 190, '='},
      {false, 4, 195, 200, ' '},   // E flat in E flat major
      {false, 14, 210, 200, ' '},  // F in F sharp major: E sharp
      {false, 7, 240, 250, ' '},   // B in G flat major: C flat
      {false, 7, 200, 200, '='},   // E in G flat major: not moved, the E flat of the signature is cancelled
      {false, 5, 235, 240, ' '},   // B flat in F major
      {false, 1, 185, 180, ' '},   // C sharp in D major
  };
  for (const auto& c : cases) {
    const Written w = Spell(c.alwaysFlat, c.key, c.staffCode);
    EXPECT_EQ(w.code, c.code) << "key " << c.key << " code " << c.staffCode;
    EXPECT_EQ(w.mark, c.mark) << "key " << c.key << " code " << c.staffCode;
  }
  SetKeyAccidentals(0);
}

TEST(Spelling, LedgerLines) {
  struct Case {
    int32_t drawn, count, base;
  } cases[] = {{180, 1, 160}, {300, 1, 280}, {310, 1, 280}, {320, 2, 280}, {40, 2, 20},
               {20, 2, 20},   {60, 1, 40},   {50, 1, 40},   {190, 0, -7},  {170, 0, -7}};
  for (const auto& c : cases) {
    int32_t count = 99, base = -7;
    LedgerLinesForDrawnCode(c.drawn, count, base);
    EXPECT_EQ(count, c.count) << c.drawn;
    EXPECT_EQ(base, c.base) << c.drawn;  // left as it was when no line is needed
  }
}

TEST(Spelling, EveryPitchInEveryKeyIsWrittenOnALetterThatSoundsIt) {
  // Whatever the key, the written letter plus its shown or implied accidental
  // must sound the pitch.
  for (int32_t key = 0; key < kKeyCount; ++key) {
    for (int32_t pitch = 3; pitch <= 51; ++pitch) {
      const Written w = Spell(false, key, SemitoneToStaffCode(pitch));
      const int32_t letter = StaffCodeLetter(w.code) - 'A';
      int32_t accidental = KeyAccidentals[letter];
      if (w.mark == '^') accidental = 1;
      if (w.mark == '_') accidental = -1;
      if (w.mark == '=') accidental = 0;
      EXPECT_EQ(StaffCodeToSemitone(w.code) + accidental, pitch) << "key " << key << " pitch " << pitch;
      // A name in the key's own scale needs no mark.
      if (PitchInKeyScale(pitch, key)) {
        EXPECT_EQ(w.mark, ' ') << "key " << key << " pitch " << pitch;
      }
    }
  }
  SetKeyAccidentals(0);
}

TEST(Spelling, AccidentalFitsKey) {
  VoiceRecord v;
  int32_t suggested = -1;
  v.StaffCode = 205;  // D sharp
  v.DrawnStaffCode = 200 - 10;
  EXPECT_FALSE(AccidentalFitsKey(2, v, suggested));
  EXPECT_EQ(suggested, 0);
  v.StaffCode = 195;  // E flat
  v.DrawnStaffCode = 200;
  suggested = -1;
  EXPECT_FALSE(AccidentalFitsKey(0, v, suggested));
  EXPECT_EQ(suggested, 2);
  suggested = -1;
  EXPECT_TRUE(AccidentalFitsKey(4, v, suggested));
  EXPECT_EQ(suggested, -1);
  v.StaffCode = v.DrawnStaffCode = 200;
  EXPECT_TRUE(AccidentalFitsKey(9, v, suggested));
  EXPECT_EQ(suggested, 9);
}

TEST(Spelling, FitPitchToKey) {
  struct Case {
    int32_t pitch, key, low, high, result;
  } cases[] = {{28, 0, 12, 51, 29}, {49, 0, 12, 49, 48}, {1, 0, 0, 0, 2},    {52, 0, 3, 60, 51},
               {8, 12, 0, 51, 8},   {27, 0, 0, 51, 27},  {28, 2, 0, 51, 28}, {52, 0, 52, 60, 52},
               {4, 0, 5, 4, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(FitPitchToKey(c.pitch, c.key, c.low, c.high), c.result) << c.pitch << " key " << c.key;
}

TEST(Spelling, MajorScalesHaveSevenTones) {
  for (int32_t key = 0; key < kKeyCount; ++key) {
    int count = 0;
    for (int32_t p = 0; p < 12; ++p) count += PitchInKeyScale(p, key) ? 1 : 0;
    EXPECT_EQ(count, 7) << key;
  }
  // Enharmonic keys share their scale.
  for (int32_t p = 0; p < 12; ++p) {
    EXPECT_EQ(PitchInKeyScale(p, 2), PitchInKeyScale(p, 12));
    EXPECT_EQ(PitchInKeyScale(p, 7), PitchInKeyScale(p, 14));
    EXPECT_EQ(PitchInKeyScale(p, 13), PitchInKeyScale(p, 10));
  }
}

TEST(Spelling, PitchClassOctaveToSemitone) {
  EXPECT_EQ(PitchClassOctaveToSemitone(9, 0), 0);
  EXPECT_EQ(PitchClassOctaveToSemitone(0, 1), 3);
  EXPECT_EQ(PitchClassOctaveToSemitone(0, 3), 27);
  EXPECT_EQ(PitchClassOctaveToSemitone(11, 6), 74);
}

TEST(SpellingDeathTest, PitchClassOctaveOutOfRangeIsALoggedStop) {
  struct Case {
    int32_t pitchClass, octave, stop, hint;
  } cases[] = {{0, 0, 18018, 0}, {8, 0, 18018, 0}, {11, 7, 18018, 7}, {12, 3, 18019, 12}, {-1, 3, 18019, -1}};
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const std::string log = dir / "debug.txt";
    EXPECT_EXIT(
        {
          CreateLogFile(log);
          PitchClassOctaveToSemitone(c.pitchClass, c.octave);
        },
        testing::ExitedWithCode(StopExitCode(c.stop)), "");
    EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(c.hint, c.stop) + "\r\n");
  }
}

TEST(Spelling, EachKeyNamesItsSevenScaleTonesOnSevenLetters) {
  for (int32_t key = 0; key < kKeyCount; ++key) {
    std::string letters;
    for (int32_t p = 0; p < 12; ++p) {
      const std::string name = SemitoneNameInKey(key, p);
      if (PitchInKeyScale(p, key)) letters += name[0];
      // A flat key never names a black key with a sharp, a sharp key never with a flat.
      if (name.size() == 2) {
        EXPECT_EQ(name[1], IsFlatKey(key) ? 'b' : '#') << key << "/" << p;
      }
    }
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(letters, "ABCDEFG") << "key " << key;
  }
}
