/*
 * Small helpers for the whole program; only the random generator keeps state between calls.
 * SeedRandom just notes a seed, RandomNext builds the 624 words from it at the next draw and
 * refills them once all are used, and RandomBelow scales one such draw. The generator's cells have
 * no lock, so draws belong on one thread. The other routines work on their arguments alone.
 */
#include "core/util.h"

#include <cmath>
#include <cstring>
#include <vector>

const char* const VersionText = "Sonoptra version 1.24 (Linux) 2013/07/12 17:38:41";

namespace {
constexpr int kN = 624;
constexpr int kM = 397;
uint32_t State[kN];
int Index = kN;
uint32_t Seed = 5489u;
bool SeedPending = true;

void InitState() {
  State[0] = Seed;
  for (int i = 1; i < kN; ++i) State[i] = 1812433253u * (State[i - 1] ^ (State[i - 1] >> 30)) + static_cast<uint32_t>(i);
  Index = kN;
  SeedPending = false;
}

void Regenerate() {
  for (int i = 0; i < kN; ++i) {
    uint32_t y = (State[i] & 0x80000000u) | (State[(i + 1) % kN] & 0x7fffffffu);
    uint32_t v = State[(i + kM) % kN] ^ (y >> 1);
    if (y & 1u) v ^= 0x9908b0dfu;
    State[i] = v;
  }
  Index = 0;
}
}  // namespace

void SeedRandom(uint32_t seed) {
  Seed = seed;
  SeedPending = true;
}

uint32_t RandomNext() {
  if (SeedPending) InitState();
  if (Index >= kN) Regenerate();
  uint32_t y = State[Index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

int32_t RandomBelow(int32_t n) {
  if (n < 0) n += 1;
  uint64_t r = RandomNext();
  return static_cast<int32_t>((r * static_cast<uint64_t>(static_cast<uint32_t>(n))) >> 32);
}

uint32_t SwapBytes32(uint32_t value) {
  return ((value & 0xffu) << 24) | ((value & 0xff00u) << 8) | ((value >> 8) & 0xff00u) | (value >> 24);
}

double ParseDecimalText(const std::string& text) {
  double value = 0;
  int64_t divisor = 1;  // wide, so that long fractions cannot overflow
  bool after = false;
  for (char c : text.substr(0, kTextCapacity)) {
    // The divisor grows only while it is below 2^58, so its last step is from 10^17 to 10^18,
    // which still fits in 64 bits.
    if (after && divisor < (int64_t{1} << 58)) divisor *= 10;
    if (c == '.') {
      after = true;
    } else if (c >= '0' && c <= '9') {
      int d = c - '0';
      if (after)
        value += static_cast<double>(d) / static_cast<double>(divisor);
      else
        value = value * 10 + d;
    }
  }
  return value;
}

void CopyBytes(void* destination, const void* source, int32_t count) {
  if (count <= 0) return;
  std::memmove(destination, source, static_cast<std::size_t>(count));
}

// With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int32_t Round(double value) { return static_cast<int32_t>(std::nearbyint(value)); }
int64_t Round64(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

std::string LimitText(const std::string& text, std::size_t capacity) {
  return text.size() <= capacity ? text : text.substr(0, capacity);
}

// For example, 500 ms is 10.77 periods of 46.44 ms and gives 11 ticks.
int32_t MsToTicks(double ms) { return Round(ms / kTickPeriodMs); }
