// The frame recorder sees every drawing call: each OpenGL and GLU function
// the program's libraries call is one the recorder wraps (core/recorded_gl.h),
// and each listed function has its wrapper. A function called but not
// wrapped would draw straight into a frame the recorder may keep or redraw
// from its record without it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/floor_libraries.h"

namespace {

using coretest::FloorLibraries;
using coretest::OutputOf;

std::set<std::string> RecordedNames() {
  std::set<std::string> names;
#define SONOPTRA_RECORDED_GL(name) names.insert(#name);
#include "core/recorded_gl.h"
#undef SONOPTRA_RECORDED_GL
  return names;
}

struct Symbol {
  std::string unit;  // the archive member, "frame_record.cpp.o"
  std::string name;
};

// The symbols `nm -A` lists for the floors' libraries, with the unit each
// line names ("library.a:unit.o: ... U name").
std::vector<Symbol> Symbols(const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"nm", "-A"};
  argv.insert(argv.end(), options.begin(), options.end());
  const auto libraries = FloorLibraries();
  argv.insert(argv.end(), libraries.begin(), libraries.end());
  std::vector<Symbol> symbols;
  std::stringstream lines(OutputOf(argv));
  for (std::string line; std::getline(lines, line);) {
    const size_t unitEnd = line.find(".o:");
    if (unitEnd == std::string::npos) continue;
    const size_t unitStart = line.rfind(':', unitEnd) + 1;
    const size_t nameStart = line.find_last_of(' ') + 1;
    symbols.push_back({line.substr(unitStart, unitEnd + 2 - unitStart), line.substr(nameStart)});
  }
  return symbols;
}

bool IsGlFunction(const std::string& name) {
  const size_t prefix = name.rfind("glu", 0) == 0 ? 3 : name.rfind("gl", 0) == 0 ? 2 : 0;
  return prefix != 0 && name.size() > prefix && std::isupper(static_cast<unsigned char>(name[prefix]));
}

// The calls that stay unwrapped, and why:
// - glX... functions bind OpenGL to the window (make current, swap, query the
//   drawable); they draw nothing and are not part of a frame's record.
// - The recorder's own unit reads the drawing state, compares frames and
//   replays its record with OpenGL itself: wrapped, it would record itself.
bool MayStayUnwrapped(const Symbol& call) {
  return call.name.rfind("glX", 0) == 0 || call.unit == "frame_record.cpp.o";
}

TEST(RecordedGl, EveryGlFunctionTheLibrariesCallIsWrapped) {
  const auto recorded = RecordedNames();
  std::set<std::string> unwrapped;
  size_t calls = 0;
  for (const auto& call : Symbols({"-u"})) {
    if (!IsGlFunction(call.name) || MayStayUnwrapped(call)) continue;
    ++calls;
    if (!recorded.count(call.name)) unwrapped.insert(call.name + " (" + call.unit + ")");
  }
  // The libraries were read: the toolkit alone draws with a dozen functions.
  EXPECT_GT(calls, 50u);
  std::string list;
  for (const auto& u : unwrapped) list += " " + u;
  EXPECT_TRUE(unwrapped.empty()) << "called but not wrapped by the frame recorder (add to src/core/recorded_gl.h "
                                    "with a __wrap_ in src/core/frame_record.cpp):"
                                 << list;
}

TEST(RecordedGl, EveryListedFunctionHasItsWrapperAndEveryWrapperIsListed) {
  std::set<std::string> wrapped;
  for (const auto& symbol : Symbols({"--defined-only"}))
    if (symbol.name.rfind("__wrap_", 0) == 0 && IsGlFunction(symbol.name.substr(7)))
      wrapped.insert(symbol.name.substr(7));
  EXPECT_EQ(wrapped, RecordedNames());
}

}  // namespace
