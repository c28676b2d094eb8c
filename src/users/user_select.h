// The user selection screen (state 3): the learner clicks a name to start
// the lessons; anybody can add a learner with a tessitura; deleting learners
// is locked until the administrator password is authorized, and the
// authorization ends when the screen is left (so the next learner who comes
// here cannot delete others). Also leads to About and ends the program.
//
// Stops: 5762 an edit ended while no field of this screen was being edited.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "gui/buttons.h"
#include "core/screens.h"

struct UserRow {
  ButtonRecord Name;
  ButtonRecord Tessitura;  // drop-down opener
  ButtonRecord Delete;
};

struct UserSelectCells {
  ScreenCells Cells;  // ScreenPhase: 0 on entry, 2 while running; FrameCounter 0..189
  int32_t Font = 2;
  uint8_t DeletionAllowed = 0;
  int32_t NewUserTessitura = 3;
  std::string TypedAdminPassword;
  ButtonRecord AboutButton;
  std::array<UserRow, 6> Rows;
  ButtonRecord NewUserField;
  ButtonRecord NewUserTessituraButton;
  ButtonRecord AddButton;
  ButtonRecord PasswordField;
  ButtonRecord AuthorizeButton;
  ButtonRecord ExitButton;
};
extern UserSelectCells UserSelect;

constexpr int32_t kUserSelectRowListAction = 10;   // + row: open the row's tessitura list
constexpr int32_t kUserSelectNewListAction = 16;
constexpr int32_t kUserSelectSelectAction = 17;    // + row
constexpr int32_t kUserSelectDeleteAction = 23;    // + row
constexpr int32_t kUserSelectAddAction = 29;
constexpr int32_t kUserSelectAuthorizeAction = 32;
constexpr int32_t kUserSelectExitAction = 34;
constexpr int32_t kUserSelectAboutAction = 36;
constexpr int32_t kUserSelectEditNameAction = 37;
constexpr int32_t kUserSelectEditPasswordAction = 39;
constexpr int32_t kUserSelectNameField = 1;        // edit codes
constexpr int32_t kUserSelectPasswordField = 3;

void CreateUserSelectButtons();
// Re-creates the 18 row records from records 0..5 of the users table.
void BuildUserRows();
void UserSelectKeyboard(unsigned char key, int x, int y);
void UserSelectSpecialKey(int key, int x, int y);
void UserSelectMouse(int button, int state, int x, int y);
void UserSelectMotion(int x, int y);
void UserSelectPassiveMotion(int x, int y);
int32_t UserSelectButtonHit(ButtonRecord& rec);
void DrawUserSelectButtons();
void HandleUserSelectAction();
void UserSelectDisplay();
