#include "singing/pitch_detect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>

#include "core/stop.h"
#include "singing/capture.h"

PitchDetectorState PitchDetection;
int16_t SmoothedWindow[kPitchWindowSize];

namespace {

// Four lanes at once (the compiler's vector types).
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

template <typename V, typename T>
V Load(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Float4 Load4(const float* p) { return Load<Float4>(p); }

float Sum4(Float4 v) { return (v[0] + v[1]) + (v[2] + v[3]); }

}  // namespace

void SmoothWindowSamples(const int16_t* r, int16_t bufferFirst, int16_t* window, int32_t& peak,
                         int32_t& peakPosition, int16_t& offset, double& levelSum) {
  // Moving average over eleven samples, the window's end samples repeated
  // beyond its ends: differences of running sums over the window with five
  // copies of each end sample added, divided by 11 with truncation (the
  // float quotient of these sums is never close enough to a whole number to
  // truncate differently).
  constexpr int32_t last = kPitchWindowSize - 1;
  int32_t sums[kPitchWindowSize + 11];
  int32_t sum = 0, p = 0;
  for (int32_t j = 0; j < 5; ++j) sums[p++] = sum += r[0];
  for (int32_t j = 0; j <= last; ++j) sums[p++] = sum += r[j];
  for (int32_t j = 0; j < 5; ++j) sums[p++] = sum += r[last];
  // sums[p] holds the samples up to extended position p; window[i] spans
  // extended positions i .. i + 10.
  for (int32_t i = 0; i < kPitchWindowSize; i += 4) {
    const Int4 upper = Load<Int4>(sums + i + 10);
    const Int4 lower = i == 0 ? Int4{0, sums[0], sums[1], sums[2]} : Load<Int4>(sums + i - 1);
    const Int4 q = __builtin_convertvector(__builtin_convertvector(upper - lower, Float4) / 11.0f, Int4);
    for (int32_t k = 0; k < 4; ++k) window[i + k] = static_cast<int16_t>(q[k]);
  }

  // The extremes start from the buffer's first sample; each keeps the first
  // position where it occurs, 0 when no sample passes that start.
  Int4 absolute = {}, high = {bufferFirst, bufferFirst, bufferFirst, bufferFirst}, low = high;
  for (int32_t j = 0; j < kPitchWindowSize; j += 4) {
    const Int4 c = {r[j], r[j + 1], r[j + 2], r[j + 3]};
    absolute += c < 0 ? -c : c;
    high = c > high ? c : high;
    low = c < low ? c : low;
  }
  levelSum = static_cast<double>(absolute[0]) + absolute[1] + absolute[2] + absolute[3];
  const int32_t max = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
  const int32_t min = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
  int32_t maxPos = 0, minPos = 0;
  if (max > bufferFirst)
    while (r[maxPos] != max) ++maxPos;
  if (min < bufferFirst)
    while (r[minPos] != min) ++minPos;

  // The offset centres the window between its extremes. Twice that (the sum
  // itself) would mirror a DC level instead of removing it, and sung tones
  // riding on one were then mostly missed (bench/pitch).
  if (max == 32767 && min == -32768) {
    offset = 0;
  } else {
    offset = static_cast<int16_t>(static_cast<uint16_t>(-((max + min) / 2)));
  }
  if (offset >= 0 && max + offset > 32767) offset = static_cast<int16_t>(32767 - max);
  if (offset < 0 && min + offset < -32768) offset = static_cast<int16_t>(-32768 - min);

  if (std::abs(max) > std::abs(min)) {
    peak = std::abs(max) + offset;
    peakPosition = maxPos;
  } else {
    peak = std::abs(min) + offset;
    if (peak > 32767) peak = 32767;
    peakPosition = minPos;
  }
}

void SmoothCaptureWindow(int32_t start, int16_t* window, int32_t& peak, int32_t& peakPosition, int16_t& offset,
                         double& levelSum) {
  SmoothWindowSamples(RecordingBuffer + start, RecordingBuffer[0], window, peak, peakPosition, offset, levelSum);
}

namespace {

// Each lag compares the pairs x[a + j], x[a + j + lag] of a stretch centred
// in the window, weighted by a triangle over j: the middle of the window
// counts most, so a pitch moving within the window (vibrato, a glide) blurs
// the repeat less than with equal weights. The triangle spans 2 half - 1 pairs.
constexpr int32_t kCoarseHalf = 256;
constexpr int32_t kCoarseSpan = 2 * kCoarseHalf - 1;
constexpr int32_t kFineHalf = kCoarseHalf * kPitchDecimation;
constexpr int32_t kFineSpan = 2 * kFineHalf - 1;
constexpr int32_t kCoarseShortest = kShortestPitchPeriod / kPitchDecimation;
constexpr int32_t kCoarseDense = 65;
static_assert(kPitchCoarseLongest % 2 == 0);
constexpr int32_t kFineLongest = kLongestPitchPeriod + 4 * kPitchDecimation;
static_assert(kCoarseSpan + kPitchCoarseLongest + 1 <= kPitchCoarseSize && kFineSpan + kFineLongest + 1 <= kPitchWindowSize);

// Below the lowest notes looked for: slow drift, taken out before the correlation.
constexpr double kDriftHz = 40;
// An RMS of the centred, smoothed window below this (-66 dBFS, 12 dB under a
// sung note peaking at -40 dBFS) is the capture's own noise.
constexpr double kNoiseFloorRms = 16;
// A periodic window repeats about as well at two or three periods as at
// one. The shortest repeat is the period when its aperiodic share
// (1 - correlation) is at most kAperiodicRatio times the best repeat's plus
// kAperiodicMargin, and at most kAperiodicGap more: noise through the
// formants correlates differently at each lag, so in a breathy voice the
// period itself may repeat a little worse than its multiples.
constexpr double kAperiodicRatio = 9;
constexpr double kAperiodicMargin = 0.005;
constexpr double kAperiodicGap = 0.1;
// A longer period's fundamental weaker than this share of the strongest of
// the shorter one's first harmonics (-30 dB) is not there.
constexpr double kFundamentalShare = 0.0316;
// ... or not twice its noisy neighbours. A line ten times its neighbours
// (no chance peak of noise) counts down to -40 dB: a voice's fundamental
// may lie that far below the formant on its second harmonic.
constexpr double kLineOverNoise = 2;
constexpr double kClearFundamentalShare = 0.01;
constexpr double kClearLineOverNoise = 10;
// A period's multiples, measured at the full rate, lie within this share of
// their lag of a whole number of periods, and within more as the noise
// (1 - correlation) moves the repeats' peaks.
constexpr double kMultipleTolerance = 0.012;
constexpr double kNoisyMultipleTolerance = 0.1;
// At most this many shorter repeats are measured at the full rate.
constexpr int32_t kMeasuredRepeats = 6;
// The correlation a voiced window reaches at its period (white noise alone
// stays below 0.35, pink noise reaches 0.5 in about one window of 3000); a
// note already held needs less.
constexpr double kVoiced = 0.5;
constexpr double kHeldVoiced = 0.4;
// How far (a share of the period) a held note's period may move per window.
constexpr double kHeldDrift = 0.06;

int32_t RoundEven(double v) { return static_cast<int32_t>(std::lrint(v)); }

template <int32_t Span>
struct Triangle {
  float w[Span + 16] = {};  // zero beyond the span, so sums may run over it in fours
  constexpr Triangle() {
    for (int32_t j = 0; j < Span; ++j) w[j] = static_cast<float>(j < (Span + 1) / 2 ? j + 1 : Span - j);
  }
};
constexpr Triangle<kCoarseSpan> kCoarseWeights;
constexpr Triangle<kFineSpan> kFineWeights;

// Sum of w[j] p[j] q[j] over j < span (a multiple of 16, or w zero from
// span on); four running vectors keep the adds independent.
float WeightedDot(const float* w, const float* p, const float* q, int32_t span) {
  Float4 a = {}, b = {}, c = {}, d = {};
  for (int32_t j = 0; j < span; j += 16) {
    a += Load4(w + j) * Load4(p + j) * Load4(q + j);
    b += Load4(w + j + 4) * Load4(p + j + 4) * Load4(q + j + 4);
    c += Load4(w + j + 8) * Load4(p + j + 8) * Load4(q + j + 8);
    d += Load4(w + j + 12) * Load4(p + j + 12) * Load4(q + j + 12);
  }
  return Sum4((a + b) + (c + d));
}

// Sum of x[j] squared over j < n, a multiple of 4.
double Energy(const float* x, int32_t n) {
  Float4 a = {}, b = {};
  for (int32_t j = 0; j < n; j += 8) {
    a += Load4(x + j) * Load4(x + j);
    b += Load4(x + j + 4) * Load4(x + j + 4);
  }
  return double(Sum4(a)) + Sum4(b);
}

// Running sums of running sums of x squared: the triangle-weighted energy of
// any stretch comes from three of them.
void SumSquares(const float* x, int32_t n, double* twice) {
  double once = 0;
  twice[0] = 0;
  for (int32_t i = 0; i < n; ++i) {
    twice[i + 1] = twice[i] + once;
    once += static_cast<double>(x[i]) * x[i];
  }
  twice[n + 1] = twice[n] + once;
}

double TriangleEnergy(const double* twice, int32_t from, int32_t half) {
  return twice[from + 2 * half] - 2 * twice[from + half] + twice[from];
}

// 2 r / (Ea + Eb), triangle-weighted, of the coarse signal with itself lag
// samples later: 1 for a perfect repeat, about 0 for unrelated stretches.
double CorrelateCoarse(const PitchDetectorState& st, int32_t lag) {
  const int32_t a = (kPitchCoarseSize - kCoarseSpan - lag) / 2;
  const double r = WeightedDot(kCoarseWeights.w, st.Coarse + a, st.Coarse + a + lag, kCoarseSpan);
  const double e =
      TriangleEnergy(st.CoarseEnergy, a, kCoarseHalf) + TriangleEnergy(st.CoarseEnergy, a + lag, kCoarseHalf);
  return e > 0 ? 2 * r / e : 0;
}

// The same at the full rate, where only a few lags are measured: the
// energies are summed with the products.
double CorrelateFine(const PitchDetectorState& st, int32_t lag) {
  const int32_t a = (kPitchWindowSize - kFineSpan - lag) / 2;
  const float* w = kFineWeights.w;
  const float* p = st.Signal + a;
  const float* q = p + lag;
  Float4 r0 = {}, r1 = {}, e0 = {}, e1 = {};
  for (int32_t j = 0; j < kFineSpan; j += 8) {
    const Float4 w0 = Load4(w + j), w1 = Load4(w + j + 4);
    const Float4 p0 = Load4(p + j), p1 = Load4(p + j + 4), q0 = Load4(q + j), q1 = Load4(q + j + 4);
    r0 += w0 * p0 * q0;
    r1 += w1 * p1 * q1;
    e0 += w0 * (p0 * p0 + q0 * q0);
    e1 += w1 * (p1 * p1 + q1 * q1);
  }
  const double r = double(Sum4(r0)) + Sum4(r1), e = double(Sum4(e0)) + Sum4(e1);
  return e > 0 ? 2 * r / e : 0;
}

// The coarse pass measures every lag up to kCoarseDense and every other
// one beyond (a long period's repeat is broad enough for that).
int32_t NextCoarseLag(int32_t lag) { return lag <= kCoarseDense ? lag + 1 : lag + 2; }

// Vertex of the parabola through (-1, y0), (0, y1), (1, y2): offset and value.
void Parabola(double y0, double y1, double y2, double& offset, double& value) {
  const double bend = y0 - 2 * y1 + y2;
  offset = bend < 0 ? 0.5 * (y0 - y2) / bend : 0;
  if (offset > 0.5) offset = 0.5;
  if (offset < -0.5) offset = -0.5;
  value = y1 - 0.25 * (y0 - y2) * offset;
}

// The peaks of the coarse correlation past the lobe around lag 0 (which
// every signal has). Noise below a high note keeps the correlation above
// zero over several of its periods, so a stretch above zero may hold more
// than one repeat: a peak counts once the correlation has fallen kRepeatDip
// below it and risen as much again, else the higher point is kept. Pink
// noise alone wobbles by about 0.1 along its broad lobe: that is no repeat.
constexpr double kRepeatDip = 0.2;

void FindRepeats(PitchDetectorState& st) {
  const double* c = st.CoarseCorrelation;
  constexpr int32_t last = kPitchCoarseLongest;
  st.RepeatCount = 0;
  auto keep = [&st, c](int32_t best) {
    if (best < kCoarseShortest || best >= last || st.RepeatCount >= kPitchRepeatCapacity) return;
    const int32_t step = best <= kCoarseDense ? 1 : 2;
    double offset = 0, value = 0;
    Parabola(c[best - step], c[best], c[best + step], offset, value);
    st.Repeats[st.RepeatCount++] = {(best + step * offset) * kPitchDecimation, value};
  };
  // The lobe is the first peak, at lag 0; it is never kept.
  int32_t best = 0;
  double low = c[0];
  bool above = true;
  for (int32_t lag = 1; lag <= last; lag = NextCoarseLag(lag)) {
    if (c[lag] <= 0) {
      if (above) keep(best);
      above = false;
    } else if (!above) {
      above = true;
      best = lag;
      low = c[lag];
    } else if (c[best] - low >= kRepeatDip && c[lag] - low >= kRepeatDip) {
      keep(best);
      best = lag;
      low = c[lag];
    } else if (c[lag] > c[best]) {
      best = lag;
      low = c[lag];
    } else if (c[lag] < low) {
      low = c[lag];
    }
  }
  if (above) keep(best);
}

// The full-rate correlation's peak nearest a lag: climbs to the local
// maximum and fits a parabola there.
void RefinePeriod(const PitchDetectorState& st, double lag, double& period, double& value) {
  constexpr int32_t low = kShortestPitchPeriod - kPitchDecimation, high = kFineLongest;
  int32_t m = std::clamp(RoundEven(lag), low + 1, high - 1);
  double left = CorrelateFine(st, m - 1), mid = CorrelateFine(st, m), right = CorrelateFine(st, m + 1);
  for (int32_t step = 0; step < 4 * kPitchDecimation; ++step) {
    if (right > mid && right >= left && m + 2 <= high) {
      ++m;
      left = mid;
      mid = right;
      right = CorrelateFine(st, m + 1);
    } else if (left > mid && m - 2 >= low) {
      --m;
      right = mid;
      mid = left;
      left = CorrelateFine(st, m - 1);
    } else {
      break;
    }
  }
  double offset = 0;
  Parabola(left, mid, right, offset, value);
  period = m + offset;
}

// Amplitude of the coarse signal's component at a frequency (cycles per
// coarse sample), Hann-windowed.
double Amplitude(const PitchDetectorState& st, double frequency) {
  static const auto hann = [] {
    std::array<float, kPitchCoarseSize> h{};
    for (int32_t k = 0; k < kPitchCoarseSize; ++k) h[k] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * k / kPitchCoarseSize));
    return h;
  }();
  const std::complex<double> step = std::polar(1.0, -2 * M_PI * frequency);
  std::complex<double> turn = 1, sum = 0;
  for (int32_t k = 0; k < kPitchCoarseSize; ++k) {
    sum += static_cast<double>(hann[k] * st.Coarse[k]) * turn;
    turn *= step;
  }
  return std::abs(sum);
}

// Whether the window holds the fundamental of a longer period that is a
// multiple of a shorter one: a line at its frequency, standing out from
// the noise halfway to its neighbours and not far below the shorter
// period's first harmonics. A vowel with a weak first harmonic still has
// one. Two voices whose periods share that multiple (a fifth: 2 and 3 times
// theirs) have nothing there, and neither has a voice in noise that
// happens to repeat better at twice its period.
bool HasFundamental(const PitchDetectorState& st, double longer, double shorter) {
  double strongest = 0;
  for (int32_t k = 1; k <= 4 && k * kPitchDecimation / shorter < 0.5; ++k)
    strongest = std::max(strongest, Amplitude(st, k * kPitchDecimation / shorter));
  const double f = kPitchDecimation / longer, line = Amplitude(st, f);
  const double noise = std::max(Amplitude(st, 0.5 * f), Amplitude(st, 1.5 * f));
  return (line >= kFundamentalShare * strongest && line >= kLineOverNoise * noise) ||
         (line >= kClearFundamentalShare * strongest && line >= kClearLineOverNoise * noise);
}

// Whether a lag is a whole multiple of a period, to a tolerance in samples.
bool IsMultiple(double lag, double of, double tolerance) {
  return lag >= of && std::fabs(lag - of * static_cast<double>(std::lrint(lag / of))) <= tolerance;
}

// Whether a shorter repeat is the period of the longer one and of every
// repeat the coarse pass rates at least as good: a voice whose formant
// rings at a harmonic repeats fairly well at lags between its periods too.
bool Divides(const PitchDetectorState& st, double shorter, double value, double longer) {
  const double share = kMultipleTolerance + kNoisyMultipleTolerance * (1 - value);
  if (!IsMultiple(longer, shorter, share * longer)) return false;
  for (int32_t k = 0; k < st.RepeatCount; ++k) {
    const PitchRepeat& r = st.Repeats[k];
    if (r.Lag > shorter && r.Value >= value && !IsMultiple(r.Lag, shorter, std::max(2.0 * kPitchDecimation, share * r.Lag)))
      return false;
  }
  return true;
}

// The period: the shortest repeat nearly as good as the best one, both
// measured at the full rate (the coarse pass blurs short periods); or a
// shorter, voiced repeat when that period is only the common multiple of
// two voices, the louder of them. Only repeats the coarse pass places near a
// whole fraction of the best one are measured.
void ChoosePeriod(const PitchDetectorState& st, double& period, double& value) {
  // The best repeat: of the coarse pass's two best, the better one measured
  // at the full rate.
  int32_t best = 0, second = -1;
  for (int32_t k = 1; k < st.RepeatCount; ++k) {
    if (st.Repeats[k].Value > st.Repeats[best].Value) {
      second = best;
      best = k;
    } else if (second < 0 || st.Repeats[k].Value > st.Repeats[second].Value) {
      second = k;
    }
  }
  RefinePeriod(st, st.Repeats[best].Lag, period, value);
  if (second >= 0) {
    double other = 0, its = 0;
    RefinePeriod(st, st.Repeats[second].Lag, other, its);
    if (its > value) {
      best = second;
      period = other;
      value = its;
    }
  }
  const double coarseBest = st.Repeats[best].Lag;
  if (value < kHeldVoiced) return;
  const double allowed = std::min(kAperiodicRatio * (1 - value) + kAperiodicMargin, 1 - value + kAperiodicGap);
  PitchRepeat voices[kMeasuredRepeats];
  int32_t measured = 0, voiced = 0;
  for (int32_t k = 0; k < best && measured < kMeasuredRepeats; ++k) {
    const PitchRepeat& r = st.Repeats[k];
    const double near = std::max(2.0 * kPitchDecimation, (0.03 + kNoisyMultipleTolerance * (1 - value)) * coarseBest);
    if (r.Value < 0.9 * kVoiced || !IsMultiple(coarseBest, r.Lag, near)) continue;
    ++measured;
    double shorter = 0, its = 0;
    RefinePeriod(st, r.Lag, shorter, its);
    if (!Divides(st, shorter, its, period)) continue;
    if (1 - its <= allowed) {
      // The longer repeat, m periods, places the period more exactly in
      // noise: the two are weighed by their lags.
      period = (shorter + period) / (1 + static_cast<double>(std::lrint(period / shorter)));
      value = its;
      break;
    }
    if (its >= kVoiced) voices[voiced++] = {shorter, its};
  }
  // Of the shorter repeats that are voices of their own, the loudest.
  int32_t louder = -1;
  for (int32_t k = 0; k < voiced; ++k)
    if (voices[k].Lag < period && IsMultiple(period, voices[k].Lag, kMultipleTolerance * period) &&
        !HasFundamental(st, period, voices[k].Lag) && (louder < 0 || voices[k].Value > voices[louder].Value))
      louder = k;
  if (louder >= 0) {
    period = voices[louder].Lag;
    value = voices[louder].Value;
  }
}

// Takes out what lies below the lowest sung notes (a breath on the
// microphone, rumble): the coarse signal's moving average over a triangle
// as long as two periods of kDriftHz (twice a running box mean, the ends
// repeated), subtracted from it and, shared out along straight lines, from
// the full-rate signal. A thump would otherwise make every short lag repeat.
void RemoveDrift(PitchDetectorState& st) {
  constexpr int32_t half = static_cast<int32_t>(44100 / kPitchDecimation / kDriftHz / 2);
  constexpr int32_t last = kPitchCoarseSize - 1;
  auto box = [](const float* from, float* to) {
    auto at = [from](int32_t k) { return from[k < 0 ? 0 : (k > last ? last : k)]; };
    constexpr double mean = 1.0 / (2 * half + 1);
    double sum = 0;
    for (int32_t k = -half; k <= half; ++k) sum += at(k);
    for (int32_t k = 0; k <= last; ++k) {
      to[k] = static_cast<float>(sum * mean);
      sum += at(k + half + 1) - at(k - half);
    }
  };
  float* low = st.Drift;
  box(st.Coarse, st.DriftOnce);
  box(st.DriftOnce, low);
  for (int32_t k = 0; k < kPitchCoarseSize; ++k) st.Coarse[k] -= low[k];
  // Coarse sample k sums the full-rate samples 4k .. 4k + 3.
  for (int32_t k = 0; k < kPitchCoarseSize; ++k) {
    const float before = low[k > 0 ? k - 1 : k], here = low[k], after = low[k < last ? k + 1 : k];
    float* x = st.Signal + k * kPitchDecimation;
    x[0] -= (here + 0.375f * (before - here)) / kPitchDecimation;
    x[1] -= (here + 0.125f * (before - here)) / kPitchDecimation;
    x[2] -= (here + 0.125f * (after - here)) / kPitchDecimation;
    x[3] -= (here + 0.375f * (after - here)) / kPitchDecimation;
  }
}

// Mains hum repeats far better at some multiple of its period than a voice
// above it repeats at its own: a hum near the voice's level read as a note
// near 55 Hz, and real hum, whose harmonics (often the second strongest)
// ring at 100 or 120 Hz and above, read as a bass note at those. The lines
// of the hum, a mains frequency and its first harmonics, are fitted by
// least squares to the window and to each of its halves; a line that stands
// the same in both halves and drifts no more than the mains do is taken out
// before the correlation, as fitted to the whole window, when the mains
// frequency itself is such a line. Of 50 and 60 Hz, the one whose lines take
// out more is taken. A voice's line near a hum line drifts against it (G2
// is 2 Hz, 2 %, from 100 Hz) and stays; and a voice keeps its other
// harmonics, so a note as low as the hum is still found at its period.
constexpr double kMainsHz[2] = {50, 60};
constexpr int32_t kHumHarmonics = 4;
// The two halves' fits of a hum line differ by at most this share of the larger.
constexpr double kHumSteadiness = 0.5;
// The mains run a little off their nominal frequency (the grid allows
// 0.2 %), so each line is fitted with its drift over the window, a cosine
// and a sine growing linearly from the window's middle; a line drifting
// more than kHumDetune of its frequency is no hum.
constexpr double kHumDetune = 0.005;
constexpr double kHalfSeconds = kPitchWindowSize / 2 / 44100.0;
// Hum has its mains frequency among its lines, at least this share of its
// strongest one; a voice has next to nothing there, so lines of a voice that
// happen to pass near the hum's harmonics (a glide through 100 Hz) stay.
constexpr double kHumFundamentalShare = 0.2;
// A mains line this strong (-54 dBFS, four times the noise floor) is hum
// even where a voice beside it blurs its drift; so is a weaker one that
// stands kHumNoiseSpread times above what the noise beside it moves its fit
// (below): a room's noise floor moves a quiet line's drift more than the
// mains drift, and hum whose second harmonic is the strongest, peaking at
// -45 dBFS over noise at -55 dBFS, was then left in whole and read at its
// mains frequency or its second harmonic in most windows.
constexpr double kHumClearLine = 4 * kNoiseFloorRms;
// A room's noise floor moves each fit of a line a little, the drift and the
// halves' difference too, by as much as the noise beside the line carries:
// a line whose halves and drift stay within kHumNoiseSpread times that is as
// steady as the noise lets it be seen. Left in, the hum's second harmonic
// alone was read as a bass note at 100 or 120 Hz. The noise beside a line is
// measured halfway to its neighbours, and taken as at least its mean over
// all the lines, and at least what the rest of the window after the lines'
// fit holds, up to kHumRestShare times that mean: ten numbers alone now and
// then come out a quarter of the noise, and the rest also holds a voice,
// whose lines beside the hum's must stay. The smoothing passes a white
// noise's low frequencies whole but only kSmoothedWhitePower of its power.
constexpr double kHumNoiseSpread = 6;
constexpr double kHumRestShare = 4;
constexpr double kSmoothedWhitePower = 1.0 / 11;

// Each mains frequency is fitted on its own, 50 and 60 Hz lying too close
// for the halves to tell them apart together: per line a cosine, a sine and
// their drift, and a constant (the window's mean is gone already, but not
// each line's own mean over it).
constexpr int32_t kPerLine = 4;
constexpr int32_t kFitted = kPerLine * kHumHarmonics + 1;
// A cosine and a sine halfway below each line and above the last.
constexpr int32_t kBetween = 2 * (kHumHarmonics + 1);

struct MainsLines {
  float basis[2][kFitted][kPitchWindowSize];
  // Each fit weighs its stretch with a Hann window: a voice's lines a few
  // tens of hertz from the hum's then barely reach its fit.
  float taper[3][kPitchWindowSize];
  double inverse[2][3][kFitted][kFitted];  // of the Gram matrix over the window, its first and its second half
  // How far noise of unit variance moves each fitted weight (its variance).
  double variance[2][3][kFitted];
  // The sines between the lines, tapered as the whole window's fit; what of
  // each the lines' fit takes out (their projections on it), and how much
  // of noise of unit variance the rest holds.
  float between[2][kBetween][kPitchWindowSize];
  double betweenLeak[2][kBetween][kFitted];
  double betweenNoise[2][kBetween];
  // The whole window's taper summed, less the weights fitted: what the rest
  // of a fit of noise of unit variance holds.
  double restNoise;
};

const MainsLines& Mains() {
  static MainsLines l;
  static const bool made = [] {
    for (int32_t mains = 0; mains < 2; ++mains) {
      float(&basis)[kFitted][kPitchWindowSize] = l.basis[mains];
      for (int32_t h = 0; h < kHumHarmonics; ++h)
        for (int32_t i = 0; i < kPitchWindowSize; ++i) {
          const double t = static_cast<double>(i - kPitchWindowSize / 2) / (kPitchWindowSize / 2);
          const double turn = 2 * M_PI * kMainsHz[mains] * (h + 1) * t * kHalfSeconds;
          basis[kPerLine * h][i] = static_cast<float>(std::cos(turn));
          basis[kPerLine * h + 1][i] = static_cast<float>(std::sin(turn));
          basis[kPerLine * h + 2][i] = static_cast<float>(t * std::cos(turn));
          basis[kPerLine * h + 3][i] = static_cast<float>(t * std::sin(turn));
        }
      for (int32_t i = 0; i < kPitchWindowSize; ++i) basis[kFitted - 1][i] = 1;
      constexpr int32_t half = kPitchWindowSize / 2;
      const int32_t from[3] = {0, 0, half}, to[3] = {kPitchWindowSize, half, kPitchWindowSize};
      for (int32_t part = 0; part < 3; ++part)
        for (int32_t i = from[part]; i < to[part]; ++i)
          l.taper[part][i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * (i - from[part] + 0.5) / (to[part] - from[part])));
      for (int32_t part = 0; part < 3; ++part) {
        // The whole window is fitted with the lines' drift, each half
        // without: a half's drift would be a guess at its far end.
        int32_t used[kFitted], n = 0;
        for (int32_t k = 0; k < kFitted; ++k)
          if (part == 0 || k == kFitted - 1 || k % kPerLine < 2) used[n++] = k;
        // Gauss-Jordan on [G | I].
        double a[kFitted][2 * kFitted] = {};
        for (int32_t r = 0; r < n; ++r) {
          for (int32_t c = 0; c < n; ++c) {
            double sum = 0;
            for (int32_t i = from[part]; i < to[part]; ++i)
              sum += double(l.taper[part][i]) * basis[used[r]][i] * basis[used[c]][i];
            a[r][c] = sum;
          }
          a[r][n + r] = 1;
        }
        for (int32_t c = 0; c < n; ++c) {
          int32_t pivot = c;
          for (int32_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
          std::swap(a[c], a[pivot]);
          const double d = a[c][c];
          for (double& v : a[c]) v /= d;
          for (int32_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int32_t k = 0; k < 2 * n; ++k) a[r][k] -= f * a[c][k];
          }
        }
        for (int32_t r = 0; r < n; ++r)
          for (int32_t c = 0; c < n; ++c) l.inverse[mains][part][used[r]][used[c]] = a[r][n + c];
        if (part == 0) {
          double sum = 0;
          for (int32_t i = 0; i < kPitchWindowSize; ++i) sum += l.taper[0][i];
          l.restNoise = sum - kFitted;
        }
        // A weighted fit of noise: each weight's variance is the diagonal of
        // G^-1 (X' W^2 X) G^-1.
        double squared[kFitted][kFitted];
        for (int32_t r = 0; r < n; ++r)
          for (int32_t c = 0; c < n; ++c) {
            double sum = 0;
            for (int32_t i = from[part]; i < to[part]; ++i)
              sum += double(l.taper[part][i]) * l.taper[part][i] * basis[used[r]][i] * basis[used[c]][i];
            squared[r][c] = sum;
          }
        for (int32_t r = 0; r < n; ++r) {
          double v = 0;
          for (int32_t x = 0; x < n; ++x)
            for (int32_t y = 0; y < n; ++y) v += a[r][n + x] * squared[x][y] * a[r][n + y];
          l.variance[mains][part][used[r]] = v;
        }
      }
      for (int32_t j = 0; j < kBetween; ++j) {
        float* u = l.between[mains][j];
        for (int32_t i = 0; i < kPitchWindowSize; ++i) {
          const double t = static_cast<double>(i - kPitchWindowSize / 2) / (kPitchWindowSize / 2);
          const double turn = 2 * M_PI * kMainsHz[mains] * (j / 2 + 0.5) * t * kHalfSeconds;
          u[i] = static_cast<float>(l.taper[0][i] * (j % 2 == 0 ? std::cos(turn) : std::sin(turn)));
        }
        double leak[kFitted], fitted[kFitted];
        for (int32_t k = 0; k < kFitted; ++k) {
          double sum = 0;
          for (int32_t i = 0; i < kPitchWindowSize; ++i) sum += double(u[i]) * basis[k][i];
          leak[k] = l.betweenLeak[mains][j][k] = sum;
        }
        for (int32_t r = 0; r < kFitted; ++r) {
          fitted[r] = 0;
          for (int32_t c = 0; c < kFitted; ++c) fitted[r] += l.inverse[mains][0][r][c] * leak[c];
        }
        // The projection of the fit's rest on u is a'x, a = W u - W X G^-1 X' W u.
        double noise = 0;
        for (int32_t i = 0; i < kPitchWindowSize; ++i) {
          double line = 0;
          for (int32_t k = 0; k < kFitted; ++k) line += basis[k][i] * fitted[k];
          const double ai = u[i] - l.taper[0][i] * line;
          noise += ai * ai;
        }
        l.betweenNoise[mains][j] = noise;
      }
    }
    return true;
  }();
  (void)made;
  return l;
}

// The steady lines of one mains frequency as fitted to the whole window
// (zero weights for the others); the energy they take out.
double FitMainsHum(const PitchDetectorState& st, int32_t mains, float* weight) {
  const MainsLines& m = Mains();
  constexpr int32_t half = kPitchWindowSize / 2;
  // The signal's weighted projections on the lines over the window and each half.
  const int32_t from[3] = {0, 0, half}, to[3] = {kPitchWindowSize, half, kPitchWindowSize};
  double projection[3][kFitted];
  for (int32_t part = 0; part < 3; ++part)
    for (int32_t k = 0; k < kFitted; ++k) {
      if (part > 0 && k != kFitted - 1 && k % kPerLine >= 2) {
        projection[part][k] = 0;
        continue;
      }
      const float* b = m.basis[mains][k];
      const float* w = m.taper[part];
      Float4 s0 = {}, s1 = {};
      for (int32_t i = from[part]; i < to[part]; i += 8) {
        s0 += Load4(b + i) * Load4(w + i) * Load4(st.Signal + i);
        s1 += Load4(b + i + 4) * Load4(w + i + 4) * Load4(st.Signal + i + 4);
      }
      projection[part][k] = double(Sum4(s0)) + Sum4(s1);
    }
  auto fit = [&m, mains](int32_t part, const double* p, double* w) {
    for (int32_t r = 0; r < kFitted; ++r) {
      w[r] = 0;
      for (int32_t c = 0; c < kFitted; ++c) w[r] += m.inverse[mains][part][r][c] * p[c];
    }
  };
  double whole[kFitted], first[kFitted], second[kFitted];
  const double* both = projection[0];
  fit(0, projection[0], whole);
  fit(1, projection[1], first);
  fit(2, projection[2], second);
  for (int32_t k = 0; k < kFitted; ++k) weight[k] = 0;
  // The noise between the lines, per unit variance: what of the signal
  // there the lines' fit leaves.
  double beside[kBetween], leastNoise = 0;
  for (int32_t j = 0; j < kBetween; ++j) {
    const float* u = m.between[mains][j];
    Float4 s0 = {}, s1 = {};
    for (int32_t i = 0; i < kPitchWindowSize; i += 8) {
      s0 += Load4(u + i) * Load4(st.Signal + i);
      s1 += Load4(u + i + 4) * Load4(st.Signal + i + 4);
    }
    double rest = double(Sum4(s0)) + Sum4(s1);
    for (int32_t k = 0; k < kFitted; ++k) rest -= whole[k] * m.betweenLeak[mains][j][k];
    beside[j] = rest * rest / m.betweenNoise[mains][j];
    leastNoise += beside[j] / kBetween;
  }
  // The rest of the window after the lines' fit, tapered: its sum of squares.
  Float4 r0 = {}, r1 = {};
  for (int32_t i = 0; i < kPitchWindowSize; i += 8) {
    r0 += Load4(m.taper[0] + i) * Load4(st.Signal + i) * Load4(st.Signal + i);
    r1 += Load4(m.taper[0] + i + 4) * Load4(st.Signal + i + 4) * Load4(st.Signal + i + 4);
  }
  double rest = double(Sum4(r0)) + Sum4(r1);
  for (int32_t k = 0; k < kFitted; ++k) rest -= whole[k] * both[k];
  const double restNoise = std::max(0.0, rest) / m.restNoise / kSmoothedWhitePower;
  leastNoise = std::max(leastNoise, std::min(kHumRestShare * leastNoise, restNoise));
  double strongest = 0;
  for (int32_t h = 0; h < kHumHarmonics; ++h)
    strongest = std::max(strongest, std::hypot(whole[kPerLine * h], whole[kPerLine * h + 1]));
  const double fundamental = std::hypot(whole[0], whole[1]);
  if (fundamental < kHumFundamentalShare * strongest) return 0;
  // The noise beside a line (below and above it) per unit variance.
  const auto noiseBeside = [&](int32_t h) {
    return std::max((beside[2 * h] + beside[2 * h + 1] + beside[2 * h + 2] + beside[2 * h + 3]) / 4, leastNoise);
  };
  const double* v = m.variance[mains][0];
  const double* v1 = m.variance[mains][1];
  const double* v2 = m.variance[mains][2];
  // How far that noise moves a line's fit, the two halves' difference and
  // the drift (per cosine or sine).
  const auto spread = [&](int32_t h, int32_t k, const double* a, const double* b) {
    const int32_t c = kPerLine * h + k;
    return std::sqrt(noiseBeside(h) * (a[c] + a[c + 1] + (b != nullptr ? b[c] + b[c + 1] : 0)) / 2);
  };
  // The noise's leeway is given to the harmonics of a mains frequency that
  // stands far above the noise itself: in noise alone, or beside a low
  // voice's fundamental, lines are no hum.
  const bool clearHum = fundamental >= kHumNoiseSpread * spread(0, 0, v, nullptr);
  for (int32_t h = 0; h < kHumHarmonics; ++h) {
    const int32_t c = kPerLine * h;
    const double d = std::hypot(first[c] - second[c], first[c + 1] - second[c + 1]);
    const double size = std::max(std::hypot(first[c], first[c + 1]), std::hypot(second[c], second[c + 1]));
    // A line off by df turns by 2 pi df t: its drift terms are that share of it.
    const double line = std::hypot(whole[c], whole[c + 1]), drift = std::hypot(whole[c + 2], whole[c + 3]);
    const double allowed = 2 * M_PI * kMainsHz[mains] * (h + 1) * kHumDetune * kHalfSeconds;
    const double leeway = h > 0 && clearHum ? kHumNoiseSpread : 0;
    const bool steady = size > 0 && d <= std::max(kHumSteadiness * size, leeway * spread(h, 0, v1, v2));
    if (steady && drift <= std::max(allowed * line, leeway * spread(h, 2, v, nullptr))) {
      for (int32_t k = c; k < c + kPerLine; ++k) weight[k] = static_cast<float>(whole[k]);
    } else if (h == 0 && steady && (line >= kHumClearLine || clearHum)) {
      // A low voice's fundamental beside the mains frequency (C2 is 15 Hz
      // from 50 Hz) reaches the drift terms: the drift fitted is the
      // voice's. A line that stands well above the noise and the same in
      // both halves is still the hum, and is taken out without drift.
      weight[c] = static_cast<float>(whole[c]);
      weight[c + 1] = static_cast<float>(whole[c + 1]);
    } else if (h == 0) {
      return 0;  // no hum without its mains frequency
    }
  }
  weight[kFitted - 1] = static_cast<float>(whole[kFitted - 1]);
  // What the lines take out: the projection on them of their weights.
  double energy = 0;
  for (int32_t k = 0; k < kFitted; ++k) energy += weight[k] * both[k];
  return energy;
}

void RemoveMainsHum(PitchDetectorState& st) {
  float weight[2][kFitted];
  const double energy[2] = {FitMainsHum(st, 0, weight[0]), FitMainsHum(st, 1, weight[1])};
  if (energy[0] <= 0 && energy[1] <= 0) return;
  const int32_t mains = energy[0] >= energy[1] ? 0 : 1;
  const MainsLines& m = Mains();
  for (int32_t k = 0; k < kFitted; ++k) {
    if (weight[mains][k] == 0) continue;
    const float c = weight[mains][k];
    const Float4 w = {c, c, c, c};
    for (int32_t i = 0; i < kPitchWindowSize; i += 4) {
      const Float4 x = Load4(st.Signal + i) - w * Load4(m.basis[mains][k] + i);
      std::memcpy(st.Signal + i, &x, sizeof x);
    }
  }
}

// Marks the window's zero crossings and extremes for the scope: a crossing
// counts once the signal has swung a third of the window's peak beyond zero
// on both sides, an extreme is the top (middle of a flat top) between two
// such swings. The window is walked from swing to swing.
void MarkEvents(PitchDetectorState& st, int32_t peak) {
  const int32_t* w = st.Shifted;
  constexpr int32_t n = kPitchWindowSize;
  const int32_t h = std::max(1, peak / 3);
  auto mark = [&st](double exact, int32_t kind) {
    const int32_t at = RoundEven(exact);
    if (at >= 0 && at <= n) st.PitchEventMap[at] = kind;
  };
  int32_t from = 1;
  while (from < n && w[from] <= h && w[from] >= -h) ++from;
  if (from >= n) return;
  int32_t side = w[from] > h ? 1 : -1;
  for (;;) {
    // The next swing to the other side.
    int32_t to = from + 1;
    if (side > 0) {
      while (to < n && w[to] >= -h) ++to;
    } else {
      while (to < n && w[to] <= h) ++to;
    }
    if (to >= n) return;
    // This side's extreme: its first sample, and the equal ones right after it.
    int32_t top = from;
    for (int32_t k = from + 1; k < to; ++k)
      if (side > 0 ? w[k] > w[top] : w[k] < w[top]) top = k;
    int32_t topEnd = top;
    while (topEnd + 1 < to && w[topEnd + 1] == w[top]) ++topEnd;
    mark(top + (topEnd - top) / 2.0, side > 0 ? 3 : 4);
    // The last crossing before the swing.
    int32_t at = to;
    if (side > 0) {
      while (!(w[at - 1] > 0 && w[at] <= 0)) --at;
    } else {
      while (!(w[at - 1] < 0 && w[at] >= 0)) --at;
    }
    mark(w[at] == 0 ? at : (at - 1) + static_cast<double>(-w[at - 1]) / (w[at] - w[at - 1]), side > 0 ? 2 : 1);
    side = -side;
    from = to;
  }
}

// Whether the window's first half is digital silence, as the lead before a
// take's first block is: the smoothing spreads the first sound 5 samples
// back. Such a window compares the sound with silence at most lags, and a
// note sounding from its middle on, a low one over hum above all, was read
// many times too high.
bool SilentFirstHalf(const int16_t* window) {
  for (int32_t i = 0; i < kPitchWindowSize / 2 - 5; ++i)
    if (window[i] != 0) return false;
  return true;
}

}  // namespace

void DetectPitchPeriods(PitchDetectorState& st, const int16_t* window, double& frequency, double /*levelSum*/,
                        int32_t peak, int32_t& peakPosition, int16_t offset, double& period) {
  if (st.ReentryGuard == 1) StopProgram(0, 3754);
  st.ReentryGuard = 1;
  for (int32_t i = 0; i < 2000; ++i) st.PitchEventMap[i] = 0;
  peakPosition -= 2048;

  int32_t sum = 0;
  for (int32_t i = 0; i < kPitchWindowSize; ++i) {
    st.Shifted[i] = window[i] + offset;
    sum += st.Shifted[i];
  }
  const float mean = static_cast<float>(sum) / kPitchWindowSize;
  for (int32_t i = 0; i < kPitchWindowSize; ++i) st.Signal[i] = static_cast<float>(st.Shifted[i]) - mean;
  std::fill(st.Signal + kPitchWindowSize, std::end(st.Signal), 0.0f);
  std::fill(st.Coarse + kPitchCoarseSize, std::end(st.Coarse), 0.0f);
  RemoveMainsHum(st);
  if (Energy(st.Signal, kPitchWindowSize) < kNoiseFloorRms * kNoiseFloorRms * kPitchWindowSize) {
    frequency = 6;
    st.ReentryGuard = 0;
    return;
  }
  MarkEvents(st, peak);
  if (SilentFirstHalf(window)) {
    frequency = 1;
    period = 0;
    st.ReentryGuard = 0;
    return;
  }

  // The coarse pass over every lag, on sums of four samples (the smoothing
  // has already taken out what would fold back).
  for (int32_t k = 0; k < kPitchCoarseSize; ++k) {
    const float* x = st.Signal + k * kPitchDecimation;
    st.Coarse[k] = (x[0] + x[1]) + (x[2] + x[3]);
  }
  RemoveDrift(st);
  SumSquares(st.Coarse, kPitchCoarseSize, st.CoarseEnergy);
  for (int32_t lag = 0; lag <= kPitchCoarseLongest; lag = NextCoarseLag(lag))
    st.CoarseCorrelation[lag] = CorrelateCoarse(st, lag);
  FindRepeats(st);
  if (st.RepeatCount == 0) {
    frequency = 5;
    st.ReentryGuard = 0;
    return;
  }

  double found = 0, value = 0;
  ChoosePeriod(st, found, value);
  bool held = period > 0 && std::fabs(found - period) <= kHeldDrift * period;
  if (!held && period > 0 && value < kVoiced) {
    // Too weak a repeat to start a note, but a held note goes on where the
    // window still repeats near its period.
    for (int32_t k = 0; k < st.RepeatCount && !held; ++k) {
      if (std::fabs(st.Repeats[k].Lag - period) > kHeldDrift * period) continue;
      double near = 0, its = 0;
      RefinePeriod(st, st.Repeats[k].Lag, near, its);
      if (std::fabs(near - period) <= kHeldDrift * period) {
        // As with any period, a longer repeat at its multiple places it more exactly.
        const double share = kMultipleTolerance + kNoisyMultipleTolerance * (1 - its);
        if (found > near && IsMultiple(found, near, share * found))
          near = (near + found) / (1 + static_cast<double>(std::lrint(found / near)));
        found = near;
        value = its;
        held = true;
      }
    }
  }
  if (found >= kShortestPitchPeriod && found <= kLongestPitchPeriod && value >= (held ? kHeldVoiced : kVoiced)) {
    period = found;
    frequency = 44100.0 / found;
  } else {
    period = 0;
    frequency = 1;
  }
  st.ReentryGuard = 0;
}
