#include "singing/take_cells.h"

#include <GL/gl.h>


#include "media/image_sets.h"
#include "music/staff_drawing.h"

int32_t NoteTrackIndex = 0;
int32_t ChordTrackIndex = 0;
int32_t CountTrackIndex = 0;
int32_t AccompanimentOffset = 0;

int32_t SoundingNoteSample = 0;
int32_t SoundingChordSample = 0;
int32_t SoundingClick = 0;
int32_t PitchPointsAtNoteStart = 0;
int32_t BlockStartSample = 0;

int32_t ScoreScrollOrigin = 0;
int32_t ScoreViewTime = 0;
int32_t SongStartTime = 0;
int32_t SongTimeMs = 0;
int32_t SongBlockCounter = -1;

// The scope trace needs the analysis' input window, which the singing unit owns.
void DrawScope() {}

void DrawLedgerLines(int32_t count, double x, double y) {
  if (count == 0) return;
  glColor4f(0, 0, 0, 0.4f);
  glBegin(GL_LINES);
  for (int32_t k = 0; k < count; ++k) {
    glVertex3d(x + 4, y + 20 * k, -11);
    glVertex3d(x + 34, y + 20 * k, -12);
  }
  glEnd();
}

void DrawNoteSymbol(int32_t lengthCode, int32_t variant, int32_t beamFlag, double x, double y) {
  const int32_t entry = NoteTextureIndex(lengthCode, variant, beamFlag);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  glColor4f(1, 1, 1, 0.4f);
  if (entry >= 0) DrawPictureQuad(NoteTextures[entry], x - 2, y - 34, x + 48, y + 33, -10);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
}

void DrawRestSymbol(int32_t lengthCode, int32_t x, int32_t y, int32_t variant) {
  static constexpr int32_t kLengths[9] = {4, 6, 8, 12, 16, 24, 32, 48, 64};
  int32_t row = -1;
  for (int32_t n = 0; n < 9; ++n)
    if (kLengths[n] == lengthCode) row = n;
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  glColor4f(1, 1, 1, 0.4f);
  if (row >= 0 && variant >= 0 && variant <= 2)
    DrawPictureQuad(RestTextures[3 * row + variant], x - 2, y - 33, x + 48, y + 34, -10);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
}

void DrawNoteCentreDot(int32_t x, int32_t y) {
  glEnable(GL_POINT_SMOOTH);
  glPointSize(3);
  glColor4f(1, 0.5f, 1, 0.4f);
  glBegin(GL_POINTS);
  glVertex3d(x + 18, y - 20, -9);
  glEnd();
  glDisable(GL_POINT_SMOOTH);
  glPointSize(1);
}

void DrawNoteCover(int32_t x) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  glColor4f(1, 1, 1, 0.4f);
  DrawPictureQuad(ColumnCoverTextures[0], x - 2, 365, x + 48, 564, -9);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
}
