#include "app/startup.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <AL/alut.h>
#include <GL/freeglut.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/screen_table.h"
#include "app/terminate_screen.h"
#include "platform/clock.h"
#include "platform/file_saves.h"
#include "platform/fpu.h"
#include "platform/media_layer.h"
#include "platform/paths.h"
#include "platform/sound_output.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "core/glut_guard.h"
#include "core/screens.h"
#include "core/sound_watch.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "course/exercise_options.h"
#include "gui/lists.h"
#include "gui/save_box.h"
#include "media/screen_pictures.h"
#include "media/sound_devices.h"
#include "music/lesson_tables.h"
#include "singing/screen_sounds.h"

void OpenSoundOutput(const std::string& settingsPath) {
  UseSoundOutputSettings(settingsPath);
  // The threads the device starts take the caller's priority: the settings
  // ask OpenAL for none, which it would ask for (and complain on standard
  // error where it may not have it) each time it starts its mixer.
  SoundThreadPriority realTime;
  alutInit(nullptr, nullptr);
}

void InitProjection() {
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, WindowWidth, 0, WindowHeight, 0, 16);
  glMatrixMode(GL_MODELVIEW);
}

void ReshapeCallback(int width, int height) {
  WindowWidth = width;
  WindowHeight = height;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, 0, 16);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SafeGlutPostRedisplay();
}

void EntryCallback(int) {}

namespace {
// Without an output context (no output device could be opened) the AL error
// state is meaningless: every query would report an error, so none is asked.
ALenum PendingAlError() { return alcGetCurrentContext() != nullptr ? alGetError() : AL_NO_ERROR; }

void StopOnAlError(int32_t stopNumber) {
  if (PendingAlError() != AL_NO_ERROR) StopProgram(0, stopNumber);
}
}  // namespace

void OpenCaptureDevice() {
  alcIsExtensionPresent(nullptr, "ALC_EXT_CAPTURE");
  PendingAlError();
  alcGetString(nullptr, ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER);
  StopOnAlError(263);
  alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT");
  StopOnAlError(264);
  alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  StopOnAlError(265);
  {
    SoundThreadPriority realTime;
    CaptureDevice = alcCaptureOpenDevice(nullptr, 44100, AL_FORMAT_MONO16, 220500);
  }
  StopOnAlError(266);
  if (CaptureDevice == nullptr) {
    StartFailure = 1;
    ScreenState = ScreenTerminate;
    return;
  }
  CaptureSamplesEnum = alcGetEnumValue(CaptureDevice, "ALC_CAPTURE_SAMPLES");
  if (PendingAlError() != AL_NO_ERROR || alcGetError(CaptureDevice) != ALC_NO_ERROR || CaptureSamplesEnum == 0) {
    StartFailure = 1;
    ScreenState = ScreenTerminate;
  }
}

void CheckStartFailures() {
  ScreenState = ScreenStart;
  StartFailure = 0;
  OpenCaptureDevice();
  // The media layer's absence overrides a capture fault.
  if (!StartMediaLayer()) {
    StartFailure = 2;
    ScreenState = ScreenTerminate;
  }
  // The window explains it too, but a terminal should not stay silent, and
  // the log keeps why this run could not go on.
  TerminateScreen.SoundOutput = alcGetCurrentContext() != nullptr;
  const std::string account = StartFailureAccount(StartFailure, TerminateScreen.SoundOutput);
  std::fputs(account.c_str(), stderr);
  if (StartFailure != 0) WriteLogNote(StartFailureLogLine(StartFailure, account));
}

bool RaiseDrawingThread() {
  // The lowest real-time priority comes before every ordinary thread; the
  // sound server's and the mixer's threads may share it.
  sched_param rt{};
  rt.sched_priority = sched_get_priority_min(SCHED_RR);
  return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &rt) == 0;
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

std::string NarrowedModesNote(const std::string& folder, const std::vector<NarrowedMode>& narrowed) {
  std::string note = "the learners' files were open to other accounts and are now their owner's alone:";
  for (const NarrowedMode& n : narrowed) {
    char was[8];
    std::snprintf(was, sizeof was, "%o", static_cast<unsigned>(n.Was));
    note += (&n == &narrowed.front() ? " " : ", ") + (n.Name.empty() ? folder : n.Name) + " (was " + was + ")";
  }
  return note;
}

void RegisterFloorRoutines() {
  RegisterAllScreens();
  RegisterScreenFrameRoutines({ReleaseScreenSounds, LoadScreenPictures, PrepareScreenSounds});
  RegisterModalBox({SaveBoxOpen, SaveBoxKey, SaveBoxSpecialKey});
  RegisterOpenList({OpenListTakesKeys, OpenListKey, OpenListSpecialKey, CloseListOfScreenLeft});
  RegisterSoundDeviceClosing(CloseSoundDevices);
  RegisterSoundLossScreen(ShowSoundLoss);
  RegisterExerciseOptionsControls(BuildExerciseOptionsButtons);
}

void ProgramMain(int argc, char** argv) {
  RegisterFloorRoutines();
  InitGlutFpuGuard();
  IgnoreFileSizeSignal();

  // The log file, before anything else can fail.
  const std::string root = AppDataRoot();
  if (root.empty()) EndBeforeLog(7, NoDataFolderAccount());
  const std::string resourceFolder = root + "/Quarvelt/Sonoptra/ResourceFiles/";
  if (!MakeFolders(resourceFolder)) EndBeforeLog(8, UnwritableFileAccount(resourceFolder, errno));
  // An installation made while the learners' files were open to every
  // account is mended before anything is read or written there.
  const std::vector<NarrowedMode> narrowed = MakeFolderOwnerOnly(resourceFolder);
  if (!CreateLogFile(resourceFolder + "debug.txt"))
    EndBeforeLog(8, UnwritableFileAccount(resourceFolder + "debug.txt", errno));
  if (!narrowed.empty()) WriteLogNote(NarrowedModesNote(resourceFolder, narrowed));

  // Sound output on the default device, buffered and scheduled so that a
  // busy machine does not break its tones.
  OpenSoundOutput(root + "/Quarvelt/Sonoptra/alsoft.conf");
  // Every way out (quit, fatal stop) closes the devices; the sound server
  // then sees the program go instead of a dropped connection.
  std::atexit(CloseSoundDevices);

  // The learners' files are saved on a thread of their own from here on.
  StartFileSaves();

  // A sung take is exported, by default, into the folder the program was
  // started in; everything else it reads and writes lies in the data folder.
  WorkingFolder = CurrentFolder();
  DataFolder = root + "/Quarvelt/Sonoptra/";

  // No floating-point fault traps (a division by zero gives an infinity),
  // and results round to nearest.
  MaskAllFpExceptions();

  // The first screen: the start screen, or the terminate screen when the
  // microphone or the media layer cannot be used. It is traced once its
  // first frame has drawn (from then on it takes input), as every screen is.
  CheckStartFailures();

  // The window.
  WindowWidth = 1124;
  WindowHeight = 775;
  // Watched before the library opens the display: a display that cannot be
  // opened or goes away at once ends the program with its line too.
  WatchWindowSystemErrors([](const char* what) { EndAfterWindowSystemError(what); });
  WatchDisplayConnection(EndAfterDisplayLost);
  SafeGlutInit(&argc, argv);
  SafeGlutInitDisplayMode(GLUT_DOUBLE | GLUT_ALPHA);
  SafeGlutInitWindowPosition(25, 25);
  SafeGlutInitWindowSize(WindowWidth, WindowHeight);
  SafeGlutCreateWindow("sonoptra");
  WatchWindowClose();

  // Drawing in window pixels from the bottom-left corner, on the page grey.
  InitProjection();
  glClearColor(kPageGrey, kPageGrey, kPageGrey, 1.0f);

  // The window's callbacks, which pass drawing and input to the screens.
  SafeGlutDisplayFunc(DisplayCallback);
  SafeGlutReshapeFunc(ReshapeCallback);
  SafeGlutKeyboardFunc(KeyboardCallback);
  SafeGlutSpecialFunc(SpecialKeyCallback);
  SafeGlutMouseFunc(MouseCallback);
  SafeGlutMotionFunc(MotionCallback);
  SafeGlutPassiveMotionFunc(PassiveMotionCallback);
  SafeGlutEntryFunc(EntryCallback);

  // The questions' random draws (SONOPTRA_SEED fixes the seed).
  SeedRandom(RandomSeedFromSystem());

  // The start and terminate screens' buttons; the start screen's loading
  // makes every other screen's.
  CreateStartupScreenButtons();

  // The timer's clock starts now, and its first tick comes 46 ms later.
  TickTime = SafeGlutGet(GLUT_ELAPSED_TIME);
  LastTimerArm = SafeGlutGet(GLUT_ELAPSED_TIME);
  ArmFirstTick(46);

  // The loop returns only when the window has been closed. Its ticks
  // start the questions' sounds, which a busy machine should not put off;
  // the drawing library's threads and the workers started so far stay ordinary.
  RaiseDrawingThread();
  SafeGlutMainLoop();
}
