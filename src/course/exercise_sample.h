// The exercise sample screen (state 15), opened by the options screen's
// Listen: plays the lesson's recorded sample (SampleSound.ogg in its folder)
// again and again, shows the learner and two lines describing the sample;
// Close ("start lesson") stops it and goes on to the lesson.
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>

#include "gui/buttons.h"
#include "core/screens.h"

struct ExerciseSampleCells {
  ScreenCells Cells;  // PendingAction, QueuedAction, ScreenPhase, FrameCounter (the cycle)
  int32_t Font = 2;
  ButtonRecord CloseButton;
  ALuint Buffers[3] = {0, 0, 0};  // generated on entry, released when the screen is left
};
extern ExerciseSampleCells ExerciseSample;

constexpr int32_t kExerciseSampleCloseAction = 25;
constexpr int32_t kStopSampleCloseSource = 8501;
constexpr int32_t kStopSampleDetach = 8503;
constexpr int32_t kStopSampleDecode = 8504;
constexpr int32_t kStopSampleBuffers = 8505;
constexpr int32_t kStopSampleEditState = 8510;
constexpr int32_t kStopSampleReleaseBuffers = 8511;  // the buffers cannot be released on leaving

// The sample of a lesson: its length (what the replay cycle is timed by),
// the two description lines and, for a lesson with a sample, the line that
// names it above them.
struct SampleDescription {
  int32_t lengthMs;
  std::string line1;
  std::string line2;
  std::string title;
};
SampleDescription ExerciseSampleDescription(int32_t lesson);
// Drawn frames from one start of the sample to the next: (length + 20 s)
// in timer ticks, as a real number.
double ExerciseSampleCycleFrames(int32_t lesson);
// The sample file of the current lesson.
std::string ExerciseSamplePath();

void PlayExerciseSample(const std::string& path);

void CreateExerciseSampleButtons();
void ExerciseSampleKeyboard(unsigned char key, int x, int y);
void ExerciseSampleSpecialKey(int key, int x, int y);
void ExerciseSampleMouse(int button, int state, int x, int y);
void ExerciseSampleMotion(int x, int y);
void ExerciseSamplePassiveMotion(int x, int y);
int32_t ExerciseSampleButtonHit(ButtonRecord& rec);
void DrawExerciseSampleButtons();
void HandleExerciseSampleAction();
void ExerciseSampleDisplay();
