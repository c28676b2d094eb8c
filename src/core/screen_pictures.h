// What the window's draw asks of the picture sets (media/screen_pictures.cpp):
// the pictures a screen draws are read before its first frame.
#pragma once
#include <cstdint>

void LoadScreenPictures(uint32_t state);
