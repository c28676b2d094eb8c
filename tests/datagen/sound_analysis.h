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
  double loudness = -200;       // integrated loudness of all channels, LUFS
  std::string error;            // empty when the file decoded
};

// Decodes an Ogg Vorbis file with libvorbisfile, in 32,768-byte reads as the
// program does; stops counting (and reports) beyond `limitBytes`.
Decoded DecodeOgg(const std::string& path, size_t limitBytes = 16000000);
// Reads a 16-bit PCM WAV file, bounded by the real file size.
Decoded ReadWav(const std::string& path);

double Rms(const std::vector<float>& x, size_t from, size_t to);

// Integrated loudness (LUFS) of interleaved samples after ITU-R BS.1770:
// K-weighting (a high shelf and a low cut, designed for the file's rate),
// mean square per 400 ms block with 75% overlap summed over the channels,
// the absolute gate at -70 LUFS and the relative gate 10 LU below the mean.
// A clip shorter than 400 ms counts as one block of its own length.
double IntegratedLoudness(const std::vector<float>& interleaved, int channels, int rate);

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

// Start (seconds) of the pitched part of a sung note: the first 30 ms window
// that repeats at the note's period (normalised autocorrelation of at least
// 0.7 within 4% of it) with at least 15% of the loudest window's level. A
// consonant (noise or a burst) does neither. -1 when nothing is pitched.
double PitchedOnset(const std::vector<float>& x, int rate, double nominal);

// Amplitude of the partial at `frequency` Hz in the Hann-windowed frames
// [from, from + n): the level of a note at its pitch, as a pitch detector
// hears it (a full-scale sine gives 1).
double PartialLevel(const std::vector<float>& x, int rate, double frequency, size_t from, size_t n);

}  // namespace soundcheck
