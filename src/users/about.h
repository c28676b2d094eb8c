// The About screen (state 4): the program's name, the version text and one
// Close button back to the user selection.
#pragma once
#include <cstdint>

#include "gui/buttons.h"
#include "core/screens.h"

struct AboutCells {
  ScreenCells Cells;  // ScreenPhase: 0 on entry, 1 while shown; FrameCounter 0..189
  int32_t Font = 2;
  ButtonRecord CloseButton;
};
extern AboutCells About;

constexpr int32_t kAboutCloseAction = 25;

void CreateAboutButtons();
void AboutKeyboard(unsigned char key, int x, int y);
void AboutSpecialKey(int key, int x, int y);
void AboutMouse(int button, int state, int x, int y);
void AboutMotion(int x, int y);
void AboutPassiveMotion(int x, int y);
int32_t AboutButtonHit(ButtonRecord& rec);
void DrawAboutButtons();
void HandleAboutAction();
void AboutDisplay();
