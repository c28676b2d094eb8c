// The longest single tick of a lesson's preparation: the main thread's CPU
// time of each callback the window library runs (timer, display, mouse), from
// the click on the lesson's menu row until the lesson has prepared itself
// (its progress "waitInitialisation"), for every kind of lesson by the
// pictures its first frames load (all take the notation; the narrated ones
// their image sets; the song screens the song mascot), each entered first in
// a fresh run on a fresh copy of the built data folder.
//
//   bench_lesson_prep [--baseline PROGRAM] [runs]
//
// The callbacks are timed by a library preloaded into the program
// (libtick_cpu_shim.so next to the bench), so any build is measured alike.
// With --baseline the two programs take turns run by run; per lesson the
// median of the runs' longest ticks and their ratio are printed.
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

std::string Shim(const char* self) {
  return (std::filesystem::absolute(self).parent_path() / "libtick_cpu_shim.so").string();
}

// The longest tick in ms and how many ticks the preparation took; -1 on failure.
struct Prep {
  double longestMs = -1;
  int ticks = 0;
  std::string over;  // the ticks over 50 ms: "index:ms"
};

Prep Prepare(const std::string& program, const std::string& shim, const LessonCase& c) {
  Prep r;
  AppData data(DataRootNextTo(program), c.lesson, true);
  if (!data.ok()) return std::fprintf(stderr, "no data folder next to %s\n", program.c_str()), r;
  Program p(program, data.root(), {"LD_PRELOAD=" + shim});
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
    if (p.Trace().find("stop ", mark) != std::string::npos) break;
    SleepMs(20);
  }
  const std::string trace = p.Trace();
  const std::size_t end = trace.find(done, mark);
  if (end == std::string::npos || trace.find(c.state, mark) == std::string::npos) {
    std::fprintf(stderr, "%s: %s did not prepare:\n%s\n", program.c_str(), c.name, trace.substr(mark).c_str());
    return r;
  }
  const std::string tag = "tick cpu ";
  double longest = 0;
  for (std::size_t at = trace.find(tag, mark); at != std::string::npos && at < end; at = trace.find(tag, at + 1)) {
    const double ms = std::atof(trace.c_str() + at + tag.size()) / 1000.0;
    longest = std::max(longest, ms);
    if (ms > 50) r.over += " " + std::to_string(r.ticks) + ":" + std::to_string(static_cast<int>(ms));
    ++r.ticks;
  }
  if (r.ticks == 0) return std::fprintf(stderr, "%s: no timed ticks (is the shim loaded?)\n", program.c_str()), r;
  r.longestMs = longest;
  return r;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string baseline = TakeBaseline(args);
  const std::string program = ProgramNextTo(argv[0]);
  const std::string shim = Shim(argv[0]);
  if (!std::filesystem::exists(shim)) return std::fprintf(stderr, "no %s\n", shim.c_str()), 1;
  const int runs = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 3;
  std::printf("%-22s %14s %14s %7s\n", "lesson", "this build ms", "baseline ms", "ratio");
  for (const LessonCase& c : kLessons) {
    std::vector<double> mine, base;
    for (int i = 0; i < runs; ++i) {
      if (!baseline.empty()) {
        const Prep b = Prepare(baseline, shim, c);
        if (b.longestMs < 0) return 1;
        std::fprintf(stderr, "%s run %d: baseline longest tick %.1f ms of %d; over 50 ms:%s\n", c.name, i + 1,
                     b.longestMs, b.ticks, b.over.c_str());
        base.push_back(b.longestMs);
      }
      const Prep m = Prepare(program, shim, c);
      if (m.longestMs < 0) return 1;
      std::fprintf(stderr, "%s run %d: longest tick %.1f ms of %d; over 50 ms:%s\n", c.name, i + 1, m.longestMs,
                   m.ticks, m.over.c_str());
      mine.push_back(m.longestMs);
    }
    if (base.empty()) {
      std::printf("%-22s %14.1f %14s %7s\n", c.name, Median(mine), "-", "-");
    } else {
      std::printf("%-22s %14.1f %14.1f %7.2f\n", c.name, Median(mine), Median(base), Median(mine) / Median(base));
    }
    std::fflush(stdout);
  }
  return 0;
}
