// Holes in the program's tones: lesson 10 (ear training, 50 cents) plays its
// first question's two 2-second sine tones; the bench records them from the
// monitor of a sound-server sink of its own and reports every stretch of
// silence inside them. The goal is no hole over 5 ms with the machine loaded
// by twice as many busy processes as it has cores: --load N starts N of them
// for the bench's run (or run it beside `stress-ng --cpu N`).
//
//   bench_sound_gaps [--baseline PROGRAM] [--load N] [runs]
//
// Each program runs on the data folder built next to it; with --baseline the
// two take turns run by run. Needs the test sound server (scripts/test-env.sh).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/tone_gaps.h"
#include "support/program_run.h"

namespace {
using namespace benchrun;

// The two tones are 1.5 s apart; any shorter silence lies inside a tone.
constexpr double kSeparatorMs = 1000;

struct Gaps {
  bool ok = false;
  std::vector<double> toneMs, toneAtMs, gapsMs, gapsAtMs;
};

std::vector<int16_t> FromLesson(std::vector<int16_t> samples, std::size_t from) {
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(std::min(from, samples.size())));
  return samples;
}

Gaps RecordLessonTen(const std::string& program) {
  Gaps g;
  PrivateSink sink("gaps");
  if (sink.module.empty()) return std::fprintf(stderr, "pactl could not make a sink\n"), g;
  AppData data(DataRootNextTo(program), 10, true);
  if (!data.ok()) return std::fprintf(stderr, "no data folder next to %s\n", program.c_str()), g;
  const std::string raw = data.root() + "/monitor.raw";
  MonitorRecording recording;
  std::size_t from = 0;  // the recording's samples before the lesson
  {
    Program p(program, data.root(), {"PULSE_SINK=" + sink.name});
    // The recording starts on the menu.
    const bool menu = OpenLessonMenu(p, data, program);
    if (menu) recording.Start(sink.name, raw);
    bool lesson = false;
    for (int attempt = 0; attempt < 20 && menu && !lesson; ++attempt) {
      p.ClickAt(160, 546 + 9);
      lesson = p.WaitForTrace("-> 22\n", 3000);
    }
    // What came before the lesson is left out: the loading tune may still
    // fade out as the menu comes.
    if (lesson) from = ReadRawSamples(raw).size();
    // The first question plays at once: lead-in, 2 s, 1.5 s of silence, 2 s.
    // A loaded machine may take long to get there; wait for both tones.
    for (int waited = 0; lesson && waited < 90000; waited += 500) {
      SleepMs(500);
      // The tones are over 3 s after the second began.
      const std::vector<int16_t> so = FromLesson(ReadRawSamples(raw), from);
      const mediatest::ToneGapReport heard = mediatest::FindToneGaps(so, 44100, kSeparatorMs);
      if (heard.toneAtMs.size() >= 2 && so.size() / 44.1 > heard.toneAtMs[1] + 3000) break;
    }
    g.ok = lesson;
    if (menu && !lesson) std::fprintf(stderr, "%s: the lesson did not start:\n%s\n", program.c_str(), p.Trace().c_str());
  }
  recording.Stop();
  const std::vector<int16_t> samples = FromLesson(ReadRawSamples(raw), from);
  const mediatest::ToneGapReport report = mediatest::FindToneGaps(samples, 44100, kSeparatorMs);
  g.toneMs = report.toneMs;
  g.toneAtMs = report.toneAtMs;
  g.gapsMs = report.gapsMs;
  g.gapsAtMs = report.gapsAtMs;
  return g;
}

struct Tally {
  int runs = 0, gaps = 0, gapsOver5 = 0;
  double longest = 0, shortestFirstTone = 1e9;
  void Add(const Gaps& g) {
    ++runs;
    if (!g.toneMs.empty()) shortestFirstTone = std::min(shortestFirstTone, g.toneMs[0]);
    for (double ms : g.gapsMs) {
      ++gaps;
      if (ms > 5) ++gapsOver5;
      longest = std::max(longest, ms);
    }
  }
  void Print(const char* who) const {
    std::printf("| %-10s | %4d | %4d | %11d | %16.1f | %22.0f |\n", who, runs, gaps, gapsOver5, longest,
                shortestFirstTone);
  }
};

void PrintRun(int run, const char* who, const Gaps& g) {
  // A starved output also loses sound: the first tone is meant to last 2 s;
  // the lesson stops the second on a timer tick counted from the question's
  // start, earlier when that start came late.
  std::printf("run %d: %stones of", run, who);
  for (double ms : g.toneMs) std::printf(" %.0f", ms);
  std::printf(" ms; gaps (ms):");
  for (std::size_t i = 0; i < g.gapsMs.size(); ++i)
    std::printf(" %.1f at %.0f", g.gapsMs[i], g.gapsAtMs[i] - g.toneAtMs[0]);
  std::printf(g.gapsMs.empty() ? " none\n" : "\n");
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string baseline = TakeBaseline(args);
  const int busy = TakeLoad(args);
  const std::string program = ProgramNextTo(argv[0]);
  const int runs = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 5;
  Tally mine, base;
  {
    const Load load(busy);
    for (int i = 0; i < runs; ++i) {
      if (!baseline.empty()) {
        const Gaps b = RecordLessonTen(baseline);
        if (!b.ok) return 1;
        PrintRun(i + 1, "baseline ", b);
        base.Add(b);
      }
      const Gaps g = RecordLessonTen(program);
      if (!g.ok) return 1;
      PrintRun(i + 1, "", g);
      mine.Add(g);
    }
  }
  std::printf("\nholes inside lesson 10's two tones, %d busy processes beside the bench (goal: none over 5 ms)\n", busy);
  std::printf("| build      | runs | gaps | over 5 ms   | longest gap (ms) | shortest first tone (ms) |\n");
  std::printf("|------------|------|------|-------------|------------------|--------------------------|\n");
  mine.Print("this build");
  if (!baseline.empty()) {
    base.Print("baseline");
    if (base.longest > 0)
      std::printf("longest gap of this build: %.2f of the baseline's\n", mine.longest / base.longest);
  }
  return 0;
}
