/*
 * Gives the cells shared during a singing take their storage and starting values.
 */
#include "singing/take_cells.h"

int32_t NoteTrackIndex = 0;
int32_t ChordTrackIndex = 0;
int32_t CountTrackIndex = 0;
int32_t AccompanimentOffset = 0;

int32_t SoundingNoteSample = 0;
int32_t SoundingChordSample = 0;
int32_t SoundingClick = 0;
int32_t PitchPointsAtNoteStart = 0;
int32_t BlockStartSample = 0;

int32_t ScoreScrollOrigin = 0;
int32_t ScoreViewTime = 0;
int32_t SongStartTime = 0;
int32_t SongTimeMs = 0;
// While this is -1, JudgeSungPitchTick returns without judging.
int32_t SongBlockCounter = -1;
