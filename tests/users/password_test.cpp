// The administrator password: stored only as a salted Argon2id hash, the
// default taken from Sonoptra.conf.
#include <sodium.h>

#include "users/settings.h"
#include "users_fixture.h"
#include "support/test_environment.h"

namespace {

// Record 10 starts at byte 10 * 92932 = 929320 of the users file, and the tests reach the same
// record in memory as Users[10]. The tests here write that file with a known password, then either
// ask the check for a verdict or read the record's raw bytes, and the later ones cover the
// settings text the default comes from.
constexpr std::size_t kPasswordRecord = 10 * 92932;

// Skips the record's first byte and takes 40: 16 of salt, then 24 of hash. substr throws if the
// file ends before the field.
std::string PasswordField(const std::string& file) { return file.substr(kPasswordRecord + 1, 40); }

TEST_F(UsersFilesTest, TheRightPasswordAuthorizesAndNoOtherDoes) {
  CreateUsersFile("Admin", "Tr0mbone!");
  Restart();  // the check works from the file alone
  EXPECT_TRUE(CheckAdminPassword("Tr0mbone!"));
  // Near misses: empty, one letter's case, a character short, a space after or before, and the
  // default password, which must not work once another is set.
  for (const char* wrong : {"", "tr0mbone!", "Tr0mbone", "Tr0mbone! ", " Tr0mbone!", "HushCode42"})
    EXPECT_FALSE(CheckAdminPassword(wrong)) << '"' << wrong << '"';

  // The longest password a record allows works in full: no character is cut.
  const std::string longest = "0123456789abcdefghijABCDEFGHIJ!@#$%^&*()";
  ASSERT_EQ(longest.size(), 40u);
  CreateUsersFile("Admin", longest);
  Restart();
  EXPECT_TRUE(CheckAdminPassword(longest));
  // 39 and 41 characters must both fail; a check that cut its input to 40 would accept the longer
  // one.
  EXPECT_FALSE(CheckAdminPassword(longest.substr(0, 39)));
  EXPECT_FALSE(CheckAdminPassword(longest + "x"));
}

TEST_F(UsersFilesTest, TheStoredFieldIsASaltedArgon2idHashAndNeverThePassword) {
  const std::string password = "HushCode42";
  CreateUsersFile("Admin", password);
  const std::string first = PasswordField(UsersBytes());
  CreateUsersFile("Admin", password);
  const std::string second = PasswordField(UsersBytes());

  // sodium_init gives 0 the first time, 1 if already initialised and -1 on failure, so 1 must pass
  // too.
  ASSERT_GE(sodium_init(), 0);
  for (const std::string& field : {first, second}) {
    EXPECT_EQ(field.find(password), std::string::npos);
    // The last 24 bytes are Argon2id of the password under the first 16 as salt.
    const auto* salt = reinterpret_cast<const unsigned char*>(field.data());
    unsigned char expected[24];
    // The output length goes into Argon2's result, as do the limits, so 24 bytes, 2 passes and 64
    // MiB must all match what was used for the stored hash.
    ASSERT_EQ(crypto_pwhash(expected, sizeof expected, password.data(), password.size(), salt, 2,
                            64u * 1024u * 1024u, crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_EQ(field.substr(16), std::string(reinterpret_cast<char*>(expected), 24));
  }
  // Any fixed transform of the same password would give the same bytes in
  // both files; the random salt makes every byte pattern new.
  EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
  EXPECT_NE(first.substr(16), second.substr(16));
}

TEST_F(UsersFilesTest, APasswordRecordWithoutAHashLetsNobodyIn) {
  CreateUsersFile("Admin", "HushCode42");
  // Changed in memory after the file is written, so no Restart may come between. 10 is also the
  // length of the password tried.
  Users[10].NameLength = 10;  // as a scrambled-text record would hold it
  EXPECT_FALSE(CheckAdminPassword("HushCode42"));
  // A zero length must not count as an empty password that matches empty input.
  Users[10].NameLength = 0;
  EXPECT_FALSE(CheckAdminPassword(""));
}

TEST_F(UsersFilesTest, TheDefaultPasswordComesFromTheSettingsFile) {
  EXPECT_EQ(DefaultAdminPassword(), "HushCode42");
  // Comment line, CRLF ends and spaces around key and value: only "Pelican-77" remains. No Restart
  // is needed for the new value to be seen.
  testsupport::WriteFile(folder_ + "Sonoptra.conf", "# site\r\n  DefaultAdminPassword   =  Pelican-77  \r\n");
  EXPECT_EQ(DefaultAdminPassword(), "Pelican-77");

  testsupport::WriteFile(folder_ + "Sonoptra.conf", "SomethingElse = 1\n");
  // EXPECT_EXIT runs the call in a child process, so the test survives the exit and can try the
  // next file. The empty pattern accepts any error output.
  EXPECT_EXIT(DefaultAdminPassword(), ::testing::ExitedWithCode(ExitCodeOf(3273)), "");
  testsupport::WriteFile(folder_ + "Sonoptra.conf", "DefaultAdminPassword =\n");
  EXPECT_EXIT(DefaultAdminPassword(), ::testing::ExitedWithCode(ExitCodeOf(3273)), "");
  // One character over the 40 a password may have.
  testsupport::WriteFile(folder_ + "Sonoptra.conf", "DefaultAdminPassword = " + std::string(41, 'p') + "\n");
  EXPECT_EXIT(DefaultAdminPassword(), ::testing::ExitedWithCode(ExitCodeOf(3273)), "");
  ::unlink((folder_ + "Sonoptra.conf").c_str());
  EXPECT_EXIT(DefaultAdminPassword(), ::testing::ExitedWithCode(ExitCodeOf(3273)), "");
}

TEST(Settings, KeyValueLines) {
  struct Case {
    const char* text;
    const char* key;
    bool found;
    const char* value;
  };
  // The first "=" splits the line, so "a = x = y" gives "x = y"; a key must match whole, and the
  // last line needs no newline.
  const Case cases[] = {
      {"DefaultAdminPassword = HushCode42\n", "DefaultAdminPassword", true, "HushCode42"},
      {"a=1\nb = two words \n", "b", true, "two words"},
      {"a=1\nb = 2", "b", true, "2"},
      {"a = x = y\n", "a", true, "x = y"},
      {"DefaultAdminPasswordX = 1\n", "DefaultAdminPassword", false, ""},
      {"no equals sign here\n", "no equals sign here", false, ""},
      {"", "a", false, ""},
  };
  for (const Case& c : cases) {
    std::string value;
    EXPECT_EQ(FindSetting(c.text, c.key, value), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(Settings, TheBuiltDataFolderSetsTheDefaultPassword) {
  const std::string folder = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  if (!FileExists(folder + "Sonoptra.conf")) SONOPTRA_MISSING() << "data folder not built";
  const std::string saved = DataFolder;
  // The folder is global, so it is put back at the end; the checks between are EXPECTs because a
  // failing ASSERT would return before that.
  DataFolder = folder;
  std::string value;
  EXPECT_TRUE(ReadSetting("DefaultAdminPassword", value));
  EXPECT_EQ(value, "HushCode42");
  DataFolder = saved;
}

}  // namespace
