// A data folder of its own for every test of the users and score files, and
// the tables cleared as at program start.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/paths.h"
#include "core/learner.h"
#include "app/startup.h"
#include "core/stop.h"
#include "support/helpers.h"
#include "users/score_file.h"
#include "users/users_file.h"

class UsersFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = tmp_.path() + "/Quarvelt/Sonoptra/";
    ASSERT_TRUE(MakeFolders(folder_ + "ResourceFiles"));
    testsupport::WriteFile(folder_ + "Sonoptra.conf", "DefaultAdminPassword = HushCode42\n");
    DataFolder = folder_;
    Users.fill(UserRecord{});
    UsedUserIdMask = 0;
    Scores.fill(ScoreRecord{});
    CurrentUserIndex = -1;
    CurrentUserId = 0;
    CurrentTessitura = 0;
  }

  std::string UsersPath() const { return folder_ + "ResourceFiles/UsersFile"; }
  std::string ScoresPath() const { return folder_ + "ResourceFiles/ScoreFile"; }
  std::string UsersBytes() const { return testsupport::ReadFile(UsersPath()); }
  std::string ScoresBytes() const { return testsupport::ReadFile(ScoresPath()); }

  // Forgets the tables and reads both files back, as a new start does.
  void Restart() {
    Users.fill(UserRecord{});
    UsedUserIdMask = 0;
    Scores.fill(ScoreRecord{});
    ReadUsersFile();
    ReadScoreFile();
  }

  // Selects the learner of record index as the user selection screen does.
  void Select(int32_t index) {
    CurrentUserIndex = index;
    CurrentUserId = Users[index].Id;
    CurrentUserName = UserName(Users[index]);
    CurrentTessitura = Users[index].Tessitura;
  }

  testsupport::TempDir tmp_;
  std::string folder_;
};

// Little-endian field readers over file bytes, independent of the program's own.
inline int32_t I32At(const std::string& bytes, std::size_t offset) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

inline std::string ShortStringAt(const std::string& bytes, std::size_t offset) {
  return bytes.substr(offset + 1, static_cast<unsigned char>(bytes[offset]));
}

inline int ExitCodeOf(int32_t stopNumber) { return StopExitCode(stopNumber); }
