// The sample bank: 280 OpenAL buffers holding the program's shared samples,
// the 12 shared sources and the two tone buffers of each chord voice, made
// by the start screen one step per frame (steps 320 to 357). The steps load
// the WAV samples and check that each Ogg sample is there and opens; an Ogg
// sample is decoded on a worker thread when asked for (PrepareSamples), or
// when first used (SampleBuffer): the window's thread never decodes one nor
// waits for a worker, and a sound of a sample not decoded yet is held until
// a later tick finds it decoded (StartHeldSounds).
//
// Stops: 5501, 5502 buffers or sources cannot be created; 5503..5536 the
// batch of a loading step (a missing or undecodable file included); 5537 the
// tone buffers; 5538 a step number outside 320..357.
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/sound.h"

constexpr int32_t kSampleBufferCount = 280;
constexpr int32_t kSampleFileCount = 279;
constexpr int32_t kSourceCount = 12;
constexpr int32_t kToneBufferCount = 4;

// Entry k (1..253, 258..279) holds sample k; 254 is the current lesson's
// accompaniment; 0 and 255..257 hold nothing.
constexpr int32_t kAccompanimentBuffer = 254;
extern ALuint SampleBuffers[kSampleBufferCount];
// Entries 1..279: DataFolder + "Sounds/" + the file name of sample k.
extern std::string SamplePaths[kSampleFileCount + 1];
// 1 general sounds, 2 song melody, 3 song chords, 4 accompaniment and
// narrator, 6 metronome and counting clicks, 8..11 the chord voices.
extern ALuint Sources[kSourceCount];
extern ALuint ToneBuffers[kToneBufferCount];
// Each chord voice's second tone buffer (voice v: entry v - 1), made with
// ToneBuffers: a voice's sound made ahead of its play goes into whichever of
// its two buffers its source does not hold.
extern ALuint SpareToneBuffers[kToneBufferCount];

// What a tone buffer (of ToneBuffers or SpareToneBuffers) holds, as the one
// who filled it noted: a play that finds its sound there binds the buffer
// without making the sound again. The notes are forgotten whenever the
// buffers are made afresh.
void NoteToneBufferHolds(ALuint buffer, const ToneFigure& figure);
bool ToneBufferHolds(ALuint buffer, const ToneFigure& figure);

// The file name of sample k (1..279), empty for any other k.
const char* SampleFileName(int32_t k);

// The buffer of entry k (0 for a k outside the bank). An Ogg sample a
// worker has decoded is put into it here; one not decoded yet is asked for
// ahead of the others and its buffer stays empty meanwhile (SampleInBuffer
// tells): a source bound to it through the routines of media/sound.h sounds
// once it is there. A sample that did not decode stops the program here with
// its loading step's stop.
ALuint SampleBuffer(int32_t k);
// Decodes the samples ahead of their first use on worker threads (those
// asked for already, and the WAV samples, are passed over).
void PrepareSamples(const std::vector<int32_t>& samples);
// Whether Ogg sample k is in its buffer.
bool SampleLoaded(int32_t k);
// Whether sample k can be played without decoding it or filling its
// buffer: an Ogg sample in its buffer, or a sample loaded at start-up.
bool SampleInBuffer(int32_t k);
// Whether sample k can be had without decoding it: a worker has decoded it,
// it is in its buffer, or it is no Ogg sample.
bool SampleDecoded(int32_t k);
// Gives back the memory of every decoded Ogg sample that no source is
// playing or holding paused; they are decoded again when next needed. The
// sounds held for their samples are dropped.
void ReleaseSamples();
// Stops the decoding workers once each has finished the sample in hand;
// samples asked for later are not decoded, and held sounds are dropped.
// Called as the sound devices close, so that no worker runs on while the
// program ends.
void FinishSampleBankDecoding();
// The bank as at start-up: its workers ended, every slot empty, and decoding
// ahead allowed again (the next ask starts new workers).
void StartSampleBankAfresh();
// Sounds held for their samples, kept by the source routines of
// media/sound.h (main thread only). BindSampleLater: the source, which holds
// no buffer, is to be bound to this buffer; true when it is an Ogg sample's
// not decoded yet, which is then bound by a later StartHeldSounds (any
// earlier such binding of the source is forgotten either way). PlayLater:
// true when one of the sources waits for its binding; they all start
// together once each is bound. DropHeldPlay: the source was stopped (a
// waiting play of it does not start). ForgetHeldSound: the source was given
// another buffer or none.
bool BindSampleLater(ALuint source, ALuint buffer);
bool PlayLater(const ALuint* sources, int32_t n);
void DropHeldPlay(ALuint source);
void ForgetHeldSound(ALuint source);
// Binds the held sources whose samples are decoded now and starts the plays
// whose sources are all bound: once per tick, before the frame.
void StartHeldSounds();
// Whether a binding or a play is held.
bool SoundsHeld();
// Drops every held binding and play: the screen that asked for them is left.
void DropHeldSounds();

// One loading step, 320..357.
void LoadSampleBankStep(int32_t step);
