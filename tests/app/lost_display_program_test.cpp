// The real program losing its display and its sound server together while
// it records a take: it must end (with the display's exit code 1 and a word
// on standard error), not wait for ever on a sound server that no longer
// answers. The display and the sound server are the test's own, so killing
// them disturbs no other test.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/sound_server.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

struct Session {
  std::string display;
  int displayPid = 0;
  testsupport::PrivateSoundServer* sound = nullptr;
  testsupport::WindowInfo window;
  std::string failure;
  bool lost = false;  // the display and the sound server are gone
};

bool Red(const Session& s, int x, int yUp) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp);
  return (p >> 16) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
}

// Waits until the screen has drawn a focused record's red outline at the
// pixel: it takes input from then on.
bool WaitForFocus(int pid, const Session& s, int x, int yUp) {
  return testsupport::WaitUntil(pid, 60000, [&] { return Red(s, x, yUp); });
}

// The sound server reports the program's recording stream running.
bool WaitForCapture(int pid, const Session& s) {
  return testsupport::WaitUntil(pid, 60000,
                                [&] { return s.sound->SourceOutputs().find("Corked: no") != std::string::npos; });
}

void Steps(int pid, void* context) {
  Session& s = *static_cast<Session*>(context);
  auto fail = [&](const std::string& why) {
    s.failure = why;
    testsupport::SaveXWindowPng(s.display, s.window.id, std::string(SONOPTRA_BUILD_DIR) + "/lost_display_failure.png");
    ::kill(pid, SIGKILL);
  };
  s.window = testsupport::WaitForWindow("sonoptra", 30000, 0, s.display);
  if (s.window.id == 0) return fail("no window");
  if (!testsupport::WaitForTrace(pid, "-> 3\n", 90000)) return fail("no user selection");
  if (!WaitForFocus(pid, s, 131, 577)) return fail("the user selection takes no input");
  testsupport::ClickAt(s.display, s.window.id, 260, 577);
  if (!testsupport::WaitForTrace(pid, "-> 6\n", 20000)) return fail("no lesson menu");
  if (!WaitForFocus(pid, s, 31, 577)) return fail("the lesson menu takes no input");
  testsupport::ClickAt(s.display, s.window.id, 160, 416 + 9);  // lesson 8
  if (!testsupport::WaitForTrace(pid, "-> 13\n", 30000)) return fail("no lesson overview");
  if (!WaitForFocus(pid, s, 661, 167)) return fail("the lesson overview takes no input");
  testsupport::ClickAt(s.display, s.window.id, 720, 167);  // Start
  if (!testsupport::WaitForTrace(pid, "-> 20\n", 30000)) return fail("the lesson did not start");
  // Quit has the focus from the lesson's first frame on, but the pointer
  // counts, and Go is shown, only once the options are offered.
  if (!testsupport::WaitForTrace(pid, "progress MakeSelections\n", 60000)) return fail("no options offered");
  testsupport::ClickAt(s.display, s.window.id, 820, 162);  // Go: the chord, then the take
  if (!WaitForCapture(pid, s)) return fail("the take does not record");
  // A sound server that no longer answers, and a display that is gone.
  ::kill(s.sound->Pid(), SIGSTOP);
  ::kill(s.displayPid, SIGKILL);
  s.lost = true;
}

TEST(LostDisplayProgram, EndsWhenItsDisplayAndSoundServerGoWhileItRecords) {
  testsupport::TempDir dir;
  if (!testsupport::CopyBuiltData(dir.path())) GTEST_SKIP() << "the data folder is not built (build/data)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  testsupport::PrivateSoundServer sound;
  ASSERT_FALSE(sound.Server().empty()) << "pulseaudio could not be started";
  sound.FeedSilence();
  DataFolder = dir / "Quarvelt/Sonoptra/";
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Mira");
  SetUserLesson(id, 8);
  SetSkipIntroFlag(8, id, true);

  Session s;
  s.display = display.Name();
  s.displayPid = display.Pid();
  s.sound = &sound;
  // A hang is the fault: the minute after the session is generous.
  const testsupport::ProcessResult r = testsupport::RunProcess(
      {testsupport::ProgramPath()},
      {{"SONOPTRA_APPDATA", dir.path()}, {"SONOPTRA_TRACE", "1"}, {"DISPLAY", s.display},
       {"PULSE_SERVER", sound.Server()}, {"ALSOFT_DRIVERS", "pulse"}},
      60000, Steps, &s);
  ASSERT_EQ(s.failure, "") << r.stderrText;
  ASSERT_TRUE(s.lost);
  EXPECT_FALSE(r.timedOut) << "the program hung after losing its display:\n" << r.stderrText;
  EXPECT_EQ(r.exitCode, 1) << r.stderrText;
  EXPECT_NE(r.stderrText.find("Sonoptra stopped: the connection to the display " + s.display + " was lost"),
            std::string::npos)
      << r.stderrText;
  EXPECT_EQ(testsupport::ReadFile(dir / "Quarvelt/Sonoptra/ResourceFiles/debug.txt"),
            "Vocoptra: the connection to the display " + s.display + " was lost\r\n");
}

}  // namespace
