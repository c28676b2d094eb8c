// The introduction's answer pages in a real window: on each of them a learner
// clicks a wrong answer and then the right one with the mouse, as the window's
// own handlers receive it. The wrong answer must be marked (its button yellow,
// the mascot's "no" bubble) and lead back to the same question; the right one
// must be marked green and send the lesson on to the page after the question.
// The film is ticked as the timer would, each tick counting as one tick of the
// program's clock, and every wait is for the lesson's own state.
#include <AL/al.h>
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/buttons.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "lesson_fixture.h"
#include "lessons/intro/intro_image_sets.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/intro/intro_rules.h"
#include "media/image_sets.h"
#include "media/sample_bank.h"
#include "music/voices.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

// The pictures are small clear textures: what the test reads is drawn by the
// lesson itself (buttons and bubbles), not taken from the packs.
uint32_t PlainTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  uint8_t px[4 * 4 * 4] = {};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return name;
}

// A rectangle of the window, y upwards, inclusive.
struct Box {
  int x1, y1, x2, y2;
};

bool Yellow(uint32_t rgb) {
  const int r = rgb >> 16, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  return r > 180 && g > 180 && b + 60 < g;
}
bool Green(uint32_t rgb) {
  const int r = rgb >> 16, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  return r < 90 && g > 100 && b < 90;
}
bool White(uint32_t rgb) { return rgb == 0xFFFFFFu; }

// The share of a box's pixels (in the frame just drawn) of a colour.
double Share(const Box& b, bool (*colour)(uint32_t)) {
  const int w = b.x2 - b.x1 + 1, h = b.y2 - b.y1 + 1;
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(b.x1, b.y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  int n = 0;
  for (size_t i = 0; i < px.size(); i += 4) n += colour((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]) ? 1 : 0;
  return static_cast<double>(n) / (w * h);
}

// A button filled in a colour: most of its face, round its caption's glyphs.
bool Filled(const ButtonRecord& r, bool (*colour)(uint32_t)) {
  return Share({r.X1 + 2, r.Y1 + 2, r.X2 - 2, r.Y2 - 2}, colour) > 0.4;
}

// One answer page: the topic that asks, its wrong and right buttons, where the
// "no" bubble stands while the wrong answer is marked, and the first frame of
// the page a right answer leads to (in the feedback's state).
struct AnswerPage {
  const char* name;
  int32_t topic;
  std::function<ButtonRecord&()> wrong;
  std::function<ButtonRecord&()> right;
  Box noBubble;
  int32_t nextPageFrame;
};

class IntroAnswerPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    const std::string clip = lessontest::BuiltClip();
    if (clip.empty()) SONOPTRA_MISSING() << "needs the built data folder's ding-dong clip (scripts/test.sh builds it)";
    testsupport::EnsureTestWindow();
    lessontest::StartNullOpenAl();
    lessontest::MakeVoiceSources(layer_.sources);
    if (SampleBuffers[254] == 0) alGenBuffers(1, &SampleBuffers[254]);
    previousLayer_ = SetVoiceSoundLayer(&layer_);
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Instrument = Flute;

    // Every clip and the song are copies of one short clip.
    data_ = dir_.path() + "/";
    std::filesystem::create_directories(data_ + "Sounds");
    std::filesystem::copy_file(clip, data_ + "Sounds/HeIsAJollyGoodFellow.ogg");
    for (int32_t k = 1; k <= kIntroClipCount; ++k) {
      const std::string to = data_ + "Sounds/Purrlo" + IntroClipPhrase(k) + ".ogg";
      if (!std::filesystem::exists(to)) std::filesystem::create_hard_link(data_ + "Sounds/HeIsAJollyGoodFellow.ogg", to);
    }
    previousData_ = DataFolder;
    DataFolder = data_;

    previousPacks_ = NarratedPacks;
    NarratedPacks = {[](const std::string&) {}, [](int32_t, int32_t, int32_t) { return PlainTexture(); }, [] {},
                     [](uint32_t n) {
                       GLuint name = n;
                       glDeleteTextures(1, &name);
                     }};
    IntroImageSetsUnitInit();
    IntroLesson = IntroLessonCells{};
    CreateIntroLessonButtons();
    ScreenState = ScreenIntroLesson;
    NextTickDelay = 30;
    EventDue = 0;
    ClearAlertLines();
    // The still mascot comes from the start screen's pictures in the program.
    previousSceneTexture_ = IntroSceneTexture;
    IntroSceneTexture = PlainTexture();
    prepared_ = true;
  }

  void TearDown() override {
    if (!prepared_) return;
    if (IntroLesson.Clips.buffersMade) FreeIntroLessonResources();
    for (int32_t set : IntroTopicSets()) FreeIntroLessonImages(set);
    FreeIntroLessonImages(1);
    FreeIntroLessonImages27();
    NarratedPacks = previousPacks_;
    GLuint still = IntroSceneTexture;
    glDeleteTextures(1, &still);
    IntroSceneTexture = previousSceneTexture_;
    SetVoiceSoundLayer(previousLayer_);
    DataFolder = previousData_;
    DropKeyboardFocus();
    ClearAlertLines();
  }

  // One drawn frame; the feedback's clock moves on by one tick of the
  // program's timer grid, so its waits for elapsed time end as they would.
  static void Tick() {
    IntroLessonDisplay();
    IntroLesson.FeedbackStartMs -= 47;
  }

  // Ticks until the condition holds; false if the lesson left the screen or
  // did not get there within the bound (far more frames than any page runs).
  static bool TickUntil(const std::function<bool()>& reached, const std::function<void()>& look = {}) {
    for (int32_t i = 0; i < 6000; ++i) {
      if (reached()) return true;
      if (ScreenState != ScreenIntroLesson) return false;
      Tick();
      if (look) look();
    }
    return reached();
  }

  // A left click (press and release) on a button, through the window's mouse handler.
  static void Click(const ButtonRecord& r) {
    const int32_t x = (r.X1 + r.X2) / 2, y = (r.Y1 + r.Y2) / 2;
    IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, 775 - y);
    IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, 775 - y);
  }

  static void Shot(const std::string& name) {
    const std::string dir = std::string(SONOPTRA_BUILD_DIR) + "/intro_screens";
    std::filesystem::create_directories(dir);
    testsupport::SaveWindowPng(dir + "/" + name + ".png");
  }

  bool prepared_ = false;
  uint32_t previousSceneTexture_ = 0;
  testsupport::TempDir dir_;
  std::string data_;
  std::string previousData_;
  NarratedPackReader previousPacks_{};
  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previousLayer_ = nullptr;
};

TEST_F(IntroAnswerPagesTest, AWrongAnswerIsMarkedAndAsksAgainARightOneIsMarkedAndLeadsOn) {
  auto& L = IntroLesson;
  const AnswerPage pages[] = {
      // "5" is never the number of notes played; the chord's own count is right.
      {"how many notes", 2, [&]() -> ButtonRecord& { return L.Counts[4]; },
       [&]() -> ButtonRecord& { return L.Counts[L.NoteCount - 1]; }, {903, 359, 925, 381}, 3311},
      {"string length", 4, [&]() -> ButtonRecord& { return L.Ratios[0]; },
       [&]() -> ButtonRecord& { return L.Ratios[1]; }, {792, 663, 800, 687}, 10285},
      {"unused frets", 8, [&]() -> ButtonRecord& { return L.Frets[2]; },
       [&]() -> ButtonRecord& { return L.Frets[4]; }, {742, 622, 760, 688}, 20443},
      // "lower" is wrong for 196 Hz then 198 Hz, "higher" right.
      {"ear training", 12, [&]() -> ButtonRecord& { return L.Hearing[2]; },
       [&]() -> ButtonRecord& { return L.Hearing[0]; }, {862, 532, 880, 578}, 33016},
  };

  // The preparation, then the wait into the first topic.
  ASSERT_TRUE(TickUntil([] { return IntroLesson.Progress == 2; }));
  SeedRandom(77);
  for (const AnswerPage& page : pages) {
    SCOPED_TRACE(page.name);
    std::string shot = std::string("answer_page_") + page.name;
    std::replace(shot.begin(), shot.end(), ' ', '_');
    const int32_t question = page.topic + 1, feedback = page.topic + 2;
    L.Topic = page.topic;
    StartIntroLessonTopic(true);
    ASSERT_EQ(L.Progress, question);
    // The question is up once a frame of it has been drawn after its entry.
    ASSERT_TRUE(TickUntil([&] { return L.TopicPrepared; }));
    Tick();

    // The wrong answer: marked yellow, the "no" bubble, then the question again.
    ButtonRecord& wrong = page.wrong();
    ASSERT_NE(&wrong, &page.right());
    Click(wrong);
    ASSERT_TRUE(TickUntil([&] { return L.Progress == feedback; })) << "the wrong answer was not taken";
    bool markedYellow = false, saidNo = false, markedGreen = false, wentOn = false;
    ASSERT_TRUE(TickUntil([&] { return L.Progress != feedback || L.Frame.value > page.nextPageFrame; },
                          [&] {
                            if (L.Progress != feedback) return;
                            markedYellow = markedYellow || Filled(wrong, Yellow);
                            markedGreen = markedGreen || Filled(page.right(), Green) || Filled(wrong, Green);
                            wentOn = wentOn || L.Frame.value >= page.nextPageFrame;
                            if (!saidNo && Share(page.noBubble, White) > 0.5) {
                              saidNo = true;
                              Shot(shot + "_wrong");
                            }
                          }))
        << "the wrong answer's page did not end";
    EXPECT_TRUE(markedYellow) << "the wrong answer was not marked";
    EXPECT_TRUE(saidNo) << "no \"no\" bubble for the wrong answer";
    EXPECT_FALSE(markedGreen) << "a wrong answer was marked right";
    EXPECT_FALSE(wentOn) << "a wrong answer went on to the next page";
    ASSERT_EQ(L.Progress, question) << "a wrong answer did not lead back to the question";

    // The same question again, its buttons unmarked.
    ASSERT_TRUE(TickUntil([&] { return L.TopicPrepared; }));
    Tick();
    EXPECT_FALSE(Filled(wrong, Yellow)) << "the wrong answer's mark stayed";

    // The right answer: marked green, no "no", and on to the next page.
    ButtonRecord& right = page.right();
    Click(right);
    ASSERT_TRUE(TickUntil([&] { return L.Progress == feedback; })) << "the right answer was not taken";
    markedGreen = saidNo = false;
    ASSERT_TRUE(TickUntil([&] { return L.Progress != feedback || L.Frame.value > page.nextPageFrame; },
                          [&] {
                            if (L.Progress != feedback) return;
                            if (!markedGreen && Filled(right, Green)) {
                              markedGreen = true;
                              Shot(shot + "_right");
                            }
                            // The next page may have bubbles of its own where the "no" stood.
                            if (L.Frame.value <= page.nextPageFrame)
                              saidNo = saidNo || Share(page.noBubble, White) > 0.5;
                          }))
        << "the right answer's page did not end";
    EXPECT_EQ(L.Progress, feedback) << "the right answer left the feedback before the next page";
    EXPECT_GT(L.Frame.value, page.nextPageFrame) << "the right answer did not lead on";
    EXPECT_TRUE(markedGreen) << "the right answer was not marked green";
    EXPECT_FALSE(saidNo) << "a right answer was told no";
  }
}

}  // namespace
