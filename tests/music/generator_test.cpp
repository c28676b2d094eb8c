/*
 * Checks the chord generator by seeding the random numbers, filling an exercise part record,
 * calling the generator and reading back what it left in the shared voice and song note tables.
 * The single builders are tested first with fixed roots, then whole draws, then the songs made for
 * singing, and last the ranges that must end the program. Parts, voices, tessitura, lesson and
 * beat length are globals, so a test sets what it depends on before the call. Pitches are semitone
 * numbers in which 27 is C, and a range leaves out its low end and includes its high end.
 */
#include "music/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/song_events.h"
#include "music/pitch.h"
#include "music/recognition.h"
#include "music/spelling.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"
#include "support/helpers.h"

namespace {

struct Draw {
  // The result is the 1-based number of the voice to be sung, counted from the lowest; 0 means
  // that no voice was chosen.
  int32_t result, quality, inversion;
  VoiceRecord root;
  std::vector<int32_t> pitches;  // the active voices, lowest first
};

// Runs one draw through part 0. The record is cleared first, so nothing but the four fields set
// here differs from its defaults, and the chord is then collected from PlayedVoices, where the
// generator leaves it.
Draw Generate(bool lessonMode, bool singWholeChord, int32_t chordSize, int32_t mode, int32_t low, int32_t high,
              int32_t assist = 0) {
  ExerciseParts[0] = ExercisePart{};
  ExerciseParts[0].Mode = mode;
  ExerciseParts[0].LowNote = low;
  ExerciseParts[0].HighNote = high;
  ExerciseParts[0].Assist = assist;
  Draw d{};
  d.result = GenerateExerciseChord(lessonMode, singWholeChord, chordSize, 0, d.root, d.quality, d.inversion);
  for (int k = 1; k <= 4; ++k)
    if (PlayedVoices[k].Active) d.pitches.push_back(PlayedVoices[k].Pitch);
  return d;
}

// The fixed seed makes each test's draws repeatable. Lesson 15 is a lesson in which the sung voice
// follows the part's Assist; lesson 8 behaves differently, as TargetSelectorByAssist shows.
class Generator : public testing::Test {
 protected:
  void SetUp() override {
    CurrentTessitura = 0;
    CurrentLesson = 15;
    MsPerBeat = 500;
    SeedRandom(12345u);
  }
  void TearDown() override {
    CurrentTessitura = 0;
    CurrentLesson = 0;
  }
};

}  // namespace

TEST_F(Generator, BuildChordVoiceIntervalsAndInversions) {
  VoiceRecord copy;
  ResetVoices(27);
  BuildChordVoice(0, 12, 51, false, 3, 3, augmentedMajor, 3, 30, copy);
  BuildChordVoice(0, 12, 51, false, 4, 3, augmentedMajor, 3, 30, copy);
  // Root 30 plus 8 semitones is 38. In third inversion the seventh alone goes below the root: 30 +
  // 11 - 12 = 29.
  EXPECT_EQ(LiveVoices[3].Pitch, 38);  // fifth above
  EXPECT_EQ(LiveVoices[4].Pitch, 29);  // seventh an octave down
  EXPECT_EQ(copy.Pitch, 29);
  EXPECT_EQ(copy.Active, 1);
  EXPECT_EQ(copy.Y, SemitoneToStaffCode(29) + 270);

  // All cases stand on root 30. Kind 2 is a triad and kind 3 a seventh chord. An inversion lowers
  // by an octave the tone that becomes the bass and those above it in the chord: the minor third
  // is 33 in root position and 21 in first inversion, while in second inversion the dominant's
  // third stays at 34 and its seventh drops from 40 to 28.
  struct Case {
    int32_t voice, kind, quality, inversion, pitch;
  } cases[] = {
      {2, 2, Minor, 0, 33},  {2, 2, Minor, 1, 21},    {3, 2, Minor, 1, 25},    {3, 2, Minor, 2, 25},
      {3, 2, Minor, 0, 37},  {2, 3, Dominant, 2, 34}, {4, 3, Dominant, 0, 40}, {4, 3, Dominant, 2, 28},
      {4, 3, Diminished, 1, 27}, {2, 2, Dominant, 0, -1},  // no triad of that quality: pitch kept
      {3, 3, 10, 0, -1},     {2, 2, Major, 4, -1},
  };
  for (const auto& c : cases) {
    // No case produces -1, so finding it afterwards proves that the builder left the pitch alone
    // for a quality or inversion it does not know.
    LiveVoices[c.voice].Pitch = -1;
    BuildChordVoice(0, 12, 51, false, c.voice, c.kind, c.quality, c.inversion, 30, copy);
    EXPECT_EQ(LiveVoices[c.voice].Pitch, c.pitch) << c.voice << "/" << c.quality << "/" << c.inversion;
  }
}

TEST_F(Generator, RandomPitchesStayInTheRangeAndFitTheKey) {
  VoiceRecord copy;
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    // Voice 1 is the root, drawn from 21 to 30 and then fitted to key 0; with 2000 draws every
    // reachable pitch should turn up in the set.
    BuildChordVoice(0, 20, 30, false, 1, 2, Major, 0, 0, copy);
    ASSERT_GT(copy.Pitch, 20);
    ASSERT_LE(copy.Pitch, 30);
    ASSERT_TRUE(PitchInKeyScale(copy.Pitch, 0)) << copy.Pitch;
    seen.insert(copy.Pitch);
  }
  EXPECT_EQ(seen, (std::set<int32_t>{22, 24, 26, 27, 29}));  // G A B C D; 30 goes down to D
  // An interval's second note differs from the first and gets its own Y.
  for (int i = 0; i < 500; ++i) {
    // Above 20 and up to 22 there are just 21 and 22, and 21 is already the first note, so 22 is
    // the one possible answer.
    BuildChordVoice(0, 20, 22, true, 2, 1, 0, 0, 21, copy);
    ASSERT_EQ(copy.Pitch, 22);
    ASSERT_EQ(copy.Y, SemitoneToStaffCode(22) + 270);
  }
}

TEST_F(Generator, BuildChordFromRootVoiceMovesTheRootByInversion) {
  // The root moves when the chord changes between root position and an inversion: up an octave on
  // leaving position 0 (30 to 42), down an octave on returning to it (30 to 18). From one
  // inversion to another, or with no change, it stays at 30.
  struct Case {
    int32_t previous, inversion, rootPitch;
  } cases[] = {{0, 2, 42}, {2, 0, 18}, {1, 2, 30}, {0, 0, 30}};
  for (const auto& c : cases) {
    VoiceRecord root;
    root.Pitch = 30;
    root.StaffCode = SemitoneToStaffCode(30);
    // A number other than 1, so that the check below shows voice 1 being renumbered rather than
    // copied as it came.
    root.Number = 3;
    root.Active = 1;
    BuildChordFromRootVoice(false, 0, true, 3, c.previous, root, Dominant, c.inversion);
    EXPECT_EQ(LiveVoices[1].Pitch, c.rootPitch);
    EXPECT_EQ(LiveVoices[1].Number, 1);
    EXPECT_EQ(LiveVoices[1].StaffCode, SemitoneToStaffCode(c.rootPitch));
    EXPECT_EQ(LiveVoices[4].Active, 1);
  }
  VoiceRecord root;
  root.Pitch = 30;
  // Kind 2 builds a triad, so the fourth voice left active by the seventh chords above must be
  // switched off.
  BuildChordFromRootVoice(false, 0, true, 2, 0, root, Major, 0);
  EXPECT_EQ(LiveVoices[2].Pitch, 34);
  EXPECT_EQ(LiveVoices[3].Pitch, 37);
  EXPECT_EQ(LiveVoices[4].Active, 0);
}

TEST_F(Generator, SpreadVoicesSpatially) {
  ResetVoices(27);
  SetActiveVoiceCount(4);
  PackActiveVoices();
  // Four voices stand 64 apart from 236 to 428. Two voices use the same outer places, so voice 2
  // moves to 428, and a count of 7 leaves the positions as they were.
  SpreadVoicesSpatially(4);
  EXPECT_EQ(LiveVoices[1].X, 236);
  EXPECT_EQ(LiveVoices[2].X, 300);
  EXPECT_EQ(LiveVoices[3].X, 364);
  EXPECT_EQ(LiveVoices[4].X, 428);
  SpreadVoicesSpatially(2);
  EXPECT_EQ(LiveVoices[2].X, 428);
  SpreadVoicesSpatially(7);
  EXPECT_EQ(LiveVoices[2].X, 428);
}

TEST_F(Generator, ModeZeroTriadIsAMajorChordOnAKeyFittedRoot) {
  // Tessitura 3 does not shift the part's range, so the root must lie within 20..30 as given.
  CurrentTessitura = 3;
  for (int i = 0; i < 300; ++i) {
    const Draw d = Generate(true, false, 3, 0, 20, 30);
    ASSERT_EQ(d.quality, Major);
    ASSERT_EQ(d.inversion, 0);
    // In root position the root is the lowest voice, hence selector 1, and the song's first note
    // has to carry the same pitch.
    ASSERT_EQ(d.result, 1);
    ASSERT_GT(d.root.Pitch, 20);
    ASSERT_LE(d.root.Pitch, 30);
    ASSERT_TRUE(PitchInKeyScale(d.root.Pitch, 0));
    ASSERT_EQ(d.pitches, (std::vector<int32_t>{d.root.Pitch, d.root.Pitch + 4, d.root.Pitch + 7}));
    ASSERT_EQ(NoteCount, 1);
    ASSERT_EQ(SongNotes[0].Pitch, d.root.Pitch);
    ASSERT_EQ(SongNotes[0].Syllable, "0");
    ASSERT_EQ(d.root.Number, 1);
  }
}

TEST_F(Generator, TessituraLowersTheRange) {
  // Tessitura 1 with a range 12..40 draws roots in 0..16 (raised above 3 when too low).
  CurrentTessitura = 1;
  std::set<int32_t> roots;
  // The two ends shift by different amounts: 12 is below 24 and loses one octave, giving 0, while
  // 40 loses two, giving 16.
  for (int i = 0; i < 500; ++i) roots.insert(Generate(false, false, 3, 0, 12, 40).root.Pitch);
  for (int32_t r : roots) EXPECT_TRUE((r > 0 && r <= 16) || (r >= 12 && r < 15)) << r;
  // A draw near the top must occur, or the upper end was lowered too far.
  EXPECT_TRUE(roots.count(15) || roots.count(16));
}

TEST_F(Generator, ModeTwoRaisesALowRootBeforeTheTonesBelowIt) {
  // Root 8, first inversion: 8 - 8 < 3, so the root goes to 20 with the third and fifth below.
  for (int i = 0; i < 2000; ++i) {
    // The low end is excluded, so 7..8 leaves 8 as the sole root. After the raise to 20 the major
    // third is 20 + 4 - 12 = 12 and the fifth 20 + 7 - 12 = 15.
    const Draw d = Generate(false, false, 3, 2, 7, 8);
    if (d.inversion != 1) continue;
    EXPECT_EQ(d.root.Pitch, 20);
    EXPECT_EQ(d.pitches, (std::vector<int32_t>{12, 15, 20}));
    return;
  }
  FAIL() << "no first inversion drawn";
}

TEST_F(Generator, TargetSelectorByAssist) {
  // Assist 0 picks the lowest voice, 1 the second, 2 the top one (3 in a triad, 4 in a seventh
  // chord) and 3 the third; 5 picks none.
  struct Case {
    int32_t chordSize, assist, result;
  } cases[] = {{3, 0, 1}, {3, 1, 2}, {3, 2, 3}, {3, 3, 3}, {4, 2, 4}, {4, 3, 3}, {4, 5, 0}};
  for (const auto& c : cases) {
    const Draw d = Generate(true, false, c.chordSize, 3, 20, 35, c.assist);
    ASSERT_EQ(d.result, c.result) << c.chordSize << "/" << c.assist;
    // Without a chosen voice there is no target, and the index below would be -1.
    if (c.result == 0) continue;
    const int32_t target = d.pitches[c.result - 1];
    EXPECT_EQ(SongNotes[0].Pitch, target);
    // The entry just past the counted notes repeats the target, although NoteCount stays 1.
    EXPECT_EQ(SongNotes[1].Pitch, target);
    EXPECT_EQ(NoteCount, 1);
    EXPECT_EQ(CurrentPartAssist, c.assist);
  }
  // In lesson 8 the same Assist 2 that gave voice 4 above gives the lowest voice.
  CurrentLesson = 8;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Generate(true, false, 4, 3, 20, 35, 2).result, 1);
}

TEST_F(Generator, SungTargetNoteSong) {
  MsPerBeat = 500;
  ExerciseParts[2] = ExercisePart{};
  ExerciseParts[2].Assist = 3;
  SetSungTargetNote(185, '2', 2);
  EXPECT_EQ(NoteCount, 1);
  EXPECT_EQ(SongNotes[0].StartMs, 0);
  EXPECT_EQ(SongNotes[0].ScoreX, 0);
  EXPECT_EQ(SongNotes[0].WrittenStaffCode, 180);
  EXPECT_EQ(SongNotes[0].Mark, '^');
  EXPECT_EQ(SongNotes[0].Letter, 'C');
  EXPECT_EQ(SongNotes[0].LedgerCount, 1);
  EXPECT_EQ(SongNotes[0].Pitch, 28);
  EXPECT_EQ(SongNotes[0].Syllable, "2");
  // Four beats of 500 ms; the closing entry therefore starts at 2000.
  EXPECT_EQ(SongNotes[0].LengthMs, 2000);
  // The upper limit lies 50 cents, half a semitone, above the note's own frequency.
  EXPECT_NEAR(SongNotes[0].UpperFrequency / FrequencyTable[28], std::pow(2.0, 50 / 1200.0), 1e-9);
  EXPECT_EQ(SongNotes[1].ScoreX, 307);
  EXPECT_EQ(SongNotes[1].StartMs, 2000);
  EXPECT_EQ(ExerciseParts[2].FirstNote, 0);
  EXPECT_EQ(ExerciseParts[2].LastNote, 0);
  EXPECT_EQ(ExerciseParts[2].NoRepeat, 1);
  EXPECT_EQ(CurrentPartAssist, 3);
}

TEST_F(Generator, SungArpeggios) {
  MsPerBeat = 1050.5;
  SetSungArpeggioTriad(180, 200, 220, '0', 0);
  EXPECT_EQ(NoteCount, 3);
  EXPECT_EQ(MeterBeats, 3);
  // Each start is the previous rounded start plus a beat, rounded again. The half in the beat
  // length exposes this: two beats are exactly 2101, but a first start of 1050 or 1051 leads to
  // 2100.5 or 2101.5 before the second rounding.
  const int32_t starts[] = {0, Round(1050.5), Round(Round(1050.5) + 1050.5)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SongNotes[i].LengthUnits, 16);
    EXPECT_EQ(SongNotes[i].StartMs, starts[i]) << i;
    EXPECT_EQ(SongNotes[i].ScoreX, 0);
  }
  // The closing entry follows the three counted notes, returns to the first tone and is four times
  // as long as each of them.
  EXPECT_EQ(SongNotes[3].LengthUnits, 64);
  EXPECT_EQ(SongNotes[3].StaffCode, 180);
  EXPECT_EQ(CurrentPartLast, 2);
  SetSungArpeggioSeventh(180, 200, 220, 240, '0', 0);
  EXPECT_EQ(NoteCount, 4);
  EXPECT_EQ(MeterBeats, 4);
  EXPECT_EQ(SongNotes[4].LengthUnits, 64);
  EXPECT_EQ(SongNotes[4].ItemKind, 1);
  EXPECT_EQ(CurrentPartLast, 3);
}

// For every mode, tessitura and part range, many seeded draws stay inside the
// sampled pitches and build the quality and inversion they report.
TEST_F(Generator, EveryModeAndTessituraStaysSampledAndBuildsWhatItReports) {
  int draws = 0, refused = 0;
  for (int32_t tessitura = 0; tessitura <= 3; ++tessitura) {
    CurrentTessitura = tessitura;
    for (int32_t mode = 0; mode <= 4; ++mode) {
      for (int32_t chordSize : {3, 4}) {
        for (bool lessonMode : {true, false}) {
          for (int32_t low = 0; low <= 46; low += 3) {
            for (int32_t high = low + 5; high <= 51; high += 4) {
              // The shifted range must hold a root, and for random notes as
              // many distinct sampled pitches as voices; others are refused
              // (tested below).
              int32_t effectiveLow = low, effectiveHigh = high;
              // Repeats the generator's shift so that the sweep can skip ranges which would end
              // the program. With tessitura 1, low 21 and high 26 become 9 and 2, which is
              // refused.
              if (tessitura == 1) {
                effectiveLow = low >= 24 ? low - 24 : low >= 12 ? low - 12 : low;
                effectiveHigh = high >= 24 ? high - 24 : high >= 12 ? high - 12 : high;
              } else if (tessitura == 2) {
                effectiveLow = low >= 12 ? low - 12 : low;
                effectiveHigh = high >= 12 ? high - 12 : high;
              }
              // For random notes the low end is at least 2, and since it is excluded the lowest
              // draw is 3.
              if (mode == 4) effectiveLow = std::max(effectiveLow, 2);
              // With the low end excluded, high minus low is the number of pitches available.
              if (effectiveHigh - effectiveLow < (mode == 4 ? chordSize : 1)) {
                ++refused;
                continue;
              }
              for (int rep = 0; rep < 4; ++rep) {
                // Seeding by the running draw number gives each draw its own sequence and lets a
                // failing one be repeated alone.
                SeedRandom(static_cast<uint32_t>(draws + 1));
                const Draw d = Generate(lessonMode, rep % 2 == 1, chordSize, mode, low, high, rep);
                ++draws;
                SCOPED_TRACE(testing::Message() << "tessitura " << tessitura << " mode " << mode << " size "
                                                << chordSize << " lesson " << lessonMode << " range " << low
                                                << ".." << high << " quality " << d.quality << " inversion "
                                                << d.inversion);
                ASSERT_EQ(static_cast<int32_t>(d.pitches.size()), chordSize);
                for (int32_t p : d.pitches) {
                  ASSERT_GE(p, kLowestSampledPitch);
                  ASSERT_LE(p, kHighestSampledPitch);
                }
                if (mode == 4) {
                  ASSERT_EQ(d.quality, RandomNotes);
                  ASSERT_EQ(std::set<int32_t>(d.pitches.begin(), d.pitches.end()).size(), d.pitches.size());
                  // Random notes have no root or inversion to compare.
                  continue;
                }
                if (mode == 0 || mode == 2) {
                  ASSERT_EQ(d.quality, Major);
                }
                if (mode == 0 || mode == 1) {
                  ASSERT_EQ(d.inversion, 0);
                }
                int32_t rootKey, pattern, quality, inversion, s1, s2, s3, rootPitch, h1, h2, h3;
                // The analyser works out the chord again from the voices, which checks the
                // reported values against what was built.
                ASSERT_TRUE(AnalyseVoiceChord(0, rootKey, pattern, quality, inversion,
                                              s1, s2, s3, rootPitch, h1, h2, h3));
                ASSERT_EQ(quality, d.quality);
                // An augmented triad divides the octave into 4 + 4 + 4 semitones and a diminished
                // seventh into 3 + 3 + 3 + 3, so each inversion looks like root position on
                // another root. Root and inversion cannot be recovered from the pitches.
                const bool symmetric = (chordSize == 3 && d.quality == Augmented) ||
                                       (chordSize == 4 && d.quality == Diminished);
                if (!symmetric) {
                  ASSERT_EQ(inversion, d.inversion);
                  ASSERT_EQ(rootPitch, d.root.Pitch);
                }
              }
            }
          }
        }
      }
    }
  }
  // Guards the sweep itself: if the filter above skipped too much, the checks would pass with
  // little tested.
  EXPECT_GT(draws, 10000);
  EXPECT_LT(refused, draws / 10);
}

TEST_F(Generator, RangesThatCannotHoldTheChordAreRefusedByPart) {
  struct Case {
    int32_t tessitura, mode, low, high, chordSize;
  } cases[] = {
      {0, 0, 20, 20, 3},  // empty
      {0, 1, 30, 20, 3},  // inverted
      {1, 0, 20, 30, 3},  // 20 - 12 = 8 but 30 - 24 = 6: inverted by the shift
      {0, 4, 20, 23, 4},  // three pitches for four distinct random notes
  };
  for (const auto& c : cases) {
    CurrentTessitura = c.tessitura;
    ExerciseParts[5] = ExercisePart{};
    ExerciseParts[5].Mode = c.mode;
    ExerciseParts[5].LowNote = c.low;
    ExerciseParts[5].HighNote = c.high;
    VoiceRecord root;
    int32_t quality = 0, inversion = 0;
    // The refusal ends the process, so the call runs in a child that inherits the globals set
    // above.
    EXPECT_EXIT(GenerateExerciseChord(true, false, c.chordSize, 5, root, quality, inversion),
                testing::ExitedWithCode(StopExitCode(kStopPartRange)), "")
        << c.low << ".." << c.high;
  }
  // The log line names the part.
  testsupport::TempDir dir;
  const std::string log = dir / "debug.txt";
  CurrentTessitura = 1;
  ExerciseParts[7] = ExercisePart{};
  ExerciseParts[7].LowNote = 21;
  ExerciseParts[7].HighNote = 30;
  // The log is created inside the child that stops; the parent reads the file afterwards.
  auto generate = [&] {
    CreateLogFile(log);
    VoiceRecord root;
    int32_t quality = 0, inversion = 0;
    GenerateExerciseChord(false, false, 3, 7, root, quality, inversion);
  };
  EXPECT_EXIT(generate(), testing::ExitedWithCode(StopExitCode(kStopPartRange)), "");
  EXPECT_EQ(testsupport::ReadFile(log), StopLogLine(7, kStopPartRange) + "\r\n");

  // A voice with nothing left to draw stops instead of spinning.
  VoiceRecord copy;
  ResetVoices(27);
  EXPECT_EXIT(BuildChordVoice(0, 20, 21, true, 2, 1, 0, 0, 21, copy),
              testing::ExitedWithCode(StopExitCode(kStopRandomRange)), "");
}
