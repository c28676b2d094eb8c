// The start screen (state 0): loads everything the program needs in 360
// steps, drawing a frame (mascot, captions, progress bar) at most once per
// display refresh so that the window keeps drawing, the loading tune plays
// and the Exit button stays usable. The tune is decoded as it plays: every
// step tops up its queue. It then hands over to the first-run installation (2) when there
// is no users file, else to the user selection (3).
//
// Stops: 5251 the users file name cannot be bound; 5252, 5253 the tune's
// buffers or sources; 5254 the tune cannot be loaded. The loading steps stop
// on their own failures (texture packs, image sets, sample bank).
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>

#include "gui/buttons.h"
#include "media/streamed_sound.h"
#include "core/screens.h"

constexpr int32_t kStartScreenSteps = 360;
constexpr int32_t kStartExitAction = 25;
// The loading screen is redrawn at most once per display refresh (60 Hz),
// and drawing takes at most about a tenth of the loading time: a frame waits
// at least nine times as long as the last one took to draw, but never more
// than 100 ms (the first frame is slow while the window system warms up).
constexpr int32_t kLoadingFrameMs = 16;
constexpr int32_t kLoadingFrameCostFactor = 9;
constexpr int32_t kLoadingFrameMaxMs = 100;

// A loading tick ends, its next one following at once, before a step that
// would start after this much of the tick has passed: a tick holds a frame,
// or about this long of loading work, so the window's events are handled
// between them and no tick runs as long as the wait between frames.
constexpr int32_t kLoadingTickWorkMs = 20;

// The time the loading waits after a frame that took frameCost ms to draw.
constexpr int32_t LoadingFrameInterval(int32_t frameCost) {
  const int32_t wait = kLoadingFrameCostFactor * frameCost;
  return wait < kLoadingFrameMs ? kLoadingFrameMs : wait > kLoadingFrameMaxMs ? kLoadingFrameMaxMs : wait;
}

struct StartScreenCells {
  ScreenCells Cells;  // ScreenPhase: 0 first call, 1 loading, 2 done
  int32_t Step = 0;   // 0 .. 360: the loading step, the mascot frame (div 5) and the progress bar
  int32_t DrawnStep = -1;     // the step of the last drawn frame, -1 before the first
  int32_t LastFrameTime = 0;  // StartScreenClock at the last drawn frame
  int32_t FrameCost = 0;      // milliseconds the last frame took to draw
  int32_t TuneChoice = 0;     // the loading tune, drawn before the loading starts
  int64_t FramesShownAtHandOver = 0;  // the frames the program had shown when the loading ended
  int32_t WorkPiece = 0;      // the pieces of start-up's work between ticks done since
  int32_t NextState = ScreenInstall;
  int32_t Font = 2;
  ButtonRecord ExitButton;
  ALuint LoadingTuneBuffers[kStreamedSoundBuffers] = {};  // the tune's queue
  ALuint LoadingTuneSources[2] = {};  // only the first is used
  std::string LoadingTunePath;
};
extern StartScreenCells StartScreen;

// Milliseconds for the loading's frame pacing (GLUT's elapsed time; tests
// script it), and an observer of every loading step's work (tests).
extern int32_t (*StartScreenClock)();
extern void (*StartStepObserver)(int32_t step);

// The five loading tunes, chosen by RandomBelow(5).
extern const char* const kLoadingTunes[5];

void CreateStartScreenButtons();
void StartScreenKeyboard(unsigned char key, int x, int y);
void StartScreenSpecialKey(int key, int x, int y);
void StartScreenMouse(int button, int state, int x, int y);
void StartScreenMotion(int x, int y);
void StartScreenPassiveMotion(int x, int y);
int32_t StartScreenButtonHit(ButtonRecord& rec);
void DrawStartScreenButtons();
void HandleStartScreenAction();
void StartScreenDisplay();
void StartScreenUnitInit();

// The hand-over test: 2 when DataFolder holds no users file; otherwise the
// users and score files are read (a damaged one is a fatal stop) and it is 3.
int32_t ChooseStartNextState();
// The mascot's animation frames (Images8) and its hint-bar portraits
// (Images9), which the start screen and the terminate screen draw.
void LoadMascotPictures();
// Reads the users and the score file for the user selection.
void ReadUsersAndScores();
