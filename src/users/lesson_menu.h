// The lesson menu (state 6): the 29 lessons eight to a page, each with an
// intro/skip switch, the learner's own score and the lesson's best score,
// coloured by grade. Starts a lesson, pages, opens the statistics, changes
// the learner or ends the program. Its buttons are built by the display
// whenever the page is (re)entered; PrepareLessonMenu opens the learner's page.
//
// Stops: 6501..6508 a user score of grade 5 (row 0..7); 6509..6516 a best
// score of grade 5 (row 0..7); 6517 a page outside 1..15.
#pragma once
#include <array>
#include <cstdint>

#include "gui/buttons.h"
#include "core/screens.h"

struct LessonMenuCells {
  ScreenCells Cells;  // ScreenPhase (LessonMenuPhase): 0 build the page, 2 shown; FrameCounter 0..189
  int32_t Page = 1;   // 1..4
  int32_t FirstLesson = 1;
  std::array<uint8_t, 8> RowSkipIntro{};
  int32_t Font = 2;
  std::array<ButtonRecord, 8> LessonButtons;
  std::array<ButtonRecord, 8> SkipToggles;
  ButtonRecord PreviousPageButton;
  ButtonRecord NextPageButton;
  ButtonRecord ShowOptionsToggle;
  ButtonRecord StatisticsButton;
  ButtonRecord ExitButton;
  ButtonRecord ChangeUserButton;
};
extern LessonMenuCells LessonMenu;

constexpr int32_t kMenuLessonAction = 10;  // + row
constexpr int32_t kMenuToggleAction = 18;  // + row
constexpr int32_t kMenuStatisticsAction = 26;
constexpr int32_t kMenuShowOptionsAction = 27;
constexpr int32_t kMenuPreviousPageAction = 28;
constexpr int32_t kMenuNextPageAction = 29;
constexpr int32_t kMenuExitAction = 31;
constexpr int32_t kMenuChangeUserAction = 32;
constexpr int32_t kMenuRowY1[8] = {568, 546, 524, 502, 480, 458, 438, 416};

void PrepareLessonMenu();
void LessonMenuKeyboard(unsigned char key, int x, int y);
void LessonMenuSpecialKey(int key, int x, int y);
void LessonMenuMouse(int button, int state, int x, int y);
void LessonMenuMotion(int x, int y);
void LessonMenuPassiveMotion(int x, int y);
int32_t LessonMenuButtonHit(ButtonRecord& rec);
void DrawLessonMenuButtons();
void DrawLessonMenuUserScores();
void DrawLessonMenuBestScores();
void SelectLesson();
void OpenExerciseOptions();
void HandleLessonMenuAction();
void LessonMenuDisplay();
// The ticks until the mascot's next turn while nothing else may change the
// frame on show, and the ticks that passed meanwhile without a frame.
int32_t LessonMenuQuietTicks();
void LessonMenuTicksPassed(int32_t ticks);

// The colour of a grade's scores (0 and 1 blue, 2 green, 3 olive, 4 red).
struct GradeColour {
  float r, g, b;
};
GradeColour GradeColourOf(int32_t grade);
// Makes the grade's colour (alpha 0.4) the current drawing colour.
void SetGradeColour(int32_t grade);
