// The real program, started as a learner would start it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "support/test_environment.h"

namespace {
using testsupport::ProcessResult;
using testsupport::RunProcess;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  }
  std::map<std::string, std::string> Env() const {
    return {{"SONOPTRA_APPDATA", dir.path()}, {"SONOPTRA_TRACE", "1"}, {"DISPLAY", display.Name()}};
  }
  std::string Log() const { return testsupport::ReadFile(dir / "Quarvelt/Sonoptra/ResourceFiles/debug.txt"); }
  testsupport::TempDir dir;
  testsupport::PrivateDisplay display;
};

struct CloseContext {
  std::string display;
  testsupport::WindowInfo window;
  bool closeSent = false;
  std::string shown;  // the trace line of the screen to close it on ("": as soon as the window is there)
};

void FindAndCloseWindow(int pid, void* ctx) {
  auto* c = static_cast<CloseContext*>(ctx);
  c->window = testsupport::WaitForWindow("sonoptra", testsupport::kProgramStepMs, 0, c->display);
  if (c->window.id == 0) return;
  if (!c->shown.empty() && !testsupport::WaitForTrace(pid, c->shown, testsupport::kProgramStepMs)) return;
  c->closeSent = testsupport::RequestWindowClose(c->window.id, c->display);
}

TEST_F(Program, OpensItsWindowAndEndsCleanlyWhenTheWindowIsClosed) {
  // The start screen loads the data folder and stops on a missing file, so
  // the program stays up only with the whole built folder in place.
  if (!testsupport::CopyBuiltData(dir.path()) ||
      !std::filesystem::exists(dir / "Quarvelt/Sonoptra/Sounds/MyBonniePiano.ogg"))
    SONOPTRA_MISSING() << "needs the built data folder with its sounds";
  CloseContext ctx{display.Name(), {}, false, ""};
  ProcessResult r = RunProcess({testsupport::ProgramPath()}, Env(), 90000, FindAndCloseWindow, &ctx);
  ASSERT_NE(ctx.window.id, 0u) << r.stderrText;
  EXPECT_EQ(ctx.window.width, 1124);
  EXPECT_EQ(ctx.window.height, 775);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(std::filesystem::exists(dir / "Quarvelt/Sonoptra/ResourceFiles/debug.txt"));
}

TEST_F(Program, ResourceFolderThatCannotBeCreatedEndsWithCode8BeforeAnyWindow) {
  // A plain file where the application-data folder should be.
  testsupport::WriteFile(dir / "blocker", "x");
  auto env = Env();
  env["SONOPTRA_APPDATA"] = dir / "blocker";
  ProcessResult r = RunProcess({testsupport::ProgramPath()}, env, 10000);
  EXPECT_EQ(r.exitCode, 8) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("screen"), std::string::npos);  // nothing got as far as a screen
  EXPECT_NE(r.stderrText.find("Sonoptra stopped: the file " + dir / "blocker" + " is in the way of the folder " +
                              dir / "blocker/Quarvelt/Sonoptra/ResourceFiles/"),
            std::string::npos)
      << r.stderrText;
}

TEST_F(Program, NoApplicationDataFolderAtAllEndsWithCode7) {
  std::map<std::string, std::string> env = {
      {"SONOPTRA_APPDATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", ""}, {"SONOPTRA_TRACE", "1"}};
  ProcessResult r = RunProcess({testsupport::ProgramPath()}, env, 10000);
  EXPECT_EQ(r.exitCode, 7) << r.stderrText;
  EXPECT_NE(r.stderrText.find("none of SONOPTRA_APPDATA, XDG_DATA_HOME and HOME is set"), std::string::npos)
      << r.stderrText;
}

// Each start fault also leaves its line in the log, which the program wrote
// before it found the fault.
TEST_F(Program, StartFaultsShowTheTerminateState) {
  const std::string empty = dir / "empty.sf2";
  testsupport::WriteFile(empty, "");
  struct Case {
    const char* what;
    std::map<std::string, std::string> extra;
    std::string account;  // what standard error says, in plain words
    int startFailure;
  } cases[] = {
      {"no microphone", {{"ALSOFT_DRIVERS", "null"}}, "no microphone (sound input device) could be opened", 1},
      {"no SoundFont",
       {{"SONOPTRA_SOUNDFONT", "/nonexistent.sf2"}},
       "the SoundFont /nonexistent.sf2 named by SONOPTRA_SOUNDFONT cannot be read", 2},
      {"an empty SoundFont",
       {{"SONOPTRA_SOUNDFONT", empty}},
       "the SoundFont " + empty + " named by SONOPTRA_SOUNDFONT cannot be read", 2},
      {"no sound device at all",
       {{"ALSOFT_DRIVERS", "pulse"}, {"PULSE_SERVER", "unix:/nonexistent/socket"}},
       "no sound device could be opened, neither to play nor to listen", 1},
  };
  for (const auto& c : cases) {
    auto env = Env();
    for (auto& [k, v] : c.extra) env[k] = v;
    // The window closed must be this run's, not the last one's.
    ASSERT_TRUE(testsupport::WaitForNoWindow("sonoptra", testsupport::kProgramStepMs, display.Name()))
        << c.what << ": the last run's window stays on the display";
    // Closed once the terminate screen has drawn.
    CloseContext ctx{display.Name(), {}, false, "screen 0 -> 1\n"};
    ProcessResult r = RunProcess({testsupport::ProgramPath()}, env, 90000, FindAndCloseWindow, &ctx);
    EXPECT_NE(ctx.window.id, 0u) << c.what << ": no window of the program";
    EXPECT_TRUE(ctx.closeSent) << c.what;
    EXPECT_NE(r.stderrText.find("screen 0 -> 1\n"), std::string::npos) << c.what << ": " << r.stderrText;
    EXPECT_NE(r.stderrText.find("Sonoptra cannot work here: " + c.account), std::string::npos)
        << c.what << ": " << r.stderrText;
    EXPECT_EQ(r.exitCode, 0) << c.what;
    const std::string log = Log();
    EXPECT_TRUE(log.starts_with("Vocoptra: cannot work here StartFailure=" + std::to_string(c.startFailure) + ": "))
        << c.what << ": " << log;
    EXPECT_NE(log.find(c.account), std::string::npos) << c.what << ": " << log;
    EXPECT_TRUE(log.ends_with(".\r\n")) << c.what << ": " << log;
  }
}

// A test driving the program reads at once that it will not get further,
// and why: a wait with no limit of its own ends when the program shows its
// terminate screen, and the run's failure carries the program's account.
TEST_F(Program, AStartFaultEndsTheDriversWaitsWithTheProgramsAccount) {
  constexpr int kNoLimit = std::numeric_limits<int>::max();
  bool traceWaitEnded = false, conditionWaitEnded = false;
  std::string failure;
  const ProcessResult r = testsupport::RunProgramSession(
      dir.path(), display.Name(), 30000,
      [&](int pid) {
        traceWaitEnded = !testsupport::WaitForTrace(pid, "-> 3\n", kNoLimit);
        conditionWaitEnded = !testsupport::WaitUntil(pid, kNoLimit, [] { return false; });
        return std::string("no user selection");
      },
      failure, {{"ALSOFT_DRIVERS", "null"}});
  EXPECT_TRUE(traceWaitEnded);
  EXPECT_TRUE(conditionWaitEnded);
  EXPECT_TRUE(failure.starts_with("no user selection; the program shows its terminate screen:")) << failure;
  EXPECT_NE(failure.find("\nSonoptra cannot work here: "), std::string::npos) << failure;
  EXPECT_EQ(failure.find("screen 0 -> 1"), std::string::npos) << "the account repeats the step trace: " << failure;
  EXPECT_NE(r.stderrText.find("screen 0 -> 1\n"), std::string::npos) << r.stderrText;
}

TEST_F(Program, AStopClosesTheSoundDevices) {
  // No data folder: the start screen's first load stops the program after
  // both devices were opened. OpenAL reports devices left open when it unloads.
  ProcessResult r = RunProcess({testsupport::ProgramPath()}, Env(), 30000);
  EXPECT_NE(r.stderrText.find("stop "), std::string::npos) << r.stderrText;
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.stderrText.find("not closed"), std::string::npos) << r.stderrText;
}

// A crash of any kind, or a signal from outside that ends the program,
// leaves its line in the log and on standard error, and the program still
// ends by its signal. The signal comes from outside,
// once the program has reached its first screen after the start.
TEST_F(Program, ACrashOrASignalSaysItsSignalInTheLogAndOnStandardErrorAndEndsByIt) {
  if (!testsupport::CopyBuiltData(dir.path())) SONOPTRA_MISSING() << "the data folder is not built (build/data)";
  // The default action of these signals would write a core for each run.
  const rlimit noCore{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  struct Case {
    int signal;
    std::string line;
  };
  const Case kCases[] = {{SIGSEGV, "Vocoptra: crashed with signal SIGSEGV (11)"},
                         {SIGBUS, "Vocoptra: crashed with signal SIGBUS (7)"},
                         {SIGFPE, "Vocoptra: crashed with signal SIGFPE (8)"},
                         {SIGILL, "Vocoptra: crashed with signal SIGILL (4)"},
                         {SIGABRT, "Vocoptra: crashed with signal SIGABRT (6)"},
                         {SIGTRAP, "Vocoptra: crashed with signal SIGTRAP (5)"},
                         // Sent from outside: an end the program did not choose.
                         {SIGTERM, "Vocoptra: ended by signal SIGTERM (15)"},
                         {SIGHUP, "Vocoptra: ended by signal SIGHUP (1)"},
                         {SIGINT, "Vocoptra: ended by signal SIGINT (2)"},
                         {SIGPIPE, "Vocoptra: ended by signal SIGPIPE (13)"},
                         {SIGVTALRM, "Vocoptra: ended by signal SIGVTALRM (26)"},
                         {SIGPWR, "Vocoptra: ended by signal SIGPWR (30)"},
                         // The real-time signals' numbers depend on the C library.
                         {SIGRTMIN + 2, "Vocoptra: ended by signal SIGRTMIN+2 (" + std::to_string(SIGRTMIN + 2) + ")"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(strsignal(c.signal));
    struct Sent {
      int signal;
      bool sent = false;
    } sent{c.signal};
    const ProcessResult r = RunProcess(
        {testsupport::ProgramPath()}, Env(), 90000,
        [](int pid, void* context) {
          auto& s = *static_cast<Sent*>(context);
          if (!testsupport::WaitForTrace(pid, "screen 0 -> 2\n", testsupport::kProgramStepMs)) return;
          s.sent = ::kill(pid, s.signal) == 0;
        },
        &sent);
    ASSERT_TRUE(sent.sent) << "the program never reached the install screen:\n" << r.stderrText;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, c.signal) << r.stderrText;
    EXPECT_EQ(Log(), c.line + "\r\n");
    EXPECT_NE(r.stderrText.find(c.line + "\n"), std::string::npos) << r.stderrText;
  }
}

// The window system ending the program, once it has reached its first
// screen after the start: each end says why on standard error, and in the
// log unless the learner chose it (closing the window). Each case has a
// display of its own, since some take it away.
TEST_F(Program, AnEndThroughTheWindowSystemSaysWhy) {
  if (!testsupport::CopyBuiltData(dir.path())) SONOPTRA_MISSING() << "the data folder is not built (build/data)";
  struct Run {
    testsupport::PrivateDisplay display;
    testsupport::WindowInfo window;
    void (*act)(Run&) = nullptr;
    bool acted = false;
  };
  struct Case {
    const char* what;
    void (*act)(Run&);  // nullptr: the program is started on no display at all
    int exitCode;
    std::string said;  // on standard error; with ":D" for the display's name
    std::string logged;  // the log's whole text, or its start when it ends with "..."
  };
  const Case kCases[] = {
      {"the window closed by the learner",
       [](Run& r) { r.acted = testsupport::RequestWindowClose(r.window.id, r.display.Name()); }, 0,
       "Sonoptra ended: its window was closed.\n", ""},
      {"the window destroyed by another program",
       [](Run& r) { r.acted = testsupport::DestroyWindowFromOutside(r.window.id, r.display.Name()); }, 1,
       "Sonoptra stopped: the display :D refused a request: ", "Vocoptra: the display :D refused a request: ..."},
      {"the display server killed",
       [](Run& r) { r.acted = ::kill(r.display.Pid(), SIGKILL) == 0; }, 1,
       "Sonoptra stopped: the connection to the display :D was lost.\n",
       "Vocoptra: the connection to the display :D was lost\r\n"},
      // Display numbers from Xvfb's own choice never come near it.
      {"no display to open", nullptr, 1,
       "Sonoptra stopped: the window library failed: failed to open display ':65000'.\n",
       "Vocoptra: the window library failed: failed to open display ':65000'\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Run run;
    run.act = c.act;
    ASSERT_FALSE(run.display.Name().empty()) << "Xvfb could not be started";
    auto env = Env();
    env["DISPLAY"] = c.act != nullptr ? run.display.Name() : ":65000";
    std::filesystem::remove(dir / "Quarvelt/Sonoptra/ResourceFiles/debug.txt");
    const ProcessResult r = RunProcess(
        {testsupport::ProgramPath()}, env, 90000,
        [](int pid, void* context) {
          auto& run = *static_cast<Run*>(context);
          if (run.act == nullptr) return;
          if (!testsupport::WaitForTrace(pid, "screen 0 -> 2\n", testsupport::kProgramStepMs)) return;
          run.window = testsupport::WaitForWindow("sonoptra", testsupport::kProgramStepMs, 0, run.display.Name());
          if (run.window.id != 0) run.act(run);
        },
        &run);
    if (c.act != nullptr) {
      ASSERT_TRUE(run.acted) << "the program's window was never reached:\n" << r.stderrText;
    }
    EXPECT_FALSE(r.timedOut) << r.stderrText;
    EXPECT_EQ(r.signal, 0) << r.stderrText;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
    auto named = [&](std::string text) {
      if (const std::size_t at = text.find(":D"); at != std::string::npos) text.replace(at, 2, run.display.Name());
      return text;
    };
    EXPECT_NE(r.stderrText.find(named(c.said)), std::string::npos) << r.stderrText;
    const std::string expected = named(c.logged), log = Log();
    if (expected.ends_with("...")) {
      EXPECT_TRUE(log.starts_with(expected.substr(0, expected.size() - 3))) << log;
    } else {
      EXPECT_EQ(log, expected);
    }
    // One line for one end.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), expected.empty() ? 0 : 1) << log;
  }
}

}  // namespace
