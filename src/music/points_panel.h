// The points panels at the right of every exercise screen: "Points to earn"
// (PointsToEarn, with a red-green-blue flash when a help lowers it) and
// "Points earned" (a running value the singing lessons pass).
//
// The flash: TriggerPointsHighlight(1) sets phase 1 with 0 ticks; each panel
// draw that finds 0 ticks moves 1 -> 2 -> 3 -> 0 and loads 25 ticks, and
// every draw in a phase other than 0 counts one tick down. So red shows for
// one draw, green and blue for 25 each.
#pragma once
#include <cstdint>

// The panels' box, window pixels with y upwards.
constexpr int32_t kPointsPanelLeft = 920;
constexpr int32_t kPointsPanelRight = 1065;
constexpr int32_t kPointsPanelBottom = 565;
constexpr int32_t kPointsPanelTop = 620;

void DrawPointsEarned(int32_t value);
void DrawPointsToEarn();
// PlayedVoiceCount := the number of the highest active played voice (0 for none).
void UpdatePlayedVoiceCount();

// The flash step DrawPointsToEarn takes after drawing.
void AdvancePointsHighlight();
