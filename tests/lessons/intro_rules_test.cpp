// The introduction lesson's rules without a window: the mascot's picture
// choice, the note-count draw, the ratio and delay sliders, the
// reference-frequency field and the step-wise image-set loaders (against a
// fake pack reader).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lessons/intro/intro_image_sets.h"
#include "lessons/intro/intro_rules.h"
#include "core/util.h"

namespace {

// --- the mascot's pictures ------------------------------------------------------------

struct MouthCase {
  int32_t pose, frame, length, rest;
  IntroPictureRef body, mouth;
  int32_t stop;
};

TEST(IntroMascot, ChoosesBodyAndMouthByPoseFrameAndRest) {
  const MouthCase cases[] = {
      // Speaking: mouths 1 2 3 3 2 1, then again from frame 6.
      {0, 0, 7, 3, {27, 2}, {27, 3}, 0},
      {0, 1, 7, 3, {27, 2}, {27, 4}, 0},
      {0, 2, 7, 3, {27, 2}, {27, 5}, 0},
      {0, 3, 7, 3, {27, 2}, {27, 5}, 0},
      {0, 4, 7, 3, {27, 2}, {27, 4}, 0},
      {0, 5, 7, 3, {27, 2}, {27, 3}, 0},
      {0, 6, 7, 3, {27, 2}, {27, 3}, 0},
      // frame = length: the rest mouth (code 3 is mouth 4; 0 mouth 1; 5 the shared one).
      {0, 7, 7, 3, {27, 2}, {27, 6}, 0},
      {4, 41, 41, 0, {27, 22}, {27, 23}, 0},
      {1, 0, 0, 5, {27, 7}, {14, 3}, 0},
      // Poses 6 and 7: bodies of Images14, the mouths of pose 1.
      {6, 2, 26, 3, {14, 1}, {27, 10}, 0},
      {7, 40, 26, 2, {14, 2}, {27, 10}, 0},
      // Pose 5: one picture, no body quad; only rest code 4.
      {5, 0, 10, 4, {27, 31}, {27, 31}, 0},
      // Impossible arguments.
      {5, 0, 10, 3, {27, 31}, {27, 31}, 7013},
      {2, 9, 5, 4, {27, 12}, {}, 7010},
      {6, 9, 5, 4, {14, 1}, {}, 7014},
      {7, 9, 5, 4, {14, 2}, {}, 7015},
      {8, 0, 5, 3, {}, {}, 7016},
  };
  for (const MouthCase& c : cases) {
    SCOPED_TRACE("pose " + std::to_string(c.pose) + " frame " + std::to_string(c.frame));
    const IntroMascotChoice m = ChooseIntroMascot(c.pose, c.frame, c.length, c.rest);
    EXPECT_EQ(m.stop, c.stop);
    if (c.stop == 7016) continue;
    EXPECT_EQ(m.body.set, c.body.set);
    EXPECT_EQ(m.body.index, c.body.index);
    EXPECT_EQ(m.drawBody, c.pose != 5);
    if (c.stop != 0) continue;
    EXPECT_EQ(m.mouth.set, c.mouth.set);
    EXPECT_EQ(m.mouth.index, c.mouth.index);
  }
}

TEST(IntroMascot, ThreeClipRowsRestBetweenClipsAndSkipAnAbsentThird) {
  // The welcome row: pose 4, clip to 95, rest 3, clip 116..165, rest 3, no third clip.
  auto mouth = [](int32_t frame, int32_t rest2) {
    return ChooseIntroMascotThreeClips(4, frame, 95, 3, 116, 165, rest2, 0, 0, 3);
  };
  EXPECT_EQ(mouth(0, 3).mouth.index, 23);    // mouth 1 of pose 4
  EXPECT_EQ(mouth(100, 3).mouth.index, 26);  // rest1: mouth 4
  EXPECT_EQ(mouth(116, 3).mouth.index, 23);  // the second clip starts its cycle again
  EXPECT_EQ(mouth(118, 3).mouth.index, 25);
  // From end2 on rest3 shows; rest2 is never asked for, so a bad rest2 does not stop.
  const IntroMascotChoice after = mouth(170, 4);
  EXPECT_EQ(after.stop, 0);
  EXPECT_EQ(after.mouth.index, 26);
  // A bad rest code stops with 7017 + 3 pose + which rest.
  EXPECT_EQ(ChooseIntroMascotThreeClips(1, 50, 10, 4, 60, 70, 3, 0, 0, 3).stop, 7020);
  EXPECT_EQ(ChooseIntroMascotThreeClips(0, 300, 10, 3, 60, 70, 3, 80, 90, 4).stop, 7019);
  EXPECT_EQ(ChooseIntroMascotThreeClips(5, 0, 10, 3, 60, 70, 3, 0, 0, 3).stop, 7032);
  EXPECT_EQ(ChooseIntroMascotThreeClips(6, 0, 10, 3, 60, 70, 3, 0, 0, 3).stop, 7033);
}

// --- the how-many-notes draw ----------------------------------------------------------

std::vector<int32_t> Script;
std::size_t ScriptAt = 0;
int32_t Scripted(int32_t) { return Script[ScriptAt++]; }

TEST(IntroNoteCount, OneNoteOnlyAfterThreeOnesAndTheOthersEquallyOften) {
  // Every sequence of three draws, each equally likely: one note in 1 of 64.
  std::map<int32_t, int32_t> counts;
  for (int32_t a = 0; a < 4; ++a)
    for (int32_t b = 0; b < 4; ++b)
      for (int32_t c = 0; c < 4; ++c) {
        Script = {a, b, c};
        ScriptAt = 0;
        ++counts[DrawIntroNoteCount(Scripted)];
      }
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 21);
  EXPECT_EQ(counts[3], 21);
  EXPECT_EQ(counts[4], 21);

  // The program's generator, seeded: the same shares within a few percent.
  SeedRandom(1234);
  std::array<int32_t, 5> seen{};
  constexpr int32_t kDraws = 64000;
  for (int32_t i = 0; i < kDraws; ++i) ++seen[DrawIntroNoteCount(RandomBelow)];
  EXPECT_NEAR(seen[1], kDraws / 64, 150);
  for (int32_t n = 2; n <= 4; ++n) EXPECT_NEAR(seen[n], kDraws * 21 / 64, 600) << n;
}

// --- the sliders ----------------------------------------------------------------------

TEST(IntroRatioSlider, WindowsLieAtTheMissingRatiosOfTheScale) {
  struct Window {
    int32_t low;
    double hzAtMiddle;
    double ratio;
  };
  const Window windows[3] = {{205, 247.8, 9.0 / 8}, {295, 367.1, 5.0 / 3}, {315, 411.0, 15.0 / 8}};
  for (int32_t w = 0; w < 3; ++w) {
    SCOPED_TRACE(w);
    const int32_t relY = windows[w].low + 1 - 158;
    EXPECT_EQ(IntroRatioMarkerY(relY), windows[w].low + 1);
    const double hz = IntroRatioSliderHz(relY);
    EXPECT_NEAR(hz, windows[w].hzAtMiddle, 0.05);
    // Within 2 % of the just ratio over 220 Hz: close enough to hear it.
    EXPECT_NEAR(hz / 220.0, windows[w].ratio, 0.02 * windows[w].ratio);
    EXPECT_EQ(IntroRatioWindow(windows[w].low - 1), -1);
    EXPECT_EQ(IntroRatioWindow(windows[w].low), w);
    EXPECT_EQ(IntroRatioWindow(windows[w].low + 2), w);
    EXPECT_EQ(IntroRatioWindow(windows[w].low + 3), -1);
  }
  // The slider's ends: 211.2 Hz at the bottom, 429 Hz at the top.
  EXPECT_NEAR(IntroRatioSliderHz(0), 220.0 * 312 / 325, 1e-9);
  EXPECT_NEAR(IntroRatioSliderHz(180), 220.0 * 312 / 145, 1e-9);
  // The marker follows the tone on a logarithmic axis: 220 Hz at -96, the octave 364 further.
  EXPECT_EQ(IntroRatioMarkerX(220.0), -96);
  EXPECT_EQ(IntroRatioMarkerX(440.0), 268);
  EXPECT_EQ(IntroRatioMarkerX(330.0), 117);
}

TEST(IntroDelaySlider, RunsFrom1500MsAtTheLeftToNothingAtTheRight) {
  EXPECT_DOUBLE_EQ(IntroGapSliderMs(0), 1500.0);
  EXPECT_DOUBLE_EQ(IntroGapSliderMs(1), 1500.0 - 1500.0 / 220);
  EXPECT_DOUBLE_EQ(IntroGapSliderMs(110), 750.0);
  EXPECT_DOUBLE_EQ(IntroGapSliderMs(220), 0.0);
}

// --- the reference-frequency field ----------------------------------------------------

TEST(IntroReferenceField, AcceptsWholeNumbersFrom20To20000Only) {
  const std::pair<std::string, int32_t> cases[] = {
      {"20", 20}, {"20000", 20000}, {"440", 440}, {"0440", 440},
      {"19", -1}, {"20001", -1},    {"", -1},     {"4 40", -1},
      {"440 ", -1}, {" 440", -1},   {"99999999999999999999999", -1}, {"4a0", -1},
  };
  for (const auto& [text, hz] : cases) {
    const std::optional<int32_t> v = ParseIntroReferenceHz(text);
    if (hz < 0)
      EXPECT_FALSE(v.has_value()) << '"' << text << '"';
    else
      EXPECT_EQ(v.value_or(-1), hz) << '"' << text << '"';
  }
}

// --- the image sets against a fake pack reader ----------------------------------------

struct FakePacks {
  std::vector<std::string> opened;
  std::vector<std::pair<int32_t, int32_t>> loaded;  // sizes of the textures read
  int32_t closed = 0;
  std::vector<uint32_t> deleted;
  uint32_t next = 500;
};
FakePacks* Fake = nullptr;

class IntroImageSetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake = &fake_;
    previous_ = NarratedPacks;
    NarratedPacks = {[](const std::string& p) { Fake->opened.push_back(p); },
                  [](int32_t w, int32_t h, int32_t wrap) {
                    EXPECT_EQ(wrap, 0);
                    Fake->loaded.emplace_back(w, h);
                    return Fake->next++;
                  },
                  [] { ++Fake->closed; }, [](uint32_t n) { Fake->deleted.push_back(n); }};
    IntroImageSetsUnitInit();
  }
  void TearDown() override {
    NarratedPacks = previous_;
    IntroImageSetsUnitInit();
    Fake = nullptr;
  }
  // The display calls a loading window lasts: steps from 0 until the loader reports the set.
  static int32_t WindowCalls(int32_t set) {
    int32_t calls = 0;
    for (int32_t step = 0; step < 200; ++step) {
      ++calls;
      if (LoadIntroLessonImages(set, step)) return calls;
    }
    return -1;
  }
  FakePacks fake_;
  NarratedPackReader previous_{};
};

TEST_F(IntroImageSetsTest, SetsCompleteOnTheirClosingStepAndWindowsLastAsLong) {
  struct SetCase {
    int32_t set, count, width, height, calls;
  };
  const SetCase cases[] = {
      {1, 46, 190, 210, 48},   {11, 2, 250, 226, 4},    {12, 52, 512, 512, 54},   {13, 1, 512, 512, 3},
      {15, 29, 512, 512, 30},  {35, 7, 512, 512, 9},    {16, 21, 512, 512, 22},   {17, 1, 1024, 512, 2},
      {18, 1, 1024, 1024, 2},  {30, 10, 1024, 1024, 11}, {19, 7, 1024, 1024, 8},  {20, 9, 512, 512, 10},
      {21, 11, 1024, 1024, 12}, {22, 24, 1024, 1024, 25}, {23, 1, 1024, 1024, 2}, {24, 73, 1024, 1024, 74},
      {25, 9, 1024, 1024, 10}, {26, 53, 1024, 1024, 54},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE("Images" + std::to_string(c.set));
    fake_ = FakePacks{};
    EXPECT_EQ(WindowCalls(c.set), c.calls);
    ASSERT_EQ(fake_.opened.size(), 1u);
    EXPECT_TRUE(fake_.opened[0].ends_with("images.prod/Images" + std::to_string(c.set)));
    ASSERT_EQ(static_cast<int32_t>(fake_.loaded.size()), c.count);
    EXPECT_EQ(fake_.loaded[0], std::make_pair(c.width, c.height));
    EXPECT_EQ(fake_.closed, 1);
    EXPECT_TRUE(IntroLessonImageSet(c.set).loaded);
    EXPECT_EQ(IntroImage(c.set, 1), 500u);
    EXPECT_EQ(IntroImage(c.set, c.count), 500u + c.count - 1);
    EXPECT_EQ(IntroImage(c.set, c.count + 1), 0u);
  }
}

TEST_F(IntroImageSetsTest, ALoadedSetIsNotReadAgainAndReleasingIsIdempotent) {
  EXPECT_FALSE(LoadIntroLessonImages(11, 0));
  EXPECT_FALSE(LoadIntroLessonImages(11, 1));
  // The completing step of Images11 reports false; the next call true, reading nothing.
  EXPECT_FALSE(LoadIntroLessonImages(11, 2));
  EXPECT_TRUE(LoadIntroLessonImages(11, 0));
  EXPECT_TRUE(LoadIntroLessonImages(11, 1));
  EXPECT_EQ(fake_.opened.size(), 1u);
  EXPECT_EQ(fake_.loaded.size(), 2u);

  // Images35: step 8 reads nothing and closes.
  for (int32_t step = 0; step <= 7; ++step) EXPECT_FALSE(LoadIntroLessonImages(35, step));
  EXPECT_EQ(fake_.loaded.size(), 9u);
  EXPECT_EQ(fake_.closed, 1);
  EXPECT_TRUE(LoadIntroLessonImages(35, 8));
  EXPECT_EQ(fake_.loaded.size(), 9u);
  EXPECT_EQ(fake_.closed, 2);

  // Images14 in one call, once.
  LoadIntroLessonImages14();
  LoadIntroLessonImages14();
  EXPECT_EQ(fake_.opened.size(), 3u);
  EXPECT_EQ(fake_.loaded.size(), 12u);

  FreeIntroLessonImages(11);
  FreeIntroLessonImages(11);
  EXPECT_EQ(fake_.deleted, (std::vector<uint32_t>{500, 501}));
  EXPECT_FALSE(IntroLessonImageSet(11).loaded);
  EXPECT_EQ(IntroImage(11, 1), 0u);
  // Released and loaded again: read again from its file.
  LoadIntroLessonImagesAtOnce(11);
  EXPECT_EQ(fake_.opened.size(), 4u);
  EXPECT_NE(IntroImage(11, 2), 0u);
}

TEST_F(IntroImageSetsTest, ASetLeftHalfReadIsReleasedAndReadWhole) {
  // Images27 as the preparation reads it, left after its second texture.
  for (int32_t step = 0; step <= 2; ++step) EXPECT_FALSE(LoadIntroLessonImages(27, step));
  EXPECT_EQ(fake_.loaded, (std::vector<std::pair<int32_t, int32_t>>{{415, 147}, {190, 210}}));
  FreeIntroLessonImages27();
  EXPECT_EQ(fake_.deleted, (std::vector<uint32_t>{500, 501}));
  EXPECT_EQ(IntroImage(27, 1), 0u);

  // Read whole: step 37 reads the last picture, step 38 only closes.
  fake_ = FakePacks{};
  for (int32_t step = 0; step <= 37; ++step) LoadIntroLessonImages(27, step);
  EXPECT_EQ(fake_.closed, 0);
  EXPECT_FALSE(IntroLessonImageSet(27).loaded);
  EXPECT_TRUE(LoadIntroLessonImages(27, 38));
  ASSERT_EQ(fake_.loaded.size(), 37u);
  EXPECT_EQ(fake_.loaded[31], std::make_pair(152, 207));
  EXPECT_EQ(fake_.loaded[36], std::make_pair(85, 82));
  EXPECT_EQ(fake_.closed, 1);
  EXPECT_EQ(IntroImage(27, 37), 536u);
}

}  // namespace
