#include "core/page_trim.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/job_queue.h"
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
  std::condition_variable wake;  // to the trim's job: a rest, or the end
  bool pending = false;  // a trim is asked for and its job has not begun it
  bool rested = false;   // the main thread rests with room for a trim
  bool ending = false;
  JobQueue worker;
};

// Read on every tick without the trimmer's lock: true while a due trim waits.
std::atomic<bool> WaitingForRest{false};

// A rest this long leaves room for a trim, which takes a few ms and, on a
// heap a lesson has just freed much of, a few tens.
constexpr int kRestRoomMs = 25;
// Without a rest (no timer runs, or a machine so busy that no tick leaves
// room), the trim runs this late.
constexpr int kRestWaitMs = 3000;

// Waits, with the trimmer's lock held, until the main thread rests; false
// when the trimmer ends meanwhile.
bool AwaitRest(Trimmer& t, std::unique_lock<std::mutex>& hold) {
  t.rested = false;
  WaitingForRest = true;
  t.wake.wait_for(hold, std::chrono::milliseconds(kRestWaitMs), [&] { return t.rested || t.ending; });
  WaitingForRest = false;
  return !t.ending;
}

// Waits a while with the trimmer's lock held; false when it ends meanwhile.
bool Pause(Trimmer& t, std::unique_lock<std::mutex>& hold, int ms) {
  return !t.wake.wait_for(hold, std::chrono::milliseconds(ms), [&] { return t.ending; });
}

// Never destroyed: its worker is stopped as the program ends (EndPageTrims).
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
    {
      std::unique_lock<std::mutex> hold(t.lock);
      if (!Pause(t, hold, kLateLookMs)) return;
      if (t.pending) return;  // a new ask brings its own trim
    }
    const std::size_t free = HeapFreeBytes();
    if (free >= least + kLateFreeBytes) {
      {
        std::unique_lock<std::mutex> hold(t.lock);
        if (!AwaitRest(t, hold)) return;
      }
      TrimNow();
      return;
    }
    least = std::min(least, free);
  }
}

// The job of one ask.
void Trim(Trimmer& t) {
  std::unique_lock<std::mutex> hold(t.lock);
  // A page turn frees its sets over a few ticks: one trim after them all.
  if (!Pause(t, hold, 300)) return;
  t.pending = false;
  if (!AwaitRest(t, hold)) return;
  hold.unlock();
  TrimLateFrees(t, TrimNow());
}
}  // namespace

void TrimFreedPagesSoon() {
  Trimmer& t = TheTrimmer();
  {
    const std::lock_guard<std::mutex> hold(t.lock);
    if (t.pending) return;
    t.pending = true;
  }
  t.worker.Start(1);
  t.worker.Hand([&t] { Trim(t); });
}

void EndPageTrims() {
  Trimmer& t = TheTrimmer();
  {
    const std::lock_guard<std::mutex> hold(t.lock);
    t.ending = true;
  }
  t.wake.notify_all();
  t.worker.Stop();
  const std::lock_guard<std::mutex> hold(t.lock);
  t.ending = false;
  t.pending = false;
}

void NoteMainThreadRests(int delayMs) {
  if (!WaitingForRest.load(std::memory_order_relaxed) || delayMs < kRestRoomMs) return;
  Trimmer& t = TheTrimmer();
  {
    const std::lock_guard<std::mutex> hold(t.lock);
    t.rested = true;
  }
  t.wake.notify_all();
}

bool TrimWaitsForRest() { return WaitingForRest; }
