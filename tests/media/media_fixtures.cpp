/*
 * Makes the synthetic media that tests work on and observes what a program shows and plays.
 * Patterned pictures are compressed into pack files, sox and a small WAV writer supply sounds, and
 * Ogg files are damaged at page boundaries found by scanning their bytes. Child processes started
 * through one spawn helper record the sound server's monitor and query or change its modules. A
 * private sink publishes its name through environment variables that a recording reads as it
 * starts, so the sink has to be created first. A recording must be stopped before its samples are
 * complete.
 */
#include "media_fixtures.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <random>

#include "support/helpers.h"

namespace mediatest {

// Fills the picture from position and seed alone, so a test can rebuild the expected pixels. Sums
// wrap modulo 256: pixel (1, 2) with seed 1 is red 7 + 31 = 38, green 10 + 17 = 27, blue (1 ^ 2) +
// 1 = 4, alpha 254.
Picture PatternPicture(int width, int height, int seed) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      px[0] = static_cast<uint8_t>(x * 7 + seed * 31);
      px[1] = static_cast<uint8_t>(y * 5 + seed * 17);
      px[2] = static_cast<uint8_t>((x ^ y) + seed);
      px[3] = static_cast<uint8_t>(255 - seed);
    }
  return p;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes
// everywhere; such bytes hardly compress, unlike the pattern's.
Picture NoisePicture(int width, int height, int seed) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  std::mt19937 gen(static_cast<unsigned>(seed));
  for (auto& b : p.rgba) b = static_cast<uint8_t>(gen());
  return p;
}

std::string Compress(const std::vector<uint8_t>& bytes, int level) {
  // compressBound gives the worst case for the buffer; compress2 then overwrites length with the
  // real size, to which the string is cut.
  uLongf length = compressBound(bytes.size());
  std::string out(length, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &length, bytes.data(), bytes.size(), level);
  out.resize(length);
  return out;
}

// Right-aligns the number with spaces in exactly eight characters, so 1234 is preceded by four
// spaces; a longer number keeps its first eight characters.
std::string Field(long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%8lld", value);
  return std::string(text).substr(0, 8);
}

PackBuilder::PackBuilder() : stream_("ZOMBRA") {}

void PackBuilder::Add(const Picture& picture, int level) {
  const std::string z = Compress(picture.rgba, level);
  // The field holds the compressed size plus the pixel count, so a reader must already know the
  // dimensions to find the data's length: 500 compressed bytes of a 10 by 10 picture are written
  // as 600.
  stream_ += Field(static_cast<long long>(z.size()) + static_cast<long long>(picture.width) * picture.height);
  stream_ += z;
  pictures_.push_back(picture);
}

// Appends bytes without a length field and without recording a picture.
void PackBuilder::AddRaw(const std::string& bytes) { stream_ += bytes; }

// Brings the unpadded stream to exactly target bytes. The target must lie far enough ahead for k
// pictures at least one pixel wide, 23 bytes each, so a gap of 92 or more suffices for k up to 4.
void PackBuilder::FillTo(std::size_t target) {
  // A stored picture of width w and height 1 takes 8 + 4w + 11 bytes, so k
  // of them cover a gap D when 4 * (sum of widths) + 19k = D.
  std::size_t gap = target - stream_.size();
  // Since 19k must equal the gap modulo 4, and 3 is its own inverse there, k is 3 * gap modulo 4.
  // A gap of 1002 gives k = 2 and widths of (1002 - 38) / 4 = 241 in total.
  int k = static_cast<int>((3 * gap) % 4);
  if (k == 0) k = 4;
  std::size_t widths = (gap - 19 * static_cast<std::size_t>(k)) / 4;
  for (int i = 0; i < k; ++i) {
    // The last picture takes the remainder of the division: 241 over two pictures becomes 120 and
    // 121. Level 0 stores the pixels uncompressed, which the byte count relies on.
    const std::size_t w = i + 1 < k ? widths / k : widths - (widths / k) * (k - 1);
    Add(PatternPicture(static_cast<int>(w), 1, 40 + i), 0);
  }
}

std::string PackBuilder::File() const {
  std::string file = stream_;
  // Pads with zeros to a multiple of 32768: 40000 bytes become 65536, while an exact multiple
  // stays as it is. The stream itself is untouched, so more can be added afterwards.
  if (file.size() % 32768 != 0) file.append(32768 - file.size() % 32768, '\0');
  return file;
}

namespace {
// Shifting the value out byte by byte gives little-endian order whatever the host's.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
}  // namespace

std::string WavFile(const std::vector<int16_t>& samples, int channels, int rate) {
  std::string s = "RIFF";
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  // After the size field come 4 bytes of "WAVE", 8 + 16 of the format chunk and 8 of the data
  // chunk's header, 36 in all, then the samples.
  Put32(s, 36 + data);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, static_cast<uint16_t>(channels));
  Put32(s, static_cast<uint32_t>(rate));
  // Bytes per second, so stereo at 44100 gives 176400. The samples are interleaved, and their
  // count covers all channels together.
  Put32(s, static_cast<uint32_t>(rate * channels * 2));
  Put16(s, static_cast<uint16_t>(channels * 2));
  Put16(s, 16);
  s += "data";
  Put32(s, data);
  s.append(reinterpret_cast<const char*>(samples.data()), data);
  return s;
}

bool Sox(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/sox"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::RunProcess(argv, {}, 120000).exitCode == 0;
}

// Times the upward zero crossings and divides the whole periods between the first and the last by
// their distance: 11 crossings spanning 1000 samples at 44100 give 10 * 44100 / 1000 = 441 Hz.
// Fewer than two crossings give 0.
double MeasureFrequency(const int16_t* samples, std::size_t count, double rate) {
  double first = -1, last = -1;
  long crossings = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      // Places the crossing between the samples by linear interpolation: from -100 to 300 it lies
      // a quarter of the way. The step is positive here, so the division is defined.
      const double t = (i - 1) + static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

}  // namespace mediatest

#include <filesystem>

#include "media/sample_bank.h"
#include "app/start_screen.h"

namespace mediatest {

// Lists the picture sizes in stream order. The order matters because the stream does not store
// dimensions; a pack number without a case gives an empty list.
std::vector<std::pair<int, int>> PackLayout(int pack) {
  std::vector<std::pair<int, int>> sizes;
  auto add = [&sizes](int count, int w, int h) { sizes.insert(sizes.end(), static_cast<std::size_t>(count), {w, h}); };
  switch (pack) {
    case 6:
      add(81 + 81 + 1, 190, 210);
      add(12, 190, 211);
      break;
    case 7:
      add(1, 86, 144);
      add(1, 70, 70);
      add(15, 95, 115);
      add(21, 60, 140);
      add(4 + 21 + 27 + 3, 50, 67);
      add(3, 73, 30);
      add(15, 20, 28);
      add(2, 50, 199);
      add(1, 50, 67);
      break;
    case 8:
      add(38, 230, 100);
      break;
    case 9:
      add(13, 119, 82);
      break;
  }
  return sizes;
}

// The folder name must end in a slash, as paths are made by joining strings.
bool WriteFixturePacks(const std::string& dataFolder) {
  std::filesystem::create_directories(dataFolder + "images.prod");
  for (int pack : {6, 7, 8, 9}) {
    PackBuilder builder;
    int seed = 0;
    // Seeds start at 1 and rise with each picture, so neighbours of equal size still differ and a
    // mixed-up index shows.
    for (auto [w, h] : PackLayout(pack)) builder.Add(PatternPicture(w, h, ++seed), 1);
    testsupport::WriteFile(dataFolder + "images.prod/Images" + std::to_string(pack), builder.File());
  }
  return true;
}

// Makes three base sounds once and copies them under the names the program looks for, which is
// much cheaper than running sox for each. A failing sox run returns false and leaves what was
// written so far.
bool WriteFixtureSounds(const std::string& dataFolder) {
  const std::string sounds = dataFolder + "Sounds/";
  std::filesystem::create_directories(sounds);
  const std::string ogg = sounds + "fixture-tone.ogg";
  if (!Sox({"-n", "-r", "44100", "-c", "1", ogg, "synth", "0.05", "sine", "440"})) return false;
  const std::string tune = sounds + "fixture-tune.ogg";
  if (!Sox({"-n", "-r", "44100", "-c", "2", tune, "synth", "8", "sine", "330", "vol", "0.5"})) return false;
  testsupport::WriteFile(sounds + "fixture-click.wav", WavFile(testsupport::SineSamples(880, 0.03), 1, 44100));
  namespace fs = std::filesystem;
  for (int k = 1; k <= kSampleFileCount; ++k) {
    const std::string name = SampleFileName(k);
    // The length check comes first because substr would throw on a name shorter than four
    // characters.
    const bool wav = name.size() > 4 && name.substr(name.size() - 4) == ".wav";
    fs::copy_file(wav ? sounds + "fixture-click.wav" : ogg, sounds + name, fs::copy_options::overwrite_existing);
  }
  for (const char* t : kLoadingTunes)
    fs::copy_file(tune, dataFolder + t, fs::copy_options::overwrite_existing);
  return true;
}

}  // namespace mediatest

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace mediatest {
namespace {
// Starts a program with one descriptor redirected to a file and returns without waiting; the
// caller has to reap the child. The path must be complete, since posix_spawn does not search PATH.
int Spawn(std::vector<std::string> args, int fd, const std::string& file, int flags) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, fd, file.c_str(), flags, 0644);
  pid_t pid = 0;
  // Zero stands for failure, and callers must test for it: passed to kill, it would signal the
  // whole process group.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}
}  // namespace

// Waits for the command and returns its standard output by way of the scratch file. A command that
// could not start and one that printed nothing both give an empty string.
std::string CommandOutput(std::vector<std::string> args, const std::string& scratch) {
  const pid_t pid = Spawn(std::move(args), 1, scratch, O_WRONLY | O_CREAT | O_TRUNC);
  if (pid == 0) return "";
  ::waitpid(pid, nullptr, 0);
  return testsupport::ReadFile(scratch);
}

MonitorRecording::MonitorRecording(const std::string& path) : path_(path) {
  // Plays endless zeros, since the monitor has to keep delivering while the program under test is
  // silent.
  silence_ = Spawn({"/usr/bin/pacat", "--playback", "--format=s16le", "--rate=44100", "--channels=1"}, 0,
                   "/dev/zero", O_RDONLY);
  const char* monitor = std::getenv("SONOPTRA_NULL_MONITOR");
  pid_ = Spawn({"/usr/bin/parec", "-d", monitor ? monitor : "testout.monitor", "--format=s16le", "--rate=44100",
                "--channels=1", "--latency-msec=20"},
               1, path, O_WRONLY | O_CREAT | O_TRUNC);
  // The recorder must be connected before anything plays; on a loaded
  // machine that can take a while.
  const std::string self = "application.process.id = \"" + std::to_string(pid_) + "\"";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pid_ != 0 && std::chrono::steady_clock::now() < deadline) {
    // The recorder counts as connected once the server lists a stream with its process id. At the
    // deadline the constructor goes on regardless.
    if (CommandOutput({"/usr/bin/pactl", "list", "source-outputs"}, path + ".pactl").find(self) != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Stop() measures from this moment how much sound the file ought to hold.
  connected_ = std::chrono::steady_clock::now();
}

MonitorRecording::~MonitorRecording() { Stop(); }

double MonitorRecording::RecordedSeconds() const {
  std::error_code ec;
  // The error_code form makes a file not yet there count as 0 seconds instead of throwing; one
  // second is 88200 bytes.
  const auto bytes = std::filesystem::file_size(path_, ec);
  return ec ? 0.0 : static_cast<double>(bytes) / (2 * 44100.0);
}

void MonitorRecording::Stop() {
  // The recorder drops what it has not written out when it is stopped: wait
  // until the file holds the whole run (the silent stream keeps the monitor
  // delivering, so the file grows with the clock).
  if (pid_ != 0) {
    // Fixed once before the wait, so the loop does not chase the clock. Half a second of slack is
    // allowed: stopped 3 s after connecting, it waits for 2.5 s of sound.
    const double wanted =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - connected_).count() - 0.5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (RecordedSeconds() < wanted && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The recorder ends before the silent stream that feeds it. Clearing each id makes a second
  // call, such as the destructor's after Samples(), do nothing.
  for (int* p : {&pid_, &silence_}) {
    if (*p == 0) continue;
    ::kill(*p, SIGINT);
    ::waitpid(*p, nullptr, 0);
    *p = 0;
  }
}

// Leaves the recorder running, so the newest sound may still be missing; half a sample at the end
// of the file is dropped.
std::vector<int16_t> MonitorRecording::SamplesSoFar() const {
  const std::string bytes = testsupport::ReadFile(path_);
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

std::vector<int16_t> MonitorRecording::Samples() {
  Stop();
  return SamplesSoFar();
}

double MonitorRecording::LoudestRms() { return LoudestRmsOf(Samples()); }

// Slides a window of 4410 samples (0.1 s at 44100) in steps of half its length and returns the
// greatest RMS as a share of full scale; a steady 16384 gives 0.5. Fewer than 4410 samples give 0.
double LoudestRmsOf(const std::vector<int16_t>& samples) {
  const int16_t* s = samples.data();
  const std::size_t n = samples.size();
  double best = 0;
  for (std::size_t start = 0; start + 4410 <= n; start += 2205) {
    double sum = 0;
    for (std::size_t i = start; i < start + 4410; ++i) sum += double(s[i]) * s[i];
    best = std::max(best, std::sqrt(sum / 4410) / 32768.0);
  }
  return best;
}

PrivateSink::PrivateSink(const std::string& scratch) {
  // The process id keeps test programs running side by side from sharing a sink.
  name_ = "private" + std::to_string(::getpid());
  // pactl prints the new module's index, which unloads it again.
  module_ = CommandOutput({"/usr/bin/pactl", "load-module", "module-null-sink", "sink_name=" + name_, "rate=44100"},
                          scratch);
  while (!module_.empty() && (module_.back() == '\n' || module_.back() == ' ')) module_.pop_back();
  // Without a module the environment stays as it was, and the destructor also leaves it alone.
  if (module_.empty()) return;
  if (const char* m = std::getenv("SONOPTRA_NULL_MONITOR")) oldMonitor_ = m;
  ::setenv("PULSE_SINK", name_.c_str(), 1);
  ::setenv("SONOPTRA_NULL_MONITOR", (name_ + ".monitor").c_str(), 1);
}

PrivateSink::~PrivateSink() {
  if (module_.empty()) return;
  ::unsetenv("PULSE_SINK");
  if (oldMonitor_.empty())
    ::unsetenv("SONOPTRA_NULL_MONITOR");
  else
    ::setenv("SONOPTRA_NULL_MONITOR", oldMonitor_.c_str(), 1);
  // Unloading comes last, once new streams are no longer directed to the sink.
  const pid_t pid = Spawn({"/usr/bin/pactl", "unload-module", module_}, 1, "/dev/null", O_WRONLY);
  if (pid != 0) ::waitpid(pid, nullptr, 0);
}

}  // namespace mediatest

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace mediatest {
namespace {
// A window that has gone between two looks is no reason to end the test program.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }
}  // namespace

// Reads one pixel of another program's window, with y counted from the bottom of a 775-pixel-high
// window, so y = 0 is X's row 774. On failure it returns false and rgb keeps its value.
bool WindowPixel(const std::string& display, unsigned long window, int x, int y, uint32_t& rgb) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  // Xlib's default handler ends the process on a protocol error; with this one, XGetImage returns
  // null for a vanished window.
  XSetErrorHandler(IgnoreXError);
  XImage* image = XGetImage(d, window, x, 775 - 1 - y, 1, 1, AllPlanes, ZPixmap);
  bool ok = false;
  if (image != nullptr) {
    rgb = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    ok = true;
  }
  XCloseDisplay(d);
  return ok;
}
}  // namespace mediatest

namespace mediatest {

namespace {
std::vector<std::size_t> PageStarts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  // Pages are found by their capture pattern alone, without following the lengths in their
  // headers.
  for (std::size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 1))
    starts.push_back(at);
  return starts;
}

// The index in pages of the first page past the headers, whose granule
// position is not 0; pages.size() when there is none.
std::size_t FirstAudioPage(const std::string& bytes, const std::vector<std::size_t>& pages) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The granule position fills bytes 6 to 13 of a page header, little-endian, so 14 bytes must
    // be present.
    if (pages[i] + 14 > bytes.size()) break;
    uint64_t granule = 0;
    for (int k = 0; k < 8; ++k) granule |= uint64_t{static_cast<unsigned char>(bytes[pages[i] + 6 + k])} << (8 * k);
    if (granule != 0) return i;
  }
  return pages.size();
}

}  // namespace

std::string BreakFirstAudioPage(std::string bytes) {
  const std::vector<std::size_t> pages = PageStarts(bytes);
  const std::size_t first = FirstAudioPage(bytes, pages);
  EXPECT_LT(first + 1, pages.size()) << "no audio page before the last";
  // Changes a byte halfway between two page starts, for starts at 4000 and 8400 byte 6200, so the
  // page's checksum no longer matches. The condition is repeated because EXPECT_LT does not end
  // the function.
  if (first + 1 < pages.size()) bytes[(pages[first] + pages[first + 1]) / 2] ^= 0x5A;
  return bytes;
}

std::string WithoutFirstAudioPages(std::string bytes, std::size_t count) {
  const std::vector<std::size_t> pages = PageStarts(bytes);
  const std::size_t first = FirstAudioPage(bytes, pages);
  EXPECT_LT(first + count, pages.size()) << "fewer audio pages than " << count << " and the last";
  // Cuts whole pages, so the remaining ones keep valid checksums but their sequence numbers jump.
  // The last page has to survive, hence the strict comparison.
  if (first + count < pages.size()) bytes.erase(pages[first], pages[first + count] - pages[first]);
  return bytes;
}

// Returns false with the bytes untouched when no suitable page exists, so callers can pass over
// short files.
bool BreakPageWithin(std::string& bytes) {
  const std::vector<std::size_t> pages = PageStarts(bytes);
  if (pages.size() < 5) return false;
  // The middle page, or the one after the first audio page (which the
  // check without decoding reads) in a file of few pages.
  const std::size_t page = std::max(pages.size() / 2, FirstAudioPage(bytes, pages) + 1);
  // The page must not be the last and must be longer than 100 bytes, or the change would hit its
  // neighbour. With 10 pages and the first audio page at index 2, page 5 is chosen.
  if (page + 1 >= pages.size() || pages[page] + 100 >= pages[page + 1]) return false;
  bytes[pages[page] + 100] ^= 0x5A;
  return true;
}

std::string BreakMiddlePage(std::string bytes) {
  EXPECT_TRUE(BreakPageWithin(bytes)) << "no page between the first audio page and the last";
  return bytes;
}

// A sound of 4.05 s, as long as the lessons' sung notes, damaged as a copy
// stopped halfway, a disk that filled, or a bad sector would damage it, or
// written by a faulty encoder.
std::string DamagedOggFile(Damage damage, const testsupport::TempDir& dir) {
  const std::string whole = dir / "whole.ogg";
  EXPECT_TRUE(Sox({"-n", "-r", "44100", "-c", "1", whole, "synth", "4.05", "pinknoise", "vol", "0.3"}));
  std::string bytes = testsupport::ReadFile(whole);
  const std::vector<std::size_t> pages = PageStarts(bytes);
  // The cases need room for the header pages, three audio pages to remove and a last page to keep.
  EXPECT_GT(pages.size(), 6u);
  switch (damage) {
    case Damage::HalfTheBytes:
      return bytes.substr(0, bytes.size() / 2);
    case Damage::LastPageMissing:
      return bytes.substr(0, pages.back());
    case Damage::MiddlePageBroken:
      return BreakMiddlePage(bytes);
    case Damage::NoSamples:
      // Trimming to zero length leaves a well-formed file without sound.
      EXPECT_TRUE(Sox({whole, dir / "empty.ogg", "trim", "0", "0"}));
      return testsupport::ReadFile(dir / "empty.ogg");
    case Damage::FirstAudioPageBroken:
      return BreakFirstAudioPage(bytes);
    case Damage::FirstAudioPageMissing:
      return WithoutFirstAudioPages(bytes, 1);
    case Damage::FirstThreeAudioPagesMissing:
      return WithoutFirstAudioPages(bytes, 3);
    case Damage::ImpossibleLength: {
      // The last page states a length no file can hold, under a checksum
      // made for it, so the page itself is taken.
      const std::size_t at = pages.back();
      const uint64_t granule = 0x7fffffffffffff00ull;
      for (int k = 0; k < 8; ++k) bytes[at + 6 + k] = static_cast<char>(granule >> (8 * k));
      ogg_page page;
      // Byte 26 holds the number of segments, whose table follows the 27 fixed header bytes; the
      // body is the rest of the file because this is the last page.
      const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
      page.header = reinterpret_cast<unsigned char*>(&bytes[at]);
      page.header_len = static_cast<long>(27 + segments);
      page.body = page.header + page.header_len;
      page.body_len = static_cast<long>(bytes.size() - at - page.header_len);
      // The page points into the string, so the new checksum is written straight into bytes. It
      // must follow the granule change, which it covers.
      ogg_page_checksum_set(&page);
      return bytes;
    }
  }
  return bytes;
}

}  // namespace mediatest
