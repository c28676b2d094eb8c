/*
 * Writes the learner line from the current user's name and tessitura; one common shift moves both
 * tessitura texts, so the distance between label and value stays the same however long the name
 * is.
 */
#include "users/learner_line.h"

#include <GL/gl.h>

#include "gui/text.h"
#include "core/learner.h"
#include "users/users_file.h"

void DrawLearnerLine(int32_t font, double y, double userX, double tessituraX, double tessituraNameX) {
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(font, "User:", userX, y);
  DrawBitmapText(font, CurrentUserName, userX + 60, y);
  // A long name moves the tessitura along rather than running into it.
  const double shift = ShiftClearOf(CurrentUserName, userX + 60, tessituraX, 2 * kTextCharWidth);
  DrawBitmapText(font, "Tessitura:", tessituraX + shift, y);
  DrawBitmapText(font, TessituraName(CurrentTessitura), tessituraNameX + shift, y);
}
