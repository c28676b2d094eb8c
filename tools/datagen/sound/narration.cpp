// Purrlo's narration: every authored line of data/narration/ spoken with
// festival's HTS voice (the voice of the mascot's other clips), trimmed,
// levelled and written as Ogg Vorbis. Each source file is a group of its own,
// so the files render side by side and a changed line re-renders one file.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework.h"
#include "narration_text.h"
#include "sound/audio.h"
#include "sound/names.h"
#include "sound/speech.h"

namespace datagen::sound {
namespace {

// Level of the voiced stretches (RMS over 20 ms blocks that carry speech),
// the same for every clip so that no line stands out.
double SpeechLevel(const Pcm& mono) {
  const size_t block = static_cast<size_t>(0.02 * mono.rate);
  std::vector<double> levels;
  for (size_t from = 0; from + block <= mono.Frames(); from += block) levels.push_back(Rms(mono, from, from + block));
  if (levels.empty()) return 0;
  const double loudest = *std::max_element(levels.begin(), levels.end());
  double sum = 0;
  size_t n = 0;
  for (double l : levels)
    if (l > 0.1 * loudest) sum += l * l, ++n;
  return n ? std::sqrt(sum / n) : 0;
}

// Cuts the silence around the speech. Only stretches quieter than the floor
// (far below the voice, above the engine's own hiss) count as silence, so a
// soft first consonant and the dying away of the last sound stay whole; the
// margins leave room for the fades to fall on silence only.
void TrimToSpeech(Pcm& mono, double floor, double leadIn, double tail) {
  const size_t block = static_cast<size_t>(0.02 * mono.rate), frames = mono.Frames();
  size_t first = frames, last = 0;
  for (size_t from = 0; from + block <= frames; from += block)
    if (Rms(mono, from, from + block) > floor) {
      first = std::min(first, from);
      last = from + block;
    }
  if (first >= frames) return;
  const size_t before = static_cast<size_t>(leadIn * mono.rate), after = static_cast<size_t>(tail * mono.rate);
  first = first > before ? first - before : 0;
  last = std::min(frames, last + after);
  mono.samples = std::vector<float>(mono.samples.begin() + first, mono.samples.begin() + last);
}

// The engine's raw speech made ready to play: lowered, at the bank's rate,
// without the silence around it, at an even level, with soft edges.
bool FinishClip(const Pcm& raw, Pcm& clip) {
  clip = LowerVoice(raw);
  RemoveDc(clip);
  const double peak = Peak(clip);
  if (peak <= 0) return false;
  TrimToSpeech(clip, std::pow(10.0, -48.0 / 20) * peak, 0.03, 0.07);
  // The voice's consonants are soft against its vowels: a presence lift
  // brings them forward. A modest one: it lifts a soft first "f" too, and
  // the clip's opening must stay near silence.
  ShelveHighs(clip, 3000, 4);
  const double level = SpeechLevel(clip);
  if (level <= 0) return false;
  Scale(clip, std::min(0.12 / level, 0.89 / Peak(clip)));
  // The fade in covers a third of the lead-in: at a quick pace the first
  // consonant can rise slowly out of the floor, and the opening must still
  // be near silence.
  FadeIn(clip, 0.01);
  FadeOut(clip, 0.02);
  return true;
}

// Festival reads one script for many lines: the voice is loaded once. A line
// with a pace other than 1 is spoken that much quicker; every line is spoken
// quicker still by the lowering, which gives that time back.
bool Speak(const ScratchFolder& scratch, const std::vector<NarrationLine>& lines, const std::vector<double>& paces,
           const std::string& pass) {
  std::string script = "(voice_cmu_us_slt_arctic_hts)\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (paces[i] <= 0) continue;
    script += VoicePaceForm(paces[i]) + "\n";
    script += "(utt.save.wave (SynthText \"" + lines[i].words + "\") \"" + scratch.File(pass + std::to_string(i) + ".wav") +
              "\" 'riff)\n";
  }
  const std::string file = scratch.File(pass + "narration.scm");
  return WriteWholeFile(file, script) && RunProgram({"festival", "-b", file});
}

// A line a little too long for its span is spoken up to this much quicker;
// beyond it the speech would sound hurried, and the line must be shortened.
constexpr double kQuickest = 1.25;

bool BuildNarration(const BuildContext& ctx, const std::string& source) {
  std::string text, error;
  std::vector<NarrationLine> lines;
  if (!ReadWholeFile(ctx.sources + source, text)) {
    std::fprintf(stderr, "%s: cannot read\n", source.c_str());
    return false;
  }
  if (!ParseNarration(text, lines, error)) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), error.c_str());
    return false;
  }
  ScratchFolder scratch;
  if (!scratch.Ok()) return false;
  std::vector<double> paces(lines.size(), 1.0);
  bool ok = true;
  // The film stops or covers a clip at the end of its span: a longer clip
  // would be cut off mid-word. Lines that do not fit at the voice's own pace
  // are spoken again, quicker, in up to two more passes (the silence kept
  // around the speech does not shorten with the pace).
  for (const std::string pass : {"a", "b", "c"}) {
    if (!Speak(scratch, lines, paces, pass)) {
      std::fprintf(stderr, "%s: festival could not speak the lines (is festvox-us-slt-hts installed?)\n", source.c_str());
      return false;
    }
    std::vector<double> again(lines.size(), 0.0);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (paces[i] <= 0) continue;
      const NarrationLine& line = lines[i];
      Pcm raw, clip;
      if (!ReadWavFile(scratch.File(pass + std::to_string(i) + ".wav"), raw) || !FinishClip(raw, clip)) {
        std::fprintf(stderr, "%s: no speech for %s\n", source.c_str(), line.file.c_str());
        ok = false;
        continue;
      }
      const double span = line.span * kNarrationFrameSeconds;
      if (clip.Seconds() > span) {
        // A line that seems to need more than the quickest pace is tried at
        // it: the engine does not shorten the speech in proportion to the pace.
        const double pace = paces[i] * clip.Seconds() / span * 1.04;
        if (pass != "c" && paces[i] < kQuickest) {
          again[i] = std::min(pace, kQuickest);
          continue;
        }
        std::fprintf(stderr, "%s: %s lasts %.2f s, longer than its span of %.2f s; shorten the line\n", source.c_str(),
                     line.file.c_str(), clip.Seconds(), span);
        ok = false;
        continue;
      }
      if (paces[i] != 1) std::fprintf(stderr, "%s: %s spoken %.0f%% quicker\n", source.c_str(), line.file.c_str(), 100 * (paces[i] - 1));
      ok = WriteOggFile(SoundsFolder(ctx.out) + line.file, clip, 0.3f) && ok;
    }
    if (std::all_of(again.begin(), again.end(), [](double p) { return p <= 0; })) break;
    paces = again;
  }
  return ok;
}

// One group per narration source.
bool RegisterNarration(const std::string& name, const std::string& source) {
  return RegisterGroup({name, "13", {source}, [source](const BuildContext& ctx) { return BuildNarration(ctx, source); }});
}

const bool registeredFeedback = RegisterNarration("narration_feedback", "narration/feedback.txt");
const bool registeredChordsIntro1 = RegisterNarration("narration_chords_intro_1", "narration/chords_intro_1.txt");
const bool registeredChordsIntro3 = RegisterNarration("narration_chords_intro_3", "narration/chords_intro_3.txt");
const bool registeredChordsIntro5Intervals =
    RegisterNarration("narration_chords_intro_5_intervals", "narration/chords_intro_5_intervals.txt");
const bool registeredChordsIntro5Triads =
    RegisterNarration("narration_chords_intro_5_triads", "narration/chords_intro_5_triads.txt");
const bool registeredChordsIntro8To10 = RegisterNarration("narration_chords_intro_8_10", "narration/chords_intro_8_10.txt");
const bool registeredChordsIntro12 = RegisterNarration("narration_chords_intro_12", "narration/chords_intro_12.txt");

// The introduction lesson: one group per topic or pair of topics.
const bool registeredIntro1 = RegisterNarration("narration_intro_1", "narration/intro_1.txt");
const bool registeredIntro2To3 = RegisterNarration("narration_intro_2_3", "narration/intro_2_3.txt");
const bool registeredIntro4To5 = RegisterNarration("narration_intro_4_5", "narration/intro_4_5.txt");
const bool registeredIntro6To7 = RegisterNarration("narration_intro_6_7", "narration/intro_6_7.txt");
const bool registeredIntro8To9 = RegisterNarration("narration_intro_8_9", "narration/intro_8_9.txt");
const bool registeredIntro10To11 = RegisterNarration("narration_intro_10_11", "narration/intro_10_11.txt");
const bool registeredIntro12To13 = RegisterNarration("narration_intro_12_13", "narration/intro_12_13.txt");
const bool registeredIntro14To15 = RegisterNarration("narration_intro_14_15", "narration/intro_14_15.txt");

}  // namespace
}  // namespace datagen::sound
