/*
 * Checks how the program ends on a numbered stop: the exit code the number gives, the wording of
 * the logged line, and what remains once a process has really exited. The endings run in child
 * processes, after which the parent reads the log the child wrote and compares it byte for byte.
 * The separate ending for an unhandled error is checked last.
 */
#include "shell/stop.h"

#include <gtest/gtest.h>

#include "support/helpers.h"

namespace {

TEST(StopProgram, ExitCodes) {
  // The first three codes are the last three digits less 250, as in 255 - 250 = 5 for 3255. By
  // that sum 250 would give 0, which a caller reads as success, so 1 is expected.
  struct Case {
    int32_t stop;
    int code;
  } cases[] = {{263, 13}, {3255, 5}, {4252, 2}, {250, 1}, {500, 1}, {7500, 1}, {1, 1}, {249, 249}};
  for (const auto& c : cases) EXPECT_EQ(StopExitCode(c.stop), c.code) << c.stop;
}

TEST(StopProgram, LogLineFormat) {
  EXPECT_EQ(StopLogLine(7, 3255), "Vocoptra: strange situation detected stopNumber=3255 errorHint=7");
  EXPECT_EQ(StopLogLine(-12, 4017), "Vocoptra: strange situation detected stopNumber=4017 errorHint=-12");
}

struct DeathCase {
  int32_t hint;
  int32_t stop;
  int code;
  const char* line;  // expected log content, empty for none
};

class StopDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(StopDeath, WritesOneLineAndExits) {
  const DeathCase c = GetParam();
  testsupport::TempDir dir;
  const std::string log = dir / "debug.txt";
  // The log is created inside the child; 99 is none of the expected codes, so a failure to create
  // it cannot pass for the stop.
  EXPECT_EXIT(
      {
        if (!CreateLogFile(log)) std::_Exit(99);
        StopProgram(c.hint, c.stop);
      },
      ::testing::ExitedWithCode(c.code), "");
  EXPECT_EQ(testsupport::ReadFile(log), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopDeath,
    ::testing::Values(DeathCase{5, 0, 0, ""},
                      DeathCase{7, 3255, 5, "Vocoptra: strange situation detected stopNumber=3255 errorHint=7\r\n"},
                      DeathCase{0, 263, 13, "Vocoptra: strange situation detected stopNumber=263 errorHint=0\r\n"},
                      DeathCase{-1, 500, 1, "Vocoptra: strange situation detected stopNumber=500 errorHint=-1\r\n"}));

// The stop's line reaches standard error as well, and a log that cannot take
// it (a full disk) does not change how the program ends.
TEST(StopProgram, TheLineGoesToStandardErrorAndAFullLogKeepsTheExitCode) {
  testsupport::TempDir dir;
  struct LogCase {
    std::string log;
    bool logWritable;
  } cases[] = {{dir / "debug.txt", true}, {"/dev/full", false}};
  for (const LogCase& c : cases) {
    EXPECT_EXIT(
        {
          if (!CreateLogFile(c.log)) std::_Exit(99);
          StopProgram(3, 3256);
        },
        ::testing::ExitedWithCode(6), "Vocoptra: strange situation detected stopNumber=3256 errorHint=3\n")
        << c.log;
    // /dev/full accepts the open but fails each write, so there is nothing to read back.
    if (c.logWritable) {
      EXPECT_EQ(testsupport::ReadFile(c.log), "Vocoptra: strange situation detected stopNumber=3256 errorHint=3\r\n");
    }
  }
}

TEST(StopProgram, UnhandledErrorExitsWith217) {
  EXPECT_EXIT(UnhandledError("test"), ::testing::ExitedWithCode(217), "An unhandled exception occurred at \\$");
}

}  // namespace
