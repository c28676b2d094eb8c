// The chords introduction driven through its real display and action
// routines in the test window: the film clock's hold rule, the chapter table
// with its presets, the mascot timelines against the scene tables, the quiz
// helps and their caps, the verdicts, the early ways out, and the clip table
// against the built data folder.
#include <AL/al.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "lesson_fixture.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "media/sample_bank.h"
#include "music/chord_player.h"
#include "music/voices.h"
#include "shell/learner.h"
#include "shell/screens.h"
#include "shell/startup.h"
#include "shell/timer.h"
#include "support/helpers.h"
#include "support/stop_check.h"
#include "users/users_file.h"

namespace {

ChordsIntroLessonCells& L = ChordsIntroLesson;

class ChordsIntroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) GTEST_SKIP() << "needs the test display (scripts/test.sh starts it)";
    const std::string clip = lessontest::BuiltClip();
    if (clip.empty()) GTEST_SKIP() << "needs the built data folder's ding-dong clip (scripts/test.sh builds it)";
    testsupport::EnsureTestWindow();
    lessontest::StartNullOpenAl();
    static ALuint voiceSources[4] = {0, 0, 0, 0};
    if (voiceSources[0] == 0) alGenSources(4, voiceSources);
    for (int32_t v = 1; v <= 4; ++v) layer_.sources[v] = voiceSources[v - 1];
    previous_ = SetVoiceSoundLayer(&layer_);
    if (SampleBuffers[kAccompanimentBuffer] == 0) alGenBuffers(kSampleBufferCount, SampleBuffers);
    DataFolder = dir_.path() + "/";
    std::filesystem::create_directories(DataFolder + "ResourceFiles");
    std::filesystem::create_directories(DataFolder + "Sounds");
    // Every clip and the song are the ding-dong here: the tests look at the
    // film's bookkeeping, not at what is said.
    for (int32_t k = 1; k <= kChordsIntroClipCount; ++k)
      std::filesystem::copy_file(clip, NarratorClipPath(ChordsIntroLessonClipPhrases[k]),
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(clip, DataFolder + "Sounds/HeIsAJollyGoodFellow.ogg");
    testsupport::WriteFile(DataFolder + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
    CreateUsersFile("Admin", "HushCode42");
    ReadUsersFile();
    CurrentUserId = AddUser("Lena");
    ASSERT_GT(CurrentUserId, 0);
    ListOpen = 0;
    EditingActive = 0;
    EditFieldCode = 0;
    ClearAlertLines();
    CreateChordsIntroLessonButtons();
    L.Actions = ScreenCells{};
    L.Frame = LessonFrameCounter{};
    L.Clips = NarratorClips{};
    L.QuizQuality = 0;
    ScreenState = ScreenChordsIntroLesson;
    EventDue = 0;
  }

  void TearDown() override {
    if (CurrentVoiceSoundLayer() == &layer_) {
      StopAllVoices();
      SetVoiceSoundLayer(previous_);
    }
  }

  // A set as a visit that already read it leaves it: real texture names.
  static void Present(NarratedImageSet& set) {
    set.names.assign(static_cast<std::size_t>(set.Count() + 1), 0);
    glGenTextures(set.Count(), set.names.data() + 1);
    set.loaded = true;
  }
  static void AllPresent() {
    for (NarratedImageSet* s : {&L.Images10, &L.Images14, &L.Images22, &L.Images26, &L.Images27, &L.Images28,
                                &L.Images31, &L.Images32})
      Present(*s);
  }
  void Frame() {
    layer_.frame = L.Frame.value;
    ChordsIntroLessonDisplay();
  }
  void Act(int32_t code) {
    L.Actions.PendingAction = code;
    Frame();
  }
  // Frames until the frame counter reaches the frame (false after max ticks).
  bool RunTo(int32_t frame, int32_t max = 6000) {
    for (int32_t i = 0; i < max && L.Frame.value != frame; ++i) Frame();
    return L.Frame.value == frame;
  }
  void StartChapter(int32_t chapter, bool preset) {
    L.Chapter = chapter;
    StartChordsIntroLessonChapter(preset);
  }

  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
  testsupport::TempDir dir_;
};

// --- the film clock --------------------------------------------------------------------

TEST_F(ChordsIntroTest, SetFrameIsShownTwiceAndAPendingCodeHoldsTheFilm) {
  AllPresent();
  StartChapter(1, true);  // PreviousPage into chapter 1: frame 1
  ASSERT_EQ(L.Progress, 2);
  // Ticks run frames 1 (twice: the hold), 2, 3 (Images10 present: jump), 23 and 24.
  std::vector<int32_t> ran;
  for (int32_t tick = 0; tick < 6; ++tick) {
    ran.push_back(L.Frame.value);
    Frame();
  }
  EXPECT_EQ(ran, (std::vector<int32_t>{1, 1, 2, 3, 23, 24}));
  EXPECT_EQ(layer_.VoicesIn(24), (std::vector<int32_t>{1, 2, 3}));  // the C major triad at 24
  EXPECT_TRUE(layer_.StartedIn(23).empty());
  // A tick that finds a code only hands it over: the frame stays.
  const int32_t before = L.Frame.value;
  Act(ChordsIntroCountFirst);  // not live here; its arm only writes the cell
  EXPECT_EQ(L.Frame.value, before);
  Frame();
  EXPECT_EQ(L.Frame.value, before + 1);
}

TEST_F(ChordsIntroTest, ChapterTableWithPresets) {
  AllPresent();
  struct Case {
    int32_t chapter, progress, frame, quizReturn;
  };
  const Case cases[] = {{1, 2, 1, 0},       {2, 3, 0, 0},      {3, 4, 2561, 2566}, {4, 5, 0, 0},
                        {5, 6, 5468, 5506}, {6, 7, 0, 0},      {7, 8, 0, 0},       {8, 9, 12271, 12316},
                        {9, 10, 0, 0},      {10, 11, 13343, 0}, {11, 12, 0, 0},     {12, 13, 18361, 0}};
  for (const Case& c : cases) {
    L.QuizReturnFrame = 0;
    L.ChapterPrepared = true;
    L.CountAnswer = L.QualityAnswer = L.SeventhCountAnswer = L.MissingNoteAnswer = 0;
    L.InversionQuizAnswer = 4;
    L.QuizQuality = 5;
    L.InversionQuizPlayed = 2;
    L.MissingNoteCorrect = 9;
    StartChapter(c.chapter, true);
    EXPECT_EQ(L.Progress, c.progress) << c.chapter;
    EXPECT_EQ(L.Frame.value, c.frame) << c.chapter;
    EXPECT_TRUE(L.Frame.hold) << c.chapter;
    EXPECT_EQ(L.QuizReturnFrame, c.quizReturn) << c.chapter;
    // A quiz chapter is set up again when it is entered.
    const bool quiz = c.progress == 3 || c.progress == 5 || c.progress == 7 || c.progress == 8 ||
                      c.progress == 10 || c.progress == 12;
    EXPECT_EQ(L.ChapterPrepared, !quiz) << c.chapter;
    // The presets answer the skipped quiz rightly; nothing else is touched.
    EXPECT_EQ(L.CountAnswer, c.chapter == 3 ? 4 : 0);
    EXPECT_EQ(L.QualityAnswer, c.chapter == 5 ? 5 : 0);
    EXPECT_EQ(L.InversionQuizAnswer, c.chapter == 8 ? 2 : 4);
    EXPECT_EQ(L.SeventhCountAnswer, c.chapter == 10 ? 8 : 0);
    EXPECT_EQ(L.MissingNoteAnswer, c.chapter == 12 ? 9 : 0);
  }
  // Moving on by itself presets nothing.
  L.CountAnswer = 0;
  StartChapter(3, false);
  EXPECT_EQ(L.CountAnswer, 0);
  // Chapter 13 leaves for the menu and releases, without moving the course place.
  const int32_t place = GetUserLesson(CurrentUserId);
  StartChapter(13, true);
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(L.Progress, 0);
  EXPECT_EQ(GetUserLesson(CurrentUserId), place);
  EXPECT_FALSE(L.Images10.loaded);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_STOP(18255, StartChapter(14, false));
  EXPECT_STOP(18255, StartChapter(0, true));
}

// --- mascot timelines against the scene tables -----------------------------------------------

TEST_F(ChordsIntroTest, EveryNarratedSceneStartsATimelineRowThatSpeaks) {
  struct Chapter {
    int32_t number, first, last;
  };
  for (const Chapter c : {Chapter{1, 24, 3461}, {3, 2566, 5474}, {5, 5506, 13081}, {8, 12315, 13358},
                          {10, 13385, 18378}, {12, 18404, 24451}}) {
    const MascotTimeline& t = ChordsIntroMascotTimeline(c.number);
    EXPECT_EQ(FindMascotScene(t, c.first - 1), -1) << c.number;
    EXPECT_EQ(FindMascotScene(t, c.first), 0) << c.number;
    EXPECT_EQ(FindMascotScene(t, c.last), static_cast<int32_t>(t.scenes.size()) - 1) << c.number;
    EXPECT_EQ(FindMascotScene(t, c.last + 1), -1) << c.number;
    for (const ChordsIntroSceneInfo& s : ChordsIntroScenes(c.number)) {
      if (s.clip == nullptr) continue;
      EXPECT_GT(ChordsIntroClipIndex(s.clip), 0) << s.clip;
      const int32_t row = FindMascotScene(t, s.first);
      ASSERT_GE(row, 0) << c.number << " " << s.first;
      const MascotScene& m = t.scenes[static_cast<std::size_t>(row)];
      EXPECT_EQ(m.first, s.first) << "chapter " << c.number << " scene " << s.clip;
      EXPECT_TRUE(m.talk > 0 || m.threeClips) << "chapter " << c.number << " scene " << s.clip;
      if (row > 0) {
        EXPECT_EQ(FindMascotScene(t, s.first - 1), row - 1) << s.first;
      }
    }
  }
  // The two-clip scene of chapter 1 and the pose change within a scene of chapter 3.
  const MascotTimeline& one = ChordsIntroMascotTimeline(1);
  const MascotScene& two = one.scenes[static_cast<std::size_t>(FindMascotScene(one, 860))];
  EXPECT_TRUE(two.threeClips);
  EXPECT_EQ(MascotMouthThreeClips(860 - two.first, two.spans[1], 3, two.spans[2], two.spans[3], 3, two.spans[4],
                                  two.spans[5], 3)
                .speaking,
            true);
  const MascotTimeline& three = ChordsIntroMascotTimeline(3);
  EXPECT_EQ(three.scenes[static_cast<std::size_t>(FindMascotScene(three, 3527))].pose, 4);
  EXPECT_EQ(three.scenes[static_cast<std::size_t>(FindMascotScene(three, 3528))].pose, 0);
  AllPresent();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_STOP(18286, DrawChordsIntroLessonMajorMinorMascot(0, 0, 3462));
  EXPECT_STOP(18289, DrawChordsIntroLessonQualitiesMascot(0, 0, 2565));
}

// --- quizzes -----------------------------------------------------------------------------

TEST_F(ChordsIntroTest, QualityHelpsLowerThePointsToTheirCaps) {
  AllPresent();
  struct Use {
    int32_t code;
    int32_t points;     // after the use
    int32_t playState;  // the player's state right after: delayed 13/14, at once 11/12
  };
  struct Case {
    int32_t pointsBefore;
    std::vector<Use> uses;
  };
  const int32_t arp = ChordsIntroQualityArpeggiated, major = ChordsIntroQualityMajor,
                ladder = ChordsIntroQualityShowOnLadder, again = ChordsIntroQualitySimultanious;
  const Case cases[] = {
      {24, {{arp, 10, 14}, {major, 5, 13}, {ladder, 1, 13}}},
      {24, {{ladder, 1, 13}, {arp, 1, 12}, {major, 1, 11}}},  // already below the caps: no delay
      {24, {{arp, 10, 14}, {arp, 10, 12}, {again, 10, 11}}},  // a second use costs nothing
      {1, {{ladder, 1, 11}}},
      {0, {{ladder, 1, 11}}},  // the ladder's cap is forced
  };
  for (const Case& c : cases) {
    StartChapter(4, false);
    Frame();  // the set-up tick
    ASSERT_TRUE(L.ChapterPrepared);
    ASSERT_EQ(PointsToEarn, 24);
    PointsToEarn = c.pointsBefore;
    for (const Use& u : c.uses) {
      Act(u.code);
      EXPECT_EQ(PointsToEarn, u.points) << u.code;
      EXPECT_EQ(ChordPlaybackState, u.playState) << u.code;
    }
    // Used helps show as toggles; the asked chord stays in the live voices.
    EXPECT_EQ(L.QualityPlay[c.uses.front().code - again].Kind, c.uses.front().code == again ? PushButton
                                                                                             : ToggleButton);
  }
  // The next set-up gives the helps back.
  StartChapter(4, false);
  Frame();
  for (int32_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(L.QualityPlay[k].On, 1);
    EXPECT_EQ(L.QualityPlay[k].Kind, PushButton);
  }
}

TEST_F(ChordsIntroTest, CountVerdictMarksTheAnswersAndAWrongOneAsksAgain) {
  AllPresent();
  struct Case {
    int32_t answer;
    bool right;
  };
  for (const Case c : {Case{4, true}, {2, false}}) {
    StartChapter(2, false);
    Frame();  // set-up
    Frame();
    Act(ChordsIntroCountFirst + c.answer - 1);
    Frame();  // sees the answer: chapter 3 at the verdict
    ASSERT_EQ(L.Progress, 4);
    ASSERT_EQ(L.Frame.value, 2561);
    ASSERT_TRUE(RunTo(2566, 10));  // 2565 is passed over
    EXPECT_EQ(L.Counts[c.answer - 1].Kind, YellowFilledButton);
    ASSERT_TRUE(RunTo(2607, 60));
    EXPECT_EQ(L.Counts[3].Kind, c.right ? GreenFilledButton : PushButton);
    ASSERT_TRUE(RunTo(2645, 60));
    Frame();
    if (c.right) {
      EXPECT_EQ(L.Progress, 4);
      EXPECT_EQ(L.Frame.value, 2646);
    } else {
      EXPECT_EQ(L.Progress, 3);
      Frame();  // the set-up clears the marks and the answer
      EXPECT_EQ(L.CountAnswer, 0);
      for (const ButtonRecord& b : L.Counts) EXPECT_EQ(b.Kind, PushButton);
    }
  }
}

TEST_F(ChordsIntroTest, AWrongQualityAnswerRetriesTheSameChord) {
  AllPresent();
  L.QuizQuality = 0;
  StartChapter(4, false);
  Frame();
  const int32_t asked = L.QuizQuality;
  ASSERT_TRUE(asked >= 2 && asked <= 5);
  const int32_t wrong = asked == 2 ? 3 : 2;
  const int32_t button[6] = {0, 0, 1, 0, 3, 2};
  Act(ChordsIntroQualityAnswerFirst + button[wrong]);
  Frame();
  ASSERT_EQ(L.Progress, 6);
  ASSERT_TRUE(RunTo(5585, 200));
  Frame();
  ASSERT_EQ(L.Progress, 5);
  Frame();  // the set-up again
  EXPECT_EQ(L.QuizQuality, asked);
  EXPECT_EQ(PointsToEarn, 24);
  EXPECT_EQ(L.QualityAnswer, 0);
}

// --- ways out ------------------------------------------------------------------------------

TEST_F(ChordsIntroTest, StaleCodeOnEntryIsDroppedAndAnEarlyQuitReleasesOnce) {
  // A code left over from before the entry does not stall the loading.
  L.Actions.PendingAction = ChordsIntroQuit;
  L.Actions.QueuedAction = ChordsIntroQuit;
  Frame();
  EXPECT_EQ(ScreenState, ScreenChordsIntroLesson);
  EXPECT_EQ(L.Actions.PendingAction, 0);
  EXPECT_EQ(L.Frame.value, 1);
  // Clip buffers from an earlier visit were released by its Quit; a Quit of
  // the next visit before new ones exist must not delete them again.
  MakeNarratorClipBuffers(L.Clips, kChordsIntroClipCount + 2, kStopChordsIntroClipBuffers);
  Act(ChordsIntroQuit);
  ASSERT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_FALSE(L.Clips.buffersMade);
  ScreenState = ScreenChordsIntroLesson;
  Frame();  // frame 0, held
  Frame();  // frame 0 again
  Present(L.Images14);
  Frame();  // frame 1
  ASSERT_EQ(L.Frame.value, 2);
  Act(ChordsIntroQuit);
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(L.Progress, 0);
}

TEST_F(ChordsIntroTest, LeavingReleasesEverySetTheLessonLoaded) {
  AllPresent();
  L.QuizQuality = 3;
  StartChapter(5, false);
  Frame();
  Act(ChordsIntroQuit);
  ASSERT_EQ(ScreenState, ScreenLessonMenu);
  for (const NarratedImageSet* s : {&L.Images10, &L.Images14, &L.Images22, &L.Images26, &L.Images27, &L.Images28,
                                    &L.Images31, &L.Images32}) {
    EXPECT_FALSE(s->loaded) << s->packNumber;
    for (int32_t k = 1; k <= s->Count(); ++k) EXPECT_EQ(s->Texture(k), 0u) << s->packNumber << " " << k;
  }
}

TEST_F(ChordsIntroTest, UnnamedAndNeverEnteredStatesStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  L.Progress = 21;
  EXPECT_STOP(18304, ChordsIntroLessonDisplay());
  L.Progress = 14;
  EXPECT_STOP(18324, ChordsIntroLessonDisplay());
}

}  // namespace
