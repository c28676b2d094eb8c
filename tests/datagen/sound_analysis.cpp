/*
 * Turns audio files into float samples and measures their loudness, pitch, spectrum and timing.
 * The two readers fill a Decoded with a mono mix, and pass an interleaved copy of all channels to
 * the K-weighted loudness meter before dropping it. The other measurements take a plain sample
 * vector with a rate or frame range and keep no state between calls, so they can run in any order.
 * Block RMS underlies the onset and release searches, and normalised correlation underlies both
 * the lag-based pitch estimate and the search for a pitched start. Problems come back as an error
 * string or as values such as 0, -1 or -200, not as exceptions thrown here.
 */
#include "sound_analysis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace soundcheck {

// On a failure partway through, the samples decoded so far stay in the result, but loudness keeps
// its default of -200, so callers must look at error first.
Decoded DecodeOgg(const std::string& path, size_t limitBytes) {
  Decoded d;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) {
    d.error = "cannot open as Ogg Vorbis";
    return d;
  }
  vorbis_info* info = ov_info(&vf, -1);
  d.rate = static_cast<int>(info->rate);
  d.channels = info->channels;
  std::vector<char> chunk(32768);
  std::vector<float> all;
  int section = 0;
  for (;;) {
    // The arguments ask for little-endian, 2-byte, signed samples. A call may return fewer bytes
    // than the buffer holds; 0 marks the end of the stream and a negative value an error.
    const long n = ov_read(&vf, chunk.data(), static_cast<int>(chunk.size()), 0, 2, 1, &section);
    if (n < 0) {
      d.error = "decoding error";
      break;
    }
    if (n == 0) break;
    d.bytes += static_cast<size_t>(n);
    // The count is raised before this test, so after an overrun bytes is above the limit while
    // mono lacks the last chunk.
    if (d.bytes > limitBytes) {
      d.error = "decodes beyond the work buffer";
      break;
    }
    // Bytes become frames: 4096 bytes of stereo are 2048 samples, or 1024 frames.
    const size_t frames = static_cast<size_t>(n) / 2 / d.channels;
    for (size_t i = 0; i < frames; ++i) {
      float s = 0;
      for (int c = 0; c < d.channels; ++c) {
        int16_t v;
        std::memcpy(&v, chunk.data() + 2 * (i * d.channels + c), 2);
        s += v / 32768.0f;
        all.push_back(v / 32768.0f);
      }
      d.mono.push_back(s / d.channels);
    }
  }
  // Both error exits break out of the loop instead of returning, so that the open file is released
  // here.
  ov_clear(&vf);
  if (d.error.empty()) d.loudness = IntegratedLoudness(all, d.channels, d.rate);
  return d;
}

Decoded ReadWav(const std::string& path) {
  Decoded d;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string b = ss.str();
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    // Starts from the highest byte, since RIFF numbers are little-endian.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8)); };
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    d.error = "not a RIFF WAVE file";
    return d;
  }
  int bits = 0, format = 0;
  // Walks the chunks from just after the 12-byte RIFF header. The loop condition keeps at + 8
  // within the file, so the subtraction in the length test cannot wrap around.
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const size_t len = u32(at + 4);
    if (len > b.size() - at - 8) {
      d.error = "chunk runs past the end of the file";
      return d;
    }
    if (id == "fmt " && len >= 16) {
      format = static_cast<int>(u16(at + 8));
      d.channels = static_cast<int>(u16(at + 10));
      d.rate = static_cast<int>(u32(at + 12));
      bits = static_cast<int>(u16(at + 22));
    } else if (id == "data") {
      // This also rejects a data chunk that comes before any fmt chunk, because format and bits
      // are still 0, and it protects the division by channels below.
      if (format != 1 || bits != 16 || d.channels < 1) {
        d.error = "not 16-bit PCM";
        return d;
      }
      d.bytes = len;
      const size_t frames = len / 2 / d.channels;
      std::vector<float> all;
      for (size_t i = 0; i < frames; ++i) {
        float s = 0;
        for (int c = 0; c < d.channels; ++c) {
          // The cast to int16_t restores the sign: 0xFFFF becomes -1 and 0x8000 becomes -32768,
          // which scales to -1.0.
          const float v = static_cast<int16_t>(u16(at + 8 + 2 * (i * d.channels + c))) / 32768.0f;
          s += v;
          all.push_back(v);
        }
        d.mono.push_back(s / d.channels);
      }
      d.loudness = IntegratedLoudness(all, d.channels, d.rate);
      return d;
    }
    // Chunks are padded to an even length, so a 5-byte body moves on by 8 + 5 + 1 = 14.
    at += 8 + len + (len & 1);
  }
  d.error = "no data chunk";
  return d;
}

// The end is clamped to the data, and an empty or reversed range gives 0.
double Rms(const std::vector<float>& x, size_t from, size_t to) {
  to = std::min(to, x.size());
  if (from >= to) return 0;
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
  return std::sqrt(s / double(to - from));
}

namespace {
// One second-order section, transposed direct form II.
struct Section {
  double b0, b1, b2, a1, a2;
  // The filter's memory between samples. Each channel needs its own Section, or one channel would
  // ring into the next.
  double s1 = 0, s2 = 0;
  double operator()(double x) {
    const double y = b0 * x + s1;
    // Must run before s2 is replaced, as it needs the s2 of the previous sample.
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }
};

// The shelf that models the head (+4 dB above about 1.7 kHz).
Section Shelf(int rate) {
  // The tangent pre-warps the corner frequency for the bilinear transform, so it lands correctly
  // at any rate. The resulting gain is 1 at DC and vh, about 1.585, at half the sample rate.
  const double k = std::tan(M_PI * 1681.974450955533 / rate), q = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
  const double n = 1 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / n, 2 * (k * k - vh) / n, (vh - vb * k / q + k * k) / n, 2 * (k * k - 1) / n,
          (1 - k / q + k * k) / n};
}

// The revised low-frequency B curve: a second-order high-pass at 38 Hz.
Section HighPass(int rate) {
  const double k = std::tan(M_PI * 38.13547087602444 / rate), q = 0.5003270373238773;
  const double n = 1 + k / q + k * k;
  // The numerator 1, -2, 1 sums to zero, so a constant offset is removed entirely.
  return {1, -2, 1, 2 * (k * k - 1) / n, (1 - k / q + k * k) / n};
}
}  // namespace

double IntegratedLoudness(const std::vector<float>& interleaved, int channels, int rate) {
  if (channels < 1 || rate < 1) return -200;
  const size_t frames = interleaved.size() / channels;
  if (frames == 0) return -200;
  std::vector<double> squares(frames, 0.0);
  for (int c = 0; c < channels; ++c) {
    Section shelf = Shelf(rate), highPass = HighPass(rate);
    for (size_t i = 0; i < frames; ++i) {
      const double y = highPass(shelf(interleaved[i * channels + c]));
      // Channel energies are added, not averaged: the same signal in two channels reads about 3 dB
      // louder than in one.
      squares[i] += y * y;
    }
  }
  // At 48,000 Hz a block is 19,200 frames and the step 4,800.
  const size_t length = std::min(frames, static_cast<size_t>(rate * 4 / 10));
  const size_t step = std::max<size_t>(1, static_cast<size_t>(rate / 10));
  std::vector<double> z;
  double running = 0;
  for (size_t i = 0; i < length; ++i) running += squares[i];
  // Slides a running sum instead of adding up each block afresh. The break comes before the
  // update, so squares[i + length] stays in range. With 24,000 frames at 48,000 Hz, blocks start
  // at 0 and 4,800.
  for (size_t start = 0;; start += step) {
    z.push_back(running / length);
    if (start + step + length > frames) break;
    for (size_t i = start; i < start + step; ++i) running += squares[i + length] - squares[i];
  }
  auto level = [](double meanSquare) { return -0.691 + 10 * std::log10(meanSquare); };
  double sum = 0;
  size_t count = 0;
  // The v > 0 test keeps silence, and tiny negative remainders of the running sum, away from the
  // logarithm.
  for (double v : z)
    if (v > 0 && level(v) > -70) sum += v, ++count;
  if (count == 0) return -200;
  // The mean is taken over energies, not decibels. Blocks of 0.01 and 0.0001 average 0.00505, or
  // -23.66, so the gate is -33.66; the second block, at -40.69, drops out and the result is
  // -20.69.
  const double gate = level(sum / count) - 10;
  sum = 0;
  count = 0;
  for (double v : z)
    if (v > 0 && level(v) > -70 && level(v) > gate) sum += v, ++count;
  // The count cannot be 0 here, since the loudest block is at least as loud as the mean and so
  // passes the gate.
  return level(sum / count);
}

namespace {
// Dividing by the energy of both windows makes the result independent of level, from -1 to 1, with
// 0 for silence. The caller must ensure that from + count + lag stays within x.
double Correlation(const std::vector<float>& x, size_t from, size_t count, size_t lag) {
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = from; i < from + count; ++i) {
    xy += double(x[i]) * x[i + lag];
    xx += double(x[i]) * x[i];
    yy += double(x[i + lag]) * x[i + lag];
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// Best correlation over integer lags within [lo, hi], refined by a parabola.
double PeakLag(const std::vector<float>& x, size_t from, size_t count, double lo, double hi, double* score) {
  // A lower bound of 1 keeps best - 1 a valid index.
  const size_t a = static_cast<size_t>(std::max(1.0, std::floor(lo)));
  const size_t b = static_cast<size_t>(std::ceil(hi));
  size_t best = a;
  double bestValue = -2;
  std::vector<double> r(b + 2, 0.0);
  // Computes one lag beyond each end, so that a peak on the edge still has both neighbours for the
  // parabola.
  for (size_t lag = a - 1; lag <= b + 1; ++lag) r[lag] = Correlation(x, from, count, lag);
  for (size_t lag = a; lag <= b; ++lag)
    if (r[lag] > bestValue) {
      bestValue = r[lag];
      best = lag;
    }
  if (score) *score = bestValue;
  const double y0 = r[best - 1], y1 = r[best], y2 = r[best + 1];
  const double denom = y0 - 2 * y1 + y2;
  // Vertex of the parabola through three points: 0.8, 0.9, 0.85 give a shift of +0.17. The clamp
  // matters when the best lag lies at the edge of the range and the true peak is outside it.
  const double shift = denom < 0 ? 0.5 * (y0 - y2) / denom : 0.0;
  return best + std::clamp(shift, -0.5, 0.5);
}
}  // namespace

double AutocorrelationPitch(const std::vector<float>& x, int rate, double nominal, size_t from, size_t to,
                            double* periodScore, double* halfScore) {
  to = std::min(to, x.size());
  const double period = rate / nominal;
  // The lag of a few periods (about 12 ms) measures the period the ear hears;
  // the median over short windows ignores the odd loop seam of a sample.
  const int m = std::max(1, static_cast<int>(std::lround(530.0 / period)));
  // At 44,100 Hz and 440 Hz the period is 100.2 samples, m is 5 and far is 501.1. An error in the
  // measured lag is thereby shared among five periods.
  const double far = m * period;
  const size_t count = static_cast<size_t>(0.08 * rate);
  // Covers the window plus the longest lag tried, including PeakLag's extra one, so no read passes
  // to.
  const size_t span = count + static_cast<size_t>(far + period) + 2;
  // The score outputs are left untouched on this path. Past it at least one window fits, so the
  // medians never see an empty list.
  if (to < from + span) return 0;
  std::vector<double> estimates, periods, halves;
  // Staying under half a period keeps the neighbouring multiples of the period out of the search.
  const double reach = std::min(0.45 * period, 0.03 * far);
  for (size_t at = from; at + span <= to; at += count) {
    double p = 0, h = 0;
    PeakLag(x, at, count, period * 0.97, period * 1.03, &p);
    PeakLag(x, at, count, period * 0.48, period * 0.52, &h);
    const double lag = PeakLag(x, at, count, far - reach, far + reach, nullptr);
    estimates.push_back(m * static_cast<double>(rate) / lag);
    periods.push_back(p);
    halves.push_back(h);
  }
  // Takes a copy because nth_element reorders its input. For an even count it picks the upper of
  // the two middle values.
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  if (periodScore) *periodScore = median(periods);
  if (halfScore) *halfScore = median(halves);
  return median(estimates);
}

double ZeroCrossingPitch(const std::vector<float>& x, int rate, double nominal, size_t from, size_t to) {
  to = std::min(to, x.size());
  // Besides refusing short ranges, this catches a from beyond the data, which would make the
  // iterator range below invalid.
  if (to <= from + 1000) return 0;
  // Two passes of a resonant band-pass (Q 8) centred on the nominal pitch.
  const double w0 = 2 * M_PI * nominal / rate, q = 8.0;
  const double alpha = std::sin(w0) / (2 * q);
  // Band-pass coefficients with a gain of 1 at the centre. The x1 coefficient is zero, so x1
  // serves only as the delay leading to x2.
  const double b0 = alpha, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * std::cos(w0), a2 = 1 - alpha;
  std::vector<double> y(x.begin() + from, x.begin() + to);
  for (int pass = 0; pass < 2; ++pass) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : y) {
      const double out = (b0 * v + b2 * x2 - a1 * y1 - a2 * y2) / a0;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = out;
      v = out;
    }
  }
  // Skip the filter's settling time.
  const size_t settle = std::min(y.size() / 4, static_cast<size_t>(40 * rate / nominal));
  // The mean period over every crossing-to-crossing interval that is a
  // plausible period (within a fifth of the nominal one): a vibrato counts
  // by its average, while the odd extra or missed crossing of a momentary
  // dip is left out.
  const double period = rate / nominal;
  double sum = 0;
  long count = 0;
  double previous = -1;
  for (size_t i = settle + 1; i < y.size(); ++i)
    if (y[i - 1] < 0 && y[i] >= 0) {
      // Interpolates the crossing between two samples: -0.2 followed by 0.6 crosses 0.25 of a
      // sample after the first.
      const double t = (i - 1) + (-y[i - 1]) / (y[i] - y[i - 1]);
      if (previous >= 0 && t - previous > 0.8 * period && t - previous < 1.25 * period) {
        sum += t - previous;
        ++count;
      }
      // Updated even when the interval was rejected, so one bad crossing does not spoil the
      // intervals that follow.
      previous = t;
    }
  if (count < 10) return 0;
  return count * static_cast<double>(rate) / sum;
}

std::array<double, 12> PitchClassEnergy(const std::vector<float>& x, int rate, size_t from) {
  const size_t n = 65536;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
    // Frames past the end of the clip count as silence, so short clips still fill the transform.
    a[i] = from + i < x.size() ? w * x[from + i] : 0.0;
  }
  // Iterative radix-2 FFT.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    // Adds one to a bit-reversed counter, carrying from the top bit downwards; j is thus the
    // mirror of i.
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // The i < j test swaps each pair once; a second swap would undo the first.
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> wl = std::polar(1.0, -2 * M_PI / len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
  std::array<double, 12> energy{};
  for (size_t k = 2; k < n / 2 - 1; ++k) {
    const double f = double(k) * rate / n;
    if (f < 60 || f > 2500) continue;
    const double m = std::norm(a[k]);
    if (m < std::norm(a[k - 1]) || m < std::norm(a[k + 1])) continue;  // peaks only
    // Note number on the semitone scale where A at 440 Hz is 69; 69 % 12 = 9, which is A when C is
    // 0.
    const double key = 69 + 12 * std::log2(f / 440.0);
    const double nearest = std::round(key);
    // Drops peaks too far from a semitone: 450 Hz lies 0.39 above A and is ignored.
    if (std::fabs(key - nearest) > 0.3) continue;
    energy[static_cast<int>(nearest) % 12] += m;
  }
  return energy;
}

// Looks at whole 50 ms blocks only, so the answer is a multiple of w: at 48,000 Hz, a first hit in
// block 3 gives 7,200. Silence gives 0.
size_t OnsetFrame(const std::vector<float>& x, int rate, double fraction) {
  const size_t w = static_cast<size_t>(0.05 * rate);
  std::vector<double> env;
  for (size_t at = 0; at + w <= x.size(); at += w) env.push_back(Rms(x, at, at + w));
  if (env.empty()) return 0;
  const double top = *std::max_element(env.begin(), env.end());
  for (size_t i = 0; i < env.size(); ++i)
    if (env[i] >= fraction * top) return i * w;
  return 0;
}

size_t ReleaseFrame(const std::vector<float>& x, int rate, double fraction) {
  const size_t w = static_cast<size_t>(0.05 * rate);
  std::vector<double> env;
  for (size_t at = 0; at + w <= x.size(); at += w) env.push_back(Rms(x, at, at + w));
  if (env.empty()) return x.size();
  const double top = *std::max_element(env.begin(), env.end());
  // The decrement inside the condition lets the unsigned index count down through 0 without
  // wrapping.
  for (size_t i = env.size(); i-- > 0;)
    if (env[i] >= fraction * top) return (i + 1) * w;
  return x.size();
}

double PitchedOnset(const std::vector<float>& x, int rate, double nominal) {
  const size_t window = static_cast<size_t>(rate * 0.03), hop = static_cast<size_t>(rate * 0.005);
  // The lag range around one period: at 48,000 Hz and 200 Hz it runs from 230 to 250.
  const size_t lo = static_cast<size_t>(rate / nominal * 0.96), hi = static_cast<size_t>(rate / nominal * 1.04) + 1;
  if (x.size() < window + hi) return -1;
  double loudest = 0;
  for (size_t at = 0; at + window <= x.size(); at += hop) loudest = std::max(loudest, Rms(x, at, at + window));
  for (size_t at = 0; at + window + hi <= x.size(); at += hop) {
    // The cheap level test comes first and spares quiet windows the correlation over all lags.
    if (Rms(x, at, at + window) < 0.15 * loudest) continue;
    for (size_t lag = lo; lag <= hi; ++lag)
      if (Correlation(x, at, window, lag) >= 0.7) return static_cast<double>(at) / rate;
  }
  return -1;
}

// Evaluates a Fourier sum at exactly one frequency, which need not fall on a bin of an n-point
// transform. A range that does not fit in x gives 0.
double PartialLevel(const std::vector<float>& x, int rate, double frequency, size_t from, size_t n) {
  if (n == 0 || from + n > x.size()) return 0;
  std::complex<double> sum = 0;
  double weights = 0;
  for (size_t i = 0; i < n; ++i) {
    // The half-sample offset keeps the window symmetric and its weights above zero, so the final
    // division holds even for n = 1.
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n);
    sum += w * x[from + i] * std::polar(1.0, -2 * M_PI * frequency * double(i) / rate);
    weights += w;
  }
  // A real sine puts half its amplitude at the negative frequency, hence the factor 2; dividing by
  // the weights cancels the window's own gain.
  return 2 * std::abs(sum) / weights;
}

}  // namespace soundcheck
