// Stops and closes the capture device and closes the output context and
// device; called on the way out of the program, after the sample bank's,
// the prefetches' and the accompaniment's workers have finished.
#pragma once

void CloseSoundDevices();
