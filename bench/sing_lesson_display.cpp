// Time of the sing-a-chord-note screen's display routine per call during a
// take (the block's capture, analysis, judging, count curve and the take
// frame), with a microphone that sings the asked note, in a real window,
// with the pictures the program draws there (the mascot and its portraits
// the start screen loads, the notation the screen loads) from the built data
// folder. Prints the median and the 99th percentile; the goal is under 5 ms.
//
// Usage: bench_sing_lesson_display [data folder]   (needs $DISPLAY; the data
// folder defaults to build/data/Quarvelt/Sonoptra/ and must hold the
// texture packs)
#include <AL/al.h>
#include <AL/alut.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "app/screen_table.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "lessons/singing/sing_lessons.h"
#include "media/sample_bank.h"
#include "music/playback.h"
#include "core/learner.h"
#include "media/screen_pictures.h"
#include "core/screens.h"
#include "app/start_screen.h"
#include "app/startup.h"
#include "media/image_sets.h"
#include "gui/hint_bar.h"
#include "gui/mascot.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/capture.h"
#include "singing/song_player.h"
#include "singing/take_cells.h"

namespace {


// The voices' sources are not needed for timing the screen.
class SilentLayer : public VoiceSoundLayer {
 public:
  uint32_t VoiceSource(int32_t voice) override { return sources[voice]; }
  uint32_t SampleBuffer(int32_t) override { return 0; }
  uint32_t ToneBuffer(int32_t) override { return 0; }
  void StopSource(uint32_t) override {}
  void PlaySource(uint32_t) override {}
  void SetVoiceSource(uint32_t, uint32_t, int32_t, int32_t, int32_t, float*) override {}
  void SynthesizeTone(uint32_t, int32_t, uint32_t, double) override {}
  void SynthesizeTwoTones(uint32_t, int32_t, int32_t, double, double, int32_t, uint32_t) override {}
  ALuint sources[5] = {0, 0, 0, 0, 0};
};

// A microphone that sings the take's note, one block arriving per display
// call (and while the screen waits for one).
class SingingMicrophone : public CaptureDeviceIo {
 public:
  void Start() override {}
  void Stop() override {}
  void Arrive() { waiting_ = std::max(waiting_, kCaptureBlockSamples); }
  int32_t Waiting() override { return waiting_; }
  void Read(int16_t* destination, int32_t count) override {
    const double f = 55.0 * std::pow(2.0, SongNotes[0].Pitch / 12.0);
    for (int32_t i = 0; i < count; ++i) {
      destination[i] = static_cast<int16_t>(9000 * std::sin(phase_));
      phase_ += 2 * std::numbers::pi * f / 44100.0;
    }
    waiting_ = std::max(0, waiting_ - count);
  }
  void Sleep1Ms() override { Arrive(); }
  int32_t NowMs() override { return 0; }

 private:
  double phase_ = 0;
  int32_t waiting_ = kCaptureBlockSamples;
};

class SilentSong : public SongSoundIo {
 public:
  void Start(int32_t, int32_t, StartGain) override {}
  void Stop(int32_t) override {}
  void Pause(int32_t) override {}
  void PlayFrom(int32_t, int32_t) override {}
  void PlaySamples(int32_t, const std::vector<int16_t>&) override {}
};

double TimedCall() {
  const auto start = std::chrono::steady_clock::now();
  TickTime = glutGet(GLUT_ELAPSED_TIME);
  SetScreenDrawingState();
  SingTriadNoteLessonDisplay();
  glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  std::printf("%-10s frames %5zu  median %.3f ms  p99 %.3f ms  max %.3f ms  %s\n", what, ms.size(), median, p99,
              ms.back(), p99 < 5.0 ? "(goal met)" : "(above the 5 ms goal)");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string built = argc > 1 ? argv[1] : "build/data/Quarvelt/Sonoptra/";
  const std::string pictures = std::filesystem::absolute(built + "/images.prod");
  if (!std::filesystem::exists(pictures)) {
    std::fprintf(stderr, "no texture packs in %s: build the data folder first\n", built.c_str());
    return 2;
  }
  const std::string folder = std::filesystem::temp_directory_path() / "sonoptra_bench_sing_lesson/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "ResourceFiles");
  std::filesystem::create_directory_symlink(pictures, folder + "images.prod");
  DataFolder = folder;

  int gargc = 1;
  char name[] = "bench";
  char* gargv[] = {name, nullptr};
  glutInit(&gargc, gargv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_ALPHA);
  glutInitWindowSize(1124, 775);
  glutCreateWindow("sonoptra");
  WindowWidth = 1124;
  WindowHeight = 775;
  glViewport(0, 0, 1124, 775);
  InitProjection();
  glClearColor(0.9f, 0.9f, 0.9f, 1.0f);

  setenv("ALSOFT_DRIVERS", "null", 1);
  if (!alutInit(nullptr, nullptr)) return 3;
  alGenSources(kSourceCount, Sources);
  SilentLayer layer;
  alGenSources(4, &layer.sources[1]);
  SetVoiceSoundLayer(&layer);
  SingingMicrophone microphone;
  SetCaptureDeviceIo(&microphone);
  SilentSong song;
  SetSongSoundIo(&song);

  CurrentTessitura = 2;
  CurrentLesson = 8;
  NextTickDelay = 30;
  MsPerBeat = 1050;
  PixelsPerMs = 0.07f;
  SongPitchWindowCents = 50;
  SeedRandom(7);
  for (int32_t i = 0; i < 12; ++i) {
    ExercisePart part;
    part.LowNote = 27;
    part.HighNote = 39;
    part.BaseNote = 27;
    part.Kind = i == 11 ? 9 : 5;
    ExerciseParts[i] = part;
  }
  ExerciseParts[12] = ExercisePart{};
  CreateLoadedScreenButtons();
  ScreenState = ScreenSingLowestNoteLesson;
  LoadMascotPictures();
  LoadScreenPictures(ScreenSingLowestNoteLesson);
  if (MascotFrames[0] == 0 || MascotPortraits[0] == 0 || TrebleClefTexture == 0 || NoteTextures[0] == 0) {
    std::fprintf(stderr, "the pictures did not load from %s\n", pictures.c_str());
    return 4;
  }

  std::vector<double> take;
  for (int i = 0; i < 20000 && ScreenState == ScreenSingLowestNoteLesson; ++i) {
    microphone.Arrive();
    if (SingTriadNoteLesson.Progress == 4 && SingTriadNoteLesson.Actions.PendingAction == 0 &&
        SingTriadNoteLesson.GoPressed == 0)
      SingTriadNoteLesson.Actions.PendingAction = kSingGo;
    if (SingTriadNoteLesson.Progress == 6 && SingTriadNoteLesson.TakeStarted != 0)
      take.push_back(TimedCall());
    else
      SingTriadNoteLessonDisplay();
  }
  Report("take", take);
  std::printf("points %d\n", SingleChordNotePoints);
  std::filesystem::remove_all(folder);
  return 0;
}
