// The six chord identification screens driven through their real display,
// action and input routines in the test window: the question cycle by call,
// judging and statistics, the helps and their caps, Set Root C, Spatial, the
// lists, and the faults the family mends.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/text_colours.h"
#include "lesson_fixture.h"
#include "lessons/chords/chord_lessons.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "media/sample_bank.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/points_panel.h"
#include "gui/picture.h"
#include "music/made_up_pictures.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/screen_table.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/take_cells.h"
#include "support/list_keys.h"
#include "support/helpers.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {
using lessontest::PartLine;

const char* const kShotNames[kChordScreenCount] = {"triad_inversion", "triad_quality", "triad_quality_inversion",
                                                   "seventh_inversion", "seventh_quality",
                                                   "seventh_quality_inversion"};

class ChordLessonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    if (lessontest::BuiltClip().empty()) SONOPTRA_MISSING() << "needs the built data folder's ding-dong clip";
    testsupport::EnsureTestWindow();
    previous_ = lessontest::UseRecordingLayer(layer_);
    const std::string data = dir_.path() + "/";
    std::filesystem::create_directories(data + "Sounds");
    std::filesystem::create_directories(data + "ResourceFiles");
    std::filesystem::copy_file(lessontest::BuiltClip(), data + "Sounds/PurrloDingDong.ogg");
    testsupport::WriteFile(data + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
    DataFolder = data;
    CreateUsersFile("Admin", "HushCode42");
    ReadUsersFile();
    userId_ = AddUser("Lena");
    ASSERT_GT(userId_, 0);
    CurrentUserId = userId_;
    CurrentUserIndex = FindUserIndex(userId_);
    CurrentTessitura = 2;
    CurrentKey = 0;
    NextTickDelay = 30;
    for (int32_t s = 0; s < kChordScreenCount; ++s) CreateChordLessonButtons(s);
    SetParts({{0, 1, 3, 15, 39, 27}});
    ListOpen = 0;
    OpenListId = 0;
    EditFieldCode = 0;
    EditingActive = 0;
    ClearAlertLines();
    SeedRandom(4321);
  }

  void TearDown() override {
    if (CurrentVoiceSoundLayer() == &layer_) {
      StopAllVoices();
      SetVoiceSoundLayer(previous_);
    }
  }

  static void SetParts(const std::vector<PartLine>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
      ExercisePart p;
      p.FirstNote = parts[i].first;
      p.LastNote = parts[i].last;
      p.Mode = parts[i].mode;
      p.LowNote = parts[i].low;
      p.HighNote = parts[i].high;
      p.BaseNote = parts[i].base;
      p.Kind = i + 1 == parts.size() ? 9 : 5;
      ExerciseParts[i] = p;
    }
    ExercisePart end;
    end.FirstNote = end.LastNote = parts.back().last + 1;
    ExerciseParts[parts.size()] = end;
  }

  // Enters screen s as a lesson set-up screen does.
  void Enter(int32_t s) {
    screen_ = s;
    ScreenState = kChordScreens[s].state;
    C().Frame.Progress = 0;
    C().Frame.Frame = LessonFrameCounter{};
  }
  ChordLessonCells& C() { return ChordLessons[screen_]; }
  const ChordScreenRow& Row() { return kChordScreens[screen_]; }
  LessonStep Step() { return EarProgressStep(ProgressList::P1, C().Frame.Progress); }

  void Frame() {
    layer_.frame = C().Frame.Frame.value;
    ChordLessonDisplay(screen_);
  }
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) Frame();
  }
  bool RunUntil(LessonStep step, int32_t max = 3000) {
    for (int32_t i = 0; i < max; ++i) {
      if (ScreenState != Row().state) return false;
      if (Step() == step) return true;
      Frame();
    }
    return false;
  }
  // Enters and runs to the first drawn asking frame.
  void ReachQuestion(int32_t s) {
    Enter(s);
    ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
    Frame();
    ASSERT_EQ(C().Frame.QuestionReady, 1);
  }
  // Posts a code as a button release does and runs the call that performs it.
  void Act(int32_t code) {
    C().Frame.Actions.PendingAction = code;
    C().Frame.Actions.QueuedAction = code;
    Frame();
    ASSERT_EQ(C().Frame.Actions.PendingAction, 0) << "code " << code;
  }
  // Chooses item of the list a press code opens.
  void ChooseListItem(int32_t openCode, int32_t item) {
    Act(openCode);
    ASSERT_EQ(ListOpen, 1);
    const ButtonRecord& it = ListItems[item];
    ChordLessonMouse(screen_, 0, 1, (it.X1 + it.X2) / 2, WindowHeight - (it.Y1 + it.Y2) / 2);
    Frame();
    ASSERT_EQ(ListOpen, 0);
  }
  // Replaces the question's chord with a known one (the cells the judging reads).
  void SetQuestion(int32_t quality, int32_t inversion, int32_t rootPitch) {
    C().GeneratedQuality = quality;
    C().GeneratedInversion = inversion;
    C().RootVoice.Pitch = rootPitch;
    switch (Row().ask) {
      case ChordAsk::Inversion: C().CorrectAnswer = inversion; break;
      case ChordAsk::Quality: C().CorrectAnswer = quality; break;
      case ChordAsk::QualityInversion:
        C().CorrectAnswer = inversion;
        C().CorrectQuality = quality;
        break;
      case ChordAsk::QualityAndList:
        C().CorrectAnswer = quality;
        C().CorrectInversion = inversion;
        break;
    }
  }
  int32_t Points() { return *Row().unit.pointsCell; }
  void Save(const std::string& name) {
    ASSERT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/chord_lesson_" + name + ".png"));
  }

  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
  testsupport::TempDir dir_;
  int32_t userId_ = 0;
  int32_t screen_ = 0;
};

// One observed event of the cycle: the progress and frame of the call and what happened in it.
struct Event {
  std::string progress;
  int32_t frame;
  std::string what;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{" << e.progress << " " << e.frame << " " << e.what << "}";
}

int32_t StatsTotal(bool seventh) {
  const UserRecord& r = Users[CurrentUserIndex];
  int32_t n = 0;
  if (seventh)
    for (const auto& p : r.SeventhStats) n += p.Asked;
  else
    for (const auto& t : r.TriadStats) n += t.Asked;
  return n;
}

bool SourcePlaying(ALuint source) {
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

// The answer code that is right for the screen's question.
int32_t RightCode(int32_t s) { return kChordAnswerBase + ChordCorrectButton(s); }

// --- the question cycle ---------------------------------------------------------------

// Runs one question of a one-question course with the answer code given at
// the first asking call and records the events of every call until the result screen.
class Schedule : public ChordLessonTest {
 protected:
  std::vector<Event> Run(int32_t s, bool right) {
    SetParts({{0, 0, 3, 15, 39, 27}});
    ReachQuestion(s);
    // Every inversion of a chord that sounds alike in all of them is right:
    // a wrong answer needs another chord.
    for (int32_t i = 0; i < 100 && !right && SoundsAlikeInEveryInversion(C().GeneratedQuality, Row().notes); ++i) {
      C().Frame.QuestionReady = 0;
      Frame();
    }
    std::vector<Event> events;
    events.push_back({"GetExerciseAnswer", 0, "question chord"});  // checked below
    EXPECT_FALSE(layer_.StartedIn(0).empty()) << "the question's chord sounds at once";
    if (Row().ask == ChordAsk::QualityAndList) ChooseListItem(kChordAnswerList, C().CorrectInversion + 1);
    const int32_t code = right ? RightCode(s) : kChordAnswerBase + (ChordCorrectButton(s) + 1) % Row().answerCount;
    Act(code);
    layer_.starts.clear();
    const bool seventh = Row().notes == 4;
    for (int32_t call = 0; call < 800 && ScreenState == Row().state; ++call) {
      const std::string progress = EarProgressNameOf(ProgressList::P1, C().Frame.Progress);
      const int32_t f = C().Frame.Frame.value;
      const bool dingBefore = SourcePlaying(Sources[1]);
      const int32_t statsBefore = StatsTotal(seventh);
      const int32_t pointsBefore = Points();
      layer_.starts.clear();
      Frame();
      if (!dingBefore && SourcePlaying(Sources[1])) events.push_back({progress, f, "ding-dong"});
      if (StatsTotal(seventh) != statsBefore) events.push_back({progress, f, "counted"});
      if (!layer_.starts.empty())
        events.push_back({progress, f, C().GivenChordSounding ? "given chord" : "correct chord"});
      if (Points() != pointsBefore) events.push_back({progress, f, "points " + std::to_string(Points())});
      const std::string after = EarProgressNameOf(ProgressList::P1, C().Frame.Progress);
      if (ScreenState != Row().state)
        events.push_back({progress, f, "screen " + std::to_string(ScreenState)});
      else if (after != progress)
        events.push_back({progress, f, "-> " + after});
    }
    return events;
  }
};

TEST_F(Schedule, TriadQualityScreenRunsOneQuestionFrameByFrame) {
  const std::vector<Event> expected = {
      {"GetExerciseAnswer", 0, "question chord"},
      // The asking frame set on entry holds for one more call; the call after
      // the one that took the answer moves on.
      {"GetExerciseAnswer", 0, "-> ExerciseFeedback"},
      {"ExerciseFeedback", 60, "ding-dong"},
      {"ExerciseFeedback", 103, "counted"},
      {"ExerciseFeedback", 115, "given chord"},
      {"ExerciseFeedback", 155, "correct chord"},
      {"ExerciseFeedback", 244, "points 20"},
      {"ExerciseFeedback", 244, "-> letUserRehear"},
      {"letUserRehear", 100, "-> ExerciseFeedback"},  // the closing view after the last question
      {"ExerciseFeedback", 285, "-> statistics"},
      {"statistics", 0, "screen 135"},
  };
  EXPECT_EQ(Run(kTriadQualityScreen, true), expected);
  EXPECT_EQ(C().Frame.Progress, 0);
  EXPECT_EQ(C().Frame.ClipBuffersMade, 0) << "the ding-dong buffers go back when the screen is left";
}

// The other five screens follow the same schedule; a wrong answer earns no points.
TEST_F(Schedule, EveryScreenKeepsTheScheduleAndScoresOnlyRightAnswers) {
  for (int32_t s = 0; s < kChordScreenCount; ++s) {
    for (bool right : {true, false}) {
      SCOPED_TRACE(std::string(kChordScreens[s].word) + (right ? " right" : " wrong"));
      std::vector<Event> got = Run(s, right);
      std::vector<std::pair<int32_t, std::string>> frames;
      for (const Event& e : got)
        if (e.progress == "ExerciseFeedback") frames.push_back({e.frame, e.what});
      std::vector<std::pair<int32_t, std::string>> want = {
          {60, "ding-dong"}, {103, "counted"}, {115, "given chord"}, {155, "correct chord"}};
      if (right) want.push_back({244, "points 20"});
      want.push_back({244, "-> letUserRehear"});
      want.push_back({285, "-> statistics"});
      EXPECT_EQ(frames, want);
      EXPECT_EQ(got.back().what, "screen 135");
      EXPECT_EQ(Points(), right ? 20 : 0);
    }
  }
}

TEST_F(ChordLessonTest, TheExerciseCountCoversThePartsAndMovesPartRowOn) {
  SetParts({{0, 1, 3, 15, 39, 27}, {2, 4, 1, 15, 39, 27}, {5, 5, 2, 15, 39, 27}});
  ReachQuestion(kSeventhQualityScreen);
  EXPECT_EQ(C().Frame.ExercisesToDo, 6);
  EXPECT_EQ(C().Frame.ExercisesLeftInPart, 2);
  for (int32_t q = 0; q < 2; ++q) {
    Act(RightCode(screen_));
    ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
    ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
    Frame();
  }
  EXPECT_EQ(C().Frame.PartIndex, 1);
  EXPECT_EQ(C().Frame.ExercisesToDo, 4);
  EXPECT_EQ(C().Frame.ExercisesLeftInPart, 3);
  EXPECT_EQ(SeventhChordPoints, 40);
}

TEST_F(ChordLessonTest, PausedRehearWaitsAndContinueMovesOn) {
  ReachQuestion(kTriadInversionScreen);
  Act(RightCode(screen_));
  ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
  Frames(5);
  Act(kChordPause);
  EXPECT_EQ(C().PauseButton.Caption, "Continue");
  const int32_t f = C().Frame.Frame.value;
  Frames(300);
  EXPECT_EQ(Step(), LessonStep::LetUserRehear);
  EXPECT_EQ(C().Frame.Frame.value, f) << "the rehear stands still while paused";
  Save("rehear_paused");
  Act(kChordPause);
  EXPECT_EQ(C().PauseButton.Caption, "Pause");
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer, 200));
}

TEST_F(ChordLessonTest, RehearButtonsReplayAndMoveTheFocusToPause) {
  ReachQuestion(kTriadQualityScreen);
  Act(kChordAnswerBase + (ChordCorrectButton(screen_) + 1) % 4);
  ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
  Frame();
  layer_.starts.clear();
  Act(kChordScreens[screen_].codes.yourAnswer);
  EXPECT_EQ(C().GivenChordSounding, 1);
  EXPECT_FALSE(layer_.starts.empty());
  EXPECT_EQ(FocusedButton, &C().PauseButton);
  EXPECT_EQ(C().PauseButton.On, 0);
  C().Frame.Actions.PendingAction = 0;
  ChordLessonKeyboard(screen_, 13);
  EXPECT_EQ(C().Frame.Actions.PendingAction, 0) << "Return acts only on the focused Quit";
  EXPECT_TRUE(AlertShown());
  Frame();
  EXPECT_TRUE(lessontest::AlertLayoutShown()) << "the whole alert in the hint bar, not its last lines alone";
  ClearAlertLines();
  Act(kChordScreens[screen_].codes.correctAnswer);
  EXPECT_EQ(C().ChordSounding, 1);
  EXPECT_EQ(C().GivenChordSounding, 0);
}

// --- judging and statistics ----------------------------------------------------------

struct JudgeCase {
  int32_t screen;
  int32_t quality, inversion, root;  // the generated chord (root as SemitoneIndex)
  int32_t code;                      // the answer button's code
  int32_t listItem;                  // screen 35: item of the inversion list (-1 none)
  bool right;
  int32_t args[5];                   // the counter's arguments
};

// Root 27 is C (class 3), 30 is D# (class 6), 29 is D (class 5).
const JudgeCase kJudgeCases[] = {
    {kTriadInversionScreen, 2, 1, 27, 141, -1, true, {3, 0, 1, 0, 1}},
    {kTriadInversionScreen, 2, 1, 27, 140, -1, false, {3, 0, 1, 0, 0}},
    {kTriadQualityScreen, 3, 0, 30, 141, -1, true, {6, 1, 0, 1, 0}},
    {kTriadQualityScreen, 3, 0, 30, 140, -1, false, {6, 1, 0, 0, 0}},
    {kTriadQualityScreen, 3, 2, 30, 141, -1, true, {6, 1, 0, 1, 0}},  // counted in inversion 0 whatever the chord
    {kTriadQualityInversionScreen, 4, 2, 29, 148, -1, true, {5, 2, 2, 2, 2}},
    {kTriadQualityInversionScreen, 4, 2, 29, 145, -1, false, {5, 2, 2, 1, 2}},
    {kSeventhInversionScreen, 6, 3, 27, 143, -1, true, {3, 0, 3, 0, 3}},
    {kSeventhInversionScreen, 6, 3, 27, 142, -1, false, {3, 0, 3, 0, 2}},
    {kSeventhQualityScreen, 7, 0, 29, 145, -1, true, {5, 5, 0, 5, 0}},
    {kSeventhQualityScreen, 7, 0, 29, 144, -1, false, {5, 5, 0, 4, 0}},
    {kSeventhQualityInversionScreen, 9, 1, 30, 147, 2, true, {6, 7, 1, 7, 1}},
    {kSeventhQualityInversionScreen, 9, 1, 30, 147, 3, false, {6, 7, 1, 7, 2}},
};

TEST_F(ChordLessonTest, JudgingCountsAndScoresByTheTable) {
  for (const JudgeCase& jc : kJudgeCases) {
    SCOPED_TRACE(std::string(kChordScreens[jc.screen].word) + " code " + std::to_string(jc.code) + " item " +
                 std::to_string(jc.listItem));
    ResetUserStatistics(CurrentUserIndex);
    SetParts({{0, 0, 3, 15, 39, 27}});
    ReachQuestion(jc.screen);
    SetQuestion(jc.quality, jc.inversion, jc.root);
    if (jc.listItem >= 0) ChooseListItem(kChordAnswerList, jc.listItem);
    Act(jc.code);
    EXPECT_EQ(ChordAnswerRight(screen_), jc.right);
    ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
    ReadUsersFile();  // what the counter wrote
    const UserRecord& r = Users[CurrentUserIndex];
    const int32_t* a = jc.args;
    if (Row().notes == 3) {
      const TriadStats& t = r.TriadStats[a[0] * 12 + a[1] * 3 + a[2]];
      EXPECT_EQ(t.Asked, 1);
      EXPECT_EQ(t.Right, jc.right ? 1 : 0);
      if (!jc.right) {
        EXPECT_EQ(t.AnsweredAs[a[0] * 12 + a[3] * 3 + a[4]], 1);
      }
    } else {
      const SeventhStats& p = r.SeventhStats[a[0] * 12 + a[1] * 7 + a[2]];
      EXPECT_EQ(p.Asked, 1);
      EXPECT_EQ(p.Right, jc.right ? 1 : 0);
    }
    EXPECT_EQ(Points(), jc.right ? 20 : 0);
    // The verdict on the buttons: the given answer's was yellow, the correct one ends green.
    const int32_t correct = ChordCorrectButton(screen_);
    EXPECT_EQ(C().AnswerButtons[correct].Kind, GreenFilledButton);
    const int32_t given = ChordGivenButton(screen_);
    if (given != correct) {
      EXPECT_EQ(C().AnswerButtons[given].Kind, YellowFilledButton);
    }
    if (jc.screen == kSeventhQualityInversionScreen) {
      EXPECT_EQ(C().InversionList.Kind, jc.right ? GreenFilledButton : YellowFilledButton);
    }
  }
}

// An augmented triad or a diminished seventh divides the octave equally, so
// an ear cannot tell its inversions apart. Asked in any inversion, such a
// chord is judged right for every inversion the learner names with its
// quality: the label turns green, the question's points are added and the
// statistics count it right under the chord asked. The feedback still shows
// which inversion was meant: its button ends green and the learner's other
// one stays yellow. A major chord answered in another inversion stays wrong.
TEST_F(ChordLessonTest, ChordsThatSoundAlikeInEveryInversionAreRightInEachOne) {
  struct Case {
    int32_t screen;
    int32_t quality;
    bool sameSound;
  } cases[] = {
      {kTriadInversionScreen, Augmented, true},          {kTriadQualityInversionScreen, Augmented, true},
      {kSeventhInversionScreen, Diminished, true},       {kSeventhQualityInversionScreen, Diminished, true},
      {kTriadInversionScreen, Major, false},             {kSeventhQualityInversionScreen, Dominant, false},
  };
  for (const Case& c : cases) {
    const int32_t n = kChordScreens[c.screen].notes;
    for (int32_t meant = 0; meant < n; ++meant) {
      const int32_t given = (meant + 1) % n;
      SCOPED_TRACE(std::string(kChordScreens[c.screen].word) + " quality " + std::to_string(c.quality) + " meant " +
                   std::to_string(meant) + " given " + std::to_string(given));
      ResetUserStatistics(CurrentUserIndex);
      SetParts({{0, 0, 3, 15, 39, 27}});  // random quality and inversion
      ReachQuestion(c.screen);
      // The question generated until it falls on the chord of the case.
      for (int32_t i = 0; i < 500 && !(C().GeneratedQuality == c.quality && C().GeneratedInversion == meant); ++i) {
        C().Frame.QuestionReady = 0;
        Frame();
      }
      ASSERT_EQ(C().GeneratedQuality, c.quality);
      ASSERT_EQ(C().GeneratedInversion, meant);
      const int32_t root = ChordRootClass(C().RootVoice.Pitch, 0);
      switch (Row().ask) {
        case ChordAsk::Inversion: Act(kChordAnswerBase + given); break;
        case ChordAsk::QualityInversion: Act(kChordAnswerBase + (c.quality - 2) * 3 + given); break;
        default:
          ChooseListItem(kChordAnswerList, given + 1);
          Act(kChordAnswerBase + c.quality - 2);
          break;
      }
      EXPECT_EQ(ChordAnswerRight(screen_), c.sameSound);
      if (c.sameSound && meant == 1) {
        lessontest::LoadBuiltStaffPictures();
        while (!(Step() == LessonStep::ExerciseFeedback && C().Frame.Frame.value > 200)) Frame();
        Save(std::string("same_sound_") + kShotNames[c.screen]);
      }
      ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
      EXPECT_EQ(Points(), c.sameSound ? 20 : 0);
      ReadUsersFile();
      const UserRecord& r = Users[CurrentUserIndex];
      const int32_t askedQuality = Row().ask == ChordAsk::Inversion ? 0 : c.quality - 2;
      if (n == 3) {
        const TriadStats& t = r.TriadStats[root * 12 + askedQuality * 3 + meant];
        EXPECT_EQ(t.Asked, 1);
        EXPECT_EQ(t.Right, c.sameSound ? 1 : 0);
      } else {
        const SeventhStats& t = r.SeventhStats[root * 12 + askedQuality * 7 + meant];
        EXPECT_EQ(t.Asked, 1);
        EXPECT_EQ(t.Right, c.sameSound ? 1 : 0);
      }
      // The inversion meant is the one marked correct; the learner's stays yellow.
      if (Row().ask == ChordAsk::QualityAndList) {
        EXPECT_EQ(C().InversionList.Kind, YellowFilledButton);
      } else {
        EXPECT_EQ(ChordCorrectButton(screen_), ChordGivenButton(screen_) + meant - given);
        EXPECT_EQ(C().AnswerButtons[ChordCorrectButton(screen_)].Kind, GreenFilledButton);
        EXPECT_EQ(C().AnswerButtons[ChordGivenButton(screen_)].Kind, YellowFilledButton);
      }
    }
  }
}

// The question's chord and the feedback's chords start before their frame
// is finished: a frame's calls are drawn when it is shown, and a chord must
// not wait for that drawing. Each frame runs as the program's display runs
// it, recorded, from the lesson's entry to the rehearing.
TEST_F(ChordLessonTest, ItsChordsStartBeforeTheirFrameIsFinished) {
  lessontest::FrameOrderLayer order;
  order.Replace(layer_);
  const auto frame = [&] { order.RecordedFrame([&] { ChordLessonDisplay(screen_); }); };
  Enter(kTriadQualityScreen);
  for (int32_t i = 0; i < 3000 && ScreenState == Row().state && Step() != LessonStep::GetExerciseAnswer; ++i) frame();
  for (int32_t i = 0; i < 40; ++i) frame();
  EXPECT_FALSE(order.starts.empty()) << "the question sounded nothing";
  const std::size_t asked = order.starts.size();
  C().Frame.Actions.PendingAction = C().Frame.Actions.QueuedAction = kChordAnswerBase;
  for (int32_t i = 0; i < 600 && ScreenState == Row().state && Step() != LessonStep::LetUserRehear; ++i) frame();
  EXPECT_EQ(Step(), LessonStep::LetUserRehear);
  EXPECT_GT(order.starts.size(), asked) << "the feedback sounded nothing";
}

// In the inversion lessons (15 and 21), after a wrong answer, "Your Answer"
// sounds the question's chord in the inversion the learner chose and
// "Correct Answer" in the one asked, and the rehear's staff shows the
// chosen inversion in the "Your Answer" column (x 252) and the asked one in
// the "Correct Answer" column (x 392). C major and its major seventh: every
// note a natural, so each stands on the line of its pitch.
TEST_F(ChordLessonTest, YourAnswerSoundsAndShowsTheChosenInversionCorrectAnswerTheAskedOne) {
  // The chord of an inversion on the question's root, as the lesson builds
  // it: the root moves an octave between root position and an inversion.
  const auto chordIn = [](int32_t inversion, int32_t asked, int32_t root, int32_t notes) {
    if (inversion == 0 && asked != 0) root -= 12;
    if (inversion != 0 && asked == 0) root += 12;
    std::vector<int32_t> p = {root, root + 4 - (inversion == 1 ? 12 : 0),
                              root + 7 - (inversion == 1 || inversion == 2 ? 12 : 0)};
    if (notes == 4) p.push_back(root + 11 - (inversion >= 1 ? 12 : 0));
    std::sort(p.begin(), p.end());
    return p;
  };
  const auto slots = [](const std::vector<int32_t>& pitches) {
    std::vector<int32_t> v;
    for (int32_t p : pitches) v.push_back(FluteSampleSlot(p));
    std::sort(v.begin(), v.end());
    return v;
  };
  for (const int32_t screen : {kTriadInversionScreen, kSeventhInversionScreen}) {
    SCOPED_TRACE(kShotNames[screen]);
    drawtest::InstallMadeUpPictures();
    SetParts({{0, 0, 2, 26, 27, 27}});  // C major in a random inversion
    ReachQuestion(screen);
    const int32_t n = Row().notes, asked = C().CorrectAnswer, given = (asked + 1) % n;
    ASSERT_EQ(C().GeneratedQuality, Major);
    const int32_t root = C().RootVoice.Pitch;
    ASSERT_EQ(root % 12, 3) << "a C";
    Act(kChordAnswerBase + given);
    ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
    Frames(2);
    for (const bool yours : {true, false}) {
      SCOPED_TRACE(yours ? "Your Answer" : "Correct Answer");
      layer_.starts.clear();
      const int32_t f = C().Frame.Frame.value;
      Act(yours ? Row().codes.yourAnswer : Row().codes.correctAnswer);
      std::vector<int32_t> heard;
      for (int32_t v : layer_.StartedIn(f)) heard.push_back(VoiceSampleSlot[v]);
      std::sort(heard.begin(), heard.end());
      EXPECT_EQ(heard, slots(chordIn(yours ? given : asked, asked, root, n)));
    }
    Frame();
    const guitest::Picture p = guitest::Picture::Read();
    // A head (of any voice's colour) on the note's line, in its column or, as
    // the upper note of a second, a head's width right of it.
    const auto headAt = [&](int32_t x, int32_t pitch) {
      const int32_t y = SemitoneToStaffCode(pitch) + 280;
      for (int32_t dx : {14, 14 + kSecondHeadShift}) {
        const unsigned char* q = p.At(x + dx, y);
        for (const drawtest::Rgb& c : drawtest::kHeadColour)
          if (q[0] == c.r && q[1] == c.g && q[2] == c.b) return true;
      }
      return false;
    };
    for (int32_t pitch : chordIn(given, asked, root, n)) EXPECT_TRUE(headAt(252, pitch)) << "your note " << pitch;
    for (int32_t pitch : chordIn(asked, asked, root, n)) EXPECT_TRUE(headAt(392, pitch)) << "asked note " << pitch;
    Save(std::string("your_and_correct_") + kShotNames[screen]);
    lessontest::LoadBuiltStaffPictures();
  }
}

// A G dominant seventh answered as a minor seventh: the given chord is
// written on its own root, G-Bb-D-F (the third on the B line with a flat),
// not as the question's notes left the staff's spelling, G-A#-D-F.
TEST_F(ChordLessonTest, AGivenSeventhChordIsSpelledOnItsOwnRoot) {
  drawtest::InstallMadeUpPictures();
  SetParts({{0, 0, 1, 15, 39, 27}});
  ReachQuestion(kSeventhQualityScreen);
  const int32_t g = 34;  // pitch class 10: G
  SetQuestion(Dominant, 0, g);
  Frame();
  Act(kChordAnswerBase + Minor - 2);
  ASSERT_FALSE(ChordAnswerRight(screen_));
  ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
  const int32_t bFlat = g + 3;
  ASSERT_NE(SemitoneToStaffCode(bFlat), SemitoneToStaffCode(bFlat + 1)) << "A# and B are on different lines";
  for (const bool yours : {false, true}) {
    SCOPED_TRACE(yours ? "while the given chord sounds" : "at rest");
    if (yours) Act(Row().codes.yourAnswer);
    Frame();
    const guitest::Picture p = guitest::Picture::Read();
    // The third (live voice 2) is drawn in colour kind 1: the middle of its
    // head lies nearer the B line than the A line (a sounding note wobbles).
    const drawtest::Rgb third = drawtest::kHeadColour[1];
    const int32_t bLine = SemitoneToStaffCode(bFlat + 1) + 280, aLine = SemitoneToStaffCode(bFlat) + 280;
    double sum = 0;
    int rows = 0;
    for (int32_t y = aLine - 20; y <= bLine + 20; ++y)
      for (int32_t dx = 12; dx <= 16; ++dx) {
        const unsigned char* q = p.At(252 + dx, y);
        if (q[0] == third.r && q[1] == third.g && q[2] == third.b) sum += y, ++rows;
      }
    ASSERT_GT(rows, 0) << "no third drawn";
    const double middle = sum / rows;
    EXPECT_LT(std::abs(middle - bLine), std::abs(middle - aLine))
        << "the minor third written on the A line (A#), not the B line (Bb): " << middle;
    const auto colourIn = [&](drawtest::Rgb c) {
      return p.Count(180, 300, 262, 700, [&](int r, int gg, int b) { return r == c.r && gg == c.g && b == c.b; });
    };
    EXPECT_GT(colourIn(drawtest::kFlatColour), 0) << "the B written with a flat";
    EXPECT_EQ(colourIn(drawtest::kSharpColour), 0) << "no sharp in the given chord";
    if (yours) Save("given_minor_seventh_on_g");
  }
  lessontest::LoadBuiltStaffPictures();
}

// Every screen's answer buttons hold their captions with a clear gap before
// the outline (drawn 3 pixels inside the right edge), "Diminished Root"
// included.
TEST_F(ChordLessonTest, EveryAnswerCaptionKeepsClearOfItsOutline) {
  for (int32_t s = 0; s < kChordScreenCount; ++s) {
    SCOPED_TRACE(kShotNames[s]);
    ReachQuestion(s);
    for (int32_t k = 0; k < kChordScreens[s].answerCount; ++k) {
      const ButtonRecord& b = C().AnswerButtons[k];
      const int32_t end = b.X1 + 4 + 9 * static_cast<int32_t>(b.Caption.size());
      EXPECT_LE(end + 2, b.X2 - 3) << b.Caption;
    }
  }
}

// Lesson 23's chords whose given answer is written with accidentals in
// columns reaching far left of the notes: the given chord's column moves
// right until every accidental stands inside the red box.
TEST_F(ChordLessonTest, TheGivenChordsAccidentalsStayInsideTheRedBox) {
  drawtest::InstallMadeUpPictures();
  SetParts({{0, 0, 1, 15, 39, 27}});
  struct Case {
    int32_t quality, inversion, root;
  } cases[] = {{Minor, 0, 30}, {Major, 2, 36}, {7, 0, 27}, {9, 1, 29}};  // 7 half-diminished, 9 augmented major
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "quality " << c.quality << " inversion " << c.inversion << " root " << c.root);
    ReachQuestion(kSeventhQualityInversionScreen);
    SetQuestion(c.quality, c.inversion, c.root);
    Frame();
    ChooseListItem(kChordAnswerList, c.inversion + 1);
    Act(kChordAnswerBase + c.quality - 2);
    while (!(Step() == LessonStep::ExerciseFeedback && C().Frame.Frame.value > 140)) Frame();
    const guitest::Picture p = guitest::Picture::Read();
    const auto accidentals = [&](int x1, int x2) {
      int n = 0;
      for (const drawtest::Rgb a : {drawtest::kSharpColour, drawtest::kFlatColour, drawtest::kNaturalColour})
        n += p.Count(x1, 300, x2, 700, [&](int r, int g, int b) { return r == a.r && g == a.g && b == a.b; });
      return n;
    };
    EXPECT_EQ(accidentals(0, kEarStaffBoxLeft + 2), 0) << "an accidental on or left of the red box's edge";
    EXPECT_GE(accidentals(kEarStaffBoxLeft + 2, 330), 2 * 240) << "the given chord's accidentals";
    if (c.quality == Minor) Save("given_accidentals_inside_the_box");
  }
  lessontest::LoadBuiltStaffPictures();
}

TEST_F(ChordLessonTest, AQualityWithoutAnInversionIsRefusedWithAnAlert) {
  ReachQuestion(kSeventhQualityInversionScreen);
  Act(RightCode(screen_));
  Frame();
  EXPECT_EQ(Step(), LessonStep::GetExerciseAnswer);
  EXPECT_EQ(C().Frame.GivenAnswer, 0);
  EXPECT_EQ(AlertLines[0], "Unknown Inversion is not");
  EXPECT_EQ(AlertLines[2], "Please select an Inversion first");
  // The next release anywhere dismisses it and posts nothing.
  ChordLessonMouse(screen_, 0, 1, 800, WindowHeight - 478);
  EXPECT_FALSE(AlertShown());
  EXPECT_EQ(C().Frame.Actions.PendingAction, 0);
}

TEST_F(ChordLessonTest, RootNamesGiveTheClassCountedFromA) {
  for (int32_t pitch = 0; pitch <= 51; ++pitch) EXPECT_EQ(ChordRootClass(pitch, 0), pitch % 12) << pitch;
}

// --- helps ---------------------------------------------------------------------------

// First use of each help from 20 points, by screen: the cap; a second use keeps it.
TEST_F(ChordLessonTest, EachHelpCapsThePointsOnceByTheCapsTable) {
  struct Cap {
    const char* help;
    int32_t code[kChordScreenCount];
    int32_t cap[kChordScreenCount];
  };
  const Cap kCaps[] = {
      {"Spatial", {59, 59, 59, 59, 59, 59}, {16, 16, 16, 16, 16, 16}},
      {"Arpeggiated", {129, 129, 129, 129, 129, 129}, {10, 10, 10, 10, 10, 10}},
      {"Set Root C", {130, 130, 130, 130, 130, 130}, {8, 8, 8, 8, 8, 8}},
      {"Hear Buttons", {153, 153, 153, 153, 154, 154}, {6, 6, 7, 6, 6, 6}},
      {"Root Note", {157, 157, 158, 157, 158, 158}, {5, 5, 6, 5, 5, 5}},
      {"Half Choices", {154, 154, 154, 154, 155, 155}, {2, 2, 6, 2, 3, 3}},
      {"1/4 Choices", {0, 0, 157, 0, 156, 156}, {0, 0, 3, 0, 2, 2}},
      {"On Staff", {156, 156, 156, 156, 157, 157}, {1, 1, 1, 1, 1, 1}},
      {"Simultaneous", {128, 128, 128, 128, 128, 128}, {20, 20, 20, 20, 20, 20}},
  };
  for (int32_t s = 0; s < kChordScreenCount; ++s) {
    for (const Cap& cap : kCaps) {
      if (cap.code[s] == 0) continue;
      SCOPED_TRACE(std::string(kChordScreens[s].word) + " " + cap.help);
      SetParts({{0, 0, 3, 15, 39, 27}});
      ReachQuestion(s);
      EXPECT_EQ(PointsToEarn, 20);
      PointsHighlightPhase = 0;
      Act(cap.code[s]);
      EXPECT_EQ(PointsToEarn, cap.cap[s]);
      EXPECT_EQ(PointsHighlightPhase, cap.cap[s] < 20 ? 1 : 0) << "the panel flashes when the points drop";
      Frame();
      Act(cap.code[s]);
      EXPECT_EQ(PointsToEarn, cap.cap[s]);
    }
  }
}

TEST_F(ChordLessonTest, NoHelpRaisesThePointsAndHelpsAreOfferedAgainNextQuestion) {
  SetParts({{0, 1, 3, 15, 39, 27}});
  ReachQuestion(kTriadQualityScreen);
  Act(156);  // On Staff
  EXPECT_EQ(PointsToEarn, 1);
  EXPECT_EQ(C().OnStaffShown, 1);
  Act(kChordArpeggiated);
  EXPECT_EQ(PointsToEarn, 1);
  EXPECT_EQ(C().ArpeggiatedButton.Kind, ToggleButton);
  EXPECT_EQ(ChordPlaybackState, 12) << "with the points already lower the arpeggio starts at once";
  Act(RightCode(screen_));
  ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
  EXPECT_EQ(TriadPoints, 1);
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  Frame();
  EXPECT_EQ(PointsToEarn, 20);
  EXPECT_EQ(C().ArpeggiatedButton.Kind, PushButton);
  EXPECT_EQ(C().OnStaffShown, 0);
}

TEST_F(ChordLessonTest, ChoiceHelpsLeaveTheirCountAndNeverDropTheCorrectAnswer) {
  struct Case {
    int32_t screen, firstCode, firstLeaves, secondCode, secondLeaves;
  };
  const Case kCases[] = {
      {kTriadInversionScreen, 154, 2, 0, 0},  {kTriadQualityScreen, 154, 2, 0, 0},
      {kTriadQualityInversionScreen, 154, 6, 157, 3}, {kTriadQualityInversionScreen, 157, 3, 154, 3},
      {kSeventhInversionScreen, 154, 2, 0, 0}, {kSeventhQualityScreen, 155, 4, 156, 2},
      {kSeventhQualityInversionScreen, 155, 4, 156, 2},
  };
  for (const Case& k : kCases) {
    for (int32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(kChordScreens[k.screen].word) + " seed " + std::to_string(seed));
      SeedRandom(seed);
      SetParts({{0, 0, 3, 15, 39, 27}});
      ReachQuestion(k.screen);
      Act(k.firstCode);
      EXPECT_EQ(CountChordLessonChoices(screen_), k.firstLeaves);
      EXPECT_EQ(C().AnswerOffered[ChordCorrectButton(screen_)], 1);
      if (k.secondCode != 0) {
        Act(k.secondCode);
        EXPECT_EQ(CountChordLessonChoices(screen_), k.secondLeaves);
        EXPECT_EQ(C().AnswerOffered[ChordCorrectButton(screen_)], 1);
      }
      // A withdrawn answer is no longer hit.
      for (int32_t a = 0; a < Row().answerCount; ++a) {
        if (C().AnswerOffered[a]) continue;
        const ButtonRecord& b = C().AnswerButtons[a];
        C().Frame.Actions = {};
        ChordLessonMouse(screen_, 0, 1, (b.X1 + b.X2) / 2, WindowHeight - (b.Y1 + b.Y2) / 2);
        EXPECT_EQ(C().Frame.Actions.QueuedAction, 0);
        break;
      }
    }
  }
}

TEST_F(ChordLessonTest, SetRootCTargetsByTessituraAndInversion) {
  struct Case {
    int32_t root, tessitura, lowest, target;
  };
  const Case kCases[] = {
      {20, 1, 20, 15}, {14, 1, 14, 3},  {30, 2, 30, 27}, {10, 2, 10, 15}, {45, 3, 45, 39},
      {30, 3, 30, 27}, {22, 0, 22, 22},
      // An inverted chord hangs below its root: its lowest voice keeps a sample.
      {14, 1, 6, 15},  {5, 1, -2, 15},  {16, 1, 8, 15}, {20, 2, 9, 15}, {28, 2, 17, 27},
  };
  for (const Case& k : kCases)
    EXPECT_EQ(SetRootCTarget(k.root, k.tessitura, k.lowest), k.target)
        << "root " << k.root << " tessitura " << k.tessitura << " lowest " << k.lowest;
}

TEST_F(ChordLessonTest, SetRootCMovesTheQuestionsChordOnceAndPlaysIt) {
  for (int32_t tessitura : {0, 1, 2, 3}) {
    SCOPED_TRACE(tessitura);
    CurrentTessitura = tessitura;
    SetParts({{0, 0, 3, 15, 39, 27}});
    ReachQuestion(kSeventhQualityInversionScreen);
    int32_t before[5];
    for (int32_t v = 1; v <= 4; ++v) before[v] = LiveVoices[v].Pitch;
    const int32_t root = C().RootVoice.Pitch;
    layer_.starts.clear();
    Act(kChordSetRootC);
    const int32_t shift = C().RootVoice.Pitch - root;
    if (tessitura == 0) {
      EXPECT_EQ(shift, 0);
    } else {
      EXPECT_EQ(C().RootVoice.Pitch % 12, 3) << "the root is a C";
    }
    for (int32_t v = 1; v <= 4; ++v) {
      EXPECT_EQ(LiveVoices[v].Pitch, before[v] + shift);
      EXPECT_GE(LiveVoices[v].Pitch, kLowestSampledPitch);
      EXPECT_LE(LiveVoices[v].Pitch, kHighestSampledPitch);
    }
    EXPECT_EQ(PointsToEarn, 8);
    EXPECT_FALSE(layer_.starts.empty()) << "the moved chord sounds at once";
    Frame();
    Act(kChordSetRootC);
    EXPECT_EQ(C().RootVoice.Pitch - root, shift) << "pressed again it replays without moving";
  }
}

TEST_F(ChordLessonTest, SpatialPansPlacesAndSimultaniousCentres) {
  struct Case {
    int32_t screen;
    std::vector<int32_t> x;  // of played voices 1..n
  };
  for (const Case& k : {Case{kTriadQualityScreen, {236, 332, 428}}, Case{kSeventhQualityScreen, {236, 300, 364, 428}}}) {
    SetParts({{0, 0, 3, 15, 39, 27}});
    ReachQuestion(k.screen);
    Act(kChordSpatial);
    EXPECT_EQ(C().SpatialUsed, 1);
    for (size_t j = 0; j < k.x.size(); ++j) {
      const VoiceRecord& v = LiveVoices[PlayedVoices[j + 1].Number];
      EXPECT_EQ(v.X, k.x[j]);
      const int32_t pan = ChordVoicePan(v.X);
      EXPECT_FLOAT_EQ(v.SourcePosition[0], pan * 1.5f / 100.0f);
    }
    Frame();
    Act(kChordSimultanious);
    EXPECT_EQ(C().SpatialUsed, 0);
    for (int32_t v = 1; v <= 4; ++v) {
      EXPECT_EQ(LiveVoices[v].X, 332);
      EXPECT_FLOAT_EQ(LiveVoices[v].SourcePosition[0], 0.0f);
    }
  }
  const std::map<int32_t, int32_t> pans = {{236, -100}, {300, -33}, {332, 0}, {364, 33}, {428, 100}};
  for (const auto& [x, pan] : pans) EXPECT_EQ(ChordVoicePan(x), pan) << x;
}

TEST_F(ChordLessonTest, RootNoteHidesTheOtherVoicesAndSoundsTheRootAlone) {
  ReachQuestion(kTriadQualityScreen);
  const int32_t R = C().RootVoice.Number;
  layer_.starts.clear();
  Act(157);
  static const int32_t kHidden[5][3] = {{0, 0, 0}, {2, 3, 4}, {1, 3, 4}, {2, 1, 4}, {2, 3, 1}};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(C().HiddenVoices[i], kHidden[R][i]);
  EXPECT_EQ(layer_.VoicesIn(layer_.frame), std::vector<int32_t>{PlayedVoices[R].Number});
  EXPECT_EQ(ChordPlaybackState, R + 1) << "the points dropped: the root sounds again after 20 ticks";
  EXPECT_EQ(C().RootNoteShown, 1);
  Frame();
  Save("triad_quality_root_note");
}

TEST_F(ChordLessonTest, HearButtonsSoundAnotherChordButKeepTheQuestion) {
  ReachQuestion(kTriadQualityInversionScreen);
  Act(153);
  EXPECT_EQ(C().HearButtonsShown, 1);
  ChooseListItem(kChordAnswerList, 2);  // the hear-inversion list of lesson 18
  EXPECT_EQ(C().HearInversion, 2);
  EXPECT_EQ(C().HearInversionList.Caption, "SecondInversion");
  int32_t live[5];
  for (int32_t v = 1; v <= 4; ++v) live[v] = LiveVoices[v].Pitch;
  Act(kChordHearBase + 3);  // diminished in second inversion
  for (int32_t v = 1; v <= 4; ++v) EXPECT_EQ(LiveVoices[v].Pitch, live[v]);
  // The player holds the heard chord: a diminished triad, second inversion (fifth at the bottom).
  const VoiceSaveArea& a = VoiceSaveAreas[0];
  std::vector<int32_t> p;
  for (int32_t v = 0; v < 3; ++v) p.push_back(a.Live[v].Pitch);
  std::sort(p.begin(), p.end());
  EXPECT_EQ(p[1] - p[0], 6) << "fifth to root";
  EXPECT_EQ(p[2] - p[1], 3) << "root to third";
  EXPECT_EQ(C().PauseButton.On, 1) << "asking: the pause is untouched";
  Frame();
  Save("triad_quality_inversion_hear_buttons");
}

// --- lists and input ---------------------------------------------------------------------

TEST_F(ChordLessonTest, TheInstrumentListOffersThreeAndTheNextQuestionTakesTheFluteAgain) {
  SetParts({{0, 1, 3, 15, 39, 27}});
  ReachQuestion(kTriadInversionScreen);
  Act(kChordInstrumentList);
  EXPECT_EQ(ListItemCount, 3);
  EXPECT_EQ(PromptLine, "Choose Instrument");
  Frame();
  Save("triad_inversion_instrument_list");
  const ButtonRecord& sinus = ListItems[2];
  ChordLessonMouse(screen_, 0, 1, (sinus.X1 + sinus.X2) / 2, WindowHeight - (sinus.Y1 + sinus.Y2) / 2);
  // Pointer motion before the tick moves the list's hit item away; the released item still counts.
  ChordLessonMotion(screen_, 10, 10);
  ChordLessonPassiveMotion(screen_, 10, 10);
  EXPECT_EQ(HitListItem, kNoListItem);
  Frame();
  EXPECT_EQ(ListOpen, 0);
  EXPECT_EQ(C().InstrumentList.Caption, "Sine");
  for (int32_t v = 1; v <= 4; ++v) EXPECT_EQ(LiveVoices[v].Instrument, Sinus);
  EXPECT_EQ(C().RootVoice.Instrument, Sinus);
  Act(RightCode(screen_));
  ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  Frame();
  EXPECT_EQ(C().InstrumentList.Caption, "Flute");
  EXPECT_EQ(LiveVoices[1].Instrument, Flute);
}

TEST_F(ChordLessonTest, TheAnswerInversionListSetsTheGivenInversion) {
  ReachQuestion(kSeventhQualityInversionScreen);
  const std::pair<int32_t, int32_t> kItems[] = {{4, 3}, {1, 0}, {0, 4}};
  for (const auto& [item, inversion] : kItems) {
    ChooseListItem(kChordAnswerList, item);
    EXPECT_EQ(C().GivenInversion, inversion) << item;
  }
}

TEST_F(ChordLessonTest, ButtonsRespondByProgressAndGuard) {
  ReachQuestion(kTriadQualityScreen);
  auto release = [&](const ButtonRecord& b) {
    C().Frame.Actions = {};
    ChordLessonMouse(screen_, 0, 0, (b.X1 + b.X2) / 2, WindowHeight - (b.Y1 + b.Y2) / 2);
    ChordLessonMouse(screen_, 0, 1, (b.X1 + b.X2) / 2, WindowHeight - (b.Y1 + b.Y2) / 2);
    return C().Frame.Actions.QueuedAction;
  };
  EXPECT_EQ(release(C().AnswerButtons[2]), 142);
  EXPECT_EQ(release(C().HearAnswerButtons[0]), 0) << "hear buttons need the Hear Buttons help";
  EXPECT_EQ(release(C().YourAnswerButton), 0) << "rehear buttons only in the rehear";
  C().Frame.Actions = {};
  Act(RightCode(screen_));
  Frame();
  ASSERT_EQ(Step(), LessonStep::ExerciseFeedback);
  EXPECT_EQ(release(C().AnswerButtons[1]), 0) << "the feedback takes only Quit";
  EXPECT_EQ(release(C().QuitButton), kChordQuit);
  C().Frame.Actions = {};
  ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
  EXPECT_EQ(release(C().HearAnswerButtons[0]), kChordHearBase);
  EXPECT_EQ(release(C().PauseButton), kChordPause);
  C().Frame.Actions = {};
  // Hovering shows the click text and zeroes PendingAction, but a queued release survives.
  C().Frame.Actions.QueuedAction = kChordPause;
  ChordLessonPassiveMotion(screen_, 850, WindowHeight - 62);
  EXPECT_EQ(HelpLine, "Click to pause and rehear the chords");
  EXPECT_EQ(C().Frame.Actions.QueuedAction, kChordPause);
}

// --- the mended faults ---------------------------------------------------------------------

TEST_F(ChordLessonTest, AStaleClickOnEntryDoesNotStallThePreparation) {
  Enter(kTriadQualityScreen);
  C().Frame.Actions.PendingAction = kChordQuit;
  C().Frame.Actions.QueuedAction = kChordQuit;
  Frame();
  EXPECT_EQ(C().Frame.Frame.value, 1);
  EXPECT_EQ(C().Frame.Actions.PendingAction, 0);
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer, 20));
}

TEST_F(ChordLessonTest, QuitDuringThePreparationLeavesWithNoOldPoints) {
  SeventhChordPoints = 60;
  Enter(kSeventhInversionScreen);
  Frames(2);
  Act(kChordQuit);
  Frame();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_EQ(SeventhChordPoints, 0);
  EXPECT_EQ(Sources[4] != 0, true);
}

TEST_F(ChordLessonTest, TheDingDongBuffersAreReleasedWhenTheScreenIsLeft) {
  ReachQuestion(kTriadInversionScreen);
  const ALuint buffer = C().Frame.ClipBuffers[1];
  ASSERT_TRUE(alIsBuffer(buffer));
  Act(kChordQuit);
  Frame();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_FALSE(alIsBuffer(buffer));
  EXPECT_EQ(C().Frame.ClipBuffersMade, 0);
}

TEST_F(ChordLessonTest, AnUnknownCodeIsDroppedAndTheScreenDrawsOn) {
  ReachQuestion(kSeventhInversionScreen);
  const int32_t f = C().Frame.Frame.value;
  C().Frame.Actions.PendingAction = 77;
  Frame();
  EXPECT_EQ(C().Frame.Actions.PendingAction, 0);
  Frame();
  EXPECT_EQ(C().Frame.Frame.value, f + 1);
}

TEST_F(ChordLessonTest, ThePreparationsFirstFrameSilencesTheSongSamplesOfEveryScreen) {
  for (int32_t s = 0; s < kChordScreenCount; ++s) {
    SCOPED_TRACE(kShotNames[s]);
    SoundingNoteSample = 12;  // left by a sung lesson
    SoundingChordSample = 3;
    Enter(s);
    Frame();
    EXPECT_EQ(SoundingNoteSample, 0);
    EXPECT_EQ(SoundingChordSample, 0);
  }
}

TEST_F(ChordLessonTest, TheLoadingPageOfEveryScreenShowsItsLegendsAndRule) {
  for (int32_t s = 0; s < kChordScreenCount; ++s) {
    SCOPED_TRACE(kShotNames[s]);
    Enter(s);
    Frames(5);  // frames 0 to 3 and 20
    const lessontest::LoadingPagePixels page = lessontest::ReadLoadingPage();
    EXPECT_GT(page.whiteTitle, 20) << "\"Sonoptra \" in the mascot's white";
    EXPECT_EQ(page.blackTitle, 0);
    EXPECT_GT(page.greenLegend, 20) << "\"Navigation:\" in the legend's green";
    EXPECT_EQ(page.blackLegend, 0);
    EXPECT_TRUE(page.boxTopAt74);
    EXPECT_FALSE(page.boxTopAt70);
    EXPECT_TRUE(page.bottomRule);
  }
}

TEST_F(ChordLessonTest, AListLeftOpenIsDrawnOverTheLoadingPage) {
  Enter(kTriadQualityScreen);
  Frame();
  const ButtonRecord& opener = C().InstrumentList;
  const int x = (opener.X1 + opener.X2) / 2;
  const int y = opener.Y1 - 22 + (opener.Y2 - opener.Y1) / 2;  // the first item's middle
  const uint32_t without = testsupport::ReadPixelRgb(x, y);
  OpenDropDownList(kChordInstrumentList, opener, 1);
  SetListItem(0, PushButton, opener.X1, opener.X2, opener.Y1, opener.Y2, IdleState, 1, "Flute");
  ASSERT_EQ(ListItems[0].Y1, opener.Y1 - 22);
  Frame();
  const uint32_t with = testsupport::ReadPixelRgb(x, y);
  CloseDropDownList();
  EXPECT_NE(with, without);
}

// --- pictures of every state ---------------------------------------------------------------

// Each state is looked for where it puts its mark (window pixels, y upwards):
// the loading page's white sheet and red bar, the answer buttons' green, the
// given answer's yellow and the right one's dark green, the points box red
// after a help and green after an answer, and the chord's name in its red box.
TEST_F(ChordLessonTest, PicturesOfEveryState) {
  constexpr uint32_t kPage = 0xe6e6e6, kButton = 0x99cc80, kRight = 0x008800, kGiven = 0xffff00, kRed = 0xcc0000;
  auto shot = [&](const std::string& name, std::initializer_list<lessontest::Mark> marks) {
    lessontest::ExpectMarks(name, marks);
    Save(name);
  };
  SetParts({{0, 0, 3, 15, 39, 27}});
  Enter(kTriadQualityScreen);
  Frames(5);
  shot("preparation", {{500, 424, 0xffffff}, {700, 109, 0xff004c}, {800, 417, 0xffffff}});
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  Frame();
  shot("asking", {{800, 417, kButton}, {800, 394, kButton}, {990, 589, kPage}, {700, 109, kPage}});
  Act(156);  // On Staff
  Act(153);  // Hear Buttons
  Frame();
  shot("asking_helps", {{990, 589, kRed}, {800, 417, kButton}, {720, 754, kPage}});
  Act(kChordAnswerBase + (ChordCorrectButton(screen_) + 1) % 4);
  for (int32_t f : {61, 120, 200}) {
    while (Step() != LessonStep::ExerciseFeedback || C().Frame.Frame.value < f) Frame();
    if (f < 200)
      shot("feedback_" + std::to_string(f), {{990, 589, 0x00cc00}, {800, 394, kGiven}, {800, 417, kButton}});
    else
      shot("feedback_200", {{800, 417, kRight}, {800, 394, kGiven}, {720, 754, kRed}, {990, 589, kPage}});
  }
  ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
  Frames(3);
  shot("rehear", {{800, 417, kRight}, {800, 394, kGiven}, {720, 754, kRed}});
  while (!(Step() == LessonStep::ExerciseFeedback && C().Frame.Frame.value > 250)) Frame();
  shot("closing", {{800, 417, kRight}, {800, 394, kGiven}, {720, 754, kPage}});
  for (int32_t s = 0; s < kChordScreenCount; ++s) {
    ReachQuestion(s);
    Act(kChordScreens[s].codes.hearButtons);
    Frame();
    const std::string name = kShotNames[s];
    shot(name + "_asking", {{990, 589, kRed}, {720, 754, kPage}});
    if (kChordScreens[s].ask == ChordAsk::QualityAndList) ChooseListItem(kChordAnswerList, 1);
    Act(kChordAnswerBase + (ChordCorrectButton(s) + 1) % kChordScreens[s].answerCount);
    while (!(Step() == LessonStep::ExerciseFeedback && C().Frame.Frame.value > 200)) Frame();
    shot(name + "_reveal", {{720, 754, kRed}, {990, 589, kPage}});
    ASSERT_TRUE(RunUntil(LessonStep::LetUserRehear));
    Frames(2);
    shot(name + "_rehear", {{720, 754, kRed}, {990, 589, kPage}});
  }
}

// The feedback's labels over the two chords read on the page: "Your
// Answer" in red when the answer was wrong and in green when it was right,
// "Correct Answer" in green, each at least 4.5:1 against the page grey.
TEST_F(ChordLessonTest, TheFeedbacksAnswerLabelsReadOnThePage) {
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "right" : "wrong");
    ReachQuestion(kTriadQualityScreen);
    const int32_t correct = ChordCorrectButton(screen_);
    Act(kChordAnswerBase + (right ? correct : (correct + 1) % 4));
    while (!(Step() == LessonStep::ExerciseFeedback && C().Frame.Frame.value > 200)) Frame();
    Save(right ? "feedback_labels_right" : "feedback_labels_wrong");
    const guitest::Picture p = guitest::Picture::Read();
    const TextColour your = right ? kTextGreen : kTextRed;
    EXPECT_GT(p.Near(243, 645, 300, 665, your.r, your.g, your.b), 20) << "\"Your\"";
    struct Label {
      const char* text;
      int x, y;
    } labels[] = {{"Your", 245, 650}, {"Answer", 245, 630}, {"Correct", 375, 650}, {"Answer", 375, 630}};
    for (const Label& l : labels)
      EXPECT_GE(p.TextContrast(l.x - 2, l.y - 5, l.x + 66, l.y + 14), 4.5) << l.text << " at x " << l.x;
  }
}

}  // namespace

namespace {
// Every list of the six chord screens takes the keys while open: Return
// chooses and never quits, though Pause has the focus.
TEST_F(ChordLessonTest, EveryOpenListTakesTheKeys) {
  for (int32_t s = 0; s < kChordScreenCount; ++s) {
    ReachQuestion(s);
    LastClickRelease = {};  // the last click, on the screen before, was no double click's first
    C().HearButtonsShown = 1;  // as the hear help shows them, with the hear-inversion list
    int32_t lists = 0;
    for (const ScreenButton& b : ChordLessonHitOrders(s).mouse) {
      if (b.record->Kind != DropDownButton) continue;
      ++lists;
      testsupport::ExpectListKeys({"screen " + std::to_string(s) + " " + b.record->Caption, b.record,
                                   testsupport::ClickOpener(*b.record, [&] { Frame(); }), [&] { Frame(); }});
    }
    EXPECT_GE(lists, 1) << "screen " << s;
    EXPECT_EQ(Step(), LessonStep::GetExerciseAnswer) << "screen " << s;
  }
}

// Tab moves the focus from Pause over the buttons and back round, raising no
// alert; Return on the focused correct answer gives it.
TEST_F(ChordLessonTest, TabMovesTheFocusAndReturnGivesTheFocusedAnswer) {
  ReachQuestion(0);
  RegisterAllScreens();
  ButtonRecord* const first = FocusedButton;
  ASSERT_NE(first, nullptr);
  ButtonRecord* const right = &C().AnswerButtons[ChordCorrectButton(screen_)];
  bool rightVisited = false;
  int32_t steps = 0;
  do {
    KeyboardCallback(9, 0, 0);
    Frame();
    EXPECT_FALSE(AlertShown()) << AlertLines[0];
    ASSERT_NE(FocusedButton, nullptr);
    rightVisited = rightVisited || FocusedButton == right;
  } while (FocusedButton != first && ++steps < 60);
  EXPECT_EQ(FocusedButton, first) << "Tab comes back round";
  ASSERT_TRUE(rightVisited);
  while (FocusedButton != right) KeyboardCallback(9, 0, 0);
  KeyboardCallback(13, 0, 0);
  Frame();
  Frame();
  EXPECT_EQ(Step(), LessonStep::ExerciseFeedback);
}

// Lesson 23 answered as a learner does it with the mouse: the inversion list
// opens on the press, its item is taken on the release, then the quality.
TEST_F(ChordLessonTest, ALearnerAnswersLessonTwentyThreeWithTheMouse) {
  ReachQuestion(kSeventhQualityInversionScreen);
  auto at = [&](const ButtonRecord& b, int state) {
    ChordLessonMouse(screen_, 0, state, (b.X1 + b.X2) / 2, WindowHeight - (b.Y1 + b.Y2) / 2);
  };
  at(C().InversionList, 0);
  Frame();
  ASSERT_EQ(ListOpen, 1);
  at(C().InversionList, 1);
  Frame();
  ASSERT_EQ(ListOpen, 1) << "the release on the opener keeps the list open";
  at(ListItems[C().CorrectInversion + 1], 0);
  at(ListItems[C().CorrectInversion + 1], 1);
  Frame();
  EXPECT_EQ(ListOpen, 0);
  EXPECT_EQ(C().GivenInversion, C().CorrectInversion);
  at(C().AnswerButtons[ChordCorrectButton(screen_)], 0);
  at(C().AnswerButtons[ChordCorrectButton(screen_)], 1);
  Frame();
  Frame();
  EXPECT_EQ(Step(), LessonStep::ExerciseFeedback);
}
}  // namespace
