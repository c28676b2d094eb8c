/*
 * Finds one setting by scanning text of "key = value" lines. ReadSetting loads the file anew on
 * each call and passes its text to FindSetting, so an edited file takes effect at the next lookup.
 */
#include "users/settings.h"

#include <cstdio>

#include "platform/paths.h"
#include "core/program_cells.h"

namespace {
// A settings file is a handful of short lines; anything larger is not ours.
constexpr long long kMaxSettingsBytes = 65536;

std::string Trim(const std::string& s) {
  // Carriage returns count as blanks, so files with Windows line ends work. All-blank text gives
  // an empty string.
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}
}  // namespace

bool FindSetting(const std::string& text, const std::string& key, std::string& value) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The first matching line wins. Only its first '=' divides, so "a = b=c" gives "b=c".
    if (Trim(line.substr(0, eq)) != key) continue;
    value = Trim(line.substr(eq + 1));
    return true;
  }
  return false;
}

std::string SettingsFilePath() { return ResolvePath(DataFolder + "Sonoptra.conf"); }

bool ReadSetting(const std::string& key, std::string& value) {
  if (DataFolder.empty()) return false;
  const std::string path = SettingsFilePath();
  const long long size = FileSize(path);
  if (size < 0 || size > kMaxSettingsBytes) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  // A short read leaves no zero bytes at the end.
  text.resize(got);
  return FindSetting(text, key, value);
}
