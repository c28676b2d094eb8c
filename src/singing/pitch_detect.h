// Pitch of a 4096-sample window, found in the time domain.
//
// SmoothCaptureWindow smooths the window with an 11-sample moving average and
// measures its level, extremes, level offset and peak. DetectPitchPeriods
// marks the smoothed signal's maxima, minima and zero crossings, builds a
// histogram of the distances between events of one kind, takes the strongest
// of its three highest peaks as the candidate period and accepts it when
// enough consecutive events repeat one period later.
//
// The result is 44,100 / period in Hz, or a code below 10 meaning no pitch:
//   6 peak below 4000   5 fewer than two maxima or rising crossings
//   3 quiet window without a held pitch   1 no run of matches long enough
// Stops: 3754 a second entry while a detection runs, 3755 the merge check.
//
// Pure code: no GL, no AL. All working storage lives in a PitchDetectorState.
#pragma once
#include <cstdint>

constexpr int32_t kPitchWindowSize = 4096;
constexpr int32_t kPitchEventListCapacity = 4096;
constexpr int32_t kPitchMergedCapacity = 16384;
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
  CandidateEvent Entries[kPitchEventListCapacity];
  int32_t Count;
};

struct PitchDetectorState {
  // Kind of the event at each rounded position; only 0..1999 are cleared
  // per detection, so later positions keep marks of earlier windows.
  int32_t PitchEventMap[kPitchWindowSize + 1];
  int32_t ReentryGuard;

  // Working storage of one detection.
  int32_t Shifted[kPitchWindowSize];  // w[i] = window[i] + offset
  CandidateList Maxima, Minima, Rising, Falling;
  PitchEvent Merged[kPitchMergedCapacity];
  int32_t MergedCount;
  int32_t PeriodHistogram[kHistogramHigh - kHistogramLow + 1];
  int32_t AmplitudeTolerance;  // A = peak div 3 + 2400
};

// The detector and the smoothed window the program's analysis shares.
extern PitchDetectorState PitchDetection;
extern int16_t SmoothedWindow[kPitchWindowSize];

// Smoothing over any 4096 samples r[0..4095]; bufferFirst is the first
// sample of the buffer they lie in (the extremes start from it). When no
// sample passes it, the extreme's position is 0. The offset is the centring
// one, -(max + min) div 2.
void SmoothWindowSamples(const int16_t* r, int16_t bufferFirst, int16_t* window, int32_t& peak,
                         int32_t& peakPosition, int16_t& offset, double& levelSum);

// The same over RecordingBuffer[start .. start + 4095].
void SmoothCaptureWindow(int32_t start, int16_t* window, int32_t& peak, int32_t& peakPosition, int16_t& offset,
                         double& levelSum);

void DetectPitchPeriods(PitchDetectorState& state, const int16_t* window, double& frequency, double levelSum,
                        int32_t peak, int32_t& peakPosition, int16_t offset, double& period);

// The match of merged event k one period L later; distance receives the gap.
bool FindNextMatchingEvent(const PitchDetectorState& state, int32_t index, double& distance, double period);

// The run of matches a candidate period needs.
int32_t RequiredRun(int32_t period);
