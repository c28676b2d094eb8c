// The hint bar at the bottom of every screen, with the mascot's portrait,
// the shared text lines it shows, and the red alert box it becomes while an
// alert is shown.
//
// Alert protocol (run by gui/screen_template.h): a screen shows an alert with
// SetAlertLines(message, more, more) and may set AlertFollowUp; while line 1
// is not empty the screen ignores presses, and any release (or Return or
// Escape) dismisses the alert and posts the screen's follow-up action.
#pragma once
#include <cstdint>
#include <string>

// The help text of the record under the pointer: "Click to ..." while
// hovering, "Release Button to ..." while a button is held, empty elsewhere.
extern std::string HelpLine;
// The instruction of the current step of a screen.
extern std::string PromptLine;
// Lines 1 to 3 at indexes 0 to 2; written only by SetAlertLines. A non-empty
// line 1 means an alert is shown; otherwise lines 2 and 3 are extra hints.
extern std::string AlertLines[3];
// The screen's follow-up when the alert is dismissed (0 none).
extern int32_t AlertFollowUp;

constexpr int32_t kMascotPortraitCount = 13;
// Texture names of the mascot's portrait poses 0 to 12, filled by the image
// set loader; 0 while a pose is not loaded (its place then stays empty).
extern uint32_t MascotPortraits[kMascotPortraitCount];

// Sets the three alert lines (255 characters each) and the drawing colour to
// (0.9, 0.9, 0.9, 0.4). Three empty strings dismiss an alert.
void SetAlertLines(const std::string& line1, const std::string& line2, const std::string& line3);
inline void ClearAlertLines() { SetAlertLines("", "", ""); }
// An alert of one line; followUp goes to AlertFollowUp.
void ShowAlertLine(const std::string& line1, int32_t followUp);
// True while an alert is shown (line 1 not empty).
bool AlertShown();

// Full-width hint bar (right edge 973); in alert mode it shows pose 0, the
// alert lines and "Click anywhere to dismiss Alert>" in a red frame.
void DrawHintBar(int32_t pose, const std::string& text);
// The full-width bar of a screen that can only warn: the alarmed portrait
// (pose 0) beside the text in the usual layout; an alert shows as in
// DrawHintBar.
void DrawWarningHintBar(const std::string& text);
// Narrower bars without the alert mode (right edges 377, 439, 589); they show
// the alert layout only for pose 0.
void DrawHintBarNarrow(int32_t pose, const std::string& text);
void DrawLessonHintBar(int32_t pose, const std::string& text);
void DrawHintBarMedium(int32_t pose, const std::string& text);
// The lesson bar of a screen whose keys or fields show alerts: while one is
// shown it takes the alert layout, so that all of its lines are read.
void DrawLessonHintBarOrAlert(int32_t pose, const std::string& text);
