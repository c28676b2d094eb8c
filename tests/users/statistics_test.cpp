// The statistics pages through the window callbacks, for a prepared record.
#include "users/statistics.h"

#include "users/screens_fixture.h"

namespace {

class StatisticsTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    if (IsSkipped()) return;
    Install();
    AddUser("Pia");
    Select(1);
    UserRecord& r = Users[1];
    r.IntervalStats[7].Asked = 4;  // Perfect5: 3 of 4 right
    r.IntervalStats[7].Right = 3;
    r.IntervalStats[4].Asked = 10;  // Major3: wrong answers tie between Minor3 and Major3
    r.IntervalStats[4].Right = 6;
    r.IntervalStats[4].AnsweredAs[3] = 2;
    r.IntervalStats[4].AnsweredAs[4] = 2;
    r.IntervalStats[12].Asked = 20;  // Octave: Unison 5, Minor2 3, Major2 4
    r.IntervalStats[12].AnsweredAs[0] = 5;
    r.IntervalStats[12].AnsweredAs[1] = 3;
    r.IntervalStats[12].AnsweredAs[2] = 4;
    r.TriadStats[5].Asked = 3;      // root A, Minor 2nd Inv
    r.TriadStats[5].AnsweredAs[16] = 1;  // answered as A#'s Major 1st Inv
    r.TriadStats[132].Asked = 2;    // root G#, Major root position
    r.TriadStats[132].Right = 2;
    WriteUsersFile();
    ScreenState = ScreenStatistics;
    Tick();  // entering: page 1, focus on quit
  }
  StatisticsCells& S = Statistics;
};

TEST_F(StatisticsTest, IntervalRowsOfAPreparedRecord) {
  const UserRecord& r = Users[1];
  const StatisticsRow fifth = StatisticsPageRow(r, 1, 7);
  EXPECT_EQ(fifth.name, " Perfect5");
  EXPECT_EQ(fifth.asked, std::string(17, ' ') + "4");
  EXPECT_EQ(fifth.right, " 3");
  EXPECT_EQ(fifth.percent, " 75 %");
  EXPECT_EQ(fifth.greenHeight, 13);
  EXPECT_EQ(fifth.wrongName, " n/a");
  EXPECT_EQ(fifth.wrongPercent, " n/a %");
  EXPECT_EQ(fifth.yellowHeight, -1);
  EXPECT_EQ(fifth.secondName, "");

  const StatisticsRow third = StatisticsPageRow(r, 1, 4);
  EXPECT_EQ(third.wrongName, " Major3");  // the higher entry wins a tie
  EXPECT_EQ(third.wrongCount, " 2");
  EXPECT_EQ(third.wrongPercent, " 20 %");
  EXPECT_EQ(third.yellowHeight, 3);
  EXPECT_EQ(third.secondName, " Minor3");
  EXPECT_EQ(third.secondCount, " 2");

  const StatisticsRow octave = StatisticsPageRow(r, 1, 12);
  EXPECT_EQ(octave.wrongName, " Unison");
  EXPECT_EQ(octave.secondName, " Major2");
  EXPECT_EQ(octave.secondCount, " 4");
  EXPECT_EQ(octave.percent, " 0 %");

  const StatisticsRow never = StatisticsPageRow(r, 1, 0);
  EXPECT_EQ(never.asked, std::string(17, ' ') + "0");
  EXPECT_EQ(never.percent, " n/a %");
  EXPECT_EQ(never.greenHeight, -1);
  EXPECT_EQ(never.wrongCount, " n/a");
}

// The largest counts a users file may hold: the shares are exact, where
// 32-bit products would have overflowed.
TEST_F(StatisticsTest, SharesOfTheLargestCountsAFileMayHold) {
  UserRecord r = Users[1];
  r.IntervalStats[2].Asked = 100000000;
  r.IntervalStats[2].Right = 99999999;
  r.IntervalStats[3].Asked = 100000000;
  r.IntervalStats[3].AnsweredAs[5] = 50000000;
  const StatisticsRow nearlyAll = StatisticsPageRow(r, 1, 2);
  EXPECT_EQ(nearlyAll.percent, " 99 %");
  EXPECT_EQ(nearlyAll.greenHeight, 17);
  const StatisticsRow halfWrong = StatisticsPageRow(r, 1, 3);
  EXPECT_EQ(halfWrong.percent, " 0 %");
  EXPECT_EQ(halfWrong.wrongPercent, " 50 %");
  EXPECT_EQ(halfWrong.yellowHeight, 9);
}

TEST_F(StatisticsTest, TriadPagesGoFromRootAToRootGSharp) {
  const UserRecord& r = Users[1];
  EXPECT_EQ(StatisticsRowCount(1), 13);
  EXPECT_EQ(StatisticsRowCount(2), 12);
  const StatisticsRow minor = StatisticsPageRow(r, 2, 5);
  EXPECT_EQ(minor.name, " minor 2nd Inv");
  EXPECT_EQ(minor.percent, " 0 %");
  EXPECT_EQ(minor.wrongName, " minor 1st Inv");  // block 16 (A#), named by its place within the root
  EXPECT_EQ(minor.wrongPercent, " 33 %");
  const StatisticsRow gSharp = StatisticsPageRow(r, 13, 0);
  EXPECT_EQ(gSharp.name, " Major root Pos");
  EXPECT_EQ(gSharp.percent, " 100 %");
  EXPECT_EQ(gSharp.greenHeight, 18);
}

TEST_F(StatisticsTest, PagingAndLeaving) {
  EXPECT_EQ(S.Page, 1);
  EXPECT_EQ(FocusedButton, &S.QuitButton);
  ClickOn(S.PreviousPageButton);  // not drawn on page 1: the page stays
  EXPECT_EQ(S.Page, 1);
  for (int i = 0; i < 14; ++i) ClickOn(S.NextPageButton);
  EXPECT_EQ(S.Page, 13);
  ClickOn(S.PreviousPageButton);
  EXPECT_EQ(S.Page, 12);
  Key('n');
  EXPECT_EQ(AlertLines[0], "Click \"NextPage\" or \"PreviousPage\" to view all statistics");
  Click(900, 650);
  ClickOn(S.QuitButton);
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  // Every entry starts on page 1 again.
  ScreenState = ScreenStatistics;
  Tick();
  EXPECT_EQ(S.Page, 1);
  Key(13);  // Return on quit
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
}

TEST_F(StatisticsTest, PicturesOfTheIntervalAndATriadPage) {
  SavePicture("statistics_intervals");
  const guitest::Picture p = Picture();
  // Perfect5 (row 7, y 450): a green part 13 pixels high over the dark red box.
  const int y = 590 - 20 * 7;
  EXPECT_GT(p.Near(446, y + 1, 464, y + 12, 0, 1, 0), 150);
  EXPECT_EQ(p.Near(446, y + 14, 464, y + 17, 0, 1, 0), 0);
  EXPECT_GT(p.Near(446, y + 14, 464, y + 17, 0.5f, 0, 0.3f), 20);
  // Unison was never asked: no bar.
  EXPECT_EQ(p.Near(446, 590, 464, 608, 0.5f, 0, 0.3f), 0);
  // Major3 (row 4): the yellow part of the wrong answers, 3 pixels.
  const int y3 = 590 - 20 * 4;
  EXPECT_GT(p.Near(776, y3, 794, y3 + 3, 1, 1, 0), 20);
  ClickOn(S.NextPageButton);
  SavePicture("statistics_root_a");
}

}  // namespace
