#include "platform/job_queue.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {
using std::chrono::seconds;

// A flag one thread raises and others wait for, with a deadline so that a
// fault shows as a failure and not as a hung test.
class Latch {
 public:
  void Open() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    return opened_.wait_for(hold, seconds(60), [&] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

// What a job held, let go of: when the job has run, or when it was dropped.
struct Holding {
  explicit Holding(Latch& released) : released(released) {}
  ~Holding() { released.Open(); }
  Latch& released;
};

TEST(JobQueue, OneWorkerRunsTheJobsInTheOrderTheyWereHanded) {
  std::vector<int> ran;  // written by the one worker, read once it is idle
  JobQueue queue;
  queue.Start(1);
  for (int i = 0; i < 20; ++i) queue.Hand([&ran, i] { ran.push_back(i); });
  queue.WaitUntilIdle();
  EXPECT_EQ(queue.Unfinished(), 0);
  std::vector<int> want;
  for (int i = 0; i < 20; ++i) want.push_back(i);
  EXPECT_EQ(ran, want);
}

// A job handed first goes before those waiting, not before the job in hand.
TEST(JobQueue, AJobHandedFirstRunsBeforeTheJobsWaiting) {
  Latch begun, go;
  std::vector<int> ran;
  JobQueue queue;
  queue.Start(1);
  queue.Hand([&] {
    begun.Open();
    go.Wait();
    ran.push_back(0);
  });
  ASSERT_TRUE(begun.Wait());
  for (int i = 1; i <= 3; ++i) queue.Hand([&ran, i] { ran.push_back(i); });
  queue.HandFirst([&ran] { ran.push_back(4); });
  queue.HandFirst([&ran] { ran.push_back(5); });
  go.Open();
  queue.WaitUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{0, 5, 4, 1, 2, 3}));
}

// Jobs handed before the start wait for it; a queue stopped may start again.
TEST(JobQueue, JobsWaitForTheStartAndAStoppedQueueStartsAgain) {
  std::mutex lock;
  int ran = 0;
  JobQueue queue;
  const auto count = [&] {
    const std::lock_guard<std::mutex> hold(lock);
    ++ran;
  };
  queue.Hand(count);
  queue.Hand(count);
  EXPECT_EQ(queue.Unfinished(), 2);
  queue.Start(2);
  queue.WaitUntilIdle();
  EXPECT_EQ(ran, 2);
  queue.Stop();
  EXPECT_FALSE(queue.running());
  queue.Start(1);
  EXPECT_TRUE(queue.running());
  queue.Hand(count);
  queue.WaitUntilIdle();
  EXPECT_EQ(ran, 3);
}

// Stopping drops the jobs not begun at once (what they hold goes), lets the
// job in hand finish and joins the worker.
TEST(JobQueue, StopDropsTheJobsNotBegunAndWaitsForTheJobInHand) {
  Latch begun, laterReleased, inHandDone;
  bool laterRan = false;
  JobQueue queue;
  queue.Start(1);
  // The job in hand ends only once the job after it is let go of: run after
  // it by the one worker, it never could be.
  queue.Hand([&] {
    begun.Open();
    laterReleased.Wait();
    inHandDone.Open();
  });
  queue.Hand([&laterRan, later = std::make_shared<Holding>(laterReleased)] { laterRan = true; });
  ASSERT_TRUE(begun.Wait());
  auto stopping = std::async(std::launch::async, [&] { queue.Stop(); });
  ASSERT_EQ(stopping.wait_for(seconds(60)), std::future_status::ready) << "the stop waited for the jobs not begun";
  EXPECT_TRUE(inHandDone.Wait()) << "the stop returned before the job in hand finished";
  EXPECT_FALSE(laterRan);
  EXPECT_FALSE(queue.running());
  EXPECT_EQ(queue.Unfinished(), 0);
}

// Two workers run two jobs at once: each job waits for the other to begin.
TEST(JobQueue, WorkersRunJobsSideBySide) {
  Latch first, second;
  bool met[2] = {false, false};
  JobQueue queue;
  queue.Start(2);
  queue.Hand([&] {
    first.Open();
    met[0] = second.Wait();
  });
  queue.Hand([&] {
    second.Open();
    met[1] = first.Wait();
  });
  queue.WaitUntilIdle();
  EXPECT_TRUE(met[0] && met[1]);
}

// A signal sent to the program is never handled on a worker; the faults an
// instruction raises stay open.
TEST(JobQueue, WorkersTakeNoSignalSentToTheProgram) {
  sigset_t mask;
  sigemptyset(&mask);
  JobQueue queue;
  queue.Start(1);
  queue.Hand([&mask] { pthread_sigmask(SIG_BLOCK, nullptr, &mask); });
  queue.WaitUntilIdle();
  const struct {
    int signal;
    bool blocked;
  } cases[] = {{SIGTERM, true},  {SIGINT, true},  {SIGHUP, true},   {SIGUSR1, true}, {SIGPIPE, true},
               {SIGCHLD, true},  {SIGSEGV, false}, {SIGBUS, false}, {SIGFPE, false}, {SIGILL, false}};
  for (const auto& c : cases) EXPECT_EQ(sigismember(&mask, c.signal) == 1, c.blocked) << strsignal(c.signal);
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGTERM), 0) << "the starting thread's own mask changed";
}

}  // namespace
