// Pitch benchmark: the program's pitch detector beside the detector it
// replaced ("before") and aubio's yin and yinfft, on test sets made here,
// scored window by window against the exact pitch.
//
// First set (every semitone C2..C6, 0.6 s per clip, 44,100 Hz):
//   sung vowels of the sample bank's male voice (data folder "Sounds/male*.ogg")
//   and of a second voice (espeak-ng's "ah", one of its pitch periods laid
//   down at the exact period), each steady, with vibrato (5.5 Hz, +-35 cents)
//   and gliding (two semitones over the clip); sines and sawtooths;
//   all clean and at 20, 10 and 0 dB signal-to-noise in white and pink noise;
//   silence and noise alone.
// Second set, voices as a microphone hears them (every semitone C2..C6):
//   vowels (a, e, i, o, u) of harmonics in random phase under their formants:
//   steady, with a weak fundamental, with vibrato, at peak levels -40..0 dBFS,
//   with jitter and shimmer, breathy, gliding into the note, two voices a
//   fifth apart; a quiet voice over 50 and 60 Hz mains hum; voices from G2
//   to C5 at the level of hum, pure or with harmonics (1, 0.35, 0.2, 0.1 of
//   the fundamental, or the second harmonic strongest) at -40..-20 dBFS, and
//   G2 to B2 over hum and a room's noise floor (white, -70..-50 dBFS RMS);
//   white and pink noise alone at several levels; and hum alone, and over
//   such a noise floor.
// aubio runs as it usually does: its silence gate at -50 dB, its methods'
// own tolerances, and yin's pitch kept only at a confidence of 0.8 or more.
// Each 4096-sample window (hop 2048, the analysis' own windows) is scored:
//   RPA: detected within 50 cents of the window's exact pitch;
//   oct: detected within 50 cents of one or two octaves off;
//   none: given no pitch; voiced: windows of silence or noise alone given one;
//   us/block: microseconds per window.
// Every clip and noise comes from fixed seeds: two runs print the same
// tables but for the microseconds.
// A last table answers whether the smoothing's offset -(max + min) hurts
// tones that ride on a DC level or are asymmetric: it runs the detector with
// the offset as written and with the centring offset -(max + min) / 2.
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

#include "pitch/previous_detector.h"
#include "singing/pitch_detect.h"
#include "sound/audio.h"
#include "sound/names.h"
#include "sound/speech.h"
#include "support/synthetic_voice.h"

namespace {

namespace ds = datagen::sound;
namespace voices = testsupport;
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

using voices::Noise;
using voices::Rms;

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

enum Detector { kBefore, kAfter, kYin, kYinfft, kDetectors };
const char* const kDetectorNames[kDetectors] = {"before", "after", "yin", "yinfft"};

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

// The program's detector (or the one it replaced) over one clip's windows,
// in order: each keeps the previous period. The smoothing is timed with it.
std::vector<Result> RunProgramDetector(const std::vector<int16_t>& x, int windows, bool before,
                                       OffsetRule rule = kAsProgram) {
  static PitchDetectorState state;
  static previous::State previousState;
  static int16_t window[kWindow];
  state.ReentryGuard = 0;
  previousState.ReentryGuard = 0;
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
    if (before)
      previous::Detect(previousState, window, hz, level, peak, position, offset, period);
    else
      DetectPitchPeriods(state, window, hz, level, peak, position, offset, period);
    const auto t1 = std::chrono::steady_clock::now();
    out.push_back({hz >= 10 ? hz : 0, std::chrono::duration<double, std::micro>(t1 - t0).count()});
  }
  return out;
}

// aubio as it is usually run, its settings set out: the silence gate at
// -50 dB, each method's own tolerance (0.15 yin, 0.85 yinfft), and the
// confidence threshold of aubio's own examples (0.8) for yin, whose
// confidence is one less its difference function's dip. yinfft's pitches are
// not gated: aubio 0.4.9's yinfft reports a confidence of 0 for every window,
// even a clean tone's, so any threshold would leave it no pitch at all.
constexpr double kAubioSilenceDb = -50;
constexpr double kAubioConfidence = 0.8;

std::vector<Result> RunAubio(const char* method, const std::vector<float>& s, int windows) {
  aubio_pitch_t* o = new_aubio_pitch(method, kWindow, kHop, kRate);
  aubio_pitch_set_unit(o, "Hz");
  aubio_pitch_set_tolerance(o, std::string(method) == "yin" ? 0.15 : 0.85);
  aubio_pitch_set_silence(o, kAubioSilenceDb);
  const bool gated = std::string(method) == "yin";
  fvec_t* in = new_fvec(kHop);
  fvec_t* out = new_fvec(1);
  std::vector<Result> results;
  for (int h = 0; h <= windows; ++h) {
    for (int i = 0; i < kHop; ++i) in->data[i] = s[h * kHop + i];
    const auto t0 = std::chrono::steady_clock::now();
    aubio_pitch_do(o, in, out);
    const auto t1 = std::chrono::steady_clock::now();
    // After hop h the object holds hops h - 1 and h: the same window as ours.
    const bool confident = !gated || aubio_pitch_get_confidence(o) >= kAubioConfidence;
    if (h >= 1)
      results.push_back({out->data[0] > 0 && confident ? out->data[0] : 0,
                         std::chrono::duration<double, std::micro>(t1 - t0).count()});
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
  std::vector<double> cents;  // errors of the windows given a pitch
  // truth2: a second voice whose pitch counts as well (0 = none).
  void Add(double truth, const Result& r, double truth2 = 0) {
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
    double c = 1200 * std::log2(r.hz / truth);
    if (truth2 > 0) {
      const double c2 = 1200 * std::log2(r.hz / truth2);
      if (std::fabs(c2) < std::fabs(c)) c = c2;
    }
    cents.push_back(c);
    if (std::fabs(c) < 50) ++hits;
    for (int k : {-2400, -1200, 1200, 2400})
      if (std::fabs(c - k) < 50) ++octaves;
  }
  double Rpa() const { return frames ? 100.0 * hits / frames : 0; }
  double Oct() const { return frames ? 100.0 * octaves / frames : 0; }
  double Voiced() const { return frames ? 100.0 * voiced / frames : 0; }
  double Unvoiced() const { return frames ? 100.0 * unvoiced / frames : 0; }
  double Us() const { return frames ? us / frames : 0; }
  // The median error and the 95th percentile of its size, over the windows within 50 cents.
  void Spread(double& median, double& p95) const {
    std::vector<double> in, size;
    for (double c : cents)
      if (std::fabs(c) < 50) in.push_back(c), size.push_back(std::fabs(c));
    median = p95 = 0;
    if (in.empty()) return;
    std::sort(in.begin(), in.end());
    std::sort(size.begin(), size.end());
    median = in[in.size() / 2];
    p95 = size[std::min(size.size() - 1, static_cast<size_t>(0.95 * size.size()))];
  }
};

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

// Every detector over the same 16-bit samples of s.
std::vector<Result> (&RunAll(const std::vector<float>& s, int windows))[kDetectors] {
  static std::vector<Result> r[kDetectors];
  const std::vector<int16_t> x = ToInt16(s);
  const std::vector<float> heard = FromInt16(x);
  r[kBefore] = RunProgramDetector(x, windows, true);
  r[kAfter] = RunProgramDetector(x, windows, false);
  r[kYin] = RunAubio("yin", heard, windows);
  r[kYinfft] = RunAubio("yinfft", heard, windows);
  return r;
}

// Exact pitch of window w of a pitch curve: its geometric mean over the window.
double CurveTruth(const std::vector<double>& f0, int w) {
  double sum = 0;
  for (int i = w * kHop; i < w * kHop + kWindow; ++i) sum += std::log(f0[i]);
  return std::exp(sum / kWindow);
}

double WindowTruth(const Clip& c, int w) { return c.key == 0 ? 0 : CurveTruth(c.f0, w); }

// ---------------------------------------------------------------- voices as a microphone hears them
struct VoiceRow {
  const char* name;
  voices::VoiceSpec spec;      // hz and seed are set per note
  double peakDbfs = -10;
  int vowel = -1;              // -1: each note another vowel
  bool allVowels = false;      // every vowel on every note
  bool fifth = false;          // a second voice a fifth above
  double fifthDb = 0;          // its level against the first
  bool spread = false;         // print the median and 95th percentile error
  double humHz = 0;            // mains hum under the voice (0: none)
  double humDbfs = 0;          // its peak
  int humShape = 0;            // the hum's harmonics (HumShape)
  double floorDbfs = 0;        // a room's white noise under the hum, RMS (0: none)
  int lowKey = kLowKey, highKey = kHighKey;
};

// Mains hum: a pure line, or real hum with its first harmonics at 1, 0.35,
// 0.2 and 0.1 of the fundamental, or with the second harmonic strongest.
constexpr int kHumShapes = 3;
const char* const kHumShapeNames[kHumShapes] = {"sine", "harmonics", "2nd strongest"};
constexpr double kHumHarmonics[kHumShapes][4] = {{1, 0, 0, 0}, {1, 0.35, 0.2, 0.1}, {0.35, 1, 0.2, 0.1}};

// n samples of hum at mains frequency hz (a little off nominal, as the
// seed says) peaking at dbfs.
std::vector<float> Hum(int shape, double hz, double dbfs, uint32_t seed, int n) {
  const double f = hz * (1 + 0.001 * (static_cast<int>(seed % 21) - 10) / 10.0);
  const double phase = 2 * M_PI * (seed % 997) / 997.0;
  std::vector<float> h(n);
  double peak = 0;
  for (int i = 0; i < n; ++i) {
    double v = 0;
    for (int k = 0; k < 4; ++k)
      v += kHumHarmonics[shape][k] * std::sin(2 * M_PI * f * (k + 1) * i / kRate + (k + 1) * phase + 0.6 * k);
    h[i] = static_cast<float>(v);
    peak = std::max(peak, std::fabs(v));
  }
  const double g = std::pow(10.0, dbfs / 20) / peak;
  for (float& v : h) v = static_cast<float>(v * g);
  return h;
}

std::vector<VoiceRow> VoiceRows() {
  std::vector<VoiceRow> rows;
  auto row = [&rows](const char* name) -> VoiceRow& {
    rows.push_back({});
    rows.back().name = name;
    return rows.back();
  };
  row("steady, all vowels").allVowels = true;
  rows.back().spread = true;
  row("weak fundamental -20dB").spec.fundamentalDb = -20;
  rows.back().spread = true;
  row("weak fundamental -12dB").spec.fundamentalDb = -12;
  rows.back().spread = true;
  static const char* const vibratoNames[voices::kVowelCount] = {"vibrato 60c, a", "vibrato 60c, e", "vibrato 60c, i",
                                                                "vibrato 60c, o", "vibrato 60c, u"};
  for (int v = 0; v < voices::kVowelCount; ++v) {
    VoiceRow& r = row(vibratoNames[v]);
    r.vowel = v;
    r.spec.vibratoCents = 60;
  }
  static const char* const levelNames[5] = {"peak -40dBFS", "peak -30dBFS", "peak -20dBFS", "peak -10dBFS",
                                            "peak 0dBFS"};
  for (int l = 0; l < 5; ++l) {
    VoiceRow& r = row(levelNames[l]);
    r.peakDbfs = -40 + 10 * l;
    r.spec.vibratoCents = 30;
  }
  row("jitter 1%").spec.jitter = 0.01;
  row("jitter 10%").spec.jitter = 0.10;
  row("shimmer 1%").spec.shimmer = 0.01;
  row("shimmer 10%").spec.shimmer = 0.10;
  row("breathy, HNR 15dB").spec.breathHnrDb = 15;
  row("breathy, HNR 5dB").spec.breathHnrDb = 5;
  row("glide 100ms from -300c").spec.glideCents = -300;
  row("two voices a fifth, equal").fifth = true;
  for (const double db : {-10.0, -20.0}) {
    VoiceRow& quieter = row(db == -10 ? "fifth above at -10dB" : "fifth above at -20dB");
    quieter.fifth = true;
    quieter.fifthDb = db;
  }
  // A quiet singer (peak -30 dBFS) over mains hum: the hum below, at and
  // above the voice's level.
  static const char* const humNames[2][3] = {
      {"-30dBFS over 50Hz hum -40", "-30dBFS over 50Hz hum -30", "-30dBFS over 50Hz hum -20"},
      {"-30dBFS over 60Hz hum -40", "-30dBFS over 60Hz hum -30", "-30dBFS over 60Hz hum -20"}};
  for (int mains = 0; mains < 2; ++mains)
    for (int l = 0; l < 3; ++l) {
      VoiceRow& r = row(humNames[mains][l]);
      r.peakDbfs = -30;
      r.spec.vibratoCents = 30;
      r.humHz = mains == 0 ? 50 : 60;
      r.humDbfs = -40 + 10 * l;
    }
  // Hum, pure and with harmonics, under a voice at its own level, G2
  // (98 Hz, beside 100 Hz) to C5.
  static std::vector<std::string> names;
  names.reserve(kHumShapes * 2 * 3);
  static const char* const shapeWords[kHumShapes] = {"sine", "harm.", "2nd str."};
  // (The pure rows come last, so the rows before keep their seeds.)
  for (const int shape : {1, 2, 0})
    for (int mains = 0; mains < 2; ++mains)
      for (int l = 0; l < 3; ++l) {
        const int dbfs = -40 + 10 * l;
        names.push_back(std::to_string(dbfs) + " over " + (mains == 0 ? "50" : "60") + "Hz " + shapeWords[shape]);
        VoiceRow& r = row(names.back().c_str());
        r.peakDbfs = dbfs;
        r.spec.vibratoCents = 30;
        r.humHz = mains == 0 ? 50 : 60;
        r.humDbfs = dbfs;
        r.humShape = shape;
        r.lowKey = 43;
        r.highKey = 72;
      }
  // Low voices, G2 to B2, over hum with its harmonics at -40 dBFS and a
  // room's noise floor: the noise loosens what counts as hum.
  static const char* const floorNames[2][3] = {
      {"G2-B2 -30, 50Hz -40, fl. -70", "G2-B2 -30, 50Hz -40, fl. -60", "G2-B2 -30, 50Hz -40, fl. -50"},
      {"G2-B2 -30, 60Hz -40, fl. -70", "G2-B2 -30, 60Hz -40, fl. -60", "G2-B2 -30, 60Hz -40, fl. -50"}};
  for (int mains = 0; mains < 2; ++mains)
    for (int l = 0; l < 3; ++l) {
      VoiceRow& r = row(floorNames[mains][l]);
      r.peakDbfs = -30;
      r.spec.vibratoCents = 30;
      r.humHz = mains == 0 ? 50 : 60;
      r.humDbfs = -40;
      r.humShape = 1;
      r.floorDbfs = -70 + 10 * l;
      r.lowKey = 43;
      r.highKey = 47;
    }
  return rows;
}

// n samples of white noise at a floor of dbfs RMS, from a seed.
std::vector<float> NoiseFloor(double dbfs, uint32_t seed, int n) {
  std::mt19937 rng(seed);
  std::vector<float> s = Noise(false, n, rng);
  for (float& v : s) v = static_cast<float>(v * std::pow(10.0, dbfs / 20));
  return s;
}

struct VoiceClip {
  std::vector<float> s;
  std::vector<double> f0, f0b;  // the voice's pitch; a second voice's that counts as well
};

VoiceClip MakeVoiceClip(const VoiceRow& row, int rowIndex, int key, int vowel) {
  voices::VoiceSpec spec = row.spec;
  spec.hz = KeyHz(key);
  spec.vowel = static_cast<voices::Vowel>(vowel);
  spec.seed = static_cast<uint32_t>(1000003u * (rowIndex + 1) + 7919u * key + 31u * vowel);
  voices::Voice v = voices::SingVowel(spec, kClip);
  VoiceClip c;
  c.f0 = v.f0;
  if (row.fifth) {
    voices::VoiceSpec second = spec;
    second.hz = spec.hz * std::pow(2.0, 7 / 12.0);
    second.vowel = static_cast<voices::Vowel>((vowel + 2) % voices::kVowelCount);
    second.seed = spec.seed ^ 0x5bd1e995u;
    voices::Voice u = voices::SingVowel(second, kClip);
    const double g = Rms(v.s) / Rms(u.s) * std::pow(10.0, row.fifthDb / 20);
    for (int i = 0; i < kClip; ++i) v.s[i] += static_cast<float>(u.s[i] * g);
    if (row.fifthDb >= 0) c.f0b = u.f0;
  }
  voices::ScaleToPeak(v.s, row.peakDbfs);
  if (row.humHz > 0) {
    const std::vector<float> hum = Hum(row.humShape, row.humHz, row.humDbfs, spec.seed, kClip);
    for (int i = 0; i < kClip; ++i) v.s[i] += hum[i];
  }
  if (row.floorDbfs < 0) {
    const std::vector<float> floor = NoiseFloor(row.floorDbfs, spec.seed ^ 0x2545f491u, kClip);
    for (int i = 0; i < kClip; ++i) v.s[i] += floor[i];
  }
  c.s = std::move(v.s);
  return c;
}

void VoiceTable(int windows) {
  const std::vector<VoiceRow> rows = VoiceRows();
  std::printf("\nVoices as a microphone hears them: random-phase vowels, every semitone C2..C6, peak -10 dBFS\n");
  std::printf("unless the row says; a fifth: either voice counts when equal, else the louder; goal: after's RPA\n");
  std::printf("at least the better of yin and yinfft (under hum: yinfft). cents: after's median error and 95th percentile of its size\n");
  std::printf("%-26s | before RPA | after  RPA   oct  none | yin    RPA | yinfft RPA | goal | cents med  p95\n", "row");
  Score cost[kDetectors];
  for (size_t ri = 0; ri < rows.size(); ++ri) {
    const VoiceRow& row = rows[ri];
    Score score[kDetectors];
    for (int key = row.lowKey; key <= row.highKey; ++key) {
      for (int vowel = 0; vowel < voices::kVowelCount; ++vowel) {
        const int chosen = row.allVowels ? vowel : row.vowel >= 0 ? row.vowel : key % voices::kVowelCount;
        if (!row.allVowels && vowel > 0) break;
        const VoiceClip c = MakeVoiceClip(row, static_cast<int>(ri), key, chosen);
        const auto& r = RunAll(c.s, windows);
        for (int w = 0; w < windows; ++w) {
          const double truth = CurveTruth(c.f0, w), truth2 = c.f0b.empty() ? 0 : CurveTruth(c.f0b, w);
          for (int d = 0; d < kDetectors; ++d) {
            score[d].Add(truth, r[d][w], truth2);
            cost[d].frames += 1;
            cost[d].us += r[d][w].us;
          }
        }
      }
    }
    // Under hum the goal is yinfft's.
    const bool met = score[kAfter].Rpa() >= (row.humHz > 0 ? score[kYinfft].Rpa()
                                                           : std::max(score[kYin].Rpa(), score[kYinfft].Rpa()));
    std::printf("%-26s |      %5.1f |      %5.1f %5.1f %5.1f |      %5.1f |      %5.1f | %-4s |", row.name,
                score[kBefore].Rpa(), score[kAfter].Rpa(), score[kAfter].Oct(), score[kAfter].Unvoiced(),
                score[kYin].Rpa(), score[kYinfft].Rpa(), met ? "met" : "NOT");
    if (row.spread) {
      double median = 0, p95 = 0;
      score[kAfter].Spread(median, p95);
      std::printf(" %+9.2f %4.2f", median, p95);
    }
    std::printf("\n");
  }

  std::printf("\nNoise alone: windows given a pitch (%%); goal: after at most yinfft\n");
  std::printf("%-26s | before | after  | yin    | yinfft | goal\n", "noise (RMS)");
  for (int pink = 0; pink <= 1; ++pink) {
    for (int level = -60; level <= -10; level += 10) {
      Score score[kDetectors];
      std::mt19937 rng(static_cast<uint32_t>(4242 + 100 * pink - level));
      for (int rep = 0; rep < 30; ++rep) {
        std::vector<float> s = Noise(pink == 1, kClip, rng);
        const double g = std::pow(10.0, level / 20.0);
        for (float& v : s) v = static_cast<float>(v * g);
        const auto& r = RunAll(s, windows);
        for (int w = 0; w < windows; ++w)
          for (int d = 0; d < kDetectors; ++d) {
            score[d].Add(0, r[d][w]);
            cost[d].frames += 1;
            cost[d].us += r[d][w].us;
          }
      }
      char name[40];
      std::snprintf(name, sizeof name, "%s %d dBFS", pink ? "pink" : "white", level);
      std::printf("%-26s | %6.1f | %6.1f | %6.1f | %6.1f | %s\n", name, score[kBefore].Voiced(), score[kAfter].Voiced(),
                  score[kYin].Voiced(), score[kYinfft].Voiced(),
                  score[kAfter].Voiced() <= score[kYinfft].Voiced() ? "met" : "NOT");
    }
  }
  std::printf("\nMains hum alone: windows given a pitch (%%); goal: after none\n");
  std::printf("%-26s | before | after  | yin    | yinfft | goal\n", "hum (peak)");
  for (int shape = 0; shape < kHumShapes; ++shape)
    for (const double mains : {50.0, 60.0})
      for (int level = -40; level <= -20; level += 10) {
        Score score[kDetectors];
        for (int rep = 0; rep < 20; ++rep) {
          const std::vector<float> s = Hum(shape, mains, level, static_cast<uint32_t>(7 * rep + shape - level * 3), kClip);
          const auto& r = RunAll(s, windows);
          for (int w = 0; w < windows; ++w)
            for (int d = 0; d < kDetectors; ++d) score[d].Add(0, r[d][w]);
        }
        char name[48];
        std::snprintf(name, sizeof name, "%.0fHz %s %d dBFS", mains, kHumShapeNames[shape], level);
        std::printf("%-26s | %6.1f | %6.1f | %6.1f | %6.1f | %s\n", name, score[kBefore].Voiced(), score[kAfter].Voiced(),
                    score[kYin].Voiced(), score[kYinfft].Voiced(), score[kAfter].Voiced() == 0 ? "met" : "NOT");
      }
  // At -45 dBFS the mains line of hum whose second harmonic is the
  // strongest lies below -54 dBFS, where the noise blurs it most.
  std::printf("\nMains hum over a room's noise floor (white, RMS): windows given a pitch (%%); goal: after none\n");
  std::printf("%-26s | before | after  | yin    | yinfft | goal\n", "hum (peak), floor");
  for (int shape = 1; shape < kHumShapes; ++shape)
    for (const double mains : {50.0, 60.0})
      for (const int level : {-45, -40, -30, -20})
        for (int floorDbfs = -70; floorDbfs <= -50; floorDbfs += 10) {
          Score score[kDetectors];
          for (int rep = 0; rep < 40; ++rep) {
            const uint32_t seed = static_cast<uint32_t>(11 * rep + shape - level * 3 - floorDbfs * 7);
            std::vector<float> s = Hum(shape, mains, level, seed, kClip);
            const std::vector<float> floor = NoiseFloor(floorDbfs, seed * 2654435761u, kClip);
            for (int i = 0; i < kClip; ++i) s[i] += floor[i];
            const auto& r = RunAll(s, windows);
            for (int w = 0; w < windows; ++w)
              for (int d = 0; d < kDetectors; ++d) score[d].Add(0, r[d][w]);
          }
          char name[48];
          std::snprintf(name, sizeof name, "%.0fHz %s %d, %d", mains, kHumShapeNames[shape], level, floorDbfs);
          std::printf("%-26s | %6.1f | %6.1f | %6.1f | %6.1f | %s\n", name, score[kBefore].Voiced(),
                      score[kAfter].Voiced(), score[kYin].Voiced(), score[kYinfft].Voiced(),
                      score[kAfter].Voiced() == 0 ? "met" : "NOT");
        }
  std::printf("\nmicroseconds per block over this set (varies from run to run) |");
  for (int d = 0; d < kDetectors; ++d) std::printf(" %s %.1f |", kDetectorNames[d], cost[d].Us());
  std::printf("\n");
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
      const auto& r = RunAll(s, windows);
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
      const auto& r = RunAll(s, windows);
      for (int w = 0; w < windows; ++w)
        for (int d = 0; d < kDetectors; ++d) alone[kind][d].Add(0, r[d][w]);
    }
  }

  std::printf("Pitch benchmark: %zu clips x %d conditions x %d windows of 4096 (hop 2048)\n", clips.size(), kConditions,
              windows);
  std::printf("RPA = within 50 cents of the exact pitch, oct = one or two octaves off (%% of windows)\n\n");
  for (int range = 0; range < kRanges; ++range) {
    std::printf("%s\n%-12s |", kRangeNames[range], "condition");
    for (const char* name : kDetectorNames) std::printf(" %-8s RPA   oct  none |", name);
    std::printf(" goal\n");
    for (int cond = 0; cond < kConditions; ++cond) {
      std::printf("%-12s |", kConditionNames[cond]);
      const Score* sc = table[range][cond];
      for (int d = 0; d < kDetectors; ++d) std::printf("        %5.1f %5.1f %5.1f |", sc[d].Rpa(), sc[d].Oct(), sc[d].Unvoiced());
      std::printf(" %s\n", sc[kAfter].Rpa() >= std::max(sc[kYin].Rpa(), sc[kYinfft].Rpa()) ? "met" : "NOT");
    }
    std::printf("\n");
  }
  std::printf("clean, by source (all ranges; none = windows given no pitch)\n%-12s |", "source");
  for (const char* name : kDetectorNames) std::printf(" %-8s RPA   oct  none |", name);
  std::printf(" goal\n");
  for (int source = 0; source < kSourceCount; ++source) {
    std::printf("%-12s |", kSourceNames[source]);
    const Score* sc = bySource[source];
    for (int d = 0; d < kDetectors; ++d) std::printf("        %5.1f %5.1f %5.1f |", sc[d].Rpa(), sc[d].Oct(), sc[d].Unvoiced());
    std::printf(" %s\n", sc[kAfter].Rpa() >= std::max(sc[kYin].Rpa(), sc[kYinfft].Rpa()) ? "met" : "NOT");
  }
  const char* aloneNames[4] = {"silence", "noise -60dB", "white noise", "pink noise"};
  std::printf("\nwindows reported voiced (%%)\n");
  for (int kind = 0; kind < 4; ++kind) {
    std::printf("%-12s |", aloneNames[kind]);
    for (int d = 0; d < kDetectors; ++d) std::printf(" %-8s %5.1f |", kDetectorNames[d], alone[kind][d].Voiced());
    std::printf(" %s\n", alone[kind][kAfter].Voiced() <= alone[kind][kYinfft].Voiced() ? "met" : "NOT");
  }
  std::printf("\nmicroseconds per block (varies from run to run) |");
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

  VoiceTable(windows);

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
      const std::vector<int16_t> x = ToInt16(s);
      const OffsetRule kinds[3] = {kWritten, kCentring, kCentringPeak};
      for (int k = 0; k < 3; ++k) {
        const std::vector<Result> r = RunProgramDetector(x, windows, false, kinds[k]);
        for (int w = 0; w < windows; ++w) rules[k].Add(WindowTruth(c, w), r[w]);
      }
    }
    std::printf("%-30s | %7.1f | %7.1f | %7.1f\n", oc.name, rules[0].Rpa(), rules[1].Rpa(), rules[2].Rpa());
  }
  return 0;
}
