#include "lessons/singing/arpeggio_lesson.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "platform/sound_output.h"
#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "lessons/singing/sing_lessons.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/note_names.h"
#include "music/note_panel.h"
#include "singing/pitch_graph.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/count_curve.h"
#include "singing/mascot_sprites.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"

// Index: rules (multiplier, count-off length, beat sounds); buttons and
// input; actions; drawing; the course (steps 0..9); the routine set.

ArpeggiateChordLessonCells ArpeggiateChordLesson;

namespace {

ArpeggiateChordLessonCells& C = ArpeggiateChordLesson;

constexpr double kBlockMs = 46.439909297052154;  // 2048 samples at 44,100 Hz

// The count-off's clicks play as one sound started with the bar; the ticks
// then only count (when a click cannot be had, they sound each click).
bool CountOffClicksQueued = false;

// --- buttons ----------------------------------------------------------------------

// Creation order: Skip, Quit, instrument, Simultanious, No Sound, First Note
// (play), Arpeggiated, First Note (show), NotesOnStaff, Go.
const std::array<EarButtonSpec, 10> kSpecs = {{
    SingSkipSpec(C),
    SingQuitSpec(C),
    SingInstrumentSpec(C),
    {&C.SimultaneousButton, "Simultaneous", PushButton, 375, 490, 255, 273, kArpeggioSimultaneous,
     "Click to hear the chord", "Release Button to hear the chord"},
    {&C.NoSoundButton, "No Sound", PushButton, 135, 250, 255, 273, kArpeggioNoSound, "Click to reset all options",
     "Release Button to reset all options"},
    {&C.FirstNoteButton, "First Note", PushButton, 255, 370, 255, 273, kArpeggioFirstNote,
     "Click to hear the first note", "Release Button to hear the first note"},
    {&C.ArpeggiatedButton, "Arpeggiated", PushButton, 495, 610, 255, 273, kArpeggioArpeggiated,
     "Click to hear the chord", "Release Button to hear the chord"},
    {&C.ShowFirstNoteButton, "First Note", PushButton, 135, 250, 233, 251, kArpeggioShowFirstNote,
     "Click to see the first note on the staff", "Release button to see the first note on the staff"},
    {&C.NotesOnStaffButton, "NotesOnStaff", PushButton, 255, 370, 233, 251, kArpeggioNotesOnStaff,
     "Click to see the notes on the staff", "Release button to see the notes on the staff"},
    SingGoSpec(C, kArpeggioGo),
}};
enum SpecIndex { kSkip, kQuit, kInstrument, kSimultaneous, kNoSound, kFirstNote, kArpeggiated, kShowFirst, kNotes, kGo };

// Hit-test orders; Skip and Quit lead every order.
// An order is as long as its list of indexes, so it holds no empty entry.
template <std::size_t N>
std::array<ScreenButton, N> Order(const SpecIndex (&indexes)[N]) {
  std::array<ScreenButton, N> order;
  for (std::size_t i = 0; i < N; ++i) order[i] = EarScreenButton(kSpecs[indexes[i]]);
  return order;
}
const auto kMouseOrder =
    Order({kSkip, kQuit, kShowFirst, kNotes, kGo, kSimultaneous, kNoSound, kFirstNote, kArpeggiated, kInstrument});
const auto kMotionOrder = Order({kSkip, kQuit, kGo, kSimultaneous, kNoSound, kFirstNote, kArpeggiated, kShowFirst, kNotes});
const auto kPassiveOrder =
    Order({kSkip, kQuit, kGo, kSimultaneous, kNoSound, kFirstNote, kArpeggiated, kInstrument, kShowFirst, kNotes});


// Pointer input: every button in the options step; Skip and Quit in the
// count-off, chord, take and feedback steps; nothing while waiting.
bool AcceptsPointer() { return C.Progress >= 3 && C.Progress <= 8; }
bool ButtonAllowed(std::size_t index) {
  if (index == 0) return SingSkipOffered();
  return index == 1 || C.Progress == 4;
}

int32_t ButtonHit(ButtonRecord& rec) { return EarButtonsIdleBut(kSpecs, rec, C.Actions); }

ScreenTemplate TemplateWith(std::span<const ScreenButton> buttons) {
  ScreenTemplate t;
  t.cells = &C.Actions;
  t.buttons = buttons;
  t.acceptsInput = AcceptsPointer;
  t.buttonAllowed = ButtonAllowed;
  t.buttonHit = ButtonHit;
  t.applyListChoice = [](int32_t listId, int32_t item) { ApplySingInstrumentChoice(C, listId, item); };
  return t;
}

// --- actions ------------------------------------------------------------------------

// An option button shown chosen (a pressed toggle) or not (a push button).
void SetOption(ButtonRecord& b, uint8_t& cell, bool on) {
  b.Kind = on ? ToggleButton : PushButton;
  b.On = on ? 0 : 1;
  cell = on ? 1 : 0;
  b.VisualState = IdleState;
}
void ToggleOption(ButtonRecord& b, uint8_t& cell) { SetOption(b, cell, cell == 0); }

void Recompute() {
  C.HelpMultiplier = ArpeggioHelpMultiplier(C.ShowNotes != 0, C.PlayArpeggiated != 0, C.ShowFirstNote != 0,
                                            C.PlaySimultaneous != 0, C.PlayFirstNote != 0);
}

void CentreVoices() {
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = 332;
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  if (layer == nullptr) return;
  for (int32_t k = 1; k <= 4; ++k) SetSourcePan(layer->VoiceSource(k), 0, LiveVoices[k].SourcePosition);
}

// One of the three sounding play modes clicked: its switch toggles and the
// other two go off; a whole chord or the arpeggio sounds from the middle.
void ChoosePlayMode(ButtonRecord& button, uint8_t& cell, ArpeggioPlayMode mode) {
  ToggleOption(button, cell);
  C.PlayMode = mode;
  if (&cell != &C.PlayFirstNote) SetOption(C.FirstNoteButton, C.PlayFirstNote, false);
  if (&cell != &C.PlaySimultaneous) SetOption(C.SimultaneousButton, C.PlaySimultaneous, false);
  if (&cell != &C.PlayArpeggiated) SetOption(C.ArpeggiatedButton, C.PlayArpeggiated, false);
  if (mode != ArpeggioFirstNote) CentreVoices();
  Recompute();
}

void AllOptionsOff() {
  SetOption(C.FirstNoteButton, C.PlayFirstNote, false);
  SetOption(C.SimultaneousButton, C.PlaySimultaneous, false);
  SetOption(C.ArpeggiatedButton, C.PlayArpeggiated, false);
  SetOption(C.ShowFirstNoteButton, C.ShowFirstNote, false);
  SetOption(C.NotesOnStaffButton, C.ShowNotes, false);
}

void Quit() {
  StopArpeggiateChordLessonSinging();
  LeaveSingLessonForResult(C.Progress);
  C.QuitButton.VisualState = IdleState;
}

// Skip, Quit and the instrument list are the singing screens' shared buttons and arms.
static_assert(kArpeggioSkip == kSingSkip && kArpeggioQuit == kSingQuit &&
              kArpeggioInstrumentList == kSingInstrumentList);

void HandleAction() {
  const int32_t code = RunToolkitActions(TemplateWith(kMouseOrder));
  switch (code) {
    case kArpeggioQuit:
      Quit();
      break;
    case kArpeggioSimultaneous:
      ChoosePlayMode(C.SimultaneousButton, C.PlaySimultaneous, ArpeggioTogether);
      break;
    case kArpeggioNoSound:
      C.NoSoundButton.On = C.NoSoundButton.On != 0 ? 0 : 1;
      C.NoSoundButton.VisualState = IdleState;
      C.PlayMode = ArpeggioNoSound;
      CentreVoices();
      AllOptionsOff();
      LessonOptionsCells.BlindExercise = 1;
      // The caption says Flute, so the chords play with it again.
      C.Instrument = Flute;
      ApplySingInstrument(C);
      C.HelpMultiplier = 5;
      break;
    case kArpeggioFirstNote:
      ChoosePlayMode(C.FirstNoteButton, C.PlayFirstNote, ArpeggioFirstNote);
      break;
    case kArpeggioArpeggiated:
      ChoosePlayMode(C.ArpeggiatedButton, C.PlayArpeggiated, ArpeggioOnBeats);
      break;
    case kArpeggioShowFirstNote:
    case kArpeggioNotesOnStaff: {
      UpdatePlayedVoiceCount();
      uint8_t& cell = code == kArpeggioNotesOnStaff ? C.ShowNotes : C.ShowFirstNote;
      ToggleOption(code == kArpeggioNotesOnStaff ? C.NotesOnStaffButton : C.ShowFirstNoteButton, cell);
      LessonOptionsCells.BlindExercise = cell != 0 ? 0 : 1;
      Recompute();
      break;
    }
    default:
      RunSingCommonArm(C, code, kArpeggioGo);
      return;
  }
  EndSingArm(C.Actions);
}

bool ActionWaiting() { return C.Actions.PendingAction != 0 || C.Actions.QueuedAction != 0; }

// --- drawing pieces ---------------------------------------------------------------------

void DrawButtons() {
  DrawButton(C.QuitButton);
  if (C.Progress == 6 && SingSkipOffered()) DrawButton(C.SkipButton);
  if (C.Progress == 4)
    for (ButtonRecord* b : {&C.ShowFirstNoteButton, &C.NotesOnStaffButton, &C.GoButton, &C.SimultaneousButton,
                            &C.NoSoundButton, &C.FirstNoteButton, &C.ArpeggiatedButton, &C.InstrumentButton})
      DrawButton(*b);
}

void BottomRule(int32_t fromX) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(1.0f, 0.0f, 1.0f, 0.4f);
  glBegin(GL_LINES);
  glVertex3d(fromX, 120, -11);
  glVertex3d(1065, 120, -11);
  glEnd();
}

void DrawControls() {
  BottomRule(1);
  DrawSingLessonNavigationLegend();
  DrawButtons();
}

// The staff block: the chord as the options show it (allNotes: whatever they say).
void DrawStaffBlock(bool allNotes) {
  DrawEarStaffBox();
  DrawEarStaff();
  const bool notes = allNotes || C.ShowNotes != 0;
  if (!notes && C.ShowFirstNote == 0) {
    DrawSoundingIcon(332);
    return;
  }
  if (notes)
    DrawSingChordAtFullGain(C, 4, 0, 0, 0);
  else
    DrawSingChordAtFullGain(C, 4, PlayedVoices[2].Number, PlayedVoices[3].Number, PlayedVoices[4].Number);
}
void DrawStaffAsOptionsSay() { DrawStaffBlock(false); }
void DrawStaffWithAllNotes() { DrawStaffBlock(true); }

void DrawInfoPanel() {
  int32_t* i = C.InfoCells;
  DrawNoteInfoPanel(1, false, 0, 625, 1005, 140, 197, C.NoteCount, 0, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7],
                    i[8], i[9]);
}

void DrawChordBox(std::initializer_list<std::pair<int32_t, std::string>> lines) {
  DrawSingMessageBox(600, 620, 270, lines);
}

void DrawAnnouncement(bool countOff) {
  std::string root;
  KeyNoteName(0, C.RootVoice.Pitch, root);
  DrawChordBox({{250, countOff ? "Sing the following chord" : "Sing the following chord "},
                {230, "one note after the other"},
                {210, "Root Note: " + root}});
}

void DrawCountOffBar() {
  glDisable(GL_TEXTURE_2D);
  DrawSingFillingBar(C.CountOffTicks > 0 ? 147.0 * std::min(C.Frame, C.CountOffTicks) / C.CountOffTicks : 147.0);
}

void DrawConductor() {
  const double e = TickTime - C.StepTime;
  const double m = MsPerBeat;
  if (m <= 0) return;
  const double within = std::round(e - std::trunc(e / m) * m);
  DrawCountOffSprite(static_cast<int32_t>(std::trunc(within / (m / 24))));
}

void DrawTake() {
  DrawEarTitle("Sing the note: " + ProgressWords(ProgressName));
  DrawStaffBlock(false);
  PointsToEarn = PitchPoints;
  DrawInfoPanel();
  DrawSingLessonScore(C.ExercisesToDo, C.HelpMultiplier);
  DrawAnnouncement(false);
  if (CurrentExerciseType == ExerciseRhythm)
    DrawLessonHintBarOrAlert(8, "Clap " + C.NoteCountText + " notes");
  else
    DrawLessonHintBarOrAlert(7, SingNotesHint(C.NoteCountText));
}

// --- the course --------------------------------------------------------------------------

void TakeSetUp();
bool EndOfPart();

const SingScreenRoutines kRoutines = {&ArpeggiateChordLessonTake,
                                      CaptureArpeggiateChordLessonBlock,
                                      AnalyseArpeggiateChordLessonBlock,
                                      StopArpeggiateChordLessonSinging,
                                      ArpeggiateChordLessonStartPageTurn,
                                      HandleAction,
                                      Quit,
                                      TakeSetUp,
                                      EndOfPart,
                                      DrawTake,
                                      DrawStaffAsOptionsSay,
                                      DrawControls};

void TakeSnapshot() { C.SongSnapshot = CurrentSongPosition(); }

void PutSnapshotBack() { RestoreSongPosition(C.SongSnapshot); }

// The song position back at the start, the part index kept.
void SongReset() {
  ResetSingSong(C);
  C.StepTime = TickTime;
  TakeSnapshot();
}

void StepWait() {
  C.Part = 0;
  SongReset();
  if (NextTickDelay >= 20 && C.Frame >= 2) {
    SongReset();
    StartSingExercise(C, ArpeggiateChordLessonTake);
    C.NoteCount = 3;
    AllOptionsOff();
    C.NoSoundButton.Kind = PushButton;
    C.NoSoundButton.On = 1;
    C.PlayMode = ArpeggioNoSound;
    LessonOptionsCells.BlindExercise = 1;
    C.HelpMultiplier = 5;
    C.GoPressed = 0;
    C.GoButton.On = 1;
    int32_t quality = 0, inversion = 0;
    GenerateExerciseChord(false, false, 3, 0, C.RootVoice, quality, inversion);
    ApplySingInstrument(C);
    C.Progress = 4;
    C.Frame = 0;
    return;
  }
  DrawSingingScreenBase(0, 0, 0);
  DrawSingWaitFrame(kRoutines, "Exercise Sing the note: ");
  ++C.Frame;
}

void StepSelections() {
  LessonOptionsCells.RepeatPartOnMiss = 0;
  PointsToEarn = 0;
  ClearVoicesSounding();
  if (ActionWaiting()) {
    HandleAction();
    ++C.Frame;
    return;
  }
  DrawSingSelections(C, kRoutines, "Sing the notes: ", 755,
                     {{248, "Select Options:"},
                      {228, "Clicking No Sound clears"},
                      {208, "all options "},
                      {188, "When ready, click \"Go\""}});
  ++C.Frame;
}

// The arpeggio's notes on the singing screen as the show options say.
void ShowOrHideNotes() {
  for (int32_t i = 0; i < 4; ++i) {
    const bool shown = C.ShowNotes != 0 || (C.ShowFirstNote != 0 && i == 0);
    SongNotes[i].Hidden = shown ? 0 : 1;
  }
}

// A frame of the steps before the count-off: the chord announced.
void DrawPrepareFrame(const std::string& title, const std::string& hint) {
  DrawSingingScreenBase(0, 0, 0);
  DrawEarTitle(title + ProgressWords(ProgressName));
  DrawStaffBlock(false);
  DrawInfoPanel();
  DrawSingScore(C);
  DrawAnnouncement(false);
  EndSingStepFrame(kRoutines, 6, hint);
}

// The chord player's tick on the voices of save area A.
void ChordPlayerTick() {
  StepWobble(WobbleCounter);
  SaveVoicesBRestoreA();
  ChordPlaybackTick();
  RestoreVoicesB();
}

void StepPrepareChord() {
  // A Quit given during the feedback ends the exercise before the next
  // chord replaces the notes of the take the result screen counts.
  if (C.Frame == 0 && C.Actions.PendingAction == kArpeggioQuit) {
    HandleAction();
    return;
  }
  if (C.Frame == 0) {
    C.NoteCount = CurrentBaseNote == 30 ? 4 : 3;
    int32_t quality = 0, inversion = 0;
    GenerateExerciseChord(false, true, C.NoteCount, C.Part, C.RootVoice, quality, inversion);
    ApplySingInstrument(C);
    StopAllVoices();
    ClearVoicesSounding();
    ShowOrHideNotes();
    PointsToEarn = 0;
  }
  if (ActionWaiting()) {
    HandleAction();
    ++C.Frame;
    return;
  }
  DrawPrepareFrame("Prepare to sing the chord: ", "Prepare for next exercise");
  ChordPlayerTick();
  if (C.Frame > 20) {
    StopAllVoices();
    SongReset();
    ResetSingClock(ArpeggiateChordLessonTake);
    C.StepTime = TickTime;
    TakeSnapshot();
    C.Progress = 2;
  }
  ++C.Frame;
}

void StepPrepareCountOff() {
  if (ActionWaiting()) {
    HandleAction();
    return;
  }
  TakeSnapshot();
  SongStartTime = 0;
  PitchPoints = RhythmPoints = NoteOkPoints = LoudnessPoints = 0;
  LoadSingPart(C, C.Part);
  DrawPrepareFrame("Prepare to sing: ", "Prepare");
  if (TickTime > C.StepTime + 200) {
    C.StepTime = TickTime;
    C.CountOffTicks = CountOffBarTicks(MsPerBeat, PickupUnits, MeterBeats, MeterUnit);
    C.Frame = -1;
    C.LastBeat = 0;
    C.Progress = 3;
  }
}

void GiveBeat(int32_t beat) {
  const ArpeggioBeatSound sound = ArpeggioCountOffBeatSound(C.PlayMode, beat, C.NoteCount);
  if (sound.Stop) StopAllVoices();
  if (sound.Count == 0) return;
  StopAllVoices();
  for (int32_t k = sound.First; k < sound.First + sound.Count; ++k) {
    PlayVoice(PlayedVoices[k].Number, sound.Together);
    MarkVoiceSounding(PlayedVoices[k].Number);
  }
  StartChordPlayback(sound.State, 0);
  SaveVoicesA();
}

void StepCountOff() {
  if (ActionWaiting()) {
    HandleAction();
    return;
  }
  if (C.Frame == -1) {
    // The output runs through the capture's start, so that the clicks'
    // track plays into a running stream and its first click sounds whole.
    if (!CaptureStartSettling()) {
      StopAllVoices();
      WakeSoundOutput();
    }
    // The bar begins on the tick the start has settled.
    if (StepCaptureStart() == CaptureStart::Settling) return;
    C.Frame = 0;
    NextCountTime = 0;
    C.StepTime = TickTime;
    // The clicks the bar's ticks reach: its last block begins the take.
    CountOffClicksQueued = StartCountOffClickTrack(Round(C.CountOffTicks * kBlockMs));
    (CountOffClicksQueued ? CountOffCountTick : CountOffTick)(0, CountTrackIndex);
    return;
  }
  ++C.Frame;
  // The count-off keeps to the sound the singer hears: a late frame takes in
  // the blocks that came meanwhile (C.Frame counts blocks), and the bar ends
  // when its samples have come, whatever the frame rate.
  DrainArpeggiateChordLessonCaptureBlock();
  ConsumedSampleCount += kCaptureBlockSamples;
  for (int32_t extra = 0; extra < kCaptureCatchUpBlocks && C.Frame < C.CountOffTicks && CaptureBlockWaiting();
       ++extra) {
    DrainArpeggiateChordLessonCaptureBlock();
    ConsumedSampleCount += kCaptureBlockSamples;
    ++C.Frame;
  }
  DrawSingingScreenBase(0, 0, 0);
  DrawConductor();
  DrawEarTitle("Synchronize with beat: " + ProgressWords(ProgressName));
  DrawStaffBlock(false);
  DrawInfoPanel();
  DrawSingScore(C);
  DrawAnnouncement(true);
  BottomRule(200);
  DrawSingLessonNavigationLegend();
  DrawCountOffBar();
  DrawButtons();
  DrawLessonHintBarOrAlert(6, "Synchronize with beat, imagine note");
  EndSingFrame();
  if (C.Frame >= C.CountOffTicks) {
    StopAllVoices();
    SongSoundIo& io = CurrentSongSoundIo();
    if (SoundingClick != 0) io.Stop(kClickSource);
    if (SoundingNoteSample != 0) io.Stop(kMelodySource);
    SoundingClick = SoundingNoteSample = 0;
    SetSingPageTurnSpan();
    FixedTickReference = 1;
    FixedTickReferenceTime = AudioClock;
    PutSnapshotBack();
    if (CountTrackIndex >= 0 && CountTrackIndex < kCountTableSize) CountEventTable[CountTrackIndex].PlayedAt = -1;
    // Whatever the note assistance, the take follows: the lesson has no
    // demonstration step to go to.
    C.TakeStarted = 0;
    C.Progress = 6;
  }
  ChordPlayerTick();
}

void TakeSetUp() {
  // The take's time zero is the end of the count-off's bar, not this tick:
  // the bar's last block is read away and what came after it is the take's.
  // A capture the bar did not leave running is started afresh, and the take
  // begins on the tick its start has settled.
  const bool afterBar = CaptureRunning && !CaptureStartSettling();
  if (!afterBar && StepCaptureStart() == CaptureStart::Settling) return;
  BeginSingTake(C);
  if (afterBar) DrainArpeggiateChordLessonCaptureBlock();
  StartSingTakeSound(ArpeggiateChordLessonTake);
}

// The end of the part, one tick before its last note ends; true while the
// take goes on.
bool EndOfPart() {
  const int32_t e = SingPartEndMs();
  if (SingPartStillPlays(e)) return true;
  C.Skipped = 0;
  PartStartBlock = SongBlockCounter + 1;
  // Whatever the note assistance, the feedback follows the take.
  if (ExerciseParts[C.Part].Kind != 9) {
    ++C.Part;
    LoadSingPart(C, C.Part);
  }
  EndSingTakeAt(C, e);
  return false;
}

void StepFeedback() {
  if (C.Frame == 0) CloseSingTake(C, kRoutines);
  ++C.Frame;
  for (int32_t i = 0; i < 4; ++i) SongNotes[i].Hidden = 0;
  const uint8_t blind = LessonOptionsCells.BlindExercise;
  const int32_t noteIndex = SongNoteIndex;
  LessonOptionsCells.BlindExercise = 0;
  SongNoteIndex = 0;
  DrawSingingScreen(C.EndClock, 0, 0);
  LessonOptionsCells.BlindExercise = blind;
  SongNoteIndex = noteIndex;
  DrawEarTitle("See Feedback: " + ProgressWords(ProgressName));
  DrawStaffBlock(true);
  DrawSingScore(C);
  DrawInfoPanel();
  DrawChordBox({{250, "See chord played "}, {230, "and pitch curve"}});
  DrawLessonHintBarOrAlert(3, "See Notes and Pitch Curve");
  DrawControls();
  EndSingFrame();
  if (C.Frame >= 100) LeaveSingFeedback(C);
}

// An extra tick the timer placed on a song event: it sounds, never draws.
void EventTick() {
  if (C.Progress == 3 && C.Frame >= 0) {
    (CountOffClicksQueued ? CountOffCountTick : CountOffTick)(AudioClock, CountTrackIndex);
    if (CountOffBeat != C.LastBeat) {
      C.LastBeat = CountOffBeat;
      GiveBeat(CountOffBeat);
    }
  } else if (C.Progress == 6) {
    TickSingTakeSounds();
    HandleAction();
  } else if (C.Progress == 8) {
    HandleAction();
  }
}

void Display() {
  ProgressName = SingProgressName(C.Progress);
  if (ProgressName.ends_with("unknown lessonprogress")) StopProgram(0, kStopSingProgressName);
  if (EventDue != 0 && FixedTickReference == 0 && !(C.Progress == 6 && C.TakeStarted == 0)) {
    EventTick();
    return;
  }
  switch (C.Progress) {
    case 0: StepSingPreparation(C); break;
    case 1: StepWait(); break;
    case 2: StepPrepareCountOff(); break;
    case 3: StepCountOff(); break;
    case 4: StepSelections(); break;
    case 5: StepPrepareChord(); break;
    case 6: StepSingTake(C, kRoutines); break;
    case 7: StepFeedback(); break;
    case 9: StepSingStatistics(C, kRoutines, DrawStaffWithAllNotes); break;
    default: break;  // 8 and 12: no work in this lesson
  }
}

}  // namespace

// --- rules ------------------------------------------------------------------------------

int32_t ArpeggioHelpMultiplier(bool notesOnStaff, bool arpeggiated, bool firstNoteShown, bool simultaneous,
                               bool firstNotePlayed) {
  if (notesOnStaff) return 1;
  if (arpeggiated || firstNoteShown) return 2;
  if (simultaneous) return 3;
  if (firstNotePlayed) return 4;
  return 5;
}

int32_t CountOffBarTicks(double msPerBeat, int32_t countInUnits, int32_t beatsPerBar, int32_t beatUnit) {
  if (countInUnits != 0) return Round(msPerBeat / 16 * countInUnits / kBlockMs) - 1;
  if (beatUnit <= 0) return 0;
  return Round(4 * msPerBeat * beatsPerBar / beatUnit / kBlockMs) - 1;
}

ArpeggioBeatSound ArpeggioCountOffBeatSound(int32_t playMode, int32_t beat, int32_t noteCount) {
  ArpeggioBeatSound s;
  switch (playMode) {
    case ArpeggioFirstNote:
      if (beat == 1) s = {1, 1, 1, 6, false};
      else s.Stop = true;
      break;
    case ArpeggioTogether:
      if (beat == 1) s = {1, noteCount == 4 ? 4 : 3, noteCount, 11, false};
      break;
    case ArpeggioOnBeats: {
      static constexpr int32_t kStates[4] = {6, 8, 9, 10};
      if (beat >= 1 && beat <= 4) s = {beat, 1, 1, kStates[beat - 1], false};
      else s.Stop = true;
      break;
    }
    default: break;
  }
  return s;
}

// --- the routine set ----------------------------------------------------------------------

void CreateArpeggiateChordLessonButtons() {
  for (std::size_t i = 0; i < kSpecs.size(); ++i) {
    const EarButtonSpec& s = kSpecs[i];
    ButtonRecord* previous = i == 0 ? nullptr : i == 1 ? &C.SkipButton : &C.QuitButton;
    CreateButton(0, *s.record, s.kind, s.x1, s.x2, s.y1, s.y2, IdleState, 1, s.caption, previous);
  }
  C.Progress = 0;
  TextFont = 2;
}
int32_t ArpeggiateChordLessonButtonHit(ButtonRecord& rec) { return ButtonHit(rec); }
void ArpeggiateChordLessonKeyboard(unsigned char key, int, int) {
  SingLessonKeyboardRule(C.Progress, C.Actions, C.QuitButton, key, TemplateWith(kMouseOrder));
}
void ArpeggiateChordLessonSpecialKey(int, int, int) {}
void ArpeggiateChordLessonMouse(int button, int state, int x, int y) {
  TemplateMouse(TemplateWith(kMouseOrder), button, state, x, y);
}
void ArpeggiateChordLessonMotion(int x, int y) { TemplateMotion(TemplateWith(kMotionOrder), x, y); }
void ArpeggiateChordLessonPassiveMotion(int x, int y) { TemplatePassiveMotion(TemplateWith(kPassiveOrder), x, y); }

HitOrders ArpeggiateChordLessonHitOrders() { return {kMouseOrder, kMotionOrder, kPassiveOrder}; }
void HandleArpeggiateChordLessonAction() { HandleAction(); }
void DrawArpeggiateChordLessonButtons() { DrawButtons(); }
void DrawArpeggiateChordLessonNavigation() { DrawSingLessonNavigationLegend(); }
void ArpeggiateChordLessonDrawHook() {}
void DrawArpeggiateChordLessonScorePanel() { DrawSingLessonScore(C.ExercisesToDo, C.HelpMultiplier); }
void ArpeggiateChordLessonDisplay() { Display(); }
