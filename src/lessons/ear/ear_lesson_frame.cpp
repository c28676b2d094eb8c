/*
 * Carries a run of an ear lesson through loading, waiting, questions, feedback and the result
 * screen, with the differences between lessons read from an EarLessonUnit. EarRunDisplay turns
 * Progress into a step by the unit's own list and calls the shared function or the unit's function
 * for it. LessonPhase decides where NextEarLessonPhase goes, so it must be set before that call.
 * The frame number orders the work within a step. State lives in the caller's EarLessonCells and
 * in global cells such as PointsToEarn and ExerciseParts.
 */
#include "lessons/ear/ear_lesson_frame.h"

#include <AL/al.h>
#include <GL/freeglut.h>
#include <GL/gl.h>

#include "music/exercise_reader.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "singing/take_cells.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/playback.h"
#include "music/voices.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "singing/screen_sounds.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "platform/sound_output.h"

namespace {
// One step with its Progress number in each of the three lists, which number the same steps
// differently.
struct NamedValue {
  LessonStep step;
  const char* name;
  int32_t p1, p2, p3;  // -1: not in the list
};

// The number 4 is ExerciseFeedback in P1 and P2 but GetExerciseAnswer in P3, so a raw Progress
// value means nothing without its list. P1 alone has letUserRehear and P3 alone has
// prepareExercise. A number without a row, such as 13, comes out as Unnamed.
constexpr NamedValue kProgressNames[] = {
    {LessonStep::Preparation, "preparation", 0, 0, 0},
    {LessonStep::WaitInitialisation, "waitInitialisation", 1, 1, 1},
    {LessonStep::Welcome, "Welcome", 2, 2, 2},
    {LessonStep::PrepareExercise, "prepareExercise", -1, -1, 3},
    {LessonStep::GetExerciseAnswer, "GetExerciseAnswer", 3, 3, 4},
    {LessonStep::ExerciseFeedback, "ExerciseFeedback", 4, 4, 5},
    {LessonStep::LetUserRehear, "letUserRehear", 5, -1, -1},
    {LessonStep::BarCountOff, "BarCountOff", 6, 5, 6},
    {LessonStep::Animation1, "animation1", 7, 6, 7},
    {LessonStep::DemoExercisePart1, "DemoExercisePart1", 8, 7, 8},
    {LessonStep::ExercisePart1, "ExercisePart1", 9, 8, 9},
    {LessonStep::DemoExercisePart2, "DemoExercisePart2", 10, 9, 10},
    {LessonStep::DemoExercisePart3, "DemoExercisePart3", 11, 10, 11},
    {LessonStep::Statistics, "statistics", 12, 11, 12},
    {LessonStep::Finish, "finish", 15, 14, 15},
};

int32_t ValueIn(ProgressList list, const NamedValue& v) {
  switch (list) {
    case ProgressList::P1: return v.p1;
    case ProgressList::P2: return v.p2;
    case ProgressList::P3: return v.p3;
  }
  return -1;
}

const NamedValue* FindValue(ProgressList list, int32_t value) {
  // Without this, -1 would match the first step that is absent from the list, such as
  // prepareExercise in P1.
  if (value < 0) return nullptr;
  for (const NamedValue& v : kProgressNames)
    if (ValueIn(list, v) == value) return &v;
  return nullptr;
}

int32_t Progress(const EarLessonUnit& unit, LessonStep step) { return EarProgressValue(unit.list, step); }

// Reading the error also clears it, so the next check starts fresh. An error still pending from an
// earlier AL call is reported here too, under this stop code.
void CheckAl(EarLessonCells& c, int32_t stop) {
  c.ALError = alGetError();
  if (c.ALError != AL_NO_ERROR) StopProgram(0, stop);
}

int32_t Elapsed() { return SafeGlutGet(GLUT_ELAPSED_TIME); }

// Parts 0 up to the first part of Kind 9, at most 0..100: the parts a run asks.
int32_t LastCountedPart() {
  int32_t k = 0;
  while (k < 100 && ExerciseParts[k].Kind != 9) ++k;
  // This is the index of the Kind 9 part itself, so a loop over the parts has to include it, as
  // the one calling checkPart does.
  return k;
}
}  // namespace

// A step the list lacks gives -1, so LetUserRehear is a usable target for P1 alone.
int32_t EarProgressValue(ProgressList list, LessonStep step) {
  for (const NamedValue& v : kProgressNames)
    if (v.step == step) return ValueIn(list, v);
  return -1;
}

LessonStep EarProgressStep(ProgressList list, int32_t value) {
  const NamedValue* v = FindValue(list, value);
  return v != nullptr ? v->step : LessonStep::Unnamed;
}

// An unlisted value still gives a text: 13 becomes "13unknown lessonprogress".
std::string EarProgressNameOf(ProgressList list, int32_t value) {
  const NamedValue* v = FindValue(list, value);
  if (v != nullptr) return v->name;
  return std::to_string(value) + "unknown lessonprogress";
}

void SetEarFrame(EarLessonCells& c, int32_t n) { c.Frame.Set(n); }
void AdvanceEarFrame(EarLessonCells& c) { c.Frame.Advance(); }

// ProgressName is set before the test, so it already holds the unknown number when the stop is
// called.
LessonStep EarBeginDisplay(const EarLessonUnit& unit, EarLessonCells& c) {
  ProgressName = EarProgressNameOf(unit.list, c.Progress);
  const LessonStep step = EarProgressStep(unit.list, c.Progress);
  if (step == LessonStep::Unnamed) StopProgram(0, unit.stops.unnamedProgress);
  return step;
}

bool EarActionWaiting(const EarLessonCells& c) { return c.Actions.PendingAction != 0 || c.Actions.QueuedAction != 0; }

void EarIdleProgressStop(const EarLessonUnit& unit) { StopProgram(0, unit.stops.idleProgress); }

// Called from frame 0 of the preparation. A null pointsCell means the unit keeps no points, and a
// negative exerciseType leaves CurrentExerciseType as it is.
void EarEnterLesson(const EarLessonUnit& unit, EarLessonCells& c) {
  // An action left over from the screen that led here (or a second Quit of
  // the last run) would otherwise stall the preparation at frame 0.
  c.Actions.PendingAction = 0;
  c.Actions.QueuedAction = 0;
  // A Quit before frame 40 must not hand the previous run's points on.
  if (unit.pointsCell != nullptr) *unit.pointsCell = 0;
  if (unit.exerciseType >= 0) CurrentExerciseType = unit.exerciseType;
  c.QuestionReady = 0;
  c.ExercisesToDo = 0;
}

void ReleaseEarClipBuffers(EarLessonCells& c) {
  // Makes a repeated call harmless: the ways out and the next preparation all release, and the
  // flag shows whether there are buffers to delete.
  if (!c.ClipBuffersMade) return;
  // The clip may still be attached to its source; a bound buffer cannot be deleted.
  if (Sources[1] != 0) {
    alSourceStop(Sources[1]);
    alSourcei(Sources[1], AL_BUFFER, 0);
  }
  alDeleteBuffers(3, c.ClipBuffers);
  // Clears an error from the lines above, so that the next CheckAl does not stop the program for
  // it.
  alGetError();
  c.ClipBuffers[0] = c.ClipBuffers[1] = c.ClipBuffers[2] = 0;
  c.ClipBuffersMade = 0;
}

// One loading tick. With preparationLast 40 the frames run 0, 1, 2, 3, 20, 21, 40. That value has
// to be 22 or more, because smaller numbers are either jumped over or taken by a case of their
// own, and the loading would not end.
void EarPreparationStep(const EarLessonUnit& unit, EarLessonCells& c, void (*handleAction)()) {
  // Frame 0 is left out because EarEnterLesson clears both action cells there; handling them first
  // would act on a click made on another screen.
  if (c.Frame.value > 0 && EarActionWaiting(c)) {
    handleAction();
    return;
  }
  const int32_t frame = c.Frame.value;
  switch (frame) {
    case 0:
      EarEnterLesson(unit, c);
      c.LessonPhase = 1;
      FixedTickReferenceTime = 0;
      TickNumber = 0;
      TickOrigin = Elapsed();
      SongBlockCounter = 0;
      HelpLine.clear();
      PromptLine.clear();
      SetAlertLines("", "Please wait - loading animation images", "");
      alSourceStop(Sources[4]);
      CheckAl(c, unit.stops.frame0);
      break;
    case 3:
      SetEarFrame(c, 20);
      break;
    case 20:
      // Buffers left from an earlier run go first, as generating new ones would overwrite their
      // names and lose them.
      ReleaseEarClipBuffers(c);
      alGenBuffers(3, c.ClipBuffers);
      CheckAl(c, unit.stops.buffer);
      c.ClipBuffersMade = 1;
      c.ClipPath = DataFolder + "Sounds/PurrloDingDong.ogg";
      // Slot 1 is the one that gets a sound here, and EarFeedbackFrameWork plays it.
      if (!LoadOggIntoBuffer(c.ClipPath, c.ClipBuffers[1], unit.stops.clip)) StopProgram(0, unit.stops.clip);
      SetAlertLines("", "Please wait - loading animation images", "Please wait - loading animation sounds");
      break;
    case 21:
      // With 22 no jump is needed, since the normal advance gets there by itself.
      if (unit.preparationLast != 22) SetEarFrame(c, unit.preparationLast);
      break;
    default:
      if (c.Frame.value != unit.preparationLast) break;
      TickOrigin = Elapsed();
      if (unit.checkPart != nullptr) {
        const int32_t last = LastCountedPart();
        for (int32_t k = 0; k <= last; ++k) unit.checkPart(unit, k);
      }
      // ExercisesToDo covers the whole run, while LoadEarPart sets the count for part 0 alone;
      // EarScoreAnswer lowers both.
      c.ExercisesToDo = CountEarExercises();
      c.PartIndex = 0;
      LoadEarPart(c, 0);
      if (unit.exerciseType >= 0) CurrentExerciseType = unit.exerciseType;
      if (unit.pointsCell != nullptr) *unit.pointsCell = 0;
      alSourceStop(Sources[4]);
      CheckAl(c, unit.stops.frame40);
      SetAlertLines("", "", "");
      c.Progress = Progress(unit, LessonStep::WaitInitialisation);
      MoveEarFocus(c.QuitButton);
      break;
  }
  // The unit's hook gets the frame that was just worked on, whereas DrawEarLoadingScreen reads
  // c.Frame and so shows the number a jump has set.
  if (unit.preparationFrame != nullptr) unit.preparationFrame(frame);
  if (unit.drawLoading != nullptr)
    unit.drawLoading(unit, c);
  else
    DrawEarLoadingScreen(unit, c);
  EarSwap();
  AdvanceEarFrame(c);
}

// An early return leaves Progress alone, so the wait is tried again on a later tick. Phase 2 then
// asks for the first question: GetExerciseAnswer in P1 and P2, PrepareExercise in P3.
void EarWaitInitialisationStep(const EarLessonUnit& unit, EarLessonCells& c) {
  if (NextTickDelay < 20) return;
  // The questions start once every sample their voices may sound has been
  // decoded (on the workers, meanwhile), and with the sound device running,
  // so that the first question sounds on its tick and whole.
  if (!LessonSoundsReady()) return;
  WakeSoundOutput();
  SongTimeMs = 0;
  ScoreViewTime = 0;
  ScoreScrollOrigin = 0;
  NoteTrackIndex = 0;
  ChordTrackIndex = 0;
  CountTrackIndex = 0;
  SongStartTime = 0;
  AccompanimentOffset = 0;
  FixedTickReference = 0;
  c.LessonPhase = 2;
  NextEarLessonPhase(unit, c);
}

// Enters the phase that the caller has put into LessonPhase. In P1 and P2 the order is 2 question,
// 3 feedback, 4 menu; in P3 it is 2 prepare, 3 answer, 4 feedback, 5 menu. Phase 1 goes to the
// answering without clearing QuestionReady. Any other number is a stop.
void NextEarLessonPhase(const EarLessonUnit& unit, EarLessonCells& c) {
  StopSource(Sources[1]);
  StopSource(Sources[6]);
  if (unit.nextPhaseZeroesFrame) c.Frame.value = 0;
  const bool p3 = unit.list == ProgressList::P3;
  // P3 has one step more: the prepared question is answered in its own phase.
  const int32_t answered = p3 ? 4 : 3;
  const int32_t leave = p3 ? 5 : 4;
  const int32_t phase = c.LessonPhase;
  if (phase == 1) {
    SetEarFrame(c, 0);
    c.Progress = Progress(unit, LessonStep::GetExerciseAnswer);
  } else if (phase == 2) {
    StopSource(Sources[1]);
    StopSource(Sources[4]);
    // Stays 0 until EarStartQuestionCells has set up the new question.
    c.QuestionReady = 0;
    if (p3 || unit.nextQuestionSetsFrame) SetEarFrame(c, 0);
    c.Progress = Progress(unit, p3 ? LessonStep::PrepareExercise : LessonStep::GetExerciseAnswer);
  } else if (p3 && phase == 3) {
    StopSource(Sources[1]);
    StopSource(Sources[4]);
    c.QuestionReady = 0;
    SetEarFrame(c, 0);
    c.Progress = Progress(unit, LessonStep::GetExerciseAnswer);
  } else if (phase == answered) {
    StopSource(Sources[1]);
    StopSource(Sources[4]);
    TickNumber = 0;
    TickOrigin = Elapsed();
    SetEarFrame(c, unit.feedbackStart);
    c.Progress = Progress(unit, LessonStep::ExerciseFeedback);
  } else if (phase == leave) {
    StopSource(Sources[1]);
    StopSource(Sources[4]);
    StopEarNarrator(unit, c);
    c.LessonPhase = 1;
    MoveEarFocus(nullptr);
    SetEarFrame(c, 0);
    c.Progress = Progress(unit, LessonStep::Preparation);
    // Comes after the sources were stopped. Progress already points at the preparation, which
    // makes the buffers again on the next entry.
    ReleaseEarClipBuffers(c);
    ScreenState = ScreenLessonMenu;
  } else {
    StopProgram(phase, unit.stops.phase);
  }
}

// Adds up the notes of the parts, the first Kind 9 part included. With notes 1 to 4 in part 0 and
// 5 to 6 in a Kind 9 part 1, the sum is 4, then 4 + 2 = 6, and the loop ends. Without a Kind 9
// part it stops at index 100, so ExerciseParts needs at least 101 entries.
int32_t CountEarExercises() {
  int32_t sum = ExerciseParts[0].LastNote - ExerciseParts[0].FirstNote + 1;
  int32_t k = 0;
  while (k < 100 && ExerciseParts[k].Kind != 9) {
    ++k;
    sum += ExerciseParts[k].LastNote - ExerciseParts[k].FirstNote + 1;
  }
  return sum;
}

// Makes a part the current one. An index outside 0..kMaxExerciseParts is pulled back to the
// nearest end. Notes 5 to 8 give 8 - 5 + 1 = 4 exercises.
void LoadEarPart(EarLessonCells& c, int32_t index) {
  if (index < 0) index = 0;
  if (index > kMaxExerciseParts) index = kMaxExerciseParts;
  const ExercisePart& p = ExerciseParts[index];
  CurrentPartFirst = p.FirstNote;
  CurrentPartLast = p.LastNote;
  CurrentBaseNote = p.BaseNote;
  CurrentRandomNote = p.RandomNote;
  CurrentPartAssist = p.Assist;
  c.ExercisesLeftInPart = p.LastNote - p.FirstNote + 1;
}

// PointsToEarn goes back to the full value, as EarApplyHelpCap may have lowered it for the
// question before. The caller chooses noAnswer, which must be a value that no real answer uses.
void EarStartQuestionCells(const EarLessonUnit& unit, EarLessonCells& c, int32_t noAnswer) {
  PointsToEarn = unit.pointsAtNewQuestion;
  c.GivenAnswer = noAnswer;
  c.QuestionReady = 1;
}

// An answer moves LessonPhase on by one, in P1 from 2 to 3, which is the feedback. Without one the
// frame runs past 1120 and goes back to 1, not 0, so work tied to frame 0 is not repeated.
void EarAnsweringFrameEnd(const EarLessonUnit& unit, EarLessonCells& c, bool answered) {
  if (answered) {
    c.LessonPhase += 1;
    NextEarLessonPhase(unit, c);
  } else if (c.Frame.value > 1120) {
    SetEarFrame(c, 1);
  }
}

// Right or wrong, an answer uses up one exercise of the run and one of the part; just the points
// depend on right. The fourth answer in a part of 4 loads the next part, and at kMaxExerciseParts
// the same part is loaded again.
void EarScoreAnswer(const EarLessonUnit& unit, EarLessonCells& c, bool right, int32_t points) {
  c.ExercisesToDo -= 1;
  if (right && unit.pointsCell != nullptr) *unit.pointsCell += points;
  c.ExercisesLeftInPart -= 1;
  if (c.ExercisesLeftInPart <= 0) {
    if (c.PartIndex < kMaxExerciseParts) c.PartIndex += 1;
    LoadEarPart(c, c.PartIndex);
  }
}

// Runs the feedback by frame number: the chime, a jump to feedbackJump, the scoring and, after the
// last question, a pause before the result. With scoringFrame 100 the closing frame is 101 and the
// leaving frame 141. Scored and Left tell the caller that the step or frame has already been
// changed.
FeedbackMoment EarFeedbackFrameWork(const EarLessonUnit& unit, EarLessonCells& c, bool right, int32_t points) {
  const int32_t f = c.Frame.value;
  const int32_t closing = unit.scoringFrame + 1;
  const int32_t leaving = unit.scoringFrame + 41;
  if (f == unit.feedbackStart) {
    StopSource(Sources[1]);
    PlayBufferOnSource(Sources[1], c.ClipBuffers[1]);
  } else if (f == unit.feedbackStart + 2) {
    TickNumber = 0;
    TickOrigin = Elapsed();
    SetEarFrame(c, unit.feedbackJump);
  } else if (f == unit.scoringFrame) {
    // A negative points value asks for PointsToEarn, which includes any cut made for help.
    EarScoreAnswer(unit, c, right, points >= 0 ? points : PointsToEarn);
    // P1 goes to letUserRehear after each answer, the last one too, so ExercisesToDo is not looked
    // at for it.
    if (unit.list == ProgressList::P1) {
      SetEarFrame(c, 0);
      c.Progress = Progress(unit, LessonStep::LetUserRehear);
    } else if (c.ExercisesToDo > 0) {
      c.QuestionReady = 0;
      // Has to be set before the call: LessonPhase still holds the feedback phase, and
      // NextEarLessonPhase would start the feedback again.
      c.LessonPhase = 2;
      NextEarLessonPhase(unit, c);
    } else {
      SetEarFrame(c, closing);
    }
    return FeedbackMoment::Scored;
  } else if (f == closing) {
    StopSource(Sources[1]);
    StopSource(Sources[4]);
  } else if (f >= leaving) {
    SetEarFrame(c, 0);
    c.Progress = Progress(unit, LessonStep::Statistics);
    return FeedbackMoment::Left;
  }
  return FeedbackMoment::Drawn;
}

// Passes on to the result screen within the same tick. EarQuit and the feedback both set the frame
// to 0 on the way here, so the voices are stopped and the hook runs. Progress then points at the
// preparation, ready for the next run.
void EarStatisticsStep(const EarLessonUnit& unit, EarLessonCells& c, void (*statisticsHook)()) {
  if (c.Frame.value == 0) {
    StopAllVoices();
    if (statisticsHook != nullptr) statisticsHook();
    TickNumber = 0;
    TickOrigin = TickTime;
  }
  MoveEarFocus(nullptr);
  c.Progress = Progress(unit, LessonStep::Preparation);
  SetEarFrame(c, 0);
  c.Frame.hold = false;
  ReleaseEarClipBuffers(c);
  ScreenState = ScreenExerciseResult;
}

// Preparation, waiting and statistics are done by the shared functions and return at once. For the
// question steps the unit's function is picked in the switch and called at the end.
void EarRunDisplay(const EarLessonUnit& unit, EarLessonCells& c, const EarDisplaySteps& steps) {
  void (*work)() = nullptr;
  switch (EarBeginDisplay(unit, c)) {
    case LessonStep::Preparation:
      ResetVoices(27);
      EarPreparationStep(unit, c, steps.handleAction);
      return;
    case LessonStep::WaitInitialisation:
      if (steps.beforeWait != nullptr) steps.beforeWait();
      EarWaitInitialisationStep(unit, c);
      return;
    case LessonStep::PrepareExercise: work = steps.prepareExercise; break;
    case LessonStep::GetExerciseAnswer: work = steps.answering; break;
    case LessonStep::ExerciseFeedback: work = steps.feedback; break;
    case LessonStep::LetUserRehear: work = steps.rehear; break;
    case LessonStep::Statistics:
      EarStatisticsStep(unit, c, steps.statisticsHook);
      return;
    case LessonStep::Finish:
      return;
    default:
      break;
  }
  // Steps that have a name but no function, such as Welcome or BarCountOff, arrive here with null
  // as well and are reported as idle progress.
  if (work == nullptr) EarIdleProgressStop(unit);
  work();
}

// The button's Kind remembers whether help was used: anything but ToggleButton is a first use. The
// result tells something else, namely whether points were lost. With cap 5, 10 points become 5 and
// the result is true, while 3 points stay 3 and it is false, though firstUse is true.
bool EarApplyHelpCap(ButtonRecord& help, int32_t cap, bool& firstUse) {
  firstUse = help.Kind != ToggleButton;
  if (!firstUse) return false;
  help.On = 0;
  help.Kind = ToggleButton;
  if (PointsToEarn > cap) {
    PointsToEarn = cap;
    TriggerPointsHighlight(1);
    return true;
  }
  return false;
}

// Takes back the mark of EarApplyHelpCap, so that the next use counts as a first one again.
void EarFreshenHelp(ButtonRecord& help) {
  help.On = 1;
  help.Kind = PushButton;
}

int32_t CountEarChoices(const uint8_t* offered, int32_t n) {
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) count += offered[i] != 0 ? 1 : 0;
  return count;
}

// Strikes out one wrong choice by drawing until a fitting one comes up. With offered 1, 0, 1, 1
// and correct 2, draws of 1 and 2 are repeated, and either 0 or 3 goes. With n = 0 it returns
// before RandomBelow is called.
void DropEarWrongChoice(uint8_t* offered, int32_t n, int32_t correct) {
  // Nothing to drop when only the correct answer is left (the draw would not end).
  bool any = false;
  for (int32_t i = 0; i < n; ++i) any = any || (offered[i] != 0 && i != correct);
  if (!any) return;
  int32_t r = RandomBelow(n);
  while (offered[r] == 0 || r == correct) r = RandomBelow(n);
  offered[r] = 0;
}

void StopEarNarrator(const EarLessonUnit& unit, EarLessonCells& c) {
  alSourceStop(Sources[4]);
  CheckAl(c, unit.stops.narrator);
}

// Goes on to Statistics at frame 0 and not to the menu, so EarStatisticsStep still releases the
// buffers and the result screen follows. QueuedAction is not cleared here; EarEnterLesson drops
// what is left in it.
void EarQuit(const EarLessonUnit& unit, EarLessonCells& c) {
  ButtonRecord* quit = c.QuitButton;
  if (quit != nullptr) quit->On = quit->On != 0 ? 0 : 1;
  StopSource(Sources[1]);
  AwaitAccompaniment();
  alSourceStop(Sources[4]);
  CheckAl(c, unit.stops.quitStop);
  // Buffer 0 detaches the sound from the source, which OpenAL requires before its buffer can be
  // deleted.
  alSourcei(Sources[4], AL_BUFFER, 0);
  CheckAl(c, unit.stops.quitDetach);
  StopEarNarrator(unit, c);
  MoveEarFocus(nullptr);
  SetEarFrame(c, 0);
  c.Progress = Progress(unit, LessonStep::Statistics);
  if (quit != nullptr) quit->VisualState = IdleState;
  PromptLine.clear();
  c.Actions.PendingAction = 0;
}

// True while an alert takes the click, for the press as well as the release, so that a caller can
// keep it from the buttons. The texts go at state 1, the value of GLUT_UP.
bool EarDismissAlert(const EarLessonUnit& unit, EarLessonCells& c, int state) {
  if (!EarAcceptsPointer(unit, c) || !AlertShown()) return false;
  if (state == 1) {
    EditingActive = 0;
    PromptLine.clear();
    SetAlertLines("", "", "");
    HelpLine.clear();
    c.Actions.PendingAction = 0;
  }
  return true;
}

void MoveEarFocus(ButtonRecord* rec) {
  if (rec != nullptr)
    GiveKeyboardFocus(*rec);
  else
    DropKeyboardFocus();
}

// Return on the Quit button is tested first and works even while an alert is shown. Tab and Return
// on other buttons need the alert gone, and a key not used up brings up the unit's alert. Nothing
// happens before Welcome, after Finish or while an edit field is open.
void EarLessonKeyboard(const EarLessonUnit& unit, EarLessonCells& c, unsigned char key, const ScreenTemplate& current) {
  const int32_t welcome = Progress(unit, LessonStep::Welcome);
  const int32_t finish = Progress(unit, LessonStep::Finish);
  if (c.Progress < welcome || c.Progress > finish || EditFieldCode != 0) return;
  if (key == 13 && FocusedButton != nullptr && FocusedButton == c.QuitButton) {
    c.Actions.PendingAction = 55;
    return;
  }
  // Tab moves the focus over the buttons, and Return clicks the focused one,
  // as on the navigation screens.
  if (!AlertShown() && key == 9) return FocusNextButton(current);
  if (!AlertShown() && key == 13 && ClickFocusedButton(current)) return;
  SetAlertLines(unit.alert[0], unit.alert[1], unit.alert[2]);
}

// The preparation is let through, so that Quit can be clicked during the loading; the two steps
// that follow it take no clicks.
bool EarAcceptsPointer(const EarLessonUnit& unit, const EarLessonCells& c) {
  const LessonStep step = EarProgressStep(unit.list, c.Progress);
  if (step == LessonStep::WaitInitialisation || step == LessonStep::Welcome) return false;
  return c.Progress >= 0 && c.Progress <= Progress(unit, LessonStep::Finish);
}

// --- drawing ---------------------------------------------------------------

void DrawEarOutline(int32_t x1, int32_t x2, int32_t y1, int32_t y2, float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
  // OutlineRect takes the corners as x1, y1, x2, y2, whereas this function is given both x values
  // first. DrawEarLine below uses the corner order, so the two calls are easily mixed up.
  OutlineRect(x1, y1, x2, y2, -6);
}

void DrawEarLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
  DrawLine(x1, y1, x2, y2, -6);
}

void DrawEarText(const std::string& text, int32_t x, int32_t y, float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
  DrawBitmapText(TextFont, text, x, y);
}

void DrawEarScorePanel(const EarLessonUnit& unit, const EarLessonCells& c) {
  DrawEarOutline(920, 1065, 628, 683, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b, 0.4f);
  DrawEarOutline(755, 905, 628, 683, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b, 0.4f);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(TextFont, "Total Points", 930, 668);
  // A unit without a points cell shows 0.
  DrawLargeText(TextFont, std::to_string(unit.pointsCell != nullptr ? *unit.pointsCell : 0), 990, 638);
  DrawBitmapText(TextFont, "Exercises To Do", 765, 668);
  DrawLargeText(TextFont, std::to_string(c.ExercisesToDo), 825, 638);
}

void DrawEarNavigationBox(const EarLessonCells& c, const char* label, int32_t labelY, int32_t boxTop,
                          int32_t titleY, int32_t boxRight) {
  DrawEarOutline(615, boxRight, 22, boxTop, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  DrawEarText("Navigation:", 620, titleY, 0.0f, 0.0f, 0.0f, 0.4f);
  DrawEarText(label, 620, labelY, 0.0f, 0.0f, 0.0f, 0.4f);
  if (c.QuitButton != nullptr) DrawButton(*c.QuitButton);
}

void DrawEarLoadingHead(const EarLessonUnit& unit, int32_t frame, EarColour title) {
  BeginScreenFrame();
  // Below 20 the mascot changes every fifth frame, so 0 to 4 all show picture 0; from 20 on the
  // frame number is used as it is.
  DrawMascotFrame(frame < 20 ? frame / 5 : frame);
  DrawEarText("Sonoptra ", 130, 680, title.r, title.g, title.b, title.a);
  DrawEarLine(25, 675, 1105, 675, 0.5f, 0.5f, 0.1f, 0.4f);
  if (unit.loadingPanel) {
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    FillRect(100, 230, 940, 650, -11);
    DrawEarText("The introductory lesson contains a lot of animations. Depending on your computers ", 130, 620,
                0.0f, 0.0f, 0.0f, 0.5f);
    DrawEarText("performance this may take a while to load. Please be patient.", 130, 600, 0.0f, 0.0f, 0.0f, 0.5f);
    DrawEarText("loading animation images ...", 130, 560, 0.0f, 0.0f, 0.0f, 0.5f);
  }
}

void DrawEarLoadingScreen(const EarLessonUnit& unit, EarLessonCells& c) {
  const int32_t frame = c.Frame.value;
  DrawEarLoadingHead(unit, frame, kEarTextBlack);
  DrawEarNavigationBox(c, unit.loadingQuitLabel, unit.loadingQuitLabelY, 70, 77, unit.loadingBoxRight);
  DrawLessonHintBarOrAlert(1, "Please wait: Initializing");
  // At frame 20 this is 250 x 20 / 29, about 172 of the track's 250 units.
  DrawEarProgressBar(250.0 * frame / 29.0);
}

// filledWidth is a length measured from x = 615, not a fraction: 125 ends at 740, the middle of
// the track.
void DrawEarProgressBar(double filledWidth) {
  glColor4f(0.5f, 0.0f, 0.3f, 0.9f);
  FillRect(615, 100, 865, 120, -6);
  glColor4f(1.0f, 0.0f, 0.3f, 0.9f);
  FillRect(615, 100, 615 + filledWidth, 120, -5.5);
}

void EarSwap() {
  glFlush();
  SafeGlutSwapBuffers();
}
