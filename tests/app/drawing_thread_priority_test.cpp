// The drawing thread's priority: raised where the system allows it, and
// never handed to the threads it starts afterwards (the sample decoders, the
// saving thread, a trim), which a busy drawing thread must not let run before
// the machine's ordinary threads. Each case raises a thread of its own, so
// the test's thread keeps its scheduling.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <thread>

#include "app/startup.h"
#include "platform/sound_output.h"

namespace {

// The kernel's record of the calling thread: its policy (without the
// reset-on-start flag) and whether that flag is set.
struct Scheduling {
  int policy = -1;
  bool resetsStarted = false;
};

Scheduling Now() {
  Scheduling s;
  const int policy = sched_getscheduler(0);
  s.policy = policy & ~SCHED_RESET_ON_FORK;
  s.resetsStarted = (policy & SCHED_RESET_ON_FORK) != 0;
  return s;
}

// Whether a thread may be raised to a real-time priority here, as the sound
// threads are: the same soft-limit raising, asked on a thread of its own.
bool RealTimeAllowed() {
  bool allowed = false;
  std::thread([&] {
    SoundThreadPriority probe;
    allowed = probe.raised();
  }).join();
  return allowed;
}

TEST(DrawingThreadPriority, RaisedWhereAllowedAndTheThreadsItStartsAreOrdinary) {
  const bool allowed = RealTimeAllowed();
  bool raised = false;
  Scheduling drawing, started, startedAfterSoundPriority, drawingAfterSoundPriority;
  std::thread([&] {
    raised = RaiseDrawingThread();
    drawing = Now();
    std::thread([&] {
      started = Now();
      // A started thread that raises itself for a while (as a trim's count
      // does) is ordinary again afterwards.
      { SoundThreadPriority realTime; }
      startedAfterSoundPriority = Now();
    }).join();
    { SoundThreadPriority realTime; }
    drawingAfterSoundPriority = Now();
  }).join();

  EXPECT_EQ(raised, allowed);
  EXPECT_EQ(drawing.policy, allowed ? SCHED_RR : SCHED_OTHER);
  EXPECT_EQ(drawing.resetsStarted, allowed);
  EXPECT_EQ(started.policy, SCHED_OTHER);
  EXPECT_EQ(startedAfterSoundPriority.policy, SCHED_OTHER);
  EXPECT_FALSE(startedAfterSoundPriority.resetsStarted);
  // The drawing thread gets its own back after a sound device's start.
  EXPECT_EQ(drawingAfterSoundPriority.policy, drawing.policy);
  EXPECT_EQ(drawingAfterSoundPriority.resetsStarted, drawing.resetsStarted);
}

}  // namespace
