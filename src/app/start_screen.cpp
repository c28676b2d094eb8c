#include "app/start_screen.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "app/screen_table.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "media/drawing_warmup.h"
#include "media/image_sets.h"
#include "media/sound.h"
#include "media/texture_pack.h"
#include "media/sample_bank.h"
#include "media/worker_handoff.h"
#include "platform/paths.h"
#include "core/frame_record.h"
#include "core/glut_guard.h"
#include "app/startup.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/capture.h"
#include "users/score_file.h"
#include "users/users_file.h"

StartScreenCells StartScreen;

namespace {
int32_t GlutElapsedMs() { return SafeGlutGet(700 /* GLUT_ELAPSED_TIME */); }
}  // namespace
int32_t (*StartScreenClock)() = GlutElapsedMs;
void (*StartStepObserver)(int32_t step) = nullptr;

const char* const kLoadingTunes[5] = {"Sounds/MyBonnieTrumpet.ogg", "Sounds/MyBonnieGuitar.ogg",
                                      "Sounds/MyBonniePiano.ogg", "Sounds/MyBonnieOrgan.ogg",
                                      "Sounds/MyBonnieViolin.ogg"};

namespace {
bool Loading() { return StartScreen.Cells.ScreenPhase == 1; }

void EscapedEdit() {
  SetAlertLines(AlertLines[0], "Click \"Exit\" to quit the program", AlertLines[2]);
  AlertFollowUp = 0;
}

const ScreenButton kButtons[] = {
    {&StartScreen.ExitButton, 0, kStartExitAction, "Click to exit program", "Release Button to exit program"},
};

const ScreenTemplate kStart = {
    .cells = &StartScreen.Cells,
    .buttons = kButtons,
    .acceptsInput = Loading,
    .buttonHit = StartScreenButtonHit,
    .escapedEdit = EscapedEdit,
    .handleAction = HandleStartScreenAction,
    .drawButtons = DrawStartScreenButtons,
    .hintPose = 1,
    .hintText = "Please wait: Initializing",
};

struct Caption {
  int32_t fromStep;
  const char* text;
  int32_t y;
};
constexpr Caption kCaptions[] = {
    {1, "Loading Images part1 ...", 580},   {86, "Loading Images part2 ...", 560},
    {186, "Loading Images part3 ...", 540}, {303, "Loading Images part4 ...", 520},
    {319, "Loading Sounds part  ...", 500}, {358, "Initializing Modules ...", 480},
};


// The loading tune is drawn before the loading starts; step 1 starts it.
// It is heard as a phrase, its first line, however quickly the loading
// goes: the line ends on a held note, which fades out in the samples
// before the next line's first note, and the tune plays on over the next
// screen when the loading is over sooner.
StreamedSound LoadingTune;
constexpr int32_t kLoadingTunePhraseMs = 4750;
constexpr int32_t kLoadingTuneFadeMs = 150;

void ChooseLoadingTune() { StartScreen.TuneChoice = RandomBelow(5); }

void StartLoadingTune() {
  StartScreenCells& s = StartScreen;
  alGetError();
  // The first sound the program makes: without an output device it fails here.
  const std::string account = alcGetCurrentContext() == nullptr ? NoSoundOutputAccount() : "";
  alGenBuffers(kStreamedSoundBuffers, s.LoadingTuneBuffers);
  if (alGetError() != AL_NO_ERROR) StopWithAccount(0, 5252, account);
  alGenSources(2, s.LoadingTuneSources);
  if (alGetError() != AL_NO_ERROR) StopWithAccount(0, 5253, account);
  ResetSource(s.LoadingTuneSources[0]);
  s.LoadingTunePath = DataFolder + kLoadingTunes[s.TuneChoice];
  LoadingTune.PlayPhrase(s.LoadingTunePath, s.LoadingTuneSources[0], s.LoadingTuneBuffers, 5254,
                         kLoadingTunePhraseMs, kLoadingTuneFadeMs);
  SetAlertLines("", "Please wait while I load pictures and sounds", "");
}

void EndLoading() {
  StartScreenCells& s = StartScreen;
  // The tune plays its phrase out; its sources and buffers go when it ends.
  LoadingTune.LetPlayOut();
  PlayOut(s.LoadingTuneSources, 2, s.LoadingTuneBuffers, kStreamedSoundBuffers);
  ClearAlertLines();
  ClearRecordingBufferStart();
  CreateLoadedScreenButtons();
}

void DoStepWork(int32_t step) {
  if (StartStepObserver != nullptr) StartStepObserver(step);
  LoadingTune.TopUp();
  if (step == 1) {
    StartLoadingTune();
  } else if (step == 2) {
    CreateFirstRunScreenButtons();
  } else if (step >= 320 && step <= 357) {
    LoadSampleBankStep(step);
  } else if (step == 359) {
    EndLoading();
  }
}

// Start-up's work that no frame up to the first screen a learner uses
// needs, done between ticks once that screen has shown its first frame: the
// drawing states warmed piece by piece, so that a renderer that compiles a
// state when it is first drawn does it there and not in the tick of a
// screen after it; then the workers' OpenAL context, made aside.
bool StartUpWorkBetweenTicks() {
  StartScreenCells& s = StartScreen;
  if (RecordedFrameCounts().shown <= s.FramesShownAtHandOver) return true;
  if (s.WorkPiece < kDrawingWarmupPieces)
    WarmDrawingStates(s.WorkPiece);
  else
    MakeWorkerAlContextAside();
  return ++s.WorkPiece <= kDrawingWarmupPieces;
}

void DrawCaptions(int32_t step) {
  for (const Caption& c : kCaptions)
    if (step >= c.fromStep) DrawBitmapText(StartScreen.Font, c.text, 130, c.y);
}

void DrawLoadingFrame() {
  StartScreenCells& s = StartScreen;
  const int32_t font = s.Font;
  BeginScreenFrame();
  DrawMascotFrame(s.Step / 5);

  glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
  DrawBitmapText(font, "Sonoptra ", 130, 680);
  DrawRule(25, 985, 675);
  glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
  FillRect(100, 230, 940, 650, -11);
  glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
  DrawBitmapText(font, "Initialisation", 130, 620);

  // The step's work; SetAlertLines leaves its light grey as the colour, so
  // the order of work and captions decides the colour of the texts after it.
  if (s.Step == 359) {
    DrawCaptions(s.Step);
    DoStepWork(s.Step);
  } else {
    DoStepWork(s.Step);
    DrawCaptions(s.Step);
  }

  DrawBitmapText(font, "Sonoptra is made by Quarvelt.", 130, 420);
  DrawBitmapText(font, "Version", 130, 340);
  DrawBitmapText(font, VersionText, 130, 320);

  DrawTitledFrame(font, "Control:", 345, 178, 983, 130);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(font, "Exit Program ............", 350, 158);

  DrawStartScreenButtons();
  DrawOpenList();
  DrawEditCaret();
  DrawHintBar(1, "Please wait: Initializing");

  glColor4f(0.5f, 0.0f, 0.3f, 0.9f);
  FillRect(345, 100, 595, 120, -9);
  glColor4f(1.0f, 0.0f, 0.3f, 0.9f);
  FillRect(345, 100, 345 + 250.0 * s.Step / kStartScreenSteps, 120, -6);
  glFlush();
  SafeGlutSwapBuffers();
}
}  // namespace

void CreateStartScreenButtons() {
  StartScreen.Cells.ScreenPhase = 0;
  CreateButton(0, StartScreen.ExitButton, PushButton, 580, 643, 158, 176, IdleState, 1, "Exit", nullptr);
  StartScreen.Font = 2;
}

void StartScreenKeyboard(unsigned char key, int, int) {
  if (!Loading()) return;
  TemplateKeyboardAlert(kStart, key);  // the screen has no keys of its own
}

void StartScreenSpecialKey(int, int, int) {
  if (Loading() && !AlertShown()) ClearAlertLines();
}

void StartScreenMouse(int button, int state, int x, int y) { TemplateMouse(kStart, button, state, x, y); }
void StartScreenMotion(int x, int y) { TemplateMotion(kStart, x, y); }
void StartScreenPassiveMotion(int x, int y) { TemplatePassiveMotion(kStart, x, y); }
int32_t StartScreenButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kStart, rec); }

void DrawStartScreenButtons() { DrawButton(StartScreen.ExitButton); }

void HandleStartScreenAction() {
  switch (RunToolkitActions(kStart)) {
    case kStartExitAction:
      InvertButton(StartScreen.ExitButton);
      PromptLine.clear();
      ScreenState = ScreenQuit;
      StartScreen.Cells.PendingAction = 0;
      break;
    default:
      break;
  }
}

int32_t ChooseStartNextState() {
  if (DataFolder.empty()) StopProgram(0, 5251);
  // A save of both learners' files that a killed run cut short is finished
  // (or undone) first, so that they are read as they were saved together.
  FinishInterruptedSaves();
  // Only a missing users file is a first run. One that exists but is short,
  // empty or unreadable is damaged: the reader stops on it, and nothing is
  // written over the learners' records.
  if (!UsersFileExists()) return ScreenInstall;
  ReadUsersAndScores();
  return ScreenUserSelect;
}

void ReadUsersAndScores() {
  ReadUsersFile();
  ReadScoreFile();
}

void StartScreenDisplay() {
  StartScreenCells& s = StartScreen;
  switch (s.Cells.ScreenPhase) {
    case 0:
      ResetScreenTexts();
      LoadMascotPictures();
      s.NextState = ChooseStartNextState();
      ChooseLoadingTune();
      s.LastFrameTime = 0;
      s.FrameCost = 0;
      s.DrawnStep = -1;
      s.Cells.ScreenPhase = 1;
      return;
    case 1: {
      if (s.Cells.PendingAction != 0 || s.Cells.QueuedAction != 0) {
        // A waiting action takes the frame: no loading step in it.
        HandleStartScreenAction();
        DrawStartScreenButtons();
        glFlush();
        SafeGlutSwapBuffers();
        return;
      }
      // Steps run one after the other; a frame is drawn (with its step's work
      // inside it) for the first and the last step, and when a display
      // refresh and nine times the last frame's drawing time (at most 100 ms)
      // have passed. A frame ends its tick, and so does the loading work
      // once the tick has run for kLoadingTickWorkMs: the steps go on in the
      // next tick, which follows at once.
      const int32_t tickStart = StartScreenClock();
      for (const int32_t first = s.Step;;) {
        const int32_t now = StartScreenClock();
        if (s.Step != first && now - tickStart >= kLoadingTickWorkMs) break;
        const bool draw = s.DrawnStep < 0 || s.Step == kStartScreenSteps - 1 ||
                          now - s.LastFrameTime >= LoadingFrameInterval(s.FrameCost);
        if (draw) {
          DrawLoadingFrame();
          s.FrameCost = StartScreenClock() - now;
          s.LastFrameTime = now;
          s.DrawnStep = s.Step;
        } else {
          DoStepWork(s.Step);
        }
        ++s.Step;
        if (s.Step >= kStartScreenSteps) s.Cells.ScreenPhase = 2;
        if (draw || s.Cells.ScreenPhase == 2) break;
      }
      // Loading ticks, and the hand-over after them, follow each other
      // without waiting for the grid.
      TickOrigin = -20000;
      return;
    }
    case 2:
      ScreenState = s.NextState;
      s.FramesShownAtHandOver = RecordedFrameCounts().shown;
      s.WorkPiece = 0;
      WorkBetweenTicks = StartUpWorkBetweenTicks;
      // The next screen starts on a fresh tick grid anchored here, as every
      // screen does when it begins, instead of one 360 ticks behind: its
      // first tick follows at once.
      TickNumber = 0;
      TickOrigin = TickTime;
      return;
    default:
      return;
  }
}

void StartScreenUnitInit() { StartScreen.LoadingTunePath.clear(); }

void LoadMascotPictures() {
  OpenTexturePack(DataFolder + "images.prod/" + "Images8");
  for (uint32_t& frame : MascotFrames) frame = LoadPackedPicture(230, 100, 0);
  CloseTexturePack();
  for (int32_t step = 304; step <= 318; ++step) LoadImages9Step(step);
}
