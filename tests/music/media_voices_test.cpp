// Voice playback on the program's own sound objects: the chord voices'
// sources (entries 8..11 of the shared sources), their tone buffers and the
// sample bank, played by the chord player on the default device (under
// scripts/test.sh a null sink of the test sound server, recorded from its
// monitor).
#include "music/media_voices.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "singing/exercise_result.h"
#include "singing/screen_sounds.h"
#include "core/screens.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/pitch.h"
#include "music/voices.h"
#include "media/media_fixtures.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/test_environment.h"

// The mutexes this thread has locked (the linker routes every call of the
// program's code and the tests' to pthread_mutex_lock here, --wrap).
thread_local long MutexLocksHere = 0;
extern "C" int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex) {
  ++MutexLocksHere;
  return __real_pthread_mutex_lock(mutex);
}

namespace {

class ProgramVoices : public testing::Test {
 protected:
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  VoiceSoundLayer* previous = nullptr;

  // Under the test sound server the voices play into a null sink of this
  // test program's own, so that sounds of tests running beside it never mix
  // into what is recorded here.
  static const std::string& PrivateSink() {
    static const std::string name = [] {
      if (std::getenv("SONOPTRA_NULL_MONITOR") == nullptr) return std::string();
      const std::string sink = "musicvoices" + std::to_string(::getpid());
      const auto r = testsupport::RunProcess(
          {"/usr/bin/pactl", "load-module", "module-null-sink", "sink_name=" + sink, "rate=44100"}, {}, 10000);
      if (r.exitCode != 0) return std::string();
      return sink;
    }();
    return name;
  }

  void SetUp() override {
    // For this test's streams; the reset before the next test takes it away.
    if (!PrivateSink().empty()) {
      ::setenv("PULSE_SINK", PrivateSink().c_str(), 1);
      ::setenv("SONOPTRA_NULL_MONITOR", (PrivateSink() + ".monitor").c_str(), 1);
    }
    device = alcOpenDevice(nullptr);
    if (device == nullptr) SONOPTRA_MISSING() << "no sound device (run under scripts/test.sh)";
    context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    alcMakeContextCurrent(context);
    alGenSources(kSourceCount, Sources);
    alGenBuffers(kToneBufferCount, ToneBuffers);
    alGenBuffers(kToneBufferCount, SpareToneBuffers);
    alGenBuffers(kSampleBufferCount, SampleBuffers);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
    if (PcmWorkBuffer == nullptr) MediaUnitInit();
    previous = SetVoiceSoundLayer(&ProgramVoiceLayer);
    StopAllVoices();
  }
  void TearDown() override {
    if (device == nullptr) return;
    StopAllVoices();
    SetVoiceSoundLayer(previous);
    alDeleteSources(kSourceCount, Sources);
    alDeleteBuffers(kToneBufferCount, ToneBuffers);
    alDeleteBuffers(kToneBufferCount, SpareToneBuffers);
    alDeleteBuffers(kSampleBufferCount, SampleBuffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  ALuint VoiceSourceName(int voice) { return Sources[7 + voice]; }

  ALint State(int voice) {
    ALint state = 0;
    alGetSourcei(VoiceSourceName(voice), AL_SOURCE_STATE, &state);
    return state;
  }

  // Waits until the device has started playing voice 1's source.
  void WaitForPlayback() {
    ALint offset = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kProgramStepMs);
    while (offset == 0 && std::chrono::steady_clock::now() < deadline) {
      alGetSourcei(VoiceSourceName(1), AL_SAMPLE_OFFSET, &offset);
      if (offset == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Records the null sink's monitor from before start() until a quarter of
  // a second of loud sound has come, then calls stop(); the loud part of the
  // recording, or an empty vector without the test sound server or when
  // nothing loud comes.
  template <typename Start, typename Stop>
  std::vector<int16_t> RecordWhile(Start start, Stop stop) {
    if (PrivateSink().empty()) return {};
    testsupport::TempDir dir;
    mediatest::MonitorRecording recording(dir / "monitor.raw");  // connected once it returns
    if (!recording.started()) return {};
    const auto loud = [](const std::vector<int16_t>& samples) {
      std::vector<int16_t> from;
      for (int16_t v : samples)
        if (!from.empty() || std::abs(v) > 1000) from.push_back(v);
      return from;
    };
    start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kProgramStepMs);
    while (loud(recording.SamplesSoFar()).size() <= 11025 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop();
    return loud(recording.Samples());
  }
};

// Power of one frequency in the samples (Goertzel), normalised by length.
double TonePower(const std::vector<int16_t>& samples, double frequency) {
  const double w = 2 * M_PI * frequency / 44100.0, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int16_t x : samples) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / samples.size();
}

TEST_F(ProgramVoices, ASineTriadSoundsTogetherAndStopsWithTheFigure) {
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Sinus;
  ResetVoices(14);
  SetActiveVoiceCount(0);
  PlaySineTriad(4000, 220.0, 277.183, 329.628);
  ChordPlaybackTick();  // the tick after the start: the three voices begin
  WaitForPlayback();
  for (int v = 1; v <= 3; ++v) {
    EXPECT_EQ(State(v), AL_PLAYING) << v;
    ALint offset = 0, size = 0, buffer = 0;
    alGetSourcei(VoiceSourceName(v), AL_SAMPLE_OFFSET, &offset);
    alGetSourcei(VoiceSourceName(v), AL_BUFFER, &buffer);
    alGetBufferi(ToneBuffers[v - 1], AL_SIZE, &size);
    EXPECT_GT(offset, 0) << "the device consumes the tone";
    EXPECT_EQ(static_cast<ALuint>(buffer), ToneBuffers[v - 1]);
    EXPECT_GE(size, 2 * 176400);  // four seconds of mono 16-bit samples
    ALfloat gain = 0, position[3] = {};
    alGetSourcef(VoiceSourceName(v), AL_GAIN, &gain);
    alGetSourcefv(VoiceSourceName(v), AL_POSITION, position);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_FLOAT_EQ(position[0], 0.0f);
    EXPECT_FLOAT_EQ(position[2], 2.0f);  // three voices together
  }
  EXPECT_NE(State(4), AL_PLAYING);
  for (int t = 2; t <= 81; ++t) ChordPlaybackTick();
  for (int v = 1; v <= 3; ++v) EXPECT_EQ(State(v), AL_STOPPED) << v;
  EXPECT_EQ(ChordPlaybackState, 0);
}

// A voice's tones made ahead go into the tone buffer its source does not
// hold, while what it sounds goes on; the play then binds the buffer that
// holds its tones, and makes them only when none does.
TEST_F(ProgramVoices, TonesMadeAheadAreBoundByTheirPlay) {
  ResetVoices(14);
  LiveVoices[1].Instrument = Sinus;
  LiveVoices[1].Active = 1;
  PlayedVoices[1] = LiveVoices[1];
  for (int k = 2; k <= 4; ++k) PlayedVoices[k].Active = 0;
  auto samples = [](double ms, double hz) {
    static std::vector<int16_t> room(400000);
    return BuildToneSamples(room.data(), static_cast<int64_t>(room.size()), ms, hz);
  };
  const int64_t lone = samples(2000, 440.0);
  const int64_t two = samples(500, 330.0) + std::llround(100 * 44.1) + 1 + samples(500, 550.0);
  const int64_t twoLongerGap = two + std::llround(110 * 44.1) - std::llround(100 * 44.1);
  auto lone440 = [] {
    LiveVoices[1].ToneFrequency = 440.0;
    LiveVoices[1].ToneMs = 2000;
  };
  const struct Step {
    const char* what;
    std::function<void()> set;
    bool ahead;
    ALuint* boundFrom;  // ToneBuffers or SpareToneBuffers
    int64_t samples;
  } steps[] = {
      {"a lone tone played without making it ahead", lone440, false, ToneBuffers, lone},
      {"two tones made ahead while it sounds", [] { SetVoiceTwoToneA(1, 330.0, 550.0, 500, 500, 100); }, true,
       SpareToneBuffers, two},
      {"the lone tone again: still held", lone440, true, ToneBuffers, lone},
      {"the two tones with a longer gap", [] { SetVoiceTwoToneA(1, 330.0, 550.0, 500, 500, 110); }, true,
       SpareToneBuffers, twoLongerGap},
      {"the lone tone once more", lone440, false, ToneBuffers, lone},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.set();
    ALint before = 0;
    alGetSourcei(VoiceSourceName(1), AL_BUFFER, &before);
    const ALint stateBefore = State(1);
    if (step.ahead) {
      MakeVoiceTonesAhead(1);
      ALint held = 0;
      alGetSourcei(VoiceSourceName(1), AL_BUFFER, &held);
      EXPECT_EQ(held, before) << "making tones ahead changed what the voice sounds";
      EXPECT_EQ(State(1), stateBefore);
    }
    StartChordPlayback(11, 0);
    ChordPlaybackTick();
    ALint bound = 0, size = 0;
    alGetSourcei(VoiceSourceName(1), AL_BUFFER, &bound);
    EXPECT_EQ(static_cast<ALuint>(bound), step.boundFrom[0]);
    alGetBufferi(static_cast<ALuint>(bound), AL_SIZE, &size);
    EXPECT_EQ(size, 2 * step.samples);
    EXPECT_EQ(State(1), AL_PLAYING);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
  }
}

// The null sink's monitor records what the device played: the three tones of
// the triad are there, a tone outside the chord is not.
TEST_F(ProgramVoices, TheSineTriadIsHeardOnTheSoundServer) {
  if (PrivateSink().empty()) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Sinus;
  std::vector<int16_t> heard = RecordWhile(
      [&] {
        ResetVoices(14);
        SetActiveVoiceCount(0);
        PlaySineTriad(4000, 220.0, 277.183, 329.628);
        ChordPlaybackTick();
      },
      [] { StopAllVoices(); });
  ASSERT_GT(heard.size(), 11025u) << "nothing was heard";
  heard.resize(11025);
  const double off = TonePower(heard, 250.0);
  for (double f : {220.0, 277.183, 329.628}) EXPECT_GT(TonePower(heard, f), 100 * off) << f;
}

// Three flute voices of the pitches, packed and started together.
void StartFluteChord(const int32_t (&pitches)[3]) {
  ResetVoices(27);
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
  for (int k = 1; k <= 3; ++k) {
    LiveVoices[k].Pitch = pitches[k - 1];
    LiveVoices[k].StaffCode = SemitoneToStaffCode(pitches[k - 1]);
    LiveVoices[k].Active = 1;
  }
  PackActiveVoices();
  StartChordPlayback(11, 0);
  ChordPlaybackTick();
}

// A C major chord of flute samples from the sample bank, packed and played
// together: the three notes' fundamentals are heard.
TEST_F(ProgramVoices, AFluteChordFromTheSampleBankIsHeard) {
  if (PrivateSink().empty()) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  const std::string sounds = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/";
  if (!std::filesystem::exists(sounds + SampleFileName(25))) SONOPTRA_MISSING() << "needs the built data folder";
  const int32_t pitches[3] = {27, 31, 34};  // C4 E4 G4
  for (int32_t p : pitches) {
    const int32_t slot = FluteSampleSlot(p);
    ASSERT_TRUE(LoadOggIntoBuffer(sounds + SampleFileName(slot), SampleBuffers[slot]));
  }
  std::vector<int16_t> heard = RecordWhile(
      [&] {
        // Live voices out of pitch order; packing puts them in order for the player.
        const int32_t live[3] = {34, 27, 31};
        StartFluteChord(live);
        for (int v = 1; v <= 3; ++v) EXPECT_EQ(VoicePlayingSlot[v], FluteSampleSlot(live[v - 1])) << v;
      },
      [] {
        for (int t = 2; t <= 81; ++t) ChordPlaybackTick();
      });
  ASSERT_GT(heard.size(), 11025u) << "nothing was heard";
  heard.resize(11025);
  const double off = TonePower(heard, 285.0);
  for (int32_t p : pitches) EXPECT_GT(TonePower(heard, FrequencyTable[p]), 10 * off) << p;
  for (int v = 1; v <= 3; ++v) EXPECT_EQ(State(v), AL_STOPPED) << v;
}

// Ticks (StartHeldSounds, as each frame calls it) until nothing is held;
// false when something still is after a minute.
bool TickUntilNothingHeld() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (StartHeldSounds(); SoundsHeld() && std::chrono::steady_clock::now() < deadline; StartHeldSounds())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !SoundsHeld();
}

// The same chord from a bank that holds nothing decoded yet: one sample was
// asked for ahead (a worker decodes it), the others are asked for as the
// chord binds them. The chord's play does not decode them: it is held, and a
// later tick that finds them all decoded starts the three together; all are
// heard, and all are given back afterwards.
TEST_F(ProgramVoices, AFluteChordOfSamplesNotYetDecodedIsHeldAndHeardOnceTheyAre) {
  if (PrivateSink().empty()) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  const std::string sounds = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/";
  if (!std::filesystem::exists(sounds + SampleFileName(25))) SONOPTRA_MISSING() << "needs the built data folder";
  const int32_t pitches[3] = {27, 31, 34};  // C4 E4 G4
  for (int32_t p : pitches) SamplePaths[FluteSampleSlot(p)] = sounds + SampleFileName(FluteSampleSlot(p));
  PrepareSamples({FluteSampleSlot(31)});
  bool held = false, silentWhileHeld = true, started = false;
  std::vector<int16_t> heard = RecordWhile(
      [&] {
        StartFluteChord(pitches);
        held = SoundsHeld();
        for (int v = 1; v <= 3; ++v) silentWhileHeld = silentWhileHeld && State(v) != AL_PLAYING;
        started = TickUntilNothingHeld();
      },
      [] {
        for (int t = 2; t <= 81; ++t) ChordPlaybackTick();
      });
  ASSERT_TRUE(started) << "the held chord never started";
  EXPECT_TRUE(held) << "the play decoded its samples in place";
  EXPECT_TRUE(silentWhileHeld) << "a voice sounded before the others were bound";
  for (int32_t p : pitches) EXPECT_TRUE(SampleLoaded(FluteSampleSlot(p))) << p;
  StopAllVoices();
  ReleaseSamples();
  for (int32_t p : pitches) {
    EXPECT_FALSE(SampleLoaded(FluteSampleSlot(p))) << p;
    SamplePaths[FluteSampleSlot(p)].clear();
  }
  ASSERT_GT(heard.size(), 11025u) << "nothing was heard";
  heard.resize(11025);
  const double off = TonePower(heard, 285.0);
  for (int32_t p : pitches) EXPECT_GT(TonePower(heard, FrequencyTable[p]), 10 * off) << p;
}

// A held play goes when its voices are stopped, or when its screen is left,
// before its samples come: no tick starts it afterwards. The samples still
// come into their buffers, and a play of them now starts at once.
TEST_F(ProgramVoices, AHeldChordStoppedOrLeftBeforeItsSamplesComeNeverStarts) {
  const std::string sounds = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/";
  if (!std::filesystem::exists(sounds + SampleFileName(25))) SONOPTRA_MISSING() << "needs the built data folder";
  struct Case {
    const char* name;
    void (*drop)();
  };
  const Case kCases[] = {
      {"voices stopped", [] { StopAllVoices(); }},
      {"screen left", [] { ReleaseScreenSounds(ScreenExerciseResult); }},
  };
  const int32_t pitches[3] = {27, 31, 34};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int32_t p : pitches) SamplePaths[FluteSampleSlot(p)] = sounds + SampleFileName(FluteSampleSlot(p));
    ReleaseScreenSounds(ScreenNameIntervalLesson);
    StartFluteChord(pitches);
    ASSERT_TRUE(SoundsHeld());
    c.drop();
    // The samples come meanwhile, asked for by the play.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto allDecoded = [&] {
      for (int32_t p : pitches)
        if (!SampleDecoded(FluteSampleSlot(p))) return false;
      return true;
    };
    while (!allDecoded() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(allDecoded());
    StartHeldSounds();
    for (int v = 1; v <= 3; ++v) EXPECT_NE(State(v), AL_PLAYING) << "voice " << v;
    StartFluteChord(pitches);
    EXPECT_FALSE(SoundsHeld());
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(State(v), AL_PLAYING) << "voice " << v;
    StopAllVoices();
    ReleaseSamples();
    for (int32_t p : pitches) SamplePaths[FluteSampleSlot(p)].clear();
  }
}

// A voice's source given another sound while its chord is held keeps that
// sound: its sample, once decoded, is not bound over it (a playing source
// cannot take a buffer) and the rest of the chord starts without it.
TEST_F(ProgramVoices, AHeldVoiceWhoseSourceIsTakenOverKeepsItsNewSound) {
  const std::string sounds = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/";
  if (!std::filesystem::exists(sounds + SampleFileName(25))) SONOPTRA_MISSING() << "needs the built data folder";
  const int32_t pitches[3] = {27, 31, 34};
  for (int32_t p : pitches) SamplePaths[FluteSampleSlot(p)] = sounds + SampleFileName(FluteSampleSlot(p));
  ReleaseScreenSounds(ScreenNameIntervalLesson);
  StartFluteChord(pitches);
  ASSERT_TRUE(SoundsHeld());
  const ALuint first = VoiceSourceName(1);
  ALuint other = 0;
  alGenBuffers(1, &other);
  const std::vector<int16_t> hum(44100, 1000);
  alBufferData(other, AL_FORMAT_MONO16, hum.data(), static_cast<ALsizei>(hum.size() * sizeof(int16_t)), 44100);
  alSourcei(first, AL_BUFFER, static_cast<ALint>(other));
  alSourcei(first, AL_LOOPING, AL_TRUE);
  alSourcePlay(first);
  ASSERT_EQ(State(1), AL_PLAYING);
  ASSERT_TRUE(TickUntilNothingHeld()) << "the rest of the chord never started";
  ALint bound = 0;
  alGetSourcei(first, AL_BUFFER, &bound);
  EXPECT_EQ(static_cast<ALuint>(bound), other);
  EXPECT_EQ(State(1), AL_PLAYING);
  for (int v = 2; v <= 3; ++v) EXPECT_EQ(State(v), AL_PLAYING) << "voice " << v;
  alSourcei(first, AL_LOOPING, AL_FALSE);
  StopAllVoices();
  alSourcei(first, AL_BUFFER, 0);
  alDeleteBuffers(1, &other);
  ReleaseSamples();
  for (int32_t p : pitches) SamplePaths[FluteSampleSlot(p)].clear();
}

// A lesson entered again from the menu with the instrument the last one left
// in its voices: the menu gave the samples back, and the lesson's
// preparation has every sample its voices may sound decoded again (on the
// workers) and in its buffer before it lets the first question come, so
// that no question's tick decodes one.
TEST_F(ProgramVoices, ALessonEnteredAgainHasItsInstrumentDecodedBeforeItsFirstQuestion) {
  const std::string sounds = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/";
  if (!std::filesystem::exists(sounds + SampleFileName(25))) SONOPTRA_MISSING() << "needs the built data folder";
  std::vector<int32_t> flute;
  for (int32_t pitch = 3; pitch <= 51; ++pitch) flute.push_back(FluteSampleSlot(pitch));
  for (int32_t k : flute) SamplePaths[k] = sounds + SampleFileName(k);
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
  const auto ready = [] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!LessonSoundsReady() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return LessonSoundsReady();
  };
  for (const char* visit : {"first visit", "entered again from the menu"}) {
    SCOPED_TRACE(visit);
    PrepareScreenSounds(ScreenNameIntervalLesson);
    ASSERT_TRUE(ready()) << "the samples were never decoded";
    for (int32_t k : flute) EXPECT_TRUE(SampleLoaded(k)) << k;
    // Back on the menu: everything is given back.
    ReleaseScreenSounds(ScreenNameIntervalLesson);
    ReleaseScreenSounds(ScreenLessonMenu);
    for (int32_t k : flute) ASSERT_FALSE(SampleLoaded(k)) << k;
  }
  for (int32_t k : flute) SamplePaths[k].clear();
}

// A question's frame binds its voices to samples the lesson's preparation
// has put into their buffers: the bank hands them over without the lock its
// decoding workers take (here still busy with samples asked for later), so
// that a worker a busy machine puts off while it holds that lock cannot hold
// the question's sound back, nor make the drawing thread give up its
// processor, which a busy machine may take long to give back.
TEST_F(ProgramVoices, VoicesBoundToSamplesInTheirBuffersTakeNoLock) {
  const std::string sounds = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/";
  if (!std::filesystem::exists(sounds + SampleFileName(25))) SONOPTRA_MISSING() << "needs the built data folder";
  std::vector<int32_t> used;
  for (int32_t pitch = 3; pitch <= 51; ++pitch) used.push_back(FluteSampleSlot(pitch));
  for (int32_t pitch = 3; pitch <= 51; ++pitch) used.push_back(SinusSampleSlot(pitch));
  for (int32_t k : used) SamplePaths[k] = sounds + SampleFileName(k);
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!LessonSoundsReady() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(LessonSoundsReady()) << "the samples were never decoded";
  // The workers go on with another instrument meanwhile.
  std::vector<int32_t> later(used.begin() + 49, used.end());
  PrepareSamples(later);
  // The range's ends and a chord in its middle.
  const int32_t kChords[][4] = {{3, 15, 27, 51}, {20, 24, 27, 32}};
  for (const auto& pitches : kChords) {
    for (int v = 1; v <= 4; ++v) {
      LiveVoices[v].ToneFrequency = 0.0;
      LiveVoices[v].StaffCode = SemitoneToStaffCode(pitches[v - 1]);
    }
    const long before = MutexLocksHere;
    for (int v = 1; v <= 4; ++v) PlayVoice(v, 4);
    EXPECT_EQ(MutexLocksHere - before, 0) << "locks taken binding the chord from pitch " << pitches[0];
    for (int v = 1; v <= 4; ++v) {
      ALint buffer = 0;
      alGetSourcei(VoiceSourceName(v), AL_BUFFER, &buffer);
      EXPECT_EQ(VoiceSampleSlot[v], FluteSampleSlot(pitches[v - 1])) << "voice " << v;
      EXPECT_EQ(static_cast<ALuint>(buffer), SampleBuffers[VoiceSampleSlot[v]]) << "voice " << v;
    }
  }
  StopAllVoices();
  ReleaseScreenSounds(ScreenNameIntervalLesson);
  ReleaseScreenSounds(ScreenLessonMenu);
  for (int32_t k : used) SamplePaths[k].clear();
}

// The result screen sounds its grade clip on its first frame: every exercise
// lesson has the clips decoded by then, while it runs, so that no tick of
// the result screen waits for one.
TEST_F(ProgramVoices, AnExerciseLessonHasTheGradeClipsDecodedBeforeItsResult) {
  const std::string sounds = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/";
  if (!std::filesystem::exists(sounds + SampleFileName(kFeedbackClipFirst))) SONOPTRA_MISSING() << "needs the built data folder";
  struct ClipPaths {
    explicit ClipPaths(const std::string& sounds) {
      for (int32_t g = 0; g <= 5; ++g) SamplePaths[kFeedbackClipFirst + g] = sounds + SampleFileName(kFeedbackClipFirst + g);
    }
    ~ClipPaths() {
      for (int32_t g = 0; g <= 5; ++g) SamplePaths[kFeedbackClipFirst + g].clear();
    }
  } paths(sounds);
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = -1;
  for (const ScreenId lesson : {ScreenNameIntervalLesson, ScreenEarTraining50CentsLesson, ScreenTriadQualityLesson,
                                ScreenSingLowestNoteLesson, ScreenMatchNoteLesson, ScreenDescribeSoundLesson}) {
    SCOPED_TRACE(lesson);
    PrepareScreenSounds(lesson);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto allDecoded = [] {
      for (int32_t g = 0; g <= 5; ++g)
        if (!SampleDecoded(kFeedbackClipFirst + g)) return false;
      return true;
    };
    while (!allDecoded() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ReleaseScreenSounds(lesson);
    for (int32_t g = 0; g <= 5; ++g) EXPECT_TRUE(SampleDecoded(kFeedbackClipFirst + g)) << "grade " << g;
    ReleaseScreenSounds(ScreenLessonMenu);
    for (int32_t g = 0; g <= 5; ++g) ASSERT_FALSE(SampleDecoded(kFeedbackClipFirst + g)) << "given back at the menu";
    if (HasFailure()) return;
  }
}

}  // namespace
