// The check of a fatal stop shared by the test folders: EXPECT_STOP runs
// statements in a death test and looks for the stop's exit code and log line.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/stop.h"
#include "support/helpers.h"

namespace testsupport {

// A log file per test, build and run, so that a death test's stop line can
// be read back even while another checkout, or another run of the same
// binary, runs the same test. The death test's child runs the test body
// again and must find the same name: it names the run by its parent.
inline std::string StopLogPath() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const pid_t run = ::testing::internal::InDeathTestChild() ? ::getppid() : ::getpid();
  return std::string("/tmp/sonoptra_stop_") + info->test_suite_name() + "_" + info->name() + "_" +
         std::to_string(std::hash<std::string>{}(SONOPTRA_BUILD_DIR)) + "_" + std::to_string(run) + ".txt";
}

}  // namespace testsupport

// The statements end the program with the stop number: its exit code and its
// line in the log file.
#define EXPECT_STOP(number, ...)                                                                       \
  do {                                                                                                 \
    const std::string stopLog_ = testsupport::StopLogPath();                                           \
    std::remove(stopLog_.c_str());                                                                     \
    EXPECT_EXIT(                                                                                       \
        {                                                                                              \
          CreateLogFile(stopLog_);                                                                     \
          __VA_ARGS__;                                                                                 \
          std::exit(254);                                                                              \
        },                                                                                             \
        ::testing::ExitedWithCode(StopExitCode(number)), "");                                          \
    EXPECT_NE(testsupport::ReadFile(stopLog_).find("stopNumber=" + std::to_string(number) + " "),      \
              std::string::npos)                                                                       \
        << "log: " << testsupport::ReadFile(stopLog_);                                                 \
    std::remove(stopLog_.c_str());                                                                     \
  } while (0)
