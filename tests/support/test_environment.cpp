/*
 * Derives both the kind and the wording of a missing-requirement result from one environment
 * variable, read anew at each call; a value other than exactly "1" counts as no promise.
 */
#include "support/test_environment.h"

#include <cstdlib>
#include <cstring>

namespace testsupport {

bool TestEnvironmentPromised() {
  const char* promised = std::getenv("SONOPTRA_TEST_ENV");
  return promised != nullptr && std::strcmp(promised, "1") == 0;
}

::testing::TestPartResult::Type MissingSetUpResult() {
  return TestEnvironmentPromised() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

const char* MissingSetUpSummary() {
  return TestEnvironmentPromised() ? "Failed: scripts/test.sh provides this, yet it is missing" : "Skipped\n";
}

}  // namespace testsupport
