// Index: control table; creation; committed fields and lists; input; action;
// display.
#include "singing/replay_options.h"

#include <GL/gl.h>

#include <array>
#include <optional>

#include "course/exercise_options.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "music/song_transpose.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/timer.h"
#include "singing/wav_export.h"
#include "users/lesson_menu.h"

ReplayOptionsCells ReplayOptions;
int32_t ReplayOptionsPhase = 0;
uint8_t ReplayFromResult = 0;
void (*ReplayExportPump)() = nullptr;

// ---- control table --------------------------------------------------------------

namespace {
using Controls = ReplayOptionsControls;

// One row describes one control. The member pointer names the record inside
// ReplayOptions.Controls, so the table can be constant while the records change. The code is what
// HandleReplayOptionsAction acts on; editCode is 0 except for the two text fields, whose 3 and 4
// come back in TakeFieldText.
struct ControlSpec {
  ButtonRecord Controls::*member;
  int32_t kind;
  int32_t x1, x2, y1, y2;
  int32_t code;
  int32_t editCode;
  const char* caption;  // push buttons; the others show their option
  const char* clickHelp;
  const char* releaseHelp;
};

// In the hit-test (and drawing) order.
constexpr ControlSpec kControls[] = {
    {&Controls::Replay, PushButton, 750, 813, 160, 178, ReplayOptionsReplay, 0, "Replay",
     "Click to start the exercise with the selected options",
     "Release Button to start the exercise with the selected options"},
    {&Controls::RhythmKick, ToggleButton, 276, 301, 414, 432, ReplayOptionsRhythmKick, 0, "",
     "Click to set Purrlo kicking the baton when a new note starts",
     "Release Button to set Purrlo kicking the baton when a new note starts"},
    {&Controls::BlindExercise, ToggleButton, 276, 301, 392, 410, ReplayOptionsBlindExercise, 0, "",
     "Click to play the exercise from heart (no notes are shown)",
     "Release Button to play the exercise from heart (no notes are shown)"},
    {&Controls::CountOff, DropDownButton, 276, 450, 326, 344, ReplayOptionsCountOff, 0, "",
     "Click to choose from the count off possibilities", "Release Button to choose from the count off possibilities"},
    {&Controls::SongPartVoice, DropDownButton, 750, 830, 370, 388, ReplayOptionsSongPartVoice, 0, "",
     "Click to choose the voice of the melody team-player",
     "Release Button to choose the voice of the melody team-player"},
    {&Controls::GuitarChords, ToggleButton, 750, 775, 348, 366, ReplayOptionsGuitarChords, 0, "",
     "Click to activate guitar chord accompaniment", "Release Button to activate guitar chord accompaniment"},
    {&Controls::PitchSensitivityField, TextField, 276, 316, 260, 278, ReplayOptionsPitchSensitivityField, 3, "",
     "Click to set the pitch sensitivity (Pitch deviation still counted as correct)",
     "Release Button to set the pitch sensitivity (Pitch deviation still counted as correct)"},
    {&Controls::BeatAccuracyField, TextField, 276, 316, 238, 256, ReplayOptionsBeatAccuracyField, 4, "",
     "Click to set beat accuracy (on beat deviation still counted as correct)",
     "Release Button to set beat accuracy (on beat deviation still counted as correct)"},
    {&Controls::PitchProgression, ToggleButton, 750, 775, 568, 586, 41, 0, "",
     "Click to set the display to plot your pitch", "Release Button to set the display to plot your pitch"},
    {&Controls::PitchWithAmplitudeEnvelope, ToggleButton, 750, 775, 546, 564, 42, 0, "",
     "Click to set the display to plot the loudness around the pitch curve",
     "Release Button to set the display to plot the loudness around the pitch"},
    {&Controls::AmplitudeProgression, ToggleButton, 750, 775, 524, 542, 43, 0, "",
     "Click to show the amplitude progression curve", "Release Button to show the amplitude progression"},
    {&Controls::OnBeatHints, ToggleButton, 750, 775, 502, 520, 44, 0, "",
     "Click to show On-Beat feedback (correct, too early, too late)",
     "Release Button to show On-Beat feedback (correct, too early, too late)"},
    {&Controls::CountingHints, ToggleButton, 750, 775, 480, 498, 45, 0, "", "Click to display how to count the notes",
     "Release Button to display how to count the notes"},
    {&Controls::Scope, ToggleButton, 750, 775, 458, 476, 46, 0, "", "Click to see a scope-like loudness curve",
     "Release Button to see a scope-like loudness curve"},
    {&Controls::Mascot, ToggleButton, 750, 775, 436, 454, ReplayOptionsMascot, 0, "", "Click to hide Purrlo",
     "Release Button to hide Purrlo"},
    {&Controls::BeatClicks, DropDownButton, 750, 924, 326, 344, ReplayOptionsBeatClicks, 0, "",
     "Click to choose accompanying click counting", "Release Button to choose accompanying click counting"},
    {&Controls::Accompaniment, ToggleButton, 750, 775, 304, 322, ReplayOptionsAccompaniment, 0, "",
     "Click to have an accompaniment playing along with you",
     "Release Button to have an accompaniment playing along with you"},
    {&Controls::Quit, PushButton, 750, 813, 138, 156, ReplayOptionsQuit, 0, "Quit",
     "Click to return to the lessons choice menu", "Release Button to return to the lessons choice menu"},
    {&Controls::Export, PushButton, 750, 870, 116, 134, ReplayOptionsExport, 0, "Export",
     "Click to export the recording of this exercise", "Release Button to export the recording of this exercise"},
};

// Every control has its row: a row left out would be an empty record.
static_assert(std::size(kControls) == kReplayOptionsControlCount);

ButtonRecord& Control(const ControlSpec& s) { return ReplayOptions.Controls.*(s.member); }

// Built from kControls, so it keeps that order. It must stay below ReplayOptions, because objects
// in one source file are initialised in the order of their definitions and this one refers to the
// controls.
const std::array<ScreenButton, kReplayOptionsControlCount> kButtons =
    OptionsButtonTable(ReplayOptions.Controls, kControls);

using SwitchSpec = OptionsSwitchSpec<Controls>;
// Each row joins an action code to its button and to the option cell behind it. The cells are
// those of LessonOptionsCells itself, so there is no separate copy to commit when Replay is
// chosen. A code here must equal the one in the control's kControls row.
const SwitchSpec kSwitches[] = {
    {ReplayOptionsRhythmKick, &Controls::RhythmKick, &LessonOptionsCells.RhythmKick},
    {ReplayOptionsBlindExercise, &Controls::BlindExercise, &LessonOptionsCells.BlindExercise},
    {ReplayOptionsGuitarChords, &Controls::GuitarChords, &LessonOptionsCells.PlayGuitarChords},
    {41, &Controls::PitchProgression, &LessonOptionsCells.PitchProgression},
    {42, &Controls::PitchWithAmplitudeEnvelope, &LessonOptionsCells.PitchWithAmplitudeEnvelope},
    {43, &Controls::AmplitudeProgression, &LessonOptionsCells.AmplitudeProgression},
    {44, &Controls::OnBeatHints, &LessonOptionsCells.OnBeatHints},
    {45, &Controls::CountingHints, &LessonOptionsCells.CountingHints},
    {46, &Controls::Scope, &LessonOptionsCells.Scope},
    {47, &Controls::Mascot, &LessonOptionsCells.ShowMascot},
    {ReplayOptionsAccompaniment, &Controls::Accompaniment, &LessonOptionsCells.PlayAccompaniment},
};

using ListSpec = OptionsListSpec<Controls>;
// The voice list leaves out "female".
const ListSpec kLists[] = {
    {1, ReplayOptionsSongPartVoice, &Controls::SongPartVoice, &LessonOptionsCells.SongPartVoice, VoiceNames, 4,
     "Choose voice"},
    {2, ReplayOptionsBeatClicks, &Controls::BeatClicks, &LessonOptionsCells.BeatClicks, ClickNames, 6,
     "Choose Beat Clicks"},
    {5, ReplayOptionsCountOff, &Controls::CountOff, &LessonOptionsCells.CountOff, CountOffNames, 5,
     "Choose the Count-Off type"},
};

// Focus is held in two places, the FocusedButton pointer and the record's own Focused flag. The
// old focus is dropped first, then both are set together so that they agree.
void FocusOn(ButtonRecord& rec) {
  DropKeyboardFocus();
  FocusedButton = &rec;
  rec.Focused = 1;
}
}  // namespace

// Valid indexes are 0 to 18; others give null. The pointer leads to the live record in
// ReplayOptions, so a change made through it shows on the screen.
ButtonRecord* ReplayOptionsControl(int32_t index) {
  if (index < 0 || index >= kReplayOptionsControlCount) return nullptr;
  return &Control(kControls[index]);
}

// ---- creation ------------------------------------------------------------------------

void CreateReplayOptionsButtons() {
  // Lessons count from 1, and CurrentLesson indexes LessonOptionTable below. Quit sets it to 0, so
  // a lesson must have been chosen again before the controls are built anew.
  if (CurrentLesson < 1 || CurrentLesson > kLessonCount) StopProgram(0, kStopReplayOptionsLesson);
  // Phase 0 makes the next ReplayOptionsDisplay call run its entry step.
  ReplayOptionsPhase = 0;
  // The judging and display options from the lesson; the take's tempo,
  // transposition, assistance clicks and Wait till Hit stay, so the song runs
  // as it was sung.
  LessonOptions& o = LessonOptionsCells;
  // This has to be a copy: o is a reference to the live cells, and the next line overwrites all of
  // them.
  const LessonOptions taken = o;
  o = LessonOptionTable[CurrentLesson];
  o.AssistanceClick = taken.AssistanceClick;
  o.WaitTillHit = taken.WaitTillHit;
  o.Tempo = taken.Tempo;
  o.Transpose = taken.Transpose;
  // A replay starts without count-off and without accompanying sound.
  o.CountOff = o.SongPartVoice = o.BeatClicks = 0;
  o.PlayGuitarChords = o.PlayAccompaniment = 0;

  Controls& c = ReplayOptions.Controls;
  // The options must be settled before this loop, because captions and switch states are read from
  // them here. A PitchSensitivity of 30, for example, becomes the field's caption "30".
  for (const ControlSpec& s : kControls) {
    ButtonRecord& rec = Control(s);
    std::string caption = s.caption;
    if (&rec == &c.CountOff) caption = OptionName(CountOffNames, 5, o.CountOff);
    if (&rec == &c.SongPartVoice) caption = OptionName(VoiceNames, 5, o.SongPartVoice);
    if (&rec == &c.BeatClicks) caption = OptionName(ClickNames, 6, o.BeatClicks);
    if (&rec == &c.PitchSensitivityField) caption = std::to_string(o.PitchSensitivity);
    if (&rec == &c.BeatAccuracyField) caption = std::to_string(o.BeatAccuracy);
    const int32_t on = OptionsSwitchOn<Controls>(c, kSwitches, rec);
    // No field leads on to another; TakeFieldText moves the focus to Replay after Tab just as
    // after Return.
    rec.NextField = nullptr;
    CreateButton(s.editCode, rec, s.kind, s.x1, s.x2, s.y1, s.y2, IdleState, on, caption, nullptr);
  }
  ReplayOptions.Font = 2;
}

// ---- committed fields and lists ----------------------------------------------------

namespace {
void ShowHint(const std::string& second, const std::string& third = "") { SetAlertLines("", second, third); }

void TakePitchSensitivity(ButtonRecord& field) {
  // The take's holds followed its own windows: with Wait till Hit the
  // sensitivity cannot change here.
  if (LessonOptionsCells.WaitTillHit != 0) {
    // The typed text is thrown away and the caption goes back to what it was before the edit, so
    // the field keeps showing the value in force.
    field.Caption = EditSavedText;
    ShowHint("Wait til Hit disables pitch sensitivity changes in replay");
    return;
  }
  CommitPitchSensitivityField(field);
}

// Receives the editCode of the field that was edited. The text argument is not used; the commit
// functions are given the field's record instead.
void TakeFieldText(int32_t editFieldCode, const std::string&) {
  Controls& c = ReplayOptions.Controls;
  if (editFieldCode == 3) TakePitchSensitivity(c.PitchSensitivityField);
  if (editFieldCode == 4) CommitBeatAccuracyField(c.BeatAccuracyField);
  PromptLine.clear();
  // Return or Tab ends the edit on Replay, so a second Return starts it.
  if (EditLastKey == 13 || EditLastKey == 9) FocusOn(c.Replay);
}

// Clears the prompt that HandleReplayOptionsAction set when the edit began, and tells the learner
// how to go on.
void EscapedEdit() {
  PromptLine.clear();
  SetAlertLines("", "Click \"Replay\" to start the replay", "with the selected options");
}

void ApplyListChoice(int32_t listId, int32_t item) {
  ApplyOptionsListChoice<Controls>(ReplayOptions.Controls, kLists, listId, item);
}

// Connects this screen to the shared template code, which the input functions below call with it.
// Input is accepted in phase 1 alone, that is after the entry step and until Replay or Quit sets
// the phase back to 0.
const ScreenTemplate kReplayOptions = {
    .cells = &ReplayOptions.Cells,
    .buttons = kButtons,
    .acceptsInput = [] { return ReplayOptionsPhase == 1; },
    .buttonHit = ReplayOptionsButtonHit,
    .applyListChoice = ApplyListChoice,
    .takeFieldText = TakeFieldText,
    .escapedEdit = EscapedEdit,
};
}  // namespace

// ---- input ------------------------------------------------------------------------------

void ReplayOptionsKeyboard(unsigned char key, int, int) {
  // An alert gets the key first, whatever the phase; a key it uses goes no further.
  if (TemplateKeyboardAlert(kReplayOptions, key)) return;
  if (ReplayOptionsPhase != 1) return;
  Controls& c = ReplayOptions.Controls;
  // With no field being edited, Return triggers the focused Replay or Quit button and other keys
  // bring up a hint. The action is just noted in PendingAction here; the next ReplayOptionsDisplay
  // call carries it out.
  if (EditFieldCode == 0) {
    if (key == 13 && FocusedButton == &c.Replay) {
      ReplayOptions.Cells.PendingAction = ReplayOptionsReplay;
    } else if (key == 13 && FocusedButton == &c.Quit) {
      ReplayOptions.Cells.PendingAction = ReplayOptionsQuit;
    } else if (key == 13) {
      SetAlertLines("Click \"Replay\" to start replay", "or \"Quit\" to select new lesson", "");
    } else {
      SetAlertLines("Click \"Replay\" or hit <Return>", "to start replay", "or \"Quit\" to select new lesson");
    }
    AlertFollowUp = 0;
    return;
  }
  // While a field is edited, the control keys are backspace, Tab, line feed, Return, Escape and
  // delete. Digits pass at any place but a plus sign only as the first character: "+5" can be
  // typed, "5+" is refused. A minus sign is refused too, so no negative number can be typed.
  const bool accepted = key == 8 || key == 9 || key == 10 || key == 13 || key == 27 || key == 127 ||
                        (key >= '0' && key <= '9') || (key == '+' && EditLength == 0);
  if (accepted)
    PassKeyToEditField(key);
  else
    RefuseFieldKey(key);
}

void ReplayOptionsSpecialKey(int key, int, int) {
  // Special keys also pass in other phases while an alert is shown, as ordinary keys do in
  // ReplayOptionsKeyboard.
  if (ReplayOptionsPhase == 1 || AlertShown()) TemplateSpecialKey(kReplayOptions, key);
}
void ReplayOptionsMouse(int button, int state, int x, int y) { TemplateMouse(kReplayOptions, button, state, x, y); }
void ReplayOptionsMotion(int x, int y) { TemplateMotion(kReplayOptions, x, y); }
void ReplayOptionsPassiveMotion(int x, int y) { TemplatePassiveMotion(kReplayOptions, x, y); }
// Also the buttonHit callback of kReplayOptions, so the template and outside callers reach the hit
// test by the same way.
int32_t ReplayOptionsButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kReplayOptions, rec); }

void DrawReplayOptionsButtons() {
  for (const ControlSpec& s : kControls) DrawButton(Control(s));
}

// ---- action ------------------------------------------------------------------------------

void HandleReplayOptionsAction() {
  ScreenCells& cells = ReplayOptions.Cells;
  Controls& c = ReplayOptions.Controls;
  // A code of 0 means there is nothing to carry out on this frame.
  const int32_t code = TakeOptionsPageAction(kReplayOptions);
  if (code == 0) return;
  // Lists and switches are dealt with by their tables, so the switch below needs cases for the
  // fields and push buttons alone. A new toggle or list needs a row in kSwitches or kLists, not a
  // case here.
  if (RunOptionsListOrSwitch<Controls>(code, c, kLists, kSwitches, cells)) return;
  switch (code) {
    case ReplayOptionsPitchSensitivityField:
    case ReplayOptionsBeatAccuracyField: {
      const bool pitch = code == ReplayOptionsPitchSensitivityField;
      // The result replaces the pending action: while it is not 0, the display calls this function
      // again on the next frame.
      cells.PendingAction = StartEditField(pitch ? c.PitchSensitivityField : c.BeatAccuracyField);
      PromptLine = pitch ? "Enter the new pitch sensitivity" : "Enter the new BeatAccuracy";
      break;
    }
    case ReplayOptionsReplay:
      EventDue = 0;
      DropKeyboardFocus();
      // Back to phase 0, so the entry step runs again when the replay player returns here. The
      // changed ScreenState also keeps ReplayOptionsDisplay from drawing this screen once more.
      ReplayOptionsPhase = 0;
      ScreenState = ScreenReplayPlayer;
      PromptLine.clear();
      cells.PendingAction = 0;
      break;
    case ReplayOptionsQuit:
      EventDue = 0;
      // Gives up the lesson choice. Replay leaves CurrentLesson alone, because the learner comes
      // back to the same take.
      CurrentLesson = 0;
      DropKeyboardFocus();
      ReplayOptionsPhase = 0;
      ScreenState = ScreenLessonMenu;
      PromptLine.clear();
      cells.PendingAction = 0;
      break;
    case ReplayOptionsExport:
      EventDue = 0;
      // Cleared before the export starts, because events are still handled while the save box is
      // open: an action left pending could be run a second time by a display call. Phase and
      // ScreenState stay, so the learner remains on this screen afterwards.
      cells.PendingAction = 0;
      c.Export.VisualState = IdleState;
      ExportRecording(ReplayExportPump);
      break;
    default:
      // A code without a case is dropped; left in place it would come back on each frame.
      cells.PendingAction = 0;
      break;
  }
}

// ---- display -----------------------------------------------------------------------------

namespace {
// Position, text and whether the line is a heading. An option's label has the same y as the lower
// edge of its control in kControls, such as 326 for CountOff, so the two must be moved together.
constexpr OptionsPageLabel kLabels[] = {
    {30, 595, "Replay Overview:", true},
    {30, 568, "You may listen to your exercise as many times", false},
    {30, 546, "as you wish. By changing the sensitivity", false},
    {30, 524, "option, you can see the score at that setting.", false},
    {30, 485, "Replay Options:", true},
    {30, 414, "Rhythm-Kick ..............", false},
    {30, 392, "Blind-Exercise ...........", false},
    {30, 326, "CountOff .................", false},
    {30, 260, "Pitch Sensitivity ........", false},
    {30, 238, "Beat Accuracy ............", false},
    {470, 595, "Display Options:", true},
    {470, 568, "Pitch progression .............", false},
    {470, 546, "Pitch with AmplitudeEnvelope ..", false},
    {470, 524, "Amplitude Progression .........", false},
    {470, 502, "OnBeat Hints ..................", false},
    {470, 480, "Counting Hints ................", false},
    {470, 458, "Scope .........................", false},
    {470, 436, "PurrloTheCat ...................", false},
    {470, 397, "Sound Options:", true},
    {470, 370, "SongPart Voice ................", false},
    {470, 348, "Play GuitarChords .............", false},
    {470, 326, "BeatClicks ....................", false},
    {470, 304, "Play Accompaniment ...........", false},
    {470, 187, "Control:", true},
    {470, 160, "Replay Exercise ...............", false},
    {470, 138, "Exit Replay ...................", false},
    {470, 116, "Recording .....................", false},
};

// Boxes as x1, x2, y1, y2, the order kControls uses. Each frames one group of labels and controls
// and ends just below the group's heading: the box up to 588 lies under the heading at 595.
constexpr OptionsPageOutline kOutlines[] = {
    {25, 452, 515, 588}, {25, 452, 233, 478}, {465, 928, 430, 588}, {465, 928, 233, 390}, {465, 928, 110, 180}};

void DrawReplayOptionsFrame() {
  const int32_t font = ReplayOptions.Font;
  BeginScreenFrame();
  // Lets something drawn later at the same depth cover what is already there, so the drawing order
  // below decides what is on top.
  glDepthFunc(GL_LEQUAL);
  // Each mascot picture stays for five frames: counter values 0 to 4 give picture 0, and 185 to
  // 189 give picture 37.
  DrawMascotFrame(ReplayOptions.Cells.FrameCounter / 5);
  DrawOptionsPageTexts(font, kOutlines, kLabels);
  DrawReplayOptionsButtons();
  EndScreenFrame(4, "Choose the options with which you want to replay the exercise");
  ScreenCells& cells = ReplayOptions.Cells;
  // 190 is 38 pictures of five frames each, so the mascot's movement starts over without cutting a
  // picture short.
  if (++cells.FrameCounter >= 190) cells.FrameCounter = 0;
}
}  // namespace

void ReplayOptionsDisplay() {
  ScreenCells& cells = ReplayOptions.Cells;
  // The entry step sets up the screen and returns without drawing; the first picture appears on
  // the next call.
  if (ReplayOptionsPhase == 0) {
    TickNumber = 0;
    TickOrigin = TickTime;
    HelpLine.clear();
    PromptLine.clear();
    ClearAlertLines();
    // Return acts on the focused button: coming from the result screen it starts the replay,
    // coming back from a replay it quits.
    FocusOn(ReplayFromResult != 0 ? ReplayOptions.Controls.Replay : ReplayOptions.Controls.Quit);
    // This shortcut needs ReplayFromResult, so after the replay the learner does get the options
    // screen. The phase stays 0 here, which makes that return run the entry step again.
    if (ReplayFromResult != 0 && ShowExerciseOptions == 0) {
      // The options are not asked for: the replay starts at once.
      DropKeyboardFocus();
      ScreenState = ScreenReplayPlayer;
    } else {
      ReplayOptionsPhase = 1;
    }
    // The flag counts for one entry, so it is cleared after both tests above have read it.
    ReplayFromResult = 0;
    AlertFollowUp = 0;
    return;
  }
  if (ReplayOptionsPhase != 1) return;
  // Actions run before drawing, so the frame already shows their effect.
  if (cells.PendingAction != 0 || cells.QueuedAction != 0) HandleReplayOptionsAction();
  // Tested again because the action may just have left for another screen.
  if (ScreenState != ScreenReplayOptions || ReplayOptionsPhase != 1) return;
  DrawReplayOptionsFrame();
}
