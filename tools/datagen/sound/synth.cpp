/*
 * Renders notes offline through FluidSynth and corrects their pitch by measuring the result.
 * Render() turns timed notes into press and release edges and feeds them to the synthesizer while
 * pulling out stereo samples. MeasureKeys() and RenderTunedNote() build on it: they render single
 * notes, estimate the frequency and express the error in cents, which goes back into Tune() with
 * its sign reversed. Programs, tunings and reverb stay set in the synthesizer between renderings,
 * so they are set before Render(), and again after a measurement, which takes over channel 0.
 */
#include "sound/synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/media_layer.h"

namespace datagen::sound {
namespace {

// FluidSynth's chatter (missing optional samples and the like) is not ours to show.
void QuietFluid() {
  static std::once_flag once;
  // The log handlers are shared by the whole process, so they are replaced once, whichever thread
  // builds the first Renderer. Errors keep their handler and still show.
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

// Frames rendered between two looks at the event list, so a note starts up to 63 frames late,
// about 1.4 ms at 44,100 Hz.
constexpr int kBlock = 64;

// FluidSynth fills shared tables when its first synthesizer is made and keeps
// loaded SoundFonts in a shared cache: making, loading and freeing
// synthesizers is done one thread at a time.
std::mutex& LifecycleLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

Renderer::Renderer() {
  QuietFluid();
  std::lock_guard<std::mutex> guard(LifecycleLock());
  const std::string font = FindSoundFont();
  if (font.empty()) {
    std::fprintf(stderr, "sonoptra-data: no General MIDI SoundFont found\n");
    return;
  }
  fluid_settings_t* s = new_fluid_settings();
  fluid_settings_setnum(s, "synth.sample-rate", kRate);
  fluid_settings_setint(s, "synth.chorus.active", 0);  // chorus detunes, which would blur the pitch
  fluid_settings_setint(s, "synth.reverb.active", 1);
  fluid_settings_setint(s, "synth.polyphony", 256);
  fluid_settings_setnum(s, "synth.gain", 0.5);
  fluid_settings_setint(s, "synth.cpu-cores", 1);
  settings_ = s;
  synth_ = new_fluid_synth(s);
  if (synth_ == nullptr) return;
  soundFont_ = fluid_synth_sfload(synth_, font.c_str(), 1);
  if (soundFont_ < 0) {
    // Ok() tests only this pointer, so it has to be null after a failed load. The settings stay
    // for the destructor.
    delete_fluid_synth(synth_);
    synth_ = nullptr;
    std::fprintf(stderr, "sonoptra-data: cannot load %s\n", font.c_str());
    return;
  }
  Reverb(0.0, 0.2);
}

Renderer::~Renderer() {
  std::lock_guard<std::mutex> guard(LifecycleLock());
  // The synthesizer goes before the settings it was made from.
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
}

void Renderer::Program(int channel, int program) {
  // Bank 128 holds the drum kits. The bank select takes effect with the program change, so it
  // comes first.
  if (channel == 9)
    fluid_synth_bank_select(synth_, channel, 128);
  else
    fluid_synth_bank_select(synth_, channel, 0);
  fluid_synth_program_change(synth_, channel, program);
}

void Renderer::Tune(int channel, const std::array<double, 128>& cents) {
  double pitch[128];
  // FluidSynth wants absolute pitches in cents, 100 per key: key 69 corrected by -5 becomes 6895.
  for (int k = 0; k < 128; ++k) pitch[k] = 100.0 * k + cents[k];
  // A new slot for each call keeps the tables of two channels apart; the numbers repeat after 128
  // calls.
  const int slot = tuningSlot_++ % 128;
  fluid_synth_activate_key_tuning(synth_, 0, slot, "datagen", pitch, 1);
  fluid_synth_activate_tuning(synth_, channel, 0, slot, 1);
}

void Renderer::SetGen(int channel, int generator, double value) {
  fluid_synth_set_gen(synth_, channel, generator, static_cast<float>(value));
}

void Renderer::Reverb(double level, double room) {
  fluid_synth_reverb_on(synth_, -1, level > 0 ? 1 : 0);
  fluid_synth_set_reverb_group_roomsize(synth_, -1, room);
  fluid_synth_set_reverb_group_damp(synth_, -1, 0.4);
  fluid_synth_set_reverb_group_width(synth_, -1, 0.8);
  fluid_synth_set_reverb_group_level(synth_, -1, level);
}

Pcm Renderer::Render(std::vector<NoteEvent> events, double tail) {
  struct Edge {
    size_t frame;
    // Points into `events`, which must not grow or be reordered while the edges are in use.
    bool on;
    const NoteEvent* e;
  };
  std::vector<Edge> edges;
  double end = 0;
  for (const auto& e : events) {
    edges.push_back({static_cast<size_t>(std::llround(e.start * kRate)), true, &e});
    edges.push_back({static_cast<size_t>(std::llround((e.start + e.length) * kRate)), false, &e});
    end = std::max(end, e.start + e.length);
  }
  // Releases before attacks at the same moment, so a repeated key sounds again.
  std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
    return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
  });
  const size_t total = static_cast<size_t>(std::ceil((end + tail) * kRate));
  Pcm out;
  out.channels = 2;
  out.samples.assign(total * 2, 0.0f);
  size_t next = 0;
  for (size_t at = 0; at < total; at += kBlock) {
    // Sends what has fallen due by this block's start: a note at 0.01 s is frame 441 and sounds
    // from frame 448.
    while (next < edges.size() && edges[next].frame <= at) {
      const NoteEvent& e = *edges[next].e;
      if (edges[next].on)
        fluid_synth_noteon(synth_, e.channel, e.key, e.velocity);
      else
        fluid_synth_noteoff(synth_, e.channel, e.key);
      ++next;
    }
    const int n = static_cast<int>(std::min<size_t>(kBlock, total - at));
    // Left and right interleave in one buffer: the block at frame 64 starts at samples 128 and
    // 129, each stepping by 2.
    fluid_synth_write_float(synth_, n, out.samples.data(), static_cast<int>(at * 2), 2, out.samples.data(),
                            static_cast<int>(at * 2 + 1), 2);
  }
  // Nothing may ring into the next rendering.
  fluid_synth_all_sounds_off(synth_, -1);
  return out;
}

std::array<double, 128> Renderer::MeasureKeys(int program, const std::vector<int>& keys, double hold) {
  std::array<double, 128> cents{};
  for (int key : keys) {
    Program(0, program);
    // An earlier Tune() on channel 0 would otherwise be measured along with the program's own
    // pitch.
    fluid_synth_deactivate_tuning(synth_, 0, 1);
    Pcm pcm = ToMono(Render({{0.0, hold, key, 100, 0}}, 0.05));
    const double nominal = KeyFrequency(key);
    // Skips the attack and stops short of the release, so `hold` must be longer than 0.4 s.
    const double f = EstimateFrequency(pcm, nominal, static_cast<size_t>(0.35 * kRate),
                                       static_cast<size_t>((hold - 0.05) * kRate));
    cents[key] = f > 0 ? CentsBetween(f, nominal) : 0.0;
  }
  return cents;
}

bool Renderer::RenderTunedNote(int program, int key, int velocity, double hold, double tail, double measureFrom,
                               double measureTo, double toleranceCents, Pcm& out, double& cents) {
  std::array<double, 128> correction{};
  const double nominal = KeyFrequency(key);
  cents = 0;
  for (int pass = 0; pass < 4; ++pass) {
    Program(0, program);
    Tune(0, correction);
    out = ToMono(Render({{0.0, hold, key, velocity, 0}}, tail));
    const double f = EstimateFrequency(out, nominal, static_cast<size_t>(measureFrom * kRate),
                                       static_cast<size_t>(measureTo * kRate));
    if (f <= 0) return false;
    cents = CentsBetween(f, nominal);
    if (std::fabs(cents) <= toleranceCents) return true;
    // Corrections add up over the passes: 6 cents sharp gives -6, and if the next pass is still 1
    // sharp, -7. After four passes `out` and `cents` keep the last attempt.
    correction[key] -= cents;
  }
  return false;
}

}  // namespace datagen::sound
