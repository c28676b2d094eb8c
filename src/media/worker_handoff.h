// What the media pools' workers share with the main thread beyond their
// jobs: the OpenAL buffers they fill and the OpenAL context they fill them
// in. The rules every pool keeps, and the job queue each is built on, are in
// platform/job_queue.h. The streamed loading tune (media/streamed_sound.cpp)
// has no worker: the main thread decodes it a piece at a time into buffers
// only its own source holds.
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
// where no tick waits for the device's lock; returns it (null where there
// is none). Enter then finds it made.
ALCcontext* MakeWorkerAlContext();
// Has a thread of its own make the workers' context on the device of the
// current context, and returns at once: the making costs the window's
// thread nothing (most of it is the context's memory being zeroed), and no
// tick waits for the device's lock unless it asks the device itself
// meanwhile (its clock, a pause). Done once, before the first worker needs
// it (the start's work between ticks); a worker that enters meanwhile waits
// for it.
void MakeWorkerAlContextAside();
// Destroys the workers' context, before its device closes and after every
// pool has ended (no worker is inside it); a making aside is waited for first.
void EndWorkerAlContext();
