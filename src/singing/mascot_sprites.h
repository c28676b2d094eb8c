// The cat on the song score: the conducting mascot that follows the time
// cursor (resting, singing along, and a kick that announces a coming note)
// and the count-off conductor with the count-off beat above it. The idle
// picture of the lower left corner is gui/mascot.h's DrawMascotFrame.
#pragma once
#include <cstdint>

#include "media/image_sets.h"

// The Images6 picture sets, 27 pictures each, 190 x 210.
inline uint32_t* const MascotNoteFrames = SongMascotFramesA;
inline uint32_t* const MascotKickFrames = SongMascotFramesA + 27;
inline uint32_t* const MascotKickPeakFrames = SongMascotFramesA + 54;
inline uint32_t* const MascotRestFrames = SongMascotFramesB;
inline uint32_t* const CountOffSpriteTextures = CursorSpriteTextures;  // 12

// Both the conducting mascot and the count-off conductor are 190 wide.
constexpr double kConductingMascotWidth = 190;

enum class MascotAnimation { Rest, Note, Kick, KickPeak };
struct ConductingPose {
  MascotAnimation Animation;
  int32_t Picture;  // 0..26
  double Left;      // the quad's left edge; its bottom is at 90
};
// What the conducting mascot shows now, from the song player's cells and
// the audio clock.
ConductingPose ConductingMascotPose();
// CountOffSpriteTextures entry for a twenty-fourth of a beat; -1 for none.
int32_t CountOffSpritePicture(int32_t phase);

void DrawConductingMascot();
void DrawMascotRestAnimation(int32_t k);
void DrawMascotNoteAnimation(int32_t k);
void DrawMascotKickAnimation(int32_t k);
void DrawMascotKickPeakAnimation(int32_t k);
void DrawCountOffSprite(int32_t phase);
