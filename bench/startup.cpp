// Start-up time of the real program: from process start to the hand-over of
// the start screen (the trace line "screen 0 -> 2" or "screen 0 -> 3"), over
// several runs, as wall time, as the CPU time of the program's main thread
// (which a loaded machine does not inflate) and as the CPU time of all its
// threads; prints every run and the medians.
//
//   bench_startup [--baseline PROGRAM] [application-data root] [runs]
//
// With --baseline, another build of the program (for example the main branch
// built in a worktree of its own) runs on the same data in the same session,
// the two taking turns run by run so that the machine's load falls on both
// alike; the medians and their ratio are printed.
//
// The root must hold Quarvelt/Sonoptra with the packs and samples (default:
// the built data folder); it is copied to a temporary folder first, so the
// runs write nothing into it. Needs a display and a sound server, as the program
// does (scripts/test-env.sh provides both).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

extern char** environ;

namespace {
std::string ProgramNextTo(const char* self) {
  std::filesystem::path p = std::filesystem::absolute(self).parent_path();
  for (int up = 0; up < 3; ++up, p = p.parent_path())
    if (std::filesystem::exists(p / "sonoptra")) return (p / "sonoptra").string();
  return "sonoptra";
}

// utime + stime of a /proc stat file, in seconds.
double StatCpuSeconds(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  char text[1024] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const char* close = std::strrchr(text, ')');
  if (n == 0 || close == nullptr) return -1;
  unsigned long utime = 0, stime = 0;
  // After the name: state (field 3) ... utime and stime are fields 14 and 15.
  if (std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Start {
  double ms = -1;        // wall time to the hand-over
  double cpuMs = -1;     // main-thread CPU time to the hand-over
  double allCpuMs = -1;  // all threads' CPU time to the hand-over
};

// One run: the times until the hand-over line, or -1.
Start TimeOneStart(const std::string& program, const std::string& root) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (!kv.starts_with("SONOPTRA_APPDATA=") && !kv.starts_with("SONOPTRA_TRACE=")) env.push_back(kv);
  }
  env.push_back("SONOPTRA_APPDATA=" + root);
  env.push_back("SONOPTRA_TRACE=1");
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return {};
  }
  std::string text;
  Start result;
  const std::string mainThread = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
  const auto deadline = start + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.find("screen 0 -> 2") != std::string::npos || text.find("screen 0 -> 3") != std::string::npos) {
      result.cpuMs = 1000 * StatCpuSeconds(mainThread);
      result.allCpuMs = 1000 * StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
      result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      break;
    }
    if (benchrun::StopTraced(text)) break;
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(fds[0]);
  if (result.ms < 0) std::fprintf(stderr, "no hand-over; the program said:\n%s\n", text.c_str());
  return result;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string program = ProgramNextTo(argv[0]);
  std::string baseline;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--baseline" && i + 1 < argc)
      baseline = fs::absolute(argv[++i]).string();
    else
      args.push_back(argv[i]);
  }
  const std::string source = !args.empty() && !args[0].empty() ? args[0] : (fs::path(program).parent_path() / "data").string();
  const int runs = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 7;
  const std::string data = source + "/Quarvelt/Sonoptra";
  if (!fs::exists(data + "/Sounds") || !fs::exists(data + "/images.prod")) {
    std::fprintf(stderr, "%s lacks Sounds/ or images.prod/\n", data.c_str());
    return 1;
  }
  char tmpl[] = "/tmp/sonoptra-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const std::string root = tmpl;
  std::error_code ec;
  fs::copy(source + "/Quarvelt", root + "/Quarvelt", fs::copy_options::recursive, ec);
  if (ec) return 1;
  std::vector<double> times, baseTimes, cpu, baseCpu, all, baseAll;
  for (int i = 0; i < runs; ++i) {
    if (!baseline.empty()) {
      const Start b = TimeOneStart(baseline, root);
      if (b.ms < 0) {
        fs::remove_all(root, ec);
        return 1;
      }
      std::printf("run %d: baseline %.0f ms, main thread %.0f CPU-ms, all threads %.0f CPU-ms\n", i + 1, b.ms,
                  b.cpuMs, b.allCpuMs);
      baseTimes.push_back(b.ms);
      baseCpu.push_back(b.cpuMs);
      baseAll.push_back(b.allCpuMs);
    }
    const Start s = TimeOneStart(program, root);
    if (s.ms < 0) {
      fs::remove_all(root, ec);
      return 1;
    }
    std::printf("run %d: %.0f ms, main thread %.0f CPU-ms, all threads %.0f CPU-ms\n", i + 1, s.ms, s.cpuMs,
                s.allCpuMs);
    times.push_back(s.ms);
    cpu.push_back(s.cpuMs);
    all.push_back(s.allCpuMs);
  }
  std::printf("start-up to hand-over, median of %d runs: %.0f ms, main thread %.0f CPU-ms, all threads %.0f CPU-ms\n",
              runs, Median(times), Median(cpu), Median(all));
  if (!baseline.empty()) {
    std::printf("baseline %s, median of %d runs: %.0f ms, main thread %.0f CPU-ms, all threads %.0f CPU-ms\n",
                baseline.c_str(), runs, Median(baseTimes), Median(baseCpu), Median(baseAll));
    std::printf("this build takes %.0f%% of the baseline's time and %.0f%% of its main-thread CPU time\n",
                100.0 * Median(times) / Median(baseTimes), 100.0 * Median(cpu) / Median(baseCpu));
  }
  fs::remove_all(root, ec);
  return 0;
}
