#include "media/streamed_sound.h"

#include "platform/paths.h"
#include "core/stop.h"

namespace {
void CheckAl(int32_t stopNumber) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stopNumber);
}
}  // namespace

void StreamedSound::Play(const std::string& path, ALuint source, const ALuint (&buffers)[kStreamedSoundBuffers],
                         int32_t failStop) {
  // A source of an earlier play that never stopped may be gone by now.
  source_ = 0;
  reader_.Close();
  path_ = ResolvePath(path.substr(0, 2047));
  failStop_ = failStop;
  ended_ = false;
  switch (reader_.Open(path, kPcmWorkBufferSize)) {
    case OggDecodeResult::Failed:
      StopOnUnreadableFile(0, failStop, path_);
    case OggDecodeResult::Damaged:
      StopOnDamagedFile(0, failStop, path_);
    case OggDecodeResult::TooLarge:
      StopOnDamagedFile(0, 4007, path_);
    case OggDecodeResult::Decoded:
      break;
  }
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(4037);
  source_ = source;
  for (const ALuint buffer : buffers)
    if (!Queue(buffer)) break;
  alSourcef(source, AL_GAIN, 1.0f);
  CheckAl(4039);
  alSourcePlay(source);
  CheckAl(4040);
}

bool StreamedSound::Queue(ALuint buffer) {
  if (ended_) return false;
  const int64_t pieceBytes = static_cast<int64_t>(reader_.rate()) * reader_.frameBytes() / kStreamedPiecesPerSecond;
  const OggDecodeResult read = reader_.Next(piece_, pieceBytes);
  if (read == OggDecodeResult::Damaged) StopOnDamagedFile(0, failStop_, path_);
  if (read == OggDecodeResult::TooLarge) StopOnDamagedFile(0, 4007, path_);
  if (piece_.empty()) {
    ended_ = true;
    return false;
  }
  CheckAl(4009);
  alBufferData(buffer, reader_.format(), piece_.data(), static_cast<ALsizei>(piece_.size()), reader_.rate());
  CheckAl(4010);
  alSourceQueueBuffers(source_, 1, &buffer);
  CheckAl(4038);
  return true;
}

void StreamedSound::TopUp() {
  if (source_ == 0 || ended_) return;
  ALint played = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &played);
  if (played <= 0) return;
  bool queued = false;
  for (ALint i = 0; i < played; ++i) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    if (!Queue(buffer)) break;
    queued = true;
  }
  ALint state = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (queued && state == AL_STOPPED) alSourcePlay(source_);
  CheckAl(4040);
}

void StreamedSound::Stop() {
  if (source_ != 0) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
  }
  source_ = 0;
  reader_.Close();
}
