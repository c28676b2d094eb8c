// Puts the interface toolkit's shared state back as at program start, so a
// test does not see the held button, open list, edited field, focus or texts
// an earlier test left behind.
#pragma once

namespace testsupport {
void ResetToolkitState();
}  // namespace testsupport
