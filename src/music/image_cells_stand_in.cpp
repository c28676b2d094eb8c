// STAND-IN definitions of the Images7 cells until the image-set loader is in the build.
#include "music/image_cells_stand_in.h"

#if !__has_include("media/image_sets.h")
uint32_t TrebleClefTexture = 0;
uint32_t BassClefTexture = 0;
uint32_t KeySignatureTextures[15] = {};
uint32_t TimeSignatureTextures[21] = {};
uint32_t NoteTextures[28] = {};
uint32_t RestTextures[27] = {};
uint32_t SymbolTextures[15] = {};
uint32_t ColumnCoverTextures[2] = {};
#endif
