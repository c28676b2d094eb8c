// The loading tune "My Bonnie" in five instrument colours, written out in
// data/sound/my_bonnie.txt, the narrated lessons' loading song "For He's a
// Jolly Good Fellow" (data/sound/jolly_good_fellow.txt) and the ding-dong
// chime of the lessons.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "framework.h"
#include "sound/audio.h"
#include "sound/names.h"
#include "sound/synth.h"

namespace datagen::sound {
namespace {

struct Song {
  double tempo = 120;
  int beats = 3;
  double pickup = 0;
  std::vector<std::pair<int, double>> melody;  // key (-1 = rest), beats
  std::vector<std::string> chords;             // per bar after the pick-up
};

// "F#4" -> 66; -1 for "r"; -2 when unreadable.
int ParseNote(const std::string& s) {
  if (s == "r") return -1;
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return -2;
  int pc = base[s[0] - 'A'];
  size_t at = 1;
  if (s[at] == '#') ++pc, ++at;
  else if (s[at] == 'b') --pc, ++at;
  if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at]))) return -2;
  return 12 * (std::stoi(s.substr(at)) + 1) + pc;
}

bool ReadSong(const std::string& path, Song& song) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string head, w;
    if (!(words >> head) || head[0] == '#') continue;
    if (head == "tempo") words >> song.tempo;
    else if (head == "beats") words >> song.beats;
    else if (head == "pickup") words >> song.pickup;
    else if (head == "chords") while (words >> w) song.chords.push_back(w);
    else if (head == "melody") {
      while (words >> w) {
        if (w == "|") continue;
        const size_t colon = w.find(':');
        if (colon == std::string::npos) return false;
        const int key = ParseNote(w.substr(0, colon));
        if (key == -2) return false;
        song.melody.push_back({key, std::stod(w.substr(colon + 1))});
      }
    } else {
      return false;
    }
  }
  return !song.melody.empty();
}

// Chord symbol -> pitch classes (root first).
std::vector<int> ChordClasses(const std::string& symbol) {
  const int root = ParseNote(symbol.substr(0, symbol.size() > 1 && (symbol[1] == '#' || symbol[1] == 'b') ? 2 : 1) + "4") % 12;
  const std::string q = symbol.substr(symbol.size() > 1 && (symbol[1] == '#' || symbol[1] == 'b') ? 2 : 1);
  if (q == "m") return {root, (root + 3) % 12, (root + 7) % 12};
  if (q == "7") return {root, (root + 4) % 12, (root + 7) % 12, (root + 10) % 12};
  if (q == "m7") return {root, (root + 3) % 12, (root + 7) % 12, (root + 10) % 12};
  return {root, (root + 4) % 12, (root + 7) % 12};
}

struct Colour {
  const char* file;
  int melodyProgram;
  int accompanimentProgram;
  double accompanimentLevel;  // velocity scale
  bool sustained;             // held chords (organ, strings) rather than plucked beats
};

constexpr Colour kColours[5] = {
    {"MyBonnieTrumpet.ogg", 56, 48, 0.55, true},  {"MyBonnieGuitar.ogg", 24, 24, 0.7, false},
    {"MyBonniePiano.ogg", 0, 0, 0.65, false},     {"MyBonnieOrgan.ogg", 19, 19, 0.5, true},
    {"MyBonnieViolin.ogg", 40, 48, 0.5, true},
};

constexpr double kLead = 0.01;  // seconds before the first note

std::vector<NoteEvent> Arrange(const Song& song, const Colour& c) {
  const double beat = 60.0 / song.tempo;
  std::vector<NoteEvent> ev;
  // The tune starts at once: the loading screen plays it as it appears.
  double t = kLead;
  for (const auto& [key, beats] : song.melody) {
    if (key >= 0) ev.push_back({t, beats * beat * 0.95, key, 100, 0});
    t += beats * beat;
  }
  // Waltz accompaniment: the root low on the first beat, the chord on the other two.
  for (size_t bar = 0; bar < song.chords.size(); ++bar) {
    if (song.chords[bar] == "-") continue;
    const auto pcs = ChordClasses(song.chords[bar]);
    const double start = kLead + (song.pickup + bar * song.beats) * beat;
    const int bass = 40 + (pcs[0] - 4 + 12) % 12;  // E2..D#3
    std::vector<int> chord;
    for (int pc : pcs) chord.push_back(55 + (pc - 7 + 12) % 12);  // G3..F#4
    const int v = static_cast<int>(90 * c.accompanimentLevel);
    if (c.sustained) {
      ev.push_back({start, song.beats * beat * 0.98, bass, v, 1});
      for (int k : chord) ev.push_back({start, song.beats * beat * 0.98, k, v - 10, 1});
    } else {
      ev.push_back({start, beat * 0.95, bass, v + 5, 1});
      for (int b = 1; b < song.beats; ++b)
        for (int k : chord) ev.push_back({start + b * beat, beat * 0.8, k, v - 10, 1});
    }
  }
  return ev;
}

std::array<double, 128> Corrections(Renderer& synth, int program, const std::vector<NoteEvent>& ev, int channel) {
  std::set<int> keys;
  for (const auto& e : ev)
    if (e.channel == channel) keys.insert(e.key);
  auto cents = synth.MeasureKeys(program, std::vector<int>(keys.begin(), keys.end()));
  for (double& c : cents) c = -c;
  return cents;
}

// One colour of a song, in tune, levelled and faded out.
Pcm RenderSong(Renderer& synth, const Song& song, const Colour& c) {
  const auto ev = Arrange(song, c);
  synth.Reverb(0.0, 0.3);
  const auto melodyTuning = Corrections(synth, c.melodyProgram, ev, 0);
  const auto accompanimentTuning = Corrections(synth, c.accompanimentProgram, ev, 1);
  synth.Reverb(0.45, 0.55);
  synth.Program(0, c.melodyProgram);
  synth.Program(1, c.accompanimentProgram);
  synth.Tune(0, melodyTuning);
  synth.Tune(1, accompanimentTuning);
  Pcm tune = synth.Render(ev, 2.0);
  TrimTail(tune, 0.0005f, 0.05);
  FadeOut(tune, 0.3);
  LevelToLoudness(tune);
  return tune;
}

bool BuildTunes(const BuildContext& ctx) {
  Song song;
  if (!ReadSong(ctx.sources + "sound/my_bonnie.txt", song)) {
    std::fprintf(stderr, "sound/my_bonnie.txt: cannot read the song\n");
    return false;
  }
  Renderer synth;
  if (!synth.Ok()) return false;
  bool ok = true;
  for (const auto& c : kColours) ok = WriteOggFile(SoundsFolder(ctx.out) + c.file, RenderSong(synth, song, c), 0.4f) && ok;
  return ok;
}

// The jolly song: a piano tune over held strings, one chord a bar.
bool BuildJolly(const BuildContext& ctx) {
  Song song;
  if (!ReadSong(ctx.sources + "sound/jolly_good_fellow.txt", song)) {
    std::fprintf(stderr, "sound/jolly_good_fellow.txt: cannot read the song\n");
    return false;
  }
  Renderer synth;
  if (!synth.Ok()) return false;
  const Colour colour = {"HeIsAJollyGoodFellow.ogg", 0, 48, 0.5, true};
  return WriteOggFile(SoundsFolder(ctx.out) + colour.file, RenderSong(synth, song, colour), 0.4f);
}

// Ding-dong: a vibraphone falling a major third, E5 then C5.
bool BuildChime(const BuildContext& ctx) {
  Renderer synth;
  if (!synth.Ok()) return false;
  const std::vector<NoteEvent> ev = {{0.02, 0.5, 76, 100, 0}, {0.45, 1.2, 72, 100, 0}};
  synth.Reverb(0.0, 0.3);
  const auto tuning = Corrections(synth, 11, ev, 0);
  synth.Reverb(0.3, 0.4);
  synth.Program(0, 11);
  synth.Tune(0, tuning);
  Pcm chime = ToMono(synth.Render(ev, 1.0));
  TrimTail(chime, 0.0005f, 0.05);
  FadeOut(chime, 0.2);
  LevelToLoudness(chime);
  return WriteOggFile(SoundsFolder(ctx.out) + "PurrloDingDong.ogg", chime);
}

const bool registeredTunes = RegisterGroup({"sound_tunes", "2", {"sound/my_bonnie.txt"}, BuildTunes});
const bool registeredJolly = RegisterGroup({"sound_jolly", "2", {"sound/jolly_good_fellow.txt"}, BuildJolly});
const bool registeredChime = RegisterGroup({"sound_chime", "2", {}, BuildChime});

}  // namespace
}  // namespace datagen::sound
