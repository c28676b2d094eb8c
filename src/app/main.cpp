#include <X11/Xlib.h>

#include "app/startup.h"
#include "core/heap_policy.h"
#include "core/stop.h"

int main(int argc, char** argv) {
  ReportCrashes();
  // Only the window's thread draws, but libraries start threads of their own:
  // Xlib is made thread-safe before anything opens the display.
  XInitThreads();
  SetHeapPolicy();
  ProgramMain(argc, argv);
}
