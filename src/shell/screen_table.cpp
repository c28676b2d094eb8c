// Which routines serve which screen state. Every screen unit adds its line
// here when it exists; states without a line draw nothing and ignore input.
#include "shell/screens.h"

#include "course/exercise_info.h"
#include "course/exercise_options.h"
#include "course/exercise_sample.h"
#include "course/lesson_loader.h"
#include "course/lesson_overview.h"
#include "media/start_screen.h"
#include "media/terminate_screen.h"

void RegisterAllScreens() {
  ClearScreenTables();
  RegisterScreen(ScreenStart, {StartScreenDisplay, StartScreenKeyboard, StartScreenSpecialKey, StartScreenMouse,
                               StartScreenMotion, StartScreenPassiveMotion});
  RegisterScreen(ScreenTerminate, {TerminateScreenDisplay, TerminateScreenKeyboard, TerminateScreenSpecialKey,
                                   TerminateScreenMouse, TerminateScreenMotion, TerminateScreenPassiveMotion});
  RegisterScreen(ScreenLessonLoader, {LessonLoaderDisplay});
  RegisterScreen(ScreenExerciseOptions, {ExerciseOptionsDisplay, ExerciseOptionsKeyboard, ExerciseOptionsSpecialKey,
                                         ExerciseOptionsMouse, ExerciseOptionsMotion, ExerciseOptionsPassiveMotion});
  RegisterScreen(ScreenLessonOverview, {LessonOverviewDisplay, LessonOverviewKeyboard, LessonOverviewSpecialKey,
                                        LessonOverviewMouse, LessonOverviewMotion, LessonOverviewPassiveMotion});
  RegisterScreen(ScreenExerciseInfo, {ExerciseInfoDisplay, ExerciseInfoKeyboard, ExerciseInfoSpecialKey,
                                      ExerciseInfoMouse, ExerciseInfoMotion, ExerciseInfoPassiveMotion});
  RegisterScreen(ScreenExerciseSample, {ExerciseSampleDisplay, ExerciseSampleKeyboard, ExerciseSampleSpecialKey,
                                        ExerciseSampleMouse, ExerciseSampleMotion, ExerciseSamplePassiveMotion});
}

void CreateStartupScreenButtons() {
  CreateTerminateScreenButtons();
  CreateStartScreenButtons();
}

// Loading step 2: the installation screen's buttons, once that screen exists.
void CreateFirstRunScreenButtons() {
}

void CreateLoadedScreenButtons() {
  // In the loading sequence's order. The exercise options screen has none
  // here: preparing a lesson builds its controls.
  CreateLessonOverviewButtons();
  CreateExerciseInfoButtons();
  CreateExerciseSampleButtons();
}
