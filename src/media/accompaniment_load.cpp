#include "media/accompaniment_load.h"

#include <memory>

#include "core/stop.h"
#include "media/sound.h"
#include "media/worker_handoff.h"
#include "platform/job_queue.h"
#include "platform/paths.h"

namespace {

struct Load {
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
  WorkerAlContext context;
};

// The load handed to the worker and not taken back yet; its job holds it too.
std::shared_ptr<Load> Pending;

// One worker, which loads one accompaniment at a time. Never destroyed: it
// is stopped with the sound devices (FinishAccompanimentLoad).
JobQueue& Loader() {
  static JobQueue* loader = new JobQueue;
  return *loader;
}

void CheckAl(int32_t stopNumber) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stopNumber);
}

void Work(Load& load) {
  const bool entered = load.context.Enter();
  load.decoded = DecodeWav(load.name, load.wav);
  if (load.decoded && entered) {
    alGetError();
    alBufferData(load.buffer, load.wav.format, load.wav.pcm.data(), static_cast<ALsizei>(load.wav.pcm.size()),
                 load.wav.frequency);
    load.bufferError = alGetError();
    load.wav = WavSamples{};
    load.buffered = true;
  }
  if (entered) load.context.Leave();
}

// Takes the pending load off the record once its worker has done with it;
// nullptr when there is none.
std::shared_ptr<Load> TakePending() {
  if (Pending == nullptr) return nullptr;
  Loader().WaitUntilIdle();
  return std::move(Pending);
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
  Pending = std::make_shared<Load>();
  Pending->name = name;
  Pending->buffer = buffer;
  Pending->source = &source;
  Pending->failStop = failStop;
  Loader().Start(1);
  Loader().Hand([load = Pending] { Work(*load); });
}

void AwaitAccompaniment() {
  const std::shared_ptr<Load> load = TakePending();
  if (load == nullptr) return;
  if (!load->decoded) StopOnDamagedFile(0, load->failStop, load->name);
  if (!load->buffered) {
    alBufferData(load->buffer, load->wav.format, load->wav.pcm.data(), static_cast<ALsizei>(load->wav.pcm.size()),
                 load->wav.frequency);
    CheckAl(4002);
  }
  if (load->bufferError != AL_NO_ERROR) StopProgram(0, 4002);
  ResetSourceWithBuffer(*load->source, load->buffer);
}

ALuint PendingAccompanimentBuffer() { return Pending != nullptr ? Pending->buffer : 0; }

bool AccompanimentLoadRunning() { return Pending != nullptr && Loader().Unfinished() > 0; }

void FinishAccompanimentLoad() {
  Loader().Stop();
  Pending = nullptr;
}
