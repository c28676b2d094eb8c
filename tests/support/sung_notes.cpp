#include "support/sung_notes.h"

#include <AL/al.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/pitch.h"
#include "support/helpers.h"

namespace testsupport {

namespace {
constexpr int32_t kRate = 44100;
constexpr int32_t kChunk = 441;  // 10 ms
}  // namespace

std::string BuiltSoundsFolder() { return BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/"; }

// Decoded mono samples of a built sample file.
std::vector<int16_t> DecodeBuiltSample(const std::string& name) {
  ALenum format = 0;
  ALsizei rate = 0, size = 0;
  if (!DecodeOggFile(BuiltSoundsFolder() + name, PcmWorkBuffer, kPcmWorkBufferSize, format, rate, size) ||
      format != AL_FORMAT_MONO16)
    return {};
  const auto* p = reinterpret_cast<const int16_t*>(PcmWorkBuffer);
  return std::vector<int16_t>(p, p + size / 2);
}

namespace {

// Where the sample is sung on pitch, from 20 ms on in 5 ms steps: the first
// place whose next 30 ms repeat almost perfectly (0.98) at the lag nearest
// the note's period or within 10 cents of it. Some syllables open sharp and
// glide down into their note over the first 40 ms; a singer with a clear
// attack starts on it.
int32_t OnPitchStart(const std::vector<int16_t>& s, double hz) {
  const double exact = kRate / hz;
  const int32_t span = kRate * 30 / 1000, nearest = static_cast<int32_t>(std::lround(exact));
  const int32_t low = static_cast<int32_t>(exact * 0.9), high = static_cast<int32_t>(exact * 1.1) + 1;
  for (int32_t from = kRate / 50; from <= kRate * 3 / 10; from += kRate / 200) {
    if (from + span + high >= static_cast<int32_t>(s.size())) break;
    double best = -2;
    int32_t bestLag = 0;
    for (int32_t lag = low; lag <= high; ++lag) {
      double r = 0, a = 0, b = 0;
      for (int32_t i = from; i < from + span; ++i) {
        r += double(s[i]) * s[i + lag];
        a += double(s[i]) * s[i];
        b += double(s[i + lag]) * s[i + lag];
      }
      const double c = a > 0 && b > 0 ? r / std::sqrt(a * b) : -1;
      if (c > best) best = c, bestLag = lag;
    }
    if (best >= 0.98 && (bestLag == nearest || std::fabs(1200 * std::log2(exact / bestLag)) <= 10)) return from;
  }
  return kRate / 50;
}

}  // namespace

// A sung note as a singer with a clear attack gives it: the built sung
// sample from where its voice is on pitch, loud for the first 40 ms, then held
// at a steady lower level (loud enough for the detector, below the level
// that counts as a second attack), released over the last 40 ms. Levels are
// taken as the analysis sees them: half the swing of its 11-sample moving
// average, here per 10 ms.
std::vector<int16_t> SungNote(int32_t pitch, int32_t lengthMs) {
  if (pitch < 0 || pitch >= kFrequencyTableSize) return {};
  const std::vector<int16_t> sample = DecodeBuiltSample(SampleFileName(pitch + 59));
  const int32_t from = OnPitchStart(sample, FrequencyTable[pitch]), attack = kRate * 40 / 1000, release = kRate * 40 / 1000;
  const int32_t length = kRate * lengthMs / 1000;
  if (static_cast<int32_t>(sample.size()) < from + length + 5) return {};
  const int32_t segments = length / kChunk + 1;
  std::vector<double> high(segments, 0), low(segments, 0);
  for (int32_t i = 0; i < length; ++i) {
    double sum = 0;
    for (int32_t k = -5; k <= 5; ++k) sum += sample[std::max(0, from + i + k)];
    high[i / kChunk] = std::max(high[i / kChunk], sum / 11);
    low[i / kChunk] = std::min(low[i / kChunk], sum / 11);
  }
  double attackLevel = 1;
  for (int32_t g = 0; g * kChunk < attack; ++g) attackLevel = std::max(attackLevel, (high[g] - low[g]) / 2);
  std::vector<int16_t> note(length);
  for (int32_t i = 0; i < length; ++i) {
    const double level = std::max(500.0, (high[i / kChunk] - low[i / kChunk]) / 2);
    double gain = i < attack ? 20000 / attackLevel : 5500 / level;
    if (i >= length - release) gain *= double(length - i) / release;
    note[i] = static_cast<int16_t>(std::clamp(std::lround(sample[from + i] * gain), -32767L, 32767L));
  }
  return note;
}

ScriptedMicrophone::ScriptedMicrophone(std::vector<int16_t> script, bool keepPace, int heldBytes)
    : script_(std::move(script)), keepPace_(keepPace), heldBytes_(heldBytes) {
  thread_ = std::thread([this] { Run(); });
}

ScriptedMicrophone::~ScriptedMicrophone() { Stop(); }

void ScriptedMicrophone::Stop() {
  done_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) {
    ::close(fd_);
    // Unplugged, a microphone leaves nothing behind for the next capture.
    DrainMicrophonePipe();
  }
  fd_ = -1;
}

void ScriptedMicrophone::Place(std::size_t at, const std::vector<int16_t>& samples) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < samples.size() && at + i < script_.size(); ++i) script_[at + i] = samples[i];
}

// A chunk the sound server does not take within 200 ms is lost, as a
// microphone's sound is while nothing records it: the server stops reading
// the pipe while no program captures. While the server reads, every chunk
// goes in, in order. Returns whether the chunk went in.
bool ScriptedMicrophone::WriteWhileHeard(const std::vector<int16_t>& chunk) {
  const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
  if (!pipe || !*pipe) return false;
  if (fd_ < 0) {
    fd_ = ::open(pipe, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    // A microphone hands over what it hears at once. The pipe's default
    // 64 KB would hold 0.7 s written while the server did not read and
    // give it to the next capture first, as a delay of its whole take.
    ::fcntl(fd_, F_SETPIPE_SZ, heldBytes_);
  }
  const std::size_t bytes = chunk.size() * sizeof(int16_t);  // under PIPE_BUF: in whole or not at all
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::write(fd_, chunk.data(), bytes) >= 0) return true;
    if (errno != EAGAIN) break;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 200) <= 0) return false;
  }
  if (errno != EAGAIN) {
    ::close(fd_);
    fd_ = -1;
  }
  return false;
}

void DrainMicrophonePipe() {
  const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
  if (pipe == nullptr || *pipe == 0) return;
  const int fd = ::open(pipe, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[4096];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  ::close(fd);
}

void ScriptedMicrophone::Run() {
  using std::chrono::microseconds;
  const auto start = std::chrono::steady_clock::now();
  const microseconds chunkTime(int64_t(kChunk) * 1000000 / kRate);
  auto next = start;
  std::vector<int16_t> chunk(kChunk);
  while (!done_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int32_t i = 0; i < kChunk; ++i) {
        const std::size_t k = written_ + i;
        chunk[i] = k < script_.size() ? script_[k] : 0;
      }
    }
    const bool heard = WriteWhileHeard(chunk);
    written_ += kChunk;
    const auto now = std::chrono::steady_clock::now();
    if (keepPace_) {
      // A lost chunk cost up to 200 ms of waiting; what fell due meanwhile
      // is lost too, for tests that place their notes by the time they see.
      const auto due = static_cast<std::size_t>(
          std::chrono::duration_cast<microseconds>(now - start).count() * kRate / 1000000);
      if (!heard && written_ < due) written_ = due / kChunk * kChunk;
      next = start + microseconds(written_ * 1000000 / kRate);
    } else {
      // The script waits for the server, and what comes after a wait comes
      // at a microphone's pace, never faster: the programs count their
      // time in captured blocks.
      next += chunkTime;
      if (now - next > 3 * chunkTime) next = now;
    }
    std::this_thread::sleep_until(next);
  }
}

}  // namespace testsupport
