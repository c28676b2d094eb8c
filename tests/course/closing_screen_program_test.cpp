// End to end with the real program: a double click on the lesson overview's
// ChangeLesson, whose place the lesson menu's ChangeUser takes, leads to the
// lesson menu and no further. The second click of it was meant for the
// overview, which the window still showed; it must not reach the menu's
// button, however its press and release fall about the menu's first frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/helpers.h"
#include "support/program_run.h"
#include "users/users_file.h"

namespace {

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
};

constexpr int kLessonFiveY = 489;                   // lesson 5's row on the menu's first page
constexpr int kChangeLessonX = 720, kChangeLessonY = 147;  // the overview's ChangeLesson, over the menu's ChangeUser

bool Xdo(const Session& s, const std::vector<std::string>& args) { return testsupport::Xdo(s.display, args); }

std::string Since(const Session& s, std::size_t mark) {
  const std::string trace = testsupport::TraceSoFar(s.pid);
  return trace.size() > mark ? trace.substr(mark) : "";
}

struct DoubleClick {
  const char* name;
  // Sends the clicks; the trace from mark on tells when the menu shows.
  void (*send)(const Session& s, std::size_t mark);
};

const DoubleClick kDoubleClicks[] = {
    {"a quick double click", [](const Session& s, std::size_t) { Xdo(s, {"click", "--repeat", "2", "1"}); }},
    // The second release comes once the menu shows: its press went to the
    // overview, or to no screen while the menu had not drawn yet.
    {"a double click whose second release comes once the menu shows",
     [](const Session& s, std::size_t mark) {
       Xdo(s, {"mousedown", "1", "mouseup", "1", "mousedown", "1"});
       s.TraceSince("13 -> 6\n", mark);
       Xdo(s, {"mouseup", "1"});
     }},
};

void Steps(Session& s) {
  if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
  std::size_t mark = s.TraceMark();
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("3 -> 6\n", mark)) return void(s.failure = "no lesson menu");
  mark = s.TraceMark();
  s.Click(160, kLessonFiveY);
  if (!s.TraceSince("11 -> 13\n", mark)) return void(s.failure = "no lesson overview");
  for (const DoubleClick& d : kDoubleClicks) {
    mark = s.TraceMark();
    Xdo(s, {"mousemove", "--window", std::to_string(s.window.id), std::to_string(kChangeLessonX),
            std::to_string(775 - kChangeLessonY)});
    d.send(s, mark);
    if (!s.TraceSince("13 -> 6\n", mark)) return void(s.failure = std::string(d.name) + ": no lesson menu");
    // The menu takes the next click: a lesson, which opens its overview
    // again, unless a click meant for the overview opened the user selection.
    s.Click(160, kLessonFiveY);
    if (!s.WaitFor([&] {
          const std::string t = Since(s, mark);
          return t.find("6 -> 11\n") != std::string::npos || t.find("6 -> 3\n") != std::string::npos;
        }))
      return void(s.failure = std::string(d.name) + ": the menu took no click");
    if (Since(s, mark).find("6 -> 3\n") != std::string::npos)
      return void(s.failure = std::string(d.name) + ": the menu's ChangeUser took the second click");
    if (!s.TraceSince("11 -> 13\n", mark)) return void(s.failure = std::string(d.name) + ": no overview again");
  }
  s.Close();
}

class ClosingScreenProgram : public testsupport::ProgramTest {};

TEST_F(ClosingScreenProgram, ADoubleClickOnChangeLessonLandsOnTheLessonMenu) {
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Lena");
  ASSERT_GT(id, 0);
  SetUserLesson(id, 5);
  Session session;
  session.learnerRow = FindUserIndex(id);
  const testsupport::ProcessResult r = Run(session, 120000, [&] { Steps(session); });
  testsupport::EndedCleanly(r, session.failure, Data());
}

}  // namespace
