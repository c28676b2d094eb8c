// The program's cells that the learner, the lessons, the songs and the
// singing leave behind, put back as the program starts them before every
// test (tests/support/test_main.cpp), so that no test depends on what an
// earlier one in the same process left: a test binary passes run whole, in
// any order, as each test does alone.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// Records the cells' values; called once in main, before any test runs.
void RecordInitialProgramCells();
// Closes the sound devices an earlier test left open, deletes the pictures'
// textures it left in the test window, closes its log, and puts every
// recorded cell back (the toolkit's shared state and the floors' registered
// routines among them), and the environment and the death tests' style as
// the binary started.
void ResetProgramCells();
// The names of the cells the reset puts back, and of the constants that the
// program computes as it starts, which lie among the cells but never change.
std::vector<std::string> ResetCellNames();
std::vector<std::string> ConstantCellNames();

}  // namespace testsupport
