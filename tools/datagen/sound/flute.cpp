// Flute notes C2..C7 from the General MIDI flute, each tuned to equal
// temperament by measuring it and re-rendering with a per-key correction.
#include <cmath>
#include <cstdio>

#include "framework.h"
#include "sound/audio.h"
#include "sound/names.h"
#include "sound/synth.h"

namespace datagen::sound {
namespace {

constexpr int kFluteProgram = 73;
constexpr double kHold = 3.7;   // seconds the note is blown
constexpr double kTail = 0.9;   // release and room after it

bool BuildFluteNotes(const BuildContext& ctx) {
  Renderer synth;
  if (!synth.Ok()) return false;
  synth.Reverb(0.25, 0.35);
  bool ok = true;
  double worst = 0;
  for (int key = KeyOf(0, 2); key <= KeyOf(0, 7); ++key) {
    Pcm note;
    double cents = 0;
    if (!synth.RenderTunedNote(kFluteProgram, key, 96, kHold, kTail, 0.3, 3.3, 1.0, note, cents)) {
      std::fprintf(stderr, "flute %s: pitch not reached (%.2f cents)\n", SharpNoteName(key).c_str(), cents);
      ok = false;
      continue;
    }
    worst = std::max(worst, std::fabs(cents));
    TrimTail(note, 0.0005f, 0.05);
    FadeOut(note, 0.08);
    LevelToLoudness(note);
    if (!WriteOggFile(SoundsFolder(ctx.out) + "flute" + SharpNoteName(key) + ".ogg", note)) ok = false;
  }
  std::fprintf(stderr, "flute notes: largest remaining deviation %.2f cents\n", worst);
  return ok;
}

const bool registered = RegisterGroup({"sound_flute", "2", {}, BuildFluteNotes});

}  // namespace
}  // namespace datagen::sound
