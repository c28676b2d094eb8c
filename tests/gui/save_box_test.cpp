// The save box: typing and editing the path, the checks Return makes (a file
// name, an existing folder, not a folder), the confirmation before an
// existing file is replaced, Escape, and the box drawn in the test window.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

#include "gui/picture.h"
#include "gui/save_box.h"
#include "shell/screens.h"
#include "support/helpers.h"

namespace {

void Keys(const std::string& keys) {
  for (char c : keys) KeyboardCallback(static_cast<unsigned char>(c), 0, 0);
}

TEST(SaveBox, ReturnChecksTheNameBeforeSaving) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "old.wav", "x");
  struct Case {
    const char* what;
    std::string path;
    SaveBoxPhase phase;
    bool message;
  };
  const Case cases[] = {
      {"a new file in an existing folder", dir / "new.wav", SaveBoxPhase::Saved, false},
      {"an existing file", dir / "old.wav", SaveBoxPhase::ConfirmReplace, false},
      {"a folder that does not exist", dir / "nowhere/new.wav", SaveBoxPhase::Editing, true},
      {"no file name", dir.path() + "/", SaveBoxPhase::Editing, true},
      {"the name of a folder", dir.path(), SaveBoxPhase::Editing, true},
      {"nothing at all", "", SaveBoxPhase::Editing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenSaveBox(c.path);
    Keys("\r");
    EXPECT_EQ(SaveBox.Phase, c.phase);
    EXPECT_EQ(!SaveBox.Message.empty(), c.message);
    if (c.message) {
      Keys("a");
      EXPECT_TRUE(SaveBox.Message.empty()) << "typing clears the message";
    }
  }
  SaveBox.Phase = SaveBoxPhase::Cancelled;
}

TEST(SaveBox, EditingTheText) {
  OpenSaveBox("/tmp/soundout.wav");
  EXPECT_EQ(SaveBox.Cursor, 17);
  Keys("\b\b\b");
  Keys("raw");
  EXPECT_EQ(SaveBox.Text, "/tmp/soundout.raw");
  SpecialKeyCallback(GLUT_KEY_HOME, 0, 0);
  Keys("\x7f");
  EXPECT_EQ(SaveBox.Text, "tmp/soundout.raw");
  SpecialKeyCallback(GLUT_KEY_RIGHT, 0, 0);
  SpecialKeyCallback(GLUT_KEY_RIGHT, 0, 0);
  SpecialKeyCallback(GLUT_KEY_RIGHT, 0, 0);
  SpecialKeyCallback(GLUT_KEY_LEFT, 0, 0);
  Keys("X");
  EXPECT_EQ(SaveBox.Text, "tmXp/soundout.raw");
  SpecialKeyCallback(GLUT_KEY_END, 0, 0);
  Keys("\t\n");  // control characters are not typed
  EXPECT_EQ(SaveBox.Text, "tmXp/soundout.raw");
  Keys(std::string(300, 'a'));
  EXPECT_EQ(SaveBox.Text.size(), static_cast<std::size_t>(kSaveBoxTextLimit));
  Keys("\x1b");
  EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Cancelled);
  EXPECT_FALSE(SaveBoxOpen());
}

TEST(SaveBox, ReplacingNeedsTheConfirmation) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "old.wav", "x");
  for (const char* yes : {"\r", "y", "Y"}) {
    OpenSaveBox(dir / "old.wav");
    Keys("\r");
    ASSERT_EQ(SaveBox.Phase, SaveBoxPhase::ConfirmReplace);
    Keys("q\b");  // other keys wait for the answer
    EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::ConfirmReplace);
    EXPECT_EQ(SaveBox.Text, dir / "old.wav");
    Keys(yes);
    EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Saved) << yes;
  }
  for (const char* no : {"\x1b", "n", "N"}) {
    OpenSaveBox(dir / "old.wav");
    Keys("\r");
    Keys(no);
    EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Editing) << "back to editing, not cancelled";
  }
  SaveBox.Phase = SaveBoxPhase::Cancelled;
}

std::string PumpKeys;
void TypeThenReturn() { Keys(PumpKeys); }

TEST(SaveBox, ModalChoiceInTheWindow) {
  if (!testsupport::HaveDisplay()) GTEST_SKIP() << "no display";
  guitest::EnsureMappedWindow();
  testsupport::TempDir dir;
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  OpenSaveBox(dir / "soundout.wav");
  DrawSaveBox();
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/save_box.png");
  const guitest::Picture p = guitest::Picture::Read();
  EXPECT_GT(p.Dark(186, 372, 186 + 9 * 12, 390), 30) << "the path in the field";
  EXPECT_GT(p.Near(170, 395, 900, 420, 0, 0, 0), 30) << "the instruction";
  SaveBox.Phase = SaveBoxPhase::Cancelled;

  std::string path = "unchanged";
  PumpKeys = "\x1b";
  ChooseWavSaveFile(dir.path() + "/", path, TypeThenReturn);
  EXPECT_EQ(path, "") << "cancelled";
  PumpKeys = "\b\b\b\bx.wav\r";
  ChooseWavSaveFile(dir.path() + "/", path, TypeThenReturn);
  EXPECT_EQ(path, dir / "soundoutx.wav");
}

}  // namespace
