// The move-notes lesson (screen state 39, lesson 27): a generated chord is
// named, the learner drags three or four notes on the grand staff until they
// form it and clicks "CheckAnswer"; helps lower the points, the feedback
// plays the learner's and the correct chord, a rehear step follows each
// answer, and the run ends on the exercise result screen.
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "music/voices.h"
#include "core/screens.h"

// Progress values.
enum MoveNotesProgress : int32_t {
  MoveNotesPreparation = 0,
  MoveNotesWaitInitialisation = 1,
  MoveNotesWelcome = 2,
  MoveNotesGetExerciseAnswer = 3,
  MoveNotesExerciseFeedback = 4,
  MoveNotesLetUserRehear = 5,
  MoveNotesStatistics = 6,
  MoveNotesFinish = 7,
};

struct MoveNotesLessonCells {
  int32_t Progress = 0;
  int32_t LessonPhase = 1;
  LessonFrameCounter Frame;
  ScreenCells Actions;
  int32_t Font = 2;
  int32_t Key = 0;
  int32_t Instrument = 1;
  bool MinorKey = false;
  int32_t VoiceCount = 3;
  int32_t ExercisesToDo = 0;
  int32_t LeftInPart = 0;
  int32_t PartIndex = 0;
  bool QuestionReady = false;
  bool CheckRequested = false;
  bool AnswerRight = false;
  int32_t ActiveCount = 0;
  bool ShowHalfSteps = false;
  bool ShowingLearnerChord = false;
  bool ShowingCorrectChord = false;
  VoiceRecord QuestionChord[5];  // 1..4: the live voices as generated
  VoiceRecord CorrectChord[5];   // 1..4: the generated chord packed, lowest first
  VoiceRecord LearnerChord[5];   // 1..4: the learner's voices when judged, x 252
  uint32_t Buffers[3] = {0, 0, 0};
  bool BuffersMade = false;
  int32_t PlayCount = 3;
  int32_t DragActive = 0;

  ButtonRecord NoteHandles[5];  // 1..4
  ButtonRecord CheckAnswer;
  ButtonRecord MinorKeyCheckBox;
  ButtonRecord KeyList;
  ButtonRecord InstrumentList;
  ButtonRecord Simultanious;
  ButtonRecord Arpeggiated;
  ButtonRecord HalfSteps;
  ButtonRecord Quit;
  ButtonRecord YourAnswer;
  ButtonRecord CorrectAnswer;
  ButtonRecord Pause;
};

extern MoveNotesLessonCells MoveNotesLesson;

constexpr int32_t kMoveNotesCheckAnswer = 31;
constexpr int32_t kMoveNotesSimultanious = 32;
constexpr int32_t kMoveNotesArpeggiated = 33;
constexpr int32_t kMoveNotesHalfSteps = 34;
constexpr int32_t kMoveNotesQuit = 35;
constexpr int32_t kMoveNotesMinorKey = 36;
constexpr int32_t kMoveNotesKeyList = 39;
constexpr int32_t kMoveNotesInstrumentList = 40;
constexpr int32_t kMoveNotesHandleReleased = 55;  // + 3 (voice - 1)
constexpr int32_t kMoveNotesHandlePressed = 56;   // + 3 (voice - 1)
constexpr int32_t kMoveNotesHandleDragged = 57;   // + 3 (voice - 1)
constexpr int32_t kMoveNotesYourAnswer = 173;
constexpr int32_t kMoveNotesCorrectAnswer = 174;
constexpr int32_t kMoveNotesPause = 175;

constexpr int32_t kStopMoveNotesPhase = 17505;
constexpr int32_t kStopMoveNotesQuitStop = 17506;
constexpr int32_t kStopMoveNotesQuitDetach = 17507;
constexpr int32_t kStopMoveNotesProgress = 17508;
constexpr int32_t kStopMoveNotesFrame0 = 17509;
constexpr int32_t kStopMoveNotesBuffers = 17510;
constexpr int32_t kStopMoveNotesDingDong = 17511;
// A lesson file whose parts 0..100 hold no last part (Kind 9): the run would
// ask questions on empty parts.
constexpr int32_t kStopMoveNotesNoLastPart = 17512;
constexpr int32_t kStopMoveNotesFrame22 = 17513;

void CreateMoveNotesLessonButtons();
int32_t MoveNotesLessonButtonHit(ButtonRecord& rec);
void MoveNotesLessonKeyboard(unsigned char key, int x, int y);
void MoveNotesLessonSpecialKey(int key, int x, int y);
void MoveNotesLessonMouse(int button, int state, int x, int y);
void MoveNotesLessonMotion(int x, int y);
void MoveNotesLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders MoveNotesLessonHitOrders();
int32_t SnapMoveNotesLessonHandle(int32_t a, int32_t b);
void SetMoveNotesLessonVoiceGain(int32_t voice, int32_t percent);
void SetMoveNotesLessonFrame(int32_t n);
void AdvanceMoveNotesLessonFrame();
void NextMoveNotesLessonPhase(bool flag);
void HandleMoveNotesLessonAction();
void DrawMoveNotesLessonButtons();
void DrawMoveNotesLessonRehearButtons();
void DrawMoveNotesLessonNavigation();
void DrawMoveNotesLessonScorePanel();
void MoveNotesLessonDrawHook();
void MoveNotesLessonStatisticsHook();
void MoveNotesLessonDisplay();

bool SamePitchClass(int32_t a, int32_t b);
// The verdict on the learner's notes (played voices 1..4, lowest first)
// against the correct chord packed the same way: three notes match by pitch
// class place by place (any octave), any other count by exact pitches.
bool JudgeMoveNotesAnswer(int32_t activeCount, const VoiceRecord played[5], const VoiceRecord correct[5]);
