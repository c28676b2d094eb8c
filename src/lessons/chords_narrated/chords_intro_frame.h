// The pieces of the chapter frame that every chapter of the chords
// introduction draws with (defined in chords_intro_chapters.cpp).
#pragma once
#include <cstdint>

namespace chords_intro_frame {
// Every chapter tick starts here: a tick with an action waiting handles it
// and draws nothing. True when it did.
bool HandOverPendingAction();
// Clears the frame, draws the navigation box and takes the title line (none
// for a null prefix), which the frame's swap draws last.
void DrawTitle(const char* prefix, int32_t x, int32_t underlineEnd = 1100, int32_t underlineStart = -1);
// A picture at the window's left, the ladder, was drawn in this frame: a
// title that would start under it stands at x 600 instead.
void NoteLeftPicture();
// The bracketed chord-player tick.
void RunPlayerTick();
// Hint, page buttons, swap, tick and frame advance of a narrated tick.
void FinishNarratedFrame();
// Swap and tick of a quiz tick (its hint and buttons drawn by the caller).
void SwapAndTick();
// A ladder step at x 243: vibrating (green, bowed by the frame) or at rest (red, straight).
void Step(int32_t height, bool vibrating);
// Where a scene's speech box stands: over the mascot's head, under its feet
// with the pointer rising to them, or left of its head with the pointer at
// its mouth (where the space over and under it is taken).
enum class BubblePlace : uint8_t { OverHead, UnderFeet, Left };
// A speech box near the mascot at (mx, my) with lines split by '|'.
void DrawSceneBubble(const char* text, int32_t mx, int32_t my, BubblePlace place);
// The outlined question box (705, 130)-(1095, 420) with up to three lines.
void DrawQuestionBox(const char* line1, const char* line2, const char* line3);
// Advances a waiting quiz's frame with its wrap.
void AdvanceWaitingFrame();
// The next chapter, without the preset.
void NextChapter();
}  // namespace chords_intro_frame
