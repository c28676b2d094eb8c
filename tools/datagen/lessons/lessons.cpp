// The lesson folders: the authored exercise, note and chord files of every
// lesson, each lesson's Accompaniment.mid made from its ABC sources, and that
// accompaniment rendered at the lesson's tempo (accompaniments.cpp).
//
// The accompaniment is a format-0 MIDI file: Set Tempo at time 0, a piano
// playing the chord symbols of ABC-Chords.txt, a bass on their roots and a
// drum pattern on MIDI channel 10, lasting the notes' whole bars and at least
// four (a take).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "abc_text.h"
#include "framework.h"
#include "lessons/accompaniments.h"

namespace {

constexpr const char* kFolders[] = {
    "Introduction", "Intro_Chords", "ChordExplorer", "Lesson1",  "Lesson2",  "Lesson3",  "Lesson4",  "Lesson5",
    "Lesson6",      "Lesson7",      "Lesson8",       "Lesson9",  "Lesson10", "Lesson11", "Lesson12", "Lesson13",
    "Lesson14",     "Lesson15",     "Lesson16",      "Lesson17", "Lesson18", "Lesson19", "Lesson20", "Lesson21",
    "Lesson22",     "Lesson23",     "Lesson24",      "Lesson25", "Lesson26",
};
constexpr const char* kLessonFiles[] = {"ExerciseParts.txt", "ABC-Notes.txt", "ABC-Chords.txt"};
constexpr int32_t kDivision = 480;  // ticks per quarter note

// ---- the ABC subset the lesson sources are written in ----------------------

struct AbcTune {
  int32_t unitDenominator = 8;
  int32_t meterBeats = 4;
  int32_t meterUnit = 4;
  int32_t tempo = 120;  // quarter notes per minute
  // Chord symbols with their start, in ticks.
  std::vector<std::pair<int64_t, std::string>> chords;
  int64_t lengthTicks = 0;
};

bool ParseAbc(const std::string& text, AbcTune& tune) {
  std::size_t start = 0;
  int32_t tuplet = 0;  // notes left in a tuplet
  int32_t tupletCount = 0;
  std::string line;
  while (datagen::NextAbcLine(text, start, line)) {
    if (line.size() >= 2 && line[1] == ':' && line[0] != '|') {
      std::size_t i = 2;
      while (i < line.size() && line[i] == ' ') ++i;
      if (!datagen::ReadUnitOrMeter(line, i, tune.unitDenominator, tune.meterBeats, tune.meterUnit) &&
          line[0] == 'Q') {
        const int32_t a = datagen::AbcNumber(line, i);
        if (i < line.size() && line[i] == '/') {
          ++i;
          const int32_t d = datagen::AbcNumber(line, i);
          while (i < line.size() && (line[i] == ' ' || line[i] == '=')) ++i;
          const int32_t t = datagen::AbcNumber(line, i);
          if (d > 0) tune.tempo = t * 4 / d;
        } else if (tune.unitDenominator > 0) {
          tune.tempo = a * 4 / tune.unitDenominator;
        }
      }
      continue;
    }
    if (tune.unitDenominator <= 0 || 64 % tune.unitDenominator != 0) return false;
    for (std::size_t i = 0; i < line.size();) {
      const char c = line[i];
      if (c == '"') {
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string::npos) return false;
        tune.chords.emplace_back(tune.lengthTicks, line.substr(i + 1, close - i - 1));
        i = close + 1;
      } else if (c == '(' && i + 1 < line.size() && line[i + 1] >= '2' && line[i + 1] <= '9') {
        tuplet = tupletCount = line[i + 1] - '0';
        i += 2;
      } else if ((c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G') || c == 'z' || c == 'x') {
        ++i;
        while (i < line.size() && (line[i] == '\'' || line[i] == ',')) ++i;
        int32_t m, d;
        datagen::ReadNoteLength(line, i, m, d);
        int64_t ticks = int64_t{kDivision} * 4 * m / (int64_t{tune.unitDenominator} * d);
        if (tuplet > 0) {
          ticks = ticks * 2 / tupletCount;
          --tuplet;
        }
        tune.lengthTicks += ticks;
      } else {
        ++i;
      }
    }
  }
  return tune.meterBeats > 0 && tune.meterUnit > 0 && tune.tempo > 0;
}

// ---- chord symbols ---------------------------------------------------------

// ---- the MIDI writer -------------------------------------------------------

struct Event {
  int64_t tick;
  int32_t order;  // note offs before note ons at the same tick
  std::vector<uint8_t> bytes;
};

void PutVarLen(std::string& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while ((v >>= 7) != 0) buf[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(static_cast<char>(buf[--n]));
}

void Put32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s));
}

std::string MakeAccompaniment(const AbcTune& notes, const AbcTune& chords) {
  std::vector<Event> events;
  auto note = [&](int64_t on, int64_t off, uint8_t channel, uint8_t key, uint8_t velocity) {
    events.push_back({on, 1, {static_cast<uint8_t>(0x90 | channel), key, velocity}});
    events.push_back({off, 0, {static_cast<uint8_t>(0x80 | channel), key, 0}});
  };
  const int64_t beatTicks = int64_t{kDivision} * 4 / notes.meterUnit;
  const int64_t barTicks = beatTicks * notes.meterBeats;
  // A take is a count-off bar and a few notes: never fewer than four bars.
  int64_t length = (notes.lengthTicks + barTicks - 1) / barTicks * barTicks;
  if (length < 4 * barTicks) length = 4 * barTicks;

  const uint32_t microseconds = static_cast<uint32_t>(60000000 / notes.tempo);
  events.push_back({0, -2, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microseconds >> 16),
                            static_cast<uint8_t>(microseconds >> 8), static_cast<uint8_t>(microseconds)}});
  events.push_back({0, -1, {0xC0, 0}});   // piano
  events.push_back({0, -1, {0xC1, 32}});  // acoustic bass

  for (std::size_t c = 0; c < chords.chords.size(); ++c) {
    const int64_t from = chords.chords[c].first;
    const int64_t to = c + 1 < chords.chords.size() ? chords.chords[c + 1].first : length;
    if (from >= length || to <= from) continue;
    int32_t root;
    std::vector<int32_t> intervals;
    if (!datagen::ChordNotes(chords.chords[c].second, root, intervals)) continue;
    const int64_t end = to < length ? to : length;
    for (int32_t i : intervals) note(from, end, 0, static_cast<uint8_t>(60 + root + i), 64);
    note(from, end, 1, static_cast<uint8_t>(36 + root), 80);
  }
  // Drums on channel index 9: bass drum on each bar, snare on the even beats,
  // closed hi-hat on every beat.
  for (int64_t t = 0; t < length; t += beatTicks) {
    const int64_t beat = (t % barTicks) / beatTicks;
    const int64_t off = t + beatTicks / 4;
    note(t, off, 9, 42, 96);
    if (beat == 0) note(t, off, 9, 36, 100);
    if (beat % 2 == 1) note(t, off, 9, 38, 90);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  std::string track;
  int64_t now = 0;
  for (const Event& e : events) {
    PutVarLen(track, static_cast<uint32_t>(e.tick - now));
    now = e.tick;
    track.append(e.bytes.begin(), e.bytes.end());
  }
  PutVarLen(track, static_cast<uint32_t>(length - now));
  track += std::string("\xFF\x2F\x00", 3);

  std::string file = "MThd";
  Put32(file, 6);
  file += std::string("\x00\x00\x00\x01", 4);  // format 0, one track
  file.push_back(static_cast<char>(kDivision >> 8));
  file.push_back(static_cast<char>(kDivision & 0xFF));
  file += "MTrk";
  Put32(file, static_cast<uint32_t>(track.size()));
  return file + track;
}

bool BuildLessons(const datagen::BuildContext& ctx) {
  for (const char* folder : kFolders) {
    const std::string out = ctx.out + folder + "/";
    if (!datagen::EnsureFolder(out)) return false;
    const std::string source = ctx.sources + "lessons/" + folder + "/";
    std::string notesText, chordsText;
    bool any = false;
    for (const char* name : kLessonFiles) {
      std::string bytes;
      if (!datagen::ReadWholeFile(source + name, bytes)) {
        std::remove((out + name).c_str());  // no longer authored
        continue;
      }
      any = true;
      if (!datagen::WriteWholeFile(out + name, bytes)) return false;
      if (std::string(name) == "ABC-Notes.txt") notesText = bytes;
      if (std::string(name) == "ABC-Chords.txt") chordsText = bytes;
    }
    if (!any) continue;  // the chord explorer reads nothing
    AbcTune notes, chords;
    if (!ParseAbc(notesText, notes) || !ParseAbc(chordsText, chords)) {
      std::fprintf(stderr, "lessons: cannot read the ABC sources of %s\n", folder);
      return false;
    }
    if (!datagen::WriteWholeFile(out + "Accompaniment.mid", MakeAccompaniment(notes, chords))) return false;
  }
  return RenderLessonAccompaniments(ctx);
}

const bool registered = datagen::RegisterGroup({"lessons", "6", {"lessons"}, BuildLessons});

}  // namespace
