/*
 * Reads the monotonic clock, which also seeds randomness unless the environment supplies a number.
 */
#include "platform/clock.h"

#include <cstdlib>
#include <ctime>

uint32_t SystemTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

uint32_t RandomSeedFromSystem() {
  if (const char* v = std::getenv("SONOPTRA_SEED"); v && *v) {
    char* end = nullptr;
    unsigned long long s = std::strtoull(v, &end, 10);
    // Text after the digits, as in 12x, falls through to the tick count.
    if (end && *end == '\0') return static_cast<uint32_t>(s);
  }
  return SystemTickCount();
}
