/*
 * Plays a chord or a group of random notes and has the learner say how many notes sounded. The
 * shared ear-lesson code drives it through the unit table and four callbacks: the answering step
 * builds a question when none is ready, then either handles a waiting button code or draws one
 * frame, and a nonzero given answer ends that step. The feedback step then follows a frame counter
 * that times the sounds, button colours and texts. Both steps work on the lesson's cells and the
 * live voice records, which are copied to the played voices before a replay with changed notes.
 */
#include "lessons/ear/how_many_notes_lesson.h"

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
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"

// Index: unit table and cells; buttons; question building and the part
// check; helps and actions; the steps (answering, feedback); drawing; input.

HowManyNotesLessonCells HowManyNotes;

// The frame numbers here have to agree with the literals further down. FeedbackStep acts at 60,
// 115 and 158, DrawFeedbackScreen changes its picture after 102, 157 and 247, and the progress bar
// spans the 43 frames from feedbackStart 60 to feedbackJump 103. Moving one of them means moving
// the others.
const EarLessonUnit kHowManyNotesUnit = {
    .list = ProgressList::P2,
    .exerciseType = ExerciseHowManyNotes,
    .pointsCell = &HowManyNotesPoints,
    .pointsAtNewQuestion = 20,
    .feedbackStart = 60,
    .feedbackJump = 103,
    .scoringFrame = 247,
    .nextQuestionSetsFrame = true,
    .nextPhaseZeroesFrame = false,
    .loadingPanel = true,
    .loadingQuitLabel = "Quit Exercise ... ",
    .loadingQuitLabelY = 48,
    .alert = {"Click \"Quit\" to return", "to the lessons choice menu", ""},
    .stops = EarUnitStops(18513, 18514, kStopHowManyNotesPitches, kStopHowManyNotesPartNarrow),
    .checkPart = CheckHowManyNotesPart,
};

namespace {
HowManyNotesLessonCells& H = HowManyNotes;
EarLessonCells& C = HowManyNotes.Frame;

// --- buttons --------------------------------------------------------------------

constexpr EarButtonSpec kButtons[] = {
    {&HowManyNotes.Quit, "Quit", PushButton, 810, 859, 48, 66, kHowManyNotesQuit,
     "Click to return to the lessons choice menu", "Release Button to return to the lessons choice menu"},
    {&HowManyNotes.InstrumentList, "Flute", DropDownButton, 290, 410, 190, 208, kHowManyNotesInstrumentList,
     "Click to display the instrument menu", nullptr},
    {&HowManyNotes.Simultanious, "Simultaneous", PushButton, 135, 250, 255, 273, kHowManyNotesSimultanious,
     "Click to hear the notes", "Release Button to hear the notes"},
    {&HowManyNotes.Spatial, "Spatial", PushButton, 255, 370, 255, 273, kHowManyNotesSpatial,
     "Click to hear the notes spatially distributed", "Release Button to hear the notes spatially distributed"},
    {&HowManyNotes.FromC, "From C", PushButton, 375, 490, 255, 273, kHowManyNotesFromC,
     "Click to move the lowest note to C", "Release Button to move the lowest note to C"},
    {&HowManyNotes.Arpeggiated, "Arpeggiated", PushButton, 495, 610, 255, 273, kHowManyNotesArpeggiated,
     "Click to hear the notes one after the other", "Release Button to hear the notes one after the other"},
    {&HowManyNotes.ShowOnStaff, "NotesOnStaff", PushButton, 135, 250, 233, 251, kHowManyNotesShowOnStaff,
     "Click to see the notes on the staff", "Release Button to show the notes on the staff"},
    {&HowManyNotes.Answers[0], "1", PushButton, 775, 865, 409, 427, 60, "Click if you think one note is playing",
     "Release Button if you think one note is playing"},
    {&HowManyNotes.Answers[1], "2", PushButton, 775, 865, 386, 404, 61, "Click if you think two notes are playing",
     "Release Button if you think two notes are playing"},
    {&HowManyNotes.Answers[2], "3", PushButton, 775, 865, 363, 381, 62,
     "Click if you think three notes are playing", "Release Button if you think three notes are playing"},
    {&HowManyNotes.Answers[3], "4", PushButton, 775, 865, 340, 358, 63, "Click if you think four notes are playing",
     "Release Button if you think four notes are playing"},
    {&HowManyNotes.Answers[4], "5", PushButton, 775, 865, 317, 335, 64, "Click if you think five notes are playing",
     "Release Button if you think five notes are playing"},
};

// The answer buttons appear here by their plain codes 60 to 64, which are kHowManyNotesAnswerBase
// plus 0 to 4. The size of AnswerOrder comes from this list, so a new button needs an entry here
// as well as a row in kButtons.
constexpr int32_t kAnswerOrderCodes[] = {kHowManyNotesShowOnStaff, kHowManyNotesSimultanious, kHowManyNotesArpeggiated,
                                         kHowManyNotesFromC,       kHowManyNotesSpatial,      60,
                                         61,                       62,                        63,
                                         64,                       kHowManyNotesInstrumentList, kHowManyNotesQuit};
std::array<ScreenButton, std::size(kAnswerOrderCodes)> AnswerOrder;
std::array<ScreenButton, 1> QuitOrder;

void ApplyInstrumentChoice(int32_t listId, int32_t item) {
  // Choices from a list other than number 1 are ignored.
  if (listId != 1) return;
  // Holds for the rest of the lesson: building a question keeps the instruments.
  H.Instrument = EarChooseInstrument(H.InstrumentList, item);
  // Voices that are inactive now get the instrument too, because the feedback may switch them on
  // to sound the learner's answer.
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = item;
}

// The null entry stands where a lesson can pass a rule that withholds buttons while answering.
// This lesson passes none.
const EarScreen kScreen = {kHowManyNotesUnit, C, AnswerOrder, QuitOrder, HowManyNotesLessonButtonHit,
                           nullptr, ApplyInstrumentChoice};

ScreenTemplate AnswerTemplate() { return EarAnswerTemplate<kScreen>(); }

// Mouse and keyboard input go through this template, while HandleHowManyNotesLessonAction runs its
// actions with the answering template.
ScreenTemplate CurrentTemplate() { return EarCurrentTemplate<kScreen>(); }

// Starts every active live voice with its sounding mark, as many voices
// sounding together as the question has notes.
void PlayActiveVoicesMarked() {
  // Holds the number of the last voice started, not a count. Active voices 1 and 3 would give 3.
  // While the active voices are packed from 1 upwards the two are the same, and with no active
  // voice 0 is recorded.
  int32_t started = 0;
  for (int32_t k = 1; k <= 4; ++k) {
    if (!LiveVoices[k].Active) continue;
    PlayVoice(k, H.NoteCount);
    MarkVoiceSounding(k);
    started = k;
  }
  RecordPlayingSlots(started);
}
}  // namespace

// --- question building --------------------------------------------------------------

int32_t DrawHowManyNotesCount(int32_t (*randomBelow)(int32_t)) {
  // RandomBelow-style draws start at 0, hence the added 1. A first draw of 0 gives 1 and is
  // replaced by a second draw, whose result stands even if it is 1 again; draws of 0 and then 2
  // give three notes.
  const int32_t n = randomBelow(4) + 1;
  return n == 1 ? randomBelow(4) + 1 : n;
}

// Mode 4 must mean random notes here just as it does in BuildHowManyNotesQuestion, since the check
// asks for more distinct pitches in that mode.
void CheckHowManyNotesPart(const EarLessonUnit&, int32_t partIndex) {
  // Random notes need four distinct pitches (all four voices are built);
  // a two-note chord question draws its second note apart from the root.
  CheckEarChordPart(partIndex, 4, 2, ExerciseParts[partIndex].Mode == 4, true, kStopHowManyNotesPartNarrow, kStopHowManyNotesPitches);
}

// Chooses count, quality and inversion first, then builds all four voices, silences those beyond
// the count and starts the sound. The steps depend on one another: the count sets the ranges of
// the later draws, and voice 1 has to exist before the others can be built on it.
void BuildHowManyNotesQuestion() {
  const ExercisePart& part = ExerciseParts[C.PartIndex];
  ResetVoices(27);
  H.NoteCount = DrawHowManyNotesCount(RandomBelow);
  const int32_t n = H.NoteCount;
  EarChordRange(part, CurrentTessitura, H.LowNote, H.HighNote);

  const bool four = n == 4;
  H.RandomNotes = 0;
  H.Quality = Major;
  H.Inversion = 0;
  // Mode 1 varies the quality, mode 2 the inversion, mode 3 both, and mode 4 uses random notes.
  // Any other mode keeps the values set above, a major chord with inversion 0.
  switch (part.Mode) {
    // Four notes allow qualities 2 to 8, fewer notes only 2 to 5. The inversion draws below follow
    // the same split, with 0 to 3 for four notes and 0 to 2 otherwise.
    case 1: H.Quality = RandomBelow(four ? 7 : 4) + 2; break;
    case 2: H.Inversion = RandomBelow(four ? 4 : 3); break;
    case 3:
      H.Quality = RandomBelow(four ? 7 : 4) + 2;
      H.Inversion = RandomBelow(four ? 4 : 3);
      break;
    case 4:
      H.RandomNotes = 1;
      H.Quality = RandomNotes;
      break;
    default: break;
  }

  // Voices 1..n are the question; n + 1..4 the rest of a four-note chord on
  // the same root, which the feedback sounds when more notes were answered.
  VoiceRecord copy;
  // With n = 2, voices 1 and 2 are built with one added note and voices 3 and 4 with three. Voice
  // 1 passes 0 as its reference pitch and the later voices pass the pitch of voice 1, so the loop
  // has to run upwards from 1.
  for (int32_t v = 1; v <= 4; ++v) {
    const int32_t added = v <= n ? n - 1 : 3;
    BuildChordVoice(0, H.LowNote, H.HighNote, H.RandomNotes != 0, v, added, H.Quality, H.Inversion,
                    v == 1 ? 0 : LiveVoices[1].Pitch, copy);
  }
  // The voices beyond n keep their built pitches and are only switched off, so the feedback can
  // sound them later without building anything.
  for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v <= n ? 1 : 0;
  PackActiveVoices();
  // The count is taken again from the voices that are active after packing, so the number the
  // answer is compared with is the number that really sounds.
  H.NoteCount = static_cast<int32_t>(std::count_if(LiveVoices + 1, LiveVoices + 5, [](const VoiceRecord& v) {
    return v.Active != 0;
  }));

  for (ButtonRecord* b : {&H.Spatial, &H.Arpeggiated, &H.FromC, &H.ShowOnStaff}) EarFreshenHelp(*b);
  UpdatePlayedVoiceCount();
  StartChordPlayback(13, 10);

  EarStartQuestionCells(kHowManyNotesUnit, C, 0);
  // Takes away the yellow and green fillings that the feedback of the previous question left on
  // the answer buttons.
  for (ButtonRecord& b : H.Answers) b.Kind = PushButton;
  // The notes stay off the staff until the learner asks for them with the NotesOnStaff button.
  H.ShowNotes = 0;
}

// --- routines of the frame ------------------------------------------------------

void StopHowManyNotesLessonNarrator() { StopEarNarrator(kHowManyNotesUnit, C); }
void SetHowManyNotesLessonFrame(int32_t n) { SetEarFrame(C, n); }
void AdvanceHowManyNotesLessonFrame() { AdvanceEarFrame(C); }
void NextHowManyNotesLessonPhase() { NextEarLessonPhase(kHowManyNotesUnit, C); }
void DrawHowManyNotesLessonScorePanel() { DrawEarScorePanel(kHowManyNotesUnit, C); }
void HowManyNotesLessonStatisticsHook() {}

// AnswerOrder and QuitOrder hold only default entries until this has run, so it has to come before
// any input is tested against them.
void CreateHowManyNotesLessonButtons() {
  CreateEarUnitButtons(C, kButtons, kAnswerOrderCodes, AnswerOrder, QuitOrder);
}

int32_t HowManyNotesLessonButtonHit(ButtonRecord& rec) { return EarButtonsIdleBut(kButtons, rec, C.Actions); }

// --- helps and actions ----------------------------------------------------------

namespace {
// Carries out one help button. The helps that go through EarApplyHelpCap learn from it whether
// this is the first use for the question and whether the points were lowered, and they choose the
// kind of replay from that.
void Help(int32_t code) {
  bool first = false;
  bool lowered = false;
  switch (code) {
    case kHowManyNotesSimultanious:
      H.Simultanious.On = H.Simultanious.On != 0 ? 0 : 1;
      EarSimultaneousHelp();
      break;
    case kHowManyNotesSpatial:
      EarSpatialHelp(H.Spatial, 14, H.NoteCount);
      break;
    case kHowManyNotesArpeggiated:
      EarArpeggiatedHelp(H.Arpeggiated, 2);
      break;
    case kHowManyNotesFromC: {
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(H.FromC, 6, first);
      // On a repeated click the notes have been moved already, so the chord is only played again
      // and no second shift is worked out.
      if (!first) {
        StartChordPlayback(11, 0);
        break;
      }
      // The lowest sounding note goes onto the learner's C, so that no note
      // of an inverted chord drops below it (and out of the samples); without
      // a tessitura there is no C to go to and nothing moves.
      const int32_t t = CurrentTessitura;
      // 999 marks that no active voice was found. It survives the loop only in that case, and the
      // shift then becomes 0.
      int32_t lowest = 999;
      for (int32_t k = 1; k <= 4; ++k)
        if (LiveVoices[k].Active) lowest = std::min(lowest, LiveVoices[k].Pitch);
      // The shift is what has to be subtracted. If the lowest note is 20 and the C is 15, it is 5
      // and a chord of 20, 24, 27 becomes 15, 19, 22. A lowest note under the C gives a negative
      // shift, which raises the chord.
      H.FromCShift = t >= 1 && t <= 3 && lowest != 999 ? lowest - EarTessituraC(t) : 0;
      // Inactive voices move as well. They are the remaining notes of the four-note chord, and the
      // feedback would sound them at the wrong distance from the root if they stayed behind.
      for (int32_t k = 1; k <= 4; ++k) EarSetVoicePitch(k, LiveVoices[k].Pitch - H.FromCShift);
      EarCopyLiveToPlayed();
      StopAllVoices();
      PlayActiveVoicesMarked();
      EarReplay(lowered);
      break;
    }
    case kHowManyNotesShowOnStaff:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(H.ShowOnStaff, 1, first);
      EarReplay(first && lowered);
      // Set on repeated clicks too, which changes nothing; only the next question clears it.
      H.ShowNotes = 1;
      break;
    default:
      break;
  }
}
}  // namespace

// Turns one button code into its effect and then clears the pending action. The steps draw no
// frame while an action is waiting, so a branch that handles a code has to reach the clearing at
// the end. Quitting returns earlier and leaves the rest to EarQuit.
void HandleHowManyNotesLessonAction() {
  const int32_t code = RunToolkitActions(AnswerTemplate());
  if (code <= 0) return;
  if (code == kHowManyNotesQuit) {
    EarQuit(kHowManyNotesUnit, C);
    return;
  }
  if (code == kHowManyNotesInstrumentList) {
    EarOpenInstrumentList(H.InstrumentList);
  } else if (code == kHowManyNotesSimultanious || code == kHowManyNotesSpatial || code == kHowManyNotesArpeggiated ||
             code == kHowManyNotesFromC || code == kHowManyNotesShowOnStaff) {
    Help(code);
  } else if (code >= kHowManyNotesAnswerBase && code <= kHowManyNotesAnswerBase + 4) {
    // Code 62, for example, gives answer 3 and the button at index 2. A nonzero answer is what
    // lets AnsweringStep finish.
    C.GivenAnswer = code - kHowManyNotesAnswerBase + 1;
    ButtonRecord& b = H.Answers[C.GivenAnswer - 1];
    b.On = b.On != 0 ? 0 : 1;
  } else {
    return;  // no action of this screen: the code stays
  }
  if (const EarButtonSpec* s = EarButtonOfCode(kButtons, code)) s->record->VisualState = IdleState;
  // The prompt text is kept when the instrument list has just been opened.
  if (code != kHowManyNotesInstrumentList) PromptLine.clear();
  C.Actions.PendingAction = 0;
}

// --- drawing ----------------------------------------------------------------------

namespace {
constexpr float kBlue[3] = {0.0f, 0.0f, 0.8f};

void Blue(const std::string& s, int32_t x, int32_t y) { EarText(s, x, y, kBlue[0], kBlue[1], kBlue[2]); }
void Green(const std::string& s, int32_t x, int32_t y) { EarText(s, x, y, kTextGreen.r, kTextGreen.g, kTextGreen.b); }
void Red(const std::string& s, int32_t x, int32_t y) { EarText(s, x, y, kTextRed.r, kTextRed.g, kTextRed.b); }

// Only the height of the first line varies, 488 while answering and 483 in the feedback.
void DrawQuestionBox(int32_t firstLineY) {
  DrawEarOutline(755, 1067, 130, 510, kBlue[0], kBlue[1], kBlue[2], 0.4f);
  Blue("How many notes ", 770, firstLineY);
  Blue("did you hear?", 770, 468);
  Blue("Click the corresponding button!", 770, 448);
}

void DrawVoicesNow() { DrawVoicesOnStaff(false, CurrentKey, 0, 0, 0); }

void DrawAnsweringScreen() {
  BeginScreenFrame();
  DrawEarTitle("How many Notes: " + ProgressWords(ProgressName));
  DrawEarStaffBox();
  DrawEarStaff();
  // Until the help is used an icon takes the place of the notes, since the staff would give the
  // count away.
  if (H.ShowNotes == 1)
    DrawVoicesNow();
  else
    DrawSoundingIcon(332);
  DrawHowManyNotesLessonScorePanel();
  DrawPointsToEarn();
  DrawQuestionBox(488);
  DrawEarPlayShowLabels(kBlue[0], kBlue[1], kBlue[2]);
  DrawEarNavigationBox(C, "Quit Exercise ... ", 48);
  DrawEarLineAt120();
  DrawHowManyNotesLessonQuitButton();
  DrawHowManyNotesLessonButtons();
  DrawOpenList();
  DrawLessonHintBarOrAlert(4, "Click the number of notes heard");
}

// Wrong answers say on which side of the count they lie.
void WrongAnswerLines(int32_t x) {
  // To be called for wrong answers only: an answer equal to the count would fall into the "more
  // notes" text. With 3 notes sounding, answer 2 reads "less" and answer 5 "more".
  Red(C.GivenAnswer < H.NoteCount ? "Your Answer has less notes" : "Your Answer has more notes", x, 650);
  Red("than the original", x, 630);
}

// Shows four stages in turn: up to frame 102 the verdict with a progress bar, up to 157 the
// verdict with notes on the staff, up to 247 the correct answer with its number, and after that
// the correct notes without the number.
void DrawFeedbackScreen(int32_t f) {
  const bool right = C.GivenAnswer == H.NoteCount;
  BeginScreenFrame();
  DrawEarTitle("How many notes? ");
  DrawEarStaffBox();
  DrawEarStaff();
  DrawHowManyNotesLessonScorePanel();
  DrawPointsToEarn();
  DrawQuestionBox(483);
  DrawEarPlayShowLabels(kBlue[0], kBlue[1], kBlue[2]);
  DrawEarNavigationBox(C, "Quit Exercise ... ", 48);
  DrawEarLineAt120();
  DrawHowManyNotesLessonButtons();
  if (f <= 102) {
    if (right) {
      Green("Your", 245, 650);
      Green("Answer", 245, 630);
    } else {
      WrongAnswerLines(245);
    }
    // Frame 60 gives 0 and frame 102 gives 250 * 42 / 43, about 244, so the bar is nearly full
    // when this stage ends.
    DrawEarProgressBar(250.0 * (f - 60) / 43.0);
  } else if (f <= 157) {
    // From frame 115 on, FeedbackStep has set the active voices to the answered number, so this
    // stage deals with the learner's version of the chord and not the question's.
    DrawVoicesNow();
    if (right) {
      Green("Your", 310, 650);
      Green("Answer", 310, 630);
    } else {
      WrongAnswerLines(245);
    }
  } else if (f <= 247) {
    MarkAllVoicesSounding();
    DrawVoicesNow();
    Green("Correct", 310, 650);
    Green("Answer", 310, 630);
    Blue("Correct Answer:", 910, 409);
    EarLargeText(std::to_string(H.NoteCount), 950, 384, kBlue[0], kBlue[1], kBlue[2]);
  } else {
    DrawVoicesNow();
    Green("Correct", 245, 650);
    Green("Answer", 245, 630);
  }
  DrawHowManyNotesLessonQuitButton();
  DrawLessonHintBarOrAlert(3, "See the answer");
}

// --- steps --------------------------------------------------------------------

void AnsweringStep() {
  if (!C.QuestionReady) BuildHowManyNotesQuestion();
  // A waiting action uses up this pass: nothing is drawn and the frame counter stands still until
  // the next one.
  if (EarActionWaiting(C)) {
    HandleHowManyNotesLessonAction();
    return;
  }
  DrawAnsweringScreen();
  EarSoundThenSwap();
  EarAnsweringFrameEnd(kHowManyNotesUnit, C, C.GivenAnswer != 0);
  AdvanceHowManyNotesLessonFrame();
}

void FeedbackStep() {
  if (EarActionWaiting(C)) {
    HandleHowManyNotesLessonAction();
    return;
  }
  // Read before the shared frame work, so that the sound steps and the drawing of this pass go by
  // one number even if that call moves the counter.
  const int32_t f = C.Frame.value;
  const FeedbackMoment moment = EarFeedbackFrameWork(kHowManyNotesUnit, C, C.GivenAnswer == H.NoteCount);
  if (moment == FeedbackMoment::Left) return;
  if (f == 60) {
    // The question's chord player runs on.
    StopSource(Sources[4]);
    // The range test guards the array index, as answer 0 would point before the first button.
    if (C.GivenAnswer >= 1 && C.GivenAnswer <= 5) H.Answers[C.GivenAnswer - 1].Kind = YellowFilledButton;
  } else if (f == 115) {
    // A chord with as many notes as answered (at most four).
    for (int32_t k = 0; k < 4; ++k) H.SavedVoices[k] = LiveVoices[k + 1];
    // Answer 2 leaves voices 1 and 2 active. Answer 5 activates all four, as there is no fifth
    // voice. The records were saved just before, because frame 158 needs the question's own voices
    // back.
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = k <= C.GivenAnswer ? 1 : 0;
    EarCopyLiveToPlayed();
    StopAllVoices();
    PlayActiveVoicesMarked();
    StartChordPlayback(11, 0);
  } else if (f == 158) {
    StopSource(Sources[1]);
    // Relies on frame 115 having filled SavedVoices for this question. The restored records are
    // copied to the played voices before the sound starts again.
    for (int32_t k = 0; k < 4; ++k) LiveVoices[k + 1] = H.SavedVoices[k];
    EarCopyLiveToPlayed();
    StopAllVoices();
    PlayActiveVoicesMarked();
    StartChordPlayback(11, 0);
  }
  // A right answer turns its button from yellow to green here; after a wrong one the yellow button
  // stays beside the green one. Button "5" never turns green, since a question has at most four
  // notes.
  if (f >= 158 && f <= 247 && H.NoteCount >= 1 && H.NoteCount <= 4) H.Answers[H.NoteCount - 1].Kind = GreenFilledButton;
  DrawFeedbackScreen(f);
  EarSoundThenSwap();
  AdvanceHowManyNotesLessonFrame();
}
}  // namespace

void DrawHowManyNotesLessonQuitButton() { DrawButton(H.Quit); }

void DrawHowManyNotesLessonButtons() {
  for (ButtonRecord* b : {&H.ShowOnStaff, &H.Simultanious, &H.Arpeggiated, &H.FromC, &H.Spatial}) DrawButton(*b);
  for (ButtonRecord& b : H.Answers) DrawButton(b);
  DrawButton(H.InstrumentList);
}

void HowManyNotesLessonDisplay() {
  // The shared display routine decides which of these callbacks runs, so the two steps are not
  // called from anywhere else in the lesson.
  EarRunDisplay(kHowManyNotesUnit, C,
                {.handleAction = HandleHowManyNotesLessonAction,
                 .statisticsHook = HowManyNotesLessonStatisticsHook,
                 .answering = AnsweringStep,
                 .feedback = FeedbackStep});
}

// --- input ------------------------------------------------------------------------

void HowManyNotesLessonKeyboard(unsigned char key, int, int) {
  EarLessonKeyboard(kHowManyNotesUnit, C, key, CurrentTemplate());
}
void HowManyNotesLessonSpecialKey(int, int, int) {}
void HowManyNotesLessonMouse(int button, int state, int x, int y) {
  // The template function is handed over uncalled, so the mouse code can fetch the template
  // itself, while the motion handlers pass a finished one.
  EarTemplateMouse(kHowManyNotesUnit, C, CurrentTemplate, button, state, x, y);
}
void HowManyNotesLessonMotion(int x, int y) { TemplateMotion(CurrentTemplate(), x, y); }
void HowManyNotesLessonPassiveMotion(int x, int y) { TemplatePassiveMotion(CurrentTemplate(), x, y); }

HitOrders HowManyNotesLessonHitOrders() { return SameHitOrders(CurrentTemplate().buttons); }
