#include "music/voice_drawing.h"

#include <GL/gl.h>

#include <cstdlib>
#include <utility>
#include <string>

#include "gui/text.h"
#include "music/recognition.h"
#include "singing/take_cells.h"
#include "music/spelling.h"
#include "music/staff_drawing.h"
#include "music/voices.h"
#include "music/pitch.h"
#include "shell/stop.h"

const float ConnectorColours[5][4] = {
    {0, 0, 0, 0.4f}, {0, 1, 0, 0.4f}, {0.6f, 0.8f, 1, 0.4f}, {0.8f, 0, 0.8f, 0.4f}, {0.8f, 0.5f, 0.1f, 0.4f},
};

namespace {

// The chord analysis done once before a set of voices is drawn.
struct ChordWriting {
  bool recognised = false;
  bool byRole = false;
  int32_t rootKey = 0, pattern = 0, quality = 0, inversion = 0, step1 = 0, step2 = 0, step3 = 0, rootPitch = 0,
          thirdHint = 0, fifthHint = 0, seventhHint = 0;
};

ChordWriting AnalyseForDrawing(int32_t key) {
  ChordWriting c;
  c.recognised = AnalyseVoiceChord(key, c.rootKey, c.pattern, c.quality, c.inversion, c.step1, c.step2, c.step3,
                                   c.rootPitch, c.thirdHint, c.fifthHint, c.seventhHint);
  // Every recognised chord is written by its roles, whatever its root: a
  // chord written note by note in the key is not the chord on the staff.
  c.byRole = c.recognised;
  return c;
}

// Sign pattern of each voice's wobble: 1 (+x, +y), 2 (-x, -y), 3 (-x, +y), 4 (+x, -y).
constexpr int32_t kWobbleSign[5][2] = {{0, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// Draws one voice at x in colour kind k; returns its written staff code.
int32_t DrawOneVoice(const VoiceRecord& v, int32_t n, int32_t x, int32_t k, const ChordWriting& c, bool alwaysFlat,
                     int32_t key) {
  int32_t w = 0, ledgerCount = 0, ledgerBase = 0;
  char mark = ' ';
  if (c.byRole)
    SpellNoteByStepPattern(c.pattern, c.inversion, c.rootPitch, c.thirdHint, c.fifthHint, c.seventhHint, key,
                           v.StaffCode, w, mark, ledgerCount, ledgerBase);
  else
    SpellNoteInKey(alwaysFlat, key, v.StaffCode, w, mark, ledgerCount, ledgerBase);
  DrawStaffLedgerLines(ledgerCount, x, ledgerBase + 300);
  int32_t dx = 0, dy = 0;
  if (v.Sounding == 1) {
    dx = kWobbleSign[n][0] * WobbleOffsetX;
    dy = kWobbleSign[n][1] * WobbleOffsetY;
  }
  DrawNoteSprite(64, k, 0, x + dx, w + 300 + dy, v.Gain);
  DrawAccidentalSprite(x + dx, w + 300 + dy, mark, k);
  DrawVoiceDot(x, v.StaffCode + 300, v.DotKind);
  return w;
}

}  // namespace

void DrawVoicesOnStaff(bool alwaysFlat, int32_t key, int32_t skip1, int32_t skip2, int32_t skip3) {
  const ChordWriting c = AnalyseForDrawing(key);
  for (int32_t n = 1; n <= 4; ++n) {
    VoiceRecord& v = LiveVoices[n];
    if (!v.Active || n == skip1 || n == skip2 || n == skip3) continue;
    v.DrawnStaffCode = DrawOneVoice(v, n, v.X, n - 1, c, alwaysFlat, key);
  }
}

void ChordRoleColourKinds(bool recognised, int32_t inversion, int32_t kinds[4]) {
  static constexpr int32_t kByInversion[4][4] = {{0, 1, 2, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {2, 0, 1, 3}};
  const int32_t row = recognised && inversion >= 0 && inversion <= 3 ? inversion : 0;
  for (int32_t i = 0; i < 4; ++i) kinds[i] = kByInversion[row][i];
}

void DrawVoicesByChordRole(int32_t key) {
  const ChordWriting c = AnalyseForDrawing(key);
  int32_t kinds[4];
  ChordRoleColourKinds(c.recognised, c.inversion, kinds);
  for (int32_t n = 1; n <= 4; ++n)
    if (LiveVoices[n].Active) DrawOneVoice(LiveVoices[n], n, LiveVoices[n].X, kinds[n - 1], c, false, key);
}

void DrawVoicesAtX(int32_t x, int32_t key) {
  const ChordWriting c = AnalyseForDrawing(key);
  for (int32_t n = 1; n <= 4; ++n)
    if (LiveVoices[n].Active) DrawOneVoice(LiveVoices[n], n, x, n - 1, c, false, key);
}

void DrawPitchesAtX(int32_t x, int32_t key, int32_t pitch1, int32_t pitch2, int32_t pitch3, int32_t pitch4) {
  VoiceRecord savedPlayed[5];
  int32_t savedPitch[5], savedCode[5];
  for (int32_t n = 1; n <= 4; ++n) {
    savedPlayed[n] = PlayedVoices[n];
    savedPitch[n] = LiveVoices[n].Pitch;
    savedCode[n] = LiveVoices[n].StaffCode;
  }
  const int32_t pitches[5] = {0, pitch1, pitch2, pitch3, pitch4};
  for (int32_t n = 1; n <= 4; ++n) {
    LiveVoices[n].Pitch = pitches[n];
    LiveVoices[n].StaffCode = SemitoneToStaffCode(pitches[n]);
  }
  for (int32_t n = 1; n <= 4; ++n) PlayedVoices[n] = LiveVoices[n];
  DrawVoicesAtX(x, key);
  for (int32_t n = 1; n <= 4; ++n) PlayedVoices[n] = savedPlayed[n];
  for (int32_t n = 1; n <= 4; ++n) {
    LiveVoices[n].Pitch = savedPitch[n];
    LiveVoices[n].StaffCode = savedCode[n];
  }
}

void DrawNoteAtPitch(int32_t x, int32_t key, int32_t pitch, int32_t colourKind) {
  VoiceRecord& v = LiveVoices[1];
  const int32_t savedPitch = v.Pitch, savedCode = v.StaffCode;
  uint8_t savedActive[5];
  for (int32_t n = 1; n <= 4; ++n) savedActive[n] = LiveVoices[n].Active;
  v.Pitch = pitch;
  v.StaffCode = SemitoneToStaffCode(pitch);
  for (int32_t n = 1; n <= 4; ++n) PlayedVoices[n] = LiveVoices[n];
  int32_t w = 0, ledgerCount = 0, ledgerBase = 0;
  char mark = ' ';
  SpellNoteInKey(false, key, v.StaffCode, w, mark, ledgerCount, ledgerBase);
  DrawStaffLedgerLines(ledgerCount, x, ledgerBase + 300);
  const int32_t dx = v.Sounding == 1 ? WobbleOffsetX : 0;
  const int32_t dy = v.Sounding == 1 ? WobbleOffsetY : 0;
  DrawNoteSprite(64, colourKind, 0, x + dx, w + 300 + dy, v.Gain);
  DrawAccidentalSprite(x + dx, w + 300 + dy, mark, colourKind);
  DrawVoiceDot(x, v.StaffCode + 300, v.DotKind);
  v.Pitch = savedPitch;
  v.StaffCode = savedCode;
  for (int32_t n = 1; n <= 4; ++n) LiveVoices[n].Active = savedActive[n];
}

void DrawVoiceStepConnector(int32_t colourA, int32_t colourB, int32_t colourC, int32_t x, int32_t y, int32_t height,
                            int32_t pitchA, int32_t pitchB) {
  auto colour = [](int32_t kind) {
    if (kind >= 0 && kind <= 4) glColor4fv(ConnectorColours[kind]);
  };
  glBegin(GL_LINE_STRIP);
  colour(colourA);
  glVertex3d(x, y + 280, -6);
  glVertex3d(x + 20, y + 280, -6);
  colour(colourB);
  glVertex3d(x + 20, y + height + 280, -6);
  colour(colourC);
  glVertex3d(x, y + height + 280, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, std::to_string(std::abs(pitchA - pitchB)), x + 25, y + height / 2 + 275);
}

void DrawChordStepConnectors(int32_t count) {
  int32_t order[4] = {0, 0, 0, 0};
  SortVoicesByPitch(count, LiveVoices[1].Pitch, LiveVoices[2].Pitch, LiveVoices[3].Pitch, LiveVoices[4].Pitch,
                    order[0], order[1], order[2], order[3]);
  glColor4f(0, 0, 1, 0.4f);
  glBegin(GL_LINE_STRIP);
  for (auto [px, py] : {std::pair{530, 620}, {585, 620}, {585, 312}, {530, 312}, {530, 620}}) glVertex3d(px, py, -6);
  glEnd();
  DrawBitmapText(TextFont, "half", 528, 650);
  DrawBitmapText(TextFont, "steps", 528, 634);
  if (count < 1 || count > 4) StopProgram(0, kStopConnectorCount);
  for (int32_t j = 0; j + 1 < count; ++j) {
    const VoiceRecord& lower = LiveVoices[order[j]];
    const VoiceRecord& upper = LiveVoices[order[j + 1]];
    DrawVoiceStepConnector(order[j] - 1, order[j + 1] - 1, order[j + 1] - 1, 538, lower.StaffCode,
                           upper.StaffCode - lower.StaffCode, lower.Pitch, upper.Pitch);
  }
}
