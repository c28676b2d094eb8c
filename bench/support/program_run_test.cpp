// The benches read the program's trace to learn where it is; a stop of the
// program must not be confused with the lines that merely hold the word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The shim's tick lines among the program's own; a line cut off as the
// program was ended is no tick, and a shim without the compiler's share
// (an older build of it) still gives wall and CPU time.
TEST(TimedTicks, ReadsEachTickWithItsCompilingShareWhereTheShimTellsIt) {
  const std::string trace =
      "screen 0 -> 2\n"
      "tick cpu 48906 wall 71100 compiling 32898 waiting 20100\n"
      "progress waitInitialisation\n"
      "tick cpu 1671 wall 2258\n"
      "tick cpu 1500 wall 1600 compiling 0\n"
      "tick cpu 1200";
  const std::vector<benchrun::TimedTick> ticks = benchrun::TimedTicks(trace);
  ASSERT_EQ(ticks.size(), 3u);
  const double expected[3][4] = {{48.906, 71.1, 32.898, 20.1}, {1.671, 2.258, 0, 0}, {1.5, 1.6, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(ticks[i].cpuMs, expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(ticks[i].wallMs, expected[i][1]) << i;
    EXPECT_DOUBLE_EQ(ticks[i].compilingMs, expected[i][2]) << i;
    EXPECT_DOUBLE_EQ(ticks[i].waitingMs, expected[i][3]) << i;
  }
  // From a position on, up to another.
  const std::size_t second = trace.find("tick cpu 1671");
  EXPECT_EQ(benchrun::TimedTicks(trace, second, trace.find("tick cpu 1500")).size(), 1u);
}

// The longest wall tick need not be the longest without its compiling share,
// nor the longest in CPU or in waiting: each is kept apart, and the share
// stays with its tick.
TEST(LongestTicks, KeepsEachMeasuresOwnLongestAndTheShareOfTheLongestWallTick) {
  benchrun::LongestTicks longest;
  EXPECT_EQ(longest.wallMs, -1);
  longest.Add(benchrun::TimedTick{60, 70, 50, 2});  // a compile: long, mostly the renderer's
  longest.Add(benchrun::TimedTick{10, 40, 0, 29});  // a wait: the program's own longest
  EXPECT_DOUBLE_EQ(longest.wallMs, 70);
  EXPECT_DOUBLE_EQ(longest.compilingMs, 50);
  EXPECT_DOUBLE_EQ(longest.ownMs, 40);
  EXPECT_DOUBLE_EQ(longest.cpuMs, 60);
  EXPECT_DOUBLE_EQ(longest.waitingMs, 29);
  // Merged with another place's, as a walk's later visit is.
  benchrun::LongestTicks later;
  later.Add(benchrun::TimedTick{5, 80, 0});
  longest.Add(later);
  EXPECT_DOUBLE_EQ(longest.wallMs, 80);
  EXPECT_DOUBLE_EQ(longest.compilingMs, 0);
  EXPECT_DOUBLE_EQ(longest.ownMs, 80);
  EXPECT_DOUBLE_EQ(longest.cpuMs, 60);
}
}  // namespace
