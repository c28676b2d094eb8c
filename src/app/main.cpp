#include <X11/Xlib.h>

#include "app/startup.h"
#include "core/heap_policy.h"

int main(int argc, char** argv) {
  // The pictures' worker talks to the display through GLX beside the window's
  // thread: Xlib must be made thread-safe before any other call opens it.
  XInitThreads();
  SetHeapPolicy();
  ProgramMain(argc, argv);
}
