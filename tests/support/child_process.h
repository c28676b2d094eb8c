// Test code run in another process: a body in a forked child that reports
// back, and a folder a death test shares with the process that runs its
// statement afresh.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace testsupport {

// What a child said and how it ended: its exit code, or -1 when a signal
// ended it (the signal is then in `said`).
struct ChildReport {
  int code = -1;
  std::string said;
};

// Ends the child at once with a text for the parent and an exit code.
using ChildTell = std::function<void(const std::string& text, int code)>;

// Runs body in a forked child, which may change what it likes (its mounts,
// its user) without touching the test's process. The body ends the child
// through tell, or returns the failures it found: none ends it with 0,
// some with 1.
ChildReport RunInChild(const std::function<std::string(const ChildTell& tell)>& body);

// Runs work(0), work(1), ... without end in a forked child and kills it with
// SIGKILL at a random moment up to maxUs after work(0) has returned: the
// parent's clock starts only then, so that a slow, loaded machine still sees
// the kill land among the works. "" once the child is killed so; else what
// went wrong (the child dies by exit code 2 if work(0) never returns).
std::string KillAmidRepeatedWork(const std::function<void(int64_t n)>& work, int maxUs, std::mt19937& random);

// A folder for a death test whose statement runs in a process started
// afresh (death_test_style "threadsafe"): that process runs the test's body
// again up to the statement, and finds here the folder its test made, by the
// test's name and its process, so what the statement writes (a log, a stop
// line) is there for the test to read. Removed by the test's process only.
class DeathTestFolder {
 public:
  DeathTestFolder();
  ~DeathTestFolder();
  DeathTestFolder(const DeathTestFolder&) = delete;
  DeathTestFolder& operator=(const DeathTestFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool owner_ = false;
};

}  // namespace testsupport
