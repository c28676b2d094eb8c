// The replay player's play position: the take's recording plays on its own
// source while the song runs block by block from the take's analysis rows;
// a freeze pauses both, a resume restarts both from the block reached, and a
// seek (the re-judging up to a block) moves that block.
//
// Stops: 9255 Pause while the replay is already frozen; 9258 Resume while it
// runs; 9265 the block counter beyond the take's block count.
#pragma once
#include <cstdint>

// What the player asks of the replay's own source.
struct ReplaySoundIo {
  virtual ~ReplaySoundIo() = default;
  virtual void PlayFrom(int32_t sampleOffset) = 0;
  virtual void Pause() = 0;
};
// nullptr restores the program's OpenAL source.
void SetReplaySoundIo(ReplaySoundIo* io);

// Sample offset at which the replay's source starts or resumes.
extern int32_t ReplaySampleOffset;
// 1 while the replay runs (Pause shows "Pause"), 0 while it is frozen.
extern uint8_t ReplayRunning;

// The start of the sound: the song position and points from the take's
// start, the recording and the accompaniment from sample 0.
void StartReplaySound();
// One block of the running replay: the song's timing, the take's block
// judged with the options in force and the part bookkeeping. False once
// the take's last block has been played.
bool StepReplayBlock();
// Pause: the sources stop and the frozen screen shows the position reached.
void FreezeReplay();
// Resume: the sound and the score clock restart from the same block.
void ResumeReplay();
