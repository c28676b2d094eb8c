// How long a note takes from the song player's start to the take: each run
// plays six sine notes on the melody source into a sink of its own on the
// test sound server, records that sink's monitor into the test microphone
// and captures a singing take (tests/support/round_trip.h), and measures for
// each note the time from its start on the take's clock to where it comes
// back in the take. --load N runs N busy processes beside it (or run it
// beside `stress-ng --cpu N`).
//
//   bench_round_trip [--load N] [runs]
//
// Needs the built data folder and the test sound server (scripts/test-env.sh).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/round_trip.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int busy = benchrun::TakeLoad(args);
  const int runs = args.empty() ? 5 : std::max(1, std::atoi(args[0].c_str()));
  const benchrun::Load load(busy);
  const std::vector<int32_t> played = {36, 40, 43, 31, 38, 36};
  std::vector<double> all;
  int lost = 0;
  for (int run = 1; run <= runs; ++run) {
    testsupport::RoundTripRig rig;
    if (!rig.problem().empty()) {
      std::fprintf(stderr, "bench_round_trip: %s\n", rig.problem().c_str());
      return 1;
    }
    // Everything the take captures for 5 s after the last note started.
    const testsupport::RoundTripTake take =
        rig.Take(played, 900, 400, [](const testsupport::RoundTripTake&) { return false; }, 5000);
    if (!take.failure.empty()) {
      std::fprintf(stderr, "bench_round_trip: run %d: %s\n", run, take.failure.c_str());
      return 1;
    }
    const std::vector<testsupport::HeardNote> heard = testsupport::NotesHeard(take.captured, played);
    std::printf("run %d, round trip of each note (ms):", run);
    // Each note played is sought among the sounds heard after its start.
    std::size_t next = 0;
    for (std::size_t n = 0; n < played.size() && n < take.startedAtMs.size(); ++n) {
      while (next < heard.size() &&
             (heard[next].pitch != played[n] || heard[next].startSample * 1000.0 / 44100 < take.startedAtMs[n]))
        ++next;
      if (next == heard.size()) {
        std::printf(" lost");
        ++lost;
        continue;
      }
      const double ms = heard[next].startSample * 1000.0 / 44100 - take.startedAtMs[n];
      all.push_back(ms);
      std::printf(" %.1f", ms);
      ++next;
    }
    std::printf("\n");
  }
  std::sort(all.begin(), all.end());
  if (all.empty()) {
    std::printf("no note came back (%d lost)\n", lost);
    return 1;
  }
  std::printf("%zu notes with %d busy processes beside: median %.1f ms, least %.1f, most %.1f; %d lost\n",
              all.size(), busy, all[all.size() / 2], all.front(), all.back(), lost);
  return 0;
}
