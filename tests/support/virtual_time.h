// A clock of the test's own for the program's timer and capture: it moves
// only as the timer's armed delay passes, as the capture sleeps while it
// waits for samples, and by what the test says each frame costs. The
// microphone on it delivers silence at the sample rate from its start on,
// so when each sample read was heard is known exactly, however fast the
// machine that runs the test.
#pragma once
#include <cstdint>

#include "core/timer.h"
#include "singing/capture.h"

namespace testsupport {

class VirtualTime final : public TimerWorld, public CaptureDeviceIo {
 public:
  double now = 10000;  // ms
  // The frame each tick draws.
  void (*display)() = nullptr;
  // What a frame costs: displayMs, and every stallEvery-th frame stallMs more.
  int32_t displayMs = 0, stallEvery = 0, stallMs = 0;

  // The device.
  void Start() override;
  void Stop() override { running_ = false; }
  int32_t Waiting() override;
  void Read(int16_t* destination, int32_t count) override;
  void Sleep1Ms() override { now += 1; }
  int32_t NowMs() override;
  // When the device last started, and when the next sample read was heard.
  double StartedAt() const { return startedAt_; }
  double NextSampleHeardAt() const;

  // The timer's world.
  int32_t ElapsedMs() override { return NowMs(); }
  int32_t CapturedSamplesWaiting() override { return Waiting(); }
  void Display() override;
  bool WindowExists() override { return true; }
  void WindowGone() override {}
  void Arm(int32_t delayMs) override { armed_ = delayMs; }
  int32_t SoundRestDueMs() override { return -1; }
  int32_t Armed() const { return armed_; }

  // One tick of the program's timer, once the delay it armed last has passed.
  void Tick();

 private:
  bool running_ = false;
  double startedAt_ = 0;
  int64_t read_ = 0;
  int32_t armed_ = 0;
  int64_t frames_ = 0;
};

}  // namespace testsupport
