/*
 * Draws the cat on the song score, both while the song plays and during the count-off. For the
 * song, a pose is worked out afresh on each draw from the note track, the block counter and the
 * audio clock, and its animation selects the picture set to draw from. The count-off instead turns
 * a beat phase into a picture at a fixed place. Both paths take over the pictures read ahead
 * before they use a texture.
 */
#include "singing/mascot_sprites.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/text.h"
#include "music/staff_drawing.h"
#include "core/timer.h"
#include "singing/take_cells.h"

namespace {
constexpr int32_t kAnimationLength = 27;
// One analysed block of 2048 samples at 44,100 Hz, in ms; the kick starts
// four blocks before a note is due.
constexpr double kBlockMs = 46.439909297052154;
constexpr double kKickLeadMs = 185.75963718820861;

// The mascot stands where the score shows the current time.
double PoseLeft() {
  // NoteTrackIndex is the coming note, so the one before it supplies the bar-line offset. With
  // 1000 ms since the scroll origin, 0.1428 pixels per ms and ScoreX 0, the mascot has moved 143
  // pixels.
  const int32_t last = NoteTrackIndex > 0 ? NoteTrackIndex - 1 : 0;
  const int32_t p = last < kSongTableSize ? last : kSongTableSize - 1;
  const double d = std::nearbyint((SongNotes[p].ScoreX + AudioClock - ScoreScrollOrigin) * PixelsPerMs);
  return ScoreStartX - 168 + d;
}

void DrawSprite(uint32_t texture, double left, double bottom, double w, double h) {
  glPushMatrix();
  glTranslated(left, bottom, 0);
  glColor4f(1, 1, 1, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_ALPHA_TEST);
  DrawPictureQuad(texture, 0, 0, w, h, -6);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void DrawAnimation(const uint32_t* set, int32_t k) {
  // The note, kick and kick-peak sets lie one after another in one array, so an index past 26
  // would show a picture of the next set.
  if (k < 0 || k >= kAnimationLength) return;
  TakeSongMascotPicturesReadAhead();  // read since the screen began
  DrawSprite(set[k], PoseLeft(), 90, kConductingMascotWidth, 210);
}
}  // namespace

ConductingPose ConductingMascotPose() {
  ConductingPose pose{MascotAnimation::Note, 0, PoseLeft()};
  // One picture per analysed block, so the 27 pictures repeat about every 1254 ms.
  pose.Picture = SongBlockCounter < 0 ? 0 : SongBlockCounter % kAnimationLength;
  const int32_t next = NoteTrackIndex < 0 ? 0 : NoteTrackIndex < kSongTableSize ? NoteTrackIndex : kSongTableSize - 1;
  const SongEvent& n = SongNotes[next];
  const SongEvent& p = SongNotes[next > 0 ? next - 1 : 0];
  const double due = static_cast<double>(n.StartMs) + SongStartTime;
  const bool kicks = LessonOptionsCells.RhythmKick != 0 && n.Letter != 'r' && (n.TieState == 0 || n.TieState == 1);
  if (kicks && AudioClock > std::trunc(due - kKickLeadMs)) {
    // With 150 ms to go i is 0 (kick), with 100 ms 1 (peak), with 60 ms 2 (kick) and with 20 ms 3,
    // which is back to the note animation.
    const int32_t blocksAhead = static_cast<int32_t>(std::trunc((due - AudioClock) / kBlockMs)) + 1;
    const int32_t i = blocksAhead > 4 ? 0 : 4 - blocksAhead;
    pose.Animation = i == 1 ? MascotAnimation::KickPeak : i == 3 ? MascotAnimation::Note : MascotAnimation::Kick;
  } else {
    pose.Animation = p.Letter == 'r' ? MascotAnimation::Rest : MascotAnimation::Note;
  }
  return pose;
}

int32_t CountOffSpritePicture(int32_t phase) {
  if (phase < 0 || phase > 23) return -1;
  // The twelve pictures run forwards and then back: phase 11 and 12 both show 11, and 23 shows 0.
  return phase < 12 ? phase : 23 - phase;
}

void DrawMascotRestAnimation(int32_t k) { DrawAnimation(MascotRestFrames, k); }
void DrawMascotNoteAnimation(int32_t k) { DrawAnimation(MascotNoteFrames, k); }
void DrawMascotKickAnimation(int32_t k) { DrawAnimation(MascotKickFrames, k); }
void DrawMascotKickPeakAnimation(int32_t k) { DrawAnimation(MascotKickPeakFrames, k); }

void DrawConductingMascot() {
  if (LessonOptionsCells.ShowMascot == 0) return;
  const ConductingPose pose = ConductingMascotPose();
  switch (pose.Animation) {
    case MascotAnimation::Rest: DrawMascotRestAnimation(pose.Picture); break;
    case MascotAnimation::Note: DrawMascotNoteAnimation(pose.Picture); break;
    case MascotAnimation::Kick: DrawMascotKickAnimation(pose.Picture); break;
    case MascotAnimation::KickPeak: DrawMascotKickPeakAnimation(pose.Picture); break;
  }
}

void DrawCountOffSprite(int32_t phase) {
  const int32_t picture = CountOffSpritePicture(phase);
  TakeSongMascotPicturesReadAhead();  // read since the screen began
  if (picture >= 0)
    DrawSprite(CountOffSpriteTextures[picture], ScoreStartX - kConductingMascotWidth, 90, kConductingMascotWidth, 210);
  // DrawSprite leaves the colour white, so the beat number needs its own; it is drawn even when
  // the phase has no picture.
  glColor4f(0, 0, 0, 0.4f);
  DrawLargeText(TextFont, std::to_string(CountOffBeat), ScoreStartX - 95, 280);
}
