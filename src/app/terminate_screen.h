// The terminate screen (state 1): shown instead of the start screen when
// start-up found that the program cannot work here (no usable sound input,
// or no synthesizer and SoundFont for the accompaniments), and on any screen
// once a sound device is gone (StartFailure 3). It explains the fault by
// StartFailure and offers only Close, which ends the program.
#pragma once
#include <cstdint>
#include <string>

#include "gui/buttons.h"
#include "core/screens.h"

struct TerminateScreenCells {
  ScreenCells Cells;        // PendingAction, QueuedAction, ScreenPhase, FrameCounter (0..189)
  int32_t Font = 2;         // the 9 by 15 font
  ButtonRecord CloseButton;
  // Whether a sound output device opened at start-up: without one, a
  // microphone fault is said of both devices.
  bool SoundOutput = true;
};
extern TerminateScreenCells TerminateScreen;

constexpr int32_t kTerminateCloseAction = 25;

void CreateTerminateScreenButtons();
void TerminateScreenKeyboard(unsigned char key, int x, int y);
void TerminateScreenSpecialKey(int key, int x, int y);
void TerminateScreenMouse(int button, int state, int x, int y);
void TerminateScreenMotion(int x, int y);
void TerminateScreenPassiveMotion(int x, int y);
int32_t TerminateScreenButtonHit(ButtonRecord& rec);
void DrawTerminateScreenButtons();
void HandleTerminateScreenAction();
void TerminateScreenDisplay();

// Leads the window here from whatever screen runs, with StartFailure 3: the
// watch of the sound devices (core/sound_watch.h) calls it.
void ShowSoundLoss();

// The three text lines (y 620, 420, 400) shown for a StartFailure value,
// naming the devices by whether sound output works; empty for values
// without texts.
struct TerminateTexts {
  const char* title;
  const char* line1;
  const char* line2;
};
TerminateTexts TerminateScreenTexts(int32_t startFailure, bool soundOutput = true);

// The same fault said for standard error, with the device or SoundFont
// concerned and what to do; soundOutput tells whether sound can be played.
std::string StartFailureAccount(int32_t startFailure, bool soundOutput);
// The start fault's line in the log (without the log's own lead): the
// StartFailure value and the account's first line.
std::string StartFailureLogLine(int32_t startFailure, const std::string& account);
