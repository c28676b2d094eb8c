// A screen draws the same pixels whatever was drawn before it: the lesson
// menu, the result screen and a lesson's answering view drawn through the
// window's display dispatch, fresh and after the drawing of each kind of
// lesson (a pitch lesson's own frames, a chord lesson's staff, a singing
// screen, a narrated lesson's picture) and after every drawing switch was
// left in another state. The pitch lessons' own texts keep their colours.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "app/screen_table.h"
#include "core/frame_record.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/mascot.h"
#include "gui/picture.h"
#include "lesson_fixture.h"
#include "lessons/ear/ear_training_lesson.h"
#include "lessons/intro/intro_scenes.h"
#include "music/exercise_reader.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "singing/exercise_result.h"
#include "singing/pitch_graph.h"
#include "support/helpers.h"
#include "users/lesson_menu.h"
#include "users/score_file.h"
#include "support/test_environment.h"

namespace {
using guitest::Picture;

class DrawingState : public lessontest::EarLessonTest {
 protected:
  void SetUp() override {
    EarLessonTest::SetUp();
    if (IsSkipped()) return;
    const std::string built = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/images.prod/";
    std::filesystem::create_directories(data_ + "images.prod");
    for (const char* pack : {"Images7", "Images8", "Images9", "Images25"}) {
      if (!std::filesystem::exists(built + pack)) SONOPTRA_MISSING() << "needs the built pictures (scripts/test.sh builds them)";
      std::filesystem::copy_file(built + pack, data_ + "images.prod/" + pack,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    CreateScoreFile();
    RegisterAllScreens();
    SetParts({{0, 1, 0, 36, 36, 36}});
    CreateEarTrainingLessonButtons();
    EarTraining.Pitch.Frame.Actions = ScreenCells{};
    EarTraining.Pitch.Frame.Frame = LessonFrameCounter{};
    EarTraining.Pitch.ImagesLoaded = 0;
    CurrentLesson = 10;
    LessonMenu.Page = 1;
    LessonMenu.Cells = ScreenCells{};
    ExerciseResult.Cells = ScreenCells{};
    DrawingInProgress = 0;
  }

  // One frame of a screen through the dispatch, as the timer draws it.
  static void Dispatch(int32_t state) {
    ScreenState = state;
    DisplayCallback();
  }
  // The screen's frame with its frame counter at 0 (the mascot's first picture).
  static Picture Draw(int32_t state, ScreenCells& cells) {
    if (cells.ScreenPhase == 0) Dispatch(state);  // sets up, draws nothing
    cells.FrameCounter = 0;
    Dispatch(state);
    return Picture::Read();
  }
  // The pitch lesson run through the dispatch to its answering view; true
  // once there.
  // Its frames wait for the pictures and samples the workers bring, however
  // long a busy machine makes them (a minute at most).
  static bool PitchLessonToAnswering() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      if (EarProgressStep(ProgressList::P3, EarTraining.Pitch.Frame.Progress) == LessonStep::GetExerciseAnswer)
        return true;
      Dispatch(ScreenEarTraining50CentsLesson);
    }
    return false;
  }
  // The pitch lesson's answering view with its silence, strings and
  // progress bar over: the same picture frame after frame.
  static Picture StillAnsweringView() {
    for (int i = 0; i < 260; ++i) Dispatch(ScreenEarTraining50CentsLesson);
    return Picture::Read();
  }
};

int DifferentPixels(const Picture& a, const Picture& b) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.px.size(); i += 4)
    if (std::memcmp(&a.px[i], &b.px[i], 3) != 0) ++n;
  return n;
}

// Every switch and setting a screen may rely on, left otherwise than the
// program leaves them.
void LeaveEverySwitchChanged() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_LESS, 0.9f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, MascotPortraits[3]);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x0f0f);
  glEnable(GL_POINT_SMOOTH);
  glLineWidth(5.0f);
  glPointSize(4.0f);
  glColor4f(1.0f, 0.0f, 0.0f, 0.05f);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(13.0f, -7.0f, 0.0f);
  glMatrixMode(GL_PROJECTION);
}

TEST_F(DrawingState, ScreensLookTheSameWhateverWasDrawnBefore) {
  // Fresh: the first screens the window draws in this test (the result
  // first: its evaluation enters the scores the menu shows).
  const Picture result = Draw(ScreenExerciseResult, ExerciseResult.Cells);
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/drawing_state_result.png");
  const Picture menu = Draw(ScreenLessonMenu, LessonMenu.Cells);
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/drawing_state_menu.png");
  ASSERT_TRUE(PitchLessonToAnswering());
  StillAnsweringView();
  // The menu's entry clears the texts the lesson's hint bar shows; the
  // lesson's view compared is the one after it.
  LessonMenu.Cells.ScreenPhase = 0;
  Draw(ScreenLessonMenu, LessonMenu.Cells);
  Dispatch(ScreenEarTraining50CentsLesson);
  const Picture answering = Picture::Read();

  const struct {
    const char* before;
    std::function<void()> draw;
  } cases[] = {
      {"a pitch lesson's frames", [] { for (int i = 0; i < 5; ++i) Dispatch(ScreenEarTraining50CentsLesson); }},
      {"a pitch lesson's picture", [] { DrawEarTrainingLessonPicture(1); }},
      {"a chord lesson's staff", [] { DrawGrandStaffLines(600, 1090, 1060); DrawVoicesOnStaff(false, 0, 0, 0, 0); }},
      {"a singing screen", [] { DrawSingingScreen(0, 0, 0); }},
      {"a narrated lesson's scene",
       [] {
         DrawIntroLessonStaffLines(true);
         DrawIntroLessonStippledMark(1, 5);
         DrawIntroLessonLongStringSegment(300, 400, true, 1);
       }},
      {"every switch changed", LeaveEverySwitchChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    c.draw();
    LessonMenu.Cells.ScreenPhase = 0;  // entered anew, as after a lesson
    EXPECT_EQ(DifferentPixels(Draw(ScreenLessonMenu, LessonMenu.Cells), menu), 0) << "the lesson menu";
    c.draw();
    EXPECT_EQ(DifferentPixels(Draw(ScreenExerciseResult, ExerciseResult.Cells), result), 0) << "the result screen";
    c.draw();
    Dispatch(ScreenEarTraining50CentsLesson);
    EXPECT_EQ(DifferentPixels(Picture::Read(), answering), 0) << "the pitch lesson's answering view";
  }
  glMatrixMode(GL_MODELVIEW);
}

// The mascot's pictures as plain colours, one for each, while it lives.
struct PlainMascot {
  uint32_t saved[kMascotFrameCount];
  static std::array<int, 3> Colour(int frame) { return {40 + 5 * frame, 250 - 5 * frame, 128}; }
  PlainMascot() {
    std::memcpy(saved, MascotFrames, sizeof saved);
    for (int i = 0; i < kMascotFrameCount; ++i) {
      const auto c = Colour(i);
      MascotFrames[i] = testsupport::SolidTexture(static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                                  static_cast<unsigned char>(c[2]));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  ~PlainMascot() {
    for (uint32_t& frame : MascotFrames) glDeleteTextures(1, &frame);
    std::memcpy(MascotFrames, saved, sizeof saved);
  }
  // The pixels of the window's middle of the mascot in its picture `frame`.
  static int Shows(int frame) {
    const auto c = Colour(frame);
    return Picture::Read().Count(150, 130, 200, 170, [&](int r, int g, int b) {
      return r == c[0] && g == c[1] && b == c[2];
    });
  }
};

// On ticks the lesson menu is kept, untouched, until its mascot turns to its
// next picture (every fifth frame); that frame is drawn, and drawn right:
// the mascot shows its new picture and the whole window equals the frame
// drawn afresh.
TEST_F(DrawingState, TheMenuOnTicksIsKeptUntilItsMascotMovesAndThenDrawnRight) {
  const PlainMascot mascot;

  Draw(ScreenLessonMenu, LessonMenu.Cells);
  DisplayCallback();  // the window's own redraw: shown, frame counter 2
  for (int tick = 2; tick < 17; ++tick) {
    SCOPED_TRACE("frame " + std::to_string(tick));
    ASSERT_EQ(LessonMenu.Cells.FrameCounter, tick);
    const FrameCounts before = RecordedFrameCounts();
    TimerDisplayCallback();
    const FrameCounts after = RecordedFrameCounts();
    const bool turns = tick % 5 == 0;
    EXPECT_EQ(after.shown - before.shown, turns ? 1 : 0);
    if (!turns) {
      EXPECT_EQ(after.keptAsLeft - before.keptAsLeft, 1) << "a kept frame changed the drawing state";
      continue;
    }
    EXPECT_EQ(PlainMascot::Shows(tick / 5), 50 * 40);
    const Picture onTick = Picture::Read();
    LessonMenu.Cells.FrameCounter = tick;
    DisplayCallback();
    EXPECT_EQ(DifferentPixels(onTick, Picture::Read()), 0) << "the frame drawn on the tick differs from the whole";
  }
}

// Between the mascot's turns, with nothing come in, the menu's frames are
// known unchanged and not even recorded. What comes in between two ticks
// (the pointer onto a lesson's button and off it, a key that moves the
// focus) is drawn on the next tick, as the frame drawn afresh shows it.
TEST_F(DrawingState, TheMenuIsNotDrawnAgainBetweenItsTurnsUnlessSomethingCameIn) {
  const PlainMascot mascot;
  // The buttons' places are known once the menu has been drawn.
  Draw(ScreenLessonMenu, LessonMenu.Cells);
  DisplayCallback();  // the window's own redraw: shown, frame counter 2
  // Lesson 2's button: hovered, its background turns from green to blue.
  const ButtonRecord& button = LessonMenu.LessonButtons[1];
  ASSERT_LT(button.X1, button.X2) << "the menu drew no button for lesson 2";
  const auto hovered = [&] {
    return Picture::Read().Count(button.X1 + 4, button.Y1 + 4, button.X2 - 4, button.Y2 - 4,
                                 [](int, int g, int b) { return b > g; });
  };
  const int x = (button.X1 + button.X2) / 2, y = WindowHeight - (button.Y1 + button.Y2) / 2;
  const auto nothing = [] {};
  const struct {
    const char* what;
    std::function<void()> between;  // before the tick, outside any frame
    bool drawn;
    bool hover;  // lesson 2's button shows the pointer over it after the tick
  } ticks[] = {
      {"nothing", nothing, false, false},
      {"the pointer onto lesson 2", [&] { PassiveMotionCallback(x, y); }, true, true},
      {"nothing, the pointer resting", nothing, false, true},
      {"the mascot's turn", nothing, true, true},
      {"nothing after the turn", nothing, false, true},
      {"the pointer off the button", [] { PassiveMotionCallback(1000, 20); }, true, false},
      {"the down arrow", [] { SpecialKeyCallback(GLUT_KEY_DOWN, 1000, 20); }, true, false},
      {"nothing again", nothing, false, false},
  };
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.what);
    const int tick = LessonMenu.Cells.FrameCounter;
    ASSERT_EQ(tick % 5 == 0, std::string(t.what) == "the mascot's turn");
    t.between();
    const FrameCounts before = RecordedFrameCounts();
    TimerDisplayCallback();
    const FrameCounts after = RecordedFrameCounts();
    EXPECT_EQ(after.shown - before.shown, t.drawn ? 1 : 0);
    EXPECT_EQ(after.keptByKey - before.keptByKey, t.drawn ? 0 : 1) << "a frame known unchanged was recorded";
    EXPECT_EQ(hovered() > 0, t.hover);
    EXPECT_EQ(PlainMascot::Shows(tick / 5), 50 * 40);
    // The window as the tick left it is the whole frame drawn afresh.
    const Picture onTick = Picture::Read();
    LessonMenu.Cells.FrameCounter = tick;
    DisplayCallback();
    EXPECT_EQ(DifferentPixels(onTick, Picture::Read()), 0) << "the tick left another picture than the whole";
  }
}

// The texts in the colours the lesson gives them, unblended: the title and
// the option labels black, the answer box's words blue (0, 0, 0.8).
TEST_F(DrawingState, ThePitchLessonsTextsKeepTheirColours) {
  ASSERT_TRUE(PitchLessonToAnswering());
  StillAnsweringView();
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/drawing_state_pitch_answering.png");
  const Picture p = Picture::Read();
  const struct {
    const char* text;
    int x1, y1, x2, y2;
    float r, g, b;
  } texts[] = {
      {"Ear Training: 50", 300, 699, 444, 714, 0, 0, 0},
      {"The second", 770, 515, 860, 530, 0, 0, 0.8f},
      {"Set Delay Time between notes:", 35, 121, 296, 136, 0, 0, 0},
      {"Quit Exercise ...", 620, 25, 770, 40, 0, 0, 0},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_GT(p.Near(t.x1, t.y1, t.x2, t.y2, t.r, t.g, t.b), 40);
    EXPECT_GT(p.TextContrast(t.x1, t.y1, t.x2, t.y2), 7.0);
  }
}

// While the tones play, the progress bar fills the Sequential button and its
// caption stays readable on it; the delay slider's knob shows at its left end.
TEST_F(DrawingState, TheSequentialBarKeepsItsCaptionAndTheDelayKnobShows) {
  ASSERT_TRUE(PitchLessonToAnswering());
  Dispatch(ScreenEarTraining50CentsLesson);
  ASSERT_GT(EarTraining.Pitch.PlayProgressLeft, 0);
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/drawing_state_sequential.png");
  const Picture p = Picture::Read();
  const auto bar = [](int r, int g, int b) { return r > 100 && g < 20 && b > 60 && b < 90; };
  EXPECT_GT(p.Count(86, 146, 199, 162, bar), 1200) << "the bar covers the button";
  const auto white = [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; };
  EXPECT_GT(p.Count(89, 147, 200, 162, white), 60) << "\"Sequential\" on the bar";
  // The knob at place 0: a dark handle across the slider's left end.
  const auto handle = [](int r, int g, int b) { return r < 100 && g < 100 && b < 100; };
  EXPECT_GT(p.Count(452, 117, 459, 144, handle), 80);
  EXPECT_EQ(p.Count(470, 121, 650, 140, handle), 0) << "the rest of the slider";
}

}  // namespace
