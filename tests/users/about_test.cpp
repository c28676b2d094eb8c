// The About screen through the window callbacks.
#include "users/about.h"

#include "users/screens_fixture.h"

namespace {

class AboutTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // A skip raised in the base SetUp only ends that function, so the check here keeps Tick from
    // running in a test that has been skipped.
    if (IsSkipped()) return;
    ScreenState = ScreenAbout;
    Tick();  // entering: Close takes the focus
  }
};

TEST_F(AboutTest, ReturnClosesBecauseCloseHasTheFocus) {
  EXPECT_EQ(About.Cells.ScreenPhase, 1);
  EXPECT_EQ(FocusedButton, &About.CloseButton);
  Key(13);
  EXPECT_EQ(ScreenState, ScreenUserSelect);
  EXPECT_EQ(About.Cells.ScreenPhase, 0);
  EXPECT_EQ(FocusedButton, nullptr);
}

TEST_F(AboutTest, OtherKeysShowAnAlertAfterWhichReturnStillCloses) {
  // However the alert is dismissed, Close keeps the focus.
  const struct {
    const char* how;
    void (*dismiss)();
  } ways[] = {
      {"a click", [] { Click(900, 600); }},
      {"Return", [] { Key(13); }},
      {"Escape", [] { Key(27); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    ScreenState = ScreenAbout;
    // The phase is 1 once the screen has been entered, as after SetUp; back at 0, the next Tick
    // enters it afresh for each way.
    About.Cells.ScreenPhase = 0;
    Tick();
    Key('a');
    EXPECT_EQ(AlertLines[0], "Click \"Close\" or hit <Return>");
    EXPECT_EQ(AlertLines[1], "to return");
    way.dismiss();
    EXPECT_FALSE(AlertShown());
    EXPECT_EQ(ScreenState, ScreenAbout);
    EXPECT_EQ(FocusedButton, &About.CloseButton);
    // In the "Return" way the first Return only dismissed the alert; it takes this second one to
    // leave the screen.
    Key(13);
    EXPECT_EQ(ScreenState, ScreenUserSelect);
  }
}

TEST_F(AboutTest, HoverHelpAndPicture) {
  AboutPassiveMotion(600, WindowHeight - 167);
  EXPECT_EQ(HelpLine, "Click to return to the User selection dialog");
  SavePicture("about");
  const guitest::Picture p = Picture();
  // The box runs from x 130 to 490 and is 16 pixels high; a minimum of dark pixels shows text is
  // there without fixing its wording.
  EXPECT_GT(p.Dark(130, 318, 130 + 9 * 40, 334), 50);  // the version text
  EXPECT_GT(p.Dark(130, 618, 180, 634), 10);           // "About"
  // The light panel behind the texts.
  const unsigned char* panel = p.At(800, 500);
  EXPECT_GT(panel[0], 235);
}

}  // namespace
