#include "gui/fields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
struct FieldsTest : ::testing::Test {
  ButtonRecord field, second, third;
  void SetUp() override {
    ButtonUnitInit();
    EditingActive = 0;
    EditField = nullptr;
    EditFieldCode = 0;
    EditCommitted = 0;
    EditLastKey = 0;
    CreateButton(1, field, TextField, 100, 300, 200, 218, IdleState, 1, "", nullptr);
    CreateButton(2, second, PasswordField, 100, 300, 170, 188, IdleState, 1, "", &field);
    CreateButton(3, third, TextField, 100, 300, 140, 158, IdleState, 1, "third", &second);
  }
  // Starts editing `rec` with the caret where RelX puts it.
  void Start(ButtonRecord& rec, const std::string& caption, int32_t relX, bool startEmpty = false) {
    rec.Caption = caption;
    rec.RelX = relX;
    StartEditField(rec, startEmpty);
  }
  void Keys(const std::string& keys) {
    for (unsigned char k : keys) PassKeyToEditField(k);
  }
};

TEST_F(FieldsTest, StartEditFieldTakesTheCaptionAndPutsTheCaretWhereClicked) {
  FocusedButton = &third;
  third.Focused = 1;
  Start(field, "hello", 4 + 9 * 2 + 4);  // 2.44 characters in: caret before 'l'
  EXPECT_EQ(EditingActive, 1);
  EXPECT_EQ(EditField, &field);
  EXPECT_EQ(EditFieldCode, 1);
  EXPECT_EQ(EditedText(), "hello");
  EXPECT_EQ(EditSavedText, "hello");
  EXPECT_EQ(EditCursor, 2);
  EXPECT_EQ(field.VisualState, EditingState);
  EXPECT_EQ(FocusedButton, &field);
  EXPECT_EQ(field.Focused, 1);
  EXPECT_EQ(third.Focused, 0);
  Start(field, "hello", 190);
  EXPECT_EQ(EditCursor, 5);  // at most the text's length
  Start(field, "hello", 1);
  EXPECT_EQ(EditCursor, 0);
}

// Each row: caption, caret (by RelX), keys (\x01 = left arrow, \x02 = right arrow), text and caret after.
TEST_F(FieldsTest, KeysEditTheText) {
  struct Case {
    const char* caption;
    int32_t caret;
    std::string keys;
    const char* text;
    int32_t cursor;
  } cases[] = {
      {"", 0, "abc", "abc", 3},
      {"abc", 3, "\b", "ab", 2},
      {"abc", 1, "\b", "bc", 0},
      {"abc", 0, "\b", "abc", 0},              // Backspace at the start: nothing
      {"abc", 1, "\x7f", "ac", 1},             // Delete: the caret stays
      {"abc", 3, "\x7f", "abc", 3},            // Delete at the end: nothing
      {"ac", 1, "b", "abc", 2},                // insert inside
      {"abc", 3, "\x01\x01X", "aXbc", 2},
      {"abc", 0, "\x01Y", "Yabc", 1},          // left at 0 stays
      {"abc", 3, "\x02Z", "abcZ", 4},          // right at the end stays
      {"abc", 3, "\x01\x01\x02\b", "ac", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.caption << "' keys " << ::testing::PrintToString(c.keys));
    Start(field, c.caption, 4 + 9 * c.caret);
    ASSERT_EQ(EditCursor, c.caret);
    for (unsigned char k : c.keys) {
      if (k == 1)
        PassSpecialKeyToEditField(100);
      else if (k == 2)
        PassSpecialKeyToEditField(102);
      else
        PassKeyToEditField(k);
    }
    EXPECT_EQ(EditedText(), c.text);
    EXPECT_EQ(EditCursor, c.cursor);
    EXPECT_EQ(field.Caption, c.text);
  }
}

TEST_F(FieldsTest, CommitKeysEndTheEditAndKeepTheText) {
  for (unsigned char key : {0, 9, 10, 13}) {
    SCOPED_TRACE(int(key));
    Start(field, "ab", 40);
    PassKeyToEditField(key);
    EXPECT_EQ(EditCommitted, 1);
    EXPECT_EQ(EditLastKey, key);
    EXPECT_EQ(field.VisualState, IdleState);
    EXPECT_EQ(EditedText(), "ab");
  }
}

TEST_F(FieldsTest, EscapeRestoresTheCaptionAndDropsTheFocus) {
  Start(field, "old", 40);
  Keys("xyz");
  EXPECT_EQ(field.Caption, "oldxyz");
  PassKeyToEditField(27);
  EXPECT_EQ(field.Caption, "old");
  EXPECT_EQ(EditFieldCode, 0);
  EXPECT_EQ(EditCommitted, 1);
  EXPECT_EQ(FocusedButton, nullptr);
  EXPECT_EQ(field.Focused, 0);
}

TEST_F(FieldsTest, TheTextHoldsAtMost127Characters) {
  Start(field, "", 0);
  Keys(std::string(127, 'a'));
  EXPECT_EQ(EditLength, 127);
  PassKeyToEditField('b');  // at the end: ignored
  EXPECT_EQ(EditedText(), std::string(127, 'a'));
  EXPECT_EQ(EditCursor, 127);
  PassSpecialKeyToEditField(100);
  PassKeyToEditField('c');  // inside: inserted, the last one drops off
  EXPECT_EQ(EditedText(), std::string(126, 'a') + "c");
  EXPECT_EQ(EditLength, 127);
}

// A caption may hold 255 characters; the edit buffer holds 127.
TEST_F(FieldsTest, ALongCaptionIsCutToTheEditBuffer) {
  char guard[64];
  std::memset(guard, 0x5a, sizeof guard);
  Start(field, std::string(255, 'q'), 4 + 9 * 200);
  EXPECT_EQ(EditLength, 127);
  EXPECT_EQ(EditCursor, 127);
  EXPECT_EQ(EditText[127], 0);
  third.Caption = std::string(255, 'r');
  EditLastKey = 9;
  FocusedButton = &third;
  third.Focused = 1;
  ASSERT_TRUE(FocusNextEditField());
  EXPECT_EQ(EditLength, 127);
  EXPECT_EQ(EditedText(), std::string(127, 'r'));
  for (char g : guard) EXPECT_EQ(g, 0x5a);
}

// The caption of a password field shows stars; an edit starting from it
// would make the stars the password.
// Field 100..300 shows 21 characters; a longer text scrolls only as far as
// the caret needs, the caret stays inside the field, and a click picks the
// character under the pointer in the part shown.
TEST_F(FieldsTest, ALongTextScrollsInsideItsField) {
  ASSERT_EQ(FieldVisibleChars(field), 21);
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40
  field.Caption = text;
  EXPECT_EQ(FieldShownCaption(field), text.substr(0, 21)) << "not edited: the start";
  Start(field, text, 0);
  struct Step {
    std::string keys;  // \x01 left, \x02 right
    int32_t cursor, first;
  } steps[] = {
      {std::string(40, '\x02'), 40, 19},  // to the end: the last 21 shown
      {std::string(5, '\x01'), 35, 19},   // inside the shown part: no scrolling
      {std::string(20, '\x01'), 15, 15},  // past its start: scrolls with the caret
      {std::string(15, '\x01'), 0, 0},
      {"XY", 2, 0},
  };
  for (const Step& st : steps) {
    for (char k : st.keys) {
      if (k == '\x01' || k == '\x02')
        PassSpecialKeyToEditField(k == '\x01' ? 100 : 102);
      else
        PassKeyToEditField(static_cast<unsigned char>(k));
    }
    EXPECT_EQ(EditCursor, st.cursor);
    EXPECT_EQ(FieldFirstShownChar(field), st.first);
    const std::string shown = FieldShownCaption(field);
    EXPECT_LE(shown.size(), 21u);
    EXPECT_EQ(shown, field.Caption.substr(static_cast<std::size_t>(st.first), 21));
    ShowEditField(field, 4);  // a frame with the caret
    EXPECT_GE(CaretX, field.X1 + 4);
    EXPECT_LE(CaretX, field.X2);
  }
  for (int i = 0; i < 42; ++i) PassSpecialKeyToEditField(102);
  ASSERT_EQ(FieldFirstShownChar(field), 21);
  field.RelX = 4 + 9 * 3;  // the fourth character shown
  EXPECT_EQ(EditCursorFromPointer(field.RelX), 24);
  // Short texts and the short number fields stay as they are.
  ButtonRecord number;
  CreateButton(3, number, TextField, 330, 370, 260, 278, IdleState, 1, "+150", nullptr);
  EXPECT_EQ(FieldShownCaption(number), "+150");
}

TEST_F(FieldsTest, APasswordFieldIsEditedFromAnEmptyTextAndShownAsStars) {
  Start(second, "", 0);
  Keys("secret");
  EXPECT_EQ(second.Caption, "******");
  EXPECT_EQ(EditedText(), "secret");
  PassKeyToEditField(13);
  // Re-entering the field by a click and by Tab.
  Start(second, second.Caption, 4 + 9 * 6);
  EXPECT_EQ(EditLength, 0);
  EXPECT_EQ(EditCursor, 0);
  Keys("pw");
  EXPECT_EQ(EditedText(), "pw");
  EXPECT_EQ(second.Caption, "**");
  ShowEditField(second, 5);
  EXPECT_EQ(CaretX, second.X1 + 4 + 9 * 2);  // the caret still moves 9 pixels per star

  Start(field, "x", 40);
  FocusedButton = nullptr;
  PassKeyToEditField(9);
  ASSERT_TRUE(FocusNextEditField());
  EXPECT_EQ(EditField, &second);
  EXPECT_EQ(EditLength, 0);
  EXPECT_EQ(EditSavedText, "**");
}

// A field whose edit starts empty while the caret stays where it was
// clicked: Backspace must not drive the length below zero.
TEST_F(FieldsTest, TheCaretIsClampedWhenTheTextIsEmptiedBehindIt) {
  Start(field, "12", 4 + 9 * 2);
  EditLength = 0;  // what a screen does to replace the old value
  PassKeyToEditField(8);
  EXPECT_EQ(EditLength, 0);
  EXPECT_EQ(EditCursor, 0);
  Keys("+7");
  EXPECT_EQ(EditedText(), "+7");

  Start(field, "12", 4 + 9 * 2, /*startEmpty=*/true);
  EXPECT_EQ(EditLength, 0);
  EXPECT_EQ(EditCursor, 0);
  PassKeyToEditField(127);
  PassKeyToEditField(8);
  EXPECT_EQ(EditLength, 0);
  Keys("7");
  EXPECT_EQ(EditedText(), "7");
}

TEST_F(FieldsTest, TheCaretBlinksFourTicksOnFourOff) {
  Start(field, "abc", 4 + 9 * 1);
  for (int frame = 0; frame < 16; ++frame) {
    ShowEditField(field, frame);
    const bool on = (frame % 8) >= 4;
    EXPECT_EQ(CaretX, on ? field.X1 + 4 + 9 : 0) << frame;
    if (on) {
      EXPECT_EQ(CaretY1, field.Y1);
      EXPECT_EQ(CaretY2, field.Y2);
    }
  }
}

TEST_F(FieldsTest, FocusNextEditFieldFollowsTheFocusOrTheTabChain) {
  // Not Tab: editing just ends.
  Start(field, "a", 0);
  EditLastKey = 13;
  EXPECT_FALSE(FocusNextEditField());
  EXPECT_EQ(EditingActive, 0);
  EXPECT_EQ(EditLength, 0);

  // Tab with the focus dropped: the chain field -> second -> third.
  Start(second, "", 0);
  FocusedButton = nullptr;
  EditLastKey = 9;
  ASSERT_TRUE(FocusNextEditField());
  EXPECT_EQ(EditField, &third);
  EXPECT_EQ(EditFieldCode, 3);
  EXPECT_EQ(EditedText(), "third");
  EXPECT_EQ(EditCursor, 5);  // the caret at the end
  EXPECT_EQ(third.VisualState, EditingState);
  EXPECT_EQ(EditCommitted, 0);

  // The chain ends in null after third.
  FocusedButton = nullptr;
  EditLastKey = 9;
  EXPECT_FALSE(FocusNextEditField());
  EXPECT_EQ(EditingActive, 0);

  // A focused record that is no field ends editing.
  ButtonRecord button;
  CreateButton(0, button, PushButton, 0, 10, 0, 10, IdleState, 1, "Go", nullptr);
  Start(field, "a", 0);
  FocusedButton = &button;
  button.Focused = 1;
  EditLastKey = 9;
  EXPECT_FALSE(FocusNextEditField());
}

TEST_F(FieldsTest, AChainThatLoopsWithoutAnotherFieldEndsEditing) {
  ButtonRecord a, b, c;
  CreateButton(1, a, TextField, 0, 10, 0, 10, IdleState, 1, "", nullptr);
  CreateButton(0, b, PushButton, 0, 10, 0, 10, IdleState, 1, "", &a);
  b.NextField = &a;  // back to a
  Start(a, "", 0);
  FocusedButton = nullptr;
  EditLastKey = 9;
  EXPECT_FALSE(FocusNextEditField());

  // A loop that never passes the edited field again ends as well.
  CreateButton(0, c, PushButton, 0, 10, 0, 10, IdleState, 1, "", nullptr);
  a.NextField = &b;
  b.NextField = &c;
  c.NextField = &b;
  Start(a, "", 0);
  FocusedButton = nullptr;
  EditLastKey = 9;
  EXPECT_FALSE(FocusNextEditField());
}

TEST_F(FieldsTest, DraggingKeepsTheRecordInsideItsBox) {
  ButtonRecord note;
  CreateButton(0, note, PushButton, 100, 140, 200, 220, IdleState, 1, "", nullptr);
  note.PointerX = 110;
  note.PointerY = 205;
  PickUpButton(note, 5);
  EXPECT_EQ(note.DragOffsetX, 100 - 110 - 5);
  EXPECT_EQ(note.DragOffsetY, 200 - 205 - 5);
  EXPECT_EQ(note.X1, 95);
  EXPECT_EQ(note.X2, 145);
  EXPECT_EQ(note.Y1, 195);
  EXPECT_EQ(note.Y2, 225);

  bool clamped = true;
  note.PointerX = 130;
  note.PointerY = 215;
  DragButton(note, 40, 20, 5, 50, 400, 500, 100, clamped);
  EXPECT_FALSE(clamped);
  EXPECT_EQ(note.X1, 115);
  EXPECT_EQ(note.X2, 115 + 40 + 10);
  EXPECT_EQ(note.Y1, 205);

  struct Case {
    int32_t px, py, x1, y1;
  } far[] = {{-1000, 215, 45, 205}, {5000, 215, 395, 205}, {130, 5000, 115, 475}, {130, -5000, 115, 95}};
  for (const auto& c : far) {
    note.PointerX = c.px;
    note.PointerY = c.py;
    DragButton(note, 40, 20, 5, 50, 400, 500, 100, clamped);
    EXPECT_TRUE(clamped);
    EXPECT_EQ(note.X1, c.x1);
    EXPECT_EQ(note.Y1, c.y1);
    EXPECT_EQ(note.X2, note.X1 + 50);
    EXPECT_EQ(note.Y2, note.Y1 + 30);
  }
  DropDraggedButton(note, 5);
  EXPECT_EQ(note.X2 - note.X1, 40);
  EXPECT_EQ(note.Y2 - note.Y1, 20);
}
}  // namespace

namespace {
TEST_F(FieldsTest, TheFocusMovesFromRecordToRecordAndCanBeDropped) {
  GiveKeyboardFocus(field);
  EXPECT_EQ(FocusedButton, &field);
  EXPECT_EQ(field.Focused, 1);
  GiveKeyboardFocus(third);
  EXPECT_EQ(FocusedButton, &third);
  EXPECT_EQ(field.Focused, 0);  // only one record shows the focus
  EXPECT_EQ(third.Focused, 1);
  DropKeyboardFocus();
  EXPECT_EQ(FocusedButton, nullptr);
  EXPECT_EQ(third.Focused, 0);
  DropKeyboardFocus();  // nothing focused: nothing to clear
  EXPECT_EQ(FocusedButton, nullptr);
}
}  // namespace
