// Index: sample table; playing; buttons; input; action; display.
#include "course/exercise_sample.h"

#include <GL/gl.h>

#include "course/exercise_info.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "platform/paths.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/util.h"

// Loops a lesson's recording while its settings are on show, until Close leaves for the lesson or
// its options. ExerciseSampleDisplay drives the screen: the call that finds ScreenPhase 0 makes
// the sound buffers and sets the focus, and later calls run a waiting action, start the sound
// whenever FrameCounter is 0, and draw. The input functions pass their events to the shared
// template together with kSampleScreen. The state sits in ExerciseSample and the global screen
// cells, and CreateExerciseSampleButtons has to set up the button before the first display.
ExerciseSampleCells ExerciseSample;

// ---- sample table ----------------------------------------------------------------

namespace {
// One lesson's row. The lines point to string literals, so the table is built at compile time;
// ExerciseSampleDescription copies them into strings.
struct SampleRow {
  int32_t lengthMs;
  const char* line1;
  const char* line2;
};

// Lessons 4 to 28, in order; the texts are shown as they stand.
constexpr SampleRow kSamples[] = {
    {14000, "Voice: Male; Tempo: 35;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: noClicks"},
    {14000, "Voice: Male; Tempo: 35;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: noClicks"},
    {24000, "Voice: Male; Tempo: 35;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: On; BeatClicks: noClicks"},
    {93000, "Voice: Male; Tempo: 35;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {72000, "Voice: Mute; Tempo: 50;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: RhythmClickVoice"},
    {93000, "Voice: Male; Tempo: 35;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: On; BeatClicks: noClicks"},
    {32000, "Voice: Flute; Tempo: 60;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {72000, "Voice: Male; Tempo: 50;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: RhythmClickVoice"},
    {67000, "Voice: Male; Tempo: 50;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: noClicks"},
    {28000, "Voice: Flute; Tempo: 70;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: On; BeatClicks: noClicks"},
    {67000, "Voice: Male; Tempo: 50;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: noClicks"},
    {105000, "Voice: Male; Tempo: 35;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {14000, "Voice: Flute; Tempo: 70;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {58000, "Voice: Male; Tempo: 50;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: On; BeatClicks: noClicks"},
    {20000, "Voice: Male; Tempo: 50;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: noClicks"},
    {58000, "Voice: Male; Tempo: 50;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {48000, "Voice: Flute; Tempo: 80;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {47000, "Voice: Male; Tempo: 35;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: noClicks"},
    {17000, "Voice: Flute; Tempo: 90;  Key: F Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {72000, "Voice: Flute; Tempo: 60;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: RhythmClick"},
    {38000, "Voice: Flute; Tempo: 100;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {58000, "Voice: Flute; Tempo: 100;  Key: A Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
    {29000, "Voice: Flute; Tempo: 100;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: On; BeatClicks: noClicks"},
    {73000, "Voice: Mute; Tempo: 60;  Key: C Major; ",
     "GuitarChords: Off; Accompaniment: Off; BeatClicks: RhythmClickVoice"},
    {2900, "Voice: Flute; Tempo: 100;  Key: C Major; ",
     "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks"},
};
// Rows are found by position alone, so the count must match lessons 4 to 28: 28 - 4 + 1 = 25. A
// missing row stops the build instead of letting lesson 28 read past the end.
static_assert(sizeof kSamples / sizeof kSamples[0] == 25);

// Index into Sources. Playing and closing must use the same one, or Close would leave the sample
// sounding.
constexpr int32_t kSampleSource = 1;
constexpr double kTickMs = 46.439909297052154;

// Gives an empty name for a lesson outside 0 to kLessonCount, so the table is not read out of
// bounds.
const char* FolderName(int32_t lesson) {
  return lesson >= 0 && lesson <= kLessonCount ? LessonFolderNames[lesson] : "";
}
}  // namespace

// Lessons 1 and 29 have fixed texts, 4 to 28 come from the table, and any other number gets the
// fallback with a 3000 ms length. Lesson 10, for example, reads kSamples[6]: 32000 ms, flute,
// tempo 60. Only table lessons fill the title, which the display uses to place the lines.
SampleDescription ExerciseSampleDescription(int32_t lesson) {
  if (lesson == 1) return {150, "Not Possible", "", ""};
  if (lesson == 29) return {100000, "No Sample recorded", "", ""};
  if (lesson >= 4 && lesson <= 28) {
    const SampleRow& r = kSamples[lesson - 4];
    return {r.lengthMs, r.line1, r.line2, std::string("Playing Sample: ") + LessonTitleOf(lesson)};
  }
  return {3000, "No Information available yet", std::string("for this Lesson: ") + LessonTitleOf(lesson), ""};
}

double ExerciseSampleCycleFrames(int32_t lesson) {
  // Lesson 4: (14000 + 20000) / 46.4399 is about 732.13 frames. The length comes from the table,
  // not from the sound file, so a longer recording needs its row changed too.
  return (ExerciseSampleDescription(lesson).lengthMs + 20000) / kTickMs;
}

std::string ExerciseSamplePath() {
  return LimitText(DataFolder + FolderName(CurrentLesson) + "/SampleSound.ogg");
}

// ---- playing -----------------------------------------------------------------------

void PlayExerciseSample(const std::string& path) {
  // The order matters: OpenAL refuses to change the buffer of a playing source, and refuses to
  // refill a buffer that is still attached to one. So the source is stopped and detached before
  // the file is decoded again into the same buffer.
  StopSource(Sources[kSampleSource]);
  alSourcei(Sources[kSampleSource], AL_BUFFER, 0);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, kStopSampleDetach);
  LoadOggIntoBuffer(path, ExerciseSample.Buffers[1], kStopSampleDecode);
  PlayBufferOnSource(Sources[kSampleSource], ExerciseSample.Buffers[1]);
}

// ---- buttons -----------------------------------------------------------------------

namespace {
const ScreenButton kButtons[] = {
    {&ExerciseSample.CloseButton, 0, kExerciseSampleCloseAction, "Click to return to exercise choices",
     "Release Button to return to exercise choices"},
};

// Replaces only the middle alert line; the first and third are passed back as they stand.
void EscapedEdit() {
  SetAlertLines(AlertLines[0], "Click \"Close\" to stop and return to the exercise choices menu", AlertLines[2]);
  AlertFollowUp = 0;
}

const ScreenTemplate kSampleScreen = {
    .cells = &ExerciseSample.Cells,
    .buttons = kButtons,
    .buttonHit = ExerciseSampleButtonHit,
    .escapedEdit = EscapedEdit,
    .handleAction = HandleExerciseSampleAction,
};

// The three buffer names live from the screen's entry to its Close.
void ReleaseSampleBuffers() {
  // OpenAL does not hand out 0 as a new buffer name, and the three names are made and deleted
  // together, so the first one tells whether there is anything to release.
  if (ExerciseSample.Buffers[0] == 0) return;
  alDeleteBuffers(3, ExerciseSample.Buffers);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, kStopSampleReleaseBuffers);
  // With the names back at 0, a second call does nothing instead of deleting them twice.
  for (ALuint& b : ExerciseSample.Buffers) b = 0;
}
}  // namespace

void CreateExerciseSampleButtons() {
  ExerciseSample.Cells.ScreenPhase = 0;
  CreateButton(0, ExerciseSample.CloseButton, PushButton, 130, 193, 270, 288, IdleState, 1, "Close", nullptr);
  ExerciseSample.CloseButton.NextField = nullptr;
  ExerciseSample.Font = 2;
}

// ---- input -------------------------------------------------------------------------

void ExerciseSampleKeyboard(unsigned char key, int, int) {
  if (TemplateKeyboardAlert(kSampleScreen, key)) return;
  // Keys count only after the entry call has set phase 1, and not while a field is being edited.
  if (ExerciseSample.Cells.ScreenPhase != 1 || EditFieldCode != 0) return;
  CloseButtonKey(ExerciseSample.Cells, key, ExerciseSample.CloseButton, kExerciseSampleCloseAction);
}

void ExerciseSampleSpecialKey(int, int, int) {
  if (!AlertShown()) ClearAlertLines();
}

void ExerciseSampleMouse(int button, int state, int x, int y) { TemplateMouse(kSampleScreen, button, state, x, y); }
void ExerciseSampleMotion(int x, int y) { TemplateMotion(kSampleScreen, x, y); }
void ExerciseSamplePassiveMotion(int x, int y) { TemplatePassiveMotion(kSampleScreen, x, y); }
int32_t ExerciseSampleButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kSampleScreen, rec); }
void DrawExerciseSampleButtons() { DrawButton(ExerciseSample.CloseButton); }

// ---- action ------------------------------------------------------------------------

void HandleExerciseSampleAction() {
  ScreenCells& c = ExerciseSample.Cells;
  // A queued action is looked at before a pending one; the pending one counts only when nothing is
  // queued.
  const int32_t waiting = c.QueuedAction != 0 ? c.QueuedAction : c.PendingAction;
  // This screen has no fields: an edit in progress here cannot happen.
  if ((waiting == ActionOutsideList || waiting == ActionOutsideField) && EditingActive && EditFieldCode != 0)
    StopProgram(0, kStopSampleEditState);
  switch (RunToolkitActions(kSampleScreen)) {
    case kExerciseSampleCloseAction: {
      ButtonRecord& close = ExerciseSample.CloseButton;
      close.On = close.On == 0 ? 1 : 0;
      close.VisualState = IdleState;
      DropKeyboardFocus();
      // Phase 0 makes the next visit run the entry branch again, with new buffers.
      c.ScreenPhase = 0;
      c.FrameCounter = 0;
      // The range is tested first, so IsDirectStartLesson is asked only about lessons 1 to
      // kLessonCount. Other lessons get their options prepared before that screen is chosen.
      if (CurrentLesson >= 1 && CurrentLesson <= kLessonCount && IsDirectStartLesson(CurrentLesson)) {
        ScreenState = LessonScreenState(CurrentLesson);
      } else {
        PrepareExerciseOptions();
        ScreenState = ScreenExerciseOptions;
      }
      // Stop, detach, then delete: OpenAL will not delete a buffer that a source still uses.
      StopSource(Sources[kSampleSource]);
      alSourcei(Sources[kSampleSource], AL_BUFFER, 0);
      if (alGetError() != AL_NO_ERROR) StopProgram(0, kStopSampleCloseSource);
      ReleaseSampleBuffers();
      PromptLine.clear();
      c.PendingAction = 0;
      break;
    }
    default:
      break;
  }
}

// ---- display -----------------------------------------------------------------------

void ExerciseSampleDisplay() {
  ScreenCells& c = ExerciseSample.Cells;
  if (c.ScreenPhase == 0) {
    // A visit that ended without Close still holds its names.
    ReleaseSampleBuffers();
    // Reading the error clears an older one, so the check below speaks only for alGenBuffers.
    alGetError();
    alGenBuffers(3, ExerciseSample.Buffers);
    if (alGetError() != AL_NO_ERROR) StopProgram(0, kStopSampleBuffers);
    HelpLine.clear();
    PromptLine.clear();
    ClearAlertLines();
    // The old button must lose its flag before the pointer moves on, or two buttons would be
    // marked as focused.
    if (FocusedButton != nullptr) FocusedButton->Focused = 0;
    FocusedButton = &ExerciseSample.CloseButton;
    ExerciseSample.CloseButton.Focused = 1;
    // Needed although Close also sets 0: the closing display call goes on to draw and counts up to
    // 1. Without this line the next visit would stay silent until the counter wrapped.
    c.FrameCounter = 0;
    AlertFollowUp = 0;
    c.ScreenPhase = 1;
    return;
  }
  if (c.ScreenPhase != 1) return;
  if (c.PendingAction != 0 || c.QueuedAction != 0) HandleExerciseSampleAction();
  // Close also leaves the counter at 0, but has changed ScreenState by then. That test keeps the
  // sample from starting again on buffers just released.
  if (c.FrameCounter == 0 && ScreenState == ScreenExerciseSample) PlayExerciseSample(ExerciseSamplePath());

  const int32_t font = ExerciseSample.Font;
  BeginScreenFrame();
  DrawMascotFrame(c.FrameCounter / 5);
  DrawLearnerHeader(font);
  const SampleDescription d = ExerciseSampleDescription(CurrentLesson);
  glColor4f(0, 0, 0, 0.5f);
  // Without a title both lines move up 20 units, to 540 and 520, so no gap is left at the top.
  const bool titled = !d.title.empty();
  if (titled) DrawBitmapText(font, d.title, 130, 540);
  DrawBitmapText(font, d.line1, 130, titled ? 520 : 540);
  DrawBitmapText(font, d.line2, 130, titled ? 500 : 520);
  glColor4f(0, 0, 0, 0.5f);
  DrawBitmapText(font, "start lesson", 130, 290);
  DrawExerciseSampleButtons();
  EndScreenFrame(3, "Listen to Song/Exercise sample");
  ++c.FrameCounter;
  // Wrapping to 0 is what replays the sample. For lesson 4 the counter runs from 0 to 732, since
  // 733 is the first whole number past 732.13.
  if (c.FrameCounter >= ExerciseSampleCycleFrames(CurrentLesson)) c.FrameCounter = 0;
}
