// Sonoptra.conf: the settings that stand in for built-in secrets.
// alsoft.conf: OpenAL Soft's settings for the program's sound output.
#include "framework.h"

namespace {
// Eight periods of 1024 frames: PulseAudio queues all of them (186 ms at
// 44,100 Hz, a tone starting at most that long after its click). On a busy
// machine the sound path, real-time threads included, stalls for about
// 100 ms now and then; five periods (116 ms) ran dry in such stalls and broke
// tones about three times as often as eight. No real-time priority is asked
// of OpenAL: it would ask for it each time it starts its mixer and complain
// on standard error where the user may not have it; the mixer takes it from
// the thread that opens the device, which the program raises where it may.
constexpr const char* kOpenAlSettings =
    "# OpenAL Soft settings of Sonoptra's sound output (the program points ALSOFT_CONF here).\n"
    "[general]\n"
    "period_size = 1024\n"
    "periods = 8\n";

const bool registered = datagen::RegisterGroup({
    "settings",
    "4",
    {},
    [](const datagen::BuildContext& ctx) {
      return datagen::WriteWholeFile(ctx.out + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n") &&
             datagen::WriteWholeFile(ctx.out + "alsoft.conf", kOpenAlSettings);
    },
});
}  // namespace
