// When a singing take begins, against the moment its bar shows full: the
// screen of every singing lesson says "Start Singing when the yellow bar
// reaches the end" (lesson 25 fills its bar over the count-off), so a learner
// who starts then should find the take's first recorded sample no later than
// one tick (46 ms) after that frame.
//
// The bench sings a time code into the test microphone: a noise whose every
// sample is a known function of its place in the stream, sung at the pace of
// the clock. It enters each lesson, clicks Go, watches the bar's last pixel
// on the window, and once the take runs ends it with Quit, which saves the
// take (ResourceFiles/soundout.raw); the take's first block, found in the
// time code, says when its first sample was sung. The figure per take is
// that moment less the first look at the full bar (ms; negative: the take
// holds sound from before the bar was full). A take that could not be
// measured is counted, said on standard error, and left by Quit.
//
//   bench_take_start [--baseline PROGRAM] [--load N] [--lessons 8,11,...] [takes]
//
// takes per lesson (4 by default); lessons 8, 11, 13, 19, 24 and 25 by
// default. Each program runs on the data folder built next to it; --load N
// runs N busy processes beside (or run it beside `stress-ng --cpu N`). Needs
// the test display and sound server (scripts/test-env.sh).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"

namespace {
using namespace benchrun;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kPiece = 441;  // 10 ms
constexpr int kMenuRowY1[8] = {568, 546, 524, 502, 480, 458, 438, 416};

double MsSince(Clock::time_point origin, Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t - origin).count();
}

// The time code's sample at a place of the stream: a hash of the place,
// spread over +-4000.
int16_t CodeSample(int64_t place) {
  uint64_t z = static_cast<uint64_t>(place) + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<int16_t>(static_cast<int64_t>(z % 8001) - 4000);
}

// Writes the time code into the pipe microphone at the pace of the clock:
// the sample at place p is sung at p / 44.1 ms after the writer's start.
// What is due goes in every millisecond or so; what the pipe does not take
// yet is written as soon as it does, so the stream stays whole (a busy
// machine delays a piece on its way, as a sound card's latency does, and
// does not move when it was sung). Only a backlog beyond kMostBehind is
// dropped, its places skipped.
class TimeCodeMicrophone {
 public:
  explicit TimeCodeMicrophone(Clock::time_point origin) : origin_(origin) {
    const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
    if (pipe == nullptr || *pipe == 0) return;
    ok_ = true;
    started_ = Clock::now();
    thread_ = std::thread([this, path = std::string(pipe)] { Run(path); });
  }
  ~TimeCodeMicrophone() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return ok_; }
  // When the sample at a place was sung (ms from the origin).
  double TimeOf(int64_t place) const { return MsSince(origin_, started_) + static_cast<double>(place) * 1000.0 / kRate; }
  // The place sung at a time (ms from the origin).
  int64_t PlaceAt(double ms) const { return static_cast<int64_t>((ms - MsSince(origin_, started_)) * kRate / 1000); }

 private:
  static constexpr int64_t kMostBehind = kRate / 5;
  void Run(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    ::fcntl(fd, F_SETPIPE_SZ, 4096);
    std::vector<int16_t> due;
    for (int64_t place = 0; !done_;) {
      const int64_t now = PlaceAt(MsSince(origin_, Clock::now()));
      if (now - place > kMostBehind) place = now - kMostBehind;
      due.clear();
      for (int64_t p = place; p < now; ++p) due.push_back(CodeSample(p));
      const ssize_t n = due.empty() ? 0 : ::write(fd, due.data(), due.size() * sizeof(int16_t));
      if (n < 0 && errno != EAGAIN) break;
      if (n > 0) place += n / static_cast<ssize_t>(sizeof(int16_t));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  }

  Clock::time_point origin_, started_;
  bool ok_ = false;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The bar's last pixel (x 746 of 600..747, y 315 up): lit only on the frame
// on which the bar is full, whatever its length.
class BarWatch {
 public:
  BarWatch(unsigned long window) : window_(window), display_(XOpenDisplay(nullptr)) {}
  ~BarWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Full() {
    if (display_ == nullptr) return false;
    XImage* image = XGetImage(display_, window_, 746, 774 - 315, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
    return r > 240 && g > 200 && b < 110;
  }

 private:
  unsigned long window_;
  Display* display_;
};

int ScreenOf(int lesson) {
  switch (lesson) {
    case 8: return 20;
    case 11: return 23;
    case 13: return 25;
    case 19: return 31;
    case 24: return 36;
    case 25: return 37;
    default: return -1;
  }
}

std::vector<int16_t> ReadTake(const std::string& path) { return ReadRawSamples(path); }

// Where the take's first block (after the 2048-sample lead) lies in the time
// code, searched between two places; -1 when it is not found. A stretch of
// the block is looked for, the first that is found (a sample the sound
// server lost on a busy machine spoils only the stretch it falls in).
int64_t FindInCode(const std::vector<int16_t>& take, int64_t from, int64_t to) {
  constexpr int kLead = 2048, kSpan = 128;
  std::vector<int16_t> code(static_cast<std::size_t>(std::max<int64_t>(0, to - from + 2048)));
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = CodeSample(from + static_cast<int64_t>(i));
  for (int offset = 0; offset + kSpan <= 2048; offset += kSpan) {
    if (static_cast<int>(take.size()) < kLead + offset + kSpan) return -1;
    const int16_t* mine = take.data() + kLead + offset;
    double own = 0;
    for (int i = 0; i < kSpan; ++i) own += double(mine[i]) * mine[i];
    if (own <= 0) continue;
    for (int64_t j = offset; j + kSpan <= static_cast<int64_t>(code.size()); ++j) {
      double dot = 0, energy = 0;
      for (int i = 0; i < kSpan; ++i) {
        const double c = code[static_cast<std::size_t>(j + i)];
        dot += c * mine[i];
        energy += c * c;
      }
      if (dot / std::sqrt(energy * own) > 0.95) return from + j - offset;
    }
  }
  return -1;
}

struct LessonResult {
  std::vector<double> offsets;  // ms from the full bar to the take's first sample
  int failed = 0;               // takes that could not be measured
  std::string failure;          // why none could be
};

// One run of a program: each lesson entered `takes` times, every take ended
// by Quit once it runs.
std::vector<LessonResult> RunProgram(const std::string& program, const std::vector<int>& lessons, int takes) {
  std::vector<LessonResult> results(lessons.size());
  constexpr int kLearnerLesson = 25;
  const AppData data(DataRootNextTo(program), kLearnerLesson, true);
  if (!data.ok()) {
    for (LessonResult& r : results) r.failure = "no data folder next to " + program;
    return results;
  }
  const Clock::time_point origin = Clock::now();
  TimeCodeMicrophone microphone(origin);
  if (!microphone.ok()) {
    for (LessonResult& r : results) r.failure = "no test microphone (SONOPTRA_MIC_PIPE)";
    return results;
  }
  Program p(program, data.root());
  if (!OpenLessonMenu(p, data, program)) {
    for (LessonResult& r : results) r.failure = "no lesson menu";
    return results;
  }
  BarWatch bar(p.Window());
  const std::string take = data.root() + "/Quarvelt/Sonoptra/ResourceFiles/soundout.raw";
  std::size_t mark = 0;
  const auto since = [&](const std::string& text, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      const std::string trace = p.Trace();
      if (trace.find(text, mark) != std::string::npos) return true;
      if (StopTraced(trace, mark)) return false;
      SleepMs(10);
    }
    return false;
  };
  // One take: the lesson entered from the menu, Go, the bar watched, the take
  // ended by Quit once it runs and found in the time code. An empty string,
  // or what went wrong.
  const auto measure = [&](int lesson, LessonResult& result) -> std::string {
    // The menu opens on the page of the lesson last taken: turned back to
    // the first page (PreviousPage does nothing there), then on.
    for (int page = 1; page < 4; ++page) p.ClickAt(90, 363), SleepMs(500);
    for (int page = 1; page < (lesson - 1) / 8 + 1; ++page) p.ClickAt(230, 363), SleepMs(500);
    mark = p.Trace().size();
    p.ClickAt(160, kMenuRowY1[(lesson - 1) % 8] + 9);
    if (!since("-> " + std::to_string(ScreenOf(lesson)) + "\n", 20000)) return "the lesson did not start";
    SleepMs(1500);
    // Go, until the lesson leaves its options (a click while the screen
    // still waits is not taken).
    bool going = false;
    for (int attempt = 0; attempt < 10 && !going; ++attempt) {
      mark = p.Trace().size();
      p.ClickAt(820, 162);
      going = since("progress PrepareChord\n", 1500);
    }
    if (!going) return "Go started nothing";
    // The take may begin before the bar is seen full: its line is looked for from here.
    mark = p.Trace().size();
    double fullAt = NAN;
    for (const auto deadline = Clock::now() + std::chrono::seconds(30); Clock::now() < deadline && std::isnan(fullAt);) {
      if (bar.Full()) fullAt = MsSince(origin, Clock::now());
      else SleepMs(1);
    }
    if (std::isnan(fullAt)) return "the bar was never seen full";
    if (!since("progress animation1\n", 5000)) return "no take";
    SleepMs(1500);
    std::remove(take.c_str());
    mark = p.Trace().size();
    p.ClickAt(944, 70);  // Quit
    if (!since("-> 135\n", 10000)) return "Quit did not end the take";
    const std::vector<int16_t> samples = ReadTake(take);
    const int64_t around = microphone.PlaceAt(fullAt);
    const int64_t first = FindInCode(samples, around - kRate, around + 3 * kRate);
    if (first < 0) return "the take's first block is not in the time code";
    result.offsets.push_back(microphone.TimeOf(first) - fullAt);
    return "";
  };
  for (std::size_t li = 0; li < lessons.size(); ++li) {
    LessonResult& result = results[li];
    for (int t = 0; t < takes; ++t) {
      const std::string failed = measure(lessons[li], result);
      if (!failed.empty()) {
        ++result.failed;
        std::fprintf(stderr, "%s: lesson %d take %d: %s\n", program.c_str(), lessons[li], t + 1, failed.c_str());
        // Out of the lesson, whatever step it stands in.
        mark = p.Trace().size();
        p.ClickAt(944, 70);
        since("-> 135\n", 10000);
      }
      SleepMs(800);
      mark = p.Trace().size();
      for (int attempt = 0; attempt < 5; ++attempt) {
        p.ClickAt(770, 217);  // ChangeLesson
        if (since("-> 6\n", 3000)) break;
      }
      SleepMs(1000);
    }
  }
  return results;
}

std::vector<int> ParseLessons(const std::string& list) {
  std::vector<int> lessons;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t comma = list.find(',', at);
    const int lesson = std::atoi(list.substr(at, comma - at).c_str());
    if (ScreenOf(lesson) > 0) lessons.push_back(lesson);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return lessons;
}

void PrintRow(const char* who, int lesson, const LessonResult& r) {
  if (!r.failure.empty() || r.offsets.empty()) {
    std::printf("%-9s | %6d | %s\n", who, lesson, r.failure.empty() ? "no take measured" : r.failure.c_str());
    return;
  }
  const auto [lo, hi] = std::minmax_element(r.offsets.begin(), r.offsets.end());
  std::string each;
  for (double v : r.offsets) each += " " + std::to_string(static_cast<int>(std::lround(v)));
  std::printf("%-9s | %6d | %5zu | %6d | %6.0f | %6.0f | %6.0f |%s\n", who, lesson, r.offsets.size(), r.failed,
              Median(r.offsets), *lo, *hi, each.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string baseline = TakeBaseline(args);
  const int busy = TakeLoad(args);
  std::vector<int> lessons = {8, 11, 13, 19, 24, 25};
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--lessons") continue;
    lessons = ParseLessons(args[i + 1]);
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    break;
  }
  const int takes = args.empty() ? 4 : std::max(1, std::atoi(args[0].c_str()));
  const std::string program = ProgramNextTo(argv[0]);
  std::printf("The take's first sample against the full bar (ms), %d take(s) per lesson%s\n", takes,
              busy > 0 ? (", " + std::to_string(busy) + " busy processes beside").c_str() : "");
  const Load load(busy);
  const std::vector<LessonResult> mine = RunProgram(program, lessons, takes);
  std::vector<LessonResult> base;
  if (!baseline.empty()) base = RunProgram(baseline, lessons, takes);
  std::printf("%-9s | lesson | takes | failed | median |    min |    max | each\n", "program");
  for (std::size_t i = 0; i < lessons.size(); ++i) {
    PrintRow("this", lessons[i], mine[i]);
    if (!base.empty()) PrintRow("baseline", lessons[i], base[i]);
  }
  return 0;
}
