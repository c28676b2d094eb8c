#include "platform/window.h"

#include <GL/freeglut.h>

namespace {
bool WindowClosed = false;
void OnClose() { WindowClosed = true; }
}  // namespace

void WatchWindowClose() {
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutCloseFunc(OnClose);
}

bool ProgramWindowExists() { return !WindowClosed && glutGetWindow() != 0; }
