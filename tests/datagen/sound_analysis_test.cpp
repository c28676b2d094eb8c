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

// The level of a note at its pitch: the partial's own amplitude, whatever the
// window's length, and nothing between the partials.
TEST(SoundAnalysis, PartialLevelMeasuresOnePartial) {
  auto x = Tone(110, 1.0);
  for (size_t i = 0; i < x.size() / 2; ++i) x[i] *= 0.25f;  // a note that swells late
  const struct {
    double frequency;
    size_t from, n;
    double level;
  } cases[] = {
      {110, 30000, 1323, 0.2},          // the fundamental: 0.4 * 0.5
      {220, 30000, 1323, 0.1},          // the second partial
      {110, 30000, 4410, 0.2},          // a longer window
      {165, 30000, 4410, 0.0},          // between the partials
      {110, 5000, 1323, 0.05},          // the quiet first half, 12 dB down
  };
  for (const auto& c : cases)
    EXPECT_NEAR(soundcheck::PartialLevel(x, kRate, c.frequency, c.from, c.n), c.level, 0.01) << c.frequency << " at " << c.from;
  EXPECT_EQ(soundcheck::PartialLevel(x, kRate, 110, x.size() - 100, 1323), 0.0);  // beyond the end
}

// The loudness measure against the standard's reference points and its gates.
TEST(SoundAnalysis, IntegratedLoudnessFollowsTheStandard) {
  // Interleaved sine pieces: {frequency, dBFS amplitude, seconds} one after the other.
  struct Piece {
    double frequency, dbfs, seconds;
  };
  auto render = [](std::vector<Piece> pieces, int channels) {
    std::vector<float> x;
    for (const auto& p : pieces)
      for (size_t i = 0; i < static_cast<size_t>(p.seconds * kRate); ++i)
        for (int c = 0; c < channels; ++c)
          x.push_back(static_cast<float>(std::pow(10.0, p.dbfs / 20) * std::sin(2 * M_PI * p.frequency * i / kRate)));
    return x;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    int channels;
    double lufs;
    double tolerance;
  };
  const Case cases[] = {
      {"full-scale 1 kHz in one channel", {{1000, 0, 5}}, 1, -3.01, 0.05},
      {"full-scale 1 kHz in both channels", {{1000, 0, 5}}, 2, 0.0, 0.05},
      {"-23 dBFS 1 kHz", {{1000, -23, 5}}, 1, -26.01, 0.05},
      // 2 s of tone in 10 s: 17 whole blocks and six partial ones (20/23 of
      // the tone's power) pass the absolute gate; ungated it would be -33 LUFS.
      {"silence around it is gated off", {{0, -200, 4}, {1000, -23, 2}, {0, -200, 4}}, 1, -26.62, 0.05},
      // The quiet half lies below the relative gate; of the blocks across the
      // step, 48.5 of 50 blocks' worth of power remain.
      {"a quiet stretch 20 dB down is gated off", {{1000, -23, 5}, {1000, -43, 5}}, 1, -26.14, 0.05},
      {"the head shelf lifts 8 kHz by about 4 dB", {{8000, -23, 5}}, 1, -22.7, 0.2},
      {"the low cut takes 20 Hz 13 dB down", {{20, -23, 5}}, 1, -39.3, 1.0},
      {"a 200 ms clip is one block", {{1000, -23, 0.2}}, 1, -26.01, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(soundcheck::IntegratedLoudness(render(c.pieces, c.channels), c.channels, kRate), c.lufs, c.tolerance);
  }
  EXPECT_LT(soundcheck::IntegratedLoudness(std::vector<float>(kRate, 0.0f), 1, kRate), -150);
}

}  // namespace
