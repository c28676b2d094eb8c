// Lessons entered from the lesson menu again and again, as a learner goes in
// and out, counting how the program ends on the way. Each entry clicks the
// lesson's row, waits until the lesson is ready for the learner (an exercise
// offers its options: "progress MakeSelections"; a narrated lesson shows its
// first page), quits back to the menu and waits for it. A program that ends
// meanwhile is counted by how it ended (a signal: a crash; a stop line; or
// another end), and a new one takes the remaining entries; so is a step that
// never comes (the program is then ended). A program takes at most 20
// entries, so that first entries (the notation read ahead from the menu)
// come often too.
//
//   bench_lesson_entries [--program PROGRAM] [LESSON=ENTRIES ...]
//
// Default 25=200 1=50 2=50 8=50 11=50 13=50 19=50 24=50 (the arpeggio lesson,
// the narrated lessons, the singing lessons). PROGRAM (default: the build's)
// runs on the data folder built beside it. Meant to run beside a load
// (stress-ng --cpu 16). Needs a display and a sound server
// (scripts/test-env.sh).
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/intro/intro_rules.h"
#include "support/program_run.h"

namespace {
using namespace benchrun;

constexpr int kMenuRowY1[8] = {568, 546, 524, 502, 480, 458, 438, 416};
constexpr int kNarratedQuit[2] = {834, 37};
constexpr int kExerciseQuit[2] = {944, 70};
constexpr int kChangeLesson[2] = {770, 217};
constexpr int kStepMs = 180000;
constexpr int kEntriesPerProgram = 20;

struct Counts {
  int entries = 0;    // entries that reached the lesson and came back to the menu
  int crashes = 0;    // ended by a signal
  int logged = 0;     // of those, with the crash line on standard error
  int stops = 0;      // ended with a stop line
  int otherEnds = 0;  // ended otherwise, or a step that never came
  std::vector<std::string> notes;
};

// How a child ended, looked at without reaping it (the Program owns the pid):
// the signal, -1 for an exit, 0 while it runs.
int EndSignal(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid) return 0;
  return info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED ? info.si_status : -1;
}

class Session {
 public:
  Session(const std::string& program, int lesson) : program_(program), lesson_(lesson) {}

  // One entry and the way back; false when the program must be started anew.
  bool Enter(Counts& c) {
    if (!p_ && !Start(c)) return false;
    std::size_t mark = p_->Trace().size();
    // A click before the menu takes input is lost: clicked until the lesson comes.
    bool entered = false;
    for (int attempt = 0; attempt < 30 && !entered; ++attempt) {
      p_->ClickAt(160, kMenuRowY1[(lesson_ - 1) % 8] + 9);
      entered = Since("6 -> ", mark, 2000);
      if (Ended()) return Lost(c, "entering");
    }
    if (!entered) return Lost(c, "the lesson was not entered");
    if (!Since(ReadyLine(), mark, kStepMs)) return Lost(c, "no " + ReadyLine().substr(0, ReadyLine().size() - 1));
    mark = p_->Trace().size();
    const bool narrated = lesson_ <= 2;
    const int* quit = narrated ? kNarratedQuit : kExerciseQuit;
    bool left = false;
    for (int attempt = 0; attempt < 30 && !left; ++attempt) {
      p_->ClickAt(quit[0], quit[1]);
      left = Since("-> 6\n", mark, 2000) || Since("-> 135\n", mark, 1);
      if (Ended()) return Lost(c, "quitting");
    }
    // An exercise quit shows its result first.
    for (int attempt = 0; attempt < 30 && p_->Trace().find("-> 6\n", mark) == std::string::npos; ++attempt) {
      p_->ClickAt(kChangeLesson[0], kChangeLesson[1]);
      Since("-> 6\n", mark, 2000);
      if (Ended()) return Lost(c, "leaving the result");
    }
    if (p_->Trace().find("-> 6\n", mark) == std::string::npos) return Lost(c, "the menu did not come back");
    ++c.entries;
    if (++entriesHere_ == kEntriesPerProgram) {
      p_.reset();
      data_.reset();
    }
    return true;
  }

 private:
  std::string ReadyLine() const {
    if (lesson_ == 1) return std::string("progress ") + IntroProgressName(2) + "\n";
    if (lesson_ == 2) return std::string("progress ") + ChordsIntroLessonProgressName(2) + "\n";
    return "progress MakeSelections\n";
  }

  bool Start(Counts& c) {
    entriesHere_ = 0;
    data_ = std::make_unique<AppData>(DataRootNextTo(program_), lesson_, true);
    if (!data_->ok()) return c.notes.push_back("no data folder next to " + program_), false;
    p_ = std::make_unique<Program>(program_, data_->root());
    if (!p_->WaitForTrace("-> 3\n", kStepMs) || p_->Window() == 0) return Lost(c, "no user selection");
    bool menu = false;
    for (int attempt = 0; attempt < 30 && !menu; ++attempt) {
      p_->ClickAt(260, 577 - 22 * data_->learnerRow());
      menu = p_->WaitForTrace("-> 6\n", 2000);
    }
    return menu || Lost(c, "no lesson menu");
  }

  bool Ended() const { return EndSignal(p_->pid()) != 0; }

  // Waits for text in the trace from mark on; false at a stop or the program's end.
  bool Since(const std::string& text, std::size_t mark, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const std::string t = p_->Trace();
      if (t.find(text, mark) != std::string::npos) return true;
      if (StopTraced(t, mark) || Ended() || std::chrono::steady_clock::now() > deadline)
        return false;
      SleepMs(5);
    }
  }

  // The program ended or went no further: counted, and ended for a new one.
  bool Lost(Counts& c, const std::string& where) {
    for (int waited = 0; waited < 3000 && EndSignal(p_->pid()) == 0 && StopTraced(p_->Trace());
         waited += 10)
      SleepMs(10);  // a stop line comes before its exit
    const int signal = EndSignal(p_->pid());
    const std::string trace = p_->Trace();
    const std::string tail = trace.substr(trace.size() > 400 ? trace.size() - 400 : 0);
    if (signal > 0) {
      ++c.crashes;
      if (trace.find("crashed with signal") != std::string::npos) ++c.logged;
      c.notes.push_back("signal " + std::to_string(signal) + " (" + strsignal(signal) + ") " + where + ":\n" + tail);
    } else if (StopTraced(trace)) {
      ++c.stops;
      c.notes.push_back("stop " + where + ":\n" + tail);
    } else {
      ++c.otherEnds;
      c.notes.push_back((signal < 0 ? "exit " : "no end, no step ") + where + ":\n" + tail);
    }
    p_.reset();
    data_.reset();
    return false;
  }

  std::string program_;
  int lesson_;
  std::unique_ptr<AppData> data_;
  std::unique_ptr<Program> p_;
  int entriesHere_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string program = ProgramNextTo(argv[0]);
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--program") {
      program = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      break;
    }
  if (args.empty()) args = {"25=200", "1=50", "2=50", "8=50", "11=50", "13=50", "19=50", "24=50"};
  std::printf("%s\n| lesson | asked | entries | crashes (logged) | stops | other ends |\n|---|---|---|---|---|---|\n",
              program.c_str());
  std::fflush(stdout);
  bool clean = true;
  for (const std::string& arg : args) {
    const int lesson = std::atoi(arg.c_str());
    const std::size_t eq = arg.find('=');
    const int asked = eq == std::string::npos ? 0 : std::atoi(arg.c_str() + eq + 1);
    if (lesson < 1 || lesson > 29 || asked < 1) return std::fprintf(stderr, "not LESSON=ENTRIES: %s\n", arg.c_str()), 2;
    Counts c;
    Session s(program, lesson);
    // A program that cannot even be started counts once, and the lesson is given up.
    for (int tries = 0; c.entries < asked && tries < asked + 20; ++tries)
      if (!s.Enter(c) && c.entries == 0 && c.crashes + c.stops + c.otherEnds >= 3) break;
    for (const std::string& note : c.notes) std::fprintf(stderr, "lesson %d: %s\n", lesson, note.c_str());
    std::printf("| %d | %d | %d | %d (%d) | %d | %d |\n", lesson, asked, c.entries, c.crashes, c.logged, c.stops,
                c.otherEnds);
    std::fflush(stdout);
    clean = clean && c.entries == asked && c.crashes + c.stops + c.otherEnds == 0;
  }
  return clean ? 0 : 1;
}
