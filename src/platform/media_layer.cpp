/*
 * Picks a SoundFont by its header and checks that FluidSynth can create settings.
 */
#include "platform/media_layer.h"

#include <fluidsynth.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// A SoundFont is a RIFF file of form "sfbk".
bool LooksLikeSoundFont(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[12] = {};
  // Bytes 4 to 7 hold the RIFF size and are not compared.
  const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
                  std::memcmp(head + 8, "sfbk", 4) == 0;
  std::fclose(f);
  return ok;
}
}  // namespace

// A SONOPTRA_SOUNDFONT file that fails the header check yields empty, without trying the installed
// fonts.
std::string FindSoundFont() {
  // An empty setting is no setting.
  if (const char* v = std::getenv("SONOPTRA_SOUNDFONT"); v != nullptr && *v != 0)
    return LooksLikeSoundFont(v) ? std::string(v) : std::string();
  for (const char* p : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                        "/usr/share/sounds/sf3/FluidR3_GM.sf3"})
    if (LooksLikeSoundFont(p)) return p;
  return {};
}

bool StartMediaLayer() {
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) return false;
  // Made only as a probe, so it is freed at once.
  delete_fluid_settings(settings);
  return !FindSoundFont().empty();
}
