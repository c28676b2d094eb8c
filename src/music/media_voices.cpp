/*
 * Connects the voice layer's methods to the program's sound sources and buffers, mostly by
 * forwarding to global functions of the same name. Each synthesis also notes which tones its
 * buffer now holds. ToneBufferHolding uses those notes to find finished tones, and MakeTonesAhead
 * fills whichever of a voice's two buffers its source is not using.
 */
#include "music/media_voices.h"

#include "media/sample_bank.h"
#include "media/sound.h"

MediaVoiceLayer ProgramVoiceLayer;

uint32_t MediaVoiceLayer::VoiceSource(int32_t voice) { return Sources[7 + voice]; }

// The leading :: in these forwarders is essential; without it the method would call itself without
// end.
uint32_t MediaVoiceLayer::SampleBuffer(int32_t slot) {
  return ::SampleBuffer(slot);
}

// Voices count from 1, so voice 1 uses entry 0. The caller must pass a valid voice.
uint32_t MediaVoiceLayer::ToneBuffer(int32_t voice) { return ToneBuffers[voice - 1]; }

void MediaVoiceLayer::StopSource(uint32_t source) { ::StopSource(source); }

void MediaVoiceLayer::PlaySource(uint32_t source) { ::PlaySource(source); }
void MediaVoiceLayer::PlaySources(const uint32_t* sources, int32_t n) { ::PlaySources(sources, n); }
void MediaVoiceLayer::StopSources(const uint32_t* sources, int32_t n) { ::StopSources(sources, n); }

void MediaVoiceLayer::SetVoiceSource(uint32_t source, uint32_t buffer, int32_t gainPercent, int32_t xPercent,
                                     int32_t row, float position[3]) {
  ::SetVoiceSource(source, buffer, gainPercent, xPercent, row, position);
}

void MediaVoiceLayer::SynthesizeTone(uint32_t source, int32_t lengthMs, uint32_t buffer, double frequency) {
  ALuint s = source, b = buffer;
  ::SynthesizeTone(s, lengthMs, b, frequency);
  // Noted on each synthesis, since a stale note would make a lookup return a buffer with other
  // tones. The cast is needed because braces reject an int32_t to double narrowing.
  NoteToneBufferHolds(b, {.frequency1 = frequency, .length1Ms = static_cast<double>(lengthMs)});
}

void MediaVoiceLayer::SynthesizeTwoTones(uint32_t source, int32_t length1Ms, int32_t length2Ms, double frequency1,
                                         double frequency2, int32_t gapMs, uint32_t buffer) {
  ALuint s = source, b = buffer;
  ::SynthesizeTwoTones(s, length1Ms, length2Ms, frequency1, frequency2, gapMs, b);
  NoteToneBufferHolds(b, {.twoTones = true,
                          .frequency1 = frequency1,
                          .length1Ms = static_cast<double>(length1Ms),
                          .frequency2 = frequency2,
                          .length2Ms = static_cast<double>(length2Ms),
                          .gapMs = static_cast<double>(gapMs)});
}

uint32_t MediaVoiceLayer::ToneBufferHolding(int32_t voice, const ToneFigure& tones) {
  if (voice < 1 || voice > kToneBufferCount) return 0;
  // Either buffer may hold the figure, as MakeTonesAhead can fill the spare one.
  for (ALuint buffer : {ToneBuffers[voice - 1], SpareToneBuffers[voice - 1]})
    if (ToneBufferHolds(buffer, tones)) return buffer;
  return 0;
}

void MediaVoiceLayer::MakeTonesAhead(int32_t voice, const ToneFigure& tones) {
  if (voice < 1 || voice > kToneBufferCount || ToneBufferHolding(voice, tones) != 0) return;
  // Only the voice's own source binds its tone buffers.
  ALint held = 0;
  alGetSourcei(VoiceSource(voice), AL_BUFFER, &held);
  if (alGetError() != AL_NO_ERROR) return;  // no source yet: the play makes the tones
  const ALuint mine = ToneBuffers[voice - 1], spare = SpareToneBuffers[voice - 1];
  // OpenAL refuses new data for a buffer attached to a source. If the source holds the main
  // buffer, the spare is filled; if it holds the spare or nothing, the main one is.
  const ALuint into = static_cast<ALuint>(held) == mine ? spare : mine;
  if (into == 0) return;
  FillToneBuffer(into, tones);
  // Written after the fill, so the note describes finished contents.
  NoteToneBufferHolds(into, tones);
}
