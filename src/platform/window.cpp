/*
 * Turns window-library and X callbacks into a flag and two function pointers. Closing the window
 * only sets the flag, which ProgramWindowExists reads; a lost display or a refused request goes
 * straight to the registered function. Each Watch function stores its pointer before installing
 * the handler that calls it.
 */
#include "platform/window.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <cstdarg>
#include <cstdio>

namespace {
bool WindowClosed = false;
void OnClose() { WindowClosed = true; }

void (*DisplayLost)(const char*) = nullptr;
int OnDisplayLost(Display* display) {
  // Xlib ends the process if this handler returns, so the callback has to leave for good.
  DisplayLost(DisplayString(display));
  return 0;
}

void (*WindowSystemFailed)(const char*) = nullptr;

void OnWindowLibraryError(const char* format, va_list args) {
  char message[512];
  std::vsnprintf(message, sizeof message, format, args);
  // The library's own messages may start with blanks and a word "ERROR:".
  const char* text = message;
  while (*text == ' ') ++text;
  // Larger than message, so the prefix fits in front of the longest text.
  char what[600];
  std::snprintf(what, sizeof what, "the window library failed: %s", text);
  WindowSystemFailed(what);
}

int OnRefusedRequest(Display* display, XErrorEvent* error) {
  char reason[256] = "";
  XGetErrorText(display, error->error_code, reason, sizeof reason);
  char what[512];
  std::snprintf(what, sizeof what, "the display %s refused a request: %s (request %d.%d, resource 0x%lx)",
                DisplayString(display), reason, error->request_code, error->minor_code, error->resourceid);
  WindowSystemFailed(what);
  return 0;
}
}  // namespace

void WatchWindowClose() {
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutCloseFunc(OnClose);
}

// After a close the flag alone decides, and the library is not asked.
bool ProgramWindowExists() { return !WindowClosed && glutGetWindow() != 0; }

void WatchDisplayConnection(void (*lost)(const char* display)) {
  DisplayLost = lost;
  XSetIOErrorHandler(OnDisplayLost);
}

void WatchWindowSystemErrors(void (*failed)(const char* what)) {
  WindowSystemFailed = failed;
  glutInitErrorFunc(OnWindowLibraryError);
  XSetErrorHandler(OnRefusedRequest);
}
