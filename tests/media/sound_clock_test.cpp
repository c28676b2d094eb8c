// Where on the device clock a source started and stopped, with mixes that
// come between the clock's reading and the play or the stop. A loopback
// device mixes only when asked to, so each mix is placed to the sample.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound_output.h"

namespace {
constexpr int kRate = 44100;

int64_t SamplesNs(int64_t samples) { return samples * 1000000000LL / kRate; }

class LoopbackSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"), ALC_TRUE);
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(render_, nullptr);
    device_ = open(nullptr);
    ASSERT_NE(device_, nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kRate, 0};
    context_ = alcCreateContext(device_, attributes);
    ASSERT_NE(context_, nullptr);
    ASSERT_EQ(alcMakeContextCurrent(context_), ALC_TRUE);
    // Two sources, each with a second of a tone of its own.
    alGenBuffers(2, buffers_);
    alGenSources(2, sources_);
    for (int i = 0; i < 2; ++i) {
      std::vector<int16_t> tone(kRate);
      for (std::size_t k = 0; k < tone.size(); ++k)
        tone[k] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * (440 + 110 * i) * double(k) / kRate)));
      alBufferData(buffers_[i], AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2), kRate);
      alSourcei(sources_[i], AL_BUFFER, static_cast<ALint>(buffers_[i]));
    }
    ASSERT_EQ(alGetError(), AL_NO_ERROR);
  }

  void TearDown() override {
    if (context_ != nullptr) {
      alDeleteSources(2, sources_);
      alDeleteBuffers(2, buffers_);
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    if (device_ != nullptr) alcCloseDevice(device_);
  }

  void Mix(int samples) {
    std::vector<float> out(static_cast<std::size_t>(samples) * 2);
    render_(device_, out.data(), samples);
  }

  int64_t Clock() const {
    ALCint64SOFT ns = 0;
    auto get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
    get(device_, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return ns;
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  ALuint buffers_[2] = {0, 0};
  ALuint sources_[2] = {0, 0};
};

TEST_F(LoopbackSound, TellsWhereASourceStartedAndStoppedThoughTheDeviceMixedSinceThen) {
  Mix(1000);
  const int64_t asked = Clock();
  alSourcePlayv(2, sources_);
  // Not mixed yet: it starts where the device mixes next.
  EXPECT_NEAR(SourceStartClockNs(sources_[0]), asked, 1);
  Mix(1024);
  Mix(700);
  // Two mixes later the clock has moved on, the start has not.
  ASSERT_NEAR(Clock(), asked + SamplesNs(1724), 1);
  EXPECT_NEAR(SourceStartClockNs(sources_[0]), asked, 1);

  const int64_t stopAsked = Clock();
  const int64_t stopped = PauseSourcesClockNs(sources_, 2);
  EXPECT_NEAR(stopped, stopAsked, 1);
  for (ALuint source : sources_) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
  }
  // Paused, the sources stay where they stopped however long the device mixes on.
  Mix(2048);
  ALint offset = 0;
  alGetSourcei(sources_[1], AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 1724);
}

TEST_F(LoopbackSound, TellsTheClockNowForASourceThatDoesNotPlay) {
  Mix(512);
  // Never played, and one that played to its end.
  EXPECT_NEAR(SourceStartClockNs(sources_[0]), Clock(), 1);
  alSourcePlay(sources_[1]);
  Mix(kRate + 1024);
  ALint state = AL_PLAYING;
  alGetSourcei(sources_[1], AL_SOURCE_STATE, &state);
  ASSERT_EQ(state, AL_STOPPED);
  EXPECT_NEAR(SourceStartClockNs(sources_[1]), Clock(), 1);
  EXPECT_NEAR(PauseSourcesClockNs(&sources_[1], 1), Clock(), 1);
}

}  // namespace
