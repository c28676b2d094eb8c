/*
 * Draws the staff and song symbols with immediate-mode OpenGL. Clefs, key signature, staff lines,
 * ledger lines and centre dots are passed on to the shared staff drawing routines, while the time
 * signature, notes, rests and note cover place textured quads here. Each of those moves the matrix
 * inside a push and pop, so the caller's position survives. Where a picture is looked up, a
 * negative index skips the quad but the state is still restored.
 */
#include "singing/staff_symbols.h"

#include <GL/gl.h>

#include "music/abc_reader.h"
#include "music/song_events.h"
#include "media/image_sets.h"
#include "singing/pitch_graph.h"
#include "music/staff_drawing.h"

namespace {
// A length's position here is its row in RestTextures, so the order must match that table.
constexpr int32_t kLengths[9] = {4, 6, 8, 12, 16, 24, 32, 48, 64};
constexpr int32_t kEighthRow = 2;

void PicturesOn() {
  glColor4f(1, 1, 1, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
}

// The song symbols leave nothing switched on behind them.
void PicturesOff() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
}
}  // namespace

int32_t RestTextureIndex(int32_t length, int32_t variant) {
  if (variant < 0 || variant > 2) return -1;
  int32_t row = kEighthRow;
  for (int32_t n = 0; n < 9; ++n)
    if (kLengths[n] == length) row = n;
  // Three variants to a row: length 16 is row 4, so variant 1 gives 13.
  return 3 * row + variant;
}

int32_t RestSymbolDrop(int32_t length, int32_t y) {
  int32_t drop = 0;
  // Testing != 0 also catches steps below 300, where the remainder is -1: y 295 drops 10, y 310
  // nothing.
  if (length >= 32 && ((y - 300) / 5) % 2 != 0) drop += 10;
  if (length == 4) drop += 12;
  return drop;
}

void DrawClefs() { DrawStaffClefs(20); }

void DrawKeySignature() { DrawStaffKeySignature(0); }

void DrawTimeSignature() {
  const int32_t picture = TimeSignaturePicture(MeterUnit, MeterBeats);
  glPushMatrix();
  glTranslated(TimeSignatureX, 450, 0);
  PicturesOn();
  if (picture >= 0) {
    DrawPictureQuad(TimeSignatureTextures[picture], 0, 0, 60, 140, -11);
    // The same picture again 120 lower, at y 330, for the other staff.
    glTranslated(0, -120, 0);
    DrawPictureQuad(TimeSignatureTextures[picture], 0, 0, 60, 140, -11);
  }
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void DrawScoreStaffLines() { DrawGrandStaffLines(1, 1193, 0); }

void DrawNoteSymbol(int32_t length, int32_t variant, int32_t beamed, double x, double y) {
  const int32_t entry = NoteTextureIndex(length, variant, beamed);
  glPushMatrix();
  glTranslated(x - 2, y - 34, 0);
  PicturesOn();
  if (entry >= 0) DrawPictureQuad(NoteTextures[entry], 0, 0, 50, 67, -10);
  PicturesOff();
  glPopMatrix();
}

void DrawRestSymbol(int32_t length, int32_t x, int32_t y, int32_t variant) {
  const int32_t entry = RestTextureIndex(length, variant);
  glPushMatrix();
  glTranslated(x - 2, y - 33 - RestSymbolDrop(length, y), 0);
  PicturesOn();
  if (entry >= 0) DrawPictureQuad(RestTextures[entry], 0, 0, 50, 67, -9);
  PicturesOff();
  glPopMatrix();
}

void DrawLedgerLines(int32_t count, double x, double y) {
  if (count <= 0) return;
  DrawStaffLedgerLines(count, x, y);
}

void DrawNoteCover(int32_t x) {
  glPushMatrix();
  glTranslated(x - 2, 365, 0);
  PicturesOn();
  DrawPictureQuad(ColumnCoverTextures[0], 0, 0, 50, 199, -9);
  PicturesOff();
  glPopMatrix();
}

void DrawNoteCentreDot(int32_t x, int32_t y) { DrawVoiceDot(x, y, 0); }
