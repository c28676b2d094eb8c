// The describe-the-sound screen in a real GLUT window: its preparation and
// entry resets, descriptions given through the real mouse callbacks and the
// drop-down lists (refused, wholly right, partly right), the feedback and
// rehear frames, the helps and their caps, the list protocol, and the run to
// the exercise result screen. Pictures of each state go to build/.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/text_colours.h"
#include "gui/lists.h"
#include "gui/picture.h"
#include "lesson_fixture.h"
#include "lessons/chords/describe_sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/made_up_pictures.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/take_cells.h"
#include "support/list_keys.h"
#include "support/helpers.h"

namespace {
DescribeSoundLessonCells& D = DescribeSound;
EarLessonCells& C = DescribeSound.Frame;

struct Description {
  int kind, note, octave, quality, inversion;
};

class DescribeSoundScreenTest : public lessontest::EarLessonTest {
 protected:
  void SetUp() override {
    EarLessonTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CurrentLesson = 29;
    SetParts({{0, 3, 3, 27, 39, 27}});  // four questions, random quality and inversion
    CreateDescribeSoundLessonButtons();
    C.Actions = ScreenCells{};
    C.Frame = LessonFrameCounter{};
    C.Progress = 0;
    ScreenState = ScreenDescribeSoundLesson;
    SeventhChordPoints = 0;
    DropKeyboardFocus();
  }

  void F() {
    layer_.frame = C.Frame.value;
    DescribeSoundLessonDisplay();
  }
  void Fs(int n) {
    for (int i = 0; i < n; ++i) F();
  }
  bool RunUntil(int progress, int max = 3000) {
    for (int i = 0; i < max; ++i) {
      if (ScreenState != ScreenDescribeSoundLesson) return false;
      if (C.Progress == progress) return true;
      F();
    }
    return false;
  }
  bool RunToFrame(int frame, int max = 400) {
    for (int i = 0; i < max; ++i) {
      if (C.Frame.value == frame && !C.Frame.hold) return true;
      F();
    }
    return false;
  }
  void ReachQuestion() {
    ASSERT_TRUE(RunUntil(3));
    F();
    ASSERT_EQ(C.QuestionReady, 1);
  }
  void Act(int code) {
    C.Actions.PendingAction = code;
    C.Actions.QueuedAction = code;
    F();
    ASSERT_EQ(C.Actions.PendingAction, 0) << "code " << code;
  }

  // The pointer as GLUT reports it (y downwards) at a record's centre.
  static int Cx(const ButtonRecord& b) { return (b.X1 + b.X2) / 2; }
  static int Cy(const ButtonRecord& b) { return 775 - (b.Y1 + b.Y2) / 2; }
  void Press(const ButtonRecord& b) { DescribeSoundLessonMouse(0, 0, Cx(b), Cy(b)); }
  void Release(const ButtonRecord& b) { DescribeSoundLessonMouse(0, 1, Cx(b), Cy(b)); }
  void Click(const ButtonRecord& b) {
    Press(b);
    Release(b);
    F();
  }
  // Opens a list with a press held over a tick, lets go on it, then clicks an item.
  void Choose(const ButtonRecord& opener, int item) {
    Press(opener);
    F();
    ASSERT_EQ(ListOpen, 1) << opener.Caption;
    Release(opener);
    ASSERT_LT(item, ListItemCount);
    const ButtonRecord it = ListItems[item];
    Press(it);
    Release(it);
    F();
    ASSERT_EQ(ListOpen, 0);
  }
  void Give(const Description& d) {
    Choose(D.SoundKindList, d.kind);
    Choose(D.NoteNameList, d.note);
    Choose(D.OctaveList, d.octave - 1);
    if (d.kind >= SoundInterval) Choose(D.QualityList, d.quality);
    if (d.kind >= SoundTriad) Choose(D.InversionList, d.inversion + 1);
  }
  // The question as the learner ought to describe it.
  static Description RightDescription() {
    const int p = D.RootVoice.Pitch;
    const int k = D.QuestionKind;
    return {k, (p - 3) % 12, (p - 3) / 12 + 1, k == SoundInterval ? D.QuestionInterval : D.QuestionQuality,
            k >= SoundTriad ? D.QuestionInversion : kNoInversion};
  }
  // Checks the description; true when it was accepted (the feedback begins).
  bool CheckGiven() {
    Click(D.CheckAnswerButton);
    F();
    return C.Progress == 4;
  }
  void DismissAlert() {
    DescribeSoundLessonMouse(0, 0, 20, 20);
    DescribeSoundLessonMouse(0, 1, 20, 20);
    F();
    ASSERT_FALSE(AlertShown());
  }
  // Saves the window after drawing one more frame of the current state.
  void Picture(const std::string& name) {
    F();
    Save(name);
  }
  void Save(const std::string& name) {
    EXPECT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/describe_sound_" + name + ".png"));
  }
  static bool Green(const ButtonRecord& b) {
    const uint32_t p = testsupport::ReadPixelRgb(b.X2 - 6, b.Y1 + 4);
    return ((p >> 8) & 0xff) > 100 && (p >> 16) < 80;
  }
  static bool Yellow(const ButtonRecord& b) {
    const uint32_t p = testsupport::ReadPixelRgb(b.X2 - 6, b.Y1 + 4);
    return (p >> 16) > 200 && ((p >> 8) & 0xff) > 200 && (p & 0xff) < 180;
  }
  // Runs a feedback from frame 60 to the rehear state; returns the points added.
  int FinishFeedback() {
    const int before = SeventhChordPoints;
    EXPECT_TRUE(RunUntil(5, 400));
    return SeventhChordPoints - before;
  }
};

TEST_F(DescribeSoundScreenTest, EntryDropsStaleActionsZeroesThePointsAndLeavingReleasesTheBuffers) {
  SeventhChordPoints = 340;  // an earlier run's points
  C.Actions.PendingAction = 55;
  C.Actions.QueuedAction = 55;
  std::vector<int> drawn;
  for (int i = 0; i < 8 && C.Progress == 0; ++i) {
    drawn.push_back(C.Frame.value);
    F();
    if (drawn.back() == 20) Save("preparation");
  }
  EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 20, 21, 22}));
  EXPECT_EQ(C.Progress, 1) << "the stale Quit must not be performed";
  EXPECT_EQ(SeventhChordPoints, 0);
  EXPECT_EQ(C.ExercisesToDo, 4);
  EXPECT_EQ(FocusedButton, &D.QuitButton);
  ASSERT_EQ(C.ClipBuffersMade, 1);
  const ALuint clip = C.ClipBuffers[1];
  EXPECT_TRUE(alIsBuffer(clip));

  ReachQuestion();
  Act(kDescribeSoundQuit);
  EXPECT_EQ(C.Progress, 12);
  F();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_EQ(C.Progress, 0);
  EXPECT_EQ(C.ClipBuffersMade, 0);
  EXPECT_FALSE(alIsBuffer(clip));
  EXPECT_EQ(FocusedButton, nullptr);

  // A second entry, quit in its first frames, hands 0 points on.
  SeventhChordPoints = 120;
  ScreenState = ScreenDescribeSoundLesson;
  F();
  Act(kDescribeSoundQuit);
  F();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_EQ(SeventhChordPoints, 0);
}

TEST_F(DescribeSoundScreenTest, ThePreparationSilencesTheSongSamplesAndItsPageShowsTheLegendsAndRule) {
  SoundingNoteSample = 12;  // left by a sung lesson
  SoundingChordSample = 3;
  F();
  EXPECT_EQ(SoundingNoteSample, 0);
  EXPECT_EQ(SoundingChordSample, 0);
  Fs(4);  // frames 1 to 3 and 20
  const lessontest::LoadingPagePixels page = lessontest::ReadLoadingPage();
  EXPECT_GT(page.whiteTitle, 20) << "\"Sonoptra \" in the mascot's white";
  EXPECT_EQ(page.blackTitle, 0);
  EXPECT_GT(page.greenLegend, 20) << "\"Navigation:\" in the legend's green";
  EXPECT_EQ(page.blackLegend, 0);
  EXPECT_TRUE(page.boxTopAt74);
  EXPECT_FALSE(page.boxTopAt70);
  EXPECT_TRUE(page.bottomRule);
  // The answering screen shares the legend.
  ReachQuestion();
  const lessontest::LoadingPagePixels asking = lessontest::ReadLoadingPage();
  EXPECT_GT(asking.greenLegend, 20);
  EXPECT_EQ(asking.blackLegend, 0);
  EXPECT_TRUE(asking.boxTopAt74);
  EXPECT_TRUE(asking.bottomRule);
}

TEST_F(DescribeSoundScreenTest, ALearnerDescribesFourSoundsToTheResultScreen) {
  ReachQuestion();
  Picture("answering");

  // Refused: no sound kind chosen. The alert shows, the question stays.
  EXPECT_FALSE(CheckGiven());
  EXPECT_EQ(AlertLines[0], "The number of Notes");
  EXPECT_EQ(C.Progress, 3);
  Picture("refused");
  DismissAlert();

  // Question 1: wholly right.
  const Description right1 = RightDescription();
  Give(right1);
  ASSERT_TRUE(CheckGiven()) << AlertLines[0] << " / " << AlertLines[1];
  ASSERT_TRUE(RunToFrame(61));
  EXPECT_EQ(D.CorrectItems, 5);
  for (ButtonRecord* l : {&D.SoundKindList, &D.NoteNameList, &D.OctaveList, &D.QualityList, &D.InversionList})
    EXPECT_EQ(l->Kind, YellowFilledButton);
  F();
  EXPECT_TRUE(Yellow(D.SoundKindList));
  Picture("feedback_given");
  ASSERT_TRUE(RunToFrame(115));
  F();
  EXPECT_EQ(static_cast<int>(layer_.VoicesIn(115).size()), right1.kind + 1) << "the learner's sound at 115";
  ASSERT_TRUE(RunToFrame(155));
  F();
  EXPECT_EQ(static_cast<int>(layer_.VoicesIn(155).size()), D.QuestionNoteCount) << "the right sound at 155";
  F();
  EXPECT_TRUE(Green(D.SoundKindList));
  EXPECT_TRUE(Green(D.QualityList));
  Picture("feedback_reveal");
  EXPECT_EQ(FinishFeedback(), 100);
  EXPECT_EQ(C.ExercisesToDo, 3);

  // The rehear: Your Answer pauses it; Continue lets it run on to the next question.
  F();
  Act(kDescribeSoundYourAnswer);
  EXPECT_EQ(D.PauseButton.On, 0);
  const int standing = C.Frame.value;
  Fs(5);
  EXPECT_EQ(C.Frame.value, standing);
  Picture("rehear_paused");
  Act(kDescribeSoundPause);
  ASSERT_TRUE(RunUntil(3, 200));
  F();

  // Question 2: partly right. The learner changes one item of the right
  // description; an alternative the check refuses is changed again.
  const Description right2 = RightDescription();
  std::vector<Description> tries;
  const int k = right2.kind;
  if (k == SoundSingleNote) {
    tries = {{k, (right2.note + 1) % 12, right2.octave, 0, 4}, {k, right2.note, right2.octave - 1, 0, 4}};
  } else if (k == SoundInterval) {
    tries = {{k, right2.note, right2.octave, right2.quality == 0 ? 1 : right2.quality - 1, 4}};
  } else {
    tries = {{k, right2.note, right2.octave, right2.quality, (right2.inversion + 1) % (k == SoundTriad ? 3 : 4)},
             {k, right2.note, right2.octave, right2.quality, (right2.inversion + 2) % (k == SoundTriad ? 3 : 4)},
             {k, right2.note, right2.octave, right2.quality == Major ? Minor : Major, right2.inversion}};
  }
  bool accepted = false;
  for (const Description& d : tries) {
    Give(d);
    if (CheckGiven()) {
      accepted = true;
      break;
    }
    DismissAlert();
  }
  ASSERT_TRUE(accepted);
  ASSERT_TRUE(RunToFrame(160));
  EXPECT_GE(D.CorrectItems, 1);
  EXPECT_LE(D.CorrectItems, 4);
  EXPECT_TRUE(Green(D.SoundKindList));
  EXPECT_TRUE(Green(D.NoteNameList) || Yellow(D.NoteNameList));
  Picture("feedback_partly_right");
  const int partial = D.CorrectItems * 20;
  EXPECT_EQ(FinishFeedback(), partial);

  // Questions 3 and 4: right, then the closing frames and the result screen.
  for (int q = 3; q <= 4; ++q) {
    ASSERT_TRUE(RunUntil(3, 200));
    F();
    Give(RightDescription());
    ASSERT_TRUE(CheckGiven()) << "question " << q << ": " << AlertLines[0];
    EXPECT_EQ(FinishFeedback(), 100);
  }
  ASSERT_TRUE(RunUntil(4, 200));
  ASSERT_TRUE(RunToFrame(250));
  F();
  Picture("closing");
  for (int i = 0; i < 60 && ScreenState == ScreenDescribeSoundLesson; ++i) F();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_EQ(C.ExercisesToDo, 0);
  EXPECT_EQ(SeventhChordPoints, 300 + partial);
  EXPECT_EQ(C.ClipBuffersMade, 0);
}

// The feedback draws the learner's description on the staff as engraved
// chords are set: a dominant seventh on B3 in third inversion (A3 B3 D#4 F#4)
// stands with B3 beside A3, a head's width right, not on top of it.
TEST_F(DescribeSoundScreenTest, TheFeedbackSetsASecondsUpperNoteBesideTheLowerOne) {
  drawtest::InstallMadeUpPictures();
  ReachQuestion();
  Give({SoundSeventhChord, 11, 2, Dominant, 3});
  ASSERT_TRUE(CheckGiven()) << AlertLines[0] << " / " << AlertLines[1];
  ASSERT_TRUE(RunToFrame(120));
  F();  // the learner's chord at x 252
  const guitest::Picture p = guitest::Picture::Read();
  int a3 = 0, b3 = 0;
  for (int n = 1; n <= 4; ++n) {
    if (LiveVoices[n].Pitch == 24) a3 = n;
    if (LiveVoices[n].Pitch == 26) b3 = n;
  }
  ASSERT_NE(a3, 0);
  ASSERT_NE(b3, 0);
  const auto headAt = [&](int x, int staffCode, int voice) {
    const unsigned char* q = p.At(x, staffCode + 280);
    const drawtest::Rgb c = drawtest::kHeadColour[voice - 1];
    return q[0] == c.r && q[1] == c.g && q[2] == c.b;
  };
  EXPECT_TRUE(headAt(252 + 14, 160, a3)) << "A3 in the column";
  EXPECT_TRUE(headAt(252 + 14 + kSecondHeadShift, 170, b3)) << "B3 beside it";
  EXPECT_FALSE(headAt(252 + 14, 171, b3)) << "nothing of B3 over A3";
  lessontest::LoadBuiltStaffPictures();
}

TEST_F(DescribeSoundScreenTest, HelpsLowerThePointsOnceToTheirCaps) {
  ReachQuestion();
  struct Step {
    int code;
    int points;
    int request;  // the chord player's state just after the action
  };
  // First uses lower to the cap and wait 20 ticks; a use at or under a cap,
  // and every second use, plays at once.
  const Step first[] = {{kDescribeSoundSpatial, 80, 13},     {kDescribeSoundOnStaff, 5, 13},
                        {kDescribeSoundSpatial, 5, 11},      {kDescribeSoundRootNote, 5, 6},
                        {kDescribeSoundArpeggiated, 5, 12},  {kDescribeSoundSimultanious, 5, 11}};
  for (const Step& s : first) {
    Act(s.code);
    EXPECT_EQ(PointsToEarn, s.points) << "code " << s.code;
    EXPECT_EQ(ChordPlaybackState, s.request) << "code " << s.code;
  }
  EXPECT_EQ(D.ShowOnStaff, 1);
  EXPECT_EQ(D.SpatialButton.Kind, ToggleButton);
  EXPECT_EQ(D.SpatialButton.On, 0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(LiveVoices[k].X, 332) << "Simultaneous centres the voices";

  // The next question starts afresh at 100.
  D.AnswerKind = SoundNoKind;
  C.QuestionReady = 0;
  F();
  EXPECT_EQ(PointsToEarn, 100);
  EXPECT_EQ(D.SpatialButton.Kind, PushButton);
  const Step second[] = {{kDescribeSoundRootNote, 25, 2}, {kDescribeSoundHearButtons, 25, 11},
                         {kDescribeSoundArpeggiated, 25, 12}, {kDescribeSoundRootNote, 25, 6}};
  for (const Step& s : second) {
    Act(s.code);
    EXPECT_EQ(PointsToEarn, s.points) << "code " << s.code;
    EXPECT_EQ(ChordPlaybackState, s.request) << "code " << s.code;
  }
  EXPECT_EQ(D.ShowHearButtons, 1);
  EXPECT_EQ(D.RootSounding, 1);
  EXPECT_EQ((std::vector<int>{D.HiddenVoices[0], D.HiddenVoices[1], D.HiddenVoices[2]}), (std::vector<int>{2, 3, 4}));
  // The root sounds from live voice 1, which holds the question's root.
  EXPECT_EQ(VoiceSaveAreas[0].Live[0].Pitch, D.RootVoice.Pitch);
}

// The answer's lists take the keys while open: Return chooses and never
// sends the answer or quits.
TEST_F(DescribeSoundScreenTest, AnOpenListTakesTheKeys) {
  ReachQuestion();
  for (ButtonRecord* opener : {&D.SoundKindList, &D.NoteNameList, &D.OctaveList})
    testsupport::ExpectListKeys({opener->Caption, opener, testsupport::ClickOpener(*opener, [&] { F(); }),
                                 [&] { F(); }});
  EXPECT_EQ(EarProgressStep(ProgressList::P1, C.Progress), LessonStep::GetExerciseAnswer);
}

TEST_F(DescribeSoundScreenTest, ListsKeepTheReleasedItemAndTheItemsOfEachKind) {
  ReachQuestion();
  // A release on an item, then pointer motion over another before the tick:
  // the released item is chosen.
  Press(D.SoundKindList);
  F();
  Release(D.SoundKindList);
  const ButtonRecord triad = ListItems[SoundTriad];
  const ButtonRecord seventh = ListItems[SoundSeventhChord];
  Press(triad);
  Release(triad);
  DescribeSoundLessonMotion(Cx(seventh), Cy(seventh));
  DescribeSoundLessonPassiveMotion(Cx(seventh), Cy(seventh));
  F();
  EXPECT_EQ(D.AnswerKind, SoundTriad);
  EXPECT_EQ(D.SoundKindList.Caption, "Triad");

  // A press and a release on a list before one tick open nothing.
  Press(D.QualityList);
  Release(D.QualityList);
  F();
  EXPECT_EQ(ListOpen, 0);

  // The quality list offers the interval names for an interval, else the chord qualities.
  struct Offer {
    int kind;
    int count;
    const char* last;
  };
  for (const Offer& o : {Offer{SoundInterval, 14, "unknown"}, Offer{SoundTriad, 11, "augmentedWithDouble"}}) {
    Choose(D.SoundKindList, o.kind);
    Press(D.QualityList);
    F();
    EXPECT_EQ(ListItemCount, o.count);
    EXPECT_EQ(ListItems[o.count - 1].Caption, o.last);
    EXPECT_EQ(PromptLine, o.kind == SoundInterval ? "Choose Interval Quality" : "Choose Chord Quality");
    Release(D.QualityList);
    Press(D.QualityList);  // a press on the opener closes the list
    F();
    EXPECT_EQ(ListOpen, 0);
  }

  // Items are kept per kind: switching back shows what was chosen for it.
  Choose(D.SoundKindList, SoundTriad);
  Choose(D.NoteNameList, 4);
  Choose(D.OctaveList, 2);
  Choose(D.QualityList, Minor);
  Choose(D.InversionList, 2);
  Choose(D.SoundKindList, SoundSingleNote);
  EXPECT_EQ(D.NoteNameList.Caption, "unknown");
  EXPECT_EQ(D.OctaveList.Caption, "unknown");
  Choose(D.SoundKindList, SoundTriad);
  EXPECT_EQ((std::vector<std::string>{D.NoteNameList.Caption, D.OctaveList.Caption, D.QualityList.Caption,
                                      D.InversionList.Caption}),
            (std::vector<std::string>{"E", "4", "minor", "FirstInversion"}));
  EXPECT_EQ((std::vector<int>{D.AnswerNote[2], D.AnswerOctave[2], D.AnswerQuality[2], D.AnswerInversion[2]}),
            (std::vector<int>{4, 3, Minor, 1}));

  // The hear buttons: octave "6" sounds only its C.
  Act(kDescribeSoundHearButtons);
  Choose(D.HearOctaveList, 4);
  EXPECT_EQ(D.HearOctave, 5);
  Act(kDescribeSoundHearNoteBase + 1);
  EXPECT_NE(ChordPlaybackState, 6) << "C#6 has no sample";
  Act(kDescribeSoundHearNoteBase + 0);
  EXPECT_EQ(ChordPlaybackState, 6);
  EXPECT_EQ(VoiceSaveAreas[0].Live[0].Pitch, 51);
  Choose(D.HearOctaveList, 2);
  F();
  Picture("answering_hear_buttons");
  Press(D.OctaveList);
  F();
  Picture("answering_list_open");
  Release(D.OctaveList);

  // A press beside the open list closes it and takes the focus from Quit, so Return shows the hint.
  DescribeSoundLessonMouse(0, 0, 20, 20);
  F();
  EXPECT_EQ(ListOpen, 0);
  EXPECT_EQ(FocusedButton, nullptr);
  DescribeSoundLessonKeyboard(13, 0, 0);
  EXPECT_EQ(AlertLines[0], "Click \"Quit\" to return");
}

// The answers panel spans x 695..1067, y 130..540. Its lists open beside it,
// between the staff and the panel and within the panel's height, whatever
// their length; their longest entries fit their rows, and the verdict's
// colours keep the texts readable.
TEST_F(DescribeSoundScreenTest, ListsFitTheirPanelAndTheirVerdictsStayReadable) {
  ReachQuestion();
  guitest::Picture closed = guitest::Picture::Read();
  const auto legend = [](const guitest::Picture& p) {
    return p.Near(615, 76, 725, 96, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b);
  };
  const int legendPixels = legend(closed);
  ASSERT_GT(legendPixels, 20) << "\"Navigation:\"";
  for (int kind : {SoundInterval, SoundTriad}) {
    SCOPED_TRACE(kind == SoundInterval ? "interval names" : "chord qualities");
    Choose(D.SoundKindList, kind);
    Press(D.QualityList);
    F();
    ASSERT_EQ(ListOpen, 1);
    for (int i = 0; i < ListItemCount; ++i) {
      const ButtonRecord& it = ListItems[i];
      EXPECT_GE(it.Y1, 132) << it.Caption;
      EXPECT_LE(it.Y2, 538) << it.Caption;
      EXPECT_GE(it.X1, 505) << it.Caption;
      EXPECT_LE(it.X2, 690) << it.Caption;
      EXPECT_LE(it.X1 + 4 + 9 * static_cast<int>(it.Caption.size()), it.X2 - 2) << it.Caption;
    }
    F();  // the frame that opened the list drew the screen before it
    const guitest::Picture open = guitest::Picture::Read();
    if (kind == SoundTriad) Save("answering_quality_list_open");
    EXPECT_GT(open.Near(505, 300, 690, 340, 0.6f, 0.8f, 0.5f), 1000) << "the open list's items";
    EXPECT_EQ(legend(open), legendPixels) << "the list covers \"Navigation:\"";
    EXPECT_EQ(open.Near(690, 96, 900, 128, 0.6f, 0.3f, 0.5f), 0) << "the list's box below the panel";
    EXPECT_EQ(open.Near(690, 96, 900, 128, 0.6f, 0.8f, 0.5f), 0) << "an item below the panel";
    for (int i = 0; i < ListItemCount; ++i)
      EXPECT_TRUE(ListItems[i].X2 < D.QualityList.X1 || ListItems[i].Y2 <= D.QualityList.Y1 ||
                  ListItems[i].Y1 >= D.QualityList.Y2)
          << ListItems[i].Caption << " lies on the opener";
    // The release that ends the opening click chooses nothing.
    const std::string caption = D.QualityList.Caption;
    Release(D.QualityList);
    F();
    EXPECT_EQ(ListOpen, 1);
    EXPECT_EQ(D.QualityList.Caption, caption);
    Press(D.QualityList);
    F();
    ASSERT_EQ(ListOpen, 0);
  }
  // The longest entry chosen still fits its opener, left of the drop-down arrow.
  Choose(D.QualityList, 10);
  EXPECT_EQ(D.QualityList.Caption, "augmentedWithDouble");
  EXPECT_LE(D.QualityList.X1 + 4 + 9 * static_cast<int>(D.QualityList.Caption.size()), D.QualityList.X2 - 12);

  // A wholly right description: every list turns green, its text readable on it.
  Give(RightDescription());
  ASSERT_TRUE(CheckGiven()) << AlertLines[0];
  ASSERT_TRUE(RunToFrame(61));
  F();
  const guitest::Picture given = guitest::Picture::Read();
  for (ButtonRecord* l : {&D.SoundKindList, &D.NoteNameList, &D.OctaveList, &D.QualityList, &D.InversionList}) {
    ASSERT_TRUE(Yellow(*l)) << l->Caption;
    EXPECT_GE(given.TextContrast(l->X1 + 2, l->Y1 + 2, l->X2 - 2, l->Y2 - 2), 4.5) << l->Caption << " on yellow";
  }
  ASSERT_TRUE(RunToFrame(160));
  F();
  const guitest::Picture reveal = guitest::Picture::Read();
  Save("feedback_right_lists");
  for (ButtonRecord* l : {&D.SoundKindList, &D.NoteNameList, &D.OctaveList, &D.QualityList, &D.InversionList}) {
    ASSERT_TRUE(Green(*l)) << l->Caption;
    EXPECT_GE(reveal.TextContrast(l->X1 + 2, l->Y1 + 2, l->X2 - 2, l->Y2 - 2), 4.5) << l->Caption << " on green";
  }
}

// With each answer list open every question of the panel is drawn whole (the
// list stands beside its opener, not over the question below it), and an item
// chosen in the moved list with the mouse is taken.
TEST_F(DescribeSoundScreenTest, EveryQuestionStaysReadableWhileAnAnswerListIsOpen) {
  ReachQuestion();
  static constexpr std::pair<const char*, int> kQuestions[] = {
      {"Describe the sound", 518},        {"How many notes do you hear?", 498}, {"Name of the root note?", 448},
      {"Octave number of root note?", 402}, {"What is the quality?", 356},       {"What is the inversion", 310},
      {"When ready click:", 241}};
  const auto questionPixels = [](const guitest::Picture& p, const char* text, int y) {
    const int x2 = 712 + 9 * static_cast<int>(std::string(text).size());
    return p.Count(706, y - 4, x2, y + 13, [](int r, int g, int b) { return b > 120 && r < 90 && g < 90; });
  };
  F();
  const guitest::Picture closed = guitest::Picture::Read();
  std::vector<int> shown;
  for (const auto& [text, y] : kQuestions) {
    shown.push_back(questionPixels(closed, text, y));
    EXPECT_GT(shown.back(), 40) << text;
  }
  struct Case {
    ButtonRecord* opener;
    int item;
    const char* caption;
    const char* picture;
  };
  const Case cases[] = {{&D.SoundKindList, SoundTriad, "Triad", "sound_kind_list_open"},
                        {&D.NoteNameList, 4, "E", "note_name_list_open"},
                        {&D.OctaveList, 2, "4", "octave_list_open"},
                        {&D.QualityList, Minor, "minor", "quality_list_open"},
                        {&D.InversionList, 2, "FirstInversion", "inversion_list_open"},
                        {&D.SoundKindList, SoundInterval, "Interval", "sound_kind_list_open_again"},
                        {&D.QualityList, 4, "Major3", "interval_list_open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    Press(*c.opener);
    F();
    ASSERT_EQ(ListOpen, 1);
    Release(*c.opener);
    F();  // the frame that opened the list drew the screen before it
    const guitest::Picture open = guitest::Picture::Read();
    Save(c.picture);
    EXPECT_GT(open.Near(505, 220, 690, 530, 0.6f, 0.3f, 0.5f), 100) << "the list's box in the free column";
    for (std::size_t q = 0; q < std::size(kQuestions); ++q)
      EXPECT_EQ(questionPixels(open, kQuestions[q].first, kQuestions[q].second), shown[q]) << kQuestions[q].first;
    ASSERT_LT(c.item, ListItemCount);
    const ButtonRecord item = ListItems[c.item];
    EXPECT_EQ(item.Caption, c.caption);
    EXPECT_TRUE(item.X1 >= 505 && item.X2 <= 690) << "the item stands in the column";
    Press(item);
    Release(item);
    F();
    EXPECT_EQ(ListOpen, 0);
    EXPECT_EQ(c.opener->Caption, c.caption);
  }
  EXPECT_EQ(D.AnswerKind, SoundInterval);
  EXPECT_EQ((std::vector<int>{D.AnswerNote[2], D.AnswerOctave[2], D.AnswerQuality[2], D.AnswerInversion[2]}),
            (std::vector<int>{4, 3, Minor, 1}));
  EXPECT_EQ(D.AnswerQuality[SoundInterval], 4);
}

TEST_F(DescribeSoundScreenTest, CodesNoButtonPostsAreDroppedAndTheScreenDrawsOn) {
  ReachQuestion();
  for (int code : {77, 5, 3, 150, 199}) {
    const int frame = C.Frame.value;
    C.Actions.PendingAction = code;
    F();
    EXPECT_EQ(C.Actions.PendingAction, 0) << "code " << code;
    F();
    EXPECT_GT(C.Frame.value, frame) << "code " << code;
  }
}

TEST_F(DescribeSoundScreenTest, AQuestionOfRandomNotesSoundsAsFirstPlayedWheneverItIsRebuilt) {
  SetParts({{0, 3, 4, 27, 39, 27}});  // random notes
  ReachQuestion();
  for (int tries = 0; tries < 40 && D.QuestionNoteCount < 3; ++tries) StartDescribeSoundQuestion();
  ASSERT_GE(D.QuestionNoteCount, 3);
  ASSERT_EQ(D.QuestionQuality, 0);
  std::vector<int> first;
  for (int k = 1; k <= D.QuestionNoteCount; ++k) first.push_back(LiveVoices[k].Pitch);
  // The answering screen with the notes on the staff rebuilds the sound every frame.
  Act(kDescribeSoundOnStaff);
  Fs(6);
  Act(kDescribeSoundCorrectAnswer);
  std::vector<int> rebuilt;
  for (int k = 1; k <= D.QuestionNoteCount; ++k) rebuilt.push_back(VoiceSaveAreas[0].Live[k - 1].Pitch);
  EXPECT_EQ(rebuilt, first);
}

}  // namespace

namespace {
TEST_F(DescribeSoundScreenTest, PointerInputFollowsTheProgressAndShowsEachRecordsHelp) {
  ReachQuestion();
  struct Hint {
    const ButtonRecord* record;
    const char* click;
    const char* held;  // lists have none: the help line is cleared
  };
  const Hint hints[] = {
      {&D.QuitButton, "Click to return to the lessons choice menu", "Release Button to return to the lessons choice menu"},
      {&D.OnStaffButton, "Click to see the notes on the staff", "Release Button to see the notes on the staff"},
      {&D.SpatialButton, "Click to hear the notes spatially distributed",
       "Release Button to hear the notes spatially distributed"},
      {&D.CheckAnswerButton, "Click to check your answer", "Release Button to check your answer"},
      {&D.QualityList, "Click for Quality menu", ""},
      {&D.InstrumentList, "Click for instrument menu", ""},
      {&D.HearNoteButtons[1], "", ""},  // not shown yet
  };
  for (const Hint& h : hints) {
    DescribeSoundLessonPassiveMotion(Cx(*h.record), Cy(*h.record));
    EXPECT_EQ(HelpLine, h.click);
    DescribeSoundLessonMotion(Cx(*h.record), Cy(*h.record));
    EXPECT_EQ(HelpLine, h.held);
  }
  Act(kDescribeSoundHearButtons);
  DescribeSoundLessonPassiveMotion(Cx(D.HearNoteButtons[1]), Cy(D.HearNoteButtons[1]));
  EXPECT_EQ(HelpLine, "Click to hear the note C#");
  DescribeSoundLessonMotion(Cx(D.HearNoteButtons[1]), Cy(D.HearNoteButtons[1]));
  EXPECT_EQ(HelpLine, "Release Button to hear the note C#");

  // Which records take a click, by progress: waitInitialisation and
  // statistics none, preparation, feedback and finish only Quit.
  struct Gate {
    int progress;
    const ButtonRecord* record;
    int posted;
  };
  const Gate gates[] = {{1, &D.QuitButton, 0},        {12, &D.QuitButton, 0}, {4, &D.CheckAnswerButton, 0},
                        {4, &D.QuitButton, 55},       {0, &D.QuitButton, 55}, {15, &D.QuitButton, 55},
                        {3, &D.CheckAnswerButton, 147}};
  const int progress = C.Progress;
  for (const Gate& g : gates) {
    C.Progress = g.progress;
    C.Actions = ScreenCells{};
    Press(*g.record);
    Release(*g.record);
    EXPECT_EQ(C.Actions.QueuedAction, g.posted) << "progress " << g.progress;
  }
  C.Progress = progress;
  C.Actions = ScreenCells{};

  // Without an answer the answering frames run to 1121 and go on from 1.
  C.Frame.value = 1121;
  F();
  EXPECT_EQ(C.Frame.value, 1);
  EXPECT_EQ(C.Progress, 3);
}
}  // namespace
