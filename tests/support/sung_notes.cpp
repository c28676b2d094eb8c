#include "support/sung_notes.h"

#include <AL/al.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "media/sample_bank.h"
#include "media/sound.h"
#include "support/helpers.h"

namespace testsupport {

std::string SoundsFolder() { return BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/"; }

namespace {
// The samples into the pipe microphone when it has room for them now.
void OfferMicrophoneSamples(const std::vector<int16_t>& samples) {
  const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
  if (pipe == nullptr || *pipe == 0) return;
  const int fd = ::open(pipe, O_WRONLY | O_NONBLOCK);
  if (fd < 0) return;
  // Pipes take writes of up to PIPE_BUF whole or not at all; larger ones
  // may be cut short, which only drops the chunk's tail.
  [[maybe_unused]] const ssize_t n = ::write(fd, samples.data(), samples.size() * sizeof(int16_t));
  ::close(fd);
}
}  // namespace

void DrainMicrophonePipe() {
  const char* pipe = std::getenv("SONOPTRA_MIC_PIPE");
  if (pipe == nullptr || *pipe == 0) return;
  const int fd = ::open(pipe, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return;
  char buffer[4096];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  ::close(fd);
}

void ScriptedMicrophone::Run() {
  const auto start = std::chrono::steady_clock::now();
  std::vector<int16_t> chunk(kChunk);
  while (!done_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int32_t i = 0; i < kChunk; ++i) {
        const std::size_t k = written_ + i;
        chunk[i] = k < script_.size() ? script_[k] : 0;
      }
    }
    if (dropWhenFull_)
      OfferMicrophoneSamples(chunk);
    else
      WriteMicrophoneSamples(chunk);
    written_ += kChunk;
    std::this_thread::sleep_until(start + std::chrono::microseconds(written_ * 1000000 / kRate));
  }
}

// Decoded mono samples of a built sample file.
std::vector<int16_t> DecodeSample(const std::string& name) {
  ALenum format = 0;
  ALsizei rate = 0, size = 0;
  if (!DecodeOggFile(SoundsFolder() + name, PcmWorkBuffer, kPcmWorkBufferSize, format, rate, size) ||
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
  const std::vector<int16_t> sample = DecodeSample(SampleFileName(pitch + 59));
  const int32_t from = kRate * 20 / 1000, attack = kRate * 40 / 1000, release = kRate * 40 / 1000;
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

}  // namespace testsupport
