// The pitch ear-training screen driven through its real callbacks in the test
// window: the lesson-10 cents, the reference field typed into key by key
// (refused texts bring back 440 with the alert), the keyboard hint, and
// Return on Quit handing over to the result screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "lesson_fixture.h"
#include "lessons/ear/ear_training_lesson.h"
#include "lessons/ear/match_note_lesson.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "gui/picture.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

class PitchLessonScreen : public lessontest::EarLessonTest {
 protected:
  void SetUp() override {
    EarLessonTest::SetUp();
    if (IsSkipped()) return;
    const std::string built = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/images.prod/Images25";
    if (!std::filesystem::exists(built)) SONOPTRA_MISSING() << "needs the built pitch pictures (scripts/test.sh builds them)";
    std::filesystem::create_directories(data_ + "images.prod");
    std::filesystem::copy_file(built, data_ + "images.prod/Images25", std::filesystem::copy_options::overwrite_existing);
    SetParts({{0, 1, 0, 36, 36, 36}});
    CreateEarTrainingLessonButtons();
    EarTraining.Pitch.Frame.Actions = ScreenCells{};
    EarTraining.Pitch.Frame.Frame = LessonFrameCounter{};
    EarTraining.Pitch.ImagesLoaded = 0;
    CurrentLesson = 10;
    CentsSetting = 25.0;  // what a wrong file would say
    ScreenState = ScreenEarTraining50CentsLesson;
  }

  void Show() { EarTrainingLessonDisplay(); }
  bool RunUntil(LessonStep step) {
    for (int i = 0; i < 300; ++i) {
      if (EarProgressStep(ProgressList::P3, EarTraining.Pitch.Frame.Progress) == step) return true;
      Show();
    }
    return false;
  }
  // A left click (press and release) at window pixels, y upwards, and the frame that performs it.
  void Click(int x, int yUp) {
    EarTrainingLessonMouse(0, 0, x, WindowHeight - yUp);
    EarTrainingLessonMouse(0, 1, x, WindowHeight - yUp);
    Show();
  }
  void Type(const std::string& keys) {
    for (char k : keys) EarTrainingLessonKeyboard(static_cast<unsigned char>(k), 0, 0);
  }
};

TEST_F(PitchLessonScreen, TheReferenceFieldTakesWholeNumbersAndRefusesTheRest) {
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  EXPECT_DOUBLE_EQ(CentsSetting, 50.0) << "lesson 10 asks 50 cents whatever its file says";
  ButtonRecord& field = EarTraining.Pitch.ReferenceField;
  const struct {
    const char* keys;  // after the field's text has been erased
    const char* caption;
    double frequency;
    bool alert;
  } cases[] = {
      {"415\r", "415", 415, false},
      {"4 40\r", "440", 440, true},   // a blank between digits
      {" 440\r", "440", 440, false},  // a blank into the empty field is not taken
      {"\r", "440", 440, true},       // empty
      {"19\r", "440", 440, true},
      {"20000\r", "20000", 20000, false},
      {"1234567890123\r", "440", 440, true},
      {"4x4\r", "44", 44, false},     // letters are not taken
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    if (AlertShown()) Click(500, 300);  // a release dismisses the alert
    Click(1000, 152);
    ASSERT_EQ(EditFieldCode, 1);
    EXPECT_EQ(PromptLine, "Set a reference frequency");
    // The caret stands where the field was clicked: erase on both sides of it.
    Type(std::string(12, '\x08') + std::string(12, '\x7f'));
    EXPECT_EQ(EditLength, 0);
    Type(c.keys);
    Show();
    EXPECT_EQ(EditFieldCode, 0);
    EXPECT_EQ(field.Caption, c.caption);
    EXPECT_DOUBLE_EQ(EarTraining.Pitch.ReferenceFrequency, c.frequency);
    EXPECT_EQ(AlertShown(), c.alert);
    if (c.alert) {
      EXPECT_EQ(AlertLines[0], "Reference frequency must");
      EXPECT_EQ(AlertLines[1], "be between 20 and 20000");
    }
  }
}

// A click into the field starts a new value: the digits typed then are the
// frequency, not digits added to the old one. A letter past ASCII is said.
TEST_F(PitchLessonScreen, TypingIntoTheReferenceFieldReplacesItsValue) {
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  ButtonRecord& field = EarTraining.Pitch.ReferenceField;
  ASSERT_EQ(field.Caption, "440");
  for (const char* typed : {"415", "5000"}) {
    SCOPED_TRACE(typed);
    Click(1000, 152);
    ASSERT_EQ(EditFieldCode, 1);
    EXPECT_EQ(EditLength, 0) << "the old value is not kept to be added to";
    Type(std::string(typed) + "\r");
    Show();
    EXPECT_EQ(field.Caption, typed);
    EXPECT_DOUBLE_EQ(EarTraining.Pitch.ReferenceFrequency, std::stod(typed));
    EXPECT_FALSE(AlertShown());
  }
  Click(1000, 152);
  Type("4\xE9");
  EXPECT_EQ(EditedText(), "4");
  EXPECT_EQ(AlertLines[1], "\"\xE9\" cannot be typed in this field");
  Show();
  // The hint answers the refused key only: the next key the field takes clears it.
  Type("4");
  EXPECT_EQ(EditedText(), "44");
  EXPECT_EQ(AlertLines[1], "");
  EXPECT_FALSE(AlertShown());
  Show();
  Type("\xE9\x08");
  EXPECT_EQ(EditedText(), "4");
  EXPECT_EQ(AlertLines[1], "") << "Backspace clears it too";
  Type("\x1b");
  Show();
}

TEST_F(PitchLessonScreen, KeysShowTheHintAndReturnOnQuitLeaves) {
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  Show();
  EXPECT_FALSE(lessontest::AlertLayoutShown());
  Type("h");
  EXPECT_EQ(AlertLines[0], "Click \"Quit\" to return");
  EXPECT_EQ(AlertLines[1], "to the lessons choice menu");
  Show();
  EXPECT_TRUE(lessontest::AlertLayoutShown()) << "the whole alert in the hint bar, not its last line alone";
  Click(500, 300);
  EXPECT_FALSE(AlertShown());
  GiveKeyboardFocus(EarTraining.Pitch.Quit);
  Type("\r");
  for (int i = 0; i < 3 && ScreenState == ScreenEarTraining50CentsLesson; ++i) Show();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
  EXPECT_EQ(EarTrainingPoints, 0);
}

// Lesson 28's answering view: the heading names the lesson, and the
// frequency slider's knob shows where the learner's tone stands.
class MatchNoteScreen : public lessontest::EarLessonTest {
 protected:
  void SetUp() override {
    EarLessonTest::SetUp();
    if (IsSkipped()) return;
    const std::string built = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/images.prod/Images29";
    if (!std::filesystem::exists(built)) SONOPTRA_MISSING() << "needs the built pitch pictures (scripts/test.sh builds them)";
    std::filesystem::create_directories(data_ + "images.prod");
    std::filesystem::copy_file(built, data_ + "images.prod/Images29", std::filesystem::copy_options::overwrite_existing);
    SetParts({{0, 1, 0, 36, 36, 36}});
    CreateMatchNoteLessonButtons();
    MatchNote.Pitch.Frame.Actions = ScreenCells{};
    MatchNote.Pitch.Frame.Frame = LessonFrameCounter{};
    MatchNote.Pitch.ImagesLoaded = 0;
    CurrentLesson = 28;
    ScreenState = ScreenMatchNoteLesson;
  }
  // Frames follow one another at once here; the lesson waits frame by frame
  // for its pictures, which a worker reads, so a busy machine asks for more
  // frames: the bound is a time, not a count.
  static bool Before(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::steady_clock::now() < deadline;
  }
  static std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(120);
  }
  bool RunUntil(LessonStep step) {
    for (const auto deadline = Deadline(); Before(deadline);) {
      if (EarProgressStep(ProgressList::P3, MatchNote.Pitch.Frame.Progress) == step) return true;
      MatchNoteLessonDisplay();
    }
    return false;
  }
};

TEST_F(MatchNoteScreen, TheAnsweringViewShowsItsHeadingAndTheSlidersKnob) {
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  MatchNoteLessonDisplay();
  const guitest::Picture p = guitest::Picture::Read();
  EXPECT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/match_note_answering.png"));
  const auto ink = [](int r, int g, int b) { return r < 180 && g < 180 && b < 180; };
  // Words after "Ear Training: " (which ends at x 426).
  EXPECT_GT(p.Count(428, 700, 560, 714, ink), 40);
  // The knob stands at the question's note, 222 above the slider's foot (y 205).
  const int knobY = 205 + MatchNote.FrequencyKnob;
  ASSERT_EQ(MatchNote.FrequencyKnob, kMatchNoteCentrePlace);
  const auto handle = [](int r, int g, int b) { return r < 110 && g < 110 && b < 110; };
  EXPECT_GT(p.Count(770, knobY - 2, 795, knobY + 3, handle), 80);
  EXPECT_EQ(p.Count(774, knobY + 8, 791, knobY + 40, handle), 0) << "the handle is one place, not the slider";
}

// The question's tones and the learner's slider tone start before their
// frame is finished: a frame's calls are drawn when it is shown, and a tone
// must not wait for that drawing. Each frame runs as the program's display
// runs it, recorded.
TEST_F(MatchNoteScreen, TheTonesStartBeforeTheirFrameIsFinished) {
  lessontest::FrameOrderLayer order;
  order.Replace(layer_);
  // Runs frames until a voice starts.
  const auto runUntilAStart = [&](const char* what) {
    SCOPED_TRACE(what);
    order.starts.clear();
    for (const auto deadline = Deadline(); Before(deadline) && order.starts.empty();)
      order.RecordedFrame(MatchNoteLessonDisplay);
    EXPECT_FALSE(order.starts.empty()) << "no tone sounded";
  };
  runUntilAStart("the question's tones");
  ASSERT_TRUE(RunUntil(LessonStep::GetExerciseAnswer));
  // The learner drags the knob: the slider's tone follows at once.
  MatchNote.FrequencySlider.RelY = kMatchNoteCentrePlace + 40;
  MatchNote.Pitch.Frame.Actions.PendingAction = kMatchNoteSliderMoved;
  MatchNote.Pitch.Frame.Actions.QueuedAction = kMatchNoteSliderMoved;
  runUntilAStart("the slider's tone");
  EXPECT_EQ(MatchNote.Pitch.Frame.Actions.PendingAction, 0) << "the slider's move was not performed";
}

}  // namespace
