#include "core/heap_policy.h"

#include <malloc.h>

namespace {
// Pictures made into textures, unpacked pack pictures and decoded samples
// are megabytes each; narrator clips, sprites and the smaller pictures of a
// page are a few hundred kB. All are made and freed on several threads. The
// allocator's default raises its mapping threshold to the largest block freed
// so far (up to 32 MB); after the first picture is freed, such blocks come
// from the heap and their pages stay behind when they are freed, until a trim
// finds them, and a trim holds the heap's lock, which the main thread's next
// allocation waits for, while it hands them back page by page. Mapped on
// their own, they are given back as they are freed, by the thread that frees
// them and without the heap's lock. The driver's blocks for drawing a frame
// (64 kB and a little over, and smaller) are made and freed every frame: they
// stay in the heap, where reusing them costs no system call.
constexpr int kMappedBlockBytes = 128 << 10;
// Setting the mapping threshold also fixes the trim threshold at its 128 kB
// default: a frame that frees more than that at a heap's top would shrink the
// heap, and the next frame grow it again. A few MB of free top stays in each
// heap instead; what a lesson frees in bulk is given back by the trims asked
// for where it frees it (core/page_trim).
constexpr int kKeptTopBytes = 4 << 20;
// The workers (sound decoding, pack reading, the mixer, the sound server's
// threads) would each get a heap of their own. A trim gives back only the
// free pages inside such a heap, never its free top, which stays up to the
// trim threshold above: a few MB per heap, more heaps as more threads run at
// once, and the program held a little more after each lesson that started
// workers. With the one heap, every free page is within reach of the trim
// asked for after a lesson. The workers allocate rarely (a decoded clip, an
// unpacked picture), so they seldom wait for the heap's lock.
constexpr int kHeaps = 1;
}  // namespace

void SetHeapPolicy() {
  mallopt(M_ARENA_MAX, kHeaps);
  mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptTopBytes);
}
