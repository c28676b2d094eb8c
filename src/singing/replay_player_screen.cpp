// Index: controls; drawing; input; actions; the progress steps; display.
#include "singing/replay_player_screen.h"

#include <GL/gl.h>

#include <cmath>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "music/generator.h"
#include "platform/trace.h"
#include "core/glut_guard.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/capture.h"
#include "singing/count_curve.h"
#include "singing/mascot_sprites.h"
#include "singing/pitch_detect.h"
#include "singing/replay_judging.h"
#include "singing/replay_player.h"
#include "singing/song_player.h"
#include "singing/song_score.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"

ReplayPlayerCells ReplayPlayer;
// The step the display call runs. The numbers are not in running order: 0, 6, then 1 and 2 when a
// count-off is chosen, then 7; a freeze goes to 8, and a resume passes 9 on its way back to 7.
int32_t ReplayPlayerProgress = 0;
uint8_t ReplayStarted = 0;
uint8_t ReplayResuming = 0;
uint8_t SeekRequested = 0;
// -1 while the count-off waits for the capture to settle; from 0 on it counts the bar's blocks.
int32_t CountOffTickCounter = -1;
int32_t CountOffTicks = 0;

namespace {
constexpr double kBlockMs = 2048 / 44.1;
int32_t ReplayTimeMark = 0;

// The song position kept over the count-off.
SongPosition SavedSongPosition{};

const ScreenButton kButtons[] = {
    {&ReplayPlayer.Pause, 0, ReplayPlayerPause, "Click to start / stop replay", "Release Button to start / stop replay"},
    {&ReplayPlayer.Quit, 0, ReplayPlayerQuit, "Click to return to the lessons choice menu",
     "Release Button to return to the lessons choice menu"},
    {&ReplayPlayer.Cursor, ReplayPlayerCursorPressed, ReplayPlayerCursorReleased,
     "Click to move analyze cursor to desired location",
     "Release Button to move analyze cursor to desired location"},
};

// The other steps ignore keys and mouse. In step 2 Quit is the only action with an effect, as
// HandleReplayPlayerAction drops Pause and the cursor during the count-off.
bool TakesInput() { return ReplayPlayerProgress == 2 || ReplayPlayerProgress == 7 || ReplayPlayerProgress == 8; }

const ScreenTemplate kPlayer = {
    .cells = &ReplayPlayer.Cells,
    .buttons = kButtons,
    .acceptsInput = TakesInput,
    .buttonHit = ReplayPlayerButtonHit,
};

void FocusQuit() {
  DropKeyboardFocus();
  FocusedButton = &ReplayPlayer.Quit;
  ReplayPlayer.Quit.Focused = 1;
}

// The Pause button: "Pause" (On 1) while the replay runs, "Resume" (On 0)
// while it is frozen.
void ShowPauseAs(bool running) {
  // On is more than the look: the action handlers compare it with the step they serve and stop the
  // program when the two disagree.
  ReplayPlayer.Pause.On = running ? 1 : 0;
  ReplayPlayer.Pause.Caption = running ? "Pause" : "Resume";
}

void PlayTracks() {
  BeatClicksTick(AudioClock, CountTrackIndex);
  ReplaySongPartVoiceTick(AudioClock, NoteTrackIndex);
  GuitarChordsTick(AudioClock, ChordTrackIndex);
}

// For tests: where the sound (the source's sample offset) and the score
// (the song's block and clock) stand.
void TracePosition(const char* what) {
  if (!TraceEnabled()) return;
  TraceLine(std::string("replay ") + what + ": block " + std::to_string(SongBlockCounter) + " sound " +
            std::to_string(CurrentReplaySoundIo().SampleOffset()) + " clock " + std::to_string(AudioClock));
}

int32_t ReplayHitCount() {
  int32_t hits = 0;
  // RecordedBlockCount is the index of the last block, hence the <=; an empty take, at -1, gives 0
  // hits.
  for (int32_t b = 0; b <= RecordedBlockCount && b < kPitchCurveRows; ++b) hits += ReplayPitchHit[b] == 2;
  return hits;
}

void SwapNow() {
  glFlush();
  SafeGlutSwapBuffers();
}

void PlaceCursorAt(int32_t block) {
  ButtonRecord& c = ReplayPlayer.Cursor;
  // Block 40 of 200 puts the cursor at 90 on its track of 450; StepFreeze does the reverse when it
  // seeks. A count of 0 or -1 leaves the cursor where it was, which also avoids a division by
  // zero.
  if (RecordedBlockCount > 0) c.RelX = Round(static_cast<double>(block) / RecordedBlockCount * 450);
  DrawButton(c);
}

// Draws from the paused copies made by FreezeReplay, not from the live clock and indexes. The
// caller swaps the buffers.
void DrawFrozenScreen() {
  DrawSongScreen(PausedClock, PausedNoteTrackIndex, PausedChordTrackIndex);
  DrawReplayPlayerNavigation();
  DrawReplayPlayerButtons();
  PlaceReplayPlayerCursorByPlayback();
}

// Callback for SeekReplayRecording. The whole seek runs inside one display call, so the moving
// cursor can be seen only if the buffers are swapped here.
void AfterSeekBlock() {
  PlaceReplayPlayerCursorByAnalysis();
  DrawEditCaret();
  DrawLessonHintBar(10, "Analyze your performance -> learn");
  SwapNow();
}

// Works from the count-off, the running replay and the frozen one, as StopReplayPlayerSources,
// unlike FreezeReplay, does not check ReplayRunning. Progress goes back to 0 so that the next
// replay prepares its take again.
void LeaveForOptions() {
  StopReplayPlayerSources();
  TickNumber = 0;
  TickOrigin = TickTime;
  DropKeyboardFocus();
  ReplayPlayerProgress = 0;
  ScreenState = ScreenReplayOptions;
}

void Freeze() {
  // Has to come first: it catches the score up with the paused sound and fills the paused copies
  // that step 8 draws. It stops the program unless the replay is running.
  FreezeReplay();
  TracePosition("paused");
  ShowPauseAs(false);
  TickNumber = 0;
  TickOrigin = TickTime;
  ReplayPlayerProgress = 8;
}
}  // namespace

std::string ReplayProgressName(int32_t progress) {
  switch (progress) {
    case 0: return "preparation";
    case 6: return "waitReplayInitialisation";
    case 1: return "prepareBarCountOff";
    case 2: return "BarCountOff";
    case 7: return "Replay";
    case 8: return "Freeze";
    case 9: return "ResumeReplay";
    // ReplayPlayerDisplay looks for this ending to stop the program, so the wording must match
    // there, and a new step needs its own case above.
    default: return std::to_string(progress) + "unknown replayprogress";
  }
}

// ---- controls ------------------------------------------------------------------------

void CreateReplayPlayerButtons() {
  ReplayPlayerProgress = 0;
  ReplayPartIndex = 0;
  SongTimeMs = ScoreViewTime = ScoreScrollOrigin = 0;
  PageTurnRunning = PageTurnGrowing = 0;
  SongNoteIndex = SongChordIndex = NoteTrackIndex = ChordTrackIndex = CountTrackIndex = SongStartTime = 0;
  SongBlockCounter = -1;
  ReplayPlayerCells& p = ReplayPlayer;
  p.Quit.NextField = p.Pause.NextField = p.Cursor.NextField = nullptr;
  CreateButton(0, p.Quit, PushButton, 640, 703, 40, 60, IdleState, 1, "Quit", nullptr);
  CreateButton(0, p.Pause, PushButton, 640, 703, 15, 35, IdleState, 1, "Pause", &p.Quit);
  // The track runs from 490 to 940; that width is the 450 in PlaceCursorAt and StepFreeze, and the
  // three must change together.
  CreateButton(0, p.Cursor, HorizontalSlider, 490, 940, 70, 90, IdleState, 1, "", &p.Pause);
  TextFont = 2;
}

// ---- drawing -------------------------------------------------------------------------

void DrawReplayPlayerButtons() {
  if (ReplayPlayerProgress != 2) DrawButton(ReplayPlayer.Pause);
  DrawButton(ReplayPlayer.Quit);
}

void DrawReplayPlayerNavigation() {
  glDisable(GL_TEXTURE_2D);
  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(TextFont, "Navigation:", 470, 102);
  glBegin(GL_LINE_LOOP);
  glVertex3f(465, 95, -6);
  glVertex3f(983, 95, -6);
  glVertex3f(983, 9, -6);
  glVertex3f(465, 9, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Quit Replay .....", 470, 40);
  DrawBitmapText(TextFont, "Pause ...........", 470, 15);
}

void PlaceReplayPlayerCursorByPlayback() { PlaceCursorAt(SongBlockCounter); }
void PlaceReplayPlayerCursorByAnalysis() { PlaceCursorAt(JudgedBlock); }

// ---- input ---------------------------------------------------------------------------

void ReplayPlayerMouse(int button, int state, int x, int y) { TemplateMouse(kPlayer, button, state, x, y); }
void ReplayPlayerMotion(int x, int y) { TemplateMotion(kPlayer, x, y); }
void ReplayPlayerPassiveMotion(int x, int y) { TemplatePassiveMotion(kPlayer, x, y); }

int32_t ReplayPlayerButtonHit(ButtonRecord& rec) {
  // The record passed in is one of the three reset below, so its state is kept aside and put back;
  // afterwards the other two are idle.
  const int32_t own = rec.VisualState;
  ReplayPlayer.Pause.VisualState = ReplayPlayer.Quit.VisualState = ReplayPlayer.Cursor.VisualState = IdleState;
  rec.VisualState = own;
  return rec.ActionCode;
}

void ReplayPlayerKeyboard(unsigned char key, int, int) {
  if (!TakesInput()) return;
  if (TemplateKeyboardAlert(kPlayer, key)) return;
  if (key == 13 && FocusedButton == &ReplayPlayer.Quit) {
    // Queued as a click would be: the next display call that handles actions leaves the replay.
    ReplayPlayer.Cells.PendingAction = ReplayPlayerQuit;
  } else if (key == 13) {
    SetAlertLines("Click \"Quit\"", "to select new lesson", "");
  } else {
    SetAlertLines("Click \"Quit\" or hit <Return>", "to select new lesson", "");
  }
  AlertFollowUp = 0;
}

void ReplayPlayerSpecialKey(int, int, int) {
  if (!AlertShown()) ClearAlertLines();
}

// ---- actions -------------------------------------------------------------------------

void HandleReplayPlayerAction() {
  ScreenCells& c = ReplayPlayer.Cells;
  const int32_t code = TakeQueuedAction(c);
  const bool countOff = ReplayPlayerProgress == 2;
  switch (code) {
    case ReplayPlayerQuit:
      LeaveForOptions();
      break;
    case ReplayPlayerPause:
      if (!countOff) Freeze();
      break;
    case ReplayPlayerCursorPressed:
    case ReplayPlayerCursorReleased:
      // Breaking rather than returning lets the code be cleared below, so a cursor press during
      // the count-off is forgotten and does not take effect later.
      if (countOff) break;
      if (ReplayPlayer.Pause.On != 1)
        StopProgram(0, code == ReplayPlayerCursorPressed ? kStopReplayCursorPressRunning
                                                         : kStopReplayCursorReleaseRunning);
      Freeze();
      // The frozen screen takes the cursor's code on its next call.
      PromptLine.clear();
      return;
    default:
      break;
  }
  PromptLine.clear();
  c.PendingAction = 0;
}

void HandleReplayPlayerFreezeAction() {
  ScreenCells& c = ReplayPlayer.Cells;
  switch (TakeQueuedAction(c)) {
    case ReplayPlayerQuit:
      LeaveForOptions();
      break;
    case ReplayPlayerPause:
      if (ReplayPlayer.Pause.On != 0) StopProgram(0, kStopReplayResumeRunning);
      // Only the step changes here; the sound restarts later, once step 9 has set ReplayResuming
      // and the capture has settled in step 7.
      ReplayPlayerProgress = 9;
      break;
    case ReplayPlayerCursorPressed:
      PlaceReplayPlayerCursorByAnalysis();
      SwapNow();
      break;
    case ReplayPlayerCursorReleased:
      if (ReplayPlayer.Pause.On != 0) StopProgram(0, kStopReplayCursorReleaseFrozen);
      SeekRequested = 1;
      break;
    default:
      break;
  }
  PromptLine.clear();
  c.PendingAction = 0;
}

// ---- the progress steps --------------------------------------------------------------

namespace {

void StepPreparation() {
  AlertFollowUp = 0;
  // The recording has to be loaded first: the re-analysis works on it, and ReplaySoundSamples in
  // the next step sizes the sound by the take's counts.
  LoadRecordingRaw();
  ReanalyseReplayRecording();
  if (TraceEnabled())
    TraceLine("replay judged: blocks " + std::to_string(RecordedBlockCount + 1) + " hits " +
              std::to_string(ReplayHitCount()) + " sensitivity " + std::to_string(LessonOptionsCells.PitchSensitivity) +
              " samples " + std::to_string(RecordedSampleCount));
  SeekRequested = 0;
  HelpLine.clear();
  PromptLine.clear();
  ClearAlertLines();
  FocusQuit();
  ReplayPlayerProgress = 6;
}

void StepInitialisation() {
  FocusQuit();
  // The step repeats until the tick delay is at least 20; everything below runs once, in the call
  // that gets past this line.
  if (NextTickDelay < 20) return;
  SongTimeMs = ScoreViewTime = ScoreScrollOrigin = 0;
  NoteTrackIndex = ChordTrackIndex = CountTrackIndex = SongStartTime = AccompanimentOffset = 0;
  FixedTickReference = 0;
  SoundingNoteSample = SoundingChordSample = 0;
  ConsumedSampleCount = AudioClock = SongNoteIndex = SongChordIndex = SongBlockCounter = 0;
  // -1 marks an event as not yet sounded, so an earlier replay leaves nothing marked. The count
  // table is cleared up to and including CountEventCount, one entry further than the other two.
  for (int32_t i = 0; i < NoteCount && i < kSongTableSize; ++i) SongNotes[i].PlayedAt = -1;
  for (int32_t i = 0; i < ChordCount && i < kSongTableSize; ++i) SongChords[i].PlayedAt = -1;
  for (int32_t i = 0; i <= CountEventCount && i < kCountTableSize; ++i) CountEventTable[i].PlayedAt = -1;
  TickNumber = 0;
  TickOrigin = TickTime;
  SeekRequested = 0;
  ShowPauseAs(true);
  // With the OpenAL source, false means only that the old sound stayed attached; having no source
  // at all gives true and does not stop the program.
  if (!CurrentReplaySoundIo().Load(RecordingBuffer, ReplaySoundSamples())) StopProgram(0, kStopReplayDetach);
  ReplayTimeMark = TickTime;
  CountOffBeat = 0;
  CountOffTickCounter = -1;
  ReplayPlayerProgress = LessonOptionsCells.CountOff != 0 ? 1 : 7;
  // The time that 700 pixels of score take: at 0.1 pixels per ms that is 7000 ms, and a phase is a
  // fifth of it, 1400 ms. A scale of 0 gives 0 in place of a division by zero.
  PageTurnSpanMs = PixelsPerMs > 0 ? Round(700 / PixelsPerMs) : 0;
  PageTurnPhaseMs = Round(PageTurnSpanMs / 5.0);
  PageTurnOffsetMs = 0;
  ReplayStarted = 0;
  BlockStartSample = 0;
  ReplayResuming = 0;
}

void StepPrepareCountOff() {
  // Saved before the count-off moves the sample count; StepCountOff restores it at the end of the
  // bar. This step runs on each call until the 200 ms are over, saving again each time.
  SavedSongPosition = CurrentSongPosition();
  SongStartTime = 0;
  PitchPoints = RhythmPoints = NoteOkPoints = LoudnessPoints = 0;
  ReplayPartIndex = 0;
  LoadReplayPart(0);
  DrawSongScreenCompact(0, 0, 0);
  DrawReplayPlayerNavigation();
  DrawReplayPlayerButtons();
  PlaceReplayPlayerCursorByPlayback();
  SwapNow();
  if (TickTime - ReplayTimeMark > 200) {
    ReplayTimeMark = TickTime;
    // One bar of the song's metre.
    const double bar = MsPerBeat * 4 * MeterBeats / (MeterUnit > 0 ? MeterUnit : 4);
    // At 500 ms a beat, 4/4 lasts 2000 ms, which is 43 blocks; one is taken off because the tick
    // that opens the bar is counted as 0, giving 42. MsPerBeat is per quarter note, so 6/8 gives
    // 1500 ms.
    CountOffTicks = Round(bar / kBlockMs) - 1;
    CountOffTickCounter = -1;
    ReplayPlayerProgress = 2;
  }
}

void SoundCountOffNote(int32_t pitch) {
  switch (LessonOptionsCells.AssistanceVoice) {
    case 1: PlayFluteNote(pitch, ' '); break;
    case 2: PlayMaleVoiceNote(pitch, ' '); break;
    case 3: PlaySineNote(pitch, ' '); break;
    case 4: PlayFemaleVoiceNote(pitch, ' '); break;
    default: break;
  }
}

void StepCountOff() {
  if (CountOffTickCounter < 0) {
    // The bar begins on the tick the capture's start has settled.
    if (StepCaptureStart() == CaptureStart::Settling) return;
    // The opening tick sets the time mark for the bar, sounds the first click at time 0 and, for
    // count-off kinds 2 to 4, adds one pitch: the song's first, the part's base note or its random
    // note.
    CountOffTickCounter = 0;
    NextCountTime = 0;
    ReplayTimeMark = TickTime;
    CountOffTick(0, CountTrackIndex);
    if (LessonOptionsCells.CountOff == 2) SoundCountOffNote(FirstSongPitch);
    if (LessonOptionsCells.CountOff == 3) SoundCountOffNote(CurrentBaseNote);
    if (LessonOptionsCells.CountOff == 4) SoundCountOffNote(CurrentRandomNote);
    return;
  }
  ++CountOffTickCounter;
  if (ReplayPlayer.Cells.PendingAction != 0 || ReplayPlayer.Cells.QueuedAction != 0) {
    HandleReplayPlayerAction();
    return;
  }
  // The count-off keeps to the capture's sound, as its clicks do: a late
  // frame takes in the blocks that came meanwhile (the counter counts
  // blocks), so the bar ends when its samples have come, whatever the frame
  // rate, and the sound after it starts on the beat.
  DrainReplayPlayerCaptureBlock();
  ConsumedSampleCount += kCaptureBlockSamples;
  for (int32_t extra = 0;
       extra < kCaptureCatchUpBlocks && CountOffTickCounter < CountOffTicks && CaptureBlockWaiting(); ++extra) {
    DrainReplayPlayerCaptureBlock();
    ConsumedSampleCount += kCaptureBlockSamples;
    ++CountOffTickCounter;
  }
  DrawSongScreenCompact(0, 0, 0);
  const double e = TickTime - ReplayTimeMark;
  // The time since the last beat: 1260 ms into the bar at 500 ms a beat leaves 260. In steps of
  // 1/24 beat (about 20.8 ms) that picks sprite 12.
  const double intoBeat = std::nearbyint(e - std::trunc(e / MsPerBeat) * MsPerBeat);
  DrawCountOffSprite(static_cast<int32_t>(std::trunc(intoBeat / (MsPerBeat / 24))));
  DrawReplayPlayerNavigation();
  DrawReplayPlayerButtons();
  PlaceReplayPlayerCursorByPlayback();
  DrawLessonHintBar(6, "Prepare for listening to the replay");
  SwapNow();
  if (CountOffTickCounter >= CountOffTicks) {
    if (SoundingClick != 0) CurrentSongSoundIo().Stop(kClickSource);
    if (SoundingNoteSample != 0) CurrentSongSoundIo().Stop(kMelodySource);
    SoundingClick = SoundingNoteSample = 0;
    PageTurnSpanMs = PixelsPerMs > 0 ? Round(700 / PixelsPerMs) : 0;
    PageTurnPhaseMs = Round(PageTurnSpanMs / 5.0);
    FixedTickReference = 1;
    FixedTickReferenceTime = AudioClock;
    RestoreSongPosition(SavedSongPosition);
    // The count-off ran on CountTrackIndex too; marks and index are reset so that the replay's
    // clicks begin at the first event.
    for (int32_t i = 0; i <= CountEventCount && i < kCountTableSize; ++i) CountEventTable[i].PlayedAt = -1;
    CountTrackIndex = 0;
    ReplayStarted = 0;
    ReplayPlayerProgress = 7;
  }
}

void StepReplay() {
  // The replay starts, or resumes, on the tick the capture's start has
  // settled.
  if (ReplayStarted == 0) {
    FixedTickReference = 0;
    if (StepCaptureStart() == CaptureStart::Settling) return;
    ReplayStarted = 1;
    StartReplaySound();
    ShowPauseAs(true);
    return;
  }
  if (ReplayResuming != 0) {
    FixedTickReference = 0;
    if (StepCaptureStart() == CaptureStart::Settling) return;
    ReplayResuming = 0;
    ResumeReplay();
    TracePosition("resumed");
    return;
  }
  ScreenCells& c = ReplayPlayer.Cells;
  if (c.PendingAction != 0 || c.QueuedAction != 0) {
    HandleReplayPlayerAction();
    return;
  }
  if (!DrainReplayPlayerCaptureBlock()) {
    // The device went silent: the replay has lost its clock.
    LeaveForOptions();
    return;
  }
  // The scope shows the recording at the block being played.
  int32_t peak = 0, position = 0;
  int16_t offset = 0;
  double level = 0;
  SmoothCaptureWindow(ReplayAnalysisIndex, SmoothedWindow, peak, position, offset, level);
  bool more = true;
  // Read once per call, so the loop below has a fixed goal. If the source has run out it gives -1,
  // and the capture carries the score to its last block.
  const int32_t sound = ReplaySoundBlock();
  if (sound >= 0) {
    // The score follows the sound the source has played, whatever the frame
    // rate or the capture's pace; the capture only times the frames, so what
    // it holds is read away. A late frame takes the blocks played meanwhile,
    // drawing once.
    while (CaptureBlockWaiting()) {
      if (!DrainReplayPlayerCaptureBlock()) {
        LeaveForOptions();
        return;
      }
    }
    // Takes no block while the sound is still within the current one. When the score is far
    // behind, at most kCaptureCatchUpBlocks + 1 blocks are taken and the rest wait for the next
    // call.
    for (int32_t n = 0; more && n <= kCaptureCatchUpBlocks && ReplaySoundPlayedNextBlock(sound); ++n)
      more = StepReplayBlock();
  } else {
    // A source that cannot tell its position: the capture is the clock.
    more = StepReplayBlock();
    // A frame that took longer than a block leaves the next blocks waiting
    // while the sound plays on: the score takes them now, drawing once.
    for (int32_t extra = 0; more && extra < kCaptureCatchUpBlocks && CaptureBlockWaiting(); ++extra) {
      if (!DrainReplayPlayerCaptureBlock()) {
        LeaveForOptions();
        return;
      }
      more = StepReplayBlock();
    }
  }
  DrawSongScreen(AudioClock, NoteTrackIndex, ChordTrackIndex);
  DrawReplayPlayerNavigation();
  DrawReplayPlayerButtons();
  PlaceReplayPlayerCursorByPlayback();
  DrawLessonHintBar(10, "Analyze your performance -> learn");
  SwapNow();
  ReplayPlayerStartPageTurn(nullptr, NoteTrackIndex);
  if (!more) LeaveForOptions();
}

void StepFreeze() {
  ScreenCells& c = ReplayPlayer.Cells;
  if (c.PendingAction != 0 || c.QueuedAction != 0) HandleReplayPlayerFreezeAction();
  // The action may have left for the options or begun a resume; the frozen screen must not be
  // drawn over either.
  if (ReplayPlayerProgress != 8) return;
  if (SeekRequested != 0) {
    SeekRequested = 0;
    // The reverse of PlaceCursorAt: RelX 90 of 450 in a take of 200 blocks asks for block 40.
    const int32_t b = Round(ReplayPlayer.Cursor.RelX / 450.0 * RecordedBlockCount);
    SeekReplayRecording(b, AfterSeekBlock);
    TracePosition("seek");
    BuildCountCurve();
    DrawFrozenScreen();
    SwapNow();
    StartScorePageTurn();
    return;
  }
  DrawFrozenScreen();
  DrawLessonHintBar(10, "Analyze your performance -> learn");
  SwapNow();
}

}  // namespace

// ---- display -------------------------------------------------------------------------

void ReplayPlayerDisplay() {
  ProgressName = ReplayProgressName(ReplayPlayerProgress);
  if (ProgressName.ends_with("unknown replayprogress")) StopProgram(0, kStopReplayProgress);
  // Event ticks only sound the song's due events.
  if (EventDue != 0 && FixedTickReference == 0 && (ReplayPlayerProgress != 7 || ReplayStarted != 0)) {
    // An event call returns before the steps below, so it draws no frame. While the counter is -1
    // the bar has not begun and there is nothing to click.
    if (ReplayPlayerProgress == 2 && CountOffTickCounter >= 0) CountOffTick(AudioClock, CountTrackIndex);
    if (ReplayPlayerProgress == 7 || ReplayPlayerProgress == 9) {
      PlayTracks();
      HandleReplayPlayerAction();
    }
    return;
  }
  switch (ReplayPlayerProgress) {
    case 0: StepPreparation(); break;
    case 6: StepInitialisation(); break;
    case 1: StepPrepareCountOff(); break;
    case 2: StepCountOff(); break;
    case 7: StepReplay(); break;
    case 8: StepFreeze(); break;
    case 9:
      // The sound restarts on the next call.
      ShowPauseAs(true);
      // Step 7 sees this flag and waits for the capture to settle before it calls ResumeReplay;
      // with ReplayStarted still 1 the replay is not started over from sample 0.
      ReplayResuming = 1;
      ReplayPlayerProgress = 7;
      break;
    default: break;
  }
}
