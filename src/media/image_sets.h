// The shared picture tables, unpacked from the texture packs Images6, Images7
// and Images9 (all clamped at the edges). Each table holds OpenGL texture
// names; 0 means not loaded. The start screen loads Images9, which it draws
// itself. Images6 and Images7 are drawn by no screen up to the lesson menu:
// they are loaded when a screen that draws them first comes (the routines
// below), not while the program starts.
//
// The mascot's animation frames (MascotFrames, Images8, gui/mascot.h) and
// portraits (MascotPortraits, Images9, gui/hint_bar.h) are declared with the
// routines that draw them.
//
// Stops: 5539 .. 5542 a step number outside the routine's range.
#pragma once
#include <cstdint>

// Images6, 190 x 210 (the cursor sprites 190 x 211).
extern uint32_t SongMascotFramesA[81];  // the song screen's mascot, 27-frame cycles
extern uint32_t SongMascotFramesB[81];  // the same, during rests
extern uint32_t IntroSceneTexture;      // the introduction lesson
extern uint32_t CursorSpriteTextures[12];  // the song time cursor

// Images7: notation.
extern uint32_t TrebleClefTexture;          // 86 x 144
extern uint32_t BassClefTexture;            // 70 x 70
extern uint32_t KeySignatureTextures[15];   // 95 x 115
extern uint32_t TimeSignatureTextures[21];  // 60 x 140
// 50 x 67. Entry 3 * n + k: the n-th note length (4, 6, 8, 12, 16, 24, 32,
// 48, 64 sixteenths of a beat) in colour kind k (0..2); entry 27 the whole
// note in colour kind 3. Entries 4 and 5 are not loaded and stay 0.
extern uint32_t NoteTextures[28];
extern uint32_t RestTextures[27];           // 50 x 67
extern uint32_t ExtraNoteTextures[3];       // 50 x 67
extern uint32_t WideScoreTextures[3];       // 73 x 30
extern uint32_t SymbolTextures[15];         // 20 x 28, accidentals and small symbols
extern uint32_t ColumnCoverTextures[2];     // 50 x 199

// Each loads its pictures once; a later call does nothing.
void LoadNotationPictures();    // all of Images7
void LoadSongMascotPictures();  // all of Images6
void LoadIntroScenePicture();   // IntroSceneTexture alone
// Starts reading Images7 on a worker thread, for LoadNotationPictures to
// make its textures from (once; nothing when they are loaded).
void ReadNotationPicturesAhead();
// A tick's share of loading the notation: reads it ahead where that is not
// begun, and makes textures of the pictures read, as many as a few ms of the
// tick allow, without waiting for the worker. True once all are loaded.
bool LoadNotationPicturesInTurn();
// The same for the song mascot's pictures.
bool LoadSongMascotPicturesInTurn();
// The same for Images6 and LoadSongMascotPictures.
void ReadSongMascotPicturesAhead();
// Gives back the song mascot's textures (IntroSceneTexture stays); the next
// song screen reads them ahead again.
void ReleaseSongMascotPictures();
// Gives back the notation's textures; the next screen that draws notes
// reads them again.
void ReleaseNotationPictures();
// Once Images6 is being read ahead, its loading (waiting for what is not
// read yet); nothing otherwise. The song mascot's drawing calls it.
void TakeSongMascotPicturesReadAhead();

// The loading steps; the steps of one pack must run in rising order.
void LoadImages6Step(int32_t step);      // 4 .. 85
void LoadImages6MoreStep(int32_t step);  // 87 .. 185
void LoadImages7Step(int32_t step);      // 187 .. 302
void LoadImages9Step(int32_t step);      // 304 .. 318
