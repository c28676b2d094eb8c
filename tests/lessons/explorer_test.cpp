// The chord explorer driven through its real display and input routines in
// the test window: entering, a chord typed by name and shown, an unknown
// name, the inversion list, a loudness slider, dragging a note and Quit.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "course/abc_reader.h"
#include "gui/fields.h"
#include "gui/picture.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "lesson_fixture.h"
#include "lessons/chord_intro/explorer.h"
#include "music/voices.h"
#include "shell/learner.h"
#include "shell/screens.h"
#include "shell/startup.h"
#include "support/helpers.h"
#include "users/users_file.h"

namespace {

ChordExplorerCells& E = ChordExplorer;

class ExplorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) GTEST_SKIP() << "needs the test display (scripts/test.sh starts it)";
    testsupport::EnsureTestWindow();
    previous_ = lessontest::UseRecordingLayer(layer_);
    DataFolder = dir_.path() + "/";
    std::filesystem::create_directories(DataFolder + "ResourceFiles");
    CreateUsersFile("Admin", "HushCode42");
    ReadUsersFile();
    CurrentUserId = AddUser("Lena");
    ASSERT_GT(CurrentUserId, 0);
    ListOpen = 0;
    EditingActive = 0;
    EditFieldCode = 0;
    ClearAlertLines();
    CreateChordExplorerButtons();
    E.Actions = ScreenCells{};
    ScreenState = ScreenChordExplorer;
    Frame();  // entering
    ASSERT_EQ(E.Stage, 2);
  }

  void TearDown() override {
    if (CurrentVoiceSoundLayer() == &layer_) {
      StopAllVoices();
      SetVoiceSoundLayer(previous_);
    }
  }

  void Frame() { ChordExplorerDisplay(); }
  static int Down(int yUp) { return WindowHeight - yUp; }
  static void Click(const ButtonRecord& r) {
    const int x = (r.X1 + r.X2) / 2, y = Down((r.Y1 + r.Y2) / 2);
    ChordExplorerMouse(0, 0, x, y);
    ChordExplorerMouse(0, 1, x, y);
  }
  void Type(const std::string& keys) {
    for (char k : keys) ChordExplorerKeyboard(static_cast<unsigned char>(k), 0, 0);
  }
  // Clicks the name field, replaces its text and ends the edit with Return.
  void EnterName(const std::string& name) {
    Click(E.ChordNameField);
    Frame();
    ASSERT_TRUE(EditingActive);
    EditCursor = EditLength;
    Type(std::string(static_cast<std::size_t>(EditLength), '\b') + name + "\r");
    Frame();
  }
  static std::vector<int32_t> ActivePitches() {
    std::vector<int32_t> p;
    for (int32_t k = 1; k <= 4; ++k)
      if (LiveVoices[k].Active) p.push_back(LiveVoices[k].Pitch);
    return p;
  }

  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
  testsupport::TempDir dir_;
};

TEST_F(ExplorerTest, EnteringShowsCMajorAndQuitHasTheFocus) {
  Frame();
  EXPECT_EQ(ActivePitches(), (std::vector<int32_t>{27, 31, 34}));
  EXPECT_EQ(LiveVoices[4].Pitch, 51);
  EXPECT_EQ(LiveVoices[4].Gain, 0);
  EXPECT_EQ(E.VoiceCount, 3);
  EXPECT_EQ(CurrentKey, 0);
  EXPECT_EQ(FocusedButton, &E.Quit);
}

TEST_F(ExplorerTest, ATypedChordIsBuiltAndShown) {
  struct Case {
    const char* name;
    int32_t inversion;
    std::vector<int32_t> pitches;
    std::vector<int32_t> playedNumbers;
    const char* keyCaption;
  } cases[] = {
      {"Bb7", 0, {25, 29, 32, 35}, {1, 2, 3, 4}, "Bb-Major / g-Minor"},
      {"A#7", 0, {25, 29, 32, 35}, {1, 2, 3, 4}, "Bb-Major / g-Minor"},
      {"Cm7", 2, {39, 42, 34, 37}, {3, 4, 1, 2}, "C-Major / a-Minor"},
      {"G#m", 0, {35, 38, 42}, {1, 2, 3}, "Ab-Major / f-Minor"},
      {"C", 3, {39, 43, 46}, {1, 2, 3}, "C-Major / a-Minor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E.Inversion = c.inversion;
    EnterName(c.name);
    EXPECT_FALSE(EditingActive);
    EXPECT_EQ(AlertLines[1], std::string("ChordName set to: ") + c.name);
    EXPECT_NE(E.ChordCode, 0);
    Click(E.ShowMe);
    Frame();
    EXPECT_EQ(ActivePitches(), c.pitches);
    EXPECT_EQ(E.KeyList.Caption, c.keyCaption);
    EXPECT_EQ(E.VoiceCount, static_cast<int32_t>(c.pitches.size()));
    for (std::size_t i = 0; i < c.playedNumbers.size(); ++i)
      EXPECT_EQ(PlayedVoices[i + 1].Number, c.playedNumbers[i]) << "played voice " << i + 1;
    for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(E.NoteHandles[k].Y1, LiveVoices[k].StaffCode + 270) << k;
  }
}

TEST_F(ExplorerTest, AnUnknownNameKeepsTheFieldOpenAndShowMeRefuses) {
  EnterName("Cmaj7");
  EXPECT_TRUE(EditingActive);
  EXPECT_EQ(PromptLine, "Chord name Cmaj7 not found");
  EXPECT_EQ(AlertLines[0], "Chord name Cmaj7 not found");
  EXPECT_EQ(E.ChordCode, 0);
  // Dismissing the alert goes on editing; Escape ends the edit without starting it again.
  ChordExplorerKeyboard(13, 0, 0);
  Frame();
  EXPECT_TRUE(EditingActive);
  EXPECT_EQ(AlertLines[0], "");
  ChordExplorerKeyboard(27, 0, 0);
  Frame();
  EXPECT_FALSE(EditingActive);
  Click(E.ShowMe);
  Frame();
  EXPECT_EQ(AlertLines[0], "Chord Name not found");
  EXPECT_EQ(ActivePitches(), (std::vector<int32_t>{27, 31, 34}));
}

TEST_F(ExplorerTest, AQuietSliderTakesItsVoiceOut) {
  ButtonRecord& s = E.LoudnessSliders[2];
  const int y = Down((s.Y1 + s.Y2) / 2);
  ChordExplorerMouse(0, 0, s.X1 + 5, y);
  Frame();
  ChordExplorerMouse(0, 1, s.X1 + 5, y);
  Frame();
  EXPECT_LE(LiveVoices[2].Level, 5);
  Frame();
  EXPECT_EQ(LiveVoices[2].Active, 0);
  EXPECT_EQ(E.VoiceCount, 2);
}

TEST_F(ExplorerTest, ADraggedNoteLandsOnTheNearerNatural) {
  const ButtonRecord h = E.NoteHandles[1];  // middle C, staff code 180
  const int x = h.X1 + 10, y = h.Y1 + 10;
  ChordExplorerMouse(0, 0, x, Down(y));
  Frame();
  ASSERT_EQ(E.DragActive, 1);
  ChordExplorerMotion(x, Down(y + 23));  // 203: between E and F, nearer E
  Frame();
  ChordExplorerMouse(0, 1, x, Down(y + 23));
  Frame();
  EXPECT_EQ(E.DragActive, 0);
  EXPECT_EQ(LiveVoices[1].StaffCode, 200);
  EXPECT_EQ(LiveVoices[1].Pitch, 31);
  EXPECT_EQ(E.NoteHandles[1].Y1, 470);
}

// The chord-name panel is red: its label and the chord's name stay readable
// on it (contrast at least 4.5:1).
TEST_F(ExplorerTest, TheChordNamePanelsTextsAreReadable) {
  Frame();
  ASSERT_EQ(E.VoiceCount, 3);
  const guitest::Picture p = guitest::Picture::Read();
  EXPECT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/chord_explorer.png"));
  EXPECT_GE(p.TextContrast(628, 535, 732, 553), 4.5) << "\"Chord Name:\"";
  EXPECT_GE(p.TextContrast(638, 493, 900, 520), 4.5) << "the chord's name";
}

TEST_F(ExplorerTest, QuitPutsTheLearnerOnLessonFour) {
  SetUserLesson(CurrentUserId, 12);
  Click(E.Quit);
  Frame();
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(E.Stage, 0);
  EXPECT_EQ(GetUserLesson(CurrentUserId), 4);
  // Return on the focused Quit does the same.
  ScreenState = ScreenChordExplorer;
  Frame();
  SetUserLesson(CurrentUserId, 9);
  ChordExplorerKeyboard(13, 0, 0);
  Frame();
  EXPECT_EQ(GetUserLesson(CurrentUserId), 4);
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
}

}  // namespace
