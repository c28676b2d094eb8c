// The installation screen (state 2), shown on the first run only: whoever
// installs becomes the administrator. It asks for a name and the
// administrator password (empty keeps the default from Sonoptra.conf),
// creates the users and score files and moves on to the user selection.
// Exit leaves without writing anything. A score file already there (the
// users file was lost, the scores were not) is kept beside the new one, and
// the screen says so from its first frame.
//
// Stops: 510 an edit ended while no field of this screen was being edited.
#pragma once
#include <cstdint>
#include <string>

#include "gui/buttons.h"
#include "core/screens.h"

struct InstallScreenCells {
  ScreenCells Cells;  // ScreenPhase: 0 until the first frame, then 2; FrameCounter 0..189
  int32_t Font = 2;
  std::string AdminName;
  std::string AdminPassword;
  std::string DefaultPassword;  // shown in the password label, used when the field is left empty
  // The name a score file left by an earlier installation will be kept
  // under when Go makes the new one; empty when there is none.
  std::string KeptScoreFile;
  ButtonRecord NameField;
  ButtonRecord PasswordField;
  ButtonRecord GoButton;
  ButtonRecord ExitButton;
};
extern InstallScreenCells InstallScreen;

constexpr int32_t kInstallGoAction = 31;
constexpr int32_t kInstallExitAction = 32;
constexpr int32_t kInstallEditNameAction = 33;
constexpr int32_t kInstallEditPasswordAction = 35;
constexpr int32_t kInstallNameField = 2;      // edit codes
constexpr int32_t kInstallPasswordField = 4;

void CreateInstallScreenButtons();
void InstallScreenKeyboard(unsigned char key, int x, int y);
void InstallScreenSpecialKey(int key, int x, int y);
void InstallScreenMouse(int button, int state, int x, int y);
void InstallScreenMotion(int x, int y);
void InstallScreenPassiveMotion(int x, int y);
int32_t InstallScreenButtonHit(ButtonRecord& rec);
void DrawInstallScreenButtons();
void HandleInstallScreenAction();
void InstallScreenDisplay();
