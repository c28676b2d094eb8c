// Finds a known sound in a recording of the test sink's monitor and says how
// much of its start was heard. The sound is placed by its body, away from
// its start (its last part and the silence after its end, so that even a
// sine is placed to the sample and a start that went missing does not pull
// the placement), and then its first 10 ms are compared with the recording
// sample by sample, whatever period the sound server mixed in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct HeardSample {
  bool found = false;
  std::size_t at = 0;   // the recording's index where the sound's first sample belongs
  double gain = 0;      // the recording against the known samples
  double match = 0;     // normalised correlation of the body with the recording, 0..1
  int firstSamples = 0;  // the samples of its first 10 ms
  int lost = 0;          // of them, those before the last one that was not heard
  int heard() const { return firstSamples - lost; }
};

// Looks for known (mono, at rate) in recording with its first sample at an
// index from `from` to `to`; found when the body matches (match >= 0.9).
// A first-10-ms sample that should sound (above a tenth of the sound's peak)
// is unheard when the recording holds less than half of it or its sign is
// wrong; lost counts up to the last unheard one.
HeardSample FindHeardSample(const std::vector<int16_t>& recording, const std::vector<int16_t>& known, std::size_t from,
                            std::size_t to, int rate = 44100);

}  // namespace testsupport
