// The floating-point state the program runs in: all exceptions masked,
// rounding to nearest. Saved and restored around every windowing-library call.
#pragma once
#include <cfenv>

struct FpuState {
  std::fenv_t env;
};

// Masks every floating-point exception and selects round-to-nearest.
void MaskAllFpExceptions();
FpuState SaveFpuState();
void RestoreFpuState(const FpuState& state);
// True when every exception is masked (nothing can trap).
bool AllFpExceptionsMasked();
