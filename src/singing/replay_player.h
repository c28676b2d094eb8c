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
  // Stops the source and gives it samples[0 .. count - 1] (mono, 16-bit,
  // 44,100 Hz) to play; false when the old sound could not be detached.
  // The sample the source stands at now (-1 when it cannot tell).
  virtual int32_t SampleOffset() { return -1; }
  virtual bool Load(const int16_t* samples, int32_t count) {
    (void)samples;
    (void)count;
    return true;
  }
};
// nullptr restores the program's OpenAL source.
void SetReplaySoundIo(ReplaySoundIo* io);
ReplaySoundIo& CurrentReplaySoundIo();
// How much of the recording buffer the replay's source is given: the take
// and a second beyond its last block, which the sound may play before the
// replay's end pauses it.
int32_t ReplaySoundSamples();
// The take's sound given back (the source keeps nothing); the next replay
// loads it again.
void GiveBackReplaySound();
// The program's source and its buffers, made when the first replay loads its
// sound (not during the start-up loading, whose own sources are freed then)
// and kept for the run; the source plays without distance attenuation,
// relative to the listener.
void CreateReplaySource();
// That source and its two buffers (OpenAL names; 0 before they are made).
extern uint32_t ReplaySource;
extern uint32_t ReplayBuffers[2];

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
// The block the replay's source is playing (-1 when it cannot tell).
int32_t ReplaySoundBlock();
// Whether the sound has played the score's next block: begun it, or played
// it through when it is the take's last, so the replay ends with its sound.
bool ReplaySoundPlayedNextBlock(int32_t soundBlock);
// The current-part cells from ExerciseParts[part].
void LoadReplayPart(int32_t part);
// The replay's sources paused, the song's sounding samples stopped and the
// capture (the replay's clock) stopped.
void StopReplayPlayerSources();
// Pause: the sources stop and the frozen screen shows the position the
// sound reached.
void FreezeReplay();
// Resume: the sound and the score clock restart from the same block.
void ResumeReplay();
