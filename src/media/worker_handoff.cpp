#include "media/worker_handoff.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "core/stop.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"

void GiveBuffersToWorkers(std::span<const ALuint> buffers) {
  const ALuint loading = PendingAccompanimentBuffer();
  if (loading != 0 && std::find(buffers.begin(), buffers.end(), loading) != buffers.end()) AwaitAccompaniment();
  alGetError();
  for (const ALuint source : Sources) {
    if (source == 0) continue;
    ALint held = 0;
    alGetSourcei(source, AL_BUFFER, &held);
    if (held == 0 || std::find(buffers.begin(), buffers.end(), static_cast<ALuint>(held)) == buffers.end()) continue;
    alSourceStop(source);
    if (alGetError() != AL_NO_ERROR) StopProgram(0, 4054);
    alSourcei(source, AL_BUFFER, 0);
    if (alGetError() != AL_NO_ERROR) StopProgram(0, 4055);
  }
  alGetError();
}

unsigned WorkerCount(unsigned most) {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, std::max(most, 1u));
}

namespace {
// The workers' context and its device: made by the first worker that enters.
std::mutex SharedLock;
ALCdevice* SharedDevice = nullptr;
ALCcontext* SharedContext = nullptr;

// Under SharedLock: the shared context, when it still belongs to its device
// (a device closed without EndWorkerAlContext took its contexts with it, and
// a context made since may have its address: never the main thread's).
bool SharedContextAlive() {
  if (SharedContext == nullptr) return false;
  if (SharedContext != alcGetCurrentContext() && alcGetContextsDevice(SharedContext) == SharedDevice) return true;
  alcGetError(nullptr);  // the context was gone
  SharedContext = nullptr;
  SharedDevice = nullptr;
  return false;
}
}  // namespace

WorkerAlContext::WorkerAlContext() {
  setThreadContext_ =
      reinterpret_cast<ALCboolean (*)(ALCcontext*)>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
  ALCcontext* current = alcGetCurrentContext();
  device_ = current != nullptr ? alcGetContextsDevice(current) : nullptr;
}

namespace {
// The shared context of the device, made when it has none.
ALCcontext* SharedContextOf(ALCdevice* device) {
  const std::lock_guard<std::mutex> hold(SharedLock);
  if (!SharedContextAlive() || SharedDevice != device) {
    if (SharedContext != nullptr) alcDestroyContext(SharedContext);
    SharedContext = alcCreateContext(device, nullptr);
    SharedDevice = SharedContext != nullptr ? device : nullptr;
  }
  return SharedContext;
}
}  // namespace

bool WorkerAlContext::Enter() {
  if (!possible()) return false;
  ALCcontext* context = SharedContextOf(device_);
  return context != nullptr && setThreadContext_(context) == ALC_TRUE;
}

ALCcontext* MakeWorkerAlContext() {
  const WorkerAlContext workers;
  return workers.possible() ? SharedContextOf(alcGetContextsDevice(alcGetCurrentContext())) : nullptr;
}

namespace {
// The thread making the context aside; waited for at the latest as the program ends.
struct MakingAside {
  std::thread thread;
  void Wait() {
    if (thread.joinable()) thread.join();
  }
  ~MakingAside() { Wait(); }
};
MakingAside Aside;
}  // namespace

void MakeWorkerAlContextAside() {
  const WorkerAlContext workers;
  if (!workers.possible()) return;
  Aside.Wait();
  ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
  Aside.thread = std::thread([device] { SharedContextOf(device); });
}

void WorkerAlContext::Leave() {
  if (setThreadContext_ != nullptr) setThreadContext_(nullptr);
}

void EndWorkerAlContext() {
  Aside.Wait();
  const std::lock_guard<std::mutex> hold(SharedLock);
  if (SharedContextAlive()) alcDestroyContext(SharedContext);
  SharedContext = nullptr;
  SharedDevice = nullptr;
}
