// Whether the program's window still exists. The window manager's close
// button does not end the program by itself: the timer notices and ends it.
#pragma once

// Sets the library to keep running when the window is closed and watches for it.
void WatchWindowClose();
bool ProgramWindowExists();
