// Sung solfege notes in a male voice: "male" + note + octave, C2..C6 with
// sharp spellings (syllables Do Di Re Ri Mi Fa Fi So Si La Li Ti) and
// Des..Bes in octaves 2 to 5 with flat spellings (Ra Me Se Le Te).
// festival sings each syllable where its voice is at home (E3..B5); a
// pitch-synchronous shift then sets the note on its exact pitch.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework.h"
#include "sound/audio.h"
#include "sound/names.h"
#include "sound/speech.h"

namespace datagen::sound {
namespace {

// English spellings festival pronounces as the solfege syllables.
constexpr const char* kSharpSyllables[12] = {"doe", "dee", "ray", "ree", "me", "fah",
                                             "fee", "so", "see", "la", "lee", "tea"};
constexpr const char* kFlatSyllables[5] = {"rah", "may", "say", "lay", "tay"};  // Ra Me Se Le Te

constexpr int kLowestSung = KeyOf(4, 3);   // E3
constexpr int kHighestSung = KeyOf(11, 4);  // B4: higher, the voice turns rough

// Tames a consonant or onset that is much louder than the vowel: blocks of
// 20 ms above 1.25 times the vowel's typical level are brought down to it,
// with the gain changing smoothly from block to block.
void EvenOut(Pcm& note, size_t from, size_t to) {
  const size_t block = kRate / 50;
  std::vector<double> levels;
  for (size_t at = from; at + block <= to; at += block) levels.push_back(Rms(note, at, at + block));
  if (levels.empty()) return;
  std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
  const double ceiling = 1.25 * levels[levels.size() / 2];
  const size_t blocks = note.Frames() / block + 1;
  std::vector<double> gain(blocks, 1.0);
  for (size_t b = 0; b < blocks; ++b) {
    const double level = Rms(note, b * block, (b + 1) * block);
    if (level > ceiling) gain[b] = ceiling / level;
  }
  for (size_t i = 0; i < note.Frames(); ++i) {
    const double pos = static_cast<double>(i) / block - 0.5;
    const size_t b0 = static_cast<size_t>(std::max(0.0, std::floor(pos)));
    const size_t b1 = std::min(blocks - 1, b0 + 1);
    const double t = std::clamp(pos - std::floor(pos), 0.0, 1.0);
    note.samples[i] = static_cast<float>(note.samples[i] * ((1 - t) * gain[b0] + t * gain[b1]));
  }
}

// Where the vowel begins: the first 40 ms window, in steps of 5 ms, that
// repeats itself at the note's period (normalised correlation above 0.8) and
// carries at least a fifth of the loudest window's level. A consonant before
// it is noise or a burst and does neither.
size_t VowelStart(const Pcm& note, double frequency) {
  const size_t window = kRate / 25, hop = kRate / 200;
  const double period = kRate / frequency;
  if (note.Frames() < window + static_cast<size_t>(period) + 2) return 0;
  double loudest = 0;
  for (size_t at = 0; at + window <= note.Frames(); at += hop) loudest = std::max(loudest, Rms(note, at, at + window));
  const auto& x = note.samples;
  for (size_t at = 0; at + window + static_cast<size_t>(1.05 * period) + 1 < note.Frames(); at += hop) {
    if (Rms(note, at, at + window) < 0.2 * loudest) continue;
    double best = 0;
    for (size_t lag = static_cast<size_t>(0.95 * period); lag <= static_cast<size_t>(1.05 * period) + 1; ++lag) {
      double xy = 0, xx = 0, yy = 0;
      for (size_t i = at; i < at + window; ++i) {
        xy += double(x[i]) * x[i + lag];
        xx += double(x[i]) * x[i];
        yy += double(x[i + lag]) * x[i + lag];
      }
      if (xx > 0 && yy > 0) best = std::max(best, xy / std::sqrt(xx * yy));
    }
    if (best > 0.8) return at;
  }
  return 0;
}

// festival's singer holds a long vowel as a row of pieces, and on some notes
// the first pieces carry the note's fundamental 10 to 30 dB below the rest:
// such a note swells a quarter to half a second late, in a melody and for the
// pitch detector alike. The opening (the consonant and the vowel's first
// 10 ms) is then joined onto the stretch whose following second holds the
// fundamental best, with a short crossfade laid in phase with the period.
void JoinOpeningToBody(Pcm& note, double frequency, size_t vowel, size_t bodyTo) {
  const size_t period = static_cast<size_t>(std::lround(kRate / frequency));
  const size_t window = std::max<size_t>(kRate * 3 / 100, 3 * period), hop = kRate / 200;
  const size_t keep = vowel + kRate / 100, fade = kRate * 15 / 1000;
  const size_t held = kRate / hop;  // a second held, found within the first 1.5 s
  std::vector<double> levels;
  for (size_t at = keep; at + window <= bodyTo && levels.size() < held + kRate * 3 / 2 / hop; at += hop)
    levels.push_back(PartialLevel(note, frequency, at, window));
  if (levels.size() <= held) return;
  const size_t search = levels.size() - held;
  std::vector<double> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  const double reference = sorted[sorted.size() * 9 / 10];
  auto weakest = [&](size_t from) { return *std::min_element(levels.begin() + from, levels.begin() + from + held); };
  if (weakest(0) >= reference * 0.35) return;  // within 9 dB from the start: nothing to mend
  // The earliest stretch within 6 dB, else within 9 dB, else the best one:
  // as much of the held vowel as possible stays.
  size_t best = 0;
  for (size_t k = 1; k < search; ++k)
    if (weakest(k) > weakest(best)) best = k;
  for (double within : {0.5, 0.35}) {
    size_t k = 0;
    while (k < best && weakest(k) < within * reference) ++k;
    if (k < best) {
      best = k;
      break;
    }
  }
  const size_t from = keep + best * hop;
  if (from <= keep + fade) return;
  // The body's period that lines up best with the opening where they meet.
  const auto& x = note.samples;
  size_t join = from;
  double match = -2;
  for (size_t s = from; s < from + period; ++s) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < fade; ++i) {
      xy += double(x[keep + i]) * x[s + i];
      xx += double(x[keep + i]) * x[keep + i];
      yy += double(x[s + i]) * x[s + i];
    }
    const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1;
    if (c > match) match = c, join = s;
  }
  std::vector<float> out(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(keep));
  for (size_t i = 0; i < fade; ++i) {
    const double g = 0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / fade);
    out.push_back(static_cast<float>((1 - g) * x[keep + i] + g * x[join + i]));
  }
  out.insert(out.end(), x.begin() + static_cast<std::ptrdiff_t>(join + fade), x.end());
  note.samples = std::move(out);
}

bool BuildSungNote(const BuildContext& ctx, const ScratchFolder& scratch, const std::string& syllable, int key,
                   const std::string& fileName) {
  const int sungKey = std::clamp(key, kLowestSung, kHighestSung);
  Pcm sung;
  if (!Sing(scratch, syllable, sungKey, 5.8, sung)) return false;
  Pcm voice = Resample(sung, kRate);
  RemoveDc(voice);
  TrimSilence(voice, 0.01f, 0.01);
  // The engine lets its pitch slide as the syllable ends; that end is cut
  // and replaced by a fade of our own below.
  if (voice.Frames() > static_cast<size_t>(2 * kRate)) voice.samples.resize(voice.samples.size() - static_cast<size_t>(0.45 * kRate));
  const size_t from = static_cast<size_t>(0.5 * kRate);
  const size_t to = voice.Frames() > static_cast<size_t>(1.2 * kRate) ? voice.Frames() - static_cast<size_t>(0.6 * kRate) : 0;
  const double target = KeyFrequency(key);
  const double measured = EstimateFrequency(voice, KeyFrequency(sungKey), from, to);
  if (measured <= 0) {
    std::fprintf(stderr, "%s: no steady pitch in the sung syllable\n", fileName.c_str());
    return false;
  }
  Pcm note = ShiftPitch(voice, measured, target);
  // High notes of an "ee" carry little fundamental and could be heard an
  // octave up, and the pieces the singer strings together differ in how
  // much of it they carry: the fundamental is raised block by block.
  {
    Pcm band = note;
    BoostBand(band, target, 1.0);
    for (size_t i = 0; i < band.samples.size(); ++i) band.samples[i] -= note.samples[i];
    const size_t block = kRate / 20, blocks = note.Frames() / block + 1;
    std::vector<double> gain(blocks);
    for (size_t b = 0; b < blocks; ++b) {
      const size_t lo = b * block, hi = std::min(note.Frames(), lo + block);
      const double share = Rms(band, lo, hi) / std::max(1e-9, Rms(note, lo, hi));
      // Enough fundamental that it carries well over half of the level, yet
      // not so much that the vowel fades into a plain tone.
      gain[b] = std::clamp(0.65 / std::max(share, 0.02) - 1.0, 1.0, 8.0);
    }
    for (size_t i = 0; i < note.Frames(); ++i) {
      const double pos = static_cast<double>(i) / block - 0.5;
      const size_t b0 = static_cast<size_t>(std::max(0.0, std::floor(pos)));
      const size_t b1 = std::min(blocks - 1, b0 + 1);
      const double t = std::clamp(pos - std::floor(pos), 0.0, 1.0);
      note.samples[i] += static_cast<float>(((1 - t) * gain[b0] + t * gain[b1]) * band.samples[i]);
    }
  }
  // The shift leaves a small offset where the engine's pitch was not quite
  // steady; the fundamental is measured and the note resampled onto pitch.
  double cents = 0;
  size_t bodyFrom = from, bodyTo = to;
  SteadySpan(note, bodyFrom, bodyTo);
  bodyTo = std::min(bodyTo, to);
  for (int pass = 0; pass < 4; ++pass) {
    const double f = EstimateFrequency(note, target, bodyFrom, bodyTo, 1);
    if (f <= 0) break;
    cents = CentsBetween(f, target);
    if (std::fabs(cents) <= 0.5) break;
    note = Resample(note, kRate, target / f);
  }
  if (std::fabs(cents) > 0.5) {
    std::fprintf(stderr, "%s: pitch off by %.2f cents\n", fileName.c_str(), cents);
    return false;
  }
  RemoveDc(note);
  EvenOut(note, from, to);
  // A melody sung from these notes must not lag: the vowel starts the note,
  // with no more than 30 ms of its consonant before it.
  const size_t vowel = VowelStart(note, target);
  JoinOpeningToBody(note, target, vowel, bodyTo);
  const size_t cut = vowel > kRate * 3 / 100 ? vowel - kRate * 3 / 100 : 0;
  note.samples.erase(note.samples.begin(), note.samples.begin() + static_cast<std::ptrdiff_t>(cut));
  FadeIn(note, 0.01);
  FadeOut(note, 0.6);  // the voice dies away rather than stopping
  if (note.Seconds() < 4.05) AppendSilence(note, 4.05 - note.Seconds());
  LevelToLoudness(note);
  return WriteOggFile(SoundsFolder(ctx.out) + fileName, note);
}

// Sharp spellings of octaves [firstOctave, lastOctave] (C of the octave after
// lastOctave when withTopC), flat spellings of the same octaves within 2..5.
bool BuildSung(const BuildContext& ctx, int firstOctave, int lastOctave, bool withTopC) {
  ScratchFolder scratch;
  if (!scratch.Ok()) return false;
  bool ok = true;
  for (int octave = firstOctave; octave <= lastOctave; ++octave) {
    for (int n = 0; n < 12; ++n)
      ok = BuildSungNote(ctx, scratch, kSharpSyllables[n], KeyOf(n, octave),
                         "male" + std::string(kSharpNames[n]) + std::to_string(octave) + ".ogg") && ok;
    for (int m = 0; m < 5; ++m)
      ok = BuildSungNote(ctx, scratch, kFlatSyllables[m], KeyOf(kFlatClasses[m], octave),
                         "male" + std::string(kFlatNames[m]) + std::to_string(octave) + ".ogg") && ok;
  }
  if (withTopC) ok = BuildSungNote(ctx, scratch, kSharpSyllables[0], KeyOf(0, lastOctave + 1), "maleC" + std::to_string(lastOctave + 1) + ".ogg") && ok;
  return ok;
}

const bool registeredLow = RegisterGroup({"sound_sung_low", "3", {}, [](const BuildContext& ctx) {
                                            return BuildSung(ctx, 2, 3, false);
                                          }});
const bool registeredHigh = RegisterGroup({"sound_sung_high", "3", {}, [](const BuildContext& ctx) {
                                             return BuildSung(ctx, 4, 5, true);
                                           }});

}  // namespace
}  // namespace datagen::sound
