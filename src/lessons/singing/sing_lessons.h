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
// The steps and frame pieces every singing screen takes alike, the
// arpeggio screen's (arpeggio_lesson.h) too, are declared here as well:
// they work on the cells all the screens keep (SingScreenCells) and call
// back what differs through the screen's SingScreenRoutines.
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
#include <initializer_list>
#include <string>
#include <utility>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "music/voices.h"
#include "core/screens.h"
#include "lessons/ear/ear_lesson_kit.h"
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

// The cells every singing screen keeps, the arpeggio screen's too; each
// screen's own cells add what only it has.
struct SingScreenCells {
  explicit SingScreenCells(int32_t helpMultiplier) : HelpMultiplier(helpMultiplier) {}
  int32_t Progress = 0;
  int32_t Frame = 0;
  ScreenCells Actions;  // PendingAction and QueuedAction
  int32_t HelpMultiplier;
  uint8_t GoPressed = 0;
  int32_t Instrument = Flute;  // kept for the whole program run
  uint8_t Skipped = 0;
  uint8_t TakeStarted = 0;
  int32_t ExercisesToDo = 0;
  int32_t Part = 0;
  int32_t EndClock = 0;
  std::string NoteCountText;
  VoiceRecord VoiceSave[4];
  int32_t InfoCells[10] = {};
  ButtonRecord QuitButton, SkipButton, InstrumentButton, GoButton;
};

struct SingLessonCells : SingScreenCells {
  SingLessonCells() : SingScreenCells(4) {}
  uint8_t PlaySpatial = 0;
  uint8_t PlayArpeggiated = 0;
  uint8_t ShowNotes = 0;
  int32_t NoteCount = 0;
  int32_t TargetPosition = 0;
  // The missing-note screen: the complete chord and the voice left out.
  VoiceRecord FullChord[4];
  int32_t MissingVoice = 0;
  ButtonRecord SimultaneousButton, SpatialButton, ArpeggiatedButton, NotesOnStaffButton;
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


// The buttons every singing screen has, as a screen's table lists them:
// Skip, Quit and the instrument list, and Go with the code the screen
// gives it.
EarButtonSpec SingSkipSpec(SingScreenCells& c);
EarButtonSpec SingQuitSpec(SingScreenCells& c);
EarButtonSpec SingInstrumentSpec(SingScreenCells& c);
EarButtonSpec SingGoSpec(SingScreenCells& c, int32_t code);

// The steps every singing screen takes alike, and the pieces of its frames.
// What differs a screen hands over in its SingScreenRoutines.
struct SingScreenRoutines {
  TakeCells* take;
  bool (*captureBlock)();
  void (*analyseBlock)();
  void (*stopSinging)();
  void (*startPageTurn)(void*, int32_t);
  void (*handleAction)();
  void (*quit)();
  void (*takeSetUp)();
  // The part's end, checked on each block of the take: false once the take
  // has left for the feedback or the statistics.
  bool (*endOfPart)();
  // The take's frame over the pitch graph, its title to its hint bar.
  void (*drawTake)();
  // The chord on the staff as the options show it, or the loudspeaker.
  void (*drawStaff)();
  // The line at 120, the "Navigation:" legend and the buttons.
  void (*drawControls)();
};

// The screen's first tick: the grid starts afresh, the hint lines are
// cleared, the focus goes to Quit and the wait begins.
void StepSingPreparation(SingScreenCells& c);
// The song played from its start: tracks, page turn, skip marks and the
// recording buffer cleared, the take not yet begun.
void ResetSingSong(SingScreenCells& c);
// The exercise's start once the wait is over: the take's clock at zero, no
// code left pending, the parts counted, the first part loaded and scored
// as a single chord note from nothing.
void StartSingExercise(SingScreenCells& c, TakeCells& take);
// A part's notes into the current-part cells and its note count's text.
void LoadSingPart(SingScreenCells& c, int32_t part);
// The learner's instrument on the chord's voices and on the list button.
void ApplySingInstrument(SingScreenCells& c);
// Item of the instrument list (list 1) chosen: the button shows it and an
// assisted part's voices play it.
void ApplySingInstrumentChoice(SingScreenCells& c, int32_t listId, int32_t item);

// The score panel and the points the take earns.
void DrawSingScore(const SingScreenCells& c);
// A blue box from left to x 1067 and from y 130 to top, its lines at textX.
void DrawSingMessageBox(int32_t left, int32_t textX, int32_t top,
                        std::initializer_list<std::pair<int32_t, std::string>> lines);
// The first voices of the chord drawn on the staff at full gain, the voices
// numbered hide2..hide4 left out (0: none).
void DrawSingChordAtFullGain(SingScreenCells& c, int32_t voices, int32_t hide2, int32_t hide3, int32_t hide4);
// The yellow bar at y 305 that fills while the chord or the count-off runs,
// filled pixels of its 147.
void DrawSingFillingBar(double filled);
// "Sing 1 note", "Sing 3 notes".
std::string SingNotesHint(const std::string& count);
void EndSingFrame();
// A frame's last calls: the controls, the open list, the hint bar, the swap.
void EndSingStepFrame(const SingScreenRoutines& r, int32_t pose, const std::string& hint);
// The same with the hint bar drawn before: the controls, the open list, the swap.
void FinishSingFrame(const SingScreenRoutines& r);
// The wait's frame over the screen's background.
void DrawSingWaitFrame(const SingScreenRoutines& r, const std::string& title);
// The options step's frame; Go pressed leaves for the chord.
void DrawSingSelections(SingScreenCells& c, const SingScreenRoutines& r, const std::string& title, int32_t boxLeft,
                        std::initializer_list<std::pair<int32_t, std::string>> lines);

// The take's song and points from zero and its part loaded, its notes to
// be played and judged afresh.
void BeginSingTake(SingScreenCells& c);
// The take's sound from its start: the accompaniment, the recording, the
// block count, and the first tick of clicks, melody and guitar chords.
void StartSingTakeSound(TakeCells& take);
void TickSingTakeSounds();
// The take's tick: set up, an action handled, or the blocks that came taken
// in (a late tick takes several) and the frame drawn when there is time.
void StepSingTake(SingScreenCells& c, const SingScreenRoutines& r);
// When the running part's last note ends, in the song's milliseconds, and
// whether the blocks taken in are still short of it.
int32_t SingPartEndMs();
bool SingPartStillPlays(int32_t endMs);
// The take over at endMs: one exercise done, the feedback next.
void EndSingTakeAt(SingScreenCells& c, int32_t endMs);
// The feedback's first tick: the take's last block taken in, its points
// counted with the help multiplier, the capture stopped.
void CloseSingTake(SingScreenCells& c, const SingScreenRoutines& r);
// The feedback over: the next chord, or the statistics after the last.
void LeaveSingFeedback(SingScreenCells& c);
// The statistics' 100 ticks, the chord drawn by drawStaff, then the result.
void StepSingStatistics(SingScreenCells& c, const SingScreenRoutines& r, void (*drawStaff)());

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
