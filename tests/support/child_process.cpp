/*
 * Forks children to run test code apart from the test's process and turns their end into something
 * a test can compare: a report, or an empty string for the expected kill. Both fork helpers tie
 * parent and child with a pipe and wait for the child before they return. The death test folder
 * needs no pipe: two processes build the same path from the test's name and the test process's
 * number, and one of them creates and removes it.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace testsupport {

ChildReport RunInChild(const std::function<std::string(const ChildTell& tell)>& body) {
  ChildReport report;
  int pipe[2];
  if (::pipe(pipe) != 0) {
    report.said = std::string("no pipe: ") + std::strerror(errno);
    return report;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    report.said = std::string("no child: ") + std::strerror(errno);
    ::close(pipe[0]);
    ::close(pipe[1]);
    return report;
  }
  if (child == 0) {
    ::close(pipe[0]);
    // Leaves by _exit, which skips the exit handlers and the stdio buffers inherited from the
    // parent.
    const ChildTell tell = [&](const std::string& text, int code) {
      (void)!::write(pipe[1], text.data(), text.size());
      ::_exit(code);
    };
    const std::string failures = body(tell);
    tell(failures, failures.empty() ? 0 : 1);
  }
  ::close(pipe[1]);
  char buf[512];
  // Ends when no write end is open any more, hence the parent's own was closed first. Reading
  // comes before the wait, since a child with more text than the pipe holds would block.
  for (ssize_t n; (n = ::read(pipe[0], buf, sizeof buf)) > 0;) report.said.append(buf, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    report.code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    report.said += "\nended by signal " + std::to_string(WTERMSIG(status));
  return report;
}

std::string KillAmidRepeatedWork(const std::function<void(int64_t n)>& work, int maxUs, std::mt19937& random) {
  int ready[2];
  if (::pipe(ready) != 0) return std::string("no pipe: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return std::string("no child: ") + std::strerror(errno);
  }
  if (child == 0) {
    ::close(ready[0]);
    work(0);
    (void)!::write(ready[1], "w", 1);
    ::close(ready[1]);
    for (int64_t n = 1;; ++n) work(n);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (started) {
    // Waits 0 to maxUs - 1 microseconds; maxUs must be above zero for the remainder.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(maxUs)));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!started) return "the child never finished its first work";
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return "the child ended before its kill";
  return "";
}

DeathTestFolder::DeathTestFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test == nullptr ? "none" : std::string(test->test_suite_name()) + "." + test->name();
  // Parameterised tests have slashes in their names, which would split the path.
  for (char& c : name)
    if (c == '/') c = '_';
  owner_ = !::testing::internal::InDeathTestChild();
  // With the test in process 500, it uses its own number and the child its parent's: both get 500.
  path_ = "/tmp/sonoptra-death-" + name + "-" + std::to_string(owner_ ? ::getpid() : ::getppid());
  if (!owner_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  if (!std::filesystem::create_directory(path_, ignored)) ADD_FAILURE() << "no folder " << path_;
}

DeathTestFolder::~DeathTestFolder() {
  if (!owner_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
