// The grand staff's furniture and song-note symbols as the singing screens
// and the song score draw them: clefs, key and time signature, the score's
// staff lines, note and rest pictures by length, ledger lines, the note cover
// and the pink dot at a note's exact pitch.
//
// Window pixels, y upwards. A note is handed over at y = staff code + 300;
// its head's centre lies at (x + 18, y - 20). Every picture is one quad drawn
// opaque where its alpha exceeds 0.25 (colour alpha 0.4, alpha test 0.1), no
// blending, back faces culled; the depth of each picture decides overlaps.
// A length or variant that selects no picture (and the two note pictures the
// loader leaves out) draws nothing.
#pragma once
#include <cstdint>

// RestTextures entry for a length (sixteenths of a beat) and variant 0..2; a
// length outside the table takes the eighth rest; -1 for any other variant.
int32_t RestTextureIndex(int32_t length, int32_t variant);
// How far below (x - 2, y - 33) a rest's picture sits: long rests on an odd
// staff step hang 10 lower, the sixteenth rest 12 lower.
int32_t RestSymbolDrop(int32_t length, int32_t y);

void DrawClefs();
void DrawKeySignature();   // of CurrentKey
void DrawTimeSignature();  // of MeterBeats over MeterUnit at TimeSignatureX
void DrawScoreStaffLines();
void DrawNoteSymbol(int32_t length, int32_t variant, int32_t beamed, double x, double y);
void DrawRestSymbol(int32_t length, int32_t x, int32_t y, int32_t variant);
void DrawLedgerLines(int32_t count, double x, double y);
void DrawNoteCover(int32_t x);
void DrawNoteCentreDot(int32_t x, int32_t y);
