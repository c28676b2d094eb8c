/*
 * Runs a listening exercise in which three notes sound and the learner picks the lowest, middle or
 * highest as the one that stands out. WhichNoteLessonDisplay hands two steps to the ear-lesson
 * frame: AnsweringStep builds a question when none is ready and draws it, and FeedbackStep replays
 * and draws the result by frame number. Input goes through the current screen template, and a
 * waiting action is handled at the start of a step, in place of drawing. State lives in the global
 * WhichNote cells and the shared LiveVoices array. After a question is built, LiveVoices 1 to 3
 * are in rising pitch, so answer a belongs to voice a + 1; marking, helps and feedback rest on
 * that.
 */
#include "lessons/ear/which_note_lesson.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <string>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"

// Index: unit table and cells; buttons; question building and the part
// check; helps and actions; the steps (answering, feedback); drawing; input.

WhichNoteLessonCells WhichNote;

// The feedback code below repeats some of these frames as plain numbers: 60 and 247 in
// FeedbackStep and DrawFeedbackScreen, and 43 = 103 - 60 in the progress bar. Change them
// together.
const EarLessonUnit kWhichNoteUnit = {
    .list = ProgressList::P2,
    .exerciseType = ExerciseWhichNote,
    .pointsCell = &WhichNotePoints,
    .pointsAtNewQuestion = 20,
    .feedbackStart = 60,
    .feedbackJump = 103,
    .scoringFrame = 247,
    .nextQuestionSetsFrame = false,
    .nextPhaseZeroesFrame = false,
    .loadingPanel = true,
    .loadingQuitLabel = "Quit Exercise ... ",
    .loadingQuitLabelY = 48,
    .alert = {"Click \"Quit\" to return", "to the lessons choice menu", ""},
    .stops = EarUnitStops(18513, 18514, kStopWhichNotePitches, kStopWhichNotePartNarrow),
    .checkPart = CheckWhichNotePart,
    .loadingBoxRight = 1103,
};

namespace {
// W and C are short names for the one global object. C is the Frame inside W, so a write through
// either is seen by the other.
WhichNoteLessonCells& W = WhichNote;
EarLessonCells& C = WhichNote.Frame;

// --- buttons --------------------------------------------------------------------

constexpr EarButtonSpec kButtons[] = {
    {&WhichNote.Quit, "Quit", PushButton, 810, 859, 48, 66, kWhichNoteQuit, "Click to return to the lessons choice menu",
     "Release Button to return to the lessons choice menu"},
    {&WhichNote.InstrumentList, "Flute", DropDownButton, 290, 410, 190, 208, kWhichNoteInstrumentList,
     "Click for instrument menu", nullptr},
    {&WhichNote.Simultanious, "Simultaneous", PushButton, 135, 250, 255, 273, kWhichNoteSimultanious,
     "Click to hear the notes", "Release Button to hear the notes"},
    {&WhichNote.Spatial, "Spatial", PushButton, 255, 370, 255, 273, kWhichNoteSpatial,
     "Click to hear the notes spatially distributed", "Release Button to hear the notes spatially distributed"},
    {&WhichNote.FromC, "From C", PushButton, 375, 490, 255, 273, kWhichNoteFromC, "Click to move the lowest note to C",
     "Release Button to move the lowest note to C"},
    {&WhichNote.Arpeggiated, "Arpeggiated", PushButton, 495, 610, 255, 273, kWhichNoteArpeggiated,
     "Click to hear the notes one after the other", "Release Button to hear the notes one after the other"},
    {&WhichNote.FiftyFifty, "50/50", PushButton, 135, 250, 233, 251, kWhichNoteFiftyFifty,
     "Click to reduce the choices to 50/50", "Release Button to reduce choices to 50/50"},
    {&WhichNote.Highest, "Highest", PushButton, 775, 865, 423, 441, kWhichNoteHighest,
     "Click if you think the highest note is the answer", "Release Button if you think the highest note is the answer"},
    {&WhichNote.Middle, "Middle", PushButton, 775, 865, 400, 418, kWhichNoteMiddle,
     "Click if you think the middle note is the answer", "Release Button if you think the middle note is the answer"},
    {&WhichNote.Lowest, "Lowest", PushButton, 775, 865, 377, 395, kWhichNoteLowest,
     "Click if you think the lowest note is the answer", "Release Button if you think the lowest note is the answer"},
};

// AnsweringButtonAllowed looks its index up in this list, so the entries of AnswerOrder have to
// stand in this same order. The size of AnswerOrder follows from the list.
constexpr int32_t kAnswerOrderCodes[] = {kWhichNoteFiftyFifty, kWhichNoteSimultanious, kWhichNoteArpeggiated,
                                         kWhichNoteFromC,      kWhichNoteSpatial,      kWhichNoteInstrumentList,
                                         kWhichNoteHighest,    kWhichNoteMiddle,       kWhichNoteLowest,
                                         kWhichNoteQuit};
std::array<ScreenButton, std::size(kAnswerOrderCodes)> AnswerOrder;
std::array<ScreenButton, 1> QuitOrder;

// Answer 0 Lowest, 1 Middle, 2 Highest: code 142 - answer.
int32_t AnswerOfCode(int32_t code) { return kWhichNoteLowest - code; }
// A value other than 1 or 2, including the "none yet" value -1, yields Lowest. Code that may hold
// no answer has to check the range first, as FeedbackStep does.
ButtonRecord& AnswerButton(int32_t answer) { return answer == 2 ? W.Highest : (answer == 1 ? W.Middle : W.Lowest); }

// An answer dropped by 50/50 is refused here and skipped by DrawWhichNoteLessonButtons, both from
// the same Offered flags. Code 140 (Highest), for example, gives 142 - 140 = 2 and so tests
// Offered[2]. Helps, the instrument list and Quit are not restricted.
bool AnsweringButtonAllowed(std::size_t index) {
  const int32_t code = kAnswerOrderCodes[index];
  if (code >= kWhichNoteHighest && code <= kWhichNoteLowest) return W.Offered[AnswerOfCode(code)] != 0;
  return true;
}

void ApplyInstrumentChoice(int32_t listId, int32_t item) {
  if (listId != 1) return;
  // For this question: the next one gives the voices Flute again.
  W.Instrument = EarChooseInstrument(W.InstrumentList, item);
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = item;
}

// This object is a template argument of the two functions below, so it must keep static storage
// and cannot become a local.
const EarScreen kScreen = {kWhichNoteUnit, C, AnswerOrder, QuitOrder, WhichNoteLessonButtonHit,
                           AnsweringButtonAllowed, ApplyInstrumentChoice};

ScreenTemplate AnswerTemplate() { return EarAnswerTemplate<kScreen>(); }

// Input and hit testing use this template, while HandleWhichNoteLessonAction runs its toolkit
// actions on AnswerTemplate.
ScreenTemplate CurrentTemplate() { return EarCurrentTemplate<kScreen>(); }
}  // namespace

// --- question building --------------------------------------------------------------

void CheckWhichNotePart(const EarLessonUnit&, int32_t partIndex) {
  const ExercisePart& p = ExerciseParts[partIndex];
  // Without a sine tone, a louder or a softer note nothing tells the asked
  // note from the others, and the question has no true answer.
  if (p.Assist < 0 || p.Assist > 2) StopProgram(partIndex, kStopWhichNoteNoProperty);
  // Mode 4 is the one mode in which BuildWhichNoteQuestion draws random notes, hence the flag. The
  // two stop codes keep apart a range too narrow for three distinct pitches and chord notes that
  // could leave the samples.
  CheckEarChordPart(partIndex, 3, 1, p.Mode == 4, false, kStopWhichNotePartNarrow, kStopWhichNotePitches);
}

// The order of the steps matters: build the pitches, sort them, choose and mark the asked note,
// then copy the live voices to the played ones and start the sound. Copying before the marking
// would leave the played voices without the sine tone or the changed loudness.
void BuildWhichNoteQuestion() {
  const ExercisePart& part = ExerciseParts[C.PartIndex];
  StopAllVoices();
  ClearVoicesSounding();
  ResetVoices(27);
  for (int32_t k = 1; k <= 3; ++k) LiveVoices[k].Instrument = Flute;
  W.NoteCount = 3;
  EarChordRange(part, CurrentTessitura, W.LowNote, W.HighNote);
  // These defaults describe a major chord without inversion. Mode 1 varies the quality, mode 2 the
  // inversion, mode 3 both, and mode 4 replaces the chord with random notes; another mode keeps
  // the defaults.
  W.RandomNotes = 0;
  W.Quality = Major;
  W.Inversion = 0;
  switch (part.Mode) {
    case 1: W.Quality = Major + RandomBelow(4); break;
    case 2: W.Inversion = RandomBelow(3); break;
    case 3:
      W.Quality = Major + RandomBelow(4);
      W.Inversion = RandomBelow(3);
      break;
    case 4:
      W.RandomNotes = 1;
      W.Quality = RandomNotes;
      break;
    default: break;
  }
  VoiceRecord copy;
  // Voice 1 has to be built first, because voices 2 and 3 are given its pitch as their reference;
  // voice 1 itself gets 0. The record left in copy is not read here.
  for (int32_t v = 1; v <= 3; ++v)
    BuildChordVoice(0, W.LowNote, W.HighNote, W.RandomNotes != 0, v, 2, W.Quality, W.Inversion,
                    v == 1 ? 0 : LiveVoices[1].Pitch, copy);
  // The array is used from index 1, so the sorted range is 1 to 3 and voice 4 stays out of it.
  // Pitches 67, 60, 64 become 60, 64, 67, after which the index tells lowest, middle and highest.
  std::sort(LiveVoices + 1, LiveVoices + 4, [](const VoiceRecord& a, const VoiceRecord& b) { return a.Pitch < b.Pitch; });
  // Sorting moves whole records, old numbers included, so they are numbered again by their new
  // places.
  for (int32_t k = 1; k <= 3; ++k) LiveVoices[k].Number = k;

  // The choice comes after the sort, so that it names a place in pitch. CorrectAnswer 2 marks
  // LiveVoices[3], the highest note, and matches the Highest button.
  W.CorrectAnswer = RandomBelow(3);
  VoiceRecord& asked = LiveVoices[W.CorrectAnswer + 1];
  // For assist 1 the three voices are first set to 20 and the asked one is then raised to 100;
  // assist 2 does the reverse. Setting the asked voice last keeps the loop from overwriting it.
  switch (CurrentPartAssist) {
    case 0: asked.Instrument = Sinus; break;
    case 1:
    case 2: {
      const bool loudest = CurrentPartAssist == 1;
      for (int32_t k = 1; k <= 3; ++k) LiveVoices[k].Gain = LiveVoices[k].Level = loudest ? 20 : 100;
      asked.Gain = asked.Level = loudest ? 100 : 20;
      break;
    }
    default: break;
  }

  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = k <= 3 ? 1 : 0;
  PackActiveVoices();
  W.NoteCount = 3;
  EarCopyLiveToPlayed();

  for (ButtonRecord* b : {&W.Spatial, &W.Arpeggiated, &W.FromC, &W.FiftyFifty}) EarFreshenHelp(*b);
  // Undoes what the previous question left on the answers: the yellow or green fill from the
  // feedback and the choice removed by 50/50.
  for (int32_t a = 0; a < 3; ++a) {
    AnswerButton(a).Kind = PushButton;
    W.Offered[a] = 1;
  }
  StartChordPlayback(13, 10);
  EarStartQuestionCells(kWhichNoteUnit, C, -1);
}

// --- routines of the frame ------------------------------------------------------

void StopWhichNoteLessonNarrator() { StopEarNarrator(kWhichNoteUnit, C); }
void SetWhichNoteLessonFrame(int32_t n) { SetEarFrame(C, n); }
void AdvanceWhichNoteLessonFrame() { AdvanceEarFrame(C); }
void NextWhichNoteLessonPhase() { NextEarLessonPhase(kWhichNoteUnit, C); }
int32_t CountWhichNoteLessonChoices() { return CountEarChoices(W.Offered, 3); }
void DropWhichNoteLessonWrongChoice(int32_t correct) { DropEarWrongChoice(W.Offered, 3, correct); }
void DrawWhichNoteLessonScorePanel() { DrawEarScorePanel(kWhichNoteUnit, C); }
void WhichNoteLessonStatisticsHook() {}

void CreateWhichNoteLessonButtons() {
  CreateEarUnitButtons(C, kButtons, kAnswerOrderCodes, AnswerOrder, QuitOrder);
}

int32_t WhichNoteLessonButtonHit(ButtonRecord& rec) { return EarButtonsIdleBut(kButtons, rec, C.Actions); }

// --- helps and actions ----------------------------------------------------------

namespace {
// EarApplyHelpCap sets first through its reference argument. From C and 50/50 change the question
// only when first is true; a later click on them goes straight to EarReplay.
void Help(int32_t code) {
  bool first = false;
  bool lowered = false;
  switch (code) {
    case kWhichNoteSimultanious:
      EarSimultaneousHelp();
      break;
    case kWhichNoteSpatial:
      EarSpatialHelp(W.Spatial, 16, W.NoteCount);
      break;
    case kWhichNoteArpeggiated:
      EarArpeggiatedHelp(W.Arpeggiated, 6);
      break;
    case kWhichNoteFromC: {
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(W.FromC, 10, first);
      if (first) {
        // Without a tessitura there is no C to move to: the notes stay.
        const int32_t t = CurrentTessitura;
        // Voice 1 is the lowest note because of the sort in BuildWhichNoteQuestion. With pitches
        // 64, 67, 71 and a C at 60 the shift is 4, giving 60, 63, 67. The intervals and the order
        // stay, so the correct answer does too.
        W.FromCShift = t >= 1 && t <= 3 ? LiveVoices[1].Pitch - EarTessituraC(t) : 0;
        // The shift is computed once before this loop. Taken anew inside it, it would become 0
        // after voice 1 has moved, and the other two notes would stay where they were.
        for (int32_t k = 1; k <= 3; ++k) EarSetVoicePitch(k, LiveVoices[k].Pitch - W.FromCShift);
        for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = k <= 3 ? 1 : 0;
        // The played voices must receive the new pitches before the old sound is stopped and the
        // notes are started again.
        EarCopyLiveToPlayed();
        StopAllVoices();
        EarPlayVoicesMarked(3, W.NoteCount);
      }
      EarReplay(first && lowered);
      break;
    }
    case kWhichNoteFiftyFifty:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(W.FiftyFifty, 2, first);
      // With three choices offered this removes one wrong answer and stops at two. The correct
      // answer is passed along so that it stays among them.
      if (first)
        while (CountWhichNoteLessonChoices() > 2) DropWhichNoteLessonWrongChoice(W.CorrectAnswer);
      EarReplay(first && lowered);
      break;
    default:
      break;
  }
}
}  // namespace

// A code of 0 or less means there is nothing to do, and the pending action is left as it is. Quit
// returns at once after EarQuit; the other handled codes fall through to the shared clean-up,
// which idles the button and clears the pending action.
void HandleWhichNoteLessonAction() {
  const int32_t code = RunToolkitActions(AnswerTemplate());
  if (code <= 0) return;
  switch (code) {
    case kWhichNoteQuit:
      EarQuit(kWhichNoteUnit, C);
      return;
    case kWhichNoteInstrumentList:
      EarOpenInstrumentList(W.InstrumentList);
      break;
    case kWhichNoteSimultanious:
    case kWhichNoteSpatial:
    case kWhichNoteArpeggiated:
    case kWhichNoteFromC:
    case kWhichNoteFiftyFifty:
      Help(code);
      break;
    case kWhichNoteHighest:
    case kWhichNoteMiddle:
    case kWhichNoteLowest:
      // This only records the answer. The next answering frame that draws passes it on to
      // EarAnsweringFrameEnd.
      C.GivenAnswer = AnswerOfCode(code);
      break;
    default:
      return;  // no action of this screen: the code stays
  }
  if (const EarButtonSpec* s = EarButtonOfCode(kButtons, code)) s->record->VisualState = IdleState;
  if (code != kWhichNoteInstrumentList) PromptLine.clear();
  C.Actions.PendingAction = 0;
}

// --- drawing ----------------------------------------------------------------------

namespace {
struct Question {
  float r, g, b, a;
  const char* lines[2];
  const char* kind;  // the label beside the asked note in the feedback
};

// The loudest-note lines are drawn like their siblings, visible under blending.
constexpr Question kQuestions[3] = {
    {0.0f, 0.0f, 0.8f, 0.4f, {"Which note ", "played a sine sound?"}, "Sine"},
    {kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.4f, {"Which note has", "played the loudest sound?"}, "Loudest"},
    {0.8f, 0.0f, 0.0f, 0.4f, {"Which note has", "played the softest sound?"}, "Softest"},
};

// The table is in the order of the assist codes marked in BuildWhichNoteQuestion: 0 sine, 1
// loudest, 2 softest. For another code the null result makes DrawQuestion leave out the question
// lines and makes the feedback leave out its label.
const Question* QuestionOf(int32_t assist) { return assist >= 0 && assist <= 2 ? &kQuestions[assist] : nullptr; }

void DrawQuestion() {
  DrawEarOutline(755, 1067, 130, 510, 0.0f, 0.0f, 0.8f, 0.4f);
  const Question* q = QuestionOf(CurrentPartAssist);
  if (q != nullptr) {
    EarText(q->lines[0], 770, 488, q->r, q->g, q->b, q->a);
    EarText(q->lines[1], 770, 468, q->r, q->g, q->b, q->a);
  }
  // The hints take the colour of the question, or the blue of the outline when there is no
  // question.
  const float r = q ? q->r : 0.0f, g = q ? q->g : 0.0f, b = q ? q->b : 0.8f, a = q ? q->a : 0.4f;
  EarText("Get hints by", 770, 260, r, g, b, a);
  EarText("clicking", 770, 240, r, g, b, a);
  EarText("the buttons", 770, 220, r, g, b, a);
  EarText("to the left", 770, 200, r, g, b, a);
}

// The three notes drawn at full strength, so that loudness does not show.
void DrawVoicesFullStrength() {
  // Row 0 is unused, so that k can index the voices and the saved values alike. The values must go
  // back after drawing, because they carry the loud or soft note that sets the answer apart in
  // later playback.
  int32_t gains[4][2];
  for (int32_t k = 1; k <= 3; ++k) {
    gains[k][0] = LiveVoices[k].Gain;
    gains[k][1] = LiveVoices[k].Level;
    LiveVoices[k].Gain = LiveVoices[k].Level = 100;
  }
  DrawVoicesOnStaff(false, 0, 0, 0, 0);
  for (int32_t k = 1; k <= 3; ++k) {
    LiveVoices[k].Gain = gains[k][0];
    LiveVoices[k].Level = gains[k][1];
  }
}

// Draws the active voices (or only voice `only`) at x; the voices keep their places.
void DrawVoicesAt(int32_t x, int32_t only, bool sounding) {
  VoiceRecord saved[5];
  for (int32_t k = 1; k <= 4; ++k) saved[k] = LiveVoices[k];
  for (int32_t k = 1; k <= 4; ++k) {
    LiveVoices[k].X = x;
    // With only at 0 the Active flags are left as the caller set them, so the full chord appears
    // only if voices 1 to 3 are active.
    if (only != 0) LiveVoices[k].Active = k == only ? 1 : 0;
  }
  if (sounding) MarkAllVoicesSounding();
  DrawVoicesOnStaff(false, 0, 0, 0, 0);
  for (int32_t k = 1; k <= 4; ++k) {
    // Sounding is the one field kept from the drawing pass; position, Active and the rest return
    // to their saved values. This lets the feedback draw the same voices twice in a frame at
    // different places.
    const int32_t s = LiveVoices[k].Sounding;
    LiveVoices[k] = saved[k];
    LiveVoices[k].Sounding = s;
  }
}

void DrawCommon() {
  DrawEarTitle("Which Note? " + ProgressWords(ProgressName));
  DrawEarStaffBox();
}

void DrawAfterStaff() {
  DrawWhichNoteLessonScorePanel();
  DrawPointsToEarn();
  DrawQuestion();
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.8f);
  DrawEarNavigationBox(C, "Quit Exercise ... ", 48);
  DrawEarLineAt120();
}

void DrawAnsweringScreen() {
  BeginScreenFrame();
  DrawCommon();
  DrawEarStaff();
  DrawVoicesFullStrength();
  DrawAfterStaff();
  DrawWhichNoteLessonQuitButton();
  DrawWhichNoteLessonButtons();
  // The open list is drawn after the buttons so that it lies on top of them.
  DrawOpenList();
  DrawLessonHintBarOrAlert(4, "Choose the requested note");
}

void DrawFeedbackScreen(int32_t f) {
  const bool right = C.GivenAnswer == W.CorrectAnswer;
  BeginScreenFrame();
  DrawCommon();
  const TextColour your = right ? kTextGreen : kTextRed;
  const float ra = right ? 0.8f : 0.4f;
  EarText("Your", 225, 650, your.r, your.g, your.b, ra);
  EarText("Answer", 225, 630, your.r, your.g, your.b, ra);
  glColor4f(0.0f, 0.533f, 0.0f, 0.8f);
  DrawEarStaff();
  const int32_t given = C.GivenAnswer + 1;
  // Up to frame 157 the given note stands alone at the left. From 158 to 247 the full chord joins
  // it at the right, with the name of the correct answer and a label beside the asked note. After
  // 247 only the chord remains.
  if (f <= 157) {
    DrawVoicesAt(236, given, false);
  } else if (f <= 247) {
    EarText("Correct", 320, 650, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f);
    EarText("Answer", 320, 630, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f);
    DrawVoicesAt(236, given, false);
    DrawVoicesAt(332, 0, true);
    EarText("Correct Answer:", 770, 336);
    EarLargeText(AnswerButton(W.CorrectAnswer).Caption, 810, 311);
    // The height comes from the DrawnStaffCode the voice held before the two DrawVoicesAt calls
    // above, since those put the records back.
    if (const Question* q = QuestionOf(CurrentPartAssist))
      EarLargeText(q->kind, 372, LiveVoices[W.CorrectAnswer + 1].DrawnStaffCode + 271);
  } else {
    EarText("Correct", 320, 650, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f);
    EarText("Answer", 320, 630, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f);
    DrawVoicesAt(332, 0, false);
  }
  DrawAfterStaff();
  // The bar grows by 250 / 43 for each frame: 0 at frame 60 and about 11.6 at frame 62, the last
  // frame that draws it.
  if (f <= 62) DrawEarProgressBar((f - 60) / 43.0 * 250.0);
  DrawWhichNoteLessonButtons();
  DrawWhichNoteLessonQuitButton();
  DrawLessonHintBarOrAlert(3, "See the answer");
}

// Only the given answer's voice stays active, at the left.
void OnlyGivenVoiceAtLeft() {
  // Unlike DrawVoicesAt, this change lasts: the other voices stay inactive until FeedbackStep
  // turns them on again at frame 158. The copy to the played voices makes the playback at frame
  // 115 use the given note alone.
  for (int32_t k = 1; k <= 4; ++k) {
    LiveVoices[k].X = 236;
    LiveVoices[k].Active = k == C.GivenAnswer + 1 ? 1 : 0;
  }
  EarCopyLiveToPlayed();
}

// --- steps --------------------------------------------------------------------

void AnsweringStep() {
  if (!C.QuestionReady) BuildWhichNoteQuestion();
  // A waiting action takes the whole step: nothing is drawn and the frame does not advance.
  if (EarActionWaiting(C)) {
    HandleWhichNoteLessonAction();
    return;
  }
  DrawAnsweringScreen();
  EarSoundThenSwap();
  // Answers count from 0, so the test is for 0 or more; -1 means that none has been given.
  EarAnsweringFrameEnd(kWhichNoteUnit, C, C.GivenAnswer >= 0);
  AdvanceWhichNoteLessonFrame();
}

void FeedbackStep() {
  if (EarActionWaiting(C)) {
    HandleWhichNoteLessonAction();
    return;
  }
  // The frame number is read before EarFeedbackFrameWork, so the rest of the step works with one
  // value even if that call moves the frame.
  const int32_t f = C.Frame.value;
  const bool right = C.GivenAnswer == W.CorrectAnswer;
  const FeedbackMoment moment = EarFeedbackFrameWork(kWhichNoteUnit, C, right);
  if (moment == FeedbackMoment::Left) return;
  // These are tests for equality, so frames 60, 115 and 158 must each be reached. Passing over 158
  // would leave only the given voice active and the chord unplayed. The unit's feedbackJump, 103,
  // lies before both 115 and 158.
  if (f == 60) {
    // Notes still sounding sound on.
    StopSource(Sources[4]);
    OnlyGivenVoiceAtLeft();
    if (C.GivenAnswer >= 0 && C.GivenAnswer <= 2) AnswerButton(C.GivenAnswer).Kind = YellowFilledButton;
  } else if (f == 115) {
    OnlyGivenVoiceAtLeft();
    static constexpr int32_t kAloneState[3] = {6, 8, 9};
    // The range check keeps the index inside the three entries, which are in answer order: 6 for
    // Lowest, 8 for Middle, 9 for Highest.
    if (C.GivenAnswer >= 0 && C.GivenAnswer <= 2) StartChordPlayback(kAloneState[C.GivenAnswer], 0);
  } else if (f == 158) {
    StopSource(Sources[1]);
    // Frames 60 and 115 left one voice active. The three are restored and copied before the
    // playback starts, so that the whole chord is heard.
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = k <= 3 ? 1 : 0;
    EarCopyLiveToPlayed();
    StartChordPlayback(11, 0);
  }
  // Green replaces yellow when the given answer was correct. After a wrong one the given button
  // stays yellow beside the green one, until the next question resets both.
  if (f >= 158 && f <= 247) AnswerButton(W.CorrectAnswer).Kind = GreenFilledButton;
  DrawFeedbackScreen(f);
  EarSoundThenSwap();
  AdvanceWhichNoteLessonFrame();
}
}  // namespace

void DrawWhichNoteLessonQuitButton() { DrawButton(W.Quit); }

void DrawWhichNoteLessonButtons() {
  for (ButtonRecord* b : {&W.FiftyFifty, &W.Simultanious, &W.Arpeggiated, &W.FromC, &W.Spatial, &W.InstrumentList})
    DrawButton(*b);
  for (int32_t a = 2; a >= 0; --a)
    if (W.Offered[a]) DrawButton(AnswerButton(a));
}

void WhichNoteLessonDisplay() {
  EarRunDisplay(kWhichNoteUnit, C,
                {.handleAction = HandleWhichNoteLessonAction,
                 .statisticsHook = WhichNoteLessonStatisticsHook,
                 .answering = AnsweringStep,
                 .feedback = FeedbackStep});
}

// --- input ------------------------------------------------------------------------

void WhichNoteLessonKeyboard(unsigned char key, int, int) {
  EarLessonKeyboard(kWhichNoteUnit, C, key, CurrentTemplate());
}
void WhichNoteLessonSpecialKey(int, int, int) {}
void WhichNoteLessonMouse(int button, int state, int x, int y) {
  // The function itself is passed here, not a finished template as in the keyboard and motion
  // handlers.
  EarTemplateMouse(kWhichNoteUnit, C, CurrentTemplate, button, state, x, y);
}
void WhichNoteLessonMotion(int x, int y) { TemplateMotion(CurrentTemplate(), x, y); }
void WhichNoteLessonPassiveMotion(int x, int y) { TemplatePassiveMotion(CurrentTemplate(), x, y); }

// Taken from the same template as the mouse and motion handlers, so that hit testing and input
// agree on the buttons.
HitOrders WhichNoteLessonHitOrders() { return SameHitOrders(CurrentTemplate().buttons); }
