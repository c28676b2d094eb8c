// Which start fault is recorded; each test runs in its own process, so the
// environment set here is what the sound library sees when it starts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/screens.h"
#include "app/startup.h"
#include "support/test_environment.h"

namespace {

TEST(StartFailures, NoSoundFontIsMediaLayerFailure) {
  setenv("SONOPTRA_SOUNDFONT", "/nonexistent.sf2", 1);
  CheckStartFailures();
  EXPECT_EQ(StartFailure, 2);
  EXPECT_EQ(ScreenState, ScreenTerminate);
}

TEST(StartFailures, UnreachableMicrophoneIsSoundInputFailure) {
  // Sound output only: the null back end has no capture.
  setenv("ALSOFT_DRIVERS", "null", 1);
  unsetenv("SONOPTRA_SOUNDFONT");
  CheckStartFailures();
  if (StartFailure == 2) SONOPTRA_MISSING() << "no General MIDI SoundFont installed";
  EXPECT_EQ(StartFailure, 1);
  EXPECT_EQ(ScreenState, ScreenTerminate);
}

TEST(StartFailures, NoMicrophoneAndNoSoundFontShowsTheMediaLayerFault) {
  // Sound output only: the null back end has no capture.
  setenv("ALSOFT_DRIVERS", "null", 1);
  setenv("SONOPTRA_SOUNDFONT", "/nonexistent.sf2", 1);
  CheckStartFailures();
  EXPECT_EQ(StartFailure, 2);
}

TEST(StartFailures, WorkingSoundServerStartsNormally) {
  if (std::getenv("PULSE_SERVER") == nullptr) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  unsetenv("SONOPTRA_SOUNDFONT");
  setenv("ALSOFT_DRIVERS", "pulse", 1);
  CheckStartFailures();
  EXPECT_EQ(StartFailure, 0);
  EXPECT_EQ(ScreenState, ScreenStart);
  EXPECT_NE(CaptureDevice, nullptr);
}

}  // namespace
