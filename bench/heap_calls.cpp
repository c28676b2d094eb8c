// What the program asks of the system while the learner only watches or
// thinks: per second, the heap's system calls (brk, mmap, munmap, madvise,
// all threads, counted by strace attached for the stretch) and the timer
// callbacks (the preloaded tick shim's lines, counted over a stretch of
// their own before it, without strace, which slows every call it sees), in three
// places: the lesson menu, lesson 4 waiting for the answer to its first
// question, and the introduction's first page while its narrator speaks.
// The goals: the heap makes no system call per frame (well under one a
// second while nothing changes), and the timer runs about once per tick
// (21.5 a second; the film too, while it waits for its clip).
//
//   bench_heap_calls [--baseline PROGRAM] [seconds per stretch, default 10]
//
// Each program runs on the data folder built next to it; with --baseline the
// baseline goes first through each place, in a run of its own. Needs a
// display, a sound server (scripts/test-env.sh) and strace.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lessons/intro/intro_rules.h"
#include "support/program_run.h"

namespace {
using namespace benchrun;

struct Rates {
  double heapCalls = -1;  // per second
  double callbacks = -1;  // per second
};

// Timer, display and mouse callbacks per second over a stretch.
double CallbacksPerSecond(const Program& p, int seconds) {
  const std::size_t mark = p.Trace().size();
  const auto t0 = std::chrono::steady_clock::now();
  SleepMs(seconds * 1000);
  const std::string trace = p.Trace();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return TimedTicks(trace, mark).size() / s;
}

// The heap's system calls per second over a stretch, from strace's count.
double HeapCallsPerSecond(pid_t pid, int seconds) {
  const std::string out = std::filesystem::temp_directory_path() / ("sonoptra-bench-strace-" + std::to_string(pid));
  std::vector<std::string> a = {"strace", "-q", "-f", "-c", "-e", "trace=brk,mmap,munmap,madvise",
                                "-o", out, "-p", std::to_string(pid)};
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t tracer = ::fork();
  if (tracer == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (tracer < 0) return -1;
  SleepMs(500);  // attached to every thread
  const auto t0 = std::chrono::steady_clock::now();
  SleepMs(seconds * 1000);
  ::kill(tracer, SIGINT);
  ::waitpid(tracer, nullptr, 0);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // strace -c: "% time seconds usecs/call calls [errors] syscall"; the total line ends "total".
  // strace writes no table at all when it saw no call.
  std::ifstream in(out);
  std::string line;
  double calls = in ? 0 : -1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() >= 4 && f.back() == "total") calls = std::atof(f[3].c_str());
    if (f.size() >= 5 && f[0] != "%") std::fprintf(stderr, "  %s %s\n", f.back().c_str(), f[3].c_str());
  }
  std::remove(out.c_str());
  return calls < 0 ? -1 : calls / s;
}

// The callbacks first: the narrator speaks from the page's start.
Rates Measure(const Program& p, int seconds) {
  Rates r;
  r.callbacks = CallbacksPerSecond(p, seconds);
  r.heapCalls = HeapCallsPerSecond(p.pid(), seconds);
  return r;
}

struct Places {
  Rates menu, lesson4, film;
};

// The menu's row of a lesson on its first page.
bool Enter(Program& p, int lesson, const std::string& line) {
  constexpr int kMenuRowY1[8] = {568, 546, 524, 502, 480, 458, 438, 416};
  const std::size_t mark = p.Trace().size();
  p.ClickAt(160, kMenuRowY1[lesson - 1] + 9);
  for (int waited = 0; waited < 240000; waited += 50) {
    const std::string t = p.Trace();
    if (t.find(line, mark) != std::string::npos) return true;
    if (StopTraced(t, mark)) break;
    SleepMs(50);
  }
  return false;
}

// Quit, and from the exercise's result screen ChangeLesson, to the menu.
bool Leave(Program& p) {
  std::size_t mark = p.Trace().size();
  p.ClickAt(834, 37);
  for (int waited = 0; waited < 20000; waited += 50) {
    const std::string t = p.Trace();
    if (t.find("-> 6\n", mark) != std::string::npos) return true;
    if (t.find("-> 135\n", mark) != std::string::npos) {
      SleepMs(1000);
      mark = p.Trace().size();
      p.ClickAt(770, 217);
    }
    SleepMs(50);
  }
  return false;
}

Places Go(const std::string& program, const ShimmedRun& run, int seconds) {
  Places r;
  AppData data(DataRootNextTo(program), 1, true);
  if (!data.ok()) return std::fprintf(stderr, "no data folder next to %s\n", program.c_str()), r;
  Program p(program, data.root(), run.Env());
  if (!OpenLessonMenu(p, data, program)) return r;
  SleepMs(3000);
  r.menu = Measure(p, seconds);
  if (!Enter(p, 4, "6 -> ")) return std::fprintf(stderr, "%s: lesson 4 did not start\n", program.c_str()), r;
  // Its first question is built and played; then it waits.
  SleepMs(10000);
  r.lesson4 = Measure(p, seconds);
  if (!Leave(p)) return std::fprintf(stderr, "%s: lesson 4 was not left\n", program.c_str()), r;
  SleepMs(2000);
  const std::string page1 = std::string("progress ") + IntroProgressName(2) + "\n";
  if (!Enter(p, 1, page1)) return std::fprintf(stderr, "%s: the introduction did not start\n", program.c_str()), r;
  r.film = Measure(p, seconds);
  return r;
}

std::string Show(double v) {
  char t[32];
  std::snprintf(t, sizeof t, v < 0 ? "-" : "%.1f", v);
  return t;
}
}  // namespace

int main(int argc, char** argv) {
  const ShimmedRun run = ReadShimmedRun(argc, argv, 10);
  if (!run.ok) return 1;
  Places base;
  if (!run.baseline.empty()) base = Go(run.baseline, run, run.number);
  const Places mine = Go(run.program, run, run.number);
  std::printf("| place | heap calls/s | timer callbacks/s | baseline heap calls/s | baseline timer callbacks/s |\n"
              "|---|---|---|---|---|\n");
  const auto row = [](const char* name, const Rates& m, const Rates& b) {
    std::printf("| %s | %s | %s | %s | %s |\n", name, Show(m.heapCalls).c_str(), Show(m.callbacks).c_str(),
                Show(b.heapCalls).c_str(), Show(b.callbacks).c_str());
  };
  row("lesson menu", mine.menu, base.menu);
  row("lesson 4 waiting", mine.lesson4, base.lesson4);
  row("introduction page 1, narrated", mine.film, base.film);
  const bool quiet = mine.menu.heapCalls >= 0 && mine.menu.heapCalls < 1 && mine.lesson4.heapCalls >= 0 &&
                     mine.lesson4.heapCalls < 1;
  const bool paced = mine.film.callbacks >= 0 && mine.film.callbacks <= 2 * 1000 / 46.44;
  std::printf("\nheap calls under one a second while idle: %s; the film's timer within two callbacks a tick: %s\n",
              quiet ? "met" : "missed", paced ? "met" : "missed");
  return mine.film.callbacks < 0 ? 1 : 0;
}
