// What the singing screens' window tests share: a song sound layer that
// plays nothing, and the option cells of a plain take (no helps, no
// accompaniment, no clicks, the default pitch window) with no list open and
// no field being edited.
#pragma once
#include <cstdint>

#include "singing/song_player.h"

namespace testsupport {

class SilentSong final : public SongSoundIo {
 public:
  void Start(int32_t, int32_t, StartGain) override {}
  void Stop(int32_t) override {}
  void Pause(int32_t) override {}
  void PlayFrom(int32_t, int32_t) override {}
  void PlaySamples(int32_t, const std::vector<int16_t>&) override {}
};

void ResetPlainTakeOptions();
// The cells a singing screen sets when its song starts: the tracks and the
// clocks at the start, no points, every event of the song tables to be
// played again, and the notes' peaks and the blocks' judgements new.
void StartSongCells();

}  // namespace testsupport
