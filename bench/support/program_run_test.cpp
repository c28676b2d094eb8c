// The benches read the program's trace to learn where it is; a stop of the
// program must not be confused with the lines that merely hold the word.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"

namespace {
struct StopCase {
  const char* what;
  std::string trace;
  std::size_t from;
  bool stopped;
};

TEST(StopTraced, OnlyTheProgramsStopLineFromTheMarkOnCounts) {
  const std::string chordEnds =
      "progress Triad quality name?\n"
      "voices stop at 35037230741 us, 133 us into its frame, its tick 0 ms late, device clock 63135056689 ns now\n";
  const StopCase cases[] = {
      {"a chord that ends", chordEnds, 0, false},
      {"a chord that ends, then the page's line", chordEnds + "progress Inversions\n", 0, false},
      {"the program's stop", chordEnds + "stop 4010 hint 0\n", 0, true},
      {"a stop with a negative hint", "screen 9 -> 9\nstop 212 hint -3\n", 0, true},
      {"a stop at the trace's start", "stop 7 hint 0\n", 0, true},
      {"a stop before the mark", "stop 7 hint 0\nprogress Inversions\n", 14, false},
      {"a stop after the mark", "progress Inversions\nstop 7 hint 0\n", 20, true},
      {"a stop line still being written", "progress Inversions\nstop 40", 0, false},
      {"another line that begins with the word", "stop watching\n", 0, false},
  };
  for (const StopCase& c : cases) EXPECT_EQ(benchrun::StopTraced(c.trace, c.from), c.stopped) << c.what;
}
}  // namespace
