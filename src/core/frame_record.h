// Frames drawn only when they change.
//
// Every tick the current screen's display routine runs its state machines
// and draws its whole frame, although most frames (a menu, a lesson waiting
// for an answer) are the same picture as the last one. While a display call
// runs, the drawing calls are recorded instead of executed; at the frame's
// swap the record is compared with the frame last shown. A frame that starts
// from the same drawing state and draws the same calls makes the same pixels:
// it is not drawn, only its state changes are applied, and the window keeps
// the frame it shows. Any other frame is drawn from the record and shown.
//
// The OpenGL functions the program draws with are routed here at link time
// (the linker's --wrap over the list in core/recorded_gl.h); a call that cannot be deferred
// (a texture made, a state query this file does not answer) draws what was
// recorded so far and lets the rest of the frame run directly. Outside a
// display call every function goes straight to OpenGL.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Scope of one display call (nested calls share the outer one's record).
// With mayKeepFrame false the frame is shown even when it is unchanged: the
// window was exposed or resized, or the caller reads the pixels.
class RecordedDisplay {
 public:
  explicit RecordedDisplay(bool mayKeepFrame);
  ~RecordedDisplay();
  RecordedDisplay(const RecordedDisplay&) = delete;
  RecordedDisplay& operator=(const RecordedDisplay&) = delete;

 private:
  bool shows_ = false;
};

// At a swap: true when the frame was drawn and must be shown; false when it
// equals the frame on show and was not drawn. Outside a display call, true.
bool FinishRecordedFrame();
// After FinishRecordedFrame returned true: shows a tick's frame by copying
// the part it changed (or all of it) from the back buffer to the window,
// which keeps the back buffer's pixels; false when the frame is to be
// swapped instead (a window's own redraw, or no such copy on this display).
bool CopyRecordedFrame();
// A bitmap character drawn inside a display call is recorded (true);
// outside one the caller draws it (false).
bool RecordBitmapCharacter(void* font, int character);
// The next frame is drawn and shown whatever it holds.
void ShowNextFrame();

// What a screen's frame is drawn from, as the screen counts it: its cells'
// address and numbers that change whenever anything it draws may change.
// Two frames of a screen with the same key make the same calls.
using FrameKey = std::array<uint64_t, 4>;
// Asked by a display routine before it draws, with its frame's key. True
// when the frame on show was drawn (or kept) with that key, from the drawing
// state the frame starts from now, and nothing since (a call outside the
// frames, a texture made, an exposed window) asks for a new frame: the
// routine then draws nothing and does not swap, and its frame counts as kept
// without being recorded. False: the routine draws its frame as always.
bool KeepFrameOnShow(const FrameKey& key);
// Told by a display routine that returns without drawing this tick (a
// film's frame whose moment has not come): the window keeps the frame on
// show. Where that frame left the drawing state it started from, this one
// starts from the same and has recorded only what that one began with, and
// nothing asks for a new frame, nothing is applied and the next frame is
// compared with the one on show as if this display had not been; otherwise
// what was recorded goes into the back buffer and the next frame is drawn
// whole, as after any display that does not swap.
void LeaveFrameOnShow();

struct FrameCounts {
  int64_t shown = 0;  // frames drawn and swapped
  int64_t kept = 0;   // unchanged frames neither drawn nor swapped
  int64_t keptAsLeft = 0;  // of the kept, those that left the drawing state untouched too
  int64_t copiedInPart = 0;  // of the shown, those drawn and shown only where they changed
  int64_t copiedFromStore = 0;  // of those, the ones copied from a part kept before, not drawn
  int64_t keptByKey = 0;  // of the kept, those known unchanged by their key and never recorded
  int64_t recorded = 0;   // calls recorded in the frames
  int64_t replayed = 0;   // recorded calls passed on to OpenGL, to draw or to set their state
};
FrameCounts RecordedFrameCounts();
