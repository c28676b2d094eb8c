// The name-the-interval lesson (screen state 16, lesson 4): two notes sound,
// the learner names the interval with one of thirteen answer buttons, helps
// lower the points the question can earn, the feedback plays the given and
// the correct interval and counts the answer, and a rehear step follows each
// answer. Built on the ear-training lesson frame (ear_lesson_frame.h).
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/ear/ear_lesson_frame.h"

constexpr int32_t kIntervalCount = 13;  // Unison .. Octave

struct NameIntervalLessonCells {
  EarLessonCells Frame;
  int32_t CorrectAnswer = 0;
  uint8_t Offered[kIntervalCount] = {};
  uint8_t HearButtonsShown = 0;
  uint8_t NotesShown = 0;
  uint8_t RootMode = 0;
  uint8_t PlayTogether = 0;
  uint8_t PlayArpeggio = 0;
  uint8_t ShowingYourAnswer = 0;
  int32_t VoiceCount = 2;
  // Buttons; Quit is the unit's first.
  ButtonRecord Quit;
  ButtonRecord InstrumentList;
  ButtonRecord Simultanious;
  ButtonRecord Spatial;
  ButtonRecord Arpeggiated;
  ButtonRecord FromC;
  ButtonRecord HearButtons;
  ButtonRecord RootNote;
  ButtonRecord HalfChoices;
  ButtonRecord QuarterChoices;
  ButtonRecord NotesOnStaff;
  ButtonRecord YourAnswer;
  ButtonRecord CorrectAnswerButton;
  ButtonRecord Pause;
  ButtonRecord Answers[kIntervalCount];  // indexed by semitones
  ButtonRecord Hear[kIntervalCount];     // indexed by semitones
};

extern NameIntervalLessonCells NameInterval;
extern const EarLessonUnit kNameIntervalUnit;
extern const char* const NameIntervalNames[kIntervalCount];

// Action codes of the unit's own buttons.
constexpr int32_t kNameIntervalQuit = 55;
constexpr int32_t kNameIntervalSpatial = 59;
constexpr int32_t kNameIntervalSimultanious = 128;
constexpr int32_t kNameIntervalArpeggiated = 129;
constexpr int32_t kNameIntervalFromC = 130;
constexpr int32_t kNameIntervalAnswerBase = 152;  // code = 152 - semitones
constexpr int32_t kNameIntervalHearButtons = 153;
constexpr int32_t kNameIntervalHalfChoices = 154;
constexpr int32_t kNameIntervalQuarterChoices = 155;
constexpr int32_t kNameIntervalNotesOnStaff = 157;
constexpr int32_t kNameIntervalRootNote = 158;
constexpr int32_t kNameIntervalYourAnswer = 159;
constexpr int32_t kNameIntervalCorrectAnswer = 160;
constexpr int32_t kNameIntervalPause = 161;
constexpr int32_t kNameIntervalHearBase = 162;  // code = 162 + semitones
constexpr int32_t kNameIntervalInstrumentList = 186;

// Stops of the unit's own checks (the frame's block).
constexpr int32_t kStopNameIntervalPartTooWide = 18502;
constexpr int32_t kStopNameIntervalPartTooNarrow = 18503;
// A part whose lower note could lie outside 3..39 (an octave above it must still sound).
constexpr int32_t kStopNameIntervalPartPitches = 18504;

void CreateNameIntervalLessonButtons();
int32_t NameIntervalLessonButtonHit(ButtonRecord& rec);
void NameIntervalLessonKeyboard(unsigned char key, int x, int y);
void NameIntervalLessonSpecialKey(int key, int x, int y);
void NameIntervalLessonMouse(int button, int state, int x, int y);
void NameIntervalLessonMotion(int x, int y);
void NameIntervalLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders NameIntervalLessonHitOrders();
void DrawNameIntervalLessonQuitButton();
void DrawNameIntervalLessonButtons();
void DrawNameIntervalLessonRehearButtons();
void StopNameIntervalLessonNarrator();
void SetNameIntervalLessonFrame(int32_t n);
void AdvanceNameIntervalLessonFrame();
void NextNameIntervalLessonPhase();
int32_t CountNameIntervalLessonChoices();
void DropNameIntervalLessonWrongChoice(int32_t correct);
void HandleNameIntervalLessonAction();
void DrawNameIntervalLessonScorePanel();
void NameIntervalLessonStatisticsHook();
void NameIntervalLessonDisplay();

// Builds the next question from the running part (live voices 1 and 2),
// plays it and resets the question's cells.
void BuildNameIntervalQuestion();
// Refuses a part whose questions could leave 0..12 semitones, could not vary
// or could reach pitches without samples (logged stop naming the part).
void CheckNameIntervalPart(const EarLessonUnit& unit, int32_t partIndex);
