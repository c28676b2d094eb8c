// Speech and singing through festival, started as a child process with an
// argument vector (never a shell line), in a private temporary folder.
#pragma once
#include <string>
#include <vector>

#include "sound/audio.h"

namespace datagen::sound {

// Runs argv[0] with the arguments; true when it exits with status 0.
bool RunProgram(const std::vector<std::string>& argv);

// A private folder for the engine's files, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool Ok() const { return !path_.empty(); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The mascot's voice is festival's HTS voice lowered by this factor: its
// vowels come out too far forward ("chord" is heard as "card", "note" as
// "night", "octave" as "active"); its formants sit high. The engine speaks
// quicker by the inverse of the factor and the speech is resampled slower by
// it: formants and pitch lower by the factor, the pace unchanged.
constexpr double kVoiceLowering = 0.85;

// The festival form that sets the HTS voice's pace: `pace` times its own,
// and quicker still by the inverse of kVoiceLowering, which LowerVoice gives
// back.
std::string VoicePaceForm(double pace);

// The engine's speech as mono at the bank's rate in the mascot's lowered
// voice.
Pcm LowerVoice(const Pcm& raw);

// Speaks text with festival's HTS voice at the pace of VoicePaceForm(1); the
// result is mono at the engine's rate, for LowerVoice.
bool Speak(const ScratchFolder& scratch, const std::string& text, Pcm& out);

// Sings one syllable (an English spelling such as "doe") on a MIDI key for
// `beats` beats at 60 beats per minute with festival's male diphone voice.
// The voice works between E3 and B5.
bool Sing(const ScratchFolder& scratch, const std::string& syllable, int key, double beats, Pcm& out);

// Pitch-synchronous overlap-add: moves a steady voiced tone from its measured
// frequency to `to` Hz, keeping its length and its vowel colour.
Pcm ShiftPitch(const Pcm& mono, double from, double to);

}  // namespace datagen::sound
