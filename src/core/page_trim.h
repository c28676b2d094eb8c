// Gives the allocator's free pages back to the system on a worker thread.
#pragma once

// Asks for one trim a moment from now; asks made meanwhile share it. The
// trim runs off the main thread, so the tick that freed the memory does not
// pay for handing it back.
void TrimFreedPagesSoon();
// Stops the trimmer's worker (a trim in hand finishes first): the program's
// end. A later ask starts it again.
void EndPageTrims();
// The main thread has armed its next tick delayMs from now. A trim that is
// due runs in such a rest, when it leaves room for one: while it runs, the
// tick's own allocations would wait for the allocator's lock. Where no rest
// comes (no timer runs), a due trim runs after a few seconds all the same.
void NoteMainThreadRests(int delayMs);
// Whether a due trim waits for the main thread's rest.
bool TrimWaitsForRest();
