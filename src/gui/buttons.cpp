/*
 * Tracks how the pointer touches a record and paints the result with OpenGL. The mouse, motion and
 * hover tests store a visual state, the pointer position and an action code in the record;
 * DrawButton later turns these into colours, knobs and captions. HeldMouseButton and PressedButton
 * are shared by all records: ButtonMouse sets them, ButtonMotion reads the first to choose its
 * code, and the slider drawing reads the second to recognise the slider that was really pressed.
 */
#include "gui/buttons.h"

#include <GL/gl.h>

#include "gui/fields.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "core/program_cells.h"
#include "core/util.h"

int32_t HeldMouseButton = 0;
const ButtonRecord* PressedButton = nullptr;
int32_t ButtonFont = 2;

// The pointer fields, RelX and RelY are not reset, so a slider that is created again keeps its
// knob position.
void CreateButton(int32_t editCode, ButtonRecord& rec, int32_t kind, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                  int32_t visualState, int32_t on, const std::string& caption, ButtonRecord* previousField) {
  // Each creation resets the shared font, so a different font has to be set after the last
  // CreateButton call.
  ButtonFont = 2;
  // Self is the record's own address. A copy of the record still carries the address of the
  // original, and comparisons with PressedButton then match the original.
  rec.Self = &rec;
  rec.EditCode = editCode;
  rec.Kind = kind;
  rec.X1 = x1;
  rec.X2 = x2;
  rec.Y1 = y1;
  rec.Y2 = y2;
  rec.OriginX = x1;
  rec.OriginY = y1;
  rec.VisualState = visualState;
  rec.On = on;
  rec.Caption = LimitText(caption);
  rec.Focused = 0;
  if (previousField != nullptr)
    previousField->NextField = &rec;
  else
    rec.NextField = nullptr;
}

bool PointerInside(const ButtonRecord& rec, int x, int y) {
  const int yUp = WindowHeight - y;
  // The edges do not count, so two records that share an edge are never hit together. With a
  // WindowHeight of 600, y = 590 becomes 10 and misses a record whose Y1 is 10.
  return rec.X1 < x && x < rec.X2 && rec.Y1 < yUp && yUp < rec.Y2;
}

namespace {
// Call this only after PointerInside has succeeded: RelX then lies between 1 and the width minus
// 1, which keeps a slider's knob position on its face. X1 = 100 and a pointer at 130 give RelX =
// 30.
void RecordPointer(ButtonRecord& rec, int x, int y) {
  rec.PointerX = x;
  rec.PointerY = WindowHeight - y;
  rec.RelX = rec.PointerX - rec.X1;
  rec.RelY = rec.PointerY - rec.Y1;
}
}  // namespace

// The result says only that the pointer was inside. A middle press returns true without changing
// the record, and a press of any button leaves releasedCode alone.
bool ButtonMouse(int button, int state, int x, int y, ButtonRecord& rec, int32_t leftPressCode, int32_t rightPressCode,
                 int32_t leftReleaseCode, int32_t rightReleaseCode, int32_t& releasedCode) {
  if (!PointerInside(rec, x, y)) return false;
  if (state == 0) {
    if (button == 0) {
      HeldMouseButton = 1;
      // PressedButton is not cleared on release, because the level slider still compares itself
      // with it in the released state.
      PressedButton = rec.Self;
      rec.VisualState = LeftPressedState;
      RecordPointer(rec, x, y);
      rec.ActionCode = leftPressCode;
    } else if (button == 2) {
      HeldMouseButton = 2;
      rec.VisualState = RightPressedState;
      RecordPointer(rec, x, y);
      rec.ActionCode = rightPressCode;
    }
  } else if (state == 1) {
    HeldMouseButton = 0;
    if (button == 0) {
      rec.VisualState = LeftReleasedState;
      RecordPointer(rec, x, y);
      rec.ActionCode = leftReleaseCode;
      releasedCode = leftReleaseCode;
    } else if (button == 2) {
      rec.VisualState = RightReleasedState;
      RecordPointer(rec, x, y);
      rec.ActionCode = rightReleaseCode;
      releasedCode = rightReleaseCode;
    }
  }
  return true;
}

bool ButtonMotion(int x, int y, ButtonRecord& rec, int32_t leftCode, int32_t rightCode) {
  if (!PointerInside(rec, x, y)) {
    // Leaving resets only the visual state; ActionCode and the pointer fields keep the values of
    // the last hit.
    rec.VisualState = IdleState;
    return false;
  }
  // A drag that began outside every record counts as the right button.
  if (HeldMouseButton == 1) {
    rec.VisualState = LeftPressedState;
    rec.ActionCode = leftCode;
  } else {
    rec.VisualState = RightPressedState;
    rec.ActionCode = rightCode;
  }
  RecordPointer(rec, x, y);
  return true;
}

bool ButtonHover(int x, int y, ButtonRecord& rec, int32_t helpCode) {
  if (!PointerInside(rec, x, y)) {
    rec.VisualState = IdleState;
    return false;
  }
  rec.VisualState = HoverState;
  RecordPointer(rec, x, y);
  rec.ActionCode = helpCode;
  return true;
}

ButtonColour BackgroundColour(int32_t visualState) {
  switch (visualState) {
    case HoverState: return {0.6f, 0.8f, 0.9f, 0.4f};
    case LeftPressedState: return {0.6f, 0.8f, 0.3f, 0.4f};
    case EditingState: return {0.6f, 0.6f, 0.9f, 0.4f};
    default: return {0.6f, 0.8f, 0.5f, 0.4f};  // idle, released and the right-button states
  }
}

void DrawPushOutline(const ButtonRecord& r, float z) {
  glBegin(GL_LINE_STRIP);
  glVertex3f(r.X1 + 2, r.Y1 + 2, z);
  glVertex3f(r.X2 - 3, r.Y1 + 2, z);
  glVertex3f(r.X2 - 3, r.Y2 - 2, z);
  glVertex3f(r.X1 + 2, r.Y2 - 2, z);
  // The first corner is repeated because a line strip does not close itself.
  glVertex3f(r.X1 + 2, r.Y1 + 2, z);
  glEnd();
}

namespace {

void OutlineColour(const ButtonRecord& r) {
  if (r.Focused == 1)
    glColor4f(1.0f, 0.0f, 0.0f, 0.4f);
  else
    glColor4f(0.1f, 0.1f, 0.1f, 0.4f);
}

void SliderGuides(ButtonRecord& r) {
  const bool pressed = r.VisualState == LeftPressedState;
  const bool released = r.VisualState == LeftReleasedState;
  if (!pressed && !released) return;
  if (r.Kind != HorizontalSlider && r.Kind != VerticalSlider && r.Kind != LevelSlider) return;
  // A drag that began on another record also puts this slider into the pressed state when it
  // passes over; the check keeps the guide to the slider where the press began.
  if (r.Kind == LevelSlider && PressedButton != r.Self) return;
  if (pressed)
    glColor4f(0.5f, 0.5f, 1.0f, 0.4f);
  else
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  if (r.Kind == VerticalSlider) {
    if (pressed)
      DrawLine(r.X1 - 20, r.PointerY, r.X1 + 20, r.PointerY, -5);
    else
      DrawLine(r.X1 - 20, r.PointerY, r.X2 + 20, r.PointerY, -6);
  } else {
    DrawLine(r.PointerX, r.Y1 - 20, r.PointerX, r.Y2 + 40, -5);
  }
  // Reached only in the pressed and released states, so the origin keeps the last dragged position
  // while the slider is idle or hovered.
  r.OriginX = r.PointerX;
  r.OriginY = r.PointerY;
}
}  // namespace

void InvertButton(ButtonRecord& rec) {
  // Every value other than 0 counts as on and becomes 0.
  rec.On = rec.On == 0 ? 1 : 0;
  rec.VisualState = IdleState;
}

void DrawButton(ButtonRecord& r) {
  // The two filled kinds paint their own face further down, so their colour does not change with
  // the visual state.
  if (r.Kind != YellowFilledButton && r.Kind != GreenFilledButton) {
    glDisable(GL_TEXTURE_2D);
    const ButtonColour c = BackgroundColour(r.VisualState);
    glColor4f(c.r, c.g, c.b, c.a);
    FillRect(r.X1, r.Y1, r.X2, r.Y2, -6);
  }

  SliderGuides(r);

  switch (r.Kind) {
    case PushButton:
      OutlineColour(r);
      DrawPushOutline(r, -5);
      break;
    case ToggleButton:
      OutlineColour(r);
      if (r.On == 0) {
        DrawLine(r.X1, r.Y1, r.X2, r.Y2, -5);
        DrawLine(r.X2, r.Y1, r.X1, r.Y2, -5);
      } else {
        DrawLine(r.X1 + 2, r.Y1, r.X1 + 2, r.Y2, -5);
        DrawLine(r.X2 - 3, r.Y1, r.X2 - 3, r.Y2, -5);
      }
      break;
    case DropDownButton:
      // Only the keyboard's focus outlines an opener.
      if (r.Focused == 1) {
        OutlineColour(r);
        DrawPushOutline(r, -5);
      }
      glColor4f(0.6f, 0.6f, 0.9f, 0.4f);
      // A wedge pointing down, inside the last 12 pixels of the record.
      glBegin(GL_TRIANGLES);
      glVertex3f(r.X2 - 12, r.Y2 - 2, -5);
      glVertex3f(r.X2 - 6, r.Y1 + 2, -5);
      glVertex3f(r.X2 - 2, r.Y2 - 2, -5);
      glEnd();
      break;
    case TextField:
    case PasswordField:
      if (r.Focused == 1)
        glColor4f(1.0f, 0.0f, 0.0f, 0.4f);
      else
        glColor4f(0.6f, 0.6f, 0.9f, 0.4f);
      glBegin(GL_LINE_LOOP);
      glVertex3f(r.X1, r.Y1, -5);
      glVertex3f(r.X2, r.Y1, -5);
      glVertex3f(r.X2, r.Y2, -5);
      glVertex3f(r.X1, r.Y2, -5);
      glEnd();
      break;
    // The knobs are handles, not hairlines: a one-pixel line vanishes on the
    // slider's own face and, at either end, on its edge.
    case HorizontalSlider:
      glColor4f(0.3f, 0.3f, 0.3f, 0.9f);
      // The knob is 5 pixels wide and stands 3 pixels out above and below: X1 = 100 and RelX = 30
      // fill x from 128 to 133.
      FillRect(r.X1 + r.RelX - 2, r.Y1 - 3, r.X1 + r.RelX + 3, r.Y2 + 3, -5);
      break;
    case VerticalSlider:
      glColor4f(0.3f, 0.3f, 0.3f, 0.9f);
      FillRect(r.X1 - 3, r.Y1 + r.RelY - 2, r.X2 + 3, r.Y1 + r.RelY + 3, -5);
      break;
    case LevelSlider: {
      // Right after a hit test both expressions give the same x, since RecordPointer sets both.
      // They part when RelX or X1 is changed on its own.
      const int32_t level = PressedButton == r.Self ? r.PointerX : r.X1 + r.RelX;
      glColor4f(0.3f, 0.3f, 0.3f, 0.4f);
      DrawLine(level, r.Y1, level, r.Y2, -5);
      glColor4f(1.0f, 0.4f, 0.4f, 0.0f);
      FillRect(r.X1, r.Y1 + 2, level, r.Y2 - 2, -5);
      break;
    }
    case YellowFilledButton:
    case GreenFilledButton:
      glDisable(GL_TEXTURE_2D);
      if (r.Kind == YellowFilledButton)
        glColor4f(1.0f, 1.0f, 0.0f, 0.4f);
      else
        glColor4f(0.0f, 8.0f / 15.0f, 0.0f, 0.8f);
      FillRect(r.X1, r.Y1, r.X2, r.Y2, -6);
      glColor4f(0.1f, 0.1f, 0.1f, 0.4f);
      DrawPushOutline(r, -5);
      break;
    default:
      break;
  }

  if (!r.Caption.empty()) {
    // Dark grey on the green fill reads at 3.8:1; white reads at 4.6:1.
    if (r.Kind == GreenFilledButton)
      glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
    else
      glColor4f(0.1f, 0.1f, 0.1f, 0.4f);
    const bool field = r.Kind == TextField || r.Kind == PasswordField;
    // Fields show only the part of the caption that fits; other captions are drawn whole, even
    // past the right edge. The inset of 4 is also built into EditCursorFromPointer and
    // ShowEditField, so change all three together.
    DrawBitmapText(ButtonFont, field ? FieldShownCaption(r) : r.Caption, r.X1 + 4, r.Y1 + 4);
  }
}
