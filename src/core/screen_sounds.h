// What the window's draw asks of the sample bank (singing/screen_sounds.cpp):
// before a screen's frame the samples of a lesson left are given back; after
// it, the samples the screen may play are decoded ahead on worker threads.
#pragma once
#include <cstdint>

void ReleaseScreenSounds(uint32_t state);
void PrepareScreenSounds(uint32_t state);
