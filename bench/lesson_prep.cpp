// The longest single tick of a lesson's preparation: the wall time of each
// callback the window library runs (timer, display, mouse), beside the main
// thread's CPU time in it, from the click on the lesson's menu row until the
// lesson has prepared itself (its progress "waitInitialisation"), for every
// kind of lesson by the pictures its first frames load (all take the
// notation; the narrated ones their image sets; the song screens the song
// mascot), each entered first in a fresh run on a fresh copy of the built
// data folder. The goal, 50 ms, holds for the wall time: a tick that waits
// for a worker or a lock uses no CPU, and the learner sees the wait all
// the same. Beside them: how much of the longest tick the software renderer
// spent compiling the shaders of drawing states the process met for the first
// time (0 on a hardware driver), the longest tick less that share, and the
// longest time a tick spent blocked (waiting for a worker, a lock, a file).
//
//   bench_lesson_prep [--baseline PROGRAM] [--cold] [runs]
//
// --cold leaves the renderer's shader cache on disk unread, so that every
// run compiles the drawing states it draws afresh, as a machine's first run
// does.
//
// The callbacks are timed by a library preloaded into the program
// (libtick_cpu_shim.so next to the bench), so any build is measured alike.
// With --baseline the two programs take turns run by run; per lesson the
// medians of the runs' longest ticks (wall and CPU) are printed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {
using namespace benchrun;

struct LessonCase {
  const char* name;
  int lesson;
  int rowY;           // a point inside its menu row (the menu opens on the learner's page)
  const char* state;  // the trace line of its screen
};
const LessonCase kLessons[] = {
    {"introduction", 1, 577, "-> 8\n"},
    {"chords introduction", 2, 555, "-> 9\n"},
    {"ear training 50 cents", 10, 555, "-> 22\n"},
    {"match the note", 28, 511, "-> 40\n"},
    {"sing the lowest note", 8, 425, "-> 20\n"},
    {"arpeggiate the chord", 25, 577, "-> 37\n"},
};

constexpr double kGoalMs = 50;

// The longest tick (wall and CPU, each its own longest) and how many ticks
// the preparation took; -1 on failure.
struct Prep {
  double longestWallMs = -1;
  double longestCpuMs = -1;
  double compilingMs = -1;    // the longest tick's share in the renderer's compiler
  double longestOwnMs = -1;   // the longest tick less that share
  double longestWaitMs = -1;  // the longest wait (blocked) inside one tick
  int ticks = 0;
  std::string over;  // the ticks over the goal in wall time: "index:wall ms/cpu ms/compiling ms"
};

Prep Prepare(const std::string& program, const ShimmedRun& run, const LessonCase& c) {
  Prep r;
  AppData data(DataRootNextTo(program), c.lesson, true);
  if (!data.ok()) return std::fprintf(stderr, "no data folder next to %s\n", program.c_str()), r;
  Program p(program, data.root(), run.Env());
  if (!p.WaitForTrace("-> 3\n", 120000) || p.Window() == 0) {
    std::fprintf(stderr, "%s: no user selection:\n%s\n", program.c_str(), p.Trace().c_str());
    return r;
  }
  bool menu = false;
  for (int attempt = 0; attempt < 20 && !menu; ++attempt) {
    p.ClickAt(260, 577 - 22 * data.learnerRow());
    menu = p.WaitForTrace("-> 6\n", 1000);
  }
  if (!menu) return std::fprintf(stderr, "%s: no lesson menu\n", program.c_str()), r;
  // The menu's own first ticks are not the lesson's.
  SleepMs(2000);
  const std::size_t mark = p.Trace().size();
  p.ClickAt(160, c.rowY);
  const std::string done = "progress waitInitialisation\n";
  const auto prepared = [&] { return p.Trace().find(done, mark) != std::string::npos; };
  for (int waited = 0; waited < 240000 && !prepared(); waited += 20) {
    if (StopTraced(p.Trace(), mark)) break;
    SleepMs(20);
  }
  const std::string trace = p.Trace();
  const std::size_t end = trace.find(done, mark);
  if (end == std::string::npos || trace.find(c.state, mark) == std::string::npos) {
    std::fprintf(stderr, "%s: %s did not prepare:\n%s\n", program.c_str(), c.name, trace.substr(mark).c_str());
    return r;
  }
  const std::vector<TimedTick> ticks = TimedTicks(trace, mark, end);
  if (ticks.empty()) return std::fprintf(stderr, "%s: no timed ticks (is the shim loaded?)\n", program.c_str()), r;
  LongestTicks longest;
  for (const TimedTick& t : ticks) {
    longest.Add(t);
    if (t.wallMs > kGoalMs)
      r.over += " " + std::to_string(r.ticks) + ":" + std::to_string(static_cast<int>(t.wallMs)) + "/" +
                std::to_string(static_cast<int>(t.cpuMs)) + "/" + std::to_string(static_cast<int>(t.compilingMs));
    ++r.ticks;
  }
  r.longestWallMs = longest.wallMs;
  r.longestCpuMs = longest.cpuMs;
  r.compilingMs = longest.compilingMs;
  r.longestOwnMs = longest.ownMs;
  r.longestWaitMs = longest.waitingMs;
  return r;
}
}  // namespace

int main(int argc, char** argv) {
  const ShimmedRun run = ReadShimmedRun(argc, argv, 3);
  if (!run.ok) return 1;
  const std::string& baseline = run.baseline;
  const std::string& program = run.program;
  const int runs = run.number;
  if (run.cold) std::printf("Cold: the renderer's shader cache on disk unread (MESA_SHADER_CACHE_DISABLE).\n\n");
  std::printf("| lesson | wall ms | CPU ms | compiling ms | less compiling ms | wait ms | baseline wall ms | baseline CPU "
              "ms | baseline compiling ms | baseline less compiling ms | baseline wait ms | wall goal %.0f ms | less "
              "compiling |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
              kGoalMs);
  bool met = true, ownMet = true;
  for (const LessonCase& c : kLessons) {
    std::vector<double> wall, cpu, compiling, own, wait, baseWall, baseCpu, baseCompiling, baseOwn, baseWait;
    for (int i = 0; i < runs; ++i) {
      if (!baseline.empty()) {
        const Prep b = Prepare(baseline, run, c);
        if (b.longestWallMs < 0) return 1;
        std::fprintf(stderr,
                     "%s run %d: baseline longest tick %.1f ms wall, %.1f ms CPU, %.1f ms compiling, of %d; over %.0f "
                     "ms wall (wall/CPU/compiling):%s\n",
                     c.name, i + 1, b.longestWallMs, b.longestCpuMs, b.compilingMs, b.ticks, kGoalMs, b.over.c_str());
        baseWall.push_back(b.longestWallMs);
        baseCpu.push_back(b.longestCpuMs);
        baseCompiling.push_back(b.compilingMs);
        baseOwn.push_back(b.longestOwnMs);
        baseWait.push_back(b.longestWaitMs);
      }
      const Prep m = Prepare(program, run, c);
      if (m.longestWallMs < 0) return 1;
      std::fprintf(stderr,
                   "%s run %d: longest tick %.1f ms wall, %.1f ms CPU, %.1f ms compiling, of %d; over %.0f ms wall "
                   "(wall/CPU/compiling):%s\n",
                   c.name, i + 1, m.longestWallMs, m.longestCpuMs, m.compilingMs, m.ticks, kGoalMs, m.over.c_str());
      wall.push_back(m.longestWallMs);
      cpu.push_back(m.longestCpuMs);
      compiling.push_back(m.compilingMs);
      own.push_back(m.longestOwnMs);
      wait.push_back(m.longestWaitMs);
    }
    const auto ms = [](const std::vector<double>& v) {
      char t[32];
      std::snprintf(t, sizeof t, v.empty() ? "-" : "%.1f", Median(v));
      return std::string(t);
    };
    const bool ok = Median(wall) <= kGoalMs, ownOk = Median(own) <= kGoalMs;
    met = met && ok;
    ownMet = ownMet && ownOk;
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", c.name, ms(wall).c_str(),
                ms(cpu).c_str(), ms(compiling).c_str(), ms(own).c_str(), ms(wait).c_str(), ms(baseWall).c_str(),
                ms(baseCpu).c_str(), ms(baseCompiling).c_str(), ms(baseOwn).c_str(), ms(baseWait).c_str(),
                ok ? "met" : "missed", ownOk ? "met" : "missed");
    std::fflush(stdout);
  }
  std::printf("\nlongest tick in wall time, median of the runs: goal %s\n", met ? "met" : "missed");
  std::printf("longest tick less the renderer's first compiles, median of the runs: goal %s\n",
              ownMet ? "met" : "missed");
  return 0;
}
