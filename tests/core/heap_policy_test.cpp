// The heap policy, each case in a process of its own (the policy holds for
// the whole process). What several workers allocate at once and free again
// goes back to the system with a trim, as the main thread's memory does: left
// in heaps of the workers' own, their free tops stay. The blocks of a page
// (sprites, narrator clips, pictures) go back as they are freed.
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

// Ends the process, having printed how far the resident memory grew since
// before (kB), for the parent to match.
[[noreturn]] void ExitTellingGrowth(long before) {
  std::fprintf(stderr, "\ngrew %ld kB\n", ResidentKb() - before);
  std::fflush(stderr);
  std::_Exit(0);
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
  ExitTellingGrowth(before);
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

namespace {

// Blocks of the sizes a page turn frees, each made between small blocks that
// stay (as a page's other objects do), so that freed they would be holes in
// the heap that only a trim gives back.
struct PageBlockCase {
  const char* name;
  int blockBytes;
  int blocks;
};

// Prints how far the resident memory grew once the blocks were freed, with
// no trim after them, in kB.
void FreePageBlocksWithoutTrim(const PageBlockCase& c) {
  SetHeapPolicy();
  malloc_trim(0);
  const long before = ResidentKb();
  std::vector<void*> blocks, staying;
  for (int b = 0; b < c.blocks; ++b) {
    blocks.push_back(std::malloc(static_cast<std::size_t>(c.blockBytes)));
    std::memset(blocks.back(), 1, static_cast<std::size_t>(c.blockBytes));
    staying.push_back(std::malloc(256));
    std::memset(staying.back(), 1, 256);
  }
  for (void* p : blocks) std::free(p);
  ExitTellingGrowth(before);
}

class HeapPolicyPageBlocks : public ::testing::TestWithParam<PageBlockCase> {};

// A page's sprites, narrator clips and pictures go back to the system as they
// are freed: the trim that would find them holds the heap's lock meanwhile.
TEST_P(HeapPolicyPageBlocks, GoBackAsTheyAreFreed) {
  const PageBlockCase& c = GetParam();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Several MB freed in all; back at once: all but 1 MB.
  EXPECT_EXIT(FreePageBlocksWithoutTrim(c), ::testing::ExitedWithCode(0), "\ngrew (-[0-9]+|[0-9]|[0-9][0-9]|[0-9][0-9][0-9]) kB\n")
      << c.blocks << " blocks of " << c.blockBytes << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Table, HeapPolicyPageBlocks,
                         ::testing::Values(PageBlockCase{"SpriteSized", 128 << 10, 60},
                                           PageBlockCase{"NarratorClipSized", 400 << 10, 20},
                                           PageBlockCase{"PictureSized", 900 << 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
