/*
 * Offers the lessons eight to a page, with the learner's own score and the best score beside each.
 * PrepareLessonMenu picks the page and sets phase 0; the next LessonMenuDisplay call builds that
 * page, and later ones run a waiting action and then draw. Mouse and keys leave action codes,
 * which HandleLessonMenuAction carries out. These handlers also raise MenuChanges, which together
 * with the input count and the mascot picture decides whether a frame is drawn again and whether
 * LessonMenuQuietTicks may report idle time.
 */
#include "users/lesson_menu.h"

#include <GL/gl.h>

#include <string>

#include "music/lesson_tables.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "media/streamed_sound.h"
#include "gui/toolkit.h"
#include "gui/text_colours.h"
#include "core/frame_record.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "users/learner_line.h"
#include "core/stop.h"
#include "core/timer.h"
#include "users/score_file.h"
#include "users/users_file.h"

LessonMenuCells LessonMenu;

namespace {
LessonMenuCells& S = LessonMenu;

constexpr int32_t kPhaseShown = 2;
constexpr int32_t kLastLesson = 29;
// Follows from kLastLesson: three pages of eight hold lessons 1 to 24, and the fourth holds 25 to
// 29. A change to one needs a change to the other.
constexpr int32_t kLastPage = 4;
// GLUT's codes for the up and down arrow keys.
constexpr int32_t kUp = 101, kDown = 103;

// Gives row k two neighbouring entries, the lesson button and then its skip toggle. ButtonAllowed
// relies on this pairing when it halves an index to find the row.
#define ROW(k)                                                                                       \
  {&LessonMenu.LessonButtons[k], 0, kMenuLessonAction + (k), "Click to select lesson",                \
   "Release Button to select lesson"},                                                               \
      {&LessonMenu.SkipToggles[k], 0, kMenuToggleAction + (k),                                       \
       "Click to toggle intro <--> skip for this lesson", "Release Button to toggle intro <--> skip for this lesson"}

// Hit-test order: the rows, then the other records.
const ScreenButton kButtons[] = {
    ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7),
    // The switch is never drawn: over it the hint bar says nothing, as over
    // any blank place.
    {&LessonMenu.ShowOptionsToggle, 0, kMenuShowOptionsAction, "", ""},
    {&LessonMenu.StatisticsButton, 0, kMenuStatisticsAction, "Click to display statistics",
     "Release Button to display statistics"},
    {&LessonMenu.PreviousPageButton, 0, kMenuPreviousPageAction, "Click to select previous lessons",
     "Release Button to select previous lessons"},
    {&LessonMenu.NextPageButton, 0, kMenuNextPageAction, "Click to select further lessons",
     "Release Button to select further lessons"},
    {&LessonMenu.ExitButton, 0, kMenuExitAction, "Click to exit program", "Release Button to exit the program"},
    {&LessonMenu.ChangeUserButton, 0, kMenuChangeUserAction, "Click to return to the User selection dialog",
     "Release Button to select another User"},
};
#undef ROW

// Counts the menu's own changes: its page built, an action run, its input
// taken. A frame drawn after none of them, with the same mascot picture, is
// the frame drawn before.
uint64_t MenuChanges = 0;
// The input count and own changes the frame on show was drawn or kept with.
uint64_t FrameInput = ~uint64_t{0};
// All ones cannot match a counter that starts at 0, so LessonMenuQuietTicks reports no idle time
// before the first frame.
uint64_t FrameChanges = ~uint64_t{0};
constexpr int32_t kMascotTurnTicks = 5;
constexpr int32_t kMascotCycleTicks = 190;

// On the last page FirstLesson is 25, so rows 0 to 4 are shown and rows 5 to 7 are not.
bool RowShown(int32_t k) { return S.FirstLesson + k <= kLastLesson; }

bool AcceptsInput() { return S.Cells.ScreenPhase == kPhaseShown; }
// The first 16 entries are the rows' two records each.
bool ButtonAllowed(std::size_t index) { return index >= 16 || RowShown(static_cast<int32_t>(index / 2)); }

const ScreenTemplate kMenu = {
    .cells = &LessonMenu.Cells,
    .buttons = kButtons,
    .acceptsInput = AcceptsInput,
    .buttonAllowed = ButtonAllowed,
    .buttonHit = LessonMenuButtonHit,
};

void SetColour(float r, float g, float b) { glColor4f(r, g, b, 0.4f); }

// Lays out the whole page afresh from S.Page and the stored flags, then opens the screen for
// input. It runs on entry and after each page change, as both set the phase to 0.
void BuildPage() {
  ++MenuChanges;
  ResetScreenTexts();
  TickNumber = 0;
  TickOrigin = TickTime;
  if (S.Page < 1 || S.Page > 15) StopProgram(0, 6517);
  // Page 1 starts at lesson 1, page 2 at 9 and page 4 at 25.
  S.FirstLesson = (S.Page - 1) * 8 + 1;
  ButtonRecord* previous = nullptr;
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t lesson = S.FirstLesson + k;
    const int32_t y1 = kMenuRowY1[k], y2 = y1 + 18;
    // Rows past the last lesson still get records, so the chain of buttons keeps its shape. This
    // test keeps the flag and title lookups from being made for lessons 30 to 32.
    const bool shown = lesson <= kLastLesson;
    S.RowSkipIntro[k] = shown && GetSkipIntroFlag(lesson, CurrentUserId) ? 1 : 0;
    const bool skip = S.RowSkipIntro[k] != 0;
    CreateButton(0, S.LessonButtons[k], PushButton, 30, 290, y1, y2, IdleState, 1,
                 shown ? LessonTitles[lesson] : "", previous);
    // The toggle's On value is the reverse of the skip flag: 1 with the caption "Intro" plays the
    // introduction, 0 with "skip" leaves it out.
    CreateButton(0, S.SkipToggles[k], ToggleButton, 300, 400, y1, y2, IdleState, skip ? 0 : 1,
                 skip ? "skip" : "Intro", &S.LessonButtons[k]);
    previous = &S.SkipToggles[k];
  }
  CreateButton(0, S.PreviousPageButton, PushButton, 30, 150, 354, 372, IdleState, 1, "PreviousPage", previous);
  CreateButton(0, S.NextPageButton, PushButton, 170, 290, 354, 372, IdleState, 1, "NextPage", &S.PreviousPageButton);
  CreateButton(0, S.ShowOptionsToggle, ToggleButton, 505, 525, 303, 321, IdleState,
               ShowExerciseOptions == 1 ? 0 : 1, "", &S.NextPageButton);
  CreateButton(0, S.StatisticsButton, PushButton, 30, 290, 252, 270, IdleState, 1, "Statistics",
               &S.ShowOptionsToggle);
  CreateButton(0, S.ExitButton, PushButton, 650, 699, 158, 176, IdleState, 1, "Exit", &S.StatisticsButton);
  CreateButton(0, S.ChangeUserButton, PushButton, 650, 755, 136, 154, IdleState, 1, "ChangeUser", &S.ExitButton);
  CaptureRunning = 0;
  S.Cells.ScreenPhase = kPhaseShown;
  // The focus row comes from the learner's place even when it lies on another page.
  const int32_t row = (GetUserLesson(CurrentUserId) - 1) % 8;
  if (row >= 0)
    GiveKeyboardFocus(S.LessonButtons[row]);
  else
    DropKeyboardFocus();
}

void DrawFrameTexts() {
  const int32_t f = S.Font;
  SetColour(0, 0, 0);
  DrawBitmapText(f, "Select Lesson / Exercise ", 20, 702);
  DrawRule(15, 1100, 697, -11);
  DrawLearnerLine(f, 650, 30, 300, 400);
  DrawRule(25, 985, 643);

  DrawTitledFrame(f, "Select Lesson: ", 25, 409, 979, 610);
  SetColour(0, 0, 0);
  DrawBitmapText(f, "Lesson", 30, 590);
  DrawBitmapText(f, "skipIntro", 300, 590);
  DrawBitmapText(f, "PersonalScore", 420, 590);
  DrawBitmapText(f, "Tessit.", 550, 590);
  DrawBitmapText(f, "HighScore ", 650, 590);
  DrawBitmapText(f, "Tessit. ", 740, 590);
  DrawBitmapText(f, "Who: ", 830, 590);

  DrawTitledFrame(f, "Navigate: ", 25, 351, 979, 374);
  DrawTitledFrame(f, "Display Statistics: ", 25, 249, 979, 272);
  DrawTitledFrame(f, "Control:", 465, 130, 983, 178);
  SetColour(0, 0, 0);
  DrawBitmapText(f, "Quit Program .....", 470, 158);
  DrawBitmapText(f, "Change User ......", 470, 136);
}

void ShowKeyAlert(const char* first) {
  SetAlertLines(first, "to start the lesson", "or \"Exit\" to quit the program");
  // No action is to follow when this alert is dismissed.
  AlertFollowUp = 0;
}

int32_t FocusedLessonRow() {
  for (int32_t k = 0; k < 8; ++k)
    if (FocusedButton == &S.LessonButtons[k]) return k;
  // The focus is on something other than a lesson button, or on nothing.
  return -1;
}
}  // namespace

// Grades 0 and 1 share the default blue. Both score drawers stop the program on a grade outside 0
// to 4 before they ask for a colour.
GradeColour GradeColourOf(int32_t grade) {
  switch (grade) {
    case 2: return {kTextGreen.r, kTextGreen.g, kTextGreen.b};
    case 3: return {kGradeOlive.r, kGradeOlive.g, kGradeOlive.b};
    case 4: return {kTextRed.r, kTextRed.g, kTextRed.b};
    default: return {0.0f, 0.0f, 1.0f};
  }
}

void SetGradeColour(int32_t grade) {
  const GradeColour c = GradeColourOf(grade);
  glColor4f(c.r, c.g, c.b, 0.4f);
}

void PrepareLessonMenu() {
  // Lesson 8 gives 7 / 8 + 1 = page 1 and lesson 9 gives page 2. A stored lesson of 0 also lands
  // on page 1, because -1 / 8 is cut to 0.
  S.Page = (GetUserLesson(CurrentUserId) - 1) / 8 + 1;
  CurrentLesson = 0;
  S.Cells.ScreenPhase = 0;
  S.Font = 2;
}

// Stores the chosen lesson as the learner's place, from which PrepareLessonMenu and BuildPage
// later find the page and the row to focus.
void SelectLesson() { SetUserLesson(CurrentUserId, CurrentLesson); }

void OpenExerciseOptions() { PrepareExerciseOptions(); }

int32_t LessonMenuButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kMenu, rec); }

void LessonMenuMouse(int button, int state, int x, int y) {
  // Raised even if the template makes nothing of the event; that costs at most a redraw, while a
  // missed change would leave an old frame on show.
  ++MenuChanges;
  TemplateMouse(kMenu, button, state, x, y);
}
void LessonMenuMotion(int x, int y) {
  ++MenuChanges;
  TemplateMotion(kMenu, x, y);
}
void LessonMenuPassiveMotion(int x, int y) {
  ++MenuChanges;
  TemplatePassiveMotion(kMenu, x, y);
}

void LessonMenuKeyboard(unsigned char key, int, int) {
  ++MenuChanges;
  if (!AcceptsInput()) return;
  if (TemplateKeyboardAlert(kMenu, key)) return;
  if (EditFieldCode != 0) return;
  if (key != 13) {
    ShowKeyAlert("Click a lesson or hit <Return>");
    return;
  }
  const int32_t k = FocusedLessonRow();
  // The focus can rest on a row without a lesson: a learner at lesson 8 has row 7 focused, which
  // on page 4 is not shown. Return there only brings the hint.
  if (k >= 0 && RowShown(k))
    S.Cells.PendingAction = kMenuLessonAction + k;
  else if (FocusedButton == &S.PreviousPageButton)
    S.Cells.PendingAction = kMenuPreviousPageAction;
  else if (FocusedButton == &S.NextPageButton)
    S.Cells.PendingAction = kMenuNextPageAction;
  else
    ShowKeyAlert("Click a lesson");
}

void LessonMenuSpecialKey(int key, int, int) {
  ++MenuChanges;
  if (!AcceptsInput() || AlertShown()) return;
  ClearAlertLines();
  if (EditFieldCode != 0 || (key != kUp && key != kDown)) return;
  const int32_t k = FocusedLessonRow();
  // The arrows walk a ring of the eight rows and one page button; from any other focus they start
  // at row 0. At the ends the button is one that is drawn: up from row 0 goes to NextPage on page
  // 1 and to PreviousPage on later pages.
  ButtonRecord* next = &S.LessonButtons[0];
  if (k == 0) {
    next = key == kUp ? (S.Page > 1 ? &S.PreviousPageButton : &S.NextPageButton) : &S.LessonButtons[1];
  } else if (k >= 1 && k <= 6) {
    next = &S.LessonButtons[key == kUp ? k - 1 : k + 1];
  } else if (k == 7) {
    next = key == kUp ? &S.LessonButtons[6] : (S.Page < kLastPage ? &S.NextPageButton : &S.PreviousPageButton);
  } else if (FocusedButton == &S.PreviousPageButton || FocusedButton == &S.NextPageButton) {
    next = key == kUp ? &S.LessonButtons[7] : &S.LessonButtons[0];
  }
  GiveKeyboardFocus(*next);
  PromptLine.clear();
  // Moving the focus also drops an action that was still waiting in the cell.
  S.Cells.PendingAction = 0;
}

void DrawLessonMenuButtons() {
  for (int32_t k = 0; k < 8; ++k) {
    if (!RowShown(k)) continue;
    DrawButton(S.LessonButtons[k]);
    DrawButton(S.SkipToggles[k]);
  }
  DrawButton(S.StatisticsButton);
  // A page button is drawn only when there is a page to go to, in step with the limits in
  // HandleLessonMenuAction.
  if (S.Page > 1) DrawButton(S.PreviousPageButton);
  if (S.Page < kLastPage) DrawButton(S.NextPageButton);
  DrawButton(S.ExitButton);
  DrawButton(S.ChangeUserButton);
}

void DrawLessonMenuUserScores() {
  for (int32_t k = 0; k < 8; ++k) {
    if (!RowShown(k)) continue;
    const int32_t y = kMenuRowY1[k];
    int32_t tessitura = 0;
    ScoreGrade grade = 0;
    const int32_t score = GetUserScoreGrade(S.FirstLesson + k, CurrentUserId, tessitura, grade);
    // The stop code names the row: a bad grade in row 2 stops with 6503. The best scores use 6509
    // to 6516 in the same way.
    if (grade < 0 || grade > 4) StopProgram(0, 6501 + k);
    SetGradeColour(grade);
    DrawBitmapText(S.Font, std::to_string(score), 420, y);
    SetColour(0, 0, 1);
    DrawBitmapText(S.Font, TessituraName(tessitura), 550, y);
  }
}

void DrawLessonMenuBestScores() {
  for (int32_t k = 0; k < 8; ++k) {
    if (!RowShown(k)) continue;
    const int32_t y = kMenuRowY1[k];
    int32_t holder = 0, tessitura = 0;
    ScoreGrade grade = 0;
    std::string name;
    const int32_t best = GetBestScoreGrade(S.FirstLesson + k, holder, tessitura, grade, name);
    if (grade < 0 || grade > 4) StopProgram(0, 6509 + k);
    SetGradeColour(grade);
    DrawBitmapText(S.Font, std::to_string(best), 650, y);
    SetColour(0, 0, 1);
    DrawBitmapText(S.Font, TessituraName(tessitura), 740, y);
    // The learner's own best score is marked by a black name; any other holder's name takes the
    // colour of the grade.
    if (holder == CurrentUserId)
      SetColour(0, 0, 0);
    else
      SetGradeColour(grade);
    // The holder's name ends inside the rows' frame.
    DrawBitmapText(S.Font, TextFittingWidth(name, 979 - 4 - 830), 830, y);
    SetColour(0, 0, 1);
  }
}

// Carries out one action code. The branches for this screen's codes share the clean-up at the end,
// which clears the prompt and the action so that it does not run twice.
void HandleLessonMenuAction() {
  ++MenuChanges;
  ScreenCells& c = S.Cells;
  const int32_t code = RunToolkitActions(kMenu);
  // 0 means that nothing is left for this screen to do.
  if (code == 0) return;
  if (code >= kMenuLessonAction && code < kMenuLessonAction + 8) {
    const int32_t k = code - kMenuLessonAction;
    InvertButton(S.LessonButtons[k]);
    // Set before the rest, since both the choice of the next screen and SelectLesson read
    // CurrentLesson.
    CurrentLesson = S.FirstLesson + k;
    SkipLessonIntro = S.RowSkipIntro[k];
    OpenExerciseOptions();
    // Lesson 3 has no files to load.
    LeaveScreen(S.Cells, CurrentLesson == 3 ? ScreenLessonOverview : ScreenLessonLoader);
    SelectLesson();
  } else if (code >= kMenuToggleAction && code < kMenuToggleAction + 8) {
    const int32_t k = code - kMenuToggleAction;
    ButtonRecord& t = S.SkipToggles[k];
    // The button, the row's copy and the stored flag change together. The copy matters at once,
    // because a click on the lesson reads RowSkipIntro and not the stored flag.
    if (t.On == 0) {
      t.On = 1;
      t.Caption = "Intro";
      S.RowSkipIntro[k] = 0;
    } else {
      t.On = 0;
      t.Caption = "skip";
      S.RowSkipIntro[k] = 1;
    }
    t.VisualState = IdleState;
    SetSkipIntroFlag(S.FirstLesson + k, CurrentUserId, S.RowSkipIntro[k] != 0);
  } else if (code == kMenuStatisticsAction) {
    InvertButton(S.StatisticsButton);
    LeaveScreen(S.Cells, ScreenStatistics);
  } else if (code == kMenuShowOptionsAction) {
    ButtonRecord& t = S.ShowOptionsToggle;
    // Reversed like the skip toggles: On is 0 while ShowExerciseOptions is 1.
    if (t.On == 0) {
      t.On = 1;
      ShowExerciseOptions = 0;
    } else {
      t.On = 0;
      ShowExerciseOptions = 1;
    }
    t.VisualState = IdleState;
  } else if (code == kMenuPreviousPageAction) {
    InvertButton(S.PreviousPageButton);
    if (S.Page > 1) --S.Page;
    // Phase 0 makes the next display call rebuild the rows for the new page; until then
    // AcceptsInput refuses input.
    c.ScreenPhase = 0;
  } else if (code == kMenuNextPageAction) {
    InvertButton(S.NextPageButton);
    if (S.Page < kLastPage) ++S.Page;
    c.ScreenPhase = 0;
  } else if (code == kMenuExitAction) {
    InvertButton(S.ExitButton);
    LeaveScreen(S.Cells, ScreenQuit);
  } else if (code == kMenuChangeUserAction) {
    InvertButton(S.ChangeUserButton);
    LeaveScreen(S.Cells, ScreenUserSelect);
  } else {
    return;  // not this screen's code: it stays in the cell
  }
  PromptLine.clear();
  c.PendingAction = 0;
}

void LessonMenuDisplay() {
  ScreenCells& c = S.Cells;
  if (c.ScreenPhase == 0) {
    // This call only builds the page; drawing starts with the next one.
    BuildPage();
    return;
  }
  if (c.ScreenPhase != kPhaseShown) return;
  if (c.PendingAction != 0 || c.QueuedAction != 0) HandleLessonMenuAction();
  // Between the mascot's turns, with nothing come in, the frame is the one
  // on show and is not drawn again.
  const int32_t mascot = c.FrameCounter / kMascotTurnTicks;
  // Two equal keys mean the same picture. The last part packs the mascot's frame into the upper 32
  // bits and its step, 0 to 37, into the lower 32, so a new step forces a redraw even if it uses
  // the same frame.
  const FrameKey key = {reinterpret_cast<uintptr_t>(&S), InputEvents, MenuChanges,
                        (uint64_t{MascotFrames[mascot % kMascotFrameCount]} << 32) | static_cast<uint32_t>(mascot)};
  if (!KeepFrameOnShow(key)) {
    BeginScreenFrame();
    DrawMascotFrame(mascot);
    DrawFrameTexts();
    DrawLessonMenuButtons();
    DrawLessonMenuUserScores();
    DrawLessonMenuBestScores();
    EndScreenFrame(4, "Select a lesson");
  }
  // Noted for a kept frame as well as a drawn one, so that LessonMenuQuietTicks can tell whether
  // anything has come in since.
  FrameInput = InputEvents;
  FrameChanges = MenuChanges;
  if (++c.FrameCounter >= kMascotCycleTicks) c.FrameCounter = 0;
}

// Tells how many ticks may pass before the menu needs a new frame; 0 means that it has to be
// called as usual.
int32_t LessonMenuQuietTicks() {
  const ScreenCells& c = S.Cells;
  if (c.ScreenPhase != kPhaseShown || c.PendingAction != 0 || c.QueuedAction != 0) return 0;
  if (FrameInput != InputEvents || FrameChanges != MenuChanges) return 0;
  // A sound playing out over the menu is tended frame by frame.
  if (SoundsPlayingOut()) return 0;
  // The counter has already moved past the frame on show. At 7 there are 5 - 2 = 3 ticks left
  // until the mascot turns at 10; at 10 the outer remainder makes 5 into 0, as the new picture is
  // due at once.
  return (kMascotTurnTicks - c.FrameCounter % kMascotTurnTicks) % kMascotTurnTicks;
}

void LessonMenuTicksPassed(int32_t ticks) {
  ScreenCells& c = S.Cells;
  // Counts skipped ticks as if their frames had been drawn, with the same wrap: 188 plus 4 gives
  // 2.
  c.FrameCounter = (c.FrameCounter + ticks) % kMascotCycleTicks;
}
