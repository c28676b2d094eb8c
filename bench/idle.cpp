// What the program costs while the learner does nothing: its CPU time (all
// threads, read from /proc) over a stretch of idle time, as a share of one
// core, on the lesson menu (and, of that, its main thread's, beside the
// drawing library's and the sound's threads) and in lesson 10 (ear training)
// waiting for the answer to its first question; and how many of the menu's frames were
// drawn and shown, how many kept unchanged (neither drawn nor swapped) and
// how many of its ticks the timer slept over (no frame at all), and how many
// of the shown were copied from a part the window system kept (nothing drawn).
//
//   bench_idle [--baseline PROGRAM] [seconds] [runs]
//
// Each program runs on the data folder built next to it; with --baseline the
// two take turns run by run and the medians' ratio is printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {
using namespace benchrun;

struct Idle {
  double menu = -1;    // share of a core on the lesson menu
  double menuMain = -1;  // of it, the main thread's (the rest: the drawing library's threads, sound)
  double lesson = -1;  // share of a core in the lesson, waiting for an answer
  long menuShown = -1, menuKept = -1;  // the menu's frames, from the trace line on leaving it
  long menuUnrecorded = -1;            // of the kept, those not even recorded (a build that says so)
  long menuSlept = -1;                 // ticks without a frame (a build that says so)
  long menuStored = -1;                // shown from a part kept, not drawn (a build that says so)
};

// "frames 6 shown N kept M unrecorded K slept S stored P", written as the menu is left.
void ReadMenuFrames(const std::string& trace, Idle& idle) {
  const std::size_t at = trace.find("frames 6 shown ");
  if (at == std::string::npos) return;
  std::sscanf(trace.c_str() + at, "frames 6 shown %ld kept %ld unrecorded %ld slept %ld stored %ld", &idle.menuShown,
              &idle.menuKept, &idle.menuUnrecorded, &idle.menuSlept, &idle.menuStored);
}

std::string Unrecorded(const Idle& idle) {
  std::string s = idle.menuUnrecorded < 0 ? "" : " (" + std::to_string(idle.menuUnrecorded) + " unrecorded)";
  if (idle.menuSlept >= 0) s += ", " + std::to_string(idle.menuSlept) + " ticks slept over";
  if (idle.menuStored >= 0) s += ", " + std::to_string(idle.menuStored) + " of the shown copied from kept parts";
  return s;
}

// The process's share of a core over the stretch, and its main thread's.
double ShareOfACore(pid_t pid, int seconds, double* mainThread = nullptr) {
  const double cpu0 = ProcessCpuSeconds(pid), main0 = ThreadCpuSeconds(pid, pid);
  const auto t0 = std::chrono::steady_clock::now();
  SleepMs(seconds * 1000);
  const double cpu = ProcessCpuSeconds(pid) - cpu0, main = ThreadCpuSeconds(pid, pid) - main0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (mainThread != nullptr) *mainThread = main / wall;
  return cpu / wall;
}

Idle MeasureIdle(const std::string& program, int seconds) {
  Idle idle;
  AppData data(DataRootNextTo(program), 10, true);
  if (!data.ok()) return std::fprintf(stderr, "no data folder next to %s\n", program.c_str()), idle;
  Program p(program, data.root());
  if (!p.WaitForTrace("-> 3\n", 120000) || p.Window() == 0) {
    std::fprintf(stderr, "%s: no user selection:\n%s\n", program.c_str(), p.Trace().c_str());
    return idle;
  }
  bool menu = false, lesson = false;
  for (int attempt = 0; attempt < 20 && !menu; ++attempt) {
    p.ClickAt(260, 577 - 22 * data.learnerRow());
    menu = p.WaitForTrace("-> 6\n", 1000);
  }
  if (!menu) return std::fprintf(stderr, "%s: no lesson menu\n", program.c_str()), idle;
  // The pointer rests away from the rows, as a learner's hand on the mouse.
  SleepMs(3000);
  idle.menu = ShareOfACore(p.pid(), seconds, &idle.menuMain);
  for (int attempt = 0; attempt < 20 && !lesson; ++attempt) {
    p.ClickAt(160, 546 + 9);
    lesson = p.WaitForTrace("-> 22\n", 3000);
  }
  if (!lesson) return std::fprintf(stderr, "%s: the lesson did not start\n", program.c_str()), idle;
  ReadMenuFrames(p.Trace(), idle);
  // The first question is built and played (about 6 s); then it waits.
  SleepMs(10000);
  idle.lesson = ShareOfACore(p.pid(), seconds);
  return idle;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string baseline = TakeBaseline(args);
  const std::string program = ProgramNextTo(argv[0]);
  const int seconds = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 20;
  const int runs = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 1;
  std::vector<double> menu, lesson, baseMenu, baseLesson;
  for (int i = 0; i < runs; ++i) {
    if (!baseline.empty()) {
      const Idle b = MeasureIdle(baseline, seconds);
      if (b.lesson < 0) return 1;
      std::printf("run %d: baseline: menu %.2f%% (main thread %.2f%%), lesson %.1f%% of a core; menu frames %ld shown, %ld kept%s\n",
                  i + 1, 100 * b.menu, 100 * b.menuMain, 100 * b.lesson, b.menuShown, b.menuKept, Unrecorded(b).c_str());
      baseMenu.push_back(b.menu);
      baseLesson.push_back(b.lesson);
    }
    const Idle m = MeasureIdle(program, seconds);
    if (m.lesson < 0) return 1;
    std::printf("run %d: menu %.2f%% (main thread %.2f%%), lesson %.1f%% of a core; menu frames %ld shown, %ld kept%s\n",
                i + 1, 100 * m.menu, 100 * m.menuMain, 100 * m.lesson, m.menuShown, m.menuKept, Unrecorded(m).c_str());
    menu.push_back(m.menu);
    lesson.push_back(m.lesson);
  }
  std::printf("idle over %d s, median of %d runs: menu %.1f%%, lesson waiting %.1f%% of a core\n", seconds, runs,
              100 * Median(menu), 100 * Median(lesson));
  if (!baseline.empty()) {
    std::printf("baseline %s: menu %.1f%%, lesson waiting %.1f%% of a core\n", baseline.c_str(),
                100 * Median(baseMenu), 100 * Median(baseLesson));
    std::printf("this build takes %.0f%% (menu) and %.0f%% (lesson) of the baseline's CPU time\n",
                100 * Median(menu) / Median(baseMenu), 100 * Median(lesson) / Median(baseLesson));
  }
  return 0;
}
