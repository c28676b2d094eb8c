#include "core/program_cells.h"

#include <AL/alc.h>
#include <AL/alext.h>

std::string DataFolder;
std::string WorkingFolder;
ALCdevice* CaptureDevice = nullptr;
ALCenum CaptureSamplesEnum = 0;
int32_t StartFailure = 0;
int32_t WindowWidth = 1124;
int32_t WindowHeight = 775;

namespace {
// A device whose sound server has gone is left to the system: closing it
// would wait for an answer that never comes.
bool StillConnected(ALCdevice* device) {
  if (alcIsExtensionPresent(device, "ALC_EXT_disconnect") != ALC_TRUE) return true;
  ALCint connected = ALC_TRUE;
  alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
  return connected != ALC_FALSE;
}
}  // namespace

void CloseSoundDevices() {
  if (CaptureDevice != nullptr) {
    if (StillConnected(CaptureDevice)) {
      alcCaptureStop(CaptureDevice);
      alcCaptureCloseDevice(CaptureDevice);
    }
    CaptureDevice = nullptr;
  }
  ALCcontext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  ALCdevice* output = alcGetContextsDevice(context);
  if (output != nullptr && !StillConnected(output)) return;
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  if (output != nullptr) alcCloseDevice(output);
}
