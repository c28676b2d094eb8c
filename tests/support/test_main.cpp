// The test binaries' main: every test starts from the program's initial
// cells, whatever ran before it in the same process.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "media/sound_devices.h"
#include "support/helpers.h"
#include "support/program_cells.h"

namespace {

class StartFromInitialCells final : public ::testing::EmptyTestEventListener {
  // Before the test's fixture is made, so its constructor and SetUp see the
  // initial cells too.
  void OnTestStart(const ::testing::TestInfo&) override { testsupport::ResetProgramCells(); }
  // Its children have ended by now, however they ended.
  void OnTestEnd(const ::testing::TestInfo&) override { testsupport::RemoveChildrensFolders(); }
};

// A death test's child is forked from a process whose earlier tests may have
// opened the window: the window and sound libraries' exit handlers would talk
// to the parent's X connection and sound server from the child, end it with
// another code and corrupt the parent's stream. The child ends with its own
// code once its output is out, before those handlers run.
void EndForkedChildQuietly(int status, void*) {
  testsupport::RemoveFoldersLeftBehind();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  pthread_atfork(nullptr, nullptr, [] { on_exit(EndForkedChildQuietly, nullptr); });
  testsupport::RecordInitialProgramCells();
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartFromInitialCells);
  const int result = RUN_ALL_TESTS();
  // The workers the last test left decoding or filling buffers end before
  // the sound library's own exit handler tears it down under them, as the
  // program ends them at its end.
  CloseSoundDevices();
  return result;
}
