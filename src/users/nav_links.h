// ADAPTER, to be removed: what the exercise result screen needs from the
// singing unit, which is still being written. Until then it lives here under
// names of its own (namespace navlink), so it never collides with the real
// ones.
#pragma once
#include <cstdint>
#include <vector>

namespace navlink {

// --- singing: the last take ----------------------------------------------
// Replaced by the singing unit's PitchCurve arrays (BlockTimeMs,
// BlockPitchHit, BlockFrequency), SongBlockCounter, NoteTrackIndex and the
// onset fields of SongNotes (EarlyOnsetSample, EarlyOnsetLevel,
// LateOnsetSample, LateOnsetLevel), which SongEvent does not carry yet.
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
  std::vector<int32_t> BlockTimeMs;
  std::vector<int32_t> BlockPitchHit;  // 1 below, 2 inside, 3 above the note's window
  std::vector<double> BlockFrequency;
  int32_t SongBlockCounter = 0;        // blocks 0 .. SongBlockCounter - 1 are complete
  std::vector<TakeNote> Notes;
  int32_t NoteCount = 0;
  int32_t NoteTrackIndex = 0;
};
extern SingingTake LastTake;

}  // namespace navlink
