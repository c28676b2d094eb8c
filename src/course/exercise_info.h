// The exercise information screen (state 14), opened by the options screen's
// Info: the learner, the lesson's folder and a few lines about the lesson;
// Close ("start lesson") goes on to the lesson.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/buttons.h"
#include "core/screens.h"

struct ExerciseInfoCells {
  ScreenCells Cells;  // PendingAction, QueuedAction, ScreenPhase, FrameCounter (0..111)
  int32_t Font = 2;
  ButtonRecord CloseButton;
};
extern ExerciseInfoCells ExerciseInfo;

constexpr int32_t kExerciseInfoCloseAction = 25;
constexpr int32_t kExerciseInfoLineCapacity = 12;

// The information lines of a lesson (lessons 2, 3 and values outside 1..29
// end in the folder name, so the lines are built).
std::vector<std::string> ExerciseInfoLines(int32_t lesson);

// The learner block shared with the sample screen and the lesson overview:
// user, tessitura, lesson folder, the olive line and the white panel from
// (90, panelBottom) to (panelRight, 560).
void DrawLearnerHeader(int32_t font, float panelBottom = 310, float panelRight = 910);

void CreateExerciseInfoButtons();
void ExerciseInfoKeyboard(unsigned char key, int x, int y);
void ExerciseInfoSpecialKey(int key, int x, int y);
void ExerciseInfoMouse(int button, int state, int x, int y);
void ExerciseInfoMotion(int x, int y);
void ExerciseInfoPassiveMotion(int x, int y);
int32_t ExerciseInfoButtonHit(ButtonRecord& rec);
void DrawExerciseInfoButtons();
void HandleExerciseInfoAction();
void ExerciseInfoDisplay();
