// Sung vowels as a microphone hears them, for the pitch detector's tests and
// benchmark: harmonics in random phase under a vowel's formants, with
// vibrato, a glide into the note, jitter, shimmer and breath noise; and
// noise alone. Everything comes from the seed given: the same arguments give
// the same samples.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

constexpr int kRate = 44100;

enum Vowel { kA, kE, kI, kO, kU, kVowelCount };
extern const char* const kVowelNames[kVowelCount];

struct VoiceSpec {
  double hz = 220;             // the note
  Vowel vowel = kA;
  double vibratoCents = 0;     // depth either way, at 5.5 Hz
  double glideCents = 0;       // where a glide into the note starts
  double glideMs = 100;        // and how long it takes
  double jitter = 0;           // local jitter: mean |T(i) - T(i-1)| / mean T
  double shimmer = 0;          // local shimmer: the same of the cycles' amplitudes
  double breathHnrDb = 1000;   // harmonics over breath noise, in dB
  double fundamentalDb = 0;    // added to the first harmonic (a weak fundamental below 0)
  uint32_t seed = 1;
};

struct Voice {
  std::vector<float> s;    // -1..1
  std::vector<double> f0;  // exact pitch per sample
};

Voice SingVowel(const VoiceSpec& spec, int samples);

// White or pink Gaussian noise of RMS 1.
std::vector<float> Noise(bool pink, size_t n, std::mt19937& rng);

double Rms(const std::vector<float>& s);
// Scales s so that its largest sample lies at dbfs (0 dBFS = 1).
void ScaleToPeak(std::vector<float>& s, double dbfs);

}  // namespace testsupport
