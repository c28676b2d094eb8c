// Time of the name-the-interval screen's display routine per frame, while
// answering (with the notes, the hear buttons and the halved choices shown,
// the fullest answering screen) and through whole feedback timelines, in a
// real window, with the pictures the program draws there (the mascot and
// its portraits the start screen loads, the notation the screen loads) from
// the built data folder. Prints the median and the 99th percentile of each;
// the goal is under 5 ms, a tenth of a tick.
//
// Usage: bench_name_interval_display [data folder]   (needs $DISPLAY; the data
// folder defaults to build/data/Quarvelt/Sonoptra/ and must hold the chime
// and the texture packs)
#include <AL/al.h>
#include <AL/alut.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screen_table.h"
#include "music/exercise_reader.h"
#include "singing/take_cells.h"
#include "media/sample_bank.h"
#include "lessons/ear/name_interval_lesson.h"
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
#include "users/users_file.h"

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

double TimedFrame() {
  const auto start = std::chrono::steady_clock::now();
  SetScreenDrawingState();
  NameIntervalLessonDisplay();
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

LessonStep Step() { return EarProgressStep(ProgressList::P1, NameInterval.Frame.Progress); }

}  // namespace

int main(int argc, char** argv) {
  const std::string built = argc > 1 ? argv[1] : "build/data/Quarvelt/Sonoptra/";
  const std::string clip = built + "/Sounds/PurrloDingDong.ogg";
  const std::string pictures = std::filesystem::absolute(built + "/images.prod");
  if (!std::filesystem::exists(clip) || !std::filesystem::exists(pictures)) {
    std::fprintf(stderr, "no chime or no texture packs in %s: build the data folder first\n", built.c_str());
    return 2;
  }
  const std::string folder = std::filesystem::temp_directory_path() / "sonoptra_bench_name_interval/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "Sounds");
  std::filesystem::create_directories(folder + "ResourceFiles");
  std::filesystem::copy_file(clip, folder + "Sounds/PurrloDingDong.ogg");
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

  CreateUsersFile("Admin", "bench-password");
  CurrentUserId = AddUser("Bench");
  CurrentUserIndex = FindUserIndex(CurrentUserId);
  CurrentTessitura = 2;
  NextTickDelay = 30;
  SeedRandom(7);
  ExercisePart part;
  part.FirstNote = 0;
  part.LastNote = 39;
  part.Mode = 2;
  part.Kind = 9;
  ExerciseParts[0] = part;
  ExerciseParts[1] = ExercisePart{};
  CreateLoadedScreenButtons();
  ScreenState = ScreenNameIntervalLesson;
  LoadMascotPictures();
  LoadScreenPictures(ScreenNameIntervalLesson);
  if (MascotFrames[0] == 0 || MascotPortraits[0] == 0 || TrebleClefTexture == 0 || NoteTextures[0] == 0) {
    std::fprintf(stderr, "the pictures did not load from %s\n", pictures.c_str());
    return 4;
  }

  std::vector<double> answering, feedback;
  for (int question = 0; question < 12; ++question) {
    for (int i = 0; i < 2000 && Step() != LessonStep::GetExerciseAnswer; ++i) NameIntervalLessonDisplay();
    NameIntervalLessonDisplay();  // builds the question
    for (int code : {kNameIntervalNotesOnStaff, kNameIntervalHearButtons, kNameIntervalHalfChoices}) {
      NameInterval.Frame.Actions.PendingAction = code;
      NameIntervalLessonDisplay();
    }
    for (int i = 0; i < 100; ++i) answering.push_back(TimedFrame());
    NameInterval.Frame.Actions.PendingAction = kNameIntervalAnswerBase - (question % 13);
    NameIntervalLessonDisplay();
    NameIntervalLessonDisplay();  // sees the answer
    while (Step() == LessonStep::ExerciseFeedback) feedback.push_back(TimedFrame());
  }
  Report("answering", answering);
  Report("feedback", feedback);
  std::filesystem::remove_all(folder);
  return 0;
}
