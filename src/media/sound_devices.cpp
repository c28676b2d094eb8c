#include "media/sound_devices.h"

#include <AL/alc.h>

#include "core/page_trim.h"
#include "core/program_cells.h"
#include "core/sound_watch.h"
#include "media/accompaniment_load.h"
#include "media/ogg_prefetch.h"
#include "media/sample_bank.h"
#include "media/texture_pack.h"
#include "media/worker_handoff.h"

void CloseSoundDevices() {
  // No worker may be inside OpenAL (or reading ahead, or trimming the heap)
  // while the program ends.
  FinishSampleBankDecoding();
  FinishOggPrefetch();
  EndPackPrefetches();
  FinishAccompanimentLoad();
  EndPageTrims();
  EndWorkerAlContext();
  // A device whose sound server has gone is left to the system: closing it
  // would wait for an answer that never comes.
  if (CaptureDevice != nullptr) {
    if (SoundDeviceConnected(CaptureDevice)) {
      alcCaptureStop(CaptureDevice);
      alcCaptureCloseDevice(CaptureDevice);
    }
    CaptureDevice = nullptr;
  }
  ALCcontext* context = alcGetCurrentContext();
  if (context == nullptr) return;
  ALCdevice* output = alcGetContextsDevice(context);
  if (output != nullptr && !SoundDeviceConnected(output)) return;
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  if (output != nullptr) alcCloseDevice(output);
}
