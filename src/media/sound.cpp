#include "media/sound.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/sample_bank.h"
#include "platform/paths.h"
#include "core/stop.h"
#include "core/util.h"

uint8_t* PcmWorkBuffer = nullptr;

namespace {
ov_callbacks OggCallbacks{};

// Program load, as a unit initialisation.
struct SoundUnitLoad {
  SoundUnitLoad() {
    MediaUnitInit();
    OggStreamUnitInit();
  }
} soundUnitLoad;

void CheckAl(int32_t stopNumber) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stopNumber);
}

uint8_t* WorkBuffer() {
  if (PcmWorkBuffer == nullptr) StopProgram(0, 4008);
  return PcmWorkBuffer;
}

// Paths are limited the way the loaders' zero-terminated copies are.
std::string LoaderPath(const std::string& path) { return ResolvePath(path.substr(0, 2047)); }

constexpr double kTwoPi = 6.283185307179586476925286766559;
double ToneSine(int64_t i, double frequency) { return std::sin(kTwoPi * static_cast<double>(i) * frequency / 44100.0); }
}  // namespace

void MediaUnitInit() {
  if (PcmWorkBuffer == nullptr) PcmWorkBuffer = static_cast<uint8_t*>(std::malloc(kPcmWorkBufferSize));
}

void OggStreamUnitInit() {
  OggCallbacks.read_func = OggStreamRead;
  OggCallbacks.seek_func = OggStreamSeek;
  OggCallbacks.close_func = OggStreamClose;
  OggCallbacks.tell_func = OggStreamTell;
}

// ---- loading ----------------------------------------------------------------

namespace {
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct WavFile {
  FILE* f = nullptr;
  ~WavFile() {
    if (f != nullptr) std::fclose(f);
  }
};
}  // namespace

// Walks the RIFF chunks by their sizes, each bounded by the file's real size;
// only "fmt " and "data" are read, others are passed over.
bool DecodeWav(const std::string& name, WavSamples& samples) {
  samples = WavSamples{};
  const long long fileSize = FileSize(name);
  if (fileSize < 12) return false;
  WavFile file;
  file.f = std::fopen(name.c_str(), "rb");
  if (file.f == nullptr) return false;
  uint8_t riff[12];
  if (std::fread(riff, 1, sizeof riff, file.f) != sizeof riff) return false;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;
  long long at = 12;
  int channels = 0, bits = 0;
  uint32_t rate = 0;
  while (at + 8 <= fileSize) {
    uint8_t head[8];
    if (std::fread(head, 1, sizeof head, file.f) != sizeof head) return false;
    at += 8;
    const long long size = Le32(head + 4);
    if (size > fileSize - at) return false;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      if (size < 16) return false;
      const std::size_t want = static_cast<std::size_t>(std::min<long long>(size, sizeof fmt));
      if (std::fread(fmt, 1, want, file.f) != want) return false;
      uint16_t tag = Le16(fmt);
      // WAVE_FORMAT_EXTENSIBLE names its format in the subformat's first two bytes.
      if (tag == 0xFFFE && size >= 26) tag = Le16(fmt + 24);
      if (tag != 1) return false;
      channels = Le16(fmt + 2);
      rate = Le32(fmt + 4);
      bits = Le16(fmt + 14);
      if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 || rate > 1000000)
        return false;
      if (std::fseek(file.f, static_cast<long>(size - static_cast<long long>(want)), SEEK_CUR) != 0) return false;
    } else if (std::memcmp(head, "data", 4) == 0) {
      const int frameBytes = channels * bits / 8;
      if (frameBytes == 0 || size == 0 || size % frameBytes != 0 || size > INT32_MAX) return false;
      samples.pcm.resize(static_cast<std::size_t>(size));
      if (std::fread(samples.pcm.data(), 1, samples.pcm.size(), file.f) != samples.pcm.size()) {
        samples = WavSamples{};
        return false;
      }
      samples.format = channels == 1 ? (bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                     : (bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
      samples.frequency = static_cast<ALsizei>(rate);
      return true;
    } else if (std::fseek(file.f, static_cast<long>(size), SEEK_CUR) != 0) {
      return false;
    }
    at += size;
    // A chunk of odd size is followed by a pad byte.
    if (size % 2 == 1 && at < fileSize) {
      if (std::fseek(file.f, 1, SEEK_CUR) != 0) return false;
      ++at;
    }
  }
  return false;
}

bool LoadWavIntoBuffer(const std::string& path, ALuint buffer, int32_t failStop) {
  const std::string name = LoaderPath(path);
  // A missing file and a bad one are both the caller's stop.
  if (FileSize(name) <= 0) StopOnUnreadableFile(0, failStop, name);
  WavSamples samples;
  if (!DecodeWav(name, samples)) StopOnDamagedFile(0, failStop, name);
  CheckAl(4001);
  alBufferData(buffer, samples.format, samples.pcm.data(), static_cast<ALsizei>(samples.pcm.size()),
               samples.frequency);
  CheckAl(4002);
  return true;
}

bool LoadOggIntoBuffer(const std::string& path, ALuint buffer, int32_t failStop) {
  ALenum format = 0;
  ALsizei size = 0;
  ALsizei rate = 0;
  LoadOggFile(path, format, WorkBuffer(), size, rate, failStop);
  CheckAl(4009);
  alBufferData(buffer, format, PcmWorkBuffer, size, rate);
  CheckAl(4010);
  return true;
}

bool LoadOggFile(const std::string& path, ALenum& format, uint8_t* data, ALsizei& size, ALsizei& rate,
                 int32_t failStop) {
  if (data == nullptr) StopProgram(0, 4008);
  if (!DecodeOggFile(path, data, kPcmWorkBufferSize, format, rate, size))
    StopOnUnreadableFile(0, failStop, LoaderPath(path));
  return true;
}

namespace {
// A whole stream ends with its end-of-stream page on the file's last byte.
// A copy stopped halfway, or a disk that filled while it was written, ends
// in the middle of a page or after a page without that mark; the decoder
// would take such a file as a shorter sound.
bool EndsWithItsLastPage(FILE* stream, int64_t* lastGranule = nullptr) {
  if (std::fseek(stream, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(stream);
  if (size <= 0) return false;
  // A page is at most 65,307 bytes, so the tail read holds the last one whole.
  constexpr long kTail = 65307 + 4096;
  const long from = size > kTail ? size - kTail : 0;
  if (std::fseek(stream, from, SEEK_SET) != 0) return false;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, size - from);
  const std::size_t got = buffer != nullptr ? std::fread(buffer, 1, static_cast<std::size_t>(size - from), stream) : 0;
  bool whole = false;
  if (got == static_cast<std::size_t>(size - from) && ogg_sync_wrote(&sync, static_cast<long>(got)) == 0) {
    long at = from;
    long lastEnd = -1;
    bool lastEos = false;
    ogg_page page;
    for (long n; (n = ogg_sync_pageseek(&sync, &page)) != 0;) {
      at += n > 0 ? n : -n;
      if (n > 0) {
        lastEnd = at;
        lastEos = ogg_page_eos(&page) != 0;
        if (lastGranule != nullptr) *lastGranule = ogg_page_granulepos(&page);
      }
    }
    whole = lastEnd == size && lastEos;
  }
  ogg_sync_clear(&sync);
  return whole;
}

// A stream runs from granule position 0: the packets up to its first audio
// page's end give just the samples that page's position counts (or, on a
// last page, at least as many, the end trimmed). A stream that lost its
// first audio pages, or whose first audio page is broken (and dropped by
// its checksum), begins later; the decoder would measure its length from
// the first page it finds and take it whole, without its attack. A gap in
// the pages, bytes that are not pages, or a second stream on the way are
// damage too. info is the stream's, from its headers.
bool StartsAtGranuleZero(FILE* stream, vorbis_info* info) {
  if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_stream_state packets;
  bool started = false;
  int headers = 0;
  long audioPackets = 0;
  long lastBlock = -1;
  int64_t samples = 0;
  bool starts = false;
  for (bool done = false; !done;) {
    ogg_page page;
    const long n = ogg_sync_pageseek(&sync, &page);
    if (n < 0) break;
    if (n == 0) {
      constexpr long kRead = 8192;
      char* buffer = ogg_sync_buffer(&sync, kRead);
      const std::size_t got = buffer != nullptr ? std::fread(buffer, 1, kRead, stream) : 0;
      if (got == 0 || ogg_sync_wrote(&sync, static_cast<long>(got)) != 0) break;
      continue;
    }
    if (!started) {
      if (ogg_page_bos(&page) == 0) break;
      ogg_stream_init(&packets, ogg_page_serialno(&page));
      started = true;
    }
    if (ogg_stream_pagein(&packets, &page) != 0) break;
    ogg_packet packet;
    for (int got; (got = ogg_stream_packetout(&packets, &packet)) != 0;) {
      if (got < 0) {
        done = true;  // a hole: pages are missing
        break;
      }
      if (headers < 3) {
        ++headers;
        continue;
      }
      const long block = vorbis_packet_blocksize(info, &packet);
      if (block < 0) {
        done = true;
        break;
      }
      if (lastBlock >= 0) samples += (lastBlock + block) / 4;
      lastBlock = block;
      ++audioPackets;
    }
    if (done || audioPackets == 0 || ogg_page_granulepos(&page) == -1) continue;
    const int64_t granule = ogg_page_granulepos(&page);
    starts = granule == samples || (ogg_page_eos(&page) != 0 && granule >= 0 && granule < samples);
    done = true;
  }
  if (started) ogg_stream_clear(&packets);
  ogg_sync_clear(&sync);
  return starts;
}
}  // namespace

OggDecodeResult DecodeOggInto(const std::string& path, std::vector<uint8_t>& pcm, int64_t capacity, ALenum& format,
                              ALsizei& rate) {
  pcm.clear();
  FILE* stream = std::fopen(LoaderPath(path).c_str(), "rb");
  if (stream == nullptr) return OggDecodeResult::Failed;
  return DecodeOggStream(stream, pcm, capacity, format, rate);
}

namespace {
// Opens the decoder over the stream (which it then owns) when the stream is
// a whole Ogg Vorbis file of one or two channels that declares some sound;
// otherwise closes it. The length it declares is checked against the last
// page's position, which it must decode to from 0.
OggDecodeResult OpenOggDecoder(FILE* stream, OggVorbis_File& decoder) {
  int64_t lastGranule = 0;
  const bool whole = EndsWithItsLastPage(stream, &lastGranule);
  std::rewind(stream);
  if (ov_open_callbacks(stream, &decoder, nullptr, 0, OggCallbacks) != 0) {
    // On failure the decoder leaves the stream to its owner.
    std::fclose(stream);
    return OggDecodeResult::Failed;
  }
  const vorbis_info* info = ov_info(&decoder, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
    ov_clear(&decoder);
    return OggDecodeResult::Failed;
  }
  // Cut short, declaring no sound at all, or starting after 0 (its first
  // audio pages lost or broken: the length is measured from the first page
  // found, so it falls short of the last page's position).
  if (!whole || ov_pcm_total(&decoder, -1) <= 0 || ov_pcm_total(&decoder, -1) != lastGranule) {
    ov_clear(&decoder);
    return OggDecodeResult::Damaged;
  }
  return OggDecodeResult::Decoded;
}
}  // namespace

OggDecodeResult CheckOggFile(const std::string& path) {
  FILE* stream = std::fopen(LoaderPath(path).c_str(), "rb");
  if (stream == nullptr) return OggDecodeResult::Failed;
  int64_t lastGranule = 0;
  const bool whole = EndsWithItsLastPage(stream, &lastGranule);
  std::rewind(stream);
  // Only the headers: opened for seeking, the decoder would also scan the
  // file for its length and make ready to decode, most of what opening costs.
  // The length it would find is the last page's position.
  ov_callbacks headersOnly = OggCallbacks;
  headersOnly.seek_func = nullptr;
  headersOnly.tell_func = nullptr;
  OggVorbis_File decoder;
  if (ov_open_callbacks(stream, &decoder, nullptr, 0, headersOnly) != 0) {
    std::fclose(stream);
    return OggDecodeResult::Failed;
  }
  vorbis_info* info = ov_info(&decoder, -1);
  const bool usable = info != nullptr && info->channels >= 1 && info->channels <= 2 && info->rate > 0;
  const bool startsAtZero = usable && whole && lastGranule > 0 && StartsAtGranuleZero(stream, info);
  ov_clear(&decoder);
  if (!usable) return OggDecodeResult::Failed;
  if (!startsAtZero) return OggDecodeResult::Damaged;
  return OggDecodeResult::Decoded;
}

OggDecodeResult DecodeOggStream(FILE* stream, std::vector<uint8_t>& pcm, int64_t capacity, ALenum& format,
                                ALsizei& rate) {
  pcm.clear();
  OggVorbis_File decoder;
  const OggDecodeResult opened = OpenOggDecoder(stream, decoder);
  if (opened != OggDecodeResult::Decoded) return opened;
  const vorbis_info* info = ov_info(&decoder, -1);
  format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  rate = static_cast<ALsizei>(info->rate);
  const int64_t frameBytes = 2 * info->channels;
  // The length the stream declares: what must decode, and a first reservation.
  const ogg_int64_t frames = ov_pcm_total(&decoder, -1);
  if (frames > 0) pcm.reserve(static_cast<std::size_t>(std::min<int64_t>(capacity / frameBytes, frames) * frameBytes));
  char chunk[32768];
  for (;;) {
    int section = 0;
    const long n = ov_read(&decoder, chunk, sizeof chunk, 0, 2, 1, &section);
    if (n < 0) {
      // A hole or a broken link: pages are missing or damaged in the middle.
      ov_clear(&decoder);
      return OggDecodeResult::Damaged;
    }
    if (n == 0) break;
    if (static_cast<int64_t>(pcm.size()) + n > capacity) {
      ov_clear(&decoder);
      return OggDecodeResult::TooLarge;
    }
    pcm.insert(pcm.end(), chunk, chunk + n);
  }
  ov_clear(&decoder);
  const int64_t decoded = static_cast<int64_t>(pcm.size()) / frameBytes;
  // No sound at all, or less than the stream's last page declares.
  if (decoded == 0 || (frames >= 0 && decoded != frames)) return OggDecodeResult::Damaged;
  return OggDecodeResult::Decoded;
}

OggPieceReader::OggPieceReader() : decoder_(new OggVorbis_File) {}

OggPieceReader::~OggPieceReader() {
  Close();
  delete decoder_;
}

void OggPieceReader::Close() {
  if (open_) ov_clear(decoder_);
  open_ = false;
}

OggDecodeResult OggPieceReader::Open(const std::string& path, int64_t capacity) {
  Close();
  FILE* stream = std::fopen(LoaderPath(path).c_str(), "rb");
  if (stream == nullptr) return OggDecodeResult::Failed;
  const OggDecodeResult opened = OpenOggDecoder(stream, *decoder_);
  if (opened != OggDecodeResult::Decoded) return opened;
  open_ = true;
  const vorbis_info* info = ov_info(decoder_, -1);
  format_ = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  rate_ = static_cast<ALsizei>(info->rate);
  frameBytes_ = 2 * info->channels;
  declaredFrames_ = ov_pcm_total(decoder_, -1);
  decodedFrames_ = 0;
  capacity_ = capacity;
  return OggDecodeResult::Decoded;
}

OggDecodeResult OggPieceReader::Next(std::vector<uint8_t>& piece, int64_t maxBytes) {
  piece.clear();
  if (!open_) return OggDecodeResult::Decoded;
  // At least one frame: an empty piece means the end.
  const int64_t want = std::max<int64_t>(maxBytes / frameBytes_, 1) * frameBytes_;
  piece.resize(static_cast<std::size_t>(want));
  int64_t filled = 0;
  while (filled < want) {
    int section = 0;
    const long n = ov_read(decoder_, reinterpret_cast<char*>(piece.data() + filled),
                           static_cast<int>(std::min<int64_t>(want - filled, 32768)), 0, 2, 1, &section);
    if (n < 0) {
      Close();
      piece.clear();
      return OggDecodeResult::Damaged;
    }
    if (n == 0) {
      Close();
      // Fewer samples than the stream's last page declares.
      if (decodedFrames_ + filled / frameBytes_ != declaredFrames_) {
        piece.clear();
        return OggDecodeResult::Damaged;
      }
      break;
    }
    filled += n;
    if (decodedFrames_ * frameBytes_ + filled > capacity_) {
      Close();
      piece.clear();
      return OggDecodeResult::TooLarge;
    }
  }
  piece.resize(static_cast<std::size_t>(filled));
  decodedFrames_ += filled / frameBytes_;
  return OggDecodeResult::Decoded;
}

void DecodeOggAhead(const std::string& path, DecodedOgg& decoded) {
  decoded.path = LoaderPath(path);
  decoded.result = DecodeOggInto(path, decoded.pcm, kPcmWorkBufferSize, decoded.format, decoded.rate);
}

void BufferDecodedOgg(const DecodedOgg& decoded, ALuint buffer, int32_t failStop) {
  if (decoded.result == OggDecodeResult::TooLarge) StopOnDamagedFile(0, 4007, decoded.path);
  if (decoded.result == OggDecodeResult::Failed) StopOnUnreadableFile(0, failStop, decoded.path);
  if (decoded.result == OggDecodeResult::Damaged) StopOnDamagedFile(0, failStop, decoded.path);
  CheckAl(4009);
  alBufferData(buffer, decoded.format, decoded.pcm.data(), static_cast<ALsizei>(decoded.pcm.size()), decoded.rate);
  CheckAl(4010);
}

bool DecodeOggFile(const std::string& path, uint8_t* destination, int64_t capacity, ALenum& format,
                   ALsizei& rate, ALsizei& size) {
  std::vector<uint8_t> pcm;
  size = 0;
  switch (DecodeOggInto(path, pcm, capacity, format, rate)) {
    case OggDecodeResult::Failed:
    case OggDecodeResult::Damaged:
      return false;
    case OggDecodeResult::TooLarge:
      StopOnDamagedFile(0, 4007, LoaderPath(path));
    case OggDecodeResult::Decoded:
      break;
  }
  if (pcm.empty()) return false;
  std::memcpy(destination, pcm.data(), pcm.size());
  size = static_cast<ALsizei>(pcm.size());
  return true;
}

size_t OggStreamRead(void* pointer, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0 || source == nullptr) return 0;
  const size_t got = std::fread(pointer, 1, size * count, static_cast<FILE*>(source));
  return got / size;
}

int OggStreamSeek(void* source, int64_t offset, int whence) {
  if (source == nullptr) return -1;
  int origin;
  switch (whence) {
    case 0: origin = SEEK_SET; break;
    case 1: origin = SEEK_CUR; break;
    case 2: origin = SEEK_END; break;
    default: return 0;
  }
  return std::fseek(static_cast<FILE*>(source), static_cast<long>(offset), origin) == 0 ? 0 : -1;
}

int OggStreamClose(void* source) {
  if (source == nullptr) return -1;
  return std::fclose(static_cast<FILE*>(source)) == 0 ? 0 : -1;
}

long OggStreamTell(void* source) {
  if (source == nullptr) return -1;
  return std::ftell(static_cast<FILE*>(source));
}

// ---- synthesis --------------------------------------------------------------

int64_t BuildToneSamples(int16_t* destination, int64_t capacity, double lengthMs, double frequency) {
  const int64_t n = Round64(lengthMs * 44.1);
  if (n < 0 || n + 1 > capacity) return -1;
  auto sample = [frequency](int64_t i) { return static_cast<int16_t>(Round(28000.0 * ToneSine(i, frequency))); };
  for (int64_t i = 0; i <= n; ++i) destination[i] = sample(i);
  // Run on to the end of the cycle so that the tone stops at a zero crossing.
  int64_t k = n;
  while (ToneSine(k, frequency) > 0) {
    if (k + 2 > capacity) return -1;
    destination[k + 1] = sample(k + 1);
    ++k;
  }
  while (ToneSine(k + 1, frequency) < 0) {
    if (k + 2 > capacity) return -1;
    destination[k + 1] = sample(k + 1);
    ++k;
  }
  return k + 1;
}

void FillToneBuffer(ALuint buffer, const ToneFigure& figure) {
  int16_t* samples = reinterpret_cast<int16_t*>(WorkBuffer());
  const int64_t capacity = kPcmWorkBufferSize / 2;
  int64_t count = BuildToneSamples(samples, capacity, figure.length1Ms, figure.frequency1);
  if (count < 0) StopProgram(0, 4053);
  if (figure.twoTones) {
    if (figure.gapMs != 0) {
      const int64_t gap = Round64(figure.gapMs * 44.1) + 1;
      if (gap < 0 || count + gap > capacity) StopProgram(0, 4053);
      std::memset(samples + count, 0, static_cast<std::size_t>(gap) * 2);
      count += gap;
    }
    const int64_t second = BuildToneSamples(samples + count, capacity - count, figure.length2Ms, figure.frequency2);
    if (second < 0) StopProgram(0, 4053);
    count += second;
  }
  alBufferData(buffer, AL_FORMAT_MONO16, samples, static_cast<ALsizei>(2 * count), 44100);
  CheckAl(figure.twoTones ? 4016 : 4013);
}

bool SynthesizeTone(ALuint& source, double lengthMs, ALuint& buffer, double frequency) {
  alSourceStop(source);
  CheckAl(4011);
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(4012);
  ForgetHeldSound(source);
  FillToneBuffer(buffer, {.frequency1 = frequency, .length1Ms = lengthMs});
  return true;
}

bool SynthesizeTwoTones(ALuint& source, double length1Ms, double length2Ms, double frequency1, double frequency2,
                        double gapMs, ALuint& buffer) {
  alSourceStop(source);
  CheckAl(4014);
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(4015);
  ForgetHeldSound(source);
  FillToneBuffer(buffer, {.twoTones = true,
                          .frequency1 = frequency1,
                          .length1Ms = length1Ms,
                          .frequency2 = frequency2,
                          .length2Ms = length2Ms,
                          .gapMs = gapMs});
  return true;
}

// ---- sources ----------------------------------------------------------------

void ResetSource(ALuint& source) {
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(4017);
  ForgetHeldSound(source);
  alSourcef(source, AL_PITCH, 1.0f);
  CheckAl(4018);
  alSourcef(source, AL_GAIN, 0.75f);
  CheckAl(4019);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  CheckAl(4020);
  alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  CheckAl(4021);
  alSourcei(source, AL_LOOPING, AL_FALSE);
  CheckAl(4022);
}

void ResetSourceWithBuffer(ALuint& source, ALuint buffer) {
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(4023);
  ForgetHeldSound(source);
  alSourcef(source, AL_PITCH, 1.0f);
  CheckAl(4024);
  alSourcef(source, AL_GAIN, 1.0f);
  CheckAl(4025);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  CheckAl(4026);
  alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  CheckAl(4027);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  CheckAl(4028);
  alSourcei(source, AL_LOOPING, AL_FALSE);
  CheckAl(4029);
}

void SetSourceGainPercent(ALuint source, double percent) {
  alSourcef(source, AL_GAIN, static_cast<ALfloat>(percent / 100.0));
  CheckAl(4030);
}

void SetSourcePan(ALuint source, int32_t pan, float position[3]) {
  position[0] = static_cast<float>(1.5 * pan / 100.0);
  const double p = pan < -100 ? -100.0 : (pan > 100 ? 100.0 : pan);
  position[1] = static_cast<float>(1.5 * std::sqrt(1.0 - (p / 100.0) * (p / 100.0)));
  alSourcefv(source, AL_POSITION, position);
  CheckAl(4031);
}

void SetVoiceSource(ALuint source, ALuint buffer, double gainPercent, double xPercent, int32_t row,
                    float position[3]) {
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(4032);
  if (!BindSampleLater(source, buffer)) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    CheckAl(4033);
  }
  alSourcef(source, AL_GAIN, static_cast<ALfloat>(gainPercent / 100.0));
  CheckAl(4034);
  static constexpr float kRowDepth[] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
  position[0] = static_cast<float>(xPercent / 100.0);
  position[2] = row >= 0 && row <= 4 ? kRowDepth[row] : 3.0f;
  alSourcefv(source, AL_POSITION, position);
  CheckAl(4035);
}

void PlaySource(ALuint source) {
  if (PlayLater(&source, 1)) return;
  alSourcePlay(source);
  CheckAl(4036);
}

void PlaySources(const ALuint* sources, int32_t n) {
  if (n <= 0 || PlayLater(sources, n)) return;
  alSourcePlayv(n, sources);
  CheckAl(4036);
}

void StopSources(const ALuint* sources, int32_t n) {
  for (int32_t i = 0; i < n; ++i) DropHeldPlay(sources[i]);
  if (n > 0) alSourceStopv(n, sources);
}

namespace {
void PlayWithGain(ALuint source, ALuint buffer, float gain, int32_t firstStop) {
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(firstStop);
  const bool later = BindSampleLater(source, buffer);
  if (!later) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    CheckAl(firstStop + 1);
  }
  alSourcef(source, AL_GAIN, gain);
  CheckAl(firstStop + 2);
  if (later) {
    PlayLater(&source, 1);
    return;
  }
  alSourcePlay(source);
  CheckAl(firstStop + 3);
}
}  // namespace

void PlayBufferOnSource(ALuint source, ALuint buffer) { PlayWithGain(source, buffer, 1.0f, 4037); }
void PlayBufferOnSourceHalfGain(ALuint source, ALuint buffer) { PlayWithGain(source, buffer, 0.5f, 4041); }
void PlayBufferOnSourceFullGain(ALuint source, ALuint buffer) { PlayWithGain(source, buffer, 1.0f, 4045); }
void PlayBufferOnSourceQuarterGain(ALuint source, ALuint buffer) { PlayWithGain(source, buffer, 0.25f, 4049); }

void StopSource(ALuint source) {
  DropHeldPlay(source);
  alSourceStop(source);
}
