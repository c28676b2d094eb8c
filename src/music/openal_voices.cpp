/*
 * Plays the voices through OpenAL and computes their sine tones as 16-bit mono samples. Most
 * OpenAL calls are followed by an error check that stops the program with a number of its own for
 * that call. A tone is built in memory and uploaded once its source is stopped and detached. The
 * arrays given to the constructor are not copied, so they must outlive the layer.
 */
#include "music/openal_voices.h"

#include <AL/al.h>

#include <cmath>

#include "shell/stop.h"
#include "shell/util.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

void Check(int32_t stopNumber) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stopNumber);
}

// The first alGetError discards an error left by an earlier call, which would otherwise be blamed
// on this stop. Detaching comes before any upload because OpenAL refuses to refill a buffer that a
// source still holds.
void StopAndDetach(uint32_t source, int32_t stopStop, int32_t detachStop) {
  alGetError();
  alSourceStop(source);
  Check(stopStop);
  alSourcei(source, AL_BUFFER, 0);
  Check(detachStop);
}

void Upload(uint32_t buffer, const std::vector<int16_t>& samples, int32_t stopNumber) {
  alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * 2), 44100);
  Check(stopNumber);
}

}  // namespace

void AppendSineTone(std::vector<int16_t>& samples, int32_t lengthMs, double frequency) {
  const int32_t n = Round(lengthMs * 44.1);
  const double step = kTwoPi * frequency / 44100.0;
  auto sample = [&](int32_t i) { return static_cast<int16_t>(Round(28000.0 * std::sin(i * step))); };
  for (int32_t i = 0; i <= n; ++i) samples.push_back(sample(i));
  // Runs on to the end of a cycle so that the next tone or silence joins without a jump. At 500
  // Hz, 1 ms gives n = 44, where the sine is still positive; a cycle is 88.2 samples, so the last
  // one is 88. Frequency 0 adds nothing here and leaves n + 1 zeros.
  int32_t k = n;
  while (std::sin(k * step) > 0) samples.push_back(sample(++k));
  while (std::sin((k + 1) * step) < 0) samples.push_back(sample(++k));
}

OpenAlVoiceLayer::OpenAlVoiceLayer(const uint32_t* voiceSources, const uint32_t* toneBuffers,
                                   const uint32_t* sampleBuffers, int32_t sampleBufferCount)
    : voiceSources_(voiceSources),
      toneBuffers_(toneBuffers),
      sampleBuffers_(sampleBuffers),
      sampleBufferCount_(sampleBufferCount) {}

uint32_t OpenAlVoiceLayer::VoiceSource(int32_t voice) { return voiceSources_[voice - 1]; }

uint32_t OpenAlVoiceLayer::SampleBuffer(int32_t slot) {
  return slot >= 0 && slot < sampleBufferCount_ ? sampleBuffers_[slot] : 0;
}

uint32_t OpenAlVoiceLayer::ToneBuffer(int32_t voice) { return toneBuffers_[voice - 1]; }

void OpenAlVoiceLayer::StopSource(uint32_t source) { alSourceStop(source); }

void OpenAlVoiceLayer::PlaySource(uint32_t source) {
  alGetError();
  alSourcePlay(source);
  Check(4036);
}

void OpenAlVoiceLayer::SetVoiceSource(uint32_t source, uint32_t buffer, int32_t gainPercent, int32_t xPercent,
                                      int32_t row, float position[3]) {
  alGetError();
  alSourcei(source, AL_BUFFER, 0);
  Check(4032);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  Check(4033);
  alSourcef(source, AL_GAIN, gainPercent / 100.0f);
  Check(4034);
  static constexpr float kDepth[5] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
  // x and z are also written back to the caller's array; position[1] is used as passed in.
  position[0] = xPercent / 100.0f;
  position[2] = row >= 0 && row <= 4 ? kDepth[row] : 3.0f;
  alSourcefv(source, AL_POSITION, position);
  Check(4035);
}

void OpenAlVoiceLayer::SynthesizeTone(uint32_t source, int32_t lengthMs, uint32_t buffer, double frequency) {
  StopAndDetach(source, 4011, 4012);
  std::vector<int16_t> samples;
  AppendSineTone(samples, lengthMs, frequency);
  Upload(buffer, samples, 4013);
}

void OpenAlVoiceLayer::SynthesizeTwoTones(uint32_t source, int32_t length1Ms, int32_t length2Ms, double frequency1,
                                          double frequency2, int32_t gapMs, uint32_t buffer) {
  StopAndDetach(source, 4014, 4015);
  std::vector<int16_t> samples;
  AppendSineTone(samples, length1Ms, frequency1);
  // A gap of 100 ms adds 4411 zero samples; with 0 the second tone follows directly.
  if (gapMs != 0) samples.insert(samples.end(), static_cast<size_t>(Round(gapMs * 44.1)) + 1, 0);
  AppendSineTone(samples, length2Ms, frequency2);
  Upload(buffer, samples, 4016);
}
