/*
 * Shows the current learner's answer statistics, intervals on page 1 and triads on the pages after
 * it, one root to a page. StatisticsPageRow turns the stored counts into finished texts and bar
 * heights, and DrawPage only places them. The mouse, the actions and the display run through the
 * shared screen toolkit by way of the kStatistics table. Input leaves a pending action, which
 * HandleStatisticsAction carries out later. CreateStatisticsButtons sets the screen back to its
 * first phase, and SetUp opens page 1.
 */
#include "users/statistics.h"

#include <GL/gl.h>

#include "gui/toolkit.h"
#include "core/learner.h"
#include "users/learner_line.h"

StatisticsCells Statistics;

const std::array<const char*, 13> IntervalNames = {"Unison",  "Minor2", "Major2", "Minor3", "Major3",
                                                   "Perfect4", "Tritone", "Perfect5", "Minor6", "Major6",
                                                   "Minor7",  "Major7", "Octave"};
const std::array<const char*, 12> TriadLabels = {
    "Major root Pos", "Major 1st Inv", "Major 2nd Inv", "minor root Pos", "minor 1st Inv", "minor 2nd Inv",
    "aug root Pos",   "aug 1st Inv",   "aug 2nd Inv",   "dim root Pos",   "dim 1st Inv",   "dim 2nd Inv"};

namespace {
StatisticsCells& S = Statistics;

// Indexed by page - 2, so page 2 is A and page 5 is C. The order has to match the blocks of twelve
// in the learner's triad statistics.
constexpr const char* kRootTitles[12] = {"Root Note: A",  "Root Note: A#", "Root Note: B",  "Root Note: C",
                                         "Root Note: C#", "Root Note: D",  "Root Note: D#", "Root Note: E",
                                         "Root Note: F",  "Root Note: F#", "Root Note: G",  "Root Note: G#"};

const ScreenButton kButtons[] = {
    {&Statistics.PreviousPageButton, 0, kStatisticsPreviousAction, "Click to get to the previous statistics page",
     "Release Button to get to the previous statistics page"},
    {&Statistics.NextPageButton, 0, kStatisticsNextAction, "Click to get to the next statistics page",
     "Release Button to get to the next statistics page"},
    {&Statistics.QuitButton, 0, kStatisticsQuitAction, "Click to return to the lessons choice menu",
     "Release Button to return to the lessons choice menu"},
};

void SetUp() {
  S.Page = 1;
  // With the focus on Quit, Enter leaves the screen at once, as StatisticsKeyboard acts on Enter
  // only for this button.
  GiveKeyboardFocus(S.QuitButton);
}

void EscapedEdit() {
  SetAlertLines("", "Click \"NextPage\" or \"PreviousPage\" to view all statistics",
                "or click \"Quit\" to return to the lesson selection menu");
}

// A bar of height 18 with its filled part of the given height in front.
void Bar(float x1, float x2, float y, int32_t height, float r, float g, float b) {
  glColor4f(0.5f, 0.0f, 0.3f, 0.9f);
  FillRect(x1, y, x2, y + 18, -9);
  glColor4f(r, g, b, 0.9f);
  FillRect(x1, y, x2, y + height, -6);
}

// Null when the users table does not hold the current learner. DrawPage then shows the headings
// and frames without rows.
const UserRecord* LearnerRecord() {
  const int32_t i = FindUserIndex(CurrentUserId);
  return i >= 0 ? &Users[i] : nullptr;
}

void DrawPage() {
  const int32_t f = S.Font;
  DrawLearnerLine(f, 705, 130, 330, 430);
  DrawRule(25, 980, 697);
  DrawTitledFrame(f, "Note Statistics:", 25, 272, 983, 670);

  const bool intervals = S.Page == 1;
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  if (intervals) {
    DrawBitmapText(f, "Interval:", 35, 610);
  } else {
    DrawBitmapText(f, "Triad:", 35, 630);
    DrawBitmapText(f, kRootTitles[S.Page - 2], 35, 610);
  }
  DrawBitmapText(f, intervals ? "No of Interval" : "No of Triad", 160, 630);
  DrawBitmapText(f, "Correct Answers", 305, 630);
  DrawBitmapText(f, "Most Frequent Wrong Answers", 545, 630);
  const char* kind = intervals ? "Interval" : "Triad";
  const char* lower[8] = {"Presentations:", "No of: ", " in %:", kind, "No of:", " in %:", kind, "No of:"};
  constexpr int32_t lowerX[8] = {160, 305, 385, 545, 635, 715, 815, 915};
  // The rows below repeat these x positions as plain numbers, so a column has to be moved in both
  // places.
  for (int i = 0; i < 8; ++i) DrawBitmapText(f, lower[i], lowerX[i], 610);

  const UserRecord* record = LearnerRecord();
  if (record != nullptr) {
    for (int32_t i = 0; i < StatisticsRowCount(S.Page); ++i) {
      const StatisticsRow row = StatisticsPageRow(*record, S.Page, i);
      // Rows go down in steps of 20 for bars 18 high. The longest page has 13 rows and ends at 590
      // - 240 = 350, above the frame's lower edge at 272.
      const float y = 590 - 20 * i;
      glColor4f(0.0f, 0.0f, 0.0f, 0.9f);
      DrawBitmapText(f, row.name, 35, y);
      DrawBitmapText(f, row.asked, 65, y);
      DrawBitmapText(f, row.right, 305, y);
      DrawBitmapText(f, row.percent, 385, y);
      if (row.greenHeight >= 0) Bar(445, 465, y, row.greenHeight, 0, 1, 0);
      // Bar leaves its own colour set, so black has to be chosen again before the next texts; the
      // same holds after the yellow bar.
      glColor4f(0.0f, 0.0f, 0.0f, 0.9f);
      DrawBitmapText(f, row.wrongName, 545, y);
      DrawBitmapText(f, row.wrongCount, 635, y);
      DrawBitmapText(f, row.wrongPercent, 715, y);
      if (row.yellowHeight >= 0) Bar(775, 795, y, row.yellowHeight, 1, 1, 0);
      glColor4f(0.0f, 0.0f, 0.0f, 0.9f);
      if (!row.secondName.empty()) {
        DrawBitmapText(f, row.secondName, 815, y);
        DrawBitmapText(f, row.secondCount, 915, y);
      }
    }
  }

  DrawTitledFrame(f, "Navigation:", 465, 202, 983, 250);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(f, "Change Page ........", 470, 230);
  DrawBitmapText(f, "Quit Statistics .....", 470, 208);
}

void DrawContent() {
  // Five counts share one mascot picture: 0 to 4 give picture 0, 5 to 9 picture 1.
  DrawMascotFrame(S.Cells.FrameCounter / 5);
  DrawPage();
}

const ScreenTemplate kStatistics = {
    .cells = &Statistics.Cells,
    .buttons = kButtons,
    .buttonHit = StatisticsButtonHit,
    .escapedEdit = EscapedEdit,
    .setUp = SetUp,
    .handleAction = HandleStatisticsAction,
    .drawContent = DrawContent,
    .drawButtons = DrawStatisticsButtons,
    .hintPose = 12,
    .hintText = "Recognize Trends",
    .frameWrap = 190,
};

// The entry with the largest count, the highest entry number among equal
// counts, leaving out the entry skip.
template <std::size_t N>
int32_t MostFrequent(const std::array<int32_t, N>& counts, int32_t skip) {
  int32_t best = -1;
  for (int32_t e = 0; e < static_cast<int32_t>(N); ++e) {
    if (e == skip) continue;
    // The first entry not skipped is taken whatever its count, so all-zero counts still give a
    // valid index and callers have to test the count. For counts 0, 3, 3 the result is entry 2,
    // and with 2 skipped it is entry 1.
    if (best < 0 || counts[e] >= counts[best]) best = e;
  }
  return best;
}

// count * scale / asked for asked != 0, in 64 bits so that no pair of 32-bit
// counts can overflow it.
int32_t Share(int32_t count, int32_t scale, int32_t asked) {
  // Cuts off the fraction: 2 right of 3 asked gives 200 / 3 = 66 percent and a bar of 36 / 3 = 12.
  return static_cast<int32_t>(int64_t{count} * scale / asked);
}

template <std::size_t N>
StatisticsRow MakeRow(const char* name, int32_t asked, int32_t right, const std::array<int32_t, N>& answeredAs,
                      const char* (*entryName)(int32_t)) {
  StatisticsRow row;
  row.name = std::string(" ") + name;
  row.asked = std::string(17, ' ') + std::to_string(asked);
  row.right = " " + std::to_string(right);
  // Nothing asked shows "n/a" and keeps Share from dividing by 0.
  row.percent = " " + (asked != 0 ? std::to_string(Share(right, 100, asked)) : std::string("n/a")) + " %";
  // Scaled to 18, the full height in Bar, so all answers right fills the bar. With nothing asked
  // the field keeps its initial value.
  if (asked > 0) row.greenHeight = Share(right, 18, asked);
  const int32_t first = MostFrequent(answeredAs, -1);
  // Leaving out the first choice gives the runner-up, whose count is at most equal to the first.
  const int32_t second = MostFrequent(answeredAs, first);
  const int32_t firstCount = answeredAs[first];
  // A count without any question asked cannot be shown as a share.
  if (firstCount > 0 && asked > 0) {
    row.wrongName = std::string(" ") + entryName(first);
    row.wrongCount = " " + std::to_string(firstCount);
    // The share is of all questions asked, not of the wrong answers: 3 such answers in 12
    // questions show 25 %.
    row.wrongPercent = " " + std::to_string(Share(firstCount, 100, asked)) + " %";
    row.yellowHeight = Share(firstCount, 18, asked);
  } else {
    row.wrongName = " n/a";
    row.wrongCount = " n/a";
    row.wrongPercent = " n/a %";
  }
  // The runner-up is shown as a bare count, so this test does not need asked. Otherwise its texts
  // are left alone, and DrawPage skips them when the name is empty.
  if (second >= 0 && answeredAs[second] > 0) {
    row.secondName = std::string(" ") + entryName(second);
    row.secondCount = " " + std::to_string(answeredAs[second]);
  }
  return row;
}

const char* IntervalEntryName(int32_t e) { return IntervalNames[e]; }
// Entries twelve apart have the same label, because the root is dropped: entry 15 reads "minor
// root Pos" just like entry 3.
const char* TriadEntryName(int32_t e) { return TriadLabels[e % 12]; }
}  // namespace

// Has to agree with the lengths of IntervalNames and TriadLabels, which StatisticsPageRow indexes
// by row.
int32_t StatisticsRowCount(int32_t page) { return page == 1 ? 13 : 12; }

StatisticsRow StatisticsPageRow(const UserRecord& record, int32_t page, int32_t row) {
  if (page == 1) {
    const IntervalStats& s = record.IntervalStats[row];
    return MakeRow(IntervalNames[row], s.Asked, s.Right, s.AnsweredAs, IntervalEntryName);
  }
  // The triad statistics lie root after root, twelve to each. Page 5, row 4 is entry 3 * 12 + 4 =
  // 40, and 40 % 12 = 4 gives the label "minor 1st Inv". The page has to be at least 2 here.
  const int32_t t = (page - 2) * 12 + row;
  const TriadStats& s = record.TriadStats[t];
  return MakeRow(TriadLabels[t % 12], s.Asked, s.Right, s.AnsweredAs, TriadEntryName);
}

void CreateStatisticsButtons() {
  // StatisticsKeyboard ignores keys outside phase 1, so input has no effect on the page until the
  // screen has moved on from here.
  S.Cells.ScreenPhase = 0;
  S.Font = 2;
  CreateButton(0, S.PreviousPageButton, PushButton, 660, 790, 230, 248, IdleState, 1, "PreviousPage", nullptr);
  CreateButton(0, S.NextPageButton, PushButton, 820, 950, 230, 248, IdleState, 1, "NextPage", &S.PreviousPageButton);
  CreateButton(0, S.QuitButton, PushButton, 660, 709, 208, 226, IdleState, 1, "quit", &S.NextPageButton);
}

void StatisticsMouse(int button, int state, int x, int y) { TemplateMouse(kStatistics, button, state, x, y); }
void StatisticsMotion(int x, int y) { TemplateMotion(kStatistics, x, y); }
void StatisticsPassiveMotion(int x, int y) { TemplatePassiveMotion(kStatistics, x, y); }
int32_t StatisticsButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kStatistics, rec); }

void StatisticsKeyboard(unsigned char key, int, int) {
  // The toolkit gets the key first; when it reports the key as used, nothing more may happen with
  // it.
  if (TemplateKeyboardAlert(kStatistics, key)) return;
  if (S.Cells.ScreenPhase != 1) return;
  // 13 is the code of Enter. The key only posts the action, so leaving takes the same path as a
  // click on Quit.
  if (key == 13 && FocusedButton == &S.QuitButton) {
    S.Cells.PendingAction = kStatisticsQuitAction;
    return;
  }
  SetAlertLines("Click \"NextPage\" or \"PreviousPage\" to view all statistics",
                "or click \"Quit\" to return to the lesson selection menu", "");
  AlertFollowUp = 0;
}

void StatisticsSpecialKey(int, int, int) {
  if (!AlertShown()) ClearAlertLines();
}

void DrawStatisticsButtons() {
  // The first page has no previous and the last no next button. HandleStatisticsAction tests the
  // same limits, so an action that still arrives cannot push Page out of range.
  if (S.Page > 1) DrawButton(S.PreviousPageButton);
  if (S.Page < kStatisticsPageCount) DrawButton(S.NextPageButton);
  DrawButton(S.QuitButton);
}

void HandleStatisticsAction() {
  ScreenCells& c = S.Cells;
  switch (RunToolkitActions(kStatistics)) {
    case kStatisticsPreviousAction:
      if (S.Page > 1) --S.Page;
      // Set back even when the page did not change, so the button does not look pressed the next
      // time it is drawn.
      S.PreviousPageButton.VisualState = IdleState;
      break;
    case kStatisticsNextAction:
      if (S.Page < kStatisticsPageCount) ++S.Page;
      S.NextPageButton.VisualState = IdleState;
      break;
    case kStatisticsQuitAction:
      S.QuitButton.VisualState = IdleState;
      LeaveScreen(c, ScreenLessonMenu);
      break;
    default:
      // Returns early, so the prompt and the pending action stay as the toolkit left them.
      return;
  }
  PromptLine.clear();
  // Marks the action as done. Left set, it would turn the page again at the next call.
  c.PendingAction = 0;
}

void StatisticsDisplay() { RunSimpleScreenDisplay(kStatistics); }
