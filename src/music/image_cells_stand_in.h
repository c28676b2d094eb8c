// STAND-IN, to be deleted once media/image_sets.h is part of the build: the
// Images7 texture-name cells the notation drawings read, declared exactly as
// the image-set loader declares them. Once that header exists this one only
// forwards to it, and image_cells_stand_in.cpp defines nothing.
#pragma once
#if __has_include("media/image_sets.h")
#include "media/image_sets.h"
#else
#include <cstdint>

extern uint32_t TrebleClefTexture;          // 86 x 144
extern uint32_t BassClefTexture;            // 70 x 70
extern uint32_t KeySignatureTextures[15];   // 95 x 115
extern uint32_t TimeSignatureTextures[21];  // 60 x 140
// 50 x 67. Entry 3 * n + k: the n-th note length (4, 6, 8, 12, 16, 24, 32,
// 48, 64 sixteenths of a beat) in colour kind k (0..2); entry 27 the whole
// note in colour kind 3. Entries 4 and 5 are not loaded and stay 0.
extern uint32_t NoteTextures[28];
extern uint32_t RestTextures[27];        // 50 x 67
extern uint32_t SymbolTextures[15];      // 20 x 28, accidentals and small symbols
extern uint32_t ColumnCoverTextures[2];  // 50 x 199
#endif
