// Turns the rendered 16-bit stereo AIFF accompaniment into the program's
// 16-bit mono 44,100 Hz WAV file (44-byte header, each sample the average of
// the left and right samples).
#pragma once
#include <cstdint>
#include <string>

// The 44-byte RIFF header of every WAV file the program writes, for
// dataBytes bytes of 16-bit mono sound at 44,100 Hz.
std::string WavFileHeader(uint32_t dataBytes);

void ConvertAiffToWav(const std::string& aiffPath, const std::string& wavPath);

// True when wavPath holds a WAV file as ConvertAiffToWav writes it: the
// program's header, announcing no more sound than the file holds. An
// accompaniment WAV is a cache, so one that is not usable is built again.
bool WavCacheUsable(const std::string& wavPath);

// Samples converted per read (tests shrink it to see several reads).
extern int32_t AiffReadRecords;

constexpr int32_t kStopAiffName = 1001;
constexpr int32_t kStopAiffOpen = 1002;
constexpr int32_t kStopAiffForm = 1003;
constexpr int32_t kStopAiffComm = 1004;
constexpr int32_t kStopAiffNotComm = 1005;
constexpr int32_t kStopAiffSsnd = 1006;
constexpr int32_t kStopAiffNotSsnd = 1007;
constexpr int32_t kStopAiffWav = 1008;
constexpr int32_t kStopAiffShortSsnd = 1009;  // a sound chunk shorter than its own header
