// The exercise result screen (state 135), which closes every exercise
// lesson. Its first display call evaluates the exercise once: the singing
// or rhythm statistics of the take go into the learner's record, the points
// are graded and recorded, and a grade of 2 or better moves the learner on
// to the next lesson. Then it shows the result with the grade's feedback
// clip, a score overview and an evaluation against the previous score.
#pragma once
#include <cstdint>

#include "gui/buttons.h"
#include "core/screens.h"
#include "users/users_file.h"

struct ExerciseResultCells {
  ScreenCells Cells;  // ScreenPhase: 0 evaluate on the next call, 1 shown; FrameCounter 0..18999
  int32_t PreviousUserScore = 0;
  int32_t ScoreOutcome = 1;  // 1 no record, 2 personal record, 3 new high score
  int32_t Font = 2;
  ButtonRecord ExitButton;
  ButtonRecord ChangeLessonButton;
  ButtonRecord ReplayButton;  // offered after a singing take
};
extern ExerciseResultCells ExerciseResult;

constexpr int32_t kResultExitAction = 26;
constexpr int32_t kResultChangeLessonAction = 27;
constexpr int32_t kResultReplayAction = 25;
constexpr int32_t kResultFrameWrap = 19000;
constexpr int32_t kFeedbackClipFirst = 248;  // SampleBuffers entry of grade 0; grade g is 248 + g

void CreateExerciseResultButtons();
// True when the exercise just ended was a singing take that can be replayed.
bool ResultOffersReplay();
void ExerciseResultKeyboard(unsigned char key, int x, int y);
void ExerciseResultSpecialKey(int key, int x, int y);
void ExerciseResultMouse(int button, int state, int x, int y);
void ExerciseResultMotion(int x, int y);
void ExerciseResultPassiveMotion(int x, int y);
int32_t ExerciseResultButtonHit(ButtonRecord& rec);
void DrawExerciseResultButtons();
void DrawScoreOverviewUserScore();
void DrawScoreOverviewBestScore();
void HandleExerciseResultAction();
void ExerciseResultDisplay();

// The evaluation's parts: the last take as the singing screen left it
// (SongNotes and NoteCount, NoteTrackIndex, the pitch-curve rows up to
// SongBlockCounter) counted into a record.
void CountNoteSingingStatistics(UserRecord& record);
void CountRhythmStatistics(UserRecord& record, int32_t beatAccuracy);

// The texts the screen shows.
const char* ExerciseTypeLine(int32_t exerciseType);  // "" for 7, 8 and unknown types
const char* ResultLine(int32_t scoreOutcome, int32_t grade);
struct EvaluationLines {
  std::string first, second;
};
EvaluationLines EvaluationText(int32_t points, int32_t previousScore);
