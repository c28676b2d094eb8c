// Background threads of the program.
#pragma once

// Gives the calling thread a lower scheduling priority, so that work done in
// the background (decoding while the start screen loads) never takes the
// processor from the thread that draws and answers the learner.
void LowerThreadPriority();
