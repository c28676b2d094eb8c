#include "core/stop.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "app/startup.h"
#include "support/child_process.h"
#include "support/helpers.h"

namespace {

TEST(StopProgram, ExitCodes) {
  struct Case {
    int32_t stop;
    int code;
  } cases[] = {{263, 13}, {3255, 5}, {4252, 2}, {250, 1}, {500, 1}, {7500, 1}, {1, 1}, {249, 249}};
  for (const auto& c : cases) EXPECT_EQ(StopExitCode(c.stop), c.code) << c.stop;
}

TEST(StopProgram, LogLineFormat) {
  EXPECT_EQ(StopLogLine(7, 3255), "Vocoptra: strange situation detected stopNumber=3255 errorHint=7");
  EXPECT_EQ(StopLogLine(-12, 4017), "Vocoptra: strange situation detected stopNumber=4017 errorHint=-12");
}

struct DeathCase {
  int32_t hint;
  int32_t stop;
  int code;
  const char* line;  // expected log content, empty for none
};

class StopDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(StopDeath, WritesOneLineAndExits) {
  const DeathCase c = GetParam();
  testsupport::TempDir dir;
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        StopProgram(c.hint, c.stop);
      },
      ::testing::ExitedWithCode(c.code), "");
  EXPECT_EQ(testsupport::ReadFile(log), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopDeath,
    ::testing::Values(DeathCase{5, 0, 0, ""},
                      DeathCase{7, 3255, 5, "Vocoptra: strange situation detected stopNumber=3255 errorHint=7\r\n"},
                      DeathCase{0, 263, 13, "Vocoptra: strange situation detected stopNumber=263 errorHint=0\r\n"},
                      DeathCase{-1, 500, 1, "Vocoptra: strange situation detected stopNumber=500 errorHint=-1\r\n"}));

// The stop's line reaches standard error as well, and a log that cannot take
// it (a full disk) does not change how the program ends.
TEST(StopProgram, TheLineGoesToStandardErrorAndAFullLogKeepsTheExitCode) {
  testsupport::TempDir dir;
  struct LogCase {
    std::string log;
    bool logWritable;
  } cases[] = {{dir / "debug.txt", true}, {"/dev/full", false}};
  for (const LogCase& c : cases) {
    EXPECT_EXIT(
        {
          if (!CreateLogFile(c.log)) std::_Exit(99);
          StopProgram(3, 3256);
        },
        ::testing::ExitedWithCode(6), "Vocoptra: strange situation detected stopNumber=3256 errorHint=3\n")
        << c.log;
    if (c.logWritable) {
      EXPECT_EQ(testsupport::ReadFile(c.log), "Vocoptra: strange situation detected stopNumber=3256 errorHint=3\r\n");
    }
  }
}

TEST(StopProgram, UnhandledErrorExitsWith217) {
  EXPECT_EXIT(UnhandledError("test"), ::testing::ExitedWithCode(217), "An unhandled exception occurred at \\$");
}

// The ends that are no numbered stop leave their line in an open log too.
TEST(StopProgram, AnUnhandledErrorAndALostDisplayLeaveTheirLineInTheLog) {
  testsupport::TempDir dir;
  const std::string log = dir / "debug.txt";
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        UnhandledError("CloseTexturePack");
      },
      ::testing::ExitedWithCode(217), "");
  EXPECT_EQ(testsupport::ReadFile(log), "Vocoptra: unhandled error in CloseTexturePack\r\n");
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        EndAfterDisplayLost(":77");
      },
      ::testing::ExitedWithCode(1), "the connection to the display :77 was lost");
  EXPECT_EQ(testsupport::ReadFile(log), "Vocoptra: the connection to the display :77 was lost\r\n");
}

// A closed window ends the program at once, with code 0 and the log closed;
// the sound devices are closed by the routine their floor registered, and
// a program without one ends the same way.
TEST(StopProgram, AClosedWindowClosesTheSoundDevicesThroughTheRoutineRegistered) {
  EXPECT_EXIT(
      {
        RegisterSoundDeviceClosing([] { std::fputs("sound devices closed\n", stderr); });
        EndAfterWindowClosed();
      },
      ::testing::ExitedWithCode(0), "sound devices closed");
  EXPECT_EXIT(
      {
        RegisterSoundDeviceClosing(nullptr);
        std::fputs("ending\n", stderr);
        EndAfterWindowClosed();
      },
      ::testing::ExitedWithCode(0), "ending");
}

// A stop ends the process without unwinding: the test folders it made must
// still go, and a folder of the parent test process must stay.
TEST(StopProgram, TestFoldersMadeBeforeAStopAreRemoved) {
  testsupport::TempDir parent;
  const std::string note = parent / "child-folder.txt";
  EXPECT_EXIT(
      {
        testsupport::TempDir child;
        testsupport::WriteFile(note, child.path());
        testsupport::WriteFile(child / "f.txt", "x");
        StopProgram(0, 3255);
      },
      ::testing::ExitedWithCode(StopExitCode(3255)), "");
  const std::string childPath = testsupport::ReadFile(note);
  ASSERT_FALSE(childPath.empty());
  EXPECT_FALSE(std::filesystem::exists(childPath)) << childPath;
  EXPECT_TRUE(std::filesystem::is_directory(parent.path()));
}

// The crash report takes the signals a library may use for its own work
// (SIGIO, SIGPROF, SIGVTALRM, the real-time ones) only where nothing set
// them before: a handler set earlier still runs, an ignored one stays
// ignored. The crash signals are taken whatever was set for them.
volatile sig_atomic_t libraryHandled = 0;
void LibraryHandler(int) { libraryHandled = libraryHandled + 1; }

void SetHandler(int signal, void (*handler)(int)) {
  struct sigaction a{};
  a.sa_handler = handler;
  sigemptyset(&a.sa_mask);
  sigaction(signal, &a, nullptr);
}

void (*HandlerOf(int signal))(int) {
  struct sigaction a{};
  sigaction(signal, nullptr, &a);
  return a.sa_handler;
}

// Run in a child: says on standard error what was not as expected, or that
// all was, and ends with 0 only in that case.
[[noreturn]] void ReportCrashesOverALibrarysHandlers() {
  const int realTime = SIGRTMIN + 3, realTimeLeft = SIGRTMIN + 4;
  SetHandler(SIGPROF, LibraryHandler);
  SetHandler(realTime, LibraryHandler);
  SetHandler(SIGIO, SIG_IGN);
  SetHandler(SIGSEGV, LibraryHandler);
  ReportCrashes();
  void (*const report)(int) = HandlerOf(SIGTERM);
  struct Expected {
    const char* what;
    int signal;
    void (*handler)(int);
  } expected[] = {{"SIGPROF set earlier", SIGPROF, LibraryHandler},
                  {"SIGRTMIN+3 set earlier", realTime, LibraryHandler},
                  {"SIGIO ignored earlier", SIGIO, SIG_IGN},
                  {"SIGSEGV, a crash", SIGSEGV, report},
                  {"SIGVTALRM at its default", SIGVTALRM, report},
                  {"SIGRTMIN+4 at its default", realTimeLeft, report}};
  bool right = report != SIG_DFL && report != LibraryHandler;
  for (const Expected& e : expected) {
    if (HandlerOf(e.signal) == e.handler) continue;
    std::fprintf(stderr, "%s: not as expected\n", e.what);
    right = false;
  }
  // The handlers kept still run, and the program goes on.
  std::raise(SIGPROF);
  std::raise(realTime);
  std::raise(SIGIO);
  if (libraryHandled != 2) {
    std::fprintf(stderr, "the library's handler ran %d times, not 2\n", static_cast<int>(libraryHandled));
    right = false;
  }
  if (right) std::fprintf(stderr, "all as expected\n");
  std::_Exit(right ? 0 : 1);
}

TEST(StopProgram, TheCrashReportLeavesTheSignalsALibraryHandlesItself) {
  EXPECT_EXIT(ReportCrashesOverALibrarysHandlers(), ::testing::ExitedWithCode(0), "all as expected");
}

// Whether the signal, raised at its default action, ends a process: asked
// of the system in a child of its own (one the signal stops is ended).
bool EndsAProcessAtItsDefault(int signal) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (WIFSTOPPED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// Every signal whose default action would end the program, up to the last
// real-time one, has the crash or stop handler: raised, it is said in the
// log and on standard error, and still ends the program. Which signals end a
// process is asked of the system. SIGKILL cannot be caught; SIGXFSZ the
// program ignores (a write past the file-size limit fails, and is told as
// such); the C library keeps the signals between the classic ones and
// SIGRTMIN for itself.
TEST(StopProgram, EverySignalThatWouldEndTheProgramIsSaidAndStillEndsIt) {
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  const rlimit noCore{0, core.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0) << "the crashes would write a core each";
  testsupport::DeathTestFolder shared;
  std::vector<int> signals;
  for (int signal = 1; signal <= SIGRTMAX; ++signal)
    if ((signal < 32 || signal >= SIGRTMIN) && signal != SIGKILL && signal != SIGXFSZ &&
        EndsAProcessAtItsDefault(signal))
      signals.push_back(signal);
  EXPECT_GE(signals.size(), 21u + (SIGRTMAX - SIGRTMIN + 1)) << "fewer signals end a process than Linux has";
  for (const int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    const std::string log = shared / ("debug" + std::to_string(signal) + ".txt");
    EXPECT_EXIT(
        {
          if (!CreateLogFile(log)) std::_Exit(99);
          ReportCrashes();
          std::raise(signal);
          std::_Exit(98);
        },
        ::testing::KilledBySignal(signal),
        "^Vocoptra: (crashed with|ended by) signal [A-Z0-9+]+ \\(" + std::to_string(signal) + "\\)\n$");
    const std::string logged = testsupport::ReadFile(log);
    EXPECT_TRUE(std::regex_match(logged, std::regex("Vocoptra: (crashed with|ended by) signal [A-Z0-9+]+ \\(" +
                                                    std::to_string(signal) + "\\)\r\n")))
        << "the log holds: " << logged;
  }
  setrlimit(RLIMIT_CORE, &core);
}

// The accounts a person reads: what happened to which file, and what to do,
// by where the file lies (the learners' records, the program's own files in
// ResourceFiles, the data folder, elsewhere).
class StopAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DataFolder;
    std::filesystem::create_directories(dir_ / "Quarvelt/Sonoptra/ResourceFiles");
    std::filesystem::create_directories(dir_ / "Quarvelt/Sonoptra/Sounds");
    DataFolder = dir_ / "Quarvelt/Sonoptra/";
  }
  void TearDown() override { DataFolder = saved_; }
  testsupport::TempDir dir_;
  std::string saved_;
};

TEST_F(StopAccounts, AFileThatCannotBeReadIsMissingAFolderOrDamaged) {
  const std::string data = DataFolder;
  testsupport::WriteFile(data + "Sounds/short.ogg", "x");
  testsupport::WriteFile(data + "ResourceFiles/UsersFile", "x");
  std::filesystem::create_directories(data + "Sounds/folder.ogg");
  struct Case {
    std::string path;
    std::vector<std::string> says;
  } cases[] = {
      {data + "Sounds/gone.ogg",
       {"Sonoptra stopped: the file " + data + "Sounds/gone.ogg is missing.\n",
        "It belongs to the program's data folder " + data + ": install that folder again"}},
      {data + "Sounds/short.ogg", {"the file " + data + "Sounds/short.ogg is damaged", "install that folder again"}},
      {data + "Sounds/folder.ogg", {"where the file " + data + "Sounds/folder.ogg should be there is a folder"}},
      {data + "ResourceFiles/UsersFile",
       {"the file " + data + "ResourceFiles/UsersFile is damaged", "It holds the learners' records",
        "move UsersFile and ScoreFile out of " + data + "ResourceFiles/"}},
      {data + "ResourceFiles/ScoreFile", {"is missing", "It holds the learners' records"}},
      {data + "ResourceFiles/soundout.raw", {"is missing", "The program makes this file itself"}},
      {dir_ / "elsewhere.mid", {"is missing", "Put the file back in its place"}},
      // A path written with a doubled separator is named once, cleanly.
      {DataFolder + "/ResourceFiles/soundout.raw", {"the file " + data + "ResourceFiles/soundout.raw is missing"}},
  };
  for (const Case& c : cases) {
    const std::string account = UnreadableFileAccount(c.path);
    for (const std::string& part : c.says) EXPECT_NE(account.find(part), std::string::npos) << account << part;
    EXPECT_TRUE(account.ends_with(".\n")) << account;
    EXPECT_EQ(std::count(account.begin(), account.end(), '\n'), 2) << account;
  }
}

TEST_F(StopAccounts, AFileThatCannotBeWrittenSaysWhyByTheSystemsReason) {
  const std::string users = DataFolder + "ResourceFiles/UsersFile";
  const std::string folder = DataFolder + "ResourceFiles/";
  struct Case {
    int error;
    std::string path;
    std::vector<std::string> says;
  } cases[] = {
      {ENOSPC, users, {"the disk is full, so the file " + users + " could not be written", "Free some space"}},
      {EDQUOT, users, {"the disk is full", "what was saved before is kept"}},
      {EACCES, users, {"it may not write the file " + users, "Give your user the right to write in " + folder}},
      {EPERM, users, {"it may not write the file"}},
      {EROFS, users, {"the disk that holds " + users + " is read-only"}},
      {EFBIG, users, {"larger than this session lets a program write", "ulimit -f"}},
      {ENOENT, users, {"the folder " + folder + " is missing", "install that folder again"}},
      {ENOENT, dir_ / "other/x.wav", {"is missing", "Make that folder"}},
      {EISDIR, users, {"something else is in the way of " + users}},
      {EIO, users, {"could not be written (Input/output error)"}},
  };
  for (const Case& c : cases) {
    const std::string account = UnwritableFileAccount(c.path, c.error);
    EXPECT_TRUE(account.starts_with("Sonoptra stopped: ")) << account;
    for (const std::string& part : c.says) EXPECT_NE(account.find(part), std::string::npos) << account << part;
  }
}

// A folder or file of another account cannot be mended by giving the user a
// right: the account says whose it is. The system's administrator owns
// every system folder, so its run makes another account's folders (nobody's)
// where an ordinary user finds them above its own.
TEST_F(StopAccounts, AFolderOfAnotherAccountIsSaidToBelongToIt) {
  struct Case {
    int error;
    std::string path;
    std::vector<std::string> says;
  };
  std::vector<Case> cases;
  if (::geteuid() == 0) {
    const std::string other = dir_ / "other/";
    const std::string resources = other + "Quarvelt/Sonoptra/ResourceFiles/";
    std::filesystem::create_directories(resources);
    testsupport::WriteFile(resources + "UsersFile", "x");
    for (const std::string& part : {other, other + "Quarvelt/", other + "Quarvelt/Sonoptra/", resources,
                                    resources + "UsersFile"})
      ASSERT_EQ(::chown(part.c_str(), 65534, 65534), 0) << part;
    const passwd* entry = ::getpwuid(65534);
    const std::string nobody =
        "another account (" + std::string(entry != nullptr ? entry->pw_name : "user number 65534") + ")";
    cases = {
        {EACCES, resources + "debug.txt",
         {"it may not write the file " + resources + "debug.txt", "The folder " + resources + " belongs to " + nobody,
          "or set SONOPTRA_APPDATA to a folder of your own"}},
        {EACCES, resources + "UsersFile", {"The file " + resources + "UsersFile belongs to " + nobody}},
        {EPERM, other + "Quarvelt/Sonoptra/Lessons/", {"it may not make the folder", "The folder " + other +
                                                        "Quarvelt/Sonoptra/ belongs to " + nobody}},
    };
  } else {
    cases = {
        {EACCES, "/debug.txt", {"it may not write the file /debug.txt", "The folder / belongs to another account (root)"}},
        {EACCES, "/Quarvelt/Sonoptra/ResourceFiles/",
         {"it may not make the folder", "The folder / belongs to another account (root)"}},
    };
  }
  // The user's own folder that the user may not write in: a right to give oneself.
  const std::string own = DataFolder + "ResourceFiles/";
  cases.push_back({EACCES, own + "UsersFile", {"Give your user the right to write in " + own}});
  for (const Case& c : cases) {
    const std::string account = UnwritableFileAccount(c.path, c.error);
    for (const std::string& part : c.says) EXPECT_NE(account.find(part), std::string::npos) << account << part;
    EXPECT_EQ(account.find("Give your user the right") != std::string::npos, c.path.starts_with(own)) << account;
    EXPECT_EQ(std::count(account.begin(), account.end(), '\n'), 2) << account;
  }
}

TEST_F(StopAccounts, AFolderThatCannotBeMadeNamesWhatIsInTheWay) {
  testsupport::WriteFile(dir_ / "blocker", "x");
  const std::string folder = dir_ / "blocker/Quarvelt/Sonoptra/ResourceFiles/";
  ASSERT_FALSE(MakeFolders(folder));
  const std::string account = UnwritableFileAccount(folder, errno);
  EXPECT_NE(account.find("the file " + dir_ / "blocker" + " is in the way of the folder " + folder), std::string::npos)
      << account;
  EXPECT_NE(UnwritableFileAccount(folder, EACCES).find("it may not make the folder " + folder), std::string::npos);
}

// The account reaches standard error before the stop's line, also when the
// log cannot take the line; the exit code stays the stop's.
TEST_F(StopAccounts, TheAccountGoesOutFirstAndTheStopKeepsItsLineAndCode) {
  const std::string users = DataFolder + "ResourceFiles/UsersFile";
  for (const std::string& log : {std::string(dir_ / "debug.txt"), std::string("/dev/full")}) {
    SCOPED_TRACE(log);
    EXPECT_EXIT(
        {
          if (!CreateLogFile(log)) std::_Exit(99);
          StopOnUnwritableFile(0, 3253, users, ENOSPC);
        },
        ::testing::ExitedWithCode(StopExitCode(3253)),
        "Sonoptra stopped: the disk is full, so the file .*UsersFile could not be written.\n"
        "Free some space.*\n"
        "Vocoptra: strange situation detected stopNumber=3253 errorHint=0\n");
  }
  EXPECT_EQ(testsupport::ReadFile(dir_ / "debug.txt"), StopLogLine(0, 3253) + "\r\n") << "the log holds only its line";
  EXPECT_EXIT(StopOnDamagedFile(4, 3278, users), ::testing::ExitedWithCode(StopExitCode(3278)),
              "is damaged.*\n.*\nVocoptra: strange situation detected stopNumber=3278 errorHint=4\n");
}

}  // namespace
