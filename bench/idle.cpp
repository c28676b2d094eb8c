// What the program costs while the learner does nothing: its CPU time (all
// threads, read from /proc) over a stretch of idle time, as a share of one
// core, on the lesson menu (and, of that, its main thread's, beside the
// drawing library's and the sound's threads), in lesson 10 (ear training)
// waiting for the answer to its first question, and in each narrated lesson
// (in a run of its own) on its first page while the narrator speaks and the
// learner watches, and then waiting for the answer to its first question
// (the introduction's how many notes were heard, the chords introduction's
// how many notes a chord has), with the voluntary context switches of all
// its threads per second there; and how many of the menu's frames were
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
  // Per narrated lesson (the introduction, the chords introduction), on its
  // first page while the narrator speaks and then waiting for an answer: the
  // share of a core, and the voluntary context switches per second.
  double speaking[2] = {-1, -1};
  double speakingSwitches[2] = {-1, -1};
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

// A narrated lesson's first page while its narrator speaks, and its first
// question waiting for its answer: its share of a core and its voluntary
// switches per second in each.
struct NarratedPlace {
  const char* name;
  int lesson;          // its row on the lesson menu
  const char* screen;  // the trace's screen change into it
  std::string page;      // the progress name of its first page
  std::string question;  // the progress name of its first question
};
const NarratedPlace kNarratedPlaces[2] = {
    {"the introduction", 1, "-> 8\n", IntroProgressName(2), IntroProgressName(3)},
    {"the chords introduction", 2, "-> 9\n", ChordsIntroLessonProgressName(ChordsIntroMajorMinor),
     ChordsIntroLessonProgressName(ChordsIntroCountQuiz)},
};

// The share of a core over the stretch and the voluntary switches a second.
void ShareAndSwitches(pid_t pid, int seconds, double& share, double& switches) {
  const long switches0 = VoluntarySwitches(pid);
  const auto t0 = std::chrono::steady_clock::now();
  share = ShareOfACore(pid, seconds);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  switches = (VoluntarySwitches(pid) - switches0) / wall;
}

void MeasureNarrated(const std::string& program, int seconds, int place, Idle& idle) {
  const NarratedPlace& n = kNarratedPlaces[place];
  AppData data(DataRootNextTo(program), n.lesson, true);
  if (!data.ok()) return;
  Program p(program, data.root());
  if (!OpenLessonMenu(p, data, program)) return;
  const std::string page = "progress " + n.page + "\n", waiting = "progress " + n.question + "\n";
  bool entered = false;
  for (int attempt = 0; attempt < 20 && !entered; ++attempt) {
    p.ClickAt(160, 568 - 22 * (n.lesson - 1) + 9);
    entered = p.WaitForTrace(n.screen, 3000) && p.WaitForTrace(page, 240000);
  }
  if (!entered) return (void)std::fprintf(stderr, "%s: %s's first page was not shown\n", program.c_str(), n.name);
  // Its pictures loaded, the narrator speaks over them.
  SleepMs(10000);
  ShareAndSwitches(p.pid(), seconds, idle.speaking[place], idle.speakingSwitches[place]);
  if (p.Trace().rfind("progress ") != p.Trace().find(page))
    std::fprintf(stderr, "%s: %s's first page ended while it was measured\n", program.c_str(), n.name);
  if (!p.WaitForTrace(waiting, 600000))
    return (void)std::fprintf(stderr, "%s: %s's first question was not asked\n", program.c_str(), n.name);
  // The question's notes and the narrator's last words end; then it waits.
  SleepMs(5000);
  ShareAndSwitches(p.pid(), seconds, idle.narrated[place], idle.narratedSwitches[place]);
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
  std::vector<double> menu, lesson, baseMenu, baseLesson;
  // Per narrated lesson: speaking, its switches, waiting, its switches.
  std::vector<double> narrated[2][4], baseNarrated[2][4];
  const auto keep = [](std::vector<double> (&into)[2][4], const Idle& r) {
    for (int k = 0; k < 2; ++k) {
      into[k][0].push_back(r.speaking[k]);
      into[k][1].push_back(r.speakingSwitches[k]);
      into[k][2].push_back(r.narrated[k]);
      into[k][3].push_back(r.narratedSwitches[k]);
    }
  };
  const auto narratedText = [](const Idle& r) {
    char t[400];
    std::snprintf(t, sizeof t,
                  "introduction speaking %.1f%% (%.0f voluntary switches/s), waiting %.1f%% (%.0f/s); chords "
                  "introduction speaking %.1f%% (%.0f/s), waiting %.1f%% (%.0f/s)",
                  100 * r.speaking[0], r.speakingSwitches[0], 100 * r.narrated[0], r.narratedSwitches[0],
                  100 * r.speaking[1], r.speakingSwitches[1], 100 * r.narrated[1], r.narratedSwitches[1]);
    return std::string(t);
  };
  for (int i = 0; i < runs; ++i) {
    if (!baseline.empty()) {
      const Idle b = MeasureIdle(baseline, seconds);
      if (b.lesson < 0 || b.narrated[0] < 0 || b.narrated[1] < 0) return 1;
      std::printf("run %d: baseline: menu %.2f%% (main thread %.2f%%), lesson %.1f%% of a core; %s; menu frames %ld "
                  "shown, %ld kept%s\n",
                  i + 1, 100 * b.menu, 100 * b.menuMain, 100 * b.lesson, narratedText(b).c_str(), b.menuShown,
                  b.menuKept, Unrecorded(b).c_str());
      baseMenu.push_back(b.menu);
      baseLesson.push_back(b.lesson);
      keep(baseNarrated, b);
    }
    const Idle m = MeasureIdle(program, seconds);
    if (m.lesson < 0 || m.narrated[0] < 0 || m.narrated[1] < 0) return 1;
    std::printf("run %d: menu %.2f%% (main thread %.2f%%), lesson %.1f%% of a core; %s; menu frames %ld shown, %ld "
                "kept%s\n",
                i + 1, 100 * m.menu, 100 * m.menuMain, 100 * m.lesson, narratedText(m).c_str(), m.menuShown,
                m.menuKept, Unrecorded(m).c_str());
    menu.push_back(m.menu);
    lesson.push_back(m.lesson);
    keep(narrated, m);
  }
  std::printf("\nidle over %d s, median of %d runs, share of a core (voluntary switches a second)\n"
              "| build | lesson menu | lesson 10 waiting | introduction speaking | introduction waiting | chords "
              "introduction speaking | chords introduction waiting |\n|---|---|---|---|---|---|---|\n",
              seconds, runs);
  const auto row = [](const char* who, const std::vector<double>& m, const std::vector<double>& l,
                      const std::vector<double> (&n)[2][4]) {
    std::printf("| %s | %.2f%% | %.1f%%", who, 100 * Median(m), 100 * Median(l));
    for (int k = 0; k < 2; ++k)
      std::printf(" | %.1f%% (%.0f/s) | %.1f%% (%.0f/s)", 100 * Median(n[k][0]), Median(n[k][1]),
                  100 * Median(n[k][2]), Median(n[k][3]));
    std::printf(" |\n");
  };
  row("this", menu, lesson, narrated);
  if (!baseline.empty()) {
    row("baseline", baseMenu, baseLesson, baseNarrated);
    std::printf("\nbaseline: %s\n", baseline.c_str());
  }
  return 0;
}
