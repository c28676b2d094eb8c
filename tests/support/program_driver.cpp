#include "support/program_driver.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/x11.h"

namespace testsupport {

bool ProgramEnded(int pid) {
  // A child of this process is asked directly, without reaping it: a file
  // of /proc that cannot be read for a moment must not make a running
  // program look ended (the test would then end it itself).
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid;
  // Another's: the stat file is readable by every user, a zombie's too (its
  // fd folder is not: it turns root's once the process has ended).
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return true;  // reaped
  const char state = stat[paren + 2];
  return state == 'Z' || state == 'X';
}

namespace {
// The file the program's standard error goes to; "" once the program has
// ended (its descriptors are closed even before it is reaped, and reading an
// ended one's fails: ENOENT for root, EACCES for anyone else), or while its
// descriptor cannot be read.
std::string TraceFile(int pid, int* error = nullptr) {
  if (ProgramEnded(pid)) return "";
  char path[4096] = {};
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/2";
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0 && error != nullptr) *error = errno;
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

long ResidentKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

bool WaitForEnd(int pid, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ProgramEnded(pid)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string TraceSoFar(int pid) {
  const std::string file = TraceFile(pid);
  return file.empty() ? "" : ReadFile(file);
}

namespace {
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

bool StepLine(const std::string& line) {
  return line.starts_with("screen ") || line.starts_with("progress ") || line.starts_with("frames ") ||
         line.starts_with("capture started");
}
}  // namespace

namespace {
// How the ended child pid ended, looked at without reaping it (RunProcess
// reaps it): " with exit code N" or " by signal N (name)"; "" when it is
// not this process's child or has been reaped.
std::string HowItEnded(int pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid)
    return "";
  if (info.si_code == CLD_EXITED) return " with exit code " + std::to_string(info.si_status);
  return " by signal " + std::to_string(info.si_status) + " (" + strsignal(info.si_status) + ")";
}
}  // namespace

std::string ProgramStopped(int pid) {
  // A program that ended without a stop line ended by a signal (a crash,
  // or one sent it) or by an exit of its own: the report says which.
  int error = 0;
  if (TraceFile(pid, &error).empty()) {
    // A trace that cannot be read for a moment from a program that runs on
    // is no reason to give up its steps; the test's output says it happened.
    if (!ProgramEnded(pid)) {
      std::fprintf(stderr, "the trace of the running program %d could not be read: %s\n", pid, std::strerror(error));
      return "";
    }
    return "the program has ended" + HowItEnded(pid);
  }
  bool terminate = false, stop = false;
  std::string said;  // what the program wrote besides its steps
  for (const std::string& line : Lines(TraceSoFar(pid))) {
    terminate = terminate || (line.starts_with("screen ") && line.ends_with(" -> 1"));
    stop = stop || line.starts_with("stop ");
    if (!line.empty() && !StepLine(line)) said += "\n" + line;
  }
  if (terminate) return "the program shows its terminate screen:" + said;
  if (stop) return "the program stopped:" + said;
  return "";
}

bool WaitForTrace(int pid, const std::string& line, int timeoutMs, std::size_t from) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    const std::string trace = TraceSoFar(pid);
    if (trace.size() > from && trace.find(line, from) != std::string::npos) return true;
    if (!ProgramStopped(pid).empty()) {
      // The line awaited may be the stop itself (the terminate screen),
      // written after the trace above was read.
      const std::string last = TraceSoFar(pid);
      return last.size() > from && last.find(line, from) != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool WaitUntil(int pid, int timeoutMs, const std::function<bool()>& seen) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (seen()) return true;
    if (!ProgramStopped(pid).empty()) return seen();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return seen();
}

bool WaitForColour(int pid, const std::string& display, unsigned long window, int x, int yUp, Rgb c, int timeoutMs) {
  return WaitUntil(pid, timeoutMs, [&] {
    for (int dx = 0; dx < 3; ++dx) {
      const unsigned long p = WindowPixel(display, window, x + dx, 775 - yUp);
      const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
      if (std::abs(r - c.r) <= 3 && std::abs(g - c.g) <= 3 && std::abs(b - c.b) <= 3) return true;
    }
    return false;
  });
}

bool Xdo(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, {{"DISPLAY", display}}, 10000).exitCode == 0;
}

bool ClickAt(const std::string& display, unsigned long window, int x, int yUp) {
  return Xdo(display, {"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(775 - yUp)}) &&
         Xdo(display, {"click", "1"});
}

bool TypeText(const std::string& display, const std::string& text) {
  return Xdo(display, {"type", "--delay", "60", text});
}

bool PressReturn(const std::string& display) { return Xdo(display, {"key", "Return"}); }

namespace {
struct SessionContext {
  const std::function<std::string(int)>* session;
  std::string* failure;
};

void RunSession(int pid, void* ctx) {
  SessionContext& c = *static_cast<SessionContext*>(ctx);
  *c.failure = (*c.session)(pid);
  if (c.failure->empty()) return;
  const std::string stopped = ProgramStopped(pid);
  if (!stopped.empty()) *c.failure += "; " + stopped;
  ::kill(pid, SIGKILL);
}
}  // namespace

ProcessResult RunProgramSession(const std::string& appData, const std::string& display, int timeoutMs,
                                const std::function<std::string(int pid)>& session, std::string& failure,
                                const std::map<std::string, std::string>& extraEnv,
                                const std::vector<std::string>& runner) {
  SessionContext context{&session, &failure};
  std::map<std::string, std::string> env = {{"SONOPTRA_APPDATA", appData}, {"SONOPTRA_TRACE", "1"}, {"DISPLAY", display}};
  env.insert(extraEnv.begin(), extraEnv.end());
  // In-process tests of the same test process choose OpenAL's null driver
  // for themselves; the program gets the sound server unless a test asks
  // otherwise (an empty value leaves the variable out).
  env.emplace("ALSOFT_DRIVERS", "");
  std::vector<std::string> argv = runner;
  argv.push_back(ProgramPath());
  return RunProcess(argv, env, timeoutMs, RunSession, &context);
}

bool EndedCleanly(const ProcessResult& r, const std::string& failure, const std::string& dataFolder) {
  bool clean = true;
  auto miss = [&](const std::string& what) {
    ADD_FAILURE() << what << "\nthe program said: " << r.stderrText;
    clean = false;
  };
  if (!failure.empty()) miss("the run's steps stopped: " + failure);
  if (r.timedOut) miss("the program did not end in time");
  if (r.exitCode != 0) miss("the program ended with " + std::to_string(r.exitCode));
  const std::string log = ReadFile(dataFolder + "ResourceFiles/debug.txt");
  if (!log.empty()) miss("the program wrote to its debug log: " + log);
  return clean;
}

}  // namespace testsupport
