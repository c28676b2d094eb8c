// Sonoptra.conf: the settings that stand in for built-in secrets.
#include "framework.h"

namespace {
const bool registered = datagen::RegisterGroup({
    "settings",
    "1",
    {},
    [](const datagen::BuildContext& ctx) {
      return datagen::WriteWholeFile(ctx.out + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
    },
});
}  // namespace
