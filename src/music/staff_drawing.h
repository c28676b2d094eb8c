// The grand staff and the small note pictures every lesson draws on it.
//
// Geometry (window pixels, y upwards): a note of written staff code c has its
// head centred at y = c + 280; the treble lines lie at 480..560, the bass
// lines at 360..440, 20 apart. Note routines take the reference point
// (x, y = c + 300): the note picture spans x - 2 .. x + 48 and the head's
// centre is (x + 18, y - 20). Pictures come from the Images7 tables, drawn
// with an alpha test (alpha above 0.1), back faces culled and the picture's
// first row at the top of its quad. A length, kind or mark that selects no
// picture (and the two note pictures the loader leaves out) draws nothing.
#pragma once
#include <cstdint>

// The window y of a note head's centre for a written staff code.
constexpr int32_t StaffHeadY(int32_t staffCode) { return staffCode + 280; }

struct KeySignaturePlace {
  int32_t Picture;  // entry of KeySignatureTextures
  int32_t Height;   // y of the treble copy; the bass copy is 140 lower
};
// By CurrentKey 1..14 (entry 0 unused: key 0 has no signature).
extern const KeySignaturePlace KeySignaturePlaces[15];

// NoteTextures entry for a note length (1/16 beat), colour kind and beam flag; -1 for none.
int32_t NoteTextureIndex(int32_t lengthCode, int32_t colourKind, int32_t beamed);
// SymbolTextures entry of an accidental mark ('^', '_', '=') in a colour kind; -1 for none.
int32_t AccidentalTextureIndex(char mark, int32_t colourKind);

// An accidental's picture starts this far left of the x it is drawn at.
constexpr int32_t kAccidentalLeft = 15;

void DrawGrandStaffLines(int32_t x1, int32_t x2, int32_t barX);
void DrawStaffClefs(int32_t x);
void DrawStaffKeySignature(int32_t x);  // of CurrentKey
void DrawSoundingIcon(int32_t x);
void DrawNoteSprite(int32_t lengthCode, int32_t colourKind, int32_t beamed, double x, double y, int32_t opacity);
void DrawVoiceDot(int32_t x, int32_t y, int32_t dotKind);
void DrawAccidentalSprite(int32_t x, int32_t y, char mark, int32_t colourKind);
void DrawStaffLedgerLines(int32_t count, double x, double y);

// A textured quad from (x1, y1) to (x2, y2) at depth z with the picture's
// first row at the top (y2). Texturing must be on; texture 0 draws nothing.
void DrawPictureQuad(uint32_t texture, double x1, double y1, double x2, double y2, double z);
