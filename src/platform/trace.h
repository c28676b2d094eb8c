// Observability for tests: with $SONOPTRA_TRACE set, one line on standard
// error for every change of the screen state, of a lesson's progress name
// and for every fatal stop, the replay's positions (where its sound and its
// score stand) and where a capture begins.
#pragma once
#include <cstdint>
#include <string>

bool TraceEnabled();
// Reports a screen change when the state drawn differs from the last reported one.
void TraceScreenState(int32_t state);
// Reports a lesson's progress name when it differs from the last reported one.
void TraceProgressName(const std::string& name);
void TraceStop(int32_t stopNumber, int32_t errorHint);
// Any other line a screen reports for tests (the replay's play position).
void TraceLine(const std::string& line);
