// The chords introduction driven through its real display and action
// routines in the test window: the film clock's hold rule, the chapter table
// with its presets, the mascot timelines against the scene tables, the quiz
// helps and their caps, the verdicts, the early ways out, and the clip table
// against the built data folder.
#include <AL/al.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "lesson_fixture.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "media/ogg_prefetch.h"
#include "media/sample_bank.h"
#include "music/chord_player.h"
#include "music/voices.h"
#include "platform/sound_output.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "support/list_keys.h"
#include "support/helpers.h"
#include "support/stop_check.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

ChordsIntroLessonCells& L = ChordsIntroLesson;

class ChordsIntroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    const std::string clip = lessontest::BuiltClip();
    if (clip.empty()) SONOPTRA_MISSING() << "needs the built data folder's ding-dong clip (scripts/test.sh builds it)";
    testsupport::EnsureTestWindow();
    previous_ = lessontest::UseRecordingLayer(layer_);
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
    for (NarratedImageSet* s : {&L.Images10, &L.Images14, &L.Images26, &L.Images27, &L.Images28,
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

// The explorer page's root list takes the keys while it is open.
TEST_F(ChordsIntroTest, AnOpenRootListTakesTheKeys) {
  AllPresent();
  StartChapter(6, true);
  Frame();
  ASSERT_EQ(L.Progress, ChordsIntroExplore);
  testsupport::ExpectListKeys(
      {"chords introduction", &L.RootList, testsupport::ClickOpener(L.RootList, [&] { Frame(); }), [&] { Frame(); }});
  EXPECT_EQ(L.Progress, ChordsIntroExplore);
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

// The screen's first tick resumes a sound device that rested on the menu
// without waiting for its first mix; the loading song, set playing at frame
// 1, is started only on a tick that finds the device mixing, so that no
// tick of the loading waits for the sound server.
TEST_F(ChordsIntroTest, TheLoadingSongStartsOnlyOnceTheWokenDeviceMixes) {
  Present(L.Images14);
  for (int i = 0; i < 100 && L.Frame.value < 1; ++i) Frame();
  ASSERT_EQ(L.Frame.value, 1) << "the loading's first step was not taken";
  // The song decoded: frame 1 would start it at once.
  TickDrawing = 1;
  for (int i = 0; i < 20000 && !LoadingSongReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool songReady = LoadingSongReady();
  TickDrawing = 0;
  ASSERT_TRUE(songReady) << "the workers never decoded the song";
  for (int i = 0; i < 2 && !SoundOutputResting(); ++i) RestSoundOutputWhenSilent(0);
  ASSERT_TRUE(SoundOutputResting()) << "the test's sound device does not rest";
  KeepSoundOutputAwake(true);
  RestSoundOutputWhenSilent(0);
  ASSERT_FALSE(SoundOutputResting());
  const int64_t waitsBefore = SoundOutputMixWaits();
  for (int i = 0; i < 5000 && L.Frame.value < 2; ++i) {
    Frame();
    if (L.Frame.value < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(L.Frame.value, 2) << "the loading never started its song";
  EXPECT_EQ(SoundOutputMixWaits(), waitsBefore) << "the loading song waited for the woken device's first mix";
  KeepSoundOutputAwake(false);
}

TEST_F(ChordsIntroTest, LeavingReleasesEverySetTheLessonLoaded) {
  AllPresent();
  L.QuizQuality = 3;
  StartChapter(5, false);
  Frame();
  Act(ChordsIntroQuit);
  ASSERT_EQ(ScreenState, ScreenLessonMenu);
  for (const NarratedImageSet* s : {&L.Images10, &L.Images14, &L.Images26, &L.Images27, &L.Images28,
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


// --- chapters 6 to 12 ------------------------------------------------------------------------

TEST_F(ChordsIntroTest, ExploreNamesTheStepsItHears) {
  struct Case {
    int32_t lower, upper, inversion;
    const char* name;
    const char* position;
  };
  const Case cases[] = {
      {4, 3, 9, " Major Chord", "Root Position"},      {3, 5, 9, " Major Chord", "1st Inversion"},
      {5, 4, 9, " Major Chord", "2nd Inversion"},      {3, 4, 9, " Minor Chord", "Root Position"},
      {4, 5, 9, " Minor Chord", "1st Inversion"},      {5, 3, 9, " Minor Chord", "2nd Inversion"},
      {3, 3, 9, " Diminished Chord", "Root Position"}, {3, 6, 9, " Diminished Chord", "1st Inversion"},
      {6, 3, 9, " Diminished Chord", "2nd Inversion"}, {4, 4, 0, " Augmented Chord", "Root Position"},
      {4, 4, 2, " Augmented Chord", "2nd Inversion"},
  };
  for (const Case& c : cases) {
    const char* name = nullptr;
    const char* position = nullptr;
    ASSERT_TRUE(ExploreChordName(c.lower, c.upper, c.inversion, name, position)) << c.lower << " " << c.upper;
    EXPECT_STREQ(name, c.name) << c.lower << " " << c.upper;
    EXPECT_STREQ(position, c.position) << c.lower << " " << c.upper;
  }
  const char* name = nullptr;
  const char* position = nullptr;
  for (const auto& steps : {std::pair{5, 5}, {2, 5}, {4, 6}, {0, 0}})
    EXPECT_FALSE(ExploreChordName(steps.first, steps.second, 0, name, position)) << steps.first;
}

TEST_F(ChordsIntroTest, EveryMatrixButtonOnEveryRootIsNamedByItsRowAndColumn) {
  static const char* const kWords[4] = {" Minor Chord", " Major Chord", " Diminished Chord", " Augmented Chord"};
  static const char* const kPositions[3] = {"Root Position", "1st Inversion", "2nd Inversion"};
  StartChapter(6, false);
  Frame();  // the set-up
  for (int32_t item = 0; item < 12; ++item) {
    L.ExploreRootPitch = 22 + item;
    for (int32_t code = ChordsIntroMatrixFirst; code < ChordsIntroMatrixFirst + 12; ++code) {
      const int32_t row = (code - ChordsIntroMatrixFirst) / 3, column = (code - ChordsIntroMatrixFirst) % 3;
      Act(code);
      EXPECT_EQ(ChordPlaybackState, 11);
      std::string name;
      const char* position = nullptr;
      int32_t key = -1;
      ASSERT_TRUE(ExploreChordCaption(name, position, key)) << item << " " << code;
      EXPECT_TRUE(name.size() > std::strlen(kWords[row]) &&
                  name.compare(name.size() - std::strlen(kWords[row]), std::string::npos, kWords[row]) == 0)
          << item << " " << code << " " << name;
      if (row != 3) {
        EXPECT_STREQ(position, kPositions[column]) << item << " " << code << " " << name;
      }
    }
  }
  // The root list's E4 with the Major root-position button: E G# B in E major.
  L.ExploreRootPitch = 31;
  Act(ChordsIntroMatrixFirst + 3);
  EXPECT_EQ(LiveVoices[1].Pitch, 31);
  EXPECT_EQ(LiveVoices[2].Pitch, 35);
  EXPECT_EQ(LiveVoices[3].Pitch, 38);
  std::string name;
  const char* position = nullptr;
  int32_t key = -1;
  ASSERT_TRUE(ExploreChordCaption(name, position, key));
  EXPECT_EQ(name, "E Major Chord");
  EXPECT_STREQ(position, "Root Position");
  EXPECT_EQ(key, 3);
  // B flat spelled as such in the key of the root list.
  L.ExploreRootPitch = 25;
  Act(ChordsIntroMatrixFirst + 1);
  ASSERT_TRUE(ExploreChordCaption(name, position, key));
  EXPECT_EQ(name, "Bb Minor Chord");
  EXPECT_STREQ(position, "1st Inversion");
  Frame();  // the page draws the caption it names
  EXPECT_EQ(L.Progress, 7);
}

TEST_F(ChordsIntroTest, InversionHelpsCapThePointsAndAWrongAnswerAsksTheSamePosition) {
  AllPresent();
  L.InversionQuizPlayed = 4;
  StartChapter(7, false);
  Frame();
  const int32_t asked = L.InversionQuizPlayed;
  ASSERT_TRUE(asked >= 0 && asked <= 2);
  EXPECT_EQ(PointsToEarn, 24);
  EXPECT_EQ(ChordPlaybackState, 13);
  struct Use {
    int32_t code, points, state;
  };
  for (const Use u : {Use{ChordsIntroInversionArpeggiated, 10, 14}, {ChordsIntroInversionRootPosition, 5, 13},
                      {ChordsIntroInversionShowOnLadder, 1, 13}, {ChordsIntroInversionArpeggiated, 1, 12},
                      {ChordsIntroInversionSimultanious, 1, 11}}) {
    Act(u.code);
    EXPECT_EQ(PointsToEarn, u.points) << u.code;
    EXPECT_EQ(ChordPlaybackState, u.state) << u.code;
  }
  EXPECT_TRUE(L.InversionQuizLadderShown);
  const int32_t wrong = (asked + 1) % 3;
  Act(ChordsIntroInversionAnswerFirst + wrong);
  Frame();  // sees the answer
  ASSERT_EQ(L.Progress, 9);
  ASSERT_EQ(L.Frame.value, 12271);
  Frame();
  // The chosen (wrong) position sounds.
  EXPECT_EQ(LiveVoices[1].Pitch, wrong == 0 ? 27 : (wrong == 1 ? 31 : 34));
  EXPECT_EQ(L.InversionAnswers[wrong].Kind, YellowFilledButton);
  ASSERT_TRUE(RunTo(12394, 200));
  EXPECT_EQ(L.InversionAnswers[wrong].Kind, YellowFilledButton);
  Frame();
  ASSERT_EQ(L.Progress, 8);
  Frame();  // the set-up again: the same position, full points, the helps back
  EXPECT_EQ(L.InversionQuizPlayed, asked);
  EXPECT_EQ(PointsToEarn, 24);
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(L.InversionPlay[k].On, 1);
  // The right answer turns green and the narration runs on.
  Act(ChordsIntroInversionAnswerFirst + asked);
  Frame();
  ASSERT_TRUE(RunTo(12356, 200));
  EXPECT_EQ(L.InversionAnswers[asked].Kind, GreenFilledButton);
  ASSERT_TRUE(RunTo(12396, 60));
  EXPECT_EQ(L.Progress, 9);
}

TEST_F(ChordsIntroTest, SeventhCountVerdictAsksAgainUntilEight) {
  AllPresent();
  struct Case {
    int32_t answer;
    bool right;
  };
  for (const Case c : {Case{9, false}, {8, true}}) {
    StartChapter(9, false);
    Frame();  // set-up
    Frame();
    Act(ChordsIntroSeventhCountFirst + c.answer - 5);
    Frame();
    ASSERT_EQ(L.Progress, 11);
    ASSERT_EQ(L.Frame.value, 13343);
    ASSERT_TRUE(RunTo(13426, 60));
    EXPECT_EQ(L.SeventhCounts[c.answer - 5].Kind, c.right ? GreenFilledButton : YellowFilledButton);
    ASSERT_TRUE(RunTo(13488, 80));
    Frame();
    if (c.right) {
      EXPECT_EQ(L.Progress, 11);
      EXPECT_EQ(L.Frame.value, 13489);
    } else {
      ASSERT_EQ(L.Progress, 10);
      Frame();
      EXPECT_EQ(L.SeventhCountAnswer, 0);
      for (const ButtonRecord& b : L.SeventhCounts) EXPECT_EQ(b.Kind, PushButton);
    }
  }
}

// --- the film's clip in real time ------------------------------------------------------

// Clips first..last decoded into their buffers (every one the ding-dong here, 1.9 s).
void LoadClips(int32_t first, int32_t last) {
  BuildNarratorClipPaths(L.Clips, ChordsIntroLessonClipPhrases);
  MakeNarratorClipBuffers(L.Clips, kChordsIntroClipCount + 2, kStopChordsIntroClipBuffers);
  LoadNarratorClipBatch(L.Clips, first, last, kStopChordsIntroFirstBatch);
}
void ReleaseClips() {
  ReleaseNarratorClips(L.Clips, {kStopChordsIntroRelease, kStopChordsIntroReleaseClipSource,
                                 kStopChordsIntroReleaseBuffers});
}
ALuint ClipBuffer(const char* phrase) { return L.Clips.buffers[static_cast<std::size_t>(ChordsIntroClipIndex(phrase))]; }

// A clip decoded only as the film nears it (ahead on the workers, or when
// the film starts it) that turns out cut short stops the program as the
// loading's stop for an unreadable clip does.
TEST_F(ChordsIntroTest, AClipFoundDamagedWhenTheFilmNearsItStopsAsTheLoadingWould) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int32_t kDamaged = 45;
  const std::string path = NarratorClipPath(ChordsIntroLessonClipPhrases[kDamaged]);
  const std::string whole = testsupport::ReadFile(path);
  testsupport::WriteFile(path, whole.substr(0, whole.size() / 2));
  static constexpr int32_t kFirst[] = {0, 1, 0, 40};
  static const NarratorClipPlan kPlan{kFirst, {}};
  const auto prepare = [] {
    L.Clips.plan = &kPlan;
    BuildNarratorClipPaths(L.Clips, ChordsIntroLessonClipPhrases);
    SetNarratorClipPage(L.Clips, 1);
    MakeNarratorClipBuffers(L.Clips, kChordsIntroClipCount + 2, kStopChordsIntroClipBuffers);
    KeepNarratorClipsAhead(L.Clips);
  };
  // Far from the film's place it is not read at all.
  prepare();
  EXPECT_EQ(L.Clips.held[kDamaged], kClipNotHeld);
  EXPECT_EQ(L.Clips.held[1], kClipAsked);
  ReleaseNarratorClips(L.Clips, {kStopChordsIntroRelease, kStopChordsIntroReleaseClipSource,
                                 kStopChordsIntroReleaseBuffers});
  FinishOggPrefetch();
  struct Case {
    const char* way;
    void (*reach)();
  };
  for (const Case& c : {Case{"read ahead as its page comes near",
                             [] {
                               SetNarratorClipPage(L.Clips, 2);
                               for (;;) {
                                 KeepNarratorClipsAhead(L.Clips);
                                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
                               }
                             }},
                        Case{"started by the film", [] { PlayNarratorClip(L.Clips, kDamaged, 100); }}}) {
    SCOPED_TRACE(c.way);
    // No worker may be inside OpenAL as the program ends, as at the program's own exit.
    EXPECT_STOP(4005, std::atexit([] { FinishOggPrefetch(); }); prepare(); c.reach());
  }
}

// An answer's verdict begins with the chime: it is started once (its first
// frame is drawn twice), nothing stops it, and the verdict's own clip waits
// for its end, also where the verdict comes fewer frames after it than the
// chime lasts (the seventh-count quiz).
TEST_F(ChordsIntroTest, AVerdictsChimeSoundsOnceAndWholeBeforeTheVerdictSpeaks) {
  AllPresent();
  LoadClips(1, 30);
  struct Case {
    int32_t quiz, answerCode, chime, verdict;
  };
  for (const Case c : {Case{2, ChordsIntroCountFirst + 3, 2561, 2606},
                       Case{9, ChordsIntroSeventhCountFirst + 3, 13385, 13425}}) {
    SCOPED_TRACE(c.quiz);
    StartChapter(c.quiz, false);
    Frame();  // set-up
    Frame();
    Act(c.answerCode);
    lessontest::FilmRun run(ChordsIntroLessonDisplay, &L.Frame.value);
    ASSERT_TRUE(run.RunUntil(c.verdict + 6, 20000));
    ASSERT_TRUE(run.RunUntilStarted(ClipBuffer("Good"), 20000)) << "\"Good\" never began";
    const auto chimes = run.ClipsOf(ClipBuffer("DingDong"));
    const auto good = run.ClipsOf(ClipBuffer("Good"));
    ASSERT_EQ(chimes.size(), 1u) << "the chime was started again";
    EXPECT_EQ(chimes[0].frame, c.chime);
    EXPECT_LT(chimes[0].playedMs, 0) << "the chime was stopped at " << chimes[0].playedMs << " ms";
    EXPECT_EQ(chimes[0].FrameAhead(), -1) << "the verdict's scene ran ahead of its chime";
    ASSERT_EQ(good.size(), 1u);
    ASSERT_GE(chimes[0].soundMs, 0) << "the sound device tells no clock";
    EXPECT_GE(good[0].soundMs, chimes[0].soundMs + chimes[0].lengthMs - 30) << "\"Good\" began over the chime";
    StopFilmClip();
  }
  ReleaseClips();
}

// A stall just before a clip's first frame starts the clip late; the film
// then keeps its scenes on the clip's clock instead of catching up with the
// timer's grid, so the film is still within the clip's scene when the clip
// ends (never past it), the next scene's clip still comes at its own frame,
// and the late clip is heard whole. A stall within the clip leaves the film
// behind, and it catches up with the clip, never past it: frame k of a
// clip's scene is never drawn before k ticks of the clip have sounded.
// Judged on the sound's clock: a starved mixer plays a clip faster or slower
// than the wall clock.
TEST_F(ChordsIntroTest, AfterAStallTheScenesFollowTheirClipAndNoClipIsCut) {
  AllPresent();
  LoadClips(1, 10);
  StartChapter(1, true);
  Frame();
  L.Frame.Set(150);
  lessontest::FilmRun run(ChordsIntroLessonDisplay, &L.Frame.value);
  run.SlowFrame(158, 1500);
  run.SlowFrame(170, 400);
  ASSERT_TRUE(run.RunUntil(214, 20000));
  const auto staff = run.ClipsOf(ClipBuffer("AsDisplayedOnTheStaff"));
  const auto ladder = run.ClipsOf(ClipBuffer("AndHereDepictedWith"));
  ASSERT_EQ(staff.size(), 1u);
  ASSERT_EQ(ladder.size(), 1u);
  EXPECT_EQ(staff[0].frame, 159);
  EXPECT_LT(staff[0].playedMs, 0) << "the late clip was cut at " << staff[0].playedMs << " ms";
  EXPECT_EQ(ladder[0].frame, 212);
  EXPECT_GT(staff[0].drawn.size(), 10u) << "the late clip's scene was drawn while it sounded";
  EXPECT_EQ(staff[0].FrameAhead(), -1) << "the film ran ahead of the late clip";
  EXPECT_EQ(ladder[0].FrameAhead(), -1) << "the film ran ahead of the next clip";
  // The clip ends within its last frame; the next drawn frame finds it ended.
  const int32_t lastClipFrame = 159 + static_cast<int32_t>(staff[0].lengthMs / kTickPeriodMs);
  EXPECT_GE(staff[0].endFrame, 159);
  EXPECT_LE(staff[0].endFrame, lastClipFrame + 1) << "the film caught up past the late clip";
  StopFilmClip();
  ReleaseClips();
}

TEST_F(ChordsIntroTest, SeventhTableRowsNameTheThirdsOfTheChordsPlayedBesideThem) {
  // Row k of the table stands beside the chord played k-th.
  void (*const builders[8])(int32_t, int32_t) = {SetDim7VoicesInv,      SetHalfDim7VoicesInv,  SetMinor7VoicesInv,
                                                 SetMinorMajor7VoicesInv, SetDominant7VoicesInv, SetMajor7VoicesInv,
                                                 SetAugMajor7VoicesInv,  SetAugOctaveVoicesInv};
  for (int32_t row = 1; row <= 8; ++row) {
    const std::string full = SeventhChordRowText(row, true), thirds = SeventhChordRowText(row, false);
    std::string trimmed = thirds;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    EXPECT_EQ(full.compare(0, trimmed.size(), trimmed), 0) << row;
    builders[row - 1](27, 0);
    std::string heard;
    for (int32_t v = 1; v <= 3; ++v) {
      const int32_t steps = LiveVoices[v + 1].Pitch - LiveVoices[v].Pitch;
      ASSERT_TRUE(steps == 3 || steps == 4) << row;
      heard += std::string(v > 1 ? "    " : "") + (steps == 3 ? "minor third" : "Major third");
    }
    EXPECT_EQ(trimmed, heard) << row;
    // The named span from the root to the top note.
    const int32_t span = LiveVoices[4].Pitch - LiveVoices[1].Pitch;
    const char* word = span == 9 ? "diminished seventh" : span == 10 ? "minor seventh" : span == 11 ? "Major seventh"
                                                                                                    : "augmented seventh";
    EXPECT_NE(full.find(word), std::string::npos) << row;
  }
  EXPECT_STREQ(SeventhChordRowText(5, true),
               "Major third    minor third    minor third   minor seventh          dominant 7th");
  EXPECT_STREQ(SeventhChordRowText(8, true),
               "Major third    Major third    Major third   augmented seventh      triad with doubling");
  EXPECT_STREQ(SeventhChordRowText(9, true),
               "Major third    Major third                  minor seventh          augmented 7th");
  EXPECT_EQ(SeventhChordRowText(9, false), nullptr);
  EXPECT_EQ(SeventhChordRowText(0, true), nullptr);
}

TEST_F(ChordsIntroTest, HarmonicSeventhSoundsTheFrequenciesItsTablePrints) {
  AllPresent();
  // The printed columns: equal-tempered and harmonic frequency, Bb4 row first.
  auto printed = [](int32_t row, int32_t column) {
    const std::string line = kHarmonicSeventhRows[row];
    std::size_t at = 0;
    for (int32_t k = 0; k <= column; ++k) at = line.find(" Hz", at + 1);
    std::size_t start = line.rfind(' ', at - 1);
    return std::stod(line.substr(start + 1, at - start - 1));
  };
  struct Case {
    int32_t frame;
    int32_t column;  // 0 equal-tempered, 2 harmonic
  };
  for (const Case c : {Case{17272, 0}, {17380, 2}, {17493, 0}, {17533, 2}}) {
    L.Progress = 11;
    L.Chapter = 10;
    L.Frame = LessonFrameCounter{};
    L.Frame.value = c.frame;
    Frame();
    for (int32_t v = 1; v <= 4; ++v) {
      EXPECT_DOUBLE_EQ(LiveVoices[v].ToneFrequency, printed(4 - v, c.column)) << c.frame << " voice " << v;
      EXPECT_EQ(LiveVoices[v].ToneMs, 2000);
      EXPECT_TRUE(LiveVoices[v].Active);
    }
  }
  // The just-intonation column is 261.63 Hz times the ratio; equal temperament is A4 = 440 Hz.
  const double ratios[4] = {7.0 / 4, 3.0 / 2, 5.0 / 4, 1.0};
  const int32_t semitones[4] = {10, 7, 4, 0};
  for (int32_t row = 0; row < 4; ++row) {
    EXPECT_NEAR(printed(row, 2), std::round(261.63 * ratios[row] * 100) / 100, 1e-9) << row;
    EXPECT_NEAR(printed(row, 0), std::round(440 * std::pow(2.0, (semitones[row] - 9) / 12.0) * 100) / 100, 1e-9);
  }
}

TEST_F(ChordsIntroTest, MissingNoteAnswersAreTheLeftOutToneOfEachQuality) {
  // Each quality and left-out tone against the pitch of that tone in the built chord.
  for (int32_t draw = 0; draw < 8; ++draw) {
    const MissingNoteRow& row = MissingNoteRowOfDraw(draw);
    row.build(27, 0);
    for (int32_t tone = 1; tone <= 4; ++tone) {
      int32_t button = -1;
      for (int32_t k = 0; k < 13; ++k)
        if (ChordsIntroNoteButtonPitch(k) == LiveVoices[tone].Pitch) button = k;
      ASSERT_GE(button, 0) << row.name << " tone " << tone;
      EXPECT_EQ(ChordsIntroNoteButtonNumber(button), row.answers[tone - 1]) << row.name << " tone " << tone;
      EXPECT_NE(row.answers[tone - 1], 14);  // "C5" is never right
    }
  }
  struct Case {
    int32_t draw, quality;
    const char* name;
    int32_t seventh;
  };
  for (const Case c : {Case{0, 7, "C half-diminished seventh chord", 12}, {3, 2, "C major seventh chord", 1},
                       {5, 9, "C augmented Major seventh chord", 1}, {6, 5, "C diminished seventh chord", 11}}) {
    EXPECT_EQ(MissingNoteRowOfDraw(c.draw).quality, c.quality);
    EXPECT_STREQ(MissingNoteRowOfDraw(c.draw).name, c.name);
    EXPECT_EQ(MissingNoteRowOfDraw(c.draw).answers[3], c.seventh);
    EXPECT_EQ(MissingNoteRowOfQuality(c.quality), &MissingNoteRowOfDraw(c.draw));
  }
  EXPECT_EQ(MissingNoteRowOfQuality(0), nullptr);
}

TEST_F(ChordsIntroTest, MissingNoteQuizHelpsVerdictsAndTheSameQuestionAgain) {
  AllPresent();
  L.MissingNoteQuality = 2;
  L.MissingNoteTone = 4;
  L.MissingNoteCorrect = 1;
  StartChapter(11, false);
  Frame();
  EXPECT_EQ(PointsToEarn, 20);
  EXPECT_EQ(L.MissingNoteChord[3].Pitch, 38);
  // "NotesOnStaff" first: one point, the panel and brackets; "showIntervals" then costs nothing.
  Act(ChordsIntroShowOnStaff);
  EXPECT_EQ(PointsToEarn, 1);
  EXPECT_TRUE(L.MissingNoteIntervalsShown);
  EXPECT_TRUE(L.MissingNoteBracketsShown);
  Act(ChordsIntroShowIntervals);
  EXPECT_EQ(PointsToEarn, 1);
  EXPECT_EQ(ChordPlaybackState, 11);
  // A wrong note: it sounds alone, then "Please" / "Try again" and the same question.
  Act(ChordsIntroNoteAnswerFirst + 0);  // "C5"
  EXPECT_EQ(L.MissingNoteAnswer, 14);
  EXPECT_EQ(LiveVoices[1].Pitch, 39);
  Frame();
  ASSERT_EQ(L.Progress, 13);
  ASSERT_EQ(L.Frame.value, 18361);
  ASSERT_TRUE(RunTo(18483, 100));
  EXPECT_EQ(L.NoteAnswers[0].Kind, YellowFilledButton);
  Frame();
  ASSERT_EQ(L.Progress, 12);
  Frame();
  EXPECT_EQ(L.MissingNoteQuality, 2);
  EXPECT_EQ(L.MissingNoteTone, 4);
  EXPECT_EQ(PointsToEarn, 20);
  EXPECT_FALSE(L.MissingNoteIntervalsShown);
  EXPECT_EQ(L.NotePlay[3].On, 1);
  // With 10 points the arpeggio costs nothing; the right note "B4" is good and the full chord sounds.
  PointsToEarn = 10;
  Act(ChordsIntroNoteArpeggiated);
  EXPECT_EQ(PointsToEarn, 10);
  EXPECT_EQ(ChordPlaybackState, 12);
  Act(ChordsIntroNoteAnswerFirst + 1);
  Frame();
  ASSERT_TRUE(RunTo(18445, 100));
  EXPECT_EQ(L.NoteAnswers[1].Kind, GreenFilledButton);
  ASSERT_TRUE(RunTo(18485, 60));
  for (int32_t v = 1; v <= 4; ++v) EXPECT_TRUE(LiveVoices[v].Active) << v;
  EXPECT_EQ(LiveVoices[4].Pitch, 38);
  ASSERT_TRUE(RunTo(18525, 60));
  EXPECT_EQ(L.Progress, 13);
}

TEST_F(ChordsIntroTest, TheNaturalEndMovesTheCoursePlaceToTheExplorer) {
  AllPresent();
  for (const int32_t before : {2, 5}) {
    SetUserLesson(CurrentUserId, before);
    AllPresent();
    L.Progress = 13;
    L.Chapter = 12;
    L.Frame = LessonFrameCounter{};
    L.Frame.value = 24250;
    Frame();
    ASSERT_EQ(ScreenState, ScreenChordsIntroLesson);
    Frame();
    EXPECT_EQ(ScreenState, ScreenLessonMenu);
    EXPECT_EQ(L.Progress, 0);
    EXPECT_EQ(L.Chapter, 12);
    EXPECT_FALSE(L.ChapterPrepared);
    EXPECT_FALSE(L.Images28.loaded);
    ReadUsersFile();
    EXPECT_EQ(GetUserLesson(CurrentUserId), 3) << "was " << before;
    ScreenState = ScreenChordsIntroLesson;
  }
}

TEST_F(ChordsIntroTest, AHandOverFromTheSeventhChordsDrawsANewMissingNoteQuestion) {
  AllPresent();
  L.MissingNoteQuality = 5;
  L.Progress = 11;
  L.Chapter = 10;
  L.Frame = LessonFrameCounter{};
  L.Frame.value = 18319;
  Frame();
  ASSERT_EQ(L.Progress, 12);
  EXPECT_EQ(L.MissingNoteQuality, 0);
  Frame();
  const MissingNoteRow* row = MissingNoteRowOfQuality(L.MissingNoteQuality);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(L.MissingNoteTone >= 1 && L.MissingNoteTone <= 4);
  EXPECT_EQ(L.MissingNoteCorrect, row->answers[L.MissingNoteTone - 1]);
  // NextPage from the quiz keeps the question; its verdict is preset right.
  const int32_t quality = L.MissingNoteQuality;
  Act(ChordsIntroNextPage);
  EXPECT_EQ(L.MissingNoteAnswer, L.MissingNoteCorrect);
  Act(ChordsIntroPreviousPage);
  Frame();
  EXPECT_EQ(L.MissingNoteQuality, quality);
}

}  // namespace
