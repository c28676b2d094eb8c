// ADAPTER, to be removed: what the exercise result screen needs from the
// singing unit, which is still being written. Until then it lives here under
// names of its own (namespace navlink), so it never collides with the real
// ones.
#pragma once
#include <cstdint>
#include <vector>

namespace navlink {

// --- singing: the notes of the last take ---------------------------------
// The block rows are the analysis' own (singing/block_analysis.h). Replaced
// by SongNotes, NoteTrackIndex and the onset fields the sung-pitch judging
// adds to SongEvent (EarlyOnsetSample, EarlyOnsetLevel, LateOnsetSample,
// LateOnsetLevel).
struct TakeNote {
  int32_t PlayedAt = -1;
  int32_t StartMs = 0;
  double StartUnits = 0;
  char Letter = 'r';
  int32_t StaffCode = 0;
  int32_t TieState = 0;
  int32_t EarlyOnsetSample = 0;
  int32_t EarlyOnsetLevel = 0;
  int32_t LateOnsetSample = 0;
  int32_t LateOnsetLevel = 0;
};
struct SingingTake {
  std::vector<TakeNote> Notes;
  int32_t NoteCount = 0;
  int32_t NoteTrackIndex = 0;
};
extern SingingTake LastTake;

}  // namespace navlink
