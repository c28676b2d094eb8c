// How the main thread hands work to worker threads and takes it back. Every
// pool of workers keeps these rules: the sample bank's decoders
// (media/sample_bank.cpp), the narrator clips' prefetch
// (media/ogg_prefetch.cpp), the accompaniment's loader
// (media/accompaniment_load.cpp) and the texture packs' read-ahead
// (media/texture_pack.cpp). The streamed loading tune
// (media/streamed_sound.cpp) has no worker: the main thread decodes it a
// piece at a time into buffers only its own source holds.
//
// 1. A job carries everything its worker reads. Paths and sizes are copied
//    into the job when it is asked for; a worker never reads the program's
//    cells (SamplePaths, DataFolder, a screen's cells), which the main thread
//    and the tests change while workers run.
// 2. A worker never stops the program and touches no window, timer or
//    screen. What it finds (a damaged file, an OpenAL error) goes back with
//    the job, and the main thread makes the stop when it takes the job.
// 3. Pool state is shared under the pool's one lock; the main thread waits
//    for a job on a condition variable, never by polling or sleeping.
// 4. A worker calls OpenAL only in a context of its own (WorkerAlContext
//    below), so that the main thread's error state and bindings stay its
//    own; it never calls GL (the window's thread makes the textures).
// 5. A worker fills only an OpenAL buffer given to it with
//    GiveBuffersToWorkers. OpenAL refuses to change a buffer a source holds,
//    even a stopped one, so the buffer is first taken off every source. From
//    then until the main thread takes the job back, no source gets the
//    buffer and the main thread does not write it.
// 6. Each pool is ended (every worker finishes the job in hand and is
//    joined) before the sound devices or the window close.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <span>

// Gives buffers to the workers: a pending accompaniment load into one of them
// is awaited (it puts its buffer on its source when it ends), then every
// shared source (Sources, the only ones that play the bank's and the clips'
// buffers) holding one of the buffers is stopped (stop 4054 on an OpenAL
// error) and lets go of it (4055).
void GiveBuffersToWorkers(std::span<const ALuint> buffers);

// The number of workers a pool of at most `most` starts: one core is left to
// the main thread.
unsigned WorkerCount(unsigned most);

// An OpenAL context for worker threads on the device of the context current
// where it is made (the main thread's). Every worker of every pool may enter
// it: the pools share one context per device, made by the first entry (that
// costs tens of milliseconds and holds the device's lock, which the main
// thread's device clock needs each frame, so it is neither done on the main
// thread nor again for each pool) and kept until EndWorkerAlContext. The
// workers of all pools then share its error state: a worker reads the error
// of its own call at once. Without a current context, or where OpenAL has
// no thread-local contexts, or where the device refuses another context,
// Enter is false and the main thread does the OpenAL work as it takes a job.
class WorkerAlContext {
 public:
  WorkerAlContext();
  WorkerAlContext(const WorkerAlContext&) = delete;
  WorkerAlContext& operator=(const WorkerAlContext&) = delete;

  // Whether Enter may succeed (a device and thread-local contexts exist).
  bool possible() const { return device_ != nullptr && setThreadContext_ != nullptr; }
  // On a worker: makes the device's worker context current on this thread
  // (made first when there is none); false when there is none.
  bool Enter();
  // On a worker that entered: this thread leaves the context.
  void Leave();

 private:
  ALCdevice* device_ = nullptr;
  ALCboolean (*setThreadContext_)(ALCcontext*) = nullptr;
};

// Makes the workers' context on the device of the current context now,
// where no tick waits for the device's lock (the program's start); returns
// it (null where there is none). Enter then finds it made.
ALCcontext* MakeWorkerAlContext();
// Destroys the workers' context, before its device closes and after every
// pool has ended (no worker is inside it).
void EndWorkerAlContext();
