/*
 * Polls the playback and capture devices and turns the first loss into one report and a lasting
 * change of screen. WatchSoundDevices is the entry: it lets FindLoss probe until SoundDeviceLost
 * is set, and from then on skips the probing but still asks for the loss screen. Until
 * RegisterSoundLossScreen has been given a routine, a loss is reported without a change of screen.
 */
#include "core/sound_watch.h"

#include <AL/alext.h>

#include <cstdio>

#include "core/program_cells.h"
#include "core/screens.h"
#include "core/stop.h"
#include "core/timer.h"

uint8_t SoundDeviceLost = 0;
uint8_t CaptureDeviceSilent = 0;

namespace {
void (*ShowSoundLossScreen)() = nullptr;
}  // namespace

void RegisterSoundLossScreen(void (*show)()) { ShowSoundLossScreen = show; }

bool SoundDeviceConnected(ALCdevice* device) {
  if (device == nullptr || alcIsExtensionPresent(device, "ALC_EXT_disconnect") != ALC_TRUE) return true;
  // Preset to connected, so a query that writes nothing does not count as a loss.
  ALCint connected = ALC_TRUE;
  alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
  return connected != ALC_FALSE;
}

std::string SoundLostAccount(const std::string& output, const std::string& input, bool inputSilent) {
  std::string what;
  if (!output.empty()) what = "the sound output \"" + output + "\" is gone";
  if (!output.empty() && !input.empty()) what += ", and ";
  if (!input.empty())
    what += "the microphone \"" + input + (inputSilent ? "\" delivers no sound" : "\" is gone");
  return "Sonoptra cannot go on: " + what +
         " (the sound server stopped or does not answer, or the device was unplugged).\nRestart the sound server, "
         "or plug the device in again, then start the program again; what was saved before is kept.\n";
}

namespace {
std::string DeviceName(ALCdevice* device, ALCenum which) {
  const ALCchar* name = alcGetString(device, which);
  // Clears the error a failed name query may leave, so that a later check does not pick it up.
  alcGetError(device);
  return name != nullptr && *name != 0 ? name : "default";
}

bool FindLoss() {
  ALCcontext* context = alcGetCurrentContext();
  ALCdevice* output = context != nullptr ? alcGetContextsDevice(context) : nullptr;
  const bool outputGone = !SoundDeviceConnected(output);
  const bool inputGone = !SoundDeviceConnected(CaptureDevice);
  // The silent flag counts only while a capture device is open.
  const bool inputSilent = CaptureDevice != nullptr && CaptureDeviceSilent;
  if (!outputGone && !inputGone && !inputSilent) return false;
  SoundDeviceLost = 1;
  const std::string input = inputGone || inputSilent ? DeviceName(CaptureDevice, ALC_CAPTURE_DEVICE_SPECIFIER) : "";
  // A microphone both gone and silent is told as gone; with an empty input name the last argument
  // is not read.
  const std::string account =
      SoundLostAccount(outputGone ? DeviceName(output, ALC_DEVICE_SPECIFIER) : "", input, !inputGone);
  std::fputs(account.c_str(), stderr);
  std::fflush(stderr);
  // The log gets only the account's first line, without its line feed, as WriteLogNote adds its
  // own line end.
  WriteLogNote(account.substr(0, account.find('\n')));
  // A gone device is not stopped: the call could wait on a server that
  // never answers. Without a capture the timer keeps its own grid.
  CaptureRunning = 0;
  return true;
}
}  // namespace

bool WatchSoundDevices() {
  if (!SoundDeviceLost && !FindLoss()) return false;
  // Also a job that ran on across the finding (a modal loop) may not lead
  // anywhere else.
  if (ScreenState != ScreenTerminate && ScreenState != ScreenQuit && ShowSoundLossScreen != nullptr)
    ShowSoundLossScreen();
  return true;
}
