// The singing lesson screens: the learner hears a chord and sings one of its
// notes into the microphone while the sung pitch is judged.
//
// One template serves them: the cells, the eight buttons, the input
// handlers, the action codes, the help multiplier, the score panel, the
// legend and the course of an exercise (options, chord, take, feedback,
// statistics). Each screen owns its cells (SingLessonCells) and names its
// routine set after its screen word; the routines hand the screen's row
// (SingLessonScreen) to the template.
//
//   SingTriadNoteLesson    states 20, 23, 25: the lowest, highest or middle note of a triad
//   SingMissingNoteLesson  states 31, 36: the note left out of a triad or a seventh chord
//
// Progress values: 0 "preparation", 1 "waitInitialisation", 4 "MakeSelections",
// 5 "PrepareChord", 6 "animation1" (the take), 7 "showPitchCurve", 9
// "statistics"; 2, 3, 8 and 12 are named but never entered here.
// Stops: 8007 an unnamed progress value (name step), 8010 the step switch.
#pragma once
#include <cstdint>
#include <string>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "music/voices.h"
#include "core/screens.h"
#include "singing/capture.h"

// Action codes of the singing screens (1..6 are the toolkit's).
constexpr int32_t kSingQuit = 14;
constexpr int32_t kSingSkip = 15;
constexpr int32_t kSingResetOptions = 34;
constexpr int32_t kSingSpatial = 35;
constexpr int32_t kSingArpeggiated = 36;
constexpr int32_t kSingNotesOnStaff = 37;
constexpr int32_t kSingGo = 38;
constexpr int32_t kSingInstrumentList = 50;

constexpr int32_t kStopSingProgressName = 8007;
constexpr int32_t kStopSingProgressStep = 8010;

struct SingLessonCells {
  int32_t Progress = 0;
  int32_t Frame = 0;
  ScreenCells Actions;  // PendingAction and QueuedAction
  int32_t HelpMultiplier = 4;
  uint8_t PlaySpatial = 0;
  uint8_t PlayArpeggiated = 0;
  uint8_t ShowNotes = 0;
  uint8_t GoPressed = 0;
  int32_t Instrument = Flute;  // kept for the whole program run
  uint8_t Skipped = 0;
  uint8_t TakeStarted = 0;
  int32_t ExercisesToDo = 0;
  int32_t Part = 0;
  int32_t NoteCount = 0;
  int32_t TargetPosition = 0;
  int32_t EndClock = 0;
  std::string NoteCountText;
  VoiceRecord VoiceSave[4];
  // The missing-note screen: the complete chord and the voice left out.
  VoiceRecord FullChord[4];
  int32_t MissingVoice = 0;
  int32_t InfoCells[10] = {};
  ButtonRecord QuitButton, SkipButton, InstrumentButton, SimultaneousButton, SpatialButton, ArpeggiatedButton,
      NotesOnStaffButton, GoButton;
};

extern SingLessonCells SingTriadNoteLesson;
extern SingLessonCells SingMissingNoteLesson;

// The name of a progress value, or its number followed by "unknown lessonprogress".
std::string SingProgressName(int32_t value);
// The help multiplier of the helps that are on: the strongest help wins.
int32_t SingHelpMultiplier(bool spatial, bool arpeggiated, bool notesOnStaff);
// The bar length of the missing-note screen's chord step, in drawn ticks.
int32_t PrepareChordDuration(int32_t notesHeard, bool arpeggiated);

// Pieces every singing screen shares, the arpeggio screen's too: the
// keyboard rule (wherever current's pointer may click, Tab moves the focus
// and Return clicks the focused button; in the take, Return on the focused
// Quit quits), the score panel and the "Navigation:" legend.
void SingLessonKeyboardRule(int32_t progress, ScreenCells& actions, const ButtonRecord& quit, unsigned char key,
                            const ScreenTemplate& current);
// True while a take offers Skip: Wait till Hit or Repeat part on miss is on.
bool SingSkipOffered();
// Quit (once the screen has stopped its sound) and the statistics' end
// leave for the exercise result, the timer's grid starting there afresh.
void LeaveSingLessonForResult(int32_t& progress);
// The arms every singing screen has besides Quit: Skip marks the note being
// sung when the take (progress 6) offers it, Go (at goCode, the one code the
// screens number apart) starts the take, and the instrument list opens. True
// when code was one of them; a code of no arm stays pending.
void SingSkipArm(int32_t progress, uint8_t& skipped);
void SingGoArm(ButtonRecord& go, uint8_t& goPressed);
void OpenSingInstrumentList(ButtonRecord& list, ScreenCells& actions);
// An arm done: the prompt line cleared, the code taken.
void EndSingArm(ScreenCells& actions);
template <class Cells>
bool RunSingCommonArm(Cells& c, int32_t code, int32_t goCode) {
  if (code == kSingInstrumentList) {
    OpenSingInstrumentList(c.InstrumentButton, c.Actions);
    return true;
  }
  if (code == kSingSkip)
    SingSkipArm(c.Progress, c.Skipped);
  else if (code == goCode)
    SingGoArm(c.GoButton, c.GoPressed);
  else
    return false;
  EndSingArm(c.Actions);
  return true;
}
void DrawSingLessonScore(int32_t exercisesToDo, int32_t multiplier);
void DrawSingLessonNavigationLegend();
// The course of a take: how many parts it holds (up to the first of Kind 9,
// 101 when there is none), a part's notes into the current-part cells, the
// page turn's span at the score's scale, and the take's clock at zero.
int32_t CountSingTakeParts();
void LoadSingPartCells(int32_t part);
void SetSingPageTurnSpan();
void ResetSingClock(TakeCells& take);

// A screen's routine set, named after its screen word W.
#define SONOPTRA_SING_SCREEN_ROUTINES(W)              \
  void Create##W##Buttons();                          \
  int32_t W##ButtonHit(ButtonRecord& rec);            \
  void W##Keyboard(unsigned char key, int x, int y);  \
  void W##SpecialKey(int key, int x, int y);          \
  void W##Mouse(int button, int state, int x, int y); \
  void W##Motion(int x, int y);                       \
  void W##PassiveMotion(int x, int y);                \
  /* The hit-test orders of the present state. */     \
  HitOrders W##HitOrders();                           \
  void Handle##W##Action();                           \
  void Draw##W##Buttons();                            \
  void Draw##W##Navigation();                         \
  void Draw##W##ScorePanel();                         \
  bool Repeat##W##Part(int32_t last, int32_t count);  \
  void W##Display();

SONOPTRA_SING_SCREEN_ROUTINES(SingTriadNoteLesson)
SONOPTRA_SING_SCREEN_ROUTINES(SingMissingNoteLesson)
#undef SONOPTRA_SING_SCREEN_ROUTINES
