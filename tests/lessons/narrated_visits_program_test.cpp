// End to end with the real program on a display of its own: a learner goes
// through the introduction (lesson 1) page by page three times, back to the
// lesson menu after each visit, then through the chords introduction (lesson
// 2) the same way. Whatever a visit holds goes when it ends: the menu's
// resident memory after a lesson's third visit is within 8 MB of after its
// first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <string>

#include "app/startup.h"
#include "core/screens.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/intro/intro_rules.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

using testsupport::kProgramStepMs;

constexpr int kVisits = 3;
constexpr long kAllowedGrowthKb = 8 * 1024;

struct Lesson {
  int number;
  int pages;
  std::string (*pageLine)(int page);
};
std::string IntroPage(int page) { return std::string("progress ") + IntroProgressName(page + 1) + "\n"; }
std::string ChordsPage(int page) { return std::string("progress ") + ChordsIntroLessonProgressName(page + 1) + "\n"; }
const Lesson kLessons[] = {{1, kIntroTopicCount - 1, IntroPage}, {2, 12, ChordsPage}};
constexpr int kLessonCount = static_cast<int>(std::size(kLessons));

struct Session {
  int pid = 0;
  std::string display;
  testsupport::WindowInfo window;
  int learnerRow = 0;
  std::string failure;
  long menuKb[kLessonCount][kVisits] = {};  // per lesson, the menu after each visit
};

// The resident memory once it has settled: freed pages are handed back a
// moment after the screen that freed them, so the menu is read when its
// last 20 readings (one every 100 ms) lie within 512 kB.
long SettledResidentKb(const Session& s) {
  std::deque<long> readings;
  if (!testsupport::WaitUntil(s.pid, kProgramStepMs, [&] {
        readings.push_back(testsupport::ResidentKb(s.pid));
        if (readings.size() > 20) readings.pop_front();
        const auto [low, high] = std::minmax_element(readings.begin(), readings.end());
        return readings.size() == 20 && *high - *low <= 512;
      }))
    return -1;
  return readings.back();
}

std::size_t TraceMark(const Session& s) { return testsupport::TraceSoFar(s.pid).size(); }
bool Since(const Session& s, const std::string& line, std::size_t mark) {
  return testsupport::WaitForTrace(s.pid, line, kProgramStepMs, mark);
}

// One visit from the menu through every page and back; "" or what went wrong.
std::string Visit(Session& s, const Lesson& lesson) {
  const std::string name = "lesson " + std::to_string(lesson.number);
  std::size_t mark = TraceMark(s);
  // A click before the menu takes input is lost: clicked until the lesson comes.
  bool entered = false;
  for (int attempt = 0; attempt < 60 && !entered; ++attempt) {
    testsupport::ClickAt(s.display, s.window.id, 160, 568 - 22 * (lesson.number - 1) + 9);
    entered = testsupport::WaitForTrace(s.pid, "6 -> ", 2000, mark);
  }
  if (!entered) return name + " was not entered from the menu";
  if (!Since(s, lesson.pageLine(1), mark)) return name + " did not reach its first page";
  for (int page = 2; page <= lesson.pages; ++page) {
    mark = TraceMark(s);
    testsupport::ClickAt(s.display, s.window.id, 995, 59);  // NextPage
    if (!Since(s, lesson.pageLine(page), mark)) return name + ": NextPage did not lead to page " + std::to_string(page);
  }
  mark = TraceMark(s);
  testsupport::ClickAt(s.display, s.window.id, 834, 37);  // Quit
  if (!Since(s, "-> 6\n", mark)) return name + ": Quit did not return to the lesson menu";
  return "";
}

void Steps(Session& s) {
  s.window = testsupport::WaitForWindow("sonoptra", kProgramStepMs, 0, s.display);
  if (s.window.id == 0) return void(s.failure = "no window");
  if (!testsupport::WaitForTrace(s.pid, "-> 3\n", kProgramStepMs)) return void(s.failure = "no user selection");
  testsupport::ClickAt(s.display, s.window.id, 260, 577 - 22 * s.learnerRow);
  if (!testsupport::WaitForTrace(s.pid, "-> 6\n", kProgramStepMs)) return void(s.failure = "no lesson menu");
  for (int l = 0; l < kLessonCount; ++l)
    for (int visit = 0; visit < kVisits; ++visit) {
      if (s.failure = Visit(s, kLessons[l]); !s.failure.empty()) return;
      s.menuKb[l][visit] = SettledResidentKb(s);
      if (s.menuKb[l][visit] < 0) return void(s.failure = "the menu's memory never settled");
    }
  testsupport::RequestWindowClose(s.window.id, s.display);
}

class NarratedVisitsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllScreens();
    ASSERT_TRUE(testsupport::CopyBuiltData(dir_.path())) << "the data folder is not built (build/data)";
    ASSERT_FALSE(display_.Name().empty()) << "Xvfb could not be started";
    DataFolder = dir_ / "Quarvelt/Sonoptra/";
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Mira");
    ASSERT_GT(id_, 0);
    SetUserLesson(id_, 2);
    SetSkipIntroFlag(1, id_, true);
    SetSkipIntroFlag(2, id_, true);
  }

  testsupport::TempDir dir_;
  testsupport::PrivateDisplay display_;
  int32_t id_ = 0;
};

TEST_F(NarratedVisitsProgram, TheMenuHoldsNoMoreAfterTheThirdVisitOfEachNarratedLessonThanAfterTheFirst) {
  Session session{0, display_.Name(), {}, FindUserIndex(id_), ""};
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir_.path(), display_.Name(), 60000,
      [&](int pid) {
        session.pid = pid;
        Steps(session);
        return session.failure;
      },
      session.failure, {{"SONOPTRA_SEED", "11"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  for (int l = 0; l < kLessonCount; ++l) {
    const long* kb = session.menuKb[l];
    std::fprintf(stderr, "lesson %d: the menu after visits 1..3: %ld %ld %ld kB\n", kLessons[l].number, kb[0], kb[1],
                 kb[2]);
    EXPECT_LE(kb[kVisits - 1] - kb[0], kAllowedGrowthKb) << "lesson " << kLessons[l].number;
  }
}

}  // namespace
