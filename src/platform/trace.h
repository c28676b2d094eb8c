// Observability for tests: with $SONOPTRA_TRACE set, one line on standard
// error for every change of the screen state and for every fatal stop.
#pragma once
#include <cstdint>

bool TraceEnabled();
// Reports a screen change when the state differs from the last reported one.
void TraceScreenState(int32_t state);
void TraceStop(int32_t stopNumber, int32_t errorHint);
