// The keys of an open drop-down list, checked on a screen through the
// window's own callbacks: every screen with a list runs the same check from
// its own fixture (which knows how to open the list and draw a frame).
#pragma once
#include <functional>
#include <string>

#include "gui/buttons.h"

namespace testsupport {

struct ListUnderTest {
  std::string name;
  ButtonRecord* opener;         // the list's opener, whose caption shows the choice
  std::function<void()> open;   // opens the list as the screen's opener does
  std::function<void()> frame;  // one frame of the screen, as a tick draws it
};

// Opens a list as a learner's click on its opener does, through the window:
// the press, a frame (the opener acts on the press), the release.
std::function<void()> ClickOpener(const ButtonRecord& opener, std::function<void()> frame);

// With the list open: Down and Up move the highlight from item to item and
// stop at the ends; Return chooses the highlighted item (the opener shows
// it) and closes the list; Escape closes it unchanged; a click on the
// focused button behind the list only closes it; a letter and Tab
// reach nothing behind it (no alert, the focus stays); Return with no item
// highlighted closes it unchanged. No key leads away from the screen.
// Every miss is a test failure.
void ExpectListKeys(const ListUnderTest& list);

}  // namespace testsupport
