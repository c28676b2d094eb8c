// A long Ogg Vorbis sound played while it is decoded: its source plays a
// queue of short buffers, and each TopUp decodes the next pieces into the
// buffers the source has finished with. Only the queue's few seconds are
// ever decoded ahead of what has been heard; a sound that is stopped early
// is never decoded to its end. Played to its end it sounds as the whole file
// in one buffer would, as long as a TopUp comes before the queue runs dry.
//
// Stops made on its behalf: the caller's failStop for a file that is missing,
// not decodable or damaged (where decoding finds it); 4007 a sound longer
// than the work buffer; 4009, 4010 filling a buffer; 4037..4040 playing it.
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/sound.h"

constexpr int32_t kStreamedSoundBuffers = 12;
// Each buffer holds a quarter of a second: the queue holds three seconds.
constexpr int32_t kStreamedPiecesPerSecond = 4;

class StreamedSound {
 public:
  // Opens path and plays it on source at full gain from buffers (which the
  // caller made and deletes); the queue is filled before the source starts.
  void Play(const std::string& path, ALuint source, const ALuint (&buffers)[kStreamedSoundBuffers], int32_t failStop);
  // Plays only the sound's first lengthMs, all of it queued at once, its last
  // fadeMs turned down to silence in the samples themselves: it ends by
  // itself, without a click, however late anything looks at it again.
  void PlayPhrase(const std::string& path, ALuint source, const ALuint (&buffers)[kStreamedSoundBuffers],
                  int32_t failStop, int32_t lengthMs, int32_t fadeMs);
  // Refills the buffers the source has played. A source the queue ran dry
  // under (the caller came too late) goes on from where it stopped.
  void TopUp();
  // Stops the source and takes the queue off it; the file is closed.
  void Stop();
  bool playing() const { return source_ != 0; }
  // Leaves the source to play what it has queued and closes the file: the
  // source and its buffers go to PlayOut.
  void LetPlayOut();

 private:
  // Decodes the next piece into buffer and queues it; false at the end.
  void Start(const std::string& path, ALuint source, const ALuint (&buffers)[kStreamedSoundBuffers], int32_t failStop);
  bool Queue(ALuint buffer);
  void FadePiece(int64_t phrase);

  OggPieceReader reader_;
  std::vector<uint8_t> piece_;
  std::string path_;
  ALuint source_ = 0;
  int32_t failStop_ = 0;
  bool ended_ = false;
  int64_t phraseFrames_ = -1;  // frames to play in all, -1 for the whole sound
  int64_t fadeFrames_ = 0;
  int64_t queuedFrames_ = 0;
};

// A source left to play out what it has queued after its owner is done with
// it; its sources and buffers are deleted once it has ended.
void PlayOut(const ALuint* sources, int32_t sourceCount, const ALuint* buffers, int32_t bufferCount);
// Called every frame: deletes what has played out. With fadeOut, the sounds
// still playing are turned down to silence in gain steps, one a frame, and
// stopped once the mixer has gone on past the last step.
void TendSoundsPlayingOut(bool fadeOut);
bool SoundsPlayingOut();
