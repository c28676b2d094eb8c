// Rewrites a lesson's MIDI accompaniment for the tempo and transposition of a
// run: every Set Tempo event gets the run's tempo and every note outside the
// drum channel (index 9) is moved by the run's half steps. Everything else is
// copied byte for byte.
#pragma once
#include <cstdint>
#include <string>

extern int32_t MidiTranspose;
extern int32_t MidiTempo;  // microseconds per quarter note

struct MidiHeader {
  char Id[4];
  int32_t Length;
  int32_t Format;
  int32_t TrackCount;
  int32_t Division;
};

struct MidiChunkHeader {
  char Id[4];
  int32_t Length;
};

void SetMidiTransposeAndTempo(int32_t transpose, double msPerBeat);
// Writes outName anew from inName; every failure is a fatal stop. The output
// appears whole (written under a temporary name and renamed) or not at all.
void ConvertMidiFile(const std::string& inName, const std::string& outName);

// A key moved by the transposition, folded back by an octave at the ends.
int32_t TransposeMidiKey(int32_t key, int32_t transpose);

constexpr int32_t kStopMidiInName = 11511;
constexpr int32_t kStopMidiInOpen = 11512;
constexpr int32_t kStopMidiOutName = 11515;
constexpr int32_t kStopMidiOutCreate = 11516;
constexpr int32_t kStopMidiNotMThd = 11518;
constexpr int32_t kStopMidiNotMTrk = 11520;
constexpr int32_t kStopMidiNoBuffer = 11521;
constexpr int32_t kStopMidiShortTempo = 11522;    // a Set Tempo event with fewer than three data bytes
constexpr int32_t kStopMidiBeyondFile = 11523;    // a chunk (or its header) reaching past the end of the file
constexpr int32_t kStopMidiHeaderLength = 11536;
