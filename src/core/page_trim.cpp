#include "core/page_trim.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "platform/sound_output.h"

namespace {
// A trim holds the allocator's lock while it hands back page after page, and
// the main thread's next allocation waits for it: a busy machine that
// preempted the trim halfway held a tick for a hundred milliseconds and more.
// At a real-time priority, where the system allows one, no ordinary thread
// comes before the trim. Counting the heap's free bytes walks its free lists
// under the same lock, so it runs at that priority too.
std::size_t HeapFreeBytes() {
  const SoundThreadPriority beforeOrdinaryThreads;
  return mallinfo2().fordblks;
}

// Trims; the heap's free bytes before the trim.
std::size_t TrimNow() {
  const SoundThreadPriority beforeOrdinaryThreads;
  const std::size_t freeBefore = mallinfo2().fordblks;
  malloc_trim(0);
  return freeBefore;
}

struct Trimmer {
  std::mutex lock;
  std::condition_variable asked;
  std::condition_variable rests;
  bool pending = false;
  bool started = false;
  bool rested = false;  // the main thread rests with room for a trim
};

// Read on every tick without the trimmer's lock: true while a due trim waits.
std::atomic<bool> WaitingForRest{false};

// A rest this long leaves room for a trim, which takes a few ms and, on a
// heap a lesson has just freed much of, a few tens.
constexpr int kRestRoomMs = 25;
// Without a rest (no timer runs, or a machine so busy that no tick leaves
// room), the trim runs this late.
constexpr int kRestWaitMs = 3000;

// Waits, with the trimmer's lock held, until the main thread rests.
void AwaitRest(Trimmer& t, std::unique_lock<std::mutex>& hold) {
  t.rested = false;
  WaitingForRest = true;
  t.rests.wait_for(hold, std::chrono::milliseconds(kRestWaitMs), [&] { return t.rested; });
  WaitingForRest = false;
}

// Never destroyed: the worker may still wait on it while the program ends.
Trimmer& TheTrimmer() {
  static Trimmer* t = new Trimmer;
  return *t;
}

// What is freed in the seconds after a trim stays with the program until the
// next one: the driver frees the blocks it bins a frame in as the frame ends,
// megabytes for the full frames of a screen just entered, which may come
// after the trim where the machine is busy. Freed memory that grows by a few
// MB within those seconds is trimmed once more. (The allocator counts the
// pages given back as free still: only growth since before the trim counts.)
constexpr std::size_t kLateFreeBytes = 2 << 20;
constexpr int kLateWatchMs = 6000;
constexpr int kLateLookMs = 200;

void TrimLateFrees(Trimmer& t, std::size_t least) {
  for (int waited = 0; waited < kLateWatchMs; waited += kLateLookMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kLateLookMs));
    {
      const std::lock_guard<std::mutex> hold(t.lock);
      if (t.pending) return;  // a new ask brings its own trim
    }
    const std::size_t free = HeapFreeBytes();
    if (free >= least + kLateFreeBytes) {
      {
        std::unique_lock<std::mutex> hold(t.lock);
        AwaitRest(t, hold);
      }
      TrimNow();
      return;
    }
    least = std::min(least, free);
  }
}

void Work(Trimmer& t) {
  std::unique_lock<std::mutex> hold(t.lock);
  for (;;) {
    t.asked.wait(hold, [&] { return t.pending; });
    hold.unlock();
    // A page turn frees its sets over a few ticks: one trim after them all.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hold.lock();
    t.pending = false;
    AwaitRest(t, hold);
    hold.unlock();
    TrimLateFrees(t, TrimNow());
    hold.lock();
  }
}
}  // namespace

void TrimFreedPagesSoon() {
  Trimmer& t = TheTrimmer();
  std::lock_guard<std::mutex> hold(t.lock);
  t.pending = true;
  if (!t.started) {
    t.started = true;
    std::thread([&t] { Work(t); }).detach();
  }
  t.asked.notify_one();
}

void NoteMainThreadRests(int delayMs) {
  if (!WaitingForRest.load(std::memory_order_relaxed) || delayMs < kRestRoomMs) return;
  Trimmer& t = TheTrimmer();
  {
    const std::lock_guard<std::mutex> hold(t.lock);
    t.rested = true;
  }
  t.rests.notify_one();
}

bool TrimWaitsForRest() { return WaitingForRest; }
