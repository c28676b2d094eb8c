// The tests' X displays: a display whose last client has left takes the next
// one in as it was. An Xvfb left to reset itself at that moment turns away a
// client that connects during the reset ("failed to open display"), which
// fails whichever test, or program under test, connects then.
#include <gtest/gtest.h>
// After gtest: Xlib's macros would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_environment.h"
#include "support/x11.h"

extern char** environ;

namespace {

int OpenFiles(int pid) {
  std::error_code ec;
  int n = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++n;
  return ec ? -1 : n;
}

// Leaves a mark on the root window as the display's only client, leaves,
// waits until the server has closed its end of that connection, and comes
// back: "" when the display took the client in again and still holds the
// mark, else what went wrong.
std::string MarkOutlivesTheLastClient(const std::string& name, int xvfbPid) {
  const int idle = OpenFiles(xvfbPid);
  if (idle < 0) return "cannot see the display server's open files";
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return "the display turned away its first client";
  const Atom mark = XInternAtom(d, "SONOPTRA_TEST_MARK", False);
  const unsigned char value[] = "kept";
  XChangeProperty(d, DefaultRootWindow(d), mark, XA_STRING, 8, PropModeReplace, value, 4);
  XSync(d, False);
  XCloseDisplay(d);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (OpenFiles(xvfbPid) > idle) {
    if (std::chrono::steady_clock::now() > deadline) return "the display server never closed the connection";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  d = XOpenDisplay(name.c_str());
  if (!d) return "the display turned away a client that came after its last one had left";
  std::string failure = "the mark left by the last client is gone";
  const Atom found = XInternAtom(d, "SONOPTRA_TEST_MARK", True);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (found != None &&
      XGetWindowProperty(d, DefaultRootWindow(d), found, 0, 16, False, XA_STRING, &type, &format, &items, &after,
                         &data) == Success &&
      data && items == 4 && std::string(reinterpret_cast<char*>(data), 4) == "kept")
    failure.clear();
  if (data) XFree(data);
  XCloseDisplay(d);
  return failure;
}

TEST(TestDisplay, APrivateDisplayTakesAClientInAsItWasAfterItsLastClientLeft) {
  testsupport::PrivateDisplay display;
  if (display.Name().empty()) SONOPTRA_MISSING() << "needs Xvfb";
  EXPECT_EQ(MarkOutlivesTheLastClient(display.Name(), display.Pid()), "");
}

// The display scripts/test.sh gives the whole suite, started as the script
// starts it; the shell stops it again when the test closes its input.
TEST(TestDisplay, TheScriptsDisplayTakesAClientInAsItWasAfterItsLastClientLeft) {
  const std::string script = std::string(SONOPTRA_SOURCE_DIR) + "/scripts/test-env.sh";
  const char* body =
      "source \"$1\" || exit 3\n"
      "trap sonoptra_env_stop EXIT\n"
      "sonoptra_env_start >&2 || exit 4\n"
      "echo \"$DISPLAY ${_sonoptra_pids[0]}\"\n"
      "read -r _ || true\n";
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {"bash", "-c", body, "test-env", script.c_str(), nullptr};
  pid_t shell = 0;
  const int rc = posix_spawnp(&shell, "bash", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_EQ(rc, 0);

  std::string line;
  for (char c; ::read(out[0], &c, 1) == 1 && c != '\n';) line += c;
  ::close(out[0]);
  const size_t space = line.find(' ');
  std::string failure = "the script did not start its display";
  if (space != std::string::npos && line[0] == ':')
    failure = MarkOutlivesTheLastClient(line.substr(0, space), std::stoi(line.substr(space + 1)));
  ::close(in[1]);  // the shell reads the end of its input and stops the display
  int status = 0;
  ::waitpid(shell, &status, 0);
  if (line.empty() && WIFEXITED(status) && !testsupport::TestEnvironmentPromised())
    SONOPTRA_MISSING() << "the script could not start its display and sound server here";
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the script ended with status " << status;
}

}  // namespace
