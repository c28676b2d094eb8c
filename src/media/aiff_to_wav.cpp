#include "media/aiff_to_wav.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/paths.h"
#include "core/stop.h"

int32_t AiffReadRecords = 13230000;

namespace {
void Put32(std::string& b, uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<char>(v >> s));
}
void Put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v));
  b.push_back(static_cast<char>(v >> 8));
}

struct File {
  FILE* f = nullptr;
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
};

// Reads records of two bytes; true only when all of them were there.
bool ReadRecords(FILE* f, uint8_t* into, std::size_t records) {
  return std::fread(into, 2, records, f) == records;
}
}  // namespace

std::string WavFileHeader(uint32_t dataBytes) {
  std::string h;
  h += "RIFF";
  Put32(h, dataBytes + 36);
  h += "WAVE";
  h += "fmt ";
  Put32(h, 16);
  Put16(h, 1);
  Put16(h, 1);
  Put32(h, 44100);
  Put32(h, 88200);
  Put16(h, 2);
  Put16(h, 16);
  h += "data";
  Put32(h, dataBytes);
  return h;
}

void ConvertAiffToWav(const std::string& aiffPath, const std::string& wavPath) {
  if (aiffPath.empty() || aiffPath.size() > 2047) StopProgram(0, kStopAiffName);
  File in;
  const std::string aiff = ResolvePath(aiffPath);
  in.f = std::fopen(aiff.c_str(), "rb");
  if (in.f == nullptr) StopOnUnreadableFile(0, kStopAiffOpen, aiff);
  uint8_t form[12], comm[26], ssnd[16];
  if (!ReadRecords(in.f, form, 6)) StopOnDamagedFile(0, kStopAiffForm, aiff);
  if (!ReadRecords(in.f, comm, 13)) StopOnDamagedFile(0, kStopAiffComm, aiff);
  if (std::memcmp(comm, "COMM", 4) != 0) StopOnDamagedFile(0, kStopAiffNotComm, aiff);
  if (!ReadRecords(in.f, ssnd, 8)) StopOnDamagedFile(0, kStopAiffSsnd, aiff);
  if (std::memcmp(ssnd, "SSND", 4) != 0) StopOnDamagedFile(0, kStopAiffNotSsnd, aiff);
  const uint32_t size = (uint32_t{ssnd[4]} << 24) | (uint32_t{ssnd[5]} << 16) | (uint32_t{ssnd[6]} << 8) | ssnd[7];
  // The chunk's size counts its 8-byte offset and block fields; less than
  // that is no sound chunk (and would make the WAV claim four gigabytes).
  if (size < 8) StopOnDamagedFile(0, kStopAiffShortSsnd, aiff);
  const uint32_t n = (size - 8) / 2;
  if (wavPath.empty() || wavPath.size() > 2047) StopProgram(0, kStopAiffWav);

  // The WAV file is a cache the lessons trust: it is built whole in memory and
  // appears under its name only when complete.
  std::string out = WavFileHeader(n);
  std::vector<uint8_t> work(static_cast<std::size_t>(AiffReadRecords) * 2);
  for (;;) {
    const std::size_t got = std::fread(work.data(), 2, static_cast<std::size_t>(AiffReadRecords), in.f);
    if (std::ferror(in.f)) StopOnUnreadableFile(0, kStopAiffWav, aiff);
    for (std::size_t i = 0; i < got / 2; ++i) {
      const int16_t left = static_cast<int16_t>((work[4 * i] << 8) | work[4 * i + 1]);
      const int16_t right = static_cast<int16_t>((work[4 * i + 2] << 8) | work[4 * i + 3]);
      const int32_t mono = (int32_t{left} + int32_t{right}) / 2;
      Put16(out, static_cast<uint16_t>(static_cast<int16_t>(mono)));
    }
    if (got < static_cast<std::size_t>(AiffReadRecords)) break;
  }
  if (!WriteFileAtomically(wavPath, out.data(), out.size()))
    StopOnUnwritableFile(0, kStopAiffWav, ResolvePath(wavPath), errno);
}

bool WavCacheUsable(const std::string& wavPath) {
  const std::string path = ResolvePath(wavPath);
  const long long size = FileSize(path);
  if (size < 44) return false;
  File in;
  in.f = std::fopen(path.c_str(), "rb");
  if (in.f == nullptr) return false;
  uint8_t header[44];
  if (std::fread(header, 1, sizeof header, in.f) != sizeof header) return false;
  // Sound after the announced length is never played; sound missing from it is.
  const uint32_t dataBytes = uint32_t{header[40]} | (uint32_t{header[41]} << 8) | (uint32_t{header[42]} << 16) |
                             (uint32_t{header[43]} << 24);
  if (dataBytes > static_cast<unsigned long long>(size - 44)) return false;
  const std::string expected = WavFileHeader(dataBytes);
  return std::memcmp(header, expected.data(), sizeof header) == 0;
}
