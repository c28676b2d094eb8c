// The judging of the sung pitch, block by block: the pitch heard at the
// block (the centre of a vibrato) and the block's loudness against the note
// being sung, the pitch measured at a note's onset, the "Wait till Hit" hold
// that keeps the song on a note until it is reached, and the peaks near each
// note's start and in its middle from which the song player scores the
// note's timing. The per-block analysis calls both judges right after it has
// filled the block's row.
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

struct SongEvent;
// A frequency against a note's window: 1 below (no pitch included), 2 inside, 3 above.
int32_t PitchCode(double frequency, const SongEvent& note);

// A note is judged on the pitch the ear hears, the centre of its vibrato (a
// trained voice swings 50 to 100 cents either way, five or six times a
// second), not on each block's own reading: at a block, the mean in cents of
// the readings of the blocks of the last vibrato cycle (kHeardBlocks, 186 ms)
// sung on the same note, of those within kHeardSpreadCents of the block's
// own (a reading an octave off, or the start of a scoop from far below, is
// no part of it). A block without a pitch is heard without one. The pitch
// curve shows each block's own reading.
constexpr int32_t kHeardBlocks = 4;
constexpr double kHeardSpreadCents = 250;
// The note being judged and the block it was first judged at; each judge
// (the take's and the replay's) keeps them from a take's first block on.
extern int32_t HeardNoteIndex;
extern int32_t HeardNoteFirstBlock;
// The pitch heard at block `block` of the take's rows, the note being
// SongNoteIndex.
double HeardFrequency(int32_t block);

// Judges block SongBlockCounter against note SongNoteIndex.
void JudgeSungPitchTick();
// Keeps the loudest peaks around the current note; base is the block's first
// sample (BlockStartSample), offset the peak's position within the block.
void RecordNoteOnsetLevel(int32_t base, int32_t level, int32_t offset);
