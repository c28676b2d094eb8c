// ADAPTER definitions: see ear_stand_in.h.
#include "lessons/ear/ear_stand_in.h"

int32_t NoteTrackIndex = 0;
int32_t ChordTrackIndex = 0;
int32_t CountTrackIndex = 0;
int32_t AccompanimentOffset = 0;
