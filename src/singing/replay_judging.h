// The replay's judging of a recorded take: the take's per-block analysis rows
// judged again, without sound, at the options now in force. The whole take is
// judged once when a replay is prepared; a seek judges from the take's start
// up to a chosen block so that the replay can resume there.
//
// Stops: 9266 the song position passed the song's end entry.
#pragma once
#include <cstdint>

#include "singing/block_analysis.h"

// The block being judged and its song time (ms).
extern int32_t JudgedBlock;
extern int32_t JudgedBlockTimeMs;

// The re-judged hits of each block: 1 below, 2 inside, 3 above the window
// (pitch against the sung note; onset against the next note); 0 never judged.
extern int32_t ReplayPitchHit[kPitchCurveRows];
extern int32_t ReplayOnsetPitchHit[kPitchCurveRows];

// The replay player's position cells that a re-judging leaves behind: the
// exercise part reached, the scope's window start in RecordingBuffer, and
// the play position a frozen replay shows.
extern int32_t ReplayPartIndex;
extern int32_t ReplayAnalysisIndex;
extern int32_t PausedClock;
extern int32_t PausedNoteTrackIndex;
extern int32_t PausedChordTrackIndex;

// The whole take, blocks 0 .. RecordedBlockCount; ends with the page turn
// started at the take's end.
void ReanalyseReplayRecording();
// Blocks 0 .. lastBlock, with the chord and count tracks and the scope's
// window followed too, so that the replay can resume at lastBlock;
// afterBlock (may be null) runs after each judged block.
void SeekReplayRecording(int32_t lastBlock, void (*afterBlock)());
// Judges block JudgedBlock at JudgedBlockTimeMs.
void JudgeReplayPlayerPitch();
// The score page turn with the judged time as the clock.
void StepReplayScorePageTurn();
void StartReplayScorePageTurn();
