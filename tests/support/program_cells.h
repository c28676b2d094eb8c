// The program's cells that the learner, the lessons, the songs and the
// singing leave behind, put back as the program starts them before every
// test (tests/support/test_main.cpp), so that no test depends on what an
// earlier one in the same process left: a test binary passes run whole, in
// any order, as each test does alone.
#pragma once

namespace testsupport {

// Records the cells' values; called once in main, before any test runs.
void RecordInitialProgramCells();
// Closes the sound devices an earlier test left open and puts every recorded
// cell back, the toolkit's shared state and the floors' registered routines.
void ResetProgramCells();

}  // namespace testsupport
