/*
 * Writes the live voices as whole notes on the staff and brackets the half steps between them. The
 * staff routines share one path: AnalyseForDrawing examines the chord, LayOut spells each drawn
 * voice and lets ArrangeChordColumns shift heads and accidentals, and DrawLaidOutVoice paints the
 * result. Spelling must be complete before arranging, because collisions depend on the written
 * positions. DrawPitchesAtX and DrawNoteAtPitch lend other pitches to the live voices while they
 * draw, then put the old pitches back.
 */
#include "music/voice_drawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>

#include "gui/text.h"
#include "music/recognition.h"
#include "music/spelling.h"
#include "music/staff_drawing.h"
#include "music/voices.h"
#include "music/pitch.h"
#include "core/stop.h"

const float ConnectorColours[5][4] = {
    {0, 0, 0, 0.4f}, {0, 1, 0, 0.4f}, {0.6f, 0.8f, 1, 0.4f}, {0.8f, 0, 0.8f, 0.4f}, {0.8f, 0.5f, 0.1f, 0.4f},
};

namespace {

// The chord analysis done once before a set of voices is drawn.
struct ChordWriting {
  // These members mirror the outputs of AnalyseVoiceChord. LayOut hands some of them on to the
  // role speller, and the inversion also selects colours in DrawVoicesByChordRole.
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

bool HasAccidental(const WrittenNote& w) { return w.Mark == '^' || w.Mark == '_' || w.Mark == '='; }

// Where each voice of a set drawn together is written and placed.
struct VoiceLayout {
  // The arrays use voice numbers 1..4 like LiveVoices; slot 0 is unused.
  bool drawn[5] = {false, false, false, false, false};
  int32_t x[5] = {0, 0, 0, 0, 0};
  WrittenNote note[5];
};

VoiceLayout LayOut(const ChordWriting& c, bool alwaysFlat, int32_t key, const int32_t x[5], const bool drawn[5]) {
  VoiceLayout l;
  for (int32_t n = 1; n <= 4; ++n) {
    l.drawn[n] = drawn[n];
    l.x[n] = x[n];
    // A voice left out keeps a blank note, and its false flag makes ArrangeChordColumns ignore it,
    // so it cannot push others aside.
    if (!drawn[n]) continue;
    WrittenNote& w = l.note[n];
    if (c.byRole)
      SpellNoteByStepPattern(c.pattern, c.inversion, c.rootPitch, c.thirdHint, c.fifthHint, c.seventhHint, key,
                             LiveVoices[n].StaffCode, w.DrawnStaffCode, w.Mark, w.LedgerCount, w.LedgerBase);
    else
      SpellNoteInKey(alwaysFlat, key, LiveVoices[n].StaffCode, w.DrawnStaffCode, w.Mark, w.LedgerCount,
                     w.LedgerBase);
  }
  // This needs the final marks and staff codes of all drawn voices, hence its place after the
  // loop.
  ArrangeChordColumns(l.note, l.drawn, l.x);
  return l;
}

// Draws voice n as laid out, in colour kind k.
void DrawLaidOutVoice(const VoiceLayout& l, int32_t n, int32_t k) {
  const VoiceRecord& v = LiveVoices[n];
  const WrittenNote& w = l.note[n];
  // Only the head, its ledger lines and its dot take HeadShift. The accidental starts from the
  // unshifted x, so accidental columns line up even when a head has moved across the stem.
  const int32_t x = l.x[n] + w.HeadShift;
  DrawStaffLedgerLines(w.LedgerCount, x, w.LedgerBase + 300);
  int32_t dx = 0, dy = 0;
  // Only the head and its accidental jitter; the ledger lines and the dot stay still.
  if (v.Sounding == 1) {
    dx = kWobbleSign[n][0] * WobbleOffsetX;
    dy = kWobbleSign[n][1] * WobbleOffsetY;
  }
  // Length 64 selects the whole note, and the voice's gain serves as its opacity.
  DrawNoteSprite(64, k, 0, x + dx, w.DrawnStaffCode + 300 + dy, v.Gain);
  DrawAccidentalSprite(l.x[n] + w.AccidentalShift + dx, w.DrawnStaffCode + 300 + dy, w.Mark, k);
  // The dot uses the voice's own staff code rather than the written one, so it can sit apart from
  // a head whose spelling moved it.
  DrawVoiceDot(x, v.StaffCode + 300, v.DotKind);
}

void ActiveVoices(int32_t skip1, int32_t skip2, int32_t skip3, bool drawn[5]) {
  drawn[0] = false;
  // Voices are numbered from 1, so a skip value of 0 leaves none out.
  for (int32_t n = 1; n <= 4; ++n) drawn[n] = LiveVoices[n].Active && n != skip1 && n != skip2 && n != skip3;
}

}  // namespace

void ArrangeChordColumns(WrittenNote notes[5], const bool drawn[5], const int32_t x[5]) {
  // The notes of a column (drawn at one x), from the lowest written up.
  int32_t order[4];
  int32_t count = 0;
  for (int32_t n = 1; n <= 4; ++n) {
    notes[n].HeadShift = 0;
    notes[n].AccidentalShift = 0;
    if (drawn[n]) order[count++] = n;
  }
  // An insertion sort; the strict comparison keeps notes at the same height in voice order.
  for (int32_t i = 1; i < count; ++i)
    for (int32_t j = i; j > 0 && notes[order[j - 1]].DrawnStaffCode > notes[order[j]].DrawnStaffCode; --j)
      std::swap(order[j - 1], order[j]);
  // The upper note of a second (or of two notes on one line) stands on the
  // other side of the stem, unless the note below it already does.
  for (int32_t i = 1; i < count; ++i) {
    // Going down from the note, the first one at the same x is its direct neighbour in the column,
    // and only that one is compared. The pass must run upwards because it reads the neighbour's
    // finished shift: codes 180, 190 and 200 at one x get shifts 0, 18 and 0.
    for (int32_t j = i - 1; j >= 0; --j) {
      if (x[order[j]] != x[order[i]]) continue;
      const WrittenNote& below = notes[order[j]];
      if (notes[order[i]].DrawnStaffCode - below.DrawnStaffCode <= 10 && below.HeadShift == 0)
        notes[order[i]].HeadShift = kSecondHeadShift;
      break;
    }
  }
  // Accidentals as engravers set them: the highest, the lowest, the next
  // highest, the next lowest ..., each in the column nearest the notes that
  // holds no accidental of its chord less than a sixth away.
  int32_t marked[4];
  int32_t marks = 0;
  // The list inherits the order from lowest to highest, which lets the loop below take notes from
  // both ends.
  for (int32_t i = 0; i < count; ++i)
    if (HasAccidental(notes[order[i]])) marked[marks++] = order[i];
  int32_t placed[4];
  int32_t done = 0;
  // Accidentals at 180, 210 and 240 at one x are placed as 240, 180, 210. The first two are 60
  // apart and share shift 0; 210 is only 30 from each and goes to -14.
  for (int32_t top = marks - 1, bottom = 0; bottom <= top;) {
    const int32_t n = done % 2 == 0 ? marked[top--] : marked[bottom++];
    // The search ends without a limit, since at most three accidentals are already placed and each
    // can block only one column.
    for (int32_t column = 0;; ++column) {
      const int32_t shift = -kAccidentalColumnWidth * column;
      bool free = true;
      for (int32_t j = 0; j < done; ++j) {
        const WrittenNote& other = notes[placed[j]];
        // Accidentals at a different x never block one another, so each chord starts again at the
        // nearest column.
        if (x[placed[j]] == x[n] && other.AccidentalShift == shift &&
            std::abs(other.DrawnStaffCode - notes[n].DrawnStaffCode) < kAccidentalClearance)
          free = false;
      }
      if (free) {
        notes[n].AccidentalShift = shift;
        break;
      }
    }
    placed[done++] = n;
  }
}

int32_t VoiceAccidentalReach(bool alwaysFlat, int32_t key) {
  bool drawn[5];
  ActiveVoices(0, 0, 0, drawn);
  const int32_t x[5] = {0, LiveVoices[1].X, LiveVoices[2].X, LiveVoices[3].X, LiveVoices[4].X};
  // Running the same layout as the real drawing keeps the reach in step with it, without drawing
  // or changing a voice.
  const VoiceLayout l = LayOut(AnalyseForDrawing(key), alwaysFlat, key, x, drawn);
  int32_t reach = 0;
  // A picture begins 15 left of its x, so one in the second column reaches 15 + 14 = 29. The
  // wobble is not counted.
  for (int32_t n = 1; n <= 4; ++n)
    if (drawn[n] && HasAccidental(l.note[n])) reach = std::max(reach, kAccidentalLeft - l.note[n].AccidentalShift);
  return reach;
}

void DrawVoicesOnStaff(bool alwaysFlat, int32_t key, int32_t skip1, int32_t skip2, int32_t skip3) {
  bool drawn[5];
  ActiveVoices(skip1, skip2, skip3, drawn);
  const int32_t x[5] = {0, LiveVoices[1].X, LiveVoices[2].X, LiveVoices[3].X, LiveVoices[4].X};
  // The skip numbers do not enter the analysis, so leaving a voice out does not itself change how
  // the others are spelled.
  const VoiceLayout l = LayOut(AnalyseForDrawing(key), alwaysFlat, key, x, drawn);
  for (int32_t n = 1; n <= 4; ++n) {
    if (!drawn[n]) continue;
    // The written position goes back to the live voice, where a check such as AccidentalFitsKey
    // can compare it with StaffCode. Skipped and inactive voices keep their previous value.
    LiveVoices[n].DrawnStaffCode = l.note[n].DrawnStaffCode;
    DrawLaidOutVoice(l, n, n - 1);
  }
}

void ChordRoleColourKinds(bool recognised, int32_t inversion, int32_t kinds[4]) {
  // Kind 0 follows the root through the triad inversions: in inversion 1 the voices hold third,
  // fifth, root and seventh, so they take kinds 1, 2, 0 and 3.
  static constexpr int32_t kByInversion[4][4] = {{0, 1, 2, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {2, 0, 1, 3}};
  // An unrecognised chord or an inversion outside 0..3 falls back to plain voice order.
  const int32_t row = recognised && inversion >= 0 && inversion <= 3 ? inversion : 0;
  for (int32_t i = 0; i < 4; ++i) kinds[i] = kByInversion[row][i];
}

void DrawVoicesByChordRole(int32_t key) {
  const ChordWriting c = AnalyseForDrawing(key);
  int32_t kinds[4];
  ChordRoleColourKinds(c.recognised, c.inversion, kinds);
  bool drawn[5];
  ActiveVoices(0, 0, 0, drawn);
  const int32_t x[5] = {0, LiveVoices[1].X, LiveVoices[2].X, LiveVoices[3].X, LiveVoices[4].X};
  const VoiceLayout l = LayOut(c, false, key, x, drawn);
  for (int32_t n = 1; n <= 4; ++n)
    if (drawn[n]) DrawLaidOutVoice(l, n, kinds[n - 1]);
}

void DrawVoicesAtX(int32_t x, int32_t key) {
  bool drawn[5];
  ActiveVoices(0, 0, 0, drawn);
  // One shared x makes all voices a single column, so seconds and accidentals are cleared across
  // the whole chord.
  const int32_t at[5] = {0, x, x, x, x};
  const VoiceLayout l = LayOut(AnalyseForDrawing(key), false, key, at, drawn);
  for (int32_t n = 1; n <= 4; ++n)
    if (drawn[n]) DrawLaidOutVoice(l, n, n - 1);
}

void DrawPitchesAtX(int32_t x, int32_t key, int32_t pitch1, int32_t pitch2, int32_t pitch3, int32_t pitch4) {
  // Played voices are saved whole because they are replaced whole; of the live voices only pitch
  // and staff code change. Activity, gain and dot kind still come from the live voices, so a pitch
  // given for an inactive voice is not drawn.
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
  // The chord analysis reads the played voices, so without this copy the new pitches would be
  // spelled as the old chord.
  for (int32_t n = 1; n <= 4; ++n) PlayedVoices[n] = LiveVoices[n];
  DrawVoicesAtX(x, key);
  for (int32_t n = 1; n <= 4; ++n) PlayedVoices[n] = savedPlayed[n];
  for (int32_t n = 1; n <= 4; ++n) {
    LiveVoices[n].Pitch = savedPitch[n];
    LiveVoices[n].StaffCode = savedCode[n];
  }
}

void DrawNoteAtPitch(int32_t x, int32_t key, int32_t pitch, int32_t colourKind) {
  // Voice 1 lends its gain, dot kind and wobble to the note, which is drawn whether or not that
  // voice is active.
  VoiceRecord& v = LiveVoices[1];
  const int32_t savedPitch = v.Pitch, savedCode = v.StaffCode;
  uint8_t savedActive[5];
  for (int32_t n = 1; n <= 4; ++n) savedActive[n] = LiveVoices[n].Active;
  v.Pitch = pitch;
  v.StaffCode = SemitoneToStaffCode(pitch);
  for (int32_t n = 1; n <= 4; ++n) PlayedVoices[n] = LiveVoices[n];
  int32_t w = 0, ledgerCount = 0, ledgerBase = 0;
  char mark = ' ';
  // A single note has no chord role, so it is spelled by key and needs no column layout.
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
  // OpenGL accepts colour changes between vertices. A kind outside 0..4 keeps the current colour.
  auto colour = [](int32_t kind) {
    if (kind >= 0 && kind <= 4) glColor4fv(ConnectorColours[kind]);
  };
  glBegin(GL_LINE_STRIP);
  colour(colourA);
  glVertex3d(x, y + 280, -6);
  glVertex3d(x + 20, y + 280, -6);
  // With OpenGL's default smooth shading the upright blends from colourA at the bottom to colourB
  // at the top.
  colour(colourB);
  glVertex3d(x + 20, y + height + 280, -6);
  colour(colourC);
  glVertex3d(x, y + height + 280, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  // The number counts half steps from the pitches, not from the staff height: pitches 27 and 31
  // give 4.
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
  // The loop below indexes four sorted slots, so a larger count would run past them.
  if (count < 1 || count > 4) StopProgram(0, kStopConnectorCount);
  // Each bracket joins two neighbours in pitch order, so a count of 1 leaves the frame and heading
  // without brackets.
  for (int32_t j = 0; j + 1 < count; ++j) {
    const VoiceRecord& lower = LiveVoices[order[j]];
    const VoiceRecord& upper = LiveVoices[order[j + 1]];
    // Voice number minus 1 is the colour kind DrawVoicesOnStaff uses, so bracket ends match their
    // notes.
    DrawVoiceStepConnector(order[j] - 1, order[j + 1] - 1, order[j + 1] - 1, 538, lower.StaffCode,
                           upper.StaffCode - lower.StaffCode, lower.Pitch, upper.Pitch);
  }
}
