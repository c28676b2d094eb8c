// The ear-training lesson frame, driven through the name-the-interval screen
// in a real window: preparation frames and entry resets, waitInitialisation,
// the feedback timeline (what plays, when the answer is counted and scored),
// the help caps, dropped choices, the rehear pause, Quit at several moments,
// keyboard and mouse, and the clip buffers given back on leaving.
#include <AL/al.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "lesson_fixture.h"
#include "singing/take_cells.h"
#include "lessons/ear/name_interval_lesson.h"
#include "music/chord_player.h"
#include "music/note_panel.h"
#include "music/playback.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "users/users_file.h"
#include "support/list_keys.h"

namespace {
using lessontest::EarLessonTest;

// A reference into the lesson's own cells, so a test that assigns through it (C().Progress = 0)
// changes the state the next frame runs on.
EarLessonCells& C() { return NameInterval.Frame; }
// The stored progress number has a meaning only together with its list: 5 is letUserRehear in P1
// but BarCountOff in P2. The name-the-interval lesson is read through P1.
LessonStep Step() { return EarProgressStep(ProgressList::P1, C().Progress); }
// The row belongs to the interval that was asked, not to the one answered. The user is looked up
// anew at each call, so the reference follows CurrentUserIndex.
const IntervalStats& Row(int32_t semitones) { return Users[CurrentUserIndex].IntervalStats[semitones]; }

TEST(EarProgressLists, NamesAndValuesOfTheThreeLists) {
  EXPECT_EQ(EarProgressNameOf(ProgressList::P1, 5), "letUserRehear");
  EXPECT_EQ(EarProgressNameOf(ProgressList::P2, 5), "BarCountOff");
  EXPECT_EQ(EarProgressNameOf(ProgressList::P3, 3), "prepareExercise");
  EXPECT_EQ(EarProgressNameOf(ProgressList::P1, 12), "statistics");
  EXPECT_EQ(EarProgressNameOf(ProgressList::P2, 11), "statistics");
  EXPECT_EQ(EarProgressNameOf(ProgressList::P1, 15), "finish");
  EXPECT_EQ(EarProgressNameOf(ProgressList::P2, 14), "finish");
  // In P1 the numbers 13 and 14 lie in the gap between statistics (12) and finish (15), while 16
  // and -1 lie outside the list. Both kinds must come out as Unnamed instead of a neighbouring
  // step.
  for (int32_t unnamed : {13, 14, 16, -1}) EXPECT_EQ(EarProgressStep(ProgressList::P1, unnamed), LessonStep::Unnamed);
  EXPECT_EQ(EarProgressNameOf(ProgressList::P1, 13), "13unknown lessonprogress");
  EXPECT_EQ(EarProgressNameOf(ProgressList::P2, 12), "12unknown lessonprogress");
  // P2 has no rehear step, and -1 stands for that. Fed back into P1, -1 gives Unnamed, so it
  // cannot be mistaken for a step.
  EXPECT_EQ(EarProgressValue(ProgressList::P2, LessonStep::LetUserRehear), -1);
  EXPECT_EQ(EarProgressValue(ProgressList::P3, LessonStep::ExerciseFeedback), 5);
}

TEST(EarExerciseCount, SumsPartsUpToTheFirstLastPartAndAtMost101) {
  // Each part holds two exercises (2k and 2k + 1), so the sum over parts 0..k is 2 * (k + 1).
  // Parts 101 to 120 are filled as well, so a count that ran past the limit would show as more
  // than 202.
  for (int32_t k = 0; k <= 120; ++k) {
    ExerciseParts[k] = ExercisePart{};
    ExerciseParts[k].FirstNote = 2 * k;
    ExerciseParts[k].LastNote = 2 * k + 1;
    ExerciseParts[k].Kind = 5;
  }
  // Kind 9 marks the last part, and that part is itself counted: parts 0 to 3 with two exercises
  // each give 8.
  ExerciseParts[3].Kind = 9;
  EXPECT_EQ(CountEarExercises(), 8);
  ExerciseParts[3].Kind = 5;
  EXPECT_EQ(CountEarExercises(), 202) << "no part of Kind 9 among the first 101: parts 0..100";
}

TEST(EarHelpCaps, AnyOrderOfHelpsEndsAtTheLowestCapAndSecondUsesLowerNothing) {
  struct Case {
    std::vector<int32_t> caps;
    int32_t expected;
  };
  // Each case lists the caps in the order the helps are used, then the points left from 20. {5,
  // 12} stays at 5 because a higher cap gives nothing back, and {24} leaves 20 because the cap
  // lies above the points.
  const Case cases[] = {{{16}, 16}, {{16, 4}, 4}, {{4, 16}, 4}, {{2, 16}, 2}, {{12, 8, 6, 5}, 5},
                        {{5, 12}, 5}, {{1, 2, 4}, 1}, {{6, 6}, 6}, {{24}, 20}};
  for (const Case& c : cases) {
    PointsToEarn = 20;
    std::vector<ButtonRecord> helps(c.caps.size());
    for (size_t i = 0; i < c.caps.size(); ++i) {
      // A freshened help counts as unused, which is what makes the next EarApplyHelpCap report a
      // first use.
      EarFreshenHelp(helps[i]);
      bool first = false;
      // Cleared before each help, so a phase of 1 afterwards can come only from this call.
      PointsHighlightPhase = 0;
      const int32_t before = PointsToEarn;
      const bool lowered = EarApplyHelpCap(helps[i], c.caps[i], first);
      EXPECT_TRUE(first);
      // The comparison is strict. In {6, 6} the second help finds 6 points and a cap of 6, so it
      // lowers nothing and the panel does not flash, though it is still that help's first use.
      EXPECT_EQ(lowered, before > c.caps[i]);
      EXPECT_EQ(PointsHighlightPhase, lowered ? 1 : 0) << "the panel flashes only when the points drop";
      // A used help is remembered in its button: it turns from a push button into a toggle that is
      // off.
      EXPECT_EQ(helps[i].Kind, ToggleButton);
      EXPECT_EQ(helps[i].On, 0);
    }
    EXPECT_EQ(PointsToEarn, c.expected);
    // A second use of each help changes nothing.
    PointsToEarn = 20;
    for (size_t i = 0; i < c.caps.size(); ++i) {
      // Set to the opposite of the expected result, so the call has to write false itself.
      bool first = true;
      EXPECT_FALSE(EarApplyHelpCap(helps[i], c.caps[i], first));
      EXPECT_FALSE(first);
    }
    EXPECT_EQ(PointsToEarn, 20);
  }
}

TEST(EarChoices, DroppingKeepsTheCorrectAnswerAndStopsWhenNothingIsLeft) {
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    SeedRandom(seed);
    uint8_t offered[13];
    std::fill(std::begin(offered), std::end(offered), 1);
    // The seed modulo 13 takes the correct answer through all thirteen places, including both ends
    // of the array.
    const int32_t correct = static_cast<int32_t>(seed % 13);
    while (CountEarChoices(offered, 13) > 6) DropEarWrongChoice(offered, 13, correct);
    EXPECT_EQ(CountEarChoices(offered, 13), 6);
    while (CountEarChoices(offered, 13) > 3) DropEarWrongChoice(offered, 13, correct);
    EXPECT_EQ(CountEarChoices(offered, 13), 3);
    EXPECT_EQ(offered[correct], 1);
    // Three choices are left here, two of them wrong. The first two calls drop those, and the
    // third finds only the correct answer and must return without dropping it or searching
    // forever.
    DropEarWrongChoice(offered, 13, correct);
    DropEarWrongChoice(offered, 13, correct);
    DropEarWrongChoice(offered, 13, correct);  // nothing left to drop: returns
    EXPECT_EQ(CountEarChoices(offered, 13), 1);
    EXPECT_EQ(offered[correct], 1);
  }
}

TEST_F(EarLessonTest, PreparationRunsItsFramesAndResetsTheRunFirst) {
  // Leftovers of an earlier run: the first frame has to replace both values, which could not be
  // seen if they already held the expected ones.
  NameIntervalPoints = 77;
  CurrentExerciseType = ExerciseSong;
  std::vector<int32_t> frames;
  // The bound of 50 ends the loop if the preparation never finishes, and the list compared below
  // then shows where it hung.
  while (Step() == LessonStep::Preparation && frames.size() < 50) {
    // Noted before the frame runs, so the list holds the numbers the frames were run with, not
    // those they left behind.
    frames.push_back(C().Frame.value);
    Frame();
    if (frames.size() == 1) {
      EXPECT_EQ(NameIntervalPoints, 0) << "reset in the first frame, before anything can be quit";
      EXPECT_EQ(CurrentExerciseType, ExerciseNameInterval);
      EXPECT_EQ(ProgressName, "preparation");
      EXPECT_EQ(AlertLines[1], "Please wait - loading animation images");
    }
  }
  // The counter is not continuous: the work is done at 0 to 3, then it jumps to 20 and, after 21,
  // to 40. Code that waits for a preparation frame must name one of these values.
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 20, 21, 40}));
  EXPECT_EQ(Step(), LessonStep::WaitInitialisation);
  EXPECT_EQ(C().ExercisesToDo, 4);
  EXPECT_EQ(C().ExercisesLeftInPart, 2);
  EXPECT_EQ(CurrentPartLast, 1);
  EXPECT_EQ(FocusedButton, &NameInterval.Quit);
  EXPECT_EQ(C().ClipPath, DataFolder + "Sounds/PurrloDingDong.ogg");
  EXPECT_TRUE(alIsBuffer(C().ClipBuffers[1]));
}

TEST_F(EarLessonTest, StaleActionsOnEntryDoNotStallThePreparation) {
  // 55 is the Quit action, and 140 is the answer of twelve semitones, since answer codes are 152
  // minus the semitones. If either survived the entry, the lesson would leave or the question
  // would start already answered.
  C().Actions.PendingAction = 55;
  C().Actions.QueuedAction = 140;
  EXPECT_TRUE(RunUntilStep(LessonStep::GetExerciseAnswer, 20));
  EXPECT_EQ(ScreenState, ScreenNameIntervalLesson);
  EXPECT_EQ(C().GivenAnswer, -1);
}

TEST_F(EarLessonTest, WaitInitialisationWaitsForSlackInTheTimer) {
  ASSERT_TRUE(RunUntilStep(LessonStep::WaitInitialisation));
  // One below the limit: at 19 the step holds however many frames pass, and at 20 a single frame
  // moves on.
  NextTickDelay = 19;
  Frames(10);
  EXPECT_EQ(Step(), LessonStep::WaitInitialisation);
  NextTickDelay = 20;
  // A value other than 0, so that the reset of the song time on leaving this step can be seen.
  SongTimeMs = 99;
  Frame();
  EXPECT_EQ(Step(), LessonStep::GetExerciseAnswer);
  EXPECT_EQ(SongTimeMs, 0);
  EXPECT_EQ(C().LessonPhase, 2);
}

TEST_F(EarLessonTest, QuitBeforeThePreparationEndsHandsOnNoOldPoints) {
  // These moments lie on both sides of the jump from 3 to 20, so quitting is tried early and late
  // in the preparation.
  for (int32_t quitAt : {1, 3, 20, 21}) {
    // The step and its frame counter are put back together. Rewinding one alone would start the
    // next case in the middle of the preparation.
    C().Progress = 0;
    C().Frame = LessonFrameCounter{};
    NameIntervalPoints = 60;
    CurrentExerciseType = ExerciseSong;
    ScreenState = ScreenNameIntervalLesson;
    while (C().Frame.value < quitAt) Frame();
    Act(55);
    EXPECT_EQ(Step(), LessonStep::Statistics) << "quit at preparation frame " << quitAt;
    // Quit itself only moves to the statistics step. The frame that runs that step changes the
    // screen and puts the progress and the frame counter back to the start.
    Frame();
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
    EXPECT_EQ(NameIntervalPoints, 0);
    EXPECT_EQ(CurrentExerciseType, ExerciseNameInterval);
    EXPECT_EQ(Step(), LessonStep::Preparation) << "the next entry starts afresh";
    EXPECT_EQ(C().Frame.value, 0);
  }
}

TEST_F(EarLessonTest, LeavingGivesTheClipBuffersBack) {
  EnterAndReachQuestion();
  // The buffer names are copied while the lesson still runs, so the check after leaving does not
  // depend on what the lesson's cells hold by then.
  const ALuint made[3] = {C().ClipBuffers[0], C().ClipBuffers[1], C().ClipBuffers[2]};
  for (ALuint b : made) EXPECT_TRUE(alIsBuffer(b));
  Act(55);
  Frame();
  ASSERT_EQ(ScreenState, ScreenExerciseResult);
  for (ALuint b : made) EXPECT_FALSE(alIsBuffer(b));
  // A second run makes its own and gives them back again.
  ScreenState = ScreenNameIntervalLesson;
  EnterAndReachQuestion();
  EXPECT_TRUE(alIsBuffer(C().ClipBuffers[1]));
}

// The question's chord and the feedback's chords start before their frame
// is finished: a frame's calls are drawn when it is shown, and a chord must
// not wait for that drawing. Each frame runs as the program's display runs
// it, recorded, from the lesson's entry through the feedback.
TEST_F(EarLessonTest, ItsChordsStartBeforeTheirFrameIsFinished) {
  // The fixture's layer is exchanged for one that watches the order of chord starts and frame end,
  // so the lesson's frames have to go through RecordedFrame here.
  lessontest::FrameOrderLayer order;
  order.Replace(layer_);
  // The limit of 2000 frames keeps a lesson that never reaches its question from hanging the test.
  for (int32_t i = 0; i < 2000 && Step() != LessonStep::GetExerciseAnswer; ++i) order.RecordedFrame(NameIntervalLessonDisplay);
  for (int32_t i = 0; i < 60; ++i) order.RecordedFrame(NameIntervalLessonDisplay);
  EXPECT_FALSE(order.starts.empty()) << "the question sounded nothing";
  const std::size_t asked = order.starts.size();
  C().Actions.PendingAction = C().Actions.QueuedAction = 148;  // "Major3"
  // The first two frames run unconditionally, because the step is still GetExerciseAnswer until a
  // frame has taken the answer. Testing for ExerciseFeedback at once would end the loop before the
  // feedback began.
  for (int32_t i = 0; i < 2 || (i < 2000 && Step() == LessonStep::ExerciseFeedback); ++i)
    order.RecordedFrame(NameIntervalLessonDisplay);
  EXPECT_GT(order.starts.size(), asked) << "the feedback sounded nothing";
}

TEST_F(EarLessonTest, FeedbackTimelinePlaysCountsAndScoresOnItsFrames) {
  EnterAndReachQuestion();
  ASSERT_EQ(NameInterval.CorrectAnswer, 4);  // part 0: 27 to 31
  // Answer codes count downwards from 152: 152 - 4 = 148 for four semitones.
  Act(148);                                  // "Major3"
  Frame();                                   // the answering frame sees the answer
  ASSERT_EQ(Step(), LessonStep::ExerciseFeedback);
  ASSERT_EQ(C().Frame.value, 240);
  std::vector<int32_t> seen;
  int32_t countedAt = -1, scoredAt = -1;
  // Drops the starts made while the question was asked, so those found below belong to the
  // feedback.
  layer_.starts.clear();
  while (Step() == LessonStep::ExerciseFeedback) {
    // The counter is read before the frame runs and the totals are compared after it, so countedAt
    // and scoredAt name the frame that did the work.
    const int32_t f = C().Frame.value;
    seen.push_back(f);
    const int32_t asked = Row(4).Asked;
    const int32_t points = NameIntervalPoints;
    Frame();
    if (Row(4).Asked != asked) countedAt = f;
    if (NameIntervalPoints != points) scoredAt = f;
  }
  EXPECT_EQ(seen.front(), 240);
  EXPECT_EQ(seen[1], 241);
  EXPECT_EQ(seen[2], 242);
  EXPECT_EQ(seen[3], 300) << "frame 242 jumps to 300";
  EXPECT_EQ(seen.back(), 434);
  // Frames 240, 241 and 242 make three, and 300 to 434 make 135 more.
  EXPECT_EQ(seen.size(), 3u + 135u);
  // Counting and scoring are 134 frames apart: the statistics change at 300, the points at 434.
  // Quitting between them leaves a question that is counted but earned nothing.
  EXPECT_EQ(countedAt, 300);
  EXPECT_EQ(scoredAt, 434);
  EXPECT_EQ(NameIntervalPoints, 20);
  EXPECT_EQ(Row(4).Right, 1);
  EXPECT_EQ(C().ExercisesToDo, 3);
  EXPECT_EQ(Step(), LessonStep::LetUserRehear);
  EXPECT_EQ(layer_.VoicesIn(312), (std::vector<int32_t>{1, 2})) << "the given interval";
  EXPECT_EQ(layer_.VoicesIn(355), (std::vector<int32_t>{1, 2})) << "the correct interval";
  for (int32_t f = 241; f < 434; ++f) {
    if (f == 312 || f == 355) continue;
    EXPECT_TRUE(layer_.StartedIn(f).empty()) << "nothing starts at frame " << f;
  }
  EXPECT_EQ(NameInterval.Answers[4].Kind, GreenFilledButton);
}

TEST_F(EarLessonTest, WrongAnswerIsCountedAsAnsweredAsAndEarnsNothing) {
  EnterAndReachQuestion();
  Act(149);  // "Minor3" for a major third
  ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear));
  EXPECT_EQ(NameIntervalPoints, 0);
  EXPECT_EQ(Row(4).Asked, 1);
  EXPECT_EQ(Row(4).Right, 0);
  // The row is the asked interval (4) and the column the given one (3), so the mistake is stored
  // as a major third heard as a minor third.
  EXPECT_EQ(Row(4).AnsweredAs[3], 1);
  EXPECT_EQ(NameInterval.Answers[3].Kind, YellowFilledButton);
  EXPECT_EQ(NameInterval.Answers[4].Kind, GreenFilledButton);
  // The users file on disk holds the count as well.
  UserRecord saved = Users[CurrentUserIndex];
  ReadUsersFile();
  EXPECT_EQ(Users[CurrentUserIndex].IntervalStats[4].AnsweredAs[3], saved.IntervalStats[4].AnsweredAs[3]);
}

TEST_F(EarLessonTest, HelpsLowerThePointsOfTheQuestionOnlyAndTheNextQuestionFreshensThem) {
  EnterAndReachQuestion();
  Act(kNameIntervalSpatial);
  EXPECT_EQ(PointsToEarn, 16);
  Act(kNameIntervalQuarterChoices);
  // The lowest cap wins: 20 falls to 16 with Spatial, then to 2 with the quarter of the choices,
  // which leaves 3 of the 13 answers.
  EXPECT_EQ(PointsToEarn, 2);
  EXPECT_EQ(CountNameIntervalLessonChoices(), 3);
  EXPECT_EQ(NameInterval.Offered[NameInterval.CorrectAnswer], 1);
  Act(kNameIntervalHalfChoices);  // cap 4 above 2: nothing lowered, nothing given back
  EXPECT_EQ(PointsToEarn, 2);
  EXPECT_EQ(CountNameIntervalLessonChoices(), 3);
  Act(kNameIntervalSimultanious);
  EXPECT_EQ(PointsToEarn, 2);
  EXPECT_EQ(NameInterval.Simultanious.Kind, PushButton) << "Simultaneous has no cap";
  Act(152 - NameInterval.CorrectAnswer);
  ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear));
  // The right answer earns what the helps left, 2, instead of the full 20.
  EXPECT_EQ(NameIntervalPoints, 2);
  ASSERT_TRUE(RunUntilStep(LessonStep::GetExerciseAnswer, 400));
  Frame();
  EXPECT_EQ(PointsToEarn, 20);
  // A push button that is on is the unused state, the opposite of the toggle that is off which a
  // used help becomes.
  EXPECT_EQ(NameInterval.Spatial.Kind, PushButton);
  EXPECT_EQ(NameInterval.Spatial.On, 1);
  EXPECT_EQ(CountNameIntervalLessonChoices(), 13);
}

// Each help alone, first used on a fresh question of the lesson itself,
// lowers the points to that help's own cap; Simultanious has none.
TEST_F(EarLessonTest, EachHelpAloneOnAFreshQuestionLowersThePointsToItsCap) {
  struct Help {
    const char* name;
    int32_t code;
    int32_t points;
  };
  const Help helps[] = {
      {"Spatial", kNameIntervalSpatial, 16},         {"Arpeggiated", kNameIntervalArpeggiated, 12},
      {"From C", kNameIntervalFromC, 8},             {"Hear Buttons", kNameIntervalHearButtons, 6},
      {"Root Note", kNameIntervalRootNote, 5},
      {"1/2 Choices", kNameIntervalHalfChoices, 4},  {"1/4 Choices", kNameIntervalQuarterChoices, 2},
      {"NotesOnStaff", kNameIntervalNotesOnStaff, 1}, {"Simultaneous", kNameIntervalSimultanious, 20},
  };
  for (const Help& h : helps) {
    SCOPED_TRACE(h.name);
    // Without a new run the caps would add up: Simultaneous, which must leave 20, comes after
    // NotesOnStaff and would find 1.
    FreshRun();
    EnterAndReachQuestion();
    ASSERT_EQ(PointsToEarn, 20);
    Act(h.code);
    EXPECT_EQ(PointsToEarn, h.points);
    // A second use leaves the points where the first put them.
    Act(h.code);
    EXPECT_EQ(PointsToEarn, h.points);
  }
}

// F2 to G flat 2 is written G flat on the staff (a minor second, not F
// sharp); the panel that names the interval in the feedback and rehear
// frames names the upper note as the staff writes it.
TEST_F(EarLessonTest, ThePanelNamesTheIntervalAsTheStaffWritesIt) {
  // Both parts allow just the notes 8 and 9, so each question is the same semitone and the
  // spelling checked below does not depend on chance.
  SetParts({{0, 1, 0, 8, 9, 8}, {2, 3, 0, 8, 9, 8}});
  EnterAndReachQuestion();
  ASSERT_EQ(NameInterval.CorrectAnswer, 1);
  Act(kNameIntervalAnswerBase - 1);
  ASSERT_TRUE(RunUntilStep(LessonStep::ExerciseFeedback));
  const auto panelInterval = [] {
    // The ten references point into this throwaway array, so asking for the panel's texts leaves
    // the lesson's own panel cells alone. The first text is the name of the interval.
    int32_t cells[10] = {};
    const NoteInfoCells refs{&cells[0], &cells[1], &cells[2], &cells[3], &cells[4],
                             &cells[5], &cells[6], &cells[7], &cells[8], &cells[9]};
    const std::vector<PanelText> texts = NoteInfoPanelTexts(false, 765, 685, 703, 2, CurrentKey, refs);
    return texts.empty() ? std::string() : texts[0].Text;
  };
  while (C().Frame.value < 400) Frame();
  // Frame 400 comes after both feedback chords (312 and 355) and before the scoring at 434.
  EXPECT_EQ(LiveVoices[2].Pitch, 9);
  EXPECT_GT(LiveVoices[2].DrawnStaffCode, LiveVoices[2].StaffCode) << "written as a flat";
  EXPECT_EQ(panelInterval(), "Minor Second");
  ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear));
  Frames(3);
  EXPECT_EQ(panelInterval(), "Minor Second");
}

TEST_F(EarLessonTest, RootNoteFirstSoundsTheLowerNoteAndAgainAfterTwentyTicks) {
  EnterAndReachQuestion();
  layer_.starts.clear();
  // Taken before the action, because the note must sound in the very frame that handles the
  // button, not in a later one.
  const int32_t f = C().Frame.value;
  Act(kNameIntervalRootNote);
  EXPECT_EQ(PointsToEarn, 5);
  EXPECT_EQ(layer_.StartedIn(f), (std::vector<int32_t>{1}));
  // Twenty-five frames leave room for the repeat after twenty ticks. The list below must then hold
  // voice 1 exactly once, so neither a third strike nor the upper note may appear.
  Frames(25);
  std::vector<int32_t> later;
  for (const lessontest::VoiceStart& s : layer_.starts)
    if (s.frame > f) later.push_back(s.voice);
  EXPECT_EQ(later, (std::vector<int32_t>{1})) << "struck again alone";
}

TEST_F(EarLessonTest, SpatialPlacesTheNotesLeftAndRightUntilSimultanious) {
  EnterAndReachQuestion();
  Act(kNameIntervalSpatial);
  // The notes move 96 pixels to each side of the middle: 332 - 96 = 236 and 332 + 96 = 428. The
  // sound sources move with them, to -1.5 and 1.5.
  EXPECT_EQ(LiveVoices[1].X, 236);
  EXPECT_EQ(LiveVoices[2].X, 428);
  EXPECT_FLOAT_EQ(LiveVoices[1].SourcePosition[0], -1.5f);
  EXPECT_FLOAT_EQ(LiveVoices[2].SourcePosition[0], 1.5f);
  Act(kNameIntervalArpeggiated);
  EXPECT_EQ(LiveVoices[1].X, 236) << "a replay keeps the places";
  Act(kNameIntervalSimultanious);
  EXPECT_EQ(LiveVoices[1].X, 332);
  EXPECT_EQ(LiveVoices[2].X, 332);
  EXPECT_FLOAT_EQ(LiveVoices[1].SourcePosition[0], 0.0f);
}

TEST_F(EarLessonTest, FromCMovesTheIntervalOntoTheLearnersC) {
  SetParts({{0, 3, 2, 27, 39, 27}});
  // With this tessitura the learner's C is pitch 27, so the lower voice must land on 27 and the
  // upper one on 27 plus the interval asked.
  CurrentTessitura = 3;
  EnterAndReachQuestion();
  const int32_t interval = NameInterval.CorrectAnswer;
  Act(kNameIntervalFromC);
  EXPECT_EQ(PointsToEarn, 8);
  EXPECT_EQ(LiveVoices[1].Pitch, 27);
  EXPECT_EQ(LiveVoices[2].Pitch, 27 + interval);
  // Changed by hand to tell the two uses apart: if the second use moved the interval again, the
  // pitch would return to 27.
  LiveVoices[1].Pitch = 30;  // a later use only replays
  Act(kNameIntervalFromC);
  EXPECT_EQ(LiveVoices[1].Pitch, 30);
}

TEST_F(EarLessonTest, RehearMovesOnAfterAHundredRunningFramesAndPausesOnRequest) {
  EnterAndReachQuestion();
  Act(148);
  ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear));
  Frames(30);
  EXPECT_EQ(C().Frame.value, 30);
  EXPECT_EQ(NameInterval.HearButtonsShown, 1);
  // Replaying an answer stops the countdown by itself. Pause is then off, reads "Continue" and
  // takes the focus.
  Act(kNameIntervalYourAnswer);
  EXPECT_EQ(NameInterval.Pause.On, 0);
  EXPECT_EQ(NameInterval.Pause.Caption, "Continue");
  EXPECT_EQ(FocusedButton, &NameInterval.Pause);
  Frames(60);
  EXPECT_EQ(C().Frame.value, 30) << "paused";
  EXPECT_EQ(Step(), LessonStep::LetUserRehear);
  // The same button resumes: the counter goes on from 30, it does not start again.
  Act(kNameIntervalPause);
  EXPECT_EQ(NameInterval.Pause.Caption, "Pause");
  int32_t running = 0;
  while (Step() == LessonStep::LetUserRehear && running < 200) {
    Frame();
    ++running;
  }
  EXPECT_EQ(running, 71) << "70 more running frames, then the frame that moves on";
  EXPECT_EQ(Step(), LessonStep::GetExerciseAnswer);
  // A hear button pauses as well.
  Frame();
  Act(152 - NameInterval.CorrectAnswer);
  ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear));
  Frames(5);
  // The hear codes count upwards from their base, unlike the answer codes, so + 7 is the fifth.
  Act(kNameIntervalHearBase + 7);
  EXPECT_EQ(NameInterval.Pause.On, 0);
  EXPECT_EQ(LiveVoices[2].Pitch - LiveVoices[1].Pitch, NameInterval.CorrectAnswer)
      << "the question's voices are drawn again while the heard interval plays";
}

// The hear buttons ("Hear Perfect 5th" and the others) sound the question's
// low note and the note that interval above it, while the learner answers
// and while the answer is reheard; the question's two notes stay on the staff.
TEST_F(EarLessonTest, HearButtonsSoundTheLowNoteAndTheIntervalAboveIt) {
  SetParts({{0, 0, 3, 15, 22, 27}});  // one question of a random interval
  EnterAndReachQuestion();
  const int32_t low = LiveVoices[1].Pitch, high = LiveVoices[2].Pitch;
  ASSERT_LT(low, high);
  // While the question is open the hear buttons are a help that has to be taken first. In the
  // rehear step they are shown without it.
  Act(kNameIntervalHearButtons);
  for (const bool rehearing : {false, true}) {
    if (rehearing) {
      // One semitone more than the correct answer, wrapped at 13 so that 12 becomes 0: wrong
      // whatever interval was drawn.
      Act(kNameIntervalAnswerBase - (NameInterval.CorrectAnswer + 1) % 13);  // a wrong answer
      ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear));
      Frames(2);
    }
    for (int32_t k = 0; k <= 12; ++k) {
      SCOPED_TRACE(testing::Message() << (rehearing ? "rehear" : "answering") << ", " << k << " semitones");
      layer_.starts.clear();
      const int32_t f = C().Frame.value;
      Act(kNameIntervalHearBase + k);
      std::vector<int32_t> started = layer_.StartedIn(f);
      // Sorted because the order in which the two voices start within the frame does not matter.
      std::sort(started.begin(), started.end());
      EXPECT_EQ(started, (std::vector<int32_t>{1, 2}));
      // What sounds and what is written are kept apart: the sample slots follow the button
      // pressed, while LiveVoices keeps the question's pitches. At k = 0 both slots hold the low
      // note.
      EXPECT_EQ(VoiceSampleSlot[1], FluteSampleSlot(low)) << "the question's low note";
      EXPECT_EQ(VoiceSampleSlot[2], FluteSampleSlot(low + k)) << "the interval above it";
      EXPECT_EQ(LiveVoices[1].Pitch, low);
      EXPECT_EQ(LiveVoices[2].Pitch, high);
    }
  }
}

TEST_F(EarLessonTest, QuitAtSeveralMomentsKeepsOnlyThePointsScoredSoFar) {
  struct Case {
    const char* name;
    LessonStep step;
    int32_t frame;  // quit once the step reaches this frame (-1: at once)
    int32_t points;
    int32_t asked;
  };
  // The expected values follow from the feedback's two frames, counting at 300 and scoring at 434:
  // quitting at 241 leaves 0 asked, at 400 one asked without points, and in the rehear step one
  // asked with 20 points.
  const Case cases[] = {
      {"answering", LessonStep::GetExerciseAnswer, -1, 0, 0},
      {"feedback before counting", LessonStep::ExerciseFeedback, 241, 0, 0},
      {"feedback before scoring", LessonStep::ExerciseFeedback, 400, 0, 1},
      {"rehear", LessonStep::LetUserRehear, 10, 20, 1},
  };
  for (const Case& c : cases) {
    // The points and counts expected are absolute, so each case has to start from a run with
    // nothing scored or asked.
    FreshRun();
    EnterAndReachQuestion();
    if (c.step != LessonStep::GetExerciseAnswer) {
      Act(148);
      ASSERT_TRUE(RunUntilStep(c.step));
      while (C().Frame.value < c.frame) Frame();
    }
    Act(55);
    Frame();
    EXPECT_EQ(ScreenState, ScreenExerciseResult) << c.name;
    EXPECT_EQ(NameIntervalPoints, c.points) << c.name;
    EXPECT_EQ(Row(4).Asked, c.asked) << c.name;
    EXPECT_EQ(CurrentExerciseType, ExerciseNameInterval);
  }
}

TEST_F(EarLessonTest, AWholeRunEndsOnTheResultScreenAfterTheClosingStage) {
  // Two parts of one exercise each, with fixed notes: 34 - 27 = 7 semitones, then 32 - 27 = 5.
  SetParts({{0, 0, 0, 27, 34, 27}, {1, 1, 0, 27, 32, 27}});
  EnterAndReachQuestion();
  Act(145);  // right: a fifth
  ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear, 400));
  ASSERT_TRUE(RunUntilStep(LessonStep::GetExerciseAnswer, 400));
  Frame();
  EXPECT_EQ(NameInterval.CorrectAnswer, 5) << "the second part's question";
  // 152 - 146 = 6 semitones, one too many for the fourth asked.
  Act(146);  // wrong
  ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear, 400));
  // After the last question the rehear step has no question to go to. It returns to the feedback
  // step at frame 435, just past the scoring frame, so nothing is scored twice.
  ASSERT_TRUE(RunUntilStep(LessonStep::ExerciseFeedback, 200));
  EXPECT_EQ(C().Frame.value, 435);
  int32_t closing = 0;
  while (ScreenState == ScreenNameIntervalLesson && closing < 100) {
    Frame();
    ++closing;
  }
  EXPECT_EQ(closing, 42) << "435..474 drawn, 475 leaves, then the statistics step";
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_EQ(NameIntervalPoints, 20);
  EXPECT_EQ(C().ExercisesToDo, 0);
}

TEST_F(EarLessonTest, WaitingForAnAnswerNeverTimesOut) {
  EnterAndReachQuestion();
  // Placed shortly before the end of the counter's range to avoid running through it: 1121 is
  // still reached, and the frame after it starts again at 1 with the question still open.
  C().Frame.value = 1120;
  Frame();
  EXPECT_EQ(C().Frame.value, 1121);
  Frame();
  EXPECT_EQ(C().Frame.value, 1) << "the counter starts again at 1";
  EXPECT_EQ(Step(), LessonStep::GetExerciseAnswer);
}

TEST_F(EarLessonTest, KeyboardQuitsWithReturnOnQuitAndShowsTheHintOtherwise) {
  NameIntervalLessonKeyboard('x', 0, 0);
  EXPECT_EQ(AlertLines[0], "") << "no keys during preparation";
  EnterAndReachQuestion();
  Frame();
  EXPECT_FALSE(lessontest::AlertLayoutShown());
  NameIntervalLessonKeyboard('x', 0, 0);
  EXPECT_EQ(AlertLines[0], "Click an answer interval");
  EXPECT_EQ(AlertLines[1], "or \"Quit\" to return");
  Frame();
  EXPECT_TRUE(lessontest::AlertLayoutShown()) << "the whole alert in the hint bar, not its last line alone";
  // Button 0 with state 1 is the left button's release. The point lies in a corner of the window,
  // since the place does not matter.
  NameIntervalLessonMouse(0, 1, 5, 5);  // any release dismisses it
  EXPECT_EQ(AlertLines[0], "");
  Frame();
  EXPECT_FALSE(lessontest::AlertLayoutShown());
  // Any code other than 0 means a field is being edited, and then Return (13) belongs to that
  // field though Quit has the focus.
  EditFieldCode = 3;
  NameIntervalLessonKeyboard(13, 0, 0);
  EXPECT_EQ(C().Actions.PendingAction, 0) << "no keys while a field is edited";
  EditFieldCode = 0;
  ASSERT_EQ(FocusedButton, &NameInterval.Quit);
  NameIntervalLessonKeyboard(13, 0, 0);
  EXPECT_EQ(C().Actions.PendingAction, 55);
  // The first frame takes the pending Quit, the second runs the statistics step that changes the
  // screen.
  Frame();
  Frame();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
}

TEST_F(EarLessonTest, MouseAnswersOnlyThroughOfferedButtons) {
  EnterAndReachQuestion();
  const int32_t correct = NameInterval.CorrectAnswer;
  Act(kNameIntervalQuarterChoices);
  int32_t withdrawn = 0;
  while (NameInterval.Offered[withdrawn]) ++withdrawn;
  const ButtonRecord& gone = NameInterval.Answers[withdrawn];
  // The mouse counts y from the top of the window and the button records count it from the bottom,
  // hence the subtraction from WindowHeight.
  const int x = (gone.X1 + gone.X2) / 2, y = WindowHeight - (gone.Y1 + gone.Y2) / 2;
  NameIntervalLessonMouse(0, 0, x, y);
  NameIntervalLessonMouse(0, 1, x, y);
  Frame();
  EXPECT_EQ(C().GivenAnswer, -1) << "a withdrawn answer is not hit";
  const ButtonRecord& right = NameInterval.Answers[correct];
  const int rx = (right.X1 + right.X2) / 2, ry = WindowHeight - (right.Y1 + right.Y2) / 2;
  NameIntervalLessonMouse(0, 0, rx, ry);
  NameIntervalLessonMouse(0, 1, rx, ry);
  // The release is handled by the next frame, not in the callback. A motion arriving in between,
  // already off the button, must not discard it.
  NameIntervalLessonPassiveMotion(rx + 300, ry);  // motion before the tick keeps the release
  Frame();
  EXPECT_EQ(C().GivenAnswer, correct);
}

// The instrument list takes the keys while it is open: Return chooses an
// instrument and never quits, though Quit has the focus.
TEST_F(EarLessonTest, AnOpenInstrumentListTakesTheKeys) {
  EnterAndReachQuestion();
  // The shared check gets a way to open the list and a way to run one frame, since this lesson
  // handles its input on frames.
  testsupport::ExpectListKeys({"name the interval", &NameInterval.InstrumentList,
                               testsupport::ClickOpener(NameInterval.InstrumentList, [&] { Frame(); }),
                               [&] { Frame(); }});
  EXPECT_EQ(ScreenState, ScreenNameIntervalLesson);
}

TEST_F(EarLessonTest, InstrumentListOffersThreeInstrumentsForAllVoices) {
  EnterAndReachQuestion();
  const int x = 350, y = WindowHeight - 199;
  NameIntervalLessonMouse(0, 0, x, y);
  NameIntervalLessonPassiveMotion(10, 10);
  Frame();
  ASSERT_EQ(ListOpen, 1);
  EXPECT_EQ(ListItemCount, 3);
  EXPECT_EQ(PromptLine, "Choose Instrument");
  EXPECT_EQ(ListItems[2].Caption, "Sine");
  // Item 2 hangs 66 pixels below the opener.
  const int iy = WindowHeight - (199 - 66);
  // Only a release is sent here: the list opened on the press, and letting go over an item chooses
  // it.
  NameIntervalLessonMouse(0, 1, x, iy);
  Frame();
  EXPECT_EQ(ListOpen, 0);
  EXPECT_EQ(NameInterval.InstrumentList.Caption, "Sine");
  // All four voices change, though the interval itself uses just voices 1 and 2.
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(LiveVoices[k].Instrument, Sinus);
}

}  // namespace

namespace {
// The pixel is packed with red in the highest byte and alpha in the lowest. Red is compared with
// green and green with blue, with a little room for rounding, and alpha is ignored.
bool Grey(uint32_t rgba) {
  const int r = static_cast<int>(rgba >> 24), g = static_cast<int>((rgba >> 16) & 0xff),
            b = static_cast<int>((rgba >> 8) & 0xff);
  return std::abs(r - g) < 6 && std::abs(g - b) < 6;
}

TEST_F(EarLessonTest, WithdrawnAnswersAreNotDrawnAndTheGivenAndCorrectAnswersAreFilled) {
  EnterAndReachQuestion();
  Act(kNameIntervalQuarterChoices);
  Frame();
  for (int32_t k = 0; k < kIntervalCount; ++k) {
    const ButtonRecord& b = NameInterval.Answers[k];
    // Sampled three pixels inside the button's corner, where its fill shows. A withdrawn answer
    // leaves the grey of the background there, an offered one a colour.
    EXPECT_EQ(Grey(testsupport::ReadPixel(b.X2 - 3, b.Y1 + 3)), NameInterval.Offered[k] == 0) << "answer " << k;
  }
  const int32_t correct = NameInterval.CorrectAnswer;
  // Any answer but the correct one will do: 0, or 1 when 0 is correct.
  const int32_t wrong = correct == 0 ? 1 : 0;
  // The quarter of the choices may have withdrawn this answer, so it is offered again before it is
  // given.
  NameInterval.Offered[wrong] = 1;
  Act(kNameIntervalAnswerBase - wrong);
  ASSERT_TRUE(RunUntilStep(LessonStep::LetUserRehear));
  Frame();
  const auto fill = [](int32_t k) {
    const ButtonRecord& b = NameInterval.Answers[k];
    return testsupport::ReadPixel(b.X2 - 3, b.Y1 + 3);
  };
  const uint32_t given = fill(wrong), right = fill(correct);
  EXPECT_GT(given >> 24, 200u) << "yellow: red and green high, blue low";
  EXPECT_LT((given >> 8) & 0xff, 200u);
  EXPECT_LT(right >> 24, 120u) << "green";
  EXPECT_GT((right >> 16) & 0xff, 120u);
}
}  // namespace
