/*
 * Writes one line per reported event to standard error and flushes it at once. Screen states and
 * progress names are compared with the last reported value first, so repeats print nothing.
 */
#include "platform/trace.h"

#include <cstdio>
#include <cstdlib>

namespace {
int32_t LastTracedState = 0;
std::string LastTracedProgress;
}

bool TraceEnabled() {
  // Looked up once, on the first call: later changes to the environment have no effect, and an
  // empty value still counts as set.
  static const bool enabled = std::getenv("SONOPTRA_TRACE") != nullptr;
  return enabled;
}

void TraceScreenState(int32_t state) {
  if (state == LastTracedState) return;
  if (TraceEnabled()) {
    std::fprintf(stderr, "screen %d -> %d\n", LastTracedState, state);
    std::fflush(stderr);
  }
  LastTracedState = state;
}

void TraceProgressName(const std::string& name) {
  if (name == LastTracedProgress) return;
  LastTracedProgress = name;
  if (!TraceEnabled()) return;
  std::fprintf(stderr, "progress %s\n", name.c_str());
  std::fflush(stderr);
}

void TraceStop(int32_t stopNumber, int32_t errorHint) {
  if (!TraceEnabled()) return;
  std::fprintf(stderr, "stop %d hint %d\n", stopNumber, errorHint);
  std::fflush(stderr);
}

void TraceLine(const std::string& line) {
  if (!TraceEnabled()) return;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}
