// System clocks.
#pragma once
#include <cstdint>

// Milliseconds of the monotonic clock, cut to 32 bits.
uint32_t SystemTickCount();
// The random seed: $SONOPTRA_SEED when set (for reproducible runs), else the tick count.
uint32_t RandomSeedFromSystem();
