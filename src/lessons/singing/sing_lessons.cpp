/*
 * Runs the two sing-a-note exercises, one with a chord to sing to and one with a voice left out of
 * the chord, as a step machine driven by Progress. Display enters the step in force on a tick:
 * preparation, wait and options, then chord, take and feedback for a part, and at the end
 * statistics and the result screen. A SingLessonScreen row carries what differs, and the step
 * templates are instantiated with such a row. HandleAction works off pending action codes inside
 * the steps. The second half holds steps and helpers that know a screen only through
 * SingScreenCells and SingScreenRoutines, so other singing screens can share them. Song position,
 * points and the tick clock are globals, so the order of the reset calls between steps matters.
 */
#include "lessons/singing/sing_lessons.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <array>
#include <span>

#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/note_panel.h"
#include "singing/pitch_graph.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "singing/screen_sounds.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/count_curve.h"
#include "singing/part_repeat.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"

// Index: the screens' rows; names and rules; buttons and input; actions;
// drawing pieces; the course (steps 0..9); the screens' routine sets.

SingLessonCells SingTriadNoteLesson;
SingLessonCells SingMissingNoteLesson;

namespace {

// What tells the screens apart.
struct SingLessonScreen {
  // The row points at the global cells and does not own them. Its routines take no screen
  // argument, so a row must name the cells and the routines of the same screen.
  SingLessonCells* c;
  TakeCells* take;
  // Picks the branch inside the shared steps: the chord size, the hidden voice, the info panel and
  // the wording of the message boxes.
  bool missingNote;
  bool (*captureBlock)();
  void (*analyseBlock)();
  void (*stopSinging)();
  void (*startPageTurn)(void*, int32_t);
  const char* waitTitle;
  const char* selectTitle;
  const char* takeTitle;
};

// The row is filled by position. The two void routines for analysis and stopping have the same
// signature, so swapping them would compile and go unnoticed.
const SingLessonScreen kTriad = {&SingTriadNoteLesson,
                                 &SingTriadNoteLessonTake,
                                 false,
                                 CaptureSingTriadNoteLessonBlock,
                                 AnalyseSingTriadNoteLessonBlock,
                                 StopSingTriadNoteLessonSinging,
                                 SingTriadNoteLessonStartPageTurn,
                                 "Exercise Sing the note: ",
                                 "Sing the note: ",
                                 "Sing the note: "};
const SingLessonScreen kMissing = {&SingMissingNoteLesson,
                                   &SingMissingNoteLessonTake,
                                   true,
                                   CaptureSingMissingNoteLessonBlock,
                                   AnalyseSingMissingNoteLessonBlock,
                                   StopSingMissingNoteLessonSinging,
                                   SingMissingNoteLessonStartPageTurn,
                                   "Exercise Sing the missing note: ",
                                   "Sing the missing note: ",
                                   "Sing the missing note: "};

// Paired by index with kProgressNames: value 12 stands at index 10 and so reads "finish". Values
// 10 and 11 have no name, and Display stops the program on them. A new step needs an entry in both
// arrays at the same index.
constexpr int32_t kNamedValues[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12};
constexpr const char* kProgressNames[] = {"preparation",     "waitInitialisation", "prepareBarCountOff",
                                          "BarCountOff",     "MakeSelections",     "PrepareChord",
                                          "animation1",      "showPitchCurve",     "DemoExercisePart1",
                                          "statistics",      "finish"};

// The chord size of a lesson: a seventh chord in lesson 24, else a triad.
int32_t ChordSizeOfLesson(const SingLessonScreen& s) {
  if (s.missingNote) return CurrentLesson == 24 ? 4 : 3;
  return (CurrentLesson == 8 || CurrentLesson == 11 || CurrentLesson == 13) ? 3 : -1;
}

// --- buttons ----------------------------------------------------------------------

// Creation order: Skip, Quit, instrument, Simultanious, Spatial, Arpeggiated, NotesOnStaff, Go.
std::array<EarButtonSpec, 8> ButtonSpecs(SingLessonCells& c) {
  // The specs keep pointers to the button records inside c, so c has to outlive them; both callers
  // pass a global. The button captioned "Simultaneous" carries the reset action, because sounding
  // the notes together is what remains when the other helps are off.
  return {{
      SingSkipSpec(c),
      SingQuitSpec(c),
      SingInstrumentSpec(c),
      {&c.SimultaneousButton, "Simultaneous", PushButton, 135, 250, 255, 273, kSingResetOptions,
       "Click to reset all options", "Release Button to reset all options"},
      {&c.SpatialButton, "Spatial", PushButton, 255, 370, 255, 273, kSingSpatial,
       "Click to hear the notes spatially distributed", "Release Button to hear the notes spatially distributed"},
      {&c.ArpeggiatedButton, "Arpeggiated", PushButton, 375, 490, 255, 273, kSingArpeggiated,
       "Click to hear the notes one after the other", "Release Button to hear the notes one after the other"},
      {&c.NotesOnStaffButton, "NotesOnStaff", PushButton, 135, 250, 233, 251, kSingNotesOnStaff,
       "Click to see the notes on the staff", "Release button to see the notes on the staff"},
      SingGoSpec(c, kSingGo),
  }};
}

// Built once at start-up. The hit-test arrays further down copy from these, so the definitions
// must stay in this order: globals within one source file are initialised from top to bottom.
std::array<EarButtonSpec, 8> TriadSpecs = ButtonSpecs(SingTriadNoteLesson);
std::array<EarButtonSpec, 8> MissingSpecs = ButtonSpecs(SingMissingNoteLesson);

std::span<const EarButtonSpec> SpecsOf(const SingLessonScreen& s) {
  return s.missingNote ? std::span<const EarButtonSpec>(MissingSpecs) : std::span<const EarButtonSpec>(TriadSpecs);
}

// Hit-test order: Quit, Skip, NotesOnStaff, Go, Simultanious, Spatial, Arpeggiated, instrument.
constexpr int32_t kHitOrder[] = {1, 0, 6, 7, 3, 4, 5, 2};
// The entries of kHitOrder are indices into ButtonSpecs. A button added to the specs cannot be hit
// until its index is listed there too: {1, 0, ...} means that Quit (spec 1) is tested before Skip
// (spec 0).
constexpr std::size_t kHitOrderSize = std::size(kHitOrder);
std::array<ScreenButton, kHitOrderSize> HitOrder(std::span<const EarButtonSpec> specs) {
  std::array<ScreenButton, kHitOrderSize> order;
  for (std::size_t i = 0; i < kHitOrderSize; ++i) order[i] = EarScreenButton(specs[kHitOrder[i]]);
  return order;
}
std::array<ScreenButton, kHitOrderSize> TriadOrder = HitOrder(TriadSpecs);
std::array<ScreenButton, kHitOrderSize> MissingOrder = HitOrder(MissingSpecs);

// Pointer input counts in the options step (every button) and in the chord,
// take and feedback steps (Quit and Skip only).
bool AcceptsPointer(const SingLessonCells& c) { return c.Progress >= 3 && c.Progress <= 8; }
// The index counts in hit-test order, not in creation order: 0 is Quit and 1 is Skip. Moving
// either of them back in kHitOrder would lock it during the take and let another button through.
bool ButtonAllowed(const SingLessonCells& c, std::size_t index) { return c.Progress == 4 || index < 2; }

// The screen is a template argument rather than a parameter. The lambdas can therefore reach its
// cells without capturing anything, which they must not do if they are to be stored as plain
// function pointers.
template <const SingLessonScreen& S>
ScreenTemplate TemplateOf() {
  ScreenTemplate t;
  t.cells = &S.c->Actions;
  t.buttons = S.missingNote ? std::span<const ScreenButton>(MissingOrder) : std::span<const ScreenButton>(TriadOrder);
  t.acceptsInput = [] { return AcceptsPointer(*S.c); };
  t.buttonAllowed = [](std::size_t index) { return ButtonAllowed(*S.c, index); };
  t.buttonHit = [](ButtonRecord& rec) { return EarButtonsIdleBut(SpecsOf(S), rec, S.c->Actions); };
  t.applyListChoice = [](int32_t listId, int32_t item) { ApplySingInstrumentChoice(*S.c, listId, item); };
  return t;
}

// Setting Progress to 0 makes the next Display start the course from its preparation step.
void CreateButtons(const SingLessonScreen& s) {
  s.c->Progress = 0;
  CreateEarButtons(SpecsOf(s));
  TextFont = 2;
}

void Keyboard(SingLessonCells& c, unsigned char key, const ScreenTemplate& current) {
  SingLessonKeyboardRule(c.Progress, c.Actions, c.QuitButton, key, current);
}

// --- actions ------------------------------------------------------------------------

void SetHelp(ButtonRecord& b, uint8_t& cell, bool on) {
  // The button's On flag runs against the cell: a help in force stores Kind ToggleButton, On 0 and
  // cell 1, and a help switched off stores PushButton, On 1 and cell 0. Changing one of the three
  // alone would make the button disagree with what is played.
  b.Kind = on ? ToggleButton : PushButton;
  b.On = on ? 0 : 1;
  cell = on ? 1 : 0;
}

// Has to follow a change of a help cell, since DrawSingScore shows the stored multiplier and
// CloseSingTake scores with it.
void ApplyMultiplier(SingLessonCells& c) {
  c.HelpMultiplier = SingHelpMultiplier(c.PlaySpatial != 0, c.PlayArpeggiated != 0, c.ShowNotes != 0);
}

// Pan follows the voice's X on the staff, with 332 as the centre and 96 pixels as the full swing:
// X 332 gives 0, X 380 gives 50 and X 428 gives 100. Without a sound layer there is nothing to pan
// and the call does nothing.
void PanLiveVoices() {
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  if (layer == nullptr) return;
  for (int32_t k = 1; k <= 4; ++k)
    SetSourcePan(layer->VoiceSource(k), Round((LiveVoices[k].X - 332) / 96.0 * 100), LiveVoices[k].SourcePosition);
}

// A help's button clicked: the help turns over and the multiplier follows.
void ToggleHelp(SingLessonCells& c, ButtonRecord& b, uint8_t& cell) {
  UpdatePlayedVoiceCount();
  SetHelp(b, cell, cell == 0);
  ApplyMultiplier(c);
  b.VisualState = IdleState;
}

// Clears the three cells and their buttons but leaves the multiplier, BlindExercise and the voice
// positions alone. Both callers set the multiplier to 4 and BlindExercise to 1 themselves.
void HelpsOff(SingLessonCells& c) {
  SetHelp(c.SpatialButton, c.PlaySpatial, false);
  SetHelp(c.ArpeggiatedButton, c.PlayArpeggiated, false);
  SetHelp(c.NotesOnStaffButton, c.ShowNotes, false);
}

void Quit(const SingLessonScreen& s) {
  SingLessonCells& c = *s.c;
  // A chord still sounding on the missing-note screen plays on.
  if (!s.missingNote) StopAllVoices();
  // Singing is stopped before the screen changes, because after LeaveSingLessonForResult the steps
  // of this screen no longer run to do it.
  s.stopSinging();
  LeaveSingLessonForResult(c.Progress);
  c.QuitButton.VisualState = IdleState;
  PromptLine.clear();
  c.Actions.PendingAction = 0;
}

template <const SingLessonScreen& S>
void HandleAction() {
  SingLessonCells& c = *S.c;
  // The toolkit's own codes are dealt with first, and what it returns is the lesson's code. The
  // cases that break finish in EndSingArm; Quit and the default arm return without it.
  const int32_t code = RunToolkitActions(TemplateOf<S>());
  switch (code) {
    case kSingQuit:
      Quit(S);
      return;
    case kSingResetOptions:
      c.SimultaneousButton.On = c.SimultaneousButton.On != 0 ? 0 : 1;
      // The voices go back to the centre before PanLiveVoices, which derives the pan from X. In
      // the other order the old spread would stay audible.
      for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = 332;
      PanLiveVoices();
      HelpsOff(c);
      LessonOptionsCells.BlindExercise = 1;
      for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = Flute;
      c.InstrumentButton.Caption = InstrumentNames[Flute];
      c.HelpMultiplier = 4;
      c.SimultaneousButton.VisualState = IdleState;
      break;
    case kSingSpatial:
      if (c.PlaySpatial == 0) {
        SetHelp(c.SpatialButton, c.PlaySpatial, true);
        // The number of voices must be known before they are spread. Switching the help off needs
        // no count, since it sends the four live voices back to X 332.
        c.NoteCount = S.missingNote ? ChordSizeOfLesson(S) : 3;
        SpreadVoicesSpatially(c.NoteCount);
      } else {
        SetHelp(c.SpatialButton, c.PlaySpatial, false);
        for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = 332;
      }
      PanLiveVoices();
      ApplyMultiplier(c);
      c.SpatialButton.VisualState = IdleState;
      break;
    case kSingArpeggiated:
      ToggleHelp(c, c.ArpeggiatedButton, c.PlayArpeggiated);
      break;
    case kSingNotesOnStaff:
      ToggleHelp(c, c.NotesOnStaffButton, c.ShowNotes);
      // BlindExercise is the opposite of ShowNotes, and the two have to change together: the staff
      // drawing here goes by ShowNotes, while StepFeedback clears BlindExercise for a moment when
      // it draws the singing screen.
      LessonOptionsCells.BlindExercise = c.ShowNotes != 0 ? 0 : 1;
      break;
    default:
      RunSingCommonArm(c, code, kSingGo);
      return;
  }
  EndSingArm(c.Actions);
}

// --- drawing pieces ---------------------------------------------------------------------

void Text(const std::string& t, int32_t x, int32_t y, float r, float g, float b) { EarText(t, x, y, r, g, b, 0.4f); }

// The cells are non-const globals, so casting the const away to reach the button records is
// allowed. Skip is drawn during the take alone and the option buttons in step 4 alone, in line
// with what ButtonAllowed and SingSkipArm accept.
void DrawButtons(const SingLessonCells& c) {
  SingLessonCells& m = const_cast<SingLessonCells&>(c);
  DrawButton(m.QuitButton);
  if (c.Progress == 6 && SingSkipOffered()) DrawButton(m.SkipButton);
  if (c.Progress == 4) {
    for (ButtonRecord* b : {&m.NotesOnStaffButton, &m.GoButton, &m.SimultaneousButton, &m.SpatialButton,
                            &m.ArpeggiatedButton, &m.InstrumentButton})
      DrawButton(*b);
  }
}

void DrawNavigation() {
  Text("Navigation:", 755, 89, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b);
  DrawEarOutline(755, 1067, 29, 82, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  if (SingSkipOffered()) Text("Skip Note ........ ", 470, 15, 0, 0, 0);
  Text("Quit Exercise ... ", 760, 60, 0, 0, 0);
}

void DrawControls(const SingLessonCells& c) {
  DrawEarLineAt120();
  DrawNavigation();
  DrawButtons(c);
}

// The missing-note screen's box starts further left: with the right edge at 1067 it is 467 pixels
// wide instead of 312, which its longer lines need.
int32_t MessageBoxLeft(const SingLessonScreen& s) { return s.missingNote ? 600 : 755; }

void DrawMessageBox(const SingLessonScreen& s, int32_t top, std::initializer_list<std::pair<int32_t, std::string>> lines) {
  DrawSingMessageBox(MessageBoxLeft(s), MessageBoxLeft(s) + 7, top, lines);
}

// The missing voice left out of the played voices, or put back; the
// count becomes the number of voices played.
void PackWithMissing(SingLessonCells& c, bool active) {
  // MissingVoice is 0 until StartChordMissing has chosen a voice, and the call then changes
  // nothing. Otherwise NoteCount is recounted from the Active flags: a triad gives 2 with the
  // voice left out and 3 with it put back, a seventh chord 3 and 4. Code that reads NoteCount
  // afterwards depends on which of the two calls came last.
  if (c.MissingVoice < 1) return;
  LiveVoices[c.MissingVoice].Active = active ? 1 : 0;
  PackActiveVoices();
  c.NoteCount = 0;
  for (int32_t k = 1; k <= 4; ++k) c.NoteCount += LiveVoices[k].Active != 0;
}
void LeaveOutMissing(SingLessonCells& c) { PackWithMissing(c, false); }
void PutBackMissing(SingLessonCells& c) { PackWithMissing(c, true); }

// The chord on the staff at full gain, or the loudspeaker icon. skip: the
// live voice left out of the drawing (0 none).
void DrawChordOrIcon(const SingLessonScreen& s, bool show, int32_t skip) {
  if (!show) {
    DrawSoundingIcon(332);
    return;
  }
  DrawSingChordAtFullGain(*s.c, s.missingNote ? 4 : 3, skip, 0, 0);
}

void DrawInfoPanel(SingLessonCells& c, int32_t notes) {
  int32_t* i = c.InfoCells;
  DrawNoteInfoPanel(1, false, 0, 625, 1005, 135, 227, notes, 0, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8],
                    i[9]);
}

// The complete chord's panel on the missing-note screen.
void DrawCompleteChordPanel(const SingLessonScreen& s) {
  SingLessonCells& c = *s.c;
  // Remembers whether the voice was left out, so that the panel can count the whole chord and the
  // caller still finds the voices as it left them.
  const bool wasOut = c.MissingVoice > 0 && LiveVoices[c.MissingVoice].Active == 0;
  PutBackMissing(c);
  DrawInfoPanel(c, c.NoteCount);
  if (wasOut) LeaveOutMissing(c);
}

void DrawStaffArea() {
  DrawEarStaffBox();
  DrawEarStaff();
}

// The staff with the chord as the options show it (the options and the
// statistics steps).
template <const SingLessonScreen& S>
void DrawStaffAsOptionsSay() {
  // The box and staff lines are drawn first and the notes or the icon on top of them.
  DrawStaffArea();
  DrawChordOrIcon(S, S.c->ShowNotes != 0, 0);
}

template <const SingLessonScreen& S>
void DrawTake() {
  SingLessonCells& c = *S.c;
  DrawEarTitle(S.takeTitle + ProgressWords(ProgressName));
  DrawStaffArea();
  if (S.missingNote) {
    // The missing voice is skipped in the drawing, so showing the notes does not give the answer
    // away.
    DrawChordOrIcon(S, c.ShowNotes != 0, c.MissingVoice);
    DrawCompleteChordPanel(S);
  } else {
    DrawChordOrIcon(S, c.ShowNotes != 0, 0);
  }
  // PointsToEarn follows the running take. CloseSingTake scores this value if too few blocks came
  // in for it to refresh the points itself.
  PointsToEarn = PitchPoints;
  DrawPointsEarned(PitchPoints);
  DrawSingLessonScore(c.ExercisesToDo, c.HelpMultiplier);
  if (S.missingNote) DrawMessageBox(S, 255, {{235, "Sing the missing note!"}});
  DrawLessonHintBarOrAlert(7, SingNotesHint(c.NoteCountText));
}

// --- the course --------------------------------------------------------------------------

void TakeSetUp(const SingLessonScreen& s);
bool EndOfPart(const SingLessonScreen& s);

// One set per screen, built on first use and kept for the whole run, so the returned reference
// stays valid. The entries are positional and must follow the field order of SingScreenRoutines.
template <const SingLessonScreen& S>
const SingScreenRoutines& RoutinesOf() {
  static const SingScreenRoutines r = {S.take,
                                       S.captureBlock,
                                       S.analyseBlock,
                                       S.stopSinging,
                                       S.startPageTurn,
                                       HandleAction<S>,
                                       [] { Quit(S); },
                                       [] { TakeSetUp(S); },
                                       [] { return EndOfPart(S); },
                                       DrawTake<S>,
                                       DrawStaffAsOptionsSay<S>,
                                       [] { DrawControls(*S.c); }};
  return r;
}

// Returns the target's position in the chord; the root, quality and inversion that the generator
// also reports are dropped. It reads c.Part, so the part must be set before the call.
int32_t MakeChord(SingLessonCells& c, int32_t size) {
  VoiceRecord root;
  int32_t quality = 0, inversion = 0;
  return GenerateExerciseChord(false, false, size, c.Part, root, quality, inversion);
}

template <const SingLessonScreen& S>
void StepWait() {
  SingLessonCells& c = *S.c;
  ResetSingSong(c);
  c.Part = 0;
  // At least two waiting frames are drawn first (Frame 0 and 1). From then on the exercise starts
  // on the first tick whose NextTickDelay is 20 or more; until that tick the waiting frame is
  // repeated.
  if (NextTickDelay >= 20 && c.Frame > 1) {
    ResetSingSong(c);
    // Sets Part to 0 and loads that part, so it has to come before MakeChord, which builds the
    // chord for c.Part.
    StartSingExercise(c, *S.take);
    c.NoteCount = S.missingNote ? ChordSizeOfLesson(S) : 3;
    HelpsOff(c);
    LessonOptionsCells.BlindExercise = 1;
    c.HelpMultiplier = 4;
    // Cleared here and not on the way back from feedback: the options step comes once per
    // exercise, and later parts go from feedback straight to step 5.
    c.GoPressed = 0;
    c.MissingVoice = 0;
    c.TargetPosition = MakeChord(c, c.NoteCount);
    ApplySingInstrument(c);
    c.Progress = 4;
    c.Frame = 0;
    return;
  }
  if (S.missingNote) {
    BeginScreenFrame();
  } else {
    DrawSingingScreenBase(0, 0, 0);
  }
  DrawSingWaitFrame(RoutinesOf<S>(), S.waitTitle);
  ++c.Frame;
}

template <const SingLessonScreen& S>
void StepSelections() {
  SingLessonCells& c = *S.c;
  PointsToEarn = 0;
  // A tick with an action waiting handles it and draws nothing. A Go therefore shows its effect
  // one tick later, when DrawSingSelections sees GoPressed.
  if (c.Actions.PendingAction != 0 || c.Actions.QueuedAction != 0) {
    HandleAction<S>();
  } else if (S.missingNote) {
    DrawSingSelections(c, RoutinesOf<S>(), S.selectTitle, MessageBoxLeft(S),
                       {{248, "Select Options:"},
                        {228, "Clicking Simultaneous clears all options"},
                        {208, "When ready, click \"Go\""},
                        {188, "The chord to complete will be displayed here."}});
  } else {
    DrawSingSelections(c, RoutinesOf<S>(), S.selectTitle, MessageBoxLeft(S),
                       {{248, "Select Options:"},
                        {228, "Clicking Simultaneous clears"},
                        {208, "all options "},
                        {188, "When ready, click \"Go\""}});
  }
  // When Go was pressed, DrawSingSelections has set Frame to -1, and this increment makes it 0.
  // StepPrepareChord relies on that, since it starts the chord at Frame 0 alone.
  ++c.Frame;
  // Keeps the counter bounded however long the learner stays here. It falls back to 5, not 0, so a
  // wrap is not taken for the step's first frame.
  if (c.Frame >= 200) c.Frame = 5;
}

void StartChordTriad(const SingLessonScreen& s) {
  SingLessonCells& c = *s.c;
  c.NoteCount = ChordSizeOfLesson(s);
  c.TargetPosition = MakeChord(c, c.NoteCount);
  if (c.PlaySpatial != 0) SpreadVoicesSpatially(c.NoteCount);
  ApplySingInstrument(c);
  MarkAllVoicesSounding();
  if (c.PlayArpeggiated != 0)
    StartChordPlayback(12, 1);
  else
    StartChordPlayback(13, 5);
}

void StartChordMissing(const SingLessonScreen& s) {
  SingLessonCells& c = *s.c;
  c.NoteCount = ChordSizeOfLesson(s);
  c.TargetPosition = MakeChord(c, c.NoteCount);
  if (c.PlaySpatial != 0) SpreadVoicesSpatially(c.NoteCount);
  // Keeps the whole chord before LeaveOutMissing repacks the played voices. TargetPosition refers
  // to this full order, so reading PlayedVoices after the packing could name a different voice.
  for (int32_t k = 0; k < 4; ++k) c.FullChord[k] = PlayedVoices[k + 1];
  // The learner's instrument plays the chord (the list is offered for it).
  ApplySingInstrument(c);
  // Positions count from 1 and FullChord from 0: target 3 reads FullChord[2], which was
  // PlayedVoices[3]. A position outside the chord falls back to 1, so the index stays within the
  // array.
  const int32_t position = c.TargetPosition >= 1 && c.TargetPosition <= c.NoteCount ? c.TargetPosition : 1;
  c.MissingVoice = c.FullChord[position - 1].Number;
  LeaveOutMissing(c);
  StopAllVoices();
  // NoteCount is now the count without the missing voice, so a triad sounds two voices here and a
  // seventh chord three.
  for (int32_t k = 1; k <= c.NoteCount; ++k) {
    PlayVoice(PlayedVoices[k].Number, 3);
    MarkVoiceSounding(PlayedVoices[k].Number);
  }
  if (c.PlayArpeggiated != 0)
    StartChordPlayback(12, 1);
  else
    StartChordPlayback(13, 5);
  // The voice is whole again for the first frame's info panel. StepPrepareChord takes it out once
  // more before ChordPlaybackTick runs.
  PutBackMissing(c);
}

template <const SingLessonScreen& S>
void StepPrepareChord() {
  SingLessonCells& c = *S.c;
  // A Quit given during the feedback ends the exercise before the next
  // chord replaces the notes of the take the result screen counts.
  if (c.Frame == 0 && c.Actions.PendingAction == kSingQuit) {
    HandleAction<S>();
    return;
  }
  // The chord waits, its frame not drawn, until every sample the voices
  // may sound has been decoded (on the workers), so that it sounds whole on
  // the tick that plays it.
  if (c.Frame == 0 && !LessonSoundsReady()) return;
  if (c.Frame == 0) {
    if (S.missingNote)
      StartChordMissing(S);
    else
      StartChordTriad(S);
    PointsToEarn = 0;
    StopCapture();
    // Restarts the tick grid from the present tick. The time spent waiting for the sounds would
    // otherwise count against the chord's first ticks.
    TickNumber = 0;
    TickOrigin = TickTime;
    if (S.missingNote) c.TakeStarted = 1;
  }
  if (c.Actions.PendingAction != 0 || c.Actions.QueuedAction != 0) {
    HandleAction<S>();
    // The tick still counts towards the duration, so handling an action does not lengthen the wait
    // for the take.
    ++c.Frame;
    return;
  }
  int32_t duration = 130;
  DrawSingingScreenBase(0, 0, 0);
  DrawEarTitle("Listen to the chord: " + ProgressWords(ProgressName));
  DrawStaffArea();
  if (S.missingNote) {
    DrawChordOrIcon(S, c.ShowNotes != 0, c.MissingVoice);
    DrawCompleteChordPanel(S);
    // Must come before PrepareChordDuration and ChordPlaybackTick: both should see the chord as it
    // is heard. An arpeggiated triad then has NoteCount 2 and lasts 90 ticks, a seventh chord has
    // 3 and lasts 130.
    LeaveOutMissing(c);
  } else {
    DrawChordOrIcon(S, c.ShowNotes != 0, 0);
  }
  DrawSingScore(c);
  if (S.missingNote) {
    DrawMessageBox(S, 255, {{235, "Start Singing when the yellow bar reaches the end"}});
    duration = PrepareChordDuration(c.NoteCount, c.PlayArpeggiated != 0);
  } else {
    DrawMessageBox(S, 210, {{188, "Start Singing when "}, {168, "the yellow bar  "}, {148, "reaches the end  "}});
  }
  DrawControls(c);
  DrawOpenList();
  DrawLessonHintBarOrAlert(5, "Listen and prepare");
  // The bar is 147 pixels wide and full exactly when the step ends: at Frame 65 of 130 it is
  // filled by 73.5 pixels.
  DrawSingFillingBar(147.0 * c.Frame / duration);
  // The frame's calls are drawn when it is shown: the player's tick comes
  // first, so that the chord it starts waits for no drawing (the frame shows
  // the cells as they were before the tick all the same).
  StepWobble(WobbleCounter);
  ChordPlaybackTick();
  EndSingFrame();
  if (c.Frame >= duration) {
    StopAllVoices();
    // Also clears TakeStarted, which the missing-note screen set when the chord began.
    // StepSingTake needs it at 0 to run the take's set-up.
    ResetSingSong(c);
    ResetSingClock(*S.take);
    c.Frame = 0;
    c.Progress = 6;
    return;
  }
  ++c.Frame;
}

void TakeSetUp(const SingLessonScreen& s) {
  // The take begins on the tick the capture's start has settled; until
  // then the screen keeps its last frame.
  if (StepCaptureStart() == CaptureStart::Settling) return;
  // The points and track positions are zeroed before the sound starts, because StartSingTakeSound
  // already runs a first sound tick that reads the track positions.
  BeginSingTake(*s.c);
  StartSingTakeSound(*s.take);
}

// The end of the running part; true when the take goes on.
bool EndOfPart(const SingLessonScreen& s) {
  SingLessonCells& c = *s.c;
  const int32_t e = SingPartEndMs();
  // While the part still plays nothing below may run: the rest ends the part, moves on to the next
  // one and changes the step.
  if (SingPartStillPlays(e)) return true;
  ExercisePart& part = ExerciseParts[c.Part];
  // A gain of 5 pitch points or less since the note began counts as a miss. It opens the part for
  // repeating unless the learner skipped it: from 20 points, 25 is still a miss and 26 is not.
  if (PitchPoints <= PitchPointsAtNoteStart + 5) part.NoRepeat = c.Skipped != 0 ? 1 : 0;
  c.Skipped = 0;
  if (LessonOptionsCells.RepeatPartOnMiss != 0 && part.NoRepeat == 0) {
    // The count includes both ends, so notes 4 to 6 make 3. When the repeat cannot be arranged the
    // course goes to the statistics instead of on to the next part.
    if (!RepeatMissedPart(c.Part, SongNoteIndex, CurrentPartLast - CurrentPartFirst + 1)) {
      c.Frame = 0;
      c.Progress = 9;
      return false;
    }
  }
  PartStartBlock = SongBlockCounter + 1;
  // With note assistance the take ends here too: otherwise only Quit or the
  // five-minute limit would end it.
  if (ExerciseParts[c.Part].Kind != 9) {
    ++c.Part;
    LoadSingPart(c, c.Part);
    CurrentPartAssist = ExerciseParts[c.Part].Assist;
    // The new part starts as not to be repeated; a miss at its own end is what clears the mark.
    ExerciseParts[c.Part].NoRepeat = 1;
  }
  // The end time was taken at the top, before the next part was loaded. Calling SingPartEndMs
  // again here would give the new part's end.
  EndSingTakeAt(c, e);
  return false;
}

template <const SingLessonScreen& S>
void StepFeedback() {
  SingLessonCells& c = *S.c;
  // The first tick takes in the last block and scores it, so this must run before anything is
  // drawn from the song position or the points.
  if (c.Frame == 0) CloseSingTake(c, RoutinesOf<S>());
  ++c.Frame;
  if (S.missingNote) PutBackMissing(c);
  // The singing screen is drawn as if the exercise were not blind, so the learner sees the notes.
  // The setting goes back right away, because it holds for the following parts as well.
  const uint8_t blind = LessonOptionsCells.BlindExercise;
  LessonOptionsCells.BlindExercise = 0;
  DrawSingingScreen(c.EndClock, NoteTrackIndex, ChordTrackIndex);
  LessonOptionsCells.BlindExercise = blind;
  DrawEarTitle("See Feedback: " + ProgressWords(ProgressName));
  DrawStaffArea();
  DrawChordOrIcon(S, true, 0);
  if (S.missingNote) DrawInfoPanel(c, c.NoteCount);
  DrawSingScore(c);
  if (S.missingNote) DrawMessageBox(S, 255, {{235, "See the chord"}});
  DrawLessonHintBarOrAlert(3, "See Notes and Pitch Curve");
  FinishSingFrame(RoutinesOf<S>());
  if (c.Frame >= 55) LeaveSingFeedback(c);
}

template <const SingLessonScreen& S>
void Display() {
  SingLessonCells& c = *S.c;
  ProgressName = SingProgressName(c.Progress);
  if (ProgressName.ends_with("unknown lessonprogress")) StopProgram(c.Progress, kStopSingProgressName);
  // On such a tick the step is passed over. During the take the sounds and pending actions are
  // still served, so notes start in time and Quit works. A take not yet set up is let through,
  // because its set-up happens inside StepSingTake.
  if (EventDue != 0 && FixedTickReference == 0 && !(c.Progress == 6 && c.TakeStarted == 0)) {
    if (c.Progress == 6) {
      TickSingTakeSounds();
      HandleAction<S>();
    }
    return;
  }
  switch (c.Progress) {
    case 0: StepSingPreparation(c); break;
    case 1: StepWait<S>(); break;
    case 4: StepSelections<S>(); break;
    case 5: StepPrepareChord<S>(); break;
    case 6: StepSingTake(c, RoutinesOf<S>()); break;
    case 7: StepFeedback<S>(); break;
    case 9: StepSingStatistics(c, RoutinesOf<S>(), DrawStaffAsOptionsSay<S>); break;
    // Named values without a step on these two screens: the tick does nothing and the screen keeps
    // its last frame.
    case 2:
    case 3:
    case 8:
    case 12: break;
    default: StopProgram(c.Progress, kStopSingProgressStep);
  }
}

}  // namespace

std::string SingProgressName(int32_t value) {
  for (std::size_t i = 0; i < std::size(kNamedValues); ++i)
    if (kNamedValues[i] == value) return kProgressNames[i];
  // Display recognises an unnamed value by this ending, so the text must match the one it tests
  // for. Value 10 gives "10unknown lessonprogress".
  return std::to_string(value) + "unknown lessonprogress";
}

// The tests run from the strongest help to the weakest and the first match decides; factors are
// not combined. Arpeggiated and spatial together give 2, and no help at all gives 4.
int32_t SingHelpMultiplier(bool spatial, bool arpeggiated, bool notesOnStaff) {
  if (notesOnStaff) return 1;
  if (arpeggiated) return 2;
  if (spatial) return 3;
  return 4;
}

// The length in ticks of the chord step. The count is of the notes heard, without the missing
// voice; a chord sounded together takes 120 whatever its size.
int32_t PrepareChordDuration(int32_t notesHeard, bool arpeggiated) {
  if (arpeggiated && notesHeard == 2) return 90;
  if (arpeggiated && notesHeard == 3) return 130;
  return 120;
}

void SingLessonKeyboardRule(int32_t progress, ScreenCells& actions, const ButtonRecord& quit, unsigned char key,
                            const ScreenTemplate& current) {
  // While an edit field is open its typing must not move the focus or end the exercise.
  if (EditFieldCode != 0) return;
  // Wherever the pointer may click, Tab moves the focus over the buttons and
  // Return clicks the focused one, as on the navigation screens.
  if ((current.acceptsInput == nullptr || current.acceptsInput()) && !AlertShown()) {
    if (key == 9) return FocusNextButton(current);
    // Return on Quit is left to the take's rule below. A Return that clicks no button also falls
    // through, and during the take it brings up the alert.
    if (key == 13 && FocusedButton != &quit && ClickFocusedButton(current)) return;
  }
  if (progress != 6) return;
  if (key == 13 && FocusedButton == &quit)
    actions.PendingAction = kSingQuit;
  else if (key == 13)
    SetAlertLines("Click \"Quit\"", "to end exercise", "");
  else
    SetAlertLines("Click \"Quit\" or hit <Return>", "to end exercise", "");
}

// Skipping makes sense only where the song waits for a note to be hit or repeats a missed part;
// otherwise it runs on by itself.
bool SingSkipOffered() { return LessonOptionsCells.WaitTillHit != 0 || LessonOptionsCells.RepeatPartOnMiss != 0; }

void SingSkipArm(int32_t progress, uint8_t& skipped) {
  if (progress != 6 || !SingSkipOffered()) return;
  SkipSungNote();
  // EndOfPart reads this mark, so that a part skipped with few points is not repeated as a miss.
  skipped = 1;
}

void SingGoArm(ButtonRecord& go, uint8_t& goPressed) {
  UpdatePlayedVoiceCount();
  go.On = go.On != 0 ? 0 : 1;
  go.VisualState = IdleState;
  // The press is only noted here. DrawSingSelections changes the step after drawing its frame, so
  // the frame counter starts in the right place.
  goPressed = 1;
}

void OpenSingInstrumentList(ButtonRecord& list, ScreenCells& actions) {
  EarOpenInstrumentList(list);
  actions.PendingAction = 0;
}

void EndSingArm(ScreenCells& actions) {
  PromptLine.clear();
  // Without this the same code would be found pending and run again on the next tick.
  actions.PendingAction = 0;
}

void LeaveSingLessonForResult(int32_t& progress) {
  TickNumber = 0;
  TickOrigin = TickTime;
  MoveEarFocus(nullptr);
  // The course is left at the waiting step, which sets up a fresh exercise when the screen is
  // shown again. The focus is dropped first, so no button of this screen keeps it on the result
  // screen.
  progress = 1;
  ScreenState = ScreenExerciseResult;
}

void DrawSingLessonScore(int32_t exercisesToDo, int32_t multiplier) {
  DrawEarOutline(920, 1065, 628, 683, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b, 0.4f);
  Text("Total Points", 930, 668, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b);
  EarLargeText(std::to_string(SingleChordNotePoints), 990, 638, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b);
  DrawEarOutline(755, 905, 628, 683, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b, 0.4f);
  Text("Exercises To Do", 765, 668, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b);
  EarLargeText(std::to_string(exercisesToDo), 825, 638, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b);
  EarLargeText("x" + std::to_string(multiplier), 881, 576, kMultiplierGreen.r, kMultiplierGreen.g, kMultiplierGreen.b);
}

// Parts are counted up to and including the one of Kind 9: if it stands at index 4, there are 5
// exercises. Indices 0 to 99 are searched, and 101 is returned when none is marked.
int32_t CountSingTakeParts() {
  for (int32_t i = 0; i <= 99; ++i)
    if (ExerciseParts[i].Kind == 9) return i + 1;
  return 101;
}

// Copies the part's note range into the globals that the end-of-part test and the note count read.
// It must run again whenever the part changes.
void LoadSingPartCells(int32_t part) {
  const ExercisePart& p = ExerciseParts[part];
  CurrentPartFirst = p.FirstNote;
  CurrentPartLast = p.LastNote;
  CurrentBaseNote = p.BaseNote;
  CurrentRandomNote = p.RandomNote;
}

void SetSingPageTurnSpan() {
  // The time in which the score moves 700 pixels: at 0.1 pixels per ms that is 7000 ms, and the
  // phase below is a fifth of it, 1400 ms. A scale of 0 or less gives 0 and avoids the division.
  PageTurnSpanMs = PixelsPerMs > 0 ? Round(700 / PixelsPerMs) : 0;
  PageTurnPhaseMs = Round(PageTurnSpanMs / 5.0);
}

void ResetSingClock(TakeCells& take) {
  SongTimeMs = 0;
  take.AnalysisReadIndex = 0;
  ConsumedSampleCount = BlockStartSample = AudioClock = 0;
  // The grid starts afresh here, so its next tick follows at once: with the
  // ticks counted since the step began left standing, it lay seconds away
  // and the timer's longest sleep (464 ms) passed before the take began.
  TickNumber = 0;
  TickOrigin = TickTime;
}

void DrawSingLessonNavigationLegend() { DrawNavigation(); }

EarButtonSpec SingSkipSpec(SingScreenCells& c) {
  return {&c.SkipButton, "Skip", PushButton, 640, 689, 15, 35, kSingSkip, "Click to skip current note",
          "Release Button to skip current note"};
}

EarButtonSpec SingQuitSpec(SingScreenCells& c) {
  return {&c.QuitButton, "Quit", PushButton, 920, 969, 60, 80, kSingQuit, "Click to quit exercise",
          "Release Button to quit exercise"};
}

EarButtonSpec SingInstrumentSpec(SingScreenCells& c) {
  return {&c.InstrumentButton, "Flute", DropDownButton, 290, 410, 190, 208, kSingInstrumentList,
          "Click to choose instrument", nullptr};
}

EarButtonSpec SingGoSpec(SingScreenCells& c, int32_t code) {
  return {&c.GoButton, "Go", PushButton, 762, 877, 153, 171, code, "Click to start exercise",
          "Release button to start exercise"};
}

// --- the steps the singing screens share -------------------------------------------

void StepSingPreparation(SingScreenCells& c) {
  TickNumber = 0;
  c.Frame = 0;
  TickOrigin = TickTime;
  c.TakeStarted = 0;
  HelpLine.clear();
  PromptLine.clear();
  ClearAlertLines();
  MoveEarFocus(&c.QuitButton);
  c.Progress = 1;
}

// Puts the song back to its start but leaves the part, the exercises to do and the points alone.
// It can therefore be called between two takes of one exercise as well as before the first.
void ResetSingSong(SingScreenCells& c) {
  ScoreViewTime = ScoreScrollOrigin = NoteTrackIndex = ChordTrackIndex = CountTrackIndex = SongStartTime = 0;
  AccompanimentOffset = CountOffBeat = 0;
  PageTurnRunning = 0;
  SongNoteIndex = SongChordIndex = 0;
  NextCountTime = NextNoteTime = NextChordTime = 0;
  SoundingNoteSample = SoundingChordSample = 0;
  FixedTickReference = 0;
  // Minus one stands for no block taken yet; EndOfPart adds one to get the block a new part starts
  // with.
  SongBlockCounter = -1;
  c.TakeStarted = 0;
  for (uint8_t& m : SkipMarks) m = 0;
  c.Skipped = 0;
  for (int32_t i = 0; i < 4096; ++i) RecordingBuffer[i] = 0;
  SetSingPageTurnSpan();
}

void StartSingExercise(SingScreenCells& c, TakeCells& take) {
  ResetSingClock(take);
  // A code left from the last visit (a Quit released during its last
  // feedback) must not end this one.
  c.Actions.PendingAction = c.Actions.QueuedAction = 0;
  c.ExercisesToDo = CountSingTakeParts();
  c.Part = 0;
  LoadSingPart(c, 0);
  CurrentPartAssist = ExerciseParts[0].Assist;
  // Every singing screen scores as SingleChordNote, whatever the lesson
  // file named: the result screen reads the points of the type in force.
  CurrentExerciseType = ExerciseSingleChordNote;
  SingleChordNotePoints = 0;
}

void LoadSingPart(SingScreenCells& c, int32_t part) {
  LoadSingPartCells(part);
  // Both ends belong to the part: notes 4 to 6 give "3".
  c.NoteCountText = std::to_string(CurrentPartLast - CurrentPartFirst + 1);
}

void ApplySingInstrument(SingScreenCells& c) {
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = c.Instrument;
  c.InstrumentButton.Caption = InstrumentNames[c.Instrument];
}

void ApplySingInstrumentChoice(SingScreenCells& c, int32_t listId, int32_t item) {
  if (listId != 1) return;
  c.Instrument = EarChooseInstrument(c.InstrumentButton, item);
  // Without assistance the choice is only stored; the live voices take it over at the next
  // ApplySingInstrument, which runs when a chord is prepared.
  if (CurrentPartAssist != 0)
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = c.Instrument;
}

void DrawSingScore(const SingScreenCells& c) {
  DrawSingLessonScore(c.ExercisesToDo, c.HelpMultiplier);
  DrawPointsEarned(PitchPoints);
}

void DrawSingMessageBox(int32_t left, int32_t textX, int32_t top,
                        std::initializer_list<std::pair<int32_t, std::string>> lines) {
  DrawEarOutline(left, 1067, 130, top, 0.0f, 0.0f, 0.8f, 0.4f);
  for (const auto& [y, text] : lines) Text(text, textX, y, 0.0f, 0.0f, 0.8f);
}

// Saves the voices, draws them at gain and level 100, and puts the records back, so a voice that
// is fading or silent is still drawn clearly and its playback values are not changed. The hide
// arguments are live voice numbers, with 0 hiding none.
void DrawSingChordAtFullGain(SingScreenCells& c, int32_t voices, int32_t hide2, int32_t hide3, int32_t hide4) {
  for (int32_t k = 0; k < voices; ++k) {
    c.VoiceSave[k] = LiveVoices[k + 1];
    LiveVoices[k + 1].Gain = 100;
    LiveVoices[k + 1].Level = 100;
  }
  DrawVoicesOnStaff(false, 0, hide2, hide3, hide4);
  for (int32_t k = 0; k < voices; ++k) LiveVoices[k + 1] = c.VoiceSave[k];
}

void DrawSingFillingBar(double filled) {
  const auto quad = [](double x2, double z) {
    glBegin(GL_QUADS);
    glVertex3d(600, 305, z);
    glVertex3d(x2, 305, z);
    glVertex3d(x2, 325, z);
    glVertex3d(600, 325, z);
    glEnd();
  };
  glColor4f(0.8f, 0.9f, 0.0f, 0.9f);
  // The full-width bar is drawn first and the yellow part over it, from x 600 to 600 plus the
  // filled width.
  quad(747, -9);
  glColor4f(1.0f, 1.0f, 0.0f, 0.9f);
  quad(600 + filled, -6);
}

std::string SingNotesHint(const std::string& count) { return "Sing " + count + (count == "1" ? " note" : " notes"); }

void EndSingFrame() {
  glFlush();
  SafeGlutSwapBuffers();
}

void EndSingStepFrame(const SingScreenRoutines& r, int32_t pose, const std::string& hint) {
  r.drawControls();
  DrawOpenList();
  DrawLessonHintBarOrAlert(pose, hint);
  EndSingFrame();
}

void FinishSingFrame(const SingScreenRoutines& r) {
  r.drawControls();
  DrawOpenList();
  EndSingFrame();
}

void DrawSingWaitFrame(const SingScreenRoutines& r, const std::string& title) {
  DrawEarTitle(title + ProgressWords(ProgressName));
  EndSingStepFrame(r, 1, "Relax ");
}

void DrawSingSelections(SingScreenCells& c, const SingScreenRoutines& r, const std::string& title, int32_t boxLeft,
                        std::initializer_list<std::pair<int32_t, std::string>> lines) {
  // The drawing shows the played voices, so they are refreshed here each tick from the live ones;
  // otherwise a changed spread or instrument would not reach the display.
  for (int32_t k = 0; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
  DrawSingingScreenBase(0, 0, 0);
  DrawEarTitle(title + ProgressWords(ProgressName));
  r.drawStaff();
  DrawSingScore(c);
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.8f);
  DrawSingMessageBox(boxLeft, boxLeft + 7, 270, lines);
  EndSingStepFrame(r, 4, "Set your options");
  if (c.GoPressed != 0) {
    c.Frame = -1;
    c.Progress = 5;
  }
}

void BeginSingTake(SingScreenCells& c) {
  FixedTickReference = 0;
  c.TakeStarted = 1;
  // The take's points are zeroed along with the positions. Those of earlier takes are not lost,
  // since CloseSingTake has added them to SingleChordNotePoints.
  SongTimeMs = ScoreViewTime = ScoreScrollOrigin = NoteTrackIndex = ChordTrackIndex = CountTrackIndex = 0;
  SongStartTime = 0;
  PageTurnRunning = PageTurnGrowing = 0;
  PageTurnOffsetMs = FirstVisibleNote = HoldBlockCount = PitchPointsAtNoteStart = PartAtNoteStart = 0;
  PitchPoints = RhythmPoints = NoteOkPoints = LoudnessPoints = 0;
  LoadSingPart(c, c.Part);
  SetSingPageTurnSpan();
  // NoteCount is the song's global here, not the chord size in c.NoteCount. The marks of the
  // previous take are cleared so that its hits are not counted again; PlayedAt uses -1 because 0
  // is a valid time.
  for (int32_t i = 0; i <= NoteCount; ++i) {
    SongEvent& e = SongNotes[i];
    e.PlayedAt = -1;
    e.PassedStartTime = e.OnsetPeakPosition = e.OnsetPeakLevel = e.MidPeakLevel = 0;
  }
}

void StartSingTakeSound(TakeCells& take) {
  if (LessonOptionsCells.PlayAccompaniment != 0) {
    AccompanimentOffset = 0;
    CurrentSongSoundIo().PlayFrom(kAccompanimentSource, AccompanimentOffset);
  }
  BeginTakeRecording(take);
  // The counters go to zero after recording has begun and before the first sound tick, so that
  // sound and recording are measured from the same point.
  ConsumedSampleCount = BlockStartSample = AudioClock = 0;
  SongBlockCounter = -1;
  SungHitCount = 0;
  PartStartBlock = 0;
  TickSingTakeSounds();
}

void TickSingTakeSounds() {
  BeatClicksTick(AudioClock, CountTrackIndex);
  SongPartVoiceTick(AudioClock, NoteTrackIndex);
  GuitarChordsTick(AudioClock, ChordTrackIndex);
}

void StepSingTake(SingScreenCells& c, const SingScreenRoutines& r) {
  if (c.TakeStarted == 0) {
    // Set-up may take several ticks while the capture settles. The take proper begins on the tick
    // after TakeStarted is set.
    r.takeSetUp();
    return;
  }
  if (c.Actions.PendingAction != 0 || c.Actions.QueuedAction != 0) {
    r.handleAction();
    return;
  }
  // A tick that came late finds more blocks waiting: they are taken in now,
  // so the take keeps pace with its sound and ends when its last note does.
  for (int32_t extra = 0;; ++extra) {
    if (!SongTimingTick(c.Part)) {
      c.Frame = 0;
      c.Progress = 9;
      return;
    }
    if (!r.captureBlock()) {
      // The device went silent: the take is saved; leave as Quit does.
      r.quit();
      return;
    }
    r.analyseBlock();
    if (extra == kCaptureCatchUpBlocks || !CaptureBlockWaiting()) break;
    r.startPageTurn(nullptr, NoteTrackIndex);
    // The part ended during catching up and the step has changed, so neither another block nor a
    // frame of the take may follow.
    if (!r.endOfPart()) return;
  }
  BuildCountCurve();
  // A block of 2048 samples at 44100 Hz lasts 46.4 ms. A tick already 47 ms old leaves out its
  // drawing, so that sound and capture do not fall further behind.
  if (SafeGlutGet(GLUT_ELAPSED_TIME) - TickTime < 47) {
    DrawSingingScreen(AudioClock, NoteTrackIndex, ChordTrackIndex);
    r.drawTake();
    FinishSingFrame(r);
  }
  r.startPageTurn(nullptr, NoteTrackIndex);
  r.endOfPart();
}

// The end on the song's clock: a last note starting at 1500 ms and lasting 500 ms ends at 2000,
// plus SongStartTime.
int32_t SingPartEndMs() {
  const SongEvent& last = SongNotes[CurrentPartLast];
  return last.StartMs + last.LengthMs + SongStartTime;
}

bool SingPartStillPlays(int32_t endMs) {
  // Looks one block ahead and stops one block (46.44 ms) early, leaving the last block to the
  // feedback step. For an end at 2000 ms the limit is 1953.56: with 83968 samples consumed it
  // compares 1950 and plays on, with 86016 it compares 1997 and ends.
  return Round((ConsumedSampleCount + 2048) / 44100.0 * 1000) < endMs - 46.439909297052154;
}

void EndSingTakeAt(SingScreenCells& c, int32_t endMs) {
  --c.ExercisesToDo;
  // The feedback's first tick takes in the last block: only up to the end
  // of the part's last note.
  EndTakeAtSample(static_cast<int64_t>(endMs) * 441 / 10);
  c.Frame = 0;
  c.Progress = 7;
}

void CloseSingTake(SingScreenCells& c, const SingScreenRoutines& r) {
  // The last block is taken in only when the take really got going. Otherwise PointsToEarn and
  // EndClock keep their earlier values.
  if (SongBlockCounter > 0) {
    SongTimingTick(c.Part);
    r.captureBlock();
    r.analyseBlock();
    r.startPageTurn(nullptr, NoteTrackIndex);
    PointsToEarn = PitchPoints;
    c.EndClock = AudioClock;
    ++SongNoteIndex;
  }
  // The helps weigh in here, once per take: 20 pitch points at multiplier 3 add 60. Calling this
  // twice for one take would count its points twice.
  SingleChordNotePoints += c.HelpMultiplier * PointsToEarn;
  StopCapture();
  TickNumber = 0;
  TickOrigin = TickTime;
}

void LeaveSingFeedback(SingScreenCells& c) {
  TickNumber = 0;
  TickOrigin = TickTime;
  MoveEarFocus(nullptr);
  c.Frame = 0;
  // EndSingTakeAt has already lowered the count, so 0 means that the part just shown was the last.
  c.Progress = c.ExercisesToDo > 0 ? 5 : 9;
}

void StepSingStatistics(SingScreenCells& c, const SingScreenRoutines& r, void (*drawStaff)()) {
  // Voices and singing are stopped on the first frame; the remaining ticks only draw until the
  // result screen takes over at 100.
  if (c.Frame == 0) {
    StopAllVoices();
    r.stopSinging();
    TickNumber = 0;
    TickOrigin = TickTime;
  }
  ++c.Frame;
  DrawSingingScreen(c.EndClock, NoteTrackIndex + 1, ChordTrackIndex);
  drawStaff();
  DrawSingScore(c);
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.8f);
  DrawLessonHintBarOrAlert(1, "Relax ");
  FinishSingFrame(r);
  if (c.Frame >= 100) LeaveSingLessonForResult(c.Progress);
}

// --- the routine sets ----------------------------------------------------------------

#define SONOPTRA_SING_SCREEN(W, S)                                                                          \
  void Create##W##Buttons() { CreateButtons(S); }                                                           \
  int32_t W##ButtonHit(ButtonRecord& rec) { return EarButtonsIdleBut(SpecsOf(S), rec, S.c->Actions); }      \
  void W##Keyboard(unsigned char key, int, int) { Keyboard(*S.c, key, TemplateOf<S>()); }                   \
  void W##SpecialKey(int, int, int) {}                                                                      \
  void W##Mouse(int button, int state, int x, int y) { TemplateMouse(TemplateOf<S>(), button, state, x, y); } \
  void W##Motion(int x, int y) { TemplateMotion(TemplateOf<S>(), x, y); }                                   \
  void W##PassiveMotion(int x, int y) { TemplatePassiveMotion(TemplateOf<S>(), x, y); }                     \
  HitOrders W##HitOrders() { return SameHitOrders(TemplateOf<S>().buttons); }                                \
  void Handle##W##Action() { HandleAction<S>(); }                                                           \
  void Draw##W##Buttons() { DrawButtons(*S.c); }                                                            \
  void Draw##W##Navigation() { DrawNavigation(); }                                                          \
  void Draw##W##ScorePanel() { DrawSingLessonScore(S.c->ExercisesToDo, S.c->HelpMultiplier); }                \
  bool Repeat##W##Part(int32_t last, int32_t count) { return RepeatMissedPart(S.c->Part, last, count); }    \
  void W##Display() { Display<S>(); }

// Generates the screen's public routines by pasting the first name into theirs, for example
// CreateSingTriadNoteLessonButtons. They bind to the matching row above, so a routine added to the
// macro appears for both screens and needs its declaration for each.
SONOPTRA_SING_SCREEN(SingTriadNoteLesson, kTriad)
SONOPTRA_SING_SCREEN(SingMissingNoteLesson, kMissing)
#undef SONOPTRA_SING_SCREEN
