/*
 * Time is the number in now, moved here by frames, ticks and sleeps; the samples due follow from
 * it and the count already read, with no thread or real clock.
 */
#include "support/virtual_time.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

void VirtualTime::Start() {
  running_ = true;
  startedAt_ = now;
  read_ = 0;
}

int32_t VirtualTime::Waiting() {
  if (!running_) return 0;
  // At 44.1 samples per ms, 10 ms after Start with 100 read leaves 441 - 100 = 341.
  return static_cast<int32_t>(static_cast<int64_t>(std::floor((now - startedAt_) * 44.1)) - read_);
}

void VirtualTime::Read(int16_t* destination, int32_t count) {
  if (count > Waiting()) return;
  std::fill(destination, destination + count, int16_t{0});
  read_ += count;
}

int32_t VirtualTime::NowMs() { return static_cast<int32_t>(std::floor(now)); }

double VirtualTime::NextSampleHeardAt() const { return startedAt_ + static_cast<double>(read_) * 1000.0 / 44100; }

void VirtualTime::Display() {
  if (display != nullptr) display();
  ++frames_;
  // Charged after the drawing, so display() still sees the time at which its frame began.
  now += displayMs + (stallEvery > 0 && frames_ % stallEvery == 0 ? stallMs : 0);
}

void VirtualTime::Tick() {
  now += armed_;
  RunTimerTick(*this);
}

}  // namespace testsupport
