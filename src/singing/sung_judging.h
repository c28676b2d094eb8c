// The judging of the sung pitch, block by block: the block's pitch and
// loudness against the note being sung, the pitch measured at a note's onset,
// the "Wait till Hit" hold that keeps the song on a note until it is reached,
// and the peaks near each note's start and in its middle from which the song
// player scores the note's timing. The per-block analysis calls both judges
// right after it has filled the block's row.
#pragma once
#include <cstdint>

// Hits in the current note (0 at every note boundary; Skip sets 6).
extern int32_t SungHitCount;
// Blocks the song has been held in this take.
extern int32_t HoldBlockCount;
// 1 while the hold has paused the accompaniment.
extern uint8_t AccompanimentHeld;
// Set by the singing screens as parts start and repeat; the accompaniment
// resumes at a position less AccompanimentBlockShift blocks.
extern int32_t PartStartBlock;
extern int32_t AccompanimentBlockShift;

// Peak levels that count as an attack.
constexpr int32_t kAttackLevel = 8000;
// Loudness limits of the dynamics.
constexpr int32_t kSoftPeakLimit = 16000;
constexpr int32_t kLoudPeakLimit = 24000;

// Judges block SongBlockCounter against note SongNoteIndex.
void JudgeSungPitchTick();
// Keeps the loudest peaks around the current note; base is the block's first
// sample (BlockStartSample), offset the peak's position within the block.
void RecordNoteOnsetLevel(int32_t base, int32_t level, int32_t offset);
