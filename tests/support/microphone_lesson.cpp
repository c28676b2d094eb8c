#include "support/microphone_lesson.h"

#include <cstdlib>
#include <filesystem>

#include "app/screen_table.h"
#include "app/startup.h"
#include "core/screens.h"
#include "media/sample_bank.h"
#include "singing/capture.h"
#include "singing/song_player.h"
#include "support/picture_packs.h"
#include "support/sung_notes.h"
#include "support/test_environment.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace testsupport {

void MicrophoneLessonTest::SetUp() {
  if (!HaveDisplay() || std::getenv("SONOPTRA_MIC_PIPE") == nullptr)
    SONOPTRA_MISSING() << "needs the test display and sound server (scripts/test.sh)";
  if (SungNote(27, noteMs_).empty()) SONOPTRA_MISSING() << "build the data folder first";
  lock_ = std::make_unique<MicrophoneLock>();
  EnsureTestWindow();
  output_ = alcOpenDevice(nullptr);
  ASSERT_NE(output_, nullptr);
  context_ = alcCreateContext(output_, nullptr);
  alcMakeContextCurrent(context_);
  alGenSources(kSourceCount, Sources);
  alGenSources(4, voices_);
  for (int32_t v = 1; v <= 4; ++v) layer_.sources[v] = voices_[v - 1];
  previous_ = SetVoiceSoundLayer(&layer_);
  OpenCaptureDevice();
  ASSERT_NE(CaptureDevice, nullptr);
  SetCaptureDeviceIo(nullptr);
  SetSongSoundIo(nullptr);
  RegisterAllScreens();
  ReadBuiltPicturePacks();
  std::filesystem::create_directories(dir_.path() + "/ResourceFiles");
  DataFolder = dir_.path() + "/";
  CreateUsersFile("Admin", "HushCode42");
  CreateScoreFile();
  learner_ = AddUser(learnerName_);
  SetUserTessitura(learner_, tessitura_);
}

void MicrophoneLessonTest::TearDown() {
  if (output_ == nullptr) return;
  StopCapture();
  if (CaptureDevice != nullptr) alcCaptureCloseDevice(CaptureDevice);
  CaptureDevice = nullptr;
  StopAllVoices();
  SetVoiceSoundLayer(previous_);
  for (ALuint s : Sources) alSourceStop(s);
  alDeleteSources(kSourceCount, Sources);
  alDeleteSources(4, voices_);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(output_);
}

}  // namespace testsupport
