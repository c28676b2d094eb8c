/*
 * Drives one run of the program from outside, through its trace and its window. ProgramTest::SetUp
 * prepares a data folder and a display, and Run hands both to RunProgramWindow, which fills in
 * run.pid and run.window before it calls the test's steps. The ProgramRun methods work on those
 * fields, so they belong inside the steps.
 */
#include "support/program_run.h"

#include "core/program_cells.h"

namespace testsupport {

std::size_t ProgramRun::TraceMark() const { return TraceSoFar(pid).size(); }

bool ProgramRun::TraceSince(const std::string& line, std::size_t mark, int timeoutMs) const {
  return WaitForTrace(pid, line, timeoutMs, mark);
}

std::size_t ProgramRun::TraceAfter(const std::string& line, std::size_t mark, int timeoutMs) const {
  if (!WaitForTrace(pid, line, timeoutMs, mark)) return std::string::npos;
  // The wait only tells that the line came, so the trace is fetched again to find its first place
  // from mark on. A 12-character line found at 140 gives 152, ready to be the next mark.
  const std::size_t at = TraceSoFar(pid).find(line, mark);
  return at == std::string::npos ? std::string::npos : at + line.size();
}

bool ProgramRun::WaitFor(const std::function<bool()>& seen, int timeoutMs) const {
  return WaitUntil(pid, timeoutMs, seen);
}

bool ProgramRun::Click(int x, int yUp) const { return ClickAt(display, window.id, x, yUp); }

bool ProgramRun::Close() const { return RequestWindowClose(window.id, display); }

bool ProgramRun::SavePicture(const std::string& path) const { return SaveXWindowPng(display, window.id, path); }

ProcessResult RunProgramWindow(ProgramRun& run, const std::string& appData, int timeoutMs,
                               const std::function<void()>& steps, const std::map<std::string, std::string>& extraEnv,
                               const std::vector<std::string>& runner, int windowMs) {
  // A record used for an earlier run must not bring its process, window or failure into this one;
  // display is the caller's and stays.
  run.pid = 0;
  run.window = {};
  run.failure.clear();
  if (!WaitForNoWindow(kProgramWindowTitle, windowMs, run.display)) {
    run.failure = "the window of an earlier run stays on the display " + run.display;
    return {};
  }
  return RunProgramSession(
      appData, run.display, timeoutMs,
      [&](int pid) {
        run.pid = pid;
        run.window = WaitForWindow(kProgramWindowTitle, windowMs, 0, run.display);
        if (run.window.id == 0) return std::string("no window of the program");
        steps();
        return run.failure;
      },
      run.failure, extraEnv, runner);
}

void ProgramTest::SetUp() {
  // A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body, so DataFolder
  // changes only when both the copy and the display are there.
  ASSERT_TRUE(CopyBuiltData(dir_.path())) << "the data folder is not built (build/data)";
  ASSERT_FALSE(display_.Name().empty()) << "Xvfb could not be started";
  DataFolder = Data();
}

ProcessResult ProgramTest::Run(ProgramRun& run, int timeoutMs, const std::function<void()>& steps,
                               const std::map<std::string, std::string>& extraEnv,
                               const std::vector<std::string>& runner, int windowMs) {
  run.display = display_.Name();
  return RunProgramWindow(run, dir_.path(), timeoutMs, steps, extraEnv, runner, windowMs);
}

}  // namespace testsupport
