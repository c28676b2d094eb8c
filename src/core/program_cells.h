// Folder core: what every screen shares: screen state and dispatch, timer, fatal stop, util, the guard
// against nested drawing, the frame recorder, the learner's and the window's cells. May use: platform.

// The window-level cells start-up sets and every floor reads: the data and
// working folders, the capture device, the start failure and the window size.
#pragma once
#include <AL/alc.h>

#include <cstdint>
#include <string>

extern std::string DataFolder;     // ends with "/"
extern std::string WorkingFolder;  // ends with "/"
extern ALCdevice* CaptureDevice;
extern ALCenum CaptureSamplesEnum;
extern int32_t StartFailure;  // 0 none, 1 sound input unusable, 2 media layer missing, 3 sound device lost
extern int32_t WindowWidth;
extern int32_t WindowHeight;
