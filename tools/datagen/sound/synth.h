// Offline rendering with FluidSynth and the General MIDI SoundFont. Each
// Renderer owns its own synthesizer, so groups running on different threads
// never share one.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "sound/audio.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace datagen::sound {

struct NoteEvent {
  double start = 0;     // seconds
  double length = 0;    // seconds until the key is released
  int key = 60;         // MIDI key
  int velocity = 100;
  int channel = 0;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool Ok() const { return synth_ != nullptr; }
  // Chooses a General MIDI program on a channel (channel 9 is the drum kit).
  void Program(int channel, int program);
  // Per-key corrections in cents for a channel's program, applied to every
  // note that channel plays from now on.
  void Tune(int channel, const std::array<double, 128>& cents);
  void Reverb(double level, double room);
  // Offsets a SoundFont generator on a channel (for example to still a
  // vibrato that the preset adds).
  void SetGen(int channel, int generator, double value);
  // Renders the events, then lets the sound ring out for `tail` seconds.
  // Stereo at 44,100 Hz.
  Pcm Render(std::vector<NoteEvent> events, double tail);

  // Measures how far each listed key of a program sounds from equal
  // temperament (cents, positive when sharp); the rendered notes last
  // `hold` seconds and are measured after their attack.
  std::array<double, 128> MeasureKeys(int program, const std::vector<int>& keys, double hold = 1.6);

  // One note of `program`, re-rendered with a per-key correction until its
  // measured pitch (over [measureFrom, measureTo) seconds) lies within
  // `toleranceCents` of equal temperament. Mono. `cents` receives the
  // remaining deviation; false when it could not be reached.
  bool RenderTunedNote(int program, int key, int velocity, double hold, double tail, double measureFrom,
                       double measureTo, double toleranceCents, Pcm& out, double& cents);

 private:
  void* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  int soundFont_ = -1;
  int tuningSlot_ = 0;
};

}  // namespace datagen::sound
