#include "lesson_fixture.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstdlib>
#include <filesystem>

#include "course/abc_reader.h"
#include "course/exercise_reader.h"
#include "course/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "singing/take_cells.h"
#include "media/sample_bank.h"
#include "lessons/ear/name_interval_lesson.h"
#include "music/chord_player.h"
#include "music/voices.h"
#include "shell/learner.h"
#include "shell/screens.h"
#include "shell/startup.h"
#include "shell/timer.h"
#include "shell/util.h"
#include "users/users_file.h"

namespace lessontest {

void StartNullOpenAl() {
  static bool started = false;
  if (started) return;
  setenv("ALSOFT_DRIVERS", "null", 1);
  ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
  alGenSources(kSourceCount, Sources);
  ASSERT_EQ(alGetError(), AL_NO_ERROR);
  started = true;
}

std::string BuiltClip() {
  const std::string clip = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/PurrloDingDong.ogg";
  return std::filesystem::exists(clip) ? clip : std::string();
}

void EarLessonTest::SetUp() {
  if (!testsupport::HaveDisplay()) GTEST_SKIP() << "needs the test display (scripts/test.sh starts it)";
  const std::string clip = BuiltClip();
  if (clip.empty()) GTEST_SKIP() << "needs the built data folder's ding-dong clip (scripts/test.sh builds it)";
  testsupport::EnsureTestWindow();
  StartNullOpenAl();
  static ALuint voiceSources[4] = {0, 0, 0, 0};
  if (voiceSources[0] == 0) alGenSources(4, voiceSources);
  for (int32_t v = 1; v <= 4; ++v) layer_.sources[v] = voiceSources[v - 1];
  previousLayer_ = SetVoiceSoundLayer(&layer_);
  FreshRun();
}

void EarLessonTest::FreshRun() {
  const std::string clip = BuiltClip();
  data_ = dir_.path() + "/";
  std::filesystem::create_directories(data_ + "Sounds");
  std::filesystem::create_directories(data_ + "ResourceFiles");
  std::filesystem::copy_file(clip, data_ + "Sounds/PurrloDingDong.ogg",
                             std::filesystem::copy_options::overwrite_existing);
  testsupport::WriteFile(data_ + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
  DataFolder = data_;
  CreateUsersFile("Admin", "HushCode42");
  ReadUsersFile();
  userId_ = AddUser("Lena");
  ASSERT_GT(userId_, 0);
  CurrentUserId = userId_;
  CurrentUserIndex = FindUserIndex(userId_);
  CurrentTessitura = 2;
  CurrentLesson = 4;
  CurrentKey = 0;
  NextTickDelay = 30;

  SetParts({{0, 1, 0, 27, 31, 27}, {2, 3, 2, 27, 39, 27}});
  CreateNameIntervalLessonButtons();
  NameInterval.Frame.Actions = ScreenCells{};
  NameInterval.Frame.Frame = LessonFrameCounter{};
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
  ListOpen = 0;
  OpenListId = 0;
  EditFieldCode = 0;
  ClearAlertLines();
  ScreenState = ScreenNameIntervalLesson;
  NameIntervalPoints = 0;
  layer_.starts.clear();
  SeedRandom(1234);
}

void EarLessonTest::TearDown() {
  if (CurrentVoiceSoundLayer() == &layer_) {
    StopAllVoices();
    SetVoiceSoundLayer(previousLayer_);
  }
}

void EarLessonTest::SetParts(const std::vector<PartLine>& parts) {
  for (size_t i = 0; i < parts.size(); ++i) {
    ExercisePart p;
    p.FirstNote = parts[i].first;
    p.LastNote = parts[i].last;
    p.Mode = parts[i].mode;
    p.LowNote = parts[i].low;
    p.HighNote = parts[i].high;
    p.BaseNote = parts[i].base;
    p.RandomNote = parts[i].low;
    p.Kind = i + 1 == parts.size() ? 9 : 5;
    ExerciseParts[i] = p;
  }
  ExercisePart end;
  end.FirstNote = end.LastNote = parts.back().last + 1;
  ExerciseParts[parts.size()] = end;
}

void EarLessonTest::Frame() {
  layer_.frame = NameInterval.Frame.Frame.value;
  NameIntervalLessonDisplay();
}

void EarLessonTest::Frames(int32_t n) {
  for (int32_t i = 0; i < n; ++i) Frame();
}

bool EarLessonTest::RunUntilStep(LessonStep step, int32_t max) {
  for (int32_t i = 0; i < max; ++i) {
    if (ScreenState != ScreenNameIntervalLesson) return false;
    if (EarProgressStep(ProgressList::P1, NameInterval.Frame.Progress) == step) return true;
    Frame();
  }
  return false;
}

void EarLessonTest::EnterAndReachQuestion() {
  ASSERT_TRUE(RunUntilStep(LessonStep::GetExerciseAnswer));
  Frame();  // builds the question and draws it
  ASSERT_EQ(NameInterval.Frame.QuestionReady, 1);
}

void EarLessonTest::Act(int32_t code) {
  NameInterval.Frame.Actions.PendingAction = code;
  NameInterval.Frame.Actions.QueuedAction = code;
  Frame();
  ASSERT_EQ(NameInterval.Frame.Actions.PendingAction, 0) << "code " << code << " was not performed";
}

}  // namespace lessontest
