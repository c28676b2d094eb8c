// The sound output's settings file and real-time priority.
#include "platform/sound_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/helpers.h"

namespace {

// ALSOFT_CONF as it was before a case, put back afterwards.
class SavedSettingsVariable {
 public:
  SavedSettingsVariable() {
    if (const char* v = std::getenv("ALSOFT_CONF")) old_ = v, had_ = true;
  }
  ~SavedSettingsVariable() {
    if (had_)
      ::setenv("ALSOFT_CONF", old_.c_str(), 1);
    else
      ::unsetenv("ALSOFT_CONF");
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(SoundOutputSettings, PointsOpenAlAtTheFileUnlessOneIsChosen) {
  testsupport::TempDir dir;
  const std::string file = dir / "alsoft.conf";
  testsupport::WriteFile(file, "[general]\nperiods = 5\n");
  struct Case {
    const char* what;
    const char* before;  // nullptr: not set
    std::string path;
    std::string after;
  } cases[] = {
      {"not set: the program's file", nullptr, file, file},
      {"set empty: the program's file", "", file, file},
      {"the user's own file stays", "/home/someone/alsoft.conf", file, "/home/someone/alsoft.conf"},
      {"no file: nothing set", nullptr, dir / "missing.conf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedSettingsVariable saved;
    if (c.before != nullptr)
      ::setenv("ALSOFT_CONF", c.before, 1);
    else
      ::unsetenv("ALSOFT_CONF");
    UseSoundOutputSettings(c.path);
    const char* now = std::getenv("ALSOFT_CONF");
    EXPECT_EQ(now != nullptr ? std::string(now) : std::string(), c.after);
  }
}

int PolicyOf(pthread_t thread) {
  int policy = -1;
  sched_param p{};
  pthread_getschedparam(thread, &policy, &p);
  return policy;
}

// Whether this process may raise a thread to real-time priority: an rtprio
// limit above 0 (the soft one may be raised to the hard one) or CAP_SYS_NICE.
bool RealTimeGranted() {
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_max > 0) return true;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> 23 & 1) != 0;
  return false;
}

TEST(SoundOutputPriority, ThreadsStartedMeanwhileKeepItAndTheCallerGetsItsOwnBack) {
  const int before = PolicyOf(pthread_self());
  int startedWith = -1;
  bool raised = false;
  {
    SoundThreadPriority realTime;
    raised = realTime.raised();
    if (raised) {
      EXPECT_EQ(PolicyOf(pthread_self()), SCHED_RR);
    }
    std::thread started([&] { startedWith = PolicyOf(pthread_self()); });
    started.join();
  }
  EXPECT_EQ(PolicyOf(pthread_self()), before);
  if (!raised) {
    ASSERT_FALSE(RealTimeGranted()) << "real-time priority is granted here, yet the sound thread did not get it";
    GTEST_SKIP() << "this system grants no real-time priority (RLIMIT_RTPRIO, CAP_SYS_NICE)";
  }
  EXPECT_EQ(startedWith, SCHED_RR);
}

// A source set playing on a rested device must be mixed to its end: a
// device left paused would hold it playing forever.
bool PlaysToTheEnd(ALuint source) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  ALint state = AL_PLAYING;
  while (state == AL_PLAYING && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    alGetSourcei(source, AL_SOURCE_STATE, &state);
  }
  return state == AL_STOPPED;
}

TEST(SoundOutputRest, TheDeviceRestsOnlyAfterASilenceAndASourceSetPlayingOrAWakeWakesIt) {
  ASSERT_TRUE(alutInit(nullptr, nullptr) == AL_TRUE) << alutGetErrorString(alutGetError());
  const ALuint buffer = alutCreateBufferWaveform(ALUT_WAVEFORM_SINE, 440, 0, 0.2f);
  ALuint sources[2] = {};
  alGenSources(2, sources);
  for (ALuint s : sources) alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
  struct Case {
    const char* what;
    int count;
    void (*play)(const ALuint* sources);
  } cases[] = {
      {"one source", 1, [](const ALuint* s) { alSourcePlay(s[0]); }},
      {"sources together", 2, [](const ALuint* s) { alSourcePlayv(2, s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.play(sources);
    RestSoundOutputWhenSilent(0);
    EXPECT_FALSE(SoundOutputResting()) << "paused while a source plays";
    ASSERT_TRUE(PlaysToTheEnd(sources[0]));
    RestSoundOutputWhenSilent(60000);
    EXPECT_FALSE(SoundOutputResting()) << "paused before the silence lasted";
    RestSoundOutputWhenSilent(0);
    ASSERT_TRUE(SoundOutputResting());
    c.play(sources);
    EXPECT_FALSE(SoundOutputResting());
    for (int i = 0; i < c.count; ++i) EXPECT_TRUE(PlaysToTheEnd(sources[i])) << "the rested device was not woken";
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
  }
  // Woken ahead of a sound: the silence that lets it rest again counts from the wake.
  RestSoundOutputWhenSilent(0);
  ASSERT_TRUE(SoundOutputResting());
  WakeSoundOutput();
  EXPECT_FALSE(SoundOutputResting());
  RestSoundOutputWhenSilent(60000);
  EXPECT_FALSE(SoundOutputResting()) << "rested again before the silence lasted";
  alSourcePlay(sources[0]);
  EXPECT_TRUE(PlaysToTheEnd(sources[0]));
  // While a screen that sounds on its ticks is shown, the device does not
  // rest, and the tick's end wakes one that rested before.
  RestSoundOutputWhenSilent(0);
  ASSERT_TRUE(SoundOutputResting());
  KeepSoundOutputAwake(true);
  RestSoundOutputWhenSilent(0);
  EXPECT_FALSE(SoundOutputResting()) << "a device kept awake was not woken";
  RestSoundOutputWhenSilent(0);
  EXPECT_FALSE(SoundOutputResting()) << "a device kept awake rested";
  KeepSoundOutputAwake(false);
  RestSoundOutputWhenSilent(60000);
  EXPECT_FALSE(SoundOutputResting()) << "rested before a silence counted from the last wake";
  RestSoundOutputWhenSilent(0);
  EXPECT_TRUE(SoundOutputResting());
  alDeleteSources(2, sources);
  alDeleteBuffers(1, &buffer);
  alutExit();
}

// The device's clock: the time it has mixed.
ALCint64SOFT MixedNs() {
  ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
  using Clock = void (*)(ALCdevice*, ALCenum, ALsizei, ALCint64SOFT*);
  const auto clock = reinterpret_cast<Clock>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
  ALCint64SOFT ns = -1;
  if (clock != nullptr) clock(device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
  return ns;
}

// Whether the device has mixed since its clock read rested, or a wake begun
// at t0 has waited as long as it may: a server too busy to mix within the
// bound is the one case where a wake returns before the mix.
bool MixedSinceOrBoundPassed(ALCint64SOFT rested, std::chrono::steady_clock::time_point t0) {
  if (MixedNs() > rested) return true;
  return std::chrono::steady_clock::now() - t0 >= std::chrono::milliseconds(kSoundWakeBoundMs);
}

// Every way a rested device is woken returns only once it has mixed again:
// a sound set playing then goes into a running stream and is heard from its
// first sample (the first mix after a resume comes some 15 to 25 ms later).
TEST(SoundOutputRest, EveryWakeReturnsOnceTheDeviceMixesAgain) {
  ASSERT_TRUE(alutInit(nullptr, nullptr) == AL_TRUE) << alutGetErrorString(alutGetError());
  ASSERT_GE(MixedNs(), 0) << "OpenAL Soft without its device clock";
  const ALuint buffer = alutCreateBufferWaveform(ALUT_WAVEFORM_SINE, 440, 0, 0.1f);
  ALuint sources[2] = {};
  alGenSources(2, sources);
  for (ALuint s : sources) alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
  struct Case {
    const char* what;
    void (*wake)(const ALuint* sources);
  } cases[] = {
      {"one source set playing", [](const ALuint* s) { alSourcePlay(s[0]); }},
      {"sources set playing together", [](const ALuint* s) { alSourcePlayv(2, s); }},
      {"woken ahead of a sound", [](const ALuint*) { WakeSoundOutput(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A sound, then a silence that rests the device.
    alSourcePlayv(2, sources);
    ASSERT_TRUE(PlaysToTheEnd(sources[0]) && PlaysToTheEnd(sources[1]));
    RestSoundOutputWhenSilent(0);
    ASSERT_TRUE(SoundOutputResting());
    // A second and more of rest, as between a learner's answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const ALCint64SOFT rested = MixedNs();
    EXPECT_EQ(MixedNs(), rested) << "a rested device mixes nothing";
    const auto t0 = std::chrono::steady_clock::now();
    c.wake(sources);
    EXPECT_TRUE(MixedSinceOrBoundPassed(rested, t0)) << "the wake returned before the device mixed";
  }
  alDeleteSources(2, sources);
  alDeleteBuffers(1, &buffer);
  alutExit();
}

// The wake at a tick's end of a device kept awake waits for no mix, so that
// a screen's first tick is not held by the sound server; the first mix is
// told by SoundOutputWaking, and a sound set playing before it comes waits
// for it as every wake does.
TEST(SoundOutputRest, AKeptAwakeDeviceIsResumedWithoutWaitingAndASoundWaitsForTheFirstMix) {
  ASSERT_TRUE(alutInit(nullptr, nullptr) == AL_TRUE) << alutGetErrorString(alutGetError());
  ASSERT_GE(MixedNs(), 0) << "OpenAL Soft without its device clock";
  const ALuint buffer = alutCreateBufferWaveform(ALUT_WAVEFORM_SINE, 440, 0, 0.1f);
  ALuint source = 0;
  alGenSources(1, &source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  struct Case {
    const char* what;
    bool playAtOnce;  // a sound set playing right after the wake, before its mix
  } cases[] = {{"the mix comes on its own", false}, {"a sound set playing meanwhile", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alSourcePlay(source);
    ASSERT_TRUE(PlaysToTheEnd(source));
    RestSoundOutputWhenSilent(0);
    ASSERT_TRUE(SoundOutputResting());
    EXPECT_FALSE(SoundOutputWaking()) << "a resting device is no wake";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ALCint64SOFT rested = MixedNs();
    const int64_t waitsBefore = SoundOutputMixWaits();
    KeepSoundOutputAwake(true);
    const auto t0 = std::chrono::steady_clock::now();
    RestSoundOutputWhenSilent(0);
    EXPECT_FALSE(SoundOutputResting());
    // Counted, not read from the clock: the first mix may well come between
    // the tick's end and a reading of the clock without having been waited for.
    EXPECT_EQ(SoundOutputMixWaits(), waitsBefore) << "the tick's end waited for the device's first mix";
    if (c.playAtOnce) {
      alSourcePlay(source);
      EXPECT_TRUE(MixedSinceOrBoundPassed(rested, t0)) << "a sound was set playing before the device mixed";
      EXPECT_FALSE(SoundOutputWaking());
      EXPECT_TRUE(PlaysToTheEnd(source));
    } else {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (SoundOutputWaking() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_FALSE(SoundOutputWaking()) << "the wake never ended";
      EXPECT_TRUE(MixedSinceOrBoundPassed(rested, t0)) << "the wake ended before the device mixed";
    }
    KeepSoundOutputAwake(false);
  }
  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
  alutExit();
}

// When the rest at a tick's end has its next work: never while the device
// rests, at every tick while a source plays or the device is kept awake,
// else once the silence has lasted.
TEST(SoundOutputRest, TheRestIsDueWhenItsSilenceHasLasted) {
  ASSERT_TRUE(alutInit(nullptr, nullptr) == AL_TRUE) << alutGetErrorString(alutGetError());
  const ALuint buffer = alutCreateBufferWaveform(ALUT_WAVEFORM_SINE, 440, 0, 0.2f);
  ALuint source = 0;
  alGenSources(1, &source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcePlay(source);
  EXPECT_EQ(SoundOutputRestDueMs(60000), 0) << "while a source plays";
  ASSERT_TRUE(PlaysToTheEnd(source));
  RestSoundOutputWhenSilent(60000);
  const int due = SoundOutputRestDueMs(60000);
  EXPECT_GT(due, 50000);
  EXPECT_LE(due, 60000);
  RestSoundOutputWhenSilent(0);
  ASSERT_TRUE(SoundOutputResting());
  EXPECT_EQ(SoundOutputRestDueMs(0), -1) << "while the device rests";
  KeepSoundOutputAwake(true);
  EXPECT_EQ(SoundOutputRestDueMs(60000), 0) << "while the device is kept awake";
  RestSoundOutputWhenSilent(0);
  KeepSoundOutputAwake(false);
  EXPECT_GT(SoundOutputRestDueMs(60000), 50000) << "the silence counts from the last wake";
  EXPECT_EQ(SoundOutputRestDueMs(0), 0) << "a silence that has lasted";
  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
  alutExit();
}

}  // namespace
