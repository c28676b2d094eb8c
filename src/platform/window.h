// Whether the program's window still exists. The window manager's close
// button does not end the program by itself: the timer notices and ends it.
#pragma once

// Sets the library to keep running when the window is closed and watches for it.
void WatchWindowClose();
bool ProgramWindowExists();

// Calls lost, which must not return, when the connection to the display
// breaks (the display's server went away). Without it the window library
// ends the program through its exit handlers.
void WatchDisplayConnection(void (*lost)(const char* display));

// Calls failed, which must not return, with what went wrong when the window
// library gives up (no display to open, no visual it can use, a call it
// refuses) or the display refuses a request (a window destroyed under the
// program). Without it either ends the program with exit code 1 and a word
// on standard error only. Set before the library starts, so that its start
// is watched too.
void WatchWindowSystemErrors(void (*failed)(const char* what));
