#include "music/media_voices.h"

#include "media/sample_bank.h"
#include "media/sound.h"

MediaVoiceLayer ProgramVoiceLayer;

uint32_t MediaVoiceLayer::VoiceSource(int32_t voice) { return Sources[7 + voice]; }

uint32_t MediaVoiceLayer::SampleBuffer(int32_t slot) {
  return ::SampleBuffer(slot);
}

uint32_t MediaVoiceLayer::ToneBuffer(int32_t voice) { return ToneBuffers[voice - 1]; }

void MediaVoiceLayer::StopSource(uint32_t source) { ::StopSource(source); }

void MediaVoiceLayer::PlaySource(uint32_t source) { ::PlaySource(source); }

void MediaVoiceLayer::SetVoiceSource(uint32_t source, uint32_t buffer, int32_t gainPercent, int32_t xPercent,
                                     int32_t row, float position[3]) {
  ::SetVoiceSource(source, buffer, gainPercent, xPercent, row, position);
}

void MediaVoiceLayer::SynthesizeTone(uint32_t source, int32_t lengthMs, uint32_t buffer, double frequency) {
  ALuint s = source, b = buffer;
  ::SynthesizeTone(s, lengthMs, b, frequency);
}

void MediaVoiceLayer::SynthesizeTwoTones(uint32_t source, int32_t length1Ms, int32_t length2Ms, double frequency1,
                                         double frequency2, int32_t gapMs, uint32_t buffer) {
  ALuint s = source, b = buffer;
  ::SynthesizeTwoTones(s, length1Ms, length2Ms, frequency1, frequency2, gapMs, b);
}
