// The samples each screen may play: before a screen's frame the samples of a
// lesson left are given back; after it, the samples the screen may play are
// decoded ahead on worker threads. The screen dispatch calls both around
// every frame (registered at start-up).
#pragma once
#include <cstdint>

void ReleaseScreenSounds(uint32_t state);
void PrepareScreenSounds(uint32_t state);
// For a lesson whose preparation has set its voices: asks for every sample
// their instruments may sound (whatever the lesson before left in them) and
// puts those the workers have decoded into their buffers, a few milliseconds'
// worth a tick. True at a tick that found all there: the preparation waits
// for that, so no question's frame decodes one or fills its buffer, and the
// first question's tick comes on time.
bool LessonSoundsReady();
