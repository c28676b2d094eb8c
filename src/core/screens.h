// The screen state machine: one global state names the current screen, and
// every window callback is routed through a table to that screen's routine.
#pragma once
#include <cstdint>
#include <string>

enum ScreenId : int32_t {
  ScreenStart = 0,
  ScreenTerminate = 1,
  ScreenInstall = 2,
  ScreenUserSelect = 3,
  ScreenAbout = 4,
  ScreenLessonMenu = 6,
  ScreenIntroLesson = 8,
  ScreenChordsIntroLesson = 9,
  ScreenChordExplorer = 10,
  ScreenLessonLoader = 11,
  ScreenExerciseOptions = 12,
  ScreenLessonOverview = 13,
  ScreenExerciseInfo = 14,
  ScreenExerciseSample = 15,
  ScreenNameIntervalLesson = 16,
  ScreenLeftOrRightLesson = 17,
  ScreenHowManyNotesLesson = 18,
  ScreenNoteInChordLesson = 19,
  ScreenSingLowestNoteLesson = 20,
  ScreenWhichNoteLesson = 21,
  ScreenEarTraining50CentsLesson = 22,
  ScreenSingHighestNoteLesson = 23,
  ScreenEarTraining33CentsLesson = 24,
  ScreenSingMiddleNoteLesson = 25,
  ScreenEarTraining25CentsLesson = 26,
  ScreenTriadInversionLesson = 27,
  ScreenTriadQualityLesson = 28,
  ScreenEarTraining20CentsLesson = 29,
  ScreenTriadQualityInversionLesson = 30,
  ScreenSingMissingNoteLesson = 31,
  ScreenEarTraining16CentsLesson = 32,
  ScreenSeventhInversionLesson = 33,
  ScreenSeventhQualityLesson = 34,
  ScreenSeventhQualityInversionLesson = 35,
  ScreenSingMissingSeventhNoteLesson = 36,
  ScreenArpeggiateChordLesson = 37,
  ScreenEarTraining12CentsLesson = 38,
  ScreenMoveNotesLesson = 39,
  ScreenMatchNoteLesson = 40,
  ScreenDescribeSoundLesson = 41,
  ScreenStatistics = 134,
  ScreenExerciseResult = 135,
  ScreenReplayOptions = 136,
  ScreenReplayPlayer = 137,
  ScreenQuit = 138,
};

constexpr int32_t kDisplayTableSize = 139;  // states 0 .. 138
constexpr int32_t kInputTableSize = 138;    // states 0 .. 137

extern int32_t ScreenState;
extern uint8_t DrawingInProgress;
extern uint8_t AllowNestedDrawing;
// Name of the current lesson progress value, rewritten by lesson displays.
extern std::string ProgressName;
// What a heading shows for a progress value's name: the names are the
// routines' own and mean nothing to a learner. Names that are already plain
// words (the narrated chapters' titles) come back as they are.
std::string ProgressWords(const std::string& name);

// The routine set one screen registers; a null entry does nothing.
struct ScreenRoutines {
  void (*display)() = nullptr;
  void (*keyboard)(unsigned char key, int x, int y) = nullptr;
  void (*specialKey)(int key, int x, int y) = nullptr;
  void (*mouse)(int button, int state, int x, int y) = nullptr;
  void (*motion)(int x, int y) = nullptr;
  void (*passiveMotion)(int x, int y) = nullptr;
  // A screen that knows its next frames to be the one on show: how many of
  // the next ticks need no frame of it (0: every tick draws), and what it
  // counts for ticks that passed without their frames.
  int32_t (*quietTicks)() = nullptr;
  void (*ticksPassed)(int32_t ticks) = nullptr;
};

// The drawing state every frame starts from: blending, texturing, line
// stipple and point smoothing off; the alpha test (greater than 0.1) and
// back-face culling on; no texture bound, textures modulating the colour;
// identity model-view matrix; line width and point size 1; the colour the
// texts are drawn in. The display dispatch sets it before each screen draws.
void SetScreenDrawingState();
// The light grey of the page every screen is cleared to (red, green and
// blue alike).
constexpr float kPageGrey = 0.9f;

// Puts a screen's routines into the display table and the five input tables.
void RegisterScreen(int32_t state, const ScreenRoutines& routines);

// What the dispatch asks of the floors above it around a screen's frame,
// registered at start-up (RegisterFloorRoutines): before the frame, the
// samples of a lesson left are given back and the pictures the screen draws
// are read; after it, the samples the screen may play are decoded ahead. A
// screen whose pictures are not all in yet (loadPictures false) is not drawn
// at that tick: the frame on show stays, and a later tick draws it. A null
// entry does nothing (as in a program of the lower floors alone, which has
// no such pictures or samples).
struct ScreenFrameRoutines {
  void (*releaseSounds)(uint32_t state) = nullptr;
  bool (*loadPictures)(uint32_t state) = nullptr;
  void (*prepareSounds)(uint32_t state) = nullptr;
};
void RegisterScreenFrameRoutines(const ScreenFrameRoutines& routines);

// A box of a higher floor (the save box) that, while open, takes every key
// the window gets; the pointer then does nothing. Without one registered,
// keys and pointer go to the screen.
struct ModalBoxRoutines {
  bool (*open)() = nullptr;
  void (*key)(unsigned char key) = nullptr;
  void (*specialKey)(int key) = nullptr;
};
void RegisterModalBox(const ModalBoxRoutines& routines);
// The toolkit's drop-down list, registered at start-up: while one is open
// it takes every key (the pointer still goes to the screen, whose routines
// hit-test the list alone), and a screen left closes it, so that no list
// outlives its screen. Without one registered, keys go to the screen.
struct OpenListRoutines {
  bool (*open)() = nullptr;
  void (*key)(unsigned char key) = nullptr;
  void (*specialKey)(int key) = nullptr;
  void (*close)() = nullptr;
};
void RegisterOpenList(const OpenListRoutines& routines);
// Empties every table entry (the quit entry stays).
void ClearScreenTables();
// True when a display routine is registered for the state.
bool ScreenHasDisplay(int32_t state);

// The current screen's quiet ticks (0 for a screen that has none), and the
// ticks that passed without a frame, told to the screen that was quiet for
// them while it is still shown.
int32_t ScreenQuietTicks();
void ScreenTicksPassed(int32_t ticks);

// Window callbacks. DisplayCallback shows the frame it draws; the timer's
// TimerDisplayCallback runs the same display routine but keeps the frame on
// show when the new one is the same (core/frame_record.h).
void DisplayCallback();
void TimerDisplayCallback();
void KeyboardCallback(unsigned char key, int x, int y);
void SpecialKeyCallback(int key, int x, int y);
void MouseCallback(int button, int state, int x, int y);
void MotionCallback(int x, int y);
void PassiveMotionCallback(int x, int y);
// How many keys, clicks and pointer moves the window has passed to the
// screens: a screen whose frame changes only with its input and its own
// steps knows from it whether anything came in since its last frame.
extern uint64_t InputEvents;
// The screen entered in a display call that left another, until it has a
// frame on show (kNoScreenAwaited then): meanwhile the window still shows
// the screen left, and a key or click meant for that one would land on
// whatever the new screen has in its place, so none goes to the new screen.
constexpr int32_t kNoScreenAwaited = -1;
extern int32_t ScreenAwaitingFirstFrame;
// Whether input now would go to a screen the window does not show yet.
bool ScreenNotOnShowYet();
// The screen each mouse button's last press went to (kNoPress: released, or
// none seen; kPressNotGiven: the press went to no screen). A release goes to
// the screen only when its press did too: a button acts on a press and a
// release both on its own screen.
constexpr int32_t kNoPress = -1;
constexpr int32_t kPressNotGiven = -2;
constexpr int kTrackedMouseButtons = 3;
extern int32_t PressedOnScreen[kTrackedMouseButtons];
// Whether each mouse button's last press came while a list was open. A press
// beside the list only closes it; its release, once the list is closed, would
// land on whatever button lies behind (Go, Quit), so it goes to no screen.
extern bool PressedOnOpenList[kTrackedMouseButtons];
// Where and when the last left release given to a screen came, and to
// which screen. A second click within a learner's double-click time and
// place of it, with another screen current by then, was meant for the
// screen that click went to, not for whatever the new screen shows there,
// even when the new screen has drawn already: it goes to no screen.
struct ClickRelease {
  uint32_t ms = 0;  // SystemTickCount at the release
  int x = 0, y = 0;
  int32_t screen = kNoPress;
};
extern ClickRelease LastClickRelease;
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickPixels = 5;
bool SecondClickOfAnotherScreen(const ClickRelease& last, uint32_t nowMs, int x, int y, int32_t screen);

// Cells every simple screen keeps in its own block.
struct ScreenCells {
  int32_t PendingAction = 0;
  int32_t QueuedAction = 0;
  int32_t ScreenPhase = 0;  // 0 entering, 1 running (the start screen: 2 leaving)
  int32_t FrameCounter = 0;
};

// The start of every action handler: a queued release becomes the pending action.
// Returns the action to perform (0 or less means none).
int32_t TakeQueuedAction(ScreenCells& cells);

// A lesson's frame counter: setting it holds the value for one whole frame.
struct LessonFrameCounter {
  int32_t value = 0;
  bool hold = false;
  void Set(int32_t v) {
    value = v;
    hold = true;
  }
  void Advance() {
    if (hold)
      hold = false;
    else
      ++value;
  }
};
