// The exercise options screen (state 12): before a lesson that starts
// through it, the learner sees the lesson's title and type and, for a sung
// lesson, every option, and may change them: the assistant's lists, the
// switches, the count-off, four number fields (tempo, transposition, pitch
// sensitivity, beat accuracy), the display switches and the sound options.
// Any other lesson shows only Listen, Info and the Control group. Go starts the
// lesson, Listen and Info open the sample and information screens, Exit ends
// the program and ChangeLesson returns to the lesson menu.
//
// The controls are built afresh by PrepareExerciseOptions each time a lesson
// is prepared (registered with RegisterExerciseOptionsControls). A tempo or
// transposition change re-times or transposes the loaded song and rebuilds
// the accompaniment WAV for the new tempo and transposition (cached in the
// lesson folder).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "gui/buttons.h"
#include "gui/screen_template.h"
#include "core/screens.h"

struct ExerciseOptionsControls {
  ButtonRecord Listen, Info, Go;
  ButtonRecord NoteAssistance, AssistanceVoice, AssistanceClick;
  ButtonRecord RhythmKick, BlindExercise, WaitTillHit, RepeatPartOnMiss;
  ButtonRecord CountOff;
  ButtonRecord SongPartVoice, GuitarChords, BeatClicks, Accompaniment;
  ButtonRecord TransposeField, TempoField, PitchSensitivityField, BeatAccuracyField;
  ButtonRecord PitchProgression, PitchWithAmplitudeEnvelope, AmplitudeProgression, OnBeatHints, CountingHints, Scope,
      Mascot;
  ButtonRecord Exit, ChangeLesson;
};

struct ExerciseOptionsCells {
  // PendingAction, QueuedAction and FrameCounter (0..189); the phase is
  // ExerciseOptionsPhase, which preparing a lesson resets.
  ScreenCells Cells;
  ExerciseOptionsControls Controls;
};
extern ExerciseOptionsCells ExerciseOptions;
constexpr int32_t kExerciseOptionsControlCount = 28;
// The controls in creation (and hit-test) order.
ButtonRecord* ExerciseOptionsControl(int32_t index);

// Action codes of the screen's own controls.
enum ExerciseOptionsAction : int32_t {
  OptionsGo = 27,
  OptionsSongPartVoice = 28,
  OptionsWaitTillHit = 30,
  OptionsRepeatPartOnMiss = 31,
  OptionsGuitarChords = 33,
  OptionsTempoField = 37,
  OptionsTransposeField = 38,
  OptionsPitchSensitivityField = 39,
  OptionsBeatAccuracyField = 40,
  OptionsPitchProgression = 41,
  OptionsPitchWithAmplitudeEnvelope = 42,
  OptionsAmplitudeProgression = 43,
  OptionsOnBeatHints = 44,
  OptionsCountingHints = 45,
  OptionsScope = 46,
  OptionsMascot = 47,
  OptionsBeatClicks = 48,
  OptionsAccompaniment = 49,
  OptionsExit = 50,
  OptionsListen = 51,
  OptionsInfo = 52,
  OptionsNoteAssistance = 53,
  OptionsAssistanceVoice = 54,
  OptionsAssistanceClick = 55,
  OptionsCountOff = 56,
  OptionsRhythmKick = 57,
  OptionsBlindExercise = 58,
  OptionsChangeLesson = 59,
};

// A committed field text as a whole number: an optional sign and digits that
// fit 32 bits; nothing for anything else (a sign alone, an empty text, a
// number too long), which the fields treat like a value out of range.
std::optional<int32_t> ReadFieldNumber(const std::string& text);
// The tempo a committed tempo field sets: its number when it lies within 30
// to 200 beats per minute, else none (the field goes back to the default).
std::optional<int32_t> TempoFieldValue(const std::string& text);
// The hundreds, tens and units digits of a value ("060" for 60).
std::string ThreeDigitText(int32_t value);
// The accompaniment WAV of the current lesson for the option cells' tempo
// and transposition: "A" + three tempo digits + "_" + the transposition's
// tens and units (each its own decimal text, so -5 gives "0-5") +
// "_Accompaniment.wav" in the lesson's folder.
std::string ExerciseAccompanimentWavName();

// The exercise type line of the options screens (0..6; others none).
const char* OptionsExerciseTypeText(int32_t type);

// The pitch sensitivity and beat accuracy fields of the options pages take
// what was typed: a number in range is set (and the song's pitch windows
// follow the sensitivity), anything else resets the field to its default;
// the hint line says which.
void CommitPitchSensitivityField(ButtonRecord& field);
void CommitBeatAccuracyField(ButtonRecord& field);

// The fixed part of an options page (the exercise and the replay options):
// the title and type line, the rule under it, the green outlines and the
// labels, headings in green.
struct OptionsPageLabel {
  float x, y;
  const char* text;
  bool heading;
};
struct OptionsPageOutline {
  float x1, x2, y1, y2;
};
void DrawOptionsPageTexts(int32_t font, std::span<const OptionsPageOutline> outlines,
                          std::span<const OptionsPageLabel> labels);
// The outlines and labels alone (the groups a page adds to its fixed part).
void DrawOptionsGroups(int32_t font, std::span<const OptionsPageOutline> outlines,
                       std::span<const OptionsPageLabel> labels);

// What the options pages share over the option cells, for a page whose
// records are the members of its Controls.
//
// A switch: its On holds the negation of its option.
template <class Controls>
struct OptionsSwitchSpec {
  int32_t code;
  ButtonRecord Controls::*member;
  uint8_t* option;
};
// A list: its id, the opener's code and record, the option it sets and the
// names it offers (the first items of names).
template <class Controls>
struct OptionsListSpec {
  int32_t id;
  int32_t code;
  ButtonRecord Controls::*opener;
  int32_t* option;
  const char* const* names;
  int32_t items;
  const char* prompt;
};

// The hit-test table of a page's controls, in the order of their specs
// (each with its record's member, kind, code and help texts): a drop-down
// posts its code on the left press, any other control on the left release.
template <class Controls, class Spec, std::size_t N>
std::array<ScreenButton, N> OptionsButtonTable(Controls& controls, const Spec (&specs)[N]) {
  std::array<ScreenButton, N> t{};
  for (std::size_t i = 0; i < N; ++i) {
    const Spec& s = specs[i];
    const bool opener = s.kind == DropDownButton;
    t[i] = {&(controls.*(s.member)), opener ? s.code : 0, opener ? 0 : s.code, s.clickHelp, s.releaseHelp};
  }
  return t;
}
// names[value], or "" for a value outside 0..count-1.
const char* OptionName(const char* const* names, int32_t count, int32_t value);
// The On a control is made with: the negation of its option for a switch, else 1.
template <class Controls>
int32_t OptionsSwitchOn(const Controls& controls, std::span<const OptionsSwitchSpec<Controls>> switches,
                        const ButtonRecord& rec) {
  for (const OptionsSwitchSpec<Controls>& w : switches)
    if (&(controls.*(w.member)) == &rec) return *w.option != 0 ? 0 : 1;
  return 1;
}

// A page's action handler starts here: the code the toolkit leaves to the
// page (0 none); a click outside the edited field completes its text first.
int32_t TakeOptionsPageAction(const ScreenTemplate& page);
// A list opens under its opener with its names, its prompt shown.
void OpenOptionsList(const ButtonRecord& opener, int32_t id, const char* const* names, int32_t items,
                     const char* prompt);
// The item chosen from an open list: the opener's caption, the chosen item
// marked, the option set.
void ChooseOptionsListItem(ButtonRecord& opener, int32_t& option, int32_t item);
// A switch clicked: it flips, its option becomes the negation of its On, and
// the action is done.
void FlipOptionsSwitch(ButtonRecord& button, uint8_t& option, ScreenCells& cells);
// The page's lists and switches take their codes: true when code was one of them.
template <class Controls>
bool RunOptionsListOrSwitch(int32_t code, Controls& controls, std::span<const OptionsListSpec<Controls>> lists,
                            std::span<const OptionsSwitchSpec<Controls>> switches, ScreenCells& cells) {
  for (const OptionsListSpec<Controls>& l : lists)
    if (l.code == code) {
      OpenOptionsList(controls.*(l.opener), l.id, l.names, l.items, l.prompt);
      cells.PendingAction = 0;
      return true;
    }
  for (const OptionsSwitchSpec<Controls>& w : switches)
    if (w.code == code) {
      FlipOptionsSwitch(controls.*(w.member), *w.option, cells);
      return true;
    }
  return false;
}
// The toolkit's list choice on a page: the list listId takes the item.
template <class Controls>
void ApplyOptionsListChoice(Controls& controls, std::span<const OptionsListSpec<Controls>> lists, int32_t listId,
                            int32_t item) {
  for (const OptionsListSpec<Controls>& l : lists)
    if (l.id == listId) ChooseOptionsListItem(controls.*(l.opener), *l.option, item);
}

// Builds the 28 controls from the option cells (what preparing a lesson
// calls through RegisterExerciseOptionsControls).
void BuildExerciseOptionsButtons();

void ExerciseOptionsKeyboard(unsigned char key, int x, int y);
void ExerciseOptionsSpecialKey(int key, int x, int y);
void ExerciseOptionsMouse(int button, int state, int x, int y);
void ExerciseOptionsMotion(int x, int y);
void ExerciseOptionsPassiveMotion(int x, int y);
int32_t ExerciseOptionsButtonHit(ButtonRecord& rec);
void DrawExerciseOptionsButtons();
void HandleExerciseOptionsAction();
void ExerciseOptionsDisplay();

// Accompaniment rebuild stops: tempo 7753..7757, transposition 7758..7762.
constexpr int32_t kStopTempoSourceStop = 7753;
constexpr int32_t kStopTempoDetach = 7754;
constexpr int32_t kStopTempoWavName = 7755;
constexpr int32_t kStopTempoWavLoad = 7756;
constexpr int32_t kStopTempoConvertedLoad = 7757;
constexpr int32_t kStopTransposeSourceStop = 7758;
constexpr int32_t kStopTransposeDetach = 7759;
constexpr int32_t kStopTransposeWavName = 7760;
constexpr int32_t kStopTransposeWavLoad = 7761;
constexpr int32_t kStopTransposeConvertedLoad = 7762;
