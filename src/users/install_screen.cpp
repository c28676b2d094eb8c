/*
 * Runs the first-run form as a small state machine driven by the display call. Mouse and keys
 * mostly leave an action code in the cells, and InstallScreenDisplay carries it out before drawing
 * the frame. An edit lasts many frames as ActionEditing: EditingStep shows the field until
 * EditCommitted is set, then TakeEditResult checks the text and chooses what comes next. Go checks
 * the stored name and password again before it creates the files and changes ScreenState.
 * CreateInstallScreenButtons has to come before the first frame, which opens the name field at
 * once.
 */
#include "users/install_screen.h"

#include <GL/gl.h>

#include "gui/toolkit.h"
#include "core/glut_guard.h"
#include "core/stop.h"
#include "core/timer.h"
#include "users/score_file.h"
#include "users/user_select.h"
#include "users/users_file.h"

InstallScreenCells InstallScreen;

namespace {
InstallScreenCells& S = InstallScreen;

constexpr int32_t kPhaseRunning = 2;

// DrawInstallScreenButtons walks this table too, so an entry added here is both clickable and
// drawn.
const ScreenButton kButtons[] = {
    {&InstallScreen.NameField, 0, kInstallEditNameAction, "Click to clear and activate Name Input Field",
     "Release Button to activate Name Input Field"},
    {&InstallScreen.PasswordField, 0, kInstallEditPasswordAction, "Click to clear and activate Password Input Field",
     "Release Button to activate Password Input Field"},
    {&InstallScreen.GoButton, 0, kInstallGoAction, "Click to finish Installation and begin using the program",
     "Release Button to finish Installation and begin using the program"},
    {&InstallScreen.ExitButton, 0, kInstallExitAction, "Click to Exit the program",
     "Release Button to Exit the program"},
};

bool AcceptsInput() { return S.Cells.ScreenPhase == kPhaseRunning; }

// Turns an alert's follow-up number into an action. The numbers equal the edit codes, so an alert
// raised with 2 reopens the name field and one with 4 the password field; any other number, such
// as 1, starts nothing.
int32_t FollowUp(int32_t followUp) {
  if (followUp == 2) return kInstallEditNameAction;
  if (followUp == 4) return kInstallEditPasswordAction;
  return 0;
}

const ScreenTemplate kInstall = {
    .cells = &InstallScreen.Cells,
    .buttons = kButtons,
    .acceptsInput = AcceptsInput,
    .buttonHit = InstallScreenButtonHit,
    .followUpAction = FollowUp,
};

// Ends the edit without starting another field.
void EndEdit() {
  if (EditField != nullptr) EditField->VisualState = IdleState;
  // Zeroing the last key first is what sets this apart from ContinueWithNextField, which calls
  // FocusNextEditField with the key still in place.
  EditLastKey = 0;
  FocusNextEditField();
}

// After FocusNextEditField: go on editing the field it started, or stop.
void ContinueWithNextField() {
  if (FocusNextEditField()) {
    S.Cells.PendingAction = ActionEditing;
  } else {
    PromptLine.clear();
    S.Cells.PendingAction = 0;
  }
}

std::string PasswordLabel(const char* lead) {
  return std::string(lead) + " (the default Password is \"" + S.DefaultPassword + "\" - hit Return to keep it)";
}

// The score file and its kept name as the learner finds them in the data folder.
std::string InDataFolder(const std::string& path) {
  // Keeps the path from its last "/ResourceFiles/" on, without the leading slash:
  // "data/ResourceFiles/scores" becomes "ResourceFiles/scores". A path without that folder is
  // shown whole.
  const std::size_t at = path.rfind("/ResourceFiles/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string KeptScoresLine(int32_t k) {
  // With no earlier score file both lines are empty, so DrawFrame can call for them on every
  // frame.
  if (S.KeptScoreFile.empty()) return "";
  if (k == 0) return "The scores of an earlier installation were found in " + InDataFolder(ScoreFilePath()) + ".";
  return "Go keeps them as " + InDataFolder(S.KeptScoreFile) + ", beside the new score file.";
}

void DrawFrame(bool firstFrame) {
  BeginScreenFrame();
  DrawMascotFrame(S.Cells.FrameCounter / 5);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(S.Font, firstFrame ? "Admin User: " : "New User: ", 130, 410);
  DrawBitmapText(S.Font, PasswordLabel(firstFrame ? "Admin Password" : "Set Teacher Admin Password"), 130, 370);
  DrawBitmapText(S.Font, "Finish Initialisation", 130, 330);
  DrawBitmapText(S.Font, firstFrame ? "Quit Program" : "quit Program", 130, 290);
  for (int32_t k = 0; k < 2; ++k) DrawBitmapText(S.Font, KeptScoresLine(k), 130, 470 - 20 * k);
  DrawInstallScreenButtons();
  EndScreenFrame(2, firstFrame ? "First Time Use: Finishing installation" : "First Time Use: Finish installation",
                 !firstFrame);
}

// The committed text of a field, then where the edit goes next.
void TakeEditResult() {
  // The code and the last key are copied before anything else, because EndEdit, called further
  // down, zeroes EditLastKey.
  const int32_t code = EditFieldCode;
  const bool returnOrTab = EditLastKey == 9 || EditLastKey == 13;
  bool invalid = false;
  switch (code) {
    // No field is open any more: only the hints change, and the stored name and password stay as
    // they are.
    case 0:
      PromptLine.clear();
      SetAlertLines("", "Click \"Go\" to finish the Installation", "or click \"Exit\" to quit the program unchanged");
      ContinueWithNextField();
      return;
    case kInstallNameField:
      S.NameField.Caption = EditedText();
      // The text is stored before it is checked, so a refused name stays in AdminName and Go has
      // to test it again.
      S.AdminName = S.NameField.Caption;
      if (S.AdminName.find_first_not_of(' ') == std::string::npos) {  // blanks alone name nobody
        ShowAlertLine("AdminName must have at least 1 character", 2);
        invalid = true;
      } else if (!UserTextFits(S.AdminName)) {
        // A record holds 40 bytes of name; the field is opened again to shorten it.
        ShowAlertLine("AdminName must have at most 40 characters", 2);
        EndEdit();
        // Unlike the blank name, this alert keeps its follow-up of 2, which FollowUp turns into
        // reopening the name field.
        S.Cells.PendingAction = 0;
        return;
      } else {
        SetAlertLines("", "AdminName set to: ", S.AdminName);
        PromptLine.clear();
      }
      break;
    case kInstallPasswordField: {
      S.AdminPassword = EditedText();
      // An empty password raises no alert here, since Go puts the default in its place. A short
      // one is refused but stays stored, so Go refuses it as well; one that is too long is
      // cleared, which leaves Go with the default unless another is typed.
      const std::size_t n = S.AdminPassword.size();
      if (n >= 1 && n < static_cast<std::size_t>(AdminPasswordMinLength)) {
        ShowAlertLine("AdminPassword must have at least 5 characters", 4);
        invalid = true;
      } else if (!UserTextFits(S.AdminPassword)) {
        // Only 40 bytes could ever be checked again; refuse rather than cut.
        ShowAlertLine("AdminPassword must have at most 40 characters", 4);
        S.AdminPassword.clear();
        EndEdit();
        S.Cells.PendingAction = 0;
        return;
      } else if (n >= static_cast<std::size_t>(AdminPasswordMinLength)) {
        SetAlertLines("", "AdminPassword changed 1", "");
        PromptLine.clear();
      }
      break;
    }
    default:
      break;
  }

  if (invalid) {
    // Two releases dismiss this alert (the first only clears the follow-up).
    EndEdit();
    // Has to come after ShowAlertLine, as it replaces the 2 or 4 given there; FollowUp maps 1 to
    // no action, so the field is not reopened by itself.
    AlertFollowUp = 1;
    S.Cells.PendingAction = 0;
    return;
  }
  // Return or Tab after an accepted name goes straight to the password field, without asking
  // FocusNextEditField to choose.
  if (code == kInstallNameField && returnOrTab) {
    EndEdit();
    // RelX is set to the full width of the field, 390 - 130 = 260, and the cursor then goes behind
    // whatever text the field opens with.
    S.PasswordField.RelX = S.PasswordField.X2 - S.PasswordField.X1;
    StartEditField(S.PasswordField);
    EditCursor = EditLength;
    PromptLine = "Type a password and press <Return> or hit <Escape>";
    S.Cells.PendingAction = ActionEditing;
    return;
  }
  if (code == kInstallPasswordField && returnOrTab) {
    EndEdit();
    // The focus goes to Go only after EndEdit, which itself calls FocusNextEditField. A later
    // Return then finds Go focused and starts the installation.
    GiveKeyboardFocus(S.GoButton);
    PromptLine = "Click Go to Finish or hit <Return>";
    // The next step finds no field and shows the hints of a given-up edit.
    EditCommitted = 1;
    S.Cells.PendingAction = ActionEditing;
    return;
  }
  // Reached when an accepted edit ended without Return or Tab, for example by a click elsewhere,
  // which sets EditLastKey to 0.
  ContinueWithNextField();
}

void EditingStep() {
  if (!EditCommitted) {
    // PendingAction is left at ActionEditing, so this step runs again on the next frame until the
    // edit is committed.
    if (EditField != nullptr) ShowEditField(*EditField, S.Cells.FrameCounter);
    return;
  }
  TakeEditResult();
}

// Checks everything again, since the button can be clicked without either field having been
// accepted. Any failure raises an alert and creates nothing.
void Go() {
  DropKeyboardFocus();
  if (S.AdminName.find_first_not_of(' ') == std::string::npos) {
    ShowAlertLine("AdminName must have at least 1 Character", 2);
  } else if (!UserTextFits(S.AdminName)) {
    ShowAlertLine("AdminName must have at most 40 characters", 2);
  } else {
    // Short names are filled up to ten characters with blanks: "Anna" gets six. This happens
    // before the password checks, but a second Go finds ten characters and adds none.
    if (S.AdminName.size() < 10) S.AdminName.append(10 - S.AdminName.size(), ' ');
    // The length is taken before the default is put in, so a default password skips the minimum
    // length test below but still has to pass UserTextFits.
    const std::size_t n = S.AdminPassword.size();
    if (n == 0) {
      S.AdminPassword = S.DefaultPassword;
      ClearAlertLines();
    } else if (n >= static_cast<std::size_t>(AdminPasswordMinLength)) {
      SetAlertLines("", "AdminPassword changed 2", "");
      AlertFollowUp = 0;
    }
    if (n >= 1 && n < static_cast<std::size_t>(AdminPasswordMinLength)) {
      ShowAlertLine("AdminPassword must have at least 5 characters", 4);
    } else if (!UserTextFits(S.AdminPassword)) {
      ShowAlertLine("AdminPassword must have at most 40 characters", 4);
    } else {
      CreateUsersFile(S.AdminName, S.AdminPassword);  // writes the score file first
      // Only the hash is kept; the typed text is not needed any more.
      S.AdminPassword.assign(S.AdminPassword.size(), '\0');
      S.AdminPassword.clear();
      // The user selection is laid out once the users file has been created and before ScreenState
      // hands over to it.
      CreateUserSelectButtons();
      ScreenState = ScreenUserSelect;
    }
  }
  // Shared by success and failure: the button goes idle and the action is cleared, so that Go can
  // be pressed again after an alert.
  S.GoButton.VisualState = IdleState;
  PromptLine.clear();
  S.Cells.PendingAction = 0;
}

void StartEditing(ButtonRecord& field, const char* prompt) {
  StartEditField(field);
  PromptLine = prompt;
  S.Cells.PendingAction = ActionEditing;
}

}  // namespace

void CreateInstallScreenButtons() {
  S.Cells.ScreenPhase = 0;
  S.Font = 2;
  CreateButton(kInstallNameField, S.NameField, TextField, 130, 130 + UserNameFieldWidth, 390, 406, IdleState, 1, "", nullptr);
  CreateButton(kInstallPasswordField, S.PasswordField, PasswordField, 130, 390, 350, 366, IdleState, 1, "",
               &S.NameField);
  CreateButton(0, S.GoButton, PushButton, 130, 175, 310, 328, IdleState, 1, "Go", &S.PasswordField);
  CreateButton(0, S.ExitButton, PushButton, 130, 175, 270, 288, IdleState, 1, "Exit", &S.GoButton);
  // Closes the ring by hand: Exit is created last, so its successor, the name field, cannot be
  // linked by a later CreateButton call.
  S.ExitButton.NextField = &S.NameField;
}

void InstallScreenMouse(int button, int state, int x, int y) {
  if (!AcceptsInput()) return;
  // GLUT reports a release as state 1. The first release after a refused edit only lowers the
  // follow-up to 0; the alert stays until the next one reaches the template.
  if (AlertShown() && state == 1 && AlertFollowUp == 1) {
    AlertFollowUp = 0;
    return;
  }
  TemplateMouse(kInstall, button, state, x, y);
}

void InstallScreenMotion(int x, int y) { TemplateMotion(kInstall, x, y); }

void InstallScreenPassiveMotion(int x, int y) {
  // While an action waits in the queue, pointer movement is ignored.
  if (S.Cells.QueuedAction != 0) return;
  TemplatePassiveMotion(kInstall, x, y);
}

int32_t InstallScreenButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kInstall, rec); }

void InstallScreenKeyboard(unsigned char key, int, int) {
  if (!AcceptsInput()) return;
  if (AlertShown()) {
    // Return and Escape stand in for a left-button release at 0,0, so an alert that needs two
    // releases needs two key presses as well.
    if (key == 13 || key == 27) InstallScreenMouse(0, 1, 0, 0);
    return;
  }
  ClearAlertLines();
  // With either field open the key ends here, Return included, so Go's Return shortcut works only
  // when no field is being edited.
  if (EditFieldCode == kInstallNameField || EditFieldCode == kInstallPasswordField) {
    if (UserTextKey(key, EditFieldCode == kInstallPasswordField, EditLength))
      PassKeyToEditField(key);
    else
      RefuseFieldKey(key);
    return;
  }
  // An edit that is still winding down swallows the key until its last step has run.
  if (EditingActive) return;
  if (key == 13 && FocusedButton == &S.GoButton) {
    S.Cells.PendingAction = kInstallGoAction;
    return;
  }
  SetAlertLines("Click a field to change it", "Click \"Go\" to finish the Installation",
                "or \"Exit\" to quit the program without changes");
  AlertFollowUp = 0;
}

void InstallScreenSpecialKey(int key, int, int) { TemplateSpecialKey(kInstall, key); }

void DrawInstallScreenButtons() {
  for (const ScreenButton& b : kButtons) DrawButton(*b.record);
}

void HandleInstallScreenAction() {
  ScreenCells& c = S.Cells;
  const int32_t code = TakeQueuedAction(c);
  switch (code) {
    case ActionListClose:
      DropKeyboardFocus();
      ListOpen = 0;
      c.PendingAction = 0;
      break;
    case ActionOutsideList:
    case ActionOutsideField:
      DropKeyboardFocus();
      if (EditingActive) {
        // 0 is a field given up with Escape whose step has not run yet.
        if (EditFieldCode != 0 && EditFieldCode != kInstallNameField && EditFieldCode != kInstallPasswordField)
          StopProgram(0, 510);
        // A click elsewhere counts as committing the edit, not as giving it up. The caption takes
        // the shown text, and the zero key keeps TakeEditResult from jumping on to the password
        // field or Go; the result is taken on the next frame.
        EditCommitted = 1;
        if (EditField != nullptr) {
          EditField->VisualState = IdleState;
          EditField->Caption = EditShownText(EditField);
        }
        EditLastKey = 0;
        c.PendingAction = ActionEditing;
      } else {
        CloseDropDownList();
        c.PendingAction = 0;
      }
      break;
    case ActionEditing:
      EditingStep();
      break;
    case kInstallGoAction:
      Go();
      break;
    case kInstallExitAction:
      DropKeyboardFocus();
      // Only the state changes; nothing typed so far is written.
      ScreenState = ScreenQuit;
      S.ExitButton.VisualState = IdleState;
      PromptLine.clear();
      c.PendingAction = 0;
      break;
    case kInstallEditNameAction:
      StartEditing(S.NameField, "Type your Name and press <Return> or hit <Escape>");
      break;
    case kInstallEditPasswordAction:
      StartEditing(S.PasswordField, "Type a Password and press <Return> or hit <Escape>");
      break;
    default:
      break;
  }
}

void InstallScreenDisplay() {
  ScreenCells& c = S.Cells;
  if (c.ScreenPhase == 0) {
    // Both strings are fetched before DrawFrame, which quotes the default password in its label
    // and names the kept score file.
    S.DefaultPassword = DefaultAdminPassword();
    S.KeptScoreFile = EarlierScoreFileKeptName();
    S.NameField.RelX = 0;
    // The name field is opened without a click, so the learner can type at once.
    StartEditField(S.NameField, true);
    HelpLine.clear();
    PromptLine = "Please type your Name and press <Return>";
    ClearAlertLines();
    c.PendingAction = ActionEditing;
    DrawFrame(true);
    TickNumber = 0;
    TickOrigin = TickTime;
    AlertFollowUp = 0;
    // Set last: AcceptsInput refuses mouse and keys until the first frame has been drawn.
    c.ScreenPhase = kPhaseRunning;
    return;
  }
  if (c.ScreenPhase != kPhaseRunning) return;
  // Actions run before drawing, so their effect shows in the same frame. Even when Go or Exit has
  // changed ScreenState, this call draws the form once more.
  if (c.PendingAction != 0 || c.QueuedAction != 0) HandleInstallScreenAction();
  DrawFrame(false);
  if (++c.FrameCounter >= 190) c.FrameCounter = 0;
}
