#include "support/list_keys.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/startup.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"

namespace testsupport {

namespace {
constexpr int kUp = 101, kDown = 103;

void Special(const ListUnderTest& list, int key) {
  SpecialKeyCallback(key, 0, 0);
  list.frame();
}
void Key(const ListUnderTest& list, unsigned char key) {
  KeyboardCallback(key, 0, 0);
  list.frame();
}

// Whether a point (window pixels, y upwards) lies on the open list: its
// opener's row or one of its items.
bool UnderList(int x, int yUp) {
  auto inside = [&](const ButtonRecord& b) { return x >= b.X1 && x <= b.X2 && yUp >= b.Y1 && yUp <= b.Y2; };
  if (inside(ListFrame)) return true;
  for (int32_t i = 0; i < ListItemCount; ++i)
    if (inside(ListItems[i])) return true;
  return false;
}

bool Open(const ListUnderTest& list) {
  list.open();
  EXPECT_EQ(ListOpen, 1) << "the list did not open";
  return ListOpen == 1;
}
}  // namespace

std::function<void()> ClickOpener(const ButtonRecord& opener, std::function<void()> frame) {
  return [&opener, frame] {
    const int x = (opener.X1 + opener.X2) / 2, y = WindowHeight - (opener.Y1 + opener.Y2) / 2;
    MouseCallback(0, 0, x, y);
    frame();
    MouseCallback(0, 1, x, y);
  };
}

void ExpectListKeys(const ListUnderTest& list) {
  SCOPED_TRACE(list.name);
  // The synthetic clicks of Return and Escape go through the screen tables.
  RegisterFloorRoutines();
  const int32_t state = ScreenState;
  if (!Open(list)) return;
  const int32_t n = ListItemCount;
  ASSERT_GE(n, 2);

  // The highlight: Down from none takes the first item, then the next, and
  // stays on the last; Up goes back.
  EXPECT_EQ(HighlightedListItem(), -1);
  for (int32_t i = 0; i <= n; ++i) {
    Special(list, kDown);
    EXPECT_EQ(HighlightedListItem(), i < n ? i : n - 1) << "after " << i + 1 << " Down";
  }
  Special(list, kUp);
  EXPECT_EQ(HighlightedListItem(), n - 2);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(ListItems[i].VisualState, i == n - 2 ? HoverState : IdleState) << i;

  // Return chooses the highlighted item, one the opener does not show yet.
  const int32_t target = ListItems[n - 2].Caption != list.opener->Caption ? n - 2 : n - 1;
  if (target == n - 1) Special(list, kDown);
  const std::string chosen = ListItems[target].Caption;
  Key(list, 13);
  EXPECT_EQ(ListOpen, 0) << "Return left the list open";
  EXPECT_EQ(list.opener->Caption, chosen);
  EXPECT_EQ(ScreenState, state);
  EXPECT_FALSE(AlertShown()) << AlertLines[0];

  // Escape closes it unchanged.
  if (!Open(list)) return;
  Special(list, kDown);
  Key(list, 27);
  EXPECT_EQ(ListOpen, 0) << "Escape left the list open";
  EXPECT_EQ(list.opener->Caption, chosen);
  EXPECT_EQ(ScreenState, state);

  // A click on the focused button behind the list (Quit, Go, Pause) only
  // closes the list, as a click anywhere beside it does.
  ButtonRecord* const behind = FocusedButton;
  if (behind != nullptr && behind != list.opener && Open(list)) {
    const int x = (behind->X1 + behind->X2) / 2, yUp = (behind->Y1 + behind->Y2) / 2;
    if (!UnderList(x, yUp)) {
      MouseCallback(0, 0, x, WindowHeight - yUp);
      list.frame();
      MouseCallback(0, 1, x, WindowHeight - yUp);
      list.frame();
      list.frame();
      EXPECT_EQ(ListOpen, 0) << "a click beside the list left it open";
      EXPECT_EQ(list.opener->Caption, chosen);
      EXPECT_EQ(ScreenState, state) << "the click on " << behind->Caption << " reached the screen";
      EXPECT_FALSE(AlertShown()) << AlertLines[0];
    } else {
      CloseDropDownList();
    }
  }

  // Nothing reaches the screen behind the list: no alert for a letter, no
  // focus moved by Tab, and Return with no item highlighted (which the
  // screen would give its focused button) closes the list unchanged, as a
  // click beside it does.
  if (!Open(list)) return;
  ButtonRecord* const focus = FocusedButton;
  Key(list, 'x');
  Key(list, 9);
  EXPECT_EQ(ListOpen, 1);
  EXPECT_FALSE(AlertShown()) << AlertLines[0];
  EXPECT_EQ(FocusedButton, focus);
  Key(list, 13);
  EXPECT_EQ(ListOpen, 0);
  EXPECT_EQ(list.opener->Caption, chosen);
  EXPECT_EQ(ScreenState, state);
}

}  // namespace testsupport
