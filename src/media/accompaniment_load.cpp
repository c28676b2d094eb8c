#include "media/accompaniment_load.h"

#include <AL/alc.h>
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
  WavSamples wav;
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
  load.decoded = DecodeWav(load.name, load.wav);
  if (load.decoded && context != nullptr) {
    alGetError();
    alBufferData(load.buffer, load.wav.format, load.wav.data, load.wav.size, load.wav.frequency);
    load.bufferError = alGetError();
    FreeWav(load.wav);
    load.unloadError = alGetError();
    load.buffered = true;
  }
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
  if (!load->buffered) {
    alBufferData(load->buffer, load->wav.format, load->wav.data, load->wav.size, load->wav.frequency);
    CheckAl(4002);
    FreeWav(load->wav);
    CheckAl(4003);
  }
  if (load->bufferError != AL_NO_ERROR) StopProgram(0, 4002);
  if (load->unloadError != AL_NO_ERROR) StopProgram(0, 4003);
  ResetSourceWithBuffer(*load->source, load->buffer);
  delete load;
}

void FinishAccompanimentLoad() {
  Load* load = TakePending();
  if (load == nullptr) return;
  FreeWav(load->wav);
  delete load;
}
