// Setting the chord voices from pitches for the drawing tests.
#pragma once
#include <initializer_list>

#include "music/pitch.h"
#include "music/voices.h"

namespace drawtest {

// Live voices 1..n := the pitches (written plainly, gain 100, dot kind 0, at
// x), the others inactive; then packed into the played voices.
inline void SetVoicePitches(std::initializer_list<int> pitches, int x = 332) {
  for (int k = 1; k <= 4; ++k) {
    LiveVoices[k] = VoiceRecord{};
    LiveVoices[k].Number = k;
  }
  int n = 0;
  for (int p : pitches) {
    VoiceRecord& v = LiveVoices[++n];
    v.Pitch = p;
    v.StaffCode = SemitoneToStaffCode(p);
    v.DrawnStaffCode = v.StaffCode;
    v.Active = 1;
    v.Gain = 100;
    v.X = x;
  }
  PackActiveVoices();
}

}  // namespace drawtest
