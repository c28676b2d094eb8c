// The pictures each screen draws, read before its first frame; the screen
// dispatch calls this before every frame (registered at start-up).
#pragma once
#include <cstdint>

void LoadScreenPictures(uint32_t state);
