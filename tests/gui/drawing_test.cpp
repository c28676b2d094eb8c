// What the toolkit draws: buttons, the open list, texts and the hint bar,
// read back from the test window.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/buttons.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/picture.h"
#include "gui/text.h"
#include "support/test_environment.h"

namespace {
using guitest::Picture;

struct DrawingTest : ::testing::Test {
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
    guitest::EnsureMappedWindow();
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    ListOpen = 0;
    HelpLine.clear();
    PromptLine.clear();
    ClearAlertLines();
    PressedButton = nullptr;
  }
};

TEST_F(DrawingTest, ButtonsShowTheirKindAndState) {
  ButtonRecord push, focused, toggleOff, toggleOn, opener, yellow, green, field;
  CreateButton(0, push, PushButton, 100, 160, 600, 620, HoverState, 1, "", nullptr);
  CreateButton(0, focused, PushButton, 200, 260, 600, 620, IdleState, 1, "", nullptr);
  focused.Focused = 1;
  CreateButton(0, toggleOff, ToggleButton, 300, 340, 600, 640, IdleState, 0, "", nullptr);
  CreateButton(0, toggleOn, ToggleButton, 400, 440, 600, 640, IdleState, 1, "", nullptr);
  CreateButton(0, opener, DropDownButton, 500, 600, 600, 620, IdleState, 1, "", nullptr);
  CreateButton(0, yellow, PushButton, 100, 160, 500, 520, IdleState, 1, "", nullptr);
  yellow.Kind = YellowFilledButton;
  CreateButton(0, green, PushButton, 200, 260, 500, 520, IdleState, 1, "", nullptr);
  green.Kind = GreenFilledButton;
  CreateButton(1, field, TextField, 300, 400, 500, 518, EditingState, 1, "Ann", nullptr);
  for (ButtonRecord* b : {&push, &focused, &toggleOff, &toggleOn, &opener, &yellow, &green, &field}) DrawButton(*b);
  const Picture p = Picture::Read();
  EXPECT_GT(p.Near(104, 605, 156, 615, 0.6f, 0.8f, 0.9f), 300);  // hover face
  EXPECT_EQ(p.Red(100, 600, 160, 620), 0);
  EXPECT_GT(p.Red(200, 600, 260, 620), 100);                    // focused outline
  EXPECT_GT(p.Dark(318, 618, 323, 623), 0);                     // the cross of an off toggle
  EXPECT_EQ(p.Dark(418, 618, 423, 623), 0);                     // an on toggle has bars instead
  EXPECT_GT(p.Dark(401, 605, 403, 635), 20);
  EXPECT_GT(p.Near(590, 612, 596, 616, 0.6f, 0.6f, 0.9f), 5);    // the opener's triangle
  EXPECT_GT(p.Near(104, 505, 156, 515, 1.0f, 1.0f, 0.0f), 300);  // yellow answer
  EXPECT_GT(p.Near(204, 505, 256, 515, 0.0f, 8.0f / 15.0f, 0.0f), 300);
  EXPECT_GT(p.Near(380, 505, 395, 515, 0.6f, 0.6f, 0.9f), 50);   // editing face
  EXPECT_GT(p.Dark(304, 504, 304 + 27, 518), 10);                // the caption
}

// A held slider shows a guide line at the pointer and takes the pointer over
// into OriginX / OriginY; a level slider does so only while it is the
// record last pressed.
TEST_F(DrawingTest, SlidersFollowThePointer) {
  ButtonRecord slider, level;
  CreateButton(0, slider, HorizontalSlider, 100, 300, 400, 410, IdleState, 1, "", nullptr);
  CreateButton(0, level, LevelSlider, 100, 300, 200, 210, IdleState, 1, "", nullptr);
  int32_t released = 0;
  WindowHeight = 775;
  ASSERT_TRUE(ButtonMouse(0, 0, 180, 775 - 405, slider, 0, 0, 0, 0, released));
  DrawButton(slider);
  EXPECT_EQ(slider.OriginX, 180);
  EXPECT_EQ(slider.OriginY, 405);
  Picture p = Picture::Read();
  EXPECT_GT(p.Near(179, 382, 182, 398, 0.5f, 0.5f, 1.0f), 10);  // guide below the slider
  EXPECT_GT(p.Near(179, 412, 182, 448, 0.5f, 0.5f, 1.0f), 20);  // and above it, to Y2 + 40
  EXPECT_GT(p.Near(179, 398, 182, 412, 0.3f, 0.3f, 0.3f), 5);   // the knob

  level.RelX = 50;
  level.PointerX = 150;
  level.VisualState = LeftPressedState;
  DrawButton(level);  // not the pressed record: no guide, no takeover
  EXPECT_EQ(level.OriginX, 100);
  p = Picture::Read();
  EXPECT_EQ(p.Near(140, 160, 160, 199, 0.5f, 0.5f, 1.0f), 0);
  // The bar filled up to the level at X1 + RelX (its alpha 0 passes while
  // the alpha test is off), the level line showing above and below it.
  EXPECT_GT(p.Near(104, 203, 146, 207, 1.0f, 0.4f, 0.4f), 100);
  EXPECT_EQ(p.Near(155, 200, 300, 210, 1.0f, 0.4f, 0.4f), 0);
  EXPECT_GT(p.Near(149, 200, 152, 210, 0.3f, 0.3f, 0.3f), 1);
}

TEST_F(DrawingTest, TextsInsideTheOpenListBoxAreLeftOut) {
  ButtonRecord opener;
  CreateButton(0, opener, DropDownButton, 400, 500, 500, 520, IdleState, 1, "Pick", nullptr);
  OpenDropDownList(1, opener, 2);
  SetListItem(0, PushButton, 400, 500, 500, 520, IdleState, 1, "one");
  SetListItem(1, PushButton, 400, 500, 500, 520, HoverState, 1, "two");
  // The box reaches from 456 - 2 up to 522 (x 398..502); the text test ends at Y1 - 2.
  EXPECT_TRUE(InsideOpenListBox(420, 470));
  EXPECT_FALSE(InsideOpenListBox(398, 470));  // just left of the box
  EXPECT_FALSE(InsideOpenListBox(420, 498));  // the opener's own row
  EXPECT_FALSE(InsideOpenListBox(420, 454));
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(2, "hidden", 440, 470);
    DrawBitmapText(2, "edge", 398, 470);
  Picture p = Picture::Read();
  EXPECT_EQ(p.Dark(438, 466, 500, 484), 0);  // "edge" ends at 434
  EXPECT_GT(p.Dark(398, 466, 440, 484), 20);

  DrawOpenList();
  p = Picture::Read();
  EXPECT_GT(p.Near(399, 455, 401, 520, 0.6f, 0.3f, 0.5f), 50);  // the box's margin
  EXPECT_GT(p.Near(440, 458, 496, 462, 0.6f, 0.8f, 0.9f), 50);  // item 1 hovered
  EXPECT_GT(p.Dark(404, 482, 404 + 27, 496), 10);               // item 0's caption in the box
  ListOpen = 0;
}

// A list lifted above a floor runs on above its opener, leaving the opener's
// row to the opener: the box and the left-out texts follow the items up.
TEST_F(DrawingTest, ALiftedListKeepsAboveItsFloorAndLeavesItsOpenersRow) {
  ButtonRecord opener;
  CreateButton(0, opener, DropDownButton, 400, 500, 200, 218, IdleState, 1, "Pick", nullptr);
  OpenDropDownList(1, opener, 5);
  for (int i = 0; i < 5; ++i) SetListItem(i, PushButton, 400, 500, 200, 218, IdleState, 1, "item");
  EXPECT_EQ(OpenListBottom(), 200 - 22 * 5);
  KeepOpenListAbove(150);
  // Three rows up: items 0 to 2 above the opener, 3 and 4 below it.
  const int y1[5] = {266, 244, 222, 178, 156};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ListItems[i].Y1, y1[i]) << "item " << i;
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(ListItems[i].Y2 <= opener.Y1 || ListItems[i].Y1 >= opener.Y2) << "item " << i << " on the opener";
  EXPECT_EQ(OpenListTop(), 284);
  EXPECT_TRUE(InsideOpenListBox(420, 235));   // above the opener
  EXPECT_TRUE(InsideOpenListBox(420, 205));   // the opener's row, inside the box now
  EXPECT_FALSE(InsideOpenListBox(420, 150));  // below the last item
  DrawOpenList();
  const Picture p = Picture::Read();
  EXPECT_EQ(p.Near(398, 120, 502, 152, 0.6f, 0.3f, 0.5f), 0);   // nothing below the last item
  EXPECT_GT(p.Near(399, 156, 401, 284, 0.6f, 0.3f, 0.5f), 100);  // the box's margin up to the first item
  KeepOpenListAbove(100);  // a list that fits stays where it is
  EXPECT_EQ(OpenListBottom(), 156);
  ListOpen = 0;
}

// A list placed beside its opener: the items stand in their column, level
// with the opener and lifted without skipping its row; the box is the column
// joined to the opener's row, and only texts starting in the column are left
// out, so a label under the opener still shows.
TEST_F(DrawingTest, AListBesideItsOpenerLeavesTheSpaceBelowTheOpenerFree) {
  ButtonRecord opener;
  CreateButton(0, opener, DropDownButton, 400, 500, 300, 318, IdleState, 1, "Pick", nullptr);
  OpenDropDownList(1, opener, 4);
  for (int i = 0; i < 4; ++i) SetListItem(i, PushButton, 400, 500, 300, 318, IdleState, 1, "item");
  PlaceOpenListBeside(200, 380);
  EXPECT_EQ(ListBeside, 1);
  KeepOpenListAbove(260);  // the last item at 234: two whole rows up
  const int y1[4] = {344, 322, 300, 278};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ListItems[i].Y1, y1[i]) << "item " << i;
    EXPECT_EQ(ListItems[i].Y2, y1[i] + 18) << "item " << i;
    EXPECT_EQ(ListItems[i].X1, 200) << "item " << i;
    EXPECT_EQ(ListItems[i].X2, 380) << "item " << i;
  }
  EXPECT_EQ(OpenListTop(), 362);
  EXPECT_TRUE(InsideOpenListBox(250, 330));
  EXPECT_TRUE(InsideOpenListBox(379, 277));
  EXPECT_FALSE(InsideOpenListBox(420, 290));  // under the opener, where a list hangs otherwise
  EXPECT_FALSE(InsideOpenListBox(390, 330));  // between the column and the opener
  EXPECT_FALSE(InsideOpenListBox(250, 270));  // below the column
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(2, "label", 410, 280);
  DrawBitmapText(2, "hidden", 230, 330);
  Picture p = Picture::Read();
  EXPECT_GT(p.Dark(410, 276, 460, 294), 20);
  EXPECT_EQ(p.Dark(228, 326, 290, 344), 0);

  DrawOpenList();
  p = Picture::Read();
  EXPECT_GT(p.Near(199, 278, 201, 360, 0.6f, 0.3f, 0.5f), 60);   // the column's margin
  EXPECT_GT(p.Near(383, 300, 397, 316, 0.6f, 0.3f, 0.5f), 100);  // the joint to the opener
  EXPECT_GT(p.Near(399, 300, 401, 316, 0.6f, 0.3f, 0.5f), 10);   // round the opener
  EXPECT_EQ(p.Near(398, 250, 502, 296, 0.6f, 0.3f, 0.5f), 0);    // nothing under the opener
  EXPECT_EQ(p.Near(384, 322, 397, 362, 0.6f, 0.3f, 0.5f), 0);    // nor beside the column above the row
  EXPECT_GT(p.Dark(410, 276, 460, 294), 20);                      // the label still shows
  EXPECT_GT(p.Dark(204, 348, 204 + 36, 360), 10);                 // item 0's caption

  OpenDropDownList(1, opener, 4);  // the next list hangs below its opener again
  EXPECT_EQ(ListBeside, 0);
  ListOpen = 0;
}

TEST_F(DrawingTest, LargeTextIsAlwaysTheTwentyFourPointFont) {
  glColor4f(0, 0, 0, 0.4f);
  DrawLargeText(2, "Hello", 100, 300);
  DrawBitmapText(2, "Hello", 100, 200);
  const Picture p = Picture::Read();
  // Times Roman 24 capitals rise about 17 pixels; the 9 by 15 font's about 10.
  EXPECT_GT(p.Dark(100, 313, 115, 320), 0);
  EXPECT_EQ(p.Dark(100, 213, 160, 220), 0);
  EXPECT_GT(p.Dark(100, 200, 160, 212), 0);
}

// Row y of the bar's text slots, in window pixels (the bar sits 12 above the origin).
int Rows(const Picture& p, int slotY) { return p.Dark(141, slotY + 12 - 3, 141 + 9 * 20, slotY + 12 + 11); }

TEST_F(DrawingTest, TheHintBarFillsItsSlotsInOrder) {
  struct Case {
    const char* help;
    const char* prompt;
    bool line2;
    bool rows[4];  // y 48, 33, 18, 3
  } cases[] = {
      {"Click to go", "Do it", true, {true, true, true, false}},
      {"Click to go", "", true, {true, true, false, false}},
      {"", "Do it", false, {true, false, false, false}},
      {"", "", true, {true, false, false, false}},
      {"", "", false, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "help '" << c.help << "' prompt '" << c.prompt << "' line2 " << c.line2);
    glClear(GL_COLOR_BUFFER_BIT);
    HelpLine = c.help;
    PromptLine = c.prompt;
    SetAlertLines("", c.line2 ? "Second line" : "", "");
    DrawHintBar(3, "The bar's own text");
    const Picture p = Picture::Read();
    EXPECT_GT(Rows(p, 68), 20);
    const int ys[] = {48, 33, 18, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Rows(p, ys[i]) > 20, c.rows[i]) << "slot " << ys[i];
    EXPECT_GT(p.Dark(140, 92, 980, 97), 700);  // the black frame
    EXPECT_EQ(p.Red(130, 0, 1124, 100), 0);
  }
}

TEST_F(DrawingTest, AnAlertTurnsTheFullBarRedAndHidesItsText) {
  SetAlertLines("Alert!", "more", "");
  DrawHintBar(5, "not shown");
  Picture p = Picture::Read();
  EXPECT_GT(p.Red(140, 10, 980, 15), 700);  // the red bottom line
  EXPECT_GT(Rows(p, 68), 10);               // "Alert!"
  EXPECT_GT(Rows(p, 23), 50);               // "Click anywhere to dismiss Alert>"
  EXPECT_EQ(p.Dark(141 + 9 * 6, 77, 141 + 9 * 12, 91), 0);  // not "not shown"

  // The lesson bar has no alert mode: pose 3 shows the normal layout.
  glClear(GL_COLOR_BUFFER_BIT);
  DrawLessonHintBar(3, "Lesson text here");
  p = Picture::Read();
  EXPECT_EQ(p.Red(130, 0, 1124, 100), 0);
  EXPECT_GT(p.Dark(449, 76, 454, 92), 10);  // its right edge at 439 + 12
  EXPECT_EQ(p.Dark(500, 90, 980, 97), 0);
  EXPECT_GT(Rows(p, 68), 20);
  EXPECT_GT(Rows(p, 48), 10);  // line 2 in the first free slot
  ClearAlertLines();
}

// Pose 0 shows the four alert rows in every bar; the frame keeps off them: no
// row of a text line is crossed by a horizontal edge, and the box reaches past
// the longest line.
TEST_F(DrawingTest, TheAlertLayoutsFrameRunsAroundItsLines) {
  const struct {
    const char* name;
    void (*draw)(int32_t, const std::string&);
    bool alert;
  } bars[] = {
      {"lesson bar", DrawLessonHintBar, true},
      {"narrow bar", DrawHintBarNarrow, true},
      {"medium bar", DrawHintBarMedium, true},
      {"full bar, hint lines only", DrawHintBar, false},
  };
  for (const auto& bar : bars) {
    SCOPED_TRACE(bar.name);
    glClear(GL_COLOR_BUFFER_BIT);
    SetAlertLines(bar.alert ? "The number of Notes" : "", "must be at least one!", "and a third line of text");
    bar.draw(0, "");
    const Picture p = Picture::Read();
    const int ys[] = {68, 53, 38, 23};
    for (int y : ys) {
      for (int row = y + 12 - 3; row < y + 12 + 12; ++row) {
        // A text row never darkens more than half of the line it stands on.
        EXPECT_LT(p.Dark(141, row, 141 + 9 * 32, row + 1), 9 * 16) << "row " << row << " of the line at " << y;
      }
    }
    EXPECT_GT(Rows(p, 53), 20);                         // the second line is drawn
    EXPECT_GT(Rows(p, 23), 50);                         // "Click anywhere to dismiss Alert>"
    EXPECT_GT(p.Dark(140, 92, 141 + 9 * 32, 97), 200);  // the top edge
    EXPECT_GT(p.Dark(140, 10, 141 + 9 * 32, 15), 200);  // the bottom edge
  }
  ClearAlertLines();
}

// A text longer than a narrow bar's first box widens the box instead of
// having its right edge drawn through the text.
TEST_F(DrawingTest, TheFirstLinesBoxHoldsItsText) {
  const std::string text = "When Frequencies match, click \"Check\"";  // 37 characters
  DrawLessonHintBar(1, text);
  const Picture p = Picture::Read();
  // The darkest pixel column next to x (a line lands on x - 1 or x).
  const auto column = [&](int x) { return std::max(p.Dark(x - 1, 75, x, 94), p.Dark(x, 75, x + 1, 94)); };
  const int edge = 12 + 129 + 9 * static_cast<int>(text.size()) + 4;
  EXPECT_GE(column(edge), 17);      // the box's right edge after the text
  EXPECT_LT(column(12 + 439), 14);  // not the bar's own edge inside the text
  EXPECT_GT(Rows(p, 68), 20);
}

TEST_F(DrawingTest, TheCaretIsDrawnOnceWhereShowEditFieldPutIt) {
  ButtonRecord field;
  CreateButton(1, field, TextField, 100, 300, 400, 418, IdleState, 1, "abc", nullptr);
  field.RelX = 4 + 9 * 2;
  StartEditField(field);
  ShowEditField(field, 4);
  DrawEditCaret();
  EXPECT_EQ(CaretX, 0);
  const Picture p = Picture::Read();
  EXPECT_GT(p.Dark(121, 401, 124, 417), 10);
  EditingActive = 0;
}

TEST_F(DrawingTest, UnloadedPicturesLeaveTheirPlaceEmpty) {
  DrawMascotFrame(-7);
  DrawHintBar(2, "");
  const Picture p = Picture::Read();
  EXPECT_EQ(p.Count(0, 0, 1124, 775, [](int r, int g, int b) { return r > 245 && g > 245 && b > 245; }), 0);
}
}  // namespace
