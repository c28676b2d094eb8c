// Which routines serve which screen state. Every screen unit adds its line
// here when it exists; states without a line draw nothing and ignore input.
#include "shell/screens.h"

#include "course/lesson_loader.h"

void RegisterAllScreens() {
  ClearScreenTables();
  RegisterScreen(ScreenLessonLoader, {LessonLoaderDisplay});
}

void CreateStartupScreenButtons() {
}

void CreateLoadedScreenButtons() {
}
