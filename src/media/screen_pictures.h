// The pictures each screen draws, read before its first frame; the screen
// dispatch calls this before every frame (registered at start-up). False
// when the screen is to wait for them: a tick does not wait for the worker
// that reads them, and the screen is drawn at a later tick.
#pragma once
#include <cstdint>

bool LoadScreenPictures(uint32_t state);
