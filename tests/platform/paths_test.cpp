/*
 * Runs the path and file functions on real files in temporary folders and compares the bytes,
 * names, modes and error codes they leave. For the order of system calls, a fixture swaps the
 * global table AtomicWriteCalls for one that logs each call in the global Calls and passes it on
 * to the system, except for an fsync chosen to fail. The log and the table are shared by the whole
 * test program, so the fixture clears the one before a test and puts the real calls back after it.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include "support/helpers.h"

namespace {
namespace fs = std::filesystem;

// The file exists under one spelling, so "lesson10/sub/abc-notes.TXT" has to come back as the name
// on disk, "Lesson10/Sub/ABC-Notes.txt", and not as it was written. Backslashes and slashes may be
// mixed in one path.
TEST(ResolvePath, SeparatorsAndLetterCaseReachTheSameFile) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "Lesson10/Sub");
  testsupport::WriteFile(dir / "Lesson10/Sub/ABC-Notes.txt", "X:1");
  const std::string want = dir / "Lesson10/Sub/ABC-Notes.txt";
  struct Case {
    std::string written;
    std::string expected;
  } cases[] = {
      {dir / "Lesson10/Sub/ABC-Notes.txt", want},
      {dir.path() + "\\Lesson10\\Sub\\ABC-Notes.txt", want},
      {dir / "lesson10/sub/abc-notes.TXT", want},
      {dir.path() + "/LESSON10\\Sub/ABC-Notes.txt", want},
      // A new file in an existing folder keeps its own name.
      {dir / "lesson10/NewFile.wav", dir / "Lesson10/NewFile.wav"},
      // Nothing to match: only the separators change.
      {dir.path() + "\\nothing\\here.txt", dir / "nothing/here.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePath(c.written), c.expected) << c.written;
}

TEST(Paths, AppDataRootPrefersTheProgramsOwnSetting) {
  // Both are set at first, so "/a" shows which one wins. Each unsetenv then uncovers the next
  // source: XDG_DATA_HOME, then HOME with .local/share added, and at last the empty string when
  // none is left.
  setenv("SONOPTRA_APPDATA", "/a", 1);
  setenv("XDG_DATA_HOME", "/b", 1);
  EXPECT_EQ(AppDataRoot(), "/a");
  unsetenv("SONOPTRA_APPDATA");
  EXPECT_EQ(AppDataRoot(), "/b");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/learner", 1);
  EXPECT_EQ(AppDataRoot(), "/home/learner/.local/share");
  unsetenv("HOME");
  EXPECT_EQ(AppDataRoot(), "");
}

TEST(WriteFileAtomically, ReplacesTheWholeFileOrNothing) {
  testsupport::TempDir dir;
  const std::string path = dir / "UsersFile";
  ASSERT_TRUE(WriteFileAtomically(path, "first version", 13));
  EXPECT_EQ(testsupport::ReadFile(path), "first version");
  // Shorter than the first on purpose: writing over the old bytes in place would leave
  // "secondversion".
  ASSERT_TRUE(WriteFileAtomically(path, "second", 6));
  EXPECT_EQ(testsupport::ReadFile(path), "second");
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  // A write that cannot happen (the folder is gone) reports failure.
  EXPECT_FALSE(WriteFileAtomically(dir / "missing/UsersFile", "x", 1));
}

TEST(WriteFileAtomically, FailedWriteLeavesThePreviousFileWhole) {
  testsupport::TempDir dir;
  const std::string path = dir / "ScoreFile";
  ASSERT_TRUE(WriteFileAtomically(path, "old contents", 12));
  // Block the temporary name with a folder so the write fails part-way.
  fs::create_directory(path + ".tmp");
  // A folder can be neither opened for writing nor removed by a plain unlink, so the write has to
  // give up before the rename.
  EXPECT_FALSE(WriteFileAtomically(path, "new", 3));
  EXPECT_EQ(testsupport::ReadFile(path), "old contents");
}

// The calls an atomic write makes, recorded in order through the seam, with
// one fsync made to fail on demand.
struct CallLog {
  std::vector<std::string> calls;
  int failFsyncNumber = 0;  // the n-th fsync fails with EIO (0: none)
  // Counts the fsyncs since the log was last cleared, so a second write in the same test goes on
  // from the first one's count.
  int fsyncs = 0;
  // The descriptors opened last through the seam, -1 when there is none. The numbers differ from
  // run to run, so FdName turns them into a role that can be compared.
  int fileFd = -1, folderFd = -1;
};
// Global because the functions in kRecordingCalls capture nothing and have no other way to reach
// the log.
CallLog Calls;

// A descriptor that did not come through the recorded open shows as "fd" and its number, which
// matches no expected entry.
std::string FdName(int fd) {
  if (fd == Calls.fileFd) return "file";
  if (fd == Calls.folderFd) return "folder";
  return "fd" + std::to_string(fd);
}

// The entries are matched to the members of FileSystemCalls by position: open, write, fsync,
// close, rename, unlink. They call RealFileSystemCalls directly; going through AtomicWriteCalls
// would lead back to themselves. Only the last part of a path is logged, as the temporary folder
// has another name in each run.
const FileSystemCalls kRecordingCalls = {
    [](int folder, const char* path, int flags, mode_t mode) {
      const int fd = RealFileSystemCalls.open(folder, path, flags, mode);
      // The flag is what tells the open of a folder, made to flush a rename, from the open of a
      // file to write.
      if (flags & O_DIRECTORY) {
        Calls.folderFd = fd;
        Calls.calls.push_back("open folder");
      } else {
        Calls.fileFd = fd;
        Calls.calls.push_back(std::string("open ") + fs::path(path).filename().string());
      }
      return fd;
    },
    [](int fd, const void* data, std::size_t size) {
      // Logged call by call, not file by file: data written in two pieces would show as two
      // entries.
      Calls.calls.push_back("write " + FdName(fd));
      return RealFileSystemCalls.write(fd, data, size);
    },
    [](int fd) {
      Calls.calls.push_back("fsync " + FdName(fd));
      // Counted before the comparison, so the first fsync is number 1 and a failFsyncNumber of 0
      // never matches. The failing call does not reach the system; it just reports EIO as a
      // failing disk would.
      if (++Calls.fsyncs == Calls.failFsyncNumber) {
        errno = EIO;
        return -1;
      }
      return RealFileSystemCalls.fsync(fd);
    },
    [](int fd) {
      // The name is looked up before the fields below are cleared, or the entry would read "fd"
      // and a number.
      Calls.calls.push_back("close " + FdName(fd));
      // A closed descriptor's number is free for the next open.
      if (fd == Calls.fileFd) Calls.fileFd = -1;
      if (fd == Calls.folderFd) Calls.folderFd = -1;
      return RealFileSystemCalls.close(fd);
    },
    [](int folder, const char* from, const char* to) {
      Calls.calls.push_back("rename " + fs::path(from).filename().string() + " " + fs::path(to).filename().string());
      return RealFileSystemCalls.rename(folder, from, to);
    },
    [](int folder, const char* path) {
      Calls.calls.push_back("unlink " + fs::path(path).filename().string());
      return RealFileSystemCalls.unlink(folder, path);
    },
};

class AtomicWriteOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls = CallLog{};
    AtomicWriteCalls = kRecordingCalls;
  }
  // GoogleTest runs this even after an ASSERT has ended the test early, so later tests do not go
  // on recording.
  void TearDown() override { AtomicWriteCalls = RealFileSystemCalls; }
  testsupport::TempDir dir;
};

// The order is what keeps the file whole over a crash. The bytes are flushed before the rename, so
// the name never leads to data not yet on disk; the folder is flushed after it, so that the rename
// itself lasts.
TEST_F(AtomicWriteOrder, WriteThenFsyncThenRenameThenFsyncTheFolder) {
  const std::string path = dir / "UsersFile";
  testsupport::WriteFile(path, "old contents");
  ASSERT_TRUE(WriteFileAtomically(path, "new contents", 12));
  const std::vector<std::string> expected = {"open UsersFile.tmp",           "write file", "fsync file",
                                             "close file",                   "rename UsersFile.tmp UsersFile",
                                             "open folder",                  "fsync folder", "close folder"};
  EXPECT_EQ(Calls.calls, expected);
  EXPECT_EQ(testsupport::ReadFile(path), "new contents");
}

TEST_F(AtomicWriteOrder, AFailingFsyncKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string path = dir / "ScoreFile";
  testsupport::WriteFile(path, "old contents");
  // Number 1 is the flush of the temporary, at a point where the old file still has its name.
  Calls.failFsyncNumber = 1;
  EXPECT_FALSE(WriteFileAtomically(path, "new contents", 12));
  EXPECT_EQ(testsupport::ReadFile(path), "old contents");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_EQ(std::count(Calls.calls.begin(), Calls.calls.end(), "rename ScoreFile.tmp ScoreFile"), 0);
  EXPECT_EQ(std::count(Calls.calls.begin(), Calls.calls.end(), "close file"), 1) << "the descriptor is not leaked";
}

TEST_F(AtomicWriteOrder, TheReasonIsTheFailingCallsAndAStaleTemporaryIsReplaced) {
  const std::string path = dir / "ScoreFile";
  testsupport::WriteFile(path, "old contents");
  testsupport::WriteFile(path + ".tmp", "left by a killed run");
  Calls.failFsyncNumber = 1;
  // Cleared so that an EIO left from earlier cannot pass for the reason. After the failed fsync
  // the temporary still has to be closed and removed, and those calls may set errno themselves.
  errno = 0;
  EXPECT_FALSE(WriteFileAtomically(path, "new contents", 12));
  EXPECT_EQ(errno, EIO) << "the clean-up does not hide why the write failed";
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  // The fsync count is already at 1, so the failure is not met again and this write goes through.
  EXPECT_TRUE(WriteFileAtomically(path, "new contents", 12));
  EXPECT_EQ(testsupport::ReadFile(path), "new contents");
}

// Files written together: their temporaries flushed first, then the note
// put in place, then the renames, the note last; the old files stay whole
// until the note is in place.
TEST_F(AtomicWriteOrder, FilesWrittenTogetherAreRenamedOnlyOnceTheirNoteIsInPlace) {
  testsupport::WriteFile(dir / "UsersFile", "old users");
  testsupport::WriteFile(dir / "ScoreFile", "old scores");
  // No index into a list of two, so a value seen later must have been set by the call.
  std::size_t failed = 9;
  ASSERT_EQ(WriteFilesTogether({{dir / "UsersFile", "new users", 9}, {dir / "ScoreFile", "new scores", 10}}, failed),
            0);
  // The note is flushed, with its folder, before the first rename, and removed only after the
  // renames are flushed. A crash between the two renames therefore always finds the note, which
  // names the files still to be put in place. Were it removed earlier, one new and one old file
  // could be left with nothing to tell of it.
  const std::vector<std::string> expected = {
      "open UsersFile.together", "write file", "fsync file", "close file",
      "open ScoreFile.together", "write file", "fsync file", "close file",
      "open SavedTogether.tmp", "write file", "fsync file", "close file",
      "rename SavedTogether.tmp SavedTogether", "open folder", "fsync folder", "close folder",
      "rename UsersFile.together UsersFile", "rename ScoreFile.together ScoreFile",
      "open folder", "fsync folder", "close folder", "unlink SavedTogether",
      "open folder", "fsync folder", "close folder"};
  EXPECT_EQ(Calls.calls, expected);
  EXPECT_EQ(testsupport::ReadFile(dir / "UsersFile"), "new users");
  EXPECT_EQ(testsupport::ReadFile(dir / "ScoreFile"), "new scores");
  EXPECT_FALSE(fs::exists(dir / "SavedTogether"));

  // A write that fails before the note leaves both old files and no temporary.
  Calls = CallLog{};
  // The second fsync is that of ScoreFile's temporary, so the index given back is 1. UsersFile's
  // temporary is complete by then and must still go, as the files change together or not at all.
  Calls.failFsyncNumber = 2;
  EXPECT_EQ(WriteFilesTogether({{dir / "UsersFile", "newer", 5}, {dir / "ScoreFile", "newer", 5}}, failed), EIO);
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(testsupport::ReadFile(dir / "UsersFile"), "new users");
  EXPECT_EQ(testsupport::ReadFile(dir / "ScoreFile"), "new scores");
  EXPECT_FALSE(fs::exists(dir / "UsersFile.together"));
  EXPECT_FALSE(fs::exists(dir / "ScoreFile.together"));
}

// What a run killed while writing files together leaves, and what the next
// start makes of it: with the note in place, the files still waiting are
// put in place; without it, their temporaries go and the old files stay.
TEST(FinishFilesWrittenTogether, AWriteCutShortIsFinishedWithItsNoteAndUndoneWithout) {
  // The note holds one name to a line. A SavedTogether.tmp does not count as a note, since it may
  // have been cut short, as in the row where it names UsersFile alone. Where both renames are
  // done, nothing waits and the files stay as they are; "old users" there is simply what the test
  // put on disk. Names that are empty or lead out of the folder are passed over, and the note is
  // removed all the same.
  struct Case {
    const char* left;
    // Written over the two old files, so a row can also give UsersFile its new bytes to stand for
    // a rename already done.
    std::vector<std::pair<std::string, std::string>> files;  // name and bytes, before
    std::string users, scores;                               // after
  } cases[] = {
      {"both temporaries and the note",
       {{"UsersFile.together", "new users"}, {"ScoreFile.together", "new scores"}, {"SavedTogether", "UsersFile\nScoreFile\n"}},
       "new users", "new scores"},
      {"one file renamed, the other waiting, and the note",
       {{"ScoreFile.together", "new scores"}, {"SavedTogether", "UsersFile\nScoreFile\n"}, {"UsersFile", "new users"}},
       "new users", "new scores"},
      {"both renamed, the note not yet gone", {{"SavedTogether", "UsersFile\nScoreFile\n"}}, "old users", "old scores"},
      {"both temporaries, no note", {{"UsersFile.together", "new users"}, {"ScoreFile.together", "new scores"}},
       "old users", "old scores"},
      {"both temporaries, the note never put in place",
       {{"UsersFile.together", "new users"}, {"ScoreFile.together", "new"}, {"SavedTogether.tmp", "UsersFile\n"}},
       "old users", "old scores"},
      {"a note naming what is no name here", {{"SavedTogether", "../UsersFile\n\n..\n"}}, "old users", "old scores"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "UsersFile", "old users");
    testsupport::WriteFile(dir / "ScoreFile", "old scores");
    for (const auto& [name, bytes] : c.files) testsupport::WriteFile(dir / name, bytes);
    EXPECT_EQ(FinishFilesWrittenTogether(dir.path()), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "UsersFile"), c.users);
    EXPECT_EQ(testsupport::ReadFile(dir / "ScoreFile"), c.scores);
    std::vector<std::string> names;
    // The folder is listed in no fixed order, hence the sort before comparing.
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ScoreFile", "UsersFile"})) << "nothing else is left";
  }
}

TEST(WriteFileThroughTemp, WritesTheTargetExactlyThroughTheGivenTemporary) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "Take.wav", "the learner's other file");
  // Gives 0 or the errno value of the failure, where WriteFileAtomically gives a bool. The name is
  // taken to the letter: matched without regard to case, this write would replace the learner's
  // Take.wav.
  EXPECT_EQ(WriteFileThroughTemp(dir / "take.wav", dir / ".take.wav.part", "new", 3), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "take.wav"), "new");
  EXPECT_EQ(testsupport::ReadFile(dir / "Take.wav"), "the learner's other file") << "no letter-case matching";
  EXPECT_FALSE(fs::exists(dir / ".take.wav.part"));
  // A temporary name that exists is never written through (it may be a link).
  testsupport::WriteFile(dir / "busy", "someone's");
  EXPECT_EQ(WriteFileThroughTemp(dir / "take.wav", dir / "busy", "x", 1), EEXIST);
  EXPECT_EQ(testsupport::ReadFile(dir / "busy"), "someone's");
  EXPECT_EQ(WriteFileThroughTemp(dir / "missing/take.wav", dir / "missing/.t", "x", 1), ENOENT);
}

TEST(OpenFolderOfFile, TheFolderIsFoundAsTheSystemFindsIt) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "real/inner");
  fs::create_directories(dir / "other");
  // Taking ".." out of the text would turn other/deep/../x.wav into other/x.wav. The system
  // follows deep to real/inner first, so the folder is real.
  fs::create_symlink(dir / "real/inner", dir / "other/deep");  // ".." after it is real, not other
  fs::create_symlink(dir / "real", dir / "link");
  fs::create_symlink(dir / "real/inner/file", dir / "filelink");
  // A relative target counts from the folder that holds the link, here real, whatever the base is.
  fs::create_symlink("inner/file", dir / "real/relative");
  fs::create_symlink(dir / "loop", dir / "loop");
  fs::create_symlink(dir / "real/inner/nothing.wav", dir / "dangling.wav");
  testsupport::WriteFile(dir / "real/inner/file", "x");
  testsupport::WriteFile(dir / "plain.txt", "x");
  // The temporary folder may itself be reached through links, while FolderPath is expected with
  // all links resolved.
  const std::string top = fs::canonical(dir.path()).string();
  const std::string real = top + "/real/";
  // The base matters for relative paths alone and may end in a slash or not. followLastLink
  // decides whether a link in the last place is followed, even to a file that does not exist yet,
  // or is itself the name: filelink gives real/inner/ and "file", or the top folder and
  // "filelink". A missing folder is an error even when ".." follows it, and ".." at the root stays
  // at the root.
  struct Case {
    std::string path, base;
    bool followLastLink;
    int error;
    std::string folder, name;  // when it opens
  } cases[] = {
      {dir / "link/inner/x.wav", "/", true, 0, real + "inner/", "x.wav"},
      {dir / "link/inner/../inner/./file", "/", true, 0, real + "inner/", "file"},
      {dir / "other/deep/../x.wav", "/", true, 0, real, "x.wav"},
      {dir / "filelink", "/", true, 0, real + "inner/", "file"},
      {dir / "filelink", "/", false, 0, top + "/", "filelink"},
      {dir / "real/relative", "/", true, 0, real + "inner/", "file"},
      {dir / "dangling.wav", "/", true, 0, real + "inner/", "nothing.wav"},
      {"inner/file", dir / "link", true, 0, real + "inner/", "file"},
      {"../link/x.wav", dir / "real/", true, 0, real, "x.wav"},
      {"/../../x", "/", true, 0, "/", "x"},
      {dir / "new/../x.wav", "/", true, ENOENT, "", ""},
      {dir / "link/new/deeper/../name.wav", "/", true, ENOENT, "", ""},
      {dir / "plain.txt/../x.wav", "/", true, ENOTDIR, "", ""},
      {dir / "loop/../x.wav", "/", true, ELOOP, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.base);
    const FileInFolder place = OpenFolderOfFile(c.path, c.base, c.followLastLink);
    EXPECT_EQ(place.Error, c.error);
    EXPECT_EQ(place.Folder.Fd() >= 0, c.error == 0);
    if (c.error != 0) continue;
    EXPECT_EQ(place.FolderPath, c.folder);
    EXPECT_EQ(place.Name, c.name);
    // Device and inode together identify a folder, so this compares what was opened with what the
    // returned path leads to, not two spellings.
    struct stat opened, named;
    ASSERT_EQ(::fstat(place.Folder.Fd(), &opened), 0);
    ASSERT_EQ(::stat(c.folder.c_str(), &named), 0);
    EXPECT_TRUE(opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) << "the path names the open folder";
  }
}

// The folder is known by device and inode, not by its path. That is why DataTakes is outside
// although its name begins with "Data", and why mine/data/Inner is within although its path does
// not mention Data.
TEST(PlaceOfFolder, TheFolderItselfAndEveryFolderBelowItButNothingBeside) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "Data/Inner/Deeper");
  fs::create_directories(dir / "DataTakes");
  fs::create_directories(dir / "mine");
  fs::create_symlink(dir / "Data", dir / "mine/data");
  struct stat data;
  ASSERT_EQ(::stat((dir / "Data").c_str(), &data), 0);
  struct Case {
    std::string folder;
    FolderPlace place;
  } cases[] = {
      {dir / "Data", FolderPlace::Within},
      {dir / "Data/Inner/Deeper", FolderPlace::Within},
      {dir / "mine/data/Inner", FolderPlace::Within},  // through a link
      {dir / "DataTakes", FolderPlace::Outside},       // a name that begins alike
      {dir / "mine", FolderPlace::Outside},            // holds a link to it
      {dir.path(), FolderPlace::Outside},              // above it
      {"/", FolderPlace::Outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // O_PATH opens the folder just as a place in the tree, which is enough to look at it and its
    // parents and needs no right to read it.
    const OpenedFolder folder(::open(c.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(folder.Fd(), 0);
    EXPECT_EQ(PlaceOfFolder(folder.Fd(), data.st_dev, data.st_ino), c.place);
  }
}

TEST(WriteFileThroughTempAt, WritesInTheOpenFolderWhateverItsPathNamesMeanwhile) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "takes");
  fs::create_directories(dir / "records");
  testsupport::WriteFile(dir / "records/take.wav", "records");
  const OpenedFolder folder(::open((dir / "takes").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_GE(folder.Fd(), 0);
  // The folder's name now leads elsewhere; the open folder is still written.
  fs::rename(dir / "takes", dir / "moved");
  fs::create_symlink(dir / "records", dir / "takes");
  // Both names are taken from the descriptor, which stays with the folder through its rename to
  // "moved". Written by path, the bytes would go through the new link and replace
  // records/take.wav.
  EXPECT_EQ(WriteFileThroughTempAt(folder.Fd(), "take.wav", ".take.part", "new", 3), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "moved/take.wav"), "new");
  EXPECT_EQ(testsupport::ReadFile(dir / "records/take.wav"), "records");
  EXPECT_FALSE(fs::exists(dir / "moved/.take.part"));
}

TEST(Paths, MakeFoldersAndSizes) {
  testsupport::TempDir dir;
  EXPECT_TRUE(MakeFolders(dir / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  testsupport::WriteFile(dir / "a/file", "12345");
  // The size is found without regard to letter case, as ResolvePath finds names; -1 stands for no
  // such file.
  EXPECT_EQ(FileSize(dir / "A/FILE"), 5);
  EXPECT_EQ(FileSize(dir / "a/none"), -1);
  // A plain file in the middle of the path cannot become a folder, so this must fail.
  EXPECT_FALSE(MakeFolders(dir / "a/file/sub"));
}

// Looks at a link itself, not at its target. A path that cannot be looked at gives 07777, which no
// test here expects, so a missing file shows as a mismatch.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Whatever the umask, what the program makes for its learner is its owner's
// alone: the folders it makes and the files it writes (a new one, and one
// that replaces a file open to all); a file written for the learner's own
// folder takes the ordinary mode the umask gives.
TEST(Paths, FoldersAndFilesMadeAreTheOwnersAloneWhateverTheUmask) {
  // 0277 is the hard one, as it takes even the owner's right to write: a folder made with 0700
  // would come out as 0500 and a file made with 0600 as 0400. Passing the mode at creation is
  // therefore not enough to get the modes expected below.
  const mode_t umasks[] = {0022, 0, 0077, 0277, 0002};
  for (const mode_t umask : umasks) {
    // The number is shown in decimal: 0022 reads as 18 and 0277 as 191.
    SCOPED_TRACE("umask " + std::to_string(umask));
    testsupport::TempDir dir;
    // The umask belongs to the whole process. It is put back before the first ASSERT, which would
    // leave the test at once, so the results are kept in variables until then.
    const mode_t before = ::umask(umask);
    const bool made = MakeFolders(dir / "share/Quarvelt/Sonoptra/ResourceFiles");
    testsupport::WriteFile(dir / "share/Quarvelt/Sonoptra/ResourceFiles/ScoreFile", "old");
    ::chmod((dir / "share/Quarvelt/Sonoptra/ResourceFiles/ScoreFile").c_str(), 0644);
    const bool written = WriteFileAtomically(dir / "share/Quarvelt/Sonoptra/ResourceFiles/UsersFile", "new", 3) &&
                         WriteFileAtomically(dir / "share/Quarvelt/Sonoptra/ResourceFiles/ScoreFile", "new", 3);
    const int ordinary = WriteFileThroughTemp(dir / "take.wav", dir / ".take.part", "new", 3, NewFileMode::Ordinary);
    ::umask(before);
    ASSERT_TRUE(made);
    ASSERT_TRUE(written);
    ASSERT_EQ(ordinary, 0);
    for (const char* folder : {"share", "share/Quarvelt", "share/Quarvelt/Sonoptra",
                               "share/Quarvelt/Sonoptra/ResourceFiles"})
      EXPECT_EQ(ModeOf(dir / folder), 0700u) << folder;
    EXPECT_EQ(ModeOf(dir / "share/Quarvelt/Sonoptra/ResourceFiles/UsersFile"), 0600u);
    EXPECT_EQ(ModeOf(dir / "share/Quarvelt/Sonoptra/ResourceFiles/ScoreFile"), 0600u);
    EXPECT_EQ(testsupport::ReadFile(dir / "share/Quarvelt/Sonoptra/ResourceFiles/ScoreFile"), "new");
    // Umask 0 shows that the mode asked for is 0644 and not 0666. With 0077 the file gets 0600,
    // with 0277 it gets 0400.
    EXPECT_EQ(ModeOf(dir / "take.wav"), 0644u & ~umask);
  }
}

// An installation made while the files were open to all is narrowed to its
// owner: the folder and its plain files, each said with the mode it had;
// what is already so, links and folders inside are left as they are.
TEST(Paths, AFolderOpenToAllIsMadeItsOwnersAlone) {
  testsupport::TempDir dir;
  const std::string folder = dir / "ResourceFiles";
  fs::create_directories(folder + "/inner");
  // mode is set before the call and now is expected after it: the owner's bits are kept and the
  // others dropped, so 0604 becomes 0600 and 0440 becomes 0400, with no right added.
  struct File {
    const char* name;
    mode_t mode;
    mode_t now;
  } files[] = {{"UsersFile", 0644, 0600},    {"ScoreFile", 0600, 0600},     {"debug.txt", 0666, 0600},
               {"soundout.raw", 0604, 0600}, {"ScoreFile.before-reinstall-1", 0440, 0400},
               {"read-only", 0400, 0400}};
  for (const File& f : files) {
    testsupport::WriteFile(folder + "/" + f.name, "x");
    ASSERT_EQ(::chmod((folder + "/" + f.name).c_str(), f.mode), 0);
  }
  testsupport::WriteFile(dir / "elsewhere", "x");
  ASSERT_EQ(::chmod((dir / "elsewhere").c_str(), 0644), 0);
  fs::create_symlink(dir / "elsewhere", folder + "/link");
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((folder + "/inner").c_str(), 0755), 0);

  std::vector<NarrowedMode> narrowed = MakeFolderOwnerOnly(folder);
  // Sorted by bytes, capitals before small letters. The folder itself is reported with an empty
  // name and so comes first, as " 493", which is 0755 in decimal. ScoreFile and read-only are not
  // in the list, as nothing about them changed.
  std::sort(narrowed.begin(), narrowed.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
  std::vector<std::string> said;
  for (const NarrowedMode& n : narrowed) said.push_back(n.Name + " " + std::to_string(n.Was));
  const std::vector<std::string> expected = {" " + std::to_string(0755), "ScoreFile.before-reinstall-1 " + std::to_string(0440),
                                             "UsersFile " + std::to_string(0644), "debug.txt " + std::to_string(0666),
                                             "soundout.raw " + std::to_string(0604)};
  EXPECT_EQ(said, expected);
  EXPECT_EQ(ModeOf(folder), 0700u);
  for (const File& f : files) EXPECT_EQ(ModeOf(folder + "/" + f.name), f.now) << f.name;

  // The owner's own rights stay: a folder the owner made read-only stays so.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // The files were narrowed by the first call, so the folder is the one entry left; 0555 becomes
  // 0500.
  ASSERT_EQ(MakeFolderOwnerOnly(folder).size(), 1u);
  EXPECT_EQ(ModeOf(folder), 0500u);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(ModeOf(dir / "elsewhere"), 0644u) << "a link's target is not the folder's";
  EXPECT_EQ(ModeOf(folder + "/inner"), 0755u);
  EXPECT_TRUE(MakeFolderOwnerOnly(folder).empty()) << "nothing is left to mend";

  // A folder that is a link leads somewhere not known to be the program's.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  fs::create_symlink(folder, dir / "linked");
  EXPECT_TRUE(MakeFolderOwnerOnly(dir / "linked").empty());
  EXPECT_EQ(ModeOf(folder), 0755u);
}

TEST(ReadFileStart, ReadsOnlyWhenTheFileHoldsEnoughBytes) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "five", "12345");
  testsupport::WriteFile(dir / "empty", "");
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    std::size_t size;
    FileReadResult expected;
    std::string read;  // what the buffer holds afterwards
  } cases[] = {
      {dir / "five", 5, FileReadResult::Read, "12345"},
      {dir / "five", 3, FileReadResult::Read, "123..."},  // the rest of the file is not read
      {dir / "five", 6, FileReadResult::TooShort, "......"},
      {dir / "empty", 1, FileReadResult::TooShort, "."},
      {dir / "none", 1, FileReadResult::CannotOpen, "."},
      {dir / "folder", 1, FileReadResult::CannotOpen, "."},
  };
  for (const Case& c : cases) {
    // Filled with dots, so bytes that were not written show. The row's read text sets the buffer's
    // length and so must be at least as long as the size asked for. A file too short leaves the
    // buffer as it was, without the part it does hold.
    std::string buffer(c.read.size(), '.');
    EXPECT_EQ(ReadFileStart(c.path, buffer.data(), c.size), c.expected) << c.path << " " << c.size;
    EXPECT_EQ(buffer, c.read) << c.path << " " << c.size;
  }
  // A file that must hold exactly the bytes asked for: a longer one is read not at all.
  std::string buffer(3, '.');
  EXPECT_EQ(ReadWholeFile(dir / "five", buffer.data(), 3), FileReadResult::TooLong);
  EXPECT_EQ(buffer, "...");
  buffer.assign(5, '.');
  EXPECT_EQ(ReadWholeFile(dir / "five", buffer.data(), 5), FileReadResult::Read);
  EXPECT_EQ(buffer, "12345");
  EXPECT_EQ(ReadWholeFile(dir / "five", buffer.data(), 6), FileReadResult::TooShort);
}

TEST(Paths, FolderOfFileExists) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "file", "x");
  // The question is about the folder alone; NewFile itself does not exist.
  EXPECT_TRUE(FolderOfFileExists(dir / "NewFile"));
  EXPECT_FALSE(FolderOfFileExists(dir / "missing/NewFile"));
  EXPECT_FALSE(FolderOfFileExists(dir / "file/NewFile"));  // a file is no folder
}

}  // namespace
