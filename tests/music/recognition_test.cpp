#include "music/recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>
#include <cstring>
#include <vector>

#include "music/pitch.h"
#include "music/spelling.h"
#include "music/voices.h"
#include "core/stop.h"

namespace {

struct Analysis {
  bool recognised = false;
  int32_t rootKey = -1, pattern = -1, quality = -1, inversion = -1;
  int32_t step1 = -1, step2 = -1, step3 = -1, rootPitch = -1;
  int32_t thirdHint = -1, fifthHint = -1, seventhHint = -1;
};

// Puts the pitches into the live voices, active, and packs them.
void SetChord(const std::vector<int32_t>& pitches) {
  ResetVoices(27);
  for (size_t i = 0; i < pitches.size(); ++i) {
    LiveVoices[i + 1].Pitch = pitches[i];
    LiveVoices[i + 1].StaffCode = SemitoneToStaffCode(pitches[i]);
    LiveVoices[i + 1].Active = 1;
  }
  PackActiveVoices();
}

Analysis Analyse(int32_t key) {
  Analysis a;
  a.recognised = AnalyseVoiceChord(key, a.rootKey, a.pattern, a.quality, a.inversion, a.step1, a.step2, a.step3,
                                   a.rootPitch, a.thirdHint, a.fifthHint, a.seventhHint);
  return a;
}

struct Written {
  int32_t code = 0;
  char mark = '?';
  int32_t ledgers = -1, base = -1;
};

Written SpellByRole(const Analysis& a, int32_t key, int32_t staffCode) {
  SetKeyAccidentals(key);
  Written w;
  SpellNoteByStepPattern(a.pattern, a.inversion, a.rootPitch, a.thirdHint, a.fifthHint, a.seventhHint, key,
                         staffCode, w.code, w.mark, w.ledgers, w.base);
  return w;
}

// The pitch a written note sounds under the current key signature.
int32_t SoundedPitch(const Written& w) {
  const int32_t letter = StaffCodeLetter(w.code) - 'A';
  int32_t accidental = KeyAccidentals[letter];
  if (w.mark == '^') accidental = 1;
  if (w.mark == '_') accidental = -1;
  if (w.mark == '=') accidental = 0;
  return StaffCodeToSemitone(w.code) + accidental;
}

int32_t Mod(int32_t a, int32_t m) { return ((a % m) + m) % m; }

// Pitch class (0 = A) of the natural of a letter 0 (A) .. 6 (G).
int32_t LetterClass(int32_t letter) {
  static constexpr int32_t kClass[7] = {0, 2, 3, 5, 7, 8, 10};
  return kClass[letter];
}

struct ChordShape {
  int32_t quality;
  std::vector<int32_t> tones;  // semitones above the root: root, third, fifth (, seventh)
};

const std::vector<ChordShape>& Triads() {
  static const std::vector<ChordShape> shapes = {{2, {0, 4, 7}}, {3, {0, 3, 7}}, {4, {0, 4, 8}}, {5, {0, 3, 6}}};
  return shapes;
}

const std::vector<ChordShape>& Sevenths() {
  static const std::vector<ChordShape> shapes = {{2, {0, 4, 7, 11}}, {3, {0, 3, 7, 10}}, {4, {0, 4, 8, 10}},
                                                 {5, {0, 3, 6, 9}},  {6, {0, 4, 7, 10}}, {7, {0, 3, 6, 10}},
                                                 {8, {0, 3, 7, 11}}, {9, {0, 4, 8, 11}}};
  return shapes;
}

// The chord's pitches in an inversion, lowest first: the lowest n tones go up an octave.
std::vector<int32_t> Voiced(int32_t root, const std::vector<int32_t>& tones, int32_t inversion) {
  std::vector<int32_t> pitches;
  const int32_t n = static_cast<int32_t>(tones.size());
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = (k + inversion) % n;
    pitches.push_back(root + tones[i] + ((k + inversion) >= n ? 12 : 0));
  }
  return pitches;
}

bool RootFitsKey(int32_t pitch, int32_t key) {
  return KeyOfTonicFlat[Mod(pitch, 12)] == key || KeyOfTonicSharp[Mod(pitch, 12)] == key;
}

}  // namespace

TEST(Recognition, StepPatternTableIsWellFormed) {
  EXPECT_STREQ(StepPatternTable[0], "NoStepPattern");
  EXPECT_STREQ(StepPatternTable[15], "T_x_x");
  EXPECT_STREQ(StepPatternTable[37], "S_3_3_3");
  EXPECT_STREQ(StepPatternTable[63], "S_x_x_x");
  // Every recognised entry decodes to its own steps.
  for (int32_t i = 0; i < RecognitionTableSize; ++i) {
    const RecognitionEntry& e = RecognitionTable[i];
    const char* text = StepPatternTable[e.Pattern];
    EXPECT_EQ(std::count(text, text + std::strlen(text), 'x'), 0) << text;
    char kind = '?';
    int32_t p[4] = {0, 0, 0, 0};
    DecodeStepPattern(e.Pattern, e.Inversion < 0 ? 0 : e.Inversion, 30, kind, p[0], p[1], p[2], p[3]);
    EXPECT_EQ(kind, text[0]);
    EXPECT_EQ(p[1] - p[0], text[2] - '0') << text;
    EXPECT_EQ(p[2] - p[1], text[4] - '0') << text;
    if (kind == 'S') {
      EXPECT_EQ(p[3] - p[2], text[6] - '0') << text;
    }
  }
}

TEST(Recognition, KeyOfTonicTables) {
  EXPECT_EQ(KeyOfTonicFlat[27], 0);
  EXPECT_EQ(KeyOfTonicSharp[27], 0);
  EXPECT_EQ(KeyOfTonicFlat[28], 2);
  EXPECT_EQ(KeyOfTonicSharp[28], 12);
  EXPECT_EQ(KeyOfTonicFlat[26], 13);
  EXPECT_EQ(KeyOfTonicSharp[26], 10);
  EXPECT_EQ(KeyOfTonicFlat[33], 7);
  EXPECT_EQ(KeyOfTonicSharp[33], 14);
  for (int32_t p = 0; p < 75; ++p) {
    EXPECT_EQ(KeyOfTonicFlat[p], KeyOfTonicFlat[p % 12]);
    EXPECT_EQ(KeyOfTonicSharp[p], KeyOfTonicSharp[p % 12]);
    // The key named is the one whose scale starts on that pitch.
    for (int32_t step : {0, 2, 4, 5, 7, 9, 11}) {
      EXPECT_TRUE(PitchInKeyScale(p + step, KeyOfTonicFlat[p]));
      EXPECT_TRUE(PitchInKeyScale(p + step, KeyOfTonicSharp[p]));
    }
  }
}

TEST(Recognition, SortVoicesByPitch) {
  int32_t a = 0, b = 0, c = 0, d = 0;
  SortVoicesByPitch(1, 5, 0, 0, 0, a, b, c, d);
  EXPECT_EQ(a, 1);
  SortVoicesByPitch(2, 9, 4, 0, 0, a, b, c, d);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  SortVoicesByPitch(3, 7, 7, 3, 0, a, b, c, d);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  SortVoicesByPitch(4, 40, 30, 35, 20, a, b, c, d);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 1);
  a = b = c = d = 99;
  SortVoicesByPitch(5, 1, 2, 3, 4, a, b, c, d);
  EXPECT_EQ(a, 99);
}

TEST(Recognition, WorkedExamples) {
  struct Case {
    std::vector<int32_t> pitches;
    int32_t key;
    bool recognised;
    int32_t pattern, quality, inversion, rootPitch, rootKey;
  } cases[] = {
      {{27, 30, 34}, 0, true, 2, 3, 0, 27, 0},
      {{27, 30, 34}, 1, true, 2, 3, 0, 27, 0},
      {{31, 34, 39}, 0, true, 3, 2, 1, 39, 0},
      {{27, 31, 35}, 0, true, 7, 4, 0, 27, 0},
      {{27, 31, 35}, 3, true, 7, 4, 2, 31, 3},
      {{27, 31, 35}, 7, true, 7, 4, 0, 27, 0},
      {{27, 30, 33, 36}, 0, true, 37, 5, 0, 27, 0},
      {{27, 30, 33, 36}, 14, true, 37, 5, 2, 33, 14},
      {{27, 30, 33, 36}, 7, true, 37, 5, 2, 33, 7},
      {{27, 30, 33, 36}, 2, true, 37, 5, 0, 27, 0},
      {{26, 27, 30, 34}, 0, true, 16, 8, 3, 27, 0},
      {{27, 31, 35, 39}, 0, true, 60, 10, 0, 27, 0},
      {{27, 27, 34}, 0, false, 15, 0, -2, -2, -2},  // a step of 0
      {{27, 29, 34}, 0, false, 15, 0, -2, -2, -2},  // "T_2_5" is not listed at all
      {{27, 30, 37}, 0, false, 5, 0, -2, -2, -2},   // "T_3_x"
      {{27, 31, 34, 40}, 0, false, 56, 0, -2, -2, -2},
      {{27, 31}, 0, false, 0, 0, -2, -2, -2},
  };
  for (const auto& c : cases) {
    SetChord(c.pitches);
    Analysis a;
    a.inversion = a.rootPitch = a.rootKey = -2;
    a.recognised = AnalyseVoiceChord(c.key, a.rootKey, a.pattern, a.quality, a.inversion, a.step1, a.step2,
                                     a.step3, a.rootPitch, a.thirdHint, a.fifthHint, a.seventhHint);
    SCOPED_TRACE(testing::Message() << "chord " << c.pitches[0] << "," << c.pitches[1] << " key " << c.key);
    EXPECT_EQ(a.recognised, c.recognised);
    EXPECT_EQ(a.pattern, c.pattern);
    EXPECT_EQ(a.quality, c.quality);
    EXPECT_EQ(a.inversion, c.inversion);
    EXPECT_EQ(a.rootPitch, c.rootPitch);
    EXPECT_EQ(a.rootKey, c.rootKey);
  }
  // The hints of C minor.
  SetChord({27, 30, 34});
  const Analysis a = Analyse(0);
  EXPECT_EQ(a.thirdHint, 1);
  EXPECT_EQ(a.fifthHint, 0);
  EXPECT_EQ(a.seventhHint, 0);
  EXPECT_EQ(a.step1, 3);
  EXPECT_EQ(a.step2, 4);
}

TEST(Recognition, EveryQualityInEveryInversionOnEveryRootInEveryKey) {
  int checked = 0;
  for (int32_t key = 0; key < kKeyCount; ++key) {
    for (int32_t root = 24; root < 36; ++root) {
      for (int size = 3; size <= 4; ++size) {
        for (const ChordShape& shape : size == 3 ? Triads() : Sevenths()) {
          for (int32_t inversion = 0; inversion < size; ++inversion) {
            const std::vector<int32_t> pitches = Voiced(root, shape.tones, inversion);
            SetChord(pitches);
            const Analysis a = Analyse(key);
            SCOPED_TRACE(testing::Message() << "key " << key << " root " << root << " quality " << shape.quality
                                            << " size " << size << " inversion " << inversion);
            ASSERT_TRUE(a.recognised);
            EXPECT_EQ(a.quality, shape.quality);
            const bool symmetric = (size == 3 && shape.quality == 4) || (size == 4 && shape.quality == 5);
            if (!symmetric || RootFitsKey(root, key)) {
              // Symmetric chords take the key's tonic as their root when they hold it.
              EXPECT_EQ(a.inversion, inversion);
              EXPECT_EQ(Mod(a.rootPitch - root, 12), 0);
              EXPECT_EQ(a.rootPitch, root + (inversion > 0 ? 12 : 0));
            } else {
              EXPECT_NE(std::find(pitches.begin(), pitches.end(), a.rootPitch), pitches.end());
              bool anyFits = false;
              for (int32_t p : pitches) anyFits = anyFits || RootFitsKey(p, key);
              if (anyFits) {
                EXPECT_TRUE(RootFitsKey(a.rootPitch, key));
              } else {
                EXPECT_EQ(a.rootPitch, pitches[0]);
                EXPECT_EQ(a.inversion, 0);
              }
            }
            EXPECT_EQ(a.rootKey, RootFitsKey(a.rootPitch, key) ? key : KeyOfTonicSharp[Mod(a.rootPitch, 12)]);
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, 15 * 12 * (4 * 3 + 8 * 4));
  // The augmented triad with its root doubled.
  for (int32_t root = 24; root < 36; ++root) {
    SetChord({root, root + 4, root + 8, root + 12});
    const Analysis a = Analyse(0);
    EXPECT_TRUE(a.recognised);
    EXPECT_EQ(a.quality, kQualityAugmentedOctave);
    EXPECT_EQ(a.rootPitch, root);
  }
}

TEST(Recognition, EveryToneIsWrittenOnTheChordsOwnLetter) {
  // The third is written two letters above the written root, the fifth four
  // and the seventh six (the diminished seventh's too), with at most one
  // accidental; tones that would need a double sharp or flat keep the key's
  // spelling. The root itself has at most one accidental.
  int onLetter = 0, doubleAccidental = 0;
  for (int32_t key = 0; key < kKeyCount; ++key) {
    for (int32_t root = 24; root < 36; ++root) {
      for (int size = 3; size <= 4; ++size) {
        for (const ChordShape& shape : size == 3 ? Triads() : Sevenths()) {
          for (int32_t inversion = 0; inversion < size; ++inversion) {
            const std::vector<int32_t> pitches = Voiced(root, shape.tones, inversion);
            SetChord(pitches);
            const Analysis a = Analyse(key);
            ASSERT_TRUE(a.recognised);
            const Written rootWritten = SpellByRole(a, key, SemitoneToStaffCode(a.rootPitch));
            const int32_t rootLetter = StaffCodeLetter(rootWritten.code) - 'A';
            int32_t rootAccidental = Mod(a.rootPitch - LetterClass(rootLetter), 12);
            if (rootAccidental > 6) rootAccidental -= 12;
            EXPECT_LE(std::abs(rootAccidental), 1);
            for (int32_t p : pitches) {
              const int32_t interval = Mod(p - a.rootPitch, 12);
              const auto it = std::find(shape.tones.begin(), shape.tones.end(),
                                        a.quality == shape.quality ? interval : -1);
              ASSERT_NE(it, shape.tones.end());
              const int32_t role = static_cast<int32_t>(it - shape.tones.begin());  // 0 root, 1 third ...
              const Written w = SpellByRole(a, key, SemitoneToStaffCode(p));
              SCOPED_TRACE(testing::Message() << "key " << key << " root " << a.rootPitch << " quality "
                                              << shape.quality << " size " << size << " inv " << inversion
                                              << " tone " << p);
              EXPECT_EQ(SoundedPitch(w), p);
              const int32_t letter = (rootLetter + 2 * role) % 7;
              int32_t accidental = Mod(p - LetterClass(letter), 12);
              if (accidental > 6) accidental -= 12;
              if (accidental < -1 || accidental > 1) {
                ++doubleAccidental;
                continue;
              }
              EXPECT_EQ(StaffCodeLetter(w.code) - 'A', letter);
              ++onLetter;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(onLetter, 18000) << doubleAccidental;
  SetKeyAccidentals(0);
}

// Every root, quality and inversion in C major, against spellings worked out
// here from the letters and sizes of each chord's intervals: the third,
// fifth and seventh on the letters above the root, and of the root's two
// spellings the one that puts more tones on their letters, then the one
// needing fewer accidentals (C major's own name on a tie). A tone that would
// need a double accidental takes C major's name.
TEST(Recognition, ChordSpellingsInCMajorMatchAnIndependentTable) {
  struct Interval {
    int32_t letters, semitones;
  };
  struct Quality {
    const char* name;
    std::vector<Interval> tones;
    bool symmetric;
  };
  const std::vector<Quality> qualities = {
      {"major", {{0, 0}, {2, 4}, {4, 7}}, false},
      {"minor", {{0, 0}, {2, 3}, {4, 7}}, false},
      {"augmented", {{0, 0}, {2, 4}, {4, 8}}, true},
      {"diminished", {{0, 0}, {2, 3}, {4, 6}}, false},
      {"major seventh", {{0, 0}, {2, 4}, {4, 7}, {6, 11}}, false},
      {"minor seventh", {{0, 0}, {2, 3}, {4, 7}, {6, 10}}, false},
      {"augmented seventh", {{0, 0}, {2, 4}, {4, 8}, {6, 10}}, false},
      {"diminished seventh", {{0, 0}, {2, 3}, {4, 6}, {6, 9}}, true},
      {"dominant seventh", {{0, 0}, {2, 4}, {4, 7}, {6, 10}}, false},
      {"half-diminished seventh", {{0, 0}, {2, 3}, {4, 6}, {6, 10}}, false},
      {"minor-major seventh", {{0, 0}, {2, 3}, {4, 7}, {6, 11}}, false},
      {"augmented-major seventh", {{0, 0}, {2, 4}, {4, 8}, {6, 11}}, false},
  };
  // Pitch classes from A; C major's names of the twelve classes.
  static const char* const kLetters = "ABCDEFG";
  static const int32_t kNatural[7] = {0, 2, 3, 5, 7, 8, 10};
  static const char* const kCMajorNames[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
  const auto nameOf = [](int32_t letter, int32_t accidental) {
    return std::string(1, kLetters[letter]) + (accidental > 0 ? "#" : accidental < 0 ? "b" : "");
  };
  const auto accidentalOn = [](int32_t pitchClass, int32_t letter) {
    int32_t a = Mod(pitchClass - kNatural[letter], 12);
    return a > 6 ? a - 12 : a;
  };
  // The chord's names, tone by tone, for a root spelled on rootLetter.
  // A spelling is better when more tones stand on their letters, then when it
  // needs fewer accidentals.
  const auto spell = [&](int32_t rootClass, int32_t rootLetter, const Quality& q, int32_t& offLetter,
                         int32_t& accidentals) {
    std::vector<std::string> names;
    offLetter = accidentals = 0;
    for (const Interval& i : q.tones) {
      const int32_t pc = Mod(rootClass + i.semitones, 12);
      const int32_t letter = (rootLetter + i.letters) % 7;
      const int32_t a = accidentalOn(pc, letter);
      names.push_back(a >= -1 && a <= 1 ? nameOf(letter, a) : kCMajorNames[pc]);
      if (a < -1 || a > 1) ++offLetter;
      if (names.back().size() > 1) ++accidentals;
    }
    return names;
  };

  int checked = 0;
  for (int32_t root = 24; root < 36; ++root) {
    for (const Quality& q : qualities) {
      const int32_t size = static_cast<int32_t>(q.tones.size());
      std::vector<int32_t> semitones;
      for (const Interval& i : q.tones) semitones.push_back(i.semitones);
      for (int32_t inversion = 0; inversion < size; ++inversion) {
        const std::vector<int32_t> pitches = Voiced(root, semitones, inversion);
        // A chord dividing the octave evenly takes C as its root when it holds
        // it, else its lowest note.
        int32_t rootClass = Mod(root, 12);
        if (q.symmetric) {
          rootClass = Mod(pitches[0], 12);
          for (int32_t p : pitches)
            if (Mod(p, 12) == 3) rootClass = 3;
        }
        // The root's spellings with at most one accidental, C major's first.
        std::vector<int32_t> rootLetters;
        for (int32_t letter = 0; letter < 7; ++letter)
          if (kCMajorNames[rootClass][0] == kLetters[letter])
            rootLetters.insert(rootLetters.begin(), letter);
          else if (std::abs(accidentalOn(rootClass, letter)) <= 1)
            rootLetters.push_back(letter);
        // A natural root keeps its letter where another would only avoid a
        // double accidental (C Eb Gb A, not B# D# F# A).
        std::vector<std::string> expected;
        std::pair<int32_t, int32_t> best = {99, 99};
        const bool plainRoot = std::string(kCMajorNames[rootClass]).size() == 1;
        for (int32_t letter : rootLetters) {
          int32_t offLetter = 0, accidentals = 0;
          std::vector<std::string> names = spell(rootClass, letter, q, offLetter, accidentals);
          if (plainRoot && letter == rootLetters.front()) offLetter = 0;
          if (std::make_pair(offLetter, accidentals) < best) {
            best = {offLetter, accidentals};
            expected = names;
          }
        }

        SetChord(pitches);
        const Analysis a = Analyse(0);
        SCOPED_TRACE(testing::Message() << "root " << kCMajorNames[Mod(root, 12)] << " " << q.name << " inversion "
                                        << inversion);
        ASSERT_TRUE(a.recognised);
        for (int32_t p : pitches) {
          const Written w = SpellByRole(a, 0, SemitoneToStaffCode(p));
          const int32_t letter = StaffCodeLetter(w.code) - 'A';
          const int32_t accidental = w.mark == '^' ? 1 : w.mark == '_' ? -1 : 0;
          // The expected name of this pitch class among the chord's tones.
          std::string want;
          for (std::size_t i = 0; i < q.tones.size(); ++i)
            if (Mod(rootClass + q.tones[i].semitones, 12) == Mod(p, 12)) want = expected[i];
          EXPECT_EQ(nameOf(letter, accidental), want) << "pitch " << p;
          ++checked;
        }
        {
          const std::string rootName = ChordRootName(a.pattern, a.inversion, a.rootPitch, 0);
          EXPECT_EQ(rootName, expected[0]);
        }
      }
    }
  }
  EXPECT_EQ(checked, 12 * (4 * 3 * 3 + 8 * 4 * 4));
  SetKeyAccidentals(0);
}

TEST(Recognition, SpellingWorkedExamples) {
  struct Case {
    std::vector<int32_t> pitches;
    int32_t key;
    int32_t tone;  // pitch of the note written
    int32_t code;
    char mark;
  } cases[] = {
      {{27, 30, 34}, 0, 30, 200, '_'},       // C minor: E flat on the E line
      {{27, 30, 34}, 4, 30, 200, ' '},       // in E flat major the signature flattens it
      {{28, 31, 35}, 12, 31, 200, '='},      // C sharp minor in C sharp major: E natural, not F flat
      {{28, 31, 35}, 12, 35, 220, ' '},      // its fifth G sharp
      {{28, 31, 35}, 0, 31, 200, ' '},       // C sharp minor in C major: plain E
      {{28, 31, 35}, 2, 31, 210, '_'},       // D flat minor in D flat major: F flat
      {{23, 25, 27, 31}, 0, 23, 150, '^'},   // augmented seventh on C, second inversion: G sharp
      {{23, 25, 27, 31}, 0, 25, 170, '_'},   // A sharp written B flat
      {{23, 25, 27, 31}, 0, 31, 200, ' '},   // E natural
      {{30, 34, 37}, 4, 34, 220, ' '},       // E flat major in E flat: G
      {{33, 37, 40}, 14, 37, 230, ' '},      // F sharp major: A sharp from the signature
      {{26, 30, 33}, 10, 30, 190, ' '},      // B major: D sharp
      {{26, 30, 34}, 10, 34, 220, '='},      // B augmented: F double sharp cannot be written, G by the key
      // Chords whose root is not the key's tonic, on the letters above the root.
      {{32, 35, 39}, 0, 35, 230, '_'},       // F minor in C: A flat, not G sharp
      {{25, 29, 32}, 0, 25, 170, '_'},       // B flat major in C: B flat, not A sharp
      {{27, 30, 34}, 6, 30, 200, '_'},       // C minor in G: E flat, not D sharp
      // The diminished seventh's seventh six letters above its root.
      {{28, 31, 34, 37}, 0, 37, 240, '_'},   // C sharp: C# E G B flat
      {{29, 32, 35, 38}, 0, 38, 250, '_'},   // D: D F A flat C flat
      // A root the key writes plainly keeps its letter; the tone that would
      // need a double accidental is written by the key.
      {{27, 30, 33, 36}, 0, 27, 180, ' '},   // C diminished seventh: C, not B sharp
      {{27, 30, 33, 36}, 0, 30, 200, '_'},   // E flat, not D sharp
      {{27, 30, 33, 36}, 0, 36, 230, ' '},   // A for B double flat
      {{28, 32, 36}, 12, 28, 180, ' '},      // C sharp augmented in C sharp major: C sharp, not D flat
      {{28, 32, 36}, 12, 32, 200, ' '},      // E sharp
      {{28, 32, 36}, 12, 36, 230, '='},      // A for G double sharp
      {{23, 26, 29, 32}, 9, 23, 160, ' '},   // A flat diminished seventh in A flat: A flat, not G sharp
      {{23, 26, 29, 32}, 9, 26, 180, '_'},   // C flat
  };
  for (const auto& c : cases) {
    SetChord(c.pitches);
    const Analysis a = Analyse(c.key);
    ASSERT_TRUE(a.recognised);
    const Written w = SpellByRole(a, c.key, SemitoneToStaffCode(c.tone));
    SCOPED_TRACE(testing::Message() << "key " << c.key << " tone " << c.tone);
    EXPECT_EQ(w.code, c.code);
    EXPECT_EQ(w.mark, c.mark);
  }
  SetKeyAccidentals(0);
}

// An augmented triad and a diminished seventh are the same sound on each of
// their notes: a screen that names the chord's root (a question's root) has
// it analysed, named and written on that root; a named root that is none of
// the chord's notes leaves the key's choice.
TEST(Recognition, ASymmetricChordTakesTheNamedRoot) {
  struct Case {
    std::vector<int32_t> pitches;
    int32_t named;  // -1: none
    int32_t rootPitch, inversion;
    const char* rootName;
    std::vector<std::pair<int32_t, char>> written;  // drawn code and mark of each pitch
  } cases[] = {
      // E4 G#4 C5 in C major: C's first inversion unless E or G# is named.
      {{31, 35, 39}, -1, 39, 1, "C", {{200, ' '}, {220, '^'}, {250, ' '}}},
      {{31, 35, 39}, 31, 31, 0, "E", {{200, ' '}, {220, '^'}, {240, '^'}}},  // E G# B#
      {{31, 35, 39}, 23, 35, 2, "Ab", {{200, ' '}, {230, '_'}, {250, ' '}}},  // any octave: E Ab C
      {{31, 35, 39}, 29, 39, 1, "C", {{200, ' '}, {220, '^'}, {250, ' '}}},   // D is not a chord tone
      // C# E G Bb: C sharp's own root position unless E or G is named.
      {{28, 31, 34, 37}, -1, 28, 0, "C#", {{180, '^'}, {200, ' '}, {220, ' '}, {240, '_'}}},
      {{28, 31, 34, 37}, 31, 31, 3, "E", {{190, '_'}, {200, ' '}, {220, ' '}, {240, '_'}}},  // Db E G Bb
      {{28, 31, 34, 37}, 34, 34, 2, "G", {{190, '_'}, {210, '_'}, {220, ' '}, {240, '_'}}},  // Db Fb G Bb
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "named " << c.named << " root " << c.rootPitch);
    SetChord(c.pitches);
    const NamedChordRootScope named(c.named);
    const Analysis a = Analyse(0);
    ASSERT_TRUE(a.recognised);
    EXPECT_EQ(a.rootPitch, c.rootPitch);
    EXPECT_EQ(a.inversion, c.inversion);
    EXPECT_EQ(ChordRootName(a.pattern, a.inversion, a.rootPitch, 0), c.rootName);
    for (std::size_t i = 0; i < c.pitches.size(); ++i) {
      const Written w = SpellByRole(a, 0, SemitoneToStaffCode(c.pitches[i]));
      EXPECT_EQ(w.code, c.written[i].first) << "pitch " << c.pitches[i];
      EXPECT_EQ(w.mark, c.written[i].second) << "pitch " << c.pitches[i];
    }
  }
  EXPECT_EQ(NamedChordRoot, -1) << "the scope gives the cell back";
  SetKeyAccidentals(0);
}

TEST(RecognitionDeathTest, DecodingAnUnrecognisedPatternStops) {
  struct Case {
    int32_t pattern, inversion, stop;
  } cases[] = {{5, 0, 18007}, {2, 3, 18008}, {17, 0, 18009}, {0, 0, 18010}};
  for (const auto& c : cases) {
    auto decode = [&] {
      char kind;
      int32_t p[4];
      DecodeStepPattern(c.pattern, c.inversion, 30, kind, p[0], p[1], p[2], p[3]);
    };
    EXPECT_EXIT(decode(), testing::ExitedWithCode(StopExitCode(c.stop)), "") << c.pattern;
  }
}
