// End to end with the real program, the two screens where keys went past an
// open list: in lesson 6 Return ended the exercise with the instrument list
// left drawn over the result screen, and on the options screen of lesson 11
// Return started the lesson with the list drawn over the staff. Here Down
// moves the list's highlight, Return closes the list on its own screen, and
// on the options screen the next click on Go starts the lesson.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {
using testsupport::Rgb;

constexpr Rgb kItem = {153, 204, 128};         // a list item
constexpr Rgb kHighlighted = {153, 204, 229};  // the highlighted item
constexpr Rgb kListBox = {153, 77, 128};       // the list's box around its items

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
};

bool Xdo(const Session& s, const std::vector<std::string>& args) { return testsupport::Xdo(s.display, args); }

bool Near(unsigned long p, Rgb c) {
  const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
  return std::abs(r - c.r) <= 3 && std::abs(g - c.g) <= 3 && std::abs(b - c.b) <= 3;
}
bool Shows(const Session& s, int x, int yUp, Rgb c) {
  return Near(testsupport::WindowPixel(s.display, s.window.id, x, 775 - yUp), c);
}
std::string Since(const Session& s, std::size_t mark) {
  const std::string t = testsupport::TraceSoFar(s.pid);
  return t.size() > mark ? t.substr(mark) : "";
}

// Opens a list as a learner does, the button held until the list shows at
// the point given.
bool OpenList(Session& s, int openerX, int openerY, int x, int yUp, Rgb shown) {
  Xdo(s, {"mousemove", "--window", std::to_string(s.window.id), std::to_string(openerX), std::to_string(775 - openerY)});
  Xdo(s, {"mousedown", "1"});
  const bool open = s.WaitFor([&] { return Shows(s, x, yUp, shown); });
  Xdo(s, {"mouseup", "1"});
  return open;
}

struct ListCase {
  const char* name;
  int lesson;
  void (*steps)(Session& s);
};

// Lesson 6 waiting for an answer, Quit with the focus: the instrument list
// (items at y 168, 146 and 124 upwards, x 290..410).
void LessonSix(Session& s) {
  std::size_t mark = s.TraceMark();
  s.Click(160, 467);
  if (!s.TraceSince("-> 18\n", mark) || !s.TraceSince("progress GetExerciseAnswer\n", mark))
    return void(s.failure = "lesson 6 asked nothing");
  if (!OpenList(s, 350, 199, 360, 133, kItem)) return void(s.failure = "the instrument list did not open");
  Xdo(s, {"key", "Down", "Down", "Down"});
  if (!s.WaitFor([&] { return Shows(s, 360, 133, kHighlighted); }))
    return void(s.failure = "Down did not move the highlight to the third item");
  mark = s.TraceMark();
  Xdo(s, {"key", "Return"});
  if (!s.WaitFor([&] {
        return Since(s, mark).find("18 -> ") != std::string::npos ||
               (!Shows(s, 360, 133, kHighlighted) && !Shows(s, 360, 133, kItem) && !Shows(s, 360, 133, kListBox));
      }))
    return void(s.failure = "the list stayed open after Return");
  if (Since(s, mark).find("18 -> ") != std::string::npos)
    return void(s.failure = "Return in the list left the lesson: " + Since(s, mark));
}

// The options screen of lesson 11, Go with the focus: the note assistance
// list, whose box shows left of its items (x 275).
void OptionsOfLessonEleven(Session& s) {
  // The menu's ShowOptions switch is drawn nowhere and has no help line; the
  // help line of the lesson row the pointer goes on to shows with a tick
  // after the one that performs the click.
  auto help = [&] {
    return testsupport::CountWindowPixels(s.display, s.window.id, 140, 370, 58, 72, 1,
                                          [](int r, int g, int b) { return r < 100 && g < 100 && b < 100; });
  };
  s.Click(515, 312);
  Xdo(s, {"mousemove", "--window", std::to_string(s.window.id), "160", std::to_string(775 - 533)});
  if (!s.WaitFor([&] { return help() > 30; })) return void(s.failure = "no help line over lesson 11's row");
  std::size_t mark = s.TraceMark();
  s.Click(160, 533);
  if (!s.TraceSince("-> 12\n", mark)) return void(s.failure = "no options screen");
  if (!OpenList(s, 390, 467, 275, 445, kListBox)) return void(s.failure = "the note assistance list did not open");
  mark = s.TraceMark();
  Xdo(s, {"key", "Return"});
  if (!s.WaitFor([&] { return Since(s, mark).find("12 -> ") != std::string::npos || !Shows(s, 275, 445, kListBox); }))
    return void(s.failure = "the list stayed open after Return");
  if (Since(s, mark).find("12 -> ") != std::string::npos)
    return void(s.failure = "Return in the list left the options screen: " + Since(s, mark));
  // The first click on Go starts the lesson.
  s.Click(780, 169);
  if (!s.TraceSince("12 -> 23\n", mark)) s.failure = "the click on Go did not start the lesson";
}

const ListCase kCases[] = {
    {"lesson 6", 6, LessonSix},
    {"the options screen of lesson 11", 11, OptionsOfLessonEleven},
};

class OpenListProgram : public testsupport::ProgramTest {};

TEST_F(OpenListProgram, ReturnInAnOpenListStaysOnItsScreen) {
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Lena");
  ASSERT_GT(id, 0);
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The menu opens on the page of the learner's lesson.
    SetUserLesson(id, c.lesson);
    SetSkipIntroFlag(c.lesson, id, true);
    Session s;
    s.learnerRow = FindUserIndex(id);
    const testsupport::ProcessResult r = Run(s, 120000, [&] {
      if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
      const std::size_t mark = s.TraceMark();
      s.Click(260, 577 - 22 * s.learnerRow);
      if (!s.TraceSince("3 -> 6\n", mark)) return void(s.failure = "no lesson menu");
      c.steps(s);
      if (s.failure.empty()) s.Close();
    });
    testsupport::EndedCleanly(r, s.failure, Data());
  }
}

}  // namespace
