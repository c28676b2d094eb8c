// Start-up time of the real program, over several runs, from process start
// to its first frame on the window (the loading screen) and to the hand-over
// of the first screen a learner uses: the installation (the trace line
// "screen 0 -> 2", no users file yet) and the user selection ("screen 0 -> 3",
// with a users file of an administrator and one learner). Each is taken as
// wall time, as the CPU time of the program's main thread (which a loaded
// machine does not inflate) and as the CPU time of all its threads, ended
// ones too; every run is printed, then the medians.
//
//   bench_startup [--baseline PROGRAM] [application-data root] [runs]
//
// With --baseline, another build of the program (for example the main branch
// built in a worktree of its own) runs on the same data in the same session,
// the two taking turns run by run so that the machine's load falls on both
// alike; the medians of both are printed side by side.
//
// The root must hold Quarvelt/Sonoptra with the packs and samples (default:
// the built data folder); it is copied to a temporary folder first, so the
// runs write nothing into it. Needs a display and a sound server, as the program
// does (scripts/test-env.sh provides both).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
// The window named "sonoptra" among the display's top-level windows (the
// runs take turns, so there is at most one); 0 when there is none yet.
Window ProgramWindow(Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::strcmp(name, "sonoptra") == 0) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Whether the window shows a loading frame: the progress bar's dark magenta
// frame, which every loading frame draws, under its left end (the bar runs
// from x 345, y 100 to 120 upwards, in a 775-pixel-high window).
bool ShowsLoadingFrame(Display* display, Window window) {
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XImage* image = XGetImage(display, window, 470, 775 - 110, 1, 1, AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (image == nullptr) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const int red = static_cast<int>((pixel >> 16) & 0xff), green = static_cast<int>((pixel >> 8) & 0xff);
  return red > 80 && green < red / 2;
}

struct Start {
  double ms = -1;             // wall time to the hand-over
  double cpuMs = -1;          // main-thread CPU time to the hand-over
  double allCpuMs = -1;       // all threads' CPU time to the hand-over
  double frameMs = -1;        // wall time to the first frame shown
  double frameAllCpuMs = -1;  // all threads' CPU time to the first frame shown
};

// One run: the times until the first frame and the hand-over line, or -1.
Start TimeOneStart(Display* display, const std::string& program, const std::string& root, const char* handOver) {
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
  const auto sinceStart = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  std::string text;
  Start result;
  const std::string mainThread = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
  const std::string process = "/proc/" + std::to_string(pid) + "/stat";
  Window window = 0;
  const auto deadline = start + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // Until the first frame, the window is looked at every millisecond.
    const bool framed = result.frameMs >= 0;
    if (!framed) {
      if (window == 0) window = ProgramWindow(display);
      if (window != 0 && ShowsLoadingFrame(display, window)) {
        result.frameAllCpuMs = 1000 * benchrun::ProcessCpuSeconds(pid);
        result.frameMs = sinceStart();
      }
    }
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, framed ? 100 : 1) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.find(handOver) != std::string::npos) {
      result.cpuMs = 1000 * benchrun::ThreadCpuSeconds(pid, pid);
      result.allCpuMs = 1000 * benchrun::ProcessCpuSeconds(pid);
      result.ms = sinceStart();
      break;
    }
    if (benchrun::StopTraced(text)) break;
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(fds[0]);
  if (result.ms < 0) std::fprintf(stderr, "no hand-over; the program said:\n%s\n", text.c_str());
  if (result.ms >= 0 && result.frameMs < 0) std::fprintf(stderr, "the first frame was not seen\n");
  return result;
}

// Every run's times of one program at one place.
struct Runs {
  std::vector<double> frame, frameAll, ms, cpu, all;
  void Add(const Start& s) {
    frame.push_back(s.frameMs);
    frameAll.push_back(s.frameAllCpuMs);
    ms.push_back(s.ms);
    cpu.push_back(s.cpuMs);
    all.push_back(s.allCpuMs);
  }
};

void PrintRun(int run, const char* who, const Start& s) {
  std::printf("run %d %-9s first frame %5.0f ms, %4.0f CPU-ms; hand-over %5.0f ms, main thread %4.0f CPU-ms, "
              "all threads %4.0f CPU-ms\n",
              run, who, s.frameMs, s.frameAllCpuMs, s.ms, s.cpuMs, s.allCpuMs);
}

void PrintMedians(const char* who, const Runs& r) {
  using benchrun::Median;
  std::printf("| %-9s | %5.0f | %5.0f | %5.0f | %5.0f | %5.0f |\n", who, Median(r.frame), Median(r.frameAll),
              Median(r.ms), Median(r.cpu), Median(r.all));
}
}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string program = benchrun::ProgramNextTo(argv[0]);
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string baseline = benchrun::TakeBaseline(args);
  const std::string source =
      !args.empty() && !args[0].empty() ? args[0] : benchrun::DataRootNextTo(program);
  const int runs = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 7;
  const std::string data = source + "/Quarvelt/Sonoptra";
  if (!fs::exists(data + "/Sounds") || !fs::exists(data + "/images.prod")) {
    std::fprintf(stderr, "%s lacks Sounds/ or images.prod/\n", data.c_str());
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  struct Place {
    const char* name;
    const char* handOver;
    int learnerLesson;
  };
  const Place places[] = {{"installation", "screen 0 -> 2", 0}, {"user selection", "screen 0 -> 3", 1}};
  std::vector<std::pair<Runs, Runs>> results;
  for (const Place& place : places) {
    const benchrun::AppData appData(source, place.learnerLesson);
    if (!appData.ok()) return 1;
    std::printf("%s:\n", place.name);
    Runs mine, base;
    for (int i = 1; i <= runs; ++i) {
      if (!baseline.empty()) {
        const Start b = TimeOneStart(display, baseline, appData.root(), place.handOver);
        if (b.ms < 0) return 1;
        PrintRun(i, "baseline", b);
        base.Add(b);
      }
      const Start s = TimeOneStart(display, program, appData.root(), place.handOver);
      if (s.ms < 0) return 1;
      PrintRun(i, "this", s);
      mine.Add(s);
    }
    results.emplace_back(mine, base);
  }
  std::printf("\nmedians of %d runs: first frame (wall ms, all threads' CPU-ms), hand-over (wall ms, main thread's "
              "and all threads' CPU-ms)\n",
              runs);
  for (std::size_t k = 0; k < results.size(); ++k) {
    std::printf("\n%s\n| build     | frame | CPU   | ready | main  | all   |\n|---|---|---|---|---|---|\n",
                places[k].name);
    PrintMedians("this", results[k].first);
    if (!baseline.empty()) PrintMedians("baseline", results[k].second);
  }
  if (!baseline.empty()) std::printf("\nbaseline: %s\n", baseline.c_str());
  XCloseDisplay(display);
  return 0;
}
