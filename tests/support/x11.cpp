/*
 * Runs a display server for a test, finds windows by title, closes them, and reads their pixels
 * back. Each window call opens a connection of its own and closes it before returning; what passes
 * between calls is the window's id, which holds for the whole server and not just for one
 * connection. The waiting calls look again every 20 ms until a deadline. The calls that destroy a
 * window or read pixels also set Xlib's error handler, which belongs to the whole process and
 * stays set afterwards.
 */
#include "support/x11.h"

#include "support/helpers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// Gives 0 when the window carries no such property. Xlib hands 32-bit properties over as an array
// of long, whatever the size of long, hence the cast below.
long WindowPid(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// Searches depth first from w itself and returns the first window with exactly this title, or 0. A
// pid of 0 accepts a window of any process.
Window FindByName(Display* d, Window w, const std::string& title, int pid) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name && (pid == 0 || WindowPid(d, w) == pid);
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = FindByName(d, children[i], title, pid);
    if (children) XFree(children);
  }
  return found;
}

// With a null name Xlib takes the display from the DISPLAY variable.
Display* Open(const std::string& display) { return XOpenDisplay(display.empty() ? nullptr : display.c_str()); }
}  // namespace

PrivateDisplay::PrivateDisplay() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  // No reset when the last client leaves: a client connecting during a
  // reset is turned away, which would fail a test for no fault of its own.
  const char* argv[] = {"Xvfb",     "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp",        "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child needs only the write end, which it inherits under the same number that -displayfd
  // names.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return;
  }
  pid_ = pid;
  // Xvfb writes its display number once it accepts clients, which on a
  // loaded machine may take well over ten seconds; the pipe ends without a
  // number when it fails to start.
  std::string number;
  // The loop ends at the newline or at the end of the pipe. That end can come only because this
  // process has closed its own write end; otherwise a server that failed to start would leave the
  // read waiting forever.
  for (char c; ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
  // Signalling pid 0 would reach the test's whole process group, so only a started server is
  // signalled. The wait then reaps it, leaving no zombie behind.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

namespace {
// A loaded display server refuses a connection now and then: it is asked
// again until the deadline.
Display* OpenBy(const std::string& display, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (Display* d = Open(display)) return d;
    // Checked after the attempt, so a deadline already past still allows one try.
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
}  // namespace

// The one timeout covers both connecting and searching. When it runs out, the info comes back as
// it was default-made.
WindowInfo WaitForWindow(const std::string& title, int timeoutMs, int pid, const std::string& display) {
  WindowInfo info;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Display* d = OpenBy(display, deadline);
  if (!d) return info;
  while (std::chrono::steady_clock::now() < deadline) {
    Window w = FindByName(d, DefaultRootWindow(d), title, pid);
    if (w) {
      XWindowAttributes a;
      // A window can have its title before it is shown; viewable means that it and all its
      // ancestors are mapped, so its size is taken only then.
      if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
        info.id = w;
        info.width = a.width;
        info.height = a.height;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(d);
  return info;
}

// A refused connection says nothing about the window, so it counts as neither gone nor present and
// is tried again. A window that is merely hidden still counts as present, because the search goes
// by title alone.
bool WaitForNoWindow(const std::string& title, int timeoutMs, const std::string& display) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Display* d = Open(display);
    if (d != nullptr) {
      const Window w = FindByName(d, DefaultRootWindow(d), title, 0);
      XCloseDisplay(d);
      if (w == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool RequestWindowClose(unsigned long window, const std::string& display) {
  Display* d = OpenBy(display, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  if (!d) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the message to the client that created the window.
  // True means the request was sent, not that the program has closed the window.
  const bool ok = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return ok;
}

namespace {
// A window that is gone between two looks is not an error of the test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool DestroyWindowFromOutside(unsigned long window, const std::string& display) {
  Display* d = Open(display);
  if (!d) return false;
  // Xlib's default handler would end the test process if the window were already gone.
  XSetErrorHandler(IgnoreXError);
  XDestroyWindow(d, window);
  // Waits until the server has carried out the request, so the window is gone when this returns.
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

// Returns the colour as 0xRRGGBB; 0 stands for black as well as for a pixel that could not be
// read.
unsigned long WindowPixel(const std::string& display, unsigned long window, int x, int y) {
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

// Both ends count, from the top down: yTop 10 and yBottom 12 give three colours. The column comes
// in one request, so its pixels belong to the same moment. It is empty when the image cannot be
// had.
std::vector<unsigned long> WindowColumn(const std::string& display, unsigned long window, int x, int yTop, int yBottom) {
  std::vector<unsigned long> column;
  if (yBottom < yTop) return column;
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return column;
  XSetErrorHandler(IgnoreXError);
  XImage* image = XGetImage(d, window, x, yTop, 1, static_cast<unsigned>(yBottom - yTop + 1), AllPlanes, ZPixmap);
  if (image != nullptr) {
    for (int y = 0; y <= yBottom - yTop; ++y) column.push_back(XGetPixel(image, 0, y) & 0xffffff);
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return column;
}

int CountWindowPixels(const std::string& display, unsigned long window, int x1, int x2, int y1Up, int y2Up, int step,
                      const std::function<bool(int, int, int)>& test) {
  // A step below 1 would keep the loops below from ever ending.
  if (x2 < x1 || y2Up < y1Up || step < 1) return 0;
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return 0;
  XSetErrorHandler(IgnoreXError);
  int n = 0;
  // With y1Up 600 and y2Up 700 the image starts at X row 75 and is 101 rows high; y 700 is then
  // its row 0 and y 600 its row 100.
  const int top = 775 - y2Up;  // X counts y downwards
  XImage* image = XGetImage(d, window, x1, top, x2 - x1 + 1, y2Up - y1Up + 1, AllPlanes, ZPixmap);
  if (image != nullptr) {
    for (int y = y1Up; y <= y2Up; y += step)
      for (int x = x1; x <= x2; x += step) {
        const unsigned long p = XGetPixel(image, x - x1, 775 - y - top);
        if (test(static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff))) ++n;
      }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return n;
}

// True only when the window was found, its image fetched and the file written.
bool SaveXWindowPng(const std::string& display, unsigned long window, const std::string& path) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes;
  bool saved = false;
  if (XGetWindowAttributes(d, window, &attributes) != 0) {
    XImage* image = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image != nullptr) {
      std::string rows;
      // Widened before multiplying, so the product is not computed in int. Each pixel takes three
      // bytes, red first, with no padding between rows.
      rows.reserve(static_cast<std::size_t>(attributes.width) * attributes.height * 3);
      for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
          const unsigned long p = XGetPixel(image, x, y);
          rows.push_back(static_cast<char>((p >> 16) & 0xff));
          rows.push_back(static_cast<char>((p >> 8) & 0xff));
          rows.push_back(static_cast<char>(p & 0xff));
        }
      XDestroyImage(image);
      saved = WriteRgbPng(path, attributes.width, attributes.height, rows);
    }
  }
  XCloseDisplay(d);
  return saved;
}

}  // namespace testsupport
