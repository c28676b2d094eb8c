// The small oscilloscope of the singing screens: 301 samples of the smoothed
// analysis window from a rising zero crossing, so that a steady tone stands
// still, over a baseline, with the block's frequency as "f=" text.
#pragma once
#include <cstdint>
#include <string>

// The pitch-event kind the trace starts at; kept for the program's lifetime.
extern int32_t ScopeTriggerKind;

// The window position the trace starts at, searched over the first 1000
// entries of an event map; may change ScopeTriggerKind.
int32_t ScopeTraceStart(const int32_t* eventMap);
// The trace's height for one smoothed sample.
uint8_t ScopePointHeight(int16_t sample);
// The frequency text for a frequency in Hz.
std::string ScopeFrequencyText(double hz);

// Draws the scope of the current window and block when the Scope option is on.
void DrawScope();
