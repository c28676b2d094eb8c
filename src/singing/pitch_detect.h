// Pitch of a 4096-sample window.
//
// SmoothCaptureWindow smooths the window with an 11-sample moving average and
// measures its level, extremes, level offset and peak. DetectPitchPeriods
// finds the period at which the smoothed signal best repeats itself: it
// compares the window with itself one lag later (a normalized correlation,
// 1 for a perfect repeat, near 0 for noise, its pairs weighted towards the
// window's middle), first over every lag on a four-fold decimated copy, then
// at the full rate around the lags chosen, where a parabola through three
// lags gives the period to a fraction of a sample. Mains hum (the window's
// best fit of 50 and 60 Hz lines and their first harmonics, each where it
// stands steady, as steady as the noise beside it lets it be seen) and
// drift below the lowest notes are taken out first. The period is the
// shortest repeat nearly as good as the best one, so a note is not read at a
// multiple of its period; when that period is only the common multiple of
// two voices (nothing sounds at its own fundamental), the louder voice's
// period is taken.
// A window is voiced when the repeat at its period is close enough to
// perfect, that is when its periodic part stands well above the rest,
// whatever the window's level; a window no louder than the capture's own
// noise floor has no pitch, nor has one whose first half is digital silence
// (the silent lead before a take's first block). The previous period,
// carried by the caller, lets a held note be followed through a weaker
// stretch.
//
// The result is 44,100 / period in Hz, or a code below 10 meaning no pitch:
//   6 below the noise floor   5 no repeat at any lag in range
//   1 not periodic enough
// The period cell is set to 0 with code 1 and left alone with 6 and 5.
// The peak position is always made relative to the window's second half.
// Stops: 3754 a second entry while a detection runs.
//
// Pure code: no GL, no AL. All working storage lives in a PitchDetectorState.
#pragma once
#include <cstdint>

constexpr int32_t kPitchWindowSize = 4096;
// Periods in samples the detector looks for: about 1380 Hz down to 53 Hz.
constexpr int32_t kShortestPitchPeriod = 32;
constexpr int32_t kLongestPitchPeriod = 832;
// Decimation of the first, coarse pass.
constexpr int32_t kPitchDecimation = 4;
constexpr int32_t kPitchCoarseSize = kPitchWindowSize / kPitchDecimation;
constexpr int32_t kPitchCoarseLongest = kLongestPitchPeriod / kPitchDecimation + 2;
// At most this many repeats (local maxima of the correlation) are weighed.
constexpr int32_t kPitchRepeatCapacity = 64;

// A local maximum of the coarse correlation: lag in full-rate samples and its value.
struct PitchRepeat {
  double Lag;
  double Value;
};

struct PitchDetectorState {
  // Kind of the event at each rounded position (1 rising crossing, 2 falling
  // crossing, 3 maximum, 4 minimum) for the scope; only 0..1999 are cleared
  // per detection, so later positions keep marks of earlier windows.
  int32_t PitchEventMap[kPitchWindowSize + 1];
  int32_t ReentryGuard;

  // Working storage of one detection.
  int32_t Shifted[kPitchWindowSize];  // the smoothed window with its offset
  // The same without its mean, and its sums of four; both padded for sums
  // that run over their ends in fours.
  float Signal[kPitchWindowSize + 16];
  float Coarse[kPitchCoarseSize + 16];
  // The coarse signal's slow drift: after one running mean, after two.
  float DriftOnce[kPitchCoarseSize], Drift[kPitchCoarseSize];
  // Running sums of the running sums of the coarse signal's squares.
  double CoarseEnergy[kPitchCoarseSize + 2];
  double CoarseCorrelation[kPitchCoarseLongest + 1];
  PitchRepeat Repeats[kPitchRepeatCapacity];
  int32_t RepeatCount;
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

// Detects the pitch of a smoothed window. peakPosition is made relative to
// the window's second half (minus 2048); period is the previous period in
// (0 = none) and the period found out.
void DetectPitchPeriods(PitchDetectorState& state, const int16_t* window, double& frequency, double levelSum,
                        int32_t peak, int32_t& peakPosition, int16_t offset, double& period);

