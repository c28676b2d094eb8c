// What the two pitch screens share (the ear-training lessons of 50 down to
// 12 cents and match-the-note): two sine tones of 2000 ms, the four helps
// (Sequential, Both, WithReference, Frequence) and the points they cost, the
// delay slider, the reference-frequency field, the play modes through the
// chord player, the frequency labels, and the pictures with their strings.
// Each screen keeps one PitchHearingCells inside its own cells; the code
// here works over it. Index:
//
//   rules          PitchTicks, PitchPointsToEarn, DelayAtSliderPlace, ParseReferenceFrequency,
//                  RaiseByCents, LowerByCents, ShiftForTessitura
//   labels         PitchOctaveDigit, PitchFrequencyText, PitchNoteName, PitchLabel
//   playing        SetPitchTwoTones, PlayPitchTones
//   actions        PitchHelpAction, PitchDelaySliderAction, StartPitchReferenceEdit,
//                  TakePitchReferenceText, PitchEscapedEdit, PitchKeyboard, PitchSpecialKey
//   drawing        LoadPitchPictures, BindPitchTexture, DrawPitchPicture, DrawPitchStringSegment,
//                  DrawPitchOptionLabels, DrawPitchDelaySlider, DrawPitchSilenceMark,
//                  DrawPitchSequentialProgress, DrawPitchHead, DrawPitchNavigation
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "gui/buttons.h"
#include "gui/screen_template.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "music/lesson_tables.h"

// Action codes shared by the two screens.
constexpr int32_t kPitchQuit = 55;
constexpr int32_t kPitchSequential = 91;
constexpr int32_t kPitchBoth = 92;
constexpr int32_t kPitchWithReference = 93;
constexpr int32_t kPitchFrequence = 94;
constexpr int32_t kPitchDelayPressed = 161;
constexpr int32_t kPitchDelayReleased = 162;
constexpr int32_t kPitchReferenceField = 163;

// One tone of a question, in ticks of the 46 ms timer (2000 ms = 43.0664 ticks).
constexpr long double kPitchTickMs = 2048.0L / 44.1L;
constexpr double kPitchToneTicks = static_cast<double>(2000.0L / kPitchTickMs);

struct PitchHearingCells {
  EarLessonCells Frame;
  // The two tones: the first (the target in match-the-note) and the second
  // (the learner's slider tone there).
  double FirstFrequency = 196.0;
  double SecondFrequency = 198.0;
  double ReferenceFrequency = 440.0;
  double PlayDelay = 1500.0;
  double SmallestDelay = 1500.0;
  int32_t SliderPosition = 0;
  int32_t SmallestDelayPosition = 0;
  int32_t PlayMode = 1;  // 1 one after the other, 2 with the reference tone, 3 together
  int32_t PlayProgressLeft = 0;
  int32_t PlayProgressTotal = 0;
  uint32_t Pictures[10] = {};  // pictures 1..9
  uint8_t ImagesLoaded = 0;
  const char* PackName = "";
  // Buttons common to both screens (Quit first).
  ButtonRecord Quit;
  ButtonRecord Sequential;
  ButtonRecord Both;
  ButtonRecord WithReference;
  ButtonRecord Frequence;
  ButtonRecord ReferenceField;
  ButtonRecord DelaySlider;
};

// --- rules ---------------------------------------------------------------------

// Milliseconds to ticks, to the nearest integer (halves to even).
int32_t PitchTicks(double ms);
// The points a question can still earn from the helps used and the smallest delay.
int32_t PitchPointsToEarn(bool frequenceUsed, bool bothUsed, bool referenceUsed, double smallestDelayMs);
// The delay of a knob place 0..200 of the delay slider (1500 ms at the left end, 0 at the right).
double DelayAtSliderPlace(int32_t place);
// A typed reference frequency: true with hz set when the text is a whole
// number of 20..20000 Hz. Empty text, a lone sign, blanks between digits and
// numbers too long to hold are refused like values out of range.
bool ParseReferenceFrequency(const std::string& text, int32_t& hz);
// A frequency raised or lowered by some cents, the power taken in extended precision.
double RaiseByCents(double frequency, double cents);
double LowerByCents(double frequency, double cents);
// The tessitura shift of a part's range: low voices two octaves (or one)
// lower, medium one octave lower, as far as the lowest pitch stays >= 3.
void ShiftForTessitura(int32_t tessitura, int32_t& low, int32_t& high);
// The equal-tempered frequency of a pitch, through its staff code.
double PitchFrequencyOf(int32_t pitch, int32_t& staffCode);

// --- labels --------------------------------------------------------------------

// "1".."7": the octave of a frequency by the Cs of the frequency table.
char PitchOctaveDigit(double frequency);
// Whole hertz, ".", the hundredths truncated to two digits, " Hz".
std::string PitchFrequencyText(double frequency);
// The note name of a staff code spelled in the key, with the octave of the frequency.
std::string PitchNoteName(int32_t staffCode, int32_t key, double frequency);
// name + "+ " / "  " / "- " by the frequency against the reference, then the frequency.
std::string PitchLabel(const std::string& name, double frequency, double against);

// --- playing -------------------------------------------------------------------

// Voice 1's two-tone figure: the first tone, the delay, the second tone.
void SetPitchTwoTones(PitchHearingCells& p);
// Starts the tones in a play mode through the chord player after the lead-in.
void PlayPitchTones(PitchHearingCells& p, int32_t mode, int32_t leadIn);

// --- buttons and actions ---------------------------------------------------------

// The Quit button, the unit's first record.
void CreatePitchQuitButton(PitchHearingCells& p);
// Creates the six common records after the screen's own, each with the Quit
// button as the previous record of the tab chain.
void CreatePitchCommonButtons(PitchHearingCells& p);
// Each new question: the helps fresh, the delay slider back at 1500 ms.
void ResetPitchQuestionHelps(PitchHearingCells& p);
// Arms 91 to 94 of the ear-training screen (Sequential, Both, WithReference, Frequence).
void PitchHelpAction(PitchHearingCells& p, int32_t code);
// Arms 161 and 162.
void PitchDelaySliderAction(PitchHearingCells& p, int32_t code);
// Arm 163: starts editing the reference field; returns the pending action.
int32_t StartPitchReferenceEdit(PitchHearingCells& p);
// The toolkit's hand-over of the committed reference text (edit code 1).
void TakePitchReferenceText(PitchHearingCells& p, const std::string& text);
// An edit ended with Escape.
void PitchEscapedEdit();
// Which records take input in each step: the whole answer template while
// answering, none while a question is prepared or the timer awaited, else
// Quit alone.
ScreenTemplate PitchTemplateForStep(ScreenTemplate answer, LessonStep step, std::span<const ScreenButton> quitOrder);
// Keyboard: the frame's keys, or the accepted keys of the edited reference field.
void PitchKeyboard(const EarLessonUnit& unit, PitchHearingCells& p, unsigned char key, const ScreenTemplate& current);
void PitchSpecialKey(const EarLessonUnit& unit, PitchHearingCells& p, int key);
// The start of the pitch screens' mouse routine: while the alert is shown a
// release dismisses it, and outside the answering step the focus is dropped
// (an alert that asked for the reference field opens it again). True when the
// event was taken here.
bool PitchDismissAlert(const EarLessonUnit& unit, PitchHearingCells& p, int state);
// The help state of the question.
bool PitchHelpUsed(const ButtonRecord& help);

// --- drawing -------------------------------------------------------------------

// Loads the nine pictures of the screen's pack once per run.
void LoadPitchPictures(PitchHearingCells& p);
// One step of it, for a tick: with the pictures read ahead, a part of one
// texture per call, never waiting for the worker (a picture not read yet is
// made at a later call); true once all nine are made.
bool LoadPitchPictureStep(PitchHearingCells& p);
// Starts reading the nine pictures on a worker thread, for LoadPitchPictures
// to make into textures (nothing when they are loaded).
void ReadPitchPicturesAhead(const PitchHearingCells& p);
void BindPitchTexture(uint32_t target, uint32_t texture);
// Picture n (1..9) over x -140..884, y 56..1080.
void DrawPitchPicture(const PitchHearingCells& p, int32_t n);
// An 81-pixel string: still (red, straight) or sounding (green, shape 0..2).
void DrawPitchStringSegment(int32_t x, int32_t y, bool still, int32_t shape);
void DrawPitchOptionLabels(const PitchHearingCells& p);
void DrawPitchDelaySlider(PitchHearingCells& p);
// The silence mark on the delay slider while the pause between the tones runs.
void DrawPitchSilenceMark(const PitchHearingCells& p);
// The progress bar on the Sequential button (counts down one per drawn frame).
void DrawPitchSequentialProgress(PitchHearingCells& p, double backZ, double frontZ);
// Head: clear, title, the line under it (to lineEnd).
void DrawPitchHead(const std::string& title, int32_t lineEnd);
// Navigation box, label and (unless in preparation) the line at y 100 and Quit.
void DrawPitchNavigation(PitchHearingCells& p, int32_t boxRight, bool lineAt100);
// Whether the chord player has left the lead-in of the play mode.
bool PitchVoicesStarted(int32_t mode);
// The points a question can still earn, from the helps used so far and the
// smallest delay, put into PointsToEarn.
void UpdatePitchPointsToEarn(const PitchHearingCells& p);
// A play mode outside 1..3 ends the program with the stop given.
void CheckPitchPlayMode(const PitchHearingCells& p, int32_t stop);
// The end of a feedback frame: the line at y 100, Quit and the hint bar.
void DrawPitchFeedbackEnd(PitchHearingCells& p);

// --- the screens' glue ------------------------------------------------------------

// The unit row of a pitch screen: both share all but their stops, their part
// check and their own preparation frames.
constexpr EarLessonUnit PitchLessonUnit(EarLessonStops stops, void (*checkPart)(const EarLessonUnit&, int32_t),
                                        void (*preparationFrame)(int32_t)) {
  return {.list = ProgressList::P3,
          .exerciseType = -1,
          .pointsCell = &EarTrainingPoints,
          .pointsAtNewQuestion = 24,
          .feedbackStart = 60,
          .feedbackJump = 103,
          .scoringFrame = 232,
          .nextQuestionSetsFrame = true,
          .nextPhaseZeroesFrame = false,
          .loadingPanel = false,
          .loadingQuitLabel = "Quit Exercise ... ",
          .loadingQuitLabelY = 28,
          .alert = {"Click \"Quit\" to return", "to the lessons choice menu", ""},
          .stops = stops,
          .checkPart = checkPart,
          .preparationFrame = preparationFrame};
}

// A record of a pitch screen in its hit order, with its help texts; hit is
// the help line a press or release on it leaves (null: the line is cleared).
struct PitchHelpTexts {
  ButtonRecord* record;
  int32_t pressCode;
  int32_t releaseCode;
  const char* hover;
  const char* held;
  const char* hit = nullptr;
};

// A pitch screen's own parts, from which both screens' templates and input
// routines are made the same way. hitTexts: the records whose hit leaves a
// help line of its own (empty: a hit leaves the line as the toolkit sets it).
struct PitchScreen {
  const EarLessonUnit& unit;
  PitchHearingCells& pitch;
  std::span<ScreenButton> answerOrder;
  std::span<ScreenButton> quitOrder;
  int32_t (*buttonHit)(ButtonRecord& rec);
  std::span<const PitchHelpTexts> hitTexts;
};

// The answering template of a screen (the reference field's text goes to
// the screen, Escape ends its edit).
template <const PitchScreen& S>
ScreenTemplate PitchAnswerTemplate() {
  ScreenTemplate t;
  t.cells = &S.pitch.Frame.Actions;
  t.buttons = S.answerOrder;
  t.acceptsInput = [] { return EarAcceptsPointer(S.unit, S.pitch.Frame); };
  t.buttonHit = S.buttonHit;
  t.takeFieldText = [](int32_t code, const std::string& text) {
    if (code == 1) TakePitchReferenceText(S.pitch, text);
  };
  t.escapedEdit = PitchEscapedEdit;
  return t;
}
// The template of the screen's current step.
template <const PitchScreen& S>
ScreenTemplate PitchCurrentTemplate() {
  return PitchTemplateForStep(PitchAnswerTemplate<S>(), EarProgressStep(S.unit.list, S.pitch.Frame.Progress),
                              S.quitOrder);
}
// The screen's buttons after Quit and its own: the common ones, the font,
// and both hit orders from the help texts (Quit is the last of them).
void EndPitchButtons(const PitchScreen& s, std::span<const PitchHelpTexts> helps);

// Mouse, passive motion and hit orders of a screen.
void PitchMouse(const PitchScreen& s, ScreenTemplate (*current)(), int button, int state, int x, int y);
void PitchPassiveMotion(const ScreenTemplate& current, const PitchHearingCells& p, int x, int y);

// The arms both screens have: Quit, the helps, the delay slider and the
// reference field. False for another code.
bool PitchCommonAction(const EarLessonUnit& unit, PitchHearingCells& p, int32_t code);

// Preparation frames 0 and 1 of a screen: the pictures read ahead, then made
// into textures (frame 1 is held until every one is). False for another frame.
bool PitchPicturesFrame(PitchHearingCells& p, int32_t frame);

// A question's two voices on a pitch (staffCode its spelling), the tones
// 2000 ms long at the first and second frequency; no other voice sounds.
void SetPitchQuestionVoices(const PitchHearingCells& p, int32_t pitch, int32_t staffCode);
// The question starts: the tones' figure, play mode 1, the question's cells
// and the Sequential progress over both tones and the delay.
void StartPitchQuestion(const EarLessonUnit& unit, PitchHearingCells& p);
