// The pitch detector over mains hum, a pure line or as a microphone picks it
// up, with harmonics (1, 0.35, 0.2 and 0.1 of the fundamental, or the
// second harmonic strongest), a little off the nominal mains frequency, and
// over a room's noise floor. Hum alone has no pitch; a voice over it is read
// at its own pitch, a bass G2 (98 Hz, beside 100 Hz) too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "singing/pitch_detect.h"
#include "support/sung_notes.h"
#include "support/synthetic_voice.h"
#include "support/test_environment.h"

namespace {

constexpr int32_t kHop = 2048;
constexpr int32_t kWindows = 8;
constexpr int32_t kClip = kPitchWindowSize + (kWindows - 1) * kHop;

struct HumShape {
  const char* name;
  double harmonics[4];
};
constexpr HumShape kSine = {"sine", {1, 0, 0, 0}};
constexpr HumShape kShapes[] = {kSine, {"harmonics", {1, 0.35, 0.2, 0.1}}, {"second strongest", {0.35, 1, 0.2, 0.1}}};

// Hum at mains frequency hz peaking at dbfs, in -1..1.
std::vector<float> Hum(const HumShape& shape, double hz, double dbfs, double phase, int32_t samples = kClip) {
  std::vector<float> h(samples);
  double peak = 0;
  for (int32_t i = 0; i < samples; ++i) {
    double v = 0;
    for (int32_t k = 0; k < 4; ++k)
      v += shape.harmonics[k] * std::sin(2 * M_PI * hz * (k + 1) * i / 44100 + (k + 1) * phase + 0.6 * k);
    h[i] = static_cast<float>(v);
    peak = std::max(peak, std::fabs(v));
  }
  for (float& v : h) v = static_cast<float>(v * std::pow(10.0, dbfs / 20) / peak);
  return h;
}

// The detected frequency of each analysis window (hop 2048), the period
// carried from one to the next as the analysis does.
std::vector<double> DetectClip(const std::vector<float>& s) {
  static PitchDetectorState state;
  static int16_t window[kPitchWindowSize];
  std::vector<int16_t> x(s.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    x[i] = static_cast<int16_t>(std::clamp(std::lround(s[i] * 32767.0), -32768L, 32767L));
  std::vector<double> heard;
  double period = 0;
  for (std::size_t from = 0; from + kPitchWindowSize <= x.size(); from += kHop) {
    int32_t peak = 0, position = 0;
    int16_t offset = 0;
    double level = 0, frequency = 0;
    SmoothWindowSamples(x.data() + from, 0, window, peak, position, offset, level);
    DetectPitchPeriods(state, window, frequency, level, peak, position, offset, period);
    heard.push_back(frequency);
  }
  return heard;
}

std::vector<float> Mix(std::vector<float> a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
  return a;
}

int32_t WithinHalfASemitone(const std::vector<double>& heard, double hz) {
  int32_t n = 0;
  for (double f : heard) n += f >= 10 && std::fabs(1200 * std::log2(f / hz)) < 50;
  return n;
}

std::string Describe(const std::vector<double>& heard) {
  std::string s;
  for (double f : heard) s += " " + std::to_string(f);
  return s;
}

TEST(PitchOverHum, HumAloneHasNoPitch) {
  for (const HumShape& shape : kShapes)
    for (const double mains : {49.95, 50.0, 60.0, 60.06})
      for (const double dbfs : {-40.0, -30.0, -20.0}) {
        SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(mains) + " Hz, " + std::to_string(dbfs) + " dBFS");
        const std::vector<double> heard = DetectClip(Hum(shape, mains, dbfs, 0.3 * dbfs));
        for (double f : heard) EXPECT_LT(f, 10) << Describe(heard);
      }
}

// Voices from G2 to C5 at the hum's own level, each window within half a
// semitone of the note (vowels with vibrato, harmonics in random phase).
TEST(PitchOverHum, VoicesAtTheHumsLevelAreReadAtTheirPitch) {
  for (const HumShape& shape : kShapes)
    for (const double mains : {50.0, 60.0})
      for (const double dbfs : {-40.0, -20.0})
        for (const double hz : {98.0, 123.5, 196.0, 220.0, 293.7, 523.3}) {
          SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(mains) + " Hz, " + std::to_string(dbfs) +
                       " dBFS, voice " + std::to_string(hz) + " Hz");
          testsupport::VoiceSpec spec;
          spec.hz = hz;
          spec.vibratoCents = 30;
          spec.vowel = static_cast<testsupport::Vowel>(static_cast<int32_t>(hz) % testsupport::kVowelCount);
          spec.seed = static_cast<uint32_t>(hz * 10 + mains);
          testsupport::Voice v = testsupport::SingVowel(spec, kClip);
          testsupport::ScaleToPeak(v.s, dbfs);
          const std::vector<double> heard = DetectClip(Mix(v.s, Hum(shape, mains, dbfs, 1.1)));
          EXPECT_GE(WithinHalfASemitone(heard, hz), kWindows - 1) << Describe(heard);
        }
}

// A room's noise floor under the hum (white noise, -70 to -50 dBFS RMS):
// it moves every fit of the hum's lines a little, and a harmonic left in
// for it was read as a note (the fourth, about 200 Hz; the second, 100 or
// 120 Hz). So it moves the drift of a quiet mains line: hum whose second
// harmonic is the strongest, at -45 dBFS, has its mains line below -54 dBFS,
// and was read at 50 or 60 Hz or their second harmonic. Hum over any such
// floor has no pitch, in two seconds of windows.
TEST(PitchOverHum, HumOverANoiseFloorHasNoPitch) {
  constexpr int32_t kRoomWindows = 42;
  constexpr int32_t kRoom = kPitchWindowSize + (kRoomWindows - 1) * kHop;
  for (const HumShape& shape : {kShapes[1], kShapes[2]})
    for (const double mains : {49.95, 50.0, 60.0, 60.06})
      for (const double dbfs : {-45.0, -40.0, -30.0, -20.0})
        for (const double floorDbfs : {-70.0, -60.0, -50.0}) {
          SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(mains) + " Hz, " + std::to_string(dbfs) +
                       " dBFS over noise at " + std::to_string(floorDbfs) + " dBFS");
          std::mt19937 rng(static_cast<uint32_t>(mains * 100 - dbfs * 7 - floorDbfs));
          std::vector<float> noise = testsupport::Noise(false, kRoom, rng);
          for (float& v : noise) v = static_cast<float>(v * std::pow(10.0, floorDbfs / 20));
          const std::vector<double> heard = DetectClip(Mix(Hum(shape, mains, dbfs, 0.3 * dbfs, kRoom), noise));
          for (double f : heard) EXPECT_LT(f, 10) << Describe(heard);
        }
}

// Low voices, G2 to B2, over hum with its harmonics and a noise floor: read
// at their pitch, though their lines lie beside the hum's (G2 2 Hz from
// 100 Hz, A#2 3.5 Hz from 120 Hz) and the noise loosens what counts as hum.
TEST(PitchOverHum, LowVoicesOverHumAndANoiseFloorAreReadAtTheirPitch) {
  for (const HumShape& shape : {kShapes[1], kShapes[2]})
    for (const double mains : {50.0, 60.0})
      for (const double floorDbfs : {-70.0, -50.0})
        for (const double hz : {98.0, 110.0, 116.5, 123.5}) {
          SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(mains) + " Hz over noise at " +
                       std::to_string(floorDbfs) + " dBFS, voice " + std::to_string(hz) + " Hz");
          testsupport::VoiceSpec spec;
          spec.hz = hz;
          spec.vibratoCents = 30;
          spec.vowel = static_cast<testsupport::Vowel>(static_cast<int32_t>(hz) % testsupport::kVowelCount);
          spec.seed = static_cast<uint32_t>(hz * 10 + mains - floorDbfs);
          testsupport::Voice v = testsupport::SingVowel(spec, kClip);
          testsupport::ScaleToPeak(v.s, -30);
          std::mt19937 rng(static_cast<uint32_t>(hz * 3 - floorDbfs));
          std::vector<float> noise = testsupport::Noise(false, kClip, rng);
          for (float& x : noise) x = static_cast<float>(x * std::pow(10.0, floorDbfs / 20));
          const std::vector<double> heard = DetectClip(Mix(Mix(v.s, Hum(shape, mains, -40, 1.1)), noise));
          EXPECT_GE(WithinHalfASemitone(heard, hz), kWindows - 1) << Describe(heard);
        }
}

// A quiet voice (peak -30 dBFS) whose fundamental lies 15 to 23 Hz above
// pure 50 Hz hum, below and at its level: the hum is taken out though the
// voice's line beside it blurs the hum's drift, and the voice stays.
TEST(PitchOverHum, ALowVoiceBesidePureHumIsReadAtItsPitch) {
  for (const double dbfs : {-40.0, -30.0})
    for (const double hz : {65.4, 69.3, 73.4}) {
      SCOPED_TRACE("hum at " + std::to_string(dbfs) + " dBFS, voice " + std::to_string(hz) + " Hz");
      testsupport::VoiceSpec spec;
      spec.hz = hz;
      spec.vibratoCents = 30;
      spec.vowel = static_cast<testsupport::Vowel>(static_cast<int32_t>(hz) % testsupport::kVowelCount);
      spec.seed = static_cast<uint32_t>(hz * 10);
      testsupport::Voice v = testsupport::SingVowel(spec, kClip);
      testsupport::ScaleToPeak(v.s, -30);
      const std::vector<double> heard = DetectClip(Mix(v.s, Hum(kSine, 50, dbfs, 0.7)));
      EXPECT_GE(WithinHalfASemitone(heard, hz), kWindows - 1) << Describe(heard);
    }
}

// A bass's G2 from the built sung samples over 50 Hz hum, whose second
// harmonic lies 2 Hz above it.
TEST(PitchOverHum, ASungG2IsReadOverHumAt100Hz) {
  constexpr int32_t kHeld = 4410;  // past the note's loud attack
  const std::vector<int16_t> note = testsupport::SungNote(10, (kHeld + kClip) * 1000 / 44100 + 1);
  if (note.empty()) SONOPTRA_MISSING() << "build the data folder first";
  std::vector<float> sung(kClip);
  for (int32_t i = 0; i < kClip; ++i) sung[i] = note[kHeld + i] / 32768.0f;
  testsupport::ScaleToPeak(sung, -30);
  for (const HumShape& shape : kShapes)
    for (const double dbfs : {-40.0, -30.0, -20.0}) {
      SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(dbfs) + " dBFS");
      const std::vector<double> heard = DetectClip(Mix(sung, Hum(shape, 50, dbfs, 0.4)));
      EXPECT_GE(WithinHalfASemitone(heard, 98.0), kWindows - 1) << Describe(heard);
    }
}

}  // namespace
