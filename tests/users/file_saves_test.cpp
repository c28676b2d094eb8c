// The learners' files saved on the saving thread: each save reaches the disk
// in the order asked (a save waiting its turn takes a newer one of the same
// file only when nothing was asked between them), the caller never flushes,
// a failure stops the program on its next frame with the file's own stop,
// and every way out of the program waits for what was asked before it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_saves.h"
#include "platform/paths.h"
#include "support/helpers.h"
#include "users/users_fixture.h"

namespace {

// The saving thread's flushes, held at a gate the test opens, and every
// rename seen with the bytes it put in place.
struct SaveLog {
  std::mutex lock;
  std::condition_variable changed;
  bool open = true;
  int waiting = 0;
  std::vector<std::pair<std::string, std::string>> renamed;  // file name, bytes
  std::vector<std::thread::id> flushedBy;
};
SaveLog* Log = nullptr;

int GatedFsync(int fd) {
  {
    std::unique_lock<std::mutex> hold(Log->lock);
    Log->flushedBy.push_back(std::this_thread::get_id());
    ++Log->waiting;
    Log->changed.notify_all();
    Log->changed.wait(hold, [] { return Log->open; });
    --Log->waiting;
  }
  return RealFileSystemCalls.fsync(fd);
}

int LoggedRename(int folder, const char* from, const char* to) {
  const std::string target = to;
  std::string bytes = testsupport::ReadFile(from);
  const int result = RealFileSystemCalls.rename(folder, from, to);
  const std::lock_guard<std::mutex> hold(Log->lock);
  Log->renamed.emplace_back(target.substr(target.find_last_of('/') + 1), std::move(bytes));
  return result;
}

class FileSaves : public UsersFilesTest {
 protected:
  void SetUp() override {
    UsersFilesTest::SetUp();
    Log = &log_;
    AtomicWriteCalls.fsync = GatedFsync;
    AtomicWriteCalls.rename = LoggedRename;
  }
  void TearDown() override {
    Open();
    EndFileSaves();
    AtomicWriteCalls = RealFileSystemCalls;
    Log = nullptr;
  }
  std::string Path(const std::string& name) const { return folder_ + "ResourceFiles/" + name; }
  int Save(const std::string& name, const std::string& bytes, int32_t tag = 1) {
    return SaveWholeFile(Path(name), bytes.data(), bytes.size(), tag);
  }
  // The gate closed, and the saving thread held at it with the first save.
  void HoldFirst(const std::string& name, const std::string& bytes) {
    {
      const std::lock_guard<std::mutex> hold(log_.lock);
      log_.open = false;
    }
    ASSERT_EQ(Save(name, bytes), 0);
    std::unique_lock<std::mutex> hold(log_.lock);
    log_.changed.wait(hold, [&] { return log_.waiting > 0; });
  }
  void Open() {
    const std::lock_guard<std::mutex> hold(log_.lock);
    log_.open = true;
    log_.changed.notify_all();
  }
  std::vector<std::pair<std::string, std::string>> Renamed() {
    const std::lock_guard<std::mutex> hold(log_.lock);
    return log_.renamed;
  }
  SaveLog log_;
};

using Saves = std::vector<std::pair<std::string, std::string>>;

// The first save is held on its way while the others are asked for.
TEST_F(FileSaves, EachFileReachesTheDiskInTheOrderAsked) {
  struct Case {
    const char* what;
    Saves asked;
    Saves written;
  };
  const Case cases[] = {
      {"one file saved again and again: the last waiting save takes the newer bytes",
       {{"A", "1"}, {"A", "2"}, {"A", "3"}},
       {{"A", "1"}, {"A", "3"}}},
      {"the second file's saves meet, the first's after them waits its turn",
       {{"A", "1"}, {"B", "1"}, {"B", "2"}, {"A", "2"}},
       {{"A", "1"}, {"B", "2"}, {"A", "2"}}},
      {"saves that take turns are all written: a newer A never passes an older B",
       {{"A", "1"}, {"B", "1"}, {"A", "2"}, {"B", "2"}},
       {{"A", "1"}, {"B", "1"}, {"A", "2"}, {"B", "2"}}},
      {"a save of the file on its way waits behind it",
       {{"A", "1"}, {"A", "2"}, {"B", "1"}, {"A", "3"}},
       {{"A", "1"}, {"A", "2"}, {"B", "1"}, {"A", "3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.renamed.clear();
    StartFileSaves();
    HoldFirst(c.asked[0].first, c.asked[0].second);
    for (std::size_t k = 1; k < c.asked.size(); ++k) ASSERT_EQ(Save(c.asked[k].first, c.asked[k].second), 0);
    EXPECT_TRUE(Renamed().empty()) << "nothing is in place while the first save is held";
    Open();
    WaitForFileSaves();
    EXPECT_EQ(PendingFileSaves(), 0);
    EXPECT_EQ(Renamed(), c.written);
    EndFileSaves();
  }
}

TEST_F(FileSaves, TheCallerNeverFlushesAndTheReadersSeeTheLastSave) {
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Ann");
  StartFileSaves();
  log_.flushedBy.clear();
  HoldFirst("unrelated", "x");
  // Asked while the disk is busy: the calls return, and a new start reads them back.
  ASSERT_TRUE(SetUserLesson(id, 7));
  SetSkipIntroFlag(7, id, true);
  ASSERT_TRUE(SetUserLesson(id, 9));
  EXPECT_EQ(PendingFileSaves(), 4) << "the held save and three";
  Open();
  Restart();
  EXPECT_EQ(GetUserLesson(id), 9);
  EXPECT_TRUE(GetSkipIntroFlag(7, id));
  EXPECT_EQ(PendingFileSaves(), 0);
  for (const std::thread::id& flusher : log_.flushedBy) EXPECT_NE(flusher, std::this_thread::get_id());
  EXPECT_GE(log_.flushedBy.size(), 3u);
}

// A save that fails leaves every file as last saved, writes nothing after it
// and is told once; the next frame stops the program with the file's stop.
TEST_F(FileSaves, AFailedSaveStopsTheWritingAndIsToldOnce) {
  StartFileSaves();
  HoldFirst("B", "1");
  ASSERT_EQ(::mkdir((Path("A") + ".tmp").c_str(), 0755), 0);  // A's temporary name is taken
  ASSERT_EQ(Save("A", "1", 3259), 0);
  ASSERT_EQ(Save("B", "2"), 0);
  Open();
  WaitForFileSaves();
  ASSERT_EQ(Save("B", "3"), 0);
  WaitForFileSaves();
  EXPECT_EQ(Renamed(), (Saves{{"B", "1"}}));
  EXPECT_FALSE(FileExists(Path("A")));
  const std::optional<FileSaveFailure> failure = TakeFileSaveFailure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Path, Path("A"));
  EXPECT_EQ(failure->Error, EEXIST);
  EXPECT_EQ(failure->Tag, 3259);
  EXPECT_FALSE(TakeFileSaveFailure().has_value());
}

TEST_F(FileSaves, TheFrameAfterAFailedSaveStopsWithTheFilesStop) {
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Ann");
  const std::string before = UsersBytes();
  EXPECT_EXIT(
      {
        StartFileSaves();
        ::mkdir((UsersPath() + ".tmp").c_str(), 0755);
        SetUserLesson(id, 5);  // returns: the failure comes on the saving thread
        WaitForFileSaves();
        StopOnFailedFileSave();
        std::exit(0);
      },
      ::testing::ExitedWithCode(ExitCodeOf(3259)), "something else is in the way of .*UsersFile");
  EXPECT_EQ(UsersBytes(), before);
}

// Each way out, asked right after a save: the save is on disk when the program has gone.
TEST_F(FileSaves, EveryWayOutWaitsForTheSaves) {
  struct Way {
    const char* what;
    void (*end)();
    int exitCode;
  };
  const Way ways[] = {
      {"quit", [] { StopProgram(0, 0); }, 0},
      {"a stop", [] { StopProgram(2, 6517); }, ExitCodeOf(6517)},
      {"the window closed", [] { EndAfterWindowClosed(); }, 0},
      {"the display lost", [] { EndAfterDisplayLost(":99"); }, 1},
      {"a window system error", [] { EndAfterWindowSystemError("no window"); }, 1},
  };
  AtomicWriteCalls = RealFileSystemCalls;
  const std::string bytes(1 << 20, 'v');
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    ::unlink(Path("Saved").c_str());
    EXPECT_EXIT(
        {
          StartFileSaves();
          Save("Saved", bytes);
          way.end();
        },
        ::testing::ExitedWithCode(way.exitCode), "");
    EXPECT_TRUE(testsupport::ReadFile(Path("Saved")) == bytes) << "the save is not on disk whole";
  }
}

TEST_F(FileSaves, WithoutTheSavingThreadTheCallerWritesAndLearnsTheError) {
  EXPECT_EQ(Save("A", "1"), 0);
  EXPECT_EQ(Renamed(), (Saves{{"A", "1"}}));
  ASSERT_FALSE(log_.flushedBy.empty());
  for (const std::thread::id& flusher : log_.flushedBy) EXPECT_EQ(flusher, std::this_thread::get_id());
  EXPECT_EQ(SaveWholeFile(folder_ + "missing/A", "1", 1, 1), ENOENT);
}

}  // namespace
