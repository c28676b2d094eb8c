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
  // Refills the buffers the source has played. A source the queue ran dry
  // under (the caller came too late) goes on from where it stopped.
  void TopUp();
  // Stops the source and takes the queue off it; the file is closed.
  void Stop();
  bool playing() const { return source_ != 0; }

 private:
  // Decodes the next piece into buffer and queues it; false at the end.
  bool Queue(ALuint buffer);

  OggPieceReader reader_;
  std::vector<uint8_t> piece_;
  std::string path_;
  ALuint source_ = 0;
  int32_t failStop_ = 0;
  bool ended_ = false;
};
