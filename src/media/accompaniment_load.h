// The accompaniment of a lesson, loaded while the lesson goes on: its WAV is
// read (DecodeWav, safe beside the main thread's own reading) and put into
// its OpenAL buffer on a worker thread, through an OpenAL context of the
// worker's own (so that the main thread's error state stays its own), and
// the accompaniment source gets the buffer when the
// accompaniment is first needed. Every step that plays, seeks or queries the
// accompaniment source, gives it another buffer or takes its buffer away, or
// writes the accompaniment buffer, calls AwaitAccompaniment first.
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>

// Starts loading the WAV at path into buffer. A load still pending is awaited
// first; the buffer is given to the worker with GiveBuffersToWorkers
// (media/worker_handoff.h), and no source may get it until
// AwaitAccompaniment. The stops are those of LoadWavIntoBuffer with
// failStop: a missing or empty file stops at once, a file that cannot be
// decoded and an OpenAL error when awaited.
void StartAccompanimentLoad(const std::string& path, ALuint buffer, ALuint& source, int32_t failStop);
// Waits for a pending load; a failed one stops the program as
// LoadWavIntoBuffer would have, a finished one gives the source its buffer as
// ResetSourceWithBuffer does. Does nothing when no load is pending.
void AwaitAccompaniment();
// The buffer a pending load fills (0 when none is pending).
ALuint PendingAccompanimentBuffer();
// Whether a pending load's worker is still at work, so that awaiting it
// would wait (a finished one is only taken over).
bool AccompanimentLoadRunning();
// Waits for a load still running without giving it to the source: the
// program's end, before OpenAL is torn down.
void FinishAccompanimentLoad();
