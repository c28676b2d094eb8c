// The chord explorer driven through its real display and input routines in
// the test window: entering, a chord typed by name and shown, an unknown
// name, the inversion list, a loudness slider, dragging a note and Quit.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "music/abc_reader.h"
#include "gui/fields.h"
#include "gui/picture.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "lesson_fixture.h"
#include "lessons/chord_intro/explorer.h"
#include "lessons/chord_intro/note_handles.h"
#include "gui/picture.h"
#include "music/made_up_pictures.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "music/voice_drawing.h"
#include "music/spelling.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/list_keys.h"
#include "support/helpers.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

ChordExplorerCells& E = ChordExplorer;

class ExplorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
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

  void SaveExplorer(const std::string& name) {
    ASSERT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/explorer_" + name + ".png"));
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

// Every list takes the keys while open: Return chooses and never quits,
// though Quit has the focus.
TEST_F(ExplorerTest, AnOpenListTakesTheKeys) {
  ASSERT_EQ(FocusedButton, &E.Quit);
  for (ButtonRecord* opener : {&E.InversionList, &E.KeyList, &E.InstrumentLists[1], &E.InstrumentLists[4]})
    testsupport::ExpectListKeys({opener->Caption, opener, testsupport::ClickOpener(*opener, [&] { Frame(); }),
                                 [&] { Frame(); }});
  EXPECT_EQ(ScreenState, ScreenChordExplorer);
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

// A dragged note and a shown chord sound before their frame is finished: a
// frame's calls are drawn when it is shown, and a sound must not wait for
// that drawing. Each frame runs as the program's display runs it, recorded.
TEST_F(ExplorerTest, ItsSoundsStartBeforeTheirFrameIsFinished) {
  lessontest::FrameOrderLayer order;
  order.Replace(layer_);
  const auto frame = [&] { order.RecordedFrame([] { ChordExplorerDisplay(); }); };
  const ButtonRecord h = E.NoteHandles[1];
  const int x = h.X1 + 10, y = h.Y1 + 10;
  ChordExplorerMouse(0, 0, x, Down(y));
  frame();
  ChordExplorerMotion(x, Down(y + 23));
  frame();
  ChordExplorerMouse(0, 1, x, Down(y + 23));
  for (int i = 0; i < 30; ++i) frame();
  ASSERT_EQ(LiveVoices[1].Pitch, 31);
  EXPECT_FALSE(order.starts.empty()) << "the dragged note sounded nothing";
  const std::size_t dragged = order.starts.size();
  Click(E.ShowMe);
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_GT(order.starts.size(), dragged) << "the shown chord sounded nothing";
}

// Voices whose notes moved together start in one call, so that the sound
// device cannot mix one of them a period before the others.
TEST_F(ExplorerTest, VoicesMovedTogetherStartInOneCall) {
  struct GroupingLayer : lessontest::FrameOrderLayer {
    std::vector<int32_t> groups;
    void PlaySources(const uint32_t* sources, int32_t n) override {
      if (n > 0) groups.push_back(n);
      FrameOrderLayer::PlaySources(sources, n);
    }
  } layer;
  layer.Replace(layer_);
  Frame();
  ASSERT_TRUE(LiveVoices[1].Active && LiveVoices[2].Active);
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].LastPitch = LiveVoices[k].Pitch;
  LiveVoices[1].LastPitch = LiveVoices[1].Pitch + 2;
  LiveVoices[2].LastPitch = LiveVoices[2].Pitch + 2;
  SoundMovedVoices(0);
  EXPECT_EQ(layer.groups, std::vector<int32_t>{2}) << "the moved voices were not started together";
  EXPECT_EQ(layer.starts.size(), 2u);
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

// The note names panel names each note as the staff writes it: the letter
// of the line or space the note stands on, the accidental that takes that
// letter to the note's pitch, and the letter's octave. "Bbdim" shows Bb3 Db4
// Fb4 on the staff and in the panel (not "E4").
TEST_F(ExplorerTest, TheNoteNamesAreThoseTheStaffWrites) {
  E.Inversion = 0;
  EnterName("Bbdim");
  Click(E.ShowMe);
  Frame();
  Frame();
  std::vector<std::string> names;
  for (int32_t i = 1; i <= E.VoiceCount; ++i) names.push_back(ExplorerNoteNameOf(PlayedVoices[i].Number).written);
  EXPECT_EQ(names, (std::vector<std::string>{"Bb3", "Db4", "Fb4"}));
  EXPECT_EQ(ExplorerNoteNameOf(PlayedVoices[3].Number).inKey, "") << "a flat fits the key of B flat";
  SaveExplorer("bbdim");

  // Every recognised chord on every root in every key.
  const int32_t letterPitch[7] = {0, 2, 3, 5, 7, 8, 10};  // A .. G from A
  int32_t checked = 0;
  for (int32_t key = 0; key < 15; ++key) {
    E.Key = key;
    for (int32_t root = 24; root < 36; ++root) {
      for (int32_t notes = 3; notes <= 4; ++notes) {
        for (int32_t quality = 2; quality <= (notes == 3 ? 5 : 9); ++quality) {
          for (int32_t inversion = 0; inversion < notes; ++inversion) {
            VoiceRecord rootVoice = LiveVoices[1];
            rootVoice.Pitch = root + (inversion != 0 ? 12 : 0);
            rootVoice.StaffCode = SemitoneToStaffCode(rootVoice.Pitch);
            BuildChordFromRootVoice(false, key, true, notes - 1, inversion, rootVoice, quality, inversion);
            for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = k <= notes ? 1 : 0;
            PackActiveVoices();
            SetKeyAccidentals(key);
            DrawVoicesOnStaff(false, key, 0, 0, 0);
            for (int32_t k = 1; k <= notes; ++k) {
              const VoiceRecord& v = LiveVoices[k];
              const std::string name = ExplorerNoteNameOf(k).written;
              SCOPED_TRACE(testing::Message() << "key " << key << " root " << root << " quality " << quality
                                              << " inversion " << inversion << " pitch " << v.Pitch << " " << name);
              ASSERT_GE(name.size(), 2u);
              // The name's letter and octave are the staff's line or space ...
              const int32_t written = v.DrawnStaffCode;
              EXPECT_EQ(name[0], StaffCodeLetter(written));
              const int32_t natural = StaffCodeToSemitone(written);
              EXPECT_EQ(natural % 12, letterPitch[name[0] - 'A']) << "the staff writes a natural's place";
              // ... and the name's sound is the note's.
              std::size_t i = 1;
              int32_t accidental = 0;
              for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i) accidental += name[i] == '#' ? 1 : -1;
              EXPECT_EQ(natural + accidental, v.Pitch);
              EXPECT_EQ(std::stoi(name.substr(i)), (natural + 9) / 12 + 1) << "the octave of the written letter";
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, 15 * 12 * (4 * 3 * 3 + 8 * 4 * 4));
}

// Where the explorer showed notes on top of each other: G7 in second
// inversion (D5 F5 G5 B5) sets G5 beside F5, a head's width right; and B
// diminished seventh in B major sets its flat and two naturals in three
// columns that do not touch. Read from the window with made-up pictures; the
// same chords are saved with the data folder's pictures for review.
TEST_F(ExplorerTest, SecondsStandBesideAndAccidentalsInColumns) {
  struct Shown {
    const char* name;
    int32_t inversion;
  };
  for (const bool madeUp : {true, false}) {
    if (madeUp)
      drawtest::InstallMadeUpPictures();
    else
      lessontest::LoadBuiltStaffPictures();
    for (const Shown& shown : {Shown{"G7", 2}, Shown{"Bdim7", 0}}) {
      SCOPED_TRACE(shown.name);
      E.Inversion = shown.inversion;
      EnterName(shown.name);
      Click(E.ShowMe);
      // The new notes sound and wobble; read them once they are still.
      auto sounding = [] {
        for (int32_t k = 1; k <= 4; ++k)
          if (LiveVoices[k].Sounding) return true;
        return false;
      };
      Frame();
      for (int32_t i = 0; i < 300 && sounding(); ++i) Frame();
      ASSERT_FALSE(sounding());
      if (!madeUp) {
        SaveExplorer(std::string(shown.name) + "_inversion" + std::to_string(shown.inversion));
        continue;
      }
      const guitest::Picture p = guitest::Picture::Read();
      auto is = [&](int x, int y, drawtest::Rgb c) {
        const unsigned char* q = p.At(x, y);
        return std::abs(q[0] - c.r) <= 3 && std::abs(q[1] - c.g) <= 3 && std::abs(q[2] - c.b) <= 3;
      };
      if (shown.inversion == 2) {
        // G5 is voice 1 (kind 0), F5 voice 4 (kind 3), both at x 332.
        ASSERT_EQ(LiveVoices[1].DrawnStaffCode, 290);
        ASSERT_EQ(LiveVoices[4].DrawnStaffCode, 280);
        EXPECT_TRUE(is(346, 560, drawtest::kHeadColour[3])) << "F5 in the column";
        EXPECT_TRUE(is(346 + 18, 570, drawtest::kHeadColour[0])) << "G5 beside it";
        EXPECT_FALSE(is(346, 571, drawtest::kHeadColour[0])) << "nothing of G5 over F5";
      } else {
        // B3 D4 F4 Ab4: Ab's flat nearest the notes, D's natural a column
        // further, F's a column further still.
        EXPECT_TRUE(is(327, 511, drawtest::kFlatColour));
        EXPECT_TRUE(is(327 - 14, 471, drawtest::kNaturalColour));
        EXPECT_TRUE(is(327 - 28, 491, drawtest::kNaturalColour));
        // The columns of accidentals that stand side by side leave a clear gap.
        auto extent = [&](int y1, int y2, drawtest::Rgb c) {
          int left = 10000, right = -1;
          for (int y = y1; y < y2; ++y)
            for (int x = 250; x < 340; ++x)
              if (is(x, y, c)) left = std::min(left, x), right = std::max(right, x);
          return std::pair{left, right};
        };
        const auto ab = extent(503, 520, drawtest::kFlatColour);
        const auto f = extent(483, 500, drawtest::kNaturalColour);
        const auto d = extent(463, 480, drawtest::kNaturalColour);
        EXPECT_LT(f.second + 1, d.first) << "F's natural beside D's";
        EXPECT_LT(d.second + 1, ab.first) << "D's natural beside A flat's flat";
      }
    }
  }
}

}  // namespace
