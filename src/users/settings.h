// Sonoptra.conf in the data folder: "key = value" lines holding the settings
// that must not be built into the program (the default administrator password).
#pragma once
#include <string>

// The value of key in DataFolder + "Sonoptra.conf", blanks around key and
// value removed. False when the file cannot be read or has no such key.
bool ReadSetting(const std::string& key, std::string& value);

// The same lookup in the given text, for callers that already hold it.
bool FindSetting(const std::string& text, const std::string& key, std::string& value);

// The settings file's path below DataFolder.
std::string SettingsFilePath();
