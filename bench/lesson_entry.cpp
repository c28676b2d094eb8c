// The cost of entering a lesson for the first time: the program's CPU time
// (all threads) from the click on lesson 4's row of the lesson menu to the
// lesson's overview screen, on a fresh copy of the built data folder, the
// click given 10 s after the menu appeared.
//
//   bench_lesson_entry [--baseline PROGRAM] [runs]
//
// Each program runs on the data folder built next to it. With --baseline the
// two programs take turns run by run; the medians and their ratio are printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {
using namespace benchrun;

struct Entry {
  double cpu = -1;   // CPU seconds from the click to the overview
  double wall = -1;  // seconds
};

Entry EnterLessonFour(const std::string& program) {
  Entry e;
  AppData data(DataRootNextTo(program), 4);
  if (!data.ok()) return std::fprintf(stderr, "no data folder next to %s\n", program.c_str()), e;
  Program p(program, data.root());
  if (!p.WaitForTrace("-> 3\n", 120000) || p.Window() == 0) {
    std::fprintf(stderr, "%s: no user selection:\n%s\n", program.c_str(), p.Trace().c_str());
    return e;
  }
  // A click before the screen takes input is lost: click until the menu comes.
  bool menu = false;
  for (int attempt = 0; attempt < 20 && !menu; ++attempt) {
    p.ClickAt(260, 577 - 22 * data.learnerRow());
    menu = p.WaitForTrace("-> 6\n", 1000);
  }
  if (!menu) return std::fprintf(stderr, "%s: no lesson menu\n", program.c_str()), e;
  SleepMs(10000);
  const double cpu0 = ProcessCpuSeconds(p.pid());
  const auto t0 = std::chrono::steady_clock::now();
  p.ClickAt(160, 502 + 9);
  if (!p.WaitForTrace("-> 13\n", 120000)) {
    std::fprintf(stderr, "%s: no overview:\n%s\n", program.c_str(), p.Trace().c_str());
    return e;
  }
  e.cpu = ProcessCpuSeconds(p.pid()) - cpu0;
  e.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return e;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string baseline = TakeBaseline(args);
  const std::string program = ProgramNextTo(argv[0]);
  const int runs = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 3;
  std::vector<double> cpu, baseCpu;
  for (int i = 0; i < runs; ++i) {
    if (!baseline.empty()) {
      const Entry b = EnterLessonFour(baseline);
      if (b.cpu < 0) return 1;
      std::printf("run %d: baseline %.2f CPU-s (%.2f s)\n", i + 1, b.cpu, b.wall);
      baseCpu.push_back(b.cpu);
    }
    const Entry e = EnterLessonFour(program);
    if (e.cpu < 0) return 1;
    std::printf("run %d: %.2f CPU-s (%.2f s)\n", i + 1, e.cpu, e.wall);
    cpu.push_back(e.cpu);
  }
  std::printf("click on lesson 4 to its overview, median of %d runs: %.2f CPU-s\n", runs, Median(cpu));
  if (!baseline.empty()) {
    std::printf("baseline %s: %.2f CPU-s\n", baseline.c_str(), Median(baseCpu));
    std::printf("this build takes %.0f%% of the baseline's CPU time\n", 100.0 * Median(cpu) / Median(baseCpu));
  }
  return 0;
}
