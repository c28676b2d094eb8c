/*
 * Builds test sounds one sample at a time and sets their levels. SingVowel sums harmonics while it
 * counts the voice's cycles, notes the pitch of each sample in f0, and in a second pass retraces
 * those cycles to add breath at a level found with Rms. Its draws come from one generator in a
 * fixed order, so an added or moved draw changes the samples after it even for the same seed.
 */
#include "support/synthetic_voice.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace testsupport {

const char* const kVowelNames[kVowelCount] = {"a", "e", "i", "o", "u"};

namespace {

struct Formants {
  double f[4], b[4];
};
// An adult voice's first four formants and their bandwidths (Hz).
constexpr Formants kFormants[kVowelCount] = {
    {{730, 1090, 2440, 3400}, {80, 90, 120, 150}},  // a
    {{530, 1840, 2480, 3400}, {60, 100, 120, 150}},  // e
    {{270, 2290, 3010, 3400}, {60, 100, 120, 150}},  // i
    {{570, 840, 2410, 3400}, {70, 80, 120, 150}},    // o
    {{300, 870, 2240, 3400}, {60, 80, 120, 150}},    // u
};

// The vocal tract's gain at f: a resonator per formant, 1 at 0 Hz.
double TractGain(const Formants& v, double f) {
  double g = 1;
  for (int i = 0; i < 4; ++i) {
    const double F = v.f[i], B = v.b[i];
    // At f = F the factor is F / B: the first formant of a gives 730 / 80, about 9.1. Well above F
    // it falls with the square of the frequency.
    g *= F * F / std::sqrt((F * F - f * f) * (F * F - f * f) + (B * f) * (B * f));
  }
  return g;
}

// Gaussian draws with the given mean absolute difference between neighbours.
double LocalSpread(double meanStep) { return meanStep * std::sqrt(M_PI) / 2; }

}  // namespace

Voice SingVowel(const VoiceSpec& spec, int samples) {
  std::mt19937 rng(spec.seed);
  std::normal_distribution<double> gauss(0, 1);
  std::uniform_real_distribution<double> uniform(0, 2 * M_PI);
  const Formants& tract = kFormants[spec.vowel];
  // Harmonics up to a quarter of the sample rate, and at least one: at 220 Hz, 11025 / 220 gives
  // 50.
  const int harmonics = std::max(1, static_cast<int>(0.25 * kRate / spec.hz));
  std::vector<double> phase(harmonics + 1);
  for (int k = 1; k <= harmonics; ++k) phase[k] = uniform(rng);

  Voice v;
  v.s.assign(samples, 0.0f);
  v.f0.assign(samples, spec.hz);
  // The cycle's pitch factor and amplitude, drawn anew at each cycle start.
  const double jitterSpread = LocalSpread(spec.jitter), shimmerSpread = LocalSpread(spec.shimmer);
  // Two independent Gaussian draws differ by 2 / sqrt(pi) times their spread on average, which
  // LocalSpread undoes: a jitter of 0.01 needs a spread of about 0.0089.
  double cycleFactor = 1 + jitterSpread * gauss(rng);
  double ampFrom = 1, ampTo = 1 + shimmerSpread * gauss(rng);
  double cycles = 0;  // cycles sung so far
  std::vector<double> amp(harmonics + 1);
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double cents = spec.vibratoCents * std::sin(2 * M_PI * 5.5 * t);
    if (spec.glideCents != 0 && t < spec.glideMs / 1000) {
      const double u = t / (spec.glideMs / 1000);
      // The curve leaves and arrives with no slope: the whole glideCents at u = 0, half at u =
      // 0.5, nothing at u = 1.
      cents += spec.glideCents * (1 - u * u * (3 - 2 * u));
    }
    const double f = spec.hz * std::pow(2.0, cents / 1200) * cycleFactor;
    v.f0[i] = f;
    // The gains then hold for 32 samples, about 0.7 ms. A harmonic at or above 0.45 of the sample
    // rate gets 0, which keeps it from folding back as a false tone.
    if (i % 32 == 0) {
      // The harmonics move under the formants as the pitch moves.
      for (int k = 1; k <= harmonics; ++k)
        amp[k] = k * f < 0.45 * kRate ? TractGain(tract, k * f) / k * (k == 1 ? std::pow(10.0, spec.fundamentalDb / 20) : 1)
                                      : 0;
    }
    const double within = cycles - std::floor(cycles);
    // The amplitude runs in a straight line from one cycle's draw to the next, so it does not jump
    // where cycles meet.
    const double a = ampFrom + (ampTo - ampFrom) * within;
    const std::complex<double> z = std::polar(1.0, 2 * M_PI * within);
    std::complex<double> zk = 1;
    double sum = 0;
    for (int k = 1; k <= harmonics; ++k) {
      // zk is z to the power k, so one multiplication per harmonic replaces a sine of the running
      // angle; the sum below is sin(k * angle + phase[k]).
      zk *= z;
      // k * f grows with k, so after the first silent harmonic the rest are silent too.
      if (amp[k] == 0) break;
      sum += amp[k] * (zk.imag() * std::cos(phase[k]) + zk.real() * std::sin(phase[k]));
    }
    v.s[i] = static_cast<float>(a * sum);
    const double next = cycles + f / kRate;
    if (std::floor(next) != std::floor(cycles)) {
      cycleFactor = 1 + jitterSpread * gauss(rng);
      ampFrom = ampTo;
      ampTo = 1 + shimmerSpread * gauss(rng);
    }
    cycles = next;
  }

  if (spec.breathHnrDb < 100) {
    // Breath: white noise through the same formants, strongest while the
    // folds are open (the first half of each cycle).
    std::vector<float> breath(samples);
    double y[4][2] = {};
    double cyc = 0;
    for (int i = 0; i < samples; ++i) {
      double x = gauss(rng);
      for (int r = 0; r < 4; ++r) {
        const double radius = std::exp(-M_PI * tract.b[r] / kRate);
        // The radius sets the bandwidth and the angle the centre. The factor 1 - a1 - a2 below
        // makes the gain 1 at 0 Hz, as in TractGain.
        const double a1 = 2 * radius * std::cos(2 * M_PI * tract.f[r] / kRate), a2 = -radius * radius;
        const double out = (1 - a1 - a2) * x + a1 * y[r][0] + a2 * y[r][1];
        y[r][1] = y[r][0];
        y[r][0] = out;
        x = out;
      }
      breath[i] = static_cast<float>(x * (0.6 + 0.4 * std::cos(2 * M_PI * cyc)));
      // Adding up the recorded pitch, jitter included, keeps the breath in step with the voice's
      // own cycles.
      cyc += v.f0[i] / kRate;
    }
    // Both levels are measured before the mix; 20 dB puts the breath at a tenth of the voice's
    // RMS.
    const double g = Rms(v.s) / Rms(breath) / std::pow(10.0, spec.breathHnrDb / 20);
    for (int i = 0; i < samples; ++i) v.s[i] += static_cast<float>(breath[i] * g);
  }
  return v;
}

std::vector<float> Noise(bool pink, size_t n, std::mt19937& rng) {
  std::normal_distribution<double> g(0, 1);
  std::vector<float> out(n);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = g(rng);
    if (!pink) {
      out[i] = static_cast<float>(w);
      continue;
    }
    // Paul Kellet's pink filter.
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.96900 * b2 + w * 0.1538520;
    b3 = 0.86650 * b3 + w * 0.3104856;
    b4 = 0.55000 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.0168980;
    out[i] = static_cast<float>(b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
    b6 = w * 0.115926;
  }
  // Divided by the RMS measured on this very buffer, so even a short one comes out at 1 and not
  // just near it.
  const double rms = Rms(out);
  for (float& v : out) v = static_cast<float>(v / rms);
  return out;
}

double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  // An empty buffer gives 0 instead of a division by zero.
  return std::sqrt(sum / std::max<size_t>(1, s.size()));
}

void ScaleToPeak(std::vector<float>& s, double dbfs) {
  double peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(double(v)));
  // Silence has no peak to scale by and stays as it is. Otherwise a peak of 0.25 brought to 0 dBFS
  // is multiplied by 4.
  if (peak <= 0) return;
  const double g = std::pow(10.0, dbfs / 20) / peak;
  for (float& v : s) v = static_cast<float>(v * g);
}

}  // namespace testsupport
