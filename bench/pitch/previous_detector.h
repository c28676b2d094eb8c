// The singing lessons' first pitch detector, kept as the pitch benchmark's
// baseline: events (maxima, minima, zero crossings) of the smoothed window, a
// histogram of their distances, and a run of events repeating the candidate
// period. A window whose peak is below 4000 has no pitch.
#pragma once
#include <cstdint>

namespace previous {

constexpr int32_t kWindow = 4096;
constexpr int32_t kListCapacity = 4096;
constexpr int32_t kMergedCapacity = 16384;
constexpr int32_t kHistogramLow = -5;
constexpr int32_t kHistogramHigh = 837;

struct CandidateEvent {
  int32_t Position;
  int32_t Value;
  int32_t Strength;
  double ExactPosition;
};

struct PitchEvent {
  double ExactPosition;
  int32_t Value;
  int32_t Kind;  // 1 rising crossing, 2 falling crossing, 3 maximum, 4 minimum
  int32_t Strength;
};

struct CandidateList {
  CandidateEvent Entries[kListCapacity];
  int32_t Count;
};

struct State {
  int32_t PitchEventMap[kWindow + 1];
  int32_t ReentryGuard;
  int32_t Shifted[kWindow];
  CandidateList Maxima, Minima, Rising, Falling;
  PitchEvent Merged[kMergedCapacity];
  int32_t MergedCount;
  int32_t PeriodHistogram[kHistogramHigh - kHistogramLow + 1];
  int32_t AmplitudeTolerance;
};

// The same arguments as the program's detector, over a window smoothed by
// the program's SmoothWindowSamples.
void Detect(State& state, const int16_t* window, double& frequency, double levelSum, int32_t peak,
            int32_t& peakPosition, int16_t offset, double& period);

}  // namespace previous
