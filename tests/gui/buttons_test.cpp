/*
 * Drives the button record routines directly, without opening a window, and checks what they leave
 * in the record and in the shared globals. A test feeds a pointer position through GlutY, which
 * undoes the flip the routines make with WindowHeight, and then reads back the visual state,
 * action code and relative position. Mouse presses and releases also change HeldMouseButton, which
 * later motion reads to choose the state it shows. Because these globals outlive a test, the
 * fixture sets them again before each of its tests.
 */
#include "gui/buttons.h"

#include <gtest/gtest.h>

#include "app/startup.h"

namespace {
// GLUT gives y downwards; records use y upwards.
int GlutY(int yUp) { return WindowHeight - yUp; }

// The shared record covers x 100 to 200 and y 300 to 320, so relative positions below are the
// pointer minus 100 and minus 300. Its action code of 77 is a marker: finding it afterwards proves
// that a call left the code alone.
struct ButtonsTest : ::testing::Test {
  ButtonRecord rec;
  void SetUp() override {
    WindowWidth = 1124;
    WindowHeight = 775;
    HeldMouseButton = 0;
    PressedButton = nullptr;
    CreateButton(0, rec, PushButton, 100, 200, 300, 320, IdleState, 1, "Go", nullptr);
    rec.ActionCode = 77;
  }
};

TEST_F(ButtonsTest, CreateButtonFillsTheRecordAndLinksTheTabChain) {
  ButtonRecord a, b;
  ButtonRecord sentinel;
  // The link and action code are set before creation because CreateButton must leave both as they
  // are. ButtonFont starts at 7 so that the 2 expected below can only come from the calls.
  b.NextField = &sentinel;
  b.ActionCode = 5;
  ButtonFont = 7;
  // The 300-character caption is longer than a record keeps; it is cut to 255.
  CreateButton(1, a, TextField, 10, 90, 20, 38, HoverState, 0, std::string(300, 'x'), nullptr);
  CreateButton(2, b, PasswordField, 10, 90, 50, 68, IdleState, 1, "pw", &a);
  EXPECT_EQ(ButtonFont, 2);
  EXPECT_EQ(a.Self, &a);
  EXPECT_EQ(a.EditCode, 1);
  EXPECT_EQ(a.Kind, TextField);
  EXPECT_EQ(a.OriginX, 10);
  EXPECT_EQ(a.OriginY, 20);
  EXPECT_EQ(a.VisualState, HoverState);
  EXPECT_EQ(a.Caption.size(), 255u);
  EXPECT_EQ(a.NextField, &b);          // linked by b's creation
  EXPECT_EQ(b.NextField, &sentinel);   // b's own link keeps its value
  EXPECT_EQ(b.ActionCode, 5);          // not touched
  EXPECT_EQ(b.Focused, 0);
}

// Points on an edge are outside: ButtonMouse changes nothing, the other two
// tests make the record idle.
TEST_F(ButtonsTest, InsideTestIsStrictOnEveryEdge) {
  // Edges are tried one at a time with the other coordinate well inside: x 100 fails and 101
  // passes, y 320 fails and 319 passes.
  struct Case {
    int x, yUp;
    bool inside;
  } cases[] = {
      {100, 310, false}, {200, 310, false}, {150, 300, false}, {150, 320, false},
      {101, 301, true},  {199, 319, true},  {150, 310, true},  {99, 310, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.yUp);
    // Each routine gets its own copy, since a call changes the record and would spoil the next
    // check. The starting state is never idle, so a reset to idle can be told from no change.
    ButtonRecord r = rec;
    r.VisualState = HoverState;
    int32_t released = 99;
    EXPECT_EQ(ButtonMouse(0, 1, c.x, GlutY(c.yUp), r, 0, 0, 30, 0, released), c.inside);
    if (!c.inside) {
      EXPECT_EQ(r.VisualState, HoverState);
      EXPECT_EQ(released, 99);
      EXPECT_EQ(r.ActionCode, 77);
    }
    ButtonRecord m = rec;
    m.VisualState = LeftPressedState;
    EXPECT_EQ(ButtonMotion(c.x, GlutY(c.yUp), m, 0, 0), c.inside);
    if (!c.inside) {
      EXPECT_EQ(m.VisualState, IdleState);
    }
    ButtonRecord h = rec;
    h.VisualState = LeftPressedState;
    EXPECT_EQ(ButtonHover(c.x, GlutY(c.yUp), h, 0), c.inside);
    if (!c.inside) {
      EXPECT_EQ(h.VisualState, IdleState);
    }
  }
}

TEST_F(ButtonsTest, ButtonMouseInsideFollowsTheTable) {
  struct Case {
    int button, state;
    int32_t visual, action, released, held;
    bool pressedSet, pointerRecorded;
  } cases[] = {
      {0, 0, LeftPressedState, 11, 99, 1, true, true},
      {1, 0, IdleState, 77, 99, 2, false, false},  // middle press: nothing (held stays as before)
      {2, 0, RightPressedState, 12, 99, 2, false, true},
      {0, 1, LeftReleasedState, 13, 13, 0, false, true},
      {1, 1, IdleState, 77, 99, 0, false, false},  // middle release: only the held button
      {2, 1, RightReleasedState, 14, 14, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << c.button << " state " << c.state);
    ButtonRecord r = rec;
    r.VisualState = IdleState;
    HeldMouseButton = 2;
    PressedButton = nullptr;
    int32_t released = 99;
    // The y of 305 goes in as 775 - 305 = 470 and is flipped back to 305, giving a relative
    // position of 130 - 100 = 30 and 305 - 300 = 5. The four different codes show which one each
    // button and direction picks.
    EXPECT_TRUE(ButtonMouse(c.button, c.state, 130, GlutY(305), r, 11, 12, 13, 14, released));
    EXPECT_EQ(r.VisualState, c.visual);
    EXPECT_EQ(r.ActionCode, c.action);
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(HeldMouseButton, c.held);
    EXPECT_EQ(PressedButton == &rec, c.pressedSet);  // Self is the original record's address
    if (c.pointerRecorded) {
      EXPECT_EQ(r.PointerX, 130);
      EXPECT_EQ(r.PointerY, 305);
      EXPECT_EQ(r.RelX, 30);
      EXPECT_EQ(r.RelY, 5);
    } else {
      EXPECT_EQ(r.RelX, 0);
    }
  }
}

TEST_F(ButtonsTest, AReleaseWithCodeZeroClearsTheQueuedCell) {
  int32_t queued = 42;
  EXPECT_TRUE(ButtonMouse(0, 1, 150, GlutY(310), rec, 0, 0, 0, 0, queued));
  EXPECT_EQ(queued, 0);
  queued = 42;
  // The left release code is 9 here, so a result of 0 shows that the right button uses its own
  // code.
  EXPECT_TRUE(ButtonMouse(2, 1, 150, GlutY(310), rec, 0, 0, 9, 0, queued));
  EXPECT_EQ(queued, 0);
}

TEST_F(ButtonsTest, MotionShowsTheHeldButton) {
  // With no button held, motion takes the same path as with the right one held.
  struct Case {
    int32_t held, visual, action;
  } cases[] = {{1, LeftPressedState, 21}, {2, RightPressedState, 22}, {0, RightPressedState, 22}};
  for (const auto& c : cases) {
    HeldMouseButton = c.held;
    ButtonRecord r = rec;
    EXPECT_TRUE(ButtonMotion(150, GlutY(310), r, 21, 22));
    EXPECT_EQ(r.VisualState, c.visual);
    EXPECT_EQ(r.ActionCode, c.action);
    EXPECT_EQ(r.RelX, 50);
  }
}

TEST_F(ButtonsTest, HoverRecordsThePointerForTheSliderKnob) {
  rec.Kind = HorizontalSlider;
  EXPECT_TRUE(ButtonHover(163, GlutY(310), rec, 0));
  EXPECT_EQ(rec.VisualState, HoverState);
  EXPECT_EQ(rec.ActionCode, 0);
  EXPECT_EQ(rec.RelX, 63);
}

// In a window 500 high, 190 flips to 310 and hits the record, while 775 - 310 = 465 flips to 35
// and misses it.
TEST_F(ButtonsTest, TheInsideTestFlipsWithTheCurrentWindowHeight) {
  WindowHeight = 500;
  int32_t released = 0;
  EXPECT_TRUE(ButtonMouse(0, 1, 150, 500 - 310, rec, 0, 0, 30, 0, released));
  EXPECT_FALSE(ButtonMouse(0, 1, 150, 775 - 310, rec, 0, 0, 30, 0, released));
}

TEST_F(ButtonsTest, BackgroundColoursByVisualState) {
  EXPECT_FLOAT_EQ(BackgroundColour(IdleState).b, 0.5f);
  EXPECT_FLOAT_EQ(BackgroundColour(HoverState).b, 0.9f);
  EXPECT_FLOAT_EQ(BackgroundColour(LeftPressedState).b, 0.3f);
  EXPECT_FLOAT_EQ(BackgroundColour(EditingState).g, 0.6f);
  EXPECT_FLOAT_EQ(BackgroundColour(RightPressedState).b, 0.5f);
}

TEST(InvertButton, FlipsOnAndReturnsToIdle) {
  ButtonRecord rec;
  // The toggle starts on, so the first call turns it off and the second turns it on again.
  CreateButton(0, rec, ToggleButton, 10, 30, 10, 28, LeftReleasedState, 1, "", nullptr);
  InvertButton(rec);
  EXPECT_EQ(rec.On, 0);
  EXPECT_EQ(rec.VisualState, IdleState);
  rec.VisualState = HoverState;
  InvertButton(rec);
  EXPECT_EQ(rec.On, 1);
  EXPECT_EQ(rec.VisualState, IdleState);
}
}  // namespace
