// The left-or-right, how-many-notes, note-in-chord and which-note screens
// driven through their display routines in a real window: a two-question
// course answered right and then wrong, the feedback frames that sound, mark
// the buttons and score, the hand-over to the result screen, the keyboard
// alert, Quit, and pictures of each lesson's answering, feedback and key-alert views
// (build/ear_lesson_*.png).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/picture.h"
#include "lesson_fixture.h"
#include "lessons/ear/how_many_notes_lesson.h"
#include "lessons/ear/left_or_right_lesson.h"
#include "lessons/ear/note_in_chord_lesson.h"
#include "lessons/ear/which_note_lesson.h"
#include "media/image_sets.h"
#include "music/chord_player.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/screen_table.h"
#include "app/startup.h"
#include "support/list_keys.h"
#include "support/helpers.h"

namespace {

struct UnitCase {
  const char* name;
  int32_t lesson;
  int32_t state;
  const EarLessonUnit* unit;
  EarLessonCells* cells;
  void (*create)();
  void (*display)();
  void (*keyboard)(unsigned char, int, int);
  int32_t* points;
  int32_t type;
  // The part the course asks (mode, range, assist).
  int32_t mode, low, high, assist;
  // The code of the right and of a wrong answer to the current question.
  int32_t (*rightCode)();
  int32_t (*wrongCode)();
  // The answer buttons drawn yellow (given) and green (correct) for a code.
  ButtonRecord* (*buttonOf)(int32_t code);
  // Frames of the feedback at which voices start, and the voices (given the
  // answer code just given).
  std::vector<int32_t> (*voicesAt)(int32_t frame, int32_t code);
  int32_t soundFrames[2];
  int32_t correctShownFrame;  // from here the correct answer is green
  // A help that shows the notes on the staff for the answering picture (0: none needed).
  int32_t showHelps[2];
};

// --- per lesson ------------------------------------------------------------------

int32_t LorRight() { return LeftOrRight.CorrectSide == 2 ? kLeftOrRightLeft : kLeftOrRightRight; }
int32_t LorWrong() { return LeftOrRight.CorrectSide == 2 ? kLeftOrRightRight : kLeftOrRightLeft; }
ButtonRecord* LorButton(int32_t code) { return code == kLeftOrRightLeft ? &LeftOrRight.Left : &LeftOrRight.Right; }
std::vector<int32_t> LorVoices(int32_t, int32_t) { return {1, 2}; }

int32_t HowRight() { return kHowManyNotesAnswerBase + HowManyNotes.NoteCount - 1; }
int32_t HowWrong() { return kHowManyNotesAnswerBase + 4; }  // "5" is never right
ButtonRecord* HowButton(int32_t code) { return &HowManyNotes.Answers[code - kHowManyNotesAnswerBase]; }
std::vector<int32_t> HowVoices(int32_t frame, int32_t code) {
  // Frame 115: as many notes as answered (at most four); 158: the question's.
  const int32_t n = frame == 115 ? std::min(4, code - kHowManyNotesAnswerBase + 1) : HowManyNotes.NoteCount;
  std::vector<int32_t> v;
  for (int32_t k = 1; k <= n; ++k) v.push_back(k);
  return v;
}

int32_t NicRight() { return NoteInChordContained() ? kNoteInChordYes : kNoteInChordNo; }
int32_t NicWrong() { return NoteInChordContained() ? kNoteInChordNo : kNoteInChordYes; }
ButtonRecord* NicButton(int32_t code) { return code == kNoteInChordYes ? &NoteInChord.Yes : &NoteInChord.No; }
std::vector<int32_t> NicVoices(int32_t frame, int32_t) {
  if (frame == 115) return {1, 2, 3};  // the chord again
  return {1};                          // the single note
}

int32_t WnRight() { return kWhichNoteLowest - WhichNote.CorrectAnswer; }
int32_t WnWrong() { return kWhichNoteLowest - (WhichNote.CorrectAnswer + 1) % 3; }
ButtonRecord* WnButton(int32_t code) {
  return code == kWhichNoteHighest ? &WhichNote.Highest : (code == kWhichNoteMiddle ? &WhichNote.Middle : &WhichNote.Lowest);
}
std::vector<int32_t> WnVoices(int32_t frame, int32_t code) {
  if (frame == 115) return {kWhichNoteLowest - code + 1};  // the given note alone
  return {1, 2, 3};
}

const UnitCase kUnits[] = {
    {"left_or_right", 5, ScreenLeftOrRightLesson, &kLeftOrRightUnit, &LeftOrRight.Frame, CreateLeftOrRightLessonButtons,
     LeftOrRightLessonDisplay, LeftOrRightLessonKeyboard, &LeftOrRightPoints, ExerciseLeftOrRight, 0, 27, 39, 2,
     LorRight, LorWrong, LorButton, LorVoices, {295, 338}, 338, {kLeftOrRightNotesOnStaff, 0}},
    {"how_many_notes", 6, ScreenHowManyNotesLesson, &kHowManyNotesUnit, &HowManyNotes.Frame,
     CreateHowManyNotesLessonButtons, HowManyNotesLessonDisplay, HowManyNotesLessonKeyboard, &HowManyNotesPoints,
     ExerciseHowManyNotes, 3, 36, 40, 0, HowRight, HowWrong, HowButton, HowVoices, {115, 158}, 158,
     {kHowManyNotesSpatial, kHowManyNotesShowOnStaff}},
    {"note_in_chord", 7, ScreenNoteInChordLesson, &kNoteInChordUnit, &NoteInChord.Frame, CreateNoteInChordLessonButtons,
     NoteInChordLessonDisplay, NoteInChordLessonKeyboard, &NoteInChordPoints, ExerciseNoteInChord, 1, 27, 36, 0,
     NicRight, NicWrong, NicButton, NicVoices, {115, 158}, 158, {kNoteInChordShowChord, kNoteInChordShowSingle}},
    {"which_note", 9, ScreenWhichNoteLesson, &kWhichNoteUnit, &WhichNote.Frame, CreateWhichNoteLessonButtons,
     WhichNoteLessonDisplay, WhichNoteLessonKeyboard, &WhichNotePoints, ExerciseWhichNote, 2, 36, 43, 1, WnRight,
     WnWrong, WnButton, WnVoices, {115, 158}, 158, {kWhichNoteSpatial, 0}},
};

class EarUnitScreen : public lessontest::EarLessonTest, public ::testing::WithParamInterface<UnitCase> {
 protected:
  void SetUp() override {
    lessontest::EarLessonTest::SetUp();
    if (IsSkipped()) return;
    Enter();
  }
  // The unit's screen entered afresh with its part.
  void Enter() {
    const UnitCase& u = GetParam();
    SetParts({{0, 1, u.mode, u.low, u.high, 27}});
    ExerciseParts[0].Assist = u.assist;
    ExerciseParts[0].LastPitch = 34;
    CurrentTessitura = 2;
    CurrentLesson = u.lesson;
    CurrentExerciseType = u.type;  // as the exercise file names it
    u.create();
    u.cells->Actions = ScreenCells{};
    u.cells->Frame = LessonFrameCounter{};
    *u.points = 0;
    ScreenState = u.state;
  }
  void UnitFrame() {
    layer_.frame = GetParam().cells->Frame.value;
    GetParam().display();
  }
  LessonStep Step() const { return EarProgressStep(GetParam().unit->list, GetParam().cells->Progress); }
  bool RunUntil(LessonStep step, int32_t max = 400) {
    for (int32_t i = 0; i < max && ScreenState == GetParam().state; ++i) {
      if (Step() == step && GetParam().cells->QuestionReady) return true;
      UnitFrame();
    }
    return Step() == step;
  }
  void Post(int32_t code) {
    EarLessonCells* c = GetParam().cells;
    c->Actions.PendingAction = code;
    c->Actions.QueuedAction = code;
    UnitFrame();
    ASSERT_EQ(c->Actions.PendingAction, 0) << "code " << code << " was not performed";
  }
  void Picture(const std::string& view) {
    lessontest::LoadBuiltStaffPictures();
    UnitFrame();
    EXPECT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/ear_lesson_" + GetParam().name + "_" +
                                           view + ".png"));
  }

  // Answers the open question and runs its feedback to the scoring frame and
  // one past it; checks what sounds, what is marked and what is scored.
  void AnswerAndFollow(bool right) {
    const UnitCase& u = GetParam();
    EarLessonCells* c = u.cells;
    const int32_t code = right ? u.rightCode() : u.wrongCode();
    const int32_t correct = u.rightCode();
    const int32_t before = *u.points;
    const int32_t todo = c->ExercisesToDo;
    layer_.starts.clear();
    Post(code);
    UnitFrame();  // the answered frame moves on to the feedback
    ASSERT_EQ(Step(), LessonStep::ExerciseFeedback);
    ASSERT_EQ(c->Frame.value, u.unit->feedbackStart);
    bool pictured = false;
    int32_t scoredAt = -1;
    for (int32_t i = 0; i < 600 && Step() == LessonStep::ExerciseFeedback && ScreenState == u.state; ++i) {
      const int32_t f = c->Frame.value;
      if (f == u.correctShownFrame + 12 && right && !pictured) {
        Picture("feedback");
        pictured = true;
        continue;
      }
      const int32_t points = *u.points;
      UnitFrame();
      if (f == u.unit->feedbackStart) {
        EXPECT_EQ(u.buttonOf(code)->Kind, YellowFilledButton) << "the given answer at " << f;
      }
      if (f == u.correctShownFrame) {
        EXPECT_EQ(u.buttonOf(correct)->Kind, GreenFilledButton) << "the correct answer at " << f;
        if (!right) {
          EXPECT_EQ(u.buttonOf(code)->Kind, YellowFilledButton);
        }
      }
      if (*u.points != points) scoredAt = f;
      if (f == u.unit->scoringFrame) break;
    }
    EXPECT_EQ(scoredAt, right ? u.unit->scoringFrame : -1) << "points only for a right answer, at the scoring frame";
    EXPECT_EQ(*u.points, before + (right ? 20 : 0));
    EXPECT_EQ(c->ExercisesToDo, todo - 1);
    for (int32_t f : u.soundFrames)
      EXPECT_EQ(layer_.VoicesIn(f), u.voicesAt(f, code)) << "voices started at feedback frame " << f;
  }
};

TEST_P(EarUnitScreen, ARightAndAWrongAnswerAreScoredAndTheResultScreenFollows) {
  const UnitCase& u = GetParam();
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer)) << EarProgressNameOf(u.unit->list, u.cells->Progress);
  UnitFrame();
  EXPECT_EQ(CurrentExerciseType, u.type);
  EXPECT_EQ(u.cells->ExercisesToDo, 2);
  EXPECT_EQ(FocusedButton, u.cells->QuitButton);
  // The answering picture, with the notes shown where a help shows them.
  for (int32_t help : u.showHelps)
    if (help != 0) Post(help);
  Picture("answering");
  EXPECT_LE(PointsToEarn, 20);
  PointsToEarn = 20;  // the picture's helps are not part of the scoring under test

  AnswerAndFollow(true);
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer)) << "the second question";
  UnitFrame();
  AnswerAndFollow(false);
  // After the last question: the closing stage, then the result screen.
  int32_t frames = 0;
  while (ScreenState == u.state && frames < 100) {
    UnitFrame();
    ++frames;
  }
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_GE(frames, 40);
  EXPECT_LE(frames, 43);
  EXPECT_EQ(*u.points, 20);
  EXPECT_EQ(CurrentExerciseType, u.type);
  EXPECT_EQ(Step(), LessonStep::Preparation) << "the next entry starts afresh";
}

TEST_P(EarUnitScreen, KeysShowTheAlertAndReturnOnQuitLeavesWithThePointsSoFar) {
  const UnitCase& u = GetParam();
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  UnitFrame();
  EXPECT_FALSE(lessontest::AlertLayoutShown());
  u.keyboard('x', 0, 0);
  EXPECT_TRUE(AlertShown());
  EXPECT_EQ(AlertLines[0], u.unit->alert[0]);
  UnitFrame();
  EXPECT_TRUE(lessontest::AlertLayoutShown()) << "the whole alert in the hint bar, not its last lines alone";
  Picture("key_alert");
  ClearAlertLines();
  *u.points = 40;
  u.keyboard(13, 0, 0);  // Quit holds the focus
  UnitFrame();
  UnitFrame();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_EQ(*u.points, 40) << "the open question adds nothing";
}

TEST_P(EarUnitScreen, TheQuestionIsReadableUnderBlending) {
  // The which-note case asks for the loudest note, whose lines were once
  // drawn fully transparent: invisible wherever the texts are blended.
  const UnitCase& u = GetParam();
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  UnitFrame();
  // No notes this frame: their pictures switch blending off behind them.
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = 0;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  UnitFrame();
  glDisable(GL_BLEND);
  const guitest::Picture p = guitest::Picture::Read();
  const int32_t top = u.lesson == 7 ? 270 : 500;
  const int coloured = p.Count(770, top - 40, 1000, top, [](int r, int g, int b) {
    return std::max({r, g, b}) - std::min({r, g, b}) > 30;
  });
  EXPECT_GT(coloured, 60) << "the question's lines in the answer box";
}

// The question's chord and the feedback's sounds start before their frame
// is finished: a frame's calls are drawn when it is shown, and a sound must
// not wait for that drawing. Each frame runs as the program's display runs
// it, recorded, from the lesson's entry to the next question.
TEST_P(EarUnitScreen, ItsSoundsStartBeforeTheirFrameIsFinished) {
  const UnitCase& u = GetParam();
  lessontest::FrameOrderLayer order;
  order.Replace(layer_);
  const auto runUntil = [&](LessonStep step) {
    for (int32_t i = 0; i < 600 && ScreenState == u.state && !(Step() == step && u.cells->QuestionReady); ++i)
      order.RecordedFrame(u.display);
    return Step() == step;
  };
  ASSERT_TRUE(runUntil(LessonStep::GetExerciseAnswer));
  for (int32_t i = 0; i < 40; ++i) order.RecordedFrame(u.display);
  EXPECT_FALSE(order.starts.empty()) << "the question sounded nothing";
  const std::size_t asked = order.starts.size();
  u.cells->Actions.PendingAction = u.cells->Actions.QueuedAction = u.rightCode();
  order.RecordedFrame(u.display);
  ASSERT_TRUE(runUntil(LessonStep::ExerciseFeedback));
  for (int32_t i = 0; i < 600 && Step() == LessonStep::ExerciseFeedback && ScreenState == u.state; ++i)
    order.RecordedFrame(u.display);
  EXPECT_GT(order.starts.size(), asked) << "the feedback sounded nothing";
}

// The instrument list takes the keys while it is open: Return chooses an
// instrument and never quits, though Quit has the focus.
TEST_P(EarUnitScreen, AnOpenInstrumentListTakesTheKeys) {
  const UnitCase& u = GetParam();
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  UnitFrame();
  ButtonRecord* opener = nullptr;
  for (const ScreenButton& b : u.lesson == 5   ? LeftOrRightLessonHitOrders().mouse
                               : u.lesson == 6 ? HowManyNotesLessonHitOrders().mouse
                               : u.lesson == 7 ? NoteInChordLessonHitOrders().mouse
                                               : WhichNoteLessonHitOrders().mouse)
    if (b.record->Kind == DropDownButton) opener = b.record;
  ASSERT_NE(opener, nullptr);
  ASSERT_EQ(FocusedButton, u.cells->QuitButton);
  testsupport::ExpectListKeys({u.name, opener, testsupport::ClickOpener(*opener, [&] { UnitFrame(); }),
                               [&] { UnitFrame(); }});
  EXPECT_EQ(Step(), LessonStep::GetExerciseAnswer);
  EXPECT_EQ(ScreenState, u.state);
}

// Tab moves the focus from Quit over every button the pointer may click now
// and back round to Quit, raising no alert, and outlines each in red (the
// instrument list's opener too); Return then clicks the focused button.
TEST_P(EarUnitScreen, TabMovesTheFocusAndReturnClicksTheFocusedButton) {
  const UnitCase& u = GetParam();
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  UnitFrame();
  RegisterAllScreens();
  ASSERT_EQ(FocusedButton, u.cells->QuitButton);
  ButtonRecord* const right = u.buttonOf(u.rightCode());
  std::vector<ButtonRecord*> visited;
  do {
    KeyboardCallback(9, 0, 0);
    UnitFrame();
    EXPECT_FALSE(AlertShown()) << AlertLines[0];
    ASSERT_NE(FocusedButton, nullptr);
    ASSERT_EQ(FocusedButton->Focused, 1);
    const ButtonRecord& f = *FocusedButton;
    EXPECT_GT(guitest::Picture::Read().Red(f.X1, f.Y1, f.X2 + 1, f.Y2 + 1), 10) << f.Caption << " shows no focus";
    visited.push_back(FocusedButton);
  } while (FocusedButton != u.cells->QuitButton && visited.size() < 40);
  EXPECT_EQ(FocusedButton, u.cells->QuitButton) << "Tab comes back round to Quit";
  ASSERT_NE(std::find(visited.begin(), visited.end(), right), visited.end()) << "the right answer takes the focus";
  const bool opener = std::any_of(visited.begin(), visited.end(), [](ButtonRecord* b) { return b->Kind == DropDownButton; });
  EXPECT_TRUE(opener) << "the instrument list's opener takes the focus";
  while (FocusedButton != right) KeyboardCallback(9, 0, 0);
  KeyboardCallback(13, 0, 0);
  UnitFrame();
  UnitFrame();
  EXPECT_EQ(Step(), LessonStep::ExerciseFeedback) << "Return on the focused answer gives it";
}

INSTANTIATE_TEST_SUITE_P(Lessons, EarUnitScreen, ::testing::ValuesIn(kUnits),
                         [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

// The left-or-right judge on every pairing of the side asked and the button
// pressed: "Left" answers side 2, "Right" side 1, and only the asked side scores.
using LeftOrRightJudge = EarUnitScreen;
TEST_P(LeftOrRightJudge, OnlyTheButtonOfTheAskedSideScores) {
  struct Case {
    int32_t asked;  // 1 right, 2 left
    int32_t button;
    int32_t given;
    bool right;
  } const cases[] = {{2, kLeftOrRightLeft, 2, true},
                     {2, kLeftOrRightRight, 1, false},
                     {1, kLeftOrRightRight, 1, true},
                     {1, kLeftOrRightLeft, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("asked " + std::to_string(c.asked) + ", button " + std::to_string(c.button));
    if (!RunUntil(LessonStep::GetExerciseAnswer)) {
      Enter();  // a run asks two questions: the next pair gets a run of its own
      ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
    }
    UnitFrame();
    LeftOrRight.CorrectSide = c.asked;
    PointsToEarn = 20;
    Post(c.button);
    EXPECT_EQ(LeftOrRight.Frame.GivenAnswer, c.given);
    UnitFrame();  // on to the feedback
    ASSERT_EQ(Step(), LessonStep::ExerciseFeedback);
    const int32_t before = LeftOrRightPoints;
    for (int32_t i = 0; i < 600 && Step() == LessonStep::ExerciseFeedback && ScreenState == ScreenLeftOrRightLesson;
         ++i) {
      const int32_t f = LeftOrRight.Frame.Frame.value;
      UnitFrame();
      if (f == kLeftOrRightUnit.scoringFrame) break;
    }
    EXPECT_EQ(LeftOrRightPoints - before, c.right ? 20 : 0);
    EXPECT_EQ((c.asked == 2 ? LeftOrRight.Left : LeftOrRight.Right).Kind, GreenFilledButton) << "the asked side";
  }
}
INSTANTIATE_TEST_SUITE_P(Lessons, LeftOrRightJudge, ::testing::Values(kUnits[0]),
                         [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

// "Select instrument ....." stands only beside its list: the sine question
// (assist 0), which plays a flute against the sine, shows neither; the
// others show both.
using LeftOrRightInstrument = EarUnitScreen;
TEST_P(LeftOrRightInstrument, TheInstrumentLabelOnlyBesideItsList) {
  for (const int32_t assist : {0, 1}) {
    SCOPED_TRACE(assist);
    ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
    CurrentPartAssist = assist;
    UnitFrame();
    const guitest::Picture p = guitest::Picture::Read();
    const int label = p.Count(90, 190, 290, 206, [](int r, int g, int b) { return r < 60 && g < 60 && b > 150; });
    if (assist == 0)
      EXPECT_EQ(label, 0) << "the label without its list";
    else
      EXPECT_GT(label, 100) << "the label beside its list";
  }
}
INSTANTIATE_TEST_SUITE_P(Lessons, LeftOrRightInstrument, ::testing::Values(kUnits[0]),
                         [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

// The which-note feedback's labels read on the page: "Your Answer" in red
// after a wrong answer and in green after a right one, "Correct Answer" in
// green, each at least 4.5:1 against the page grey.
using WhichNoteAnswerLabels = EarUnitScreen;
TEST_P(WhichNoteAnswerLabels, ReadOnThePage) {
  const UnitCase& u = GetParam();
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "right" : "wrong");
    ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
    UnitFrame();
    Post(right ? u.rightCode() : u.wrongCode());
    UnitFrame();  // the answered frame moves on to the feedback
    for (int32_t i = 0; i < 600 && Step() == LessonStep::ExerciseFeedback && u.cells->Frame.value < u.correctShownFrame + 12;
         ++i)
      UnitFrame();
    ASSERT_EQ(Step(), LessonStep::ExerciseFeedback);
    lessontest::LoadBuiltStaffPictures();
    UnitFrame();
    const guitest::Picture p = guitest::Picture::Read();
    struct Label {
      const char* text;
      int x, y;
    } labels[] = {{"Your", 225, 650}, {"Answer", 225, 630}, {"Correct", 320, 650}, {"Answer", 320, 630}};
    for (const Label& l : labels)
      EXPECT_GE(p.TextContrast(l.x - 2, l.y - 5, l.x + 66, l.y + 14), 4.5) << l.text << " at x " << l.x;
    for (int32_t i = 0; i < 600 && Step() == LessonStep::ExerciseFeedback; ++i) UnitFrame();
  }
}
INSTANTIATE_TEST_SUITE_P(Lessons, WhichNoteAnswerLabels, ::testing::Values(kUnits[3]),
                         [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

}  // namespace
