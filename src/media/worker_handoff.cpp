#include "media/worker_handoff.h"

#include <algorithm>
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

WorkerAlContext::WorkerAlContext() {
  setThreadContext_ =
      reinterpret_cast<ALCboolean (*)(ALCcontext*)>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
  ALCcontext* current = alcGetCurrentContext();
  device_ = current != nullptr ? alcGetContextsDevice(current) : nullptr;
}

WorkerAlContext::~WorkerAlContext() {
  if (context_ != nullptr) alcDestroyContext(context_);
}

bool WorkerAlContext::Enter() {
  if (!possible()) return false;
  std::call_once(made_, [this] { context_ = alcCreateContext(device_, nullptr); });
  return context_ != nullptr && setThreadContext_(context_) == ALC_TRUE;
}

void WorkerAlContext::Leave() {
  if (setThreadContext_ != nullptr) setThreadContext_(nullptr);
}
