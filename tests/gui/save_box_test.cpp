// The save box: typing and editing the path, the checks Return makes (a file
// name, an existing folder, not a folder, never the program's data folder,
// the name's length), the resolved path with ".wav" added, the confirmation
// before an existing file is replaced, Escape, and the box drawn in the test
// window.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>

#include "gui/picture.h"
#include "gui/save_box.h"
#include "gui/text.h"
#include "core/screens.h"
#include "singing/capture.h"
#include "singing/wav_export.h"
#include "app/startup.h"
#include "support/child_process.h"
#include "support/helpers.h"
#include "support/mount_namespace.h"
#include "support/test_environment.h"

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

// The box opens with the preset selected: the first typed character
// replaces it whole; an editing key keeps it for editing.
TEST(SaveBox, TheFirstTypedCharacterReplacesThePreset) {
  testsupport::TempDir dir;
  const std::string saved = WorkingFolder;
  WorkingFolder = dir.path() + "/";
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  OpenSaveBox(dir / "soundout.wav");
  EXPECT_TRUE(SaveBox.Preset);
  Keys("mytake\r");
  EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Saved);
  EXPECT_EQ(SaveBox.Text, folder + "/mytake.wav") << "not soundout.wavmytake";
  for (int key : {GLUT_KEY_LEFT, GLUT_KEY_RIGHT, GLUT_KEY_HOME, GLUT_KEY_END}) {
    OpenSaveBox(dir / "soundout.wav");
    SpecialKeyCallback(key, 0, 0);
    SpecialKeyCallback(GLUT_KEY_END, 0, 0);
    Keys("x");
    EXPECT_EQ(SaveBox.Text, dir / "soundout.wavx") << "a caret key keeps the preset " << key;
  }
  OpenSaveBox(dir / "soundout.wav");
  Keys("\b\b\b\bx.wav");
  EXPECT_EQ(SaveBox.Text, dir / "soundoutx.wav");
  SaveBox.Phase = SaveBoxPhase::Cancelled;
  WorkingFolder = saved;
}

// A path typed past the limit is never saved cut: Return refuses it until
// a character is deleted.
TEST(SaveBox, APathCutAtTheLimitIsRefused) {
  testsupport::TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.path()).string() + "/";
  const std::string typed = folder + std::string(256 - folder.size() - 4, 'L') + ".wav";
  ASSERT_EQ(typed.size(), 256u);
  OpenSaveBox("");
  Keys(typed);
  EXPECT_EQ(SaveBox.Text, typed.substr(0, 255));
  EXPECT_EQ(SaveBox.Message, "The name cannot be longer than 255 characters");
  Keys("\r");
  EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Editing);
  EXPECT_EQ(SaveBox.Message, "The name cannot be longer than 255 characters");
  SpecialKeyCallback(GLUT_KEY_LEFT, 0, 0);
  Keys("\r");
  EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Editing) << "moving the caret deletes nothing";
  SpecialKeyCallback(GLUT_KEY_END, 0, 0);
  Keys("\bv\r");
  EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Saved) << SaveBox.Message;
  EXPECT_EQ(SaveBox.Text, typed.substr(0, 254) + "v");
  SaveBox.Phase = SaveBoxPhase::Cancelled;
}

TEST(BitmapFontText, LatinOneLettersAsThemselvesAMarkForTheRest) {
  struct Case {
    std::string utf8, drawn;
  } cases[] = {
      {"plain/take.wav", "plain/take.wav"},
      {"Zo\xC3\xAB/\xC3\xBC\xC3\x9F", "Zo\xEB/\xFC\xDF"},  // Zoë/üß
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},                     // the ends of the Latin-1 letters
      {"\xE2\x82\xAC \xE6\x97\xA5\xF0\x9F\x8E\xB5", "? ??"}, // euro sign, a CJK letter, a note
      {"\xC2\x85", "?"},                                    // a control character
      {"a\xC3", "a?"},                                      // cut short
      {"\xC0\xAF\xED\xA0\x80", "?????"},                    // overlong, a surrogate: each byte
      {"\xFF\xE9t\xE9", "??t?"},                            // Latin-1 bytes, not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(BitmapFontText(c.utf8), c.drawn) << c.utf8;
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
    testsupport::WriteFile(dir_ / "Quarvelt/Sonoptra/ResourceFiles/ScoreFile", "scores");
    testsupport::WriteFile(dir_ / "Quarvelt/Sonoptra/Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
    testsupport::WriteFile(dir_ / "Quarvelt/Sonoptra/Sounds/maleC4.ogg", "OggS");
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

// The guard decides by the identity of the folder the system opens, so no
// spelling of the path reaches the data folder, and nothing beside it is refused.
TEST_F(SaveBoxPaths, TheGuardKnowsTheDataFolderByIdentity) {
  const std::string data = dir_ / "Quarvelt/Sonoptra";
  std::filesystem::create_directories(dir_ / "home/withlink");
  std::filesystem::create_directories(dir_ / "Quarvelt/SonoptraTakes");
  ASSERT_EQ(::symlink(data.c_str(), (dir_ / "home/datalink").c_str()), 0);
  ASSERT_EQ(::symlink(data.c_str(), (dir_ / "home/withlink/data").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "home/loop").c_str(), (dir_ / "home/loop").c_str()), 0);
  testsupport::WriteFile(dir_ / "home/file.txt", "the learner's notes");
  const auto before = testsupport::FolderContents(data);
  const std::string top = std::filesystem::canonical(dir_.path()).string();
  const std::string refused = "Recordings cannot be saved in the program's data folder";
  struct Case {
    std::string typed;
    std::string then;     // keys after Return
    std::string message;  // the refusal; empty when accepted
    std::string target;   // where an accepted recording goes, below the test's folder
  };
  const Case cases[] = {
      {dir_ / "home/nx/../datalink/ResourceFiles/x.wav", "", "This folder does not exist", ""},
      {dir_ / "home/nx/../datalink/Sonoptra.conf", "y", "This folder does not exist", ""},
      {dir_ / "home/loop/../datalink/x2.wav", "", "The links in this path lead round in a loop", ""},
      {dir_ / "home/file.txt/../datalink/x3.wav", "", "A part of this folder's path is a file, not a folder", ""},
      {dir_ / "home/datalink/Sonoptra.conf", "y", refused, ""},
      {dir_ / "home/withlink/data/Sounds/../x.wav", "", refused, ""},
      {"../datalink/ResourceFiles/ScoreFile", "y", refused, ""},
      {"/proc/self/x.wav", "", "Files cannot be saved in /proc, the system's view of running programs", ""},
      // Beside the data folder, or holding a link to it: taken without a word.
      {dir_ / "Quarvelt/SonoptraTakes/take.wav", "", "", "/Quarvelt/SonoptraTakes/take.wav"},
      {dir_ / "Quarvelt/Sonoptra.wav", "", "", "/Quarvelt/Sonoptra.wav"},
      {dir_ / "home/withlink/take", "", "", "/home/withlink/take.wav"},
      // ".." after a link leads to the parent of what it links to.
      {dir_ / "home/withlink/data/../take.wav", "", "", "/Quarvelt/take.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    OpenSaveBox(c.typed);
    Keys("\r");
    EXPECT_EQ(SaveBox.Message, c.message);
    if (c.message.empty()) {
      EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Saved);
      EXPECT_EQ(SaveBox.Text, top + c.target);
      continue;
    }
    EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Editing) << "no question, nothing chosen";
    Keys(c.then);
    EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Editing);
    // The writer makes the same check on the folder it would write through.
    const SaveFolder folder = OpenSaveFolder(c.typed, false);
    EXPECT_LT(folder.Place.Folder.Fd(), 0);
    EXPECT_FALSE(folder.Refusal.empty());
  }
  EXPECT_EQ(testsupport::ChangedEntries(before, testsupport::FolderContents(data)), "")
      << "every file of the data folder byte for byte";
}

// A bind mount shows the data folder, or one of its folders, under another
// path with the same identity; walking up from the mount point never meets
// the data folder, so every folder of it is known by identity. The mounts
// are made in a child of the test with a mount namespace of its own, so the
// machine's mounts never change; what the child writes lands in the real files.
TEST_F(SaveBoxPaths, ABindMountOfTheDataFolderOrAFolderInItIsTheDataFolder) {
  std::filesystem::create_directories(dir_ / "Quarvelt/Sonoptra/Lesson8");
  testsupport::WriteFile(dir_ / "Quarvelt/Sonoptra/Lesson8/ExerciseParts.txt", "parts");
  testsupport::WriteFile(dir_ / "Quarvelt/Sonoptra/ResourceFiles/debug.txt", "the log");
  const std::pair<const char*, const char*> mounts[] = {
      {"Quarvelt", "home/bind"},
      {"Quarvelt/Sonoptra", "home/binddata"},
      {"Quarvelt/Sonoptra/ResourceFiles", "home/rf"},
      {"Quarvelt/Sonoptra/Lesson8", "home/l8"},
  };
  for (const auto& [from, at] : mounts) std::filesystem::create_directories(dir_ / at);
  std::filesystem::create_directories(dir_ / "home/race");
  testsupport::WriteFile(dir_ / "home/race/take.wav", "the learner's old take");
  const std::string refused = "Recordings cannot be saved in the program's data folder";
  struct Case {
    std::string typed;
    std::string then;       // keys after Return
    bool swapAtQuestion;    // the folder becomes a mount of ResourceFiles while "Replace it?" shows
    std::string message;    // the box's refusal, or the writer's after a swap; empty when taken
  };
  const Case cases[] = {
      {dir_ / "home/bind/Sonoptra/x4.wav", "", false, refused},
      {dir_ / "home/binddata/x4.wav", "", false, refused},
      {dir_ / "home/binddata/ResourceFiles/UsersFile", "y", false, refused},
      {dir_ / "home/rf/x8.wav", "", false, refused},
      {dir_ / "home/l8/ExerciseParts.txt", "y", false, refused},
      {dir_ / "home/rf/debug.txt", "y", false, refused},
      {dir_ / "home/race/take.wav", "y", true, refused},
      {dir_ / "home/bind/SonoptraTakes.wav", "", false, ""},
  };
  const auto before = testsupport::FolderContents(dir_ / "Quarvelt");
  const testsupport::ChildReport child = testsupport::RunInChild([&](const testsupport::ChildTell& tell) {
    if (!testsupport::EnterPrivateMountNamespace()) tell(std::strerror(errno), 77);
    for (const auto& [from, at] : mounts)
      if (::mount((dir_ / from).c_str(), (dir_ / at).c_str(), nullptr, MS_BIND, nullptr) != 0)
        tell(std::strerror(errno), 77);
    RecordingBuffer[0] = 1234;
    RecordedSampleCount = 1;
    std::string failures;
    for (const Case& c : cases) {
      OpenSaveBox(c.typed);
      KeyboardCallback('\r', 0, 0);
      const std::string said = SaveBox.Message;
      if (c.swapAtQuestion) {
        if (SaveBox.Phase != SaveBoxPhase::ConfirmReplace) failures += c.typed + ": no question\n";
        if (::mount((dir_ / "Quarvelt/Sonoptra/ResourceFiles").c_str(), (dir_ / "home/race").c_str(), nullptr,
                    MS_BIND, nullptr) != 0)
          tell(std::strerror(errno), 77);
      }
      for (char k : c.then) KeyboardCallback(static_cast<unsigned char>(k), 0, 0);
      const SaveBoxPhase box = c.message.empty() || c.swapAtQuestion ? SaveBoxPhase::Saved : SaveBoxPhase::Editing;
      if (SaveBox.Phase != box || said != (c.swapAtQuestion ? "" : c.message))
        failures += c.typed + ": the box says \"" + said + "\"\n";
      // The writer checks the folder again as it writes.
      if (!c.message.empty() && ExportRecordingWav(c.typed) != c.message)
        failures += c.typed + ": the writer wrote\n";
    }
    return failures;
  });
  ASSERT_GE(child.code, 0) << child.said;
  if (child.code == 77)
    GTEST_SKIP() << "no bind mount can be made here (neither root nor a user namespace may mount): " << child.said;
  EXPECT_EQ(child.code, 0) << child.said;
  EXPECT_EQ(testsupport::ChangedEntries(before, testsupport::FolderContents(dir_ / "Quarvelt")), "");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "home/race/take.wav"), "the learner's old take");
}

// A folder made in the data folder after the box opened, and bind-mounted
// where the learner saves, is known by its identity all the same: when
// Return is pressed, and when the recording is written after the box was
// done with. Made in a child with a mount namespace of its own.
TEST_F(SaveBoxPaths, AFolderMadeInTheDataFolderWhileTheBoxIsOpenIsKnownToo) {
  std::filesystem::create_directories(dir_ / "home/late");
  std::filesystem::create_directories(dir_ / "home/later");
  const std::string refused = "Recordings cannot be saved in the program's data folder";
  const auto before = testsupport::FolderContents(dir_ / "Quarvelt");
  const testsupport::ChildReport child = testsupport::RunInChild([&](const testsupport::ChildTell& tell) {
    if (!testsupport::EnterPrivateMountNamespace()) tell(std::strerror(errno), 77);
    RecordingBuffer[0] = 1234;
    RecordedSampleCount = 1;
    // A folder made inside the data folder and mounted at the path typed.
    const auto makeAndMount = [&](const char* inside, const char* at) {
      const std::string made = dir_ / ("Quarvelt/Sonoptra/ResourceFiles/" + std::string(inside));
      if (::mkdir(made.c_str(), 0700) != 0 || ::mount(made.c_str(), (dir_ / at).c_str(), nullptr, MS_BIND, nullptr) != 0)
        tell(std::strerror(errno), 77);
    };
    std::string failures;
    // Made while the box is open, before Return.
    OpenSaveBox(dir_ / "home/late/take.wav");
    makeAndMount("late", "home/late");
    KeyboardCallback('\r', 0, 0);
    if (SaveBox.Phase != SaveBoxPhase::Editing || SaveBox.Message != refused)
      failures += "the box took home/late: \"" + SaveBox.Message + "\"\n";
    SaveBox.Phase = SaveBoxPhase::Cancelled;
    // Made after the box was done with, before the recording is written.
    OpenSaveBox(dir_ / "home/later/take.wav");
    KeyboardCallback('\r', 0, 0);
    if (SaveBox.Phase != SaveBoxPhase::Saved) failures += "the box refused home/later: " + SaveBox.Message + "\n";
    makeAndMount("later", "home/later");
    if (ExportRecordingWav(SaveBox.Text) != refused) failures += "the writer wrote into home/later\n";
    ::umount((dir_ / "home/late").c_str());
    ::umount((dir_ / "home/later").c_str());
    ::rmdir((dir_ / "Quarvelt/Sonoptra/ResourceFiles/late").c_str());
    ::rmdir((dir_ / "Quarvelt/Sonoptra/ResourceFiles/later").c_str());
    return failures;
  });
  ASSERT_GE(child.code, 0) << child.said;
  if (child.code == 77)
    GTEST_SKIP() << "no bind mount can be made here (neither root nor a user namespace may mount): " << child.said;
  EXPECT_EQ(child.code, 0) << child.said;
  EXPECT_EQ(testsupport::ChangedEntries(before, testsupport::FolderContents(dir_ / "Quarvelt")), "");
}

// A recording exported beside the data folder, in the program's own
// application-data folder, is its owner's alone as the learners' files are;
// one exported to a folder of the learner's takes the mode the umask gives.
TEST_F(SaveBoxPaths, ARecordingInTheApplicationDataFolderIsTheOwnersAlone) {
  RecordingBuffer[0] = 1234;
  RecordedSampleCount = 1;
  struct Case {
    std::string path;
    mode_t umask;
    mode_t mode;
  } cases[] = {
      {dir_ / "Quarvelt/take.wav", 0022, 0600}, {dir_ / "Quarvelt/take.wav", 0, 0600},
      {dir_ / "home/work/take.wav", 0022, 0644}, {dir_ / "home/work/take.wav", 0077, 0600},
      {dir_ / "home/work/other.wav", 0002, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " umask " + std::to_string(c.umask));
    const mode_t before = ::umask(c.umask);
    const std::string said = ExportRecordingWav(c.path);
    ::umask(before);
    ASSERT_EQ(said, "");
    struct stat st {};
    ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// A folder the learner may not search opens by its path all the same, but
// nothing can be made in it: the box says the learner may not open it, not
// that the folders above it are closed. The check runs in a child as an
// ordinary user (the system's administrator searches every folder).
TEST_F(SaveBoxPaths, AFolderTheLearnerMayNotSearchIsSaidSo) {
  std::filesystem::create_directories(dir_ / "home/closed");
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir_ / "home").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir_ / "home/closed").c_str(), 0), 0);
  const testsupport::ChildReport child = testsupport::RunInChild([&](const testsupport::ChildTell& tell) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      tell(std::string("cannot become an ordinary user: ") + std::strerror(errno), 77);
    std::vector<std::string> paths = {dir_ / "home/closed/x.wav", dir_ / "home/closed/take"};
    // The administrator's home, where an ordinary user may not look.
    if (::access("/root", X_OK) != 0) paths.push_back("/root/x.wav");
    std::string failures;
    for (const std::string& path : paths) {
      OpenSaveBox(path);
      KeyboardCallback('\r', 0, 0);
      if (SaveBox.Phase != SaveBoxPhase::Editing || SaveBox.Message != "You may not open this folder: choose another one")
        failures += path + ": \"" + SaveBox.Message + "\"\n";
      if (OpenSaveFolder(path, false).Refusal != "You may not open this folder: choose another one")
        failures += path + ": the writer says \"" + OpenSaveFolder(path, false).Refusal + "\"\n";
    }
    return failures;
  });
  ::chmod((dir_ / "home/closed").c_str(), 0755);
  ASSERT_GE(child.code, 0) << child.said;
  if (child.code == 77) GTEST_SKIP() << child.said;
  EXPECT_EQ(child.code, 0) << child.said;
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
      {dir_ / "home/work/./../work/../take", "/take.wav", SaveBoxPhase::Saved},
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

// A folder's name in UTF-8 is drawn one glyph per character: the font's
// Latin-1 letters as they are, a mark for the rest.
TEST(SaveBox, AFolderNameInUtf8IsDrawnAsTheFontCan) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  guitest::EnsureMappedWindow();
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  OpenSaveBox("/tmp/e\xC3\xAB\xE2\x82\xAC?x");  // /tmp/eë€?x
  SpecialKeyCallback(GLUT_KEY_END, 0, 0);           // no longer the preset: the caret shows
  DrawSaveBox();
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/save_box_utf8.png");
  const guitest::Picture p = guitest::Picture::Read();
  // The dark pixels of the character cell k, as a pattern.
  auto cell = [&](int k) {
    std::vector<bool> dark;
    for (int y = 372; y < 390; ++y)
      for (int x = 186 + 9 * k; x < 186 + 9 * k + 9; ++x) {
        const unsigned char* c = p.At(x, y);
        dark.push_back(c[0] < 80 && c[1] < 80 && c[2] < 80);
      }
    return dark;
  };
  auto darkIn = [&](int k) {
    const std::vector<bool> c = cell(k);
    return static_cast<int>(std::count(c.begin(), c.end(), true));
  };
  EXPECT_GT(darkIn(6), darkIn(5)) << "e with its diaeresis";
  EXPECT_NE(cell(6), cell(8)) << "ë is a letter of the font, not the mark";
  EXPECT_EQ(cell(7), cell(8)) << "the euro sign is the mark";
  EXPECT_GT(darkIn(9), 5) << "x in the tenth cell";
  // The caret after the tenth character; nothing drawn beyond it.
  EXPECT_GT(p.Dark(186 + 90 - 1, 374, 186 + 90 + 1, 388), 5) << "the caret";
  EXPECT_EQ(p.Dark(186 + 92, 372, 186 + 9 * 16, 390), 0) << "no byte drawn as a character of its own";
  SaveBox.Phase = SaveBoxPhase::Cancelled;
}

// The window gives a key past ASCII as its Latin-1 byte: a letter the fonts
// draw goes into the path as UTF-8, whole under Backspace; a byte that is no
// character is refused with a word.
TEST(SaveBox, TypedLatinOneLettersGoIntoThePathAsUtf8) {
  testsupport::TempDir dir;
  const std::string saved = WorkingFolder;
  WorkingFolder = dir.path() + "/";
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  struct Case {
    const char* typed;
    const char* saved;
  };
  for (const Case& c : {Case{"Zo\xEB\r", "/Zo\xC3\xAB.wav"}, Case{"caf\xE9\r", "/caf\xC3\xA9.wav"},
                        Case{"\xC6ther\xFF\r", "/\xC3\x86ther\xC3\xBF.wav"}, Case{"ab\xE9\b\r", "/ab.wav"}}) {
    SCOPED_TRACE(c.saved);
    OpenSaveBox(dir / "soundout.wav");
    Keys(c.typed);
    EXPECT_EQ(SaveBox.Phase, SaveBoxPhase::Saved);
    EXPECT_EQ(SaveBox.Text, folder + c.saved);
  }
  OpenSaveBox(dir / "soundout.wav");
  Keys("a\x85");
  EXPECT_EQ(SaveBox.Text, "a");
  EXPECT_FALSE(SaveBox.Message.empty()) << "a refused key is said";
  SaveBox.Phase = SaveBoxPhase::Cancelled;
  WorkingFolder = saved;
}

// The box's title stands inside the box, on its own fill, not on the screen
// behind it.
TEST(SaveBox, TheTitleIsDrawnInsideTheBox) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  guitest::EnsureMappedWindow();
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  OpenSaveBox("/tmp/soundout.wav");
  DrawSaveBox();
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/save_box_title.png");
  const guitest::Picture p = guitest::Picture::Read();
  auto green = [](int r, int g, int b) { return g > r + 40 && g > b + 40; };
  EXPECT_GT(p.Count(162, 300, 962, 460, green), 100) << "the title's letters inside the box";
  EXPECT_EQ(p.Count(162, 460, 962, 500, green), 0) << "nothing of the title above the box";
  SaveBox.Phase = SaveBoxPhase::Cancelled;
}

std::string PumpKeys;
void TypeThenReturn() { Keys(PumpKeys); }

TEST(SaveBox, ModalChoiceInTheWindow) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  guitest::EnsureMappedWindow();
  testsupport::TempDir dir;
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  OpenSaveBox(dir / "soundout.wav");
  DrawSaveBox();
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/save_box.png");
  const guitest::Picture p = guitest::Picture::Read();
  EXPECT_GT(p.Dark(186, 372, 186 + 9 * 12, 390), 30) << "the path in the field";
  auto presetShade = [](int r, int g, int b) { return r == 184 && g == 209 && b == 255; };
  EXPECT_GT(p.Count(186, 372, 900, 390, presetShade), 300) << "the preset shown selected";
  EXPECT_GT(p.Near(170, 395, 900, 420, 0, 0, 0), 30) << "the instruction";
  EXPECT_EQ(p.Red(182, 336, 900, 354), 0) << "no message yet";
  Keys("\b\b\b\b\b\b\b\b\b\b\b\b\r");  // no file name
  DrawSaveBox();
  testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/save_box_refused.png");
  const guitest::Picture refused = guitest::Picture::Read();
  EXPECT_EQ(refused.Count(186, 372, 900, 390, presetShade), 0) << "edited: no longer the preset";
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
