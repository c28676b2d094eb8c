// The test binaries' main: every test starts from the program's initial
// cells, whatever ran before it in the same process.
#include <gtest/gtest.h>

#include "support/program_cells.h"

namespace {

class StartFromInitialCells final : public ::testing::EmptyTestEventListener {
  // Before the test's fixture is made, so its constructor and SetUp see the
  // initial cells too.
  void OnTestStart(const ::testing::TestInfo&) override { testsupport::ResetProgramCells(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::RecordInitialProgramCells();
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartFromInitialCells);
  return RUN_ALL_TESTS();
}
