#include "core/screens.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/frame_record.h"
#include "core/glut_guard.h"
#include "core/sound_watch.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "platform/clock.h"
#include "platform/sound_output.h"
#include "platform/trace.h"

int32_t ScreenState = ScreenStart;
uint8_t DrawingInProgress = 0;
uint8_t AllowNestedDrawing = 0;
std::string ProgressName;
uint64_t InputEvents = 0;
int32_t ScreenAwaitingFirstFrame = kNoScreenAwaited;
int32_t PressedOnScreen[kTrackedMouseButtons] = {kNoPress, kNoPress, kNoPress};
bool PressedOnOpenList[kTrackedMouseButtons] = {false, false, false};
ClickRelease LastClickRelease;

std::string ProgressWords(const std::string& name) {
  static constexpr struct {
    const char* name;
    const char* words;
  } kWords[] = {
      {"preparation", "Loading"},
      {"waitInitialisation", "Loading"},
      {"prepareExercise", "Next question"},
      {"GetExerciseAnswer", "Your answer"},
      {"ExerciseFeedback", "Feedback"},
      {"letUserRehear", "Rehear"},
      {"prepareBarCountOff", "Get ready"},
      {"BarCountOff", "Count-in"},
      {"MakeSelections", "Options"},
      {"PrepareChord", "Get ready"},
      {"animation1", "Your turn"},
      {"showPitchCurve", "Your pitch curve"},
      {"DemoExercisePart1", "Demonstration"},
      {"DemoExercisePart2", "Demonstration"},
      {"DemoExercisePart3", "Demonstration"},
      {"ExercisePart1", "Exercise"},
      {"statistics", "Results"},
      {"finish", "Done"},
  };
  for (const auto& w : kWords)
    if (name == w.name) return w.words;
  return name;
}

namespace {
void (*DisplayTable[kDisplayTableSize])() = {};
void (*KeyboardTable[kInputTableSize])(unsigned char, int, int) = {};
void (*SpecialKeyTable[kInputTableSize])(int, int, int) = {};
void (*MouseTable[kInputTableSize])(int, int, int, int) = {};
void (*MotionTable[kInputTableSize])(int, int) = {};
void (*PassiveMotionTable[kInputTableSize])(int, int) = {};
int32_t (*QuietTicksTable[kDisplayTableSize])() = {};
void (*TicksPassedTable[kDisplayTableSize])(int32_t) = {};
// The screen that last answered for its quiet ticks.
int32_t QuietScreen = -1;
// Ticks that passed without their frames, over the run.
int64_t TicksSleptOver = 0;

// The quit state: close the log and end normally. It never finishes a
// draw, so it is reported here.
void QuitDisplay() {
  TraceScreenState(ScreenQuit);
  CloseLogFile();
  StopProgram(0, 0);
}

bool InputState(uint32_t state) { return state < static_cast<uint32_t>(kInputTableSize); }

ScreenFrameRoutines FrameRoutines;
ModalBoxRoutines ModalBox;
OpenListRoutines OpenList;

bool ModalBoxOpen() { return ModalBox.open != nullptr && ModalBox.open(); }
bool ListTakesKeys() { return OpenList.open != nullptr && OpenList.open(); }
}  // namespace

void RegisterScreenFrameRoutines(const ScreenFrameRoutines& routines) { FrameRoutines = routines; }
void RegisterModalBox(const ModalBoxRoutines& routines) { ModalBox = routines; }
void RegisterOpenList(const OpenListRoutines& routines) { OpenList = routines; }

void ClearScreenTables() {
  for (auto& e : DisplayTable) e = nullptr;
  for (auto& e : QuietTicksTable) e = nullptr;
  for (auto& e : TicksPassedTable) e = nullptr;
  for (int i = 0; i < kInputTableSize; ++i) {
    KeyboardTable[i] = nullptr;
    SpecialKeyTable[i] = nullptr;
    MouseTable[i] = nullptr;
    MotionTable[i] = nullptr;
    PassiveMotionTable[i] = nullptr;
  }
  DisplayTable[ScreenQuit] = QuitDisplay;
}

void RegisterScreen(int32_t state, const ScreenRoutines& r) {
  if (state < 0 || state >= kDisplayTableSize || state == ScreenQuit) return;
  DisplayTable[state] = r.display;
  QuietTicksTable[state] = r.quietTicks;
  TicksPassedTable[state] = r.ticksPassed;
  if (state >= kInputTableSize || state == ScreenLessonLoader) return;  // the loader takes no input
  KeyboardTable[state] = r.keyboard;
  SpecialKeyTable[state] = r.specialKey;
  MouseTable[state] = r.mouse;
  MotionTable[state] = r.motion;
  PassiveMotionTable[state] = r.passiveMotion;
}

bool ScreenHasDisplay(int32_t state) {
  return state >= 0 && state < kDisplayTableSize && DisplayTable[state] != nullptr;
}

namespace {
// Pushes a routine left unpopped would otherwise pile up frame after frame.
// Done ahead of the frame's record, which a query would cut short; a frame
// that finds nothing to pop leaves OpenGL untouched here, so it can still be
// found equal to the frame on show.
void PopLeftMatrices() {
  if (DrawingInProgress) return;
  GLint depth = 1;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  if (depth <= 1) return;
  glMatrixMode(GL_MODELVIEW);
  for (; depth > 1; --depth) glPopMatrix();
}
}  // namespace

void SetScreenDrawingState() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(kPageGrey, kPageGrey, kPageGrey, 1.0f);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexCoord2f(0.0f, 0.0f);
  // The alpha test and culling as the hint bar leaves them, which is what
  // every screen's pictures have been drawn with from their second frame on.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_POINT_SMOOTH);
  glLineWidth(1.0f);
  glPointSize(1.0f);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
}

namespace {
// With tracing on, a screen left reports how many of its frames were drawn
// and shown, how many were kept unchanged, how many of those were known
// unchanged by their key and not even recorded, how many of its ticks
// passed without a frame at all, and how many of the shown were copied
// from a part the window system kept, with nothing drawn (the frame before counts from
// the frame's start, where the screen it belongs to is the one drawn).
void TraceFramesOfScreenLeft(int32_t state, const FrameCounts& atFrameStart, int64_t sleptAtFrameStart) {
  static int32_t counted = -1;
  static FrameCounts atEntry;
  static int64_t sleptAtEntry = 0;
  if (state == counted || !TraceEnabled()) return;
  if (counted >= 0)
    TraceLine("frames " + std::to_string(counted) + " shown " + std::to_string(atFrameStart.shown - atEntry.shown) +
              " kept " + std::to_string(atFrameStart.kept - atEntry.kept) + " unrecorded " +
              std::to_string(atFrameStart.keptByKey - atEntry.keptByKey) + " slept " +
              std::to_string(sleptAtFrameStart - sleptAtEntry) + " stored " +
              std::to_string(atFrameStart.copiedFromStore - atEntry.copiedFromStore));
  counted = state;
  atEntry = atFrameStart;
  sleptAtEntry = sleptAtFrameStart;
}

// How late the tick being drawn comes: after the time it was armed for, and
// without capture after its place on the tick grid, which a long tick before
// it may have passed.
int32_t TickLatenessMs() {
  const int32_t now = SafeGlutGet(700 /* GLUT_ELAPSED_TIME */);
  int32_t due = LastTimerArm + NextTickDelay;
  if (!CaptureRunning)
    due = std::min(due, static_cast<int32_t>(std::lround((TickNumber - 1) * kTickPeriodMs + TickOrigin)));
  return now - due;
}

// Whether a frame was shown (or kept on show) since the counts were taken.
bool FrameFinishedSince(const FrameCounts& before) {
  const FrameCounts now = RecordedFrameCounts();
  return now.shown + now.kept > before.shown + before.kept;
}

// After a display call of state that began in entered: a screen left (in its
// action handler, or for the terminate screen by the device watch) awaits
// its first frame; the screen that showed a frame and stayed has one. A
// screen is reported once a frame of it is on show, when its records exist
// and the learner sees it, or once it is left without one (the lesson
// loader, an options screen that goes straight on).
void NoteScreenOnShow(int32_t entered, int32_t state, bool shown) {
  const bool left = ScreenState != state;
  if (left || ScreenState != entered) {
    ScreenAwaitingFirstFrame = ScreenState;
    if (OpenList.close) OpenList.close();
  } else if (shown) {
    ScreenAwaitingFirstFrame = kNoScreenAwaited;
  }
  if (shown || left) TraceScreenState(state);
}

void Display(bool mayKeepFrame) {
  if (DrawingInProgress && !AllowNestedDrawing) return;
  if (!DrawingInProgress && TraceEnabled()) NoteFrameStartForTrace(TickDrawing != 0 ? TickLatenessMs() : 0);
  const FrameCounts atFrameStart = RecordedFrameCounts();
  const int64_t sleptAtFrameStart = TicksSleptOver;
  const int32_t entered = ScreenState;
  uint32_t state = 0;
  {
    // Each frame starts from the same drawing state, whichever screen drew
    // the one before, so a screen looks the same however it was reached.
    PopLeftMatrices();
    const RecordedDisplay recording(mayKeepFrame);
    SetScreenDrawingState();
    NoteFrameStepForTrace("state");
    // A nested draw (allowed during a long modal job) must not clear the flag
    // of the draw it interrupts, so the flag is restored rather than cleared.
    const uint8_t outer = DrawingInProgress;
    DrawingInProgress = 1;
    // A sound device gone since the last frame is told before anything else
    // draws; one found gone during the frame (a capture that ran dry) is told
    // instead of the screen the frame led to, which would judge a dead take.
    WatchSoundDevices();
    StopOnFailedFileSave();
    NoteFrameStepForTrace("devices");
    state = static_cast<uint32_t>(ScreenState);
    if (state < static_cast<uint32_t>(kDisplayTableSize) && DisplayTable[state] != nullptr) {
      if (FrameRoutines.releaseSounds) FrameRoutines.releaseSounds(state);
      NoteFrameStepForTrace("released");
      const bool drawn = FrameRoutines.loadPictures == nullptr || FrameRoutines.loadPictures(state);
      NoteFrameStepForTrace("pictures");
      if (drawn) {
        glClear(GL_DEPTH_BUFFER_BIT);
        NoteFrameStepForTrace("cleared");
        DisplayTable[state]();
        if (FrameRoutines.prepareSounds) FrameRoutines.prepareSounds(state);
      }
    }
    WatchSoundDevices();
    DrawingInProgress = outer;
  }
  // A frame kept unchanged by its key is counted as the recording ends.
  NoteScreenOnShow(entered, static_cast<int32_t>(state), FrameFinishedSince(atFrameStart));
  TraceFramesOfScreenLeft(static_cast<int32_t>(state), atFrameStart, sleptAtFrameStart);
  TraceProgressName(ProgressName);
}
}  // namespace

int32_t ScreenQuietTicks() {
  const int32_t state = ScreenState;
  if (state < 0 || state >= kDisplayTableSize || QuietTicksTable[state] == nullptr) return 0;
  QuietScreen = state;
  return QuietTicksTable[state]();
}

void ScreenTicksPassed(int32_t ticks) {
  const int32_t state = ScreenState;
  if (state != QuietScreen || state < 0 || state >= kDisplayTableSize || TicksPassedTable[state] == nullptr) return;
  TicksSleptOver += ticks;
  TicksPassedTable[state](ticks);
}

// The window's own redraw (exposed, resized, asked for) shows its frame;
// the tick after it comes when it would have without quiet ticks.
void DisplayCallback() {
  BringQuietTickForward();
  Display(false);
}
// A tick's frame is drawn only when it differs from the one on show.
void TimerDisplayCallback() { Display(true); }

bool ScreenNotOnShowYet() {
  return ScreenAwaitingFirstFrame != kNoScreenAwaited && ScreenAwaitingFirstFrame == ScreenState;
}

bool SecondClickOfAnotherScreen(const ClickRelease& last, uint32_t nowMs, int x, int y, int32_t screen) {
  return last.screen != kNoPress && last.screen != screen && nowMs - last.ms <= kDoubleClickMs &&
         std::abs(x - last.x) <= kDoubleClickPixels && std::abs(y - last.y) <= kDoubleClickPixels;
}

namespace {
// Whether a press or release goes to the current screen, noting where a
// press went and where a left click was released.
bool ClickGoesToScreen(int button, int state, int x, int y) {
  const bool tracked = button >= 0 && button < kTrackedMouseButtons;
  const uint32_t now = SystemTickCount();
  if (state == 0) {
    const bool given = !ScreenNotOnShowYet() &&
                       !(button == 0 && SecondClickOfAnotherScreen(LastClickRelease, now, x, y, ScreenState));
    if (tracked) {
      PressedOnScreen[button] = given ? ScreenState : kPressNotGiven;
      PressedOnOpenList[button] = given && ListTakesKeys();
    }
    return given;
  }
  const int32_t pressed = tracked ? PressedOnScreen[button] : kNoPress;
  const bool listClosedByPress = tracked && PressedOnOpenList[button] && !ListTakesKeys();
  if (tracked) {
    PressedOnScreen[button] = kNoPress;
    PressedOnOpenList[button] = false;
  }
  const bool given =
      !ScreenNotOnShowYet() && !listClosedByPress && (pressed == kNoPress || pressed == ScreenState);
  if (given && button == 0) LastClickRelease = {now, x, y, ScreenState};
  return given;
}

// A drag goes to the current screen only when the press of each button held
// went there too, and not after that press closed an open list.
bool DragGoesToScreen() {
  if (ScreenNotOnShowYet()) return false;
  for (int b = 0; b < kTrackedMouseButtons; ++b) {
    const int32_t pressed = PressedOnScreen[b];
    if (pressed != kNoPress && pressed != ScreenState) return false;
    if (pressed != kNoPress && PressedOnOpenList[b] && !ListTakesKeys()) return false;
  }
  return true;
}
}  // namespace

// While a modal box is open it takes the keys and the pointer is ignored;
// while a list is open it takes the keys. Input wakes a tick that sleeps
// over quiet ticks: it is answered on the tick that would have answered it
// anyway.
void KeyboardCallback(unsigned char key, int x, int y) {
  ++InputEvents;
  BringQuietTickForward();
  if (ModalBoxOpen()) {
    if (ModalBox.key) ModalBox.key(key);
    return;
  }
  if (ScreenNotOnShowYet()) return;
  if (ListTakesKeys()) {
    if (OpenList.key) OpenList.key(key);
    return;
  }
  const uint32_t s = static_cast<uint32_t>(ScreenState);
  if (InputState(s) && KeyboardTable[s]) KeyboardTable[s](key, x, y);
}
void SpecialKeyCallback(int key, int x, int y) {
  ++InputEvents;
  BringQuietTickForward();
  if (ModalBoxOpen()) {
    if (ModalBox.specialKey) ModalBox.specialKey(key);
    return;
  }
  if (ScreenNotOnShowYet()) return;
  if (ListTakesKeys()) {
    if (OpenList.specialKey) OpenList.specialKey(key);
    return;
  }
  const uint32_t s = static_cast<uint32_t>(ScreenState);
  if (InputState(s) && SpecialKeyTable[s]) SpecialKeyTable[s](key, x, y);
}
void MouseCallback(int button, int state, int x, int y) {
  ++InputEvents;
  BringQuietTickForward();
  if (ModalBoxOpen()) return;
  if (!ClickGoesToScreen(button, state, x, y)) return;
  const uint32_t s = static_cast<uint32_t>(ScreenState);
  if (InputState(s) && MouseTable[s]) MouseTable[s](button, state, x, y);
}
void MotionCallback(int x, int y) {
  ++InputEvents;
  BringQuietTickForward();
  if (ModalBoxOpen() || !DragGoesToScreen()) return;
  const uint32_t s = static_cast<uint32_t>(ScreenState);
  if (InputState(s) && MotionTable[s]) MotionTable[s](x, y);
}
void PassiveMotionCallback(int x, int y) {
  ++InputEvents;
  BringQuietTickForward();
  if (ModalBoxOpen() || ScreenNotOnShowYet()) return;
  const uint32_t s = static_cast<uint32_t>(ScreenState);
  if (InputState(s) && PassiveMotionTable[s]) PassiveMotionTable[s](x, y);
}

int32_t TakeQueuedAction(ScreenCells& cells) {
  if (cells.QueuedAction != 0) {
    cells.PendingAction = cells.QueuedAction;
    cells.QueuedAction = 0;
  }
  return cells.PendingAction;
}
