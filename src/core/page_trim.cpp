#include "core/page_trim.h"

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
struct Trimmer {
  std::mutex lock;
  std::condition_variable asked;
  bool pending = false;
  bool started = false;
};

// Never destroyed: the worker may still wait on it while the program ends.
Trimmer& TheTrimmer() {
  static Trimmer* t = new Trimmer;
  return *t;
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
    hold.unlock();
    malloc_trim(0);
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
