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

// The stops a person can act on say first, on standard error and in plain
// words, what happened, to which file, and what to do; the log line and the
// exit code stay those of StopProgram. The account goes out before the log
// is touched, so a full disk cannot swallow it.
[[noreturn]] void StopWithAccount(int32_t errorHint, int32_t stopNumber, const std::string& account);
// A file the program needs could not be opened or read whole: the account
// says whether it is missing, may not be read or is damaged.
[[noreturn]] void StopOnUnreadableFile(int32_t errorHint, int32_t stopNumber, const std::string& path);
// A file was read but what it holds cannot be used; what, when given, says
// what is wrong with it.
[[noreturn]] void StopOnDamagedFile(int32_t errorHint, int32_t stopNumber, const std::string& path,
                                    const std::string& what = "");
// A file could not be written; error is the errno of the call that failed
// (a full disk, no right to write, a missing folder ...).
[[noreturn]] void StopOnUnwritableFile(int32_t errorHint, int32_t stopNumber, const std::string& path, int error);
// A file saved on the saving thread (platform/file_saves.h) could not be
// written: the program stops as StopOnUnwritableFile, with the stop number
// its saver gave. Nothing while no save has failed; each frame asks.
void StopOnFailedFileSave();

// The accounts themselves: a line saying what happened and a line saying
// what to do, each ending with a line feed.
std::string UnreadableFileAccount(const std::string& path);
std::string DamagedFileAccount(const std::string& path, const std::string& what = "");
std::string UnwritableFileAccount(const std::string& path, int error);
std::string NoSoundOutputAccount();
std::string NoDataFolderAccount();

// Ends the program before its log exists (no application-data folder, 7;
// the log cannot be created, 8), with the account on standard error.
[[noreturn]] void EndBeforeLog(int exitCode, const std::string& account);

// From here on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, ...) first
// writes "Vocoptra: crashed with signal SIGSEGV (11)" (its own signal's
// name and number) to the log, when it is open, and to standard error, then
// ends the program as the signal would have. A signal sent from outside
// that ends the program (SIGTERM, SIGHUP, SIGINT, SIGPIPE, ...) writes
// "Vocoptra: ended by signal SIGTERM (15)" the same way (a real-time
// signal is named from SIGRTMIN: "SIGRTMIN+2 (36)"); only SIGKILL ends it
// unsaid. SIGIO, SIGPROF, SIGVTALRM and the real-time signals are taken only
// where they are still at their default: a handler a library set for them
// earlier (or their being ignored) stays as it was.
void ReportCrashes();

// The exit code StopProgram uses for a stop number.
int StopExitCode(int32_t stopNumber);

// The exact log line (without the line end) for a stop.
std::string StopLogLine(int32_t errorHint, int32_t stopNumber);

// Ends the program after its window has been closed: standard error says
// so, the log is closed (without a line) and the process ends with exit
// code 0 at once, without the library clean-up that would talk to a window
// system whose window is gone.
[[noreturn]] void EndAfterWindowClosed();
// The routine that closes the sound devices on that way out, registered at
// start-up by the floor that opens them (RegisterFloorRoutines); without
// one there is nothing to close.
void RegisterSoundDeviceClosing(void (*close)());

// Ends the program when its display has gone: the account on standard
// error, a line saying so in the log, the log closed, exit code 1 as the
// window system's own ending gives, and the sound devices left to the
// system, since a sound server that went with the display may never answer
// their closing.
[[noreturn]] void EndAfterDisplayLost(const char* display);

// Ends the program when the window library or the display fails it (a
// request the display refuses, a window the library cannot make): what
// happened on standard error and in the log, the log closed, the sound
// devices closed and exit code 1, as the window system's own ending gives.
[[noreturn]] void EndAfterWindowSystemError(const std::string& what);

// An error that no check catches: the message on standard error, a line
// naming where in the log when it is open, exit code 217.
[[noreturn]] void UnhandledError(const char* where);
