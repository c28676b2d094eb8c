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

// The engine's raw speech made ready to play: at the bank's rate, without
// the silence around it, at an even level, with soft edges.
bool FinishClip(const Pcm& raw, Pcm& clip) {
  clip = Resample(ToMono(raw), kRate);
  RemoveDc(clip);
  const double peak = Peak(clip);
  if (peak <= 0) return false;
  TrimSilence(clip, static_cast<float>(0.03 * peak), 0.02);
  const double level = SpeechLevel(clip);
  if (level <= 0) return false;
  Scale(clip, std::min(0.12 / level, 0.89 / Peak(clip)));
  FadeIn(clip, 0.005);
  FadeOut(clip, 0.02);
  return true;
}

// Festival reads one script for the whole file: the voice is loaded once.
std::string FestivalScript(const ScratchFolder& scratch, const std::vector<NarrationLine>& lines) {
  std::string script = "(voice_cmu_us_slt_arctic_hts)\n";
  for (size_t i = 0; i < lines.size(); ++i)
    script += "(utt.save.wave (SynthText \"" + lines[i].words + "\") \"" + scratch.File(std::to_string(i) + ".wav") +
              "\" 'riff)\n";
  return script;
}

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
  const std::string script = scratch.File("narration.scm");
  if (!WriteWholeFile(script, FestivalScript(scratch, lines))) return false;
  if (!RunProgram({"festival", "-b", script})) {
    std::fprintf(stderr, "%s: festival could not speak the lines (is festvox-us-slt-hts installed?)\n", source.c_str());
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const NarrationLine& line = lines[i];
    Pcm raw, clip;
    if (!ReadWavFile(scratch.File(std::to_string(i) + ".wav"), raw) || !FinishClip(raw, clip)) {
      std::fprintf(stderr, "%s: no speech for %s\n", source.c_str(), line.file.c_str());
      ok = false;
      continue;
    }
    // The film stops or covers a clip at the end of its span: a longer clip
    // would be cut off mid-word, so the line must be shortened.
    const double span = line.span * kNarrationFrameSeconds;
    if (clip.Seconds() > span) {
      std::fprintf(stderr, "%s: %s lasts %.2f s, longer than its span of %.2f s; shorten the line\n", source.c_str(),
                   line.file.c_str(), clip.Seconds(), span);
      ok = false;
      continue;
    }
    ok = WriteOggFile(SoundsFolder(ctx.out) + line.file, clip, 0.3f) && ok;
  }
  return ok;
}

// One group per narration source.
bool RegisterNarration(const std::string& name, const std::string& source) {
  return RegisterGroup({name, "3", {source}, [source](const BuildContext& ctx) { return BuildNarration(ctx, source); }});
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

}  // namespace
}  // namespace datagen::sound
