// How long the users-file work a learner waits for takes: the administrator
// password check (meant to stay well under a second) and the full rewrite of
// the users file after a counted answer (one timer tick is 46 ms). Each is
// given as wall time and as the CPU time of the thread doing it, which a busy
// machine does not inflate; the rewrite also as the program does it, on its
// saving thread, where the caller's part is the file's image.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_saves.h"
#include "platform/paths.h"
#include "core/learner.h"
#include "app/startup.h"
#include "users/users_file.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Took {
  double wallMs, cpuMs;
};

template <typename F>
Took Mean(int runs, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu0 = ThreadCpuMs();
  for (int i = 0; i < runs; ++i) f();
  const double cpu = ThreadCpuMs() - cpu0;
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return {took.count() / runs, cpu / runs};
}

void Print(const char* what, Took t) {
  std::printf("%s: %.1f ms (CPU %.1f ms)\n", what, t.wallMs, t.cpuMs);
}

}  // namespace

int main() {
  char folder[] = "/tmp/sonoptra-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  DataFolder = std::string(folder) + "/";
  if (!MakeFolders(DataFolder + "ResourceFiles")) return 1;

  CreateUsersFile("Admin", "HushCode42");
  CurrentUserIndex = 0;
  CurrentUserId = 1;

  Print("CheckAdminPassword", Mean(10, [] { CheckAdminPassword("HushCode42"); }));
  Print("CountIntervalAnswer (full users-file rewrite)", Mean(50, [] { CountIntervalAnswer(7, 5); }));
  // As the program runs it: the rewrite is on the saving thread, and the
  // caller (a frame of the main thread) only makes the file's image.
  StartFileSaves();
  Print("CountIntervalAnswer with the saving thread, the caller's share", Mean(50, [] { CountIntervalAnswer(7, 5); }));
  Print("then every save on disk, waited for once", Mean(1, [] { WaitForFileSaves(); }));
  EndFileSaves();

  const std::string cleanup[] = {DataFolder + "ResourceFiles/UsersFile", DataFolder + "ResourceFiles/ScoreFile"};
  for (const std::string& f : cleanup) std::remove(f.c_str());
  std::remove((DataFolder + "ResourceFiles").c_str());
  std::remove(folder);
  return 0;
}
