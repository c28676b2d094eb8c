// The installation screen driven through the window callbacks: typing the
// administrator, with and without a password, the alerts and Exit.
#include "users/install_screen.h"

#include <filesystem>

#include "users/screens_fixture.h"
#include "users/user_select.h"

namespace {

class InstallScreenTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    if (IsSkipped()) return;
    CreateInstallScreenButtons();  // the start screen creates them at its loading step 2
    ScreenState = ScreenInstall;
    Tick();  // the first frame starts editing the name
  }
  InstallScreenCells& S = InstallScreen;
};

TEST_F(InstallScreenTest, ReturnThroughBothFieldsInstallsWithTheConfiguredDefaultPassword) {
  EXPECT_EQ(S.Cells.ScreenPhase, 2);
  EXPECT_EQ(EditFieldCode, kInstallNameField);
  EXPECT_EQ(PromptLine, "Please type your Name and press <Return>");
  Type("Anna");
  EXPECT_EQ(S.NameField.Caption, "Anna");
  Key(13);
  EXPECT_EQ(S.AdminName, "Anna");
  EXPECT_EQ(AlertLines[1], "AdminName set to: ");
  EXPECT_EQ(AlertLines[2], "Anna");
  EXPECT_EQ(EditFieldCode, kInstallPasswordField);
  EXPECT_EQ(PromptLine, "Type a password and press <Return> or hit <Escape>");
  Key(13);  // empty: the default stays in force
  Tick();
  EXPECT_EQ(EditingActive, 0);
  EXPECT_EQ(FocusedButton, &S.GoButton);
  EXPECT_FALSE(std::filesystem::exists(UsersPath()));
  Key(13);  // Return on Go
  ASSERT_EQ(ScreenState, ScreenUserSelect);
  EXPECT_EQ(UsersBytes().size(), 1858640u);
  EXPECT_EQ(ScoresBytes().size(), 3944u);
  // A short name is padded to ten characters; the default password came
  // from Sonoptra.conf and is stored only as a hash.
  EXPECT_EQ(UserName(Users[0]), "Anna      ");
  EXPECT_EQ(UserSelect.Rows[0].Name.Caption, "Anna      ");
  EXPECT_TRUE(CheckAdminPassword("HushCode42"));
  EXPECT_EQ(UsersBytes().find("HushCode42"), std::string::npos);
  EXPECT_TRUE(S.AdminPassword.empty());
}

TEST_F(InstallScreenTest, ATypedPasswordReplacesTheDefault) {
  Type("Bernadette Long");
  Type("\t");  // Tab moves on to the password field as well
  ASSERT_EQ(EditFieldCode, kInstallPasswordField);
  Type("Secret+77");
  EXPECT_EQ(S.PasswordField.Caption, "*********");
  Key(13);
  EXPECT_EQ(AlertLines[1], "AdminPassword changed 1");
  Tick();  // then the focus is on Go and the hints of a finished edit show
  EXPECT_EQ(AlertLines[1], "Click \"Go\" to finish the Installation");
  EXPECT_EQ(FocusedButton, &S.GoButton);
  ClickOn(S.GoButton);
  ASSERT_EQ(ScreenState, ScreenUserSelect);
  EXPECT_EQ(UserName(Users[0]), "Bernadette Long");  // ten or more characters stay as typed
  EXPECT_TRUE(CheckAdminPassword("Secret+77"));
  EXPECT_FALSE(CheckAdminPassword("HushCode42"));
}

TEST_F(InstallScreenTest, TheLabelShowsTheConfiguredDefaultWhichAnEmptyFieldKeeps) {
  testsupport::WriteFile(folder_ + "Sonoptra.conf", "DefaultAdminPassword = Quiet5Owl\n");
  CreateInstallScreenButtons();
  testsupport::ResetToolkitState();
  Tick();
  EXPECT_EQ(S.DefaultPassword, "Quiet5Owl");
  Type("Carl\r\r");
  Tick();
  ClickOn(S.GoButton);
  ASSERT_EQ(ScreenState, ScreenUserSelect);
  EXPECT_TRUE(CheckAdminPassword("Quiet5Owl"));
  EXPECT_FALSE(CheckAdminPassword("HushCode42"));
}

TEST_F(InstallScreenTest, AShortPasswordIsRefusedAndTheFieldOpensAgain) {
  Type("Dora\r");
  Type("abc\r");
  EXPECT_EQ(AlertLines[0], "AdminPassword must have at least 5 characters");
  // The first release only takes the alert's follow-up away.
  Click(900, 600);
  EXPECT_TRUE(AlertShown());
  Click(900, 600);
  EXPECT_FALSE(AlertShown());
  EXPECT_EQ(EditingActive, 0);
  // Go with the short password: the alert, and this time the field reopens.
  ClickOn(S.GoButton);
  EXPECT_EQ(AlertLines[0], "AdminPassword must have at least 5 characters");
  Click(900, 600);
  Tick();
  EXPECT_EQ(EditFieldCode, kInstallPasswordField);
  EXPECT_EQ(ScreenState, ScreenInstall);
  EXPECT_FALSE(std::filesystem::exists(UsersPath()));
}

TEST_F(InstallScreenTest, NameAlerts) {
  // Go before any name: capital C, and dismissing opens the name field.
  Key(27);  // give the first edit up
  Tick();
  EXPECT_EQ(EditingActive, 0);
  ClickOn(S.GoButton);
  EXPECT_EQ(AlertLines[0], "AdminName must have at least 1 Character");
  Key(13);  // Return dismisses like a release
  Tick();
  EXPECT_EQ(EditFieldCode, kInstallNameField);
  // Committing an empty name: small c, two releases, the field stays closed.
  Key(13);
  EXPECT_EQ(AlertLines[0], "AdminName must have at least 1 character");
  Click(900, 600);
  EXPECT_TRUE(AlertShown());
  Click(900, 600);
  EXPECT_FALSE(AlertShown());
  Tick();
  EXPECT_EQ(EditingActive, 0);
  // The field takes no more than a record's 40 characters: the 41st key is
  // not taken, so the text never spills over the controls beside it. The
  // field is wide enough to show all 40, while they are typed and after.
  ClickOn(S.NameField);
  Type(std::string(41, 'x'));
  EXPECT_EQ(EditLength, 40);
  EXPECT_EQ(S.NameField.Caption, std::string(40, 'x'));
  EXPECT_EQ(FieldShownCaption(S.NameField), std::string(40, 'x'));
  Key(13);
  EXPECT_EQ(S.AdminName, std::string(40, 'x'));
  EXPECT_EQ(FieldShownCaption(S.NameField), std::string(40, 'x'));
  EXPECT_FALSE(AlertShown());
}

TEST_F(InstallScreenTest, KeysOutsideTheFieldsAndExitLeaveNothingBehind) {
  Type("Emil\r");
  Type("\x1b");  // give the password up
  Tick();
  Key('q');
  EXPECT_EQ(AlertLines[0], "Click a field to change it");
  EXPECT_EQ(AlertLines[1], "Click \"Go\" to finish the Installation");
  Key(27);
  EXPECT_FALSE(AlertShown());
  ClickOn(S.ExitButton);
  EXPECT_EQ(ScreenState, ScreenQuit);
  EXPECT_FALSE(std::filesystem::exists(UsersPath()));
  EXPECT_FALSE(std::filesystem::exists(ScoresPath()));
}

TEST_F(InstallScreenTest, Picture) {
  Type("Fiona");
  HelpLine = "";
  SavePicture("install_screen");
  const guitest::Picture p = Picture();
  EXPECT_GT(p.Dark(130, 408, 240, 424), 20);   // "New User: "
  EXPECT_GT(p.Dark(130, 368, 900, 384), 100);  // the password label, with the configured default
  EXPECT_GT(p.Dark(134, 392, 190, 404), 10);   // "Fiona" in the name field
  EXPECT_GT(p.Red(128, 388, 392, 408), 50);    // the focused field's red frame
}

}  // namespace

namespace {

TEST_F(InstallScreenTest, AClickRightAfterEscapeIsNoFaultButAnEditOfAnotherScreenIs) {
  // The child runs the test again from its start, with a window of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Escape gives the edit up; a click outside before the next tick commits
  // nothing more and must not stop the program.
  KeyboardCallback(27, 0, 0);
  MouseCallback(0, 0, 900, 100);
  MouseCallback(0, 1, 900, 100);
  Tick(3);
  EXPECT_EQ(ScreenState, ScreenInstall);
  EXPECT_EQ(EditingActive, 0);
  // A field of no screen of ours being edited here is an impossible state.
  ButtonRecord stranger;
  CreateButton(9, stranger, TextField, 500, 600, 500, 520, IdleState, 1, "", nullptr);
  StartEditField(stranger);
  EXPECT_EXIT(
      {
        MouseCallback(0, 0, 900, 100);
        Tick();
      },
      ::testing::ExitedWithCode(ExitCodeOf(510)), "");
}

}  // namespace
