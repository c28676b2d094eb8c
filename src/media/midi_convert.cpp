/*
 * Copies a Standard MIDI File with its notes transposed and its tempo events set to one tempo.
 * ConvertMidiFile reads the whole input into memory, copies the header, and hands a private copy
 * of each track to TrackCopy, which patches bytes in place and appends them to the output. A patch
 * never changes the number of bytes. The transposition and tempo are globals, so
 * SetMidiTransposeAndTempo must come before the conversion it is meant for. The output is written
 * only after the last track, so input found damaged stops the run before the output file is
 * touched.
 */
#include "media/midi_convert.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/paths.h"
#include "core/stop.h"

// Until set, keys stay as they are and the tempo is 500000 microseconds a beat, 120 beats a
// minute.
int32_t MidiTranspose = 0;
int32_t MidiTempo = 500000;

namespace {

// The file being read, for the account of a stop.
std::string MidiPath;

// What the file holds cannot be read as MIDI.
[[noreturn]] void MidiDamaged(int32_t stopNumber) { StopOnDamagedFile(0, stopNumber, MidiPath); }

// The whole input file; every read is checked against its real size.
struct MidiInput {
  std::vector<uint8_t> bytes;
  std::size_t pos = 0;
  // The position never passes the size, so the subtraction cannot wrap; adding n to the position
  // could.
  bool Has(std::size_t n) const { return n <= bytes.size() - pos; }
};

int32_t ReadBigEndian32(MidiInput& in) {
  if (!in.Has(4)) MidiDamaged(kStopMidiBeyondFile);
  const uint8_t* p = &in.bytes[in.pos];
  in.pos += 4;
  // Put together unsigned, since shifting into an int's sign bit is to be avoided. A length from
  // 0x80000000 up comes out negative, which ConvertMidiFile refuses for a track.
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
}

int32_t ReadBigEndian16(MidiInput& in) {
  if (!in.Has(2)) MidiDamaged(kStopMidiBeyondFile);
  const uint8_t* p = &in.bytes[in.pos];
  in.pos += 2;
  // Sign-extended: a division with its top bit set becomes negative, but Put16 writes the same two
  // bytes back. A negative track count means no tracks are read.
  return static_cast<int16_t>((p[0] << 8) | p[1]);
}

void ReadId(MidiInput& in, char (&id)[4]) {
  if (!in.Has(4)) MidiDamaged(kStopMidiBeyondFile);
  std::memcpy(id, &in.bytes[in.pos], 4);
  in.pos += 4;
}

void ReadMidiHeader(MidiInput& in, MidiHeader& header) {
  ReadId(in, header.Id);
  header.Length = ReadBigEndian32(in);
  // Tested before the caller looks at the name, so a file that fails both is reported for its
  // length.
  if (header.Length != 6) MidiDamaged(kStopMidiHeaderLength);
  header.Format = ReadBigEndian16(in);
  header.TrackCount = ReadBigEndian16(in);
  header.Division = ReadBigEndian16(in);
}

void ReadMidiChunkHeader(MidiInput& in, MidiChunkHeader& chunk) {
  ReadId(in, chunk.Id);
  chunk.Length = ReadBigEndian32(in);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Copies one track's events with the tempo and key changes.
class TrackCopy {
 public:
  // Owns neither buffer nor output. The data is overwritten, so it must be a copy the caller can
  // spare.
  TrackCopy(uint8_t* data, int32_t length, std::vector<uint8_t>& out) : p_(data), left_(length), out_(out) {}

  // A variable-length quantity, copied as read; stops at the track's end.
  int32_t ReadMidiVarLen() {
    uint32_t value = 0;
    while (left_ > 0) {
      const uint8_t b = Take();
      // Seven bits a byte, highest first: 81 48 gives 1 * 128 + 72 = 200. The mask at the return
      // keeps 28 bits, so the result is never negative.
      value = (value << 7) | (b & 0x7Fu);
      if ((b & 0x80) == 0) break;
    }
    return static_cast<int32_t>(value & 0x0FFFFFFFu);
  }

  void Run() {
    // 0 means no status seen yet; a real one is at least 0x80.
    uint8_t running = 0;
    while (left_ > 0) {
      ReadMidiVarLen();
      if (left_ <= 0) return;
      uint8_t status;
      if (*p_ & 0x80) {
        status = Take();
        // Only channel messages are remembered; system and meta events leave the running status
        // standing.
        if (status < 0xF0) running = status;
      } else {
        if (running == 0) continue;  // no message: the next delta starts here
        // The byte at p_ is the first data byte and is not taken here. No status is written
        // either, so the output keeps the short form.
        status = running;
      }
      const uint8_t kind = status & 0xF0;
      if (status < 0xF0) {
        // Program change and channel pressure carry one data byte, the other channel messages two.
        const int32_t dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (left_ < dataBytes) return;
        // Note-off moves along with note-on, or the notes would never be released. Channel number
        // 9 is General MIDI's percussion, where a key chooses an instrument and not a pitch.
        if ((kind == 0x80 || kind == 0x90) && (status & 0x0F) != 9)
          *p_ = static_cast<uint8_t>(TransposeMidiKey(*p_, MidiTranspose));
        for (int32_t i = 0; i < dataBytes; ++i) Take();
      } else if (status == 0xF0 || status == 0xF7) {
        if (!CopyCountedData()) return;
      } else if (status == 0xFF) {
        if (left_ < 1) return;
        const uint8_t type = Take();
        // The count is only peeked at, because CopyCountedData below has still to copy it together
        // with the patched data.
        if (type == 0x51) {
          // The tempo goes into the first three data bytes of the event.
          if (PeekVarLen(p_, left_) < 3) MidiDamaged(kStopMidiShortTempo);
          int32_t lengthBytes = 0;
          while (lengthBytes < left_ && (p_[lengthBytes] & 0x80)) ++lengthBytes;
          ++lengthBytes;
          if (left_ - lengthBytes >= 3) {
            // Highest byte first: 500000 is 0x07A120 and is stored as 07 A1 20.
            p_[lengthBytes] = static_cast<uint8_t>(MidiTempo >> 16);
            p_[lengthBytes + 1] = static_cast<uint8_t>(MidiTempo >> 8);
            p_[lengthBytes + 2] = static_cast<uint8_t>(MidiTempo);
          }
        }
        if (!CopyCountedData()) return;
        if (type == 0x2F) return;
      }
      // Other system messages are the status byte alone.
    }
  }

 private:
  uint8_t Take() {
    const uint8_t b = *p_++;
    --left_;
    out_.push_back(b);
    return b;
  }

  static int32_t PeekVarLen(const uint8_t* p, int32_t left) {
    uint32_t value = 0;
    while (left > 0) {
      const uint8_t b = *p++;
      --left;
      value = (value << 7) | (b & 0x7Fu);
      if ((b & 0x80) == 0) break;
    }
    return static_cast<int32_t>(value & 0x0FFFFFFFu);
  }

  // A count and that many bytes; false when they would pass the track's end.
  bool CopyCountedData() {
    const int32_t n = ReadMidiVarLen();
    if (n > left_) return false;
    for (int32_t i = 0; i < n; ++i) Take();
    return true;
  }

  uint8_t* p_;
  int32_t left_;
  std::vector<uint8_t>& out_;
};

}  // namespace

// Brings a key that leaves 0..127 back by one octave: 120 + 10 gives 118, and 2 - 5 gives 9. For
// keys in that range, one octave is enough for transpositions from -12 to 12.
int32_t TransposeMidiKey(int32_t key, int32_t transpose) {
  const int32_t k = key + transpose;
  if (k > 127) return k - 12;
  if (k < 0) return k + 12;
  return k;
}

void SetMidiTransposeAndTempo(int32_t transpose, double msPerBeat) {
  // From milliseconds to the microseconds a tempo event holds, rounded: 500.0 gives 500000.
  MidiTempo = static_cast<int32_t>(1000.0 * msPerBeat + 0.5);
  MidiTranspose = transpose;
}

void ConvertMidiFile(const std::string& inName, const std::string& outName) {
  if (inName.empty() || inName.size() > 2047) StopProgram(0, kStopMidiInName);
  const std::string inPath = ResolvePath(inName);
  MidiPath = inPath;
  MidiInput in;
  {
    FILE* f = std::fopen(inPath.c_str(), "rb");
    if (f == nullptr) StopOnUnreadableFile(0, kStopMidiInOpen, inPath);
    const long long size = FileSize(inPath);
    if (size < 0) {
      std::fclose(f);
      StopOnUnreadableFile(0, kStopMidiInOpen, inPath);
    }
    in.bytes.resize(static_cast<std::size_t>(size));
    // An empty file skips the read and passes the size check; the first header read then stops the
    // run.
    const std::size_t got = size > 0 ? std::fread(in.bytes.data(), 1, in.bytes.size(), f) : 0;
    std::fclose(f);
    if (got != in.bytes.size()) StopOnUnreadableFile(0, kStopMidiInOpen, inPath);
  }
  if (outName.empty() || outName.size() > 2047) StopProgram(0, kStopMidiOutName);

  std::vector<uint8_t> out;
  MidiHeader header;
  ReadMidiHeader(in, header);
  out.insert(out.end(), header.Id, header.Id + 4);
  Put32(out, static_cast<uint32_t>(header.Length));
  Put16(out, static_cast<uint32_t>(header.Format));
  Put16(out, static_cast<uint32_t>(header.TrackCount));
  Put16(out, static_cast<uint32_t>(header.Division));
  if (std::memcmp(header.Id, "MThd", 4) != 0) MidiDamaged(kStopMidiNotMThd);
  for (int32_t t = 0; t < header.TrackCount; ++t) {
    MidiChunkHeader chunk;
    ReadMidiChunkHeader(in, chunk);
    out.insert(out.end(), chunk.Id, chunk.Id + 4);
    Put32(out, static_cast<uint32_t>(chunk.Length));
    if (std::memcmp(chunk.Id, "MTrk", 4) != 0) MidiDamaged(kStopMidiNotMTrk);
    // The sign is tested first, since the cast would turn a negative length into a huge one.
    if (chunk.Length < 0 || !in.Has(static_cast<std::size_t>(chunk.Length))) MidiDamaged(kStopMidiBeyondFile);
    // At least one byte, because malloc(0) may return null and would look like a lack of memory.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(chunk.Length > 0 ? chunk.Length : 1));
    if (buffer == nullptr) StopProgram(0, kStopMidiNoBuffer);
    std::memcpy(buffer, &in.bytes[in.pos], static_cast<std::size_t>(chunk.Length));
    // Moves on by the declared length, however much TrackCopy used, so the next chunk is found
    // even after a track that ended early.
    in.pos += static_cast<std::size_t>(chunk.Length);
    TrackCopy(buffer, chunk.Length, out).Run();
    std::free(buffer);
  }
  if (!WriteFileAtomically(outName, out.data(), out.size()))
    StopOnUnwritableFile(0, kStopMidiOutCreate, ResolvePath(outName), errno);
}
