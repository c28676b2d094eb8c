// How long building the pitch curve of a full take takes: the singing screen
// walks every block up to the current one on each 46 ms tick, together with
// the capture and the pitch analysis.
#include <chrono>
#include <cstdio>

#include "singing/pitch_graph.h"
#include "singing/block_analysis.h"
#include "singing/take_cells.h"

int main() {
  PixelsPerMs = 0.0714f;
  SongBlockCounter = kPitchCurveRows - 1;
  SongTimeMs = 1 << 30;
  for (int32_t b = 0; b < kPitchCurveRows; ++b) {
    BlockTimeMs[b] = b * 46;
    BlockStaffPosition[b] = b % 50 == 0 ? 0.0f : 70.0f + b % 7;
    BlockLevel[b] = 5;
    BlockPitchHit[b] = 2;
    OnsetTime[b] = b % 20 == 0 ? b * 46 - 10 : 0;
    OnsetStaffPosition[b] = 75.0f;
  }
  const int runs = 200;
  std::size_t marks = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) marks += BuildPitchGraph().size();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("BuildPitchGraph over %d blocks: %.3f ms (%zu marks)\n", kPitchCurveRows, took.count() / runs,
              marks / runs);
  return 0;
}
