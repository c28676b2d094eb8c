// The left-or-right lesson (screen state 17, lesson 5): two notes sound at
// once, one from the left and one from the right, and the learner tells on
// which side the sine tone, the louder note or the higher note lies. Built
// on the ear-training lesson frame (ear_lesson_frame.h).
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/ear/ear_lesson_frame.h"

struct LeftOrRightLessonCells {
  EarLessonCells Frame;         // GivenAnswer: 0 none yet, 1 right, 2 left
  int32_t CorrectSide = 0;      // 1 right, 2 left
  uint8_t ShowNotes = 0;
  int32_t Instrument = 1;       // Flute
  uint8_t AnswersShown = 0;     // "Left" and "Right" once the first question is built
  ButtonRecord Quit;
  ButtonRecord InstrumentList;
  ButtonRecord Simultanious;
  ButtonRecord Arpeggiated;
  ButtonRecord FromC;
  ButtonRecord NotesOnStaff;
  ButtonRecord Left;
  ButtonRecord Right;
};

extern LeftOrRightLessonCells LeftOrRight;
extern const EarLessonUnit kLeftOrRightUnit;

constexpr int32_t kLeftOrRightQuit = 55;
constexpr int32_t kLeftOrRightSimultanious = 128;
constexpr int32_t kLeftOrRightArpeggiated = 129;
constexpr int32_t kLeftOrRightFromC = 130;
constexpr int32_t kLeftOrRightLeft = 140;
constexpr int32_t kLeftOrRightRight = 141;
constexpr int32_t kLeftOrRightNotesOnStaff = 156;
constexpr int32_t kLeftOrRightInstrumentList = 163;

// A higher-note part none of whose questions can hold two different pitches.
constexpr int32_t kStopLeftOrRightSamePitch = 22;
// Stops of the unit's checks of a part (hint: the part's index).
constexpr int32_t kStopLeftOrRightNoProperty = 18502;  // an assist that gives neither side a property
constexpr int32_t kStopLeftOrRightPartNarrow = 18503;  // a higher-note part that cannot give two pitches
constexpr int32_t kStopLeftOrRightPitches = 18504;     // a part whose notes could lie below the samples

void CreateLeftOrRightLessonButtons();
int32_t LeftOrRightLessonButtonHit(ButtonRecord& rec);
void LeftOrRightLessonKeyboard(unsigned char key, int x, int y);
void LeftOrRightLessonSpecialKey(int key, int x, int y);
void LeftOrRightLessonMouse(int button, int state, int x, int y);
void LeftOrRightLessonMotion(int x, int y);
void LeftOrRightLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders LeftOrRightLessonHitOrders();
void DrawLeftOrRightLessonQuitButton();
void DrawLeftOrRightLessonButtons();
void StopLeftOrRightLessonNarrator();
void SetLeftOrRightLessonFrame(int32_t n);
void AdvanceLeftOrRightLessonFrame();
void NextLeftOrRightLessonPhase();
void HandleLeftOrRightLessonAction();
void DrawLeftOrRightLessonScorePanel();
void LeftOrRightLessonStatisticsHook();
void LeftOrRightLessonDisplay();

// Builds the next question from the running part (live voices 1 and 2) and plays it.
void BuildLeftOrRightQuestion();
// Refuses a part whose questions could have no true answer or no sample.
void CheckLeftOrRightPart(const EarLessonUnit& unit, int32_t partIndex);
