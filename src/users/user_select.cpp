/*
 * Runs the screen on which a learner is picked, added or deleted. The input handlers mostly leave
 * an action code in S.Cells; UserSelectDisplay hands it to HandleUserSelectAction, which lets
 * RunToolkitActions go first and dispatches the code that comes back to the helpers here. The rows
 * mirror records 0 to 5 of Users, so a change to the table must be carried over to the buttons, by
 * BuildUserRows or by setting captions. CreateUserSelectButtons has to run before the first
 * display call; that call only prepares the screen, and input and drawing begin after it.
 */
#include "users/user_select.h"

#include <GL/gl.h>

#include "gui/toolkit.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/timer.h"
#include "users/lesson_menu.h"
#include "users/users_file.h"

// kButtons and kUserSelect hold addresses inside this object, so the records must stay plain
// members that never move; a growing container of rows would leave those pointers dangling.
UserSelectCells UserSelect;

namespace {
UserSelectCells& S = UserSelect;

constexpr int32_t kPhaseRunning = 2;
// Lists 1 to 6 belong to the rows (row + 1), so the new user's list takes the next number.
constexpr int32_t kNewUserListId = 7;
constexpr int32_t kHighestAdmittedId = 6;  // the learners the six rows can hold
constexpr const char* kTessituraItems[3] = {"high", "medium", "low"};

// Alert follow-ups: edit the new-user field, edit the password field.
constexpr int32_t kFollowEditName = 1;
constexpr int32_t kFollowEditPassword = 3;

// The three records of a row. A drop-down opener has its code in the second place and 0 in the
// third, the other buttons the reverse. Row 2 gets 19 for select, 12 for its list and 25 for
// delete. Six rows fill 10..15, 17..22 and 23..28 exactly: a seventh would run into
// kUserSelectNewListAction (16) and the ranges after it.
#define ROW(r)                                                                                                  \
  {&UserSelect.Rows[r].Name, 0, kUserSelectSelectAction + (r),                                                  \
   (r) == 0 ? "Click to start the lessons with this user" : "Click to start the lessons with this User",       \
   "Release Button to start lesson with this user"},                                                            \
      {&UserSelect.Rows[r].Tessitura, kUserSelectRowListAction + (r), 0, "Click to set the Tessitura for this User", \
       "Release Button to set Tessitura for this user"},                                                        \
      {&UserSelect.Rows[r].Delete, 0, kUserSelectDeleteAction + (r), "Click to delete this User",               \
       "Release Button to delete this user"}

// Every record in hit-test order.
const ScreenButton kButtons[] = {
    {&UserSelect.AboutButton, 0, kUserSelectAboutAction, "Click to display About Info",
     "Release Button to display About-Info"},
    ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5),
    {&UserSelect.NewUserField, 0, kUserSelectEditNameAction, "Click to enter a new user name",
     "Release Button to clear the field and enter a new user name"},
    {&UserSelect.NewUserTessituraButton, kUserSelectNewListAction, 0, "Click to set the Tessitura for the new User",
     "Release Button to set Tessitura for the new user"},
    {&UserSelect.AddButton, 0, kUserSelectAddAction, "Click to add the new user to the selection list",
     "Release Button to add the new user to the selection list"},
    {&UserSelect.PasswordField, 0, kUserSelectEditPasswordAction, "Click to clear and set the user deletion password",
     "Release Button to enter the password for user deletions"},
    {&UserSelect.AuthorizeButton, 0, kUserSelectAuthorizeAction,
     "Click to activate/deactivate the authorization for user deletion",
     "Release Button to authorize/deauthorize user deletion"},
    {&UserSelect.ExitButton, 0, kUserSelectExitAction, "Click to exit the program",
     "Release Button to exit the program"},
};
#undef ROW

// False until the first UserSelectDisplay call has set the phase, so keys that arrive before the
// entry set-up are dropped.
bool AcceptsInput() { return S.Cells.ScreenPhase == kPhaseRunning; }

// Turns the follow-up number of an alert into an action code; 0 means that nothing follows.
int32_t FollowUp(int32_t followUp) {
  if (followUp == kFollowEditName) return kUserSelectEditNameAction;
  if (followUp == kFollowEditPassword) return kUserSelectEditPasswordAction;
  return 0;
}

// Declared ahead because kUserSelect below takes their addresses before they are defined.
void ApplyListChoice(int32_t listId, int32_t item);
void TakeFieldText(int32_t code, const std::string& text);
void EscapedEdit();

constexpr int32_t kNameButtonRight = 130 + UserNameFieldWidth;
constexpr const char* kNamePrompt = "Type a new Username and press <Return> or hit <Escape>";
constexpr const char* kPasswordPrompt = "Type a password and press <Return> or hit <Escape>";
const char* FieldPrompt(int32_t code) { return code == kUserSelectPasswordField ? kPasswordPrompt : kNamePrompt; }

// The hooks through which the shared toolkit code works on this screen. Designated initializers
// have to keep the member order of ScreenTemplate.
const ScreenTemplate kUserSelect = {
    .cells = &UserSelect.Cells,
    .buttons = kButtons,
    .acceptsInput = AcceptsInput,
    .buttonHit = UserSelectButtonHit,
    .followUpAction = FollowUp,
    .applyListChoice = ApplyListChoice,
    .takeFieldText = TakeFieldText,
    .fieldPrompt = FieldPrompt,
    .escapedEdit = EscapedEdit,
};

// Depends on the order of kTessituraItems: item 0 "high" gives 3, item 1 gives 2, item 2 "low"
// gives 1. The value 0, which a record may also hold, cannot be chosen from the list.
int32_t ItemTessitura(int32_t item) { return 3 - item; }  // "high", "medium", "low"

// A row's choice goes to the users file at once, the new user's choice waits in S for AddLearner.
// List 3 with item 1 sets the learner in Users[2] to tessitura 2 and the caption to "medium".
void ApplyListChoice(int32_t listId, int32_t item) {
  const std::string& caption = ListItems[item].Caption;
  if (listId >= 1 && listId <= 6) {
    UserRow& row = S.Rows[listId - 1];
    const int32_t id = Users[listId - 1].Id;
    // An empty row has no learner to change: its caption stays as it was, but its opener must
    // still be released below.
    if (id != 0) {
      SetUserTessitura(id, ItemTessitura(item));
      row.Tessitura.Caption = caption;
    }
    row.Tessitura.On = 1;
  } else if (listId == kNewUserListId) {
    S.NewUserTessituraButton.Caption = caption;
    S.NewUserTessitura = ItemTessitura(item);
    S.NewUserTessituraButton.On = 1;
  }
  PromptLine.clear();
}

// The name goes back into the field's caption, where AddLearner reads it; the password is kept
// apart in TypedAdminPassword for Authorize.
void TakeFieldText(int32_t code, const std::string& text) {
  if (code == kUserSelectNameField) S.NewUserField.Caption = text;
  if (code == kUserSelectPasswordField) S.TypedAdminPassword = text;
  if (EditLastKey == 13) {
    // Return leads to the button that uses the text; Tab (below, in the
    // toolkit) goes on to the next field of the chain.
    GiveKeyboardFocus(code == kUserSelectNameField ? S.AddButton : S.AuthorizeButton);
  } else if (EditLastKey == 9) {
    DropKeyboardFocus();
  }
}

void EscapedEdit() {
  PromptLine.clear();
  SetAlertLines("", "Click a user from the list to start the lessons", "or click \"Exit\" to quit the program");
}

// Authorization to delete learners holds only while the screen is shown.
void EndAuthorization() {
  // Flag and button go together: On == 1 is the locked state that Authorize tests for, On == 0 the
  // authorized one.
  S.DeletionAllowed = 0;
  S.AuthorizeButton.Caption = "Authorize";
  S.AuthorizeButton.On = 1;
  // Overwritten before it is emptied, because clear() alone sets the length and need not touch the
  // characters in the buffer.
  S.TypedAdminPassword.assign(S.TypedAdminPassword.size(), '\0');
  S.TypedAdminPassword.clear();
  S.PasswordField.Caption.clear();
}

// The way out for every exit of this screen, so that the authorization ends whichever button was
// used. It does not cut the frame short: the caller still clears PendingAction and the display
// call goes on to draw.
void Leave(int32_t nextState, ButtonRecord* button) {
  EndAuthorization();
  LeaveScreen(S.Cells, nextState);
  if (button != nullptr) button->VisualState = IdleState;
  PromptLine.clear();
}

// Marks the opener as open (On = 2) until a choice or a close sets it back to 1. The focus goes to
// the button that is likely wanted next, so a later Return starts that row's lessons or adds the
// new user.
void OpenTessituraList(int32_t listId, ButtonRecord& opener, ButtonRecord& focus) {
  opener.On = 2;
  opener.VisualState = IdleState;
  OpenDropDownList(listId, opener, 3);
  for (int32_t k = 0; k < 3; ++k)
    SetListItem(k, PushButton, 500, 572, opener.Y1, opener.Y2, IdleState, 1, kTessituraItems[k]);
  GiveKeyboardFocus(focus);
  PromptLine = "Choose your tessitura from the menu";
}

// The current-learner cells are filled before the id is checked, so after a click on an empty row
// they describe an empty record; the screen then stays and asks for a user.
void SelectLearner(int32_t r) {
  const UserRecord& rec = Users[r];
  CurrentUserIndex = r;
  CurrentUserId = rec.Id;
  CurrentUserName = UserName(rec);
  CurrentTessitura = rec.Tessitura;
  if (rec.Id >= 1 && rec.Id <= kHighestAdmittedId) {
    DropKeyboardFocus();
    PromptLine.clear();
    PrepareLessonMenu();
    Leave(ScreenLessonMenu, &S.Rows[r].Name);
  } else {
    ShowAlertLine("Please add a user first.", kFollowEditName);
  }
}

// DeleteUser closes the gap by moving the later shown records up, so after deleting row 2 the
// former row 3 stands in row 2. That is why all rows are rebuilt and not just the one clicked.
void DeleteLearner(int32_t r) {
  if (S.DeletionAllowed == 0) {
    ShowAlertLine("Please set AdminPassword to Activate User Deletion", kFollowEditPassword);
  } else if (DeleteUser(Users[r].Id)) {
    BuildUserRows();
  }
  GiveKeyboardFocus(S.Rows[0].Name);
  S.Rows[r].Delete.VisualState = IdleState;
}

// AddUser stops the program on a name it cannot store, so empty, blank and overlong names are
// turned away here with an alert first. Characters no name may hold are already refused by
// UserTextKey during typing.
void AddLearner() {
  const std::string name = S.NewUserField.Caption;
  if (name.find_first_not_of(' ') == std::string::npos) {  // blanks alone name nobody
    ShowAlertLine("UserName must have at least one Character", kFollowEditName);
    return;
  }
  if (!UserTextFits(name)) {
    // A record holds 40 bytes of name.
    ShowAlertLine("UserName must have at most 40 characters", kFollowEditName);
    return;
  }
  // The comparison ignores trailing blanks and Latin-1 case, so "anna " clashes with "Anna". It
  // also covers the learner records beyond the shown rows.
  if (FindUserByName(name) >= 0) {
    // Two rows that read alike could not be told apart at selection.
    ShowAlertLine("UserName exists already, please choose another one", kFollowEditName);
    return;
  }
  // Saves the learner together with cleared scores. The result is 0 when no shown record is free
  // or no id is left, and then nothing was changed.
  const int32_t id = AddUser(name);
  CurrentUserId = id;
  if (id == 0) {
    ShowAlertLine("No more Users possible", 0);
    return;
  }
  // AddUser does not set the tessitura, so it is put in here, which writes the users file a second
  // time.
  SetUserTessitura(id, S.NewUserTessitura);
  const int32_t i = FindUserIndex(id);
  // The new learner's row is refreshed in place, without BuildUserRows, and takes the focus so
  // that Return starts the lessons.
  if (i >= 0 && i < ShownLearnerCount) {
    S.Rows[i].Name.Caption = name;
    S.Rows[i].Tessitura.Caption = S.NewUserTessituraButton.Caption;
    GiveKeyboardFocus(S.Rows[i].Name);
  }
}

// With no administrator password on file the password typed becomes it.
bool MakeAdminPassword() {
  if (S.TypedAdminPassword.size() < static_cast<std::size_t>(AdminPasswordMinLength)) {
    ShowAlertLine("AdminPassword must have at least 5 characters", kFollowEditPassword);
    return false;
  }
  // Salt and hash go into the name bytes of the password record, which makes HasAdminPassword true
  // from here on. Without the write that follows, the password would last only until the program
  // ends.
  HashAdminPassword(S.TypedAdminPassword, Users[PasswordRecordIndex]);
  WriteUsersFile();
  return true;
}

// Works as a switch: in the locked state it checks or creates the password, in the authorized
// state it locks deletion again without asking for one.
void Authorize() {
  ButtonRecord& b = S.AuthorizeButton;
  if (b.On == 1) {
    // Remembered before anything is stored: MakeAdminPassword makes HasAdminPassword true, and the
    // messages below still need to know which of the two cases this was.
    const bool making = !HasAdminPassword();
    if (making ? MakeAdminPassword() : CheckAdminPassword(S.TypedAdminPassword)) {
      b.Caption = "Authorized";
      S.PasswordField.Caption.clear();
      b.On = 0;
      S.DeletionAllowed = 1;
      ShowAlertLine(making ? "AdminPassword set: user deletion allowed" : "User deletion allowed", 0);
    } else if (!making) {  // a password too short to make one was said so
      ShowAlertLine("wrong PassWord", kFollowEditPassword);
    }
    // The typed password is not kept once it has been checked.
    S.TypedAdminPassword.assign(S.TypedAdminPassword.size(), '\0');
    S.TypedAdminPassword.clear();
  } else {
    EndAuthorization();
    ShowAlertLine("User deletion prohibited", 0);
  }
  GiveKeyboardFocus(S.Rows[0].Name);
  b.VisualState = IdleState;
  PromptLine.clear();
}

// Ends the edit; withText false puts the text the edit began with back.
void EndEdit(bool withText) {
  // The text is taken over for the name field alone; the password field's caption is left
  // untouched when withText is true.
  if (EditField != nullptr) {
    EditField->VisualState = IdleState;
    if (!withText) EditField->Caption = EditSavedText;
    else if (EditFieldCode == kUserSelectNameField) EditField->Caption = EditedText();
  }
  // With 0 here TakeFieldText would see neither Return nor Tab and so move no focus.
  EditLastKey = 0;
  FocusNextEditField();
}

void StartEditing(ButtonRecord& field, const char* prompt) {
  StartEditField(field);
  PromptLine = prompt;
  // Stays in the cell for as long as the edit runs, so callers must not clear PendingAction after
  // this call.
  S.Cells.PendingAction = ActionEditing;
}


// Looks at the name buttons alone: with the focus on a row's Tessitura or Delete button the result
// is -1, as with no row focused.
int32_t FocusedRow() {
  for (int32_t r = 0; r < 6; ++r)
    if (FocusedButton == &S.Rows[r].Name) return r;
  return -1;
}

void DrawTexts() {
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(S.Font, "Sonoptra ............................ ", 130, 680);
  DrawRule(25, 985, 675);
  DrawTitledFrame(S.Font, "User Management: Click your Name from the list or add a new user", 25, 610, 983, 338);
  // Set again so that the labels do not depend on the colour DrawTitledFrame leaves behind.
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  // The x values 130, 500 and 620 are the left edges of the button columns created below; move
  // labels and buttons together.
  DrawBitmapText(S.Font, "User Name: ", 130, 590);
  DrawBitmapText(S.Font, "Tessitura: ", 500, 590);
  DrawBitmapText(S.Font, "Delete: ", 620, 590);
  DrawBitmapText(S.Font, "New User: ", 130, 410);
  DrawBitmapText(S.Font, "Tessitura: ", 500, 410);
  DrawBitmapText(S.Font, "Add User: ", 620, 410);
  DrawBitmapText(S.Font, "Admin Password ", 130, 370);
  DrawBitmapText(S.Font, "Activate (needed for delete Users)", 500, 370);
  DrawTitledFrame(S.Font, "Control:", 345, 178, 983, 130);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(S.Font, "Quit Program ............. ", 350, 158);
}
}  // namespace

// Relinks the focus chain while it re-creates the records: About, then name, tessitura and delete
// of row 0, and so on down. AboutButton must therefore exist already.
void BuildUserRows() {
  ButtonRecord* previous = &S.AboutButton;
  for (int32_t r = 0; r < 6; ++r) {
    UserRow& row = S.Rows[r];
    const UserRecord& rec = Users[r];
    // y grows upwards: row 0 spans 568 to 586 and row 5 spans 458 to 476, which leaves 4 pixels
    // between rows.
    const int32_t y1 = 568 - 22 * r, y2 = 586 - 22 * r;
    // Wide enough for the longest name a record holds (9 pixels a character).
    CreateButton(0, row.Name, PushButton, 130, kNameButtonRight, y1, y2, IdleState, 1, UserName(rec), previous);
    CreateButton(0, row.Tessitura, DropDownButton, 500, 572, y1, y2, IdleState, 1, TessituraName(rec.Tessitura),
                 &row.Name);
    CreateButton(0, row.Delete, PushButton, 620, 657, y1, y2, IdleState, 1, "Del", &row.Tessitura);
    previous = &row.Delete;
  }
  // After a deletion nothing else joins the rebuilt last row to the fields below it.
  previous->NextField = &S.NewUserField;
}

void CreateUserSelectButtons() {
  CreateButton(0, S.AboutButton, PushButton, 620, 683, 680, 698, IdleState, 1, "About", nullptr);
  BuildUserRows();
  ButtonRecord* last = &S.Rows[5].Delete;
  CreateButton(kUserSelectNameField, S.NewUserField, TextField, 130, kNameButtonRight, 388, 406, IdleState, 1, "", last);
  // The caption "high" matches the initial NewUserTessitura of 3; change one with the other.
  CreateButton(0, S.NewUserTessituraButton, DropDownButton, 500, 572, 388, 406, IdleState, 1, "high",
               &S.NewUserField);
  CreateButton(0, S.AddButton, PushButton, 620, 657, 388, 406, IdleState, 1, "Add", &S.NewUserTessituraButton);
  CreateButton(kUserSelectPasswordField, S.PasswordField, PasswordField, 130, 470, 344, 362, IdleState, 1, "",
               &S.AddButton);
  CreateButton(0, S.AuthorizeButton, PushButton, 500, 609, 344, 362, IdleState, 1, "Authorize", &S.PasswordField);
  CreateButton(0, S.ExitButton, PushButton, 620, 669, 158, 176, IdleState, 1, "Exit", &S.AuthorizeButton);
  // Closes the focus chain into a ring.
  S.ExitButton.NextField = &S.AboutButton;
  S.Font = 2;
  // Makes the next UserSelectDisplay call do the entry set-up.
  S.Cells.ScreenPhase = 0;
}

void UserSelectMouse(int button, int state, int x, int y) { TemplateMouse(kUserSelect, button, state, x, y); }

void UserSelectMotion(int x, int y) { TemplateMotion(kUserSelect, x, y); }

void UserSelectPassiveMotion(int x, int y) { TemplatePassiveMotion(kUserSelect, x, y); }

int32_t UserSelectButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kUserSelect, rec); }

// The order decides who gets the key: a shown alert first, then the field being edited, and only
// then the focused button.
void UserSelectKeyboard(unsigned char key, int, int) {
  if (!AcceptsInput()) return;
  if (TemplateKeyboardAlert(kUserSelect, key)) return;
  if (EditFieldCode == kUserSelectNameField || EditFieldCode == kUserSelectPasswordField) {
    // EditLength lets a full field refuse further characters while Backspace and Return still
    // pass. The password also takes "+" and a leading blank, which a name does not.
    if (UserTextKey(key, EditFieldCode == kUserSelectPasswordField, EditLength))
      PassKeyToEditField(key);
    else
      RefuseFieldKey(key);
    return;
  }
  // An edit that is active under another code, such as 0 after Escape, has a step still to run;
  // the key is swallowed until then.
  if (EditingActive) return;
  if (key == 13) {
    const int32_t r = FocusedRow();
    if (r >= 0) {
      // Only noted here; the work is done in the next UserSelectDisplay call.
      S.Cells.PendingAction = kUserSelectSelectAction + r;
      return;
    }
    if (FocusedButton == &S.AddButton) {
      S.Cells.PendingAction = kUserSelectAddAction;
      return;
    }
    if (FocusedButton == &S.AuthorizeButton) {
      S.Cells.PendingAction = kUserSelectAuthorizeAction;
      return;
    }
    SetAlertLines("Click a name to start,", "or click in the field NewUser", "or \"Exit\" to quit the program");
  } else {
    SetAlertLines("Click a name or hit <Return> to start,", "or click in the field NewUser",
                  "or \"Exit\" to quit the program");
  }
  // These lines are a mere hint, so no follow-up of an earlier alert may hang on to them.
  AlertFollowUp = 0;
}

// Up and Down walk from row 0 to row 5, then to the name field and the password field. Going up
// out of a field restores its old text, going down out of the name field keeps what was typed.
void UserSelectSpecialKey(int key, int, int) {
  if (!AcceptsInput() || AlertShown()) return;
  ClearAlertLines();
  // The values of GLUT_KEY_UP and GLUT_KEY_DOWN.
  constexpr int kUp = 101, kDown = 103;
  if (EditFieldCode == kUserSelectNameField) {
    if (key == kUp) {
      EndEdit(false);
      GiveKeyboardFocus(S.Rows[5].Name);
      // Takes back the ActionEditing that StartEditing left in the cell, since no field is being
      // edited now.
      S.Cells.PendingAction = 0;
    } else if (key == kDown) {
      EndEdit(true);
      StartEditing(S.PasswordField, "Type the SonoptraAdmin Password");
    } else {
      PassSpecialKeyToEditField(key);
    }
    return;
  }
  if (EditFieldCode == kUserSelectPasswordField) {
    if (key == kUp) {
      EndEdit(false);
      StartEditing(S.NewUserField, "Type a User Name");
    } else if (key != kDown) {
      PassSpecialKeyToEditField(key);
    }
    return;
  }
  if (EditingActive || (key != kUp && key != kDown)) return;
  const int32_t r = FocusedRow();
  if (key == kDown && r == 5) {
    DropKeyboardFocus();
    StartEditing(S.NewUserField, "Type a User Name");
    return;
  }
  int32_t next = 0;
  // Up in row 0 stays there and no focused row leads to row 0. Down from row 5 was handled above,
  // so r + 1 is at most 5.
  if (r >= 0) next = key == kUp ? (r > 0 ? r - 1 : 0) : r + 1;
  GiveKeyboardFocus(S.Rows[next].Name);
  PromptLine.clear();
}

void DrawUserSelectButtons() {
  for (const ScreenButton& b : kButtons) DrawButton(*b.record);
}

void HandleUserSelectAction() {
  ScreenCells& c = S.Cells;
  // A look ahead at the code due next, the queued one before the pending one; the clean-up for
  // clicks outside a field or list has to come before RunToolkitActions.
  const int32_t peek = c.QueuedAction != 0 ? c.QueuedAction : c.PendingAction;
  if (peek == ActionOutsideList || peek == ActionOutsideField) {
    DropKeyboardFocus();
    // 0 is a field given up with Escape whose step has not run yet.
    if (EditingActive && EditFieldCode != 0 && EditFieldCode != kUserSelectNameField &&
        EditFieldCode != kUserSelectPasswordField)
      StopProgram(0, 5762);
  }
  if (ListOpen && (peek == ActionListClose || peek == ActionOutsideList || peek == ActionOutsideField)) {
    // The list closes without a choice: its opener is back to its plain state.
    S.NewUserTessituraButton.On = 1;
    // Every opener is reset, so there is no need to know which list was open.
    for (UserRow& row : S.Rows) row.Tessitura.On = 1;
  }
  const int32_t code = RunToolkitActions(kUserSelect);
  if (code == 0) return;
  if (code >= kUserSelectRowListAction && code < kUserSelectRowListAction + 6) {
    const int32_t r = code - kUserSelectRowListAction;
    OpenTessituraList(r + 1, S.Rows[r].Tessitura, S.Rows[r].Name);
  } else if (code == kUserSelectNewListAction) {
    OpenTessituraList(kNewUserListId, S.NewUserTessituraButton, S.AddButton);
  } else if (code >= kUserSelectSelectAction && code < kUserSelectSelectAction + 6) {
    SelectLearner(code - kUserSelectSelectAction);
  } else if (code >= kUserSelectDeleteAction && code < kUserSelectDeleteAction + 6) {
    DeleteLearner(code - kUserSelectDeleteAction);
  } else if (code == kUserSelectAddAction) {
    AddLearner();
  } else if (code == kUserSelectAuthorizeAction) {
    Authorize();
  } else if (code == kUserSelectExitAction) {
    Leave(ScreenQuit, &S.ExitButton);
  } else if (code == kUserSelectAboutAction) {
    Leave(ScreenAbout, &S.AboutButton);
  } else if (code == kUserSelectEditNameAction) {
    StartEditing(S.NewUserField, kNamePrompt);
    // Returns past the clearing at the end, which would wipe out the ActionEditing just set.
    return;
  } else if (code == kUserSelectEditPasswordAction) {
    StartEditing(S.PasswordField, kPasswordPrompt);
    return;
  } else {
    return;  // not this screen's code: it stays in the cell
  }
  // Cleared once the step is done; otherwise the same code would run again on the next frame.
  c.PendingAction = 0;
}

// The first call after entry sets up focus, clock and messages and draws nothing. Later calls
// carry out the waiting action before drawing, so the frame already shows its result.
void UserSelectDisplay() {
  ScreenCells& c = S.Cells;
  if (c.ScreenPhase == 0) {
    TickNumber = 0;
    TickOrigin = TickTime;
    HelpLine.clear();
    PromptLine.clear();
    GiveKeyboardFocus(S.Rows[0].Name);
    if (HasAdminPassword())
      SetAlertLines("", "Select a user by clicking on its name", "or click in the New User Field to add a new User");
    else
      SetAlertLines("", "There is no administrator password: type a new one (5 characters or more)",
                    "in the Admin Password field and click Authorize to set it");
    AlertFollowUp = 0;
    c.ScreenPhase = kPhaseRunning;
    return;
  }
  if (c.ScreenPhase != kPhaseRunning) return;
  if (c.PendingAction != 0 || c.QueuedAction != 0) HandleUserSelectAction();
  BeginScreenFrame();
  // The counter runs from 0 to 189, so each value from 0 to 37 is passed for five frames before
  // the cycle starts over.
  DrawMascotFrame(c.FrameCounter / 5);
  DrawTexts();
  DrawUserSelectButtons();
  EndScreenFrame(4, "Make your Choice: Select a User or Add a new User");
  if (++c.FrameCounter >= 190) c.FrameCounter = 0;
}
