// Count sounds and the mascot's spoken feedback.
//  - Clicks (WAV): a wood-block click on the beat number, softer and other
//    clicks on "e", "and", "a", "trip" and "let", from the General MIDI drum kit.
//  - Spoken counts (WAV): "one" .. "sixteen", "count" (beats past sixteen)
//    and the syllables "e", "and", "a", "trip", "let", each over a soft click
//    so that its beat stays crisp.
//  - Feedback (Ogg): "Hmmm", "Okay", "Good", "Very good", "Excellent", "Fantastic".
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework.h"
#include "sound/audio.h"
#include "sound/names.h"
#include "sound/speech.h"
#include "sound/synth.h"

namespace datagen::sound {
namespace {

struct Click {
  const char* file;
  int drum;      // General MIDI percussion key
  int velocity;
};

// Hi wood block on the number, low wood block on "e" and "a", claves on
// "and", side stick on the triplet syllables.
constexpr Click kClicks[6] = {{"CountNumClick.wav", 76, 120}, {"CountEeClick.wav", 77, 85},
                              {"CountAndClick.wav", 75, 100}, {"CountAaClick.wav", 77, 75},
                              {"CountTripClick.wav", 37, 105}, {"CountLetClick.wav", 37, 85}};

Pcm RenderClick(Renderer& synth, int drum, int velocity) {
  synth.Program(9, 0);
  Pcm click = ToMono(synth.Render({{0.0, 0.1, drum, velocity, 9}}, 0.3));
  TrimSilence(click, 0.001f, 0.0);
  TrimTail(click, 0.0005f, 0.01);
  FadeOut(click, 0.02);
  return click;
}

// Speech in the mascot's lowered voice, trimmed to start at once, at the
// sample rate of the bank.
bool SpeakTrimmed(const ScratchFolder& scratch, const std::string& text, Pcm& out) {
  Pcm raw;
  if (!Speak(scratch, text, raw)) return false;
  out = LowerVoice(raw);
  TrimSilence(out, 0.01f, 0.005);
  FadeIn(out, 0.003);
  FadeOut(out, 0.02);
  return true;
}

bool BuildCounts(const BuildContext& ctx) {
  Renderer synth;
  ScratchFolder scratch;
  if (!synth.Ok() || !scratch.Ok()) return false;
  bool ok = true;
  for (const auto& c : kClicks) {
    Pcm click = RenderClick(synth, c.drum, c.velocity);
    // The beat's click sits at the bank's loudness; the others are softer by
    // their velocity, so the accents stay.
    LevelToLoudness(click, kBankLoudness + 20.0 * std::log10(c.velocity / 120.0));
    ok = WriteWavFile(SoundsFolder(ctx.out) + c.file, click) && ok;
  }
  const Pcm underClick = RenderClick(synth, 76, 90);
  const std::vector<std::pair<std::string, std::string>> words = {
      {"1", "one"},       {"2", "two"},        {"3", "three"},     {"4", "four"},      {"5", "five"},
      {"6", "six"},       {"7", "seven"},      {"8", "eight"},     {"9", "nine"},      {"10", "ten"},
      {"11", "eleven"},   {"12", "twelve"},    {"13", "thirteen"}, {"14", "fourteen"}, {"15", "fifteen"},
      {"16", "sixteen"},  {"Count", "count"},  {"Ee", "ee"},       {"And", "and"},     {"Aa", "uh"},
      {"Trip", "trip"},   {"Let", "let"}};
  for (const auto& [suffix, text] : words) {
    Pcm word;
    if (!SpeakTrimmed(scratch, text + ".", word)) {
      ok = false;
      continue;
    }
    Scale(word, 0.75 / std::max(1e-6, Peak(word)));
    Pcm mixed = word;
    MixInto(mixed, underClick, 0, 0.3 / std::max(1e-6, Peak(underClick)));
    LevelToLoudness(mixed, kBankLoudness, 0.85);
    ok = WriteWavFile(SoundsFolder(ctx.out) + "CountNumClick" + suffix + ".wav", mixed) && ok;
  }
  return ok;
}

bool BuildFeedback(const BuildContext& ctx) {
  ScratchFolder scratch;
  if (!scratch.Ok()) return false;
  const std::vector<std::pair<std::string, std::string>> clips = {
      {"Hmmm", "Hmm."}, {"Okay", "Okay."}, {"Good", "Good!"}, {"VeryGood", "Very good!"},
      {"Excellent", "Excellent!"}, {"Fantastic", "Fantastic!"}};
  bool ok = true;
  for (const auto& [name, text] : clips) {
    Pcm clip;
    if (!SpeakTrimmed(scratch, text, clip)) {
      ok = false;
      continue;
    }
    // A breath of silence before and after, so the clip never starts abruptly.
    Pcm padded;
    AppendSilence(padded, 0.05);
    MixInto(padded, clip, padded.Frames());
    AppendSilence(padded, 0.1);
    LevelToLoudness(padded, kBankLoudness, 0.85);
    ok = WriteOggFile(SoundsFolder(ctx.out) + "PurrloFeedback" + name + ".ogg", padded) && ok;
  }
  return ok;
}

const bool registeredCounts = RegisterGroup({"sound_counts", "3", {}, BuildCounts});
const bool registeredFeedback = RegisterGroup({"sound_feedback", "4", {}, BuildFeedback});

}  // namespace
}  // namespace datagen::sound
