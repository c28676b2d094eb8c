// The test sound server: what a test writes into the microphone pipe is what
// the program captures.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

// Frequency of a sine from its zero crossings (rising), over the given samples.
double ZeroCrossingFrequency(const std::vector<int16_t>& s) {
  int first = -1, last = -1, count = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      ++count;
    }
  }
  if (count < 2) return 0;
  return (count - 1) * 44100.0 / (last - first);
}

TEST(SoundServer, SamplesWrittenIntoTheMicrophonePipeAreCaptured) {
  if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  testsupport::MicrophoneLock mic;
  ALCdevice* dev = alcCaptureOpenDevice(nullptr, 44100, AL_FORMAT_MONO16, 220500);
  ASSERT_NE(dev, nullptr);
  alcCaptureStart(dev);
  // The pipe source reads whatever is written; write 1.5 s of A4 in the background.
  std::thread writer([] { testsupport::WriteMicrophoneSamples(testsupport::SineSamples(440.0, 1.5, 0.5)); });
  std::vector<int16_t> captured;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (captured.size() < 44100 && std::chrono::steady_clock::now() < deadline) {
    ALCint n = 0;
    alcGetIntegerv(dev, ALC_CAPTURE_SAMPLES, 1, &n);
    if (n > 0) {
      std::vector<int16_t> block(static_cast<size_t>(n));
      alcCaptureSamples(dev, block.data(), n);
      for (int16_t v : block)
        if (!captured.empty() || std::abs(v) > 1000) captured.push_back(v);  // skip leading silence
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  writer.join();
  alcCaptureStop(dev);
  alcCaptureCloseDevice(dev);
  ASSERT_GE(captured.size(), 22050u);
  captured.resize(22050);
  EXPECT_NEAR(ZeroCrossingFrequency(captured), 440.0, 1.0);
}

}  // namespace
