// The real program, started as a learner would start it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/helpers.h"
#include "support/x11.h"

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
};

void FindAndCloseWindow(int, void* ctx) {
  auto* c = static_cast<CloseContext*>(ctx);
  c->window = testsupport::WaitForWindow("sonoptra", 60000, 0, c->display);
  if (c->window.id) testsupport::RequestWindowClose(c->window.id, c->display);
}

TEST_F(Program, OpensItsWindowAndEndsCleanlyWhenTheWindowIsClosed) {
  // The start screen loads the data folder and stops on a missing file, so
  // the program stays up only with the whole built folder in place.
  if (!testsupport::CopyBuiltData(dir.path()) ||
      !std::filesystem::exists(dir / "Quarvelt/Sonoptra/Sounds/MyBonniePiano.ogg"))
    GTEST_SKIP() << "needs the built data folder with its sounds";
  CloseContext ctx{display.Name(), {}};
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

TEST_F(Program, StartFaultsShowTheTerminateState) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> extra;
    const char* account;  // what standard error says, in plain words
  } cases[] = {
      {"no microphone", {{"ALSOFT_DRIVERS", "null"}}, "no microphone (sound input device) could be opened"},
      {"no SoundFont",
       {{"SONOPTRA_SOUNDFONT", "/nonexistent.sf2"}},
       "the SoundFont /nonexistent.sf2 named by SONOPTRA_SOUNDFONT cannot be read"},
      {"no sound device at all",
       {{"ALSOFT_DRIVERS", "pulse"}, {"PULSE_SERVER", "unix:/nonexistent/socket"}},
       "no sound device could be opened, neither to play nor to listen"},
  };
  for (const auto& c : cases) {
    auto env = Env();
    for (auto& [k, v] : c.extra) env[k] = v;
    CloseContext ctx{display.Name(), {}};
    ProcessResult r = RunProcess({testsupport::ProgramPath()}, env, 90000, FindAndCloseWindow, &ctx);
    EXPECT_NE(r.stderrText.find("screen 0 -> 1\n"), std::string::npos) << c.what << ": " << r.stderrText;
    EXPECT_NE(r.stderrText.find(std::string("Sonoptra cannot work here: ") + c.account), std::string::npos)
        << c.what << ": " << r.stderrText;
    EXPECT_EQ(r.exitCode, 0) << c.what;
  }
}

TEST_F(Program, AStopClosesTheSoundDevices) {
  // No data folder: the start screen's first load stops the program after
  // both devices were opened. OpenAL reports devices left open when it unloads.
  ProcessResult r = RunProcess({testsupport::ProgramPath()}, Env(), 30000);
  EXPECT_NE(r.stderrText.find("stop "), std::string::npos) << r.stderrText;
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.stderrText.find("not closed"), std::string::npos) << r.stderrText;
}

}  // namespace
