// What the ear-training lesson units share besides their frame
// (ear_lesson_frame.h): setting and playing the live voices of a question,
// the tessitura rules, the instrument list, the checks of an exercise part's
// pitch range, and the pieces of the answering screens (title, staff box,
// labels, lines).
//
//   voices        EarSetVoicePitch, EarCopyLiveToPlayed, EarPlayVoicesMarked, EarPanVoicesByX, EarSoundStep,
//                 EarSimultaneousHelp, EarReplay, EarSpatialHelp, EarArpeggiatedHelp,
//                 EarSoundThenSwap
//   tessitura     EarTessituraC, EarLowerByTessitura, EarShiftRangeByTessitura
//   parts         EarDistinctPitches, EarChordRange, CheckEarChordPart
//   buttons       EarButtonSpec, CreateEarButtons, EarScreenButton, EarButtonOfCode, EarButtonsIdleBut,
//                 CreateEarUnitButtons, EarTemplateForStep, EarTemplateMouse, EarScreen,
//                 EarAnswerTemplate, EarCurrentTemplate
//   list          EarOpenInstrumentList, EarChooseInstrument
//   drawing       EarText, EarLargeText, DrawEarTitle, DrawEarStaffBox, DrawEarStaff,
//                 DrawEarPlayShowLabels, DrawEarLineAt120
#pragma once
#include <cstdint>
#include <string>

#include <cstddef>
#include <span>

#include "gui/buttons.h"
#include "gui/screen_template.h"
#include "lessons/ear/ear_lesson_frame.h"

// A live voice's pitch with its staff code and the staff code drawn for it
// (black keys spelled for key 0).
void EarSetVoicePitch(int32_t voice, int32_t pitch);
void EarCopyLiveToPlayed();
// Starts the live voices named by played voices 1..count together, each
// with PlayVoice(number, together) and its sounding mark.
void EarPlayVoicesMarked(int32_t count, int32_t together);
// Pans every live voice by its x: -100 at 236, 0 at 332, +100 at 428.
void EarPanVoicesByX();
// The helps the chord units share. Simultaneous: every voice back in the
// middle, the notes replayed together at once. Spatial (help cap cap): the
// noteCount voices spread over the stereo field and replayed together, after
// 20 ticks when the help first lowered the points. Arpeggiated: the notes
// replayed one after another, after 40 ticks when it first lowered them.
void EarSimultaneousHelp();
// The notes replayed together after a help: after wait ticks when it lowered
// the points, else at once.
void EarReplay(bool lowered, int32_t wait = 40);
void EarSpatialHelp(ButtonRecord& help, int32_t cap, int32_t noteCount);
void EarArpeggiatedHelp(ButtonRecord& help, int32_t cap);
// The sound's work after a drawn frame: the voices' wobble and the chord playback.
void EarSoundStep();
// A drawn frame's end: the sound's work, then the frame shown. A frame's
// calls are drawn when it is shown, so the player's tick comes first and a
// tone it starts waits for no drawing (the frame shows the cells as they
// were before the tick all the same).
void EarSoundThenSwap();

// The C a question is moved onto: 3 (low), 15 (medium) or 27 (high).
int32_t EarTessituraC(int32_t tessitura);
// One pitch lowered for the learner's voice: low takes it down two octaves
// (or one) while it stays sampled, medium one octave.
int32_t EarLowerByTessitura(int32_t pitch, int32_t tessitura);
// A range moved the same way, decided on its low end.
void EarShiftRangeByTessitura(int32_t& low, int32_t& high, int32_t tessitura);

// The distinct pitches BuildChordVoice can draw in (low, high], fitted to C
// major unless chromatic: how many different notes a question can hold.
int32_t EarDistinctPitches(int32_t low, int32_t high, bool chromatic);

struct ExercisePart;
// The range (low, high] a chord question draws its root from: the part's,
// an octave above the low note when the two are equal, then moved for the
// learner's voice.
void EarChordRange(const ExercisePart& part, int32_t tessitura, int32_t& low, int32_t& high);
// Refuses, with a logged stop naming the part, a chord part whose questions
// could not be built or could not sound: random notes (Mode 4) need `notes`
// distinct pitches and modes 0..3 `rootChoices` (a redraw would not end
// otherwise), and every chord tone must lie in the sampled pitches 3..51.
// chromatic: the flag the lesson builds the part's voices with (no fitting
// to C major); seventh: the chords may carry a seventh (four notes).
void CheckEarChordPart(int32_t partIndex, int32_t notes, int32_t rootChoices, bool chromatic, bool seventh,
                       int32_t narrowStop, int32_t pitchStop);

// The instrument list of the lessons: "NoInstrument", "Flute" and "Sine" offered.
void EarOpenInstrumentList(const ButtonRecord& opener);
// Applies item of the open list: the opener shows it, the chosen item is
// marked; returns the item's index (the instrument).
int32_t EarChooseInstrument(ButtonRecord& opener, int32_t item);

void EarText(const std::string& text, int32_t x, int32_t y, float r = 0.0f, float g = 0.0f, float b = 0.0f,
             float a = 0.4f);
void EarLargeText(const std::string& text, int32_t x, int32_t y, float r = 0.0f, float g = 0.0f, float b = 0.0f,
                  float a = 0.4f);
// The title at (300, 702) with the olive line under it.
void DrawEarTitle(const std::string& title);
// The red box around the notes with "left" and "right" beside it.
constexpr int32_t kEarStaffBoxLeft = 215;
void DrawEarStaffBox();
// The x at which the active live voices, drawn together in one column as
// DrawVoicesOnStaff draws them, keep their accidentals inside the red box:
// x, or as far right of it as their accidentals need.
int32_t EarColumnInsideStaffBox(int32_t x, int32_t key, bool alwaysFlat = false);
// The grand staff of the answering screens with clefs and key signature.
void DrawEarStaff();
// "Play:", "Show:" and "Select instrument ....." before the help rows (the
// last only with instrument set, for a screen that shows its list).
void DrawEarPlayShowLabels(float r, float g, float b, float a = 0.4f, bool instrument = true);
// The magenta line at y 120.
void DrawEarLineAt120();
// "Your Answer" over the learner's notes at x 245, green when right and red
// when wrong, and "Correct Answer" in green at x 375.
void DrawEarAnswerLabels(bool right);

// One button of a unit: its record, look and codes, and its help texts
// ("Click to ..." while hovered, "Release Button to ..." while held).
struct EarButtonSpec {
  ButtonRecord* record;
  const char* caption;
  int32_t kind;
  int32_t x1, x2, y1, y2;
  int32_t code;  // a drop-down posts it on the press, every other button on the release
  const char* hover;
  const char* held;
};

// Creates the unit's buttons idle with On 1, the first (Quit) first and the
// others chained behind it in the tab order.
void CreateEarButtons(std::span<const EarButtonSpec> specs);
ScreenButton EarScreenButton(const EarButtonSpec& spec);
// The spec whose code is code, or null.
const EarButtonSpec* EarButtonOfCode(std::span<const EarButtonSpec> specs, int32_t code);
// The button hit of the units: every record idle but rec; a drop-down's
// press code goes into the queued cell, where pointer motion cannot overwrite it.
int32_t EarButtonsIdleBut(std::span<const EarButtonSpec> specs, ButtonRecord& rec, ScreenCells& cells);

// The buttons of a unit whose specs start with Quit: a fresh entry's
// progress, the buttons chained behind Quit, the Quit record, the answering
// hit order (answerCodes, in hit-test order) and the order of Quit alone.
void CreateEarUnitButtons(EarLessonCells& c, std::span<const EarButtonSpec> specs,
                          std::span<const int32_t> answerCodes, std::span<ScreenButton> answerOrder,
                          std::span<ScreenButton, 1> quitOrder);
// The answering template while the unit waits for an answer; in every other
// step Quit alone is hit-tested, whatever the answering step allows.
ScreenTemplate EarTemplateForStep(const EarLessonUnit& unit, const EarLessonCells& c, ScreenTemplate answer,
                                  std::span<const ScreenButton> quitOrder);
// The units' mouse: a release while the alert shows only dismisses it; any
// other event goes to the template of the current step.
void EarTemplateMouse(const EarLessonUnit& unit, EarLessonCells& c, ScreenTemplate (*current)(), int button,
                      int state, int x, int y);

// A unit's screen: its row, its cells and what its answering template names
// (buttonAllowed null: every button may be hit; applyListChoice null: no list).
struct EarScreen {
  const EarLessonUnit& unit;
  EarLessonCells& cells;
  std::span<const ScreenButton> answerOrder;
  std::span<const ScreenButton> quitOrder;
  int32_t (*buttonHit)(ButtonRecord& rec);
  bool (*buttonAllowed)(std::size_t index) = nullptr;
  void (*applyListChoice)(int32_t listId, int32_t item) = nullptr;
};
// The answering template of a unit's screen; pointer input counts as the
// unit's row says.
template <const EarScreen& S>
ScreenTemplate EarAnswerTemplate() {
  ScreenTemplate t;
  t.cells = &S.cells.Actions;
  t.buttons = S.answerOrder;
  t.acceptsInput = [] { return EarAcceptsPointer(S.unit, S.cells); };
  t.buttonAllowed = S.buttonAllowed;
  t.buttonHit = S.buttonHit;
  t.applyListChoice = S.applyListChoice;
  return t;
}
// The template of the screen's current step (EarTemplateForStep).
template <const EarScreen& S>
ScreenTemplate EarCurrentTemplate() {
  return EarTemplateForStep(S.unit, S.cells, EarAnswerTemplate<S>(), S.quitOrder);
}
