// What the program costs while the learner does nothing: its CPU time (all
// threads, read from /proc) over a stretch of idle time, as a share of one
// core, on the lesson menu (and, of that, its main thread's, beside the
// drawing library's and the sound's threads), in lesson 10 (ear training)
// waiting for the answer to its first question, and in each narrated lesson
// (in a run of its own) waiting for the answer to its first question (the
// introduction's how many notes were heard, the chords introduction's how
// many notes a chord has), with the voluntary context switches of all its
// threads per second there; and how many of the menu's frames were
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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/intro/intro_rules.h"

#include "support/program_run.h"

namespace {
using namespace benchrun;

struct Idle {
  double menu = -1;    // share of a core on the lesson menu
  double menuMain = -1;  // of it, the main thread's (the rest: the drawing library's threads, sound)
  double lesson = -1;  // share of a core in the lesson, waiting for an answer
  // Per narrated lesson (the introduction, the chords introduction), waiting
  // for an answer: the share of a core, and the voluntary context switches
  // per second.
  double narrated[2] = {-1, -1};
  double narratedSwitches[2] = {-1, -1};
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

// The voluntary context switches of all the process's threads so far.
long VoluntarySwitches(pid_t pid) {
  long total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
  }
  return total;
}

// A narrated lesson's first question, waiting for its answer: its share of
// a core and its voluntary switches per second.
struct NarratedPlace {
  const char* name;
  int lesson;          // its row on the lesson menu
  const char* screen;  // the trace's screen change into it
  std::string question;  // the progress name of its first question
};
const NarratedPlace kNarratedPlaces[2] = {
    {"the introduction", 1, "-> 8\n", IntroProgressName(3)},
    {"the chords introduction", 2, "-> 9\n", ChordsIntroLessonProgressName(ChordsIntroCountQuiz)},
};

void MeasureNarrated(const std::string& program, int seconds, int place, Idle& idle) {
  const NarratedPlace& n = kNarratedPlaces[place];
  AppData data(DataRootNextTo(program), n.lesson, true);
  if (!data.ok()) return;
  Program p(program, data.root());
  if (!OpenLessonMenu(p, data, program)) return;
  const std::string waiting = "progress " + n.question + "\n";
  bool asked = false;
  for (int attempt = 0; attempt < 20 && !asked; ++attempt) {
    p.ClickAt(160, 568 - 22 * (n.lesson - 1) + 9);
    asked = p.WaitForTrace(n.screen, 3000) && p.WaitForTrace(waiting, 240000);
  }
  if (!asked) return (void)std::fprintf(stderr, "%s: %s's first question was not asked\n", program.c_str(), n.name);
  // The question's notes and the narrator's last words end; then it waits.
  SleepMs(5000);
  const long switches0 = VoluntarySwitches(p.pid());
  const auto t0 = std::chrono::steady_clock::now();
  idle.narrated[place] = ShareOfACore(p.pid(), seconds);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  idle.narratedSwitches[place] = (VoluntarySwitches(p.pid()) - switches0) / wall;
  const std::string trace = p.Trace();
  if (trace.rfind("progress ") != trace.find(waiting))
    std::fprintf(stderr, "%s: %s went on past its first question\n", program.c_str(), n.name);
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
  for (int place = 0; place < 2; ++place) MeasureNarrated(program, seconds, place, idle);
  return idle;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string baseline = TakeBaseline(args);
  const std::string program = ProgramNextTo(argv[0]);
  const int seconds = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 20;
  const int runs = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 1;
  std::vector<double> menu, lesson, baseMenu, baseLesson, narrated[2], baseNarrated[2], switches[2], baseSwitches[2];
  for (int i = 0; i < runs; ++i) {
    if (!baseline.empty()) {
      const Idle b = MeasureIdle(baseline, seconds);
      if (b.lesson < 0 || b.narrated[0] < 0 || b.narrated[1] < 0) return 1;
      std::printf("run %d: baseline: menu %.2f%% (main thread %.2f%%), lesson %.1f%%, introduction %.1f%% "
                  "(%.0f voluntary switches/s), chords introduction %.1f%% (%.0f/s) of a core; menu frames %ld "
                  "shown, %ld kept%s\n",
                  i + 1, 100 * b.menu, 100 * b.menuMain, 100 * b.lesson, 100 * b.narrated[0], b.narratedSwitches[0],
                  100 * b.narrated[1], b.narratedSwitches[1], b.menuShown, b.menuKept, Unrecorded(b).c_str());
      baseMenu.push_back(b.menu);
      baseLesson.push_back(b.lesson);
      for (int k = 0; k < 2; ++k) baseNarrated[k].push_back(b.narrated[k]), baseSwitches[k].push_back(b.narratedSwitches[k]);
    }
    const Idle m = MeasureIdle(program, seconds);
    if (m.lesson < 0 || m.narrated[0] < 0 || m.narrated[1] < 0) return 1;
    std::printf("run %d: menu %.2f%% (main thread %.2f%%), lesson %.1f%%, introduction %.1f%% (%.0f voluntary "
                "switches/s), chords introduction %.1f%% (%.0f/s) of a core; menu frames %ld shown, %ld kept%s\n",
                i + 1, 100 * m.menu, 100 * m.menuMain, 100 * m.lesson, 100 * m.narrated[0], m.narratedSwitches[0],
                100 * m.narrated[1], m.narratedSwitches[1], m.menuShown, m.menuKept, Unrecorded(m).c_str());
    menu.push_back(m.menu);
    lesson.push_back(m.lesson);
    for (int k = 0; k < 2; ++k) narrated[k].push_back(m.narrated[k]), switches[k].push_back(m.narratedSwitches[k]);
  }
  std::printf("\nidle over %d s, median of %d runs, share of a core (voluntary switches a second)\n"
              "| build | lesson menu | lesson 10 waiting | introduction waiting | chords introduction waiting |\n"
              "|---|---|---|---|---|\n",
              seconds, runs);
  std::printf("| this | %.2f%% | %.1f%% | %.1f%% (%.0f/s) | %.1f%% (%.0f/s) |\n", 100 * Median(menu),
              100 * Median(lesson), 100 * Median(narrated[0]), Median(switches[0]), 100 * Median(narrated[1]),
              Median(switches[1]));
  if (!baseline.empty())
    std::printf("| baseline | %.2f%% | %.1f%% | %.1f%% (%.0f/s) | %.1f%% (%.0f/s) |\n\nbaseline: %s\n",
                100 * Median(baseMenu), 100 * Median(baseLesson), 100 * Median(baseNarrated[0]),
                Median(baseSwitches[0]), 100 * Median(baseNarrated[1]), Median(baseSwitches[1]), baseline.c_str());
  return 0;
}
