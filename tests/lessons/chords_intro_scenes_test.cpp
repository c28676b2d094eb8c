// Every kind of scene of chapters 1 to 5 drawn from the built data folder's
// pictures into the test window and written to the build folder: the walk-in
// on the ladder, the picture scenes with steps, a sounding chord, the quiz
// pages, the verdicts, the triad tables, the raising of a note, the small
// pictures, the build steps, the inversion figures and the matrix frame.
// Each scene must draw without a picture missing (which would stop the
// program) and leave its mark where the scene puts it.
#include <AL/al.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <filesystem>
#include <set>
#include <string>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/picture.h"
#include "lesson_fixture.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/narrated/narrated_film.h"
#include "media/image_sets.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "scene_cover.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

// This refers to the lesson's own global cells, so a value a test writes here is what
// ChordsIntroLessonDisplay reads on its next call. The cells outlive each test. SetUp renews just
// some of them, which is why the tests set the quiz answers and ChapterPrepared themselves before
// a scene that depends on them.
ChordsIntroLessonCells& L = ChordsIntroLesson;

// Each test gets the window, the pictures, the buttons and a recording sound layer from SetUp,
// then calls Scene with one chapter position after another. Scenes in a test run in order on the
// same lesson cells, so an answer set for one scene still holds in the next.
class ChordsIntroScenes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {}
  void SetUp() override {
    // Both needs are checked before anything is installed or loaded. GoogleTest calls TearDown
    // even when SetUp stops here, so TearDown has to cope with a fixture that was only partly set
    // up.
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    root_ = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
    if (!std::filesystem::exists(root_ + "images.prod/Images7")) SONOPTRA_MISSING() << "needs the built data folder";
    testsupport::EnsureTestWindow();
    // The layer that was in place is kept so that TearDown can put it back for whatever test runs
    // next.
    previous_ = lessontest::UseRecordingLayer(layer_);
    DataFolder = root_;
    // Both ranges include their last step: 187 to 302 is 116 steps, and 304 to 318 in the loop
    // below is 15. Step 303 belongs to neither.
    for (int step = 187; step <= 302; ++step) LoadImages7Step(step);
    for (int step = 304; step <= 318; ++step) LoadImages9Step(step);
    ListOpen = 0;
    EditingActive = 0;
    ClearAlertLines();
    // The layout tests read button records such as L.NoteAnswers and L.QualityPlay directly, so
    // the buttons must exist before any test body starts.
    CreateChordsIntroLessonButtons();
    for (NarratedImageSet* s : {&L.Images10, &L.Images14, &L.Images26, &L.Images27, &L.Images28,
                                &L.Images31, &L.Images32})
      LoadNarratedImageSetAtOnce(*s);
    // Fresh cells keep a PendingAction left by an earlier test from being carried out in the first
    // frame of this one.
    L.Actions = ScreenCells{};
    L.Clips = NarratorClips{};
    // Scene asserts that this value still stands after its frames, which shows that the lesson has
    // not left its screen.
    ScreenState = ScreenChordsIntroLesson;
    ResetVoices(27);
    SetActiveVoiceCount(3);
  }
  void TearDown() override {
    // If SetUp stopped early, layer_ was never installed and previous_ is still null. Without this
    // check the voices would be handed that null layer.
    if (CurrentVoiceSoundLayer() == &layer_) {
      // The voices are stopped while layer_ is still the current layer, and only then is the
      // earlier one restored. The order matters because layer_ is a member and is destroyed right
      // after TearDown.
      StopAllVoices();
      SetVoiceSoundLayer(previous_);
    }
    for (NarratedImageSet* s : {&L.Images10, &L.Images14, &L.Images26, &L.Images27, &L.Images28,
                                &L.Images31, &L.Images32})
      FreeNarratedImageSet(*s);
  }

  // Runs the chapter's frames from..to, looks for the scene's marks in the
  // last one and writes its picture.
  void Scene(const std::string& name, int32_t progress, int32_t from, int32_t to,
             std::initializer_list<lessontest::Mark> marks) {
    // Progress runs one ahead of the chapter number: progress 2 plays chapter 1, and progress 13
    // plays chapter 12. The scene names start with the chapter, so "5_closing_words" goes with
    // progress 6.
    L.Progress = progress;
    L.Chapter = progress - 1;
    L.Frame = LessonFrameCounter{};
    // The loop relies on ChordsIntroLessonDisplay to move this counter on. With from and to both
    // 860 it goes straight to that frame, while 1446 to 1452 plays the frames between in order. It
    // also stops as soon as the lesson changes Progress.
    L.Frame.value = from;
    while (L.Frame.value <= to && L.Progress == progress) ChordsIntroLessonDisplay();
    // A failed ASSERT returns from Scene only, not from the test that called it. The marks and the
    // picture of this scene are then skipped, and the test goes on with its next scene.
    ASSERT_EQ(L.Progress, progress) << name;
    ASSERT_EQ(ScreenState, ScreenChordsIntroLesson) << name;
    // The marks are checked against what the last frame left in the window, so nothing may draw
    // between the loop and this call. A mark that fails does not keep the picture below from being
    // written, which leaves something to look at.
    lessontest::ExpectMarks(name, marks);
    EXPECT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/chords_intro_scene_" + name + ".png"));
  }
  // Only the upper four bits of each channel count, so slightly uneven white still passes:
  // 0xf8f3ff is white here, while 0xefffff is not, because its red gives 0xe0.
  static bool WhiteAt(int x, int y) { return (testsupport::ReadPixelRgb(x, y) & 0xf0f0f0) == 0xf0f0f0; }

  std::string root_;
  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
};

TEST_F(ChordsIntroScenes, ChapterOneAndTheCountQuiz) {
  Scene("1_walk_in", 2, 23, 50, {{946, 287, 0xf49e46}, {43, 32, 0xf49e46}, {667, 587, 0x141414}});
  Scene("1_ladder_bubble", 2, 100, 100, {{988, 296, 0xf49e46}});
  // WalkX and WalkY hold the place the scene just drawn left them at, so this must stay between
  // that scene and the next. Window y grows upwards, so adding 225 looks above the figure.
  EXPECT_TRUE(WhiteAt(static_cast<int>(L.WalkX) + 60, static_cast<int>(L.WalkY) + 225));  // the box over Purrlo's head
  Scene("1_two_thirds", 2, 860, 860, {{715, 269, 0xf49e46}, {781, 356, 0xf4929e}, {787, 203, 0xf49e46}});
  Scene("1_chord_sounding", 2, 1446, 1452, {{970, 362, 0xf49e46}, {1006, 446, 0xf4929e}, {1045, 326, 0xf49e46}});
  Scene("1_minor_column", 2, 1600, 1600, {{910, 350, 0xf49e46}, {967, 446, 0xf4929e}, {973, 293, 0xf49e46}});
  Scene("1_question", 2, 2400, 2400, {{940, 341, 0xf49e46}, {880, 446, 0xf4929e}, {874, 293, 0xf49e46}});
  // Setting the flag by hand draws the quiz page without its setup. Tests that want the setup
  // clear the flag and draw frame 0 first.
  L.ChapterPrepared = true;
  L.CountAnswer = 0;
  Scene("2_count_quiz", 3, 10, 10, {{802, 230, 0x99cc80}, {88, 23, 0xf49e46}, {736, 185, 0x99cc80}});
  // Four is the right count, so the scene shows the green verdict mark and the white "Good". The
  // verdict is looked at in frame 2610, 44 frames past the return frame set here.
  L.CountAnswer = 4;
  L.QuizReturnFrame = 2566;
  Scene("3_count_verdict", 4, 2610, 2610, {{910, 212, 0xf49e46}, {736, 206, 0x008800}, {919, 314, 0xf4929e}});
  EXPECT_TRUE(WhiteAt(867, 309));  // "Good"
}

TEST_F(ChordsIntroScenes, TriadQualities) {
  L.CountAnswer = 4;
  Scene("3_table_reveal", 4, 3100, 3100, {{628, 410, 0xf49e46}, {43, 32, 0xf49e46}, {1045, 56, 0x99cc80}});
  Scene("3_full_table", 4, 3300, 3300, {{739, 380, 0xf49e46}, {844, 170, 0x00a0e2}, {703, 464, 0xf4929e}});
  Scene("3_diminished_sounding", 4, 3847, 3855, {{1027, 344, 0xf49e46}, {661, 581, 0x141414}, {649, 461, 0x141414}});
  Scene("3_four_columns", 4, 4300, 4300, {{1075, 347, 0xf49e46}});
  Scene("3_listen_bowed", 4, 4872, 4880, {{1051, 338, 0xf49e46}, {43, 32, 0xf49e46}, {661, 581, 0x141414}});
}

TEST_F(ChordsIntroScenes, QualityQuizAndItsVerdict) {
  // The quality asked is fixed here, and QualityAnswer is later given the same 5, which makes the
  // verdict the one for a right answer.
  L.QuizQuality = 5;
  L.ChapterPrepared = false;
  Scene("4_quality_setup", 5, 0, 0, {{838, 230, 0x99cc80}, {37, 53, 0xf49e46}, {445, 110, 0x99cc80}});
  // Writing the action stands in for a press on the button. The single display call that follows
  // carries it out, and Scene then restarts the frame counter without clearing the result.
  L.Actions.PendingAction = ChordsIntroQualityShowOnLadder;
  ChordsIntroLessonDisplay();
  Scene("4_quality_quiz_ladder", 5, 30, 40, {{931, 584, 0x00cc00}, {1060, 614, 0x00cc00}, {1003, 569, 0x00cc00}});
  L.QualityAnswer = 5;
  L.QuizReturnFrame = 5506;
  Scene("5_quality_verdict", 6, 5560, 5560, {{835, 227, 0x008800}, {994, 155, 0xf49e46}, {976, 314, 0xf4929e}});
  Scene("5_closing_words", 6, 5600, 5600, {{931, 569, 0x00cc00}, {43, 32, 0xf49e46}, {622, 110, 0x99cc80}});
}

TEST_F(ChordsIntroScenes, Inversions) {
  Scene("5_interval_start", 6, 6300, 6300, {{895, 227, 0xf49e46}, {43, 32, 0xf49e46}, {667, 587, 0x141414}});
  Scene("5_raising_root", 6, 6560, 6560, {{634, 254, 0xf49e46}, {226, 524, 0x28aa3c}, {670, 341, 0xf4929e}});
  Scene("5_small_pictures", 6, 6850, 6850, {{523, 515, 0xf49e46}, {484, 599, 0xf4929e}, {478, 446, 0xf49e46}});
  Scene("5_interval_marker", 6, 7070, 7070, {{547, 248, 0xf49e46}, {226, 524, 0x28aa3c}, {511, 332, 0xf4929e}});
  Scene("5_first_inversion_raising", 6, 8650, 8650, {{880, 353, 0xf49e46}, {913, 440, 0xf4929e}, {934, 281, 0xf49e46}});
  Scene("5_three_columns", 6, 9100, 9100, {{940, 359, 0xf49e46}, {997, 281, 0xf49e46}, {979, 440, 0xf4929e}});
  Scene("5_build_step_sliding", 6, 9600, 9600, {{1054, 359, 0xf49e46}, {925, 167, 0x00a0e2}, {991, 428, 0xf49e46}});
  Scene("5_build_step_sounding", 6, 10034, 10040, {{817, 356, 0xf49e46}, {868, 281, 0xf49e46}, {850, 440, 0xf4929e}});
  Scene("5_inversions_red_markers", 6, 10700, 10700, {{955, 371, 0xf49e46}, {868, 293, 0xf49e46}, {874, 446, 0xf4929e}});
  Scene("5_marked_black_note", 6, 11800, 11800, {{814, 353, 0xf49e46}, {850, 440, 0xf4929e}, {868, 281, 0xf49e46}});
  Scene("5_matrix_frame", 6, 12100, 12100, {{997, 293, 0xf49e46}, {247, 206, 0x99cc80}, {550, 257, 0x99cc80}});
}

TEST_F(ChordsIntroScenes, ExploreAndInversionQuiz) {
  L.ChapterPrepared = false;
  Scene("6_explore_setup", 7, 5, 5, {{1057, 518, 0xcc0000}, {37, 53, 0xf49e46}, {550, 257, 0x99cc80}});
  L.ExploreRootPitch = 31;
  // Matrix actions are numbered on from the first, so adding 3 picks the fourth. The root pitch is
  // set before the action is carried out by the display call below.
  L.Actions.PendingAction = ChordsIntroMatrixFirst + 3;
  ChordsIntroLessonDisplay();
  Scene("6_explore_e_major", 7, 20, 20, {{58, 515, 0x141414}, {1045, 56, 0x99cc80}, {676, 554, 0xcc0000}});
  EXPECT_FALSE(WhiteAt(700, 500));  // the chord's name over the red box
  // The flag is cleared again because the previous chapter's scenes ran in this same test, and the
  // inversion quiz needs its own setup frame.
  L.ChapterPrepared = false;
  L.InversionQuizPlayed = 1;
  Scene("7_inversion_setup", 8, 0, 0, {{748, 500, 0x00a0e2}, {274, 110, 0x99cc80}, {754, 227, 0x99cc80}});
  L.Actions.PendingAction = ChordsIntroInversionShowOnLadder;
  ChordsIntroLessonDisplay();
  Scene("7_inversion_quiz_ladder", 8, 30, 40, {{958, 581, 0x00cc00}, {55, 17, 0xf49e46}, {625, 110, 0x99cc80}});
  L.InversionQuizAnswer = 1;
  L.QuizReturnFrame = 12316;
  Scene("8_inversion_verdict", 9, 12360, 12360, {{943, 230, 0xf49e46}, {751, 251, 0x008800}, {847, 245, 0x008800}});
  EXPECT_TRUE(WhiteAt(940, 310));  // "Good"
}

TEST_F(ChordsIntroScenes, AddedThirdAndSeventhCount) {
  L.InversionQuizPlayed = L.InversionQuizAnswer = 0;
  Scene("8_other_names", 9, 12400, 12400, {{748, 500, 0x00a0e2}, {43, 32, 0xf49e46}, {622, 110, 0x99cc80}});
  Scene("8_added_third", 9, 12750, 12750, {{613, 323, 0xf49e46}, {868, 587, 0x141414}, {850, 461, 0x141414}});
  Scene("8_major_seventh", 9, 12930, 12930, {{661, 353, 0xf49e46}, {751, 278, 0xf49e46}, {733, 437, 0xf4929e}});
  Scene("8_tail_up", 9, 13000, 13000, {{739, 359, 0xf49e46}, {832, 308, 0xf49e46}, {799, 446, 0xf4929e}});
  L.ChapterPrepared = false;
  Scene("9_count_setup", 10, 0, 0, {{739, 227, 0x99cc80}, {88, 23, 0xf49e46}, {802, 269, 0x99cc80}});
  Scene("9_count_quiz", 10, 10, 10, {{742, 227, 0x99cc80}, {37, 53, 0xf49e46}, {868, 587, 0x141414}});
  // Nine is a wrong count, so this scene covers the verdict for a wrong answer: its mark is yellow
  // (0xffff00) where the right ones are green (0x008800). The next test sets 8, the right count.
  L.SeventhCountAnswer = 9;
  Scene("10_count_verdict_wrong", 11, 13440, 13440, {{865, 230, 0xf49e46}, {736, 185, 0xffff00}, {919, 326, 0xf49e46}});
}

TEST_F(ChordsIntroScenes, SeventhChords) {
  L.SeventhCountAnswer = 8;
  Scene("10_thirds_only", 11, 13500, 13500, {{1048, 290, 0xf49e46}, {43, 32, 0xf49e46}, {1015, 56, 0x99cc80}});
  Scene("10_eight_filling", 11, 13760, 13770, {{955, 275, 0xf49e46}, {460, 581, 0x141414}, {448, 461, 0x141414}});
  Scene("10_full_table", 11, 14120, 14120, {{1087, 299, 0xf49e46}, {532, 503, 0xd62828}, {550, 116, 0xd62828}});
  Scene("10_nine_rows", 11, 14850, 14860, {{1066, 293, 0xf49e46}, {43, 32, 0xf49e46}, {460, 581, 0x141414}});
  Scene("10_graphic_table", 11, 14950, 14950, {{937, 314, 0x209b76}, {952, 698, 0xed8928}, {1117, 128, 0xf49e46}});
  Scene("10_inversions", 11, 15420, 15425, {{391, 278, 0xf49e46}, {667, 587, 0x141414}, {649, 461, 0x141414}});
  Scene("10_sliding_copy", 11, 15600, 15600, {{403, 272, 0xf49e46}, {1045, 56, 0x99cc80}, {43, 32, 0xf49e46}});
  Scene("10_four_note_figure", 11, 15800, 15800, {{403, 272, 0xf49e46}, {1045, 56, 0x99cc80}, {43, 32, 0xf49e46}});
  Scene("10_dominant_column", 11, 16200, 16200, {{70, 515, 0x141414}, {67, 587, 0x141414}, {49, 461, 0x141414}});
  Scene("10_harmonic_table", 11, 17390, 17395, {{1018, 332, 0xf49e46}, {1057, 419, 0xf4929e}, {1093, 281, 0xf49e46}});
  Scene("10_text_page", 11, 17900, 17900, {{1030, 293, 0xf49e46}, {994, 380, 0xf4929e}, {1075, 221, 0xf49e46}});
}

TEST_F(ChordsIntroScenes, MissingNoteAndTheClosingChapter) {
  L.ChapterPrepared = false;
  // These three cells fix the question, so the marks below do not depend on a random choice.
  // MissingNoteAnswer is later set to the same 9 as MissingNoteCorrect to get the right verdict.
  L.MissingNoteQuality = 6;
  L.MissingNoteTone = 3;
  L.MissingNoteCorrect = 9;
  Scene("11_missing_setup", 12, 0, 0, {{799, 395, 0x99cc80}, {37, 53, 0xf49e46}, {49, 587, 0x141414}});
  L.Actions.PendingAction = ChordsIntroShowOnStaff;
  ChordsIntroLessonDisplay();
  Scene("11_missing_on_staff", 12, 5, 5, {{1015, 584, 0xcc0000}, {97, 203, 0x000000}, {547, 257, 0xcc00cc}});
  L.MissingNoteAnswer = 9;
  Scene("12_missing_verdict", 13, 18450, 18450, {{1030, 578, 0x00cc00}, {916, 188, 0xf49e46}, {799, 305, 0x008800}});
  Scene("12_full_chord", 13, 18490, 18490, {{838, 257, 0x99cc80}, {43, 584, 0x141414}, {73, 17, 0xf49e46}});
  Scene("12_more_thirds", 13, 18600, 18600, {{1000, 299, 0xf49e46}, {1045, 221, 0xf49e46}, {964, 380, 0xf4929e}});
  Scene("12_stacked_thirds", 13, 19400, 19400, {{997, 212, 0xf49e46}, {943, 299, 0xf4929e}, {940, 146, 0xf49e46}});
  Scene("12_scale_degrees", 13, 20200, 20200, {{871, 278, 0xf49e46}, {61, 581, 0x141414}, {49, 461, 0x141414}});
  Scene("12_location", 13, 20860, 20860, {{52, 428, 0x141414}, {46, 587, 0x141414}, {31, 527, 0x141414}});
  Scene("12_phase", 13, 22400, 22400, {{133, 530, 0xf49e46}, {274, 413, 0x464650}, {274, 605, 0x464650}});
  Scene("12_summary_qualities", 13, 23590, 23590, {{874, 200, 0xf49e46}, {667, 587, 0x141414}, {649, 461, 0x141414}});
  Scene("12_summary_seventh", 13, 23660, 23750, {{544, 572, 0xf49e46}, {877, 515, 0x141414}, {607, 332, 0xd62828}});
  Scene("12_summary_end", 13, 24200, 24200, {{943, 650, 0xf49e46}, {649, 461, 0x141414}, {667, 587, 0x141414}});
}

// --- the quiz pages' layout ------------------------------------------------------------------

// Where the ladder stands at the left, the title stands right of it at x 600,
// not under the ladder with its tail showing beside it.
TEST_F(ChordsIntroScenes, TitlesStandClearOfTheLadder) {
  // The two strips share the same height and split just left of x 600. Dark pixels in the first
  // mean a title that starts too far left; the second must hold more than 30, so a title that is
  // not drawn at all cannot pass.
  const auto titleBeside = [](const guitest::Picture& p) { return p.Dark(345, 699, 598, 716); };
  const auto titleAt600 = [](const guitest::Picture& p) { return p.Dark(600, 699, 690, 716); };
  L.ChapterPrepared = true;
  L.CountAnswer = 0;
  Scene("2_count_quiz", 3, 10, 10, {{802, 230, 0x99cc80}, {88, 23, 0xf49e46}, {736, 185, 0x99cc80}});
  guitest::Picture p = guitest::Picture::Read();
  EXPECT_EQ(titleBeside(p), 0) << "the count quiz";
  EXPECT_GT(titleAt600(p), 30) << "the count quiz";
  L.QuizQuality = 5;
  L.ChapterPrepared = false;
  Scene("4_quality_setup", 5, 0, 0, {{838, 230, 0x99cc80}, {37, 53, 0xf49e46}, {445, 110, 0x99cc80}});
  // The setup frame above prepares the page, and this later frame is the one that gets measured.
  Scene("4_quality_quiz", 5, 10, 10, {{838, 230, 0x99cc80}, {37, 53, 0xf49e46}, {445, 110, 0x99cc80}});
  p = guitest::Picture::Read();
  EXPECT_EQ(titleBeside(p), 0) << "the quality quiz";
  EXPECT_GT(titleAt600(p), 30) << "the quality quiz";
  L.ChapterPrepared = false;
  L.InversionQuizPlayed = 1;
  Scene("7_inversion_setup", 8, 0, 0, {{748, 500, 0x00a0e2}, {274, 110, 0x99cc80}, {754, 227, 0x99cc80}});
  Scene("7_inversion_quiz", 8, 10, 10, {{844, 230, 0x99cc80}, {37, 53, 0xf49e46}, {667, 587, 0x141414}});
  p = guitest::Picture::Read();
  EXPECT_EQ(titleBeside(p), 0) << "the inversion quiz";
  EXPECT_GT(titleAt600(p), 30) << "the inversion quiz";
  // Without the ladder the title keeps its place.
  L.ChapterPrepared = false;
  L.MissingNoteQuality = 6;
  L.MissingNoteTone = 3;
  L.MissingNoteCorrect = 9;
  Scene("11_missing_setup", 12, 0, 0, {{799, 395, 0x99cc80}, {37, 53, 0xf49e46}, {49, 587, 0x141414}});
  p = guitest::Picture::Read();
  // This page has no ladder at the left, so the title is looked for in a strip from x 300 instead
  // of 600.
  EXPECT_GT(p.Dark(300, 699, 390, 716), 30) << "the missing-note quiz";
}

// The names over the four triads keep out of the points panel (x 920..1065,
// y 565..620) that the quality quiz draws over them.
TEST_F(ChordsIntroScenes, TheTriadNamesLeaveThePointsPanelFree) {
  // The picture is drawn alone, not through a lesson frame, so the window must be cleared first.
  // Otherwise pixels of an earlier scene would count as ink.
  glClear(GL_COLOR_BUFFER_BIT);
  DrawChordsIntroLessonPicture(16);
  const guitest::Picture p = guitest::Picture::Read();
  // One channel under 200 is enough to count as ink, so a pale yellow such as 255, 255, 150
  // counts, while a light grey of 230 does not.
  const auto ink = [](int r, int g, int b) { return r < 200 || g < 200 || b < 200; };
  EXPECT_GT(p.Count(700, 560, 920, 680, ink), 200) << "the names are drawn";
  // The area is the panel widened by 2 pixels on each side, 918 to 1067 by 563 to 622, so the
  // names must keep a small gap. The check above makes sure that a zero here does not come from an
  // empty picture.
  EXPECT_EQ(p.Count(918, 563, 1067, 622, ink), 0);
}

// The missing-note question's box is closed all round: the C5 button
// (y 409..427) stands below its bottom edge, not on it.
TEST_F(ChordsIntroScenes, TheTopNoteButtonStandsBelowTheQuestionBox) {
  L.ChapterPrepared = false;
  L.MissingNoteQuality = 6;
  L.MissingNoteTone = 3;
  L.MissingNoteCorrect = 9;
  Scene("11_missing_setup", 12, 0, 0, {{799, 395, 0x99cc80}, {37, 53, 0xf49e46}, {49, 587, 0x141414}});
  const guitest::Picture p = guitest::Picture::Read();
  int longest = 0;
  // Each row is measured as a strip one pixel high and 390 wide, and the fullest one is kept. The
  // bottom edge must fill at least 385 of the 390, a length the box's upright sides cannot reach
  // in a row they merely cross.
  for (int y = 400; y < 450; ++y) longest = std::max(longest, p.Near(705, y, 1095, y + 1, 0.0f, 0.0f, 0.8f));
  EXPECT_GE(longest, 385) << "the box's bottom edge runs unbroken";
  const ButtonRecord& c5 = L.NoteAnswers[0];
  // The record is picked by its index, so its caption is checked too. If the order of the answers
  // changed, the test would otherwise measure another button.
  EXPECT_EQ(c5.Caption, "C5");
  // The area reaches 3 pixels above the button's top, up to y 430 for a button that ends at 427,
  // so an edge that just touches the button is found as well.
  EXPECT_EQ(p.Near(c5.X1, c5.Y1, c5.X2, c5.Y2 + 3, 0.0f, 0.0f, 0.8f), 0);
}

// A caption ends inside its button's outline (drawn 3 pixels in from X2).
TEST_F(ChordsIntroScenes, PlayRowCaptionsFitTheirButtons) {
  // The caption is reckoned to start 4 pixels in from X1 and to take 9 pixels a character. Six
  // characters end at 4 + 54 = 58, so the button must be at least 61 wide to leave the 3 pixels
  // for its outline.
  for (const ButtonRecord* row : {L.QualityPlay, L.InversionPlay, L.NotePlay})
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(row[k].X1 + 4 + 9 * static_cast<int>(row[k].Caption.size()), row[k].X2 - 3) << row[k].Caption;
}

// --- what the scenes leave visible ------------------------------------------------------------

// What a bubble may lie on although the chapter draws it there: a picture
// the narration does not talk about in those frames.
struct NotTalkedAbout {
  // Both frame numbers are included, while the area's right and top edges are not: in the first
  // entry below a pixel at x 1094 is excused and one at x 1095 is still checked.
  int32_t chapter, from, to;
  scenecover::Rect area;
  const char* what;
};
// An entry excuses only its own area in its own frames, and only for bubbles. The check of the
// mascot itself does not consult this table.
constexpr NotTalkedAbout kNotTalkedAbout[] = {
    {8, 12395, 12674, {705, 340, 1095, 421}, "the answered inversion quiz's question and its box"},
    {12, 21660, 22885, {198, 615, 310, 690}, "the sound card's blank top-left corner; the waves begin lower"},
};

// Every scene of the narrated chapters, from the mascot's timelines, drawn
// three times at its second, middle and last frame: once with the mascot's
// pictures painted in a colour of their own, which shows where it stands in
// front; once with them hidden, which shows what it stands on; and once with
// the bubbles left out too, which shows what they stand on. Whatever the
// chapter draws there (the ladder, the staff and its notes, a table, a
// picture, a caption, the bubble's words) would be hidden.
TEST_F(ChordsIntroScenes, TheMascotAndItsBubblesLeaveWhatEachSceneDrawsVisible) {
  // These are 33 textures, 30 from Images27 and 3 from Images14. The vector goes away at the end
  // of the test body, before TearDown frees the image sets the textures belong to.
  std::vector<scenecover::KeptTexture> mascot;
  for (int32_t k = 2; k <= 31; ++k) mascot.emplace_back(L.Images27.Texture(k));
  for (int32_t k = 1; k <= 3; ++k) mascot.emplace_back(L.Images14.Texture(k));
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  // Rounding instead of cutting off matters for the comparison with pixels read back: 0.5 becomes
  // 127.5 and then 128. A clear colour of 1, 0.5, 0 gives the background 0xFF8000.
  const auto byte = [](float c) { return static_cast<uint32_t>(std::lround(c * 255)); };
  const uint32_t background = byte(clear[0]) << 16 | byte(clear[1]) << 8 | byte(clear[2]);
  // The quizzes before the verdicts that open chapters 3, 5, 8, 10 and 12 were answered right.
  L.CountAnswer = 4;
  L.QuizQuality = L.QualityAnswer = 5;
  L.InversionQuizPlayed = L.InversionQuizAnswer = 1;
  L.SeventhCountAnswer = 8;
  L.MissingNoteQuality = 6;
  L.MissingNoteTone = 3;
  L.MissingNoteCorrect = L.MissingNoteAnswer = 9;
  // The watch is declared before its guard, so the guard is destroyed first and the drawing code
  // lets go of the pointer before the watch itself is gone, however the test ends.
  SpeechBubbleWatch watch;
  struct Unwatch {
    ~Unwatch() { WatchSpeechBubbles(nullptr); }
  } unwatch;
  // Draws one frame of a chapter from a fresh counter, so frames can be asked for in any order and
  // repeated for each pass. It returns false when the lesson has moved on to another chapter or
  // screen, and the caller then leaves that frame out.
  const auto draw = [&](int32_t progress, int32_t frame, SpeechBubbleWatch* w) {
    L.Progress = progress;
    L.Chapter = progress - 1;
    L.ChapterPrepared = true;
    L.Frame = LessonFrameCounter{};
    L.Frame.value = frame;
    // The list is emptied for every watched frame, so it holds the boxes of the latest draw only.
    if (w != nullptr) w->drawn.clear();
    WatchSpeechBubbles(w);
    ChordsIntroLessonDisplay();
    WatchSpeechBubbles(nullptr);
    return L.Progress == progress && ScreenState == ScreenChordsIntroLesson;
  };
  std::vector<std::string> faults;
  int32_t looked = 0, scenes = 0, bubbles = 0;
  for (int32_t chapter : {1, 3, 5, 8, 10, 12}) {
    const std::span<const MascotScene> timeline = ChordsIntroMascotTimeline(chapter).scenes;
    std::vector<int32_t> frames;
    // The last scene of chapter 12 ends the lesson and leaves the screen.
    const size_t count = chapter == 12 ? timeline.size() - 1 : timeline.size();
    for (size_t k = 0; k < count; ++k) {
      const int32_t first = timeline[k].first;
      // A scene lasts until the frame before the next one starts, and the last scene is given 40
      // frames. With starts at 100 and 160 the frames looked at are 101, 129 and 159.
      const int32_t last = k + 1 < timeline.size() ? timeline[k + 1].first - 1 : first + 40;
      // Very short scenes would give the same frame twice, so only a frame later than the last one
      // kept is added. A scene from 100 to 102 gives 101, 101 and 102, of which 101 and 102 stay.
      for (int32_t f : {first + 1, (first + last) / 2, last})
        if (frames.empty() || frames.back() < f) frames.push_back(f);
      ++scenes;
    }
    const auto fault = [&](int32_t frame, const std::string& what) {
      faults.push_back("chapter " + std::to_string(chapter) + " frame " + std::to_string(frame) + ": " + what);
    };
    // Where the mascot stands in front, frame by frame, then what it covers.
    std::vector<std::vector<bool>> shown(frames.size());
    // All frames are drawn with the painted mascot before it is hidden, so the textures change
    // twice a chapter and not twice a frame. The later passes must draw the same frames, since the
    // masks are matched to them pixel by pixel.
    for (auto& t : mascot) t.Paint(scenecover::kMascotColour);
    for (size_t i = 0; i < frames.size(); ++i)
      if (draw(chapter + 1, frames[i], nullptr)) shown[i] = scenecover::Window().MaskOf(scenecover::kMascotColour);
    for (auto& t : mascot) t.Hide();
    std::vector<std::vector<SpeechBubbleWatch::Box>> boxes(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      // An empty mask means that the painted draw left the chapter or the screen, so there is
      // nothing to compare.
      if (shown[i].empty() || !draw(chapter + 1, frames[i], &watch)) continue;
      ++looked;
      const scenecover::Window w;
      scenecover::Rect box{};
      if (const int n = w.InkUnder(shown[i], background, box); n > 0)
        fault(frames[i], "the mascot covers " + std::to_string(n) + " drawn pixels in " + scenecover::Describe(box));
      // The boxes are copied because the next watched draw empties the list, and the pass without
      // bubbles still needs them.
      boxes[i] = watch.drawn;
      // A bubble's box is filled white where the watch says it lies.
      for (size_t b = 0; b < boxes[i].size(); b += 2) {
        // The loop takes every second entry (0, 2, 4) for this test of whiteness; the pass below
        // takes them all.
        const scenecover::Rect r{boxes[i][b].x1, boxes[i][b].y1, boxes[i][b].x2, boxes[i][b].y2};
        // At least half the box must be pure white, which leaves room for the words: a box of 200
        // by 60 has 12000 pixels and needs 6000 white ones.
        if (2 * w.CountIn(r, 0xFFFFFF) < (r.x2 - r.x1) * (r.y2 - r.y1))
          fault(frames[i], "no bubble is drawn where its box is " + scenecover::Describe(r));
        ++bubbles;
      }
    }
    // What the bubbles stand on, leaving out what the narration does not talk about there.
    watch.hide = true;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (boxes[i].empty() || !draw(chapter + 1, frames[i], &watch)) continue;
      // One entry for each window pixel, row by row, at y * WindowWidth + x. The boxes are cut to
      // the window in the loops below, since a bubble reaching past the edge would otherwise index
      // outside the mask.
      std::vector<bool> under(static_cast<size_t>(WindowWidth) * WindowHeight);
      for (const SpeechBubbleWatch::Box& b : boxes[i])
        for (int y = std::max(b.y1, 0); y < std::min(b.y2, WindowHeight); ++y)
          for (int x = std::max(b.x1, 0); x < std::min(b.x2, WindowWidth); ++x) {
            bool free = false;
            for (const NotTalkedAbout& n : kNotTalkedAbout)
              free |= n.chapter == chapter && frames[i] >= n.from && frames[i] <= n.to && x >= n.area.x1 &&
                      x < n.area.x2 && y >= n.area.y1 && y < n.area.y2;
            // Where boxes overlap the entry is written again with the same value, because whether
            // it is excused depends on the pixel, the chapter and the frame and not on the box.
            under[static_cast<size_t>(y) * WindowWidth + x] = !free;
          }
      scenecover::Rect box{};
      if (const int n = scenecover::Window().InkUnder(under, background, box); n > 0)
        fault(frames[i], "a bubble covers " + std::to_string(n) + " drawn pixels in " + scenecover::Describe(box));
    }
    watch.hide = false;
  }
  // These floors keep the test from passing because nothing was looked at. With 251 scenes, for
  // instance, more than 502 frames must have been drawn and judged.
  EXPECT_GT(scenes, 250);
  EXPECT_GT(looked, 2 * scenes);
  EXPECT_GT(bubbles, 100);
  // The faults are gathered and reported together, so one run lists every frame to correct.
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << all;
}

// --- the clip table against the data folder ---------------------------------------------------

TEST(ChordsIntroClips, EveryClipOfTheTableIsInTheBuiltDataFolderWithItsExactName) {
  // This test needs just the files and no window, so it does without the fixture and can run where
  // there is no display.
  const std::string sounds = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds";
  if (!std::filesystem::exists(sounds)) SONOPTRA_MISSING() << "needs the built data folder (scripts/test.sh builds it)";
  std::set<std::string> present;
  // The names are compared as strings from the folder listing, so a difference in upper and lower
  // case is found even on a file system that would open the file anyway.
  for (const auto& entry : std::filesystem::directory_iterator(sounds)) present.insert(entry.path().filename().string());
  std::set<std::string> distinct;
  // The table is counted from 1 and its last index is included.
  for (int32_t k = 1; k <= kChordsIntroClipCount; ++k) {
    const std::string name = std::string("Purrlo") + ChordsIntroLessonClipPhrases[k] + ".ogg";
    distinct.insert(name);
    EXPECT_TRUE(present.count(name)) << "clip " << k << ": " << name;
  }
  EXPECT_EQ(distinct.size(), 237u);  // entries 138 and 164 are one file
  // The phrase stands in the table twice, and the lookup must give the first of the two entries.
  EXPECT_EQ(ChordsIntroClipIndex("WhichDoNotConsistOf"), 138);
  // This name lacks the "Purrlo" prefix, so the loop above cannot cover it and it is checked by
  // itself.
  EXPECT_TRUE(present.count("HeIsAJollyGoodFellow.ogg"));
}

}  // namespace
