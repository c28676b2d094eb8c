// The voice sound layer the program plays with: the chord voices' sources
// (entries 8..11 of the shared sources), the voices' tone buffers (two for
// each voice: what one sounds goes on while the other is filled ahead) and
// the sample bank, through the media unit's source and synthesis routines.
#pragma once
#include "music/playback.h"

class MediaVoiceLayer : public VoiceSoundLayer {
 public:
  uint32_t VoiceSource(int32_t voice) override;
  uint32_t SampleBuffer(int32_t slot) override;
  uint32_t ToneBuffer(int32_t voice) override;
  void StopSource(uint32_t source) override;
  void PlaySource(uint32_t source) override;
  void PlaySources(const uint32_t* sources, int32_t n) override;
  void StopSources(const uint32_t* sources, int32_t n) override;
  void SetVoiceSource(uint32_t source, uint32_t buffer, int32_t gainPercent, int32_t xPercent, int32_t row,
                      float position[3]) override;
  void SynthesizeTone(uint32_t source, int32_t lengthMs, uint32_t buffer, double frequency) override;
  void SynthesizeTwoTones(uint32_t source, int32_t length1Ms, int32_t length2Ms, double frequency1,
                          double frequency2, int32_t gapMs, uint32_t buffer) override;
  uint32_t ToneBufferHolding(int32_t voice, const ToneFigure& tones) override;
  void MakeTonesAhead(int32_t voice, const ToneFigure& tones) override;
};

// The layer the program starts with.
extern MediaVoiceLayer ProgramVoiceLayer;
