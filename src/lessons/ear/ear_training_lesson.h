// The pitch ear-training lesson (lessons 10, 12, 14, 17, 20 and 26 in screen
// states 22, 24, 26, 29, 32 and 38): two sine tones, the second raised or
// lowered by the lesson's cents or the same, and the learner answers
// "higher", "same" or "lower". One unit serves the six states; they differ
// only in CentsSetting. Built on the ear-training lesson frame and the pitch
// screens' shared pieces (pitch_hearing.h).
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/ear/pitch_hearing.h"

struct EarTrainingLessonCells {
  PitchHearingCells Pitch;  // the frame cells, the tones, helps, slider, field and pictures
  int32_t LowNote = 0;
  int32_t HighNote = 0;
  ButtonRecord Higher;
  ButtonRecord Same;
  ButtonRecord Lower;
};

extern EarTrainingLessonCells EarTraining;
extern const EarLessonUnit kEarTrainingUnit;

// Given answers (EarTraining.Pitch.Frame.GivenAnswer): 0 none yet.
constexpr int32_t kEarTrainingLower = 1;
constexpr int32_t kEarTrainingSame = 2;
constexpr int32_t kEarTrainingHigher = 3;

// Action codes of the answer buttons.
constexpr int32_t kEarTrainingHigherCode = 88;
constexpr int32_t kEarTrainingSameCode = 89;
constexpr int32_t kEarTrainingLowerCode = 90;

// A part whose note range is empty or leaves the frequency table.
constexpr int32_t kStopPitchPartRange = 18502;

void CreateEarTrainingLessonButtons();
int32_t EarTrainingLessonButtonHit(ButtonRecord& rec);
void EarTrainingLessonKeyboard(unsigned char key, int x, int y);
void EarTrainingLessonSpecialKey(int key, int x, int y);
void EarTrainingLessonMouse(int button, int state, int x, int y);
void EarTrainingLessonMotion(int x, int y);
void EarTrainingLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders EarTrainingLessonHitOrders();
void DrawEarTrainingLessonQuitButton();
void DrawEarTrainingLessonButtons();
void DrawEarTrainingLessonDelaySlider();
void StopEarTrainingLessonNarrator();
void SetEarTrainingLessonFrame(int32_t n);
void AdvanceEarTrainingLessonFrame();
void NextEarTrainingLessonPhase();
void LoadEarTrainingLessonImages();
void BindEarTrainingLessonTexture(uint32_t target, uint32_t texture);
void DrawEarTrainingLessonOptionLabels();
void DrawEarTrainingLessonPicture(int32_t n);
void DrawEarTrainingLessonStringSegment(int32_t x, int32_t y, int32_t still, int32_t shape);
void HandleEarTrainingLessonAction();
void DrawEarTrainingLessonScorePanel();
void EarTrainingLessonStatisticsHook();
void EarTrainingLessonDisplay();

// Builds the next question from the running part and resets its cells.
void BuildEarTrainingQuestion();
// The answer the two frequencies call for.
int32_t EarTrainingCorrectAnswer(double first, double second);
// Refuses a part whose note range is empty or lies outside the frequency table.
void CheckPitchPart(const EarLessonUnit& unit, int32_t partIndex);
