// How the allocator holds large blocks, set once as the program starts.
#pragma once

void SetHeapPolicy();
