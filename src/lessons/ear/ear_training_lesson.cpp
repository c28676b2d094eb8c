/*
 * Plays two sine tones and asks whether the second is higher, the same or lower, with the
 * pitch-screen pieces doing most of the drawing and input. PrepareStep builds a question once,
 * draws it and starts the tones at frame 30. AnsweringStep then turns button codes into
 * GivenAnswer, and FeedbackStep colours the buttons, replays the tones and shows the real
 * distance. These steps and the input handlers work on the one global EarTraining, and both
 * buttons and pointer go through templates built from kScreen. The right answer is not stored but
 * worked out from the two frequencies whenever it is needed.
 */
#include "lessons/ear/ear_training_lesson.h"

#include <GL/gl.h>

#include <array>
#include <cmath>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "music/arrows.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/spelling.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/util.h"

// Index: unit table and cells; buttons; question; actions; drawing; steps; input.

EarTrainingLessonCells EarTraining;

namespace {
// Declared ahead because the unit row below takes its address; the definition has to stay in an
// unnamed namespace of this source to be the same function.
void PreparationFrame(int32_t frame);
}

// Ties this lesson's part check and preparation work to the shared lesson frame. The frame calls
// below pass this same row, so a change here reaches preparation, answering and feedback alike.
const EarLessonUnit kEarTrainingUnit =
    PitchLessonUnit(EarUnitStops(18513, 18517, kStopPitchPartRange, kStopPitchPartRange), CheckPitchPart,
                    PreparationFrame);

namespace {
// Three names for nested parts of one object: P lies inside E and C inside P. A write through one
// is seen through the others, and none of them holds a copy.
EarTrainingLessonCells& E = EarTraining;
PitchHearingCells& P = EarTraining.Pitch;
EarLessonCells& C = EarTraining.Pitch.Frame;

// --- buttons ---------------------------------------------------------------------------

// In the hit-test order of the answering state; Quit last. Every text ends
// left of the Navigation panel (x 615) in the lesson's hint bar: 52
// characters at most.
constexpr std::size_t kButtonCount = 10;
// Each row ties a button record to its action code and help texts. Only the delay slider has a
// code in the first code column as well, since it acts on the press and on the release. The rows'
// order matters to hit testing, so a new button needs its place here and a larger kButtonCount.
const std::array<PitchHelpTexts, kButtonCount> kHelps = {{
    {&E.Higher, 0, kEarTrainingHigherCode, "Click if you think the second note is higher",
     "Release Button if the second note is higher", "Release Button if the second note is higher"},
    {&E.Same, 0, kEarTrainingSameCode, "Click if you think the second note is the same",
     "Release Button if the second note is the same", "Release Button if the second note is the same"},
    {&E.Lower, 0, kEarTrainingLowerCode, "Click if you think the second note is lower",
     "Release Button if the second note is lower", "Release Button if the second note is lower"},
    {&P.Sequential, 0, kPitchSequential, "Click to hear the notes sequentially",
     "Release Button to hear the notes sequentially", "Release Button to hear the notes sequentially"},
    {&P.Both, 0, kPitchBoth, "Click to hear the notes together", "Release Button to hear the notes together",
     "Release Button to hear the notes together"},
    {&P.WithReference, 0, kPitchWithReference, "Click to hear the notes with the reference note",
     "Release Button to add the reference note", "Release Button to add the reference note"},
    {&P.Frequence, 0, kPitchFrequence, "Click to see the frequencies", "Release Button to see the frequencies",
     "Release Button to see the frequencies"},
    {&P.ReferenceField, 0, kPitchReferenceField, "Click to set Reference Frequency",
     "Release Button to change the reference frequency", nullptr},
    {&P.DelaySlider, kPitchDelayPressed, kPitchDelayReleased, "Click to set the time between the notes",
     "Release Button to set the time between the notes", "Release Button to set the time between the notes"},
    {&P.Quit, 0, kPitchQuit, "Click to return to the lessons choice menu",
     "Release Button to return to the lessons choice menu", "Release Button to return to the lessons choice menu"},
}};

std::array<ScreenButton, kButtonCount> AnswerOrder;
std::array<ScreenButton, 1> QuitOrder;

// Serves as a template argument in the functions below, so it must remain a namespace-scope object
// and cannot become a local.
const PitchScreen kScreen = {kEarTrainingUnit, P, AnswerOrder, QuitOrder, EarTrainingLessonButtonHit, kHelps};

// Derives the step from Progress on each call, so a caller sees a change of step made earlier in
// the same frame.
LessonStep Step() { return EarProgressStep(kEarTrainingUnit.list, C.Progress); }
ScreenTemplate AnswerTemplate() { return PitchAnswerTemplate<kScreen>(); }
ScreenTemplate CurrentTemplate() { return PitchCurrentTemplate<kScreen>(); }

// Any value other than higher and same yields the Lower button, 0 (no answer) included. Callers
// with a possibly missing answer must test the range first.
ButtonRecord& AnswerButton(int32_t answer) {
  return answer == kEarTrainingHigher ? E.Higher : (answer == kEarTrainingSame ? E.Same : E.Lower);
}

// --- preparation ------------------------------------------------------------------------

void ResetQuestionState() {
  // Zero means unanswered, and AnsweringStep takes any other value as the end of the question, so
  // an old answer must not survive. The button kinds go back as well because the feedback leaves
  // them yellow or green.
  C.GivenAnswer = 0;
  for (ButtonRecord* b : {&E.Higher, &E.Same, &E.Lower}) b->Kind = PushButton;
  ResetPitchQuestionHelps(P);
}

void PreparationFrame(int32_t frame) {
  // A frame claimed by the picture loading ends here, so the work at frames 2 and 40 runs only if
  // loading does not claim those numbers.
  if (PitchPicturesFrame(P, frame)) return;
  if (frame == 2) {
    ResetQuestionState();
    // The number and the field's caption are two forms of one value and have to be set together.
    P.ReferenceFrequency = 440.0;
    P.ReferenceField.Caption = "440";
  } else if (frame == 40) {
    // Lesson 10 is the 50-cent lesson whatever its file says.
    if (CurrentLesson == 10) CentsSetting = 50.0;
  }
}
}  // namespace

// --- question ---------------------------------------------------------------------------

void CheckPitchPart(const EarLessonUnit& unit, int32_t partIndex) {
  // Equal limits pass and give a single pitch. A reversed range is refused because the draw needs
  // at least one choice: 10 down to 9 would ask for 9 - 10 + 1 = 0 choices.
  const ExercisePart& p = ExerciseParts[partIndex];
  // The tones come from the frequency table (entries 0..74).
  if (p.HighNote < p.LowNote || p.LowNote < 0 || p.HighNote > 74) StopProgram(partIndex, unit.stops.partTooWide);
}

// Compares exactly, without a tolerance. This works because a "same" question copies the first
// frequency into the second instead of computing it again.
int32_t EarTrainingCorrectAnswer(double first, double second) {
  if (second > first) return kEarTrainingHigher;
  if (second < first) return kEarTrainingLower;
  return kEarTrainingSame;
}

// Draws the first tone from the running part's range, then derives the second from it. PartIndex
// must already name a part that CheckPitchPart accepts.
void BuildEarTrainingQuestion() {
  StopAllVoices();
  ResetVoices(27);
  for (int32_t k = 1; k <= 3; ++k) LiveVoices[k].Instrument = Sinus;
  const ExercisePart& part = ExerciseParts[C.PartIndex];
  // The limits are copied before the tessitura shift, so the part itself keeps its range for later
  // questions.
  E.HighNote = part.HighNote;
  E.LowNote = part.LowNote;
  ShiftForTessitura(CurrentTessitura, E.LowNote, E.HighNote);
  // The + 1 makes the high note reachable: limits 12 and 16 give RandomBelow(5), hence 12 to 16.
  int32_t pitch = E.LowNote + RandomBelow(E.HighNote - E.LowNote + 1);
  // Assist letter a keeps the first tone on the C major scale.
  if (CurrentPartAssist == 0) pitch = FitPitchToKey(pitch, 0, E.LowNote, E.HighNote);
  // Receives the first tone's staff code from PitchFrequencyOf; the voices set below need it, and
  // the frequency labels later name the note from voice 1's code.
  int32_t staffCode = 0;
  P.FirstFrequency = PitchFrequencyOf(pitch, staffCode);
  // One draw in three for each answer. The last arm assigns the very same value, which
  // EarTrainingCorrectAnswer relies on.
  switch (RandomBelow(3)) {
    case 0: P.SecondFrequency = RaiseByCents(P.FirstFrequency, CentsSetting); break;
    case 1: P.SecondFrequency = LowerByCents(P.FirstFrequency, CentsSetting); break;
    default: P.SecondFrequency = P.FirstFrequency; break;
  }
  SetPitchQuestionVoices(P, pitch, staffCode);
  ResetQuestionState();
  // Comes last, when the tones, voices and cleared helps of the new question are all in place.
  StartPitchQuestion(kEarTrainingUnit, P);
}

// --- routines of the frame -----------------------------------------------------------------

void StopEarTrainingLessonNarrator() { StopEarNarrator(kEarTrainingUnit, C); }
void SetEarTrainingLessonFrame(int32_t n) { SetEarFrame(C, n); }
void AdvanceEarTrainingLessonFrame() { AdvanceEarFrame(C); }
void NextEarTrainingLessonPhase() { NextEarLessonPhase(kEarTrainingUnit, C); }
void DrawEarTrainingLessonScorePanel() { DrawEarScorePanel(kEarTrainingUnit, C); }
void EarTrainingLessonStatisticsHook() {}
void LoadEarTrainingLessonImages() { LoadPitchPictures(P); }
void BindEarTrainingLessonTexture(uint32_t target, uint32_t texture) { BindPitchTexture(target, texture); }
void DrawEarTrainingLessonOptionLabels() { DrawPitchOptionLabels(P); }
void DrawEarTrainingLessonPicture(int32_t n) { DrawPitchPicture(P, n); }
void DrawEarTrainingLessonStringSegment(int32_t x, int32_t y, int32_t still, int32_t shape) {
  // Only 1 counts as still; any other number draws the string moving.
  DrawPitchStringSegment(x, y, still == 1, shape);
}
void DrawEarTrainingLessonDelaySlider() { DrawPitchDelaySlider(P); }
void DrawEarTrainingLessonQuitButton() { DrawButton(P.Quit); }
void DrawEarTrainingLessonButtons() {
  for (ButtonRecord* b :
       {&E.Higher, &E.Same, &E.Lower, &P.Sequential, &P.Both, &P.WithReference, &P.Frequence, &P.ReferenceField})
    DrawButton(*b);
}

// Starts the lesson from its first phase and Progress 0, then makes the buttons. Quit comes before
// the three answer buttons because each of them is handed its record, and EndPitchButtons runs
// after all four exist.
void CreateEarTrainingLessonButtons() {
  C.LessonPhase = 1;
  C.Frame.hold = false;
  C.Progress = 0;
  P.PackName = "Images25";
  CreatePitchQuitButton(P);
  CreateButton(0, E.Higher, PushButton, 775, 865, 460, 478, IdleState, 1, "higher", &P.Quit);
  CreateButton(0, E.Same, PushButton, 775, 865, 420, 438, IdleState, 1, "same", &P.Quit);
  CreateButton(0, E.Lower, PushButton, 775, 865, 380, 398, IdleState, 1, "lower", &P.Quit);
  EndPitchButtons(kScreen, kHelps);
}

int32_t EarTrainingLessonButtonHit(ButtonRecord& rec) { return TemplateButtonHit(AnswerTemplate(), rec); }

// --- actions ------------------------------------------------------------------------------

void HandleEarTrainingLessonAction() {
  // The toolkit actions read the frame number from their own cells, so it is copied over before
  // they run.
  C.Actions.FrameCounter = C.Frame.value;
  const int32_t code = RunToolkitActions(AnswerTemplate());
  if (code <= 0) return;
  if (code == kEarTrainingHigherCode || code == kEarTrainingSameCode || code == kEarTrainingLowerCode) {
    // Codes and answers run in opposite directions, 88, 89, 90 against 3, 2, 1, so the mapping is
    // spelled out.
    C.GivenAnswer = code == kEarTrainingHigherCode ? kEarTrainingHigher
                                                   : (code == kEarTrainingSameCode ? kEarTrainingSame : kEarTrainingLower);
    AnswerButton(C.GivenAnswer).VisualState = IdleState;
    PromptLine.clear();
    // Clears the action, or the same click would be handled again on the next frame.
    C.Actions.PendingAction = 0;
    return;
  }
  PitchCommonAction(kEarTrainingUnit, P, code);  // a code of no arm stays
}

// --- drawing -------------------------------------------------------------------------------

namespace {
void DrawHead() {
  DrawPitchHead("Ear Training: " + std::to_string(Round(CentsSetting)), 1065);
  glColor4f(0.0f, 0.0f, 0.8f, 0.4f);
  OutlineRect(765, 222, 1065, 540, -6);
  DrawBitmapText(TextFont, "The second", 770, 518);
  DrawBitmapText(TextFont, "note is:", 770, 498);
  DrawEarTrainingLessonOptionLabels();
}

void DrawPanels() {
  DrawEarTrainingLessonScorePanel();
  DrawPointsToEarn();
}

// The second tone's height above the first in pixels, 1920 to the octave or 1.6 to the cent. A
// tone 50 cents higher gives 1920 * 50 / 1200 = 80, one 50 cents lower -80, and equal tones 0.
int32_t RisePixels() {
  return Round(1920.0 * (std::log(P.SecondFrequency) - std::log(P.FirstFrequency)) / std::log(2.0));
}

// Only the second label moves with secondY; the first stays at 420. Both use the first tone's note
// name, and the second label is built from that name and both frequencies.
void DrawFrequencyLabels(int32_t secondY) {
  const std::string name = PitchNoteName(LiveVoices[1].StaffCode, CurrentKey, P.FirstFrequency);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawLargeText(TextFont, PitchLabel(name, P.SecondFrequency, P.FirstFrequency), 438, secondY);
  DrawLargeText(TextFont, name + " " + PitchFrequencyText(P.FirstFrequency), 67, 420);
}

void DrawQuestionPicture(int32_t frame) {
  // Once the frequency help is used the pictures change sets: still 2 instead of 1, moving 7 to 9
  // instead of 4 to 6. Frame 11 with the help picks 7 + 11 % 3 = 9.
  const bool shown = PitchHelpUsed(P.Frequence);
  CheckPitchPlayMode(P, shown ? 18514 : 18515);
  const double t = ChordPlaybackCountdown;
  const bool started = PitchVoicesStarted(P.PlayMode);
  // The countdown falls towards 0, so in the modes other than 3 the second tone is its tail, the
  // last kPitchToneTicks. In mode 3 the picture moves for the whole countdown.
  const bool animate = P.PlayMode == 3 ? started && t > 0 : started && t > 0 && t <= kPitchToneTicks;
  const int32_t still = shown ? 2 : 1;
  DrawEarTrainingLessonPicture(animate ? (shown ? 7 : 4) + frame % 3 : still);
  if (shown) DrawFrequencyLabels(420);
}

void DrawFirstString(int32_t frame) {
  CheckPitchPlayMode(P, 18516);
  const double t = ChordPlaybackCountdown;
  // The ticks left when the first tone is over: the pause plus 2000 ms. With a PlayDelay of 500
  // the string rests once 2500 ms worth of ticks remain, except in mode 3, where it moves until 0.
  const double a = static_cast<double>((P.PlayDelay + 2000.0L) / kPitchTickMs);
  const bool started = PitchVoicesStarted(P.PlayMode);
  const bool sounding = P.PlayMode == 3 ? started && t > 0 : started && t > a;
  DrawEarTrainingLessonStringSegment(243, 427, sounding ? 0 : 1, sounding ? frame % 3 : 0);
}

void DrawPrepareScreen() {
  DrawHead();
  DrawPanels();
  DrawEarTrainingLessonPicture(1);
  DrawPitchNavigation(P, 1067, true);
  DrawEarTrainingLessonDelaySlider();
  DrawEarTrainingLessonButtons();
  DrawPitchSequentialProgress(P, -4, -3);
  DrawLessonHintBarOrAlert(1, "Preparing Exercise");
}

void DrawAnsweringScreen() {
  const int32_t frame = C.Frame.value;
  DrawHead();
  // Must precede DrawPanels, so the panel shows the points left after a help used in this frame.
  UpdatePitchPointsToEarn(P);
  DrawPanels();
  DrawQuestionPicture(frame);
  DrawFirstString(frame);
  DrawPitchNavigation(P, 1067, true);
  DrawEarTrainingLessonDelaySlider();
  DrawEarTrainingLessonButtons();
  DrawPitchSilenceMark(P);
  DrawEditCaret();
  DrawPitchSequentialProgress(P, -4, -3);
  DrawLessonHintBarOrAlert(4, "Second note higher, same or lower?");
}

void DrawFeedbackScreen(int32_t f) {
  DrawHead();
  UpdatePitchPointsToEarn(P);
  DrawPanels();
  DrawPitchNavigation(P, 1067, false);
  // Up to frame 142 the question stands as it was asked; from 143 to 232 the solution is shown,
  // and after that only the panels and buttons remain. The limit 143 matches the frame at which
  // FeedbackStep replays the tones.
  if (f <= 142) {
    const bool shown = PitchHelpUsed(P.Frequence);
    DrawEarTrainingLessonPicture(shown ? 2 : 1);
    if (shown) DrawFrequencyLabels(420);
    DrawEarTrainingLessonStringSegment(243, 427, 1, 0);
    DrawEarTrainingLessonDelaySlider();
    DrawEarTrainingLessonButtons();
  } else if (f <= 232) {
    static const char* const kNames[4] = {"", "Lower", "Same", "Higher"};
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    DrawBitmapText(TextFont, "Correct Answer:", 770, 340);
    const int32_t correct = EarTrainingCorrectAnswer(P.FirstFrequency, P.SecondFrequency);
    DrawLargeText(TextFont, kNames[correct], 800, 315);
    DrawEarTrainingLessonPicture(3);
    // One offset moves the second label, the arrow's tip and the second string together. At 80
    // they sit at 500, 507 and 507.
    const int32_t dy = RisePixels();
    DrawFrequencyLabels(420 + dy);
    // No arrow is drawn without an answer; otherwise its first argument is 2 for a right answer
    // and 1 for a wrong one.
    if (C.GivenAnswer != 0) DrawLargeArrow(C.GivenAnswer == correct ? 2 : 1, 361, 427, 431, 427 + dy, 3);
    const bool sounding = ChordPlaybackState != 30 && ChordPlaybackCountdown > 0;
    DrawEarTrainingLessonStringSegment(243, 427, sounding ? 0 : 1, sounding ? f % 3 : 0);
    DrawEarTrainingLessonStringSegment(630, 427 + dy, sounding ? 0 : 1, sounding ? f % 3 : 0);
    DrawEarTrainingLessonDelaySlider();
    DrawEarTrainingLessonButtons();
  } else {
    DrawPanels();
    DrawEarTrainingLessonButtons();
  }
  DrawPitchFeedbackEnd(P);
}

// --- steps ------------------------------------------------------------------------------

void PrepareStep() {
  // The flag keeps later preparation frames from drawing new random tones over the question
  // already built.
  if (!C.QuestionReady) BuildEarTrainingQuestion();
  // A waiting action takes the whole pass: nothing is drawn and the frame does not advance, so the
  // frame 30 work is delayed, not skipped.
  if (EarActionWaiting(C)) {
    HandleEarTrainingLessonAction();
    return;
  }
  DrawPrepareScreen();
  EarSoundThenSwap();
  if (C.Frame.value == 30) {
    PlayPitchTones(P, 1, 20);
    C.LessonPhase = 3;
    NextEarTrainingLessonPhase();
  }
  AdvanceEarTrainingLessonFrame();
}

void AnsweringStep() {
  // Unlike the other two steps, this one goes on to draw after handling an action.
  if (EarActionWaiting(C)) HandleEarTrainingLessonAction();
  DrawAnsweringScreen();
  EarSoundThenSwap();
  // The step is read afresh because the action handled above may have moved the lesson on; the
  // end-of-frame work belongs to the answering step only.
  if (Step() == LessonStep::GetExerciseAnswer) EarAnsweringFrameEnd(kEarTrainingUnit, C, C.GivenAnswer != 0);
  AdvanceEarTrainingLessonFrame();
}

void FeedbackStep() {
  if (EarActionWaiting(C)) {
    HandleEarTrainingLessonAction();
    return;
  }
  const int32_t f = C.Frame.value;
  const int32_t correct = EarTrainingCorrectAnswer(P.FirstFrequency, P.SecondFrequency);
  if (f == 60) {
    // The range test keeps a missing answer from turning the Lower button yellow.
    if (C.GivenAnswer >= kEarTrainingLower && C.GivenAnswer <= kEarTrainingHigher)
      AnswerButton(C.GivenAnswer).Kind = YellowFilledButton;
    StartChordPlayback(1, 0);
  } else if (f == 143) {
    PlayPitchTones(P, 3, 2);
    // Set after the yellow of frame 60, so a right answer turns green, while a wrong one stays
    // yellow beside the green correct button.
    AnswerButton(correct).Kind = GreenFilledButton;
  }
  // The points a right answer adds are those of the last answering frame:
  // the helps do not act in the feedback.
  UpdatePitchPointsToEarn(P);
  const FeedbackMoment moment = EarFeedbackFrameWork(kEarTrainingUnit, C, C.GivenAnswer == correct);
  // The lesson has left this step, so neither its screen nor its frame count may be touched any
  // more.
  if (moment == FeedbackMoment::Left) return;
  DrawFeedbackScreen(f);
  EarSoundThenSwap();
  AdvanceEarTrainingLessonFrame();
}
}  // namespace

void EarTrainingLessonDisplay() {
  EarRunDisplay(kEarTrainingUnit, C,
                {.handleAction = HandleEarTrainingLessonAction,
                 .statisticsHook = EarTrainingLessonStatisticsHook,
                 .answering = AnsweringStep,
                 .feedback = FeedbackStep,
                 .prepareExercise = PrepareStep});
}

// --- input ---------------------------------------------------------------------------------

void EarTrainingLessonKeyboard(unsigned char key, int, int) {
  PitchKeyboard(kEarTrainingUnit, P, key, CurrentTemplate());
}
void EarTrainingLessonSpecialKey(int key, int, int) { PitchSpecialKey(kEarTrainingUnit, P, key); }

void EarTrainingLessonMouse(int button, int state, int x, int y) {
  // CurrentTemplate is handed over uncalled, so the mouse code can build the template at the
  // moment it needs it.
  PitchMouse(kScreen, CurrentTemplate, button, state, x, y);
}

void EarTrainingLessonMotion(int x, int y) { TemplateMotion(CurrentTemplate(), x, y); }

void EarTrainingLessonPassiveMotion(int x, int y) { PitchPassiveMotion(CurrentTemplate(), P, x, y); }

HitOrders EarTrainingLessonHitOrders() { return SameHitOrders(CurrentTemplate().buttons); }
