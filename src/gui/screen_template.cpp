/*
 * Turns pointer and key events into action codes and help texts for whichever screen is described
 * by the ScreenTemplate passed in, and carries those codes out later, when a frame is displayed.
 * The input handlers write PendingAction and QueuedAction in the screen's cells; RunToolkitActions
 * takes them at the next display, deals with the list and text-field codes itself and hands other
 * codes back to the screen. An alert, an open list and an edited field are global state shared by
 * all screens, and in the mouse handler each takes the event before the buttons see it. A display
 * routine must first pass through phase 0, which sets the screen up, before its default input test
 * lets events in.
 */
#include "gui/screen_template.h"

#include <GL/gl.h>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "core/glut_guard.h"
#include "core/program_cells.h"

namespace {
// The hook replaces the phase test altogether, so a screen that supplies one must refuse input
// during its own set-up.
bool AcceptsInput(const ScreenTemplate& s) {
  return s.acceptsInput != nullptr ? s.acceptsInput() : s.cells->ScreenPhase == 1;
}

bool Allowed(const ScreenTemplate& s, std::size_t index) {
  return s.buttonAllowed == nullptr || s.buttonAllowed(index);
}

int32_t Hit(const ScreenTemplate& s, ButtonRecord& rec) {
  return s.buttonHit != nullptr ? s.buttonHit(rec) : TemplateButtonHit(s, rec);
}

// Bounds every walk over ListItems to the array: a count of -3 gives 0, and one above
// kListItemCapacity gives the capacity.
int32_t BoundedListItemCount() {
  return ListItemCount < 0 ? 0 : (ListItemCount > kListItemCapacity ? kListItemCapacity : ListItemCount);
}

// The item a left release chose. Pointer motion before the next tick moves
// HitListItem (to 999 when the pointer leaves the list), so the choice is
// kept apart and applied instead of whatever lies under the pointer then.
int32_t ReleasedListItem = kNoListItem;
}  // namespace

void TemplateMouse(const ScreenTemplate& screen, int button, int state, int x, int y) {
  if (!AcceptsInput(screen)) return;
  ScreenCells& c = *screen.cells;

  if (AlertShown()) {
    // The press is swallowed and only the release dismisses the alert, so the same click cannot go
    // on to reach a button underneath.
    if (state != 1) return;
    EditingActive = 0;
    PromptLine.clear();
    ClearAlertLines();
    HelpLine.clear();
    DropKeyboardFocus();
    c.PendingAction = screen.followUpAction != nullptr ? screen.followUpAction(AlertFollowUp) : 0;
    return;
  }

  if (ListOpen) {
    HitListItem = kNoListItem;
    const int32_t n = BoundedListItemCount();
    // The walk doesn't stop at a hit, so if two items both contained the pointer the later one
    // would be chosen.
    for (int32_t i = 0; i < n; ++i) {
      if (ButtonMouse(button, state, x, y, ListItems[i], 0, 0, ActionListChoice, 0, c.QueuedAction)) {
        c.PendingAction = ListItems[i].ActionCode;
        HitListItem = i;
        if (button == 0 && state == 1) ReleasedListItem = i;
      }
    }
    // The frame gets a throwaway cell for its release code, which keeps it from overwriting a
    // choice an item has just put in QueuedAction.
    int32_t frameReleased = 0;
    if (ButtonMouse(button, state, x, y, ListFrame, ActionListClose, 0, 0, 0, frameReleased)) {
      c.PendingAction = ListFrame.ActionCode;
    } else if (HitListItem == kNoListItem) {
      // Posted in both cells because motion before the next tick sets PendingAction back to 0
      // here, while the queued copy survives.
      c.PendingAction = ActionOutsideList;
      c.QueuedAction = ActionOutsideList;
    }
    return;
  }

  if (EditingActive && EditField != nullptr) {
    int32_t fieldReleased = 0;
    if (ButtonMouse(button, state, x, y, *EditField, ActionFieldPressed, 0, 0, 0, fieldReleased)) {
      EditField->VisualState = EditingState;
      EditCursor = EditCursorFromPointer(EditField->RelX);
      c.PendingAction = ActionEditing;
    } else {
      // A click outside the field only ends the edit; the button under the pointer, if there is
      // one, needs a second click.
      PromptLine.clear();
      c.PendingAction = ActionOutsideField;
      c.QueuedAction = ActionOutsideField;
    }
    return;
  }

  for (std::size_t i = 0; i < screen.buttons.size(); ++i) {
    // A button that is not allowed is skipped before the hit test, so it cannot hide an allowed
    // one that overlaps it later in the order.
    if (!Allowed(screen, i)) continue;
    const ScreenButton& b = screen.buttons[i];
    if (ButtonMouse(button, state, x, y, *b.record, b.leftPressCode, 0, b.leftReleaseCode, 0, c.QueuedAction)) {
      c.PendingAction = Hit(screen, *b.record);
      HelpLine.clear();
      return;
    }
  }
  PromptLine.clear();
  ClearAlertLines();
  HelpLine.clear();
}

void TemplateMotion(const ScreenTemplate& screen, int x, int y) {
  if (!AcceptsInput(screen)) return;
  ScreenCells& c = *screen.cells;

  if (ListOpen) {
    HitListItem = kNoListItem;
    const int32_t n = BoundedListItemCount();
    for (int32_t i = 0; i < n; ++i) {
      if (ButtonMotion(x, y, ListItems[i], 0, 0)) {
        c.PendingAction = ListItems[i].ActionCode;
        HitListItem = i;
      }
    }
    if (ButtonMotion(x, y, ListFrame, 0, 0))
      c.PendingAction = ListFrame.ActionCode;
    else if (HitListItem == kNoListItem)
      c.PendingAction = 0;
    return;
  }

  if (EditingActive && EditField != nullptr) {
    if (ButtonMotion(x, y, *EditField, 0, 0))
      EditCursor = EditCursorFromPointer(EditField->RelX);
    else
      c.PendingAction = ActionOutsideField;
    return;
  }

  for (std::size_t i = 0; i < screen.buttons.size(); ++i) {
    if (!Allowed(screen, i)) continue;
    const ScreenButton& b = screen.buttons[i];
    if (ButtonMotion(x, y, *b.record, 0, 0)) {
      c.PendingAction = Hit(screen, *b.record);
      HelpLine = b.releaseHelp != nullptr ? b.releaseHelp : "";
      return;
    }
  }
  PromptLine.clear();
  HelpLine.clear();
}

void TemplatePassiveMotion(const ScreenTemplate& screen, int x, int y) {
  if (!AcceptsInput(screen)) return;
  ScreenCells& c = *screen.cells;

  if (ListOpen) {
    HitListItem = kNoListItem;
    const int32_t n = BoundedListItemCount();
    for (int32_t i = 0; i < n; ++i) {
      if (ButtonHover(x, y, ListItems[i], 0)) {
        c.PendingAction = ListItems[i].ActionCode;
        HitListItem = i;
      }
    }
    if (ButtonHover(x, y, ListFrame, 0))
      c.PendingAction = ListFrame.ActionCode;
    else if (HitListItem == kNoListItem)
      c.PendingAction = 0;
    return;
  }

  // Hovering leaves the prompt and PendingAction alone during an edit, since a pending
  // ActionEditing is what keeps the field drawn at each frame.
  if (EditingActive) return;

  for (std::size_t i = 0; i < screen.buttons.size(); ++i) {
    if (!Allowed(screen, i)) continue;
    const ScreenButton& b = screen.buttons[i];
    if (ButtonHover(x, y, *b.record, 0)) {
      c.PendingAction = Hit(screen, *b.record);
      HelpLine = b.clickHelp != nullptr ? b.clickHelp : "";
      return;
    }
  }
  PromptLine.clear();
  HelpLine.clear();
}

int32_t TemplateButtonHit(const ScreenTemplate& screen, ButtonRecord& rec) {
  // Read before the loop, which sets every button idle and would wipe the state the hit test gave
  // this one. It is put back last, so it also wins when the record is the edited field.
  const int32_t remembered = rec.VisualState;
  int32_t result = rec.ActionCode;
  for (const ScreenButton& b : screen.buttons) b.record->VisualState = IdleState;
  if (EditingActive && EditField != nullptr) {
    GiveKeyboardFocus(*EditField);
    EditField->VisualState = EditingState;
    if (rec.ActionCode == 0) result = ActionEditing;
  } else {
    PromptLine.clear();
  }
  rec.VisualState = remembered;
  return result;
}

void CloseButtonKey(ScreenCells& cells, unsigned char key, const ButtonRecord& close, int32_t closeAction) {
  // The focus is compared by address, so close must be the screen's own record and not a copy.
  if (key == 13 && FocusedButton == &close) {
    cells.PendingAction = closeAction;
    return;
  }
  const std::string click = "Click \"" + close.Caption + "\"";
  // Return has just failed to close the screen because the focus is elsewhere, so in that case the
  // hint names only the click.
  if (key == 13)
    SetAlertLines(click + " to return", "", "");
  else
    SetAlertLines(click + " or hit <Return>", "to return", "");
  AlertFollowUp = 0;
}

bool TemplateKeyboardAlert(const ScreenTemplate& screen, unsigned char key) {
  if (AlertShown()) {
    // The position 0, 0 is harmless because the alert branch of TemplateMouse never looks at it.
    if (key == 13 || key == 27) TemplateMouse(screen, 0, 1, 0, 0);
    return true;
  }
  ClearAlertLines();
  return false;
}

namespace {
bool TakesFocus(const ScreenTemplate& s, std::size_t index) {
  const int32_t kind = s.buttons[index].record->Kind;
  return Allowed(s, index) && kind != HorizontalSlider && kind != LevelSlider && kind != VerticalSlider;
}

// The index of the focused button in the screen's order; size() for none.
std::size_t FocusedIndex(const ScreenTemplate& s) {
  // The record is compared first, so FocusedButton is read through only once it is known to be one
  // of this screen's buttons.
  for (std::size_t i = 0; i < s.buttons.size(); ++i)
    if (s.buttons[i].record == FocusedButton && FocusedButton->Focused == 1) return i;
  return s.buttons.size();
}
}  // namespace

void FocusNextButton(const ScreenTemplate& screen) {
  const std::size_t n = screen.buttons.size();
  const std::size_t at = FocusedIndex(screen);
  for (std::size_t step = 1; step <= n; ++step) {
    // With 4 buttons and the focus at 2 the order tried is 3, 0, 1, 2, so a lone eligible button
    // gets the focus again. With no focus, at is 4 and the order is 0, 1, 2, 3. An empty screen
    // never enters the loop, so there is no division by zero.
    const std::size_t i = at == n ? step - 1 : (at + step) % n;
    if (TakesFocus(screen, i)) {
      GiveKeyboardFocus(*screen.buttons[i].record);
      // Remembered so that ClickFocusedButton can tell a focus given by Tab from one the screen
      // gave.
      TabFocusedButton = FocusedButton;
      return;
    }
  }
}

bool ClickFocusedButton(const ScreenTemplate& screen) {
  const std::size_t at = FocusedIndex(screen);
  // Eligibility is tested again because the button may have stopped being allowed since Tab
  // reached it.
  if (FocusedButton != TabFocusedButton || at == screen.buttons.size() || !TakesFocus(screen, at)) return false;
  const ButtonRecord& r = *screen.buttons[at].record;
  // Window y runs downwards and record y upwards, hence the subtraction: in a window 600 high, a
  // button from Y1 40 to Y2 60 is clicked at y 550.
  const int x = (r.X1 + r.X2) / 2, y = WindowHeight - (r.Y1 + r.Y2) / 2;
  MouseCallback(0, 0, x, y);
  MouseCallback(0, 1, x, y);
  return true;
}

void TemplateSpecialKey(const ScreenTemplate&, int key) {
  if (AlertShown()) return;
  ClearAlertLines();
  // 100 and 102 are GLUT's left and right arrows; other special keys are dropped.
  if (EditFieldCode != 0 && (key == 100 || key == 102)) PassSpecialKeyToEditField(key);
}

int32_t RunToolkitActions(const ScreenTemplate& screen) {
  ScreenCells& c = *screen.cells;
  const int32_t code = TakeQueuedAction(c);
  if (code <= 0) return 0;
  switch (code) {
    case ActionListChoice:
      if (screen.applyListChoice != nullptr) {
        // Taken and cleared before the hook runs, so one release is applied at most once.
        const int32_t chosen = ReleasedListItem;
        ReleasedListItem = kNoListItem;
        // Checked against the present count, as the list may have changed since the release.
        if (chosen >= 0 && chosen < BoundedListItemCount()) {
          HitListItem = chosen;
          screen.applyListChoice(OpenListId, chosen);
        }
        CloseDropDownList();
        c.PendingAction = 0;
      }
      return 0;
    case ActionListClose:
      ListOpen = 0;
      c.PendingAction = 0;
      return 0;
    case ActionOutsideList:
    case ActionOutsideField:
      if (EditingActive) {
        // The edit is only marked as committed here. PendingAction then brings the next call to
        // the ActionEditing arm, which hands the text over, so a click outside takes two ticks to
        // store a value.
        EditCommitted = 1;
        if (EditField != nullptr) EditField->VisualState = IdleState;
        EditLastKey = 0;
        c.PendingAction = ActionEditing;
      } else if (ListOpen) {
        ListOpen = 0;
        c.PendingAction = 0;
      }
      return 0;
    case ActionFieldPressed:
      return 0;
    case ActionEditing:
      if (EditCommitted) {
        if (EditFieldCode != 0) {
          if (screen.takeFieldText != nullptr) screen.takeFieldText(EditFieldCode, EditedText());
        } else if (screen.escapedEdit != nullptr) {
          screen.escapedEdit();
        }
        // Moves EditFieldCode on to the next field, so the text must be taken before this call and
        // the prompt looked up after it.
        if (FocusNextEditField()) {
          if (screen.fieldPrompt != nullptr) PromptLine = screen.fieldPrompt(EditFieldCode);
          c.PendingAction = ActionEditing;
        } else {
          PromptLine.clear();
          c.PendingAction = 0;
        }
      } else if (EditField != nullptr) {
        // PendingAction is left at ActionEditing, so this arm runs again at the next frame until
        // the edit is committed.
        ShowEditField(*EditField, c.FrameCounter);
      }
      return 0;
    default:
      return code;
  }
}

void ResetScreenTexts() {
  AlertFollowUp = 0;
  HelpLine.clear();
  PromptLine.clear();
  ClearAlertLines();
}

void LeaveScreen(ScreenCells& cells, int32_t nextState) {
  DropKeyboardFocus();
  cells.ScreenPhase = 0;
  ScreenState = nextState;
}

void BeginScreenFrame() {
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
}

void EndScreenFrame(int32_t hintPose, const std::string& hintText, bool withCaret,
                    void (*drawHintBar)(int32_t pose, const std::string& text)) {
  // The list is drawn after the buttons and content it may cover, and the swap comes last so that
  // only a finished frame is shown.
  DrawOpenList();
  if (withCaret) DrawEditCaret();
  (drawHintBar != nullptr ? drawHintBar : DrawHintBar)(hintPose, hintText);
  glFlush();
  SafeGlutSwapBuffers();
}

void RunSimpleScreenDisplay(const ScreenTemplate& screen) {
  ScreenCells& c = *screen.cells;
  if (c.ScreenPhase == 0) {
    ResetScreenTexts();
    if (screen.setUp != nullptr) screen.setUp();
    // Set after setUp, so the default input test refuses events until the screen is ready.
    c.ScreenPhase = 1;
    return;
  }
  if (c.ScreenPhase != 1) return;

  // Both cells are tested because motion may have zeroed PendingAction while a release still waits
  // in QueuedAction.
  if (c.PendingAction != 0 || c.QueuedAction != 0) {
    if (screen.handleAction != nullptr)
      screen.handleAction();
    else
      RunToolkitActions(screen);
  }

  // The phase is not tested again, so a handler that calls LeaveScreen still has this one frame
  // drawn, and the draw hooks must cope with that.
  BeginScreenFrame();
  if (screen.drawContent != nullptr) screen.drawContent();
  if (screen.drawButtons != nullptr) {
    screen.drawButtons();
  } else {
    for (const ScreenButton& b : screen.buttons) DrawButton(*b.record);
  }
  EndScreenFrame(screen.hintPose, screen.hintText != nullptr ? screen.hintText : "", true, screen.drawHintBar);
  ++c.FrameCounter;
  // With the default wrap of 190 the counter goes from 189 straight to 0.
  if (c.FrameCounter >= screen.frameWrap) c.FrameCounter = 0;
}
