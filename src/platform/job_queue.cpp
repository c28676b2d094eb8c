#include "platform/job_queue.h"

#include <signal.h>

#include <algorithm>
#include <utility>

JobQueue::~JobQueue() { Stop(); }

void JobQueue::Start(unsigned workers) {
  if (running()) return;
  // The threads are made with the sent signals blocked, which they keep;
  // the faults an instruction raises stay open.
  sigset_t sent, before;
  sigfillset(&sent);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&sent, fault);
  pthread_sigmask(SIG_BLOCK, &sent, &before);
  for (unsigned i = 0; i < std::max(workers, 1u); ++i) threads_.emplace_back([this] { Work(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void JobQueue::Hand(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(std::move(job));
  }
  work_.notify_one();
}

void JobQueue::HandFirst(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_front(std::move(job));
  }
  work_.notify_one();
}

int JobQueue::Unfinished() {
  const std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(jobs_.size()) + inHand_;
}

void JobQueue::WaitUntilIdle() {
  std::unique_lock<std::mutex> hold(lock_);
  idle_.wait(hold, [&] { return jobs_.empty() && inHand_ == 0; });
}

void JobQueue::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  // What the dropped jobs hold goes before the jobs in hand are waited for.
  dropped.clear();
  work_.notify_all();
  idle_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  const std::lock_guard<std::mutex> hold(lock_);
  stopping_ = false;
}

void JobQueue::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    work_.wait(hold, [&] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    ++inHand_;
    hold.unlock();
    job();
    job = nullptr;  // what the job held goes before it counts as finished
    hold.lock();
    --inHand_;
    idle_.notify_all();
  }
}
