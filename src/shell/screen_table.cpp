// Which routines serve which screen state. Every screen unit adds its line
// here when it exists; states without a line draw nothing and ignore input.
#include "shell/screens.h"

#include "course/lesson_loader.h"
#include "media/terminate_screen.h"

void RegisterAllScreens() {
  ClearScreenTables();
  RegisterScreen(ScreenTerminate, {TerminateScreenDisplay, TerminateScreenKeyboard, TerminateScreenSpecialKey,
                                   TerminateScreenMouse, TerminateScreenMotion, TerminateScreenPassiveMotion});
  RegisterScreen(ScreenLessonLoader, {LessonLoaderDisplay});
}

void CreateStartupScreenButtons() {
  CreateTerminateScreenButtons();
}

void CreateLoadedScreenButtons() {
}
