// Helpers of the course tests: fixture files and the check of a fatal stop.
#pragma once
#include "support/stop_check.h"

namespace coursetest {
using testsupport::StopLogPath;
}  // namespace coursetest
