#include "platform/sound_output.h"

#include <pthread.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/trace.h"

void UseSoundOutputSettings(const std::string& path) {
  const char* own = std::getenv("ALSOFT_CONF");
  if ((own != nullptr && *own != '\0') || ::access(path.c_str(), R_OK) != 0) return;
  ::setenv("ALSOFT_CONF", path.c_str(), 1);
}

SoundThreadPriority::SoundThreadPriority() {
  // The kernel's own record of this thread: the C library's may be its
  // starter's, where the kernel started the thread as an ordinary one.
  sched_param old{};
  policy_ = sched_getscheduler(0);
  if (policy_ < 0 || sched_getparam(0, &old) != 0) return;
  priority_ = old.sched_priority;
  // A user may be allowed more than the soft limit grants by default.
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_RTPRIO, &limit);
  }
  // The lowest real-time priority is enough to come before every ordinary thread.
  sched_param rt{};
  rt.sched_priority = sched_get_priority_min(SCHED_RR);
  raised_ = pthread_setschedparam(pthread_self(), SCHED_RR, &rt) == 0;
}

SoundThreadPriority::~SoundThreadPriority() {
  if (!raised_) return;
  sched_param old{};
  old.sched_priority = priority_;
  pthread_setschedparam(pthread_self(), policy_, &old);
}

// ---- resting while silent ----------------------------------------------------

extern "C" {
void __real_alSourcePlay(ALuint);
void __real_alSourcePlayv(ALsizei, const ALuint*);
}

namespace {
using PauseFunction = void (*)(ALCdevice*);

std::mutex restMutex;
std::vector<ALuint> playedSources;  // the sources ever set playing
std::chrono::steady_clock::time_point lastSound;
bool lastSoundKnown = false;
ALCdevice* restingDevice = nullptr;
bool keepAwake = false;

PauseFunction DeviceFunction(ALCdevice* device, const char* name) {
  if (alcIsExtensionPresent(device, "ALC_SOFT_pause_device") != ALC_TRUE) return nullptr;
  return reinterpret_cast<PauseFunction>(alcGetProcAddress(device, name));
}

using ClockFunction = void (*)(ALCdevice*, ALCenum, ALsizei, ALCint64SOFT*);

// The device's clock: the time it has mixed, which moves on with each mix.
ALCint64SOFT DeviceClock(ALCdevice* device, ClockFunction clock) {
  ALCint64SOFT ns = 0;
  if (clock != nullptr) clock(device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
  return ns;
}

// A device resumed whose first mix has not come yet: its clock as it was
// resumed, and when a wake stops waiting for the mix.
struct Waking {
  ALCdevice* device = nullptr;
  ClockFunction clock = nullptr;
  ALCint64SOFT before = 0;
  std::chrono::steady_clock::time_point deadline;
};
Waking waking;
int64_t mixWaits = 0;  // the wakes that had to wait for a first mix

// Resumes a rested device without waiting for its first mix. The mixer
// thread it starts takes the real-time priority as the first one did.
void ResumeLocked() {
  if (restingDevice == nullptr) return;
  ALCdevice* device = restingDevice;
  restingDevice = nullptr;
  PauseFunction resume = DeviceFunction(device, "alcDeviceResumeSOFT");
  if (resume == nullptr) return;
  const ClockFunction clock = alcIsExtensionPresent(device, "ALC_SOFT_device_clock") == ALC_TRUE
                                  ? reinterpret_cast<ClockFunction>(alcGetProcAddress(device, "alcGetInteger64vSOFT"))
                                  : nullptr;
  const ALCint64SOFT before = DeviceClock(device, clock);
  {
    SoundThreadPriority realTime;
    resume(device);
  }
  // A mixing period or two; a machine too busy to mix within the bound
  // would lose the start whatever the wait.
  if (clock != nullptr)
    waking = {device, clock, before, std::chrono::steady_clock::now() + std::chrono::milliseconds(kSoundWakeBoundMs)};
}

// Whether the device resumed last has mixed since (or has been waited for
// long enough); asks its clock once, waits for nothing.
bool MixingLocked() {
  if (waking.device == nullptr) return true;
  // A device closed meanwhile is not asked: the current context's is the one resumed.
  ALCcontext* context = alcGetCurrentContext();
  const bool current = context != nullptr && alcGetContextsDevice(context) == waking.device;
  if (current && std::chrono::steady_clock::now() < waking.deadline &&
      DeviceClock(waking.device, waking.clock) == waking.before)
    return false;
  waking = Waking{};
  return true;
}

// Resumes a rested device and waits for its first mix: the stream then runs
// with sound in it, so a sound set playing now starts in the next mix and
// is heard from its first sample, as on a device that never rested. A device
// resumed earlier is waited for only as long as its first mix is still to come.
void WakeLocked() {
  ResumeLocked();
  if (MixingLocked()) return;
  ++mixWaits;
  NoteFrameStepForTrace("wake");
  while (!MixingLocked()) std::this_thread::sleep_for(std::chrono::microseconds(500));
  NoteFrameStepForTrace("woken");
}

// The current context's device clock in ns (0 without a context or the extension).
ALCint64SOFT CurrentDeviceClock() {
  ALCcontext* context = alcGetCurrentContext();
  ALCdevice* device = context != nullptr ? alcGetContextsDevice(context) : nullptr;
  if (device == nullptr || alcIsExtensionPresent(device, "ALC_SOFT_device_clock") != ALC_TRUE) return 0;
  return DeviceClock(device, reinterpret_cast<ClockFunction>(alcGetProcAddress(device, "alcGetInteger64vSOFT")));
}

std::chrono::steady_clock::time_point frameStart;
ALCint64SOFT frameStartClock = 0;
int frameTickLateMs = 0;

void NotePlayedLocked(const ALuint* sources, ALsizei n) {
  WakeLocked();
  for (ALsizei i = 0; i < n; ++i)
    if (std::find(playedSources.begin(), playedSources.end(), sources[i]) == playedSources.end())
      playedSources.push_back(sources[i]);
  lastSound = std::chrono::steady_clock::now();
  lastSoundKnown = true;
}

// Asks no OpenAL error: a source deleted meanwhile is skipped by name.
bool AnySourcePlayingLocked() {
  bool playing = false;
  playedSources.erase(std::remove_if(playedSources.begin(), playedSources.end(),
                                     [&](ALuint s) {
                                       if (alIsSource(s) != AL_TRUE) return true;
                                       ALint state = AL_STOPPED;
                                       alGetSourcei(s, AL_SOURCE_STATE, &state);
                                       playing = playing || state == AL_PLAYING;
                                       return false;
                                     }),
                      playedSources.end());
  return playing;
}
}  // namespace

namespace {
// What resting has to do next, as both the rest and the question of when it
// is due see it: one reading of the same cells under restMutex.
struct RestStep {
  enum Kind {
    Never,      // nothing until a sound is set playing: the device rests, no context, or it cannot pause
    KeepAwake,  // the device is kept awake: wake it if it rests
    NoteSound,  // a source plays, or the silence is not timed yet: it starts now
    Wait,       // silent for less than the rest time: dueMs left
    Pause,      // silent long enough: pause the device
  } kind = Never;
  int dueMs = -1;  // from now; -1 for never
  ALCdevice* device = nullptr;
  PauseFunction pause = nullptr;
};

RestStep NextRestStepLocked(int restAfterMs, std::chrono::steady_clock::time_point now) {
  RestStep step;
  if (keepAwake) return step.kind = RestStep::KeepAwake, step.dueMs = 0, step;
  if (restingDevice != nullptr) return step;
  ALCcontext* context = alcGetCurrentContext();
  if (context == nullptr) return step;
  if (AnySourcePlayingLocked() || !lastSoundKnown) return step.kind = RestStep::NoteSound, step.dueMs = 0, step;
  step.device = alcGetContextsDevice(context);
  step.pause = step.device != nullptr ? DeviceFunction(step.device, "alcDevicePauseSOFT") : nullptr;
  if (step.pause == nullptr) return step;
  const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastSound).count();
  if (silent < restAfterMs) return step.kind = RestStep::Wait, step.dueMs = static_cast<int>(restAfterMs - silent), step;
  return step.kind = RestStep::Pause, step.dueMs = 0, step;
}
}  // namespace

void RestSoundOutputWhenSilent(int restAfterMs) {
  std::lock_guard<std::mutex> lock(restMutex);
  const auto now = std::chrono::steady_clock::now();
  const RestStep step = NextRestStepLocked(restAfterMs, now);
  switch (step.kind) {
    case RestStep::KeepAwake:
      // No sound waits on this wake: the tick goes on while the first mix
      // comes, and the sound set playing next waits for what is left of it.
      ResumeLocked();
      MixingLocked();
      lastSound = std::chrono::steady_clock::now();
      lastSoundKnown = true;
      break;
    case RestStep::NoteSound:
      lastSound = now;
      lastSoundKnown = true;
      break;
    case RestStep::Pause:
      step.pause(step.device);
      restingDevice = step.device;
      waking = Waking{};
      break;
    case RestStep::Never:
    case RestStep::Wait:
      break;
  }
}

int SoundOutputRestDueMs(int restAfterMs) {
  std::lock_guard<std::mutex> lock(restMutex);
  return NextRestStepLocked(restAfterMs, std::chrono::steady_clock::now()).dueMs;
}

void WakeSoundOutput() {
  std::lock_guard<std::mutex> lock(restMutex);
  WakeLocked();
  // The device rests again only after a second of silence from now on.
  lastSound = std::chrono::steady_clock::now();
  lastSoundKnown = true;
}

void KeepSoundOutputAwake(bool awake) {
  std::lock_guard<std::mutex> lock(restMutex);
  keepAwake = awake;
}

int64_t SoundOutputMixWaits() {
  std::lock_guard<std::mutex> lock(restMutex);
  return mixWaits;
}

bool SoundOutputWaking() {
  std::lock_guard<std::mutex> lock(restMutex);
  return !MixingLocked();
}

bool SoundOutputResting() {
  std::lock_guard<std::mutex> lock(restMutex);
  return restingDevice != nullptr;
}

extern "C" {
void __wrap_alSourcePlay(ALuint source) {
  {
    std::lock_guard<std::mutex> lock(restMutex);
    NotePlayedLocked(&source, 1);
  }
  __real_alSourcePlay(source);
}
void __wrap_alSourcePlayv(ALsizei n, const ALuint* sources) {
  if (n > 0 && sources != nullptr) {
    std::lock_guard<std::mutex> lock(restMutex);
    NotePlayedLocked(sources, n);
  }
  __real_alSourcePlayv(n, sources);
}
}

namespace {
int64_t SteadyMicroseconds(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// What the drawing thread itself did over a stretch of time: the CPU time it
// used, the time it stood runnable without running (the kernel's run-queue
// wait, where the scheduler tells it), and how often it gave way of its own
// (a lock, a sleep, a write) or was put off.
struct ThreadUse {
  int64_t cpuNs = 0, runnableNs = -1;
  long voluntary = 0, involuntary = 0;
};

ThreadUse ReadThreadUse() {
  ThreadUse use;
  timespec cpu{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
    use.cpuNs = static_cast<int64_t>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec;
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) == 0) {
    use.voluntary = usage.ru_nvcsw;
    use.involuntary = usage.ru_nivcsw;
  }
  // Opened once, by the thread that draws: the file tells of its opener.
  static const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  char text[96];
  const ssize_t n = schedstat >= 0 ? ::pread(schedstat, text, sizeof text - 1, 0) : -1;
  if (n > 0) {
    text[n] = '\0';
    long long ran = 0, waited = 0;
    if (std::sscanf(text, "%lld %lld", &ran, &waited) == 2) use.runnableNs = waited;
  }
  return use;
}

// The steps of the frame being drawn, in microseconds from its start.
struct FrameStep {
  const char* what;
  int k;
  int64_t us;
};
constexpr int kFrameSteps = 64;
FrameStep frameSteps[kFrameSteps];
int frameStepCount = 0;
ThreadUse frameStartUse, soundStartUse;
}  // namespace

void NoteFrameStartForTrace(int tickLateMs) {
  if (!TraceEnabled()) return;
  frameStartUse = ReadThreadUse();
  frameStepCount = 0;
  frameStart = std::chrono::steady_clock::now();
  frameTickLateMs = tickLateMs;
  frameStartClock = CurrentDeviceClock();
  NoteFrameStepForTrace("clock");
}

void NoteFrameStepForTrace(const char* what, int k) {
  if (!TraceEnabled() || frameStepCount == kFrameSteps) return;
  frameSteps[frameStepCount++] = {what, k, SteadyMicroseconds(std::chrono::steady_clock::now()) -
                                               SteadyMicroseconds(frameStart)};
}

namespace {
// "at T us, U us into its frame, its tick L ms late, device clock"
std::string InFrame(std::chrono::steady_clock::time_point now) {
  return "at " + std::to_string(SteadyMicroseconds(now)) + " us, " +
         std::to_string(SteadyMicroseconds(now) - SteadyMicroseconds(frameStart)) + " us into its frame, its tick " +
         std::to_string(frameTickLateMs) + " ms late, device clock";
}

std::chrono::steady_clock::time_point soundStart;
ALCint64SOFT soundStartClock = 0;
}  // namespace

void NoteSoundStartForTrace() {
  if (!TraceEnabled()) return;
  soundStartUse = ReadThreadUse();
  soundStart = std::chrono::steady_clock::now();
  soundStartClock = CurrentDeviceClock();
}

std::string SoundStartAgainstFrame() {
  if (!TraceEnabled()) return "";
  return InFrame(soundStart) + " " + std::to_string(frameStartClock) + " ns at the frame, " +
         std::to_string(soundStartClock) + " ns now";
}

std::string FrameStepsForTrace() {
  if (!TraceEnabled()) return "";
  std::string text = "its thread ran " + std::to_string((soundStartUse.cpuNs - frameStartUse.cpuNs) / 1000) +
                     " us of it, stood runnable " +
                     (soundStartUse.runnableNs < 0 || frameStartUse.runnableNs < 0
                          ? std::string("?")
                          : std::to_string((soundStartUse.runnableNs - frameStartUse.runnableNs) / 1000)) +
                     " us, gave way " + std::to_string(soundStartUse.voluntary - frameStartUse.voluntary) +
                     " times, was put off " + std::to_string(soundStartUse.involuntary - frameStartUse.involuntary) +
                     " times; steps";
  for (int i = 0; i < frameStepCount; ++i) {
    text += " ";
    text += frameSteps[i].what;
    if (frameSteps[i].k != 0) text += " " + std::to_string(frameSteps[i].k);
    text += " " + std::to_string(frameSteps[i].us);
  }
  return text;
}

std::string SoundStopTime() {
  if (!TraceEnabled()) return "";
  return InFrame(std::chrono::steady_clock::now()) + " " + std::to_string(CurrentDeviceClock()) + " ns now";
}

namespace {
using SourceClockFunction = void (*)(ALuint, ALenum, ALint64SOFT*);

SourceClockFunction SourceClock() {
  if (alIsExtensionPresent("AL_SOFT_source_latency") != AL_TRUE) return nullptr;
  return reinterpret_cast<SourceClockFunction>(alGetProcAddress("alGetSourcei64vSOFT"));
}

// The source's place in its buffer in samples and the device clock in ns,
// read together; false when the source does not play or pause a buffer.
bool SourcePlace(ALuint source, SourceClockFunction clock, double& samples, ALint64SOFT& deviceNs, ALint& rate) {
  ALint state = AL_STOPPED, buffer = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  alGetSourcei(source, AL_BUFFER, &buffer);
  rate = 0;
  if (buffer != 0) alGetBufferi(static_cast<ALuint>(buffer), AL_FREQUENCY, &rate);
  if ((state != AL_PLAYING && state != AL_PAUSED) || rate <= 0 || clock == nullptr) return false;
  ALint64SOFT values[2] = {0, 0};
  clock(source, AL_SAMPLE_OFFSET_CLOCK_SOFT, values);
  samples = static_cast<double>(values[0]) / 4294967296.0;  // 32.32 fixed point
  deviceNs = values[1];
  return true;
}

ALint64SOFT SamplesNs(double samples, ALint rate) { return static_cast<ALint64SOFT>(samples * 1e9 / rate + 0.5); }
}  // namespace

int64_t SourceStartClockNs(ALuint source) {
  double samples = 0;
  ALint64SOFT ns = 0;
  ALint rate = 0;
  if (!SourcePlace(source, SourceClock(), samples, ns, rate)) return CurrentDeviceClock();
  return ns - SamplesNs(samples, rate);
}

int64_t PauseSourcesClockNs(const ALuint* sources, int n) {
  if (n <= 0) return CurrentDeviceClock();
  const SourceClockFunction clock = SourceClock();
  double before = 0, after = 0;
  ALint64SOFT ns = 0, unused = 0;
  ALint rate = 0;
  const bool playing = SourcePlace(sources[0], clock, before, ns, rate);
  alSourcePausev(n, sources);
  // Paused, the source keeps its place: the samples it played since the
  // first reading are those the device mixed before the pause took effect.
  if (!playing || !SourcePlace(sources[0], clock, after, unused, rate)) return CurrentDeviceClock();
  return ns + SamplesNs(after - before, rate);
}
