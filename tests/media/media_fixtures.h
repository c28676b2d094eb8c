// Fixture makers for the media tests: texture packs written byte by byte,
// WAV files and Ogg Vorbis files (made with sox).
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/helpers.h"

namespace mediatest {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

// A picture of a smooth pattern (compresses well) or of noise (does not).
Picture PatternPicture(int width, int height, int seed);
Picture NoisePicture(int width, int height, int seed);

// Writes a pack stream: tag, then per picture a length field and a stream.
class PackBuilder {
 public:
  PackBuilder();
  // Adds a picture with a correct field; level 0 stores it uncompressed.
  void Add(const Picture& picture, int level = 9);
  // Adds raw bytes as they stand (a hand-made field or stream).
  void AddRaw(const std::string& bytes);
  // Adds small stored pictures until the stream reaches position target
  // (the pictures are recorded, so a test can read them back in order).
  void FillTo(std::size_t target);
  std::size_t size() const { return stream_.size(); }
  std::string& stream() { return stream_; }
  // The stream padded with zero bytes to whole 32,768-byte records.
  std::string File() const;
  const std::vector<Picture>& pictures() const { return pictures_; }

 private:
  std::string stream_;
  std::vector<Picture> pictures_;
};

std::string Compress(const std::vector<uint8_t>& bytes, int level);
// The 8-character field for a value, right aligned with blanks.
std::string Field(long long value);

// A 16-bit PCM WAV file.
std::string WavFile(const std::vector<int16_t>& samples, int channels, int rate);
// Runs sox with the given arguments (an argument vector); true on success.
bool Sox(const std::vector<std::string>& args);

// Frequency of a sine by its upward zero crossings, interpolated; 0 when
// fewer than two crossings are found.
double MeasureFrequency(const int16_t* samples, std::size_t count, double rate);

}  // namespace mediatest

namespace mediatest {
// Picture sizes of the packs Images6 to Images9, in file order.
std::vector<std::pair<int, int>> PackLayout(int pack);
// Writes the packs Images6..Images9 (small pattern pictures of the right
// sizes) below dataFolder + "images.prod/".
bool WriteFixturePacks(const std::string& dataFolder);
// Writes every sample of the bank and the five loading tunes below
// dataFolder + "Sounds/": short sine tones made with sox.
bool WriteFixtureSounds(const std::string& dataFolder);
}  // namespace mediatest

namespace mediatest {
// Standard output of a command run with an argument vector (scratch: a file for it).
std::string CommandOutput(std::vector<std::string> args, const std::string& scratch);

// Records the test sink's monitor as raw 16-bit mono samples into a file,
// with a silent stream keeping the sink running so the monitor delivers the
// whole time and not only its last moments.
// The loudest 100 ms window's RMS of a recording, relative to full scale.
double LoudestRmsOf(const std::vector<int16_t>& samples);

class MonitorRecording {
 public:
  explicit MonitorRecording(const std::string& path);
  ~MonitorRecording();
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;
  bool started() const { return pid_ != 0; }
  // Seconds of sound written to the file so far, and those samples (the
  // recording goes on).
  double RecordedSeconds() const;
  std::vector<int16_t> SamplesSoFar() const;
  // Stops recording; the loudest 100 ms window's RMS relative to full scale.
  double LoudestRms();
  // Stops recording; the samples recorded (16-bit mono, 44,100 Hz).
  std::vector<int16_t> Samples();

 private:
  void Stop();
  std::string path_;
  int pid_ = 0;
  int silence_ = 0;
  std::chrono::steady_clock::time_point connected_;
};
}  // namespace mediatest

namespace mediatest {
// A null sink of the test's own on the test sound server, for a test that
// listens to what it plays: other tests' sound on the shared sink would mix
// in. While it lives, new sound streams of this process and of the programs
// it starts go to it, and MonitorRecording records its monitor.
class PrivateSink {
 public:
  explicit PrivateSink(const std::string& scratch);
  ~PrivateSink();
  PrivateSink(const PrivateSink&) = delete;
  PrivateSink& operator=(const PrivateSink&) = delete;
  bool ok() const { return !module_.empty(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string module_;
  std::string oldMonitor_;
};
}  // namespace mediatest

namespace mediatest {
// The RGB (0xRRGGBB) of a window's pixel at (x, y), y upwards from the bottom
// of a 775-pixel-high window, read from the X server.
bool WindowPixel(const std::string& display, unsigned long window, int x, int y, uint32_t& rgb);
}  // namespace mediatest

namespace mediatest {
// A sound of 4.05 s (sox's pink noise) as an Ogg file damaged in one way.
enum class Damage {
  HalfTheBytes,
  LastPageMissing,
  MiddlePageBroken,
  NoSamples,
  ImpossibleLength,
  FirstAudioPageBroken,
  FirstAudioPageMissing,
  FirstThreeAudioPagesMissing,
};
std::string DamagedOggFile(Damage damage, const testsupport::TempDir& dir);
// The Ogg file's bytes with one byte of its middle page changed (a page
// past the first audio page, before the last): it still ends whole and
// opens, and only decoding finds the broken page. BreakPageWithin changes
// the bytes so, false when they hold no such page.
std::string BreakMiddlePage(std::string bytes);
bool BreakPageWithin(std::string& bytes);
// The Ogg file's bytes with one byte in the middle of its first audio page
// (the first after the headers) changed, as a bad sector would, or with its
// first count audio pages removed: what is left opens and decodes to the
// length the decoder measures from the first page it finds.
std::string BreakFirstAudioPage(std::string bytes);
std::string WithoutFirstAudioPages(std::string bytes, std::size_t count);
}  // namespace mediatest
