// Question building of the name-the-interval lesson per Mode and tessitura,
// with a seeded generator, and the refusal of parts whose questions could
// leave the octave, could not vary or could reach pitches without samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "music/exercise_reader.h"
#include "music/song_events.h"
#include "lesson_fixture.h"
#include "lessons/ear/name_interval_lesson.h"
#include "music/chord_player.h"
#include "music/pitch.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"
#include "support/helpers.h"

namespace {

// Voice calls go to a recording layer; nothing here needs a window or OpenAL.
class NameIntervalQuestion : public ::testing::Test {
 protected:
  // The layer must be in place before ResetVoices and the first question, so that starts and stops
  // land in the recorder. The four voices get the distinct source numbers 11 to 14, which keeps
  // them apart in the recording.
  void SetUp() override {
    for (uint32_t v = 1; v <= 4; ++v) layer_.sources[v] = 10 + v;
    previous_ = SetVoiceSoundLayer(&layer_);
    // As the preparation leaves them: numbered voices of one instrument.
    ResetVoices(27);
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
    CreateNameIntervalLessonButtons();
    // Part() fills slot 0 of ExerciseParts, so the lesson has to stand on part 0 when a question
    // is built.
    NameInterval.Frame.PartIndex = 0;
  }
  // Voices are stopped while the recorder is still installed. It is a member of the fixture, so
  // the earlier layer has to be back before the fixture is destroyed, or the voice code would keep
  // a dangling pointer.
  void TearDown() override {
    StopAllVoices();
    SetVoiceSoundLayer(previous_);
  }
  static void Part(int32_t mode, int32_t low, int32_t high, int32_t base) {
    ExercisePart p;
    p.FirstNote = 0;
    p.LastNote = 9;
    p.Mode = mode;
    p.LowNote = low;
    p.HighNote = high;
    p.BaseNote = base;
    p.Kind = 9;
    ExerciseParts[0] = p;
    // The base note is also held in a global beside the part; setting both keeps them in agreement
    // for each case.
    CurrentBaseNote = base;
  }
  // Builds a question; returns (lower, upper).
  static std::pair<int32_t, int32_t> Build() {
    // The question is left in the global voices rather than returned: voice 1 holds the lower note
    // and voice 2 the upper, so the pair is read back from there.
    BuildNameIntervalQuestion();
    return {LiveVoices[1].Pitch, LiveVoices[2].Pitch};
  }

  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
};

// Pitch 3 is a C, so the distance from it modulo 12 gives the key within the octave: 22 gives 19 %
// 12 = 7, a G and white. Adding 12 before the second modulo keeps pitches below 3 out of the
// negatives: pitch 1 gives -2, then 10, a black key.
bool White(int32_t pitch) {
  const int32_t fromC = ((pitch - 3) % 12 + 12) % 12;
  return fromC != 1 && fromC != 3 && fromC != 6 && fromC != 8 && fromC != 10;
}

// Mode 0 takes the part's two notes as they are, 29 - 22 = 7 semitones. Tessitura 0 is included
// because the fixed mode needs no octave of the learner's, unlike modes 1 to 4.
TEST_F(NameIntervalQuestion, FixedModeAsksTheRangeInEveryTessitura) {
  Part(0, 22, 29, 27);
  for (int32_t t = 0; t <= 3; ++t) {
    CurrentTessitura = t;
    EXPECT_EQ(Build(), std::make_pair(22, 29));
    EXPECT_EQ(NameInterval.CorrectAnswer, 7);
  }
}

// Each case is drawn with 400 seeds and the results are collected in sets. The checks inside the
// loop catch a single bad question; the checks after it catch a draw that misses part of its
// range.
TEST_F(NameIntervalQuestion, EveryModeAndTessituraDrawsItsPitches) {
  struct Case {
    int32_t mode, low, high, base, t;
    std::set<int32_t> lowers;  // every lower note the case can draw
    int32_t maxInterval;
    bool whiteUpper;
  };
  // The white keys of the learner's octave from its C, the upper C included
  // (the draw runs over 0..12 and refuses only the black keys).
  const std::set<int32_t> whiteFrom3 = {3, 5, 7, 8, 10, 12, 14, 15};
  const std::set<int32_t> whiteFrom15 = {15, 17, 19, 20, 22, 24, 26, 27};
  const std::set<int32_t> whiteFrom27 = {27, 29, 31, 32, 34, 36, 38, 39};
  std::set<int32_t> anyFrom15;
  for (int32_t r = 0; r < 13; ++r) anyFrom15.insert(15 + r);
  // With a range of at most an octave the largest interval is its width: 22 - 15 = 7. The wide
  // mode 4 part, 15 to 35, spends 12 of its 20 semitones on the lower note and leaves 8 for the
  // interval, so the highest upper note is 15 + 12 + 8 = 35. Mode 2 reaches 12 although its low
  // and high are both 0.
  const Case cases[] = {
      {1, 27, 39, 27, 1, {3}, 12, false},   // base 27: 27 - 24 = 3 is still sampled
      {1, 27, 39, 27, 2, {15}, 12, false},  // 27 - 12
      {1, 27, 39, 27, 3, {27}, 12, false},
      {1, 20, 27, 20, 1, {8}, 7, false},  // 20 - 24 is too low: 20 - 12
      {1, 20, 27, 20, 3, {20}, 7, false},
      {2, 0, 0, 27, 1, whiteFrom3, 12, true},
      {2, 0, 0, 27, 2, whiteFrom15, 12, true},
      {2, 0, 0, 27, 3, whiteFrom27, 12, true},
      {3, 15, 22, 27, 2, whiteFrom15, 7, false},  // range up to an octave: white lower note
      {4, 10, 22, 27, 3, whiteFrom27, 12, false},
      {4, 15, 35, 27, 2, anyFrom15, 8, false},  // range 20: lower note any key, interval 0 .. 8
  };
  for (const Case& c : cases) {
    Part(c.mode, c.low, c.high, c.base);
    CurrentTessitura = c.t;
    std::set<int32_t> lowers, intervals;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
      // Seeding before each draw makes a failing case repeat exactly on the next run.
      SeedRandom(seed);
      const auto [l, u] = Build();
      lowers.insert(l);
      intervals.insert(u - l);
      ASSERT_GE(u, l);
      ASSERT_LE(u - l, c.maxInterval) << "mode " << c.mode << " T " << c.t;
      if (c.whiteUpper) {
        ASSERT_TRUE(White(u)) << "mode 2 uses no black key: " << u;
      }
      ASSERT_EQ(NameInterval.CorrectAnswer, u - l);
      // The staff codes must follow the newly drawn pitches, or the notation would show another
      // question than the one heard.
      ASSERT_EQ(LiveVoices[1].StaffCode, SemitoneToStaffCode(l));
      ASSERT_EQ(LiveVoices[2].StaffCode, SemitoneToStaffCode(u));
    }
    // Set equality works both ways: a lower note outside the expected set fails, and so does an
    // expected one that was never drawn.
    EXPECT_EQ(lowers, c.lowers) << "mode " << c.mode << " T " << c.t;
    // The set is ordered, so its last element is the widest interval drawn. Together with the
    // upper bound in the loop this shows that the limit is reached and not passed.
    EXPECT_EQ(static_cast<int32_t>(*intervals.rbegin()), c.maxInterval) << "mode " << c.mode << " T " << c.t;
    EXPECT_EQ(*intervals.begin(), 0);
  }
}

TEST_F(NameIntervalQuestion, SameSeedSameQuestion) {
  Part(4, 15, 27, 27);
  CurrentTessitura = 2;
  SeedRandom(99);
  const auto first = Build();
  // The second build starts from the state the first one left, so equal pairs also show that the
  // previous question does not influence the draw.
  SeedRandom(99);
  EXPECT_EQ(Build(), first);
}

// With tessitura 0 the drawing modes choose no new pitches. The answer is still worked out from
// what the voices hold: 37 - 30 = 7.
TEST_F(NameIntervalQuestion, NoTessituraKeepsThePreviousPitches) {
  for (int32_t mode = 1; mode <= 4; ++mode) {
    Part(mode, 15, 27, 27);
    CurrentTessitura = 0;
    LiveVoices[1].Pitch = 30;
    LiveVoices[2].Pitch = 37;
    EXPECT_EQ(Build(), std::make_pair(30, 37)) << "mode " << mode;
    EXPECT_EQ(NameInterval.CorrectAnswer, 7);
  }
}

TEST_F(NameIntervalQuestion, ANewQuestionStartsFreshAndSoundsAtOnce) {
  Part(0, 27, 31, 27);
  CurrentTessitura = 2;
  // Everything set from here to the active third voice is a leftover of an answered question, each
  // with a value the build has to replace.
  PointsToEarn = 3;
  NameInterval.Offered[5] = 0;
  NameInterval.Spatial.Kind = ToggleButton;
  NameInterval.Spatial.On = 0;
  NameInterval.Pause.On = 0;
  NameInterval.Frame.GivenAnswer = 7;
  LiveVoices[3].Active = 1;
  // Clearing the list leaves only the starts made by this build for the check of the voices below.
  layer_.starts.clear();
  Build();
  EXPECT_EQ(PointsToEarn, 20);
  EXPECT_EQ(NameInterval.Frame.GivenAnswer, -1);
  EXPECT_EQ(NameInterval.Frame.QuestionReady, 1);
  // Thirteen choices are the intervals 0 to 12, so interval 5, withdrawn above, is on offer again.
  EXPECT_EQ(CountNameIntervalLessonChoices(), 13);
  EXPECT_EQ(NameInterval.Spatial.Kind, PushButton);
  EXPECT_EQ(NameInterval.Spatial.On, 1);
  EXPECT_EQ(NameInterval.Pause.On, 1);
  // The question sounds voices 1 and 2 only; a third voice still active from before has to be
  // silenced.
  EXPECT_EQ(LiveVoices[3].Active, 0);
  EXPECT_EQ(PlayedVoices[2].Pitch, 31);
  EXPECT_EQ(layer_.VoicesIn(0), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ChordPlaybackState, 13) << "struck together again after 20 ticks";
}

// --- refused parts ---------------------------------------------------------------

struct RefusedCase {
  // The name becomes both the test's suffix and part of its log file name, so it must be unique
  // and hold only characters that GoogleTest accepts in test names.
  const char* name;
  int32_t mode, low, high, base;
  int32_t stop;
};

class RefusedPart : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPart, StopsWithALogLineNamingThePart) {
  // The child runs this test alone, away from the window other tests opened.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const RefusedCase& c = GetParam();
  // The same path in this process and in the child that runs the test again.
  const std::string log = ::testing::TempDir() + "sonoptra_refused_part_" + c.name + ".txt";
  // A log left by an earlier run could satisfy the search below. The child also passes here when
  // it runs the test again, but it writes its log afterwards, so the parent still finds it.
  std::remove(log.c_str());
  // Slots 0 and 1 keep a valid fixed part, 27 to 31, and only slot 2 is made faulty, so the log
  // can show which part was refused.
  for (int32_t k = 0; k < 3; ++k) {
    ExerciseParts[k] = ExercisePart{};
    ExerciseParts[k].Mode = 0;
    ExerciseParts[k].LowNote = 27;
    ExerciseParts[k].HighNote = 31;
  }
  ExercisePart& p = ExerciseParts[2];
  p.Mode = c.mode;
  p.LowNote = c.low;
  p.HighNote = c.high;
  p.BaseNote = c.base;
  // These two calls run in the test's own process and must return; a stop here would end the whole
  // test program.
  CheckNameIntervalPart(kNameIntervalUnit, 0);
  CheckNameIntervalPart(kNameIntervalUnit, 1);
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        CheckNameIntervalPart(kNameIntervalUnit, 2);
      },
      ::testing::ExitedWithCode(StopExitCode(c.stop)), "");
  // The exit code tells only the kind of refusal. The hint carries the index of the part, here 2.
  EXPECT_NE(testsupport::ReadFile(log).find("stopNumber=" + std::to_string(c.stop) + " errorHint=2"),
            std::string::npos)
      << testsupport::ReadFile(log);
  std::remove(log.c_str());
}

// The width limits depend on the mode: 40 - 27 = 13 is over the octave for mode 0, while mode 3 is
// refused at 35 - 10 = 25, over two octaves. The last three cases have an allowed width and fail
// on their pitches alone.
INSTANTIATE_TEST_SUITE_P(
    NameIntervalParts, RefusedPart,
    ::testing::Values(RefusedCase{"FixedBeyondAnOctave", 0, 27, 40, 27, kStopNameIntervalPartTooWide},
                      RefusedCase{"SingleBeyondAnOctave", 1, 15, 28, 27, kStopNameIntervalPartTooWide},
                      RefusedCase{"RandomBeyondTwoOctaves", 3, 10, 35, 27, kStopNameIntervalPartTooWide},
                      RefusedCase{"HighBeyondTwoOctaves", 4, 3, 51, 27, kStopNameIntervalPartTooWide},
                      RefusedCase{"SingleWithOnePitch", 1, 20, 20, 27, kStopNameIntervalPartTooNarrow},
                      RefusedCase{"RandomWithOnePitch", 3, 20, 20, 27, kStopNameIntervalPartTooNarrow},
                      RefusedCase{"FixedTooHighForTheHearButtons", 0, 40, 45, 27, kStopNameIntervalPartPitches},
                      RefusedCase{"SingleFromATooHighBase", 1, 27, 39, 45, kStopNameIntervalPartPitches},
                      RefusedCase{"SingleFromATooLowBase", 1, 27, 30, 2, kStopNameIntervalPartPitches}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(NameIntervalParts, TheLessonFolderHoldsACourseWithinTheOctave) {
  // Every part of the authored course passes the checks (read with the course's own reader).
  const std::string folder = std::string(SONOPTRA_SOURCE_DIR) + "/data/lessons/Lesson1/";
  testsupport::TempDir dir;
  // The reader works on a copy in a temporary folder, so the test leaves the course in the source
  // tree untouched.
  std::filesystem::copy(folder, dir.path(), std::filesystem::copy_options::recursive);
  int32_t count = 0;
  double cents = 0;
  NoteCount = 20;
  ReadExerciseParts(dir / "ExerciseParts.txt", count, cents);
  EXPECT_EQ(CurrentExerciseType, ExerciseNameInterval);
  EXPECT_GE(count, 5);
  EXPECT_EQ(CountEarExercises(), 20) << "twenty questions of 20 points make the lesson's maximum of 400";
  std::set<int32_t> modes;
  for (int32_t k = 0; k < count; ++k) {
    // A refused part ends the program, so reaching the end of the loop is itself the proof that
    // every part passes.
    CheckNameIntervalPart(kNameIntervalUnit, k);
    modes.insert(ExerciseParts[k].Mode);
  }
  EXPECT_EQ(modes.size(), 5u) << "the course uses every way of asking";
}

}  // namespace
