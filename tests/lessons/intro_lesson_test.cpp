// The introduction lesson's screen in a real window: the preparation against
// fake texture packs and copied clips, the topic table and its presets, the
// release plan of each topic, the how-many-notes question and its verdicts,
// the ratio slider, the reference-frequency field and the ways out. The
// pictures come from a fake pack reader that makes small coloured textures,
// so the screenshots under build/intro_screens show where each piece lands.
#include <AL/al.h>
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gui/buttons.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/picture.h"
#include "gui/text.h"
#include "lesson_fixture.h"
#include "lessons/intro/intro_image_sets.h"
#include "lessons/intro/intro_intonation.h"
#include "lessons/intro/intro_lesson.h"
#include "media/ogg_prefetch.h"
#include "media/texture_pack.h"
#include "lessons/intro/intro_rules.h"
#include "media/image_sets.h"
#include "media/sample_bank.h"
#include "music/chord_player.h"
#include "music/voices.h"
#include "scene_cover.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/take_cells.h"
#include "support/list_keys.h"
#include "support/helpers.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

struct FakeGlPacks {
  int32_t openSet = 0;
  std::vector<std::string> opened;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  int32_t closed = 0;
  int32_t deleted = 0;
  // The pictures the read-ahead holds ready within a tick (each load takes
  // one); -1: always ready.
  int32_t ready = -1;
  // A read-ahead that reads one picture more each time it is found with
  // none ready, so that only a loader that asks first gets them.
  bool paced = false;
  // Pictures loaded when none was ready: a tick would have waited for them.
  int32_t loadedUnready = 0;
};
FakeGlPacks* Packs = nullptr;

// A small texture in a colour of its set: an outline and a block in its
// top-left corner (the picture's first row is its top), clear inside, so the
// screenshots show where each picture lands and which way up it is.
uint32_t MakeTexture(int32_t set, int32_t index) {
  constexpr int32_t kSide = 32;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  uint8_t px[kSide * kSide * 4];
  const uint8_t r = static_cast<uint8_t>(40 + (set * 53) % 200);
  const uint8_t g = static_cast<uint8_t>(40 + (set * 97 + index * 7) % 200);
  const uint8_t b = static_cast<uint8_t>(40 + (set * 31 + index * 13) % 200);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      uint8_t* p = px + 4 * (kSide * y + x);
      const bool mark = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1 || (x < 6 && y < 6);
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = mark ? 255 : 0;
    }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return name;
}

class IntroLessonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    const std::string clip = lessontest::BuiltClip();
    if (clip.empty()) SONOPTRA_MISSING() << "needs the built data folder's ding-dong clip (scripts/test.sh builds it)";
    testsupport::EnsureTestWindow();
    lessontest::StartNullOpenAl();
    lessontest::MakeVoiceSources(layer_.sources);
    // The song's slot of the sample bank, which the start screen makes in the program.
    if (SampleBuffers[254] == 0) alGenBuffers(1, &SampleBuffers[254]);
    previousLayer_ = SetVoiceSoundLayer(&layer_);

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

    Packs = &packs_;
    previousPacks_ = NarratedPacks;
    NarratedPacks = {[](const std::string& p) {
                    Packs->opened.push_back(p);
                    Packs->openSet = std::stoi(p.substr(p.rfind("Images") + 6));
                  },
                  [](int32_t w, int32_t h, int32_t) {
                    Packs->sizes.emplace_back(w, h);
                    if (Packs->ready == 0) ++Packs->loadedUnready;
                    if (Packs->ready > 0) --Packs->ready;
                    return MakeTexture(Packs->openSet, static_cast<int32_t>(Packs->sizes.size()));
                  },
                  [] { ++Packs->closed; },
                  [](uint32_t n) {
                    ++Packs->deleted;
                    GLuint name = n;
                    glDeleteTextures(1, &name);
                  }};
    NarratedPacks.pictureReady = [] {
      if (Packs->ready != 0) return true;
      if (Packs->paced) Packs->ready = 1;
      return false;
    };
    IntroImageSetsUnitInit();
    IntroLesson = IntroLessonCells{};
    CreateIntroLessonButtons();
    ScreenState = ScreenIntroLesson;
    NextTickDelay = 30;
    EventDue = 0;
    ClearAlertLines();
    alGetError();
  }

  void TearDown() override {
    if (Packs == nullptr) return;
    if (IntroLesson.Clips.buffersMade) FreeIntroLessonResources();
    for (int32_t set : IntroTopicSets()) FreeIntroLessonImages(set);
    FreeIntroLessonImages(1);
    FreeIntroLessonImages27();
    NarratedPacks = previousPacks_;
    Packs = nullptr;
    SetVoiceSoundLayer(previousLayer_);
    DataFolder = previousData_;
    DropKeyboardFocus();
    ClearAlertLines();
  }

  static void Tick() { IntroLessonDisplay(); }
  // Puts the film at a frame as the next drawn call's frame.
  static void JumpTo(int32_t frame) {
    IntroLesson.Frame.value = frame;
    IntroLesson.Frame.hold = false;
  }
  static int32_t Frame() { return IntroLesson.Frame.value; }

  // Runs the preparation and the wait into the first topic.
  void Prepare() {
    for (int32_t i = 0; i < 80 && IntroLesson.Progress == 0; ++i) Tick();
    ASSERT_EQ(IntroLesson.Progress, 1);
    Tick();
    ASSERT_EQ(IntroLesson.Progress, 2);
  }

  // A left click (press and release) at window position (x, y), y upwards.
  static void Click(int32_t x, int32_t y) {
    IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, 775 - y);
    IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, 775 - y);
  }
  static void ClickRecord(const ButtonRecord& r) { Click((r.X1 + r.X2) / 2, (r.Y1 + r.Y2) / 2); }

  void StartTopic(int32_t topic, bool preset) {
    IntroLesson.Topic = topic;
    StartIntroLessonTopic(preset);
  }

  static void Shot(const std::string& name) {
    const std::string dir = std::string(SONOPTRA_BUILD_DIR) + "/intro_screens";
    std::filesystem::create_directories(dir);
    testsupport::SaveWindowPng(dir + "/" + name + ".png");
  }

  testsupport::TempDir dir_;
  std::string data_;
  std::string previousData_;
  FakeGlPacks packs_;
  NarratedPackReader previousPacks_{};
  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previousLayer_ = nullptr;
};

// --- the preparation ------------------------------------------------------------------

TEST_F(IntroLessonTest, PreparationLoadsTheLessonWidePicturesAndEveryClipInItsFrames) {
  SoundingNoteSample = 12;  // left by a sung lesson
  SoundingChordSample = 3;
  std::vector<int32_t> frames;
  for (int32_t i = 0; i < 80 && IntroLesson.Progress == 0; ++i) {
    frames.push_back(Frame());
    if (Frame() == 20) Shot("preparation");
    Tick();
    if (frames.size() == 1) {
      EXPECT_EQ(SoundingNoteSample, 0) << "frame 0 silences the song samples";
      EXPECT_EQ(SoundingChordSample, 0);
    }
  }
  ASSERT_EQ(IntroLesson.Progress, 1);
  // Frames 0..41, then the passed-over range 42..141 in one step, then the clip batches.
  std::vector<int32_t> expected;
  for (int32_t f = 0; f <= 42; ++f) expected.push_back(f);
  for (int32_t f = 142; f <= 151; ++f) expected.push_back(f);
  EXPECT_EQ(frames, expected);

  ASSERT_EQ(packs_.opened.size(), 2u);
  EXPECT_TRUE(packs_.opened[0].ends_with("images.prod/Images14"));
  EXPECT_TRUE(packs_.opened[1].ends_with("images.prod/Images27"));
  ASSERT_EQ(packs_.sizes.size(), 40u);
  EXPECT_EQ(packs_.sizes[3], std::make_pair(415, 147));
  EXPECT_EQ(packs_.sizes[4], std::make_pair(190, 210));
  EXPECT_EQ(packs_.sizes[34], std::make_pair(152, 207));
  EXPECT_EQ(packs_.sizes[36], std::make_pair(217, 436));
  EXPECT_EQ(packs_.sizes[39], std::make_pair(85, 82));
  EXPECT_EQ(packs_.closed, 2);
  for (int32_t k = 1; k <= 37; ++k) EXPECT_NE(IntroImage(27, k), 0u) << k;

  EXPECT_TRUE(IntroLesson.Clips.buffersMade);
  EXPECT_TRUE(IntroLessonClipPath(456).ends_with("Sounds/PurrloAllright.ogg"));
  EXPECT_TRUE(IntroLessonClipPath(380).ends_with("Sounds/PurrloAsTheThirdNote.ogg"));
  // Every clip was measured; only those the first page needs soon (its
  // opening clips and the answers' clips) stay in their buffers.
  for (int32_t k = 1; k <= kIntroClipCount; ++k) EXPECT_GT(IntroLesson.ClipFrames[k], 0) << k;
  const auto size = [](int32_t k) {
    ALint bytes = 0;
    alGetBufferi(IntroLesson.Clips.buffers[k], AL_SIZE, &bytes);
    return bytes;
  };
  for (int32_t k : {1, 2, 16, 33, 34, 35, 455, 456}) EXPECT_GT(size(k), 0) << k;
  for (int32_t k : {36, 87, 200, 454}) EXPECT_EQ(size(k), 0) << k;
  EXPECT_EQ(FocusedButton, &IntroLesson.NextPage);
  EXPECT_TRUE(AlertLines[1].empty());

  // The wait hands over to the welcome at frame 0 once the timer is calm.
  NextTickDelay = 5;
  Tick();
  EXPECT_EQ(IntroLesson.Progress, 1);
  NextTickDelay = 25;
  Tick();
  EXPECT_EQ(IntroLesson.Progress, 2);
  EXPECT_EQ(Frame(), 0);
}

TEST_F(IntroLessonTest, ACodeLeftFromTheMenuDoesNotStallThePreparation) {
  IntroLesson.Actions.PendingAction = IntroNextPage;
  IntroLesson.Actions.QueuedAction = IntroQuit;
  Tick();
  EXPECT_EQ(ScreenState, ScreenIntroLesson);
  EXPECT_EQ(IntroLesson.Progress, 0);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(IntroLesson.Actions.PendingAction, 0);
  EXPECT_EQ(IntroLesson.Actions.QueuedAction, 0);
}

TEST_F(IntroLessonTest, PageButtonsWaitForThePreparationAndQuitLeavesAtOnce) {
  for (int32_t i = 0; i < 6; ++i) Tick();
  EXPECT_TRUE(OggPrefetchRunning()) << "the clips are being decoded ahead";
  ClickRecord(IntroLesson.NextPage);
  Tick();
  EXPECT_EQ(IntroLesson.Topic, 1);
  EXPECT_EQ(IntroLesson.Progress, 0);
  ClickRecord(IntroLesson.Quit);
  Tick();
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(IntroLesson.Progress, 0);
  EXPECT_FALSE(IntroLesson.Clips.buffersMade);
  EXPECT_EQ(IntroImage(27, 1), 0u);
  EXPECT_FALSE(IntroLessonImageSet(14).loaded);
  EXPECT_FALSE(OggPrefetchRunning()) << "leaving ends the clips' workers";
  EXPECT_FALSE(PackPrefetchRunning());
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(IntroLessonTest, LeavingTwiceDeletesTheClipBuffersOnce) {
  Prepare();
  for (int32_t i = 0; i < 5; ++i) Tick();
  ClickRecord(IntroLesson.Quit);
  Tick();
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_FALSE(IntroLesson.Clips.buffersMade);
  EXPECT_TRUE(IntroLesson.Frame.hold);
  // A second release (another way out, or a Quit in the next preparation
  // before the buffers exist) must not delete the old names again: that
  // would be an OpenAL error and a stop.
  FreeIntroLessonResources();
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  // Entered again, the lesson loads everything anew.
  ScreenState = ScreenIntroLesson;
  const size_t before = packs_.opened.size();
  Prepare();
  EXPECT_EQ(packs_.opened.size(), before + 2);
  EXPECT_TRUE(IntroLesson.Clips.buffersMade);
}

// --- the narrator clips while paging ----------------------------------------------------

// As a film frame does: takes what the clip workers finished and empties the
// clips no longer near, until none is left to wait for.
void TakeAskedClips() {
  const auto asked = [] {
    const auto& held = IntroLesson.Clips.held;
    return std::find(held.begin(), held.end(), kClipAsked) != held.end();
  };
  KeepNarratorClipsAhead(IntroLesson.Clips);
  for (int32_t i = 0; i < 300000 && asked(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    KeepNarratorClipsAhead(IntroLesson.Clips);
  }
  ASSERT_FALSE(asked()) << "the workers never finished the clips asked of them";
}

TEST_F(IntroLessonTest, PagingForwardAndBackHoldsOnlyTheClipsNearThePage) {
  Prepare();
  ALint one = 0;
  alGetBufferi(IntroLesson.Clips.buffers[1], AL_SIZE, &one);
  ASSERT_GT(one, 0);
  // Every clip is the same recording here.
  const int64_t all = int64_t{one} * kIntroClipCount;
  const auto visit = [&](int32_t topic) {
    SCOPED_TRACE(topic);
    ASSERT_EQ(IntroLesson.Topic, topic);
    for (int32_t i = 0; i < 4; ++i) Tick();
    TakeAskedClips();
    EXPECT_LE(NarratorClipBytes(IntroLesson.Clips), all / 6);
    // What a page turn either way or the page's own film needs next is in its buffer.
    const std::vector<bool> wanted = WantedNarratorClips(IntroLesson.Clips);
    for (int32_t k = 1; k <= kIntroClipCount; ++k)
      if (wanted[static_cast<std::size_t>(k)]) {
        EXPECT_EQ(IntroLesson.Clips.held[k], kClipBuffered) << k;
      }
  };
  for (int32_t topic = 2; topic <= kIntroTopicCount - 1; ++topic) {
    ClickRecord(IntroLesson.NextPage);
    Tick();
    visit(topic);
  }
  for (int32_t topic = kIntroTopicCount - 2; topic >= 1; --topic) {
    ClickRecord(IntroLesson.PreviousPage);
    Tick();
    visit(topic);
  }
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// The closing page's first clip is emptied while the learner is pages away;
// turned to, it is in its buffer again and sounds whole, the film on its time.
TEST_F(IntroLessonTest, AClipAfterPageTurnsBackAndForthPlaysWholeAndOnTime) {
  Prepare();
  const auto turn = [&](const ButtonRecord& button, int32_t topic) {
    ClickRecord(button);
    Tick();
    ASSERT_EQ(IntroLesson.Topic, topic);
    TakeAskedClips();
  };
  StartTopic(13, false);
  Tick();
  turn(IntroLesson.NextPage, 14);
  turn(IntroLesson.NextPage, 15);
  turn(IntroLesson.PreviousPage, 14);
  turn(IntroLesson.PreviousPage, 13);
  constexpr int32_t kClosingClip = 352;  // the closing page's first, at frame 36194
  const ALuint buffer = IntroLesson.Clips.buffers[kClosingClip];
  EXPECT_EQ(IntroLesson.Clips.held[kClosingClip], kClipNotHeld);
  ALint size = 1;
  alGetBufferi(buffer, AL_SIZE, &size);
  EXPECT_EQ(size, 0) << "a clip two pages away keeps its sound";
  turn(IntroLesson.NextPage, 14);
  turn(IntroLesson.NextPage, 15);
  const int32_t late = IntroLesson.Clips.decodedWhenStarted;
  lessontest::FilmRun run(IntroLessonDisplay, &IntroLesson.Frame.value);
  ASSERT_TRUE(run.RunUntilStarted(buffer, 30000)) << "the closing page's clip never began";
  ASSERT_TRUE(run.RunUntil(36194 + IntroLesson.ClipFrames[kClosingClip] + 2, 30000));
  const auto clips = run.ClipsOf(buffer);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].frame, 36194);
  EXPECT_NEAR(clips[0].lengthMs, IntroLesson.ClipFrames[kClosingClip] * kTickPeriodMs, kTickPeriodMs) << "not all of it";
  EXPECT_LT(clips[0].playedMs, 0) << "cut at " << clips[0].playedMs << " ms";
  EXPECT_EQ(clips[0].FrameAhead(), -1) << "the film ran ahead of its clip";
  EXPECT_EQ(IntroLesson.Clips.decodedWhenStarted, late) << "the clip was decoded only when it was to start";
  StopFilmClip();
}

// While a clip sounds the film waits for it on the timer about once a tick:
// a frame whose share of the clip has just sounded is due, and one still
// early waits for the rest, never polling the mixer's position meanwhile.
TEST_F(IntroLessonTest, TheFilmWaitsForItsClipsAboutOnceATick) {
  Prepare();
  StartTopic(1, false);
  Tick();
  lessontest::FilmRun run(IntroLessonDisplay, &IntroLesson.Frame.value);
  ASSERT_TRUE(run.RunUntil(260, 40000));
  std::vector<uint32_t> buffers;
  for (const FilmClipRecord& r : FilmClipRecords())
    if (std::find(buffers.begin(), buffers.end(), r.buffer) == buffers.end()) buffers.push_back(r.buffer);
  int32_t whole = 0;
  for (const uint32_t buffer : buffers)
    for (const auto& clip : run.ClipsOf(buffer)) {
      if (clip.endFrame < 0 || clip.playedMs >= 0) continue;  // sounds on, or was cut
      ++whole;
      const double ticks = clip.lengthMs / kTickPeriodMs;
      EXPECT_LE(clip.ticks, ticks * 1.5 + 2) << "a clip of " << clip.lengthMs << " ms at frame " << clip.frame;
      EXPECT_EQ(clip.FrameAhead(), -1) << "the film ran ahead of its clip at frame " << clip.frame;
    }
  EXPECT_GE(whole, 2);
  StopFilmClip();
}

// --- the topic table ------------------------------------------------------------------

TEST_F(IntroLessonTest, TopicsEnterTheirStatesAtTheirFramesAndPresetsAnswerASkippedQuestion) {
  Prepare();
  struct TopicCase {
    int32_t topic, progress, frame;
    bool question;
  };
  const TopicCase cases[] = {{1, 2, 1, false},      {2, 3, 0, true},     {3, 4, 2794, false}, {4, 5, 9883, true},
                             {5, 6, 9940, false},   {6, 7, 0, true},     {7, 8, 15407, false}, {8, 9, 0, true},
                             {9, 10, 19888, false}, {10, 11, 0, true},   {11, 12, 24287, false}, {12, 13, 32828, true},
                             {13, 14, 32828, false}, {14, 15, 0, true},  {15, 16, 36091, false}};
  for (const TopicCase& c : cases) {
    SCOPED_TRACE("topic " + std::to_string(c.topic));
    IntroLesson.TopicPrepared = true;
    StartTopic(c.topic, false);
    EXPECT_EQ(IntroLesson.Progress, c.progress);
    EXPECT_EQ(Frame(), c.frame);
    EXPECT_TRUE(IntroLesson.Frame.hold);
    EXPECT_EQ(IntroLesson.TopicPrepared, !c.question);
  }

  // Without preset the answers stay; with it the skipped question counts as answered rightly.
  IntroLesson.NoteCount = 3;
  IntroLesson.NoOfSoundsAnswer = 1;
  StartTopic(3, false);
  EXPECT_EQ(IntroLesson.NoOfSoundsAnswer, 1);
  StartTopic(3, true);
  EXPECT_EQ(IntroLesson.NoOfSoundsAnswer, 3);
  StartTopic(5, true);
  EXPECT_EQ(IntroLesson.StringLengthAnswer, 2);
  StartTopic(7, true);
  EXPECT_TRUE(IntroLesson.RatioFound[0] && IntroLesson.RatioFound[1] && IntroLesson.RatioFound[2]);
  StartTopic(9, true);
  EXPECT_EQ(IntroLesson.FretCountAnswer, 5);
  StartTopic(11, true);
  EXPECT_TRUE(IntroLesson.BMajorRootFound && IntroLesson.BMajorThirdFound && IntroLesson.BMajorFifthFound);
  IntroLesson.NewChordWanted = false;
  StartTopic(2, true);
  EXPECT_TRUE(IntroLesson.NewChordWanted);

  // The page buttons: PreviousPage on topic 1 restarts it, NextPage on topic 16 leaves.
  StartTopic(1, false);
  for (int32_t i = 0; i < 3; ++i) Tick();
  ClickRecord(IntroLesson.PreviousPage);
  Tick();
  EXPECT_EQ(IntroLesson.Topic, 1);
  EXPECT_EQ(Frame(), 1);
  StartTopic(15, false);
  ClickRecord(IntroLesson.NextPage);
  Tick();
  EXPECT_EQ(IntroLesson.Topic, 16);
  ClickRecord(IntroLesson.NextPage);
  Tick();
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(IntroLesson.Progress, 0);
  EXPECT_FALSE(IntroLesson.Clips.buffersMade);
}

TEST_F(IntroLessonTest, EachTopicReleasesAndLoadsTheSetsOfThePlan) {
  Prepare();
  // How far each topic runs before its sets are settled: its loading, or its entry call.
  const std::pair<int32_t, int32_t> settledAt[] = {{1, 137}, {2, -1}, {3, 2973}, {4, -1},
                                                   {5, 10109}, {6, -1}, {7, 15622}};
  for (const auto& [topic, frame] : settledAt) {
    SCOPED_TRACE("topic " + std::to_string(topic));
    for (int32_t set : IntroTopicSets()) {
      if (set == 14)
        LoadIntroLessonImages14();
      else
        LoadIntroLessonImagesAtOnce(set);
    }
    StartTopic(topic, true);
    const int32_t progress = IntroLesson.Progress;
    if (frame < 0) {
      Tick();  // the question's entry
    } else {
      for (int32_t i = 0; i < 600 && Frame() < frame && IntroLesson.Progress == progress; ++i) Tick();
      ASSERT_GE(Frame(), frame);
    }
    ASSERT_EQ(IntroLesson.Progress, progress);
    const IntroSetPlan plan = IntroSetPlanOf(progress);
    // A set the state both releases and loads is released first and loaded again.
    for (int32_t set : plan.released) {
      const bool alsoLoaded = std::find(plan.loaded.begin(), plan.loaded.end(), set) != plan.loaded.end();
      EXPECT_TRUE(alsoLoaded || !IntroLessonImageSet(set).loaded) << "released " << set;
    }
    for (int32_t set : plan.loaded) EXPECT_TRUE(IntroLessonImageSet(set).loaded) << "loaded " << set;
  }
}

// A page turned to while the page before still waits for its pictures is
// not drawn until they are in (the pages after a wait may draw from them),
// and they are not loaded at once by the turn: each tick takes only the
// pictures the read-ahead has ready, the window showing the page before.
TEST_F(IntroLessonTest, APageTurnedToDuringAWaitForPicturesWaitsForThemATickAtATime) {
  Prepare();
  const int32_t waitedSets[] = {14, 18, 19, 20};  // the ratio exercise's
  TickDrawing = 1;
  Packs->ready = 0;
  StartTopic(6, true);
  ASSERT_EQ(IntroLesson.Progress, 7);
  Tick();
  ASSERT_FALSE(IntroLesson.TopicPrepared) << "the exercise did not wait for its pictures";
  const std::size_t loadsBefore = Packs->sizes.size();
  StartTopic(7, true);  // the learner turns the page meanwhile
  EXPECT_EQ(Packs->sizes.size(), loadsBefore) << "the page turn loaded the waited pictures in its own tick";
  const int32_t frame = Frame();
  Tick();
  EXPECT_EQ(Frame(), frame) << "the page was drawn before the pictures it may draw were in";
  EXPECT_EQ(Packs->sizes.size(), loadsBefore) << "pictures not read yet were waited for in a tick";
  const auto allIn = [&] {
    return std::all_of(std::begin(waitedSets), std::end(waitedSets),
                       [](int32_t set) { return IntroLessonImageSet(set).loaded; });
  };
  int32_t ticks = 0;
  for (; ticks < 200 && !allIn(); ++ticks) {
    EXPECT_EQ(Frame(), frame) << "the page was drawn before its pictures were in";
    Packs->ready = 3;
    const std::size_t before = Packs->sizes.size();
    Tick();
    EXPECT_LE(Packs->sizes.size() - before, 3u) << "a tick loaded pictures the read-ahead did not hold";
  }
  EXPECT_TRUE(allIn());
  EXPECT_GE(ticks, 5);  // 17 pictures, three a tick
  Packs->ready = -1;
  TickDrawing = 0;
  Tick();
  EXPECT_GT(Frame(), frame) << "the page did not go on once its pictures were in";
}

// A learner who pages back from the last page as fast as the pages come
// turns each page before it has loaded what it loads: a page reached that
// way draws only pictures that are in, and waits for the others. (The
// listening tips' page loads the sheets it shares with the B major page
// two frames after its first: turned back before that, the B major page
// found its first sheet missing.)
TEST_F(IntroLessonTest, PagingBackAsFastAsThePagesComeDrawsNoPictureThatIsNotIn) {
  // The window's renderer keeps threads of its own, which a forked child lacks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Prepare();
  StartTopic(kIntroTopicCount - 1, true);
  for (int32_t i = 0; i < 5; ++i) Tick();  // the last page releases the pictures of the pages before
  EXPECT_EXIT(
      {
        for (int32_t topic = kIntroTopicCount - 2; topic >= 1; --topic) {
          ClickRecord(IntroLesson.PreviousPage);
          Tick();  // the click
          if (IntroLesson.Topic != topic) {
            std::fprintf(stderr, "PreviousPage led to topic %d, not %d\n", IntroLesson.Topic, topic);
            _exit(1);
          }
          Tick();  // the page's first frame, or its wait for its pictures
        }
        // Ended at once: the lesson's workers may still be in the sound library,
        // whose clean-up at exit must not meet them.
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// No tick of the preparation, of a feedback opening or of a question's
// entry waits for the read-ahead: each takes a picture only once it is
// ready, and the frames go on as the pictures come. The openings' first
// frames and the string-length question's entry draw a set that used to be
// loaded whole in their tick.
TEST_F(IntroLessonTest, NoTickTakesAPictureTheReadAheadHasNotReady) {
  Packs->paced = true;
  Packs->ready = 0;
  {
    lessontest::FilmRun run(IntroLessonDisplay, &IntroLesson.Frame.value);
    ASSERT_TRUE(run.RunUntil(152, 60000)) << "the preparation stopped at frame " << Frame();
  }
  EXPECT_EQ(IntroLesson.Progress, 1);
  EXPECT_TRUE(IntroLessonImageSet(27).loaded);
  EXPECT_TRUE(IntroLessonImageSet(14).loaded);
  EXPECT_EQ(Packs->loadedUnready, 0) << "the preparation took pictures the read-ahead did not hold";
  NextTickDelay = 30;
  Tick();
  ASSERT_EQ(IntroLesson.Progress, 2);

  struct Case {
    int32_t topic, firstFrame, set;  // the page's first frame and the set it draws there
    bool question;                   // a question's entry, else a feedback opening
  };
  for (const Case c : {Case{4, 9883, 17, true}, Case{5, 9940, 17, false}, Case{7, 15407, 19, false},
                       Case{9, 19888, 21, false}}) {
    SCOPED_TRACE("topic " + std::to_string(c.topic));
    Packs->ready = -1;
    for (int32_t set : IntroTopicSets()) LoadIntroLessonImagesAtOnce(set);
    FreeIntroLessonImages(c.set);
    Packs->ready = 0;
    Packs->loadedUnready = 0;
    const std::size_t loadsBefore = Packs->sizes.size();
    StartTopic(c.topic, true);
    ASSERT_EQ(Frame(), c.firstFrame);
    if (c.question) {
      // A question's frames start again at 1 once it is entered: the entry is waited for.
      TickDrawing = 1;
      for (int32_t i = 0; i < 200 && !IntroLesson.TopicPrepared; ++i) Tick();
      TickDrawing = 0;
      ASSERT_TRUE(IntroLesson.TopicPrepared) << "the question was not entered";
    } else {
      lessontest::FilmRun run(IntroLessonDisplay, &IntroLesson.Frame.value);
      ASSERT_TRUE(run.RunUntil(c.firstFrame + 2, 60000)) << "the opening stopped at frame " << Frame();
    }
    EXPECT_TRUE(IntroLessonImageSet(c.set).loaded);
    EXPECT_GT(Packs->sizes.size(), loadsBefore);
    EXPECT_EQ(Packs->loadedUnready, 0) << "the page took pictures the read-ahead did not hold";
  }
}

// --- the how-many-notes question ------------------------------------------------------

// The question's instrument list takes the keys while it is open.
TEST_F(IntroLessonTest, AnOpenInstrumentListTakesTheKeys) {
  Prepare();
  StartTopic(2, true);
  Tick();
  ASSERT_EQ(IntroLesson.Progress, 3);
  testsupport::ExpectListKeys({"introduction", &IntroLesson.Instrument,
                               testsupport::ClickOpener(IntroLesson.Instrument, [] { Tick(); }), [] { Tick(); }});
  EXPECT_EQ(IntroLesson.Progress, 3);
}

TEST_F(IntroLessonTest, HowManyNotesHelpsCapThePointsAndVerdictsLeadOnOrBack) {
  Prepare();
  SeedRandom(77);
  StartTopic(2, true);
  Tick();  // entry: a new chord
  EXPECT_EQ(PointsToEarn, 5);
  const int32_t n = IntroLesson.NoteCount;
  ASSERT_GE(n, 1);
  ASSERT_LE(n, 4);
  int32_t active = 0;
  for (int32_t v = 1; v <= 4; ++v) active += LiveVoices[v].Active;
  EXPECT_EQ(active, n);
  const int32_t firstPitch = LiveVoices[1].Pitch;
  Tick();
  Shot("question_how_many_notes");

  ClickRecord(IntroLesson.PlayModes[1]);  // Arpeggiated: cap 2
  Tick();
  EXPECT_EQ(PointsToEarn, 2);
  EXPECT_EQ(IntroLesson.PlayModes[1].Kind, ToggleButton);
  ClickRecord(IntroLesson.PlayModes[1]);  // a second use changes nothing
  Tick();
  EXPECT_EQ(PointsToEarn, 2);
  ClickRecord(IntroLesson.PlayModes[2]);  // ShowNotes: cap 1
  Tick();
  EXPECT_EQ(PointsToEarn, 1);
  ClickRecord(IntroLesson.PlayModes[3]);  // Spatial (cap 4) does not raise them
  Tick();
  EXPECT_EQ(PointsToEarn, 1);
  EXPECT_EQ(IntroLesson.PlayModes[3].On, 0);

  // A wrong answer ("5" never is right): the verdict, then the same chord again.
  ClickRecord(IntroLesson.Counts[4]);
  Tick();  // the action
  Tick();  // the question sees the answer
  ASSERT_EQ(IntroLesson.Progress, 4);
  EXPECT_EQ(Frame(), 2794);
  for (int32_t i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(IntroLesson.Counts[4].Kind, YellowFilledButton);
  JumpTo(3065);
  Tick();
  Shot("feedback_try_again");
  IntroLesson.FeedbackStartMs -= 3000;
  Tick();
  EXPECT_EQ(Frame(), 3215);
  Tick();
  ASSERT_EQ(IntroLesson.Progress, 3);
  Tick();  // the entry again, without a new chord
  EXPECT_EQ(IntroLesson.NoteCount, n);
  EXPECT_EQ(LiveVoices[1].Pitch, firstPitch);
  EXPECT_EQ(PointsToEarn, 5);
  EXPECT_EQ(IntroLesson.PlayModes[3].On, 1);
  EXPECT_EQ(IntroLesson.Counts[4].Kind, PushButton);

  // The right answer: "Good", the green button and on into the lecture.
  ClickRecord(IntroLesson.Counts[n - 1]);
  Tick();
  Tick();
  ASSERT_EQ(IntroLesson.Progress, 4);
  JumpTo(3065);
  Tick();
  EXPECT_EQ(IntroLesson.Counts[n - 1].Kind, GreenFilledButton);
  Shot("feedback_good");
  IntroLesson.FeedbackStartMs -= 3000;
  Tick();
  EXPECT_EQ(Frame(), 3311);
  EXPECT_EQ(IntroLesson.Progress, 4);
}

// The count verdict begins with the chime. Its first frame is drawn twice
// (the answered question hands over without advancing the film): the chime
// is started once, nothing stops it, and the verdict's "Good" follows its end.
TEST_F(IntroLessonTest, TheCountVerdictsChimeSoundsOnceAndWholeBeforeTheVerdictSpeaks) {
  Prepare();
  IntroLesson.NoteCount = 3;
  StartTopic(3, true);  // the question answered rightly: frame 2794 held
  lessontest::FilmRun run(IntroLessonDisplay, &IntroLesson.Frame.value);
  ASSERT_TRUE(run.RunUntil(3067, 30000));
  ASSERT_TRUE(run.RunUntilStarted(IntroLesson.Clips.buffers[34], 20000)) << "\"Good\" never began";
  const auto chimes = run.ClipsOf(IntroLesson.Clips.buffers[33]);
  const auto good = run.ClipsOf(IntroLesson.Clips.buffers[34]);
  ASSERT_EQ(chimes.size(), 1u) << "the chime was started again";
  EXPECT_EQ(chimes[0].frame, 2794);
  EXPECT_LT(chimes[0].playedMs, 0) << "the chime was stopped at " << chimes[0].playedMs << " ms";
  EXPECT_EQ(chimes[0].FrameAhead(), -1) << "the verdict's scene ran ahead of its chime";
  ASSERT_EQ(good.size(), 1u);
  ASSERT_GE(chimes[0].soundMs, 0) << "the sound device tells no clock";
  EXPECT_GE(good[0].soundMs, chimes[0].soundMs + chimes[0].lengthMs - 30) << "\"Good\" began over the chime";
  StopFilmClip();
}

// --- the ratio slider -----------------------------------------------------------------

TEST_F(IntroLessonTest, TheRatioSliderRevealsARatioOnlyWhenReleasedInItsWindow) {
  Prepare();
  StartTopic(6, false);
  Tick();  // entry
  ASSERT_TRUE(IntroLesson.TopicPrepared);
  const ButtonRecord& s = IntroLesson.RatioSlider;
  const int32_t x = (s.X1 + s.X2) / 2;
  // Window heights as pointer heights: the marker is the knob's height + 158.
  const int32_t windows[3] = {206 - 158 + s.Y1, 296 - 158 + s.Y1, 316 - 158 + s.Y1};

  // Held over window 2: shown, not found.
  IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, 775 - windows[1]);
  Tick();
  EXPECT_TRUE(IntroLesson.RatioHovered[1]);
  EXPECT_FALSE(IntroLesson.RatioFound[1]);
  EXPECT_NEAR(IntroLesson.RatioSliderHz, 367.1, 0.1);
  // Dragged off it and released elsewhere: still not found.
  IntroLessonMotion(x, 775 - (windows[1] - 20));
  Tick();
  EXPECT_FALSE(IntroLesson.RatioHovered[1]);
  IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, 775 - (windows[1] - 20));
  Tick();
  EXPECT_FALSE(IntroLesson.RatioFound[0] || IntroLesson.RatioFound[1] || IntroLesson.RatioFound[2]);

  for (int32_t w = 0; w < 3; ++w) {
    Tick();  // a drawn frame between the learner's moves
    IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, 775 - windows[w]);
    Tick();
    IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, 775 - windows[w]);
    Tick();
    EXPECT_TRUE(IntroLesson.RatioFound[w]) << w;
  }
  Tick();
  Shot("ratio_exercise");
  // About a second (20 drawn frames) after the third ratio the lesson moves on.
  int32_t ticks = 0;
  while (IntroLesson.Progress == 7 && ticks < 40) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(IntroLesson.Progress, 8);
  EXPECT_GE(ticks, 16);
  EXPECT_LE(ticks, 22);
  EXPECT_EQ(Frame(), 15407);
}

// Slow ticks: the learner's presses and releases come faster than the ticks
// that perform them. Each release counts where it was let go, and the marker
// and the tone follow the last one, even when its press was never performed
// as a drag.
TEST_F(IntroLessonTest, ASliderReleaseCountsWhereItWasLetGoWhenThePointerMovesOnBeforeTheTick) {
  Prepare();
  StartTopic(6, false);
  Tick();  // entry
  const ButtonRecord& s = IntroLesson.RatioSlider;
  const int32_t x = (s.X1 + s.X2) / 2;
  const int32_t windows[3] = {206 - 158 + s.Y1, 296 - 158 + s.Y1, 316 - 158 + s.Y1};
  const int32_t outside = 300;  // between windows 1 and 2
  auto press = [&](int32_t yUp) { IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, 775 - yUp); };
  auto release = [&](int32_t yUp) { IntroLessonMouse(GLUT_LEFT_BUTTON, GLUT_UP, x, 775 - yUp); };
  auto markerAt = [&](int32_t yUp) {
    const int32_t relY = yUp - s.Y1;
    EXPECT_EQ(IntroLesson.RatioMarkerY, IntroRatioMarkerY(relY));
    EXPECT_EQ(IntroLesson.RatioMarkerX, IntroRatioMarkerX(IntroRatioSliderHz(relY)));
    EXPECT_DOUBLE_EQ(IntroLesson.RatioSliderHz, IntroRatioSliderHz(relY));
  };

  // Let go in window 1, a hover over window 2 and a press in window 3 before the tick.
  press(windows[0]);
  release(windows[0]);
  IntroLessonPassiveMotion(x, 775 - windows[1]);
  press(windows[2]);
  Tick();
  EXPECT_TRUE(IntroLesson.RatioFound[0]);
  EXPECT_FALSE(IntroLesson.RatioFound[1] || IntroLesson.RatioFound[2]);
  markerAt(windows[0]);
  release(windows[2]);
  Tick();
  EXPECT_TRUE(IntroLesson.RatioFound[2]);
  EXPECT_FALSE(IntroLesson.RatioFound[1]);
  markerAt(windows[2]);

  // Two whole clicks, in window 2 and then outside, before one tick: window 2
  // is found, and the marker stands outside with no window shown hovered.
  press(windows[1]);
  release(windows[1]);
  press(outside);
  release(outside);
  Tick();
  EXPECT_TRUE(IntroLesson.RatioFound[1]);
  markerAt(outside);
  EXPECT_FALSE(IntroLesson.RatioHovered[0] || IntroLesson.RatioHovered[1] || IntroLesson.RatioHovered[2]);
}

// --- the reference-frequency field ----------------------------------------------------

TEST_F(IntroLessonTest, TheReferenceFieldTakesOnlyWholeNumbersInRange) {
  Prepare();
  StartTopic(12, false);
  Tick();
  ASSERT_EQ(IntroLesson.Progress, 13);
  struct FieldCase {
    std::string typed;
    double hz;
    std::string caption;
    bool alert;
  };
  const FieldCase cases[] = {
      {"20", 20, "20", false},
      {"20000", 20000, "20000", false},
      {"19", 440, "440", true},
      {"20001", 440, "440", true},
      {"", 440, "440", true},
      {"2 0", 440, "440", true},
      {"123456789012345678901234567890", 440, "440", true},
      {"4a4b0", 440, "440", false},  // letters never reach the field: "440"
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE('"' + c.typed + '"');
    ClearAlertLines();
    ClickRecord(IntroLesson.ReferenceField);
    Tick();
    ASSERT_EQ(EditFieldCode, 1);
    for (int32_t i = 0; i < 40; ++i) IntroLessonKeyboard(8, 0, 0);    // Backspace
    for (int32_t i = 0; i < 40; ++i) IntroLessonKeyboard(127, 0, 0);  // Delete
    ASSERT_EQ(EditLength, 0);
    for (char ch : c.typed) IntroLessonKeyboard(static_cast<unsigned char>(ch), 0, 0);
    IntroLessonKeyboard(13, 0, 0);
    for (int32_t i = 0; i < 3 && (IntroLesson.Actions.PendingAction != 0 || EditFieldCode != 0); ++i) Tick();
    EXPECT_DOUBLE_EQ(IntroLesson.ReferenceToneHz, c.hz);
    EXPECT_EQ(IntroLesson.ReferenceField.Caption, c.caption);
    EXPECT_EQ(AlertLines[0] == "Reference frequency must", c.alert);
    if (c.alert) {
      EXPECT_EQ(AlertLines[1], "be between 20 and 20000");
    }
  }
}

// --- the scenes -----------------------------------------------------------------------

TEST_F(IntroLessonTest, EveryKindOfSceneDrawsItsPieces) {
  // The lesson's own pictures, from the built data folder, so that the
  // screenshots show what a learner sees.
  const std::string images = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/images.prod";
  ASSERT_TRUE(std::filesystem::exists(images + "/Images1")) << "the data folder is not built (build/data)";
  std::filesystem::create_directory_symlink(images, data_ + "images.prod");
  NarratedPacks = RealNarratedPackReader();
  Prepare();
  // The still mascot comes from the start screen's pictures in the program;
  // here the whole-mascot picture of the lesson stands in for it.
  const uint32_t startScreenMascot = IntroSceneTexture;
  IntroSceneTexture = IntroImage(27, 31);
  // Frame, topic and the name of the picture kept for review.
  struct Stop {
    int32_t topic;
    int32_t frame;
    const char* name;
  };
  const Stop stops[] = {
      {1, 60, "welcome_loading_bar"},      {1, 150, "welcome_arrival"},
      {1, 300, "welcome_bubble"},          {1, 900, "chord_definition"},
      {1, 1200, "definition_tall_picture"}, {1, 2100, "birds_and_staff"},
      {1, 2350, "chord_name_panel"},        {3, 4300, "secundal_chord"},
      {3, 5000, "string_attributes"},       {3, 5580, "mass_mascot_walks_to_the_string"},
      {3, 5592, "mass_pulled_aside"},       {3, 5620, "mass_swinging"},
      {3, 6198, "string_held_before_220_hz"}, {3, 6600, "the_double_slides_in"},
      {3, 6700, "string_torn_on_both_sides"}, {3, 7300, "string_halves"},
      {3, 7400, "string_attributes_conclusion"},
      {3, 9215, "quiz_glide_across"},       {3, 9240, "quiz_glide_down"},
      {3, 9300, "quiz_picture"},            {5, 10800, "string_length_reasoning"},
      {5, 12500, "string_three_parts"},     {5, 15100, "ratio_reveal_and_slider"},
      {7, 16500, "ratio_math"},             {7, 18300, "scale_on_the_slider"},
      {7, 19400, "scale_on_the_guitar"},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.name);
    StartTopic(s.topic, true);
    // Through the topic's own loading first, then straight to the scene.
    const int32_t settled = s.topic == 1 ? 137 : s.topic == 3 ? 2973 : s.topic == 5 ? 10109 : 15622;
    if (s.frame > settled)
      for (int32_t i = 0; i < 400 && Frame() < settled; ++i) Tick();
    JumpTo(s.frame);
    Tick();
    ASSERT_EQ(IntroLesson.Progress, s.topic + 1);
    Shot(s.name);
    if (s.frame == 60) {
      // The bar's fill has reached 615 + 250 * 59 / 136, about x 723.
      EXPECT_EQ(testsupport::ReadPixelRgb(700, 110), 0xFF004Cu);
      EXPECT_EQ(testsupport::ReadPixelRgb(800, 110), 0x80004Cu);
    }
  }
  IntroSceneTexture = startScreenMascot;
}

// The closing narration draws its ladders, staff and pages over the whole
// window: each page title stands where no picture reaches, every pixel of
// its letters black with nothing but the cleared page around them (no
// ladder rail, step or label crosses it), and the ladder stays where the
// scene shows it.
TEST_F(IntroLessonTest, TheClosingNarrationsTitlesStandClearOfItsPictures) {
  const std::string images = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/images.prod";
  ASSERT_TRUE(std::filesystem::exists(images + "/Images1")) << "the data folder is not built (build/data)";
  std::filesystem::create_directory_symlink(images, data_ + "images.prod");
  NarratedPacks = RealNarratedPackReader();
  Prepare();
  StartTopic(15, true);
  for (int32_t i = 0; i < 400 && Frame() < 36194; ++i) Tick();
  ASSERT_EQ(Frame(), 36194);
  struct Title {
    int32_t from, to, x;
    std::string text;
  };
  const Title titles[] = {{36194, 36523, 20, "Introduction: Perfect intervals"},
                          {36524, 37529, 560, "Introduction: Perfect intervals"},
                          {37530, 38331, 805, "Introduction: Perfect intervals"},
                          {38332, 40315, 560, "Introduction: Constructing the Major triad"},
                          {40316, 41725, 560, "Introduction: The Ladder and the staff"},
                          {41726, 43210, 560, "Introduction: The Major scale"},
                          {43211, 43904, 560, "Introduction: Overtones are in almost every sound"},
                          {43905, 45579, 560, "Introduction: Summary"}};
  struct Spot {
    int x, y;
  };
  int32_t looked = 0;
  for (const Title& t : titles) {
    // The title's letters alone on the cleared page: the pixels it must own.
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(0, 0, 0, 1);
    DrawBitmapText(TextFont, t.text, t.x, 702);
    const guitest::Picture alone = guitest::Picture::Read();
    std::vector<Spot> letters, around;
    for (int y = 695; y < 720; ++y)
      for (int x = t.x - 2; x < t.x + 9 * static_cast<int>(t.text.size()) + 2; ++x)
        if (alone.Dark(x, y, x + 1, y + 1) == 1) letters.push_back({x, y});
    ASSERT_GT(letters.size(), 8 * t.text.size()) << t.text;
    for (const Spot& l : letters)
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if (alone.Dark(l.x + dx, l.y + dy, l.x + dx + 1, l.y + dy + 1) == 0) around.push_back({l.x + dx, l.y + dy});
    for (int32_t f = t.from; f <= t.to; f += 37) {
      JumpTo(f);
      Tick();
      ASSERT_EQ(IntroLesson.Progress, 16) << "frame " << f;
      const guitest::Picture p = guitest::Picture::Read();
      int dark = 0, light = 0;
      for (const Spot& l : letters) dark += p.Dark(l.x, l.y, l.x + 1, l.y + 1);
      // Light: at least 7:1 against the black letters.
      for (const Spot& a : around) {
        const unsigned char* c = p.At(a.x, a.y);
        light += guitest::ContrastRatio(guitest::Luminance(c[0], c[1], c[2]), guitest::Luminance(0, 0, 0)) >= 7.0;
      }
      // The title's box, from its rule up past its letters, holds the title,
      // the rule and the cleared page alone.
      const int right = t.x + 9 * static_cast<int>(t.text.size()) + 4;
      const int strange = p.Count(t.x - 4, 693, right, 720, [](int r, int g, int b) {
        const bool page = r == 230 && g == 230 && b == 230, black = r < 80 && g < 80 && b < 80;
        const bool rule = std::abs(r - 128) <= 2 && std::abs(g - 128) <= 2 && std::abs(b - 26) <= 2;
        return !page && !black && !rule;
      });
      EXPECT_EQ(dark, static_cast<int>(letters.size())) << t.text << " at frame " << f;
      EXPECT_EQ(light, static_cast<int>(around.size())) << t.text << " at frame " << f;
      EXPECT_EQ(strange, 0) << t.text << " at frame " << f << ": a picture crosses it";
      if (dark != static_cast<int>(letters.size()) || light != static_cast<int>(around.size()) || strange != 0)
        Shot("closing_title_" + std::to_string(f));
      ++looked;
    }
  }
  EXPECT_GT(looked, 200);
  // The ladders still stand where the scenes draw them, below and beside the title.
  for (const auto& [frame, name] : {std::pair{36800, "perfect_intervals_ladder"}, {37540, "perfect_intervals_second_ladder"},
                                    {37700, "perfect_intervals_two_ladders"}, {38000, "two_ladders_fourth_and_second"},
                                    {38900, "major_triad_ladder"}}) {
    JumpTo(frame);
    Tick();
    Shot(name);
    const guitest::Picture ladder = guitest::Picture::Read();
    EXPECT_GT(ladder.Count(30, 130, 335, 760, [](int r, int g, int b) { return r + g + b < 600; }), 20000) << name;
  }
}

// --- topics 8 to 15 -------------------------------------------------------------------

// The sine tones the lesson makes, as the sound layer is asked to synthesize them.
class ToneLayer : public lessontest::RecordingLayer {
 public:
  std::vector<double> tones;
  void SynthesizeTone(uint32_t, int32_t, uint32_t, double frequency) override { tones.push_back(frequency); }
  void SynthesizeTwoTones(uint32_t, int32_t, int32_t, double f1, double f2, int32_t, uint32_t) override {
    tones.push_back(f1);
    tones.push_back(f2);
  }
  // The tones made since the last call.
  std::vector<double> Take() {
    std::vector<double> t;
    t.swap(tones);
    return t;
  }
};

class IntroLateTopicsTest : public IntroLessonTest {
 protected:
  void SetUp() override {
    IntroLessonTest::SetUp();
    if (IsSkipped()) return;
    for (int32_t v = 1; v <= 4; ++v) tones_.sources[v] = layer_.sources[v];
    // The program's start-up gives the four voices the flute (the chord explorer's set-up).
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Instrument = Flute;
    SetVoiceSoundLayer(&tones_);
  }
  void TearDown() override {
    SetVoiceSoundLayer(&layer_);
    IntroLessonTest::TearDown();
  }
  // Ticks until the film reaches a frame or leaves the state.
  void RunTo(int32_t frame) {
    const int32_t progress = IntroLesson.Progress;
    for (int32_t i = 0; i < 600 && Frame() < frame && IntroLesson.Progress == progress; ++i) Tick();
  }
  // Lets the feedback's wait for the elapsed time pass at once.
  static void TimePassed() { IntroLesson.FeedbackStartMs -= 5000; }
  static void ExpectTones(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01) << "tone " << i;
  }
  ToneLayer tones_;
};

TEST_F(IntroLateTopicsTest, TheFretQuestionComesBackAfterAWrongCountAndGoesOnAfterFive) {
  Prepare();
  StartTopic(8, false);
  Tick();  // the entry
  EXPECT_EQ(IntroLesson.FretCountAnswer, -1);
  Tick();
  Shot("fret_question");
  for (int32_t attempt : {3, 5}) {
    SCOPED_TRACE("answer " + std::to_string(attempt));
    ClickRecord(IntroLesson.Frets[attempt - 1]);
    Tick();  // the action
    Tick();  // the question sees the answer
    ASSERT_EQ(IntroLesson.Progress, 10);
    EXPECT_EQ(Frame(), 19888);
    Tick();
    EXPECT_EQ(IntroLesson.Frets[attempt - 1].Kind, YellowFilledButton);
    // The pictures load one texture a frame; a loaded set jumps to the next window.
    RunTo(20140);
    if (attempt == 3) Shot("fret_feedback_loading");
    RunTo(20223);
    EXPECT_LT(Frame(), 20263);
    TimePassed();
    Tick();
    EXPECT_EQ(Frame(), 20263);
    Tick();  // the verdict
    if (attempt == 3) {
      EXPECT_EQ(Frame(), 20303);
      Tick();
      Shot("fret_feedback_no");
      JumpTo(20435);
      Tick();
      ASSERT_EQ(IntroLesson.Progress, 9);
      Tick();  // the question's entry again
      for (const ButtonRecord& b : IntroLesson.Frets) EXPECT_EQ(b.Kind, PushButton);
      EXPECT_EQ(IntroLesson.FretCountAnswer, -1);
    } else {
      EXPECT_EQ(Frame(), 20443);
      EXPECT_EQ(IntroLesson.Frets[4].Kind, GreenFilledButton);
    }
  }
  // The arpeggiated A major triad on the first ladder, then the note B named.
  tones_.Take();
  for (int32_t f : {23329, 23344, 23359}) {
    JumpTo(f);
    Tick();
    Tick();
  }
  ExpectTones(tones_.Take(), {110.0, 137.5, 165.0});
  for (const auto& [frame, name] : {std::pair{20700, "fret_sheet_turns"}, {21600, "fret_extra_ratios"},
                                   {23100, "fret_ladder_slides"}, {23610, "fret_note_b"}}) {
    JumpTo(frame);
    Tick();
    Shot(name);
  }
  JumpTo(24187);
  Tick();
  EXPECT_EQ(IntroLesson.Progress, 11);
}

TEST_F(IntroLateTopicsTest, TheBMajorTaskEndsSixtyFramesAfterItsThirdStepAndTheTriadsSoundAsNamed) {
  Prepare();
  StartTopic(10, false);
  Tick();  // the entry goes on into its first frame
  EXPECT_EQ(IntroLesson.LastLadderStep, 0);
  tones_.Take();
  // A wrong step, the root, the third twice, then the fifth.
  for (int32_t step : {2, 1, 5, 5, 8}) {
    ClickRecord(IntroLesson.Ladder[step - 1]);
    Tick();
    Tick();
    EXPECT_EQ(IntroLesson.LastLadderStep, step);
  }
  ExpectTones(tones_.Take(), {IntroLadderStepHz(2), 123.75, 154.6875, 154.6875, 185.625});
  {
    // The question's blue box stands below the moved-up ladder's feet and
    // foot label (which reach down to y 163): its top edge at most at 160.
    const guitest::Picture p = guitest::Picture::Read();
    int top = -1;
    for (int y = 100; y <= 220; ++y)
      if (p.Count(1000, y, 1024, y + 1, [](int r, int g, int b) { return b > 120 && b > r + 60 && b > g + 60; }) > 12)
        top = y;
    EXPECT_GE(top, 150);
    EXPECT_LE(top, 160) << "the question box reaches up under the ladder's feet";
  }
  Shot("bmajor_task_complete");
  for (int32_t i = 0; i < 57; ++i) Tick();
  EXPECT_EQ(IntroLesson.Progress, 11);
  for (int32_t i = 0; i < 4 && IntroLesson.Progress == 11; ++i) Tick();
  ASSERT_EQ(IntroLesson.Progress, 12);
  EXPECT_EQ(Frame(), 24287);
  Tick();
  TimePassed();
  RunTo(24327);
  EXPECT_EQ(Frame(), 24327);
  Tick();
  Shot("bmajor_good");
  struct Sound {
    int32_t frame;
    std::vector<double> hz;
  };
  const Sound sounds[] = {{24886, {110.0, 137.5, 165.0}},
                          {25090, {123.75, 154.6875, 185.625}},
                          {31940, {196.0, 207.65}}};
  for (const Sound& s : sounds) {
    SCOPED_TRACE(s.frame);
    tones_.Take();
    JumpTo(s.frame);
    for (int32_t i = 0; i < 22; ++i) Tick();
    std::vector<double> got = tones_.Take();
    std::sort(got.begin(), got.end());
    ExpectTones(got, s.hz);
  }
  for (const auto& [frame, name] : {std::pair{24500, "bmajor_half_steps"}, {25070, "bmajor_glide"},
                                   {26100, "frequency_walk"}, {26600, "just_transpose_problem"},
                                   {29230, "equal_tempered_steps"}, {30800, "scales_compared"}}) {
    JumpTo(frame);
    Tick();
    Shot(name);
  }
  JumpTo(32751);
  Tick();
  EXPECT_EQ(IntroLesson.Progress, 13);
}

TEST_F(IntroLateTopicsTest, TheEarTrainingQuestionLowersItsPointsByTheHelpsAndJudgesTheAnswer) {
  Prepare();
  StartTopic(12, false);
  tones_.Take();
  Tick();  // the entry: 196 Hz, then 198 Hz, after 20 ticks
  for (int32_t i = 0; i < 21; ++i) Tick();
  ExpectTones(tones_.Take(), {196.0, 198.0});
  EXPECT_EQ(PointsToEarn, 24);
  const std::pair<int32_t, int32_t> helps[] = {{1, 20}, {2, 10}, {3, 1}};  // Together, WithReference, ShowFrequence
  for (const auto& [help, points] : helps) {
    ClickRecord(IntroLesson.HearingModes[help]);
    Tick();
    Tick();
    EXPECT_EQ(PointsToEarn, points) << "help " << help;
  }
  Shot("ear_training_helps_used");
  for (int32_t answer : {1, 3}) {  // "lower", then "higher"
    SCOPED_TRACE("answer " + std::to_string(answer));
    ClickRecord(IntroLesson.Hearing[3 - answer]);
    Tick();
    ASSERT_EQ(IntroLesson.Progress, 14);
    EXPECT_EQ(Frame(), 32828);
    Tick();
    EXPECT_EQ(IntroLesson.Hearing[3 - answer].Kind, YellowFilledButton);
    TimePassed();
    RunTo(32868);
    EXPECT_EQ(Frame(), 32868);
    JumpTo(32908);
    Tick();
    if (answer == 1) {
      EXPECT_EQ(Frame(), 32948);
      Tick();
      Shot("ear_training_no");
      JumpTo(32990);
      Tick();
      ASSERT_EQ(IntroLesson.Progress, 13);
      Tick();  // a fresh question: helps unused, 24 points
      EXPECT_EQ(PointsToEarn, 24);
      for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(IntroLesson.HearingModes[k].On, 1);
      for (const ButtonRecord& b : IntroLesson.Hearing) EXPECT_EQ(b.Kind, PushButton);
    } else {
      EXPECT_EQ(Frame(), 33016);
      EXPECT_EQ(IntroLesson.Hearing[0].Kind, GreenFilledButton);
    }
  }
  Tick();
  Shot("ear_training_okay");
  tones_.Take();
  JumpTo(33369);
  for (int32_t i = 0; i < 4; ++i) Tick();
  std::vector<double> together = tones_.Take();
  std::sort(together.begin(), together.end());
  ExpectTones(together, {196.0, 198.0});
  for (const auto& [frame, name] : {std::pair{33450, "beating_notes"}, {35700, "deviations_prepared"},
                                   {35900, "intonation_table_question"}}) {
    JumpTo(frame);
    Tick();
    Shot(name);
  }
  JumpTo(36040);
  Tick();
  EXPECT_EQ(IntroLesson.Progress, 15);
}

TEST_F(IntroLateTopicsTest, TheLeastDeviationsNeedAllThreeAndOnlyTheNaturalEndMovesTheLearnerOn) {
  std::filesystem::create_directories(data_ + "ResourceFiles");
  testsupport::WriteFile(data_ + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
  CreateUsersFile("Admin", "HushCode42");
  ReadUsersFile();
  const int32_t id = AddUser("Lena");
  ASSERT_GT(id, 0);
  CurrentUserId = id;
  CurrentUserIndex = FindUserIndex(id);
  ASSERT_TRUE(SetUserLesson(id, 5));

  // Quit from the closing narration changes nothing.
  Prepare();
  StartTopic(15, true);
  RunTo(36194);  // through the loading of the topic's pictures
  JumpTo(45000);
  Tick();
  ClickRecord(IntroLesson.Quit);
  Tick();
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id), 5);

  ScreenState = ScreenIntroLesson;
  Prepare();
  StartTopic(14, false);
  Tick();  // the entry goes on into its first frame
  // The fifth, a major third between, the fourth: not yet all three.
  for (int32_t k : {6, 9, 8}) {
    ClickRecord(IntroLesson.Intervals[k - 1]);
    Tick();
    Tick();
  }
  EXPECT_TRUE(IntroLesson.PerfectFifthFound && IntroLesson.PerfectFourthFound);
  EXPECT_FALSE(IntroLesson.MajorSecondFound);
  Tick();  // the fourth sounds: its row is green
  Shot("least_deviations_fourth_sounding");
  for (int32_t i = 0; i < 150; ++i) Tick();
  EXPECT_EQ(IntroLesson.Progress, 15);
  ClickRecord(IntroLesson.Intervals[10]);  // "Major2"
  Tick();
  for (int32_t i = 0; i < 58; ++i) Tick();
  EXPECT_EQ(IntroLesson.Progress, 15);
  for (int32_t i = 0; i < 4 && IntroLesson.Progress == 15; ++i) Tick();
  ASSERT_EQ(IntroLesson.Progress, 16);
  EXPECT_EQ(Frame(), 36091);
  RunTo(36194);
  EXPECT_EQ(Frame(), 36194);
  EXPECT_TRUE(IntroLessonImageSet(26).loaded);
  Shot("perfect_intervals_table");
  tones_.Take();
  JumpTo(40204);
  Tick();
  Tick();
  std::vector<double> triad = tones_.Take();
  std::sort(triad.begin(), triad.end());
  ExpectTones(triad, {132.0, 165.0, 198.0});
  for (const auto& [frame, name] : {std::pair{37400, "interval_ladder_animation"}, {40700, "chord_on_the_staff"},
                                   {42000, "scale_on_the_staff"}, {43100, "major_scale_steps"},
                                   {45400, "summary_page"}}) {
    JumpTo(frame);
    Tick();
    Shot(name);
  }
  JumpTo(45580);
  Tick();
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(IntroLesson.Progress, 0);
  EXPECT_EQ(IntroLesson.Quit.VisualState, IdleState);
  EXPECT_FALSE(IntroLesson.Clips.buffersMade);
  for (int32_t set : IntroTopicSets()) EXPECT_FALSE(IntroLessonImageSet(set).loaded) << set;
  ReadUsersFile();
  EXPECT_EQ(GetUserLesson(id), 2);  // even from a later lesson
}

}  // namespace

// --- what the scenes leave visible ----------------------------------------------------

namespace {

using scenecover::Rect;
using scenecover::Subject;

// The words of a page of the small text whose first line stands at (x, y),
// one line every 20 pixels downwards: a loop circling some words of a line
// has its round ends in the blanks beside them.
std::vector<Rect> PageWords(int x, int y, std::initializer_list<std::string> lines) {
  std::vector<Rect> words;
  for (const std::string& line : lines) {
    for (size_t from = line.find_first_not_of(' '); from != std::string::npos;
         from = line.find_first_not_of(' ', from)) {
      const size_t to = std::min(line.find(' ', from), line.size());
      words.push_back(scenecover::TextLine(x + 9 * static_cast<int>(from), y, line.substr(from, to - from)));
      from = to;
    }
    y -= 20;
  }
  return words;
}

// The mascot's pictures (every pose with its mouths, the quiet poses and the
// welcome's arrival) and the marks that circle or point at the words.
void PaintMascotAndMarks() {
  for (int32_t k = 2; k <= 31; ++k) scenecover::PaintTexture(IntroImage(27, k), scenecover::kMascotColour);
  for (int32_t k = 1; k <= 3; ++k) scenecover::PaintTexture(IntroImage(14, k), scenecover::kMascotColour);
  for (int32_t k = 1; k <= 46; ++k) scenecover::PaintTexture(IntroImage(1, k), scenecover::kMascotColour);
  for (int32_t k : {1, 34, 35, 37}) scenecover::PaintTexture(IntroImage(27, k), scenecover::kMarkColour);
}

}  // namespace

TEST_F(IntroLessonTest, TheMascotMarksAndBubblesLeaveWhatTheNarrationTalksAboutVisible) {
  const std::string images = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/images.prod";
  ASSERT_TRUE(std::filesystem::exists(images + "/Images1")) << "the data folder is not built (build/data)";
  std::filesystem::create_directory_symlink(images, data_ + "images.prod");
  NarratedPacks = RealNarratedPackReader();
  Prepare();
  const uint32_t startScreenMascot = IntroSceneTexture;
  IntroSceneTexture = IntroImage(27, 31);
  // The definition page while it is read and its words are circled; the
  // string's attributes; the scales page and the staff whose notes are
  // numbered while the mascot climbs the ladder beside them.
  const std::vector<Subject> subjects = {
      {556, 1831, {{120, 400, 610, 580}}, PageWords(125, 560,
                 {"Wikipedia", "  In music and music theory, a chord is any set", "  of three or more different notes",
                  "  from a specific key", "  that sound simultaneously.", "  Chords constructed of three notes",
                  "  are described as triads", "  and consist of two intervals."})},
      {7379, 8016, {{830, 220, 1095, 395}}},
      {41726, 43943, {{565, 130, 1115, 420}, {600, 440, 1100, 600}}},
  };
  struct Span {
    int32_t topic, settled, from, to;
  };
  const Span spans[] = {{1, 137, 556, 1831}, {3, 2973, 7379, 8016}, {15, 36194, 41726, 43943}};
  std::vector<std::string> faults;
  int32_t looked = 0, bubbles = 0;
  SpeechBubbleWatch watch;
  for (const Span& s : spans) {
    StartTopic(s.topic, true);
    for (int32_t i = 0; i < 1500 && Frame() < s.settled; ++i) Tick();
    PaintMascotAndMarks();
    for (int32_t f = s.from; f <= s.to; f += 9) {
      JumpTo(f);
      watch.drawn.clear();
      WatchSpeechBubbles(&watch);
      Tick();
      WatchSpeechBubbles(nullptr);
      ASSERT_EQ(IntroLesson.Progress, s.topic + 1) << "frame " << f;
      bubbles += static_cast<int32_t>(watch.drawn.size()) / 2;
      for (const std::string& fault :
           scenecover::CheckFrame(scenecover::Window(), f, subjects, scenecover::Bubbles(watch))) {
        if (faults.empty()) Shot("covered_" + std::to_string(f));
        faults.push_back(fault);
      }
      ++looked;
    }
  }
  IntroSceneTexture = startScreenMascot;
  EXPECT_GT(looked, 400);
  EXPECT_GT(bubbles, 100);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
}
