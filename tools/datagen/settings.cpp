// Sonoptra.conf: the settings that stand in for built-in secrets.
// alsoft.conf: OpenAL Soft's settings for the program's sound output.
#include "framework.h"

namespace {
// Periods of 1024 frames; of the five asked for, PulseAudio grants four (93 ms
// at 44,100 Hz), one more than the library's default gets: room for a late
// wake-up on a busy machine. The mixer asks for a real-time priority where
// it may have one.
constexpr const char* kOpenAlSettings =
    "# OpenAL Soft settings of Sonoptra's sound output (the program points ALSOFT_CONF here).\n"
    "[general]\n"
    "period_size = 1024\n"
    "periods = 5\n"
    "rt-prio = 1\n";

const bool registered = datagen::RegisterGroup({
    "settings",
    "2",
    {},
    [](const datagen::BuildContext& ctx) {
      return datagen::WriteWholeFile(ctx.out + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n") &&
             datagen::WriteWholeFile(ctx.out + "alsoft.conf", kOpenAlSettings);
    },
});
}  // namespace
