// Folder app, the top floor: start-up, main, the screen table, the start and terminate screens.
// May use: every floor.

// Program start-up; it sets the window-level cells of core/program_cells.h.
#pragma once
#include <string>
#include <vector>

#include "platform/paths.h"
#include "core/program_cells.h"

// The entry: sets everything up and enters the event loop; never returns.
[[noreturn]] void ProgramMain(int argc, char** argv);

// Hands the lower floors every routine of a higher floor they call, each
// through the lower floor's own Register call: the screens to the dispatch;
// the pictures and samples prepared around each screen's frame (media,
// singing); the save box and the open drop-down list that take the keys
// while open (gui); the closing of the sound devices when the window has
// gone (media); the screen that explains a lost sound device (app); the
// building of the exercise options screen's controls when a lesson is
// prepared (course). Nothing else reaches up a floor. ProgramMain does this
// first; the tests before each test.
void RegisterFloorRoutines();

// A write past the file-size limit fails (EFBIG) instead of killing the
// program, so that it ends in the writer's logged stop with no temporary
// file left behind. ProgramMain calls this first.
void IgnoreFileSizeSignal();

// The log's line for what MakeFolderOwnerOnly narrowed in folder at start.
std::string NarrowedModesNote(const std::string& folder, const std::vector<NarrowedMode>& narrowed);

// The drawing thread (the caller) comes before the machine's ordinary
// threads where the user may give it a real-time priority (within
// RLIMIT_RTPRIO, or with CAP_SYS_NICE), so that a busy machine does not put
// off a tick between its wake and the sound it starts; elsewhere it stays as
// it is. The threads it starts from then on start as ordinary threads, as
// the kernel resets them. True when it was raised.
bool RaiseDrawingThread();

// Sound output on the default device (alutInit), buffered as the settings
// file at settingsPath says (unless ALSOFT_CONF names another), its threads
// started at a real-time priority where the user may raise one and at the
// ordinary one elsewhere, without a word on standard error.
void OpenSoundOutput(const std::string& settingsPath);

void InitProjection();
void ReshapeCallback(int width, int height);
void EntryCallback(int state);

// Opens the default capture device (44,100 Hz, 16-bit mono, five seconds of
// buffer) and sets StartFailure and ScreenState when it cannot be used.
void OpenCaptureDevice();
// Chooses the first screen: the start screen, unless the sound input or the
// media layer cannot be used (then the terminate screen, which says why).
void CheckStartFailures();
