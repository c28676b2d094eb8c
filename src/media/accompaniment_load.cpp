#include "media/accompaniment_load.h"

#include <AL/alc.h>
#include <AL/alut.h>
#include <unistd.h>

#include <thread>

#include "core/stop.h"
#include "media/sound.h"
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
  ALenum unloadError = AL_NO_ERROR;
  // The samples, kept for the main thread when the worker had no context.
  ALenum format = 0;
  void* data = nullptr;
  ALsizei size = 0;
  ALsizei frequency = 0;
  std::thread worker;
};

Load* Pending = nullptr;

void CheckAl(int32_t stopNumber) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stopNumber);
}

void Work(Load& load, ALCdevice* device, ALCboolean (*setThreadContext)(ALCcontext*)) {
  ALCcontext* context = device != nullptr && setThreadContext != nullptr ? alcCreateContext(device, nullptr) : nullptr;
  if (context != nullptr && setThreadContext(context) != ALC_TRUE) {
    alcDestroyContext(context);
    context = nullptr;
  }
  std::string text = load.name;
  ALboolean loop = AL_FALSE;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  alutLoadWAVFile(reinterpret_cast<ALbyte*>(text.data()), &load.format, &load.data, &load.size, &load.frequency,
                  &loop);
  load.decoded = load.data != nullptr && load.size > 0 && load.frequency > 0;
  if (!load.decoded && load.data != nullptr) {
    alutUnloadWAV(load.format, load.data, load.size, load.frequency);
    load.data = nullptr;
  }
  if (load.decoded && context != nullptr) {
    alGetError();
    alBufferData(load.buffer, load.format, load.data, load.size, load.frequency);
    load.bufferError = alGetError();
    alutUnloadWAV(load.format, load.data, load.size, load.frequency);
    load.unloadError = alGetError();
    load.data = nullptr;
    load.buffered = true;
  }
#pragma GCC diagnostic pop
  if (context != nullptr) {
    setThreadContext(nullptr);
    alcDestroyContext(context);
  }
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
  // ALUT's loader does not tell a missing file from a bad one; both are the
  // caller's stop.
  if (FileSize(name) <= 0) StopOnUnreadableFile(0, failStop, name);
  // The check that followed the file's reading on this thread.
  CheckAl(4001);
  ALCcontext* current = alcGetCurrentContext();
  ALCdevice* device = current != nullptr ? alcGetContextsDevice(current) : nullptr;
  auto setThreadContext =
      reinterpret_cast<ALCboolean (*)(ALCcontext*)>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
  Load* load = new Load;
  load->owner = getpid();
  load->name = name;
  load->buffer = buffer;
  load->source = &source;
  load->failStop = failStop;
  load->worker = std::thread(Work, std::ref(*load), device, setThreadContext);
  Pending = load;
}

void AwaitAccompaniment() {
  Load* load = TakePending();
  if (load == nullptr) return;
  if (!load->decoded) StopOnDamagedFile(0, load->failStop, load->name);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!load->buffered) {
    alBufferData(load->buffer, load->format, load->data, load->size, load->frequency);
    CheckAl(4002);
    alutUnloadWAV(load->format, load->data, load->size, load->frequency);
    CheckAl(4003);
  }
#pragma GCC diagnostic pop
  if (load->bufferError != AL_NO_ERROR) StopProgram(0, 4002);
  if (load->unloadError != AL_NO_ERROR) StopProgram(0, 4003);
  ResetSourceWithBuffer(*load->source, load->buffer);
  delete load;
}

void FinishAccompanimentLoad() {
  Load* load = TakePending();
  if (load == nullptr) return;
  if (load->data != nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    alutUnloadWAV(load->format, load->data, load->size, load->frequency);
#pragma GCC diagnostic pop
  }
  delete load;
}
