// Plain shapes the screens draw their panels and frames with (no texture,
// in the current colour unless said otherwise).
#pragma once
#include <cstdint>
#include <string>

// A filled rectangle with corners (x1, y1) and (x2, y2) at depth z.
void FillRect(double x1, double y1, double x2, double y2, double z);
// The same rectangle covered by the bound texture, its first image row at
// the top (y2). A texture holding only part of its picture (below) is laid
// where that part lies in the whole picture.
void FillTexturedRect(double x1, double y1, double x2, double y2, double z);

// A picture uploaded without its empty (fully transparent) margins: the
// texture coordinates of the whole picture's left, right, top and bottom
// edges in the texture that holds the rest. The texture's border is clear,
// so the margins stay transparent.
struct TextureCrop {
  float left, right, top, bottom;
};
void SetTextureCrop(uint32_t texture, TextureCrop crop);
// Before the texture's name is deleted (a name is used again).
void ForgetTextureCrop(uint32_t texture);
// The outline of that rectangle, drawn from (x1, y1) through (x2, y1),
// (x2, y2) and (x1, y2) back to the start.
void OutlineRect(double x1, double y1, double x2, double y2, double z);
// A line from (x1, y1) to (x2, y2) at depth z.
void DrawLine(double x1, double y1, double x2, double y2, double z);

// The olive rule under a screen's title lines, from x1 to x2 at height y.
void DrawRule(double x1, double x2, double y, double z = -6);
// A group frame: its title in green 5 pixels in from the left edge and 7
// above the top edge, and the green outline at depth -6 (corners as in
// OutlineRect). Leaves the green as the current colour.
void DrawTitledFrame(int32_t font, const std::string& title, double x1, double y1, double x2, double y2);
