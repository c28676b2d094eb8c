// The data builder's "already built" stamps: kept with the output folder they
// describe, and no excuse to skip a group whose files have gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/helpers.h"

namespace {

// Runs the builder for the small settings group; true when it built the group.
bool BuildSettings(const std::string& out) {
  const auto r = testsupport::RunProcess({std::string(SONOPTRA_BUILD_DIR) + "/tools/datagen/sonoptra-data", "--out", out,
                                          "--sources", std::string(SONOPTRA_SOURCE_DIR) + "/data", "--jobs", "1",
                                          "settings"},
                                         {}, 60000);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  return r.stderrText.find("building settings") != std::string::npos;
}

TEST(BuilderStamps, KeptInTheOutputFolderAndOutputsMustStillExist) {
  testsupport::TempDir dir;
  const std::string first = dir / "x/Quarvelt/Sonoptra";
  const std::string conf = first + "/Sonoptra.conf";
  EXPECT_TRUE(BuildSettings(first));
  EXPECT_TRUE(std::filesystem::is_regular_file(conf));
  EXPECT_TRUE(std::filesystem::is_regular_file(first + "/.datagen-stamps/settings"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x/.datagen-stamps")) << "nothing outside the output folder";
  EXPECT_FALSE(BuildSettings(first)) << "up to date: skipped";

  // An output that went missing is built again.
  std::filesystem::remove(conf);
  EXPECT_TRUE(BuildSettings(first));
  EXPECT_TRUE(std::filesystem::is_regular_file(conf));

  // Another output folder beside the first shares none of its stamps.
  const std::string second = dir / "x/Other/Sonoptra";
  EXPECT_TRUE(BuildSettings(second));
  EXPECT_TRUE(std::filesystem::is_regular_file(second + "/Sonoptra.conf"));
}

}  // namespace
