// The 60 guitar chords (12 roots x major, minor, dominant seventh, major
// seventh "X", minor seventh), strummed on the General MIDI steel-string
// guitar in barre-chord voicings, every string tuned by measurement.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "framework.h"
#include "sound/audio.h"
#include "sound/names.h"
#include "sound/synth.h"

namespace datagen::sound {
namespace {

constexpr int kGuitarProgram = 25;
constexpr const char* kQualityNames[5] = {"", "m", "7", "X", "m7"};

// Voicings by quality as intervals above the bass root: the E-shape barre for
// roots E..G (bass on the low E string) and the A-shape for A..D#.
constexpr int kEShape[5][6] = {{0, 7, 12, 16, 19, 24}, {0, 7, 12, 15, 19, 24}, {0, 7, 10, 16, 19, 24},
                               {0, 7, 11, 16, 19, -1}, {0, 7, 10, 15, 19, 24}};
constexpr int kAShape[5][6] = {{0, 7, 12, 16, 19, -1}, {0, 7, 12, 15, 19, -1}, {0, 7, 10, 16, 19, -1},
                               {0, 7, 11, 16, 19, -1}, {0, 7, 10, 15, 19, -1}};

std::vector<int> ChordKeys(int rootClass, int quality) {
  // Bass root between E2 (40) and D#3 (51).
  const int bass = 40 + (rootClass - 4 + 12) % 12;
  const bool eShape = bass <= 44;
  const int* shape = eShape ? kEShape[quality] : kAShape[quality];
  std::vector<int> keys;
  for (int i = 0; i < 6; ++i)
    if (shape[i] >= 0) keys.push_back(bass + shape[i]);
  return keys;
}

bool BuildGuitarChords(const BuildContext& ctx) {
  Renderer synth;
  if (!synth.Ok()) return false;
  synth.Reverb(0.0, 0.2);
  // Measure every string note any chord uses, then tune the channel.
  std::set<int> used;
  for (int r = 0; r < 12; ++r)
    for (int q = 0; q < 5; ++q)
      for (int k : ChordKeys(r, q)) used.insert(k);
  std::array<double, 128> correction{};
  for (int pass = 0; pass < 3; ++pass) {
    double worst = 0;
    for (int key : used) {
      synth.Program(0, kGuitarProgram);
      synth.Tune(0, correction);
      Pcm note = ToMono(synth.Render({{0.0, 1.5, key, 100, 0}}, 0.0));
      const double f = EstimateFrequency(note, KeyFrequency(key), static_cast<size_t>(0.15 * kRate),
                                         static_cast<size_t>(1.45 * kRate));
      if (f <= 0) continue;
      const double cents = CentsBetween(f, KeyFrequency(key));
      worst = std::max(worst, std::fabs(cents));
      correction[key] -= cents;
    }
    std::fprintf(stderr, "guitar strings: pass %d largest deviation %.2f cents\n", pass, worst);
    if (worst < 1.0) break;
  }
  synth.Reverb(0.3, 0.4);
  bool ok = true;
  for (int r = 0; r < 12; ++r)
    for (int q = 0; q < 5; ++q) {
      synth.Program(0, kGuitarProgram);
      synth.Tune(0, correction);
      std::vector<NoteEvent> strum;
      const auto keys = ChordKeys(r, q);
      // A downstroke: low string first, 22 ms apart, the top strings a little softer.
      for (size_t i = 0; i < keys.size(); ++i)
        strum.push_back({0.02 + 0.022 * i, 4.6 - 0.022 * i, keys[i], static_cast<int>(100 - 3 * i), 0});
      Pcm chord = ToMono(synth.Render(strum, 0.6));
      TrimTail(chord, 0.0005f, 0.05);
      FadeOut(chord, 0.25);
      LevelToLoudness(chord);
      const std::string name = "Chord" + std::string(kSharpNames[r]) + kQualityNames[q] + ".ogg";
      ok = WriteOggFile(SoundsFolder(ctx.out) + name, chord) && ok;
    }
  return ok;
}

const bool registered = RegisterGroup({"sound_guitar", "2", {}, BuildGuitarChords});

}  // namespace
}  // namespace datagen::sound
