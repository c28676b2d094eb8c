/*
 * Plays an Ogg Vorbis file through a queue of OpenAL buffers and tends sounds left behind by their
 * owner. Start opens the file and fills the queue through Queue, which decodes, trims and fades
 * one piece; TopUp sends each played buffer through Queue again. source_ is the switch for it all:
 * zero means nothing is playing and TopUp does nothing. PlayOut's list is separate from the class
 * and moves on only through TendSoundsPlayingOut.
 */
#include "media/streamed_sound.h"

#include "platform/paths.h"
#include "core/stop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// alGetError also clears the error, so a check answers for every OpenAL call since the one before
// it.
void CheckAl(int32_t stopNumber) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stopNumber);
}
}  // namespace

void StreamedSound::Play(const std::string& path, ALuint source, const ALuint (&buffers)[kStreamedSoundBuffers],
                         int32_t failStop) {
  phraseFrames_ = -1;
  Start(path, source, buffers, failStop);
}

void StreamedSound::Start(const std::string& path, ALuint source, const ALuint (&buffers)[kStreamedSoundBuffers],
                          int32_t failStop) {
  // A source of an earlier play that never stopped may be gone by now.
  source_ = 0;
  reader_.Close();
  path_ = ResolvePath(path.substr(0, 2047));
  failStop_ = failStop;
  ended_ = false;
  queuedFrames_ = 0;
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
  // Takes off whatever the source still held, so the new queue starts empty.
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(4037);
  // Must be set before the loop, because Queue appends to source_.
  source_ = source;
  for (const ALuint buffer : buffers)
    if (!Queue(buffer)) break;
  alSourcef(source, AL_GAIN, 1.0f);
  CheckAl(4039);
  alSourcePlay(source);
  CheckAl(4040);
}

void StreamedSound::PlayPhrase(const std::string& path, ALuint source, const ALuint (&buffers)[kStreamedSoundBuffers],
                               int32_t failStop, int32_t lengthMs, int32_t fadeMs) {
  // Kept in frames at 44,100 Hz, as the file's rate is not known until Start has opened it; Queue
  // converts.
  phraseFrames_ = static_cast<int64_t>(lengthMs) * 44100 / 1000;
  fadeFrames_ = static_cast<int64_t>(fadeMs) * 44100 / 1000;
  Start(path, source, buffers, failStop);
}

bool StreamedSound::Queue(ALuint buffer) {
  if (ended_) return false;
  const int32_t frameBytes = reader_.frameBytes();
  int64_t pieceBytes = static_cast<int64_t>(reader_.rate()) * frameBytes / kStreamedPiecesPerSecond;
  int64_t phrase = -1;
  if (phraseFrames_ >= 0 && reader_.rate() > 0 && frameBytes > 0) {
    // The phrase in frames of the file's own rate, spread over the buffers.
    phrase = phraseFrames_ * reader_.rate() / 44100;
    // Rounded up so that twelve full pieces cover the phrase: 100 ms at 44,100 Hz is 4410 frames,
    // giving pieces of 368, and the twelfth is cut to 362.
    pieceBytes = (phrase + kStreamedSoundBuffers - 1) / kStreamedSoundBuffers * frameBytes;
  }
  const OggDecodeResult read = reader_.Next(piece_, pieceBytes);
  if (read == OggDecodeResult::Damaged) StopOnDamagedFile(0, failStop_, path_);
  if (read == OggDecodeResult::TooLarge) StopOnDamagedFile(0, 4007, path_);
  if (phrase >= 0) {
    const int64_t left = std::max<int64_t>(0, phrase - queuedFrames_);
    if (static_cast<int64_t>(piece_.size()) / frameBytes > left) piece_.resize(left * frameBytes);
    // Trimming and fading both need queuedFrames_ as the position of this piece's first frame, so
    // it is advanced only afterwards.
    FadePiece(phrase);
    // The piece that reaches the phrase's end is still queued; the next call returns false.
    if (queuedFrames_ + static_cast<int64_t>(piece_.size()) / frameBytes >= phrase) ended_ = true;
  }
  if (piece_.empty()) {
    ended_ = true;
    return false;
  }
  if (frameBytes > 0) queuedFrames_ += static_cast<int64_t>(piece_.size()) / frameBytes;
  // Catches an error left by earlier calls, such as TopUp's unqueueing, so that 4010 stands for
  // the filling alone.
  CheckAl(4009);
  alBufferData(buffer, reader_.format(), piece_.data(), static_cast<ALsizei>(piece_.size()), reader_.rate());
  CheckAl(4010);
  alSourceQueueBuffers(source_, 1, &buffer);
  CheckAl(4038);
  return true;
}

// Turns the piece down where it lies in the phrase's last fade frames, from
// full level to zero at the phrase's end, in 16-bit samples.
void StreamedSound::FadePiece(int64_t phrase) {
  const int32_t frameBytes = reader_.frameBytes();
  const int64_t fade = std::min(phrase, fadeFrames_ * reader_.rate() / 44100);
  const int32_t channels = frameBytes / 2;
  if (fade <= 0 || channels <= 0) return;
  const int64_t frames = static_cast<int64_t>(piece_.size()) / frameBytes;
  for (int64_t i = 0; i < frames; ++i) {
    // Counts down to 1 at the phrase's last frame, where the gain is exactly zero. A fade of 4
    // frames gives about 0.85, 0.5, 0.15 and 0.
    const int64_t toEnd = phrase - (queuedFrames_ + i);
    if (toEnd > fade) continue;
    // Raised cosine: no corner where the fade begins or ends.
    const double gain = 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(toEnd - 1) / static_cast<double>(fade));
    for (int32_t ch = 0; ch < channels; ++ch) {
      int16_t v = 0;
      uint8_t* at = piece_.data() + i * frameBytes + ch * 2;
      std::memcpy(&v, at, 2);
      v = static_cast<int16_t>(std::lround(v * std::max(0.0, gain)));
      std::memcpy(at, &v, 2);
    }
  }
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
  // Read after the refill, since the source may run dry while pieces are decoded. Queueing does
  // not restart a stopped source.
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (queued && state == AL_STOPPED) alSourcePlay(source_);
  CheckAl(4040);
}

void StreamedSound::Stop() {
  if (source_ != 0) {
    alSourceStop(source_);
    // OpenAL refuses to change the buffer of a playing source, hence the stop first. Afterwards
    // the caller can reuse or delete the buffers.
    alSourcei(source_, AL_BUFFER, 0);
  }
  source_ = 0;
  reader_.Close();
}

void StreamedSound::LetPlayOut() {
  source_ = 0;
  reader_.Close();
}

namespace {
struct PlayingOut {
  std::vector<ALuint> sources, buffers;
  float gain = 1.0f;
  ALint silentFrom = -1;  // the sample offset where the gain reached zero
};
std::vector<PlayingOut> playingOut;

constexpr float kFadeStep = 0.5f;
// Samples mixed after the gain reached zero before the source is stopped:
// OpenAL ramps a gain change over its next mixing period, well within this.
constexpr ALint kSilentSamples = 2048;

// A paused source counts as ended, and so does an entry without sources, which keeps front() below
// from meeting an empty list.
bool Ended(const PlayingOut& p) {
  for (const ALuint s : p.sources) {
    ALint state = AL_STOPPED;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return false;
  }
  return true;
}
}  // namespace

// Copies the names and takes over the sources and buffers: the caller must not delete them.
void PlayOut(const ALuint* sources, int32_t sourceCount, const ALuint* buffers, int32_t bufferCount) {
  PlayingOut p;
  p.sources.assign(sources, sources + sourceCount);
  p.buffers.assign(buffers, buffers + bufferCount);
  playingOut.push_back(std::move(p));
}

void TendSoundsPlayingOut(bool fadeOut) {
  for (PlayingOut& p : playingOut) {
    if (Ended(p) || !fadeOut) continue;
    if (p.gain > 0.0f) {
      // Halving gives 0.5, 0.25, 0.125, 0.0625 and 0.03125; the sixth step falls below 0.02 and
      // becomes zero.
      p.gain = p.gain * kFadeStep < 0.02f ? 0.0f : p.gain * kFadeStep;
      for (const ALuint s : p.sources) alSourcef(s, AL_GAIN, p.gain);
      if (p.gain == 0.0f) alGetSourcei(p.sources.front(), AL_SAMPLE_OFFSET, &p.silentFrom);
      continue;
    }
    ALint offset = 0;
    alGetSourcei(p.sources.front(), AL_SAMPLE_OFFSET, &offset);
    // An offset lower than the one noted means the source is no longer where it went silent, so it
    // is stopped too.
    if (offset - p.silentFrom >= kSilentSamples || offset < p.silentFrom)
      for (const ALuint s : p.sources) alSourceStop(s);
  }
  playingOut.erase(std::remove_if(playingOut.begin(), playingOut.end(),
                                  [](PlayingOut& p) {
                                    if (!Ended(p)) return false;
                                    for (const ALuint s : p.sources) alSourcei(s, AL_BUFFER, 0);
                                    // Sources go before buffers, as OpenAL does not delete a
                                    // buffer still attached to a source.
                                    alDeleteSources(static_cast<ALsizei>(p.sources.size()), p.sources.data());
                                    alDeleteBuffers(static_cast<ALsizei>(p.buffers.size()), p.buffers.data());
                                    return true;
                                  }),
                   playingOut.end());
}

// Stays true for an ended sound until the next TendSoundsPlayingOut removes it.
bool SoundsPlayingOut() { return !playingOut.empty(); }
