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
// written as mono Ogg Vorbis.
#include <fluidsynth.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "framework.h"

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

constexpr int kRate = 44100;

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

int Number(const std::string& s, std::size_t& i) {
  int v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000) v = v * 10 + (s[i++] - '0');
  return v;
}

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
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '%') continue;
    if (line.size() >= 2 && line[1] == ':' && line[0] != '|') {
      std::size_t i = 2;
      while (i < line.size() && line[i] == ' ') ++i;
      if (line[0] == 'L') {
        Number(line, i);
        ++i;
        tune.unitDenominator = Number(line, i);
      } else if (line[0] == 'M') {
        tune.meterBeats = Number(line, i);
        ++i;
        tune.meterUnit = Number(line, i);
      } else if (line[0] == 'K') {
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
        int m = Number(line, i);
        if (m == 0) m = 1;
        int d = 1;
        if (i < line.size() && line[i] == '/') {
          ++i;
          d = Number(line, i);
          if (d == 0) {
            d = 2;
            while (i < line.size() && line[i] == '/') {
              d *= 2;
              ++i;
            }
          }
        }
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

bool ChordNotes(const std::string& symbol, int& root, std::vector<int>& intervals) {
  static const std::map<char, int> kRoots = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (symbol.empty() || kRoots.count(symbol[0]) == 0) return false;
  root = kRoots.at(symbol[0]);
  std::size_t i = 1;
  if (i < symbol.size() && (symbol[i] == '#' || symbol[i] == 'b')) root += symbol[i++] == '#' ? 1 : -1;
  root = (root + 12) % 12;
  static const std::map<std::string, std::vector<int>> kKinds = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},      {"7", {0, 4, 7, 10}},    {"m7", {0, 3, 7, 10}},
      {"dim", {0, 3, 6}},      {"aug", {0, 4, 8}},    {"Maj7", {0, 4, 7, 11}}, {"dim7", {0, 3, 6, 9}},
      {"m7b5", {0, 3, 6, 10}}, {"mM7", {0, 3, 7, 11}}};
  const auto k = kKinds.find(symbol.substr(i));
  if (k == kKinds.end()) return false;
  intervals = k->second;
  return true;
}

// ---- the performance as timed events ------------------------------------------------

struct Event {
  double seconds;
  int order;  // program changes, then note offs, then note ons
  int channel;
  int key;    // the program for order 0
  int velocity;
};

constexpr int kMelodyChannel = 0, kGuitarChannel = 1, kPianoChannel = 2, kBassChannel = 3, kClickVoiceChannel = 4;
constexpr int kDrumChannel = 9;

std::vector<Event> Perform(const SampleSpec& spec, const Tune& notes, const Tune& chords, double& phraseSeconds,
                           int& repeats) {
  const double beatSeconds = 60.0 / spec.tempo;
  // The lesson's notes move from their own key to the described key, by the
  // smaller of the two ways.
  int shift = ((spec.keyRoot - notes.keyRoot) % 12 + 12) % 12;
  if (shift > 6) shift -= 12;
  const double barBeats = notes.meterBeats;
  const double phraseBeats = std::max(barBeats, std::ceil(notes.lengthBeats / barBeats) * barBeats);
  phraseSeconds = phraseBeats * beatSeconds;
  // Whole phrases that fit the sample, each followed by a bar's rest.
  const double withRest = phraseSeconds + barBeats * beatSeconds;
  repeats = std::max(1, static_cast<int>((spec.lengthMs / 1000.0 + barBeats * beatSeconds) / withRest));

  std::vector<Event> events;
  auto note = [&](double on, double off, int channel, int key, int velocity) {
    if (key < 0 || key > 127) return;
    events.push_back({on, 2, channel, key, velocity});
    events.push_back({off, 1, channel, key, 0});
  };
  events.push_back({0, 0, kMelodyChannel, spec.voice == Flute ? 73 : 53, 0});  // flute, or "oohs" for the male voice
  events.push_back({0, 0, kGuitarChannel, 24, 0});                             // nylon guitar
  events.push_back({0, 0, kPianoChannel, 0, 0});                               // piano
  events.push_back({0, 0, kBassChannel, 32, 0});                               // acoustic bass
  events.push_back({0, 0, kClickVoiceChannel, 53, 0});

  for (int r = 0; r < repeats; ++r) {
    const double t0 = r * withRest;
    for (const Note& n : notes.notes) {
      if (n.key < 0) continue;
      const double on = t0 + n.startBeats * beatSeconds;
      const double off = on + n.beats * beatSeconds * 0.92;
      const int key = n.key + shift + (spec.voice == Male ? -12 : 0);
      if (spec.voice != Mute) note(on, off, kMelodyChannel, key, 96);
      if (spec.clicks != NoClicks) note(on, on + 0.08, kDrumChannel, 76, 110);  // wood block on the rhythm
      if (spec.clicks == RhythmClickVoice) note(on, on + 0.12, kClickVoiceChannel, key - 12, 80);
    }
    for (std::size_t c = 0; c < chords.chords.size(); ++c) {
      int root = 0;
      std::vector<int> intervals;
      if (!ChordNotes(chords.chords[c].second, root, intervals)) continue;
      const double from = chords.chords[c].first;
      const double to = std::min(phraseBeats, c + 1 < chords.chords.size() ? chords.chords[c + 1].first : phraseBeats);
      root = ((root + shift) % 12 + 12) % 12;
      for (double b = from; b < to - 1e-9; b += 1) {
        const double on = t0 + b * beatSeconds;
        const double off = t0 + std::min(b + 1, to) * beatSeconds;
        if (spec.guitarChords) {
          // A light strum: the strings follow each other by 15 ms.
          int string = 0;
          for (int i : intervals) note(on + 0.015 * string++, off, kGuitarChannel, 48 + root + i, 70);
        }
        if (spec.accompaniment) {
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
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.order < b.order;
  });
  return events;
}

// ---- rendering and writing ------------------------------------------------------------

std::string SoundFontPath() {
  auto isSoundFont = [](const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char head[12] = {};
    const bool ok = std::fread(head, 1, 12, f) == 12 && std::string(head, 4) == "RIFF" && std::string(head + 8, 4) == "sfbk";
    std::fclose(f);
    return ok;
  };
  if (const char* v = std::getenv("SONOPTRA_SOUNDFONT"); v != nullptr) return isSoundFont(v) ? v : "";
  for (const char* p : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                        "/usr/share/sounds/sf3/FluidR3_GM.sf3"})
    if (isSoundFont(p)) return p;
  return "";
}

bool Render(const std::vector<Event>& events, double seconds, const std::string& soundFont, std::vector<float>& mono) {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setnum(settings, "synth.gain", 0.4);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr || fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
    if (synth != nullptr) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return false;
  }
  const std::size_t total = static_cast<std::size_t>(seconds * kRate);
  mono.assign(total, 0.0f);
  std::vector<float> left(4096), right(4096);
  std::size_t done = 0;
  auto renderTo = [&](std::size_t frame) {
    while (done < frame) {
      const int n = static_cast<int>(std::min<std::size_t>(4096, frame - done));
      fluid_synth_write_float(synth, n, left.data(), 0, 1, right.data(), 0, 1);
      for (int i = 0; i < n; ++i) mono[done + i] = 0.5f * (left[i] + right[i]);
      done += n;
    }
  };
  for (const Event& e : events) {
    renderTo(std::min(total, static_cast<std::size_t>(e.seconds * kRate)));
    if (e.order == 0)
      fluid_synth_program_change(synth, e.channel, e.key);
    else if (e.order == 1)
      fluid_synth_noteoff(synth, e.channel, e.key);
    else
      fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
  }
  renderTo(total);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  float peak = 0;
  for (float s : mono) peak = std::max(peak, std::fabs(s));
  if (peak <= 0) return false;
  const float gain = 0.7f / peak;
  for (float& s : mono) s *= gain;
  return true;
}

// Mono Ogg Vorbis; a fixed stream serial number keeps the bytes reproducible.
bool EncodeOgg(const std::vector<float>& mono, int serial, std::string& out) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.3f) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  auto put = [&](const ogg_page& p) {
    out.append(reinterpret_cast<const char*>(p.header), p.header_len);
    out.append(reinterpret_cast<const char*>(p.body), p.body_len);
  };
  while (ogg_stream_flush(&os, &page) != 0) put(page);

  std::size_t at = 0;
  bool ended = false;
  while (!ended) {
    const std::size_t n = std::min<std::size_t>(4096, mono.size() - at);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      std::copy(mono.begin() + at, mono.begin() + at + n, buffer[0]);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          put(page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    if (n == 0 && !ended) {
      while (ogg_stream_flush(&os, &page) != 0) put(page);
      ended = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

bool BuildSamples(const datagen::BuildContext& ctx) {
  const std::string soundFont = SoundFontPath();
  if (soundFont.empty()) {
    std::fprintf(stderr, "samples: no General MIDI SoundFont (install fluid-soundfont-gm)\n");
    return false;
  }
  for (const SampleSpec& spec : kSamples) {
    const std::string source = ctx.sources + "lessons/" + spec.folder + "/";
    std::string notesText, chordsText;
    Tune notes, chords;
    if (!datagen::ReadWholeFile(source + "ABC-Notes.txt", notesText) ||
        !datagen::ReadWholeFile(source + "ABC-Chords.txt", chordsText) || !ParseTune(notesText, notes) ||
        !ParseTune(chordsText, chords)) {
      std::fprintf(stderr, "samples: cannot read the ABC sources of %s\n", spec.folder);
      return false;
    }
    double phraseSeconds = 0;
    int repeats = 0;
    const std::vector<Event> events = Perform(spec, notes, chords, phraseSeconds, repeats);
    std::vector<float> mono;
    std::string ogg;
    if (!Render(events, spec.lengthMs / 1000.0, soundFont, mono) || !EncodeOgg(mono, 0x5A000 + spec.lesson, ogg)) {
      std::fprintf(stderr, "samples: cannot render the sample of %s\n", spec.folder);
      return false;
    }
    const std::string out = ctx.out + spec.folder + "/";
    if (!datagen::EnsureFolder(out) || !datagen::WriteWholeFile(out + "SampleSound.ogg", ogg)) return false;
  }
  return true;
}

const bool registered = datagen::RegisterGroup({"samples", "1", {"lessons"}, BuildSamples});

}  // namespace
