// Speed of the accompaniment conversion: seconds of music converted per second
// of work, for the whole chain the lesson loader runs (tempo conversion,
// rendering to AIFF, AIFF to WAV) on a generated one-minute accompaniment.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media_layer.h"
#include "platform/paths.h"
#include "media/aiff_to_wav.h"
#include "media/media_export.h"
#include "media/midi_convert.h"

namespace {

void Put32(std::string& s, uint32_t v) {
  // Most significant byte first, as MIDI chunk lengths are stored; a plain memory copy would
  // reverse them on a little-endian machine.
  for (int k = 24; k >= 0; k -= 8) s.push_back(static_cast<char>(v >> k));
}
// Splits v into 7-bit groups, lowest first, then writes them in reverse; every byte but the last
// carries the high bit. 360 is 2 * 128 + 104, so it becomes 0x82 0x68. Five bytes hold any 32-bit
// value.
void PutVarLen(std::string& s, uint32_t v) {
  uint8_t b[5];
  int n = 0;
  b[n++] = v & 0x7F;
  while ((v >>= 7) != 0) b[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) s.push_back(static_cast<char>(b[--n]));
}

// 120 beats at 120 per minute: chords, bass and drums, like a lesson's file.
std::string OneMinuteAccompaniment() {
  std::string t;
  auto event = [&](uint32_t delta, std::initializer_list<int> bytes) {
    PutVarLen(t, delta);
    for (int b : bytes) t.push_back(static_cast<char>(b));
  };
  // 0x07A120 is 500,000 microseconds per quarter note, so the 120 beats last 60 seconds.
  event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  event(0, {0xC0, 0});
  event(0, {0xC1, 32});
  const int roots[4] = {0, 5, 7, 0};
  for (int beat = 0; beat < 120; ++beat) {
    // The root changes every four beats, and the pattern repeats after 16.
    const int root = roots[(beat / 4) % 4];
    if (beat % 4 == 0) {
      event(0, {0x90, 60 + root, 64});
      event(0, {0x90, 64 + root, 64});
      event(0, {0x90, 67 + root, 64});
      event(0, {0x91, 36 + root, 80});
    }
    event(0, {0x99, 42, 96});
    if (beat % 2 == 1) event(0, {0x99, 38, 90});
    // The deltas of a beat must add up to 480 ticks, one quarter note: 120 here and 360 in
    // whichever branch ends the beat.
    event(120, {0x89, 42, 0});
    if (beat % 2 == 1) event(0, {0x89, 38, 0});
    if (beat % 4 == 3) {
      // The first note-off carries the wait; the others follow at delta 0, so the whole chord ends
      // together, 1,920 ticks after it began.
      event(360, {0x80, 60 + root, 0});
      event(0, {0x80, 64 + root, 0});
      event(0, {0x80, 67 + root, 0});
      event(0, {0x81, 36 + root, 0});
    } else {
      PutVarLen(t, 360);
      t += std::string("\xFF\x01\x00", 3);  // an empty text event keeps time
    }
  }
  event(0, {0xFF, 0x2F, 0x00});
  std::string f = "MThd";
  Put32(f, 6);
  // Format 0, one track, 480 ticks per quarter note. The explicit length keeps the zero bytes,
  // which would otherwise end the string.
  f += std::string("\x00\x00\x00\x01\x01\xE0", 6);
  f += "MTrk";
  Put32(f, static_cast<uint32_t>(t.size()));
  return f + t;
}

}  // namespace

int main() {
  if (FindSoundFont().empty()) {
    std::fprintf(stderr, "no General MIDI SoundFont\n");
    return 1;
  }
  // A writable array, because mkdtemp replaces the X's in place.
  char folderTemplate[] = "/tmp/sonoptra-bench-XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  const std::string source = folder + "/Accompaniment.mid";
  const std::string midi = OneMinuteAccompaniment();
  WriteFileAtomically(source, midi.data(), midi.size());
  constexpr int kRuns = 5;
  double music = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < kRuns; ++run) {
    const auto runStart = std::chrono::steady_clock::now();
    SetMidiTransposeAndTempo(0, 500.0);
    // Each step reads the file the step before it wrote, so the order is fixed.
    ConvertMidiFile(source, folder + "/ConvAccompaniment.mid");
    RunQtExport(folder + "/ConvAccompaniment.mid", folder + "/Accompaniment.aif");
    ConvertAiffToWav(folder + "/Accompaniment.aif", folder + "/A120_00_Accompaniment.wav");
    // Takes off a 44-byte header and counts 16-bit mono at 44,100 Hz: 88,200 bytes are one second.
    music += static_cast<double>(FileSize(folder + "/A120_00_Accompaniment.wav") - 44) / (2 * 44100.0);
    // The first conversion of a run loads the SoundFont; the others reuse it.
    std::printf("conversion %d: %.2f s\n", run + 1,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("accompaniment conversion: %.1f s of music in %.2f s: %.1f seconds of music per second\n", music,
              seconds, music / seconds);
  for (const char* name : {"/Accompaniment.mid", "/ConvAccompaniment.mid", "/Accompaniment.aif",
                           "/A120_00_Accompaniment.wav"})
    std::remove((folder + name).c_str());
  // A folder can be removed only once it is empty, so its files go first.
  std::remove(folder.c_str());
  return 0;
}
