/*
 * Draws the grand staff and its symbols with immediate-mode OpenGL. The index functions turn a
 * length, colour kind or mark into a texture table entry, with -1 for no picture; the sprite
 * functions then shift the origin to the picture's corner and leave the quad to DrawPictureQuad.
 * The key signature depends on CurrentKey, and the sounding icon on LiveVoices and the wobble
 * offsets, while notes, accidentals and dots get their position and look through arguments.
 */
#include "music/staff_drawing.h"

#include <GL/gl.h>

#include "music/abc_reader.h"
#include "gui/shapes.h"
#include "media/image_sets.h"
#include "music/voices.h"

// The picture number is not always the key: key 13 takes picture 14 and key 14 takes picture 13.
const KeySignaturePlace KeySignaturePlaces[15] = {
    {0, 0},    {1, 487},  {2, 467},  {3, 490},  {4, 470},  {5, 470},  {6, 490},  {7, 470},
    {8, 490},  {9, 470},  {10, 490}, {11, 470}, {12, 490}, {14, 470}, {13, 490},
};

namespace {
// Note lengths in the order of the note pictures.
constexpr int32_t kNoteLengths[9] = {4, 6, 8, 12, 16, 24, 32, 48, 64};
constexpr int32_t kQuarterRow = 4;
constexpr int32_t kDottedQuarterRow = 5;
// Nine rows of three kinds fill entries 0..26, so this single extra picture comes right after
// them.
constexpr int32_t kWholeKind3Entry = 27;

void BeginPictures() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
}

void EndPictures() {
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
}
}  // namespace

int32_t NoteTextureIndex(int32_t lengthCode, int32_t colourKind, int32_t beamed) {
  // A length missing from the table keeps the quarter row. Length 12 in kind 1 gives 3 * 3 + 1 =
  // 10, but 3 * 5 + 1 = 16 when beamed.
  int32_t row = kQuarterRow;
  for (int32_t n = 0; n < 9; ++n)
    if (kNoteLengths[n] == lengthCode) row = n;
  if (beamed != 0) {
    // A beamed note shows the stem without its flag; the beam is drawn apart.
    if (lengthCode == 4 || lengthCode == 8) row = kQuarterRow;
    if (lengthCode == 6 || lengthCode == 12) row = kDottedQuarterRow;
  }
  if (colourKind < 0) return -1;
  // This must precede the limit of 2 below, which would reject kind 3 for whole notes too.
  if (row == 8 && colourKind == 3) return kWholeKind3Entry;
  if (colourKind > 2) return -1;
  return 3 * row + colourKind;
}

int32_t AccidentalTextureIndex(char mark, int32_t colourKind) {
  if (colourKind < 0 || colourKind > 3) return -1;
  // Each mark has only three pictures, so kind 3 borrows that of kind 0.
  const int32_t kind = colourKind == 3 ? 0 : colourKind;
  switch (mark) {
    case '^': return kind;
    case '_': return 3 + kind;
    case '=': return 6 + kind;
    default: return -1;
  }
}

void DrawPictureQuad(uint32_t texture, double x1, double y1, double x2, double y2, double z) {
  if (texture == 0) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  FillTexturedRect(x1, y1, x2, y2, z);
}

void DrawGrandStaffLines(int32_t x1, int32_t x2, int32_t barX) {
  glColor4f(0, 0, 0, 0.4f);
  glBegin(GL_LINES);
  for (int32_t y : {480, 500, 520, 540, 560, 360, 380, 400, 420, 440}) {
    glVertex3d(x1, y, -11);
    glVertex3d(x2, y, -12);
  }
  // An x of 0 means no bar line. Each staff gets its own segment, leaving the gap between the
  // staves open.
  if (barX != 0) {
    glVertex3d(barX, 480, -12);
    glVertex3d(barX, 560, -12);
    glVertex3d(barX, 360, -12);
    glVertex3d(barX, 440, -12);
  }
  glEnd();
}

void DrawStaffClefs(int32_t x) {
  glPushMatrix();
  glTranslated(x, 445, 0);
  glColor4f(1, 1, 1, 0.4f);
  BeginPictures();
  DrawPictureQuad(TrebleClefTexture, 0, 0, 90, 150.698, -11);
  // The translations add up, so the bass clef's lower left corner lands at (x + 9, 377.5).
  glTranslated(9, -67.5, 0);
  DrawPictureQuad(BassClefTexture, 0, 0, 70, 70, -11);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void DrawStaffKeySignature(int32_t x) {
  // Besides skipping key 0, this keeps the index inside the 15 places.
  if (CurrentKey <= 0 || CurrentKey > 14) return;
  const KeySignaturePlace& place = KeySignaturePlaces[CurrentKey];
  glPushMatrix();
  glColor4f(1, 1, 1, 0.4f);
  BeginPictures();
  glTranslated(x + 100, place.Height, 0);
  DrawPictureQuad(KeySignatureTextures[place.Picture], 0, 0, 95, 115, -11);
  glTranslated(0, -140, 0);
  DrawPictureQuad(KeySignatureTextures[place.Picture], 0, 0, 95, 115, -11);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void DrawSoundingIcon(int32_t x) {
  bool sounding = false;
  for (int32_t n = 1; n <= 4; ++n)
    if (LiveVoices[n].Sounding == 1) sounding = true;
  // The offsets keep their last value after a sound ends, so they are added only while a voice
  // sounds; otherwise the icon would rest out of place.
  const double left = sounding ? x - 2 + WobbleOffsetX : x - 2;
  const double bottom = sounding ? 365 + WobbleOffsetY : 365;
  glColor4f(1, 1, 1, 0.4f);
  BeginPictures();
  DrawPictureQuad(ColumnCoverTextures[sounding ? 1 : 0], left, bottom, left + 50, bottom + 199, -9);
  EndPictures();
}

void DrawNoteSprite(int32_t lengthCode, int32_t colourKind, int32_t beamed, double x, double y, int32_t opacity) {
  glPushMatrix();
  glTranslated(x - 2, y - 34, 0);
  BeginPictures();
  const float o = static_cast<float>(opacity) / 100.0f;
  // Opacity scales colour and alpha alike. Under OpenGL's default modulation the alpha test sees
  // the scaled alpha, so at an opacity of 10 or less no pixel passes.
  glColor4f(o, o, o, o);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const int32_t entry = NoteTextureIndex(lengthCode, colourKind, beamed);
  if (entry >= 0) DrawPictureQuad(NoteTextures[entry], 0, 0, 50, 67, -10);
  glDisable(GL_BLEND);
  EndPictures();
  glPopMatrix();
}

void DrawVoiceDot(int32_t x, int32_t y, int32_t dotKind) {
  float size;
  switch (dotKind) {
    case 0: size = 3; glColor4f(1, 0.5f, 1, 0.4f); break;
    case 1: size = 4; glColor4f(0.5f, 0.5f, 1, 0.4f); break;
    case 2: size = 4; glColor4f(0.1f, 0.5f, 0.1f, 0.4f); break;
    // An unknown kind leaves before any drawing, while size is still unset.
    default: return;
  }
  glEnable(GL_POINT_SMOOTH);
  glPointSize(size);
  glBegin(GL_POINTS);
  glVertex3d(x + 18, y - 20, -9);
  glEnd();
  glDisable(GL_POINT_SMOOTH);
  glPointSize(1);
}

void DrawAccidentalSprite(int32_t x, int32_t y, char mark, int32_t colourKind) {
  BeginPictures();
  const int32_t entry = AccidentalTextureIndex(mark, colourKind);
  if (entry >= 0) {
    glPushMatrix();
    // The quad then runs from y - 33 to y - 5, which puts its middle about level with the head
    // centre at y - 20.
    glTranslated(x - kAccidentalLeft, y - 5, 0);
    glColor4f(1, 1, 1, 0.4f);
    DrawPictureQuad(SymbolTextures[entry], 0, -28, 20, 0, -10);
    glPopMatrix();
  }
  EndPictures();
}

void DrawStaffLedgerLines(int32_t count, double x, double y) {
  // With a count of 0 the base may never have been set, so y must not be used.
  if (count == 0) return;
  glColor4f(0, 0, 0, 0.4f);
  glBegin(GL_LINES);
  // Lines stack upwards from y: base 280 passed as 580 with a count of 2 gives lines at 580 and
  // 600.
  for (int32_t k = 0; k < count; ++k) {
    glVertex3d(x + 4, y + 20 * k, -11);
    glVertex3d(x + 34, y + 20 * k, -12);
  }
  glEnd();
}
