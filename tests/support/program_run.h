// One run of the real program on a display, driven from outside through its
// own window: the set-up the end-to-end tests share (a copy of the built
// data folder, a display of the test's own) and the run's waiting rules,
// written once.
//
// Runs of the program that follow each other on one display meet a hazard:
// a program that has ended keeps its window on the display until the server
// has seen it go, which on a loaded machine can be after the next program
// has started. A run therefore starts the program only once no window of
// the program's title is left on the display, so that the window it finds
// is the new program's: a leftover window is never the one clicked, read or
// asked to close. (The program's window does not name its process: freeglut
// sets no _NET_WM_PID.)
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"

namespace testsupport {

// The title of the program's window.
inline constexpr const char* kProgramWindowTitle = "sonoptra";

// What a test's steps work with during a run: the program, its display and
// its own window, and what went wrong ("" while all goes well). A test's
// own session record derives from it to keep what its steps gather.
struct ProgramRun {
  int pid = 0;
  std::string display;
  WindowInfo window;
  std::string failure;

  // The trace's length now, to wait for lines written after a step.
  std::size_t TraceMark() const;
  // A trace line at or after mark; gives up as WaitForTrace does.
  bool TraceSince(const std::string& line, std::size_t mark = 0, int timeoutMs = kProgramStepMs) const;
  // The trace's length just past that line, once it is there (npos when it
  // does not come): a step that looks for what follows the line looks from
  // there, since the program may have written it before the test looks.
  std::size_t TraceAfter(const std::string& line, std::size_t mark = 0, int timeoutMs = kProgramStepMs) const;
  // Looks until seen() holds; gives up as WaitUntil does.
  bool WaitFor(const std::function<bool()>& seen, int timeoutMs = kProgramStepMs) const;
  // A click at window pixels (x, y), y upwards.
  bool Click(int x, int yUp) const;
  // Asks the program's window to close, as a window manager's close button does.
  bool Close() const;
  // Saves the window's picture as a PNG file (for review of the run).
  bool SavePicture(const std::string& path) const;
};

// Runs the program once with the application-data folder appData, its trace
// on, on run.display: waits (up to windowMs) until no earlier run's window is
// left on the display (else fails without starting the program), starts the
// program, waits (up to windowMs) for its window and calls steps(), which
// drive the program through run and set run.failure when a step does not go
// through. A run without its window fails with "no window of the program".
// The program is ended at once when run.failure is set, and run.failure then
// also says what the program said about stopping. extraEnv and runner are as
// for RunProgramSession.
ProcessResult RunProgramWindow(ProgramRun& run, const std::string& appData, int timeoutMs,
                               const std::function<void()>& steps,
                               const std::map<std::string, std::string>& extraEnv = {},
                               const std::vector<std::string>& runner = {}, int windowMs = kProgramStepMs);

// A copy of the built data folder and a display of the test's own; the
// program's data folder cell (DataFolder) names the copy, so that a test
// writes its learners and courses there before the run. A set-up that
// cannot be made is a failure.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The copied data folder ("…/Quarvelt/Sonoptra/").
  std::string Data() const { return dir_ / "Quarvelt/Sonoptra/"; }
  // RunProgramWindow on the test's display and data folder.
  ProcessResult Run(ProgramRun& run, int timeoutMs, const std::function<void()>& steps,
                    const std::map<std::string, std::string>& extraEnv = {},
                    const std::vector<std::string>& runner = {}, int windowMs = kProgramStepMs);

  TempDir dir_;
  PrivateDisplay display_;
};

}  // namespace testsupport
