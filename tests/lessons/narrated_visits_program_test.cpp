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

#include "app/screen_table.h"
#include "app/startup.h"
#include "core/screens.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/intro/intro_rules.h"
#include "support/helpers.h"
#include "support/program_run.h"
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

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  long menuKb[kLessonCount][kVisits] = {};  // per lesson, the menu after each visit
};

// The resident memory once it has settled: freed pages are handed back a
// moment after the screen that freed them, so the menu is read when its
// last 20 readings (one every 100 ms) lie within 512 kB.
long SettledResidentKb(const Session& s) {
  std::deque<long> readings;
  if (!s.WaitFor([&] {
        readings.push_back(testsupport::ResidentKb(s.pid));
        if (readings.size() > 20) readings.pop_front();
        const auto [low, high] = std::minmax_element(readings.begin(), readings.end());
        return readings.size() == 20 && *high - *low <= 512;
      }))
    return -1;
  return readings.back();
}

bool Since(const Session& s, const std::string& line, std::size_t mark) {
  return s.TraceSince(line, mark);
}

// One visit from the menu through every page and back; "" or what went wrong.
std::string Visit(Session& s, const Lesson& lesson) {
  const std::string name = "lesson " + std::to_string(lesson.number);
  std::size_t mark = s.TraceMark();
  // The menu takes input from its first frame on, which its trace line
  // follows: one click enters the lesson.
  s.Click(160, 568 - 22 * (lesson.number - 1) + 9);
  if (!Since(s, "6 -> ", mark)) return name + " was not entered from the menu";
  if (!Since(s, lesson.pageLine(1), mark)) return name + " did not reach its first page";
  for (int page = 2; page <= lesson.pages; ++page) {
    mark = s.TraceMark();
    s.Click(995, 59);  // NextPage
    if (!Since(s, lesson.pageLine(page), mark)) return name + ": NextPage did not lead to page " + std::to_string(page);
  }
  mark = s.TraceMark();
  s.Click(834, 37);  // Quit
  if (!Since(s, "-> 6\n", mark)) return name + ": Quit did not return to the lesson menu";
  return "";
}

void Steps(Session& s) {
  if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return void(s.failure = "no lesson menu");
  for (int l = 0; l < kLessonCount; ++l)
    for (int visit = 0; visit < kVisits; ++visit) {
      if (s.failure = Visit(s, kLessons[l]); !s.failure.empty()) return;
      s.menuKb[l][visit] = SettledResidentKb(s);
      if (s.menuKb[l][visit] < 0) return void(s.failure = "the menu's memory never settled");
    }
  s.Close();
}

class NarratedVisitsProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterAllScreens();
    CreateUsersFile("Admin", "HushCode42");
    id_ = AddUser("Mira");
    ASSERT_GT(id_, 0);
    SetUserLesson(id_, 2);
    SetSkipIntroFlag(1, id_, true);
    SetSkipIntroFlag(2, id_, true);
  }

  int32_t id_ = 0;
};

TEST_F(NarratedVisitsProgram, TheMenuHoldsNoMoreAfterTheThirdVisitOfEachNarratedLessonThanAfterTheFirst) {
  Session session{{}, FindUserIndex(id_)};
  const testsupport::ProcessResult r = Run(session, 60000, [&] { Steps(session); }, {{"SONOPTRA_SEED", "11"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, session.failure, DataFolder));
  for (int l = 0; l < kLessonCount; ++l) {
    const long* kb = session.menuKb[l];
    std::fprintf(stderr, "lesson %d: the menu after visits 1..3: %ld %ld %ld kB\n", kLessons[l].number, kb[0], kb[1],
                 kb[2]);
    EXPECT_LE(kb[kVisits - 1] - kb[0], kAllowedGrowthKb) << "lesson " << kLessons[l].number;
  }
}

}  // namespace
