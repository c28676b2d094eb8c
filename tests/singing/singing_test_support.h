// Helpers of the accompaniment tests: fixture files and the check of a fatal stop.
#pragma once
#include "support/stop_check.h"

namespace singingtest {
using testsupport::StopLogPath;
}  // namespace singingtest
