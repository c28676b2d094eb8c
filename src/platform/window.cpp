#include "platform/window.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

namespace {
bool WindowClosed = false;
void OnClose() { WindowClosed = true; }

void (*DisplayLost)(const char*) = nullptr;
int OnDisplayLost(Display* display) {
  DisplayLost(DisplayString(display));
  return 0;
}
}  // namespace

void WatchWindowClose() {
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutCloseFunc(OnClose);
}

bool ProgramWindowExists() { return !WindowClosed && glutGetWindow() != 0; }

void WatchDisplayConnection(void (*lost)(const char* display)) {
  DisplayLost = lost;
  XSetIOErrorHandler(OnDisplayLost);
}
