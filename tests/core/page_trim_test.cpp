// The page trimmer hands the allocator's free pages back on a worker, and
// while it does, it holds the allocator's lock: the trim must not be left
// halfway for ordinary threads, which would keep the main thread's next
// allocation waiting; so must the count of the heap's free bytes, which walks
// the heap under that lock. The allocator's trim and count are watched here
// on their way through: this binary's malloc_trim and mallinfo2 note the
// scheduling of the thread that calls them and pass the call on.
#include "core/page_trim.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound_output.h"

namespace {
struct HeapCount {
  pthread_t thread;
  int policy;
};
// The trimmer's thread outlives the tests: it may still count the heap while
// the binary ends, so what it notes into is never destroyed.
struct Seen {
  std::mutex lock;
  std::condition_variable seen;
  std::vector<int> trimPolicies;  // the scheduling policy of each trim's thread
  std::vector<pthread_t> trimThreads;
  std::vector<HeapCount> heapCounts;
};
Seen& Noted = *new Seen;
std::mutex& TrimsLock = Noted.lock;
std::condition_variable& TrimSeen = Noted.seen;
std::vector<int>& TrimPolicies = Noted.trimPolicies;
std::vector<pthread_t>& TrimThreads = Noted.trimThreads;
std::vector<HeapCount>& HeapCounts = Noted.heapCounts;

int SchedulingPolicy() {
  int policy = -1;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  return policy;
}
}  // namespace

extern "C" struct mallinfo2 mallinfo2() {
  using Count = struct mallinfo2 (*)();
  static const Count real = reinterpret_cast<Count>(dlsym(RTLD_NEXT, "mallinfo2"));
  {
    const std::lock_guard<std::mutex> hold(TrimsLock);
    HeapCounts.push_back({pthread_self(), SchedulingPolicy()});
  }
  TrimSeen.notify_all();
  return real();
}

extern "C" int malloc_trim(size_t pad) {
  using Trim = int (*)(size_t);
  static const Trim real = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
  {
    const std::lock_guard<std::mutex> hold(TrimsLock);
    TrimPolicies.push_back(SchedulingPolicy());
    TrimThreads.push_back(pthread_self());
  }
  TrimSeen.notify_all();
  return real(pad);
}

namespace {

TEST(PageTrim, TheTrimRunsBeforeEveryOrdinaryThread) {
  {
    const SoundThreadPriority probe;
    if (!probe.raised()) GTEST_SKIP() << "this system grants no real-time priority (RLIMIT_RTPRIO, CAP_SYS_NICE)";
  }
  std::size_t before = 0;
  {
    const std::lock_guard<std::mutex> hold(TrimsLock);
    before = TrimPolicies.size();
  }
  TrimFreedPagesSoon();
  std::unique_lock<std::mutex> hold(TrimsLock);
  ASSERT_TRUE(TrimSeen.wait_for(hold, std::chrono::seconds(60), [&] { return TrimPolicies.size() > before; }))
      << "no trim came";
  EXPECT_EQ(TrimPolicies[before], SCHED_RR) << "the trim ran among the ordinary threads";
}

// The trimmer counts the heap's free bytes before its trim and, for a few
// seconds after it, to see what is freed late: every count, as the trim.
TEST(PageTrim, TheTrimmersCountsOfTheHeapRunBeforeEveryOrdinaryThread) {
  {
    const SoundThreadPriority probe;
    if (!probe.raised()) GTEST_SKIP() << "this system grants no real-time priority (RLIMIT_RTPRIO, CAP_SYS_NICE)";
  }
  std::unique_lock<std::mutex> hold(TrimsLock);
  const std::size_t trimsBefore = TrimPolicies.size();
  const std::size_t countsBefore = HeapCounts.size();
  hold.unlock();
  TrimFreedPagesSoon();
  hold.lock();
  ASSERT_TRUE(TrimSeen.wait_for(hold, std::chrono::seconds(60), [&] { return TrimPolicies.size() > trimsBefore; }))
      << "no trim came";
  const pthread_t trimmer = TrimThreads[trimsBefore];
  const auto trimmerCounts = [&] {
    std::vector<int> policies;
    for (std::size_t i = countsBefore; i < HeapCounts.size(); ++i)
      if (pthread_equal(HeapCounts[i].thread, trimmer)) policies.push_back(HeapCounts[i].policy);
    return policies;
  };
  // The count before the trim and one of the counts after it.
  ASSERT_TRUE(TrimSeen.wait_for(hold, std::chrono::seconds(60), [&] { return trimmerCounts().size() >= 2; }))
      << "the trimmer did not count the heap's free bytes after its trim";
  for (const int policy : trimmerCounts()) EXPECT_EQ(policy, SCHED_RR) << "a count ran among the ordinary threads";
}

std::size_t TrimsSeen() {
  const std::lock_guard<std::mutex> hold(TrimsLock);
  return TrimPolicies.size();
}

// A due trim runs in the main thread's rest between two ticks, where the
// allocator's lock it holds keeps no tick's allocation waiting: not while a
// tick may run, nor in a rest too short for it.
TEST(PageTrim, ADueTrimWaitsForARestOfTheMainThreadWithRoomForIt) {
  TrimFreedPagesSoon();
  for (int i = 0; i < 6000 && !TrimWaitsForRest(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(TrimWaitsForRest()) << "the trim did not wait for the main thread's rest";
  const std::size_t before = TrimsSeen();
  NoteMainThreadRests(5);  // the next tick comes too soon for a trim
  EXPECT_TRUE(TrimWaitsForRest());
  EXPECT_EQ(TrimsSeen(), before) << "the trim ran in a rest too short for it";
  NoteMainThreadRests(40);
  std::unique_lock<std::mutex> hold(TrimsLock);
  EXPECT_TRUE(TrimSeen.wait_for(hold, std::chrono::seconds(60), [&] { return TrimPolicies.size() > before; }))
      << "the rest brought no trim";
}

}  // namespace
