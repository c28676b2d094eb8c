// The cells of a singing take that the staff drawings, the singing screen,
// the lessons and the result screen share: the song clock and score view and
// the song player's track positions and sounding samples. The per-block
// analysis rows are the analysis' own (singing/block_analysis.h).
#pragma once
#include <cstdint>

// The score's scale (PixelsPerMs, VisibleSpanMs) is the lesson loader's.
#include "singing/lesson_loader.h"
#include "gui/text.h"

// Song player positions: the next note, chord and count event, and the
// accompaniment's start within the take.
extern int32_t NoteTrackIndex;
extern int32_t ChordTrackIndex;
extern int32_t CountTrackIndex;
extern int32_t AccompanimentOffset;

// The song player's sounding samples (0 none), silenced when a take ends.
extern int32_t SoundingNoteSample;
extern int32_t SoundingChordSample;
extern int32_t SoundingClick;
// PitchPoints when the current note began.
extern int32_t PitchPointsAtNoteStart;
// ConsumedSampleCount at the start of the block being analysed.
extern int32_t BlockStartSample;

// Song clock and score view of the singing unit (ms unless said).
extern int32_t ScoreScrollOrigin;
extern int32_t ScoreViewTime;
extern int32_t SongStartTime;
extern int32_t SongTimeMs;
extern int32_t SongBlockCounter;  // the current 2048-sample block, -1 before a take
// The count-off beat shown over the count-off sprite (0 before the first beat).
extern int32_t CountOffBeat;

