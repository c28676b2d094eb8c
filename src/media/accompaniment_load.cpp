#include "media/accompaniment_load.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/stop.h"
#include "media/sound.h"
#include "media/worker_handoff.h"
#include "platform/paths.h"

namespace {

struct Load {
  pid_t owner = 0;  // a forked child holds a copy of the record but not the thread
  std::string name;
  ALuint buffer = 0;
  ALuint* source = nullptr;
  int32_t failStop = 0;
  // What the worker found.
  bool decoded = false;
  bool buffered = false;  // by the worker, in its own context
  ALenum bufferError = AL_NO_ERROR;
  // The samples, kept for the main thread when the worker had no context.
  WavSamples wav;
  // Noted on the main thread, entered by the worker.
  std::unique_ptr<WorkerAlContext> context;
  std::thread worker;
  std::atomic<bool> finished{false};  // the worker has done all it does
};

Load* Pending = nullptr;

void CheckAl(int32_t stopNumber) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stopNumber);
}

void Work(Load& load) {
  const bool entered = load.context->Enter();
  load.decoded = DecodeWav(load.name, load.wav);
  if (load.decoded && entered) {
    alGetError();
    alBufferData(load.buffer, load.wav.format, load.wav.pcm.data(), static_cast<ALsizei>(load.wav.pcm.size()),
                 load.wav.frequency);
    load.bufferError = alGetError();
    load.wav = WavSamples{};
    load.buffered = true;
  }
  if (entered) load.context->Leave();
  load.finished = true;
}

// Takes the pending load off the record; nullptr when there is none this
// process may wait for.
Load* TakePending() {
  Load* load = Pending;
  Pending = nullptr;
  if (load == nullptr || load->owner != getpid()) return nullptr;
  if (load->worker.joinable()) load->worker.join();
  return load;
}

}  // namespace

void StartAccompanimentLoad(const std::string& path, ALuint buffer, ALuint& source, int32_t failStop) {
  AwaitAccompaniment();
  const std::string name = ResolvePath(path.substr(0, 2047));
  // A missing file and a bad one are both the caller's stop.
  if (FileSize(name) <= 0) StopOnUnreadableFile(0, failStop, name);
  // The check that followed the file's reading on this thread.
  CheckAl(4001);
  const ALuint given[] = {buffer};
  GiveBuffersToWorkers(given);
  Load* load = new Load;
  load->owner = getpid();
  load->name = name;
  load->buffer = buffer;
  load->source = &source;
  load->failStop = failStop;
  load->context = std::make_unique<WorkerAlContext>();
  load->worker = std::thread(Work, std::ref(*load));
  Pending = load;
}

void AwaitAccompaniment() {
  Load* load = TakePending();
  if (load == nullptr) return;
  if (!load->decoded) StopOnDamagedFile(0, load->failStop, load->name);
  if (!load->buffered) {
    alBufferData(load->buffer, load->wav.format, load->wav.pcm.data(), static_cast<ALsizei>(load->wav.pcm.size()),
                 load->wav.frequency);
    CheckAl(4002);
  }
  if (load->bufferError != AL_NO_ERROR) StopProgram(0, 4002);
  ResetSourceWithBuffer(*load->source, load->buffer);
  delete load;
}

ALuint PendingAccompanimentBuffer() {
  return Pending != nullptr && Pending->owner == getpid() ? Pending->buffer : 0;
}

bool AccompanimentLoadRunning() {
  return Pending != nullptr && Pending->owner == getpid() && !Pending->finished;
}

void FinishAccompanimentLoad() { delete TakePending(); }
