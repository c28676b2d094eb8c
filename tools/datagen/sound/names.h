// Names of the sample bank's files and the MIDI keys behind them.
#pragma once
#include <string>

namespace datagen::sound {

// Note names by pitch class from C, as the sample files spell them.
inline constexpr const char* kSharpNames[12] = {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "B"};
// The flat spellings of the sung notes, with their pitch classes.
inline constexpr const char* kFlatNames[5] = {"Des", "Es", "Ges", "As", "Bes"};
inline constexpr int kFlatClasses[5] = {1, 3, 6, 8, 10};

// MIDI key of a note class in an octave (C4 = 60).
constexpr int KeyOf(int pitchClass, int octave) { return 12 * (octave + 1) + pitchClass; }

// "C4", "Cis4" ... for key.
inline std::string SharpNoteName(int key) { return std::string(kSharpNames[key % 12]) + std::to_string(key / 12 - 1); }

// Sounds/ folder of the data folder being built.
inline std::string SoundsFolder(const std::string& out) { return out + "Sounds/"; }

}  // namespace datagen::sound
