// Question building of the left-or-right, how-many-notes, note-in-chord and
// which-note lessons per Mode, assist and tessitura with a seeded generator;
// the caps of their helps; "From C"; the refusal of parts whose questions
// would have no true answer, no end to their redraws or no samples; and the
// authored courses, loaded by the lesson loader, passing those checks.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "music/exercise_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "lesson_fixture.h"
#include "lessons/ear/how_many_notes_lesson.h"
#include "lessons/ear/left_or_right_lesson.h"
#include "lessons/ear/note_in_chord_lesson.h"
#include "lessons/ear/which_note_lesson.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/stop.h"
#include "app/startup.h"
#include "core/util.h"
#include "support/helpers.h"

namespace {

// Voice calls go to a recording layer; the helps that place the notes pan
// real sources on OpenAL's null device. No window is needed.
class EarUnitQuestion : public ::testing::Test {
 protected:
  // Order matters: the sources must exist before the layer that carries them is installed, and
  // ResetVoices comes before the Flute instruments, so the reset cannot undo them.
  void SetUp() override {
    lessontest::StartNullOpenAl();
    lessontest::MakeVoiceSources(layer_.sources);
    previous_ = SetVoiceSoundLayer(&layer_);
    ResetVoices(27);
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
    CreateLeftOrRightLessonButtons();
    CreateHowManyNotesLessonButtons();
    CreateNoteInChordLessonButtons();
    CreateWhichNoteLessonButtons();
    // Part() fills ExerciseParts[0] only, so all four lessons must point at part 0.
    for (EarLessonCells* c : {&LeftOrRight.Frame, &HowManyNotes.Frame, &NoteInChord.Frame, &WhichNote.Frame})
      c->PartIndex = 0;
  }
  // The voices are stopped while the recording layer is still installed. The layer is a member of
  // the fixture and dies with it, so the previous one has to be back in place before then.
  void TearDown() override {
    StopAllVoices();
    SetVoiceSoundLayer(previous_);
  }
  // Part 0 of the course (and the running part's cells).
  static void Part(int32_t mode, int32_t low, int32_t high, int32_t assist, int32_t base = 27, int32_t last = 34) {
    ExercisePart p;
    p.FirstNote = 0;
    p.LastNote = 9;
    p.Mode = mode;
    p.LowNote = low;
    p.HighNote = high;
    p.Assist = assist;
    p.BaseNote = base;
    p.LastPitch = last;
    // Kind 9 marks the last part of a course; the loop over the authored courses below ends on it
    // too.
    p.Kind = 9;
    ExerciseParts[0] = p;
    // No lesson loader runs here, so the running part's copies of base note and assist are set by
    // hand and must always match the part.
    CurrentBaseNote = base;
    CurrentPartAssist = assist;
  }
  // The pitches come in voice order, not sorted, so two calls can be compared voice by voice as
  // long as the same voices stay active.
  static std::vector<int32_t> ActivePitches() {
    std::vector<int32_t> v;
    for (int32_t k = 1; k <= 4; ++k)
      if (LiveVoices[k].Active) v.push_back(LiveVoices[k].Pitch);
    return v;
  }

  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
};

// --- left or right --------------------------------------------------------------

TEST_F(EarUnitQuestion, LeftOrRightGivesTheAskedPropertyToTheDrawnSide) {
  // The tessitura t is 0 for none, 1 for low, 2 for medium and 3 for high. None and high leave a
  // pitch where it is, medium takes it down 12, and low takes it down 24, or only 12 where 24
  // would fall below the lowest sample, 3.
  struct Case {
    const char* name;
    int32_t mode, low, high, assist, base, last, t;
    std::set<int32_t> pitches;  // every pitch a side can get
  };
  // The sets follow from range and tessitura. The fixed higher case at medium takes base 27 and
  // last 34 down to 15 and 22. Random pitches include both ends of the range: 27 to 30 at low
  // gives 3 to 6.
  const Case cases[] = {
      {"sinus, fixed, medium", 0, 27, 39, 0, 27, 34, 2, {15}},
      {"sinus, fixed, low", 0, 27, 39, 0, 20, 34, 1, {8}},  // 20 - 24 is not sampled: 20 - 12
      {"louder, random, high", 3, 27, 29, 1, 27, 34, 3, {27, 28, 29}},
      {"louder, white offsets, none", 2, 27, 32, 1, 27, 34, 0, {27, 29, 30, 32}},  // offsets 1 and 4 refused
      {"higher, fixed, medium", 0, 27, 39, 2, 27, 34, 2, {15, 22}},
      {"higher, fixed equal last, high", 0, 27, 39, 2, 27, 27, 3, {27, 28}},  // the last pitch + 1
      {"higher, random, low", 4, 27, 30, 2, 27, 34, 1, {3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Part(c.mode, c.low, c.high, c.assist, c.base, c.last);
    CurrentTessitura = c.t;
    std::set<int32_t> pitches, sides;
    // Seeding anew for each question makes every failure repeatable from its seed alone, whatever
    // the earlier questions drew.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      SeedRandom(seed);
      BuildLeftOrRightQuestion();
      const VoiceRecord& left = LiveVoices[1];
      const VoiceRecord& right = LiveVoices[2];
      ASSERT_EQ(left.X, 236) << c.name;
      ASSERT_EQ(right.X, 428) << c.name;
      ASSERT_EQ(left.Number, 1);
      ASSERT_EQ(right.Number, 2);
      // The side numbers run against the voice numbers: side 2 is the left, voice 1 at X 236, and
      // side 1 is the right, voice 2 at X 428.
      const int32_t side = LeftOrRight.CorrectSide;
      ASSERT_TRUE(side == 1 || side == 2);
      sides.insert(side);
      const VoiceRecord& correct = side == 2 ? left : right;
      const VoiceRecord& other = side == 2 ? right : left;
      // The assist picks the property that sets the correct side apart: 0 the instrument, 1 the
      // loudness, 2 the pitch. For 0 and 1 the pitches must be equal, or the learner could tell
      // the sides by something that was not asked.
      switch (c.assist) {
        case 0:
          ASSERT_EQ(correct.Instrument, Sinus) << c.name;
          ASSERT_EQ(other.Instrument, Flute) << c.name;
          ASSERT_EQ(left.Pitch, right.Pitch) << c.name;
          break;
        case 1:
          ASSERT_EQ(correct.Gain, 100);
          ASSERT_EQ(other.Gain, 25) << c.name;
          ASSERT_EQ(other.Level, 25) << c.name;
          ASSERT_EQ(left.Pitch, right.Pitch) << c.name;
          break;
        default:
          ASSERT_GT(correct.Pitch, other.Pitch) << c.name << " seed " << seed;
          ASSERT_EQ(correct.Instrument, Flute);
          break;
      }
      ASSERT_EQ(left.StaffCode, SemitoneToStaffCode(left.Pitch));
      pitches.insert(left.Pitch);
      pitches.insert(right.Pitch);
      ASSERT_EQ(PointsToEarn, 20);
      ASSERT_EQ(LeftOrRight.Frame.GivenAnswer, 0);
    }
    // Comparing whole sets catches both a pitch outside the range and one that 300 questions never
    // reached.
    EXPECT_EQ(pitches, c.pitches) << c.name;
    EXPECT_EQ(sides.size(), 2u) << c.name << ": both sides are asked";
  }
}

TEST_F(EarUnitQuestion, LeftOrRightDrawsAHigherQuestionAgainWhenTheTessituraJoinsItsPitches) {
  // Low tessitura: 15 and 27 both become 3, 16 and 28 both 4; about one
  // draw in fifty is such a pair, which must not make a question that
  // sounds one note on both sides.
  Part(3, 15, 28, 2);
  // The 14 pitches from 15 to 28 form 91 pairs, and the low tessitura joins two of them, which is
  // where the one in fifty comes from.
  CurrentTessitura = 1;
  std::set<int32_t> pitches;
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    SeedRandom(seed);
    BuildLeftOrRightQuestion();
    ASSERT_NE(LiveVoices[1].Pitch, LiveVoices[2].Pitch) << "seed " << seed;
    const int32_t high = std::max(LiveVoices[1].Pitch, LiveVoices[2].Pitch);
    ASSERT_EQ(LeftOrRight.CorrectSide == 2 ? LiveVoices[1].Pitch : LiveVoices[2].Pitch, high);
    pitches.insert(LiveVoices[1].Pitch);
    pitches.insert(LiveVoices[2].Pitch);
  }
  // Pitches 27 and 28 go down 24 to 3 and 4. Pitch 26 would land on 2, below the samples, so it
  // goes down 12 to 14, as do all those under it, down to 15, which becomes 3. The result is 3 to
  // 14 without a gap.
  EXPECT_EQ(pitches, (std::set<int32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

// --- how many notes --------------------------------------------------------------

TEST_F(EarUnitQuestion, HowManyNotesBuildsChordsOfTheModeInTheLearnersRange) {
  struct Case {
    const char* name;
    int32_t mode, low, high, t;
    int32_t rootLow, rootHigh;  // the root lies in (rootLow, rootHigh]
    std::set<int32_t> qualities, inversions;
  };
  // Both ends of the range move by the same amount, so its width is kept: 36 to 40 at low becomes
  // 12 to 16. For 20 to 39 at low the lower end allows only 12, and the upper end follows it to
  // 27. With equal ends the half-open range would be empty, so 30 to 30 is widened to 42.
  const Case cases[] = {
      {"major root position, medium", 0, 27, 36, 2, 15, 24, {2}, {0}},
      {"qualities, high", 1, 27, 36, 3, 27, 36, {2, 3, 4, 5, 6, 7, 8}, {0}},
      {"inversions, low", 2, 36, 40, 1, 12, 16, {2}, {0, 1, 2, 3}},
      {"both, none", 3, 36, 40, 0, 36, 40, {2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3}},
      {"one pitch: an octave above", 0, 30, 30, 3, 30, 42, {2}, {0}},
      {"random notes, low", 4, 20, 39, 1, 8, 27, {0}, {0}},  // 20 - 24 is not sampled: both - 12
  };
  for (const Case& c : cases) {
    Part(c.mode, c.low, c.high, 0);
    CurrentTessitura = c.t;
    std::set<int32_t> counts, qualities, inversions;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
      SeedRandom(seed);
      BuildHowManyNotesQuestion();
      const std::vector<int32_t> p = ActivePitches();
      ASSERT_EQ(static_cast<int32_t>(p.size()), HowManyNotes.NoteCount) << c.name;
      ASSERT_EQ(std::set<int32_t>(p.begin(), p.end()).size(), p.size()) << c.name << ": distinct notes";
      ASSERT_EQ(HowManyNotes.LowNote, c.rootLow) << c.name;
      ASSERT_EQ(HowManyNotes.HighNote, c.rootHigh) << c.name;
      // Voice 1 holds the root even in an inversion, where another voice may sound below it. The
      // bounds therefore apply to voice 1 and not to the lowest pitch.
      const int32_t root = LiveVoices[1].Pitch;
      ASSERT_GT(root, c.rootLow) << c.name;
      ASSERT_LE(root, c.rootHigh) << c.name;
      // X 332 is midway between the left and right places 236 and 428, so no note stands apart by
      // its position before a help is used.
      for (int32_t k = 1; k <= 4; ++k) ASSERT_EQ(LiveVoices[k].X, 332);
      // Mode 4 draws loose notes without a root, so each of them must lie in the range, while in
      // the other modes only the root has to.
      if (c.mode == 4) {
        ASSERT_EQ(HowManyNotes.RandomNotes, 1);
        for (int32_t q : p) ASSERT_TRUE(q > c.rootLow && q <= c.rootHigh) << c.name;
      } else if (HowManyNotes.NoteCount >= 3 && c.mode == 0) {
        // With fewer than three notes at least one of voices 1 to 3 is silent, so the steps are
        // checked from three notes on.
        ASSERT_EQ(LiveVoices[2].Pitch - root, 4) << c.name << ": the major third";
        ASSERT_EQ(LiveVoices[3].Pitch - root, 7) << c.name << ": the fifth";
      }
      // Qualities 6 to 8 and inversion 3 need a fourth note, so they may only turn up when the
      // count is 4.
      if (HowManyNotes.NoteCount < 4 && c.mode != 4) {
        ASSERT_LE(HowManyNotes.Quality, 5) << c.name << ": triad qualities below four notes";
        ASSERT_LE(HowManyNotes.Inversion, 2) << c.name;
      }
      ASSERT_EQ(HowManyNotes.Frame.GivenAnswer, 0);
      counts.insert(HowManyNotes.NoteCount);
      qualities.insert(HowManyNotes.Quality);
      inversions.insert(HowManyNotes.Inversion);
    }
    EXPECT_EQ(counts, (std::set<int32_t>{1, 2, 3, 4})) << c.name;
    EXPECT_EQ(qualities, c.qualities) << c.name;
    EXPECT_EQ(inversions, c.inversions) << c.name;
  }
}

// The draw itself on scripted draws: a first 1 is drawn once again, and the
// second draw stands, 1 too.
TEST(HowManyNotesDraw, AFirstOneIsDrawnOnceAgain) {
  // The count is the draw plus one. A first draw of 0 uses up a second one, so {0, 2} gives 3,
  // while {2} alone gives 3 without a second draw.
  struct Case {
    std::vector<int32_t> draws;  // what randomBelow(4) gives, in turn
    int32_t count;
  } const cases[] = {{{1}, 2}, {{2}, 3}, {{3}, 4}, {{0, 0}, 1}, {{0, 1}, 2}, {{0, 2}, 3}, {{0, 3}, 4}};
  // Static variables can be used by the lambda without a capture, so it still converts to a plain
  // function pointer. They outlive each case, which is why the loop sets all three afresh.
  static std::vector<int32_t> script;
  static std::size_t at;
  static std::vector<int32_t> bounds;
  for (const Case& c : cases) {
    script = c.draws;
    at = 0;
    bounds.clear();
    const int32_t n = DrawHowManyNotesCount([](int32_t below) {
      bounds.push_back(below);
      // A draw beyond the script gets 99 and does not advance the position; the surplus entry in
      // bounds then fails the last check of the case.
      return at < script.size() ? script[at++] : 99;
    });
    EXPECT_EQ(n, c.count) << "first draw " << c.draws[0];
    EXPECT_EQ(at, c.draws.size()) << "first draw " << c.draws[0];
    EXPECT_EQ(bounds, std::vector<int32_t>(c.draws.size(), 4)) << "first draw " << c.draws[0];
  }
}

TEST_F(EarUnitQuestion, HowManyNotesAsksOneNoteRarely) {
  Part(0, 27, 36, 0);
  CurrentTessitura = 3;
  int32_t counts[5] = {0, 0, 0, 0, 0};
  for (uint32_t seed = 1; seed <= 1600; ++seed) {
    SeedRandom(seed);
    BuildHowManyNotesQuestion();
    counts[HowManyNotes.NoteCount] += 1;
  }
  // 1/16 against 5/16 each.
  EXPECT_GT(counts[1], 50);
  // Of 1600 questions about 100 should have one note and about 500 each of the other counts.
  // Without the second draw one note would come up about 400 times, far over this limit.
  EXPECT_LT(counts[1], 160);
  for (int32_t n = 2; n <= 4; ++n) EXPECT_GT(counts[n], 400) << n;
}

// --- note in chord ----------------------------------------------------------------

TEST_F(EarUnitQuestion, NoteInChordSortsTheChordAndDrawsTheSingleNoteNearIt) {
  struct Case {
    const char* name;
    int32_t mode, low, high, assist, t;
    std::set<std::vector<int32_t>> shapes;  // steps above the lowest note (empty: any)
    bool chromatic;
  };
  // The shapes are measured from the lowest note. Inverting 0, 4, 7 once gives 4, 7, 12, which is
  // 0, 3, 8 from its own bottom; inverting it again gives 7, 12, 16, which is 0, 5, 9. Assist 1
  // makes the question chromatic, assist 0 does not.
  const Case cases[] = {
      {"major, medium", 0, 27, 36, 0, 2, {{0, 4, 7}}, false},
      {"inversions, high", 2, 35, 44, 1, 3, {{0, 4, 7}, {0, 3, 8}, {0, 5, 9}}, true},
      {"qualities, low", 1, 27, 36, 0, 1, {{0, 4, 7}, {0, 3, 7}, {0, 4, 8}, {0, 3, 6}}, false},
      {"random notes, none", 4, 27, 39, 1, 0, {}, true},
  };
  for (const Case& c : cases) {
    Part(c.mode, c.low, c.high, c.assist);
    CurrentTessitura = c.t;
    std::set<std::vector<int32_t>> shapes;
    int32_t contained = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      SeedRandom(seed);
      BuildNoteInChordQuestion();
      std::vector<int32_t> chord;
      for (int32_t k = 0; k < 3; ++k) {
        // ChordVoices counts from 0 and LiveVoices from 1. Both must hold the chord in the same
        // rising order, since the bounds below take chord[0] as the lowest note and chord[2] as
        // the highest.
        ASSERT_EQ(NoteInChord.ChordVoices[k].Number, k + 1);
        ASSERT_EQ(LiveVoices[k + 1].Pitch, NoteInChord.ChordVoices[k].Pitch);
        chord.push_back(NoteInChord.ChordVoices[k].Pitch);
      }
      ASSERT_TRUE(std::is_sorted(chord.begin(), chord.end())) << c.name;
      ASSERT_EQ(std::set<int32_t>(chord.begin(), chord.end()).size(), 3u);
      shapes.insert({0, chord[1] - chord[0], chord[2] - chord[0]});
      const int32_t s = NoteInChord.SingleNote;
      // The single note may lie up to four steps outside the chord but never below 3 or above 51.
      // The chord 15, 19, 22 allows 11 to 26; for 3, 7, 10 the lower bound stays 3, because 3 - 4
      // is below it.
      ASSERT_GE(s, std::max(3, chord[0] - 4)) << c.name;
      ASSERT_LE(s, std::min(51, chord[2] + 4)) << c.name;
      ASSERT_EQ(NoteInChordContained(), std::count(chord.begin(), chord.end(), s) == 1);
      contained += NoteInChordContained() ? 1 : 0;
      ASSERT_EQ(NoteInChord.Chromatic, c.chromatic ? 1 : 0);
      // The single note is kept in its own cell and not in voice 4, so ActivePitches() returns the
      // chord alone in this lesson.
      ASSERT_EQ(LiveVoices[4].Active, 0);
      ASSERT_EQ(NoteInChord.ChordShown, 0);
      ASSERT_EQ(NoteInChord.Frame.GivenAnswer, -1);
      ASSERT_EQ(ChordPlaybackState, 13) << "the chord sounds after 20 ticks";
    }
    if (!c.shapes.empty()) {
      EXPECT_EQ(shapes, c.shapes) << c.name;
    }
    // The redraws favour a contained note: about half the questions, far
    // more than one uniform draw over the chord's span would give.
    EXPECT_GT(contained, 90) << c.name;
    // The upper limit keeps the answer open: 250 of 300 contained notes would let a learner score
    // by always giving the same answer.
    EXPECT_LT(contained, 250) << c.name;
  }
}

TEST_F(EarUnitQuestion, NoteInChordCountsOnlyTheSamePitchAsContained) {
  Part(0, 27, 36, 0);
  CurrentTessitura = 3;
  // No seed is needed: mode 0 gives the shape 0, 4, 7 whatever root is drawn, so low + 4 is in the
  // chord and low + 1 is not. The octaves at low + 12 and low - 12 share the note's name but are
  // other pitches.
  BuildNoteInChordQuestion();
  const int32_t low = NoteInChord.ChordVoices[0].Pitch;
  for (const auto& [single, contained] :
       std::vector<std::pair<int32_t, bool>>{{low, true}, {low + 12, false}, {low - 12, false}, {low + 4, true}, {low + 1, false}}) {
    // The answer is worked out from the cells at each call, so changing the single note is enough
    // to change it.
    NoteInChord.SingleNote = single;
    EXPECT_EQ(NoteInChordContained(), contained) << single - low;
  }
}

// --- which note --------------------------------------------------------------------

TEST_F(EarUnitQuestion, WhichNoteSetsTheAskedNoteApartByItsAssist) {
  struct Case {
    const char* name;
    int32_t mode, low, high, assist, t;
    int32_t askedInstrument, askedGain, otherGain;
  };
  const Case cases[] = {
      {"sinus, major, medium", 0, 27, 36, 0, 2, Sinus, 100, 100},
      {"loudest, qualities, low", 1, 27, 36, 1, 1, Flute, 100, 20},
      {"softest, both, high", 3, 36, 43, 2, 3, Flute, 20, 100},
      {"softest, random, none", 4, 27, 39, 2, 0, Flute, 20, 100},
  };
  for (const Case& c : cases) {
    Part(c.mode, c.low, c.high, c.assist);
    CurrentTessitura = c.t;
    std::set<int32_t> asked;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      SeedRandom(seed);
      BuildWhichNoteQuestion();
      // The voices must rise in pitch because the answer counts from the lowest note: answer 0 is
      // voice 1 and answer 2 is voice 3.
      ASSERT_LT(LiveVoices[1].Pitch, LiveVoices[2].Pitch) << c.name;
      ASSERT_LT(LiveVoices[2].Pitch, LiveVoices[3].Pitch) << c.name;
      ASSERT_GT(LiveVoices[1].Pitch, 2);
      const int32_t a = WhichNote.CorrectAnswer;
      ASSERT_TRUE(a >= 0 && a <= 2);
      asked.insert(a);
      for (int32_t k = 1; k <= 3; ++k) {
        const bool isAsked = k == a + 1;
        ASSERT_EQ(LiveVoices[k].Number, k);
        ASSERT_EQ(LiveVoices[k].Instrument, isAsked ? c.askedInstrument : Flute) << c.name;
        ASSERT_EQ(LiveVoices[k].Gain, isAsked ? c.askedGain : c.otherGain) << c.name;
        ASSERT_EQ(PlayedVoices[k].Pitch, LiveVoices[k].Pitch);
      }
      ASSERT_EQ(CountWhichNoteLessonChoices(), 3);
      // Answers count from 0 in this lesson, so "none given" has to be -1. Left-or-right counts
      // its sides from 1 and can use 0 for it.
      ASSERT_EQ(WhichNote.Frame.GivenAnswer, -1);
      ASSERT_EQ(PointsToEarn, 20);
    }
    EXPECT_EQ(asked, (std::set<int32_t>{0, 1, 2})) << c.name;
  }
}

// --- caps ----------------------------------------------------------------------------

struct HelpStep {
  // A code can mean different things in different lessons: 153 sounds the chord in lesson 7 but is
  // the fifty-fifty help in lesson 9.
  int32_t code;
  int32_t points;  // PointsToEarn afterwards
  int32_t state;   // ChordPlaybackState afterwards: 13/14/2 wait for the highlight, 11/12/6 play at once
};

struct CapCase {
  const char* name;
  int32_t lesson;  // 5, 6, 7, 9
  std::vector<HelpStep> steps;
};

class EarUnitCaps : public EarUnitQuestion, public ::testing::WithParamInterface<CapCase> {};

// Builds a fresh question and then uses the helps in turn on that same question, so the points
// carry over from step to step. An empty list only builds. A failed ASSERT leaves this function
// but not the calling test.
void BuildAndAct(int32_t lesson, const std::vector<HelpStep>& steps) {
  EarLessonCells* c = nullptr;
  void (*handle)() = nullptr;
  switch (lesson) {
    case 5: BuildLeftOrRightQuestion(); c = &LeftOrRight.Frame; handle = HandleLeftOrRightLessonAction; break;
    case 6: BuildHowManyNotesQuestion(); c = &HowManyNotes.Frame; handle = HandleHowManyNotesLessonAction; break;
    case 7: BuildNoteInChordQuestion(); c = &NoteInChord.Frame; handle = HandleNoteInChordLessonAction; break;
    default: BuildWhichNoteQuestion(); c = &WhichNote.Frame; handle = HandleWhichNoteLessonAction; break;
  }
  for (const HelpStep& s : steps) {
    c->Actions.PendingAction = s.code;
    c->Actions.QueuedAction = s.code;
    handle();
    // The handler has to clear the pending action, or the same help would be taken again on its
    // next call.
    ASSERT_EQ(c->Actions.PendingAction, 0) << "code " << s.code;
    EXPECT_EQ(PointsToEarn, s.points) << "after code " << s.code;
    EXPECT_EQ(ChordPlaybackState, s.state) << "after code " << s.code;
  }
}

// "From C" pressed on the question in place.
void BuildAndActFromC(int32_t lesson) {
  EarLessonCells* cells = lesson == 5   ? &LeftOrRight.Frame
                          : lesson == 6 ? &HowManyNotes.Frame
                          : lesson == 7 ? &NoteInChord.Frame
                                        : &WhichNote.Frame;
  cells->Actions.PendingAction = 130;
  switch (lesson) {
    case 5: HandleLeftOrRightLessonAction(); break;
    case 6: HandleHowManyNotesLessonAction(); break;
    case 7: HandleNoteInChordLessonAction(); break;
    default: HandleWhichNoteLessonAction(); break;
  }
  EXPECT_EQ(cells->Actions.PendingAction, 0);
}

// A help lowers the points to its cap and never raises them. In lesson 9 the arpeggiated help
// takes 20 to 6; the spatial help, whose cap is 16, then leaves 6 as it is. Only a step that
// lowered the points waits for the highlight.
TEST_P(EarUnitCaps, TheFirstUseLowersToTheCapAndWaitsOnlyWhenItLowered) {
  Part(0, 27, 36, 2);
  CurrentTessitura = 2;
  SeedRandom(5);
  BuildAndAct(GetParam().lesson, GetParam().steps);
}

// The state follows from the code and from whether the points fell. When they fell, 129 gives 14,
// 154 gives 2 and the other codes 13. When they did not, 129 gives 12, 154 and 155 give 6 and the
// rest 11. Using the same help twice shows both, as spatial does in lesson 6: 14 points with state
// 13, then 14 points with state 11.
INSTANTIATE_TEST_SUITE_P(
    Lessons, EarUnitCaps,
    ::testing::Values(
        CapCase{"LeftOrRightArpeggiatedThenNotes", 5, {{129, 10, 14}, {156, 1, 13}, {129, 1, 12}}},
        CapCase{"LeftOrRightNotesThenArpeggiated", 5, {{156, 1, 13}, {129, 1, 12}, {130, 1, 11}}},
        CapCase{"LeftOrRightSimultaneousNeverLowers", 5, {{128, 20, 11}, {128, 20, 11}, {130, 5, 13}}},
        CapCase{"HowManyFromCThenArpeggiated", 6, {{130, 6, 13}, {129, 2, 14}, {59, 2, 11}}},
        CapCase{"HowManySpatialAfterFromC", 6, {{130, 6, 13}, {59, 6, 11}, {156, 1, 13}}},
        CapCase{"HowManySpatialTwice", 6, {{59, 14, 13}, {59, 14, 11}, {128, 14, 11}}},
        CapCase{"NoteInChordSpatialThenChord", 7, {{59, 16, 13}, {153, 2, 13}, {155, 2, 6}}},
        CapCase{"NoteInChordChordThenSpatial", 7, {{153, 2, 13}, {59, 2, 11}, {129, 2, 12}}},
        CapCase{"NoteInChordSingleNoteShown", 7, {{154, 1, 2}, {154, 1, 6}, {128, 1, 11}}},
        CapCase{"NoteInChordArpeggiatedThenFromC", 7, {{129, 4, 14}, {130, 4, 11}}},
        CapCase{"WhichNoteSpatialThenArpeggiated", 9, {{59, 16, 13}, {129, 6, 14}, {128, 6, 11}}},
        CapCase{"WhichNoteArpeggiatedThenSpatial", 9, {{129, 6, 14}, {59, 6, 11}, {130, 6, 11}}},
        CapCase{"WhichNoteFiftyFifty", 9, {{153, 2, 13}, {153, 2, 11}, {130, 2, 11}}}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

TEST_F(EarUnitQuestion, FiftyFiftyLeavesTheAskedNoteAndOneOther) {
  Part(0, 27, 36, 0);
  CurrentTessitura = 2;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SeedRandom(seed);
    // The second press must not take away another choice, since that would leave one button and
    // give the answer away.
    BuildAndAct(9, {{153, 2, 13}, {153, 2, 11}});
    ASSERT_EQ(CountWhichNoteLessonChoices(), 2);
    ASSERT_EQ(WhichNote.Offered[WhichNote.CorrectAnswer], 1);
  }
}

// --- From C --------------------------------------------------------------------------

TEST_F(EarUnitQuestion, FromCMovesTheLowestNoteOntoTheLearnersCAndNothingWithoutATessitura) {
  struct Case {
    int32_t lesson, t;
    int32_t lowestAfter;  // -1: the notes stay where they were
  };
  // The learner's C is 3 at low, 15 at medium and 27 at high, an octave apart each time. Without a
  // tessitura there is no C to move to, so the question must stay as it was.
  const Case cases[] = {{5, 2, 15}, {5, 0, -1}, {6, 1, 3}, {6, 0, -1}, {7, 2, 15}, {7, 0, -1}, {9, 3, 27}, {9, 0, -1}};
  for (const Case& c : cases) {
    // Inverted chords: a voice below voices 1 and 2 must land on the C too.
    Part(c.lesson == 5 ? 0 : 3, 36, 40, 2, 36, 40);
    CurrentTessitura = c.t;
    // A shift left over from an earlier use must not come back.
    HowManyNotes.FromCShift = NoteInChord.FromCShift = WhichNote.FromCShift = 17;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SeedRandom(seed);
      BuildAndAct(c.lesson, {});
      const std::vector<int32_t> asked = ActivePitches();
      // ActivePitches() does not include the single note, so it is remembered separately and has
      // to be shifted along with the chord.
      const int32_t askedSingle = NoteInChord.SingleNote;
      const bool contained = NoteInChordContained();
      BuildAndActFromC(c.lesson);
      const std::vector<int32_t> moved = ActivePitches();
      ASSERT_EQ(moved.size(), asked.size());
      const int32_t lowest = *std::min_element(moved.begin(), moved.end());
      if (c.lowestAfter < 0) {
        ASSERT_EQ(moved, asked) << "lesson " << c.lesson;
        if (c.lesson == 7) {
          ASSERT_EQ(NoteInChord.SingleNote, askedSingle);
        }
      } else {
        ASSERT_EQ(lowest, c.lowestAfter) << "lesson " << c.lesson << " seed " << seed;
        // The shift is read off the lowest notes and must then hold for every voice. If the lowest
        // goes from 20 to 15, all the others go down 5 as well and the chord keeps its shape.
        const int32_t shift = *std::min_element(asked.begin(), asked.end()) - lowest;
        for (std::size_t i = 0; i < moved.size(); ++i) ASSERT_EQ(moved[i], asked[i] - shift);
        if (c.lesson == 7) {
          ASSERT_EQ(NoteInChord.SingleNote, askedSingle - shift);
        }
      }
      if (c.lesson == 7) {
        // Chord and single note move by the same amount, so whether the note is contained cannot
        // change under a help.
        ASSERT_EQ(NoteInChordContained(), contained) << "the answer stays";
      }
      ASSERT_GE(lowest, 3) << "every note keeps a sample";
    }
  }
}

// --- refused parts ---------------------------------------------------------------

struct RefusedCase {
  const char* name;
  int32_t lesson;
  int32_t mode, low, high, assist, base, last, t;
  int32_t stop;
};

class EarUnitRefusedPart : public EarUnitQuestion, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(EarUnitRefusedPart, StopsWithALogLineNamingThePart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const RefusedCase& c = GetParam();
  // Parts 0 and 1 are sound ones for every lesson. Left-or-right gets assist 2 with 27 and 34, a
  // pair that no tessitura joins.
  for (int32_t k = 0; k < 3; ++k) {
    ExerciseParts[k] = ExercisePart{};
    ExerciseParts[k].LowNote = 27;
    ExerciseParts[k].HighNote = 36;
    ExerciseParts[k].BaseNote = 27;
    ExerciseParts[k].LastPitch = 34;
    ExerciseParts[k].Assist = c.lesson == 5 ? 2 : 0;
  }
  ExercisePart& p = ExerciseParts[2];
  p.Mode = c.mode;
  p.LowNote = c.low;
  p.HighNote = c.high;
  p.Assist = c.assist;
  p.BaseNote = c.base;
  p.LastPitch = c.last;
  CurrentTessitura = c.t;
  void (*check)(const EarLessonUnit&, int32_t) = c.lesson == 5   ? CheckLeftOrRightPart
                                                  : c.lesson == 6 ? CheckHowManyNotesPart
                                                  : c.lesson == 7 ? CheckNoteInChordPart
                                                                  : CheckWhichNotePart;
  const EarLessonUnit& unit = c.lesson == 5   ? kLeftOrRightUnit
                              : c.lesson == 6 ? kHowManyNotesUnit
                              : c.lesson == 7 ? kNoteInChordUnit
                                              : kWhichNoteUnit;
  // These calls must return. They show that a check judges only the part it is given, although the
  // bad part 2 is already in the table.
  check(unit, 0);
  check(unit, 1);
  // The same path in this process and in the child that runs the test again.
  const std::string log = ::testing::TempDir() + "sonoptra_ear_refused_" + c.name + ".txt";
  // A log left by an earlier run could satisfy the search below without the child having written
  // anything.
  std::remove(log.c_str());
  // The child creates the log and stops; this process sees only the exit code and the file. A
  // check that accepts the part returns, and the child then ends with 254.
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        check(unit, 2);
        std::exit(254);
      },
      ::testing::ExitedWithCode(StopExitCode(c.stop)), "");
  // The hint is the index of the refused part, 2 here, which lets an author find the line in the
  // course.
  EXPECT_NE(testsupport::ReadFile(log).find("stopNumber=" + std::to_string(c.stop) + " errorHint=2"),
            std::string::npos)
      << testsupport::ReadFile(log);
  std::remove(log.c_str());
}

// The fixed pair 27 and 15 is joined at low: 27 - 24 is 3, and 15 can only go down 12, to 3 as
// well. For loose notes the low end is left out, so 27 to 30 offers 28, 29 and 30, too few for
// four different notes, and 30 to 32 offers two where which-note needs three. A range starting at
// 1 lies below the lowest sample, 3.
INSTANTIATE_TEST_SUITE_P(
    Lessons, EarUnitRefusedPart,
    ::testing::Values(
        RefusedCase{"LeftOrRightWithoutAProperty", 5, 0, 27, 39, 3, 27, 34, 2, kStopLeftOrRightNoProperty},
        RefusedCase{"LeftOrRightFixedPairJoinedByTheTessitura", 5, 0, 27, 39, 2, 27, 15, 1,
                    kStopLeftOrRightPartNarrow},
        RefusedCase{"LeftOrRightWhiteOffsetsTooClose", 5, 2, 27, 30, 2, 27, 34, 2, kStopLeftOrRightPartNarrow},
        RefusedCase{"LeftOrRightRandomWithOnePitch", 5, 3, 30, 30, 2, 27, 34, 2, kStopLeftOrRightPartNarrow},
        RefusedCase{"LeftOrRightBelowTheSamples", 5, 3, 1, 20, 1, 27, 34, 3, kStopLeftOrRightPitches},
        RefusedCase{"HowManyRandomWithThreePitches", 6, 4, 27, 30, 0, 27, 34, 3, kStopHowManyNotesPartNarrow},
        RefusedCase{"HowManySeventhAboveTheSamples", 6, 0, 30, 45, 0, 27, 34, 3, kStopHowManyNotesPitches},
        RefusedCase{"HowManyInversionBelowTheSamples", 6, 3, 20, 30, 0, 27, 34, 1, kStopHowManyNotesPitches},
        RefusedCase{"NoteInChordRandomWithTwoPitches", 7, 4, 27, 29, 1, 27, 34, 2, kStopNoteInChordPartNarrow},
        RefusedCase{"NoteInChordFittedRandomTooFew", 7, 4, 27, 30, 0, 27, 34, 3, kStopNoteInChordPartNarrow},
        RefusedCase{"WhichNoteWithoutAProperty", 9, 0, 27, 36, 4, 27, 34, 2, kStopWhichNoteNoProperty},
        RefusedCase{"WhichNoteRandomWithTwoPitches", 9, 4, 30, 32, 0, 27, 34, 2, kStopWhichNotePartNarrow},
        RefusedCase{"WhichNoteInversionBelowTheSamples", 9, 2, 10, 20, 0, 27, 34, 2, kStopWhichNotePitches}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// --- the authored courses ----------------------------------------------------------

TEST(EarUnitCourses, EachCourseFillsItsMaximumAndPassesTheChecksInEveryTessitura) {
  struct Course {
    int32_t lesson;
    int32_t type;
    int32_t maxPoints;
    void (*check)(const EarLessonUnit&, int32_t);
    const EarLessonUnit* unit;
  };
  const Course courses[] = {
      {5, ExerciseLeftOrRight, 400, CheckLeftOrRightPart, &kLeftOrRightUnit},
      {6, ExerciseHowManyNotes, 400, CheckHowManyNotesPart, &kHowManyNotesUnit},
      {7, ExerciseNoteInChord, 480, CheckNoteInChordPart, &kNoteInChordUnit},
      {9, ExerciseWhichNote, 480, CheckWhichNotePart, &kWhichNoteUnit},
  };
  testsupport::TempDir dir;
  // The loader works on a copy in a temporary folder, so the test cannot change the authored
  // files.
  std::filesystem::copy(std::string(SONOPTRA_SOURCE_DIR) + "/data/lessons", dir.path(),
                        std::filesystem::copy_options::recursive);
  // Lesson paths are appended to DataFolder directly, so it must end with a slash.
  DataFolder = dir.path() + "/";
  for (const Course& c : courses) {
    CurrentLesson = c.lesson;
    // The seed is set before loading because the loader itself shuffles and draws pitches; each
    // course is thus checked in the same order on every run.
    SeedRandom(3);
    LoadLessonFiles();  // the real loader: shuffles, random pitches, last pitches
    EXPECT_EQ(CurrentExerciseType, c.type) << "lesson " << c.lesson;
    // At 20 points a question, 400 means 20 questions in lessons 5 and 6, and 480 means 24 in
    // lessons 7 and 9.
    EXPECT_EQ(CountEarExercises() * 20, c.maxPoints) << "lesson " << c.lesson << ": every question right is the maximum";
    std::set<int32_t> modes, assists;
    for (int32_t t = 0; t <= 3; ++t) {
      CurrentTessitura = t;
      // The part with Kind 9 is still checked and the loop ends after it. Testing k == 0 first
      // keeps the look back from reading before the table, and the limit of 100 ends the loop if
      // no part has Kind 9.
      for (int32_t k = 0; k <= 100 && (k == 0 || ExerciseParts[k - 1].Kind != 9); ++k) {
        // The check reports by stopping the program, not by a result, so returning from it is the
        // pass.
        c.check(*c.unit, k);
        modes.insert(ExerciseParts[k].Mode);
        assists.insert(ExerciseParts[k].Assist);
      }
    }
    EXPECT_GE(modes.size(), 4u) << "lesson " << c.lesson << " asks in most ways";
    if (c.lesson == 5 || c.lesson == 9) {
      // Assists 0, 1 and 2 each name a property in these two lessons, so a course with three
      // different assists that passed the checks asks for all of them.
      EXPECT_EQ(assists.size(), 3u) << "lesson " << c.lesson << " asks every property";
    }
  }
}

}  // namespace
