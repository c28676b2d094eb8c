// Every cell the program's libraries define is put back before each test
// (tests/support/program_cells.cpp): a cell left out of the reset carries
// what one test left into the next, and a test binary then passes or fails
// by the order its tests run in. The cells are the objects of their own
// the floors' libraries define with external linkage in writable memory,
// as the binary tools list them; a constant the program computes as it
// starts lies there too, and is named as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/floor_libraries.h"
#include "support/program_cells.h"

namespace {

// Where a line of `objdump -t` says an object of its own lies in writable
// memory, its (demangled) name; else "". The line reads
// "VALUE FLAGS SECTION\tSIZE NAME", with seven flag characters.
std::string WritableObject(const std::string& line) {
  const std::size_t flags = line.find(' ');
  if (flags == std::string::npos || line.size() < flags + 9) return "";
  const std::string f = line.substr(flags + 1, 7);
  const bool global = f[0] == 'g' || f[0] == 'u' || f[1] == 'w';
  if (!global || f[6] != 'O') return "";
  const std::size_t tab = line.find('\t', flags + 9);
  if (tab == std::string::npos) return "";
  const std::string section = line.substr(flags + 9, tab - flags - 9);
  const auto startsWith = [&section](const char* prefix) { return section.rfind(prefix, 0) == 0; };
  const bool writable = startsWith(".bss") || startsWith(".tbss") || startsWith(".tdata") ||
                        (startsWith(".data") && !startsWith(".data.rel.ro"));
  if (!writable) return "";
  std::string name = line.substr(line.find(' ', tab) + 1);
  // The compiler's own (the exception personality's reference).
  if (name.rfind(".hidden ", 0) == 0) return "";
  if (const std::size_t tag = name.find("[abi:cxx11]"); tag != std::string::npos) name.erase(tag);
  return name;
}

std::set<std::string> CellsTheFloorsDefine() {
  std::vector<std::string> argv = {"objdump", "-t", "-C"};
  const std::vector<std::string> libraries = coretest::FloorLibraries();
  argv.insert(argv.end(), libraries.begin(), libraries.end());
  std::set<std::string> cells;
  std::stringstream lines(coretest::OutputOf(argv));
  for (std::string line; std::getline(lines, line);)
    if (const std::string name = WritableObject(line); !name.empty()) cells.insert(name);
  return cells;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += " " + n;
  return text;
}

TEST(ProgramCells, EveryCellTheFloorsDefineIsPutBackBeforeEachTest) {
  const std::set<std::string> defined = CellsTheFloorsDefine();
  // The reading itself: cells of several floors, and no constant.
  for (const char* cell : {"ScreenState", "Users", "CaptureStartPending", "DataFolder", "LessonMenu", "SampleBuffers"})
    EXPECT_EQ(defined.count(cell), 1u) << cell << " not found among the cells";
  for (const char* constant : {"LessonTitles", "kLoadingTunes", "TessituraNames"})
    EXPECT_EQ(defined.count(constant), 0u) << constant << " taken for a cell";

  std::set<std::string> accounted;
  for (const std::string& name : testsupport::ResetCellNames())
    EXPECT_TRUE(accounted.insert(name).second) << name << " is put back twice";
  for (const std::string& name : testsupport::ConstantCellNames()) accounted.insert(name);
  std::vector<std::string> forgotten, unknown;
  std::set_difference(defined.begin(), defined.end(), accounted.begin(), accounted.end(),
                      std::back_inserter(forgotten));
  std::set_difference(accounted.begin(), accounted.end(), defined.begin(), defined.end(), std::back_inserter(unknown));
  EXPECT_TRUE(forgotten.empty()) << "cells the reset does not put back (add them to tests/support/program_cells.cpp):"
                                 << Listed(forgotten);
  EXPECT_TRUE(unknown.empty()) << "names in the reset that no floor defines as a cell:" << Listed(unknown);
}

}  // namespace
