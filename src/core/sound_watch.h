// The sound devices' watch. A sound server that ends, or a device that is
// unplugged, leaves OpenAL's device disconnected for good: nothing sounds and
// the microphone delivers nothing more. The screens' dispatch asks before and
// after every drawn frame; the first time a device is found gone, the program
// says so on standard error and in its log, lets the capture go and hands
// over to the sound-loss screen registered at start-up, which shows the
// learner the same in the window.
// Closing that screen ends the program; what the learner earned before the
// loss is in the users and score files already, and a take the dead
// microphone ended is never judged.
#pragma once
#include <AL/alc.h>

#include <cstdint>
#include <string>

extern uint8_t SoundDeviceLost;  // 1 once a device was found gone; never cleared
// 1 after a wait for captured samples ran out, or found the capture device
// gone; cleared when a take starts. A microphone that delivers nothing for
// that long counts as lost: its take is not to be judged.
extern uint8_t CaptureDeviceSilent;
// The routine that leads the window to the screen that explains the loss,
// registered at start-up by the floor that has that screen
// (RegisterFloorRoutines); without one the window stays where it is.
void RegisterSoundLossScreen(void (*show)());

// False once the device's connection is gone (ALC_EXT_disconnect); a device
// without the extension counts as connected. Asking costs no lock. A gone
// capture device is called no more: its library may hold its own lock for
// good (a stream that still had a piece of the server's shared memory
// waits for it), and any call that takes that lock would wait with it.
bool SoundDeviceConnected(ALCdevice* device);

// Checks the output device and CaptureDevice (and CaptureDeviceSilent); true
// once either was lost. Then, whenever the screen is another than the
// terminate screen (or the quit), the registered sound-loss screen is shown.
bool WatchSoundDevices();

// What standard error is told: the devices that went, by name ("" for one
// that is still there), and what to do. inputSilent: the microphone is still
// connected but delivers nothing.
std::string SoundLostAccount(const std::string& output, const std::string& input, bool inputSilent);
