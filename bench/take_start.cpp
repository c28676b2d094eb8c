// When a singing take begins, against the moment its bar shows full: the
// screen of every singing lesson says "Start Singing when the yellow bar
// reaches the end" (lesson 25 fills its bar over the count-off), so a learner
// who starts then should find the take's first recorded sample no later than
// one tick (46 ms) after that frame.
//
// The bench writes a time code into the test microphone: a noise whose every
// sample is a known function of its place in the stream, each 10 ms piece
// written at a time the bench notes. It enters each lesson, clicks Go,
// watches the bar's last pixel on the window, and once the take runs ends it
// with Quit, which saves the take (ResourceFiles/soundout.raw); the take's
// first block, found in the time code, says when its first sample went into
// the microphone. The figure per take is that moment less the first look at
// the full bar (ms; negative: the take holds sound from before the bar was
// full).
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

// Writes the time code into the pipe microphone in 10 ms pieces, at the
// pace of the clock, and notes when each piece went in.
class TimeCodeMicrophone {
 public:
  explicit TimeCodeMicrophone(Clock::time_point origin) : origin_(origin) {
    const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
    if (pipe == nullptr || *pipe == 0) return;
    ok_ = true;
    thread_ = std::thread([this, path = std::string(pipe)] { Run(path); });
  }
  ~TimeCodeMicrophone() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return ok_; }
  // When the sample at a place went in (ms from the origin); NaN when unknown.
  double TimeOf(int64_t place) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const int64_t piece = place / kPiece;
    if (piece < 0 || piece >= static_cast<int64_t>(times_.size())) return NAN;
    return times_[static_cast<std::size_t>(piece)] + static_cast<double>(place % kPiece) * 1000.0 / kRate;
  }
  // The place of the stream written at a time (ms from the origin).
  int64_t PlaceAt(double ms) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = std::lower_bound(times_.begin(), times_.end(), ms);
    return static_cast<int64_t>(it - times_.begin()) * kPiece;
  }

 private:
  void Run(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    ::fcntl(fd, F_SETPIPE_SZ, 4096);
    std::vector<int16_t> piece(kPiece);
    auto next = Clock::now();
    for (int64_t k = 0; !done_; ++k) {
      for (int i = 0; i < kPiece; ++i) piece[static_cast<std::size_t>(i)] = CodeSample(k * kPiece + i);
      const double at = MsSince(origin_, Clock::now());
      // A piece the server does not take (no one captures) is lost; its
      // place in the code is skipped all the same.
      if (::write(fd, piece.data(), piece.size() * sizeof(int16_t)) < 0 && errno != EAGAIN) break;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        times_.push_back(at);
      }
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
    ::close(fd);
  }

  Clock::time_point origin_;
  bool ok_ = false;
  std::atomic<bool> done_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<double> times_;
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
// code, searched from a place on; -1 when it is not found.
int64_t FindInCode(const std::vector<int16_t>& take, int64_t from, int64_t to) {
  constexpr int kLead = 2048, kSpan = 512;
  if (static_cast<int64_t>(take.size()) < kLead + kSpan) return -1;
  double own = 0;
  for (int i = 0; i < kSpan; ++i) own += double(take[kLead + i]) * take[kLead + i];
  if (own <= 0) return -1;
  std::vector<int16_t> code(static_cast<std::size_t>(std::max<int64_t>(0, to - from + kSpan)));
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = CodeSample(from + static_cast<int64_t>(i));
  double best = 0;
  int64_t at = -1;
  for (int64_t j = 0; j + kSpan <= static_cast<int64_t>(code.size()); ++j) {
    double dot = 0, energy = 0;
    for (int i = 0; i < kSpan; ++i) {
      const double c = code[static_cast<std::size_t>(j + i)];
      dot += c * take[kLead + i];
      energy += c * c;
    }
    const double r = dot / std::sqrt(energy * own);
    if (r > best) best = r, at = from + j;
  }
  return best > 0.9 ? at : -1;
}

struct LessonResult {
  std::vector<double> offsets;  // ms from the full bar to the take's first sample
  std::string failure;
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
  for (std::size_t li = 0; li < lessons.size(); ++li) {
    const int lesson = lessons[li];
    const std::string state = std::to_string(ScreenOf(lesson));
    LessonResult& result = results[li];
    for (int t = 0; t < takes && result.failure.empty(); ++t) {
      const std::string which = "lesson " + std::to_string(lesson) + " take " + std::to_string(t + 1) + ": ";
      // The menu opens on the page of the lesson last taken: turned back to
      // the first page (PreviousPage does nothing there), then on.
      for (int page = 1; page < 4; ++page) p.ClickAt(90, 363), SleepMs(500);
      for (int page = 1; page < (lesson - 1) / 8 + 1; ++page) p.ClickAt(230, 363), SleepMs(500);
      std::size_t mark = p.Trace().size();
      p.ClickAt(160, kMenuRowY1[(lesson - 1) % 8] + 9);
      const auto since = [&](const std::string& text, int timeoutMs) {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
          const std::string trace = p.Trace();
          if (trace.find(text, mark) != std::string::npos) return true;
          if (StopTraced(trace, mark)) return false;
          SleepMs(10);
        }
        return false;
      };
      if (!since("-> " + state + "\n", 20000)) {
        const std::string trace = p.Trace();
        result.failure = which + "the lesson did not start; the trace ends: " + trace.substr(trace.size() > 400 ? trace.size() - 400 : 0);
        break;
      }
      SleepMs(1500);
      // Go, until the lesson leaves its options (a click while the screen
      // still waits is not taken).
      bool going = false;
      for (int attempt = 0; attempt < 10 && !going; ++attempt) {
        mark = p.Trace().size();
        p.ClickAt(820, 162);
        going = since("progress PrepareChord\n", 1500);
      }
      if (!going) {
        result.failure = which + "Go started nothing";
        break;
      }
      double fullAt = NAN;
      for (const auto deadline = Clock::now() + std::chrono::seconds(30); Clock::now() < deadline;) {
        if (bar.Full()) {
          fullAt = MsSince(origin, Clock::now());
          break;
        }
        SleepMs(1);
      }
      if (std::isnan(fullAt)) {
        result.failure = which + "the bar was never seen full";
        break;
      }
      mark = p.Trace().size();
      if (!since("progress animation1\n", 5000)) {
        result.failure = which + "no take";
        break;
      }
      SleepMs(1500);
      std::remove(take.c_str());
      mark = p.Trace().size();
      p.ClickAt(944, 70);  // Quit
      if (!since("-> 135\n", 10000)) {
        result.failure = which + "Quit did not end the take";
        break;
      }
      const std::vector<int16_t> samples = ReadTake(take);
      const int64_t around = microphone.PlaceAt(fullAt);
      const int64_t first = FindInCode(samples, around - kRate, around + 3 * kRate);
      if (first < 0) {
        result.failure = which + "the take's first block is not in the time code";
        break;
      }
      result.offsets.push_back(microphone.TimeOf(first) - fullAt);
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
  if (!r.failure.empty()) {
    std::printf("%-9s | %6d | %s\n", who, lesson, r.failure.c_str());
    return;
  }
  const auto [lo, hi] = std::minmax_element(r.offsets.begin(), r.offsets.end());
  std::string each;
  for (double v : r.offsets) each += " " + std::to_string(static_cast<int>(std::lround(v)));
  std::printf("%-9s | %6d | %5zu | %6.0f | %6.0f | %6.0f |%s\n", who, lesson, r.offsets.size(), Median(r.offsets),
              *lo, *hi, each.c_str());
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
  std::printf("%-9s | lesson | takes | median |    min |    max | each\n", "program");
  for (std::size_t i = 0; i < lessons.size(); ++i) {
    PrintRow("this", lessons[i], mine[i]);
    if (!base.empty()) PrintRow("baseline", lessons[i], base[i]);
  }
  return 0;
}
