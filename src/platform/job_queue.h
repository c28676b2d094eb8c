// Work handed from the main thread to worker threads. Every pool of workers
// in the program is a JobQueue: the sample bank's decoders
// (media/sample_bank.cpp), the narrator clips' prefetch
// (media/ogg_prefetch.cpp), the accompaniment's loader
// (media/accompaniment_load.cpp), the texture packs' read-ahead
// (media/texture_pack.cpp), the page trimmer (core/page_trim.cpp) and the
// users and score files' saver (platform/file_saves.cpp). Each keeps these
// rules:
//
// 1. A job carries everything its worker reads. Paths and sizes are copied
//    into the job when it is handed; a worker never reads the program's
//    cells (SamplePaths, DataFolder, a screen's cells), which the main thread
//    and the tests change while workers run.
// 2. A worker never stops the program and touches no window, timer or
//    screen. What it finds (a damaged file, an OpenAL error) goes back with
//    the job, and the main thread makes the stop when it takes the job.
// 3. What the jobs and the main thread share is kept under the pool's one
//    lock. The window's thread does not wait for a job inside a tick: it
//    asks whether the job is done and, while it is not, draws or plays it on
//    a later tick. Only a pool's end (and a step that cannot go on without
//    the job, outside the ticks) waits, on a condition variable, never by
//    polling or sleeping.
// 4. A worker makes no OpenGL call; it calls OpenAL only in a context of its
//    own (media/worker_handoff.h: WorkerAlContext), so that the main
//    thread's error state and bindings stay its own.
// 5. A worker writes only what was handed to it, an OpenAL buffer included
//    (media/worker_handoff.h: GiveBuffersToWorkers): from then until the
//    main thread takes the job back, nothing else reads or writes it.
// 6. Each pool is stopped (the jobs not begun dropped, every worker
//    finishing the job in hand and joined) before what its jobs use goes:
//    the sound devices, the window, the program. No worker is left running
//    on its own.
//
// The workers take no signal sent to the program: the main thread handles
// them, so a handler never runs on a worker that holds a pool's lock.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class JobQueue {
 public:
  JobQueue() = default;
  // Stops the queue (as Stop).
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  // Starts the workers (at least one); nothing while they run. Start, Stop
  // and running belong to the thread that owns the queue.
  void Start(unsigned workers);
  bool running() const { return !threads_.empty(); }
  // Queues a job; the next free worker runs it. Jobs begin in the order
  // they were handed.
  void Hand(std::function<void()> job);
  // Queues a job ahead of those waiting: the next free worker runs it.
  void HandFirst(std::function<void()> job);
  // The jobs handed and not finished: queued, or in a worker's hands.
  int Unfinished();
  // Returns once every job handed so far has finished.
  void WaitUntilIdle();
  // Drops the jobs not begun, waits for the workers to finish the jobs in
  // hand and joins them. Start may follow.
  void Stop();

 private:
  void Work();

  std::mutex lock_;
  std::condition_variable work_;  // to the workers: a job, or the stop
  std::condition_variable idle_;  // to the waiters: a job finished
  std::deque<std::function<void()>> jobs_;
  int inHand_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
