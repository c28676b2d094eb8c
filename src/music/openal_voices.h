// The voice sound layer on OpenAL: the chord voices' sources, the sample
// bank's buffers and the voices' tone buffers are OpenAL names that their
// owner (the sample bank) hands over.
#pragma once
#include <cstdint>
#include <vector>

#include "music/playback.h"

class OpenAlVoiceLayer : public VoiceSoundLayer {
 public:
  // voiceSources and toneBuffers: four names each (voices 1..4);
  // sampleBuffers: the bank indexed by slot (entry 0 unused).
  OpenAlVoiceLayer(const uint32_t* voiceSources, const uint32_t* toneBuffers, const uint32_t* sampleBuffers,
                   int32_t sampleBufferCount);

  uint32_t VoiceSource(int32_t voice) override;
  uint32_t SampleBuffer(int32_t slot) override;
  uint32_t ToneBuffer(int32_t voice) override;
  void StopSource(uint32_t source) override;
  void PlaySource(uint32_t source) override;
  void SetVoiceSource(uint32_t source, uint32_t buffer, int32_t gainPercent, int32_t xPercent, int32_t row,
                      float position[3]) override;
  void SynthesizeTone(uint32_t source, int32_t lengthMs, uint32_t buffer, double frequency) override;
  void SynthesizeTwoTones(uint32_t source, int32_t length1Ms, int32_t length2Ms, double frequency1,
                          double frequency2, int32_t gapMs, uint32_t buffer) override;

 private:
  const uint32_t* voiceSources_;
  const uint32_t* toneBuffers_;
  const uint32_t* sampleBuffers_;
  int32_t sampleBufferCount_;
};

// Appends a sine tone of about lengthMs at 44,100 Hz, amplitude 28,000,
// extended to end with the last negative sample of a whole cycle.
void AppendSineTone(std::vector<int16_t>& samples, int32_t lengthMs, double frequency);
