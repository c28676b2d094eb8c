/*
 * Controls the calling thread's floating-point environment through fenv.
 */
#include "platform/fpu.h"

#include <fenv.h>

void MaskAllFpExceptions() {
  fedisableexcept(FE_ALL_EXCEPT);
  // Clears flags already raised; masking alone leaves them set.
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
}

FpuState SaveFpuState() {
  FpuState s;
  std::fegetenv(&s.env);
  return s;
}

void RestoreFpuState(const FpuState& state) { std::fesetenv(&state.env); }

bool AllFpExceptionsMasked() { return fegetexcept() == 0; }
