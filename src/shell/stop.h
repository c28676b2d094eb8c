// The fatal stop and the log file.
//
// Nothing in the program throws: every failed file or sound operation and
// every impossible value calls StopProgram with a stop number of its own, so
// the one log line and the exit code tell which check failed.
#pragma once
#include <cstdint>
#include <string>

extern std::string LogFileName;

// Creates the log file anew and keeps it open for the whole run.
// Returns false when it cannot be created.
bool CreateLogFile(const std::string& name);

// Closes the log file (the quit state and the window check do this before
// ending with stop number 0).
void CloseLogFile();

// A line of its own in the log for a fault the program survives (a
// microphone that stopped delivering); the log stays open.
void WriteLogNote(const std::string& line);

// Writes the log line (unless stopNumber is 0) to the log and to standard
// error, closes the log and ends the program with stopNumber mod 250 (1 when
// that is 0; 0 for stop number 0), even when the log cannot take the line.
[[noreturn]] void StopProgram(int32_t errorHint, int32_t stopNumber);

// The exit code StopProgram uses for a stop number.
int StopExitCode(int32_t stopNumber);

// The exact log line (without the line end) for a stop.
std::string StopLogLine(int32_t errorHint, int32_t stopNumber);

// Ends the program after its window has been closed: the log is closed and
// the process ends with exit code 0 at once, without the library clean-up
// that would talk to a window system whose window is gone.
[[noreturn]] void EndAfterWindowClosed();

// An error that no check catches: the message on standard error, exit code 217.
[[noreturn]] void UnhandledError(const char* where);
