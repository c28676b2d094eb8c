// Which routines serve which screen state. Every screen unit adds its line
// here when it exists; states without a line draw nothing and ignore input.
#include "shell/screens.h"

void RegisterAllScreens() {
  ClearScreenTables();
}

void CreateStartupScreenButtons() {
}

void CreateLoadedScreenButtons() {
}
