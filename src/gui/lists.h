// The drop-down list: one list open at a time, program-wide.
//
// Protocol (the screen's side; the template in gui/screen_template.h runs the
// input part): an opener (DropDownButton) posts its code on the left press;
// the screen's action handler then calls OpenDropDownList and fills the items
// with SetListItem. While the list is open only the list is hit-tested: a
// left release on an item posts ActionListChoice (HitListItem names the
// item), a left press on the opener's copy ListFrame posts ActionListClose,
// anything else ActionOutsideList. The display draws DrawOpenList after the
// screen's buttons.
#pragma once
#include <cstdint>
#include <string>

#include "gui/buttons.h"

constexpr int32_t kListItemCapacity = 17;
constexpr int32_t kNoListItem = 999;

extern uint8_t ListOpen;          // 1 while a list is open
extern int32_t OpenListId;        // the screen's number of the open list; 0 none
extern ButtonRecord ListFrame;    // copy of the opener; the box hangs below it
extern int32_t ListItemCount;     // items of the open list
extern ButtonRecord ListItems[kListItemCapacity];  // index 0 on top
extern int32_t HitListItem;       // item under the pointer at the last mouse event; 999 none
extern uint8_t ListBeside;        // 1 while the open list's items stand in a column beside the opener

// Opens a list below the given opener: ListOpen, OpenListId, ListFrame and
// ListItemCount (bounded by the item array), ListBeside 0. The caller then
// fills the items.
void OpenDropDownList(int32_t listId, const ButtonRecord& opener, int32_t itemCount);
// Closes the open list (OpenListId 0, ListOpen 0).
void CloseDropDownList();

// Fills ListItems[index]: the rows hang 22 pixels apart below the bases
// (screens pass the opener's Y1 and Y2). Other fields are not touched.
// An index outside the item array changes nothing.
void SetListItem(int32_t index, int32_t kind, int32_t x1, int32_t x2, int32_t y1Base, int32_t y2Base,
                 int32_t visualState, int32_t on, const std::string& caption);

// Bottom edge (Y1) of the open list's last item; ListFrame.Y1 without items.
int32_t OpenListBottom();
// Top edge (Y2) of the open list's highest row: the opener's, or the first
// item's when items were moved above the opener.
int32_t OpenListTop();
// Stands the filled items in a column x1..x2 beside the opener, the first
// level with it and the others below, for a screen whose lists would cover
// the texts under their openers. The box (the column joined to the opener's
// row), the hit test and the texts left out follow the column.
void PlaceOpenListBeside(int32_t x1, int32_t x2);
// Whether a point lies in the column of a list placed beside its opener.
bool InsideOpenListColumn(double x, double y);

// Moves the open list's items up by whole rows so that the last one stands on
// or above floorY: a list longer than the room below its opener then runs on
// above it instead of out of its panel. The items that pass the opener skip
// its row, which stays the opener's (a list beside its opener skips nothing).
// A list that fits stays where it is.
void KeepOpenListAbove(int32_t floorY);

// The keys of an open list, which takes every key while no alert is shown
// (the window's dispatch gives them here): Up and Down move the highlight
// (the item in HoverState, which the pointer moves too) from item to item;
// Return chooses the highlighted item as a click on it does (and closes the
// list unchanged when none is); Escape closes it unchanged as a click beside
// it does. Other keys do nothing. The clicks go through the screen's own
// mouse routine, so each screen applies a choice as it does a click's.
bool OpenListTakesKeys();
void OpenListKey(unsigned char key);
void OpenListSpecialKey(int key);
// The highlighted item of the open list; -1 for none.
int32_t HighlightedListItem();
// Closes a list left open by a screen that has been left.
void CloseListOfScreenLeft();

// Draws the open list, if any: the box at depth -4, the opener's caption and
// the items (depth -3 and -2), in front of everything else.
void DrawOpenList();
void DrawListItem(ButtonRecord& item);
