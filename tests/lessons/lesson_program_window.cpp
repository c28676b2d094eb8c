// Reading one pixel of the program's window for the end-to-end lesson test,
// apart from the test itself because the X11 headers define names that
// clash with GoogleTest's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace {
// A window that is gone between two looks is not an error of the test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

// The colour of the window's pixel at (x, y), y downwards, as 0xRRGGBB; 0
// when the display or the window cannot be read.
unsigned long LessonWindowPixel(const std::string& display, unsigned long window, int x, int y) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return 0;
  XSetErrorHandler(IgnoreXError);
  unsigned long pixel = 0;
  XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image != nullptr) {
    pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return pixel;
}
