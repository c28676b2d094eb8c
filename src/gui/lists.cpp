/*
 * Keeps the one open list in shared globals: a copy of the opener, a count and an array of rows.
 * The caller opens the list, then fills the rows, and only after that may they be moved beside the
 * opener or lifted, since both moves add to the stored coordinates. Drawing and the column test
 * read those same coordinates. Return and Escape become left clicks through the window's mouse
 * callback, while the arrows only rewrite the rows' VisualState.
 */
#include "gui/lists.h"

#include <GL/gl.h>

#include <algorithm>

#include "gui/hint_bar.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "core/util.h"

uint8_t ListOpen = 0;
int32_t OpenListId = 0;
ButtonRecord ListFrame;
int32_t ListItemCount = 0;
ButtonRecord ListItems[kListItemCapacity];
int32_t HitListItem = kNoListItem;
uint8_t ListBeside = 0;

namespace {
// ListItemCount is a global that other code can write, so every loop over the rows takes its bound
// from here and stays inside the array.
int32_t BoundedItemCount() { return std::clamp(ListItemCount, 0, kListItemCapacity); }

// The column of a list beside its opener, with its 2-pixel margin; it takes
// in the opener's row so that the row's joint closes it.
struct Column {
  float x1, y1, x2, y2;
};
Column BesideColumn() {
  const int32_t n = BoundedItemCount();
  const int32_t x1 = n > 0 ? ListItems[0].X1 : ListFrame.X1;
  const int32_t x2 = n > 0 ? ListItems[0].X2 : ListFrame.X2;
  return {static_cast<float>(x1 - 2), static_cast<float>(std::min(OpenListBottom(), ListFrame.Y1) - 2),
          static_cast<float>(x2 + 2), static_cast<float>(OpenListTop() + 2)};
}
}  // namespace

void OpenDropDownList(int32_t listId, const ButtonRecord& opener, int32_t itemCount) {
  ListOpen = 1;
  OpenListId = listId;
  // The rows still hold the previous list's contents until SetListItem overwrites them.
  ListFrame = opener;
  ListItemCount = std::clamp(itemCount, 0, kListItemCapacity);
  ListBeside = 0;
}

void CloseDropDownList() {
  OpenListId = 0;
  ListOpen = 0;
}

void SetListItem(int32_t index, int32_t kind, int32_t x1, int32_t x2, int32_t y1Base, int32_t y2Base,
                 int32_t visualState, int32_t on, const std::string& caption) {
  if (index < 0 || index >= kListItemCapacity) return;
  ButtonRecord& item = ListItems[index];
  item.Kind = kind;
  item.X1 = x1;
  item.X2 = x2;
  // Index 0 already hangs one row down: from a base of 400 it gets 378, and index 2 gets 334.
  item.Y1 = y1Base - 22 * (index + 1);
  item.Y2 = y2Base - 22 * (index + 1);
  item.VisualState = visualState;
  item.On = on;
  item.Caption = LimitText(caption);
}

int32_t OpenListBottom() {
  const int32_t n = BoundedItemCount();
  return n > 0 ? ListItems[n - 1].Y1 : ListFrame.Y1;
}

int32_t OpenListTop() {
  return BoundedItemCount() > 0 ? std::max(ListFrame.Y2, ListItems[0].Y2) : ListFrame.Y2;
}

// Each call lifts the rows by another 22, so it belongs once after filling: the first row, set 22
// below the opener, then lies level with it.
void PlaceOpenListBeside(int32_t x1, int32_t x2) {
  const int32_t n = BoundedItemCount();
  for (int32_t i = 0; i < n; ++i) {
    ListItems[i].X1 = x1;
    ListItems[i].X2 = x2;
    ListItems[i].Y1 += 22;
    ListItems[i].Y2 += 22;
  }
  ListBeside = 1;
}

bool InsideOpenListColumn(double x, double y) {
  if (!ListOpen || !ListBeside) return false;
  const Column c = BesideColumn();
  return c.x1 < x && x < c.x2 && c.y1 < y && y < c.y2;
}

void KeepOpenListAbove(int32_t floorY) {
  const int32_t n = BoundedItemCount();
  const int32_t shortfall = floorY - OpenListBottom();
  if (n == 0 || shortfall <= 0) return;
  // Whole rows up; below the opener the rows that come to the opener's row or
  // above it pass over it, so that a release on the opener still chooses nothing.
  const int32_t rows = std::min(n, (shortfall + 21) / 22);
  // With the opener at 400, five rows end at 290; a floor of 320 leaves a shortfall of 30, hence 2
  // rows. Indexes 0 and 1 rise by 66 to 444 and 422, the others by 44 to 378, 356 and 334, so 400
  // stays free.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t lift = 22 * rows + (i < rows && !ListBeside ? 22 : 0);
    ListItems[i].Y1 += lift;
    ListItems[i].Y2 += lift;
  }
}

int32_t HighlightedListItem() {
  if (ListOpen != 1) return -1;
  const int32_t n = BoundedItemCount();
  for (int32_t i = 0; i < n; ++i)
    if (ListItems[i].VisualState == HoverState) return i;
  return -1;
}

namespace {
constexpr int kUpKey = 101, kDownKey = 103;

// The window's click at a point given in window pixels, y upwards.
void ClickAt(int32_t x, int32_t yUp, bool release) {
  // The callback counts y downwards, hence the subtraction; state 0 is the press and 1 the
  // release.
  MouseCallback(0, 0, x, WindowHeight - yUp);
  if (release) MouseCallback(0, 1, x, WindowHeight - yUp);
}

// A press beside the list, left of the window where nothing lies.
void CloseAsBeside() {
  PromptLine.clear();
  ClickAt(-1, -1, false);
}
}  // namespace

bool OpenListTakesKeys() { return ListOpen == 1 && !AlertShown(); }

void OpenListKey(unsigned char key) {
  if (key == 27) {
    CloseAsBeside();
  } else if (key == 13) {
    const int32_t i = HighlightedListItem();
    if (i < 0) return CloseAsBeside();
    const ButtonRecord& item = ListItems[i];
    // An item is chosen on the release, so both halves of the click are sent, at the middle of the
    // row.
    ClickAt((item.X1 + item.X2) / 2, (item.Y1 + item.Y2) / 2, true);
  }
}

void OpenListSpecialKey(int key) {
  if (key != kUpKey && key != kDownKey) return;
  const int32_t n = BoundedItemCount();
  if (n == 0) return;
  const int32_t at = HighlightedListItem();
  const int32_t step = key == kDownKey ? 1 : -1;
  // With nothing highlighted, Down starts at the first row and Up at the last; otherwise the ends
  // hold without wrapping.
  const int32_t next = at < 0 ? (step > 0 ? 0 : n - 1) : std::clamp(at + step, 0, n - 1);
  for (int32_t i = 0; i < n; ++i) ListItems[i].VisualState = i == next ? HoverState : IdleState;
}

void CloseListOfScreenLeft() {
  if (ListOpen != 0) CloseDropDownList();
}

void DrawListItem(ButtonRecord& item) {
  glDisable(GL_TEXTURE_2D);
  const ButtonColour c = BackgroundColour(item.VisualState);
  glColor4f(c.r, c.g, c.b, c.a);
  FillRect(item.X1, item.Y1, item.X2, item.Y2, -3);
  glColor4f(0.1f, 0.1f, 0.1f, 0.4f);
  DrawPushOutline(item, -2);
  if (!item.Caption.empty()) {
    glColor4f(0.1f, 0.1f, 0.1f, 0.4f);
    DrawTextAnywhere(ButtonFont, item.Caption, item.X1 + 4, item.Y1 + 4);
  }
}

void DrawOpenList() {
  if (ListOpen != 1) return;
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.6f, 0.3f, 0.5f, 0.4f);
  if (ListBeside) {
    // The column, and the opener's row from the column to the opener's far
    // edge; the two do not overlap, so no pixel is blended twice.
    const Column c = BesideColumn();
    FillRect(c.x1, c.y1, c.x2, c.y2, -4);
    // For an opener at 300..400 and a column at 98..252, the row's box runs from 252 to 402.
    const float rowY1 = ListFrame.Y1 - 2, rowY2 = ListFrame.Y2 + 2;
    if (c.x2 <= ListFrame.X1 - 2)
      FillRect(c.x2, rowY1, ListFrame.X2 + 2, rowY2, -4);
    else if (c.x1 >= ListFrame.X2 + 2)
      FillRect(ListFrame.X1 - 2, rowY1, c.x1, rowY2, -4);
  } else {
    const float x1 = ListFrame.X1 - 2, x2 = ListFrame.X2 + 2;
    const float y1 = OpenListBottom() - 2, y2 = OpenListTop() + 2;
    FillRect(x1, y1, x2, y2, -4);
  }
  // The box covers the opener's row too, so its caption is drawn again over it.
  if (!ListFrame.Caption.empty()) {
    glColor4f(0.1f, 0.1f, 0.1f, 0.4f);
    DrawTextAnywhere(ButtonFont, ListFrame.Caption, ListFrame.X1 + 4, ListFrame.Y1 + 4);
  }
  const int32_t n = BoundedItemCount();
  for (int32_t i = 0; i < n; ++i) DrawListItem(ListItems[i]);
}
