// Helpers of the course screen tests: the test window with the program's
// screens registered, pointer and key input through the real callbacks, the
// OpenAL sources the screens play on, and small fixture files.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/screen_table.h"
#include "course/exercise_info.h"
#include "course/exercise_options.h"
#include "course/exercise_sample.h"
#include "course/lesson_overview.h"
#include "music/lesson_tables.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/picture.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "media/aiff_to_wav.h"
#include "support/helpers.h"
#include "support/picture_packs.h"
#include "users/lesson_menu.h"

namespace screentest {

// This program opens the window's X connection and OpenAL's threads; a
// forked death-test child would write to the shared connection when it
// exits. So every death test of the program (gtest restores flags after
// each test, hence the start-up default) runs in a fresh process.
struct FreshProcessDeathTestEnvironment : ::testing::Environment {
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
inline ::testing::Environment* const kFreshProcessDeathTests =
    ::testing::AddGlobalTestEnvironment(new FreshProcessDeathTestEnvironment);
inline void UseFreshProcessDeathTests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

// The window, every screen registered and the loading sequence's buttons
// created; no alert, list, edit or focus left from an earlier test.
inline void FreshScreens() {
  UseFreshProcessDeathTests();
  guitest::EnsureMappedWindow();
  testsupport::ReadBuiltPicturePacks();
  RegisterAllScreens();
  CreateLoadedScreenButtons();
  DrawingInProgress = 0;
  AllowNestedDrawing = 0;
  ClearAlertLines();
  HelpLine.clear();
  PromptLine.clear();
  EditingActive = 0;
  EditFieldCode = 0;
  EditField = nullptr;
  ListOpen = 0;
  OpenListId = 0;
  if (FocusedButton != nullptr) FocusedButton->Focused = 0;
  FocusedButton = nullptr;
  HeldMouseButton = 0;
  LessonOverview.Cells = ScreenCells{};
  ExerciseInfo.Cells = ScreenCells{};
  ExerciseSample.Cells = ScreenCells{};
  ExerciseOptions.Cells = ScreenCells{};
  ExerciseOptionsPhase = 0;
}

// One timer tick's drawing.
inline void Tick(int n = 1) {
  for (int i = 0; i < n; ++i) DisplayCallback();
}

// GLUT's pointer position (y downwards) of a record's middle.
inline int PointerX(const ButtonRecord& r) { return (r.X1 + r.X2) / 2; }
inline int PointerY(const ButtonRecord& r) { return WindowHeight - (r.Y1 + r.Y2) / 2; }

inline void Press(const ButtonRecord& r) { MouseCallback(0, 0, PointerX(r), PointerY(r)); }
inline void Release(const ButtonRecord& r) { MouseCallback(0, 1, PointerX(r), PointerY(r)); }
// A left click whose release is followed by pointer motion before the tick.
inline void Click(const ButtonRecord& r) {
  Press(r);
  Release(r);
  PassiveMotionCallback(5, 5);
}
inline void Keys(const std::string& keys) {
  for (unsigned char k : keys) KeyboardCallback(k, 0, 0);
}

// An OpenAL context for one test, with the sources and the buffer the
// course screens play on. A context some other test of this program made
// is used as it is; one made here is closed again, and the table entries
// get back what they held, so tests that keep their own context go on.
class SoundSession {
 public:
  SoundSession() {
    UseFreshProcessDeathTests();
    saved_[0] = Sources[1];
    saved_[1] = Sources[4];
    saved_[2] = SampleBuffers[254];
    if (alcGetCurrentContext() == nullptr) {
      if (alutInit(nullptr, nullptr) != AL_TRUE) return;
      owned_ = true;
    }
    alGetError();
    alGenSources(1, &Sources[1]);
    alGenSources(1, &Sources[4]);
    alGenBuffers(1, &SampleBuffers[254]);
    ok_ = alGetError() == AL_NO_ERROR;
  }
  ~SoundSession() {
    if (ok_) {
      for (int s : {1, 4}) {
        alSourceStop(Sources[s]);
        alSourcei(Sources[s], AL_BUFFER, 0);
        alDeleteSources(1, &Sources[s]);
      }
      alDeleteBuffers(1, &SampleBuffers[254]);
    }
    Sources[1] = saved_[0];
    Sources[4] = saved_[1];
    SampleBuffers[254] = saved_[2];
    if (owned_) alutExit();
  }
  SoundSession(const SoundSession&) = delete;
  SoundSession& operator=(const SoundSession&) = delete;
  bool ok() const { return ok_; }

 private:
  ALuint saved_[3] = {};
  bool owned_ = false;
  bool ok_ = false;
};

inline ALint BufferBytes(ALuint buffer) {
  ALint size = 0;
  alGetBufferi(buffer, AL_SIZE, &size);
  return size;
}
inline ALint SourceBuffer(ALuint source) {
  ALint b = 0;
  alGetSourcei(source, AL_BUFFER, &b);
  return b;
}
inline ALint SourceState(ALuint source) {
  ALint s = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &s);
  return s;
}

// A mono 44,100 Hz WAV of the given number of samples (a quiet ramp).
inline void WriteWav(const std::string& path, uint32_t samples) {
  std::string bytes = WavFileHeader(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    const int16_t s = static_cast<int16_t>(i % 200);
    bytes.append(reinterpret_cast<const char*>(&s), 2);
  }
  testsupport::WriteFile(path, bytes);
}

inline std::string BuiltDataFolder() { return testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/"; }

inline std::string PicturePath(const std::string& name) { return std::string(SONOPTRA_BUILD_DIR) + "/" + name; }

}  // namespace screentest
