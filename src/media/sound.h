// Folder media: texture packs, image sets, sound, the sample bank and the sound file conversions and export.
// May use: platform, core, gui.

// Sound loading, tone synthesis and the small OpenAL source routines every
// screen uses.
//
// Decoded and synthesized samples are built in one 16,000,000-byte work
// buffer before they go into an OpenAL buffer. Each OpenAL call that can fail
// is checked at once and an error stops the program with its own number:
//   4001, 4002 WAV load, buffer data             4009, 4010 Ogg load, buffer data
//   4007 decoded sound larger than the work buffer   4008 no work buffer
//   4011..4016 tone synthesis   4017..4052 sources (see each routine)
//   4053 a tone too long for the work buffer (or of negative length)
//   4054, 4055 a buffer given to the workers (media/worker_handoff.h)
// A sample file that is missing, cannot be opened or decoded, or is cut
// short or holds no sound has one outcome: a logged stop with the number the calling step passes (failStop;
// when it passes none, 4001 for a WAV file and 4005 for an Ogg file).
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int32_t kPcmWorkBufferSize = 16000000;
extern uint8_t* PcmWorkBuffer;

// Program load: the work buffer and the Ogg stream callbacks. Both run from a
// static initialiser of this unit and may be called again (they do nothing then).
void MediaUnitInit();
void OggStreamUnitInit();

// Loaders: the OpenAL buffer is created by the caller. They return true or
// stop the program; failStop is the stop for a missing or undecodable file.
bool LoadWavIntoBuffer(const std::string& path, ALuint buffer, int32_t failStop = 4001);
// A WAV file's samples, for a loader that buffers them elsewhere (a worker
// thread). DecodeWav reads the file at name (a resolved path) and is safe on
// several threads at once; it returns false (and keeps nothing) when the file
// is not a RIFF WAVE of 8- or 16-bit PCM in one or two channels, or holds no
// sound, or its sound chunk runs past the file's end.
struct WavSamples {
  ALenum format = 0;
  std::vector<uint8_t> pcm;
  ALsizei frequency = 0;
};
bool DecodeWav(const std::string& name, WavSamples& samples);
bool LoadOggIntoBuffer(const std::string& path, ALuint buffer, int32_t failStop = 4005);
// Decodes a whole Ogg Vorbis file into the work buffer-sized block at data.
bool LoadOggFile(const std::string& path, ALenum& format, uint8_t* data, ALsizei& size, ALsizei& rate,
                 int32_t failStop = 4005);
// The decoder: at most capacity bytes go to destination; more is stop 4007.
// Returns false (after releasing everything) when the file is missing or not
// decodable, so the caller can stop with its own number.
bool DecodeOggFile(const std::string& path, uint8_t* destination, int64_t capacity, ALenum& format,
                   ALsizei& rate, ALsizei& size);
// The same decoder without stops, safe to run on several threads at once:
// the samples of the file into pcm, at most capacity bytes. Damaged: the
// file is an Ogg Vorbis stream but not a whole one (cut short, pages missing
// or broken, fewer samples than it declares, or none at all): its samples
// must run from granule position 0 to its last page's.
enum class OggDecodeResult { Decoded, Failed, TooLarge, Damaged };
OggDecodeResult DecodeOggInto(const std::string& path, std::vector<uint8_t>& pcm, int64_t capacity, ALenum& format,
                              ALsizei& rate);
// The cheap part of decoding, without the samples: Decoded when the file
// ends with its last page, its headers open as a stream of one or two
// channels, it declares some sound and its first audio page is there whole
// at the position its packets reach from 0; Failed or Damaged as
// DecodeOggInto would say. A file damaged further within (a broken page,
// fewer samples than it declares) passes and is found by decoding it.
OggDecodeResult CheckOggFile(const std::string& path);
// The decoder over an open stream, which it closes.
OggDecodeResult DecodeOggStream(FILE* stream, std::vector<uint8_t>& pcm, int64_t capacity, ALenum& format,
                                ALsizei& rate);
// A file decoded ahead (on another thread) and its handing to OpenAL, with
// the stops LoadOggIntoBuffer would have made at that point: failStop for a
// missing, undecodable or damaged file, 4007 too large, 4009 and 4010 AL errors.
struct DecodedOgg {
  std::string path;  // the file, for the account of a stop
  std::vector<uint8_t> pcm;
  ALenum format = 0;
  ALsizei rate = 0;
  OggDecodeResult result = OggDecodeResult::Failed;
};
void DecodeOggAhead(const std::string& path, DecodedOgg& decoded);
void BufferDecodedOgg(const DecodedOgg& decoded, ALuint buffer, int32_t failStop);

// An Ogg Vorbis file decoded piece by piece, for a sound that plays while it
// is decoded. Open judges the file as CheckOggFile does; Next then gives the
// following samples, at most maxBytes of whole frames (at least one): an empty piece at the
// end, Damaged where decoding finds the file broken and TooLarge where it
// passes capacity bytes (as DecodeOggInto would).
class OggPieceReader {
 public:
  OggPieceReader();
  ~OggPieceReader();
  OggPieceReader(const OggPieceReader&) = delete;
  OggPieceReader& operator=(const OggPieceReader&) = delete;
  OggDecodeResult Open(const std::string& path, int64_t capacity);
  OggDecodeResult Next(std::vector<uint8_t>& piece, int64_t maxBytes);
  void Close();
  ALenum format() const { return format_; }
  ALsizei rate() const { return rate_; }
  int32_t frameBytes() const { return frameBytes_; }

 private:
  struct OggVorbis_File* decoder_ = nullptr;
  bool open_ = false;
  ALenum format_ = 0;
  ALsizei rate_ = 0;
  int32_t frameBytes_ = 0;
  int64_t declaredFrames_ = 0;
  int64_t decodedFrames_ = 0;
  int64_t capacity_ = 0;
};

// Stream callbacks handed to libvorbisfile; source is the decoder's FILE*.
size_t OggStreamRead(void* pointer, size_t size, size_t count, void* source);
int OggStreamSeek(void* source, int64_t offset, int whence);
int OggStreamClose(void* source);
long OggStreamTell(void* source);

// The samples of a synthesized tone: a sine of amplitude 28,000 at 44,100 Hz
// lasting Round(lengthMs * 44.1) + 1 samples, run on to the end of the cycle
// it stops in. Returns the number of samples, or -1 when they would not fit
// in capacity samples (or the length is negative).
int64_t BuildToneSamples(int16_t* destination, int64_t capacity, double lengthMs, double frequency);

bool SynthesizeTone(ALuint& source, double lengthMs, ALuint& buffer, double frequency);
bool SynthesizeTwoTones(ALuint& source, double length1Ms, double length2Ms, double frequency1, double frequency2,
                        double gapMs, ALuint& buffer);

// A synthesized sound: one sine tone (as SynthesizeTone makes it), or two
// with a silence between them (as SynthesizeTwoTones).
struct ToneFigure {
  bool twoTones = false;
  double frequency1 = 0.0, length1Ms = 0.0;
  double frequency2 = 0.0, length2Ms = 0.0, gapMs = 0.0;
  bool operator==(const ToneFigure&) const = default;
};
// Puts the figure's samples into buffer, which no source may hold; an
// OpenAL error stops the program with the synthesis's own stop (4013 for
// one tone, 4016 for two).
void FillToneBuffer(ALuint buffer, const ToneFigure& figure);

// Sources.
void ResetSource(ALuint& source);
void ResetSourceWithBuffer(ALuint& source, ALuint buffer);
void SetSourceGainPercent(ALuint source, double percent);
// pan -100 (left) .. 100 (right): a half circle of radius 1.5 over the
// listener; beyond +-100 the source moves further out along x with y = 0.
void SetSourcePan(ALuint source, int32_t pan, float position[3]);
// A bank sample's buffer that a worker has not filled yet is bound, and a
// play of its source started (with the sources started together with it),
// at the first tick that finds the sample decoded (media/sample_bank.h:
// StartHeldSounds); a stop meanwhile drops the play.
void SetVoiceSource(ALuint source, ALuint buffer, double gainPercent, double xPercent, int32_t row,
                    float position[3]);
void PlaySource(ALuint source);
// Sets the sources playing (stops them) together, in the same mix.
void PlaySources(const ALuint* sources, int32_t n);
void StopSources(const ALuint* sources, int32_t n);
void PlayBufferOnSource(ALuint source, ALuint buffer);
void PlayBufferOnSourceHalfGain(ALuint source, ALuint buffer);
void PlayBufferOnSourceFullGain(ALuint source, ALuint buffer);
void PlayBufferOnSourceQuarterGain(ALuint source, ALuint buffer);
void StopSource(ALuint source);
