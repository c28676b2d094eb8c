// The heap policy on worker threads, each case in a process of its own (the
// policy holds for the whole process): what several workers allocate at once
// and free again goes back to the system with a trim, as the main thread's
// memory does. Left in heaps of the workers' own, their free tops stay.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/heap_policy.h"

namespace {

long ResidentKb() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct WorkerCase {
  const char* name;
  int workers;
  int blockBytes;  // under the mapping threshold: the blocks come from a heap
  int blocks;      // per worker
};

// Every worker holds its blocks (written, so resident) until all hold theirs,
// then frees them; a trim follows once they have ended. Prints how far the
// resident memory grew, in kB.
void RunWorkersAndTrim(const WorkerCase& c) {
  SetHeapPolicy();
  malloc_trim(0);
  const long before = ResidentKb();
  std::barrier allHold(c.workers);
  std::vector<std::thread> workers;
  for (int w = 0; w < c.workers; ++w)
    workers.emplace_back([&] {
      std::vector<void*> blocks;
      for (int b = 0; b < c.blocks; ++b) {
        blocks.push_back(std::malloc(static_cast<std::size_t>(c.blockBytes)));
        std::memset(blocks.back(), 1, static_cast<std::size_t>(c.blockBytes));
      }
      allHold.arrive_and_wait();
      for (void* p : blocks) std::free(p);
    });
  for (std::thread& t : workers) t.join();
  malloc_trim(0);
  std::fprintf(stderr, "\ngrew %ld kB\n", ResidentKb() - before);
  std::fflush(stderr);
  std::_Exit(0);
}

class HeapPolicyWorkers : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(HeapPolicyWorkers, GiveTheirFreedMemoryBackWithATrim) {
  const WorkerCase& c = GetParam();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each worker holds a few MB, under the trim threshold that a heap of its
  // own would keep as its free top. Back after the trim: all but 2 MB.
  EXPECT_EXIT(RunWorkersAndTrim(c), ::testing::ExitedWithCode(0), "\ngrew (-[0-9]+|[0-9]|[0-9][0-9]|[0-9][0-9][0-9]|1[0-9][0-9][0-9]) kB\n")
      << c.workers << " workers of " << c.blocks << " blocks of " << c.blockBytes << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Table, HeapPolicyWorkers,
                         ::testing::Values(WorkerCase{"FourWorkersOfSmallBlocks", 4, 16 << 10, 200},
                                           WorkerCase{"EightWorkersOfLargerBlocks", 8, 256 << 10, 12},
                                           WorkerCase{"TwoWorkersAlmostAtTheTrimThreshold", 2, 64 << 10, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
