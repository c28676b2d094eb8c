// The frame every ear-training lesson screen stands on: progress lists, the
// preparation frames with their loading screen, waitInitialisation, the
// LessonPhase steps, the help caps, dropped choices, the feedback timeline's
// shared frames, scoring, the statistics step, Quit, the score panel and the
// navigation box, keyboard and mouse.
//
// A lesson unit describes itself once in a constexpr EarLessonUnit (its row
// of the unit table: progress list, exercise type, points cell, feedback
// frames, labels, stop numbers, keyboard alert) and keeps its cells in one
// EarLessonCells; its own display routine calls the step routines below and
// draws what is its own. Index:
//
//   progress lists     LessonStep, EarProgressValue, EarProgressStep, EarProgressNameOf
//   stops              EarLessonStops, EarUnitStops
//   frame counter      SetEarFrame, AdvanceEarFrame
//   display steps      EarBeginDisplay, EarPreparationStep, EarWaitInitialisationStep,
//                      NextEarLessonPhase, EarStartQuestionCells, EarAnsweringFrameEnd,
//                      EarFeedbackFrameWork, EarScoreAnswer, EarStatisticsStep, EarRunDisplay
//   helps              EarApplyHelpCap, EarFreshenHelp, CountEarChoices, DropEarWrongChoice
//   actions and input  EarQuit, EarLessonKeyboard, EarAcceptsPointer
//   drawing            DrawEarScorePanel, DrawEarNavigationBox, DrawEarLoadingScreen,
//                      DrawEarLoadingHead
//   leaving            ReleaseEarClipBuffers
#pragma once
#include <cstdint>
#include <string>

#include "gui/buttons.h"
#include "gui/screen_template.h"
#include "core/screens.h"

enum class ProgressList : int32_t { P1, P2, P3 };

// The named values of LessonProgress, independent of the list's numbering.
enum class LessonStep : int32_t {
  Preparation,
  WaitInitialisation,
  Welcome,
  PrepareExercise,
  GetExerciseAnswer,
  ExerciseFeedback,
  LetUserRehear,
  BarCountOff,
  Animation1,
  DemoExercisePart1,
  ExercisePart1,
  DemoExercisePart2,
  DemoExercisePart3,
  Statistics,
  Finish,
  Unnamed,
};

// The value a step has in a list; -1 when the list has no such step.
int32_t EarProgressValue(ProgressList list, LessonStep step);
// The step of a value; Unnamed for a value without a name.
LessonStep EarProgressStep(ProgressList list, int32_t value);
// The name of a value, or its number followed by "unknown lessonprogress".
std::string EarProgressNameOf(ProgressList list, int32_t value);

// The stop numbers of a unit (shared block 18501..18520).
struct EarLessonStops {
  int32_t narrator;
  int32_t phase;
  int32_t quitStop;
  int32_t quitDetach;
  int32_t unnamedProgress;
  int32_t frame0;
  int32_t buffer;
  int32_t clip;
  int32_t frame40;
  int32_t idleProgress;
  int32_t partTooWide;      // a part whose range allows an interval above an octave
  int32_t partTooNarrow;    // a part whose range holds too few distinct pitches
};

// The stops the units share from the block's start (narrator 18501 to clip
// 18511), with a unit's own frame-40, idle-progress and part stops.
constexpr EarLessonStops EarUnitStops(int32_t frame40, int32_t idleProgress, int32_t partTooWide,
                                      int32_t partTooNarrow) {
  return {.narrator = 18501,
          .phase = 18505,
          .quitStop = 18506,
          .quitDetach = 18507,
          .unnamedProgress = 18508,
          .frame0 = 18509,
          .buffer = 18510,
          .clip = 18511,
          .frame40 = frame40,
          .idleProgress = idleProgress,
          .partTooWide = partTooWide,
          .partTooNarrow = partTooNarrow};
}

struct EarLessonCells;

// One row of the unit table, fixed for the run.
struct EarLessonUnit {
  ProgressList list;
  int32_t exerciseType;          // set at preparation; -1 keeps what the exercise file named
  int32_t* pointsCell;           // the unit's ExerciseTypePoints cell
  int32_t pointsAtNewQuestion;   // 20, or 24 in the pitch lessons
  // Feedback timeline: F0 ding-dong, F0 + 2 jump to F1, scoring at S, the
  // closing stage from S + 1, leaving from S + 41.
  int32_t feedbackStart;
  int32_t feedbackJump;
  int32_t scoringFrame;
  bool nextQuestionSetsFrame;    // false: the frame counter runs on into the next question
  bool nextPhaseZeroesFrame;     // every Next...Phase starts with the counter at 0 (not held)
  bool loadingPanel;             // the white panel with the loading texts
  const char* loadingQuitLabel;
  int32_t loadingQuitLabelY;
  const char* alert[3];          // the keyboard hint
  EarLessonStops stops;
  // What a part must satisfy for the unit's questions (null: any part).
  void (*checkPart)(const EarLessonUnit& unit, int32_t partIndex) = nullptr;
  // The unit's own work on a preparation frame, after the frame's (null: none).
  void (*preparationFrame)(int32_t frame) = nullptr;
  // Right edge of the loading screen's navigation box.
  int32_t loadingBoxRight = 1067;
  // The preparation's last frame (frame 21 leads to it): the exercises are
  // counted, the first part entered and the waiting step begins.
  int32_t preparationLast = 40;
  // The unit's own loading page, drawn in place of DrawEarLoadingScreen (null: that page).
  void (*drawLoading)(const EarLessonUnit& unit, EarLessonCells& c) = nullptr;
};

// Cells every unit keeps (one instance per unit).
struct EarLessonCells {
  int32_t Progress = 0;
  int32_t LessonPhase = 1;
  int32_t ALError = 0;
  std::string ClipPath;
  uint32_t ClipBuffers[3] = {0, 0, 0};
  uint8_t ClipBuffersMade = 0;
  uint8_t QuestionReady = 0;
  LessonFrameCounter Frame;
  ScreenCells Actions;          // PendingAction and QueuedAction; ScreenPhase 1 while input counts
  int32_t ExercisesToDo = 0;
  int32_t ExercisesLeftInPart = 0;
  int32_t PartIndex = 0;
  int32_t GivenAnswer = -1;
  ButtonRecord* QuitButton = nullptr;
};

// Frame counter: Set...Frame and Advance...Frame.
void SetEarFrame(EarLessonCells& c, int32_t n);
void AdvanceEarFrame(EarLessonCells& c);

// The start of every display tick: ProgressName for the current value; an
// unnamed value ends the program with the unit's stop. Returns the current step.
LessonStep EarBeginDisplay(const EarLessonUnit& unit, EarLessonCells& c);
// True when an action is waiting (the display performs it and draws nothing).
bool EarActionWaiting(const EarLessonCells& c);
// A named step that has no work: the unit's idle-progress stop.
[[noreturn]] void EarIdleProgressStop(const EarLessonUnit& unit);

// Resets that must hold before any frame of a new entry can be quit: the
// points cell and the exercise type, stale action codes, the question.
void EarEnterLesson(const EarLessonUnit& unit, EarLessonCells& c);

// Preparation (progress 0): the caller has run ResetVoices; handleAction
// performs a pending action once the frame counter is above 0.
void EarPreparationStep(const EarLessonUnit& unit, EarLessonCells& c, void (*handleAction)());
// waitInitialisation: starts the first question once the timer has slack.
void EarWaitInitialisationStep(const EarLessonUnit& unit, EarLessonCells& c);
// Next...Phase: the LessonPhase step.
void NextEarLessonPhase(const EarLessonUnit& unit, EarLessonCells& c);

// Counting the exercises of parts 0 up to the first part of Kind 9 (at most 0..100).
int32_t CountEarExercises();
// Loads part index into the current-part cells and ExercisesLeftInPart.
void LoadEarPart(EarLessonCells& c, int32_t index);

// The question start shared by the units: PointsToEarn, GivenAnswer, QuestionReady.
void EarStartQuestionCells(const EarLessonUnit& unit, EarLessonCells& c, int32_t noAnswer);
// End of a drawn answering frame: an answer moves on to the feedback, else
// the counter wraps from 1121 to 1.
void EarAnsweringFrameEnd(const EarLessonUnit& unit, EarLessonCells& c, bool answered);

// The feedback timeline's shared frames, run before the unit draws a
// feedback frame. At F0 the ding-dong; at F0 + 2 the jump to F1; at S the
// scoring (right: whether the answer earns PointsToEarn); the closing stage
// stops the clip and the narrator; the leaving stage goes to statistics.
// Returns false when the frame has left the feedback (nothing to draw).
enum class FeedbackMoment { Drawn, Scored, Left };
// points: what a right answer adds (-1: PointsToEarn).
FeedbackMoment EarFeedbackFrameWork(const EarLessonUnit& unit, EarLessonCells& c, bool right, int32_t points = -1);
// The scoring at S: ExercisesToDo, points, the part count and the next part.
void EarScoreAnswer(const EarLessonUnit& unit, EarLessonCells& c, bool right, int32_t points);

// Statistics: hands over to the exercise result screen (nothing drawn).
void EarStatisticsStep(const EarLessonUnit& unit, EarLessonCells& c, void (*statisticsHook)());

// A unit's own work per step; the display routine of every unit is
// EarRunDisplay over these. A step without work (null) is the unit's
// idle-progress stop, as is any step the unit's progress list does not run.
struct EarDisplaySteps {
  void (*handleAction)();
  void (*statisticsHook)();
  void (*answering)();
  void (*feedback)();
  void (*prepareExercise)() = nullptr;
  void (*rehear)() = nullptr;
  void (*beforeWait)() = nullptr;  // run before the waitInitialisation step
};
void EarRunDisplay(const EarLessonUnit& unit, EarLessonCells& c, const EarDisplaySteps& steps);

// Helps: the first use lowers PointsToEarn to the cap (true when it did).
// firstUse tells whether this was the help's first use in the question.
bool EarApplyHelpCap(ButtonRecord& help, int32_t cap, bool& firstUse);
void EarFreshenHelp(ButtonRecord& help);
int32_t CountEarChoices(const uint8_t* offered, int32_t n);
void DropEarWrongChoice(uint8_t* offered, int32_t n, int32_t correct);

// Quit (code 55): stops the sounds and leaves for statistics with the points so far.
void EarQuit(const EarLessonUnit& unit, EarLessonCells& c);
// Stop...Narrator.
void StopEarNarrator(const EarLessonUnit& unit, EarLessonCells& c);
// The frame's keyboard: Return on Quit posts 55, other keys show the alert.
// Return on the focused Quit quits; Tab moves the focus over the buttons of
// current and Return clicks the focused one; other keys show the unit's alert.
void EarLessonKeyboard(const EarLessonUnit& unit, EarLessonCells& c, unsigned char key, const ScreenTemplate& current);
// Whether pointer events count in the current progress.
bool EarAcceptsPointer(const EarLessonUnit& unit, const EarLessonCells& c);
// The start of every mouse routine: while the alert is shown a release
// dismisses it (the focus stays where it was). True when the event was taken
// here, and the screen's buttons get nothing.
bool EarDismissAlert(const EarLessonUnit& unit, EarLessonCells& c, int state);
// Gives the focus to rec (the former holder loses it); null drops it.
void MoveEarFocus(ButtonRecord* rec);

// The three clip buffers made at preparation go back to OpenAL when the
// lesson is left, so that entries do not pile buffers up.
void ReleaseEarClipBuffers(EarLessonCells& c);

// Drawing.
void DrawEarScorePanel(const EarLessonUnit& unit, const EarLessonCells& c);
void DrawEarNavigationBox(const EarLessonCells& c, const char* label, int32_t labelY, int32_t boxTop = 70,
                          int32_t titleY = 77, int32_t boxRight = 1067);
void DrawEarLoadingScreen(const EarLessonUnit& unit, EarLessonCells& c);
// The top of a loading page: a fresh frame, the mascot of the frame count, the
// title "Sonoptra " in the given colour, its rule and, where the unit has it,
// the white panel with the loading texts.
struct EarColour {
  float r, g, b, a;
};
constexpr EarColour kEarTextBlack = {0.0f, 0.0f, 0.0f, 0.4f};
constexpr EarColour kEarMascotWhite = {1.0f, 1.0f, 1.0f, 0.4f};  // what DrawMascotFrame leaves
void DrawEarLoadingHead(const EarLessonUnit& unit, int32_t frame, EarColour title);
// The loading and feedback progress bar: x 615..865, y 100..120, filled from the left.
void DrawEarProgressBar(double filledWidth);
// Outline of a box as a line strip at depth -6.
void DrawEarOutline(int32_t x1, int32_t x2, int32_t y1, int32_t y2, float r, float g, float b, float a);
void DrawEarLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float r, float g, float b, float a);
void DrawEarText(const std::string& text, int32_t x, int32_t y, float r, float g, float b, float a);
// Ends a drawn frame: flush, swap (the caller then runs its sound housekeeping
// and AdvanceEarFrame).
void EarSwap();

// Shared stop numbers (the units' Parts add theirs in the gaps).
constexpr int32_t kStopEarNarrator = 18501;
constexpr int32_t kStopEarPhase = 18505;
