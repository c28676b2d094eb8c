// Which start fault is recorded. OpenAL reads its back ends from the
// environment once per process, at its first call, so each case runs its
// start in a process of its own, started afresh, with the environment set
// there: the tests that ran before it in this process, and the back ends
// they were given, decide nothing, and nothing set here reaches them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/screens.h"
#include "app/startup.h"
#include "platform/media_layer.h"
#include "support/test_environment.h"

namespace {

struct StartCase {
  const char* name;
  const char* drivers;    // ALSOFT_DRIVERS
  const char* soundFont;  // SONOPTRA_SOUNDFONT; null: unset, the installed one
  int failure;            // StartFailure
  bool terminates;        // ScreenTerminate, else ScreenStart
  int capture;            // a capture device is open: 1, 0, or -1 where either may be
};

class StartFailures : public ::testing::TestWithParam<StartCase> {};

// The start, reported on standard error as "failure F screen S capture C"
// for the parent to match, in the process the death test starts.
[[noreturn]] void StartAndReport(const StartCase& c) {
  if (c.drivers != nullptr) ::setenv("ALSOFT_DRIVERS", c.drivers, 1);
  if (c.soundFont != nullptr)
    ::setenv("SONOPTRA_SOUNDFONT", c.soundFont, 1);
  else
    ::unsetenv("SONOPTRA_SOUNDFONT");
  CheckStartFailures();
  std::fprintf(stderr, "\nfailure %d screen %d capture %d\n", static_cast<int>(StartFailure),
               static_cast<int>(ScreenState), CaptureDevice != nullptr ? 1 : 0);
  std::fflush(stderr);
  std::_Exit(0);
}

TEST_P(StartFailures, AreRecordedAndShown) {
  const StartCase& c = GetParam();
  if (c.drivers != nullptr && std::string(c.drivers) == "pulse" && std::getenv("PULSE_SERVER") == nullptr)
    SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  if (c.soundFont == nullptr && FindSoundFont().empty()) SONOPTRA_MISSING() << "no General MIDI SoundFont installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string expected = "failure " + std::to_string(c.failure) + " screen " +
                               std::to_string(c.terminates ? ScreenTerminate : ScreenStart) + " capture " +
                               (c.capture < 0 ? "[01]" : std::to_string(c.capture)) + "\n";
  EXPECT_EXIT(StartAndReport(c), ::testing::ExitedWithCode(0), "\n" + expected);
}

// The null back end has sound output only: no capture.
INSTANTIATE_TEST_SUITE_P(
    Table, StartFailures,
    ::testing::Values(StartCase{"NoSoundFontIsMediaLayerFailure", nullptr, "/nonexistent.sf2", 2, true, -1},
                      StartCase{"UnreachableMicrophoneIsSoundInputFailure", "null", nullptr, 1, true, 0},
                      StartCase{"NoMicrophoneAndNoSoundFontShowsTheMediaLayerFault", "null", "/nonexistent.sf2", 2,
                                true, 0},
                      StartCase{"WorkingSoundServerStartsNormally", "pulse", nullptr, 0, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
