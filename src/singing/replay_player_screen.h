// The replay player screen (state 137): the last take plays back on its own
// source while the song score runs as during the take, judged again with the
// replay options. Pause freezes sound and score; while frozen the analyse
// cursor chooses a block (the take is judged again up to it) and Resume
// goes on from there. The end of the take and Quit return to the replay
// options screen.
//
// Progress: 0 preparation (reload and re-judge), 6 waitReplayInitialisation,
// 1 prepareBarCountOff, 2 BarCountOff, 7 Replay, 8 Freeze, 9 ResumeReplay.
//
// Stops: 9256/9257 the cursor pressed/released while the running replay
// shows "Resume"; 9260 a cursor release while frozen shows "Pause"; 9261
// an unknown progress; 9262 the old sound could not be detached from the
// replay's source. (9255, 9258, 9265: singing/replay_player.h.)
#pragma once
#include <cstdint>
#include <string>

#include "gui/buttons.h"
#include "core/screens.h"

struct ReplayPlayerCells {
  ScreenCells Cells;  // PendingAction, QueuedAction
  ButtonRecord Quit, Pause, Cursor;
};
extern ReplayPlayerCells ReplayPlayer;
extern int32_t ReplayPlayerProgress;
extern uint8_t ReplayStarted;
extern uint8_t ReplayResuming;
extern uint8_t SeekRequested;
extern int32_t CountOffTickCounter;
extern int32_t CountOffTicks;

enum ReplayPlayerAction : int32_t {
  ReplayPlayerQuit = 15,
  ReplayPlayerPause = 20,
  ReplayPlayerCursorPressed = 24,
  ReplayPlayerCursorReleased = 25,
};

constexpr int32_t kStopReplayCursorPressRunning = 9256;
constexpr int32_t kStopReplayCursorReleaseRunning = 9257;
constexpr int32_t kStopReplayResumeRunning = 9258;
constexpr int32_t kStopReplayCursorReleaseFrozen = 9260;
constexpr int32_t kStopReplayProgress = 9261;
constexpr int32_t kStopReplayDetach = 9262;

// The progress's name; unknown values give the value and "unknown replayprogress".
std::string ReplayProgressName(int32_t progress);

void CreateReplayPlayerButtons();
void ReplayPlayerKeyboard(unsigned char key, int x, int y);
void ReplayPlayerSpecialKey(int key, int x, int y);
void ReplayPlayerMouse(int button, int state, int x, int y);
void ReplayPlayerMotion(int x, int y);
void ReplayPlayerPassiveMotion(int x, int y);
int32_t ReplayPlayerButtonHit(ButtonRecord& rec);
void DrawReplayPlayerButtons();
void DrawReplayPlayerNavigation();
void PlaceReplayPlayerCursorByPlayback();
void PlaceReplayPlayerCursorByAnalysis();
void HandleReplayPlayerAction();
void HandleReplayPlayerFreezeAction();
void ReplayPlayerDisplay();
