/*
 * Builds small MIDI files byte by byte, converts them with a transposition and a beat length, and
 * compares the whole output with the bytes expected. The builders nest: events go into a track,
 * tracks into a file, and tests for malformed input join the pieces by hand instead. The settings
 * are globals the converter reads, so they are set before every conversion whose output is
 * compared. Refused input is checked by its stop code and by what remains at the output path.
 */
#include "media/midi_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "singing/singing_test_support.h"
#include "support/helpers.h"

namespace {

using Bytes = std::string;

// MIDI numbers are stored high byte first: 480 becomes 00 00 01 E0 here and 01 E0 in Be16.
Bytes Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
Bytes Be16(uint32_t v) { return {char(v >> 8), char(v)}; }
// Takes ints because a value above 127, such as 0xFF, would be a narrowing error in a braced list
// of signed chars.
Bytes B(std::initializer_list<int> bytes) {
  Bytes s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}
Bytes Track(const Bytes& events) { return "MTrk" + Be32(static_cast<uint32_t>(events.size())) + events; }
// A count of 0 or more goes into the header as it stands, whatever tracks follow, so a test can
// announce more or fewer than the file holds; -1 announces the true number.
Bytes Midi(const std::vector<Bytes>& tracks, int16_t count = -1) {
  Bytes f = "MThd" + Be32(6) + Be16(1) + Be16(count < 0 ? static_cast<uint16_t>(tracks.size()) : count) + Be16(480);
  for (const Bytes& t : tracks) f += t;
  return f;
}

Bytes Convert(const Bytes& input, int32_t transpose, double msPerBeat) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in.mid", input);
  SetMidiTransposeAndTempo(transpose, msPerBeat);
  ConvertMidiFile(dir / "in.mid", dir / "out.mid");
  return testsupport::ReadFile(dir / "out.mid");
}

// The input lies beside the output path, so this helper itself never writes to out, and the later
// checks there see the converter's work alone.
void ConvertAndStop(const Bytes& input, const std::string& out) {
  testsupport::WriteFile(out + ".in", input);
  SetMidiTransposeAndTempo(3, 500);
  ConvertMidiFile(out + ".in", out);
}

TEST(MidiConvert, TempoAndNotesChangeAndNothingElse) {
  const Bytes events =
      B({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) +        // Set Tempo 500,000
      B({0x00, 0xC0, 0x05}) +                                 // program change
      B({0x00, 0x90, 60, 100}) + B({0x60, 62, 90}) +          // note on, then by running status
      B({0x00, 0x99, 36, 100}) +                              // drums keep their keys
      B({0x83, 0x60, 0x80, 60, 0}) + B({0x00, 0x90, 62, 0}) + // note off, note on with velocity 0
      B({0x00, 0xB0, 7, 100}) + B({0x00, 0xE0, 0, 64}) +      // controller, pitch bend
      B({0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7}) +               // system exclusive
      B({0x00, 0xFF, 0x01, 0x02, 'h', 'i'}) +                 // a text event
      B({0x00, 0xF8}) +                                       // a system message of one byte
      B({0x10, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}) +         // a second Set Tempo
      B({0x00, 0x89, 36, 0}) + B({0x00, 0xFF, 0x2F, 0x00});
  // 750 ms are 750,000 microseconds, 0B 71 B0 in the event. Both tempos, 500,000 and 1,000,000,
  // become this same value: they are replaced, not scaled.
  const Bytes out = Convert(Midi({Track(events)}), 2, 750);  // 80 beats per minute
  const Bytes expected =
      B({0x00, 0xFF, 0x51, 0x03, 0x0B, 0x71, 0xB0}) + B({0x00, 0xC0, 0x05}) + B({0x00, 0x90, 62, 100}) +
      B({0x60, 64, 90}) + B({0x00, 0x99, 36, 100}) + B({0x83, 0x60, 0x80, 62, 0}) + B({0x00, 0x90, 64, 0}) +
      B({0x00, 0xB0, 7, 100}) + B({0x00, 0xE0, 0, 64}) + B({0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7}) +
      B({0x00, 0xFF, 0x01, 0x02, 'h', 'i'}) + B({0x00, 0xF8}) + B({0x10, 0xFF, 0x51, 0x03, 0x0B, 0x71, 0xB0}) +
      B({0x00, 0x89, 36, 0}) + B({0x00, 0xFF, 0x2F, 0x00});
  EXPECT_EQ(out, Midi({Track(expected)}));
  EXPECT_EQ(MidiTempo, 750000);
  EXPECT_EQ(MidiTranspose, 2);
}

TEST(MidiConvert, IdentityAndFilesWithoutTempo) {
  const Bytes events = B({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00,
                          0xFF, 0x2F, 0x00});
  const Bytes file = Midi({Track(events), Track(events)});
  // 500 ms equals the file's own 500,000 microseconds, so even the rewritten tempo bytes match.
  EXPECT_EQ(Convert(file, 0, 500), file);
  const Bytes noTempo = B({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
  // A file without a Set Tempo gets none added, although 1000 ms is asked for.
  EXPECT_EQ(Convert(Midi({Track(noTempo)}), 0, 1000), Midi({Track(noTempo)}));
  // Only the tracks the header announces are read.
  EXPECT_EQ(Convert(Midi({Track(noTempo)}, 0), 0, 500), Midi({}, 0));
  EXPECT_EQ(Convert(Midi({Track(noTempo), Track(noTempo)}, 1), 0, 500), Midi({Track(noTempo)}, 1));
}

// A key pushed outside 0 to 127 moves one octave back: 120 + 12 = 132 gives 120, and 5 - 12 = -7
// gives 5. The limits 127 and 0 themselves stay.
TEST(MidiConvert, KeysFoldBackByAnOctave) {
  EXPECT_EQ(TransposeMidiKey(120, 12), 120);
  EXPECT_EQ(TransposeMidiKey(115, 12), 127);
  EXPECT_EQ(TransposeMidiKey(5, -12), 5);
  EXPECT_EQ(TransposeMidiKey(12, -12), 0);
  EXPECT_EQ(TransposeMidiKey(60, 0), 60);
  SetMidiTransposeAndTempo(0, 60000.0 / 7);
  // 60000 / 7 ms is 8,571,428.57 microseconds: rounded to the nearest, not cut off.
  EXPECT_EQ(MidiTempo, 8571429);
}

TEST(MidiConvert, ATrackEndsWhereItsDataRunsOut) {
  // The note's data bytes lie beyond the track: the copy ends after its status.
  const Bytes cut = B({0x00, 0x90, 60});
  const Bytes out = Convert(Midi({Track(cut)}), 1, 500);
  // The length field keeps the input's 3 though two bytes follow, so this is joined by hand; Track
  // would write 2.
  EXPECT_EQ(out, Midi({}, 1) + "MTrk" + Be32(3) + B({0x00, 0x90}));
  // Running status before any status byte starts no message.
  const Bytes stray = B({0x00, 0x40, 0x00, 0xFF, 0x2F, 0x00});
  // The stray 0x40 is copied untransposed, and reading goes on with the next delta time.
  EXPECT_EQ(Convert(Midi({Track(stray)}), 1, 500), Midi({Track(stray)}));
}

TEST(MidiConvertDeath, Refusals) {
  testsupport::TempDir dir;
  const std::string out = dir / "out.mid";
  const Bytes end = B({0x00, 0xFF, 0x2F, 0x00});
  // Apart from its tag the file is well formed, so nothing else can cause the stop.
  Bytes riff = "RIFF" + Be32(6) + Be16(0) + Be16(1) + Be16(480) + Track(end);
  EXPECT_STOP(kStopMidiNotMThd, ConvertAndStop(riff, out));
  Bytes long18 = "MThd" + Be32(18) + Be16(0) + Be16(1) + Be16(480) + Bytes(12, '\0');
  EXPECT_STOP(kStopMidiHeaderLength, ConvertAndStop(long18, out));
  Bytes notTrack = Midi({}, 1) + "MTrX" + Be32(4) + end;
  EXPECT_STOP(kStopMidiNotMTrk, ConvertAndStop(notTrack, out));
  // The track claims 400 bytes where 4 follow.
  Bytes beyond = Midi({}, 1) + "MTrk" + Be32(400) + end;
  EXPECT_STOP(kStopMidiBeyondFile, ConvertAndStop(beyond, out));
  EXPECT_STOP(kStopMidiBeyondFile, ConvertAndStop(Midi({Track(end)}, 2), out));  // a track announced but missing
  EXPECT_STOP(kStopMidiBeyondFile, ConvertAndStop("MThd" + Be32(6), out));
  Bytes shortTempo = Midi({Track(B({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0x00}))});
  EXPECT_STOP(kStopMidiShortTempo, ConvertAndStop(shortTempo, out));
  EXPECT_STOP(kStopMidiInOpen, {
    SetMidiTransposeAndTempo(0, 500);
    ConvertMidiFile(dir / "missing.mid", out);
  });
  // Refused files leave no output behind, not even a part of one.
  EXPECT_FALSE(FileExists(out));
  EXPECT_FALSE(FileExists(out + ".tmp"));
  testsupport::WriteFile(out, "old");
  // An output from before must survive a refused conversion unchanged.
  EXPECT_STOP(kStopMidiShortTempo, ConvertAndStop(shortTempo, out));
  EXPECT_EQ(testsupport::ReadFile(out), "old");
}

}  // namespace
