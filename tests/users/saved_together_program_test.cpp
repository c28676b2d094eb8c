// The real program and a take's saves cut short: killed as its result
// screen comes (the take's saves on their way), and started again over
// what a run killed at the saves' two turning points leaves (its note in
// place, or not yet), the program's start finishes or undoes the save, so
// that the users and score files both hold the take or neither.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/learner.h"
#include "music/lesson_tables.h"
#include "platform/file_saves.h"
#include "platform/paths.h"
#include "singing/exercise_result.h"
#include "support/child_process.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

// Lesson 4's course of eight questions, each 20 points when named right:
// all right are 160 points, grade 2, and the learner's place moves to 5.
constexpr int kAsked[8] = {7, 4, 12, 3, 5, 9, 2, 11};
constexpr int32_t kPoints = 160;

class SavedTogetherProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    testsupport::ProgramTest::SetUp();
    CreateUsersFile("Admin", "HushCode42");
    learner_ = AddUser("Lena");
    SetUserLesson(learner_, 4);
    SetSkipIntroFlag(4, learner_, true);
  }

  // Both files read back as the program left them: "" when they hold the
  // take (took) or neither, with nothing of the save left beside them.
  std::string Disagreement(bool& took) {
    Users.fill(UserRecord{});
    ReadUsersFile();
    ReadScoreFile();
    const int32_t place = GetUserLesson(learner_);
    const int32_t score = GetUserScore(4, learner_);
    took = place == 5 && score == kPoints;
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(Data() + "ResourceFiles")) {
      const std::string name = entry.path().filename();
      if (name.ends_with(".together") || name.starts_with("SavedTogether")) left += " " + name;
    }
    if ((took || (place == 4 && score == 0)) && left.empty()) return "";
    return "place " + std::to_string(place) + ", score " + std::to_string(score) + ", left:" + left;
  }

  // The program started until its user selection shows, and closed.
  void StartAndClose() {
    testsupport::ProgramRun s;
    const testsupport::ProcessResult r = Run(s, 120000, [&] {
      if (s.TraceSince("-> 3\n")) s.Close();
      else s.failure = "no user selection";
    });
    EXPECT_TRUE(testsupport::EndedCleanly(r, s.failure, Data()));
  }

  int32_t learner_ = 0;
};

// Killed once the result screen of lesson 4 shows, its questions all named
// right: the take's saves were asked for in the frame before.
TEST_F(SavedTogetherProgram, KilledAsTheResultScreenComesBothFilesAgreeAfterTheNextStart) {
  std::string parts = "NameInterval\n1\n";
  for (int q = 0; q < 8; ++q)
    parts += std::to_string(q) + ";" + std::to_string(q) + ";f;27-" + std::to_string(27 + kAsked[q]) + ";a;27;n.\n";
  testsupport::WriteFile(Data() + "Lesson1/ExerciseParts.txt", parts);
  testsupport::ProgramRun s;
  const testsupport::ProcessResult r = Run(s, 300000, [&] {
    if (!s.TraceSince("-> 3\n")) return void(s.failure = "no user selection");
    s.Click(260, 577 - 22 * FindUserIndex(learner_));
    if (!s.TraceSince("-> 6\n")) return void(s.failure = "no lesson menu");
    s.Click(160, 511);  // "Interval Names"
    std::size_t mark = 0;
    for (int q = 0; q < 8; ++q) {
      if (!s.TraceSince("progress GetExerciseAnswer\n", mark)) return void(s.failure = "a question was not asked");
      mark = s.TraceMark();
      s.Click(820, 173 + 23 * kAsked[q] + 9);  // the interval's answer button
      if (!s.TraceSince("progress ExerciseFeedback\n", mark)) return void(s.failure = "an answer was not taken");
    }
    if (!s.TraceSince("-> 135\n", mark)) return void(s.failure = "no exercise result screen");
    ::kill(s.pid, SIGKILL);
  });
  ASSERT_EQ(s.failure, "") << r.stderrText;
  EXPECT_EQ(r.signal, SIGKILL) << r.stderrText;
  StartAndClose();
  bool took = false;
  EXPECT_EQ(Disagreement(took), "");
}

// A run killed at the saves' turning points, in a child of the test: just
// before its note is put in place (nothing of the take may show), and just
// as the first file is renamed after it (all of it must).
TEST_F(SavedTogetherProgram, TheStartFinishesASaveCutShortAfterItsNoteAndUndoesOneCutShortBefore) {
  struct Point {
    const char* at;
    const char* openCut;    // the call cut short: the opening of a name holding this ...
    const char* renameCut;  // ... or the renaming of one
    bool took;
  } points[] = {
      {"before the note", "SavedTogether.tmp", "", false},
      {"after the note", "", ".together", true},
  };
  const std::string users = testsupport::ReadFile(UsersFilePath());
  const std::string scores = testsupport::ReadFile(ScoreFilePath());
  for (const Point& p : points) {
    SCOPED_TRACE(p.at);
    testsupport::WriteFile(UsersFilePath(), users);
    testsupport::WriteFile(ScoreFilePath(), scores);
    static const Point* cut;
    cut = &p;
    const testsupport::ChildReport child = testsupport::RunInChild([&](const testsupport::ChildTell&) {
      AtomicWriteCalls.open = [](int folder, const char* name, int flags, mode_t mode) {
        if (*cut->openCut != '\0' && std::strstr(name, cut->openCut) != nullptr) ::raise(SIGKILL);
        return RealFileSystemCalls.open(folder, name, flags, mode);
      };
      AtomicWriteCalls.rename = [](int folder, const char* from, const char* to) {
        if (*cut->renameCut != '\0' && std::strstr(from, cut->renameCut) != nullptr) ::raise(SIGKILL);
        return RealFileSystemCalls.rename(folder, from, to);
      };
      StartFileSaves();
      CurrentLesson = 4;
      CurrentUserIndex = FindUserIndex(learner_);
      CurrentUserId = learner_;
      CurrentTessitura = 2;
      CurrentExerciseType = 9;
      NameIntervalPoints = kPoints;
      CreateExerciseResultButtons();
      ExerciseResultDisplay();
      WaitForFileSaves();
      return std::string("never killed");
    });
    ASSERT_EQ(child.code, -1) << child.said;
    StartAndClose();
    bool took = !p.took;
    EXPECT_EQ(Disagreement(took), "");
    EXPECT_EQ(took, p.took);
  }
}

}  // namespace
