// The narrated lessons' full pictures are made into textures of one level
// without their clear margins. Drawn by the lessons' own routines they must
// show what the whole pictures with every mipmap level (as they were made
// before) show: each scene is drawn both ways over a striped background in
// the real window and the two windows are compared pixel by pixel. The
// trimmed textures are made both by the worker that reads a pack ahead and
// where the picture is taken.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/shapes.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/intro/intro_image_sets.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/intro/intro_scenes.h"
#include "lessons/narrated/narrated_film.h"
#include "media/texture_pack.h"
#include "core/program_cells.h"
#include "lesson_fixture.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {
// The size read back from the window's lower left corner; every picture compared is 1124 x 775
// pixels of three bytes, 2,613,300 bytes in all.
constexpr int kWidth = 1124, kHeight = 775;

// The entries go by position, so the order of the reader's members matters here. Two of them are
// null, and the test checks that pictures loaded this way keep their full width before it uses
// them as the reference.
NarratedPackReader WholePicturesWithLevels() {
  return {OpenTexturePack, LoadPackedTexture, CloseTexturePack, DeletePackedTexture, nullptr, nullptr,
          SkipPackedPicture};
}
// Begins with the real reader and takes only the read ahead away, so each picture is trimmed at
// the moment it is taken. Everything else stays as the program has it.
NarratedPackReader TrimmedHere() {
  NarratedPackReader r = RealNarratedPackReader();
  r.readAhead = nullptr;
  // The third argument is dropped: the trimmed loading needs only the width and height.
  r.loadAtOwnSize = [](int32_t width, int32_t height, int32_t) { return LoadTrimmedPicture(width, height); };
  return r;
}

// The draw function runs while the set of its SetCase is loaded, so it may use only that set's
// first pictures.
struct Scene {
  const char* name;
  std::function<void()> draw;
};
// The set is reached through a function, called when the case runs. It returns the program's own
// set and not a copy, since the drawing routines read that one.
struct SetCase {
  const char* lesson;
  std::function<NarratedImageSet&()> set;
  int32_t pictures;  // the set's first pictures, enough for its scenes
  std::vector<Scene> scenes;
};

// Stripes of three colours behind, so that a picture's clear parts show
// whether they stay clear.
void Background() {
  // A scene may leave any of these states on. They are turned off so that the stripes come out the
  // same before every scene, whichever way its pictures were loaded.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glClearColor(0.2f, 0.5f, 0.8f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Stripes 50 wide stand 100 apart in red, green and blue by turns, with the clear colour between
  // them as a fourth. The last begins at 1100 and runs past the right edge at 1124.
  for (int k = 0; k < 12; ++k) {
    glColor4f(k % 3 == 0, k % 3 == 1, k % 3 == 2, 1);
    FillRect(k * 100, 0, k * 100 + 50, kHeight, -12);
  }
}

// The pixels are read from the frame just drawn, with no buffer swap in between. Each call starts
// from a fresh background, so scenes do not build on one another.
std::vector<uint8_t> Drawn(const std::function<void()>& draw) {
  Background();
  draw();
  glFinish();
  std::vector<uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
  // Rows must follow one another without padding, as the buffer is sized for that. A row of 1124
  // pixels is 3372 bytes, which the default alignment of 4 would also leave unpadded, but another
  // width could write past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Pixels whose channels differ by more than the tolerance.
int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
  // Both pictures must have the same size, since only the first one's length bounds the loop. The
  // bytes are subtracted as int, so 0 against 255 gives -255 and does not wrap.
  int n = 0;
  for (std::size_t i = 0; i < a.size(); i += 3)
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(a[i + c] - b[i + c]) > tolerance) {
        // One channel is enough: leaving the loop here counts a pixel once even when all three
        // channels differ.
        ++n;
        break;
      }
  return n;
}

// The set's first pictures loaded through the reader, each scene drawn; the set freed.
std::vector<std::vector<uint8_t>> DrawWith(const NarratedPackReader& reader, const SetCase& c, bool& trimmed) {
  NarratedImageSet& set = c.set();
  // The set outlives this function, so its full list of sizes is kept and put back at the end. The
  // list is a view, so shortening it changes no table.
  const std::span<const TextureSize> sizes = set.sizes;
  set.sizes = sizes.first(static_cast<std::size_t>(c.pictures));
  // The reader is set before loading and replaced only after the set is freed, so loading, drawing
  // and freeing all go through the same one.
  NarratedPacks = reader;
  LoadNarratedImageSetAtOnce(set);
  // Becomes true when at least one picture's texture is narrower than the set's table says. Only
  // widths are compared, so a picture that lost rows alone does not count. Pictures are numbered
  // from 1, their sizes from 0.
  trimmed = false;
  for (int32_t k = 1; k <= set.Count(); ++k) {
    if (!set.Drawn(k)) continue;
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, set.Texture(k));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    trimmed = trimmed || width < set.sizes[static_cast<std::size_t>(k - 1)].width;
  }
  std::vector<std::vector<uint8_t>> shots;
  // The shots keep the order of the scenes, so the caller can pair them by index.
  for (const Scene& s : c.scenes) shots.push_back(Drawn(s.draw));
  FreeNarratedImageSet(set);
  set.sizes = sizes;
  NarratedPacks = RealNarratedPackReader();
  return shots;
}

NarratedImageSet& Intro(int32_t n) { return IntroLessonImageSet(n); }

class NarratedPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    const std::string root = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
    if (!std::filesystem::exists(root + "images.prod/Images24")) SONOPTRA_MISSING() << "needs the built data folder";
    // The window comes before anything that draws or makes textures, because GL calls need a
    // current context.
    testsupport::EnsureTestWindow();
    lessontest::StartNullOpenAl();
    DataFolder = root;
    IntroImageSetsUnitInit();
    ChordsIntroLessonUnitInit();
  }
  // Puts the real reader back even if a test ends before DrawWith has done so.
  void TearDown() override { NarratedPacks = RealNarratedPackReader(); }
};

TEST_F(NarratedPicturesTest, TrimmedPicturesShowWhatTheWholePicturesShowed) {
  ChordsIntroLessonCells& L = ChordsIntroLesson;
  // Each count must reach the highest picture its scenes use: the ladder of Images26 draws picture
  // 48, so 48 are loaded, while most sets need only a few.
  const std::vector<SetCase> cases = {
      {"intro", []() -> NarratedImageSet& { return Intro(22); }, 1,
       {{"sheet 1", [] { DrawIntroLessonSheetPicture(1); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(24); }, 2,
       {{"sheet 26", [] { DrawIntroLessonSheetPicture(26); }},
        {"moved-up ladder rising", [] { DrawIntroLessonLadderPicture(3, 1); }},
        {"moved-up ladder", [] { DrawIntroLessonLadderPicture(17, 1); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(26); }, 1,
       {{"interval ladder", [] { DrawIntroLessonIntervalLadderPicture(1); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(12); }, 3,
       {{"string intro", [] { DrawIntroLessonStringIntroPicture(1); }},
        {"string", [] { DrawIntroLessonStringPicture(0); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(16); }, 1,
       {{"string parts", [] { DrawIntroLessonStringPartsPicture(8); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(17); }, 1, {{"quiz", [] { DrawIntroLessonQuizPicture(); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(19); }, 5,
       {{"ratio reveal", [] { DrawIntroLessonRatioRevealPicture(true, false, true); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(21); }, 2,
       {{"guitar", [] { DrawIntroLessonGuitarPicture(2); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(23); }, 1,
       {{"sliding ladder", [] { DrawIntroLessonSlidingLadder(3); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(25); }, 2,
       {{"hearing", [] { DrawIntroLessonHearingPicture(2); }}}},
      {"intro", []() -> NarratedImageSet& { return Intro(30); }, 1,
       {{"ratio maths", [] { DrawIntroLessonRatioMathPicture(1); }}}},
      {"chords", [&L]() -> NarratedImageSet& { return L.Images10; }, 1,
       {{"picture 1", [] { DrawChordsIntroLessonPicture(1); }}}},
      {"chords", [&L]() -> NarratedImageSet& { return L.Images26; }, 48,
       {{"set 26 ladder", [] { DrawChordsIntroLessonSet26Picture(48); }}}},
      {"chords", [&L]() -> NarratedImageSet& { return L.Images28; }, 2,
       {{"set 28", [] { DrawChordsIntroLessonSet28Picture(2); }}}},
      {"chords", [&L]() -> NarratedImageSet& { return L.Images31; }, 3,
       {{"picture 21", [] { DrawChordsIntroLessonPicture(21); }},
        {"half picture", [] { DrawChordsIntroLessonHalfPicture(2); }}}},
      {"chords", [&L]() -> NarratedImageSet& { return L.Images32; }, 1,
       {{"set 32", [] { DrawChordsIntroLessonSet32Picture(1); }}}},
  };
  // The background alone, against which each scene is checked for showing anything at all.
  const std::vector<uint8_t> empty = Drawn([] {});
  for (const SetCase& c : cases) {
    const std::string set = std::string(c.lesson) + " Images" + std::to_string(c.set().packNumber);
    bool trimmed = false;
    const auto before = DrawWith(WholePicturesWithLevels(), c, trimmed);
    // If the reference were trimmed too, the test would compare the new way with itself and prove
    // nothing.
    ASSERT_FALSE(trimmed) << set;
    for (const auto& [name, reader] : {std::pair{"read ahead", RealNarratedPackReader()}, {"read here", TrimmedHere()}}) {
      const auto after = DrawWith(reader, c, trimmed);
      EXPECT_TRUE(trimmed) << set << ", " << name << ": no picture lost its margins";
      for (std::size_t s = 0; s < c.scenes.size(); ++s) {
        const std::string scene = set + " " + c.scenes[s].name + ", " + name;
        // Two scenes that both drew nothing would be equal, so the reference must differ from the
        // bare stripes in more than 1000 pixels, by more than 8 in some channel.
        EXPECT_GT(Differing(before[s], empty, 8), 1000) << scene << ": the picture does not show";
        // A channel may be off by 2 through rounding; a single pixel off by 3 fails.
        EXPECT_EQ(Differing(before[s], after[s], 2), 0) << scene;
      }
    }
  }
}

// Leaving a narrated lesson gives back every texture its sets held: the
// trimmed pictures, the mipmapped ones, and those a read ahead had made of a
// set the learner left halfway through its loading.
TEST_F(NarratedPicturesTest, LeavingANarratedLessonDeletesEveryTextureOfItsSets) {
  using SetOf = std::function<NarratedImageSet&()>;
  struct Lesson {
    const char* name;
    std::vector<std::pair<SetOf, int32_t>> sets;  // loaded: the set and its first pictures
    SetOf halfway;                                // read ahead, three pictures taken of eight
    std::function<void()> leave;
  };
  ChordsIntroLessonCells& L = ChordsIntroLesson;
  const Lesson lessons[] = {
      {"introduction",
       {{[]() -> NarratedImageSet& { return Intro(1); }, 3},
        {[]() -> NarratedImageSet& { return Intro(14); }, 3},
        {[]() -> NarratedImageSet& { return Intro(24); }, 4},
        {[]() -> NarratedImageSet& { return Intro(27); }, 4}},
       []() -> NarratedImageSet& { return Intro(26); },
       [] { FreeAllIntroLessonSets(); }},
      {"chords introduction",
       {{[&L]() -> NarratedImageSet& { return L.Images14; }, 3},
        {[&L]() -> NarratedImageSet& { return L.Images27; }, 4},
        {[&L]() -> NarratedImageSet& { return L.Images10; }, 3},
        {[&L]() -> NarratedImageSet& { return L.Images32; }, 3}},
       [&L]() -> NarratedImageSet& { return L.Images28; },
       [] { FreeChordsIntroLessonResources(); }},
  };
  for (const Lesson& lesson : lessons) {
    // The names are collected while the sets are loaded, because they are needed after the sets
    // have been freed.
    std::vector<uint32_t> held;
    std::vector<std::pair<NarratedImageSet*, std::span<const TextureSize>>> sizes;
    // Meant to be called once for a set. A second call would save the shortened list, and the loop
    // at the end would put that one back last.
    const auto shorten = [&](NarratedImageSet& set, int32_t pictures) {
      sizes.push_back({&set, set.sizes});
      set.sizes = set.sizes.first(static_cast<std::size_t>(pictures));
    };
    for (const auto& [set, pictures] : lesson.sets) {
      shorten(set(), pictures);
      LoadNarratedImageSetAtOnce(set());
      for (int32_t k = 1; k <= set().Count(); ++k) held.push_back(set().Texture(k));
    }
    NarratedImageSet& halfway = lesson.halfway();
    shorten(halfway, 8);
    // After step 3 the first three pictures are taken and five of the eight are not, so leaving
    // has to deal with both kinds.
    for (int32_t step = 0; step <= 3; ++step) LoadNarratedImageSetStep(halfway, step);
    // The read ahead must still be running here, or leaving would have nothing to stop.
    ASSERT_TRUE(PackPrefetchRunning()) << lesson.name;
    for (int32_t k = 1; k <= 3; ++k) held.push_back(halfway.Texture(k));
    // Shows that the names are real textures first; otherwise their absence after leaving would
    // mean nothing.
    for (uint32_t name : held) ASSERT_TRUE(glIsTexture(name)) << lesson.name << " " << name;

    lesson.leave();
    EXPECT_FALSE(PackPrefetchRunning()) << lesson.name;
    EXPECT_EQ(PrefetchedPicturesHeld(), 0) << lesson.name;
    for (uint32_t name : held) EXPECT_FALSE(glIsTexture(name)) << lesson.name << ": texture " << name << " stayed";
    // These checks do not stop the test, so each set gets its full list back for the tests that
    // follow.
    for (const auto& [set, full] : sizes) {
      EXPECT_FALSE(set->loaded) << lesson.name << " Images" << set->packNumber;
      set->sizes = full;
    }
  }
}

// The part kept: the pixels of alpha above 0 and one pixel around them,
// within the picture.
TEST(ShownPartTest, KeepsTheShownPixelsAndOneAround) {
  struct Case {
    const char* what;
    int32_t width, height;
    std::vector<std::pair<int32_t, int32_t>> shown;  // (x, y) of alpha 1
    PictureCrop expected;
  };
  // The expected values are x, y, width and height. The pixel (3, 2) with one around it spans 2 to
  // 4 and 1 to 3, so 3 x 3 from (2, 1). The column at x 7 has no room to its right, so it is only
  // 2 wide. With nothing shown one pixel is kept, not an empty size.
  const Case cases[] = {
      {"one pixel inside", 8, 6, {{3, 2}}, {2, 1, 3, 3}},
      {"two corners apart", 8, 6, {{1, 1}, {5, 3}}, {0, 0, 7, 5}},
      {"touching the edges", 8, 6, {{0, 0}, {7, 5}}, {0, 0, 8, 6}},
      {"a right column", 8, 6, {{7, 2}, {7, 3}}, {6, 1, 2, 4}},
      {"nothing shown", 8, 6, {}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height * 4, 0);
    // Clear pixels keep a colour: only alpha counts.
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 200;
    // Alpha is the fourth byte of a pixel, and 1 is the least that counts as shown. In a picture 8
    // wide, (3, 2) is pixel 19, so byte 79 is set.
    for (const auto& [x, y] : c.shown) pixels[(static_cast<std::size_t>(y) * c.width + x) * 4 + 3] = 1;
    const PictureCrop got = ShownPart(pixels.data(), c.width, c.height);
    EXPECT_EQ(got.x, c.expected.x) << c.what;
    EXPECT_EQ(got.y, c.expected.y) << c.what;
    EXPECT_EQ(got.width, c.expected.width) << c.what;
    EXPECT_EQ(got.height, c.expected.height) << c.what;
  }
}
}  // namespace
