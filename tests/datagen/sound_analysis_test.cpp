// The sample-bank tests rely on these measurements; they must see a detuned
// tone, a tone an octave off and a chord of the wrong quality.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound_analysis.h"

namespace {

constexpr int kRate = 44100;

// A harmonic tone with six partials and an optional vibrato (depth in cents).
std::vector<float> Tone(double frequency, double seconds, double vibratoCents = 0) {
  std::vector<float> x(static_cast<size_t>(seconds * kRate));
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double f = frequency * std::pow(2.0, vibratoCents * std::sin(2 * M_PI * 5.0 * i / kRate) / 1200);
    phase += 2 * M_PI * f / kRate;
    double v = 0;
    for (int h = 1; h <= 6; ++h) v += 0.5 / h * std::sin(h * phase);
    x[i] = static_cast<float>(0.4 * v);
  }
  return x;
}

double Cents(double f, double reference) { return 1200 * std::log2(f / reference); }

TEST(SoundAnalysis, ZeroCrossingPitchFindsTheDetuning) {
  struct Case {
    double nominal, offsetCents, vibratoCents;
  };
  const Case cases[] = {{65.406, 0, 0}, {65.406, 7, 0}, {440, -6, 0}, {440, 3, 25}, {2093, 8, 0}, {1046.5, -4, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nominal);
    const auto x = Tone(c.nominal * std::pow(2.0, c.offsetCents / 1200), 3.0, c.vibratoCents);
    const double f = soundcheck::ZeroCrossingPitch(x, kRate, c.nominal, 4410, x.size());
    EXPECT_NEAR(Cents(f, c.nominal), c.offsetCents, 0.3);
  }
}

TEST(SoundAnalysis, PeriodicityScoresRevealAnOctaveError) {
  double period = 0, half = 0;
  const auto right = Tone(220, 2.0);
  soundcheck::AutocorrelationPitch(right, kRate, 220, 4410, right.size(), &period, &half);
  EXPECT_GT(period, 0.9);
  EXPECT_LT(half, period - 0.15);
  // A tone an octave above its name repeats at half the named period too.
  const auto octaveUp = Tone(440, 2.0);
  soundcheck::AutocorrelationPitch(octaveUp, kRate, 220, 4410, octaveUp.size(), &period, &half);
  EXPECT_GT(half, period - 0.15);
}

TEST(SoundAnalysis, PitchClassEnergyTellsMajorFromMinor) {
  // C major: C4, E4, G4 as plain sines.
  std::vector<float> chord(kRate * 2, 0.0f);
  for (double f : {261.63, 329.63, 392.0})
    for (size_t i = 0; i < chord.size(); ++i) chord[i] += static_cast<float>(0.2 * std::sin(2 * M_PI * f * i / kRate));
  const auto energy = soundcheck::PitchClassEnergy(chord, kRate, 0);
  EXPECT_GT(energy[4], 10 * energy[3]);   // E, not E flat
  EXPECT_GT(energy[0], 10 * energy[1]);
  EXPECT_GT(energy[7], 10 * energy[6]);
}

}  // namespace
