// What the chord explorer and the move-notes lesson share: the note handles
// that drag the four live voices over the grand staff, the snapping of a
// dragged note to a staff step, and the per-frame sound upkeep of the voices
// (a moved note is heard at its new pitch, the chord player runs on the
// voices saved when it started).
//
// Handles are indexed 1..4 like the voices; index 0 is unused. While a
// handle is carried it is grown by kHandleMargin on every side.
#pragma once
#include <cstdint>

#include "gui/buttons.h"

constexpr int32_t kHandleMargin = 150;
// The drag box of a handle's left and bottom edge (the red note area). A
// handle stands 4 right of its note, so a note reaches from x 236 to 428,
// the far left and right places where the lessons set their notes.
constexpr int32_t kHandleLeft = 240;
constexpr int32_t kHandleRight = 432;
constexpr int32_t kHandleTop = 610;
constexpr int32_t kHandleBottom = 312;

// The staff code for the raw staff position a + b: the nearest multiple of 5,
// or, in the gap between B and C or between E and F, the natural on the side
// the position lies (the lower one exactly on the gap). Places below A two
// octaves under middle C are left as rounded.
int32_t SnapStaffHandle(int32_t a, int32_t b);

// Sets a handle's rectangle: x1..x1 + 25, staff code + 270 .. + 290.
void PlaceNoteHandle(ButtonRecord& handle, int32_t x1, int32_t staffCode);

// The red point that shows where a note is grabbed: a disc in the middle of
// the handle of each active voice (the whole disc inside the handle, which
// reaches 12 pixels to either side and 10 up and down), in front of the notes.
inline constexpr double kHandlePointRadius = 5.0;
inline constexpr float kHandlePointColour[3] = {0.85f, 0.0f, 0.0f};
void DrawNoteHandlePoints(const ButtonRecord* handles);

// Press, drag and release on handle k (dragActive is the screen's cell).
void PressNoteHandle(ButtonRecord* handles, int32_t& dragActive, int32_t k);
void DragNoteHandle(ButtonRecord* handles, int32_t& dragActive, int32_t k);
void ReleaseNoteHandle(ButtonRecord* handles, int32_t& dragActive, int32_t k);
// A click or release outside while a handle is carried: it is put down and
// its voice settled where it is, without sound.
void DropNoteHandleSilently(ButtonRecord* handles, int32_t& dragActive);

// A voice whose x moved is panned by it.
void PanMovedVoices();
// Every voice whose pitch moved is heard at its new pitch for 40 ticks.
void SoundMovedVoices(int32_t together);
// The chord player's tick on the voices saved when it started, the wobble,
// and the silencing of idle sources.
void RunVoicePlayerTick();

// The four live voices as the two note screens start them: C, E and G
// around middle C active, a fourth note at pitch 51 inactive and silent;
// Flute, x 332, hit boxes x 336..361. Saved x and pitch are not touched.
void SetStartingChordVoices();

// The number of active live voices. The screens' creation counts them as
// the number of voices sounding together; their sources are prepared when
// a voice first sounds, so the start-up leaves every source as it set it.
int32_t CountActiveVoices();
