// The sample bank: 280 OpenAL buffers holding the program's shared samples,
// the 12 shared sources and the four tone buffers of the chord voices, loaded
// by the start screen one step per frame (steps 320 to 357).
//
// Stops: 5501, 5502 buffers or sources cannot be created; 5503..5536 the
// batch of a loading step (a missing or undecodable file included); 5537 the
// tone buffers; 5538 a step number outside 320..357.
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>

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

// The file name of sample k (1..279), empty for any other k.
const char* SampleFileName(int32_t k);

// Starts decoding the bank's Ogg samples on worker threads (the start screen
// calls it before its first loading step); the loading steps then take the
// decoded samples in their own order. Without it the steps decode themselves.
void StartSampleBankDecoding();
// Stops the decoding workers once each has finished the sample in hand; the
// steps then decode what is left themselves. Called before the sound devices
// close, so that no worker is inside OpenAL while it is torn down.
void FinishSampleBankDecoding();
// One loading step, 320..357.
void LoadSampleBankStep(int32_t step);
void ResourceUnitInit();
