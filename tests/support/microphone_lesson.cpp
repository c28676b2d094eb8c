/*
 * Prepares sound devices, screens and a learner for a sung lesson, then sets the lesson up and
 * drives it. SetUp must have run first, because entering a lesson looks up the learner that it
 * adds. EnterChordNoteLesson writes the program's shared cells directly, and RunChordNoteLesson
 * then ticks a timer and follows those same cells to see how far the lesson has come. TearDown
 * gives back the devices and the voice layer.
 */
#include "support/microphone_lesson.h"

#include <cstdlib>
#include <filesystem>

#include "app/screen_table.h"
#include "app/startup.h"
#include "core/learner.h"
#include "core/screens.h"
#include "core/util.h"
#include "media/sample_bank.h"
#include "music/exercise_reader.h"
#include "music/generator.h"
#include "music/lesson_tables.h"
#include "singing/capture.h"
#include "singing/song_player.h"
#include "support/picture_packs.h"
#include "support/singing_fixture.h"
#include "support/sung_notes.h"
#include "support/test_environment.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace testsupport {

const ChordNoteLesson kSingLowestNote = {8, ScreenSingLowestNoteLesson, &SingTriadNoteLesson,
                                         CreateSingTriadNoteLessonButtons};
const ChordNoteLesson kSingMissingSeventh = {24, ScreenSingMissingSeventhNoteLesson, &SingMissingNoteLesson,
                                             CreateSingMissingNoteLessonButtons};

void MicrophoneLessonTest::EnterChordNoteLesson(const ChordNoteLesson& lesson, const std::vector<RootRange>& parts,
                                                uint32_t seed) {
  SingLessonCells& C = *lesson.cells;
  CurrentUserIndex = FindUserIndex(learner_);
  CurrentUserId = learner_;
  CurrentTessitura = tessitura_;
  CurrentKey = 0;
  // With 0.1 pixels per ms below, a beat of 1200 ms is 120 pixels wide.
  MsPerBeat = 1200;
  PixelsPerMs = 0.1f;
  ResetPlainTakeOptions();
  SeedRandom(seed);
  const int32_t count = static_cast<int32_t>(parts.size());
  for (int32_t i = 0; i < count; ++i) {
    ExercisePart p;
    p.FirstNote = p.LastNote = 0;
    p.Mode = 0;
    p.LowNote = parts[i].low;
    p.HighNote = parts[i].high;
    p.BaseNote = parts[i].base;
    p.Assist = 0;  // "a": the lowest note
    // Two ranges give kinds 5 and 9, and the blank part after the loop lands at index 2. An empty
    // list leaves just the blank part, with no part of kind 9.
    p.Kind = i + 1 == count ? 9 : 5;
    ExerciseParts[i] = p;
  }
  ExerciseParts[count] = ExercisePart{};
  lesson.createButtons();
  C.Actions = ScreenCells{};
  C.Instrument = Flute;
  C.Progress = 1;
  C.Frame = 2;
  CurrentLesson = lesson.number;
  ScreenState = lesson.state;
}

bool MicrophoneLessonTest::RunChordNoteLesson(const ChordNoteLesson& lesson, const BusyLoad& options,
                                              const BusyLoad& course, int32_t timeoutMs,
                                              const std::function<void(BusyTimer&)>& watch) {
  SingLessonCells& C = *lesson.cells;
  BusyTimer timer(3, options);
  // This wait has its own limit of 20 s, so timeoutMs covers just the time after Go, and false can
  // also mean that the options never showed.
  if (!timer.RunUntil([&] { return C.Progress == 4; }, 20000)) return false;
  C.Actions.PendingAction = C.Actions.QueuedAction = kSingGo;
  timer.SetLoad(course);
  return timer.RunUntil([&] { return ScreenState != lesson.state; }, timeoutMs, [&](int32_t) { watch(timer); });
}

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
  // Voices count from 1 and the array from 0, so voice 1 gets voices_[0] and sources[0] stays 0.
  for (int32_t v = 1; v <= 4; ++v) layer_.sources[v] = voices_[v - 1];
  previous_ = SetVoiceSoundLayer(&layer_);
  OpenCaptureDevice();
  ASSERT_NE(CaptureDevice, nullptr);
  SetCaptureDeviceIo(nullptr);
  SetSongSoundIo(nullptr);
  RegisterAllScreens();
  ReadBuiltPicturePacks();
  std::filesystem::create_directories(dir_.path() + "/ResourceFiles");
  // Set after the built packs are read and before the users file is created, so that the learner
  // is added in the test's own folder.
  DataFolder = dir_.path() + "/";
  CreateUsersFile("Admin", "HushCode42");
  CreateScoreFile();
  learner_ = AddUser(learnerName_);
  SetUserTessitura(learner_, tessitura_);
}

void MicrophoneLessonTest::TearDown() {
  // GoogleTest calls TearDown even when SetUp stopped early; without an output device there is
  // nothing here to undo.
  if (output_ == nullptr) return;
  StopCapture();
  if (CaptureDevice != nullptr) alcCaptureCloseDevice(CaptureDevice);
  CaptureDevice = nullptr;
  StopAllVoices();
  // layer_ dies with the fixture, so the program must not keep pointing at it.
  SetVoiceSoundLayer(previous_);
  for (ALuint s : Sources) alSourceStop(s);
  alDeleteSources(kSourceCount, Sources);
  alDeleteSources(4, voices_);
  // OpenAL needs the context released before it is destroyed, and destroyed before its device can
  // close.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(output_);
}

}  // namespace testsupport
