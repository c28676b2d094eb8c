// The save box: typing and editing the path, the checks Return makes (a file
// name, an existing folder, not a folder, never the program's data folder,
// the name's length), the resolved path with ".wav" added, the confirmation
// before an existing file is replaced, Escape, and the box drawn in the test
// window.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gui/picture.h"
#include "gui/save_box.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"

namespace {

void Keys(const std::string& keys) {
  for (char c : keys) KeyboardCallback(static_cast<unsigned char>(c), 0, 0);
}

TEST(SaveBox, ReturnChecksTheNameBeforeSaving) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "old.wav", "x");
  std::filesystem::create_directory(dir / "folder.wav");
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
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
      {"the name of a folder", dir / "folder.wav", SaveBoxPhase::Editing, true},
      {"nothing at all", "", SaveBoxPhase::Editing, true},
      {"a name of dots", dir / "..", SaveBoxPhase::Editing, true},
      {"a pipe", dir / "pipe.wav", SaveBoxPhase::Editing, true},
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
  EXPECT_EQ(SaveBox.Message, "The name cannot be longer than 255 characters") << "the box says why it took no more";
  Keys("\b");
  EXPECT_TRUE(SaveBox.Message.empty());
  Keys("\x1b");
  EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Cancelled);
  EXPECT_FALSE(SaveBoxOpen());
}

// A data folder with the learners' records, a folder of the learner's own
// beside it, and a working folder for relative names.
class SaveBoxPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    savedData_ = DataFolder;
    savedWorking_ = WorkingFolder;
    std::filesystem::create_directories(dir_ / "Quarvelt/Sonoptra/ResourceFiles");
    std::filesystem::create_directories(dir_ / "Quarvelt/Sonoptra/Sounds");
    std::filesystem::create_directories(dir_ / "home/work");
    testsupport::WriteFile(dir_ / "Quarvelt/Sonoptra/ResourceFiles/UsersFile", "records");
    DataFolder = dir_ / "Quarvelt/Sonoptra/";
    WorkingFolder = dir_ / "home/work/";
    home_ = std::filesystem::canonical(dir_ / "home").string();
  }
  void TearDown() override {
    DataFolder = savedData_;
    WorkingFolder = savedWorking_;
    SaveBox.Phase = SaveBoxPhase::Cancelled;
  }
  testsupport::TempDir dir_;
  std::string home_;  // the learner's folder with its links resolved
  std::string savedData_, savedWorking_;
};

TEST_F(SaveBoxPaths, TheDataFolderIsRefusedHoweverItIsNamed) {
  ASSERT_EQ(::symlink((dir_ / "Quarvelt/Sonoptra").c_str(), (dir_ / "home/data").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "Quarvelt/Sonoptra/ResourceFiles/UsersFile").c_str(), (dir_ / "home/mine.wav").c_str()),
            0);
  const std::string paths[] = {
      dir_ / "Quarvelt/Sonoptra/ResourceFiles/UsersFile",
      dir_ / "Quarvelt/Sonoptra/ResourceFiles/debug.txt",
      dir_ / "Quarvelt/Sonoptra/Sounds/../ResourceFiles/UsersFile",
      dir_ / "home/work/../../Quarvelt/Sonoptra/ResourceFiles/UsersFile",
      dir_ / "home/data/ResourceFiles/UsersFile",          // a link to the data folder
      dir_ / "home/mine.wav",                              // a link to the users file
      dir_ / "Quarvelt/Sonoptra/NotYetThere/take.wav",     // a folder that does not exist yet
      dir_ / "Quarvelt/Sonoptra/ResourceFiles/take",       // ".wav" is added, still inside
      "../../Quarvelt/Sonoptra/ResourceFiles/UsersFile",  // relative to the working folder
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    OpenSaveBox(path);
    Keys("\r");
    EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Editing);
    EXPECT_EQ(SaveBox.Message, "Recordings cannot be saved in the program's data folder");
    EXPECT_EQ(SaveBox.Text, path) << "the learner's text stays for editing";
  }
  EXPECT_EQ(testsupport::ReadFile(dir_ / "Quarvelt/Sonoptra/ResourceFiles/UsersFile"), "records");
}

TEST_F(SaveBoxPaths, ReturnShowsTheResolvedPathWithWavAdded) {
  testsupport::WriteFile(dir_ / "home/old.wav", "x");
  struct Case {
    std::string typed;
    std::string target;  // below the learner's folder
    SaveBoxPhase phase;
  };
  const Case cases[] = {
      {"../escape", "/escape.wav", SaveBoxPhase::Saved},
      {"take", "/work/take.wav", SaveBoxPhase::Saved},
      {".hidden", "/work/.hidden.wav", SaveBoxPhase::Saved},
      {"song.aiff", "/work/song.aiff", SaveBoxPhase::Saved},
      {"./../old", "/old.wav", SaveBoxPhase::ConfirmReplace},
      {dir_ / "home/work/./../Quarvelt/../take", "/take.wav", SaveBoxPhase::Saved},
      {dir_ / "home/work/soundout.wav", "/work/soundout.wav", SaveBoxPhase::Saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    OpenSaveBox(c.typed);
    Keys("\r");
    EXPECT_EQ(SaveBox.Phase, c.phase);
    EXPECT_EQ(SaveBox.Message, "");
    EXPECT_EQ(SaveBox.Text, home_ + c.target) << "the field shows where the file goes";
    EXPECT_EQ(SaveBox.Cursor, static_cast<int32_t>(SaveBox.Text.size()));
  }
  // Letter case is taken as typed: a file of another case is not replaced unasked.
  OpenSaveBox("../OLD.wav");
  Keys("\r");
  EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Saved);
  EXPECT_EQ(SaveBox.Text, home_ + "/OLD.wav");
}

TEST_F(SaveBoxPaths, NamesUpTo255CharactersAreTakenLongerOnesAreRefusedWithAWord) {
  const std::string l251(251, 'L');
  struct Case {
    std::string typed;
    std::string target;  // below the learner's folder; empty when refused
  };
  const Case cases[] = {
      {l251, "/work/" + l251 + ".wav"},  // 255 with ".wav"
      {l251 + "L", ""},                  // 256 with ".wav"
      {l251 + ".wav", "/work/" + l251 + ".wav"},
      {l251.substr(3) + ".wav", "/work/" + l251.substr(3) + ".wav"},  // 252
      {"../" + l251, "/" + l251 + ".wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.size());
    OpenSaveBox(c.typed);
    Keys("\r");
    if (!c.target.empty()) {
      EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Saved);
      EXPECT_EQ(SaveBox.Text, home_ + c.target);
    } else {
      EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Editing);
      EXPECT_EQ(SaveBox.Message, "The file name is longer than 255 characters");
      EXPECT_EQ(SaveBox.Text, c.typed) << "nothing cut";
    }
  }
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
  EXPECT_EQ(p.Red(182, 336, 900, 354), 0) << "no message yet";
  Keys("\b\b\b\b\b\b\b\b\b\b\b\b\r");  // no file name
  DrawSaveBox();
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/save_box_refused.png");
  const guitest::Picture refused = guitest::Picture::Read();
  EXPECT_GT(refused.Count(182, 336, 900, 354, [](int r, int g, int b) { return r > 150 && g < 80 && b < 80; }), 30)
      << "the reason in red";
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
