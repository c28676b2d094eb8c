// Looking at and closing the program's window from outside, as a user would.
#pragma once
#include <string>

namespace testsupport {

struct WindowInfo {
  unsigned long id = 0;
  int width = 0;
  int height = 0;
};

// Waits up to timeoutMs for a top-level window with this title.
WindowInfo WaitForWindow(const std::string& title, int timeoutMs);
// Asks the window to close the way a window manager's close button does.
bool RequestWindowClose(unsigned long window);

}  // namespace testsupport
