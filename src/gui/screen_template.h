// The screen template: the input protocol, button hit, toolkit action arms
// and display frame that every screen shares. A screen describes itself once
// in a ScreenTemplate (its cells, its buttons in hit-test order with their
// codes and help texts, and hooks for what is its own) and its routine set
// becomes thin wrappers:
//
//   void AboutMouse(int b, int s, int x, int y) { TemplateMouse(kAbout, b, s, x, y); }
//   void AboutMotion(int x, int y)              { TemplateMotion(kAbout, x, y); }
//   void AboutPassiveMotion(int x, int y)       { TemplatePassiveMotion(kAbout, x, y); }
//   void AboutKeyboard(unsigned char k, int x, int y) {
//     if (TemplateKeyboardAlert(kAbout, k)) return;   // alert dismissed or cleared
//     ... the screen's own keys ...
//   }
//   void HandleAboutAction() {
//     switch (RunToolkitActions(kAbout)) {             // arms 1..6 done here
//       case 25: ...; About.Cells.PendingAction = 0; break;
//     }
//   }
//   void AboutDisplay() { RunSimpleScreenDisplay(kAbout); }
//
// Input handlers only record action codes and help texts; the action is
// performed by the display routine on the next timer tick. A release inside
// a button posts its code into both PendingAction and QueuedAction, so it
// survives pointer motion before the tick (motion and hover overwrite only
// PendingAction).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gui/buttons.h"
#include "core/screens.h"

// One button of a screen, in the screen's hit-test order.
struct ScreenButton {
  ButtonRecord* record;
  int32_t leftPressCode;    // 0 for plain buttons; a drop-down opener posts its code here
  int32_t leftReleaseCode;  // the button's action code (0 for an opener)
  const char* clickHelp;    // "Click to ..." shown while hovering
  const char* releaseHelp;  // "Release Button to ..." shown while held
};

// The orders a screen's mouse, motion and passive-motion routines walk in
// its present state.
struct HitOrders {
  std::span<const ScreenButton> mouse, motion, hover;
};
inline HitOrders SameHitOrders(std::span<const ScreenButton> buttons) { return {buttons, buttons, buttons}; }

struct ScreenTemplate {
  ScreenCells* cells;
  std::span<const ScreenButton> buttons;  // every button of the screen, in hit-test order

  // Whether the screen takes pointer input now (null: in ScreenPhase 1).
  bool (*acceptsInput)() = nullptr;
  // Whether buttons[index] may be hit now (null: all of them).
  bool (*buttonAllowed)(std::size_t index) = nullptr;
  // The screen's button hit (null: TemplateButtonHit).
  int32_t (*buttonHit)(ButtonRecord& rec) = nullptr;
  // The action posted when an alert is dismissed, for AlertFollowUp (null: 0).
  int32_t (*followUpAction)(int32_t alertFollowUp) = nullptr;

  // Toolkit arm 1: apply ListItems[itemIndex] to the screen's list listId.
  // Null: the screen has no lists and the code stays in the cell.
  void (*applyListChoice)(int32_t listId, int32_t itemIndex) = nullptr;
  // Toolkit arm 6: take the committed text of the field numbered editFieldCode.
  void (*takeFieldText)(int32_t editFieldCode, const std::string& text) = nullptr;
  // Toolkit arm 6 when Tab has moved the edit on: the prompt of the field
  // numbered editFieldCode (null: the prompt stays as it was).
  const char* (*fieldPrompt)(int32_t editFieldCode) = nullptr;
  // Toolkit arm 6 after Escape (EditFieldCode 0): the screen's hint, shown as
  // the second alert line (null: none).
  void (*escapedEdit)() = nullptr;

  // Display frame of a simple screen (RunSimpleScreenDisplay).
  void (*setUp)() = nullptr;         // the screen's own set-up on entering (phase 0)
  void (*handleAction)() = nullptr;  // the screen's action handler
  void (*drawContent)() = nullptr;   // panels, pictures and texts before the buttons
  void (*drawButtons)() = nullptr;   // null: DrawButton on every button in order
  int32_t hintPose = 0;              // mascot pose of the hint bar
  const char* hintText = "";         // the hint bar's first line
  void (*drawHintBar)(int32_t pose, const std::string& text) = nullptr;  // null: DrawHintBar
  int32_t frameWrap = 190;           // the frame counter runs 0 .. frameWrap - 1
};

// Mouse handler: alert dismissal, the open list, the edited field, then the
// allowed buttons in order (the first that contains the pointer wins).
void TemplateMouse(const ScreenTemplate& screen, int button, int state, int x, int y);
// Motion handler (a mouse button is held): "Release Button to ..." help.
void TemplateMotion(const ScreenTemplate& screen, int x, int y);
// Passive-motion handler: "Click to ..." help.
void TemplatePassiveMotion(const ScreenTemplate& screen, int x, int y);

// The default button hit: every button of the screen goes idle but the hit
// one; while a field is edited the focus returns to it (a code-0 button
// then gives ActionEditing). Returns the record's ActionCode.
int32_t TemplateButtonHit(const ScreenTemplate& screen, ButtonRecord& rec);

// The start of every screen's keyboard routine. While an alert is shown,
// Return or Escape dismisses it like a left release; other keys are ignored.
// Else the alert lines are cleared. True when the key was taken here, false
// when the screen's own keys may act. (An open list takes the keys before
// they reach a screen: gui/lists.h.)
bool TemplateKeyboardAlert(const ScreenTemplate& screen, unsigned char key);
// The own keys of a screen whose only way on is its Close button: Return on
// the focused button posts closeAction; any other key shows how to leave.
void CloseButtonKey(ScreenCells& cells, unsigned char key, const ButtonRecord& close, int32_t closeAction);
// Tab on a screen (no field being edited): the focus moves on to the next
// of the buttons the mouse may hit now, in the screen's hit order, after the
// last back to the first. Sliders, which a key cannot set, are passed over.
void FocusNextButton(const ScreenTemplate& screen);
// Return on the button Tab gave the focus to, when Tab may reach it now: a
// click on it through the window, as the pointer would give it (true).
// False when no such button has the focus (a focus the screen gave keeps
// the screen's own meaning of Return).
bool ClickFocusedButton(const ScreenTemplate& screen);
// Special-key handler of a screen with text fields: clears the alert lines
// when no alert is shown and passes the arrows to the edited field.
void TemplateSpecialKey(const ScreenTemplate& screen, int key);

// The start of every action handler: moves a queued release into
// PendingAction and performs the toolkit codes 1 to 6. Returns the code the
// screen's own arms should perform (they set PendingAction to 0 when done),
// or 0 when there is none.
int32_t RunToolkitActions(const ScreenTemplate& screen);

// Display routine of a simple screen: phase 0 sets up (nothing drawn), phase
// 1 runs the action handler when an action is waiting and draws the frame:
// content, buttons, open list, caret, hint bar; then swaps and advances the
// frame counter.
void RunSimpleScreenDisplay(const ScreenTemplate& screen);
// The start of every screen's frame: the colour buffer cleared and the depth
// test on (nearer layers win).
void BeginScreenFrame();
// The end of a screen's frame after its buttons: the open list, the caret
// (unless withCaret is false), the hint bar; then flush and swap.
void EndScreenFrame(int32_t hintPose, const std::string& hintText, bool withCaret = true,
                    void (*drawHintBar)(int32_t pose, const std::string& text) = nullptr);
// The phase-0 resets shared by every simple screen: AlertFollowUp, HelpLine,
// PromptLine and the alert lines.
void ResetScreenTexts();
// Leaves a screen for nextState: the keyboard focus is dropped and the
// screen's phase goes back to 0, so it sets itself up again when it returns.
void LeaveScreen(ScreenCells& cells, int32_t nextState);
