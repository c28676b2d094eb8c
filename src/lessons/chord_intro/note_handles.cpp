/*
 * Keeps four live voices, their handles on the staff and their sound in step while notes are
 * dragged. A press picks the handle up and silences the voices, a drag rewrites the voice's place
 * and pitch from the handle's rectangle, and a release or silent drop settles it on its snapped
 * step. Moved notes are heard through per-frame routines, which compare X with LastPanX and Pitch
 * with LastPitch and act where a pair differs. The mouse side and the sound side share LiveVoices,
 * and the caller's dragActive is 0 while no handle is carried.
 */
#include "lessons/chord_intro/note_handles.h"

#include <GL/gl.h>

#include <cmath>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/voices.h"
#include "core/util.h"

namespace {
// Pascal's div and mod: truncation toward zero, the remainder takes the dividend's sign.
int32_t TruncDiv(int32_t a, int32_t b) { return a / b; }
int32_t TruncMod(int32_t a, int32_t b) { return a % b; }

// The voice takes its handle's staff code for good: hit box, y and pitch.
void SettleVoice(ButtonRecord& handle, int32_t k) {
  VoiceRecord& v = LiveVoices[k];
  DropDraggedButton(handle, kHandleMargin);
  v.HitBox[2] = v.StaffCode + 270;
  v.HitBox[3] = v.StaffCode + 295;
  v.Y = v.StaffCode + 270;
  v.Pitch = StaffCodeToSemitone(v.StaffCode);
  handle.Y1 = v.StaffCode + 270;
  handle.Y2 = v.StaffCode + 290;
}
}  // namespace

void DrawNoteHandlePoints(const ButtonRecord* handles) {
  constexpr double kPi = 3.14159265358979323846;
  glDisable(GL_TEXTURE_2D);
  glColor4f(kHandlePointColour[0], kHandlePointColour[1], kHandlePointColour[2], 1.0f);
  for (int32_t k = 1; k <= 4; ++k) {
    if (!LiveVoices[k].Active) continue;
    const ButtonRecord& h = handles[k];
    const double cx = (h.X1 + h.X2) / 2.0, cy = (h.Y1 + h.Y2) / 2.0;
    glBegin(GL_TRIANGLE_FAN);
    glVertex3d(cx, cy, -8);
    for (int32_t i = 0; i <= 24; ++i)
      glVertex3d(cx + kHandlePointRadius * std::cos(i * kPi / 12), cy + kHandlePointRadius * std::sin(i * kPi / 12), -8);
    glEnd();
  }
}

// The position 36 rounds to 35, which gives p = 3, a gap, and since 36 lies above 35 the result is
// 40; 35 and 34 both give 30. For r below 20 the truncating remainder is zero or negative, so
// neither gap test can match.
int32_t SnapStaffHandle(int32_t a, int32_t b) {
  const int32_t d = a + b;
  const int32_t r = Round(d / 5.0) * 5;
  const int32_t p = TruncMod(TruncDiv(r - 20, 5), 14);
  if (p == 3 || p == 9) return d > r ? r + 5 : r - 5;
  return r;
}

void PlaceNoteHandle(ButtonRecord& handle, int32_t x1, int32_t staffCode) {
  handle.X1 = x1;
  handle.X2 = x1 + 25;
  handle.Y1 = staffCode + 270;
  handle.Y2 = staffCode + 290;
}

void PressNoteHandle(ButtonRecord* handles, int32_t& dragActive, int32_t k) {
  dragActive = k;
  PickUpButton(handles[k], kHandleMargin);
  StopAllVoices();
  // A saved pitch that differs makes the next frame sound the grabbed note.
  VoiceRecord& v = LiveVoices[k];
  v.LastPitch = v.Pitch >= 51 ? v.Pitch - 1 : v.Pitch + 1;
  ClearAlertLines();
  PromptLine.clear();
}

void DragNoteHandle(ButtonRecord* handles, int32_t& dragActive, int32_t k) {
  if (dragActive != k) return;
  ButtonRecord& h = handles[k];
  VoiceRecord& v = LiveVoices[k];
  // The old x and pitch are saved before the handle moves the voice; the difference is what
  // PanMovedVoices and SoundMovedVoices look for on the next frame.
  v.LastPanX = v.X;
  v.LastPitch = v.Pitch;
  bool clamped = false;
  DragButton(h, 25, 20, kHandleMargin, kHandleLeft, kHandleRight, kHandleTop, kHandleBottom, clamped);
  v.DragDX = h.X1 + kHandleMargin - 4 - v.X;
  v.X += v.DragDX;
  v.DragDY = h.Y1 + kHandleMargin - v.Y;
  v.Y += v.DragDY;
  // The two arguments add up to Y - 270, the raw position under the mouse. Y itself stays raw
  // during the drag, so small movements add up although the staff code moves in steps.
  v.StaffCode = SnapStaffHandle(v.StaffCode, v.Y - 270 - v.StaffCode);
  v.Pitch = StaffCodeToSemitone(v.StaffCode);
  // At the edge of the drag box the handle is put down at once on its snapped step. With
  // dragActive at 0, later drag events return early and the release does not drop the handle a
  // second time.
  if (clamped) {
    DropDraggedButton(h, kHandleMargin);
    h.Y1 = v.StaffCode + 270;
    h.Y2 = v.StaffCode + 290;
    v.Y = h.Y1;
    dragActive = 0;
  }
  ClearAlertLines();
  PromptLine.clear();
}

void ReleaseNoteHandle(ButtonRecord* handles, int32_t& dragActive, int32_t k) {
  MarkAllVoicesSounding();
  StartChordPlayback(11, 0);
  SaveVoicesA();
  if (dragActive == k) {
    SettleVoice(handles[k], k);
    dragActive = 0;
  }
  ClearAlertLines();
  handles[k].VisualState = IdleState;
  PromptLine.clear();
}

void DropNoteHandleSilently(ButtonRecord* handles, int32_t& dragActive) {
  const int32_t k = dragActive;
  if (k < 1 || k > 4) return;
  SettleVoice(handles[k], k);
  handles[k].VisualState = IdleState;
  dragActive = 0;
}

void PanMovedVoices() {
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  for (int32_t k = 1; k <= 4; ++k) {
    VoiceRecord& v = LiveVoices[k];
    if (v.X == v.LastPanX) continue;
    v.LastPanX = v.X;
    if (layer != nullptr) SetSourcePan(layer->VoiceSource(k), VoicePan(v), v.SourcePosition);
  }
}

void SoundMovedVoices(int32_t together) {
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  // The voices moved together start in one call, in the same mix.
  uint32_t sources[4];
  int32_t count = 0;
  for (int32_t k = 1; k <= 4; ++k) {
    VoiceRecord& v = LiveVoices[k];
    if (v.Pitch == v.LastPitch) continue;
    // The pitch is recorded before the Active test, so an inactive voice that moved does not sound
    // late when it is switched on.
    v.LastPitch = v.Pitch;
    if (VoicePlayingSlot[k] != 0) {
      if (layer != nullptr) layer->StopSource(layer->VoiceSource(k));
      VoicePlayingSlot[k] = 0;
    }
    if (!v.Active) continue;
    PlayVoice(k, together);
    if (layer != nullptr) sources[count++] = layer->VoiceSource(k);
    VoicePlayingSlot[k] = VoiceSampleSlot[k];
    MarkVoiceSounding(k);
    StartChordPlayback(19, 40);
  }
  if (layer != nullptr) layer->PlaySources(sources, count);
}

void RunVoicePlayerTick() {
  // The tick works on the voices saved with the sound. The B copy brings the present voices back
  // afterwards, so a drag in progress is not lost.
  SaveVoicesBRestoreA();
  ChordPlaybackTick();
  RestoreVoicesB();
  StepWobble(WobbleCounter);
  if (ChordPlaybackCountdown != 0) return;
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  for (int32_t k = 1; k <= 4; ++k) {
    if (VoicePlayingSlot[k] == 0) continue;
    if (layer != nullptr) layer->StopSource(layer->VoiceSource(k));
    VoicePlayingSlot[k] = 0;
  }
  if (ChordPlaybackState == 0) ClearVoicesSounding();
}

void SetStartingChordVoices() {
  static constexpr int32_t kPitches[5] = {0, 27, 31, 34, 51};
  for (int32_t k = 1; k <= 4; ++k) {
    VoiceRecord& v = LiveVoices[k];
    v.Number = k;
    v.Instrument = Flute;
    v.X = 332;
    v.Pitch = kPitches[k];
    v.StaffCode = SemitoneToStaffCode(v.Pitch);
    v.DotKind = 0;
    v.Gain = v.Level = k <= 3 ? 100 : 0;
    v.SourcePosition[0] = 0.0f;
    v.SourcePosition[1] = 1.5f;
    v.SourcePosition[2] = 1.0f;
    v.Y = v.StaffCode + 270;
    v.Active = k <= 3 ? 1 : 0;
    v.HitBox[0] = 336;
    v.HitBox[1] = 361;
    v.HitBox[2] = v.StaffCode + 270;
    v.HitBox[3] = v.StaffCode + 290;
    v.Sounding = 0;
  }
}

int32_t CountActiveVoices() {
  int32_t count = 0;
  for (int32_t k = 1; k <= 4; ++k) count += LiveVoices[k].Active ? 1 : 0;
  return count;
}
