// ADAPTER, to be deleted once the singing unit is part of the build: the
// song-clock cells the lessons reset when they start (and the text font cell),
// which that unit owns. The drawing unit's stand-in already carries some of
// them; the rest are defined here under their owner's names.
#pragma once
#include <cstdint>

#include "music/singing_cells_stand_in.h"  // TextFont, SongBlockCounter, SongTimeMs, ScoreViewTime, ...

extern int32_t NoteTrackIndex;
extern int32_t ChordTrackIndex;
extern int32_t CountTrackIndex;
extern int32_t AccompanimentOffset;
