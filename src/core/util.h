// Small routines shared by every subsystem: the one random generator, byte
// order, a tolerant decimal reader, a byte copy, rounding and the version text.
#pragma once
#include <cstdint>
#include <string>

extern const char* const VersionText;

// Seeds the program's one MT19937 generator; the state is rebuilt at the
// next draw.
void SeedRandom(uint32_t seed);
// The next raw 32-bit output of the generator.
uint32_t RandomNext();
// A random integer from 0 to n - 1 (0 for n = 0): the upper half of the
// 64-bit product of the next output and n.
int32_t RandomBelow(int32_t n);

uint32_t SwapBytes32(uint32_t value);

// Reads a decimal number with an optional point, skipping every other character.
double ParseDecimalText(const std::string& text);

// Copies count bytes; overlapping ranges are copied as through a temporary.
void CopyBytes(void* destination, const void* source, int32_t count);

// Real to integer, halves to even (the program's one rounding rule).
int32_t Round(double value);
int64_t Round64(double value);

// Texts hold at most 255 characters; longer assignments keep the first ones.
constexpr std::size_t kTextCapacity = 255;
std::string LimitText(const std::string& text, std::size_t capacity = kTextCapacity);

// Milliseconds per timer tick (one 2048-sample block at 44,100 Hz).
constexpr double kTickPeriodMs = 2048.0 / 44.1;
// A length of t ms as a whole number of timer ticks.
int32_t MsToTicks(double ms);
