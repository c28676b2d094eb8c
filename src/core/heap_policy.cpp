#include "core/heap_policy.h"

#include <malloc.h>

namespace {
// Pictures made into textures, unpacked pack pictures and decoded samples
// are megabytes each and are made and freed on several threads. The
// allocator's default raises its mapping threshold to the largest block freed
// so far (up to 32 MB); after the first picture is freed, such blocks come
// from the heap of the thread that made them and their pages stay behind when
// they are freed, until a trim finds them. Mapped on their own, they are given
// back as they are freed. Smaller blocks (narrator clips, sprites) stay in the
// heaps, where reusing them costs the main thread no fresh pages.
constexpr int kMappedBlockBytes = 1 << 20;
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
