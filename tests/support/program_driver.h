// Driving the real program from outside in end-to-end tests: running it on
// a display of the test's own, following its trace lines and giving it
// pointer and keyboard input through xdotool.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/helpers.h"

namespace testsupport {

// A step of a real-program run waits this long at most for what it needs: a
// loaded machine can take many seconds for a screen that loads its pictures
// or hashes a password. Steps wait for their trace line or pixel, so a
// quick machine never waits that long.
constexpr int kProgramStepMs = 180000;

// Whether the child pid has ended: reaped, or a zombie not yet reaped. Any
// user can tell (a zombie's descriptors are root's to look at).
bool ProgramEnded(int pid);
// Waits until the program has ended; false when it runs on after timeoutMs.
bool WaitForEnd(int pid, int timeoutMs);

// The process's resident memory (VmRSS) in kB; 0 when it cannot be read.
long ResidentKb(int pid);

// The program's standard error so far (the trace lines), read through the
// child's own descriptor.
std::string TraceSoFar(int pid);

// Why the program can take no further step: "" while it runs on; else that
// it has ended and how (its exit code or the signal that ended it, while it
// is this process's child not yet reaped), or, once it has stopped or shown
// its terminate screen, what it said about it.
std::string ProgramStopped(int pid);

// Waits for a trace line written at or after position from of the trace
// (TraceSoFar(pid).size() taken before the step that should lead to it);
// gives up at once when ProgramStopped says so, unless the line came with
// the stop.
bool WaitForTrace(int pid, const std::string& line, int timeoutMs, std::size_t from = 0);

// Looks every 100 ms until seen() holds; gives up at once when
// ProgramStopped says so, unless seen() holds then.
bool WaitUntil(int pid, int timeoutMs, const std::function<bool()>& seen);

// Waits until one of the window's pixels x .. x + 2 at height yUp (y
// upwards) shows the colour, within 3 per channel; gives up as WaitUntil.
struct Rgb {
  int r, g, b;
};
bool WaitForColour(int pid, const std::string& display, unsigned long window, int x, int yUp, Rgb colour,
                   int timeoutMs = kProgramStepMs);

// xdotool on the display, started with an argument vector.
bool Xdo(const std::string& display, const std::vector<std::string>& args);

// A click at window pixels (x, y) with y upwards, as the screens place records.
bool ClickAt(const std::string& display, unsigned long window, int x, int yUp);

// Typing as a person would (60 ms between keys) and pressing Return.
bool TypeText(const std::string& display, const std::string& text);
bool PressReturn(const std::string& display);

// Runs the program with the application-data folder appData, its trace on,
// on the display, and session(pid) meanwhile. session returns "" or what
// went wrong; when something went wrong, the program is ended so that the
// test reports at once, and failure holds the text, followed by what
// ProgramStopped said when the program had stopped. extraEnv adds settings
// (a fixed SONOPTRA_SEED, for one); runner, when given, is a program that
// starts the program in its own process (OnSmallDisk), with its arguments.
ProcessResult RunProgramSession(const std::string& appData, const std::string& display, int timeoutMs,
                                const std::function<std::string(int pid)>& session, std::string& failure,
                                const std::map<std::string, std::string>& extraEnv = {},
                                const std::vector<std::string>& runner = {});

// What every real-program run ends with: the test's steps all went
// through, the program ended by itself with 0 in time, and its debug log
// (ResourceFiles/debug.txt of the data folder) stayed empty. Each miss is
// reported as a test failure; false when there was any.
bool EndedCleanly(const ProcessResult& r, const std::string& failure, const std::string& dataFolder);

}  // namespace testsupport
