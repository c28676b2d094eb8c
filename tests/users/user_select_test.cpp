// The user selection screen driven through the window callbacks: adding
// learners to the limit, the tessitura lists, deleting with and without
// authorization, a wrong password, and selecting a learner into the menu.
#include "users/user_select.h"

#include "users/lesson_menu.h"
#include "users/screens_fixture.h"
#include "support/list_keys.h"

namespace {

class UserSelectTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    if (IsSkipped()) return;
    Install();
    S.DeletionAllowed = 0;
    S.NewUserTessitura = 3;
    S.AuthorizeButton.Caption = "Authorize";
    S.AuthorizeButton.On = 1;
    ScreenState = ScreenUserSelect;
    Tick();  // entering
  }

  void AddLearner(const std::string& name) {
    ClickOn(S.NewUserField);
    for (int i = 0; i < 60; ++i) Key(8);  // clear what the field holds
    Type(name + "\r");  // Return puts the focus on Add ...
    Tick();
    ASSERT_EQ(FocusedButton, &S.AddButton);
    Key(13);  // ... and Return there adds
  }

  void TypePassword(const std::string& password) {
    ClickOn(S.PasswordField);
    Type(password + "\r");
    Tick();
  }

  UserSelectCells& S = UserSelect;
};

TEST_F(UserSelectTest, LearnersAreAddedIntoTheFreeRowsUntilNoMoreArePossible) {
  EXPECT_EQ(S.Cells.ScreenPhase, 2);
  EXPECT_EQ(FocusedButton, &S.Rows[0].Name);
  EXPECT_EQ(S.Rows[0].Name.Caption, "Admin     ");
  EXPECT_EQ(S.Rows[0].Tessitura.Caption, "high");
  const char* names[] = {"Ben", "Cleo", "Dan", "Eve", "Finn"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    AddLearner(names[i]);
    EXPECT_FALSE(AlertShown()) << AlertLines[0];
    EXPECT_EQ(UserName(Users[i + 1]), names[i]);
    EXPECT_EQ(Users[i + 1].Id, i + 2);
    EXPECT_EQ(Users[i + 1].Tessitura, 3);  // "high" unless changed
    EXPECT_EQ(S.Rows[i + 1].Name.Caption, names[i]);
    EXPECT_EQ(FocusedButton, &S.Rows[i + 1].Name);
  }
  Restart();  // the file holds them
  EXPECT_EQ(UserName(Users[5]), "Finn");
  AddLearner("Gus");
  EXPECT_EQ(AlertLines[0], "No more Users possible");
  EXPECT_EQ(FindUserIndex(7), -1);
  // An empty name is refused with its alert; the field takes no more than
  // the 40 characters a record holds.
  Click(900, 650);
  ClickOn(S.NewUserField);
  for (int i = 0; i < 10; ++i) Key(8);
  Key(13);
  Tick();
  Key(13);
  EXPECT_EQ(AlertLines[0], "UserName must have at least one Character");
  Click(900, 650);
  Tick();
  EXPECT_EQ(EditFieldCode, kUserSelectNameField);  // the follow-up opens the field
  Type(std::string(41, 'n'));
  EXPECT_EQ(EditLength, 40);
  Type("\r");
  EXPECT_EQ(S.NewUserField.Caption, std::string(40, 'n'));
  Tick();
  Key(13);
  EXPECT_EQ(AlertLines[0], "No more Users possible") << "a whole 40-character name is taken";
}

// A name that reads like one in the rows is refused: letter case and the
// blanks after a name (the administrator's is padded to ten) aside.
TEST_F(UserSelectTest, ANameThatIsTakenIsRefusedWithItsAlert) {
  AddLearner("Mira");
  ASSERT_FALSE(AlertShown()) << AlertLines[0];
  Click(900, 650);
  for (const char* taken : {"Mira", "mira", "MIRA", "Mira ", "Admin", "admin  "}) {
    SCOPED_TRACE(taken);
    AddLearner(taken);
    EXPECT_EQ(AlertLines[0], "UserName exists already, please choose another one");
    Click(900, 650);
    Tick();
    EXPECT_EQ(EditFieldCode, kUserSelectNameField) << "the follow-up opens the field for another name";
    Key(27);
    Tick();
  }
  EXPECT_EQ(Users[2].Id, 0) << "no second learner of that name";
  Restart();
  EXPECT_EQ(FindUserIndex(3), -1);
  // Other names still go in, also one that only begins like a taken one.
  for (const char* other : {"Mirabel", "Mir", "Mi ra"}) {
    SCOPED_TRACE(other);
    AddLearner(other);
    EXPECT_FALSE(AlertShown()) << AlertLines[0];
  }
  EXPECT_EQ(UserName(Users[4]), "Mi ra");
}

// The new-user field holds the longest name the field takes, as the rows
// do: the name shows whole while it is typed and after, and nothing is drawn
// between the field and the tessitura column.
TEST_F(UserSelectTest, ALongNameStaysInsideItsField) {
  const std::string name = "Maximiliane-Konstanze Hohenberg-Wittgens";
  ASSERT_EQ(name.size(), static_cast<std::size_t>(UserNameCapacity));
  EXPECT_LE(S.NewUserField.X2, S.NewUserTessituraButton.X1);
  ClickOn(S.NewUserField);
  Type(name);
  Tick(8);  // a whole blink: the caret is drawn in one of the frames
  for (int frame = 0; frame < 8; ++frame) {
    Tick();
    const guitest::Picture p = Picture();
    EXPECT_EQ(p.Dark(S.NewUserField.X2 + 2, 388, S.NewUserTessituraButton.X1, 407), 0) << "frame " << frame;
    EXPECT_GT(p.Dark(S.NewUserField.X2 - 60, 390, S.NewUserField.X2 - 2, 404), 10) << "the name's end is shown";
  }
  EXPECT_EQ(FieldShownCaption(S.NewUserField), name) << "typed, the whole name shows";
  SavePicture("user_select_long_name");
  Type("\r");
  Tick();
  const guitest::Picture committed = Picture();
  SavePicture("user_select_long_name_committed");
  EXPECT_EQ(committed.Dark(S.NewUserField.X2 + 2, 388, S.NewUserTessituraButton.X1, 407), 0);
  EXPECT_EQ(S.NewUserField.Caption, name) << "the whole name is kept";
  EXPECT_EQ(FieldShownCaption(S.NewUserField), name) << "and shown whole, not its first characters";
  EXPECT_GT(committed.Dark(S.NewUserField.X2 - 60, 390, S.NewUserField.X2 - 2, 404), 10) << "the name's end";
  Key(13);
  Tick();
  EXPECT_EQ(UserName(Users[1]), name);
  // In its row the name stays inside the button's outline, short of the tessitura list.
  Tick();
  const guitest::Picture row = Picture();
  SavePicture("user_select_long_name_row");
  const ButtonRecord& b = S.Rows[1].Name;
  EXPECT_GT(row.Dark(b.X2 - 60, b.Y1 + 3, b.X2 - 4, b.Y2 - 3), 10) << "the name's end is shown";
  EXPECT_EQ(row.Dark(b.X2 - 2, b.Y1 + 3, S.Rows[1].Tessitura.X1, b.Y2 - 3), 0) << "nothing past the outline";
  EXPECT_LE(b.X2, S.Rows[1].Tessitura.X1);
}

TEST_F(UserSelectTest, TheTessituraListsSetTheRowOrTheNextLearner) {
  ClickOn(S.Rows[0].Tessitura);  // a drop-down opens on the press
  ASSERT_EQ(ListOpen, 1);
  EXPECT_EQ(OpenListId, 1);
  EXPECT_EQ(PromptLine, "Choose your tessitura from the menu");
  ClickOn(ListItems[2]);  // "low"
  EXPECT_EQ(ListOpen, 0);
  EXPECT_EQ(Users[0].Tessitura, 1);
  EXPECT_EQ(S.Rows[0].Tessitura.Caption, "low");
  Restart();
  EXPECT_EQ(Users[0].Tessitura, 1);
  // An empty row keeps its empty caption and nothing is stored.
  ClickOn(S.Rows[3].Tessitura);
  ClickOn(ListItems[1]);
  EXPECT_EQ(S.Rows[3].Tessitura.Caption, "");
  EXPECT_EQ(Users[3].Tessitura, 0);
  // The new-user list decides the next learner's tessitura.
  ClickOn(S.NewUserTessituraButton);
  ClickOn(ListItems[1]);
  EXPECT_EQ(S.NewUserTessituraButton.Caption, "medium");
  AddLearner("Hana");
  EXPECT_EQ(Users[1].Tessitura, 2);
  EXPECT_EQ(S.Rows[1].Tessitura.Caption, "medium");
}

TEST_F(UserSelectTest, DeletingNeedsTheAdministratorPasswordAndEndsWhenTheScreenIsLeft) {
  AddLearner("Ines");
  AddLearner("Jon");
  ClickOn(S.Rows[1].Delete);
  EXPECT_EQ(AlertLines[0], "Please set AdminPassword to Activate User Deletion");
  EXPECT_EQ(UserName(Users[1]), "Ines");
  Click(900, 650);  // dismissing opens the password field
  Tick();
  EXPECT_EQ(EditFieldCode, kUserSelectPasswordField);
  Type("NotIt99\r");
  Tick();
  EXPECT_EQ(FocusedButton, &S.AuthorizeButton);
  Key(13);
  EXPECT_EQ(AlertLines[0], "wrong PassWord");
  EXPECT_EQ(S.DeletionAllowed, 0);
  Click(900, 650);
  Tick();
  EXPECT_EQ(EditFieldCode, kUserSelectPasswordField);  // open again for another try
  Type("HushCode42\r");
  Tick();
  EXPECT_EQ(S.PasswordField.Caption, "**********");
  ClickOn(S.AuthorizeButton);
  EXPECT_EQ(AlertLines[0], "User deletion allowed");
  EXPECT_EQ(S.AuthorizeButton.Caption, "Authorized");
  EXPECT_EQ(S.AuthorizeButton.On, 0);
  EXPECT_EQ(S.PasswordField.Caption, "");
  EXPECT_TRUE(S.TypedAdminPassword.empty());
  Click(900, 650);
  ClickOn(S.Rows[1].Delete);
  EXPECT_FALSE(AlertShown());
  // The rows below move up.
  EXPECT_EQ(UserName(Users[1]), "Jon");
  EXPECT_EQ(S.Rows[1].Name.Caption, "Jon");
  EXPECT_EQ(S.Rows[2].Name.Caption, "");
  Restart();
  EXPECT_EQ(UserName(Users[1]), "Jon");

  // Leaving (here to About and back) ends the authorization.
  ClickOn(S.AboutButton);
  EXPECT_EQ(ScreenState, ScreenAbout);
  EXPECT_EQ(S.DeletionAllowed, 0);
  EXPECT_EQ(S.AuthorizeButton.Caption, "Authorize");
  ScreenState = ScreenUserSelect;
  Tick();
  ClickOn(S.Rows[1].Delete);
  EXPECT_EQ(AlertLines[0], "Please set AdminPassword to Activate User Deletion");
  EXPECT_EQ(UserName(Users[1]), "Jon");
}

TEST_F(UserSelectTest, WithdrawingTheAuthorization) {
  TypePassword("HushCode42");
  ClickOn(S.AuthorizeButton);
  ASSERT_EQ(S.DeletionAllowed, 1);
  Click(900, 650);
  ClickOn(S.AuthorizeButton);
  EXPECT_EQ(AlertLines[0], "User deletion prohibited");
  EXPECT_EQ(S.DeletionAllowed, 0);
  EXPECT_EQ(S.AuthorizeButton.Caption, "Authorize");
}

TEST_F(UserSelectTest, SelectingALearnerOpensTheLessonMenuAtTheLearnersPlace) {
  AddLearner("Kai");
  SetUserLesson(2, 10);
  ClickOn(S.Rows[2].Name);  // an empty row
  EXPECT_EQ(AlertLines[0], "Please add a user first.");
  EXPECT_EQ(ScreenState, ScreenUserSelect);
  Click(900, 650);
  Tick();
  EXPECT_EQ(EditFieldCode, kUserSelectNameField);
  Key(27);
  Tick();
  // Keyboard: Down from row 0 to row 1, Return selects.
  FocusedButton = nullptr;
  Special(103);
  EXPECT_EQ(FocusedButton, &S.Rows[0].Name);
  Special(103);
  EXPECT_EQ(FocusedButton, &S.Rows[1].Name);
  Key(13);
  ASSERT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(CurrentUserIndex, 1);
  EXPECT_EQ(CurrentUserId, 2);
  EXPECT_EQ(CurrentUserName, "Kai");
  EXPECT_EQ(CurrentTessitura, 3);
  EXPECT_EQ(S.Cells.ScreenPhase, 0);
  EXPECT_EQ(LessonMenu.Page, 2);
  Tick();
  EXPECT_EQ(FocusedButton, &LessonMenu.LessonButtons[1]);
  EXPECT_EQ(LessonMenu.LessonButtons[1].Caption, "Ear Training 50 cents");
}

// Both kinds of tessitura list take the keys while open: Return chooses and
// never selects the learner whose row has the focus.
TEST_F(UserSelectTest, AnOpenTessituraListTakesTheKeys) {
  for (ButtonRecord* opener : {&S.Rows[0].Tessitura, &S.NewUserTessituraButton}) {
    testsupport::ExpectListKeys({opener == &S.NewUserTessituraButton ? "new learner" : "row 1", opener,
                                 [opener] {
                                   MouseCallback(0, 0, (opener->X1 + opener->X2) / 2,
                                                 WindowHeight - (opener->Y1 + opener->Y2) / 2);
                                   Tick();
                                 },
                                 [] { Tick(); }});
  }
  EXPECT_EQ(ScreenState, ScreenUserSelect);
}

// Escape with a list open closes it, as a click beside it does, and shows no alert.
TEST_F(UserSelectTest, EscapeClosesAnOpenTessituraList) {
  for (ButtonRecord* opener : {&S.Rows[0].Tessitura, &S.NewUserTessituraButton}) {
    ClickOn(*opener);
    ASSERT_EQ(ListOpen, 1);
    Key(27);
    EXPECT_EQ(ListOpen, 0);
    EXPECT_FALSE(AlertShown());
    EXPECT_EQ(PromptLine, "");
    Tick();
    EXPECT_EQ(ListOpen, 0);
    EXPECT_EQ(Users[0].Tessitura, 3) << "nothing was chosen";
  }
}

// An accented letter goes into a name as its one Latin-1 byte, is drawn in
// its row and is kept in the users file; a sign past ASCII that is no letter
// is refused with a word in the hint bar, which the next key clears.
TEST_F(UserSelectTest, AccentedLettersGoIntoANameAndOtherSignsAreRefusedWithAWord) {
  ClickOn(S.NewUserField);
  Type("Zo\xBF");
  EXPECT_EQ(EditedText(), "Zo");
  EXPECT_EQ(AlertLines[1], "\"\xBF\" cannot be typed in this field");
  EXPECT_FALSE(AlertShown()) << "a hint, not an alert";
  Type("\xEB");
  EXPECT_EQ(EditedText(), "Zo\xEB");
  EXPECT_EQ(AlertLines[1], "") << "the next key clears the hint";
  Type("\r");
  Tick();
  Key(13);
  ASSERT_FALSE(AlertShown()) << AlertLines[0];
  AddLearner("Zoe");  // another name: the dots make the difference
  ASSERT_FALSE(AlertShown()) << AlertLines[0];
  AddLearner("ZO\xCB");
  EXPECT_EQ(AlertLines[0], "UserName exists already, please choose another one");
  Click(900, 650);
  Tick();
  Key(27);
  Tick();
  Tick();
  EXPECT_EQ(S.Rows[1].Name.Caption, "Zo\xEB");
  EXPECT_EQ(S.Rows[2].Name.Caption, "Zoe");
  // The third letter of each row: the dots above the e are drawn.
  const guitest::Picture p = Picture();
  SavePicture("user_select_accented_name");
  auto thirdLetter = [&p](const ButtonRecord& b) { return p.Dark(b.X1 + 4 + 18, b.Y1 + 1, b.X1 + 4 + 27, b.Y2 - 1); };
  EXPECT_GT(thirdLetter(S.Rows[1].Name), thirdLetter(S.Rows[2].Name) + 1);
  Restart();
  EXPECT_EQ(UserName(Users[1]), "Zo\xEB");
  EXPECT_EQ(UserName(Users[2]), "Zoe");
}

TEST_F(UserSelectTest, KeysOutsideTheFieldsShowWhatToDo) {
  FocusedButton = nullptr;
  Key(13);
  EXPECT_EQ(AlertLines[0], "Click a name to start,");
  Key(27);
  Key('x');
  EXPECT_EQ(AlertLines[0], "Click a name or hit <Return> to start,");
  EXPECT_EQ(AlertLines[1], "or click in the field NewUser");
  EXPECT_EQ(AlertLines[2], "or \"Exit\" to quit the program");
}

TEST_F(UserSelectTest, Picture) {
  AddLearner("Lena");
  AddLearner("Mo");
  Click(900, 650);
  ClickOn(S.Rows[1].Tessitura);
  HelpLine.clear();
  SavePicture("user_select");
  const guitest::Picture p = Picture();
  EXPECT_GT(p.Dark(134, 572, 220, 584), 10);  // "Admin" in row 0
  EXPECT_GT(p.Dark(130, 588, 230, 604), 20);  // "User Name: "
  EXPECT_GT(p.Dark(500, 500, 572, 540), 20);  // the open list's items below row 1
  ClickOn(ListItems[0]);
  SavePicture("user_select_rows");
}

}  // namespace

namespace {

TEST_F(UserSelectTest, TabAndTheArrowKeysMoveBetweenTheFields) {
  ClickOn(S.NewUserField);
  Type("Uma\t");
  Tick();
  EXPECT_EQ(S.NewUserField.Caption, "Uma");  // taken, and Tab went on to the password field
  EXPECT_EQ(EditFieldCode, kUserSelectPasswordField);
  EXPECT_EQ(PromptLine, "Type a password and press <Return> or hit <Escape>") << "the prompt of the field";
  Special(101);  // Up: back to the new-user field
  EXPECT_EQ(EditFieldCode, kUserSelectNameField);
  EXPECT_EQ(PromptLine, "Type a User Name");
  Type("x");
  Special(101);  // Up again: the edit ends without its text, row 5 takes the focus
  EXPECT_EQ(EditingActive, 0);
  EXPECT_EQ(S.NewUserField.Caption, "Uma");
  EXPECT_EQ(FocusedButton, &S.Rows[5].Name);
  Special(103);  // Down from row 5: the new-user field
  EXPECT_EQ(EditFieldCode, kUserSelectNameField);
  Special(103);  // Down: the password field
  EXPECT_EQ(EditFieldCode, kUserSelectPasswordField);
  EXPECT_EQ(PromptLine, "Type the SonoptraAdmin Password");
}

TEST_F(UserSelectTest, AnEditOfAnotherScreenEndingHereStops) {
  // The child runs the test again from its start, with a window of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ButtonRecord stranger;
  CreateButton(9, stranger, TextField, 500, 600, 500, 520, IdleState, 1, "", nullptr);
  StartEditField(stranger);
  EXPECT_EXIT(
      {
        MouseCallback(0, 0, 900, 100);
        Tick();
      },
      ::testing::ExitedWithCode(ExitCodeOf(5762)), "");
}

}  // namespace

// A users file read without an administrator password keeps its learners,
// and the screen says so: the first password of 5 characters or more
// authorized becomes the administrator's, checked as one made at installation.
TEST_F(UserSelectTest, WithoutAnAdministratorPasswordTheFirstAuthorizedOneBecomesIt) {
  AddLearner("Jon");
  std::string users = UsersBytes();
  users[10 * 92932] = 0;  // the password record holds no salt and hash
  testsupport::WriteFile(UsersPath(), users);
  Restart();
  CreateUserSelectButtons();
  ScreenState = ScreenUserSelect;
  Tick();
  EXPECT_EQ(AlertLines[1], "There is no administrator password: type a new one (5 characters or more)");
  SavePicture("user_select_no_administrator");
  TypePassword("abc");
  ClickOn(S.AuthorizeButton);
  EXPECT_EQ(AlertLines[0], "AdminPassword must have at least 5 characters");
  EXPECT_EQ(S.DeletionAllowed, 0);
  EXPECT_FALSE(HasAdminPassword());
  Click(900, 650);
  Tick();
  EXPECT_EQ(EditFieldCode, kUserSelectPasswordField);
  Type("NewCode7\r");
  Tick();
  ClickOn(S.AuthorizeButton);
  EXPECT_EQ(AlertLines[0], "AdminPassword set: user deletion allowed");
  EXPECT_EQ(S.DeletionAllowed, 1);
  Restart();
  EXPECT_TRUE(HasAdminPassword());
  EXPECT_TRUE(CheckAdminPassword("NewCode7"));
  EXPECT_FALSE(CheckAdminPassword("HushCode42"));
  EXPECT_EQ(FindUserByName("Jon"), 1);
}
