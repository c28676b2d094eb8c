#include "platform/sound_output.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

void UseSoundOutputSettings(const std::string& path) {
  const char* own = std::getenv("ALSOFT_CONF");
  if ((own != nullptr && *own != '\0') || ::access(path.c_str(), R_OK) != 0) return;
  ::setenv("ALSOFT_CONF", path.c_str(), 1);
}

SoundThreadPriority::SoundThreadPriority() {
  sched_param old{};
  if (pthread_getschedparam(pthread_self(), &policy_, &old) != 0) return;
  priority_ = old.sched_priority;
  // A user may be allowed more than the soft limit grants by default.
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_RTPRIO, &limit);
  }
  // The lowest real-time priority is enough to come before every ordinary thread.
  sched_param rt{};
  rt.sched_priority = sched_get_priority_min(SCHED_RR);
  raised_ = pthread_setschedparam(pthread_self(), SCHED_RR, &rt) == 0;
}

SoundThreadPriority::~SoundThreadPriority() {
  if (!raised_) return;
  sched_param old{};
  old.sched_priority = priority_;
  pthread_setschedparam(pthread_self(), policy_, &old);
}
