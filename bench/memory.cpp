// Resident memory of the real program where a learner goes, in orders of
// lessons, each in a fresh run from the lesson menu; by default:
//   the introduction (lesson 1) three times, the chords introduction (2)
//   three times, a few exercise lessons, and a singing lesson with its take
//   replayed; 10, 28, 2, 1, 2, 1; the introduction four times; and
//   10, 28, 10, 28, 2, 2, 2, 1.
// A narrated lesson's first visit in a run watches its first page a while,
// pages through every page with NextPage and back with PreviousPage, one row
// per page; a later visit pages the same and gets one row for its paging.
// Back to the menu after each lesson. Per place it prints the peak (VmRSS's
// highest since the place begins; read every 20 ms) and the resident memory
// (VmRSS) as it ends, and the longest callback of the main thread there, in
// wall time beside its CPU time (timed by the preloaded shim, as
// bench_lesson_prep times them; the goal of 50 ms holds for the wall time),
// with the part of it the software renderer spent compiling the shaders of
// drawing states the process met for the first time, and the longest tick
// less that part.
// Per visit it prints the menu's resident memory before entering and after
// leaving, so that memory a visit keeps shows as growth across visits; and
// the kernel's peak (VmHWM) of each run. In the singing lesson someone sings
// all through the take (the tests' sung notes into the test microphone), so
// that the take is recorded and its replay can be watched. At the end it
// prints the worst peak over all the orders walked.
//
//   bench_memory [--baseline PROGRAM] [--cold] [--order LESSONS]... [dwell seconds per page, default 5]
//
// --order 10,28,1 walks that order in place of the default ones (each
// lesson one of 1, 2, 8, 10, 25, 28); given again, it adds an order.
// --cold leaves the renderer's shader cache on disk unread, so that every
// run compiles the drawing states it draws afresh, as a machine's first run
// does.
//
// With --baseline, another build (with its built data folder beside it, as
// build/data is beside build/sonoptra) goes each order first in the same
// run, and its columns stand beside this build's. Needs a display and a
// sound server (scripts/test-env.sh).

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/intro/intro_rules.h"
#include "support/program_run.h"
#include "support/sung_notes.h"

namespace {
using namespace benchrun;

long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

// The highest resident memory of a process since the last reset, read every
// 20 ms (the kernel's own peak, VmHWM, cannot be reset everywhere). A reading
// and its use hold the lock together, so a reading taken before a reset
// never counts after it.
class PeakWatch {
 public:
  explicit PeakWatch(pid_t pid) : pid_(pid) {
    Reset();
    thread_ = std::thread([this] { Run(); });
  }
  ~PeakWatch() {
    done_ = true;
    thread_.join();
  }
  void Reset() {
    const std::lock_guard<std::mutex> hold(lock_);
    peakKb_ = StatusKb(pid_, "VmRSS:");
  }
  double PeakMb() {
    const std::lock_guard<std::mutex> hold(lock_);
    return peakKb_ / 1024.0;
  }

 private:
  void Run() {
    while (!done_) {
      {
        const std::lock_guard<std::mutex> hold(lock_);
        peakKb_ = std::max(peakKb_, StatusKb(pid_, "VmRSS:"));
      }
      SleepMs(20);
    }
  }
  pid_t pid_;
  std::mutex lock_;
  long peakKb_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

constexpr double kTickGoalMs = 50;

struct Place {
  double peakMb = -1;
  double rssMb = -1;
  LongestTicks longest;
};

// The shim's longest ticks from mark on; -1 where it timed none.
LongestTicks LongestTick(const std::string& trace, std::size_t mark) {
  LongestTicks longest;
  for (const TimedTick& t : TimedTicks(trace, mark)) longest.Add(t);
  return longest;
}

// The menu's resident memory around one visit to a lesson.
struct Visit {
  int lesson = 0;
  int number = 0;  // the lesson's first, second, ... visit in the run
  double beforeMb = -1;
  double afterMb = -1;
};

// Places in the order first met, each with its reading; a place noted again
// (a later visit's paging) keeps the highest peak and tick and the last
// resident memory.
struct Walk {
  std::vector<std::string> order;
  std::map<std::string, Place> places;
  std::vector<Visit> visits;
  std::string failure;
  double hwmMb = -1;  // the kernel's peak of the whole run
  void Note(const std::string& name, pid_t pid, PeakWatch& peak, LongestTicks longest = {}) {
    const Place now{peak.PeakMb(), StatusKb(pid, "VmRSS:") / 1024.0, longest};
    if (!places.count(name)) {
      order.push_back(name);
      places[name] = now;
    } else {
      Place& p = places[name];
      p.peakMb = std::max(p.peakMb, now.peakMb);
      p.rssMb = now.rssMb;
      p.longest.Add(now.longest);
    }
    hwmMb = StatusKb(pid, "VmHWM:") / 1024.0;
  }
};

constexpr int kPageNext[2] = {995, 59};
constexpr int kPagePrevious[2] = {870, 59};
constexpr int kNarratedQuit[2] = {834, 37};
constexpr int kMenuRowY1[8] = {568, 546, 524, 502, 480, 458, 438, 416};

class Learner {
 public:
  Learner(Program& p, Walk& w, PeakWatch& peak, int dwellMs) : p_(p), w_(w), peak_(peak), dwellMs_(dwellMs) {}

  std::size_t Mark() const { return p_.Trace().size(); }
  bool Since(const std::string& text, std::size_t mark, int timeoutMs) const {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      const std::string t = p_.Trace();
      if (t.find(text, mark) != std::string::npos) return true;
      if (StopTraced(t, mark)) return false;
      SleepMs(20);
    }
    return false;
  }
  // A wait that ended on the program's stop says so, with the stop's line:
  // a stop and a program that went no further are different faults.
  bool Fail(const std::string& what) {
    if (!w_.failure.empty()) return false;
    w_.failure = what;
    const std::string t = p_.Trace();
    const std::size_t at = StopLineAt(t);
    if (at != std::string::npos)
      w_.failure += " (the program stopped: \"" + t.substr(at, t.find('\n', at) - at) + "\")";
    return false;
  }
  void Begin() {
    peak_.Reset();
    begun_ = Mark();
  }
  void End(const std::string& place) { w_.Note(place, p_.pid(), peak_, LongestTick(p_.Trace(), begun_)); }

  // The menu turned to the lesson's page, the lesson clicked; its screen entered.
  bool EnterLesson(int lesson) {
    const int page = (lesson - 1) / 8 + 1;
    for (; page_ < page; ++page_) p_.ClickAt(230, 363), SleepMs(1000);
    for (; page_ > page; --page_) p_.ClickAt(90, 363), SleepMs(1000);
    const int number = ++visited_[lesson];
    w_.visits.push_back({lesson, number, StatusKb(p_.pid(), "VmRSS:") / 1024.0, -1});
    Begin();
    const std::size_t mark = Mark();
    p_.ClickAt(160, kMenuRowY1[(lesson - 1) % 8] + 9);
    if (!Since("6 -> ", mark, 20000)) return Fail("lesson " + std::to_string(lesson) + " did not start");
    return true;
  }
  // A click that leads back to the menu (an exercise's result screen on the
  // way left by ChangeLesson); the menu's memory once it has settled.
  bool LeaveLesson(int lesson, int x, int yUp) {
    Begin();
    std::size_t mark = Mark();
    p_.ClickAt(x, yUp);
    bool left = false;
    for (int waited = 0; waited < 20000 && !left; waited += 50) {
      const std::string t = p_.Trace();
      left = t.find("-> 6\n", mark) != std::string::npos;
      if (!left && t.find("-> 135\n", mark) != std::string::npos) {
        SleepMs(1000);
        mark = Mark();
        p_.ClickAt(770, 217);  // ChangeLesson
      }
      SleepMs(50);
    }
    if (!left) return Fail("lesson " + std::to_string(lesson) + " was not left");
    SleepMs(5000);
    End("menu after lesson " + std::to_string(lesson) + Visit());
    w_.visits.back().afterMb = StatusKb(p_.pid(), "VmRSS:") / 1024.0;
    page_ = (lesson - 1) / 8 + 1;
    return true;
  }
  // The lesson's visit number, for place names: nothing on its first.
  std::string Visit() const {
    const int number = w_.visits.empty() ? 1 : w_.visits.back().number;
    return number == 1 ? std::string() : ", visit " + std::to_string(number);
  }
  bool FirstVisit() const { return w_.visits.empty() || w_.visits.back().number == 1; }
  // A page button clicked; the page's progress line seen; the page dwelt on.
  bool Page(const int (&button)[2], const std::string& line, const std::string& place) {
    Begin();
    const std::size_t mark = Mark();
    p_.ClickAt(button[0], button[1]);
    if (!Since(line, mark, 60000)) return Fail(place + ": no " + line);
    SleepMs(dwellMs_);
    End(place);
    return true;
  }
  void Watch(int ms, const std::string& place) {
    Begin();
    SleepMs(ms);
    End(place);
  }
  Program& program() { return p_; }
  int dwellMs() const { return dwellMs_; }
  void SetPage(int page) { page_ = page; }

 private:
  Program& p_;
  Walk& w_;
  PeakWatch& peak_;
  int dwellMs_;
  int page_ = 1;
  std::size_t begun_ = 0;
  std::map<int, int> visited_;
};

std::string IntroLine(int topic) { return std::string("progress ") + IntroProgressName(topic + 1) + "\n"; }
std::string ChordsLine(int chapter) {
  return std::string("progress ") + ChordsIntroLessonProgressName(chapter + 1) + "\n";
}

bool NarratedLesson(Learner& l, int lesson, int pages, std::string (*line)(int), const char* name) {
  const std::size_t mark = l.Mark();
  if (!l.EnterLesson(lesson)) return false;
  const bool first = l.FirstVisit();
  const std::string tag = std::string(name) + l.Visit() + " ";
  if (!l.Since(line(1), mark, 240000)) return l.Fail(tag + "did not reach its first page");
  l.End(tag + "loading");
  if (first) l.Watch(45000, tag + "page 1 watched 45 s");
  const auto place = [&](const char* way, int t) {
    return first ? tag + way + " to " + std::to_string(t) : tag + "pages turned";
  };
  for (int t = 2; t <= pages; ++t)
    if (!l.Page(kPageNext, line(t), place("NextPage", t))) return false;
  for (int t = pages - 1; t >= 1; --t)
    if (!l.Page(kPagePrevious, line(t), place("PreviousPage", t))) return false;
  return l.LeaveLesson(lesson, kNarratedQuit[0], kNarratedQuit[1]);
}

bool Introduction(Learner& l) { return NarratedLesson(l, 1, kIntroTopicCount - 1, IntroLine, "introduction"); }
bool ChordsIntroduction(Learner& l) { return NarratedLesson(l, 2, 12, ChordsLine, "chords introduction"); }

// An exercise lesson held a while and left by its Quit button.
bool ExerciseLesson(Learner& l, int lesson, int quitX, int quitY) {
  if (!l.EnterLesson(lesson)) return false;
  SleepMs(15000);
  l.End("lesson " + std::to_string(lesson) + l.Visit() + " 15 s");
  return l.LeaveLesson(lesson, quitX, quitY);
}

// Lesson 8: its fourteen chords sung all through, the take replayed, the replay's options left to the menu.
bool SingingLessonWithReplay(Learner& l) {
  const std::vector<int16_t> note = testsupport::SungNote(27, 2700);
  if (note.empty()) return l.Fail("no sung notes (is the data folder built?)");
  std::vector<int16_t> script;
  for (int k = 0; k < 130; ++k) {
    script.insert(script.end(), note.begin(), note.end());
    script.insert(script.end(), 4410, 0);
  }
  testsupport::ScriptedMicrophone microphone(std::move(script));
  if (!l.EnterLesson(8)) return false;
  Program& p = l.program();
  SleepMs(3000);
  std::size_t mark = l.Mark();
  p.ClickAt(820, 162);  // Go
  if (!l.Since("20 -> 135\n", mark, 300000)) {
    const std::string seen = p.Trace().substr(mark);
    return l.Fail("the take did not end on the result screen; the trace from Go on: " +
                  seen.substr(seen.size() > 600 ? seen.size() - 600 : 0));
  }
  l.End("lesson 8 take");
  SleepMs(1500);
  l.Begin();
  mark = l.Mark();
  p.ClickAt(880, 217);  // Replay
  // Where the replay's options are asked for, Return on them replays.
  if (!l.Since("-> 137\n", mark, 5000)) {
    if (!l.Since("-> 136\n", mark, 5000)) p.ClickAt(880, 217);
    SleepMs(1000);
    CommandOutput({"xdotool", "key", "Return"});
  }
  if (!l.Since("-> 137\n", mark, 20000)) return l.Fail("the replay did not start");
  if (!l.Since("137 -> 136\n", mark, 90000)) return l.Fail("the replay did not end");
  l.End("lesson 8 replay");
  SleepMs(800);
  return l.LeaveLesson(8, 781, 147);
}

// The lessons an order may name: the two narrated lessons, lesson 8 sung
// and replayed, and the exercise lessons held a while and left by Quit.
struct ExerciseQuit {
  int lesson;
  int x, y;
};
constexpr ExerciseQuit kExerciseQuits[] = {{10, 834, 37}, {25, 944, 70}, {28, 834, 37}};

bool Walkable(int lesson) {
  if (lesson == 1 || lesson == 2 || lesson == 8) return true;
  return std::any_of(std::begin(kExerciseQuits), std::end(kExerciseQuits),
                     [&](const ExerciseQuit& q) { return q.lesson == lesson; });
}

bool VisitLesson(Learner& l, int lesson) {
  if (lesson == 1) return Introduction(l);
  if (lesson == 2) return ChordsIntroduction(l);
  if (lesson == 8) return SingingLessonWithReplay(l);
  for (const ExerciseQuit& q : kExerciseQuits)
    if (q.lesson == lesson) return ExerciseLesson(l, lesson, q.x, q.y);
  return l.Fail("lesson " + std::to_string(lesson) + " cannot be walked");
}

// The orders walked by default: a learner's first session; the exercise
// lessons before both narrated lessons; the introduction, the lesson that
// peaks highest, four times; and the pitch lessons twice over with the
// chords introduction three times after them and the introduction last.
const std::vector<std::vector<int>> kDefaultOrders = {
    {1, 1, 1, 2, 2, 2, 10, 25, 28, 8},
    {10, 28, 2, 1, 2, 1},
    {1, 1, 1, 1},
    {10, 28, 10, 28, 2, 2, 2, 1},
};

// One order of lessons, walked in a run of its own.
Walk Go(const std::string& program, const ShimmedRun& run, int dwellMs, const std::vector<int>& order) {
  Walk w;
  AppData data(DataRootNextTo(program), 1, true);
  if (!data.ok()) return w.failure = "no data folder next to " + program, w;
  Program p(program, data.root(), run.Env());
  if (!p.WaitForTrace("-> 3\n", 120000) || p.Window() == 0) return w.failure = "no user selection", w;
  bool menu = false;
  for (int attempt = 0; attempt < 20 && !menu; ++attempt) {
    p.ClickAt(260, 577 - 22 * data.learnerRow());
    menu = p.WaitForTrace("-> 6\n", 1000);
  }
  if (!menu) return w.failure = "no lesson menu", w;
  PeakWatch peak(p.pid());
  const std::size_t shown = p.Trace().size();
  SleepMs(10000);
  w.Note("lesson menu, 10 s after it shows", p.pid(), peak, LongestTick(p.Trace(), shown));
  Learner l(p, w, peak, dwellMs);
  for (int lesson : order)
    if (!VisitLesson(l, lesson)) break;
  return w;
}

std::string Mb(double v) {
  char s[32];
  std::snprintf(s, sizeof s, v < 0 ? "-" : "%.0f", v);
  return s;
}

void Print(const char* title, const Walk& mine, const Walk& base) {
  std::vector<std::string> order = mine.order;
  for (const std::string& name : base.order)
    if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
  std::printf("\n## %s\n\n| place | peak MB | resident MB | longest tick wall ms | longest CPU ms | its compiling ms | "
              "longest less compiling ms | longest wait ms | baseline peak MB | baseline resident MB | baseline longest "
              "tick wall ms | longest CPU ms | its compiling ms | longest less compiling ms | longest wait ms |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
              title);
  const auto at = [](const Walk& w, const std::string& name) {
    const auto it = w.places.find(name);
    return it == w.places.end() ? Place{} : it->second;
  };
  for (const std::string& name : order) {
    const Place m = at(mine, name), b = at(base, name);
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", name.c_str(),
                Mb(m.peakMb).c_str(), Mb(m.rssMb).c_str(), Mb(m.longest.wallMs).c_str(), Mb(m.longest.cpuMs).c_str(),
                Mb(m.longest.compilingMs).c_str(), Mb(m.longest.ownMs).c_str(), Mb(m.longest.waitingMs).c_str(),
                Mb(b.peakMb).c_str(), Mb(b.rssMb).c_str(), Mb(b.longest.wallMs).c_str(), Mb(b.longest.cpuMs).c_str(),
                Mb(b.longest.compilingMs).c_str(), Mb(b.longest.ownMs).c_str(), Mb(b.longest.waitingMs).c_str());
  }
  const auto highest = [](const Walk& w, auto value) {
    double h = -1;
    for (const auto& [name, place] : w.places) h = std::max(h, value(place));
    return h;
  };
  const auto peak = [](const Place& p) { return p.peakMb; };
  const auto wall = [](const Place& p) { return p.longest.wallMs; };
  const auto own = [](const Place& p) { return p.longest.ownMs; };
  std::printf("\nhighest peak of any place: this build %s MB, baseline %s MB\n", Mb(highest(mine, peak)).c_str(),
              Mb(highest(base, peak)).c_str());
  std::printf("the kernel's peak (VmHWM) of the whole run: this build %s MB, baseline %s MB\n", Mb(mine.hwmMb).c_str(),
              Mb(base.hwmMb).c_str());
  std::printf("longest tick in wall time: this build %s ms, baseline %s ms (goal %.0f ms)\n",
              Mb(highest(mine, wall)).c_str(), Mb(highest(base, wall)).c_str(), kTickGoalMs);
  std::printf("longest tick less the renderer's first compiles: this build %s ms, baseline %s ms (goal %.0f ms)\n",
              Mb(highest(mine, own)).c_str(), Mb(highest(base, own)).c_str(), kTickGoalMs);
  const auto cpu = [](const Place& p) { return p.longest.cpuMs; };
  const auto waiting = [](const Place& p) { return p.longest.waitingMs; };
  std::printf("longest tick in CPU time: this build %s ms, baseline %s ms\n", Mb(highest(mine, cpu)).c_str(),
              Mb(highest(base, cpu)).c_str());
  std::printf("longest wait inside a tick: this build %s ms, baseline %s ms\n", Mb(highest(mine, waiting)).c_str(),
              Mb(highest(base, waiting)).c_str());
  // The menu after each visit, and how far it grew over that visit and
  // since after the lesson's first visit.
  std::printf("\n| visit | menu after MB | grew over the visit MB | since after the first visit MB | baseline menu after MB | "
              "baseline grew MB | baseline since the first MB |\n|---|---|---|---|---|---|---|\n");
  const auto show = [](double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%+.0f", v);
    return v < -1e8 ? std::string("-") : std::string(t);
  };
  const auto row = [&](const Walk& w, std::size_t i, double Visit::*field) {
    return i < w.visits.size() ? w.visits[i].*field : -1;
  };
  const auto sinceFirst = [&](const Walk& w, std::size_t i) {
    if (i >= w.visits.size() || w.visits[i].afterMb < 0) return -1e9;
    for (const Visit& v : w.visits)
      if (v.lesson == w.visits[i].lesson && v.number == 1) return v.afterMb < 0 ? -1e9 : w.visits[i].afterMb - v.afterMb;
    return -1e9;
  };
  const auto grew = [&](const Walk& w, std::size_t i) {
    const double before = row(w, i, &Visit::beforeMb), after = row(w, i, &Visit::afterMb);
    return before < 0 || after < 0 ? -1e9 : after - before;
  };
  const std::vector<Visit>& visits = mine.visits.size() >= base.visits.size() ? mine.visits : base.visits;
  for (std::size_t i = 0; i < visits.size(); ++i)
    std::printf("| lesson %d, visit %d | %s | %s | %s | %s | %s | %s |\n", visits[i].lesson, visits[i].number,
                Mb(row(mine, i, &Visit::afterMb)).c_str(), show(grew(mine, i)).c_str(), show(sinceFirst(mine, i)).c_str(),
                Mb(row(base, i, &Visit::afterMb)).c_str(), show(grew(base, i)).c_str(), show(sinceFirst(base, i)).c_str());
}

// "10,28,2" as lessons; empty when a lesson cannot be walked.
std::vector<int> ParseOrder(const std::string& text) {
  std::vector<int> order;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const int lesson = std::atoi(text.substr(at, comma - at).c_str());
    if (!Walkable(lesson)) return {};
    order.push_back(lesson);
    at = comma + 1;
  }
  return order;
}

std::string OrderTitle(const std::vector<int>& order) {
  std::string t = "lessons ";
  for (std::size_t i = 0; i < order.size(); ++i) t += (i ? ", " : "") + std::to_string(order[i]);
  return t;
}

double HighestPeak(const Walk& w) {
  double h = -1;
  for (const auto& [name, place] : w.places) h = std::max(h, place.peakMb);
  return h;
}
}  // namespace

int main(int argc, char** argv) {
  // --order LIST (repeatable) replaces the default orders.
  std::vector<std::vector<int>> orders;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--order") {
      rest.push_back(argv[i]);
      continue;
    }
    if (i + 1 >= argc || ParseOrder(argv[i + 1]).empty()) {
      std::fprintf(stderr, "--order takes lessons separated by commas, each one of 1, 2, 8, 10, 25, 28\n");
      return 2;
    }
    orders.push_back(ParseOrder(argv[++i]));
  }
  if (orders.empty()) orders = kDefaultOrders;
  const ShimmedRun run = ReadShimmedRun(static_cast<int>(rest.size()), rest.data(), 5);
  if (!run.ok) return 1;
  const int dwellMs = run.number * 1000;
  if (run.cold) std::printf("Cold: the renderer's shader cache on disk unread (MESA_SHADER_CACHE_DISABLE).\n");
  bool failed = false;
  double worstMine = -1, worstBase = -1;
  std::string worstMineOrder, worstBaseOrder;
  for (const std::vector<int>& order : orders) {
    const std::string title = OrderTitle(order);
    Walk base;
    if (!run.baseline.empty()) {
      base = Go(run.baseline, run, dwellMs, order);
      if (!base.failure.empty()) std::fprintf(stderr, "baseline, %s: %s\n", title.c_str(), base.failure.c_str());
    }
    const Walk mine = Go(run.program, run, dwellMs, order);
    if (!mine.failure.empty()) std::fprintf(stderr, "this build, %s: %s\n", title.c_str(), mine.failure.c_str());
    Print(title.c_str(), mine, base);
    std::fflush(stdout);
    failed = failed || !mine.failure.empty() || !base.failure.empty();
    if (HighestPeak(mine) > worstMine) worstMine = HighestPeak(mine), worstMineOrder = title;
    if (HighestPeak(base) > worstBase) worstBase = HighestPeak(base), worstBaseOrder = title;
  }
  std::printf("\nworst peak over all orders: this build %s MB (%s), baseline %s MB (%s)\n", Mb(worstMine).c_str(),
              worstMineOrder.c_str(), Mb(worstBase).c_str(), run.baseline.empty() ? "-" : worstBaseOrder.c_str());
  return failed ? 1 : 0;
}
