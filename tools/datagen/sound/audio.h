// Sample-level tools of the sound groups: a float sample block, writers for
// Ogg Vorbis and WAV, a WAV reader (for speech engines), a band-limited
// resampler, level control and a pitch estimator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace datagen::sound {

constexpr int kRate = 44100;

// Interleaved float samples, nominally within -1..1.
struct Pcm {
  int rate = kRate;
  int channels = 1;
  std::vector<float> samples;
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
  double Seconds() const { return static_cast<double>(Frames()) / rate; }
};

// Ogg Vorbis at a VBR quality (-0.1..1); the stream serial number comes from
// the file name, so the same samples always give the same bytes.
bool WriteOggFile(const std::string& path, const Pcm& pcm, float quality = 0.5f);
// 16-bit PCM RIFF WAVE, the form ALUT's loader reads.
bool WriteWavFile(const std::string& path, const Pcm& pcm);
// Reads a 16-bit PCM WAV (the output of the speech engines).
bool ReadWavFile(const std::string& path, Pcm& pcm);

// Mono mix of all channels.
Pcm ToMono(const Pcm& in);
// Band-limited resampling. The output has rate outRate and every frequency
// multiplied by pitchFactor (its length divided by it).
Pcm Resample(const Pcm& in, int outRate, double pitchFactor = 1.0);

// Root mean square over frames [from, to) of all channels.
double Rms(const Pcm& pcm, size_t from, size_t to);
double Peak(const Pcm& pcm);
// Scales so that frames [from, to) have the given RMS, then lowers the gain
// if needed so that no sample exceeds peakLimit.
void LevelTo(Pcm& pcm, double rms, size_t from, size_t to, double peakLimit = 0.89);
void Scale(Pcm& pcm, double gain);
// Integrated loudness in LUFS (ITU-R BS.1770: K-weighting, 400 ms blocks
// overlapping by 75%, absolute gate at -70 LUFS, relative gate 10 LU below).
// A clip shorter than one block is measured as one block of its own length.
double Loudness(const Pcm& pcm);
// The loudness every sample group of the bank is brought to.
constexpr double kBankLoudness = -20.0;
// Scales to the given integrated loudness. When that would push a sample
// beyond peakLimit, the few peaks above 70% of it are rounded off (enough for
// a plucked attack); only what still exceeds the limit lowers the gain.
void LevelToLoudness(Pcm& pcm, double lufs = kBankLoudness, double peakLimit = 0.89);
// Removes any constant offset (a first-order high-pass at about 7 Hz).
void RemoveDc(Pcm& pcm);
// Raised-cosine fades at the start and the end.
void FadeIn(Pcm& pcm, double seconds);
void FadeOut(Pcm& pcm, double seconds);
// Cuts leading and trailing stretches quieter than threshold (absolute sample
// value), keeping `keep` seconds of margin.
void TrimSilence(Pcm& pcm, float threshold, double keep);
// Cuts the tail once the sound has stayed below threshold for good.
void TrimTail(Pcm& pcm, float threshold, double keep);
void AppendSilence(Pcm& pcm, double seconds);
// Adds b into a starting at frame offset (a grows as needed); same layout.
void MixInto(Pcm& a, const Pcm& b, size_t offset, double gain = 1.0);

// Fundamental frequency of a steady mono tone near `guess` (within about a
// semitone), from the phase advance of its first partials over frames
// [from, to). Returns 0 when the tone is too weak to measure.
// With partials = 1 only the fundamental counts.
double EstimateFrequency(const Pcm& mono, double guess, size_t from, size_t to, int partials = 4);
// Amplitude of the partial at `frequency` in the Hann-windowed frames
// [at, at + n) of a mono block (a full-scale sine gives 1).
double PartialLevel(const Pcm& mono, double frequency, size_t at, size_t n);
// Adds `gain` times a band around frequency (a resonant band-pass, Q 3) to the
// signal: a fuller fundamental for voices whose first partial is thin.
void BoostBand(Pcm& mono, double frequency, double gain);
// Raises everything above `frequency` by `decibels` (a gentle high shelf,
// half-way up at the corner): brighter consonants, the low voice unchanged.
void ShelveHighs(Pcm& mono, double frequency, double decibels);

// The steady body of a note: from a quarter second after the level first
// reaches half its maximum (in 50 ms blocks) to where it last does.
void SteadySpan(const Pcm& mono, size_t& from, size_t& to);

// Equal-tempered frequency of a MIDI key (A4 = 69 = 440 Hz).
double KeyFrequency(double key);
double CentsBetween(double f, double reference);

}  // namespace datagen::sound
