/*
 * Sounds a three-note chord and then a single note, and asks whether that note is one of the
 * chord's three. The ear-lesson frame is given three steps: PrepareStep builds the question and
 * sounds the chord, AnsweringStep sounds the single note and waits for yes or no, FeedbackStep
 * judges the answer and replays both. A waiting action is run before a step draws, and that pass
 * then ends without a picture. Live voice 1 serves both the lowest chord note and the single note,
 * so N.ChordVoices and N.SingleNote hold the lasting pitches, and voice 1 must be loaded with the
 * right one before playback starts.
 */
#include "lessons/ear/note_in_chord_lesson.h"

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
#include "gui/shapes.h"
#include "gui/text_colours.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"

// Index: unit table and cells; buttons; question building and the part
// check; helps and actions; the steps (prepareExercise, answering,
// feedback); drawing; input.

NoteInChordLessonCells NoteInChord;

// FeedbackStep and DrawFeedbackScreen repeat 60, 103 and 247 as plain numbers, so a change to
// feedbackStart, feedbackJump or scoringFrame has to be made there too. The 20 points are the
// starting value against which the help caps in Help are to be read.
const EarLessonUnit kNoteInChordUnit = {
    .list = ProgressList::P3,
    .exerciseType = -1,  // the exercise file names NoteInChord
    .pointsCell = &NoteInChordPoints,
    .pointsAtNewQuestion = 20,
    .feedbackStart = 60,
    .feedbackJump = 103,
    .scoringFrame = 247,
    .nextQuestionSetsFrame = true,
    .nextPhaseZeroesFrame = false,
    .loadingPanel = true,
    .loadingQuitLabel = "Quit Exercise ... ",
    .loadingQuitLabelY = 28,
    .alert = {"Click \"Quit\" to return", "to the lessons choice menu", ""},
    .stops = EarUnitStops(18514, 18515, kStopNoteInChordPitches, kStopNoteInChordPartNarrow),
    .checkPart = CheckNoteInChordPart,
};

namespace {
// Both names refer into the same global object: C is the Frame member of N, so resetting
// NoteInChord as a whole would also reset the frame's cells.
NoteInChordLessonCells& N = NoteInChord;
EarLessonCells& C = NoteInChord.Frame;

// --- buttons --------------------------------------------------------------------

constexpr EarButtonSpec kButtons[] = {
    {&NoteInChord.Quit, "Quit", PushButton, 810, 859, 28, 46, kNoteInChordQuit,
     "Click to return to the lessons choice menu", "Release Button to return to the lessons choice menu"},
    {&NoteInChord.InstrumentList, "Flute", DropDownButton, 290, 410, 190, 208, kNoteInChordInstrumentList,
     "Click for Instrument menu", nullptr},
    {&NoteInChord.HearChord, "Simultaneous", PushButton, 135, 250, 255, 273, kNoteInChordSimultanious,
     "Click to hear the chord", "Release Button to hear the chord"},
    {&NoteInChord.HearSingle, "SingleNote", PushButton, 255, 370, 255, 273, kNoteInChordHearSingle,
     "Click to hear the single note", "Release Button to hear the single note"},
    {&NoteInChord.Spatial, "Spatial", PushButton, 375, 490, 255, 273, kNoteInChordSpatial,
     "Click to hear the notes spatially distributed", "Release Button to hear the notes spatially distributed"},
    {&NoteInChord.FromC, "From C", PushButton, 495, 610, 255, 273, kNoteInChordFromC,
     "Click to move the lowest note to C", "Release Button to move the lowest note to C"},
    {&NoteInChord.Arpeggiated, "Arpeggiated", PushButton, 615, 730, 255, 273, kNoteInChordArpeggiated,
     "Click to hear one note after the other", "Release Button to hear the notes one after the other"},
    {&NoteInChord.ShowChord, "Chord", PushButton, 135, 250, 233, 251, kNoteInChordShowChord,
     "Click to see the chord on the staff", "Release Button to see the chord on the staff"},
    {&NoteInChord.ShowSingle, "SingleNote", PushButton, 255, 370, 233, 251, kNoteInChordShowSingle,
     "Click to see the single note on the staff", "Release Button to see the single note on the staff"},
    {&NoteInChord.Yes, "yes", PushButton, 775, 865, 209, 227, kNoteInChordYes,
     "Click if the single note is contained in the chord",
     "Release Button if the single note is contained in the chord"},
    {&NoteInChord.No, "No", PushButton, 775, 865, 186, 204, kNoteInChordNo,
     "Click if the single note is not contained in the chord",
     "Release Button if the single note is not contained in the chord"},
};

// The position in this list matters: AnsweringButtonAllowed receives an index into it, and
// AnswerOrder takes its length from it. A new button needs an entry here as well as in kButtons.
constexpr int32_t kAnswerOrderCodes[] = {kNoteInChordShowChord, kNoteInChordShowSingle, kNoteInChordSimultanious,
                                         kNoteInChordHearSingle, kNoteInChordArpeggiated, kNoteInChordFromC,
                                         kNoteInChordSpatial,   kNoteInChordInstrumentList, kNoteInChordYes,
                                         kNoteInChordNo,        kNoteInChordQuit};
std::array<ScreenButton, std::size(kAnswerOrderCodes)> AnswerOrder;
std::array<ScreenButton, 1> QuitOrder;

// Yes and No can be hit only while their offered flags are set, the same flags that
// DrawNoteInChordLessonButtons checks, so a button that is not drawn does not react either. The
// other buttons are allowed at any index.
bool AnsweringButtonAllowed(std::size_t index) {
  const int32_t code = kAnswerOrderCodes[index];
  if (code == kNoteInChordYes) return N.YesOffered != 0;
  if (code == kNoteInChordNo) return N.NoOffered != 0;
  return true;
}

// The list item number is itself used as the instrument value of the live voices. Choices from a
// list other than 1 are ignored.
void ApplyInstrumentChoice(int32_t listId, int32_t item) {
  if (listId != 1) return;
  // Sounds until the next question gives the voices Flute again.
  N.Instrument = EarChooseInstrument(N.InstrumentList, item);
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = item;
}

// One constant ties together the unit, its cells, the two button orders and the callbacks. It is
// used as a template argument below, so it must keep static storage and cannot become a local
// variable.
const EarScreen kScreen = {kNoteInChordUnit, C, AnswerOrder, QuitOrder, NoteInChordLessonButtonHit,
                           AnsweringButtonAllowed, ApplyInstrumentChoice};

// HandleNoteInChordLessonAction runs its actions with this template in every step, while the input
// routines use CurrentTemplate.
ScreenTemplate AnswerTemplate() { return EarAnswerTemplate<kScreen>(); }

ScreenTemplate CurrentTemplate() { return EarCurrentTemplate<kScreen>(); }

// Live voice 1 carries the lowest chord note or the single note, whichever plays.
void ChordNoteIntoVoice1() { EarSetVoicePitch(1, N.ChordVoices[0].Pitch); }
// This overwrites the lowest chord note in live voice 1 but not in N.ChordVoices[0], from which
// ChordNoteIntoVoice1 brings it back. Live voices 2 and 3 keep their chord notes.
void SingleNoteIntoVoice1() { EarSetVoicePitch(1, N.SingleNote); }

// Needed before the single note plays, because a spatial help may have left voice 1 panned to a
// side. Without a current sound layer nothing is done.
void PanVoice1ToMiddle() {
  if (VoiceSoundLayer* layer = CurrentVoiceSoundLayer())
    SetSourcePan(layer->VoiceSource(1), 0, LiveVoices[1].SourcePosition);
}

// The pair tells the drawing what is heard: 1,0 the chord, 0,1 the single note, 1,1 the chord one
// note after the other, 0,0 silence. Set both together, since MarkChordStaff and MarkSingleStaff
// read the combination.
void Sounding(uint8_t chord, uint8_t single) {
  N.ChordSounding = chord;
  N.SingleSounding = single;
}
}  // namespace

// --- question building --------------------------------------------------------------

void CheckNoteInChordPart(const EarLessonUnit&, int32_t partIndex) {
  // Assist is reduced to yes or no here just as BuildNoteInChordQuestion reduces CurrentPartAssist
  // to N.Chromatic; the check and the building have to agree on it.
  const ExercisePart& p = ExerciseParts[partIndex];
  CheckEarChordPart(partIndex, 3, 1, p.Assist != 0, false, kStopNoteInChordPartNarrow, kStopNoteInChordPitches);
}

// Compares exact pitches, so an octave does not count: with the chord 20, 24, 27 the note 24 is
// contained, 32 is not. It reads N.ChordVoices and not the live voices, because live voice 1 may
// hold the single note at that moment, which would make the answer yes by itself.
bool NoteInChordContained() {
  return std::any_of(N.ChordVoices, N.ChordVoices + 3, [](const VoiceRecord& v) { return v.Pitch == N.SingleNote; });
}

// Fills the live voices first, takes the sorted chord from them into N.ChordVoices, and then draws
// the single note around that chord. The sounding starts here as well, so PrepareStep only has to
// draw and tick.
void BuildNoteInChordQuestion() {
  const ExercisePart& part = ExerciseParts[C.PartIndex];
  ResetVoices(27);
  for (int32_t k = 1; k <= 3; ++k) LiveVoices[k].Instrument = Flute;
  N.NoteCount = 3;
  EarChordRange(part, CurrentTessitura, N.LowNote, N.HighNote);
  // The mode decides what varies: 0 nothing, 1 the quality, 2 the inversion, 3 both, 4 random
  // notes. Major + RandomBelow(4) relies on four qualities with consecutive values starting at
  // Major. A mode outside 0..4 leaves Quality and Inversion as they stand.
  switch (part.Mode) {
    case 0: N.Quality = Major; N.Inversion = 0; break;
    case 1: N.Quality = Major + RandomBelow(4); N.Inversion = 0; break;
    case 2: N.Quality = Major; N.Inversion = RandomBelow(3); break;
    case 3:
      N.Quality = Major + RandomBelow(4);
      N.Inversion = RandomBelow(3);
      break;
    case 4: N.Quality = RandomNotes; N.Inversion = 0; break;
    default: break;
  }
  N.Chromatic = CurrentPartAssist != 0 ? 1 : 0;
  VoiceRecord copy;
  // Voice 1 has to be built first, because voices 2 and 3 are given its pitch; voice 1 itself gets
  // 0. The chord is read back from LiveVoices afterwards, and copy is not used again.
  for (int32_t v = 1; v <= 3; ++v)
    BuildChordVoice(0, N.LowNote, N.HighNote, N.Chromatic != 0, v, 2, N.Quality, N.Inversion,
                    v == 1 ? 0 : LiveVoices[1].Pitch, copy);
  for (int32_t k = 0; k < 3; ++k) N.ChordVoices[k] = LiveVoices[k + 1];
  // From here on ChordVoices[0] is the lowest note and ChordVoices[2] the highest. The range of
  // the single note, ChordNoteIntoVoice1 and MoveFromC all depend on this order.
  std::sort(N.ChordVoices, N.ChordVoices + 3, [](const VoiceRecord& a, const VoiceRecord& b) { return a.Pitch < b.Pitch; });
  for (int32_t k = 0; k < 3; ++k) {
    N.ChordVoices[k].Number = k + 1;
    // Takes the X of the live slot before the next line overwrites that slot. Pitches 27, 20, 24
    // in voices 1..3 thus become 20, 24, 27, while each slot keeps its own place on the staff.
    N.ChordVoices[k].X = LiveVoices[k + 1].X;
    LiveVoices[k + 1] = N.ChordVoices[k];
  }

  // The redraws make a contained note likelier than one uniform draw would.
  const int32_t lo = std::max(3, N.ChordVoices[0].Pitch - 4);
  // The single note may lie up to 4 semitones outside the chord, but stays within 3..51. For the
  // chord 20, 24, 27 the range is 16..31, which gives 16 candidates.
  const int32_t hi = std::min(51, N.ChordVoices[2].Pitch + 4);
  N.SingleNote = lo + RandomBelow(hi - lo + 1);
  // Up to three further draws, ended early by a contained note. With 3 chord notes among 16
  // candidates one draw hits with about 19 percent, four draws together with about 56 percent.
  for (int32_t again = 0; again < 3 && !NoteInChordContained(); ++again) N.SingleNote = lo + RandomBelow(hi - lo + 1);

  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = k <= 3 ? 1 : 0;
  PackActiveVoices();
  EarCopyLiveToPlayed();

  // These are the five buttons whose helps pass through EarApplyHelpCap; a new help with a cap
  // belongs in this list too.
  for (ButtonRecord* b : {&N.Spatial, &N.Arpeggiated, &N.FromC, &N.ShowChord, &N.ShowSingle}) EarFreshenHelp(*b);
  // The feedback of the previous question turned the answer buttons yellow or green, so their
  // plain kind has to be restored here.
  N.Yes.Kind = PushButton;
  N.No.Kind = PushButton;
  N.YesOffered = N.NoOffered = 1;

  MarkAllVoicesSounding();
  StartChordPlayback(13, 10);
  Sounding(1, 0);
  EarStartQuestionCells(kNoteInChordUnit, C, -1);
  // Both notes start hidden behind the sounding icon; only the two show helps set these cells
  // again.
  N.ChordShown = 0;
  N.SingleShown = 0;
}

// --- routines of the frame ------------------------------------------------------

void StopNoteInChordLessonNarrator() { StopEarNarrator(kNoteInChordUnit, C); }
void SetNoteInChordLessonFrame(int32_t n) { SetEarFrame(C, n); }
void AdvanceNoteInChordLessonFrame() { AdvanceEarFrame(C); }
void NextNoteInChordLessonPhase() { NextEarLessonPhase(kNoteInChordUnit, C); }
void DrawNoteInChordLessonScorePanel() { DrawEarScorePanel(kNoteInChordUnit, C); }
void NoteInChordLessonStatisticsHook() {}

void CreateNoteInChordLessonButtons() {
  CreateEarUnitButtons(C, kButtons, kAnswerOrderCodes, AnswerOrder, QuitOrder);
}

int32_t NoteInChordLessonButtonHit(ButtonRecord& rec) { return EarButtonsIdleBut(kButtons, rec, C.Actions); }

// --- helps and actions ----------------------------------------------------------

namespace {
// Shifts the chord so that its lowest note lands on the tessitura's C, and the single note by the
// same amount, which keeps the correct answer unchanged. If that C were 16, the chord 20, 24, 27
// with single note 22 would get the shift 4 and become 16, 20, 23 with 18.
void MoveFromC() {
  const int32_t t = CurrentTessitura;
  // Without a tessitura there is no C to move to: the question stays.
  N.FromCShift = t >= 1 && t <= 3 ? N.ChordVoices[0].Pitch - EarTessituraC(t) : 0;
  for (int32_t k = 1; k <= 3; ++k) EarSetVoicePitch(k, N.ChordVoices[k - 1].Pitch - N.FromCShift);
  N.SingleNote -= N.FromCShift;
  // The moved pitches must go back into N.ChordVoices, since containment, drawing and every later
  // ChordNoteIntoVoice1 read them there.
  for (int32_t k = 0; k < 3; ++k) N.ChordVoices[k] = LiveVoices[k + 1];
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = k <= 3 ? 1 : 0;
  EarCopyLiveToPlayed();
  StopAllVoices();
  for (int32_t k = 1; k <= 3; ++k) {
    PlayVoice(k, N.NoteCount);
    MarkVoiceSounding(k);
  }
  RecordPlayingSlots(3);
}

// Each help loads voice 1, marks the voices, starts playback and then records in Sounding what is
// heard. Hearing the chord or the single note plainly has no cap; the others pass 16 for spatial,
// 8 for from C, 4 for arpeggiated, 2 for showing the chord and 1 for showing the single note.
void Help(int32_t code) {
  bool first = false;
  bool lowered = false;
  switch (code) {
    case kNoteInChordSimultanious:
      ChordNoteIntoVoice1();
      // One common X for all voices, followed by panning, undoes an earlier spatial spread.
      for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = 332;
      EarPanVoicesByX();
      MarkAllVoicesSounding();
      StartChordPlayback(11, 0);
      Sounding(1, 0);
      break;
    case kNoteInChordHearSingle:
      SingleNoteIntoVoice1();
      PanVoice1ToMiddle();
      MarkAllVoicesSounding();
      StartChordPlayback(6, 0);
      Sounding(0, 1);
      break;
    case kNoteInChordSpatial:
      ChordNoteIntoVoice1();
      MarkAllVoicesSounding();
      lowered = EarApplyHelpCap(N.Spatial, 16, first);
      StartChordPlayback(first && lowered ? 13 : 11, 0);
      // The spread must come before EarPanVoicesByX, which works from the X positions.
      SpreadVoicesSpatially(N.NoteCount);
      EarPanVoicesByX();
      Sounding(1, 0);
      break;
    case kNoteInChordArpeggiated:
      ChordNoteIntoVoice1();
      UpdatePlayedVoiceCount();
      ClearVoicesSounding();
      MarkSoundingVoices = true;
      lowered = EarApplyHelpCap(N.Arpeggiated, 4, first);
      StartChordPlayback(first && lowered ? 14 : 12, 0);
      // Both flags at once are the sign for MarkChordStaff to follow the playback state note by
      // note.
      Sounding(1, 1);
      break;
    case kNoteInChordFromC:
      ChordNoteIntoVoice1();
      UpdatePlayedVoiceCount();
      MarkAllVoicesSounding();
      lowered = EarApplyHelpCap(N.FromC, 8, first);
      // EarApplyHelpCap has to run before this, because it sets first. Later presses replay the
      // chord that was already moved.
      if (first) MoveFromC();
      StartChordPlayback(first && lowered ? 13 : 11, 0);
      Sounding(1, 0);
      break;
    case kNoteInChordShowChord:
      ChordNoteIntoVoice1();
      UpdatePlayedVoiceCount();
      MarkAllVoicesSounding();
      N.ChordShown = 1;
      lowered = EarApplyHelpCap(N.ShowChord, 2, first);
      StartChordPlayback(first && lowered ? 13 : 11, 0);
      Sounding(1, 0);
      break;
    case kNoteInChordShowSingle:
      SingleNoteIntoVoice1();
      UpdatePlayedVoiceCount();
      PanVoice1ToMiddle();
      MarkAllVoicesSounding();
      N.SingleShown = 1;
      lowered = EarApplyHelpCap(N.ShowSingle, 1, first);
      StartChordPlayback(first && lowered ? 2 : 6, 0);
      Sounding(0, 1);
      break;
    default:
      break;
  }
}
}  // namespace

// Runs one action and then clears it. Quit returns from within the switch, so the tidying of
// button, prompt and pending code below it is skipped.
void HandleNoteInChordLessonAction() {
  const int32_t code = RunToolkitActions(AnswerTemplate());
  if (code <= 0) return;
  switch (code) {
    case kNoteInChordQuit:
      EarQuit(kNoteInChordUnit, C);
      return;
    case kNoteInChordInstrumentList:
      EarOpenInstrumentList(N.InstrumentList);
      break;
    case kNoteInChordSimultanious:
    case kNoteInChordHearSingle:
    case kNoteInChordSpatial:
    case kNoteInChordArpeggiated:
    case kNoteInChordFromC:
    case kNoteInChordShowChord:
    case kNoteInChordShowSingle:
      Help(code);
      break;
    case kNoteInChordYes:
      // 2 stands for yes and 1 for no; AnsweringStep takes a value other than -1 as an answer
      // given, and FeedbackStep compares with these numbers.
      C.GivenAnswer = 2;
      break;
    case kNoteInChordNo:
      C.GivenAnswer = 1;
      break;
    default:
      return;  // no action of this screen: the code stays
  }
  if (const EarButtonSpec* s = EarButtonOfCode(kButtons, code)) s->record->VisualState = IdleState;
  // The instrument list is the exception: opening it leaves the prompt as it is.
  if (code != kNoteInChordInstrumentList) PromptLine.clear();
  C.Actions.PendingAction = 0;
}

// --- drawing ----------------------------------------------------------------------

namespace {
void Blue(const std::string& s, int32_t x, int32_t y) { EarText(s, x, y, 0.0f, 0.0f, 0.8f); }
void Green(const std::string& s, int32_t x, int32_t y) { EarText(s, x, y, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f); }
void Red(const std::string& s, int32_t x, int32_t y) { EarText(s, x, y, kTextRed.r, kTextRed.g, kTextRed.b, 0.4f); }

// While the chord plays one note after another only the note now sounding wobbles.
void MarkChordStaff() {
  ClearVoicesSounding();
  if (N.ChordSounding && N.SingleSounding) {
    // States 12 and 15 belong to the first note, 16 to the second and 18 to the third. In other
    // states no note is marked, which includes 14, one of the two states from which the arpeggio
    // is started.
    const int32_t s = ChordPlaybackState;
    if (s == 12 || s == 15) MarkVoiceSounding(1);
    if (s == 16) MarkVoiceSounding(2);
    if (s == 18) MarkVoiceSounding(3);
  } else if (N.ChordSounding) {
    MarkAllVoicesSounding();
  }
}

void MarkSingleStaff() {
  ClearVoicesSounding();
  // The single flag alone is not enough, because it is also set while the chord is arpeggiated.
  if (N.SingleSounding && !N.ChordSounding) MarkAllVoicesSounding();
}

// Draws the chord with its lowest note lent into live voice 1, then gives
// live voice 1 back.
template <typename Draw>
void WithChordInVoice1(Draw draw) {
  N.SpareVoice = LiveVoices[1];
  ChordNoteIntoVoice1();
  draw();
  // Restoring the saved record would also bring back its old Sounding mark, so the mark as it
  // stands after drawing is carried over.
  const int32_t sounding = LiveVoices[1].Sounding;
  LiveVoices[1] = N.SpareVoice;
  LiveVoices[1].Sounding = sounding;
}

void DrawRightStaff() {
  DrawGrandStaffLines(600, 1090, 1060);
  DrawStaffClefs(600);
  DrawStaffKeySignature(600);
}

void DrawFrames() {
  DrawEarStaffBox();
  DrawEarOutline(765, 862, 312, 620, 0.8f, 0.0f, 0.0f, 0.4f);
  EarText("Chord", 303, 295);
  EarText("SingleNote", 765, 295);
}

void DrawQuestionBox() {
  DrawEarOutline(755, 1067, 130, 270, 0.0f, 0.0f, 0.8f, 0.4f);
  Blue("Was the single note ", 770, 255);
  Blue("contained in the chord?", 770, 235);
}

// Runs before the frame is shown (EarSoundThenSwap): a sound it starts
// waits for no drawing.
void SoundStep() {
  // The tick comes before the test, so the flags drop in the same pass in which playback reaches
  // state 0. Callers draw first, so the picture shows the change one frame later.
  StepWobble(WobbleCounter);
  ChordPlaybackTick();
  if (ChordPlaybackState == 0) Sounding(0, 0);
}

void DrawQuestionScreen(bool answering, const char* hint, int32_t hintPose) {
  BeginScreenFrame();
  DrawEarTitle((answering ? "Single Note in Chord?: " : "single note in chord?: ") + ProgressWords(ProgressName));
  DrawFrames();
  DrawEarStaff();
  // Both mark routines rewrite the same live voice marks, so each must stay directly before the
  // drawing of its own staff.
  MarkChordStaff();
  if (N.ChordShown)
    WithChordInVoice1([] { DrawVoicesOnStaff(false, 0, 0, 0, 0); });
  else
    DrawSoundingIcon(332);
  DrawRightStaff();
  MarkSingleStaff();
  if (N.SingleShown)
    DrawNoteAtPitch(800, 0, N.SingleNote, 0);
  else
    DrawSoundingIcon(800);
  DrawNoteInChordLessonScorePanel();
  DrawPointsToEarn();
  DrawQuestionBox();
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.8f);
  DrawEarNavigationBox(C, answering ? "Quit Exercise ... " : "Quit Exercise ... ", 28);
  DrawEarLineAt120();
  DrawNoteInChordLessonQuitButton();
  DrawNoteInChordLessonButtons();
  DrawOpenList();
  DrawLessonHintBarOrAlert(hintPose, hint);
}

void DrawFeedbackScreen(int32_t f) {
  const bool right = N.AnswerWrong == 0;
  const bool contained = NoteInChordContained();
  BeginScreenFrame();
  DrawEarTitle("Single Note in Chord? ");
  if (right) {
    Green("Your", 245, 650);
    Green("Answer", 245, 630);
  } else {
    Red("Your", 245, 650);
    Red("Answer", 245, 630);
  }
  Green("Correct", 375, 650);
  Green("Answer", 375, 630);
  DrawFrames();
  DrawEarStaff();
  // Before frame 103 no note is marked as sounding, even if playback from the answering step is
  // still running.
  const bool marks = f >= 103;
  ClearVoicesSounding();
  if (marks && N.ChordSounding) MarkAllVoicesSounding();
  // The chord stands at 240 and the single note at 424 on the same staff, which leaves room
  // between them for the line drawn later from 277 to 412.
  WithChordInVoice1([] { DrawVoicesAtX(240, 0); });
  ClearVoicesSounding();
  if (marks && N.SingleSounding) MarkAllVoicesSounding();
  DrawNoteAtPitch(424, 0, N.SingleNote, 0);
  DrawRightStaff();
  DrawNoteAtPitch(800, 0, N.SingleNote, 0);
  DrawNoteInChordLessonScorePanel();
  DrawPointsToEarn();
  DrawQuestionBox();
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.8f);
  DrawEarNavigationBox(C, "Quit Exercise ... ", 28);
  DrawEarLineAt120();
  // 250.0 keeps the division from being cut to whole numbers: frame 60 gives 0, frame 61 about 5.8
  // and frame 62 about 11.6.
  if (f <= 62) DrawEarProgressBar(250.0 * (f - 60) / 43.0);
  if (f >= 158 && f <= 247) {
    // The single note's line: green on a chord note, red beside the chord.
    if (contained)
      glColor4f(0.0f, 0.533f, 0.0f, 0.8f);
    else
      glColor4f(1.0f, 0.0f, 0.0f, 0.4f);
    const int32_t y = StaffHeadY(SemitoneToStaffCode(N.SingleNote));
    FillRect(277, y - 1, 412, y + 2, -5);
    Blue("Correct Answer:", 770, 165);
    EarLargeText(contained ? "Yes" : "No", 810, 140, 0.0f, 0.0f, 0.8f);
  }
  DrawNoteInChordLessonQuitButton();
  DrawNoteInChordLessonButtons();
  DrawLessonHintBarOrAlert(3, "See the answer");
}

// --- steps --------------------------------------------------------------------

void PrepareStep() {
  // In this step QuestionReady means that the question is built, so building happens once and not
  // on every frame.
  if (!C.QuestionReady) BuildNoteInChordQuestion();
  if (EarActionWaiting(C)) {
    HandleNoteInChordLessonAction();
    return;
  }
  DrawQuestionScreen(false, "Listen to the chord", 5);
  SoundStep();
  EarSwap();
  if (C.Frame.value >= 100) {
    StopAllVoices();
    Sounding(0, 0);
    // Clearing the flag hands over to AnsweringStep, which reads 0 as the single note not yet
    // started. The phase is raised before NextNoteInChordLessonPhase is called.
    C.QuestionReady = 0;
    C.LessonPhase += 1;
    NextNoteInChordLessonPhase();
  }
  AdvanceNoteInChordLessonFrame();
}

void AnsweringStep() {
  // Starts the single note once on entering the step. ChordSounding needs no reset here, since
  // PrepareStep cleared both flags when it ended.
  if (!C.QuestionReady) {
    SingleNoteIntoVoice1();
    MarkAllVoicesSounding();
    StartChordPlayback(6, 0);
    N.SingleSounding = 1;
    C.QuestionReady = 1;
  }
  if (EarActionWaiting(C)) {
    HandleNoteInChordLessonAction();
    return;
  }
  if (N.SingleSounding)
    DrawQuestionScreen(true, "Listen to the single note", 5);
  else if (N.ChordSounding)
    DrawQuestionScreen(true, "Listen to the chord", 5);
  else
    DrawQuestionScreen(true, "Single Note contained in chord?", 4);
  SoundStep();
  EarSwap();
  EarAnsweringFrameEnd(kNoteInChordUnit, C, C.GivenAnswer != -1);
  AdvanceNoteInChordLessonFrame();
}

void FeedbackStep() {
  // Returning here leaves out the frame advance at the end of the step, so an action does not by
  // itself use up the frames 60, 115 or 158, on which the work below depends.
  if (EarActionWaiting(C)) {
    HandleNoteInChordLessonAction();
    return;
  }
  const bool contained = NoteInChordContained();
  // Right are yes with a contained note and no with one that is not; everything else counts as
  // wrong. This must be settled before EarFeedbackFrameWork, which is told whether the answer was
  // right.
  N.AnswerWrong = (contained && C.GivenAnswer == 2) || (!contained && C.GivenAnswer == 1) ? 0 : 1;
  const int32_t f = C.Frame.value;
  const FeedbackMoment moment = EarFeedbackFrameWork(kNoteInChordUnit, C, N.AnswerWrong == 0);
  // Once the step has been left, nothing more may be drawn or advanced for it.
  if (moment == FeedbackMoment::Left) return;
  if (f == 60) {
    // Whatever still sounds from the answering sounds on.
    StopSource(Sources[4]);
    ButtonRecord& given = C.GivenAnswer == 2 ? N.Yes : N.No;
    given.Kind = YellowFilledButton;
  } else if (f == 115) {
    ChordNoteIntoVoice1();
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = 332;
    EarPanVoicesByX();
    MarkAllVoicesSounding();
    StartChordPlayback(11, 0);
    Sounding(1, 0);
  } else if (f == 158) {
    StopSource(Sources[1]);
    SingleNoteIntoVoice1();
    PanVoice1ToMiddle();
    MarkAllVoicesSounding();
    StartChordPlayback(6, 0);
    Sounding(0, 1);
  }
  // Runs after the yellow marking of frame 60, so a right answer turns from yellow to green, while
  // after a wrong one the given button stays yellow beside the green one.
  if (f >= 158 && f <= 247) (contained ? N.Yes : N.No).Kind = GreenFilledButton;
  if (moment == FeedbackMoment::Scored && C.QuestionReady == 0) {
    StopAllVoices();
    Sounding(0, 0);
  }
  DrawFeedbackScreen(f);
  SoundStep();
  EarSwap();
  AdvanceNoteInChordLessonFrame();
}
}  // namespace

void DrawNoteInChordLessonQuitButton() { DrawButton(N.Quit); }

void DrawNoteInChordLessonButtons() {
  for (ButtonRecord* b : {&N.ShowChord, &N.ShowSingle, &N.HearChord, &N.HearSingle, &N.Arpeggiated, &N.FromC,
                          &N.Spatial, &N.InstrumentList})
    DrawButton(*b);
  if (N.YesOffered) DrawButton(N.Yes);
  if (N.NoOffered) DrawButton(N.No);
}

void NoteInChordLessonDisplay() {
  // Designated initializers must follow the order in which the struct declares its members. The
  // beforeWait routine clears the sounding flags, so no staff keeps its notes marked through the
  // wait.
  EarRunDisplay(kNoteInChordUnit, C,
                {.handleAction = HandleNoteInChordLessonAction,
                 .statisticsHook = NoteInChordLessonStatisticsHook,
                 .answering = AnsweringStep,
                 .feedback = FeedbackStep,
                 .prepareExercise = PrepareStep,
                 .beforeWait = [] { Sounding(0, 0); }});
}

// --- input ------------------------------------------------------------------------

void NoteInChordLessonKeyboard(unsigned char key, int, int) {
  EarLessonKeyboard(kNoteInChordUnit, C, key, CurrentTemplate());
}
void NoteInChordLessonSpecialKey(int, int, int) {}
void NoteInChordLessonMouse(int button, int state, int x, int y) {
  // Hands over the function CurrentTemplate itself and not its result, unlike the keyboard and
  // motion routines, which build the template at the call.
  EarTemplateMouse(kNoteInChordUnit, C, CurrentTemplate, button, state, x, y);
}
void NoteInChordLessonMotion(int x, int y) { TemplateMotion(CurrentTemplate(), x, y); }
void NoteInChordLessonPassiveMotion(int x, int y) { TemplatePassiveMotion(CurrentTemplate(), x, y); }

HitOrders NoteInChordLessonHitOrders() { return SameHitOrders(CurrentTemplate().buttons); }
