/*
 * Splits the samples in one pass into alternating runs of silence and sound; whether a tone is
 * open decides if a silent run can be a gap.
 */
#include "tone_gaps.h"

#include <algorithm>
#include <cstdlib>

namespace mediatest {

double ToneGapReport::longestGapMs() const {
  return gapsMs.empty() ? 0.0 : *std::max_element(gapsMs.begin(), gapsMs.end());
}

ToneGapReport FindToneGaps(const std::vector<int16_t>& samples, int rate, double separatorMs, double minGapMs,
                           int silentLevel) {
  const auto silent = [&](std::size_t i) { return std::abs(static_cast<int>(samples[i])) <= silentLevel; };
  const auto ms = [&](std::size_t n) { return n * 1000.0 / rate; };
  ToneGapReport report;
  bool inTone = false;
  for (std::size_t i = 0; i < samples.size();) {
    // The run holds at least sample i, so every pass moves forward.
    std::size_t j = i;
    while (j < samples.size() && silent(j) == silent(i)) ++j;
    if (!silent(i)) {
      if (!inTone) {
        report.toneAtMs.push_back(ms(i));
        report.toneMs.push_back(0);
        inTone = true;
      }
      report.toneMs.back() += ms(j - i);
    } else if (inTone && j < samples.size() && ms(j - i) < separatorMs) {
      // Inside a tone: too short to be a gap, it is part of the wave.
      if (ms(j - i) >= minGapMs) {
        report.gapsMs.push_back(ms(j - i));
        report.gapsAtMs.push_back(ms(i));
      } else {
        // With minGapMs 1, sound of 1000 ms, silence of 0.5 and sound of 1000 make one tone of
        // 2000.5 ms.
        report.toneMs.back() += ms(j - i);
      }
    } else {
      // A silence reaching the recording's end lands here however short, so it is never a gap.
      inTone = false;
    }
    i = j;
  }
  return report;
}

}  // namespace mediatest
