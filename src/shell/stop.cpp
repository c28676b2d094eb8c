#include "shell/stop.h"

#include <cstdio>
#include <cstdlib>

#include "platform/trace.h"

std::string LogFileName;

namespace {
FILE* LogFile = nullptr;
}

bool CreateLogFile(const std::string& name) {
  LogFileName = name;
  LogFile = std::fopen(name.c_str(), "wb");
  return LogFile != nullptr;
}

void CloseLogFile() {
  if (LogFile == nullptr) return;
  if (std::fclose(LogFile) != 0) {
    LogFile = nullptr;
    UnhandledError("CloseLogFile");
  }
  LogFile = nullptr;
}

int StopExitCode(int32_t stopNumber) {
  if (stopNumber == 0) return 0;
  int code = static_cast<int>(static_cast<uint32_t>(stopNumber) % 250u);
  if (stopNumber < 0) code = static_cast<int>(((stopNumber % 250) + 250) % 250);
  return code == 0 ? 1 : code;
}

std::string StopLogLine(int32_t errorHint, int32_t stopNumber) {
  return "Vocoptra: strange situation detected stopNumber=" + std::to_string(stopNumber) +
         " errorHint=" + std::to_string(errorHint);
}

void WriteLogNote(const std::string& line) {
  if (LogFile == nullptr) return;
  // A log that cannot take the note is no reason to end the program.
  const std::string text = "Vocoptra: " + line + "\r\n";
  std::fwrite(text.data(), 1, text.size(), LogFile);
  std::fflush(LogFile);
}

void StopProgram(int32_t errorHint, int32_t stopNumber) {
  if (stopNumber == 0) std::exit(0);
  TraceStop(stopNumber, errorHint);
  const std::string line = StopLogLine(errorHint, stopNumber);
  // The window just vanishes for the learner; a terminal at least says why.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (LogFile != nullptr) {
    // A log that cannot take the line (a full disk) must not hide which stop
    // ended the program: the exit code is the stop's all the same.
    const std::string logged = line + "\r\n";
    std::fwrite(logged.data(), 1, logged.size(), LogFile);
    std::fclose(LogFile);
    LogFile = nullptr;
  }
  std::exit(StopExitCode(stopNumber));
}

void EndAfterWindowClosed() {
  CloseLogFile();
  std::fflush(nullptr);
  std::_Exit(0);
}

void UnhandledError(const char* where) {
  std::fprintf(stderr, "Error: An unhandled exception occurred at $%p (%s)\n",
               static_cast<const void*>(where), where);
  std::fflush(stderr);
  std::_Exit(217);
}
