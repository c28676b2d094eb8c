// The terminate screen: its texts by StartFailure drawn in a real window,
// and Close ending the program, in-process and as the real binary.
#include "app/terminate_screen.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/screen_table.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/stop.h"
#include "platform/media_layer.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "gui/picture.h"
#include "support/test_environment.h"

namespace {
using guitest::Picture;
using testsupport::HaveDisplay;

void ResetTerminateScreen(int32_t failure) {
  // The built data folder: the screen draws the mascot from its pictures.
  DataFolder = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  RegisterAllScreens();
  CreateStartupScreenButtons();
  StartFailure = failure;
  ScreenState = ScreenTerminate;
  DrawingInProgress = 0;
  TerminateScreen.Cells = ScreenCells{};
  HeldMouseButton = 0;
}

Picture DrawTerminateScreen(int32_t failure) {
  guitest::EnsureMappedWindow();
  ResetTerminateScreen(failure);
  DisplayCallback();  // entering: sets up, draws nothing
  EXPECT_EQ(TerminateScreen.Cells.ScreenPhase, 1);
  DisplayCallback();
  return Picture::Read();
}

TEST(TerminateScreenTexts, EachFailureHasItsTextsAndNoneNamesAnAddress) {
  EXPECT_STREQ(TerminateScreenTexts(0).line1, "Should never come here");
  EXPECT_STREQ(TerminateScreenTexts(1).line1, "Your sound input device is not supported");
  // The Linux place to choose a microphone, not another system's.
  EXPECT_STREQ(TerminateScreenTexts(1).line2,
               "Try using a different input device from your desktop's Sound settings --> Input");
  const std::string media = TerminateScreenTexts(2).line2;
  EXPECT_NE(media.find("fluid-soundfont-gm"), std::string::npos);
  for (int f = 0; f <= 3; ++f) {
    EXPECT_STREQ(TerminateScreenTexts(f).title, "Sorry");
    for (const char* line : {TerminateScreenTexts(f).line1, TerminateScreenTexts(f).line2}) {
      const std::string s = line;
      EXPECT_EQ(s.find("http"), std::string::npos) << s;
      EXPECT_EQ(s.find("www"), std::string::npos) << s;
      EXPECT_LE(130 + 9 * static_cast<int>(s.size()), 1124) << "runs off the window: " << s;
    }
  }
  // A lost sound device names what is gone and what to do.
  EXPECT_NE(std::string(TerminateScreenTexts(3).line1).find("sound device is gone"), std::string::npos);
  EXPECT_NE(std::string(TerminateScreenTexts(3).line2).find("Restart the sound server"), std::string::npos);
  for (int f : {-1, 4, 7}) EXPECT_STREQ(TerminateScreenTexts(f).title, "");
}

TEST(TerminateScreenWindow, TheTextsOfEachFailureAreDrawn) {
  if (!HaveDisplay()) SONOPTRA_MISSING() << "no display";
  const int len1 = static_cast<int>(std::strlen(TerminateScreenTexts(1).line2));
  const int len2 = static_cast<int>(std::strlen(TerminateScreenTexts(2).line2));
  ASSERT_LT(len1, len2);
  const int end1 = 130 + 9 * len1, end2 = 130 + 9 * len2;
  struct Case {
    int32_t failure;
    bool texts;
    bool longLine;  // the y-400 line reaches past the end of failure 1's
  } cases[] = {{1, true, false}, {2, true, true}, {3, true, true}, {4, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    const Picture p = DrawTerminateScreen(c.failure);
    // For review: build/terminate_screen_<failure>.png.
    testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/terminate_screen_" + std::to_string(c.failure) +
                               ".png");
    // The background is the light grey clear colour.
    const unsigned char* bg = p.At(700, 700);
    EXPECT_NEAR(bg[0], 230, 2);
    // Text rows: "Sorry" at 620, the two lines at 420 and 400 (glyphs rise
    // about 11 pixels above the baseline and hang 3 below).
    const bool t = c.texts;
    EXPECT_EQ(p.Dark(130, 617, 180, 633) > 20, t);
    EXPECT_EQ(p.Dark(130, 417, 400, 433) > 50, t);
    EXPECT_EQ(p.Dark(130, 397, 400, 413) > 50, t);
    EXPECT_EQ(p.Dark(end1 + 2, 397, end2 - 2, 413) > 20, c.longLine);
    EXPECT_EQ(p.Dark(end2 + 2, 390, 1124, 640), 0);
    // "Exit " above the Close button, and the button's caption and face.
    EXPECT_GT(p.Dark(130, 288, 170, 303), 10);
    EXPECT_GT(p.Dark(134, 270, 179, 285), 10);
    const unsigned char* face = p.At(131, 269);
    EXPECT_NEAR(face[0], 153, 2);
    EXPECT_NEAR(face[1], 204, 2);
    EXPECT_NEAR(face[2], 128, 2);
    // "Close" whole inside the button: the outline's right line (a dark
    // column over the caption's height) stands right of the caption's last
    // letter and crosses none of its letters.
    // Close has the focus: its outline is red, as the focused button's on every screen.
    auto outlineColumn = [&](int x) { return p.Red(x, 272, x + 1, 284) == 12; };
    bool crossed = false, right = false;
    for (int x = 134; x < 134 + 9 * 5; ++x) crossed = crossed || outlineColumn(x);
    for (int x = 134 + 9 * 5; x < 200; ++x) right = right || outlineColumn(x);
    EXPECT_FALSE(crossed) << "the outline runs through the caption";
    EXPECT_TRUE(right) << "no outline right of the caption";
    // The hint bar: its frame's top line (y 94 after the bar's 12-pixel
    // offset) and right edge (x 985), "Sorry, we can not continue" in its
    // first line (y 80) and no alert layout ("Click anywhere to dismiss
    // Alert>" at y 35): no alert is shown.
    EXPECT_GT(p.Dark(140, 92, 980, 97), 700);
    EXPECT_GT(p.Dark(983, 76, 988, 92), 10);
    EXPECT_GT(p.Dark(141, 77, 141 + 9 * 26, 92), 80);
    EXPECT_EQ(p.Dark(141, 32, 141 + 9 * 32, 47), 0);
    // The mascot, and its alarmed portrait in the bar (x 12..131, y 12..94).
    EXPECT_GT(p.Count(60, 100, 290, 200, [](int r, int g, int b) { return r > 180 && g > 90 && g < 190 && b < 110; }),
              300);
    EXPECT_GT(p.Count(12, 12, 131, 94, [](int r, int g, int b) { return r > 180 && g > 90 && g < 190 && b < 110; }),
              100);
  }
}

// Where no sound device opened at all, the screen names both, not the
// microphone alone; the other faults say the same whatever the output.
TEST(TerminateScreenTexts, AMicrophoneFaultNamesTheDevicesThatFailed) {
  struct Case {
    int32_t failure;
    bool soundOutput;
    const char* line1;
  } cases[] = {
      {1, true, "Your sound input device is not supported"},
      {1, false, "Your sound output and input devices are not supported"},
      {2, false, "This program needs FluidSynth and a General MIDI SoundFont to process midi files."},
      {3, false, "The sound device is gone: its sound server stopped, or it was unplugged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.failure) + (c.soundOutput ? " with output" : " without output"));
    const TerminateTexts t = TerminateScreenTexts(c.failure, c.soundOutput);
    EXPECT_STREQ(t.title, "Sorry");
    EXPECT_STREQ(t.line1, c.line1);
    EXPECT_LE(130 + 9 * static_cast<int>(std::strlen(t.line2)), 1124) << t.line2;
  }
  EXPECT_STREQ(TerminateScreenTexts(1, false).line2,
               "Try using different devices from your desktop's Sound settings --> Output and Input");
}

TEST(TerminateScreenWindow, TheLinesDrawnNameTheDevicesThatFailed) {
  if (!HaveDisplay()) SONOPTRA_MISSING() << "no display";
  for (const bool output : {true, false}) {
    SCOPED_TRACE(output ? "with output" : "without output");
    TerminateScreen.SoundOutput = output;
    const Picture p = DrawTerminateScreen(1);
    const TerminateTexts t = TerminateScreenTexts(1, output);
    for (const auto& [line, y] : {std::pair{t.line1, 417}, std::pair{t.line2, 397}}) {
      const int end = 130 + 9 * static_cast<int>(std::strlen(line));
      EXPECT_GT(p.Dark(end - 18, y, end, y + 16), 5) << "the line runs to its last letters: " << line;
      EXPECT_EQ(p.Dark(end + 2, y, 1124, y + 16), 0) << "nothing past the line: " << line;
    }
  }
}

// Close has the focus from the first frame on; Return and Escape close as
// it does, other keys do nothing, and with an alert shown Return only
// dismisses it.
TEST(TerminateScreenWindow, ReturnAndEscapeCloseAsTheFocusedCloseDoes) {
  if (!HaveDisplay()) SONOPTRA_MISSING() << "no display";
  struct Case {
    const char* name;
    unsigned char key;
    bool alert;
    int32_t state;  // after the key and one tick
  } cases[] = {
      {"Return", 13, false, ScreenQuit},
      {"Escape", 27, false, ScreenQuit},
      {"a letter", 'x', false, ScreenTerminate},
      {"Tab", 9, false, ScreenTerminate},
      {"Return on an alert", 13, true, ScreenTerminate},
      {"Escape on an alert", 27, true, ScreenTerminate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = DrawTerminateScreen(1);
    EXPECT_EQ(FocusedButton, &TerminateScreen.CloseButton);
    EXPECT_EQ(TerminateScreen.CloseButton.Focused, 1);
    EXPECT_GT(p.Red(130, 268, 194, 287), 100) << "no focus outline";
    if (c.alert) SetAlertLines("Something", "", "");
    KeyboardCallback(c.key, 0, 0);
    DisplayCallback();  // performs Close, if posted: the state becomes the quit state
    EXPECT_EQ(ScreenState, c.state);
    EXPECT_FALSE(AlertShown());
  }
}

TEST(TerminateScreenWindow, HoverShowsTheHelpTextInTheHintBar) {
  if (!HaveDisplay()) SONOPTRA_MISSING() << "no display";
  DrawTerminateScreen(1);
  TerminateScreenPassiveMotion(150, WindowHeight - 277);
  EXPECT_EQ(HelpLine, "Click to terminate program");
  EXPECT_EQ(TerminateScreen.CloseButton.VisualState, HoverState);
  TerminateScreenMotion(150, WindowHeight - 277);
  EXPECT_EQ(HelpLine, "Release Button to terminate program");
  TerminateScreenPassiveMotion(600, 100);
  EXPECT_EQ(HelpLine, "");
}

TEST(TerminateScreenWindow, ReturnDismissesAnAlertAndOtherKeysOnlyClearIt) {
  if (!HaveDisplay()) SONOPTRA_MISSING() << "no display";
  DrawTerminateScreen(2);
  SetAlertLines("Something", "", "");
  TerminateScreenKeyboard('x', 0, 0);
  EXPECT_TRUE(AlertShown());
  TerminateScreenKeyboard(13, 0, 0);
  EXPECT_FALSE(AlertShown());
  EXPECT_EQ(TerminateScreen.Cells.PendingAction, 0);
  DisplayCallback();
  EXPECT_EQ(ScreenState, ScreenTerminate);
  // The escaped-edit hint of the toolkit arm.
  EditCommitted = 1;
  EditFieldCode = 0;
  TerminateScreen.Cells.PendingAction = 6;
  DisplayCallback();
  EXPECT_EQ(AlertLines[1], "Click \"Close\" to terminate the program");
  EXPECT_EQ(TerminateScreen.Cells.PendingAction, 0);
}

TEST(TerminateScreenWindow, InputIsIgnoredWhileEntering) {
  ResetTerminateScreen(1);
  TerminateScreenMouse(0, 0, 150, WindowHeight - 277);
  TerminateScreenMouse(0, 1, 150, WindowHeight - 277);
  EXPECT_EQ(TerminateScreen.Cells.QueuedAction, 0);
}

// The click is followed by pointer motion before the tick; the queued
// release still ends the program, with exit code 0 and an empty log.
TEST(TerminateScreenWindow, ClickingCloseEndsTheProgramWithExitCodeZero) {
  if (!HaveDisplay()) SONOPTRA_MISSING() << "no display";
  // The renderer runs threads, so the child is started afresh rather than forked.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child truncates the log that the parent left a line in.
  const std::string log = std::string(SONOPTRA_BUILD_DIR) + "/terminate_close_debug.txt";
  testsupport::WriteFile(log, "left by the parent\n");
  EXPECT_EXIT(
      {
        CreateLogFile(log);
        DrawTerminateScreen(2);
        const int y = WindowHeight - 277;
        TerminateScreenPassiveMotion(150, y);
        MouseCallback(0, 0, 150, y);
        MouseCallback(0, 1, 150, y);
        PassiveMotionCallback(150, y);
        DisplayCallback();  // performs Close: the state becomes the quit state
        if (ScreenState != ScreenQuit) std::_Exit(3);
        DisplayCallback();  // the quit state ends the program
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testsupport::ReadFile(log), "");
}

// The real program, started where no microphone or no SoundFont can be had,
// shows the terminate screen on a display of its own; a click on Close (sent
// with xdotool, as a user's click) ends it with exit code 0 and the fault's
// line in the log.
struct ClickContext {
  std::string display;
  unsigned long window = 0;
  bool clicked = false;
};

// The screen takes input from its second frame on; its trace line follows
// its first: one click on Close, once that line is there.
void ClickCloseOnceTheScreenIsShown(int pid, void* ctx) {
  auto* c = static_cast<ClickContext*>(ctx);
  // The display is the test's own, and each case starts once the last
  // case's window has gone: the only window on it is the program's.
  c->window = testsupport::WaitForWindow("sonoptra", testsupport::kProgramStepMs, 0, c->display).id;
  if (c->window == 0 || !testsupport::WaitForTrace(pid, "screen 0 -> 1\n", testsupport::kProgramStepMs)) return;
  // GLUT's y runs down: the button spans 268..286 upwards in a 775-pixel window.
  c->clicked = testsupport::ClickAt(c->display, c->window, 150, 277);
}

// The real program started where no sound server answers: neither output nor
// input opens. The screen names both devices in its window and shows Close's
// focus; Return, pressed once that outline is seen, ends the program.
TEST(TerminateScreenProgram, WithoutAnySoundDeviceReturnEndsTheRealProgram) {
  if (access("/usr/bin/xdotool", X_OK) != 0) SONOPTRA_MISSING() << "xdotool is not installed (scripts/deps.sh)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  if (FindSoundFont().empty()) SONOPTRA_MISSING() << "no SoundFont: the screen would tell that fault instead";
  testsupport::TempDir appData;
  const std::map<std::string, std::string> env = {{"SONOPTRA_APPDATA", appData.path()},
                                                  {"SONOPTRA_TRACE", "1"},
                                                  {"DISPLAY", display.Name()},
                                                  {"ALSOFT_DRIVERS", "pulse"},
                                                  {"PULSE_SERVER", "unix:/nonexistent/socket"}};
  struct Run {
    std::string display;
    std::string failure;
  } run{display.Name(), ""};
  const auto result = testsupport::RunProcess(
      {testsupport::ProgramPath()}, env, 60000,
      [](int pid, void* ctx) {
        auto& r = *static_cast<Run*>(ctx);
        const unsigned long window =
            testsupport::WaitForWindow("sonoptra", testsupport::kProgramStepMs, 0, r.display).id;
        if (window == 0) return void(r.failure = "no window");
        // The Close button's outline in the focus red (its top side, y 284 upwards).
        const auto focused = [&] {
          return testsupport::CountWindowPixels(r.display, window, 140, 185, 281, 287, 1, [](int red, int g, int b) {
                   return red > 200 && g < 60 && b < 60;
                 }) > 20;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kProgramStepMs);
        while (!focused() && !testsupport::ProgramEnded(pid) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!focused()) return void(r.failure = "Close shows no focus");
        testsupport::Xdo(r.display, {"mousemove", "--window", std::to_string(window), "600", "300"});
        testsupport::Xdo(r.display, {"key", "Return"});
      },
      &run);
  EXPECT_EQ(run.failure, "") << result.stderrText;
  EXPECT_FALSE(result.timedOut) << "Return did not end the program";
  EXPECT_EQ(result.exitCode, 0) << result.stderrText;
  EXPECT_NE(result.stderrText.find("screen 1 -> 138\n"), std::string::npos) << result.stderrText;
  EXPECT_NE(result.stderrText.find("neither to play nor to listen"), std::string::npos) << result.stderrText;
}

TEST(TerminateScreenProgram, CloseEndsTheRealProgram) {
  if (access("/usr/bin/xdotool", X_OK) != 0) SONOPTRA_MISSING() << "xdotool is not installed (scripts/deps.sh)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  struct Case {
    int32_t failure;
    std::map<std::string, std::string> env;
  } cases[] = {
      {1, {{"ALSOFT_DRIVERS", "null"}}},  // sound output only: no capture
      {2, {{"SONOPTRA_SOUNDFONT", "/nonexistent/missing.sf2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    if (c.failure == 1 && FindSoundFont().empty()) continue;  // would show failure 2
    testsupport::TempDir appData;
    auto env = c.env;
    env["SONOPTRA_APPDATA"] = appData.path();
    env["SONOPTRA_TRACE"] = "1";
    env["DISPLAY"] = display.Name();
    ASSERT_TRUE(testsupport::WaitForNoWindow("sonoptra", testsupport::kProgramStepMs, display.Name()))
        << "the last case's window stays on the display";
    ClickContext clicker;
    clicker.display = display.Name();
    const auto result = testsupport::RunProcess({testsupport::ProgramPath()}, env, testsupport::kProgramStepMs,
                                                ClickCloseOnceTheScreenIsShown, &clicker);
    EXPECT_NE(clicker.window, 0u) << result.stderrText;
    EXPECT_TRUE(clicker.clicked) << result.stderrText;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_NE(result.stderrText.find("screen 0 -> 1\n"), std::string::npos) << result.stderrText;
    // Only Close leads to the quit state; closing the window would not.
    EXPECT_NE(result.stderrText.find("screen 1 -> 138\n"), std::string::npos) << result.stderrText;
    // The log keeps why the program could not go on.
    EXPECT_TRUE(testsupport::ReadFile(appData / "Quarvelt/Sonoptra/ResourceFiles/debug.txt")
                    .starts_with("Vocoptra: cannot work here StartFailure=" + std::to_string(c.failure) + ": "));
  }
}
}  // namespace
