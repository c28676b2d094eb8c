// Holes in recorded tones: a sound output that is starved plays stretches of
// digital silence inside its notes (and loses what it should have played
// meanwhile). Given a recording of tones with long silences between them,
// this finds every shorter silence inside a tone and how long each tone
// sounded.
#pragma once
#include <cstdint>
#include <vector>

namespace mediatest {

struct ToneGapReport {
  std::vector<double> toneMs;    // how long each tone sounded, gaps left out
  std::vector<double> toneAtMs;  // where each begins, from the recording's start
  std::vector<double> gapsMs;    // silences inside the tones, in order
  std::vector<double> gapsAtMs;  // where each begins, from the recording's start
  double longestGapMs() const;
};

// The recording (16-bit mono) is cut into tones at every silence of at least
// separatorMs; a shorter silence inside a tone is a gap when it lasts at least
// minGapMs (a wave crossing zero is shorter). A sample counts as silent when
// its magnitude is at most silentLevel. Silence before the first tone and
// after the last one is not looked at.
ToneGapReport FindToneGaps(const std::vector<int16_t>& samples, int rate, double separatorMs, double minGapMs = 1.0,
                           int silentLevel = 4);

}  // namespace mediatest
