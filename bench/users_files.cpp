// How long the users-file work a learner waits for takes: the administrator
// password check (meant to stay well under a second) and the full rewrite of
// the users file after a counted answer (one timer tick is 46 ms).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/paths.h"
#include "core/learner.h"
#include "app/startup.h"
#include "users/users_file.h"

namespace {

template <typename F>
double MeanMs(int runs, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) f();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count() / runs;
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

  std::printf("CheckAdminPassword: %.1f ms\n", MeanMs(10, [] { CheckAdminPassword("HushCode42"); }));
  std::printf("CountIntervalAnswer (full users-file rewrite): %.1f ms\n",
              MeanMs(50, [] { CountIntervalAnswer(7, 5); }));

  const std::string cleanup[] = {DataFolder + "ResourceFiles/UsersFile", DataFolder + "ResourceFiles/ScoreFile"};
  for (const std::string& f : cleanup) std::remove(f.c_str());
  std::remove((DataFolder + "ResourceFiles").c_str());
  std::remove(folder);
  return 0;
}
