/*
 * Puts a single Close button on the shared screen template: kAbout names this screen's cells,
 * buttons and callbacks, and the mouse handlers hand their events to the template with it. A close
 * request arrives as an action code, from a click through the template or from a key through
 * CloseButtonKey, and HandleAboutAction answers it by leaving for the user selection.
 */
#include "users/about.h"

#include <GL/gl.h>

#include "gui/toolkit.h"
#include "core/util.h"

AboutCells About;

namespace {
const ScreenButton kButtons[] = {
    {&About.CloseButton, 0, kAboutCloseAction, "Click to return to the User selection dialog",
     "Release Button to return to the User selection dialog"},
};

void SetUp() {
  GiveKeyboardFocus(About.CloseButton);
}

// The screen's only control keeps the focus when an alert goes, so Return
// still closes it.
int32_t AfterAlert(int32_t) {
  GiveKeyboardFocus(About.CloseButton);
  // The follow-up code is ignored, as this screen has no field to reopen; 0 asks for no action.
  return 0;
}

void EscapedEdit() { SetAlertLines("", "Click \"Close\" to return to the User selection dialog", ""); }

void DrawContent() {
  const int32_t f = About.Font;
  // Dividing by 5 holds a mascot picture for five frames: counts 0 to 4 give picture 0, and the
  // last count, 189, gives 37.
  DrawMascotFrame(About.Cells.FrameCounter / 5);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(f, "Sonoptra", 130, 680);
  DrawRule(25, 985, 675);
  glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
  FillRect(100, 230, 940, 650, -11);
  glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
  DrawBitmapText(f, "About", 130, 620);
  DrawBitmapText(f, "Version", 130, 340);
  DrawBitmapText(f, VersionText, 130, 320);
  DrawTitledFrame(f, "Control:", 345, 178, 983, 130);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(f, "Close About-Box .........", 350, 158);
}

const ScreenTemplate kAbout = {
    .cells = &About.Cells,
    .buttons = kButtons,
    .buttonHit = AboutButtonHit,
    .followUpAction = AfterAlert,
    .escapedEdit = EscapedEdit,
    .setUp = SetUp,
    .handleAction = HandleAboutAction,
    .drawContent = DrawContent,
    .drawButtons = DrawAboutButtons,
    .hintPose = 3,
    .hintText = "About Sonoptra",
    .frameWrap = 190,
};
}  // namespace

void CreateAboutButtons() {
  About.Cells.ScreenPhase = 0;
  About.Font = 2;
  // The button starts at height 158, where DrawContent writes its label, so the two have to be
  // moved together.
  CreateButton(0, About.CloseButton, PushButton, 580, 643, 158, 176, IdleState, 1, "Close", nullptr);
}

void AboutMouse(int button, int state, int x, int y) { TemplateMouse(kAbout, button, state, x, y); }
void AboutMotion(int x, int y) { TemplateMotion(kAbout, x, y); }
void AboutPassiveMotion(int x, int y) { TemplatePassiveMotion(kAbout, x, y); }
int32_t AboutButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kAbout, rec); }

void AboutKeyboard(unsigned char key, int, int) {
  // An alert gets the key first; a key it does not take reaches the Close button only in phase 1.
  if (TemplateKeyboardAlert(kAbout, key)) return;
  if (About.Cells.ScreenPhase != 1) return;
  CloseButtonKey(About.Cells, key, About.CloseButton, kAboutCloseAction);
}

void AboutSpecialKey(int, int, int) {
  if (!AlertShown()) ClearAlertLines();
}

void DrawAboutButtons() { DrawButton(About.CloseButton); }

void HandleAboutAction() {
  switch (RunToolkitActions(kAbout)) {
    case kAboutCloseAction:
      About.CloseButton.VisualState = IdleState;
      PromptLine.clear();
      LeaveScreen(About.Cells, ScreenUserSelect);
      // Cleared so that the same close request is not run again.
      About.Cells.PendingAction = 0;
      break;
    default:
      break;
  }
}

void AboutDisplay() { RunSimpleScreenDisplay(kAbout); }
