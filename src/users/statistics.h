// The statistics pages (state 134): how the current learner answered in the
// interval-naming lesson (page 1) and in the triad lessons (pages 2 to 13,
// one root each, A to G#): asked, right, and the most frequent wrong
// answers, so that trends can be seen. Reads the record; changes nothing.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "gui/buttons.h"
#include "core/screens.h"
#include "users/users_file.h"

struct StatisticsCells {
  ScreenCells Cells;  // ScreenPhase: 0 on entry, 1 while shown; FrameCounter 0..189
  int32_t Page = 1;   // 1..13
  int32_t Font = 2;
  ButtonRecord PreviousPageButton;
  ButtonRecord NextPageButton;
  ButtonRecord QuitButton;
};
extern StatisticsCells Statistics;

constexpr int32_t kStatisticsPreviousAction = 23;
constexpr int32_t kStatisticsNextAction = 24;
constexpr int32_t kStatisticsQuitAction = 25;
constexpr int32_t kStatisticsPageCount = 13;

extern const std::array<const char*, 13> IntervalNames;
extern const std::array<const char*, 12> TriadLabels;

void CreateStatisticsButtons();
void StatisticsKeyboard(unsigned char key, int x, int y);
void StatisticsSpecialKey(int key, int x, int y);
void StatisticsMouse(int button, int state, int x, int y);
void StatisticsMotion(int x, int y);
void StatisticsPassiveMotion(int x, int y);
int32_t StatisticsButtonHit(ButtonRecord& rec);
void DrawStatisticsButtons();
void HandleStatisticsAction();
void StatisticsDisplay();

// One row of a page, as the screen writes it.
struct StatisticsRow {
  std::string name;           // " " + row name
  std::string asked;          // 17 blanks + asked
  std::string right;          // " " + right
  std::string percent;        // " 75 %" or " n/a %"
  int32_t greenHeight = -1;   // height of the right-answers bar; -1 no bar
  std::string wrongName;      // " " + name, or " n/a"
  std::string wrongCount;     // " " + count, or " n/a"
  std::string wrongPercent;   // " 25 %", or " n/a %"
  int32_t yellowHeight = -1;  // height of the wrong-answers bar; -1 no bar
  std::string secondName;     // empty when there is no second wrong answer
  std::string secondCount;
};
// Row i of page p (1..13) for a record; rows 0..12 on page 1, 0..11 on the others.
StatisticsRow StatisticsPageRow(const UserRecord& record, int32_t page, int32_t row);
int32_t StatisticsRowCount(int32_t page);
