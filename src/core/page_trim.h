// Gives the allocator's free pages back to the system on a worker thread.
#pragma once

// Asks for one trim a moment from now; asks made meanwhile share it. The
// trim runs off the main thread, so the tick that freed the memory does not
// pay for handing it back.
void TrimFreedPagesSoon();
