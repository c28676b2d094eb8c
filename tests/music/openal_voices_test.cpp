// The voice layer on real OpenAL: a chord played by the chord player on the
// default device (the test sound server's null sink under scripts/test.sh).
#include "music/openal_voices.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/helpers.h"

#include "music/chord_player.h"
#include "music/voices.h"

namespace {

TEST(SineSynthesis, ToneEndsAtTheEndOfAWholeCycle) {
  std::vector<int16_t> samples;
  AppendSineTone(samples, 10, 440.0);
  EXPECT_EQ(samples.size(), 502u);  // 441 runs on through the fifth cycle
  EXPECT_LT(samples.back(), 0);
  EXPECT_EQ(samples[0], 0);
  int16_t peak = 0;
  for (int16_t s : samples) peak = std::max<int16_t>(peak, s);
  EXPECT_NEAR(peak, 28000, 5);

  // N in a negative half cycle ends with that half cycle.
  samples.clear();
  AppendSineTone(samples, 2, 440.0);  // N = 88: 0.88 cycles, in the negative half
  EXPECT_EQ(samples.size(), 101u);
  EXPECT_LT(samples.back(), 0);
  EXPECT_GE(std::sin(2 * M_PI * 101 * 440.0 / 44100.0), 0.0);

  // A two-tone figure: gaps of gapMs * 44.1 + 1 zero samples.
  std::vector<int16_t> two;
  AppendSineTone(two, 10, 440.0);
  two.insert(two.end(), 442, 0);
  AppendSineTone(two, 10, 440.0);
  EXPECT_EQ(two.size(), 502u + 442u + 502u);
}

class OpenAlChord : public testing::Test {
 protected:
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint sources[4] = {};
  ALuint tones[4] = {};
  ALuint bank[280] = {};
  OpenAlVoiceLayer* layer = nullptr;
  VoiceSoundLayer* previous = nullptr;

  void SetUp() override {
    device = alcOpenDevice(nullptr);
    if (device == nullptr) GTEST_SKIP() << "no sound device (run under scripts/test.sh)";
    context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    alcMakeContextCurrent(context);
    alGenSources(4, sources);
    alGenBuffers(4, tones);
    alGenBuffers(280, bank);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
    layer = new OpenAlVoiceLayer(sources, tones, bank, 280);
    previous = SetVoiceSoundLayer(layer);
  }
  void TearDown() override {
    if (device == nullptr) return;
    StopAllVoices();
    SetVoiceSoundLayer(previous);
    delete layer;
    alDeleteSources(4, sources);
    alDeleteBuffers(4, tones);
    alDeleteBuffers(280, bank);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  ALint State(int voice) {
    ALint state = 0;
    alGetSourcei(sources[voice - 1], AL_SOURCE_STATE, &state);
    return state;
  }
};

TEST_F(OpenAlChord, ATriadSoundsTogetherOnTheDeviceAndStopsWithTheFigure) {
  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Sinus;
  ResetVoices(14);
  SetActiveVoiceCount(0);
  PlaySineTriad(4000, 220.0, 277.183, 329.628);
  ChordPlaybackTick();  // the tick after the start: the three voices begin
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int v = 1; v <= 3; ++v) {
    EXPECT_EQ(State(v), AL_PLAYING) << v;
    ALint offset = 0, size = 0, buffer = 0;
    // The device may take a moment to start its stream.
    for (int wait = 0; wait < 200 && offset == 0; ++wait) {
      alGetSourcei(sources[v - 1], AL_SAMPLE_OFFSET, &offset);
      if (offset == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    alGetSourcei(sources[v - 1], AL_BUFFER, &buffer);
    alGetBufferi(tones[v - 1], AL_SIZE, &size);
    EXPECT_GT(offset, 0) << "the device consumes the tone";
    EXPECT_EQ(static_cast<ALuint>(buffer), tones[v - 1]);
    EXPECT_GE(size, 2 * 176400);  // four seconds of mono 16-bit samples
    ALfloat gain = 0, position[3] = {};
    alGetSourcef(sources[v - 1], AL_GAIN, &gain);
    alGetSourcefv(sources[v - 1], AL_POSITION, position);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_FLOAT_EQ(position[0], 0.0f);
    EXPECT_FLOAT_EQ(position[2], 2.0f);  // three voices together
  }
  EXPECT_NE(State(4), AL_PLAYING);
  for (int t = 2; t <= 81; ++t) ChordPlaybackTick();
  for (int v = 1; v <= 3; ++v) EXPECT_EQ(State(v), AL_STOPPED) << v;
  EXPECT_EQ(ChordPlaybackState, 0);
}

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

// The null sink's monitor records what the device played: the three tones of
// the triad are there, a tone outside the chord is not.
TEST_F(OpenAlChord, TheTriadIsHeardOnTheSoundServer) {
  const char* monitor = std::getenv("SONOPTRA_NULL_MONITOR");
  if (monitor == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test.sh)";
  testsupport::MicrophoneLock captureLock;  // one capturing test at a time
  testsupport::TempDir dir;
  const std::string wav = dir / "monitor.wav";
  std::atomic<int> recorder{0};
  std::thread recording([&] {
    testsupport::RunProcess({"/usr/bin/parecord", std::string("--device=") + monitor, "--rate=44100", "--channels=1",
                             "--format=s16le", "--file-format=wav", wav},
                            {}, 20000, [](int pid, void* ctx) { static_cast<std::atomic<int>*>(ctx)->store(pid); },
                            &recorder);
  });
  while (recorder.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  for (int k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Sinus;
  ResetVoices(14);
  SetActiveVoiceCount(0);
  PlaySineTriad(4000, 220.0, 277.183, 329.628);
  ChordPlaybackTick();
  // Let the chord sound a second and a half from the moment the device starts it.
  ALint offset = 0;
  for (int wait = 0; wait < 500 && offset == 0; ++wait) {
    alGetSourcei(sources[0], AL_SAMPLE_OFFSET, &offset);
    if (offset == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  StopAllVoices();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(recorder.load(), SIGINT);  // parecord finishes its file on SIGINT
  recording.join();

  const std::string bytes = testsupport::ReadFile(wav);
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  std::vector<int16_t> samples((bytes.size() - data - 8) / 2);
  std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
  // Keep the loud part.
  std::vector<int16_t> loud;
  for (int16_t v : samples)
    if (!loud.empty() || std::abs(v) > 2000) loud.push_back(v);
  ASSERT_GT(loud.size(), 11025u) << "nothing was heard";
  loud.resize(11025);
  const double off = TonePower(loud, 250.0);
  for (double f : {220.0, 277.183, 329.628}) EXPECT_GT(TonePower(loud, f), 100 * off) << f;
}

}  // namespace
