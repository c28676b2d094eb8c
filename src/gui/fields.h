// Text and password fields: the one field being edited, its caret, the
// keyboard focus and the tab chain; and dragging a record with the pointer.
//
// Protocol (the screen's side):
//  1. A release on a field posts the screen's own code for it; the action
//     handler calls StartEditField and sets PendingAction to what it returns
//     (ActionEditing, 6).
//  2. While PendingAction is 6 and no commit is pending, the template's
//     toolkit arm calls ShowEditField on every tick; the display draws
//     DrawEditCaret after the buttons.
//  3. While EditFieldCode != 0 the screen's keyboard routine passes each key
//     it accepts for that field to PassKeyToEditField (the special-key
//     routine the arrows to PassSpecialKeyToEditField).
//  4. A commit key, Escape or a click outside ends the edit; the toolkit arm
//     then hands the screen the text (EditedText()) by EditFieldCode and calls
//     FocusNextEditField, which after Tab starts the next field of the chain.
//
// EditText holds at most 127 characters; EditCursor is kept between 0 and
// EditLength whenever the text changes.
#pragma once
#include <cstdint>
#include <string>

#include "gui/buttons.h"

constexpr int32_t kEditTextCapacity = 128;  // characters in EditText, at most 127 used
constexpr int32_t kEditTextLimit = 127;

extern uint8_t EditingActive;        // 1 while a field is in edit mode
extern ButtonRecord* EditField;      // the field being edited
extern int32_t EditFieldCode;        // its EditCode (1..4); 0 none, also after Escape
extern char EditText[kEditTextCapacity];
extern int32_t EditLength;
extern int32_t EditCursor;           // insertion point, 0 .. EditLength
extern std::string EditSavedText;    // caption when the edit began (Escape restores it)
extern uint8_t EditCommitted;        // the edit has ended; the screen takes the text
extern uint8_t EditLastKey;          // last key given to EditFieldKey (Tab moves on)
extern ButtonRecord* FocusedButton;  // record holding the keyboard focus; null none
extern int32_t CaretX;               // 0: no caret this frame
extern int32_t CaretY1;
extern int32_t CaretY2;

// Program start: empty text, no caret, no focus.
void ButtonUnitInit();

// The record Tab gave the focus to, while it keeps it (null once anything
// else moves the focus): Return clicks it (gui/screen_template.h).
extern ButtonRecord* TabFocusedButton;
// The keyboard focus: DropKeyboardFocus leaves no record focused;
// GiveKeyboardFocus moves the focus (and its outline) to rec.
void DropKeyboardFocus();
void GiveKeyboardFocus(ButtonRecord& rec);

// The caret position for a pointer RelX inside a field: (RelX - 4) / 9 to the
// nearest integer (halves to even), counted from the first character the
// field shows, between 0 and EditLength.
int32_t EditCursorFromPointer(int32_t relX);

// A text or password field shows only the characters that fit between its
// left margin and its right edge (9 pixels each); a longer text scrolls so
// that the caret of the field being edited stays in view.
int32_t FieldVisibleChars(const ButtonRecord& field);
// The first character the field shows: 0 unless it is being edited.
int32_t FieldFirstShownChar(const ButtonRecord& field);
// The part of the caption the field shows.
std::string FieldShownCaption(const ButtonRecord& field);

// Starts editing a field at the place it was clicked (its RelX). The text
// starts from the caption, or empty when startEmpty is set (a field whose
// caption is a placeholder or whose typed text replaces the old value) and
// always for a password field, whose caption shows only stars. The focus
// moves to the field. Returns ActionEditing for the screen's PendingAction.
int32_t StartEditField(ButtonRecord& field, bool startEmpty = false);

// What the field shows for the current text: stars for a password field.
std::string EditShownText(const ButtonRecord* field);
// The current text (the first EditLength characters of EditText).
std::string EditedText();

// One typed key: Tab, Return, 10 and 0 commit; 8 Backspace; 127 Delete;
// 27 Escape restores the caption and drops the focus; others insert.
void EditFieldKey(unsigned char key, std::string& shownText);
// A key the edited field does not take. One past ASCII (a letter with an
// accent, say) is said in the hint bar, since the field would show nothing of
// it; the fields' own refusals of ASCII keys stay silent.
void RefuseFieldKey(unsigned char key);
// GLUT_KEY_LEFT (100) and GLUT_KEY_RIGHT (102) move the caret.
void EditFieldSpecialKey(int key, std::string& shownText);
// The two routines above with the shown text copied into EditField's caption.
void PassKeyToEditField(unsigned char key);
void PassSpecialKeyToEditField(int key);

// Shows the text in rec's caption and sets the caret for this frame: it
// blinks four ticks on (frames 4..7 of every 8), four off.
void ShowEditField(ButtonRecord& rec, int32_t frameCounter);
// Draws the caret set by ShowEditField (depth -2) and clears it.
void DrawEditCaret();

// Ends the current edit; after Tab starts the next field (the focused record
// when it is a field, else the tab chain from EditField). True when a next
// field is being edited.
bool FocusNextEditField();

// Dragging. The record grows by margin on every side while it is carried,
// so the pointer stays inside when it moves fast.
void PickUpButton(ButtonRecord& rec, int32_t margin);
// Moves the record with the pointer recorded by the last hit test, keeping
// its left edge between left and right and its bottom between bottom and
// top - height; clamped tells whether a limit held it.
void DragButton(ButtonRecord& rec, int32_t width, int32_t height, int32_t margin, int32_t left, int32_t right,
                int32_t top, int32_t bottom, bool& clamped);
void DropDraggedButton(ButtonRecord& rec, int32_t margin);
