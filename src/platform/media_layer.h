// The media layer that turns MIDI accompaniments into sound: FluidSynth with
// a General MIDI SoundFont.
#pragma once
#include <string>

// The SoundFont to render with: $SONOPTRA_SOUNDFONT when set and not empty,
// else the General MIDI SoundFonts Debian installs. Empty when none is readable.
std::string FindSoundFont();

// True when the synthesizer library works and a SoundFont was found.
bool StartMediaLayer();
