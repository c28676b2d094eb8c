// What a test needs from its surroundings: the test display, the test sound
// server, the built data folder and the packages scripts/deps.sh installs.
// scripts/test.sh provides them all and says so (SONOPTRA_TEST_ENV=1); there a
// test that finds one of them missing has found a fault and fails. Run on its
// own without them, the test is skipped and says why.
#pragma once
#include <gtest/gtest.h>

namespace testsupport {

// True under scripts/test.sh.
bool TestEnvironmentPromised();
// A skip, or a failure where the environment was promised.
::testing::TestPartResult::Type MissingSetUpResult();
const char* MissingSetUpSummary();

}  // namespace testsupport

// Use as GTEST_SKIP: `if (!HaveDisplay()) SONOPTRA_MISSING() << "needs the test display";`
#define SONOPTRA_MISSING()                                                                       \
  return GTEST_MESSAGE_AT_(__FILE__, __LINE__, ::testsupport::MissingSetUpSummary(),             \
                           ::testsupport::MissingSetUpResult())
