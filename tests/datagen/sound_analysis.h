// Reading and measuring the built sound files for the sample-bank tests. The
// measurements here are independent of the builder's own tuning code: pitch
// by autocorrelation over many periods, pitch classes by an FFT.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace soundcheck {

struct Decoded {
  int rate = 0;
  int channels = 0;
  size_t bytes = 0;             // decoded 16-bit sample bytes
  std::vector<float> mono;      // all channels mixed, -1..1
  std::string error;            // empty when the file decoded
};

// Decodes an Ogg Vorbis file with libvorbisfile, in 32,768-byte reads as the
// program does; stops counting (and reports) beyond `limitBytes`.
Decoded DecodeOgg(const std::string& path, size_t limitBytes = 16000000);
// Reads a 16-bit PCM WAV file, bounded by the real file size.
Decoded ReadWav(const std::string& path);

double Rms(const std::vector<float>& x, size_t from, size_t to);

// Pitch (Hz) of a steady tone expected near `nominal` Hz, from the
// autocorrelation peak near a lag of many periods. `periodScore` receives the
// normalised autocorrelation at one period, `halfScore` at half a period
// (high values there mean the tone is an octave higher than nominal).
double AutocorrelationPitch(const std::vector<float>& x, int rate, double nominal, size_t from, size_t to,
                            double* periodScore = nullptr, double* halfScore = nullptr);

// Mean frequency (Hz) of the partial near `nominal` over [from, to): the
// signal is band-passed around it and its upward zero crossings are counted,
// so a vibrato or a wandering pitch counts by its average.
double ZeroCrossingPitch(const std::vector<float>& x, int rate, double nominal, size_t from, size_t to);

// Energy per pitch class (0 = C) of spectral peaks between 60 and 2,500 Hz
// over [from, from + 65,536).
std::array<double, 12> PitchClassEnergy(const std::vector<float>& x, int rate, size_t from);

// Start of the loudest stretch: the first frame where the 50 ms envelope
// reaches `fraction` of its maximum.
size_t OnsetFrame(const std::vector<float>& x, int rate, double fraction);
// End of the loud stretch: the end of the last 50 ms block whose level
// reaches `fraction` of the maximum.
size_t ReleaseFrame(const std::vector<float>& x, int rate, double fraction);

}  // namespace soundcheck
