// Folder course: the screens before a lesson (overview, information, exercise options, sample).
// May use: platform, core, gui, media, music.

// The lesson overview (state 13): the learner, the lesson's folder and a
// fixed description of the lesson in a white panel, with Start (the lesson,
// directly or through the exercise options) and ChangeLesson (the menu).
#pragma once
#include <cstdint>

#include "gui/buttons.h"
#include "core/screens.h"

struct LessonOverviewCells {
  ScreenCells Cells;  // PendingAction, QueuedAction, ScreenPhase, FrameCounter (0..189)
  int32_t Font = 2;
  ButtonRecord StartButton;
  ButtonRecord ChangeLessonButton;
};
extern LessonOverviewCells LessonOverview;

constexpr int32_t kLessonOverviewStartAction = 25;
constexpr int32_t kLessonOverviewChangeLessonAction = 26;
constexpr int32_t kLessonDescriptionLines = 15;

// The description of a lesson, up to 15 lines (empty lines draw nothing);
// null for a lesson outside 1..29.
struct LessonDescription {
  int32_t count;
  const char* lines[kLessonDescriptionLines];
};
const LessonDescription* LessonDescriptionFor(int32_t lesson);

void CreateLessonOverviewButtons();
void LessonOverviewKeyboard(unsigned char key, int x, int y);
void LessonOverviewSpecialKey(int key, int x, int y);
void LessonOverviewMouse(int button, int state, int x, int y);
void LessonOverviewMotion(int x, int y);
void LessonOverviewPassiveMotion(int x, int y);
int32_t LessonOverviewButtonHit(ButtonRecord& rec);
void DrawLessonOverviewButtons();
void HandleLessonOverviewAction();
void LessonOverviewDisplay();
