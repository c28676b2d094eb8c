/*
 * Runs the one text edit that can be open at a time, and also handles keyboard focus and the
 * dragging of records. StartEditField loads the buffer, PassKeyToEditField changes it and copies
 * the shown text to the caption, and ShowEditField with DrawEditCaret displays text and caret. A
 * closing key only sets EditCommitted; the text must be fetched with EditedText before
 * FocusNextEditField clears the buffer and, after Tab, opens another field. All edit state is
 * global, so starting a second edit replaces the first.
 */
#include "gui/fields.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "gui/hint_bar.h"
#include "gui/shapes.h"
#include "core/util.h"

uint8_t EditingActive = 0;
ButtonRecord* EditField = nullptr;
int32_t EditFieldCode = 0;
// The characters as typed. For a password field the caption holds only asterisks during the edit,
// so the text has to be taken from here.
char EditText[kEditTextCapacity] = {};
int32_t EditLength = 0;
int32_t EditCursor = 0;
std::string EditSavedText;
// Set by the closing keys and by Escape alike; after Escape, EditFieldCode is 0 as well.
uint8_t EditCommitted = 0;
uint8_t EditLastKey = 0;
ButtonRecord* FocusedButton = nullptr;
ButtonRecord* TabFocusedButton = nullptr;
int32_t CaretX = 0;
int32_t CaretY1 = 0;
int32_t CaretY2 = 0;

namespace {
// The first character the edited field shows; it moves only as far as the
// caret needs, so the text does not jump while the caret moves inside it.
int32_t EditScroll = 0;
}  // namespace

void ButtonUnitInit() {
  EditText[0] = 0;
  EditLength = 0;
  CaretX = 0;
  FocusedButton = nullptr;
}

namespace {
bool IsField(const ButtonRecord* rec) {
  return rec != nullptr && (rec->Kind == TextField || rec->Kind == PasswordField);
}

// Screens may shorten the text behind the caret's back (a field whose edit
// starts empty); the caret and length are brought back into range before and
// after every change so no key can index outside the text.
void ClampEditText() {
  EditLength = std::clamp(EditLength, 0, kEditTextLimit);
  EditCursor = std::clamp(EditCursor, 0, EditLength);
}

// Loads the field's caption as the text, cut to what EditText holds.
void LoadEditText(const std::string& caption) {
  std::memset(EditText, 0, sizeof EditText);
  const std::size_t n = std::min<std::size_t>(caption.size(), kEditTextLimit);
  std::memcpy(EditText, caption.data(), n);
  EditLength = static_cast<int32_t>(n);
}

}  // namespace

void DropKeyboardFocus() {
  // Writes through the old pointer, so the focused record must still exist when the focus is
  // dropped or moved.
  if (FocusedButton != nullptr) FocusedButton->Focused = 0;
  FocusedButton = nullptr;
  TabFocusedButton = nullptr;
}

void GiveKeyboardFocus(ButtonRecord& rec) {
  // Dropping first keeps at most one record marked as focused.
  DropKeyboardFocus();
  FocusedButton = &rec;
  rec.Focused = 1;
}

int32_t EditCursorFromPointer(int32_t relX) {
  // The pointer points at what the field shows now.
  const int32_t first = EditingActive != 0 && EditField != nullptr ? EditScroll : 0;
  // Characters are 9 pixels wide and start 4 pixels in. relX = 33 gives 29 / 9, rounded to 3; with
  // 5 characters scrolled away the caret goes to 8, or to the end of a shorter text.
  return std::clamp(first + Round((relX - 4) / 9.0), 0, std::max(EditLength, 0));
}

int32_t FieldVisibleChars(const ButtonRecord& field) { return std::max((field.X2 - field.X1 - 4) / 9, 1); }

int32_t FieldFirstShownChar(const ButtonRecord& field) {
  if (EditingActive == 0 || EditField != &field) return 0;
  const int32_t visible = FieldVisibleChars(field);
  const int32_t length = std::clamp(EditLength, 0, kEditTextLimit);
  const int32_t cursor = std::clamp(EditCursor, 0, length);
  // Scrolls just far enough to show the caret: with 10 visible characters, a caret at 14 moves the
  // scroll from 0 to 4. The next clamp pulls it back when the text shrinks, so no room is left
  // unused at the end.
  EditScroll = std::clamp(EditScroll, cursor - visible, cursor);
  EditScroll = std::clamp(EditScroll, 0, std::max(length - visible, 0));
  return EditScroll;
}

std::string FieldShownCaption(const ButtonRecord& field) {
  const std::size_t first = static_cast<std::size_t>(FieldFirstShownChar(field));
  // The caption may be shorter than the scroll position, and substr throws when its start lies
  // beyond the end.
  if (first >= field.Caption.size()) return "";
  return field.Caption.substr(first, static_cast<std::size_t>(FieldVisibleChars(field)));
}

int32_t StartEditField(ButtonRecord& field, bool startEmpty) {
  EditingActive = 1;
  EditSavedText = field.Caption;
  EditFieldCode = field.EditCode;
  EditField = &field;
  // The scroll and the text must be set before EditCursorFromPointer runs, since it adds the one
  // and limits the caret by the length of the other.
  EditScroll = 0;
  if (startEmpty || field.Kind == PasswordField)
    LoadEditText("");
  else
    LoadEditText(field.Caption);
  EditCursor = EditCursorFromPointer(field.RelX);
  ClampEditText();
  EditCommitted = 0;
  field.VisualState = EditingState;
  GiveKeyboardFocus(field);
  return ActionEditing;
}

std::string EditShownText(const ButtonRecord* field) {
  const int32_t n = std::clamp(EditLength, 0, kEditTextLimit);
  if (field != nullptr && field->Kind == PasswordField) return std::string(static_cast<std::size_t>(n), '*');
  return std::string(EditText, static_cast<std::size_t>(n));
}

// Returns the real characters for a password field too, where EditShownText gives asterisks.
std::string EditedText() {
  return std::string(EditText, static_cast<std::size_t>(std::clamp(EditLength, 0, kEditTextLimit)));
}

void EditFieldKey(unsigned char key, std::string& shownText) {
  ClampEditText();
  // Remembered for FocusNextEditField, which moves on only after Tab (9).
  EditLastKey = key;
  switch (key) {
    case 0:
    case 9:
    case 10:
    case 13:
      EditText[EditLength] = 0;
      if (EditField != nullptr) EditField->VisualState = IdleState;
      EditCommitted = 1;
      break;
    case 8:
      if (EditCursor == 0) break;
      // Inside the text the tail moves one place left over the removed character: "abcd" with the
      // caret at 2 becomes "acd" with the caret at 1. At the end, shortening is enough.
      if (EditCursor < EditLength)
        std::memmove(EditText + EditCursor - 1, EditText + EditCursor, static_cast<std::size_t>(EditLength - EditCursor));
      --EditLength;
      --EditCursor;
      EditText[EditLength] = 0;
      break;
    case 127:
      if (EditCursor < EditLength) {
        std::memmove(EditText + EditCursor, EditText + EditCursor + 1,
                     static_cast<std::size_t>(EditLength - EditCursor - 1));
        --EditLength;
        EditText[EditLength] = 0;
      }
      break;
    case 27:
      if (EditField != nullptr) {
        EditField->VisualState = IdleState;
        EditField->Caption = EditSavedText;
      }
      EditFieldCode = 0;
      EditCommitted = 1;
      shownText = EditSavedText;
      DropKeyboardFocus();
      // Returns early because the common ending would replace the restored text with the abandoned
      // one, which is still in EditText.
      return;
    default:
      if (EditCursor < EditLength) {
        // The character at index 127 falls off a full text.
        std::memmove(EditText + EditCursor + 1, EditText + EditCursor, static_cast<std::size_t>(EditLength - EditCursor));
        EditText[EditCursor] = static_cast<char>(key);
      } else {
        EditText[EditLength] = static_cast<char>(key);
      }
      if (EditLength < kEditTextLimit) {
        ++EditLength;
        ++EditCursor;
      }
      // A key typed at the end of a full text was stored at this index and is dropped here, which
      // also keeps the terminator in place.
      EditText[kEditTextLimit] = 0;
      break;
  }
  ClampEditText();
  shownText = EditShownText(EditField);
}

void RefuseFieldKey(unsigned char key) {
  // Keys below 128 are ignored without a message.
  if (key < 128) return;
  // The fonts draw 160..255 (Latin-1); 128..159 are no characters.
  if (key >= 160)
    SetAlertLines("", std::string("\"") + static_cast<char>(key) + "\" cannot be typed in this field", "");
  else
    SetAlertLines("", "This key cannot be typed in this field", "");
}

void EditFieldSpecialKey(int key, std::string& shownText) {
  ClampEditText();
  // 100 and 102 are GLUT's codes for the left and right arrow keys.
  if (key == 100 && EditCursor > 0) --EditCursor;
  if (key == 102 && EditCursor < EditLength) ++EditCursor;
  shownText = EditShownText(EditField);
}

void PassKeyToEditField(unsigned char key) {
  std::string shown;
  EditFieldKey(key, shown);
  if (EditField != nullptr) EditField->Caption = LimitText(shown);
}

void PassSpecialKeyToEditField(int key) {
  std::string shown;
  EditFieldSpecialKey(key, shown);
  if (EditField != nullptr) EditField->Caption = LimitText(shown);
}

void ShowEditField(ButtonRecord& rec, int32_t frameCounter) {
  ClampEditText();
  rec.Caption = EditShownText(&rec);
  // The caret is hidden for four frames and shown for four; the second remainder keeps the phase
  // within 0..7 for a negative counter.
  const int32_t phase = ((frameCounter % 8) + 8) % 8;
  if (phase / 4 == 1) {
    // Counts from the first shown character: X1 = 100, caret 14 and scroll 4 give 100 + 4 + 90 =
    // 194. A CaretX of 0 means no caret.
    CaretX = rec.X1 + 4 + 9 * (EditCursor - FieldFirstShownChar(rec));
    CaretY1 = rec.Y1;
    CaretY2 = rec.Y2;
  } else {
    CaretX = 0;
  }
}

void DrawEditCaret() {
  if (CaretX != 0) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    DrawLine(CaretX, CaretY1, CaretX, CaretY2, -2);
  }
  // Cleared after each drawing, so the caret disappears as soon as ShowEditField is no longer
  // called.
  CaretX = 0;
}

bool FocusNextEditField() {
  EditingActive = 0;
  EditFieldCode = 0;
  std::memset(EditText, 0, sizeof EditText);
  EditLength = 0;
  EditCursor = 0;
  if (EditLastKey != 9) return false;

  ButtonRecord* next = nullptr;
  // A focused record takes precedence over the chain: a field is opened, any other kind ends
  // editing. StartEditField leaves the focus on its field, so unless the focus has moved since,
  // that same field opens again.
  if (FocusedButton != nullptr && FocusedButton->Focused == 1) {
    if (!IsField(FocusedButton)) return false;
    next = FocusedButton;
  } else if (EditField != nullptr) {
    // A chain that loops without passing EditField again would never end;
    // a walk longer than any screen's chain stops it.
    ButtonRecord* walk = EditField->NextField;
    for (int steps = 0; walk != nullptr && walk != EditField && steps < 1000; ++steps, walk = walk->NextField) {
      if (walk->EditCode != 0 && IsField(walk)) {
        next = walk;
        break;
      }
    }
  }
  if (next == nullptr) return false;

  EditingActive = 1;
  EditSavedText = next->Caption;
  EditFieldCode = next->EditCode;
  EditField = next;
  LoadEditText(next->Kind == PasswordField ? std::string() : next->Caption);
  // The caret starts at the end, as there is no pointer position to go by. EditScroll is left over
  // from the previous field and brought into range by FieldFirstShownChar.
  EditCursor = EditLength;
  EditCommitted = 0;
  next->VisualState = EditingState;
  return true;
}

void PickUpButton(ButtonRecord& rec, int32_t margin) {
  // The offsets must be taken before the record grows, or the margin would count twice. X1 = 100,
  // pointer 110 and margin 3 give -13, so the first DragButton puts X1 at 97, where it already is.
  rec.DragOffsetX = rec.X1 - rec.PointerX - margin;
  rec.DragOffsetY = rec.Y1 - rec.PointerY - margin;
  rec.X1 -= margin;
  rec.X2 += margin;
  rec.Y1 -= margin;
  rec.Y2 += margin;
}

// width and height are the sizes without the margin, and the pointer fields must be up to date.
// left and right both limit the left edge of the record without its margin, so its body may reach
// past right by its width.
void DragButton(ButtonRecord& rec, int32_t width, int32_t height, int32_t margin, int32_t left, int32_t right,
                int32_t top, int32_t bottom, bool& clamped) {
  rec.X1 = rec.DragOffsetX + rec.PointerX;
  rec.X2 = rec.X1 + width + 2 * margin;
  rec.Y1 = rec.DragOffsetY + rec.PointerY;
  rec.Y2 = rec.Y1 + height + 2 * margin;
  clamped = false;
  if (rec.X1 < left - margin) {
    rec.X1 = left - margin;
    rec.X2 = rec.X1 + width + 2 * margin;
    clamped = true;
  }
  if (rec.X1 > right - margin) {
    rec.X1 = right - margin;
    rec.X2 = rec.X1 + width + 2 * margin;
    clamped = true;
  }
  // Vertically the whole body stays between the limits: top = 500, height 20 and margin 3 allow Y1
  // up to 477, so the body ends at 500. The bottom limit is tested last and wins if both apply.
  if (rec.Y1 > top - height - margin) {
    rec.Y1 = top - height - margin;
    rec.Y2 = rec.Y1 + height + 2 * margin;
    clamped = true;
  }
  if (rec.Y1 < bottom - margin) {
    rec.Y1 = bottom - margin;
    rec.Y2 = rec.Y1 + height + 2 * margin;
    clamped = true;
  }
}

// Undoes the growth of PickUpButton, so it needs the same margin and must run once for each
// pick-up.
void DropDraggedButton(ButtonRecord& rec, int32_t margin) {
  rec.X1 += margin;
  rec.X2 -= margin;
  rec.Y1 += margin;
  rec.Y2 -= margin;
}
