#include "support/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    const ChildTell tell = [&](const std::string& text, int code) {
      (void)!::write(pipe[1], text.data(), text.size());
      ::_exit(code);
    };
    const std::string failures = body(tell);
    tell(failures, failures.empty() ? 0 : 1);
  }
  ::close(pipe[1]);
  char buf[512];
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

DeathTestFolder::DeathTestFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test == nullptr ? "none" : std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name)
    if (c == '/') c = '_';
  owner_ = !::testing::internal::InDeathTestChild();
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
