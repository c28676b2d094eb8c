// Pitch benchmark: the program's pitch-period detector beside aubio's yin and
// yinfft on one sung test set made here, scored window by window against the
// exact pitch.
//
// Test set (every semitone C2..C6, 0.6 s per clip, 44,100 Hz):
//   sung vowels of the sample bank's male voice (data folder "Sounds/male*.ogg")
//   and of a second voice (espeak-ng's "ah", one of its pitch periods laid
//   down at the exact period), each steady, with vibrato (5.5 Hz, +-35 cents)
//   and gliding (two semitones over the clip); sines and sawtooths;
//   all clean and at 20, 10 and 0 dB signal-to-noise in white and pink noise;
//   silence and noise alone.
// Each 4096-sample window (hop 2048, the analysis' own windows) is scored:
//   RPA: detected within 50 cents of the window's exact pitch;
//   oct: detected within 50 cents of one or two octaves off;
//   voiced: windows of silence or noise alone reported with a pitch;
//   us/block: microseconds per window.
// A second table answers whether the smoothing's offset -(max + min) hurts
// tones that ride on a DC level or are asymmetric: it runs the detector as
// written and with the centring offset -(max + min) / 2 on such tones.
//
// Usage: bench_pitch [data folder]  (default: the built data folder)
#include <aubio/aubio.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "singing/pitch_detect.h"
#include "sound/audio.h"
#include "sound/names.h"
#include "sound/speech.h"

namespace {

namespace ds = datagen::sound;
constexpr int kRate = 44100;
constexpr int kHop = 2048;
constexpr int kWindow = 4096;
constexpr int kClip = 26460;  // 0.6 s: eleven windows
constexpr int kLowKey = 36, kHighKey = 84;  // C2 .. C6

double KeyHz(double key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// ---------------------------------------------------------------- sources
struct Clip {
  std::vector<float> s;    // -1..1
  std::vector<double> f0;  // exact pitch per sample, 0 = none
  int key = 0;             // nominal note, 0 for silence and noise
  int source = 0;
};

enum Source { kVoice1, kVoice1Vibrato, kVoice1Glide, kVoice2, kVoice2Vibrato, kVoice2Glide, kSine, kSaw, kSourceCount };
const char* kSourceNames[kSourceCount] = {"male voice", "male vibrato", "male glide", "2nd voice",
                                          "2nd vibrato", "2nd glide", "sine", "sawtooth"};

bool ReadOgg(const std::string& path, std::vector<float>& out) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return false;
  const int channels = ov_info(&vf, -1)->channels;
  out.clear();
  float** pcm;
  int section;
  long n;
  while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
    for (long i = 0; i < n; ++i) {
      float v = 0;
      for (int c = 0; c < channels; ++c) v += pcm[c][i];
      out.push_back(v / channels);
    }
  ov_clear(&vf);
  return !out.empty();
}

// The pitch curve of a variant around f: steady, vibrato or glide.
std::vector<double> PitchCurve(double f, int variant) {
  std::vector<double> c(kClip);
  for (int i = 0; i < kClip; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double cents = 0;
    if (variant == 1) cents = 35 * std::sin(2 * M_PI * 5.5 * t);
    if (variant == 2) cents = -100 + 200 * t / (static_cast<double>(kClip) / kRate);
    c[i] = f * std::pow(2.0, cents / 1200);
  }
  return c;
}

// Reads a steady note at f0 at the speed the curve asks (cubic interpolation).
std::vector<float> Retune(const std::vector<float>& steady, size_t start, double f0, const std::vector<double>& curve) {
  std::vector<float> out(curve.size());
  double pos = static_cast<double>(start);
  for (size_t i = 0; i < curve.size(); ++i) {
    const size_t k = static_cast<size_t>(pos);
    const double u = pos - k;
    auto at = [&](size_t j) { return j < steady.size() ? steady[j] : 0.0f; };
    const double y0 = at(k - 1 < k ? k - 1 : k), y1 = at(k), y2 = at(k + 1), y3 = at(k + 2);
    out[i] = static_cast<float>(y1 + 0.5 * u * (y2 - y0 + u * (2 * y0 - 5 * y1 + 4 * y2 - y3 + u * (3 * (y1 - y2) + y3 - y0))));
    pos += curve[i] / f0;
  }
  return out;
}

// One pitch period of a vowel, Hann-windowed over two periods, laid down at
// the curve's exact periods: a periodic vowel with that voice's colour.
std::vector<float> LayGrains(const std::vector<float>& grain, const std::vector<double>& curve) {
  std::vector<float> out(curve.size(), 0.0f);
  const int half = static_cast<int>(grain.size() / 2);
  double t = 0;
  while (t < static_cast<double>(curve.size())) {
    const double f = curve[static_cast<size_t>(t)];
    // Fractional placement by linear interpolation of the grain.
    const int base = static_cast<int>(std::floor(t));
    const double frac = t - base;
    for (int j = -half; j < half; ++j) {
      const int at = base + j;
      if (at < 0 || at >= static_cast<int>(out.size())) continue;
      const double g = j + half - frac;
      const int g0 = static_cast<int>(std::floor(g));
      if (g0 < 0 || g0 + 1 >= static_cast<int>(grain.size())) continue;
      out[at] += static_cast<float>(grain[g0] + (g - g0) * (grain[g0 + 1] - grain[g0]));
    }
    t += kRate / f;
  }
  return out;
}

void LevelTo(std::vector<float>& s, double rms) {
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  const double now = std::sqrt(sum / std::max<size_t>(1, s.size()));
  if (now <= 0) return;
  double peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(double(v)));
  double g = rms / now;
  if (peak * g > 0.95) g = 0.95 / peak;
  for (float& v : s) v = static_cast<float>(v * g);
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
  return out;
}

double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  return std::sqrt(sum / std::max<size_t>(1, s.size()));
}

// The second voice's grain: espeak-ng's "ah", one period from its steadiest part.
bool SecondVoiceGrain(std::vector<float>& grain, double& grainHz) {
  ds::ScratchFolder scratch;
  if (!scratch.Ok()) return false;
  const std::string wav = scratch.File("ah.wav");
  if (!ds::RunProgram({"espeak-ng", "-v", "en-us+f3", "-s", "60", "-w", wav, "aaah"})) return false;
  ds::Pcm pcm;
  if (!ds::ReadWavFile(wav, pcm)) return false;
  ds::Pcm mono = ds::Resample(ds::ToMono(pcm), kRate);
  ds::RemoveDc(mono);
  size_t from = 0, to = 0;
  ds::SteadySpan(mono, from, to);
  if (to <= from + 4096) {
    from = mono.Frames() / 3;
    to = 2 * mono.Frames() / 3;
  }
  // Find the period by autocorrelation over 80..400 Hz in the middle.
  const size_t mid = (from + to) / 2;
  int bestLag = 0;
  double best = -1e30;
  for (int lag = kRate / 400; lag <= kRate / 80; ++lag) {
    double sum = 0, e = 1e-9;
    for (int i = 0; i < 2048; ++i) {
      const double a = mono.samples[mid + i], b = mono.samples[mid + i + lag];
      sum += a * b;
      e += b * b;
    }
    const double r = sum / std::sqrt(e);
    if (r > best) {
      best = r;
      bestLag = lag;
    }
  }
  grainHz = ds::EstimateFrequency(mono, static_cast<double>(kRate) / bestLag, mid - 2048, mid + 2048);
  if (grainHz <= 0) grainHz = static_cast<double>(kRate) / bestLag;
  const int period = static_cast<int>(std::lround(kRate / grainHz));
  // Centre on the largest sample of one period.
  size_t centre = mid;
  for (int i = 0; i < period; ++i)
    if (std::fabs(mono.samples[mid + i]) > std::fabs(mono.samples[centre])) centre = mid + i;
  grain.assign(2 * period, 0.0f);
  for (int j = 0; j < 2 * period; ++j) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * j / (2 * period));
    grain[j] = static_cast<float>(mono.samples[centre - period + j] * w);
  }
  return true;
}

std::vector<Clip> BuildClips(const std::string& data) {
  std::vector<Clip> clips;
  std::vector<float> grain;
  double grainHz = 0;
  const bool secondVoice = SecondVoiceGrain(grain, grainHz);
  if (!secondVoice) std::fprintf(stderr, "espeak-ng gave no vowel: the second voice is left out\n");
  int missing = 0;
  for (int key = kLowKey; key <= kHighKey; ++key) {
    const double f = KeyHz(key);
    std::vector<float> sung;
    const std::string path = data + "Sounds/male" + ds::SharpNoteName(key) + ".ogg";
    const bool haveSung = ReadOgg(path, sung) && sung.size() > static_cast<size_t>(kRate);
    missing += !haveSung;
    for (int source = 0; source < kSourceCount; ++source) {
      const int variant = source == kVoice1Vibrato || source == kVoice2Vibrato ? 1
                          : source == kVoice1Glide || source == kVoice2Glide   ? 2
                                                                               : 0;
      Clip c;
      c.key = key;
      c.source = source;
      c.f0 = PitchCurve(f, variant);
      if (source <= kVoice1Glide) {
        if (!haveSung) continue;
        // From 0.3 s into the note: past its onset.
        c.s = Retune(sung, static_cast<size_t>(0.3 * kRate), f, c.f0);
      } else if (source <= kVoice2Glide) {
        if (!secondVoice) continue;
        c.s = LayGrains(grain, c.f0);
      } else {
        c.s.resize(kClip);
        double phase = 0.1;
        for (int i = 0; i < kClip; ++i) {
          c.s[i] = static_cast<float>(source == kSine ? std::sin(2 * M_PI * phase) : 2 * (phase - std::floor(phase)) - 1);
          phase += c.f0[i] / kRate;
        }
      }
      LevelTo(c.s, 0.12);
      clips.push_back(std::move(c));
    }
  }
  if (missing) std::fprintf(stderr, "%d sung notes missing in %s (build the data folder)\n", missing, data.c_str());
  return clips;
}

// ---------------------------------------------------------------- detectors
struct Result {
  double hz;  // 0 = no pitch
  double us;
};

// How the level offset and the peak are taken: as the program does, as
// first written (-(max + min), the peak as |max| + offset or |min| + offset),
// the centring offset with that peak rule, or the centring offset with the
// peak of the centred wave.
enum OffsetRule { kAsProgram, kWritten, kCentring, kCentringPeak };

void ApplyOffsetRule(const int16_t* r, OffsetRule rule, int32_t& peak, int32_t& position, int16_t& offset) {
  int32_t max = 0, min = 0, maxPos = 0, minPos = 0;
  for (int i = 0; i < kWindow; ++i) {
    if (r[i] > max) max = r[i], maxPos = i;
    if (r[i] < min) min = r[i], minPos = i;
  }
  if (max == 32767 && min == -32768) {
    offset = 0;
  } else {
    const int32_t sum = rule == kWritten ? max + min : (max + min) / 2;
    offset = static_cast<int16_t>(static_cast<uint16_t>(-sum));
  }
  if (offset >= 0 && max + offset > 32767) offset = static_cast<int16_t>(32767 - max);
  if (offset < 0 && min + offset < -32768) offset = static_cast<int16_t>(-32768 - min);
  const bool high = std::abs(max) > std::abs(min);
  position = high ? maxPos : minPos;
  if (rule == kCentringPeak) {
    peak = std::min(32767, high ? max + offset : -(min + offset));
  } else {
    peak = high ? std::abs(max) + offset : std::min(32767, std::abs(min) + offset);
  }
}

// The program's detector over one clip's windows, in order (it keeps the
// previous period).
std::vector<Result> RunProgramDetector(const std::vector<int16_t>& x, int windows, OffsetRule rule = kAsProgram) {
  static PitchDetectorState state;
  static int16_t window[kWindow];
  state.ReentryGuard = 0;
  double period = 0;
  std::vector<Result> out;
  for (int w = 0; w < windows; ++w) {
    const int16_t* r = x.data() + w * kHop;
    const auto t0 = std::chrono::steady_clock::now();
    int32_t peak = 0, position = 0;
    int16_t offset = 0;
    double level = 0, hz = 0;
    SmoothWindowSamples(r, 0, window, peak, position, offset, level);
    if (rule != kAsProgram) ApplyOffsetRule(r, rule, peak, position, offset);
    DetectPitchPeriods(state, window, hz, level, peak, position, offset, period);
    const auto t1 = std::chrono::steady_clock::now();
    out.push_back({hz >= 10 ? hz : 0, std::chrono::duration<double, std::micro>(t1 - t0).count()});
  }
  return out;
}

std::vector<Result> RunAubio(const char* method, const std::vector<float>& s, int windows) {
  aubio_pitch_t* o = new_aubio_pitch(method, kWindow, kHop, kRate);
  aubio_pitch_set_unit(o, "Hz");
  fvec_t* in = new_fvec(kHop);
  fvec_t* out = new_fvec(1);
  std::vector<Result> results;
  for (int h = 0; h <= windows; ++h) {
    for (int i = 0; i < kHop; ++i) in->data[i] = s[h * kHop + i];
    const auto t0 = std::chrono::steady_clock::now();
    aubio_pitch_do(o, in, out);
    const auto t1 = std::chrono::steady_clock::now();
    // After hop h the object holds hops h - 1 and h: the same window as ours.
    if (h >= 1) results.push_back({out->data[0] > 0 ? out->data[0] : 0, std::chrono::duration<double, std::micro>(t1 - t0).count()});
  }
  del_fvec(in);
  del_fvec(out);
  del_aubio_pitch(o);
  return results;
}

// ---------------------------------------------------------------- scoring
struct Score {
  long frames = 0, hits = 0, octaves = 0, voiced = 0, unvoiced = 0;
  double us = 0;
  void Add(double truth, const Result& r) {
    ++frames;
    us += r.us;
    if (truth <= 0) {
      voiced += r.hz > 0;
      return;
    }
    if (r.hz <= 0) {
      ++unvoiced;
      return;
    }
    const double cents = 1200 * std::log2(r.hz / truth);
    if (std::fabs(cents) < 50) ++hits;
    for (int k : {-2400, -1200, 1200, 2400})
      if (std::fabs(cents - k) < 50) ++octaves;
  }
  double Rpa() const { return frames ? 100.0 * hits / frames : 0; }
  double Oct() const { return frames ? 100.0 * octaves / frames : 0; }
  double Voiced() const { return frames ? 100.0 * voiced / frames : 0; }
  double Unvoiced() const { return frames ? 100.0 * unvoiced / frames : 0; }
  double Us() const { return frames ? us / frames : 0; }
};

constexpr int kDetectors = 3;
const char* kDetectorNames[kDetectors] = {"program", "yin", "yinfft"};
constexpr int kConditions = 7;
const char* kConditionNames[kConditions] = {"clean", "white 20dB", "white 10dB", "white 0dB",
                                            "pink 20dB", "pink 10dB", "pink 0dB"};
constexpr int kRanges = 3;
const char* kRangeNames[kRanges] = {"C2-B2", "C3-B3", "C4-C6"};
int RangeOf(int key) { return key < 48 ? 0 : key < 60 ? 1 : 2; }

std::vector<int16_t> ToInt16(const std::vector<float>& s) {
  std::vector<int16_t> x(s.size());
  for (size_t i = 0; i < s.size(); ++i) x[i] = static_cast<int16_t>(std::clamp(std::lround(s[i] * 32767.0), -32768L, 32767L));
  return x;
}

std::vector<float> FromInt16(const std::vector<int16_t>& x) {
  std::vector<float> s(x.size());
  for (size_t i = 0; i < x.size(); ++i) s[i] = x[i] / 32768.0f;
  return s;
}

// Exact pitch of window w: the geometric mean of the curve over it.
double WindowTruth(const Clip& c, int w) {
  if (c.key == 0) return 0;
  double sum = 0;
  for (int i = w * kHop; i < w * kHop + kWindow; ++i) sum += std::log(c.f0[i]);
  return std::exp(sum / kWindow);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data = argc > 1 ? std::string(argv[1]) + "/" : std::string(SONOPTRA_BUILD_DIR) + "/data/Quarvelt/Sonoptra/";
  const std::vector<Clip> clips = BuildClips(data);
  const int windows = (kClip - kWindow) / kHop + 1;
  std::mt19937 rng(17);

  Score table[kRanges][kConditions][kDetectors];
  Score bySource[kSourceCount][kDetectors];  // clean only
  Score alone[4][kDetectors];                 // silence, faint noise, white, pink
  std::vector<int16_t> x;
  std::vector<float> s;

  for (const Clip& c : clips) {
    const double signal = Rms(c.s);
    for (int cond = 0; cond < kConditions; ++cond) {
      s = c.s;
      if (cond > 0) {
        const bool pink = cond >= 4;
        const double snr = cond % 3 == 1 ? 20 : cond % 3 == 2 ? 10 : 0;
        std::vector<float> n = Noise(pink, s.size(), rng);
        const double g = signal / Rms(n) / std::pow(10.0, snr / 20);
        for (size_t i = 0; i < s.size(); ++i) s[i] += static_cast<float>(n[i] * g);
      }
      x = ToInt16(s);
      s = FromInt16(x);  // every detector hears the same 16-bit samples
      const std::vector<Result> r[kDetectors] = {RunProgramDetector(x, windows), RunAubio("yin", s, windows),
                                                 RunAubio("yinfft", s, windows)};
      for (int w = 0; w < windows; ++w) {
        const double truth = WindowTruth(c, w);
        for (int d = 0; d < kDetectors; ++d) {
          table[RangeOf(c.key)][cond][d].Add(truth, r[d][w]);
          if (cond == 0) bySource[c.source][d].Add(truth, r[d][w]);
        }
      }
    }
  }
  // Silence and noise alone, at the level of the sung clips.
  for (int kind = 0; kind < 4; ++kind) {
    for (int rep = 0; rep < 40; ++rep) {
      s.assign(kClip, 0.0f);
      if (kind > 0) {
        std::vector<float> n = Noise(kind == 3, kClip, rng);
        const double g = (kind == 1 ? 0.001 : 0.12) / Rms(n);
        for (int i = 0; i < kClip; ++i) s[i] = static_cast<float>(n[i] * g);
      }
      x = ToInt16(s);
      s = FromInt16(x);
      const std::vector<Result> r[kDetectors] = {RunProgramDetector(x, windows), RunAubio("yin", s, windows),
                                                 RunAubio("yinfft", s, windows)};
      for (int w = 0; w < windows; ++w)
        for (int d = 0; d < kDetectors; ++d) alone[kind][d].Add(0, r[d][w]);
    }
  }

  std::printf("Pitch benchmark: %zu clips x %d conditions x %d windows of 4096 (hop 2048)\n", clips.size(), kConditions,
              windows);
  std::printf("RPA = within 50 cents of the exact pitch, oct = one or two octaves off (%% of windows)\n\n");
  for (int range = 0; range < kRanges; ++range) {
    std::printf("%s\n%-12s |", kRangeNames[range], "condition");
    for (const char* name : kDetectorNames) std::printf(" %-8s RPA   oct |", name);
    std::printf("\n");
    for (int cond = 0; cond < kConditions; ++cond) {
      std::printf("%-12s |", kConditionNames[cond]);
      for (int d = 0; d < kDetectors; ++d)
        std::printf("        %5.1f %5.1f |", table[range][cond][d].Rpa(), table[range][cond][d].Oct());
      std::printf("\n");
    }
    std::printf("\n");
  }
  std::printf("clean, by source (all ranges; none = windows given no pitch)\n%-12s |", "source");
  for (const char* name : kDetectorNames) std::printf(" %-8s RPA   oct  none |", name);
  std::printf("\n");
  for (int source = 0; source < kSourceCount; ++source) {
    std::printf("%-12s |", kSourceNames[source]);
    for (int d = 0; d < kDetectors; ++d)
      std::printf("        %5.1f %5.1f %5.1f |", bySource[source][d].Rpa(), bySource[source][d].Oct(),
                  bySource[source][d].Unvoiced());
    std::printf("\n");
  }
  const char* aloneNames[4] = {"silence", "noise -60dB", "white noise", "pink noise"};
  std::printf("\nwindows reported voiced (%%)\n");
  for (int kind = 0; kind < 4; ++kind) {
    std::printf("%-12s |", aloneNames[kind]);
    for (int d = 0; d < kDetectors; ++d) std::printf(" %-8s %5.1f |", kDetectorNames[d], alone[kind][d].Voiced());
    std::printf("\n");
  }
  std::printf("\nmicroseconds per block |");
  for (int d = 0; d < kDetectors; ++d) {
    Score all;
    for (auto& range : table)
      for (auto& cond : range) {
        all.frames += cond[d].frames;
        all.us += cond[d].us;
      }
    std::printf(" %s %.1f |", kDetectorNames[d], all.Us());
  }
  std::printf("\n");

  // The smoothing's offset on tones riding on a DC level or asymmetric.
  std::printf("\nLevel offset and peak rules (clean, RPA %%): W written -(max + min); C centring "
              "-(max + min) / 2; CP centring, peak of the centred wave\n");
  std::printf("%-30s | %7s | %7s | %7s\n", "tone (peak at 1/4 full scale)", "W", "C", "CP");
  struct OffsetCase {
    const char* name;
    int source;
    double dc;      // in units of the tone's peak
    double second;  // second harmonic's share: an asymmetric wave
  } cases[] = {{"sine", kSine, 0, 0},
               {"sine, DC +25%", kSine, 0.25, 0},
               {"sine, DC -25%", kSine, -0.25, 0},
               {"sine, DC +50%", kSine, 0.5, 0},
               {"asymmetric (2nd harmonic 0.5)", kSine, 0, 0.5},
               {"asymmetric, DC -25%", kSine, -0.25, 0.5},
               {"male voice", kVoice1, 0, 0},
               {"male voice, DC +10%", kVoice1, 0.1, 0},
               {"male voice, DC +25%", kVoice1, 0.25, 0},
               {"male voice, DC -25%", kVoice1, -0.25, 0},
               {"2nd voice", kVoice2, 0, 0},
               {"2nd voice, DC +25%", kVoice2, 0.25, 0},
               {"2nd voice, DC -25%", kVoice2, -0.25, 0}};
  for (const OffsetCase& oc : cases) {
    Score rules[3];
    for (const Clip& c : clips) {
      if (c.source != oc.source) continue;
      s = c.s;
      if (oc.second > 0) {
        double phase = 0.1;
        for (int i = 0; i < kClip; ++i) {
          s[i] = static_cast<float>(std::sin(2 * M_PI * phase) + oc.second * std::cos(4 * M_PI * phase));
          phase += c.f0[i] / kRate;
        }
      }
      double peak = 0;
      for (float v : s) peak = std::max(peak, std::fabs(double(v)));
      const double scale = 0.25 / peak;
      for (float& v : s) v = static_cast<float>(v * scale + oc.dc * 0.25);
      x = ToInt16(s);
      const OffsetRule kinds[3] = {kWritten, kCentring, kCentringPeak};
      for (int k = 0; k < 3; ++k) {
        const std::vector<Result> r = RunProgramDetector(x, windows, kinds[k]);
        for (int w = 0; w < windows; ++w) rules[k].Add(WindowTruth(c, w), r[w]);
      }
    }
    std::printf("%-30s | %7.1f | %7.1f | %7.1f\n", oc.name, rules[0].Rpa(), rules[1].Rpa(), rules[2].Rpa());
  }
  return 0;
}
