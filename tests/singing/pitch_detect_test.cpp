// The pitch detector on windows made here: pure tones of known periods,
// sung vowels with harmonics in random phase (quiet and loud, with vibrato,
// breath, jitter, a glide, a second voice), noise alone and silence, the
// carried period, the smoothing's offset and peak, and the scope's event marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "singing/capture.h"
#include "singing/pitch_detect.h"
#include "support/stop_check.h"
#include "support/synthetic_voice.h"

namespace {

// The four results of the smoothing and two of the detection.
struct Measured {
  int32_t peak = 0, peakPosition = 0;
  int16_t offset = 0;
  double levelSum = 0, frequency = 0;
};

std::vector<int16_t> Tone(double period, double amplitude, double phase = 0.3) {
  std::vector<int16_t> s(kPitchWindowSize);
  for (int32_t i = 0; i < kPitchWindowSize; ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * i / period + phase)));
  return s;
}

// Smooths r (taken as lying at the start of a zero-led buffer) and detects.
Measured Detect(const std::vector<int16_t>& r, double& period, int16_t bufferFirst = 0) {
  static int16_t window[kPitchWindowSize];
  Measured m;
  SmoothWindowSamples(r.data(), bufferFirst, window, m.peak, m.peakPosition, m.offset, m.levelSum);
  DetectPitchPeriods(PitchDetection, window, m.frequency, m.levelSum, m.peak, m.peakPosition, m.offset, period);
  return m;
}

TEST(PitchDetect, PureTonesComeOutAtTheirPeriod) {
  // 441 Hz is the worked example; 73.5 Hz needs a run of 3, period 173 one of 10.
  struct Case {
    double period;
    double amplitude;
  } cases[] = {{100, 20000}, {600, 20000}, {174, 12000}, {173, 12000}, {50, 9000}, {338, 30000}, {251, 8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    double period = 0;
    const Measured m = Detect(Tone(c.period, c.amplitude), period);
    EXPECT_NEAR(m.frequency, 44100.0 / c.period, 44100.0 / c.period * 0.003);
    EXPECT_NEAR(period, c.period, c.period * 0.003);
  }
}

// --- sung vowels and noise --------------------------------------------------------------

constexpr int32_t kHop = 2048;
constexpr int32_t kClipWindows = 5;
constexpr int32_t kClipSamples = kPitchWindowSize + (kClipWindows - 1) * kHop;

double KeyHz(int32_t key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

double Cents(double hz, double truth) { return 1200 * std::log2(hz / truth); }

// One detected window of a clip and the exact pitch sung over it.
struct Heard {
  double frequency, truth;
};

// The clip's analysis windows (hop 2048) in order, the period carried from
// one to the next as the analysis does.
std::vector<Heard> DetectClip(const std::vector<float>& s, const std::vector<double>& f0) {
  static PitchDetectorState state;
  static int16_t window[kPitchWindowSize];
  std::vector<int16_t> x(s.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    x[i] = static_cast<int16_t>(std::clamp(std::lround(s[i] * 32767.0), -32768L, 32767L));
  std::vector<Heard> heard;
  double period = 0;
  for (std::size_t from = 0; from + kPitchWindowSize <= x.size(); from += kHop) {
    Measured m;
    SmoothWindowSamples(x.data() + from, 0, window, m.peak, m.peakPosition, m.offset, m.levelSum);
    DetectPitchPeriods(state, window, m.frequency, m.levelSum, m.peak, m.peakPosition, m.offset, period);
    double truth = 0;
    if (!f0.empty()) {
      for (std::size_t i = from; i < from + kPitchWindowSize; ++i) truth += std::log(f0[i]);
      truth = std::exp(truth / kPitchWindowSize);
    }
    heard.push_back({m.frequency, truth});
  }
  return heard;
}

// A vowel sung at a key, its loudest sample at peakDbfs.
std::vector<Heard> SingAndDetect(testsupport::VoiceSpec spec, int32_t key, double peakDbfs) {
  spec.hz = KeyHz(key);
  spec.seed = spec.seed * 1000 + static_cast<uint32_t>(key);
  testsupport::Voice v = testsupport::SingVowel(spec, kClipSamples);
  testsupport::ScaleToPeak(v.s, peakDbfs);
  return DetectClip(v.s, v.f0);
}

std::string Describe(const std::vector<Heard>& heard) {
  std::string s;
  for (const Heard& h : heard) s += " " + std::to_string(h.frequency) + "/" + std::to_string(h.truth);
  return s;
}

TEST(PitchDetect, SungVowelsAreHeardAtTheirPitch) {
  // Every window of each clip within the tolerance of the exact pitch: no
  // level below which a singer is missed, no octave or other jump with
  // vibrato, breath, jitter or a glide.
  using testsupport::VoiceSpec;
  auto spec = [](testsupport::Vowel vowel, double vibrato = 0) {
    VoiceSpec v;
    v.vowel = vowel;
    v.vibratoCents = vibrato;
    return v;
  };
  struct Case {
    const char* name;
    VoiceSpec voice;
    double peakDbfs;
    std::vector<int32_t> keys;
    double cents;
  };
  std::vector<Case> cases = {
      {"-40 dBFS", spec(testsupport::kA, 20), -40, {36, 45, 57, 69, 84}, 10},
      {"-30 dBFS", spec(testsupport::kI, 20), -30, {36, 45, 57, 69, 84}, 10},
      {"-20 dBFS", spec(testsupport::kU, 20), -20, {40, 52, 64, 76}, 10},
      {"0 dBFS", spec(testsupport::kE, 20), 0, {40, 52, 64, 76}, 10},
      {"vibrato a", spec(testsupport::kA, 60), -10, {36, 42, 51, 54, 60, 72, 84}, 50},
      {"vibrato e", spec(testsupport::kE, 60), -10, {36, 42, 51, 54, 60, 72, 84}, 50},
      {"vibrato i", spec(testsupport::kI, 60), -10, {36, 42, 51, 54, 60, 72, 84}, 50},
      {"vibrato o", spec(testsupport::kO, 60), -10, {36, 42, 51, 54, 60, 72, 84}, 50},
      {"vibrato u", spec(testsupport::kU, 60), -10, {36, 42, 51, 54, 60, 72, 84}, 50},
  };
  Case breathy{"breathy, 15 dB", spec(testsupport::kI), -10, {43, 50, 57, 72, 79}, 50};
  breathy.voice.breathHnrDb = 15;
  Case jitter{"jitter and shimmer 1%", spec(testsupport::kO), -10, {38, 50, 62, 74}, 50};
  jitter.voice.jitter = jitter.voice.shimmer = 0.01;
  Case weak{"first harmonic -12 dB", spec(testsupport::kU), -10, {40, 47, 49, 61, 68}, 10};
  weak.voice.fundamentalDb = -12;
  // At F4 the "a" formant lies on the second harmonic, 33 dB above this first one.
  Case weaker{"first harmonic -20 dB", spec(testsupport::kA), -10, {53, 65, 77}, 10};
  weaker.voice.fundamentalDb = -20;
  Case glide{"glide from a minor third below", spec(testsupport::kA), -10, {45, 57, 69}, 50};
  glide.voice.glideCents = -300;
  cases.insert(cases.end(), {breathy, jitter, weak, weaker, glide});
  for (const Case& c : cases) {
    for (const int32_t key : c.keys) {
      const std::vector<Heard> heard = SingAndDetect(c.voice, key, c.peakDbfs);
      for (const Heard& h : heard)
        EXPECT_TRUE(h.frequency >= 10 && std::fabs(Cents(h.frequency, h.truth)) <= c.cents)
            << c.name << ", key " << key << ":" << Describe(heard);
    }
  }
}

TEST(PitchDetect, HarmonicPhaseLeavesNoBias) {
  // Steady vowels whose harmonics lie in random phase, from C2 to C6: the
  // median error within 3 cents and every window within 10.
  std::vector<double> cents;
  for (int32_t key = 36; key <= 84; key += 3) {
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      testsupport::VoiceSpec voice;
      voice.vowel = static_cast<testsupport::Vowel>((key + seed) % testsupport::kVowelCount);
      voice.seed = seed;
      for (const Heard& h : SingAndDetect(voice, key, -12)) {
        ASSERT_GE(h.frequency, 10) << "key " << key;
        cents.push_back(Cents(h.frequency, h.truth));
        EXPECT_LE(std::fabs(cents.back()), 10) << "key " << key;
      }
    }
  }
  std::sort(cents.begin(), cents.end());
  EXPECT_LE(std::fabs(cents[cents.size() / 2]), 3);
}

TEST(PitchDetect, HighNotesInPinkNoiseAreNotReadBelow) {
  // Pink noise keeps the correlation above zero over several periods of a
  // high note: the note's own repeat must not be lost among its multiples,
  // which would read it one or two octaves (or a fifth) low.
  struct Case {
    int32_t key;
    testsupport::Vowel vowel;
    uint32_t seed;
    double snrDb;
  } cases[] = {{83, testsupport::kI, 8, 5},  {83, testsupport::kI, 12, 5}, {84, testsupport::kI, 12, 5},
               {84, testsupport::kI, 14, 5}, {84, testsupport::kI, 7, 5},  {79, testsupport::kE, 3, 10},
               {72, testsupport::kA, 5, 10}};
  for (const Case& c : cases) {
    testsupport::VoiceSpec spec;
    spec.hz = KeyHz(c.key);
    spec.vowel = c.vowel;
    spec.seed = c.seed;
    testsupport::Voice v = testsupport::SingVowel(spec, kClipSamples);
    std::mt19937 rng(c.seed);
    const std::vector<float> noise = testsupport::Noise(true, kClipSamples, rng);
    const double gain = testsupport::Rms(v.s) / testsupport::Rms(noise) / std::pow(10.0, c.snrDb / 20);
    for (int32_t i = 0; i < kClipSamples; ++i) v.s[i] += static_cast<float>(noise[i] * gain);
    testsupport::ScaleToPeak(v.s, -10);
    const std::vector<Heard> heard = DetectClip(v.s, v.f0);
    for (const Heard& h : heard)
      EXPECT_TRUE(h.frequency >= 10 && std::fabs(Cents(h.frequency, h.truth)) < 50)
          << "key " << c.key << ", seed " << c.seed << ", " << c.snrDb << " dB:" << Describe(heard);
  }
}

TEST(PitchDetect, TheLouderOfTwoVoicesAFifthApart) {
  // Two voices a fifth apart repeat together only every two periods of the
  // lower one: neither that common period (an octave below the lower voice)
  // nor anything else but the louder voice is the pitch.
  struct Case {
    int32_t key;
    double upperDb;  // the upper voice against the lower one
  } cases[] = {{45, -10}, {57, -10}, {52, -20}, {64, -20}, {48, 10}, {60, 10}};
  for (const Case& c : cases) {
    testsupport::VoiceSpec lower, upper;
    lower.hz = KeyHz(c.key);
    lower.vowel = testsupport::kA;
    lower.seed = 11;
    upper.hz = KeyHz(c.key + 7);
    upper.vowel = testsupport::kO;
    upper.seed = 12;
    testsupport::Voice a = testsupport::SingVowel(lower, kClipSamples), b = testsupport::SingVowel(upper, kClipSamples);
    const double gain = testsupport::Rms(a.s) / testsupport::Rms(b.s) * std::pow(10.0, c.upperDb / 20);
    for (std::size_t i = 0; i < a.s.size(); ++i) a.s[i] += static_cast<float>(b.s[i] * gain);
    testsupport::ScaleToPeak(a.s, -10);
    const std::vector<Heard> heard = DetectClip(a.s, c.upperDb < 0 ? a.f0 : b.f0);
    for (const Heard& h : heard)
      EXPECT_TRUE(h.frequency >= 10 && std::fabs(Cents(h.frequency, h.truth)) <= 10)
          << "key " << c.key << ", upper voice " << c.upperDb << " dB:" << Describe(heard);
  }
}

TEST(PitchDetect, NoiseAloneAndSilenceHaveNoPitch) {
  // Noise alone at every level, and silence, are given no pitch; silence and
  // a faint hiss lie below the noise floor (code 6).
  std::mt19937 rng(29);
  for (const bool pink : {false, true}) {
    for (const double dbfs : {-50.0, -30.0, -10.0}) {
      for (int32_t clip = 0; clip < 12; ++clip) {
        std::vector<float> s = testsupport::Noise(pink, kClipSamples, rng);
        for (float& v : s) v = static_cast<float>(v * std::pow(10.0, dbfs / 20));
        for (const Heard& h : DetectClip(s, {}))
          EXPECT_LT(h.frequency, 10) << (pink ? "pink" : "white") << " noise at " << dbfs << " dBFS";
      }
    }
  }
  std::vector<float> faint = testsupport::Noise(false, kClipSamples, rng);
  for (float& v : faint) v = static_cast<float>(v * 0.0003);  // about 10 in sample units
  for (const auto& s : {std::vector<float>(kClipSamples, 0.0f), faint})
    for (const Heard& h : DetectClip(s, {})) EXPECT_EQ(h.frequency, 6);
}

// Mains hum at and above a quiet voice's level: the voice is read at its
// pitch, not near the hum; hum alone has no pitch. The lowest note a low
// voice is asked (A1, 55 Hz, between the mains frequencies) is still heard.
TEST(PitchDetect, MainsHumIsNotANote) {
  auto withHum = [](std::vector<float> s, double hz, double dbfs) {
    const double peak = std::pow(10.0, dbfs / 20);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] += static_cast<float>(peak * std::sin(2 * M_PI * hz * i / 44100 + 0.7));
    return s;
  };
  for (const double mains : {50.0, 60.0}) {
    for (const double humDbfs : {-30.0, -20.0}) {
      SCOPED_TRACE(std::to_string(mains) + " Hz hum at " + std::to_string(humDbfs) + " dBFS");
      testsupport::VoiceSpec spec;
      spec.hz = 220;
      spec.vibratoCents = 30;
      testsupport::Voice v = testsupport::SingVowel(spec, kClipSamples);
      testsupport::ScaleToPeak(v.s, -30);
      int32_t right = 0, windows = 0;
      for (const Heard& h : DetectClip(withHum(v.s, mains, humDbfs), v.f0)) {
        ++windows;
        right += h.frequency >= 10 && std::fabs(Cents(h.frequency, h.truth)) < 50;
      }
      EXPECT_GE(right, windows - 1);
      for (const Heard& h : DetectClip(withHum(std::vector<float>(kClipSamples, 0.0f), mains, humDbfs), {}))
        EXPECT_LT(h.frequency, 10) << "hum alone";
    }
  }
  testsupport::VoiceSpec low;
  low.hz = 55;
  for (const Heard& h : SingAndDetect(low, 33, -20))
    EXPECT_LT(std::fabs(Cents(h.frequency, h.truth)), 50) << h.frequency;
}

// The first window of a take: the silent lead, then the take's first block
// of a note already sounding (over hum, as a low voice was read many times
// too high there). Such a window has no pitch and clears the period; a note
// that ends in the window's second half is still read, and the silent lead
// alone lies below the noise floor.
TEST(PitchDetect, AWindowThatBeginsInDigitalSilenceHasNoPitch) {
  for (const double hz : {98.0, 110.0, 123.5, 220.0})
    for (const double humDbfs : {-200.0, -40.0, -30.0})
      for (const int32_t at : {0, 300, 900}) {
        SCOPED_TRACE(std::to_string(hz) + " Hz over hum at " + std::to_string(humDbfs) + " dBFS, from " +
                     std::to_string(at));
        testsupport::VoiceSpec spec;
        spec.hz = hz;
        spec.vibratoCents = 30;
        spec.seed = static_cast<uint32_t>(at + 3);
        testsupport::Voice v = testsupport::SingVowel(spec, 3 * kPitchWindowSize);
        testsupport::ScaleToPeak(v.s, -30);
        std::vector<int16_t> lead(kPitchWindowSize, 0), tail(kPitchWindowSize, 0);
        for (int32_t i = 0; i < kPitchWindowSize / 2; ++i) {
          const double hum = std::pow(10.0, humDbfs / 20) * std::sin(2 * M_PI * 50 * (at + i) / 44100 + 0.4);
          lead[kPitchWindowSize / 2 + i] = static_cast<int16_t>(std::lround((v.s[at + i] + hum) * 32767));
          tail[i] = static_cast<int16_t>(std::lround(v.s[at + i] * 32767));
        }
        double period = 44100 / hz;
        Measured m = Detect(lead, period);
        EXPECT_EQ(m.frequency, 1);
        EXPECT_EQ(period, 0);
        period = 0;
        m = Detect(tail, period);
        EXPECT_NEAR(Cents(m.frequency, hz), 0, 50) << "a note that ends in the window";
      }
  double period = 0;
  EXPECT_EQ(Detect(std::vector<int16_t>(kPitchWindowSize, 0), period).frequency, 6);
}

TEST(PitchDetect, EarlyResultsLeaveThePeriodAloneAndShiftThePeakPosition) {
  double period = 123;
  Measured m = Detect(std::vector<int16_t>(kPitchWindowSize, 0), period);
  EXPECT_EQ(m.frequency, 6);
  EXPECT_EQ(period, 123);
  EXPECT_EQ(m.peakPosition, -2048);

  // One slow swell and nothing else: it never repeats within the window.
  std::vector<int16_t> swell(kPitchWindowSize);
  for (int32_t i = 0; i < kPitchWindowSize; ++i)
    swell[i] = static_cast<int16_t>(std::lround(8000 * std::sin(M_PI * i / kPitchWindowSize)));
  m = Detect(swell, period);
  EXPECT_EQ(m.frequency, 5);
  EXPECT_EQ(period, 123);
}

TEST(PitchDetect, AHeldNoteIsFollowedThroughAWeakerStretch) {
  // A note in noise whose windows repeat too weakly to start a pitch: with
  // the note's period carried from the window before they keep it, with
  // none or another period they have none and the period is cleared.
  constexpr double kPeriod = 44100.0 / 220;
  std::mt19937 rng(5);
  std::vector<float> s = testsupport::Noise(false, kPitchWindowSize, rng);
  for (int32_t i = 0; i < kPitchWindowSize; ++i) s[i] = static_cast<float>(0.11 * s[i] + 0.05 * std::sin(2 * M_PI * i / kPeriod));
  std::vector<int16_t> x(kPitchWindowSize);
  for (int32_t i = 0; i < kPitchWindowSize; ++i) x[i] = static_cast<int16_t>(std::lround(s[i] * 32767));
  struct Case {
    double previous;
    bool heard;
  } cases[] = {{0, false}, {kPeriod * 1.5, false}, {kPeriod, true}, {kPeriod * 1.04, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previous);
    double period = c.previous;
    const Measured m = Detect(x, period);
    if (c.heard) {
      EXPECT_NEAR(m.frequency, 220, 220 * 0.01);
      EXPECT_NEAR(period, kPeriod, kPeriod * 0.01);
    } else {
      EXPECT_EQ(m.frequency, 1);
      EXPECT_EQ(period, 0);
    }
  }
}

TEST(PitchDetect, SmoothingOffsetAndPeak) {
  // Two samples set the extremes over a flat window; the extremes start
  // from the buffer's first sample. The offset centres between them.
  struct Case {
    int16_t first, fill, high, low;
    int16_t offset;
    int32_t peak;
    int32_t peakPosition;
  } cases[] = {
      {0, 0, 0, -32768, 16384, 32767, 20},       // the peak is capped
      {0, 0, 32767, -32768, 0, 32767, 20},       // full scale both ways: no offset
      {0, 0, 1000, -3000, 1000, 4000, 20},       // the lower side wins the peak
      {0, 0, 30000, -10000, -10000, 20000, 10},  // the upper side wins the peak
      {0, 0, 20000, -100, -9950, 10050, 10},     // a tone riding high is centred
      {15000, 15000, 20000, 15000, -17500, 2500, 10},         // a DC level with the buffer's first sample high
      {-32768, -32768, -32768, -32768, 0, 32767, 0},          // -32768 wraps; the clamp gives 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int64_t>(c.high) * 100000 + c.low);
    std::vector<int16_t> r(kPitchWindowSize, c.fill);
    r[10] = c.high;
    r[20] = c.low;
    static int16_t window[kPitchWindowSize];
    Measured m;
    SmoothWindowSamples(r.data(), c.first, window, m.peak, m.peakPosition, m.offset, m.levelSum);
    EXPECT_EQ(m.offset, c.offset);
    EXPECT_EQ(m.peak, c.peak);
    EXPECT_EQ(m.peakPosition, c.peakPosition);
  }
}

TEST(PitchDetect, AnAsymmetricToneOnADcLevelIsFound) {
  // A tone with a strong second harmonic, its peak near a quarter of full
  // scale, riding on a DC level of a quarter of that either way.
  for (const double period : {150.0, 300.0}) {
    for (const double dc : {-0.25, 0.0, 0.25}) {
      SCOPED_TRACE(period + dc);
      std::vector<int16_t> s(kPitchWindowSize);
      for (int32_t i = 0; i < kPitchWindowSize; ++i) {
        const double x = 2 * M_PI * i / period;
        s[i] = static_cast<int16_t>(std::lround(8192 / 1.3 * (std::sin(x) + 0.5 * std::cos(2 * x)) + dc * 8192));
      }
      double p = 0;
      EXPECT_NEAR(Detect(s, p).frequency, 44100 / period, 0.5);
    }
  }
}

TEST(PitchDetect, SmoothingAveragesElevenSamplesWithRepeatedEnds) {
  std::vector<int16_t> r(kPitchWindowSize, 0);
  r[0] = 1100;       // counts six times at position 0 (five repeats and itself)
  r[100] = -11;      // -1 at 95..105
  r[4095] = 2200;    // six times at 4095
  static int16_t window[kPitchWindowSize];
  Measured m;
  SmoothWindowSamples(r.data(), 0, window, m.peak, m.peakPosition, m.offset, m.levelSum);
  EXPECT_EQ(window[0], 600);
  EXPECT_EQ(window[5], 100);
  EXPECT_EQ(window[6], 0);
  EXPECT_EQ(window[94], 0);
  EXPECT_EQ(window[95], -1);
  EXPECT_EQ(window[105], -1);
  EXPECT_EQ(window[4095], 1200);
  EXPECT_EQ(window[4090], 200);
  EXPECT_DOUBLE_EQ(m.levelSum, 1100 + 11 + 2200);
  // The extremes start from the buffer's first sample, not the window's.
  SmoothWindowSamples(r.data(), 5000, window, m.peak, m.peakPosition, m.offset, m.levelSum);
  EXPECT_EQ(m.peakPosition, 0);  // no sample passes 5000: the maximum keeps position 0
  EXPECT_EQ(m.peak, 5000 - (5000 - 11) / 2);
}

TEST(PitchDetect, FlatTopsAreMarkedAtTheirMiddle) {
  // A square-ish wave of period 100 whose maxima are plateaus of three equal
  // samples starting at 40, 140, ... and whose minima are single samples.
  static int16_t window[kPitchWindowSize];
  for (int32_t i = 0; i < kPitchWindowSize; ++i) {
    const int32_t t = i % 100;
    double v = 15000 * std::sin(2 * M_PI * (t - 15) / 100.0);
    if (t >= 40 && t <= 42) v = 16000;
    window[i] = static_cast<int16_t>(std::lround(v));
  }
  double frequency = 0, period = 0;
  int32_t position = 2100;
  double levelSum = 0;
  for (int32_t i = 0; i < kPitchWindowSize; ++i) levelSum += std::abs(window[i]);
  DetectPitchPeriods(PitchDetection, window, frequency, levelSum, 16000, position, 0, period);
  EXPECT_NEAR(frequency, 441, 0.5);
  EXPECT_EQ(position, 52);
  EXPECT_EQ(PitchDetection.PitchEventMap[141], 3);
  EXPECT_EQ(PitchDetection.PitchEventMap[140], 0);
  EXPECT_EQ(PitchDetection.PitchEventMap[142], 0);
  // Rising crossings of this wave lie at 15, 115, ...
  EXPECT_EQ(PitchDetection.PitchEventMap[115], 1);
}

TEST(PitchDetect, EventMarksBeyondTwoThousandOutliveTheirWindow) {
  double period = 0;
  Detect(Tone(100, 20000, 0), period);
  int32_t marked = 0;
  for (int32_t i = 2000; i <= kPitchWindowSize; ++i) marked += PitchDetection.PitchEventMap[i] != 0;
  ASSERT_GT(marked, 0);
  Detect(std::vector<int16_t>(kPitchWindowSize, 0), period);  // code 6: clears only 0..1999
  int32_t still = 0, low = 0;
  for (int32_t i = 2000; i <= kPitchWindowSize; ++i) still += PitchDetection.PitchEventMap[i] != 0;
  for (int32_t i = 0; i < 2000; ++i) low += PitchDetection.PitchEventMap[i] != 0;
  EXPECT_EQ(still, marked);
  EXPECT_EQ(low, 0);
}

void EnterWhileRunning() {
  PitchDetection.ReentryGuard = 1;
  double f = 0, p = 0;
  int32_t position = 0;
  static int16_t window[kPitchWindowSize];
  DetectPitchPeriods(PitchDetection, window, f, 0, 0, position, 0, p);
}

TEST(PitchDetectDeathTest, ASecondEntryIsAFatalStop) { EXPECT_STOP(3754, EnterWhileRunning()); }

TEST(PitchDetect, CaptureWindowsAreReadFromTheRecordingBuffer) {
  const std::vector<int16_t> tone = Tone(100, 20000);
  std::memcpy(RecordingBuffer + 6144, tone.data(), tone.size() * sizeof(int16_t));
  RecordingBuffer[0] = 0;
  Measured m;
  SmoothCaptureWindow(6144, SmoothedWindow, m.peak, m.peakPosition, m.offset, m.levelSum);
  double period = 0;
  DetectPitchPeriods(PitchDetection, SmoothedWindow, m.frequency, m.levelSum, m.peak, m.peakPosition, m.offset,
                     period);
  EXPECT_NEAR(m.frequency, 441, 0.5);
}

}  // namespace
