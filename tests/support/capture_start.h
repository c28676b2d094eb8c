// A capture start stepped through at once, as the ticks of a screen step
// through it with nothing between them.
#pragma once
#include "core/timer.h"
#include "singing/capture.h"

namespace testsupport {
// True when the capture started, false when the device stayed silent.
inline bool StartCaptureSettled() {
  CaptureStart step = StepCaptureStart();
  while (step == CaptureStart::Settling) step = StepCaptureStart();
  // No timer runs here to take the start's request for an early tick.
  CaptureStartPending = 0;
  return step == CaptureStart::Started;
}
}  // namespace testsupport
