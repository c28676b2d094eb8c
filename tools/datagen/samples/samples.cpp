// The lessons' recorded samples: SampleSound.ogg in the folder of every
// lesson that starts through the exercise options screen, which plays it on
// its Listen button.
//
// Each sample is a rendition of the lesson's exercise as the sample screen
// describes it: the lesson's notes (its ABC-Notes.txt) in the described
// voice, tempo and key, with guitar chords, the accompaniment (piano chords,
// bass and drums) and the beat clicks switched on or off as described. The
// phrase is played again until the sample's described length is filled.
// Rendered offline with FluidSynth from the General MIDI SoundFont and
// written as mono Ogg Vorbis, with the sound groups' renderer and writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "abc_text.h"
#include "framework.h"
#include "sound/audio.h"
#include "sound/synth.h"

namespace {

// ---- what each sample holds ------------------------------------------------------

enum Voice { Mute, Flute, Male };
enum Clicks { NoClicks, RhythmClick, RhythmClickVoice };

struct SampleSpec {
  int lesson;
  const char* folder;
  int lengthMs;  // the sample screen's replay length
  Voice voice;
  int tempo;
  int keyRoot;  // semitones of the described major key above C (A major: 9)
  bool guitarChords;
  bool accompaniment;
  Clicks clicks;
};

// As the sample screen's two description lines tell them.
constexpr SampleSpec kSamples[] = {
    {8, "Lesson5", 72000, Mute, 50, 0, false, false, RhythmClickVoice},
    {11, "Lesson8", 72000, Male, 50, 0, false, false, RhythmClickVoice},
    {12, "Lesson9", 67000, Male, 50, 0, false, false, NoClicks},
    {13, "Lesson10", 28000, Flute, 70, 0, true, true, NoClicks},
    {14, "Lesson11", 67000, Male, 50, 0, false, false, NoClicks},
    {17, "Lesson14", 58000, Male, 50, 0, false, true, NoClicks},
    {19, "Lesson16", 58000, Male, 50, 0, true, false, NoClicks},
    {20, "Lesson17", 48000, Flute, 80, 0, true, false, NoClicks},
    {24, "Lesson21", 38000, Flute, 100, 0, true, false, NoClicks},
    {25, "Lesson22", 58000, Flute, 100, 9, true, false, NoClicks},
    {26, "Lesson23", 29000, Flute, 100, 0, true, true, NoClicks},
    {27, "Lesson24", 73000, Mute, 60, 0, false, false, RhythmClickVoice},
};

// ---- the lesson's notes and chords ---------------------------------------------------

struct Note {
  double startBeats;
  double beats;
  int key;  // MIDI key; -1 for a rest
};

struct Tune {
  int unitDenominator = 8;
  int meterBeats = 4;
  int meterUnit = 4;
  int keyRoot = 0;  // of K:, semitones above C
  std::vector<Note> notes;
  std::vector<std::pair<double, std::string>> chords;  // start in beats, symbol
  double lengthBeats = 0;
};

// Accidentals a major key gives each letter (C D E F G A B), by its root.
std::map<char, int> KeySignature(const std::string& key, int& root) {
  static const std::map<std::string, int> kSharps = {
      {"C", 0}, {"G", 1}, {"D", 2}, {"A", 3}, {"E", 4}, {"B", 5}, {"F#", 6}, {"C#", 7},
      {"F", -1}, {"Bb", -2}, {"Eb", -3}, {"Ab", -4}, {"Db", -5}, {"Gb", -6}, {"Cb", -7}};
  static const std::map<std::string, int> kRoots = {
      {"C", 0}, {"G", 7}, {"D", 2}, {"A", 9}, {"E", 4}, {"B", 11}, {"F#", 6}, {"C#", 1},
      {"F", 5}, {"Bb", 10}, {"Eb", 3}, {"Ab", 8}, {"Db", 1}, {"Gb", 6}, {"Cb", 11}};
  std::map<char, int> acc;
  const auto s = kSharps.find(key);
  if (s == kSharps.end()) {
    root = 0;
    return acc;
  }
  root = kRoots.at(key);
  const char* sharpOrder = "FCGDAEB";
  const char* flatOrder = "BEADGCF";
  for (int i = 0; i < std::abs(s->second); ++i) acc[s->second > 0 ? sharpOrder[i] : flatOrder[i]] = s->second > 0 ? 1 : -1;
  return acc;
}

bool ParseTune(const std::string& text, Tune& tune) {
  std::map<char, int> signature;
  double now = 0;
  int tuplet = 0, tupletCount = 0;
  std::size_t start = 0;
  std::string line;
  while (datagen::NextAbcLine(text, start, line)) {
    if (line.size() >= 2 && line[1] == ':' && line[0] != '|') {
      std::size_t i = 2;
      while (i < line.size() && line[i] == ' ') ++i;
      if (!datagen::ReadUnitOrMeter(line, i, tune.unitDenominator, tune.meterBeats, tune.meterUnit) &&
          line[0] == 'K') {
        std::string key = line.substr(i);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        signature = KeySignature(key, tune.keyRoot);
      }
      continue;
    }
    if (tune.unitDenominator <= 0 || tune.meterUnit <= 0) return false;
    std::map<char, int> barAccidentals;
    for (std::size_t i = 0; i < line.size();) {
      const char c = line[i];
      if (c == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string::npos) return false;
        tune.chords.emplace_back(now, line.substr(i + 1, close - i - 1));
        i = close + 1;
      } else if (c == '|') {
        barAccidentals.clear();
        ++i;
      } else if (c == '(' && i + 1 < line.size() && line[i + 1] >= '2' && line[i + 1] <= '9') {
        tuplet = tupletCount = line[i + 1] - '0';
        i += 2;
      } else if (c == '^' || c == '_' || c == '=' || (c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G') || c == 'z' ||
                 c == 'x') {
        int accidental = 0;
        bool explicitAccidental = false;
        while (i < line.size() && (line[i] == '^' || line[i] == '_' || line[i] == '=')) {
          accidental += line[i] == '^' ? 1 : line[i] == '_' ? -1 : 0;
          explicitAccidental = true;
          ++i;
        }
        if (i >= line.size()) return false;
        const char letter = line[i++];
        int key = -1;
        if (letter != 'z' && letter != 'x') {
          static const std::map<char, int> kSteps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                     {'G', 7}, {'A', 9}, {'B', 11}};
          const char upper = static_cast<char>(letter >= 'a' ? letter - 32 : letter);
          key = 60 + kSteps.at(upper) + (letter >= 'a' ? 12 : 0);
          while (i < line.size() && (line[i] == '\'' || line[i] == ',')) key += line[i++] == '\'' ? 12 : -12;
          if (explicitAccidental)
            barAccidentals[upper] = accidental;
          key += barAccidentals.count(upper) ? barAccidentals[upper] : (signature.count(upper) ? signature[upper] : 0);
        }
        int m, d;
        datagen::ReadNoteLength(line, i, m, d);
        // In beats of the meter's unit.
        double beats = static_cast<double>(m) * tune.meterUnit / (static_cast<double>(tune.unitDenominator) * d);
        if (tuplet > 0) {
          beats = beats * 2 / tupletCount;
          --tuplet;
        }
        tune.notes.push_back({now, beats, key});
        now += beats;
      } else {
        ++i;
      }
    }
  }
  tune.lengthBeats = now;
  return tune.meterBeats > 0 && !tune.notes.empty();
}

// ---- the performance ------------------------------------------------------------------

using datagen::sound::NoteEvent;

constexpr int kMelodyChannel = 0, kGuitarChannel = 1, kPianoChannel = 2, kBassChannel = 3, kClickVoiceChannel = 4;
constexpr int kDrumChannel = 9;

std::vector<NoteEvent> Perform(const SampleSpec& sample, const Tune& notes, const Tune& chords) {
  const double beatSeconds = 60.0 / sample.tempo;
  // The lesson's notes move from their own key to the described key, by the
  // smaller of the two ways.
  int shift = ((sample.keyRoot - notes.keyRoot) % 12 + 12) % 12;
  if (shift > 6) shift -= 12;
  const double barBeats = notes.meterBeats;
  const double phraseBeats = std::max(barBeats, std::ceil(notes.lengthBeats / barBeats) * barBeats);
  // Whole phrases that fit the sample, each followed by a bar's rest.
  const double withRest = (phraseBeats + barBeats) * beatSeconds;
  const int repeats = std::max(1, static_cast<int>((sample.lengthMs / 1000.0 + barBeats * beatSeconds) / withRest));

  std::vector<NoteEvent> events;
  auto note = [&](double on, double off, int channel, int key, int velocity) {
    if (key >= 0 && key <= 127 && off > on) events.push_back({on, off - on, key, velocity, channel});
  };
  for (int r = 0; r < repeats; ++r) {
    const double t0 = r * withRest;
    for (const Note& n : notes.notes) {
      if (n.key < 0) continue;
      const double on = t0 + n.startBeats * beatSeconds;
      const double off = on + n.beats * beatSeconds * 0.92;
      const int key = n.key + shift + (sample.voice == Male ? -12 : 0);
      if (sample.voice != Mute) note(on, off, kMelodyChannel, key, 96);
      if (sample.clicks != NoClicks) note(on, on + 0.08, kDrumChannel, 76, 110);  // wood block on the rhythm
      if (sample.clicks == RhythmClickVoice) note(on, on + 0.12, kClickVoiceChannel, key - 12, 80);
    }
    for (std::size_t c = 0; c < chords.chords.size(); ++c) {
      int root = 0;
      std::vector<int> intervals;
      if (!datagen::ChordNotes(chords.chords[c].second, root, intervals)) continue;
      const double from = chords.chords[c].first;
      const double to = std::min(phraseBeats, c + 1 < chords.chords.size() ? chords.chords[c + 1].first : phraseBeats);
      root = ((root + shift) % 12 + 12) % 12;
      for (double b = from; b < to - 1e-9; b += 1) {
        const double on = t0 + b * beatSeconds;
        const double off = t0 + std::min(b + 1, to) * beatSeconds;
        if (sample.guitarChords) {
          // A light strum: the strings follow each other by 15 ms.
          int string = 0;
          for (int i : intervals) note(on + 0.015 * string++, off, kGuitarChannel, 48 + root + i, 70);
        }
        if (sample.accompaniment) {
          if (b == from)
            for (int i : intervals) note(on, t0 + to * beatSeconds, kPianoChannel, 60 + root + i, 60);
          note(on, off, kBassChannel, 36 + root, 80);
          const int beat = static_cast<int>(std::fmod(b, barBeats));
          note(on, on + beatSeconds / 4, kDrumChannel, 42, 60);
          if (beat == 0) note(on, on + beatSeconds / 4, kDrumChannel, 36, 90);
          if (beat % 2 == 1) note(on, on + beatSeconds / 4, kDrumChannel, 38, 80);
        }
      }
    }
  }
  return events;
}

bool BuildSamples(const datagen::BuildContext& ctx) {
  namespace snd = datagen::sound;
  for (const SampleSpec& sample : kSamples) {
    const std::string source = ctx.sources + "lessons/" + sample.folder + "/";
    std::string notesText, chordsText;
    Tune notes, chords;
    if (!datagen::ReadWholeFile(source + "ABC-Notes.txt", notesText) ||
        !datagen::ReadWholeFile(source + "ABC-Chords.txt", chordsText) || !ParseTune(notesText, notes) ||
        !ParseTune(chordsText, chords)) {
      std::fprintf(stderr, "samples: cannot read the ABC sources of %s\n", sample.folder);
      return false;
    }
    snd::Renderer renderer;
    if (!renderer.Ok()) return false;
    renderer.Program(kMelodyChannel, sample.voice == Flute ? 73 : 53);  // flute, or "oohs" for the male voice
    renderer.Program(kGuitarChannel, 24);                             // nylon guitar
    renderer.Program(kPianoChannel, 0);
    renderer.Program(kBassChannel, 32);                               // acoustic bass
    renderer.Program(kClickVoiceChannel, 53);
    snd::Pcm pcm = snd::ToMono(renderer.Render(Perform(sample, notes, chords), 1.0));
    // Exactly the described length: the screen replays it 20 s after its end.
    pcm.samples.resize(static_cast<std::size_t>(sample.lengthMs) * snd::kRate / 1000, 0.0f);
    snd::FadeOut(pcm, 0.05);
    const double peak = snd::Peak(pcm);
    if (peak <= 0) {
      std::fprintf(stderr, "samples: the sample of %s is silent\n", sample.folder);
      return false;
    }
    snd::Scale(pcm, 0.7 / peak);
    const std::string out = ctx.out + sample.folder + "/";
    if (!datagen::EnsureFolder(out) || !snd::WriteOggFile(out + "SampleSound.ogg", pcm, 0.3f)) return false;
  }
  return true;
}

const bool registered = datagen::RegisterGroup({"samples", "1", {"lessons"}, BuildSamples});

}  // namespace
