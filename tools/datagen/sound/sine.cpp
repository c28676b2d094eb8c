// Computed tones: sine notes C2..C6, the falling sine and the silent WAV.
#include <cmath>

#include "framework.h"
#include "sound/audio.h"
#include "sound/names.h"

namespace datagen::sound {
namespace {

constexpr double kSeconds = 4.3;
constexpr double kRelease = 0.8;  // a smooth fade at the end, like a let-go note
constexpr double kAmplitude = 0.18;  // before levelling

Pcm SineNote(double frequency) {
  Pcm pcm;
  const size_t n = static_cast<size_t>(kSeconds * kRate);
  pcm.samples.resize(n);
  // The phase is summed in double precision from the exact frequency.
  for (size_t i = 0; i < n; ++i)
    pcm.samples[i] = static_cast<float>(kAmplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / kRate));
  FadeIn(pcm, 0.01);
  FadeOut(pcm, kRelease);
  LevelToLoudness(pcm);
  return pcm;
}

// A sine gliding down two octaves, from 880 Hz to 220 Hz, at an even rate in pitch.
Pcm FallingSine() {
  Pcm pcm;
  const double seconds = 1.2, from = 880.0, to = 220.0;
  const size_t n = static_cast<size_t>(seconds * kRate);
  pcm.samples.resize(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double f = from * std::pow(to / from, static_cast<double>(i) / n);
    pcm.samples[i] = static_cast<float>(kAmplitude * std::sin(phase));
    phase += 2 * M_PI * f / kRate;
  }
  FadeIn(pcm, 0.01);
  FadeOut(pcm, 0.15);
  LevelToLoudness(pcm);
  return pcm;
}

bool BuildSines(const BuildContext& ctx) {
  bool ok = true;
  for (int key = KeyOf(0, 2); key <= KeyOf(0, 6); ++key)
    ok = WriteOggFile(SoundsFolder(ctx.out) + "sinus" + SharpNoteName(key) + ".ogg", SineNote(KeyFrequency(key))) && ok;
  ok = WriteOggFile(SoundsFolder(ctx.out) + "SinusDown.ogg", FallingSine()) && ok;
  Pcm silence;
  silence.samples.assign(kRate / 2, 0.0f);
  ok = WriteWavFile(SoundsFolder(ctx.out) + "emptySoundWav.wav", silence) && ok;
  return ok;
}

const bool registered = RegisterGroup({"sound_sine", "2", {}, BuildSines});

}  // namespace
}  // namespace datagen::sound
