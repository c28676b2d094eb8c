/*
 * Holds the single definition of each shared cell, with its value before start-up.
 */
#include "core/program_cells.h"

#include <AL/alc.h>

std::string DataFolder;
std::string WorkingFolder;
ALCdevice* CaptureDevice = nullptr;
ALCenum CaptureSamplesEnum = 0;
int32_t StartFailure = 0;
int32_t WindowWidth = 1124;
int32_t WindowHeight = 775;
