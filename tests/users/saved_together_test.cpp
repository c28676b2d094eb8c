// The result screen's saves of a take (its statistics, score and place)
// reach the users and score files together: a program killed at any moment
// of them, once the next start has finished what it left, has both files
// holding the take or neither. Killed at each of the saves' file-system
// calls in turn (just before it and just after it), and again and again at
// random moments of takes that follow one another on the saving thread.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <random>

#include "core/learner.h"
#include "music/lesson_tables.h"
#include "platform/file_saves.h"
#include "singing/exercise_result.h"
#include "support/child_process.h"
#include "users_fixture.h"

namespace {

// The file-system calls the saves make, counted; the process kills itself
// at the one numbered KillAt, just before it or just after it.
std::atomic<int> CallsMade{0};
int KillAt = 0;
bool KillAfter = false;

void BeforeCall() {
  if (++CallsMade == KillAt && !KillAfter) ::raise(SIGKILL);
}
template <typename R>
R AfterCall(R result) {
  if (CallsMade == KillAt && KillAfter) ::raise(SIGKILL);
  return result;
}

const FileSystemCalls kKillingCalls = {
    [](int folder, const char* name, int flags, mode_t mode) {
      BeforeCall();
      return AfterCall(RealFileSystemCalls.open(folder, name, flags, mode));
    },
    [](int fd, const void* data, std::size_t size) {
      BeforeCall();
      return AfterCall(RealFileSystemCalls.write(fd, data, size));
    },
    [](int fd) {
      BeforeCall();
      return AfterCall(RealFileSystemCalls.fsync(fd));
    },
    [](int fd) {
      BeforeCall();
      return AfterCall(RealFileSystemCalls.close(fd));
    },
    [](int folder, const char* from, const char* to) {
      BeforeCall();
      return AfterCall(RealFileSystemCalls.rename(folder, from, to));
    },
    [](int folder, const char* name) {
      BeforeCall();
      return AfterCall(RealFileSystemCalls.unlink(folder, name));
    },
};

// Lessons whose maximum 1,000 points and more pass with grade 4, in an
// order where no lesson follows itself: take t is lesson kLessons[t % 12].
constexpr std::array<int32_t, 12> kLessons = {4, 5, 6, 7, 9, 10, 12, 14, 15, 16, 17, 18};
constexpr int32_t kFirstPoints = 1000;

class SavedTogether : public UsersFilesTest {
 protected:
  void SetUp() override {
    UsersFilesTest::SetUp();
    CreateUsersFile("Admin", "HushCode42");
    learner_ = AddUser("Ann");
  }

  // The result screen's evaluation of take t of the learner: lesson
  // kLessons[t % 12], an interval exercise with 1,000 + t points.
  void Take(int32_t t) {
    CurrentLesson = kLessons[static_cast<std::size_t>(t) % kLessons.size()];
    CurrentUserIndex = FindUserIndex(learner_);
    CurrentUserId = learner_;
    CurrentTessitura = 2;
    CurrentExerciseType = 9;
    NameIntervalPoints = kFirstPoints + t;
    CreateExerciseResultButtons();
    ExerciseResultDisplay();
  }

  // What the files hold after the next start has finished what a killed run
  // left: the last take found in the score file, and whether the users
  // file agrees (the learner's place is after that take's lesson, or at
  // the start with no take). "" when they agree, else what they hold.
  std::string Disagreement(int32_t& lastTake) {
    FinishInterruptedSaves();
    Restart();
    lastTake = -1;
    for (const int32_t n : kLessons) lastTake = std::max(lastTake, GetUserScore(n, learner_) - kFirstPoints);
    const int32_t place = GetUserLesson(learner_);
    const int32_t agreed = lastTake < 0 ? 1 : kLessons[static_cast<std::size_t>(lastTake) % kLessons.size()] + 1;
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "ResourceFiles")) {
      const std::string name = entry.path().filename();
      if (name.ends_with(".together") || name.starts_with("SavedTogether")) left += " " + name;
    }
    if (place == agreed && left.empty()) return "";
    return "the score file's last take is " + std::to_string(lastTake) + ", the users file's place " +
           std::to_string(place) + " (" + std::to_string(agreed) + " agrees); left behind:" + left;
  }

  int32_t learner_ = 0;
};

// Every file-system call of a take's saves, each one the moment of a kill:
// just before it and just after it.
TEST_F(SavedTogether, AKillAtAnyCallOfTheResultScreensSavesLeavesBothFilesAgreeing) {
  const std::string users = UsersBytes(), scores = ScoresBytes();
  // How many calls one take's saves make.
  const testsupport::ChildReport counted = testsupport::RunInChild([&](const testsupport::ChildTell& tell) {
    AtomicWriteCalls = kKillingCalls;
    StartFileSaves();
    Take(0);
    WaitForFileSaves();
    tell(std::to_string(CallsMade.load()), 0);
    return std::string();
  });
  ASSERT_EQ(counted.code, 0) << counted.said;
  const int calls = std::stoi(counted.said);
  ASSERT_GT(calls, 10) << "the saves made fewer calls than two files saved together do";
  int kills = 0, tookIt = 0;
  for (int call = 1; call <= calls; ++call) {
    for (const bool after : {false, true}) {
      SCOPED_TRACE("killed " + std::string(after ? "after" : "before") + " call " + std::to_string(call));
      testsupport::WriteFile(UsersPath(), users);
      testsupport::WriteFile(ScoresPath(), scores);
      const testsupport::ChildReport take = testsupport::RunInChild([&](const testsupport::ChildTell&) {
        Restart();  // the files as the test wrote them
        AtomicWriteCalls = kKillingCalls;
        KillAt = call;
        KillAfter = after;
        StartFileSaves();
        Take(0);
        WaitForFileSaves();
        return std::string("never killed");
      });
      ASSERT_EQ(take.code, -1) << take.said;
      ++kills;
      int32_t lastTake = -1;
      EXPECT_EQ(Disagreement(lastTake), "");
      tookIt += lastTake == 0;
    }
  }
  RecordProperty("kills", kills);
  // Kills before the first call leave the take out, kills after the last keep it.
  EXPECT_GT(tookIt, 0);
  EXPECT_LT(tookIt, kills);
}

// Takes one after another on the saving thread, killed at a random moment
// once the first is on disk, 300 times; each run goes on from what the last
// one left, as the learner's next start would.
TEST_F(SavedTogether, ThreeHundredKillsAtRandomMomentsOfTakesLeaveBothFilesAgreeing) {
  std::mt19937 random(8282);
  int disagreeing = 0;
  int32_t lastTake = -1;
  for (int round = 0; round < 300; ++round) {
    // Once one take is on disk the kill may come.
    const std::string killed = testsupport::KillAmidRepeatedWork(
        [&](int64_t n) {
          if (n == 0) StartFileSaves();
          Take(lastTake + 1 + static_cast<int32_t>(n));
          if (n == 0) WaitForFileSaves();
        },
        40000, random);
    ASSERT_EQ(killed, "") << "round " << round;
    const int32_t before = lastTake;
    const std::string said = Disagreement(lastTake);
    if (!said.empty()) {
      ++disagreeing;
      ADD_FAILURE() << "round " << round << ": " << said;
    }
    ASSERT_GT(lastTake, before) << "the take saved before the kill is gone";
  }
  RecordProperty("takes", lastTake + 1);
  EXPECT_EQ(disagreeing, 0);
}

}  // namespace
