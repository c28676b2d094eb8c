// The SoundFont the accompaniments are rendered with: the setting, else Debian's.
#include "platform/media_layer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

// Puts the setting back as the test found it.
struct SavedSetting {
  SavedSetting() {
    if (const char* v = std::getenv("SONOPTRA_SOUNDFONT")) value = v;
  }
  ~SavedSetting() {
    if (value)
      ::setenv("SONOPTRA_SOUNDFONT", value->c_str(), 1);
    else
      ::unsetenv("SONOPTRA_SOUNDFONT");
  }
  std::optional<std::string> value;
};

TEST(FindSoundFont, TheSettingWhenItNamesOneElseDebians) {
  const SavedSetting saved;
  ::unsetenv("SONOPTRA_SOUNDFONT");
  const std::string debians = FindSoundFont();
  if (debians.empty()) SONOPTRA_MISSING() << "no General MIDI SoundFont from Debian is installed";
  testsupport::TempDir dir;
  const std::string own = dir / "own.sf2";
  testsupport::WriteFile(own, std::string("RIFF\x04\0\0\0sfbk", 12));
  struct Case {
    std::string setting;
    std::string found;
  } cases[] = {
      {"", debians},  // set but empty: no setting
      {own, own},
      {"/nonexistent.sf2", ""},  // one that cannot be read is not replaced by Debian's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SONOPTRA_SOUNDFONT=" + c.setting);
    ::setenv("SONOPTRA_SOUNDFONT", c.setting.c_str(), 1);
    EXPECT_EQ(FindSoundFont(), c.found);
    EXPECT_EQ(StartMediaLayer(), !c.found.empty());
  }
}

}  // namespace
