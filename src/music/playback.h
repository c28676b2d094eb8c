// Voice playback: prepares the sound source of a live voice (a sample of its
// instrument, a sine tone or a two-tone figure), starts prepared voices
// together and silences them.
//
// The OpenAL work goes through a VoiceSoundLayer, so that the chord player's
// timing can be checked against a recording of the calls; the program plays
// through the media unit's sources and sample bank (media_voices.h).
#pragma once
#include <cstdint>

#include "media/sound.h"
#include "music/voices.h"

struct TwoToneParams {
  double FirstFrequency = 0.0;
  double SecondFrequency = 0.0;
  int32_t FirstMs = 0;
  int32_t SecondMs = 0;
  int32_t GapMs = 0;
};

// The sound routines voice playback stands on, in the terms of the media
// layer: OpenAL source and buffer names and the binding of a voice source.
struct VoiceSoundLayer {
  virtual ~VoiceSoundLayer() = default;
  virtual uint32_t VoiceSource(int32_t voice) = 0;  // voice 1..4
  virtual uint32_t SampleBuffer(int32_t slot) = 0;  // sample bank slot 1..279
  virtual uint32_t ToneBuffer(int32_t voice) = 0;   // voice 1..4
  virtual void StopSource(uint32_t source) = 0;
  virtual void PlaySource(uint32_t source) = 0;
  // The sources start (stop) in one call, so that the device mixes none of
  // them without the others; a layer without such a call takes them one by one.
  virtual void PlaySources(const uint32_t* sources, int32_t n) {
    for (int32_t i = 0; i < n; ++i) PlaySource(sources[i]);
  }
  virtual void StopSources(const uint32_t* sources, int32_t n) {
    for (int32_t i = 0; i < n; ++i) StopSource(sources[i]);
  }
  // Binds the buffer with gain and place: x := xPercent / 100, z by the
  // number of voices sounding together, y kept. Does not start the source.
  virtual void SetVoiceSource(uint32_t source, uint32_t buffer, int32_t gainPercent, int32_t xPercent, int32_t row,
                              float position[3]) = 0;
  virtual void SynthesizeTone(uint32_t source, int32_t lengthMs, uint32_t buffer, double frequency) = 0;
  virtual void SynthesizeTwoTones(uint32_t source, int32_t length1Ms, int32_t length2Ms, double frequency1,
                                  double frequency2, int32_t gapMs, uint32_t buffer) = 0;
  // A tone buffer of the voice that holds these tones already (made ahead,
  // or by an earlier play), or 0: a play binds it instead of making them
  // again. A layer that keeps no record of its buffers answers 0.
  virtual uint32_t ToneBufferHolding(int32_t /*voice*/, const ToneFigure& /*tones*/) { return 0; }
  // Makes the voice's tones ahead of their play into a tone buffer of the
  // voice that its source does not hold, so that what it sounds goes on; a
  // layer without buffers of its own does nothing.
  virtual void MakeTonesAhead(int32_t /*voice*/, const ToneFigure& /*tones*/) {}
};

// The layer in use: ProgramVoiceLayer unless a test installs a recording
// one. Returns the previous layer.
VoiceSoundLayer* SetVoiceSoundLayer(VoiceSoundLayer* layer);
VoiceSoundLayer* CurrentVoiceSoundLayer();

constexpr int32_t kEmptySoundSlot = 279;
constexpr int32_t kToneSlotBase = 375;  // a synthesized voice v records 375 + v

extern int32_t VoiceSampleSlot[5];   // index 1..4
extern int32_t VoicePlayingSlot[5];  // index 1..4; 0: the source is idle
extern TwoToneParams TwoToneParamsA;
extern TwoToneParams TwoToneParamsB;

void PlayVoice(int32_t voice, int32_t together);
void RecordPlayingSlots(int32_t n);
void StopAllVoices();

// Makes live voice v's sine tone or two-tone figure (as it stands now) ahead
// of the tick that plays it, which then only binds and starts it; a voice
// that plays a sample, or nothing, is left alone.
void MakeVoiceTonesAhead(int32_t voice);

void PlayVoiceSample(int32_t voice, int32_t together);
void PlayVoiceSineTone(int32_t voice, int32_t together);
void PlayVoiceTwoToneA(int32_t voice, int32_t together);
void PlayVoiceTwoToneB(int32_t voice, int32_t together);

int32_t FluteSampleSlot(int32_t pitch);
int32_t SinusSampleSlot(int32_t pitch);
int32_t SolfegeSampleSlot(bool writtenAsFlat, int32_t pitch);
bool IsSpelledFlat(const VoiceRecord& voice);

void SetVoiceTwoToneA(int32_t voice, double firstFrequency, double secondFrequency, int32_t firstMs,
                      int32_t secondMs, int32_t gapMs);
void SetVoiceTwoToneB(int32_t voice, double firstFrequency, double secondFrequency, int32_t firstMs,
                      int32_t secondMs, int32_t gapMs);

void PlaySineTone(int32_t lengthMs, double frequency);
void PlaySineTriad(int32_t lengthMs, double frequency1, double frequency2, double frequency3);

// Left-right placement of a voice in percent (-100 left .. +100 right) from its x.
int32_t VoicePan(const VoiceRecord& voice);
