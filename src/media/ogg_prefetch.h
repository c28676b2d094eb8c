// Ogg files a screen will load soon, decoded ahead on worker threads. Once
// the screen has made the OpenAL buffer a file goes into, a worker also
// fills that buffer (through an OpenAL context of the prefetch's own), so a
// loading step costs the main thread little more than a check. One prefetch
// runs at a time; starting another ends the one before. The workers keep the
// rules of platform/job_queue.h.
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/sound.h"

// Starts decoding the files, in the order given, on worker threads.
void StartOggPrefetch(std::vector<std::string> paths);
// Adds files to the running prefetch, after those it still has to decode
// (starts one when none runs).
void AddOggPrefetchFiles(std::vector<std::string> paths);
// Where a file stands in the running prefetch: not held (never asked, or
// taken already), still being decoded or buffered, or ready to be taken
// without waiting.
enum class OggPrefetchState { NotHeld, Pending, Ready };
OggPrefetchState OggPrefetchFileState(const std::string& path);
// The buffer each path's samples go into (paths not in the prefetch are
// passed over): the workers fill them from now on. The buffers are given
// with GiveBuffersToWorkers (media/worker_handoff.h), so a source holding
// one is stopped and lets go of it. A path asked for twice takes a buffer
// for each ask; a buffer given again in place of another replaces it.
void SetOggPrefetchBuffers(const std::vector<std::string>& paths, const std::vector<ALuint>& buffers);
// Ends the prefetch: each worker finishes the file in hand and stops, and
// what was decoded but not taken is dropped. Called when a screen leaves
// before its steps took everything and before the sound devices close.
void FinishOggPrefetch();
// Whether a prefetch's workers exist (started and not yet ended).
bool OggPrefetchRunning();

// Loads a file into an OpenAL buffer: taken from the running prefetch (the
// worker filled the buffer, or this call does), or decoded here when the
// prefetch does not hold it. The stops are those of LoadOggIntoBuffer. The
// decoded samples stay in decoded for the caller.
void LoadPrefetchedOgg(const std::string& path, ALuint buffer, int32_t failStop, DecodedOgg& decoded);
// The decoded samples of a file, taken from the running prefetch (waiting
// for it) or decoded here, for a caller that reads them without buffering
// them; decoded.result tells whether the file was whole.
void TakePrefetchedOgg(const std::string& path, DecodedOgg& decoded);
