// Buttons: the one record behind every interactive element (push buttons,
// toggles, sliders, drop-down openers, text fields, list items, answer
// buttons), its three hit tests and its drawing.
//
// Hit tests never act: they update the record and hand back action codes,
// which a screen stores in its PendingAction / QueuedAction cells and performs
// on the next timer tick (see gui/screen_template.h for the protocol).
//
// Coordinates: records live in window pixels with y upwards; the hit tests
// take GLUT's pointer position (y downwards) and flip it with WindowHeight.
#pragma once
#include <cstdint>
#include <string>

enum ButtonKind : int32_t {
  PushButton = 0,
  ToggleButton = 1,          // a cross when off, two bars when on
  HorizontalSlider = 3,      // knob line follows the pointer along x
  LevelSlider = 4,           // bar filled from the left edge to the level
  VerticalSlider = 5,        // knob line follows the pointer along y
  DropDownButton = 6,        // opener of a drop-down list
  TextField = 7,
  PasswordField = 8,         // shown as one "*" per character
  YellowFilledButton = 10,   // a lesson's given answer (never created, switched to)
  GreenFilledButton = 11,    // a lesson's correct answer (never created, switched to)
};

enum ButtonVisualState : int32_t {
  IdleState = 0,
  HoverState = 1,
  LeftPressedState = 2,
  LeftReleasedState = 4,
  RightPressedState = 5,
  RightReleasedState = 7,
  EditingState = 8,  // a text field in edit mode
};

// Action codes 1 to 6 belong to the toolkit in every screen; no button of a
// screen's own uses them.
enum ToolkitAction : int32_t {
  ActionListChoice = 1,    // left release on an item of the open list
  ActionListClose = 2,     // left press on the open list's opener
  ActionOutsideList = 3,   // press or release outside the open list
  ActionOutsideField = 4,  // press, release or drag outside the edited field
  ActionFieldPressed = 5,  // left press inside the edited field
  ActionEditing = 6,       // editing in progress
};

struct ButtonRecord {
  int32_t Kind = PushButton;
  const ButtonRecord* Self = nullptr;  // identity, compared with PressedButton
  int32_t X1 = 0;  // left
  int32_t X2 = 0;  // right
  int32_t Y1 = 0;  // bottom
  int32_t Y2 = 0;  // top
  int32_t PointerX = 0;  // pointer at the last inside hit test (y upwards)
  int32_t PointerY = 0;
  int32_t OriginX = 0;   // X1 at creation; a slider's pointer as taken over by DrawButton
  int32_t OriginY = 0;
  int32_t VisualState = IdleState;
  int32_t On = 0;        // toggle state; screens use it as the element's on/off flag
  int32_t RelX = 0;      // PointerX - X1 at the last inside hit test
  int32_t RelY = 0;
  std::string Caption;   // at most 255 characters
  int32_t ActionCode = 0;  // code stored by the last inside hit test
  int32_t EditCode = 0;    // the screen's number of a text field (1..4), else 0
  ButtonRecord* NextField = nullptr;  // tab chain; null ends it
  uint8_t Focused = 0;     // 1 while the record holds the keyboard focus
  int32_t DragOffsetX = 0;
  int32_t DragOffsetY = 0;
};

// Toolkit cells shared by all screens.
extern int32_t HeldMouseButton;              // 0 none, 1 left, 2 right
extern const ButtonRecord* PressedButton;    // Self of the last left-pressed record
extern int32_t ButtonFont;                   // font of all captions (2, the 9 by 15 font)

// Fills a record. previousField, when given, links its NextField to rec (the
// tab chain); rec's own NextField is then left as it was, else it becomes null.
// ActionCode is not touched. The caption keeps its first 255 characters.
void CreateButton(int32_t editCode, ButtonRecord& rec, int32_t kind, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                  int32_t visualState, int32_t on, const std::string& caption, ButtonRecord* previousField);

// True when GLUT's pointer (x, y downwards) lies strictly inside the record.
bool PointerInside(const ButtonRecord& rec, int x, int y);

// Mouse callback test: button 0 left, 1 middle, 2 right; state 0 down, 1 up.
// A release inside writes its release code into releasedCode (even when 0).
// Outside: nothing changes and the result is false.
bool ButtonMouse(int button, int state, int x, int y, ButtonRecord& rec, int32_t leftPressCode, int32_t rightPressCode,
                 int32_t leftReleaseCode, int32_t rightReleaseCode, int32_t& releasedCode);
// Motion callback test (a mouse button is held). Outside: the record goes idle.
bool ButtonMotion(int x, int y, ButtonRecord& rec, int32_t leftCode, int32_t rightCode);
// Passive-motion callback test. Outside: the record goes idle.
bool ButtonHover(int x, int y, ButtonRecord& rec, int32_t helpCode);

// A screen's answer to a released button: On flips (a toggle changes, a
// push button's flag marks the press) and the button goes back to idle.
void InvertButton(ButtonRecord& rec);

// Draws the record: background at depth -6, slider guides, kind details and
// caption at -5. Sliders in the pressed and released states take the pointer
// over into OriginX / OriginY.
void DrawButton(ButtonRecord& rec);

// The background colour DrawButton uses for a visual state (list items too).
struct ButtonColour {
  float r, g, b, a;
};
ButtonColour BackgroundColour(int32_t visualState);
// The inset outline of a push button or list item (2 pixels in, 3 on the right).
void DrawPushOutline(const ButtonRecord& r, float z);
