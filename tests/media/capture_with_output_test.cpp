// Singing into the test sound server while the program plays: a sung note
// written into the pipe microphone at the take's time comes back in the
// analysis rows at its pitch and block times, and the tone the program plays
// meanwhile is heard on the sink's monitor from start to end.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "media/sound.h"
#include "media_fixtures.h"
#include "platform/paths.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/take_cells.h"
#include "support/capture_start.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

constexpr int kRate = 44100;

// Writes the microphone in real time, 10 ms at a time: silence until the
// take has begun, then the script, then silence until told to stop.
class PacedMicrophone {
 public:
  explicit PacedMicrophone(std::vector<int16_t> script) : script_(std::move(script)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~PacedMicrophone() { Stop(); }
  // Stops writing; while the capture runs the pipe is read, so no write blocks.
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void BeginScript() { begun_ = true; }

 private:
  void Run() {
    const auto start = std::chrono::steady_clock::now();
    std::size_t written = 0, next = 0;
    std::vector<int16_t> chunk(441);
    while (!done_) {
      for (int16_t& v : chunk) v = begun_ && next < script_.size() ? script_[next++] : 0;
      testsupport::WriteMicrophoneSamples(chunk);
      written += chunk.size();
      std::this_thread::sleep_until(start + std::chrono::microseconds(written * 1000000 / kRate));
    }
  }
  std::vector<int16_t> script_;
  std::atomic<bool> begun_{false}, done_{false};
  std::thread thread_;
};

TEST(CaptureWithOutput, ASungNoteIsAnalysedWhileAToneIsPlaying) {
  if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  const std::string sung = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/maleA3.ogg";
  ASSERT_TRUE(FileExists(sung)) << "build the data folder first";
  MediaUnitInit();
  ALenum format = 0;
  ALsizei rate = 0, size = 0;
  ASSERT_TRUE(DecodeOggFile(sung, PcmWorkBuffer, kPcmWorkBufferSize, format, rate, size));
  ASSERT_EQ(format, AL_FORMAT_MONO16);
  const auto* note = reinterpret_cast<const int16_t*>(PcmWorkBuffer);
  const int32_t noteStart = kRate / 2, noteLength = kRate * 6 / 5;  // 0.5 s of silence, 1.2 s sung
  ASSERT_GT(size / 2, kRate * 3 / 10 + noteLength);
  std::vector<int16_t> script(noteStart, 0);
  script.insert(script.end(), note + kRate * 3 / 10, note + kRate * 3 / 10 + noteLength);

  testsupport::MicrophoneLock mic;
  testsupport::TempDir dir;
  MakeFolders(dir.path() + "/ResourceFiles");
  DataFolder = dir.path() + "/";

  // The program's output and capture devices, opened as at start-up.
  ALCdevice* output = alcOpenDevice(nullptr);
  ASSERT_NE(output, nullptr);
  ALCcontext* context = alcCreateContext(output, nullptr);
  alcMakeContextCurrent(context);
  OpenCaptureDevice();
  ASSERT_NE(CaptureDevice, nullptr);

  mediatest::MonitorRecording monitor(dir.path() + "/monitor.raw");
  ASSERT_TRUE(monitor.started());
  ALuint buffer = 0, source = 0;
  alGenSources(1, &source);
  alGenBuffers(1, &buffer);
  ASSERT_TRUE(SynthesizeTone(source, 4000, buffer, 880.0));
  alSourcei(source, AL_BUFFER, buffer);
  alSourcePlay(source);
  const auto playedFrom = std::chrono::steady_clock::now();

  PacedMicrophone microphone(script);
  ASSERT_TRUE(testsupport::StartCaptureSettled());
  BeginTakeRecording(SingTriadNoteLessonTake);
  microphone.BeginScript();
  constexpr int32_t kBlocks = 56;  // 2.6 s
  for (int32_t b = 0; b < kBlocks; ++b) {
    SongBlockCounter = b;
    BlockStartSample = ConsumedSampleCount;
    if (!CaptureSingTriadNoteLessonBlock()) {
      microphone.Stop();
      FAIL() << "the device went silent at block " << b;
    }
    AnalyseSingTriadNoteLessonBlock();
  }
  microphone.Stop();
  SongBlockCounter = kBlocks;
  StopSingTriadNoteLessonSinging();
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING) << "the take's end pauses only the accompaniment";
  const double takeSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - playedFrom).count();
  const std::vector<int16_t> heard = monitor.Samples();
  alSourceStop(source);

  // The rows: silence before the note, its pitch while it lasts. What was
  // written before the take began but not yet delivered opens the take, so
  // the note arrives a little after it was written (two blocks here).
  int32_t firstVoiced = -1;
  for (int32_t b = 0; b < kBlocks; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(BlockTimeMs[b], static_cast<int32_t>((b + 1) * 2048 * 1000.0 / kRate));
    const int32_t from = 2048 * (b - 1), to = 2048 * (b + 1);  // the window's take samples
    if (to <= noteStart) {
      EXPECT_LT(BlockFrequency[b], 10) << "silence before the note";
    }
    if (from >= noteStart + 4 * 2048 && to <= noteStart + noteLength) {
      EXPECT_NEAR(1200 * std::log2(BlockFrequency[b] / 220.0), 0, 20) << BlockFrequency[b] << " Hz";
    }
    if (firstVoiced < 0 && BlockFrequency[b] >= 10) firstVoiced = b;
  }
  // Row 11's window is the first to hold more of the note than of the silence.
  EXPECT_GE(firstVoiced, 11);
  EXPECT_LE(firstVoiced, 15);
  EXPECT_EQ(FileSize(dir.path() + "/ResourceFiles/soundout.raw"), 4096LL * (kBlocks + 1));

  // The tone on the output kept sounding while the microphone was read: loud
  // 10 ms windows in the first and in the last quarter of what the monitor
  // heard. How long the holes a busy machine leaves in the output can grow is
  // for bench_sound_gaps to measure, not for this test to bound.
  std::vector<bool> loud;
  for (std::size_t at = 0; at + 441 <= heard.size(); at += 441) {
    double sum = 0;
    for (std::size_t i = at; i < at + 441; ++i) sum += double(heard[i]) * heard[i];
    loud.push_back(std::sqrt(sum / 441) > 3000);
  }
  const auto loudIn = [&](std::size_t from, std::size_t to) {
    return std::count(loud.begin() + from, loud.begin() + to, true);
  };
  const std::size_t quarter = loud.size() / 4;
  const auto total = loudIn(0, loud.size());
  EXPECT_GT(total * 0.01, 0.5) << "heard " << total * 0.01 << " s of " << takeSeconds << " s";
  EXPECT_GT(loudIn(0, quarter), 0) << "the tone was not heard as the take began";
  EXPECT_GT(loudIn(loud.size() - quarter, loud.size()), 0) << "the tone stopped before the take ended";

  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
  alcCaptureCloseDevice(CaptureDevice);
  CaptureDevice = nullptr;
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(output);
}

}  // namespace
