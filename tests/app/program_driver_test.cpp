// The end-to-end tests' driver: a program that ends while a test waits for
// its next step is reported with how it ended, so that a report of a program
// that "has ended" names its exit code or the signal that ended it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/helpers.h"
#include "support/program_driver.h"

namespace {

TEST(ProgramDriver, AProgramThatEndedIsReportedWithItsExitCodeOrItsSignal) {
  struct Case {
    const char* script;
    const char* said;
  };
  static constexpr Case kCases[] = {
      {"exit 3", "the program has ended with exit code 3"},
      {"exit 0", "the program has ended with exit code 0"},
      {"kill -SEGV $$", "the program has ended by signal 11 (Segmentation fault)"},
      {"kill -TERM $$", "the program has ended by signal 15 (Terminated)"},
      {"kill -KILL $$", "the program has ended by signal 9 (Killed)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    struct Seen {
      std::string stopped;
    } seen;
    testsupport::RunProcess(
        {"/bin/sh", "-c", c.script}, {}, 30000,
        [](int pid, void* context) {
          if (!testsupport::WaitForEnd(pid, 30000)) return;
          static_cast<Seen*>(context)->stopped = testsupport::ProgramStopped(pid);
        },
        &seen);
    EXPECT_EQ(seen.stopped, c.said);
  }
}

}  // namespace
