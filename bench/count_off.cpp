// The arpeggio lesson's count-off, heard at the output: lesson 25 runs its
// takes with no one singing; the bench records the monitor of a sound-server
// sink of its own and finds every click's start by matching the click
// samples of its data folder against the recording (chord notes and the
// accompaniment sound with the clicks). The clicks of one count-off bar
// fall on a 1,500 ms beat (the lesson's tempo 40); each is measured against
// the bar's beat, set by the median of its clicks (so one click whose attack
// went unheard, found by a later bump of its sound, cannot move the beat the
// others are measured on). The goal is no click more
// than 5 ms off its beat, idle and with the machine loaded: --load N starts N
// busy processes for the bench's run (or run it beside `stress-ng --cpu N`).
//
//   bench_count_off [--baseline PROGRAM] [--load N] [--bars N] [runs]
//
// Each run records the count-off bars of a run's first takes (--bars, 3 by
// default). Each program runs on the data folder built next to it; with
// --baseline the two take turns run by run. Needs the test sound server
// (scripts/test-env.sh). With COUNT_OFF_KEEP=DIR the recordings are kept
// there (44.1 kHz mono s16le) and the bars' trace times told.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"

namespace {
using namespace benchrun;
using Clock = std::chrono::steady_clock;

constexpr double kBeatMs = 1500;
// A bar counts the chord's notes: three beats for a triad, four for a seventh.
int ClicksOfBar(const double barMs) { return std::clamp(static_cast<int>(std::lround(barMs / kBeatMs)), 3, 4); }
constexpr int kRate = 44100;

// The test microphone hears silence at its pace while the bench runs: the
// count-off keeps time by the blocks it captures.
class SilentMicrophone {
 public:
  SilentMicrophone() {
    const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
    if (pipe == nullptr || *pipe == 0) return;
    thread_ = std::thread([this, path = std::string(pipe)] {
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return;
      ::fcntl(fd, F_SETPIPE_SZ, 4096);
      const std::vector<int16_t> chunk(441, 0);
      auto next = Clock::now();
      while (!done_) {
        if (::write(fd, chunk.data(), chunk.size() * sizeof(int16_t)) < 0 && errno != EAGAIN) break;
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
      }
      ::close(fd);
    });
  }
  ~SilentMicrophone() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct Bar {
  double fromMs = 0, toMs = 0;  // the count-off as the trace told it, on the recording's clock
  std::vector<double> clicksMs;  // per beat of the bar; NaN: no click found there
  std::vector<double> scores;    // the best match's score per beat
  // Each click off the bar's beat (ms; NaN where none was found, or where the
  // bar has a single click to go by).
  std::vector<double> Offsets() const {
    std::vector<double> origins;
    for (std::size_t i = 0; i < clicksMs.size(); ++i)
      if (!std::isnan(clicksMs[i])) origins.push_back(clicksMs[i] - kBeatMs * static_cast<double>(i));
    std::vector<double> off(clicksMs.size(), NAN);
    if (origins.size() < 2) return off;
    const double origin = Median(origins);
    for (std::size_t i = 0; i < clicksMs.size(); ++i)
      off[i] = clicksMs[i] - kBeatMs * static_cast<double>(i) - origin;
    return off;
  }
};

// The click samples a count-off may sound, as the data folder has them: the
// numbered clicks and the off-beat ones. Only their first 10 ms are used: the
// attack is what sets a click apart from the chord notes and the
// accompaniment sounding with it, and a click cut short keeps it.
std::vector<std::vector<float>> ClickTemplates(const std::string& dataRoot) {
  std::vector<std::string> names = {"CountNumClick", "CountEeClick", "CountAndClick", "CountAaClick"};
  for (int n = 1; n <= 16; ++n) names.push_back("CountNumClick" + std::to_string(n));
  std::vector<std::vector<float>> templates;
  for (const std::string& name : names) {
    const std::string path = dataRoot + "/Quarvelt/Sonoptra/Sounds/" + name + ".wav";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) continue;
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    for (std::size_t n = 0; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // RIFF chunks after the 12-byte header: the samples are in "data".
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
      const std::size_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | std::size_t{bytes[at + 7]} << 24;
      if (std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4) == "data") {
        std::vector<float> t;
        for (std::size_t i = 0; i + 1 < size && at + 9 + i < bytes.size() && t.size() < kRate / 100; i += 2)
          t.push_back(static_cast<float>(static_cast<int16_t>(bytes[at + 8 + i] | bytes[at + 9 + i] << 8)));
        if (t.size() == kRate / 100) templates.push_back(std::move(t));
        break;
      }
      at += 8 + size + (size & 1);
    }
  }
  return templates;
}

struct Match {
  long at = -1;  // sample of the click's start
  double score = 0;
};

// The best match of any click sample in s[from, to): normalized
// cross-correlation, so a soft click under a loud chord scores as well as a
// click alone; near-silence scores nothing.
Match BestClick(const std::vector<int16_t>& s, const std::vector<std::vector<float>>& templates, long from, long to) {
  Match best;
  if (templates.empty()) return best;
  const long n = static_cast<long>(templates[0].size());
  from = std::max(0L, from);
  to = std::min(static_cast<long>(s.size()) - n, to);
  if (to <= from) return best;
  std::vector<double> norms;
  for (const auto& t : templates) {
    double e = 0;
    for (float v : t) e += double{v} * v;
    norms.push_back(std::sqrt(e));
  }
  double energy = 0;
  const auto sq = [&s](long i) { return static_cast<double>(s[static_cast<std::size_t>(i)]) * s[static_cast<std::size_t>(i)]; };
  for (long j = 0; j < n; ++j) energy += sq(from + j);
  for (long p = from; p < to; ++p) {
    if (p > from) energy += sq(p + n - 1) - sq(p - 1);
    if (energy < n * 100.0 * 100.0) continue;  // under -50 dBFS: nothing to hear
    for (std::size_t k = 0; k < templates.size(); ++k) {
      const float* t = templates[k].data();
      const int16_t* x = s.data() + p;
      double dot = 0;
      for (long j = 0; j < n; ++j) dot += t[j] * x[j];
      const double score = dot / (norms[k] * std::sqrt(energy));
      if (score > best.score) best = {p, score};
    }
  }
  return best;
}

// A match this good is the click sample itself (the chord notes and the
// accompaniment score well under it).
constexpr double kClickScore = 0.6;

// One run of lesson 25: the bars of count-off with their clicks.
std::vector<Bar> RecordCountOffs(const std::string& program, int bars, bool& ok) {
  ok = false;
  std::vector<Bar> found;
  PrivateSink sink("countoff");
  if (sink.module.empty()) return std::fprintf(stderr, "pactl could not make a sink\n"), found;
  AppData data(DataRootNextTo(program), 25, true);
  if (!data.ok()) return std::fprintf(stderr, "no data folder next to %s\n", program.c_str()), found;
  const std::string raw = data.root() + "/monitor.raw";
  MonitorRecording recording;
  Clock::time_point recordStart;
  {
    Program p(program, data.root(), {"PULSE_SINK=" + sink.name});
    const bool menu = OpenLessonMenu(p, data, program);
    if (!menu) return found;
    recordStart = Clock::now();
    recording.Start(sink.name, raw);
    bool lesson = false;
    for (int attempt = 0; attempt < 20 && menu && !lesson; ++attempt) {
      p.ClickAt(160, 568 + 9);  // lesson 25, the first row of the learner's page
      lesson = p.WaitForTrace("-> 37\n", 3000);
    }
    if (!lesson) {
      std::fprintf(stderr, "%s: lesson 25 did not start:\n%s\n", program.c_str(), p.Trace().c_str());
    } else {
      // "Go" until a count-off begins; then the bars as the trace reports them.
      const auto since = [&recordStart] {
        return std::chrono::duration<double, std::milli>(Clock::now() - recordStart).count();
      };
      std::size_t seen = 0;
      bool inBar = false;
      int clicksOfGo = 0;
      const auto deadline = Clock::now() + std::chrono::seconds(120 + 90 * bars);
      auto nextGo = Clock::now();
      while (Clock::now() < deadline && (static_cast<int>(found.size()) < bars || inBar)) {
        const std::string trace = p.Trace();
        for (std::size_t at = trace.find("progress ", seen); at != std::string::npos;
             at = trace.find("progress ", seen)) {
          const std::size_t end = trace.find('\n', at);
          if (end == std::string::npos) break;
          const std::string name = trace.substr(at + 9, end - at - 9);
          seen = end;
          if (name == "BarCountOff" && !inBar) {
            found.push_back({since(), 0, {}, {}});
            inBar = true;
          } else if (name != "BarCountOff" && inBar) {
            found.back().toMs = since();
            inBar = false;
          }
        }
        if (found.empty() && Clock::now() >= nextGo && clicksOfGo < 40) {
          p.ClickAt(820, 162);
          ++clicksOfGo;
          nextGo = Clock::now() + std::chrono::milliseconds(1500);
        }
        SleepMs(5);
      }
      if (inBar) found.pop_back();
      ok = static_cast<int>(found.size()) >= bars;
      if (!ok) std::fprintf(stderr, "%s: %zu count-off bars:\n%s\n", program.c_str(), found.size(), p.Trace().c_str());
    }
  }
  recording.Stop();
  // A bar's first click starts before the trace reports the bar, by up to a
  // second on a busy machine (the window stays under a beat, so that it holds
  // one click's attack); each next one is looked for around its beat, 1,500 ms
  // on from the first, in a window wide enough for any drift seen.
  const std::vector<int16_t> samples = ReadRawSamples(raw);
  if (const char* keep = std::getenv("COUNT_OFF_KEEP"); keep != nullptr && *keep != 0) {
    static int kept = 0;
    const std::string to = std::string(keep) + "/" + std::to_string(::getpid()) + "-" + std::to_string(++kept) + ".raw";
    std::FILE* f = std::fopen(to.c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(samples.data(), sizeof(int16_t), samples.size(), f);
      std::fclose(f);
      std::fprintf(stderr, "recording kept in %s; bars from", to.c_str());
      for (const Bar& bar : found) std::fprintf(stderr, " %.1f..%.1f", bar.fromMs, bar.toMs);
      std::fprintf(stderr, " ms\n");
    }
  }
  const std::vector<std::vector<float>> templates = ClickTemplates(DataRootNextTo(program));
  if (templates.empty()) std::fprintf(stderr, "no click samples in %s\n", DataRootNextTo(program).c_str());
  const auto at = [](double ms) { return std::lround(ms * kRate / 1000); };
  for (Bar& bar : found) {
    const Match first = BestClick(samples, templates, at(bar.fromMs - 1300), at(bar.fromMs + 150));
    bar.scores.push_back(first.score);
    if (first.score < kClickScore) {
      bar.clicksMs.push_back(NAN);
      continue;
    }
    bar.clicksMs.push_back(first.at * 1000.0 / kRate);
    for (int beat = 1; beat < ClicksOfBar(bar.toMs - bar.fromMs); ++beat) {
      const double expected = bar.clicksMs[0] + beat * kBeatMs;
      const Match m = BestClick(samples, templates, at(expected - 150), at(expected + 150));
      bar.scores.push_back(m.score);
      bar.clicksMs.push_back(m.score >= kClickScore ? m.at * 1000.0 / kRate : NAN);
    }
  }
  return found;
}

struct Tally {
  int bars = 0, expected = 0, clicks = 0, measured = 0, over5 = 0;
  double worst = 0;
  std::vector<double> intervals;
  void Add(const std::vector<Bar>& run) {
    for (const Bar& b : run) {
      ++bars;
      expected += ClicksOfBar(b.toMs - b.fromMs);
      const std::vector<double> offsets = b.Offsets();
      for (std::size_t i = 0; i < b.clicksMs.size(); ++i) {
        if (std::isnan(b.clicksMs[i])) continue;
        ++clicks;
        if (i > 0 && !std::isnan(b.clicksMs[i - 1])) intervals.push_back(b.clicksMs[i] - b.clicksMs[i - 1]);
        const double off = offsets[i];
        if (std::isnan(off)) continue;
        ++measured;
        if (std::fabs(off) > 5) ++over5;
        worst = std::max(worst, std::fabs(off));
      }
    }
  }
  void Print(const char* who) const {
    double lo = 0, hi = 0, mean = 0, var = 0;
    if (!intervals.empty()) {
      lo = *std::min_element(intervals.begin(), intervals.end());
      hi = *std::max_element(intervals.begin(), intervals.end());
      for (double v : intervals) mean += v / static_cast<double>(intervals.size());
      for (double v : intervals) var += (v - mean) * (v - mean) / static_cast<double>(intervals.size());
    }
    std::printf("| %-10s | %4d | %5d/%-5d | %8d | %9d | %14.1f | %6.1f .. %6.1f | %7.1f |\n", who, bars, clicks,
                expected, measured, over5, worst, lo, hi, std::sqrt(var));
  }
};

// Each bar's clicks off the bar's beat (ms; "-": no click found or none to
// measure against), and the weakest match of the bar.
void PrintRun(int run, const char* who, const std::vector<Bar>& bars) {
  std::printf("run %d: %s", run, who);
  for (const Bar& b : bars) {
    std::printf(" [");
    const std::vector<double> offsets = b.Offsets();
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (std::isnan(offsets[i]))
        std::printf("%s-", i > 0 ? " " : "");
      else
        std::printf("%s%+.1f", i > 0 ? " " : "", offsets[i]);
    }
    std::printf(" | %.2f]", b.scores.empty() ? 0.0 : *std::min_element(b.scores.begin(), b.scores.end()));
  }
  std::printf(" ms off the beat | weakest match\n");
}

int TakeBars(std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--bars") continue;
    const int n = std::max(1, std::atoi(args[i + 1].c_str()));
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return n;
  }
  return 3;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string baseline = TakeBaseline(args);
  const int busy = TakeLoad(args);
  const int bars = TakeBars(args);
  const std::string program = ProgramNextTo(argv[0]);
  const int runs = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 3;
  Tally mine, base;
  {
    const SilentMicrophone microphone;
    const Load load(busy);
    for (int i = 0; i < runs; ++i) {
      bool ok = false;
      if (!baseline.empty()) {
        const std::vector<Bar> b = RecordCountOffs(baseline, bars, ok);
        if (!ok) return 1;
        PrintRun(i + 1, "baseline ", b);
        base.Add(b);
      }
      const std::vector<Bar> g = RecordCountOffs(program, bars, ok);
      if (!ok) return 1;
      PrintRun(i + 1, "", g);
      mine.Add(g);
    }
  }
  std::printf("\nlesson 25's count-off clicks at the output, %d busy processes beside the bench (goal: none over 5 ms "
              "off its beat)\n",
              busy);
  std::printf("| build      | bars | found/expected | measured | over 5 ms | worst off (ms) | intervals (ms)   | SD (ms) |\n");
  std::printf("|------------|------|----------------|----------|-----------|----------------|------------------|---------|\n");
  mine.Print("this build");
  if (!baseline.empty()) base.Print("baseline");
  return 0;
}
