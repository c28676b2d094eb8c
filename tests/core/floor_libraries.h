// The floors' static libraries, for tests that read what they define or
// call with the binary tools (nm, objdump).
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace coretest {

inline std::vector<std::string> FloorLibraries() {
  std::vector<std::string> libraries;
  std::stringstream list(SONOPTRA_FLOOR_LIBRARIES);
  for (std::string path; std::getline(list, path, ':');) libraries.push_back(path);
  return libraries;
}

// The standard output of a program run with an argument vector; fails the
// test when it cannot run or does not end with 0.
inline std::string OutputOf(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[0] << " failed";
  return text;
}

}  // namespace coretest
