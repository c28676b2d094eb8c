// Looking at and closing the program's window from outside, as a user would.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct WindowInfo {
  unsigned long id = 0;
  int width = 0;
  int height = 0;
};

// An X display of the test's own (Xvfb), so that windows of tests running
// side by side never meet. Name() is "" when Xvfb could not be started.
class PrivateDisplay {
 public:
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  const std::string& Name() const { return name_; }
  int Pid() const { return pid_; }  // the Xvfb process, for a test that takes its display away

 private:
  int pid_ = 0;
  std::string name_;
};

// Waits up to timeoutMs for a window with this title; with a pid, only a
// window of that process counts (tests run side by side on one display).
WindowInfo WaitForWindow(const std::string& title, int timeoutMs, int pid = 0, const std::string& display = "");
// Asks the window to close the way a window manager's close button does.
bool RequestWindowClose(unsigned long window, const std::string& display = "");
// Waits until the display shows no window of that title; false when one is
// still there after timeoutMs. A program that has ended keeps its window on
// the display until the server has seen it go, which on a loaded machine
// can be after the next program was started: a test that runs the program
// again on the same display waits for this first, so that the window it
// finds is the new program's.
bool WaitForNoWindow(const std::string& title, int timeoutMs, const std::string& display);
// Destroys the window from another client, without asking its program (as
// a misbehaving window manager or a tool like xdotool may).
bool DestroyWindowFromOutside(unsigned long window, const std::string& display);
// The colour of the window's pixel at (x, y), y downwards, as 0xRRGGBB; 0
// when the display or the window cannot be read.
unsigned long WindowPixel(const std::string& display, unsigned long window, int x, int y);
// The colours (0xRRGGBB) of the window's column x from row yTop down to
// yBottom (y downwards), read as one picture; empty when it cannot be read.
std::vector<unsigned long> WindowColumn(const std::string& display, unsigned long window, int x, int yTop, int yBottom);
// How many pixels of a box pass a colour test (red, green, blue 0..255),
// every step-th pixel in both directions. The box is in the program's
// window coordinates, y upwards from the bottom of the 775-pixel window;
// one picture of the box is read. 0 when the window cannot be read.
int CountWindowPixels(const std::string& display, unsigned long window, int x1, int x2, int y1Up, int y2Up, int step,
                      const std::function<bool(int, int, int)>& test);
// Saves the window's picture as a PNG file (for review of end-to-end runs).
bool SaveXWindowPng(const std::string& display, unsigned long window, const std::string& path);

}  // namespace testsupport
