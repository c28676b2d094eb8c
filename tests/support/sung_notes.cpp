#include "support/sung_notes.h"

#include <AL/al.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "media/sample_bank.h"
#include "media/sound.h"

namespace testsupport {

std::string BuiltSoundsFolder() { return BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/"; }

// Decoded mono samples of a built sample file.
std::vector<int16_t> DecodeBuiltSample(const std::string& name) {
  MediaUnitInit();  // the decoder's work buffer
  ALenum format = 0;
  ALsizei rate = 0, size = 0;
  if (!DecodeOggFile(BuiltSoundsFolder() + name, PcmWorkBuffer, kPcmWorkBufferSize, format, rate, size) ||
      format != AL_FORMAT_MONO16)
    return {};
  const auto* p = reinterpret_cast<const int16_t*>(PcmWorkBuffer);
  return std::vector<int16_t>(p, p + size / 2);
}

// A sung note as a singer with a clear attack gives it: the built sung
// sample from where its voice begins, loud for the first 40 ms, then held
// at a steady lower level (loud enough for the detector, below the level
// that counts as a second attack), released over the last 40 ms. Levels are
// taken as the analysis sees them: half the swing of its 11-sample moving
// average, here per 10 ms.
std::vector<int16_t> SungNote(int32_t pitch, int32_t lengthMs) {
  const std::vector<int16_t> sample = DecodeBuiltSample(SampleFileName(pitch + 59));
  const int32_t from = kMicrophoneRate * 20 / 1000, attack = kMicrophoneRate * 40 / 1000, release = kMicrophoneRate * 40 / 1000;
  const int32_t length = kMicrophoneRate * lengthMs / 1000;
  if (static_cast<int32_t>(sample.size()) < from + length + 5) return {};
  const int32_t segments = length / kMicrophoneChunk + 1;
  std::vector<double> high(segments, 0), low(segments, 0);
  for (int32_t i = 0; i < length; ++i) {
    double sum = 0;
    for (int32_t k = -5; k <= 5; ++k) sum += sample[std::max(0, from + i + k)];
    high[i / kMicrophoneChunk] = std::max(high[i / kMicrophoneChunk], sum / 11);
    low[i / kMicrophoneChunk] = std::min(low[i / kMicrophoneChunk], sum / 11);
  }
  double attackLevel = 1;
  for (int32_t g = 0; g * kMicrophoneChunk < attack; ++g) attackLevel = std::max(attackLevel, (high[g] - low[g]) / 2);
  std::vector<int16_t> note(length);
  for (int32_t i = 0; i < length; ++i) {
    const double level = std::max(500.0, (high[i / kMicrophoneChunk] - low[i / kMicrophoneChunk]) / 2);
    double gain = i < attack ? 20000 / attackLevel : 5500 / level;
    if (i >= length - release) gain *= double(length - i) / release;
    note[i] = static_cast<int16_t>(std::clamp(std::lround(sample[from + i] * gain), -32767L, 32767L));
  }
  return note;
}

ScriptedMicrophone::ScriptedMicrophone(std::vector<int16_t> script) : script_(std::move(script)) {
  thread_ = std::thread([this] { Run(); });
}

void ScriptedMicrophone::Stop() {
  done_ = true;
  if (thread_.joinable()) thread_.join();
}

void ScriptedMicrophone::Place(std::size_t at, const std::vector<int16_t>& samples) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < samples.size() && at + i < script_.size(); ++i) script_[at + i] = samples[i];
}

// The sound server reads the pipe only while a program records: samples it
// does not take are dropped rather than queued, so that what it reads later
// is never older than about 250 ms and the script's index stays the clock
// (while it reads, it takes each chunk within milliseconds).
void ScriptedMicrophone::Run() {
  const auto start = std::chrono::steady_clock::now();
  const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
  int fd = -1;
  std::vector<int16_t> chunk(kMicrophoneChunk);
  constexpr int kChunkBytes = kMicrophoneChunk * static_cast<int>(sizeof(int16_t));
  while (!done_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int32_t i = 0; i < kMicrophoneChunk; ++i) {
        const std::size_t k = written_ + i;
        chunk[i] = k < script_.size() ? script_[k] : 0;
      }
    }
    if (fd < 0 && pipe != nullptr && *pipe != 0) fd = ::open(pipe, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    int queued = 0;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &queued) == 0 && queued <= 25 * kChunkBytes)
      if (::write(fd, chunk.data(), kChunkBytes) < 0 && errno != EAGAIN) {
        ::close(fd);
        fd = -1;
      }
    written_ += kMicrophoneChunk;
    std::this_thread::sleep_until(start + std::chrono::microseconds(written_ * 1000000 / kMicrophoneRate));
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace testsupport
