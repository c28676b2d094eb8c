/*
 * Runs the exercise in which the learner drags notes on a grand staff to build a named chord,
 * hears it, asks for help and has it judged. MoveNotesLessonDisplay runs one step per call, chosen
 * by Progress: loading, waiting, answering, feedback, rehearing, then the hand-over to the result
 * screen. Mouse and key callbacks leave action codes in Actions, which the running step passes to
 * HandleMoveNotesLessonAction. The steps share the global voice arrays: a saved chord is lent to
 * them for sounding or drawing and the learner's voices are put back afterwards, so saves and
 * restores must stay paired and in order.
 */
#include "lessons/chord_intro/move_notes.h"

#include <AL/al.h>
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <array>
#include <string>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/chord_intro/note_handles.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/note_panel.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/timer.h"
#include "singing/staff_symbols.h"
#include "singing/take_cells.h"

// Index: tables; creation; judging; sound and chords; actions; drawing;
// the progress steps; input.

MoveNotesLessonCells MoveNotesLesson;

namespace {
MoveNotesLessonCells& M = MoveNotesLesson;

// --- tables -------------------------------------------------------------------------

constexpr const char* kProgressNames[8] = {"preparation",      "waitInitialisation", "Welcome",
                                           "GetExerciseAnswer", "ExerciseFeedback",  "letUserRehear",
                                           "statistics",        "finish"};

// An item's place in this table is the key number itself: ApplyListChoice stores the chosen index
// in M.Key and passes it to SetKeyAccidentals. Reordering the names would make a caption select
// another key.
constexpr const char* kKeyItems[15] = {
    "C-Major / a-Minor",   "D-Major / b-Minor",   "Db-Major / bb-Minor",   "E-Major / cis-Minor",
    "Eb-Major / c-Minor",  "F-Major / d-Minor",   "G-Major / e-Minor",     "Gb-Major / eb-Minor",
    "A-Major / fis-Minor", "Ab-Major / f-Minor",  "B-Major / gis-Minor",   "Bb-Major / g-Minor",
    "Cis-Major / ais-Minor", "Cb-Major / ab-Minor", "F#-Major / d#-Minor"};

// OpenList hands this id over with the list and ApplyListChoice gets it back to tell which button
// opened it, so the two ids must differ.
constexpr int32_t kKeyListId = 1;
constexpr int32_t kInstrumentListId = 2;

constexpr const char* kQuitMenuHover = "Click to return to the lessons choice menu";
constexpr const char* kQuitMenuHeld = "Release Button to return to the lessons choice menu";

// Handle codes run in steps of three, one step per voice, so released, pressed and dragged codes
// of the four voices interleave without clashing. For voice 3 the code is base + 6.
int32_t HandleCode(int32_t base, int32_t k) { return base + 3 * (k - 1); }

// Hit-test orders by progress: answering, rehear, and Quit alone.
std::array<ScreenButton, 12> AnswerOrder;
std::array<ScreenButton, 4> RehearOrder;
std::array<ScreenButton, 1> QuitOrder;

// Stores addresses of the button records in M, which lives as long as the program, so one call at
// creation is enough. The first code of an entry belongs to the press and the second to the
// release: lists act on the press, plain buttons on the release, and note handles on both.
void FillOrders() {
  std::size_t i = 0;
  AnswerOrder[i++] = {&M.CheckAnswer, 0, kMoveNotesCheckAnswer, "Click to select Chord", "Release Button to select Chord"};
  AnswerOrder[i++] = {&M.MinorKeyCheckBox, 0, kMoveNotesMinorKey, "Click to select Chord",
                      "Release Button to select Chord"};
  AnswerOrder[i++] = {&M.KeyList, kMoveNotesKeyList, 0, "Click to choose the key", "Release Button to choose the key"};
  AnswerOrder[i++] = {&M.InstrumentList, kMoveNotesInstrumentList, 0, "Click to choose instrument",
                      "Release Button to choose instrument"};
  // The handles fill four of the twelve places in AnswerOrder. Adding a button here needs a larger
  // array, because i is not checked against its size.
  for (int32_t k = 1; k <= 4; ++k)
    AnswerOrder[i++] = {&M.NoteHandles[k], HandleCode(kMoveNotesHandlePressed, k),
                        HandleCode(kMoveNotesHandleReleased, k), "Click to hear the notes together",
                        "Release Button to hear the notes together"};
  AnswerOrder[i++] = {&M.Simultanious, 0, kMoveNotesSimultanious, "Click to hear the notes together",
                      "Release Button to hear the notes together"};
  AnswerOrder[i++] = {&M.Arpeggiated, 0, kMoveNotesArpeggiated, "Click to hear the notes one after the other",
                      "Release Button to hear the notes one after the other"};
  AnswerOrder[i++] = {&M.HalfSteps, 0, kMoveNotesHalfSteps, "Click to show the half steps between the notes",
                      "Release Button to show the half steps between the notes"};
  AnswerOrder[i++] = {&M.Quit, 0, kMoveNotesQuit, "Click to Return to Select-Lesson Dialog",
                      "Release Button to return to Select-Lesson Dialog"};
  RehearOrder = {ScreenButton{&M.YourAnswer, 0, kMoveNotesYourAnswer, "", ""},
                 ScreenButton{&M.CorrectAnswer, 0, kMoveNotesCorrectAnswer, "", ""},
                 ScreenButton{&M.Pause, 0, kMoveNotesPause, kQuitMenuHover, kQuitMenuHeld},
                 ScreenButton{&M.Quit, 0, kMoveNotesQuit, kQuitMenuHover, kQuitMenuHeld}};
  QuitOrder = {ScreenButton{&M.Quit, 0, kMoveNotesQuit, kQuitMenuHover, kQuitMenuHeld}};
}

// The waiting, welcome and statistics steps take no pointer input. While loading, in feedback and
// at the finish the pointer is accepted, but Template then offers Quit alone.
bool AcceptsPointer() {
  const int32_t p = M.Progress;
  return p == MoveNotesPreparation || p == MoveNotesGetExerciseAnswer || p == MoveNotesExerciseFeedback ||
         p == MoveNotesLetUserRehear || p == MoveNotesFinish;
}

// Declared ahead because Template stores its address, while the body needs the list code further
// down.
void ApplyListChoice(int32_t listId, int32_t item);

// While answering, only the handles of the question's notes take a press:
// a chord of three leaves the fourth voice, drawn nowhere, out.
bool AnswerButtonAllowed(std::size_t index) {
  for (int32_t k = 1; k <= 4; ++k)
    if (AnswerOrder[index].record == &M.NoteHandles[k]) return LiveVoices[k].Active != 0;
  return true;
}

// Built afresh at each call from the present Progress, so input is tested against the buttons of
// the step that is running now. A kept copy would go stale as soon as the step changes.
ScreenTemplate Template() {
  ScreenTemplate t;
  t.cells = &M.Actions;
  t.acceptsInput = AcceptsPointer;
  t.buttonHit = MoveNotesLessonButtonHit;
  t.applyListChoice = ApplyListChoice;
  if (M.Progress == MoveNotesGetExerciseAnswer) {
    t.buttons = AnswerOrder;
    t.buttonAllowed = AnswerButtonAllowed;
  } else if (M.Progress == MoveNotesLetUserRehear) {
    t.buttons = RehearOrder;
  } else {
    t.buttons = QuitOrder;
  }
  return t;
}

// alGetError returns the recorded error and clears it, so the stop code names the right call only
// when the check directly follows it. An error left over from earlier would be reported here too.
void CheckAl(int32_t stop) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stop);
}

int32_t Elapsed() { return SafeGlutGet(GLUT_ELAPSED_TIME); }

// The ding-dong buffers go back to OpenAL whenever the lesson is left, so
// that entries do not pile them up.
void ReleaseBuffers() {
  if (!M.BuffersMade) return;
  // OpenAL refuses to delete a buffer that is still attached to a source, so source 1 is stopped
  // and detached first.
  if (Sources[1] != 0) {
    alSourceStop(Sources[1]);
    alSourcei(Sources[1], AL_BUFFER, 0);
  }
  alDeleteBuffers(3, M.Buffers);
  // Reads and drops an error left by the calls above; otherwise the next CheckAl would stop the
  // program under an unrelated code.
  alGetError();
  M.Buffers[0] = M.Buffers[1] = M.Buffers[2] = 0;
  M.BuffersMade = false;
}

// Clamps the index to 0..kMaxExerciseParts before reading the table, then copies the part into the
// Current cells, from which BuildQuestion takes the base note.
void LoadPart(int32_t index) {
  if (index < 0) index = 0;
  if (index > kMaxExerciseParts) index = kMaxExerciseParts;
  const ExercisePart& p = ExerciseParts[index];
  CurrentPartFirst = p.FirstNote;
  CurrentPartLast = p.LastNote;
  CurrentBaseNote = p.BaseNote;
  CurrentRandomNote = p.RandomNote;
  CurrentPartAssist = p.Assist;
  // Both ends count: a part from note 3 to note 7 holds 7 - 3 + 1 = 5 questions. Score counts this
  // down to find the end of the part.
  M.LeftInPart = CurrentPartLast - CurrentPartFirst + 1;
}

// A file whose parts 0..100 name no last part would run on into parts that hold nothing.
void CheckLastPart() {
  for (int32_t k = 0; k <= 100; ++k)
    if (ExerciseParts[k].Kind == 9) return;
  StopProgram(0, kStopMoveNotesNoLastPart);
}
}  // namespace

// --- creation -------------------------------------------------------------------------------

int32_t SnapMoveNotesLessonHandle(int32_t a, int32_t b) { return SnapStaffHandle(a, b); }

void SetMoveNotesLessonFrame(int32_t n) { M.Frame.Set(n); }
void AdvanceMoveNotesLessonFrame() { M.Frame.Advance(); }

// Sets up the voices before the buttons, since the note handles take their rectangles from the
// voices' HitBox and StaffCode. It also puts the lesson back to its loading step, but does not
// load sounds or parts; PreparationStep does that.
void CreateMoveNotesLessonButtons() {
  M.LessonPhase = 1;
  M.Progress = MoveNotesPreparation;
  M.Frame.hold = false;
  CurrentKey = 0;
  SetKeyAccidentals(0);
  SetStartingChordVoices();
  for (int32_t k = 1; k <= 4; ++k) {
    // The last known place and pitch are set equal to the present ones, so that the starting
    // voices do not count as moved.
    LiveVoices[k].LastPanX = LiveVoices[k].X;
    LiveVoices[k].LastPitch = LiveVoices[k].Pitch;
    VoicePlayingSlot[k] = 0;
    VoiceSampleSlot[k] = 0;
  }
  M.Instrument = Flute;
  M.PlayCount = CountActiveVoices();

  ButtonRecord* previous = nullptr;
  auto make = [&](ButtonRecord& rec, int32_t kind, int32_t x1, int32_t x2, int32_t y1, int32_t y2, const char* caption,
                  ButtonRecord* link) {
    CreateButton(0, rec, kind, x1, x2, y1, y2, IdleState, 1, caption, link);
    previous = &rec;
  };
  // Each handle reaches from StaffCode + 270 to StaffCode + 290, the same offsets BuildQuestion
  // uses when it places the voices again.
  for (int32_t k = 1; k <= 4; ++k) {
    const VoiceRecord& v = LiveVoices[k];
    make(M.NoteHandles[k], PushButton, v.HitBox[0], v.HitBox[1], v.StaffCode + 270, v.StaffCode + 290, "N", previous);
  }
  make(M.CheckAnswer, PushButton, 790, 905, 340, 358, "CheckAnswer", previous);
  make(M.MinorKeyCheckBox, ToggleButton, 90, 108, 652, 670, " ", previous);
  make(M.KeyList, DropDownButton, 90, 290, 675, 693, kKeyItems[0], previous);
  make(M.InstrumentList, DropDownButton, 290, 410, 190, 208, "Flute", previous);
  make(M.Simultanious, PushButton, 135, 250, 255, 273, "Simultaneous", previous);
  make(M.Arpeggiated, PushButton, 255, 370, 255, 273, "Arpeggiated", previous);
  make(M.HalfSteps, PushButton, 135, 250, 233, 251, "Half Steps", previous);
  make(M.Quit, PushButton, 920, 1005, 28, 48, "Quit", previous);
  // Links the last button of the answering row back to the first handle, closing the chain. The
  // two answer buttons lead on to Quit but are not part of that round.
  M.Quit.NextField = &M.NoteHandles[1];
  make(M.YourAnswer, PushButton, 665, 780, 170, 188, "YourAnswer", nullptr);
  M.YourAnswer.NextField = &M.Quit;
  make(M.CorrectAnswer, PushButton, 785, 910, 170, 188, "CorrectAnswer", nullptr);
  M.CorrectAnswer.NextField = &M.Quit;
  make(M.Pause, PushButton, 920, 1005, 53, 71, "Pause", nullptr);
  M.Pause.NextField = nullptr;
  FillOrders();
  M.Font = 2;
}

// Voice numbers outside 1..4 are ignored. The gain is stored in the live voice even when there is
// no sound layer, in which case no source is changed.
void SetMoveNotesLessonVoiceGain(int32_t voice, int32_t percent) {
  if (voice < 1 || voice > 4) return;
  LiveVoices[voice].Gain = percent;
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  if (layer != nullptr) SetSourceGainPercent(layer->VoiceSource(voice), percent);
}

// --- judging ------------------------------------------------------------------------------

bool SamePitchClass(int32_t a, int32_t b) { return a % 12 == b % 12; }

// Compares place by place, so both chords must be packed in the same way before the call. With
// three notes the octave is free: pitches 7 and 19 match, as both leave 7 after division by 12.
// With another count four exact pitches are required, so 7 against 19 is then wrong.
bool JudgeMoveNotesAnswer(int32_t activeCount, const VoiceRecord played[5], const VoiceRecord correct[5]) {
  if (activeCount == 3) {
    for (int32_t k = 1; k <= 3; ++k)
      if (!SamePitchClass(played[k].Pitch, correct[k].Pitch)) return false;
    return true;
  }
  for (int32_t k = 1; k <= 4; ++k)
    if (played[k].Pitch != correct[k].Pitch) return false;
  return true;
}

// --- sound and chords -------------------------------------------------------------------------

namespace {
int32_t CountActive() {
  int32_t n = 0;
  for (int32_t k = 1; k <= 4; ++k) n += LiveVoices[k].Active ? 1 : 0;
  return n;
}

// Refreshes PlayedVoices from the active live voices. Code that reads PlayedVoices after a live
// voice has changed needs this first, or it works on the former chord.
int32_t PackVoices() {
  PackActiveVoices();
  return CountActive();
}

// The played voices of the question's size, started together and marked.
void StartPlayedChord() {
  StopAllVoices();
  const int32_t n = M.VoiceCount;
  for (int32_t k = 1; k <= n; ++k) {
    // A played place and a live voice are different things: Number leads from the place in the
    // packed chord back to the live voice that has to sound.
    const int32_t number = PlayedVoices[k].Number;
    PlayVoice(number, n);
    MarkVoiceSounding(number);
  }
  RecordPlayingSlots(n);
}

// Lends a saved chord to the live voices (numbered 1..4 again) at x.
void LendChord(const VoiceRecord chord[5], int32_t x) {
  for (int32_t k = 1; k <= 4; ++k) {
    LiveVoices[k] = chord[k];
    LiveVoices[k].Number = k;
    LiveVoices[k].X = x;
    // Pan position and pitch are marked as already handled, so that lending a chord is not taken
    // for a movement by the learner.
    LiveVoices[k].LastPanX = x;
    LiveVoices[k].LastPitch = LiveVoices[k].Pitch;
  }
  // Packs at once, so PlayedVoices describes the lent chord and StartPlayedChord can follow
  // directly. The former live voices are overwritten, so a caller that needs them must save them
  // beforehand.
  PackActiveVoices();
}

// A saved chord sounds together; the live voices stay as they were.
void SoundChord(const VoiceRecord chord[5]) {
  SaveVoicesC();
  LendChord(chord, 332);
  StartPlayedChord();
  StartChordPlayback(11, 0);
  // Slot A keeps the sounding chord for the player ticks to come: FeedbackSoundStep brings it back
  // around each tick, while the live voices restored from C serve the drawing.
  SaveVoicesA();
  RestoreVoicesC();
}

// Makes the next question in a fixed order: generate the chord into the live voices, save it,
// start it sounding, and then reset the live voices to the learner's starting position. Resetting
// earlier would lose the chord that is to be asked. It runs once per question, guarded by
// QuestionReady.
void BuildQuestion() {
  // The part's base note doubles as the choice of chord size: 30 asks for four notes, and other
  // values ask for three.
  M.VoiceCount = CurrentBaseNote == 30 ? 4 : 3;
  VoiceRecord root;
  int32_t quality = 0, inversion = 0;
  GenerateExerciseChord(false, false, M.VoiceCount, M.PartIndex, root, quality, inversion);
  M.InstrumentList.Caption = "Flute";
  M.Instrument = Flute;
  // The chord is kept twice: QuestionChord in live voice order, for sounding and drawing, and
  // CorrectChord in packed order, for judging, naming and spreading the voices.
  for (int32_t k = 1; k <= 4; ++k) M.QuestionChord[k] = LiveVoices[k];
  M.ActiveCount = PackVoices();
  for (int32_t k = 1; k <= 4; ++k) M.CorrectChord[k] = PlayedVoices[k];
  CurrentKey = 0;
  SetKeyAccidentals(0);
  StartPlayedChord();
  PointsToEarn = 20;
  M.ShowingLearnerChord = M.ShowingCorrectChord = M.ShowHalfSteps = false;

  // The learner starts from low E in every voice, the voices spread by the
  // place of their note in the chord. The saved pitch is the starting one,
  // so the generated chord is heard and repeated rather than cut short.
  static constexpr int32_t kThreeX[3] = {236, 332, 428};
  static constexpr int32_t kFourX[4] = {236, 300, 364, 428};
  for (int32_t k = 1; k <= 4; ++k) {
    VoiceRecord& v = LiveVoices[k];
    v.X = 332;
    v.Pitch = 7;
    v.StaffCode = SemitoneToStaffCode(7);
    v.Gain = v.Level = 100;
    v.SourcePosition[0] = 0.0f;
    v.SourcePosition[1] = 1.5f;
    v.SourcePosition[2] = 1.0f;
    v.Y = v.StaffCode + 270;
    v.LastPitch = v.Pitch;
  }
  // Example for three notes: if live voice 3 holds the first place of the correct chord, it gets x
  // 236, and its hit box below runs from 240 to 265. A fourth voice that is not used keeps x 332.
  for (int32_t place = 1; place <= M.VoiceCount; ++place) {
    const int32_t n = M.CorrectChord[place].Number;
    if (n >= 1 && n <= 4) LiveVoices[n].X = M.VoiceCount == 3 ? kThreeX[place - 1] : kFourX[place - 1];
  }
  for (int32_t k = 1; k <= 4; ++k) {
    VoiceRecord& v = LiveVoices[k];
    // In a question of three notes voice 4 becomes inactive, which keeps it out of packing and
    // makes AnswerButtonAllowed refuse its handle.
    v.Active = k <= 3 || M.VoiceCount == 4 ? 1 : 0;
    v.HitBox[0] = v.X + 4;
    v.HitBox[1] = v.X + 29;
    v.HitBox[2] = v.StaffCode + 270;
    v.HitBox[3] = v.StaffCode + 290;
    PlaceNoteHandle(M.NoteHandles[k], v.X + 4, v.StaffCode);
    M.NoteHandles[k].VisualState = IdleState;
  }
  M.DragActive = 0;

  EarFreshenHelp(M.Arpeggiated);
  EarFreshenHelp(M.HalfSteps);
  StartChordPlayback(13, 10);
  // The learner's voices wait in C while the question chord is copied into slot A for the player.
  // Without the restore at the end the correct chord would stand on the staff as the learner's
  // own.
  SaveVoicesC();
  LendChord(M.QuestionChord, 332);
  SaveVoicesA();
  RestoreVoicesC();
  M.CheckRequested = false;
  M.YourAnswer.Kind = PushButton;
  M.CorrectAnswer.Kind = PushButton;
  // On 1 means the rehearing runs on by itself and 0 means it waits, so a new question starts with
  // the clock running.
  M.Pause.On = 1;
  M.QuestionReady = true;
}
}  // namespace

// --- actions ------------------------------------------------------------------------------

void NextMoveNotesLessonPhase(bool) {
  // LessonPhase tells which stage is being left, and the caller sets it just before the call:
  // WaitStep sets 2 and AnsweringStep sets 3. A value outside 1..4 stops the program.
  StopSource(Sources[1]);
  StopSource(Sources[6]);
  switch (M.LessonPhase) {
    case 1:
      SetMoveNotesLessonFrame(0);
      M.Progress = MoveNotesGetExerciseAnswer;
      break;
    case 2:
      StopSource(Sources[1]);
      StopSource(Sources[4]);
      // Makes the next AnsweringStep build a question before it draws.
      M.QuestionReady = false;
      SetMoveNotesLessonFrame(0);
      M.Progress = MoveNotesGetExerciseAnswer;
      break;
    case 3:
      StopSource(Sources[1]);
      StopSource(Sources[4]);
      TickNumber = 0;
      TickOrigin = Elapsed();
      // Feedback begins at frame 40 because FeedbackStep judges the answer on exactly that frame;
      // entering later would leave the answer unjudged.
      SetMoveNotesLessonFrame(40);
      M.Progress = MoveNotesExerciseFeedback;
      break;
    case 4:
      StopSource(Sources[1]);
      StopSource(Sources[4]);
      M.LessonPhase = 1;
      DropKeyboardFocus();
      SetMoveNotesLessonFrame(0);
      M.Progress = MoveNotesPreparation;
      // Buffers are freed on leaving, and the lesson is back in its loading step by then, so a new
      // entry loads them again at frame 20.
      ReleaseBuffers();
      ScreenState = ScreenLessonMenu;
      break;
    default:
      StopProgram(M.LessonPhase, kStopMoveNotesPhase);
  }
}

namespace {
void OpenList(int32_t code) {
  if (code == kMoveNotesKeyList) {
    OpenDropDownList(kKeyListId, M.KeyList, 15);
    for (int32_t i = 0; i < 15; ++i) SetListItem(i, PushButton, 90, 290, 675, 693, IdleState, 1, kKeyItems[i]);
    PromptLine = "Choose Key";
  } else {
    // Seven names are filled, three are offered.
    OpenDropDownList(kInstrumentListId, M.InstrumentList, 3);
    for (int32_t i = 0; i < 7; ++i)
      SetListItem(i, PushButton, 290, 410, 190, 208, IdleState, 1, InstrumentNames[i]);
    PromptLine = "Choose Instrument";
  }
}

// Shows the chosen caption on the button that opened the list and applies the choice at once. The
// item must be an index of the open list. The chosen entry gets On 0 and the others 1; an unknown
// list id changes nothing.
void ApplyListChoice(int32_t listId, int32_t item) {
  ButtonRecord* opener = listId == kKeyListId ? &M.KeyList : (listId == kInstrumentListId ? &M.InstrumentList : nullptr);
  if (opener == nullptr) return;
  opener->Caption = ListItems[item].Caption;
  for (int32_t i = 0; i < ListItemCount; ++i) ListItems[i].On = 1;
  ListItems[item].On = 0;
  if (listId == kKeyListId) {
    M.Key = item;
    CurrentKey = item;
    SetKeyAccidentals(item);
  } else {
    M.Instrument = item;
    // The instrument goes to the four live voices, including one that is inactive. PlayedVoices
    // takes it over at the next packing.
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = item;
  }
  PromptLine.clear();
}

// Does not leave the screen itself. It silences the sources and sets Progress to the statistics
// step, which does the cleaning up and the change of screen on the next display call.
void Quit() {
  InvertButton(M.Quit);
  StopSource(Sources[1]);
  // Waits for the accompaniment loading before source 4 is stopped and its buffer detached, so
  // that the two do not work on the source at the same time.
  AwaitAccompaniment();
  alSourceStop(Sources[4]);
  CheckAl(kStopMoveNotesQuitStop);
  alSourcei(Sources[4], AL_BUFFER, 0);
  CheckAl(kStopMoveNotesQuitDetach);
  DropKeyboardFocus();
  SetMoveNotesLessonFrame(0);
  M.Progress = MoveNotesStatistics;
  M.Quit.VisualState = IdleState;
  PromptLine.clear();
}

// Sounds the learner's or the correct chord again and holds the lesson. The chord is lent without
// saving the live voices first, which does no harm here since BuildQuestion sets them anew for the
// next question.
void Rehear(int32_t code) {
  ButtonRecord& b = code == kMoveNotesYourAnswer ? M.YourAnswer : M.CorrectAnswer;
  b.On = b.On != 0 ? 0 : 1;
  LendChord(code == kMoveNotesYourAnswer ? M.LearnerChord : M.CorrectChord, 332);
  StartPlayedChord();
  M.ShowingLearnerChord = code == kMoveNotesYourAnswer;
  M.ShowingCorrectChord = code == kMoveNotesCorrectAnswer;
  StartChordPlayback(11, 0);
  SaveVoicesA();
  // Holds the frame count in RehearStep, so the learner can listen as often as wanted. Giving
  // Pause the focus puts Continue next in line.
  M.Pause.On = 0;
  M.Pause.Caption = "Continue";
  GiveKeyboardFocus(M.Pause);
  b.VisualState = IdleState;
  PromptLine.clear();
}

// Serves the three help buttons while a question is open. Hearing the notes together leaves the
// points alone; the arpeggio and the half steps go through EarApplyHelpCap with 18 and 4, against
// the 20 points a question starts with.
void Help(int32_t code) {
  bool first = false;
  if (code == kMoveNotesSimultanious) {
    MarkAllVoicesSounding();
    StartChordPlayback(11, 0);
    SaveVoicesA();
    M.Simultanious.VisualState = IdleState;
  } else if (code == kMoveNotesArpeggiated) {
    StopAllVoices();
    UpdatePlayedVoiceCount();
    StartChordPlayback(12, 0);
    if (EarApplyHelpCap(M.Arpeggiated, 18, first)) StartChordPlayback(14, 40);
    SaveVoicesA();
    M.Arpeggiated.VisualState = IdleState;
  } else {
    UpdatePlayedVoiceCount();
    M.ShowHalfSteps = true;
    EarApplyHelpCap(M.HalfSteps, 4, first);
    M.HalfSteps.VisualState = IdleState;
  }
  ClearAlertLines();
  PromptLine.clear();
}
}  // namespace

// Takes one waiting action and carries it out. Outside clicks during a drag are dealt with first,
// then the shared toolkit runs, and a code that comes back from it is handled here. Called by the
// steps, not by the input callbacks, so that voices and Progress change at a known point of a
// frame.
void HandleMoveNotesLessonAction() {
  ScreenCells& c = M.Actions;
  // An outside code while a note is carried means the pointer has lost its handle. The note is
  // dropped and the function returns before the toolkit can treat the code as a click beside a
  // list or field.
  const int32_t waiting = TakeQueuedAction(c);
  if ((waiting == ActionOutsideList || waiting == ActionOutsideField) && M.DragActive != 0 && !ListOpen &&
      !EditingActive) {
    DropNoteHandleSilently(M.NoteHandles, M.DragActive);
    c.PendingAction = 0;
    return;
  }
  const int32_t code = RunToolkitActions(Template());
  if (code <= 0) {
    if (c.PendingAction == ActionOutsideList || c.PendingAction == ActionOutsideField) c.PendingAction = 0;
    return;
  }
  // Undoes HandleCode. With released as the base, an offset of 4 gives voice 4 / 3 + 1 = 2 and
  // remainder 1, a press on the handle of voice 2. This needs the released, pressed and dragged
  // codes to be consecutive.
  if (code >= kMoveNotesHandleReleased && code <= HandleCode(kMoveNotesHandleDragged, 4)) {
    const int32_t k = (code - kMoveNotesHandleReleased) / 3 + 1;
    switch ((code - kMoveNotesHandleReleased) % 3) {
      case 0: ReleaseNoteHandle(M.NoteHandles, M.DragActive, k); break;
      case 1: PressNoteHandle(M.NoteHandles, M.DragActive, k); break;
      default: DragNoteHandle(M.NoteHandles, M.DragActive, k); break;
    }
  } else {
    switch (code) {
      case kMoveNotesCheckAnswer:
        M.CheckAnswer.VisualState = IdleState;
        PromptLine.clear();
        ClearAlertLines();
        // Only a request: AnsweringStep finishes its frame and then moves to feedback, so judging
        // does not start in the middle of drawing.
        M.CheckRequested = true;
        break;
      case kMoveNotesSimultanious:
      case kMoveNotesArpeggiated:
      case kMoveNotesHalfSteps: Help(code); break;
      case kMoveNotesQuit: Quit(); break;
      case kMoveNotesMinorKey:
        M.MinorKeyCheckBox.VisualState = IdleState;
        PromptLine.clear();
        ClearAlertLines();
        // The box counts inverted, and On is read before it is flipped: a click with On 1 turns
        // the minor key on and leaves On 0, and the next click turns it off again.
        M.MinorKey = M.MinorKeyCheckBox.On != 0;
        M.MinorKeyCheckBox.On = M.MinorKeyCheckBox.On != 0 ? 0 : 1;
        M.MinorKeyCheckBox.Caption.clear();
        break;
      case kMoveNotesKeyList:
      case kMoveNotesInstrumentList: OpenList(code); break;
      case kMoveNotesYourAnswer:
      case kMoveNotesCorrectAnswer: Rehear(code); break;
      case kMoveNotesPause:
        // On 0 is the waiting state, in which the caption offers Continue. A click swaps state and
        // caption together, and RehearStep reads the state.
        if (M.Pause.On == 0) {
          M.Pause.On = 1;
          M.Pause.Caption = "Pause";
        } else {
          M.Pause.On = 0;
          M.Pause.Caption = "Continue";
        }
        M.Pause.VisualState = IdleState;
        PromptLine.clear();
        break;
      default:
        // A code of no record of this screen (left from elsewhere) is dropped.
        break;
    }
  }
  // Marks the action as done. The steps call this function whenever a code is pending, so a code
  // left here would be carried out again on the next frame.
  c.PendingAction = 0;
}

// --- drawing --------------------------------------------------------------------------------

namespace {
void Text(const std::string& s, int32_t x, int32_t y, float r = 0.0f, float g = 0.0f, float b = 0.0f,
          float a = 0.4f) {
  DrawEarText(s, x, y, r, g, b, a);
}

void DrawNoteArea() {
  DrawEarOutline(215, 470, 312, 620, 0.8f, 0.0f, 0.0f, 0.4f);
  Text("left", 175, 590);
  Text("right", 475, 590);
}

void DrawStaffAndKey() {
  DrawGrandStaffLines(1, 500, 0);
  DrawClefs();
  DrawKeySignature();
}

void DrawAnsweringTexts() {
  Text("Move the notes", 30, 730);
  DrawEarLine(25, 723, 1065, 723, 0.5f, 0.5f, 0.1f, 0.4f);
  Text("Key Signature", 90, 695);
  Text("Use minor key", 114, 654);
  Text("Play:", 90, 259);
  Text("Show:", 90, 237);
  Text("Select instrument .....", 90, 194);
  DrawNoteArea();
}

// The correct chord's name in a red panel, in the blue instruction box.
void DrawCorrectChordName() {
  // The panel fills these by reference. Being static, they keep their values from frame to frame,
  // and the learner's panel has a set of its own so that the two chords do not mix.
  static int32_t rootKey, pattern, inversion, step1, step2, step3, rootPitch, third, fifth, seventh;
  SaveVoicesC();
  // The correct chord is already packed, so it goes straight into PlayedVoices without another
  // packing; the surrounding save and restore bring back the learner's chord.
  for (int32_t k = 1; k <= 4; ++k) PlayedVoices[k] = M.CorrectChord[k];
  DrawNoteInfoPanel(1, false, 0, 665, 1045, 375, 467, M.VoiceCount, 0, rootKey, pattern, inversion, step1, step2,
                    step3, rootPitch, third, fifth, seventh);
  RestoreVoicesC();
  DrawEarOutline(640, 1067, 130, 535, 0.0f, 0.0f, 0.8f, 0.4f);
  Text("Move the notes by dragging the Red Point", 647, 495, 0.0f, 0.0f, 0.8f);
  Text("to form a ", 647, 475, 0.0f, 0.0f, 0.8f);
  Text("when done click", 647, 345, 0.0f, 0.0f, 0.8f);
}

void DrawLearnerChordPanel() {
  static int32_t rootKey, pattern, inversion, step1, step2, step3, rootPitch, third, fifth, seventh;
  SaveVoicesC();
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k] = M.LearnerChord[k];
  // LearnerChord was saved in live voice order, so it has to be packed before the panel can name
  // it.
  PackActiveVoices();
  DrawNoteInfoPanel(M.AnswerRight ? 2 : 3, false, 0, 665, 1045, 225, 287, M.VoiceCount, 0, rootKey, pattern,
                    inversion, step1, step2, step3, rootPitch, third, fifth, seventh);
  RestoreVoicesC();
  Text("Your Chord:", 647, 292);
}

// A saved chord drawn at x, all its notes wobbling when marked.
void DrawChordAt(const VoiceRecord chord[5], int32_t x, int32_t key, bool marked, bool connectors) {
  SaveVoicesC();
  LendChord(chord, x);
  // Far enough right that the chord's accidentals stay inside the red box.
  SetKeyAccidentals(key);
  const int32_t inside = EarColumnInsideStaffBox(x, key);
  // The column may have to move to make room for accidentals. The chord is then lent a second time
  // at the new x, so that the notes and connectors use the shifted place.
  if (inside != x) LendChord(chord, inside);
  if (marked)
    MarkAllVoicesSounding();
  else
    ClearVoicesSounding();
  // The panels name their chords in C and leave C's accidentals behind;
  // the chord is written against its own key.
  SetKeyAccidentals(key);
  DrawVoicesOnStaff(false, key, 0, 0, 0);
  SetKeyAccidentals(CurrentKey);
  // Drawn before the restore, because both CountActive and the connectors have to see the lent
  // chord and not the learner's voices.
  if (connectors) DrawChordStepConnectors(CountActive());
  RestoreVoicesC();
}

// Shared by feedback and rehearing. The learner's chord stands at x 252 in the key the learner
// chose, the correct one at x 392 in key 0, the key it was generated in. withCorrect is false
// until the learner's own chord has been played.
void DrawFeedbackPicture(bool withCorrect) {
  BeginScreenFrame();
  Text("Move the notes", 30, 730);
  DrawEarLine(25, 723, 1065, 723, 0.5f, 0.5f, 0.1f, 0.4f);
  Text("Key Signature", 90, 695);
  Text("Use minor key", 114, 654);
  Text("Play:", 90, 259);
  Text("Show:", 90, 237);
  Text("Select instrument .....", 90, 194);
  DrawNoteArea();
  // One line over each chord, below the row of "Use minor key", which the
  // heading over the learner's chord would otherwise continue.
  const TextColour c = M.AnswerRight ? kTextGreen : kTextRed;
  Text("Your Answer", 245, 630, c.r, c.g, c.b);
  Text("Correct Answer", 375, 630, kTextGreen.r, kTextGreen.g, kTextGreen.b);
  DrawStaffAndKey();
  DrawChordAt(M.LearnerChord, 252, M.Key, M.ShowingLearnerChord, M.ShowingLearnerChord);
  DrawLearnerChordPanel();
  // Refreshes the packed voices and their count from the live voices after the panels and lent
  // chords above.
  M.ActiveCount = PackVoices();
  DrawCorrectChordName();
  if (withCorrect) DrawChordAt(M.QuestionChord, 392, 0, M.ShowingCorrectChord, !M.ShowingLearnerChord);
}

void DrawPanelsAndControls() {
  DrawMoveNotesLessonScorePanel();
  DrawPointsToEarn();
  DrawMoveNotesLessonButtons();
  MoveNotesLessonDrawHook();
}

void DrawLoadingFrame() {
  BeginScreenFrame();
  const int32_t f = M.Frame.value;
  // Loading frames 0 to 3 all give 0 by whole division, so the mascot stands still until the count
  // jumps to 20. From there the frame number is used directly.
  DrawMascotFrame(f < 20 ? f / 5 : f);
  Text("Sonoptra ", 130, 680);
  DrawEarLine(25, 675, 985, 675, 0.5f, 0.5f, 0.1f, 0.4f);
  glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
  FillRect(100, 230, 940, 650, -11);
  Text("The introductory lesson contains a lot of animations. Depending on your computers ", 130, 620);
  Text("performance this may take a while to load. Please be patient.", 130, 600);
  Text("loading animation images ...", 130, 560);
}

// The feedback's player tick, before its frame is shown: a frame's calls are
// drawn when it is shown, and a chord it starts waits for no drawing.
void FeedbackSoundStep() {
  // A player state of 0 means the chord has ended, so its highlight goes out with it.
  if (ChordPlaybackState == 0) M.ShowingLearnerChord = M.ShowingCorrectChord = false;
  StepWobble(WobbleCounter);
  // The tick must see the chord that is sounding, which is kept in A. The voices needed for
  // drawing wait in B meanwhile and come back straight after it.
  SaveVoicesBRestoreA();
  ChordPlaybackTick();
  RestoreVoicesB();
}
}  // namespace

void DrawMoveNotesLessonButtons() {
  // The note handles are left out on purpose: AnsweringStep draws them as points on the notes
  // through DrawNoteHandlePoints.
  for (ButtonRecord* b : {&M.CheckAnswer, &M.MinorKeyCheckBox, &M.KeyList, &M.InstrumentList, &M.Simultanious,
                          &M.Arpeggiated, &M.HalfSteps, &M.Quit})
    DrawButton(*b);
}

void DrawMoveNotesLessonRehearButtons() {
  DrawButton(M.YourAnswer);
  DrawButton(M.CorrectAnswer);
  DrawButton(M.Pause);
}

void DrawMoveNotesLessonNavigation() {
  DrawEarText("Navigation:", 645, 81, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  DrawEarOutline(640, 1067, 22, 74, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  DrawEarText("Quit Exercise ... ", 645, 28, 0.0f, 0.0f, 0.0f, 0.4f);
  DrawEarLine(1, 120, 1065, 120, 1.0f, 0.0f, 1.0f, 0.4f);
}

void DrawMoveNotesLessonScorePanel() {
  DrawEarOutline(920, 1065, 628, 683, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b, 0.4f);
  DrawEarOutline(755, 905, 628, 683, kPanelTeal.r, kPanelTeal.g, kPanelTeal.b, 0.4f);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(M.Font, "Total Points", 930, 668);
  DrawLargeText(M.Font, std::to_string(MoveNotesPoints), 990, 638);
  DrawBitmapText(M.Font, "Exercises To Do", 765, 668);
  DrawLargeText(M.Font, std::to_string(M.ExercisesToDo), 825, 638);
}

void MoveNotesLessonDrawHook() {}
void MoveNotesLessonStatisticsHook() {}

// --- the progress steps ---------------------------------------------------------------------

namespace {
// Spreads the loading over several calls so that the window can show progress. The count runs 0 to
// 3, jumps to 20 where the sounds are loaded, and at 22 the exercise parts are set up and the
// lesson goes on to the waiting step.
void PreparationStep() {
  ResetVoices(27);
  // After the first frame a pending action, such as Quit, is handled in place of a loading frame;
  // nothing is drawn and the count stays. On frame 0 codes are cleared instead.
  if (M.Frame.value > 0 && (M.Actions.PendingAction != 0 || M.Actions.QueuedAction != 0)) {
    HandleMoveNotesLessonAction();
    return;
  }
  DrawLoadingFrame();
  switch (M.Frame.value) {
    case 0:
      // A code left from the screen that led here would stall the loading.
      M.Actions.PendingAction = 0;
      M.Actions.QueuedAction = 0;
      // A Quit before the loading ends must not hand the last run's points on.
      MoveNotesPoints = 0;
      M.ExercisesToDo = 0;
      M.DragActive = 0;
      M.LessonPhase = 1;
      SoundingNoteSample = 0;
      SoundingChordSample = 0;
      TickNumber = 0;
      TickOrigin = Elapsed();
      SongBlockCounter = 0;
      HelpLine.clear();
      PromptLine.clear();
      SetAlertLines("", "Please wait - loading animation images", "");
      alSourceStop(Sources[4]);
      CheckAl(kStopMoveNotesFrame0);
      break;
    case 3:
      SetMoveNotesLessonFrame(20);
      break;
    case 20:
      // Buffers still held from an earlier entry are given back before new names are generated
      // into the same array.
      ReleaseBuffers();
      alGenBuffers(3, M.Buffers);
      CheckAl(kStopMoveNotesBuffers);
      M.BuffersMade = true;
      LoadOggIntoBuffer(DataFolder + "Sounds/PurrloDingDong.ogg", M.Buffers[1], kStopMoveNotesDingDong);
      SetAlertLines("", "Please wait - loading animation images", "Please wait - loading animation sounds");
      break;
    case 22:
      TickOrigin = Elapsed();
      HelpLine.clear();
      ClearAlertLines();
      PromptLine.clear();
      M.Key = 0;
      CurrentKey = 0;
      SetKeyAccidentals(0);
      M.Actions.PendingAction = 0;
      // Has to come before the parts are counted and the first one is loaded, since both rely on a
      // last part being there.
      CheckLastPart();
      M.ExercisesToDo = CountEarExercises();
      M.PartIndex = 0;
      LoadPart(0);
      MoveNotesPoints = 0;
      alSourceStop(Sources[4]);
      CheckAl(kStopMoveNotesFrame22);
      M.Progress = MoveNotesWaitInitialisation;
      GiveKeyboardFocus(M.Quit);
      break;
    default:
      break;
  }
  M.QuestionReady = false;
  M.CheckRequested = false;
  AlertFollowUp = 0;
  DrawEarText("Navigation:", 470, 81, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  DrawEarOutline(465, 1067, 22, 74, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  DrawEarText("Quit Exercise ....... ", 470, 32, 0.0f, 0.0f, 0.0f, 0.4f);
  DrawEarLine(1, 120, 1065, 120, 1.0f, 0.0f, 1.0f, 0.4f);
  DrawMoveNotesLessonButtons();
  MoveNotesLessonDrawHook();
  DrawOpenList();
  DrawLessonHintBar(1, "Please wait: Initializing");
  glColor4f(0.5f, 0.0f, 0.3f, 0.9f);
  FillRect(465, 100, 715, 120, -9);
  glColor4f(1.0f, 0.0f, 0.3f, 0.9f);
  // The bar is 250 wide at frame 29. Loading ends at 22, where it has reached 250 * 22 / 29, about
  // 190.
  FillRect(465, 100, 465 + 250.0 * M.Frame.value / 29.0, 120, -6);
  EarSwap();
  AdvanceMoveNotesLessonFrame();
}

// Returns without drawing until NextTickDelay has reached 20, then clears the shared song cells so
// that no time or track position of an earlier piece carries over into the exercise.
void WaitStep() {
  if (NextTickDelay < 20) return;
  SongTimeMs = 0;
  ScoreViewTime = 0;
  ScoreScrollOrigin = 0;
  NoteTrackIndex = 0;
  ChordTrackIndex = 0;
  CountTrackIndex = 0;
  SongStartTime = 0;
  AccompanimentOffset = 0;
  FixedTickReference = 0;
  M.LessonPhase = 2;
  NextMoveNotesLessonPhase(false);
}

// Marks the note the arpeggio is playing. With three notes the states 15, 16 and 18 mark places 1,
// 2 and 3; with four, 15 to 18 mark 1 to 4. State 17 with three notes changes nothing, so the
// earlier mark stays.
void MarkArpeggioVoice() {
  const int32_t s = ChordPlaybackState;
  int32_t played = 0;
  if (s == 15) played = 1;
  else if (s == 16) played = 2;
  else if (s == 17 && M.ActiveCount == 4) played = 3;
  else if (s == 18) played = M.ActiveCount;
  if (played == 0) return;
  ClearVoicesSounding();
  MarkVoiceSounding(PlayedVoices[played].Number);
}

// One frame of answering: build the question if needed, take the waiting action, draw, then update
// the sound, and only after the swap look at a request to check. Packing comes after the action,
// so a note moved in this frame is drawn and heard in its new place.
void AnsweringStep() {
  if (!M.QuestionReady) BuildQuestion();
  if (M.Actions.PendingAction != 0 || M.Actions.QueuedAction != 0) HandleMoveNotesLessonAction();
  if (M.Progress != MoveNotesGetExerciseAnswer) return;  // Quit
  for (int32_t k = 1; k <= 4; ++k) {
    // Passes the handle's states 1 and 2 on to the dot of the note; other states show as 0.
    const int32_t s = M.NoteHandles[k].VisualState;
    LiveVoices[k].DotKind = s == 1 || s == 2 ? s : 0;
  }
  // BuildQuestion sets key 0 and the chord panels leave C's accidentals behind, so the learner's
  // key is set again for each frame before the staff is drawn.
  CurrentKey = M.Key;
  SetKeyAccidentals(CurrentKey);

  BeginScreenFrame();
  DrawAnsweringTexts();
  DrawStaffAndKey();
  M.ActiveCount = PackVoices();
  if (M.ActiveCount >= 3) MarkArpeggioVoice();
  DrawVoicesOnStaff(false, M.Key, 0, 0, 0);
  DrawNoteHandlePoints(M.NoteHandles);
  DrawCorrectChordName();
  if (M.ShowHalfSteps) DrawChordStepConnectors(M.VoiceCount);
  DrawPanelsAndControls();
  DrawOpenList();
  DrawMoveNotesLessonNavigation();
  DrawEditCaret();
  DrawLessonHintBar(4, "Move the notes to build a chord");

  // The voices sound before the frame is shown: a frame's calls are drawn
  // when it is shown, and a note moved or a chord started waits for no
  // drawing.
  for (int32_t k = 1; k <= 4; ++k) {
    const VoiceRecord& p = PlayedVoices[k];
    if (p.Gain == p.Level) continue;
    // Gain is what was last sent and Level what is wanted. The played copy is updated here, and
    // the call below changes the live voice and its source through Number.
    PlayedVoices[k].Gain = p.Level;
    SetMoveNotesLessonVoiceGain(p.Number, p.Level);
  }
  PanMovedVoices();
  SoundMovedVoices(M.PlayCount);
  RunVoicePlayerTick();
  EarSwap();

  // The lesson moves on after the swap, so the last answering frame is complete and the live
  // voices still hold the answer that Judge will copy.
  if (M.CheckRequested) {
    M.LessonPhase = 3;
    NextMoveNotesLessonPhase(false);
  } else if (M.Frame.value + 1 >= 190) {
    // Keeps the count within 0..189 however long the learner takes.
    SetMoveNotesLessonFrame(0);
  }
  AdvanceMoveNotesLessonFrame();
}

// Copies the live voices before they are packed, so LearnerChord keeps live voice order and can be
// lent later. The judgement itself uses the packed voices, in the same order as CorrectChord.
void Judge() {
  for (int32_t k = 1; k <= 4; ++k) {
    M.LearnerChord[k] = LiveVoices[k];
    M.LearnerChord[k].X = 252;
  }
  M.ActiveCount = PackVoices();
  M.AnswerRight = JudgeMoveNotesAnswer(M.ActiveCount, PlayedVoices, M.CorrectChord);
}

// Runs once per question, at feedback frame 224. A right answer earns what is left in
// PointsToEarn, a wrong one earns nothing and costs nothing. When the part has no questions left
// the next part is loaded, except that the index stays at kMaxExerciseParts once there.
void Score() {
  M.ExercisesToDo -= 1;
  if (M.AnswerRight) MoveNotesPoints += PointsToEarn;
  M.LeftInPart -= 1;
  if (M.LeftInPart <= 0) {
    if (M.PartIndex < kMaxExerciseParts) M.PartIndex += 1;
    LoadPart(M.PartIndex);
  }
  M.ShowingLearnerChord = M.ShowingCorrectChord = false;
  SetMoveNotesLessonFrame(0);
  M.Progress = MoveNotesLetUserRehear;
}

// A timeline driven by the frame count: judge at 40, learner's chord at 95, correct chord at 135,
// score at 224. Frames 225 to 265 are a second stretch, entered from RehearStep when no exercise
// is left, and lead to the statistics.
void FeedbackStep() {
  // An action takes the place of this frame: nothing is drawn and the count does not move, so no
  // numbered event below is passed over.
  if (M.Actions.PendingAction != 0 || M.Actions.QueuedAction != 0) {
    HandleMoveNotesLessonAction();
    return;
  }
  const int32_t f = M.Frame.value;
  switch (f) {
    case 40:
      Judge();
      StopSource(Sources[1]);
      if (M.BuffersMade) PlayBufferOnSource(Sources[1], M.Buffers[1]);
      StopSource(Sources[4]);
      break;
    case 42:
      TickNumber = 0;
      TickOrigin = Elapsed();
      // Jumps over the frames between 42 and 82, in which nothing happens, but stays short of 95,
      // where the learner's chord starts.
      M.Frame.value = 82;
      break;
    case 95:
      SoundChord(M.LearnerChord);
      M.ShowingLearnerChord = true;
      M.ShowingCorrectChord = false;
      break;
    case 135:
      StopSource(Sources[1]);
      SoundChord(M.QuestionChord);
      M.ShowingLearnerChord = false;
      M.ShowingCorrectChord = true;
      break;
    case 224:
      Score();
      break;
    case 225:
      StopSource(Sources[1]);
      StopSource(Sources[4]);
      break;
    case 265:
      SetMoveNotesLessonFrame(0);
      M.Progress = MoveNotesStatistics;
      return;
    default:
      break;
  }
  // The correct chord appears on the staff at the frame where it starts to sound, so the learner's
  // chord is heard alone first.
  DrawFeedbackPicture(f >= 135 && f <= 224);
  DrawPanelsAndControls();
  DrawOpenList();
  DrawMoveNotesLessonNavigation();
  DrawLessonHintBar(4, "Move the notes to build a chord");
  FeedbackSoundStep();
  EarSwap();
  AdvanceMoveNotesLessonFrame();
}

// Shows both chords for 100 counted frames and then goes on. While Pause.On is 0 the count stands
// still, so the learner decides with Continue when to leave.
void RehearStep() {
  if (M.Actions.PendingAction != 0 || M.Actions.QueuedAction != 0) {
    HandleMoveNotesLessonAction();
    return;
  }
  DrawFeedbackPicture(true);
  DrawMoveNotesLessonScorePanel();
  DrawPointsToEarn();
  Text("Rehear Answer:", 647, 195);
  if (M.Pause.On == 0) {
    Text("To go to the next Exercise", 647, 155);
    Text("Click Continue", 647, 135);
  }
  DrawMoveNotesLessonButtons();
  MoveNotesLessonDrawHook();
  DrawMoveNotesLessonRehearButtons();
  DrawOpenList();
  DrawMoveNotesLessonNavigation();
  Text("Pause/Continue ..... ", 645, 50);
  DrawLessonHintBar(3, "Learn how the program works");
  FeedbackSoundStep();
  EarSwap();
  if (ChordPlaybackCountdown == 0) ClearVoicesSounding();
  bool movedOn = false;
  if (M.Frame.value >= 100) {
    movedOn = true;
    // Score has already taken this question off, so 0 means it was the last one. In that case
    // feedback resumes at 225, behind the scoring, and the points are not added twice.
    if (M.ExercisesToDo > 0) {
      M.QuestionReady = false;
      SetMoveNotesLessonFrame(0);
      M.Progress = MoveNotesGetExerciseAnswer;
    } else {
      SetMoveNotesLessonFrame(225);
      M.Progress = MoveNotesExerciseFeedback;
    }
  }
  if (movedOn || M.Pause.On == 1) AdvanceMoveNotesLessonFrame();
}

// Leaves for the result screen within a single call. Progress, frame count and buffers are put
// back to their starting state first, so the next entry begins with loading. MoveNotesPoints is
// left as it is.
void StatisticsStep() {
  if (M.Frame.value == 0) {
    StopAllVoices();
    MoveNotesLessonStatisticsHook();
    TickNumber = 0;
    TickOrigin = TickTime;
  }
  DropKeyboardFocus();
  M.Progress = MoveNotesPreparation;
  M.Frame = LessonFrameCounter{};
  ReleaseBuffers();
  ScreenState = ScreenExerciseResult;
}
}  // namespace

// Runs the step for the present Progress. The range is checked before it indexes the name table,
// and a value outside 0..7 stops the program with the number in ProgressName. The welcome and
// finish values are valid but draw nothing.
void MoveNotesLessonDisplay() {
  const int32_t p = M.Progress;
  if (p < 0 || p > 7) {
    ProgressName = "unknown lessonprogress" + std::to_string(p);
    StopProgram(0, kStopMoveNotesProgress);
  }
  ProgressName = kProgressNames[p];
  switch (p) {
    case MoveNotesPreparation: PreparationStep(); break;
    case MoveNotesWaitInitialisation: WaitStep(); break;
    case MoveNotesGetExerciseAnswer: AnsweringStep(); break;
    case MoveNotesExerciseFeedback: FeedbackStep(); break;
    case MoveNotesLetUserRehear: RehearStep(); break;
    case MoveNotesStatistics: StatisticsStep(); break;
    default: break;
  }
}

// --- input ------------------------------------------------------------------------------------

int32_t MoveNotesLessonButtonHit(ButtonRecord& rec) { return TemplateButtonHit(Template(), rec); }

// While a note is carried, a click is tested against that one handle, so other buttons under the
// pointer do not react. Without a drag, or with an alert, list or edit open, the shared template
// handles the click.
void MoveNotesLessonMouse(int button, int state, int x, int y) {
  if (!AcceptsPointer()) return;
  if (!AlertShown() && !ListOpen && !EditingActive && M.Progress == MoveNotesGetExerciseAnswer && M.DragActive >= 1 &&
      M.DragActive <= 4) {
    const int32_t k = M.DragActive;
    ButtonRecord& h = M.NoteHandles[k];
    if (ButtonMouse(button, state, x, y, h, HandleCode(kMoveNotesHandlePressed, k), 0,
                    HandleCode(kMoveNotesHandleReleased, k), 0, M.Actions.QueuedAction)) {
      M.Actions.PendingAction = MoveNotesLessonButtonHit(h);
      HelpLine.clear();
    } else {
      // The handle was missed. Both cells get the outside code, which HandleMoveNotesLessonAction
      // answers by dropping the carried note silently.
      M.Actions.PendingAction = ActionOutsideList;
      M.Actions.QueuedAction = ActionOutsideList;
      ClearAlertLines();
      HelpLine.clear();
    }
    PromptLine.clear();
  } else {
    TemplateMouse(Template(), button, state, x, y);
  }
  // GLUT reports a released mouse button as state 1; from then on no button counts as held down.
  if (state == 1) PressedButton = nullptr;
}

// A carried handle follows the pointer by queuing its dragged code. Other movement goes to the
// template, which would otherwise overwrite a press that is still waiting, hence the test before
// that call.
void MoveNotesLessonMotion(int x, int y) {
  if (!AcceptsPointer()) return;
  if (!ListOpen && !EditingActive && M.Progress == MoveNotesGetExerciseAnswer) {
    if (M.DragActive >= 1 && M.DragActive <= 4) {
      const int32_t k = M.DragActive;
      if (ButtonMotion(x, y, M.NoteHandles[k], HandleCode(kMoveNotesHandleDragged, k), 0)) {
        M.Actions.PendingAction = MoveNotesLessonButtonHit(M.NoteHandles[k]);
        HelpLine = "Release Button to hear the notes together";
      } else {
        ClearAlertLines();
        HelpLine.clear();
      }
      return;
    }
    // A press on a handle that the display has not taken yet survives the
    // motion that follows it at once.
    const int32_t p = M.Actions.PendingAction;
    // Press codes lie three apart, so the remainder has to be 0; a released or dragged code in the
    // same range does not hold the motion back.
    if (p >= kMoveNotesHandlePressed && p <= HandleCode(kMoveNotesHandlePressed, 4) &&
        (p - kMoveNotesHandlePressed) % 3 == 0)
      return;
  }
  TemplateMotion(Template(), x, y);
}

void MoveNotesLessonPassiveMotion(int x, int y) {
  if (!AcceptsPointer()) return;
  TemplatePassiveMotion(Template(), x, y);
}

HitOrders MoveNotesLessonHitOrders() { return SameHitOrders(Template().buttons); }

// With an alert showing, Return and Escape close it and other keys are swallowed. Otherwise keys
// work only while a question is open and no field is being edited.
void MoveNotesLessonKeyboard(unsigned char key, int, int) {
  if (AlertShown()) {
    // Stands in for a left button release at 0, 0, so the key takes the same path as a mouse click
    // on the alert.
    if (key == 13 || key == 27) TemplateMouse(Template(), 0, 1, 0, 0);
    return;
  }
  ClearAlertLines();
  if (M.Progress != MoveNotesGetExerciseAnswer || EditingActive) return;
  if (key == 13 && FocusedButton == &M.Quit)
    M.Actions.PendingAction = kMoveNotesQuit;
  else if (key == 9)
    FocusNextButton(Template());  // Tab moves the focus over the buttons,
  else if (key == 13)
    ClickFocusedButton(Template());  // and Return clicks the focused one
}

// Special keys clear the alert lines, but leave them alone while an alert is showing, which has to
// be closed by a click, Return or Escape.
void MoveNotesLessonSpecialKey(int, int, int) {
  if (!AlertShown()) ClearAlertLines();
}
