#include <AL/alc.h>
#include <AL/alext.h>

#include "core/program_cells.h"
#include "media/accompaniment_load.h"
#include "media/ogg_prefetch.h"
#include "media/sample_bank.h"
#include "media/texture_pack.h"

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
  // No worker may be inside OpenAL (or reading ahead) while the program ends.
  FinishSampleBankDecoding();
  FinishOggPrefetch();
  FinishPackPrefetch();
  FinishAccompanimentLoad();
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
