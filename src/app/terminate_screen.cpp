#include "app/terminate_screen.h"

#include <GL/gl.h>

#include <cstdlib>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "platform/media_layer.h"
#include "core/timer.h"
#include "app/start_screen.h"
#include "app/startup.h"
#include "core/program_cells.h"
#include "platform/paths.h"

TerminateScreenCells TerminateScreen;

namespace {
constexpr TerminateTexts kTexts[] = {
    {"Sorry", "Should never come here", "For Testing only"},
    // Linux desktops choose the microphone in their sound settings.
    {"Sorry", "Your sound input device is not supported",
     "Try using a different input device from your desktop's Sound settings --> Input"},
    // The accompaniments are rendered with FluidSynth from a General MIDI
    // SoundFont; Debian's package is the way to get one.
    {"Sorry", "This program needs FluidSynth and a General MIDI SoundFont to process midi files.",
     "Install the Debian package fluid-soundfont-gm, or set SONOPTRA_SOUNDFONT to a SoundFont file"},
    // A sound server that ended (or a device unplugged) while the program ran.
    {"Sorry", "The sound device is gone: its sound server stopped, or it was unplugged",
     "Restart the sound server or plug the device in again, then start the program again"},
};
// No microphone and nothing to play on either: no sound server, as a rule.
constexpr TerminateTexts kNoSoundDeviceTexts = {
    "Sorry", "Your sound output and input devices are not supported",
    "Try using different devices from your desktop's Sound settings --> Output and Input"};

const ScreenButton kButtons[] = {
    {&TerminateScreen.CloseButton, 0, kTerminateCloseAction, "Click to terminate program",
     "Release Button to terminate program"},
};

void EscapedEdit() {
  SetAlertLines(AlertLines[0], "Click \"Close\" to terminate the program", AlertLines[2]);
  AlertFollowUp = 0;
}

// Close has the focus, so Return ends the program as on every screen whose
// one way on is a button. The mascot and its alarmed portrait, when the data
// folder holds them: the start screen, which loads them for every other
// screen, has not run.
void SetUp() {
  GiveKeyboardFocus(TerminateScreen.CloseButton);
  if (MascotFrames[0] != 0) return;
  if (FileExists(ResolvePath(DataFolder + "images.prod/Images8")) &&
      FileExists(ResolvePath(DataFolder + "images.prod/Images9")))
    LoadMascotPictures();
}

void DrawContent() {
  DrawMascotFrame(TerminateScreen.Cells.FrameCounter / 5);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  const TerminateTexts t = TerminateScreenTexts(StartFailure, TerminateScreen.SoundOutput);
  if (t.title[0] != 0) {
    DrawBitmapText(TerminateScreen.Font, t.title, 130, 620);
    DrawBitmapText(TerminateScreen.Font, t.line1, 130, 420);
    DrawBitmapText(TerminateScreen.Font, t.line2, 130, 400);
  }
  DrawBitmapText(TerminateScreen.Font, "Exit ", 130, 290);
}

const ScreenTemplate kTerminate = {
    .cells = &TerminateScreen.Cells,
    .buttons = kButtons,
    .buttonHit = TerminateScreenButtonHit,
    .escapedEdit = EscapedEdit,
    .setUp = SetUp,
    .handleAction = HandleTerminateScreenAction,
    .drawContent = DrawContent,
    .drawButtons = DrawTerminateScreenButtons,
    .hintPose = 0,
    .hintText = "Sorry, we can not continue",
    // Pose 0 is the alarmed portrait; its alert layout would show an empty box.
    .drawHintBar = [](int32_t, const std::string& text) { DrawWarningHintBar(text); },
    .frameWrap = 190,
};
}  // namespace

std::string StartFailureAccount(int32_t startFailure, bool soundOutput) {
  const std::string lead = "Sonoptra cannot work here: ";
  if (startFailure == 1 && !soundOutput) {
    return lead + "no sound device could be opened, neither to play nor to listen.\nConnect speakers and a "
                  "microphone, or check your desktop's sound settings, and start the program again.\n";
  }
  if (startFailure == 1) {
    return lead + "no microphone (sound input device) could be opened.\nConnect a microphone, or choose an input "
                  "in your desktop's sound settings (Input), and start the program again.\n";
  }
  if (startFailure != 2) return "";
  const char* chosen = std::getenv("SONOPTRA_SOUNDFONT");
  if (chosen != nullptr && *chosen != 0 && FindSoundFont().empty()) {
    return lead + "the SoundFont " + chosen + " named by SONOPTRA_SOUNDFONT cannot be read.\nSet SONOPTRA_SOUNDFONT "
                  "to a General MIDI SoundFont file, or unset it to use Debian's, and start the program again.\n";
  }
  if (FindSoundFont().empty()) {
    return lead + "no General MIDI SoundFont was found for the accompaniments.\nInstall the Debian package "
                  "fluid-soundfont-gm, or set SONOPTRA_SOUNDFONT to a SoundFont file, and start the program "
                  "again.\n";
  }
  return lead + "FluidSynth could not start with the SoundFont " + FindSoundFont() +
         ".\nInstall the Debian packages libfluidsynth3 and fluid-soundfont-gm again, and start the program again.\n";
}

std::string StartFailureLogLine(int32_t startFailure, const std::string& account) {
  const std::string lead = "Sonoptra cannot work here: ";
  std::string reason = account.substr(0, account.find('\n'));
  if (reason.starts_with(lead)) reason.erase(0, lead.size());
  return "cannot work here StartFailure=" + std::to_string(startFailure) + (reason.empty() ? "" : ": " + reason);
}

TerminateTexts TerminateScreenTexts(int32_t startFailure, bool soundOutput) {
  if (startFailure == 1 && !soundOutput) return kNoSoundDeviceTexts;
  if (startFailure >= 0 && startFailure <= 3) return kTexts[startFailure];
  return {"", "", ""};
}

void CreateTerminateScreenButtons() {
  TerminateScreen.Cells.ScreenPhase = 0;
  // Wide enough for "Close" inside the button's outline.
  CreateButton(0, TerminateScreen.CloseButton, PushButton, 130, 193, 268, 286, IdleState, 1, "Close", nullptr);
  TerminateScreen.Font = 2;
}

// Return and Escape close, as Close does; other keys do nothing.
void TerminateScreenKeyboard(unsigned char key, int, int) {
  if (TemplateKeyboardAlert(kTerminate, key)) return;
  if (TerminateScreen.Cells.ScreenPhase != 1 || EditFieldCode != 0) return;
  if (key == 13 || key == 27)
    TerminateScreen.Cells.PendingAction = kTerminateCloseAction;
  else
    AlertFollowUp = 0;
}

void TerminateScreenSpecialKey(int, int, int) {}

void TerminateScreenMouse(int button, int state, int x, int y) { TemplateMouse(kTerminate, button, state, x, y); }
void TerminateScreenMotion(int x, int y) { TemplateMotion(kTerminate, x, y); }
void TerminateScreenPassiveMotion(int x, int y) { TemplatePassiveMotion(kTerminate, x, y); }
int32_t TerminateScreenButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kTerminate, rec); }

void DrawTerminateScreenButtons() { DrawButton(TerminateScreen.CloseButton); }

void HandleTerminateScreenAction() {
  switch (RunToolkitActions(kTerminate)) {
    case kTerminateCloseAction:
      InvertButton(TerminateScreen.CloseButton);
      PromptLine.clear();
      ScreenState = ScreenQuit;
      TerminateScreen.Cells.PendingAction = 0;
      break;
    default:
      break;
  }
}

void TerminateScreenDisplay() { RunSimpleScreenDisplay(kTerminate); }

void ShowSoundLoss() {
  // Nothing of the screen the loss interrupted takes keys or draws on.
  DropKeyboardFocus();
  if (ListOpen != 0) CloseDropDownList();
  StartFailure = 3;
  TerminateScreen.Cells.ScreenPhase = 0;
  TerminateScreen.Cells.PendingAction = TerminateScreen.Cells.QueuedAction = 0;
  TickNumber = 0;
  TickOrigin = TickTime;
  ScreenState = ScreenTerminate;
}
