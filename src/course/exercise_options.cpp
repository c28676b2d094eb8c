// Index: control table; building the controls; numbers
// and names; accompaniment rebuild; committed field texts; lists; input;
// action; display.
#include "course/exercise_options.h"

#include <AL/al.h>
#include <GL/gl.h>

#include <array>

#include "music/exercise_reader.h"
#include "course/score_scale.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/song_transpose.h"
#include "platform/paths.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "media/aiff_to_wav.h"
#include "media/media_export.h"
#include "media/midi_convert.h"

// The page's buttons and screen cells. The tables below refer to them by address or member
// pointer, so they describe this one record and hold no state of their own.
ExerciseOptionsCells ExerciseOptions;

// ---- control table --------------------------------------------------------------

namespace {
using Controls = ExerciseOptionsControls;

// One row per control: place, kind, action code and help texts. The record is named by a member
// pointer, so the table can be a compile-time constant while the records themselves change in
// ExerciseOptions. A new control needs a row here, a caption in BuildExerciseOptionsButtons and,
// if it is a toggle or a list, a row in kSwitches or kLists.
struct ControlSpec {
  ButtonRecord Controls::*member;
  int32_t kind;
  int32_t x1, x2, y1, y2;
  int32_t code;
  int32_t editCode;  // the number fields 1..4
  const char* clickHelp;
  const char* releaseHelp;
};

// In creation order, which is also the hit-test order and the tab ring. The
// left column's controls stand at x 276, where the longest value of a list
// ("quarterbeatClicks") fits its drop-down beside the list's arrow.
constexpr ControlSpec kControls[] = {
    {&Controls::Listen, PushButton, 276, 341, 568, 586, OptionsListen, 0,
     "Click to listen to a sample of the exercise", "Release Button to listen to a sample of the exercise"},
    {&Controls::Info, PushButton, 276, 341, 546, 564, OptionsInfo, 0,
     "Click to display Information about the song/exercise",
     "Release Button to display Information about the song/exercise"},
    {&Controls::Go, PushButton, 750, 813, 160, 178, OptionsGo, 0,
     "Click to start the exercise with the selected options",
     "Release Button to start the exercise with the selected options"},
    {&Controls::NoteAssistance, DropDownButton, 276, 450, 458, 476, OptionsNoteAssistance, 0,
     "Click to choose from the Note Assistance Possibilities",
     "Release Button to choose from the Note Assistance Possibilities"},
    {&Controls::AssistanceVoice, DropDownButton, 276, 450, 436, 454, OptionsAssistanceVoice, 0,
     "Click to choose the voice of the Assistant", "Release Button to choose the voice of the Assistant"},
    {&Controls::AssistanceClick, DropDownButton, 276, 450, 414, 432, OptionsAssistanceClick, 0,
     "Click to choose from the click possibilities for the assistant",
     "Release Button to choose from the click possibilities for the assistant"},
    {&Controls::RhythmKick, ToggleButton, 276, 301, 392, 410, OptionsRhythmKick, 0,
     "Click to set Purrlo kicking the baton when a new note starts",
     "Release Button to set Purrlo kicking the baton when a new note starts"},
    {&Controls::BlindExercise, ToggleButton, 276, 301, 370, 388, OptionsBlindExercise, 0,
     "Click to play the exercise from heart (no notes are shown)",
     "Release Button to play the exercise from heart (no notes are shown)"},
    {&Controls::WaitTillHit, ToggleButton, 276, 301, 348, 366, OptionsWaitTillHit, 0,
     "Click to tell Purrlo to wait until you have matched the pitch of a note",
     "Release Button to tell Purrlo to wait until you have matched the pitch of a note"},
    {&Controls::RepeatPartOnMiss, ToggleButton, 276, 301, 326, 344, OptionsRepeatPartOnMiss, 0,
     "Click to activate the repetition of the last part, if there were errors during the part",
     "Release Button to activate the repetition of the last part, if there were errors during the part"},
    {&Controls::CountOff, DropDownButton, 276, 450, 304, 322, OptionsCountOff, 0,
     "Click to choose from the count off possibilities", "Release Button to choose from the count off possibilities"},
    {&Controls::SongPartVoice, DropDownButton, 750, 830, 370, 388, OptionsSongPartVoice, 0,
     "Click to choose the voice of the melody team-player",
     "Release Button to choose the voice of the melody team-player"},
    {&Controls::GuitarChords, ToggleButton, 750, 775, 348, 366, OptionsGuitarChords, 0,
     "Click to activate guitar chord accompaniment", "Release Button to activate guitar chord accompaniment"},
    {&Controls::BeatClicks, DropDownButton, 750, 924, 326, 344, OptionsBeatClicks, 0,
     "Click to choose accompanying click counting", "Release Button to choose accompanying click counting"},
    {&Controls::Accompaniment, ToggleButton, 750, 775, 304, 322, OptionsAccompaniment, 0,
     "Click to have an accompaniment playing along with you",
     "Release Button to have an accompaniment playing along with you"},
    {&Controls::TransposeField, TextField, 276, 316, 260, 278, OptionsTransposeField, 2,
     "Click to set a new base tone (+: shift melody up / -: shift melody down; maximum 12 half steps)",
     "Release Button to set a new base tone (+: shift melody up / -: shift melody down; maximum 12 half steps)"},
    {&Controls::TempoField, TextField, 276, 316, 282, 300, OptionsTempoField, 1,
     "Click to set a new tempo (between 30 and 200 beats per minute)",
     "Release Button to set a new tempo (between 30 and 200 beats per minute)"},
    {&Controls::PitchSensitivityField, TextField, 276, 316, 238, 256, OptionsPitchSensitivityField, 3,
     "Click to set the pitch sensitivity (Pitch deviation still counted as correct)",
     "Release Button to set the pitch sensitivity (Pitch deviation still counted as correct)"},
    {&Controls::BeatAccuracyField, TextField, 276, 316, 216, 234, OptionsBeatAccuracyField, 4,
     "Click to set beat accuracy (on beat deviation still counted as correct)",
     "Release Button to set beat accuracy (on beat deviation still counted as correct)"},
    {&Controls::PitchProgression, ToggleButton, 750, 775, 568, 586, OptionsPitchProgression, 0,
     "Click to set the display to plot your pitch", "Release Button to set the display to plot your pitch"},
    {&Controls::PitchWithAmplitudeEnvelope, ToggleButton, 750, 775, 546, 564, OptionsPitchWithAmplitudeEnvelope, 0,
     "Click to set the display to plot the loudness around the pitch curve",
     "Release Button to set the display to plot the loudness around the pitch"},
    {&Controls::AmplitudeProgression, ToggleButton, 750, 775, 524, 542, OptionsAmplitudeProgression, 0,
     "Click to show the amplitude progression curve", "Release Button to show the amplitude progression"},
    {&Controls::OnBeatHints, ToggleButton, 750, 775, 502, 520, OptionsOnBeatHints, 0,
     "Click to show On-Beat feedback (correct, too early, too late)",
     "Release Button to show On-Beat feedback (correct, too early, too late)"},
    {&Controls::CountingHints, ToggleButton, 750, 775, 480, 498, OptionsCountingHints, 0,
     "Click to display how to count the notes", "Release Button to display how to count the notes"},
    {&Controls::Scope, ToggleButton, 750, 775, 458, 476, OptionsScope, 0, "Click to see a scope-like loudness curve",
     "Release Button to see a scope-like loudness curve"},
    {&Controls::Mascot, ToggleButton, 750, 775, 436, 454, OptionsMascot, 0, "Click to hide Purrlo",
     "Release Button to hide Purrlo"},
    {&Controls::Exit, PushButton, 750, 813, 138, 156, OptionsExit, 0, "Click to exit the program",
     "Release Button to exit the program"},
    {&Controls::ChangeLesson, PushButton, 750, 870, 116, 134, OptionsChangeLesson, 0,
     "Click to return to the select lesson menu", "Release Button to return to the select lesson menu"},
};

// Every control has its row: a row left out would be an empty record.
static_assert(std::size(kControls) == kExerciseOptionsControlCount);

ButtonRecord& Control(const ControlSpec& s) { return ExerciseOptions.Controls.*(s.member); }

// A lesson sung into the microphone shows every option; any other lesson
// only what acts on it: Listen, Info and the Control group's three buttons.
bool ForEveryLesson(const ControlSpec& s) {
  return s.member == &Controls::Listen || s.member == &Controls::Info || s.member == &Controls::Go ||
         s.member == &Controls::Exit || s.member == &Controls::ChangeLesson;
}
// Building, hit testing and drawing all ask this one test, so a control that is not drawn cannot
// be clicked either. The answer follows CurrentLesson at the moment of the call, while the focus
// chain is fixed when the buttons are built; after a change of lesson they have to be built again.
bool ControlShown(const ControlSpec& s) { return ForEveryLesson(s) || IsSungLesson(CurrentLesson); }

// This table must keep the order of kControls: the buttonAllowed hook of kOptions gets an index
// into it and looks up the same index in kControls.
const std::array<ScreenButton, kExerciseOptionsControlCount> kButtons =
    OptionsButtonTable(ExerciseOptions.Controls, kControls);

// ---- the switches and lists over the option cells ----------------------------------

using SwitchSpec = OptionsSwitchSpec<Controls>;
// Each row joins an action code, a button and the option byte it sets. Button and option run
// opposite ways, as FlipOptionsSwitch shows: On is 0 when the option is 1. A toggle without a row
// here would be drawn but change no option.
const SwitchSpec kSwitches[] = {
    {OptionsWaitTillHit, &Controls::WaitTillHit, &LessonOptionsCells.WaitTillHit},
    {OptionsRepeatPartOnMiss, &Controls::RepeatPartOnMiss, &LessonOptionsCells.RepeatPartOnMiss},
    {OptionsGuitarChords, &Controls::GuitarChords, &LessonOptionsCells.PlayGuitarChords},
    {OptionsPitchProgression, &Controls::PitchProgression, &LessonOptionsCells.PitchProgression},
    {OptionsPitchWithAmplitudeEnvelope, &Controls::PitchWithAmplitudeEnvelope,
     &LessonOptionsCells.PitchWithAmplitudeEnvelope},
    {OptionsAmplitudeProgression, &Controls::AmplitudeProgression, &LessonOptionsCells.AmplitudeProgression},
    {OptionsOnBeatHints, &Controls::OnBeatHints, &LessonOptionsCells.OnBeatHints},
    {OptionsCountingHints, &Controls::CountingHints, &LessonOptionsCells.CountingHints},
    {OptionsScope, &Controls::Scope, &LessonOptionsCells.Scope},
    {OptionsMascot, &Controls::Mascot, &LessonOptionsCells.ShowMascot},
    {OptionsAccompaniment, &Controls::Accompaniment, &LessonOptionsCells.PlayAccompaniment},
    {OptionsRhythmKick, &Controls::RhythmKick, &LessonOptionsCells.RhythmKick},
    {OptionsBlindExercise, &Controls::BlindExercise, &LessonOptionsCells.BlindExercise},
};

using ListSpec = OptionsListSpec<Controls>;
// "female" and the two relative reference notes are shown when a lesson's
// table gives them, but are not offered.
const ListSpec kLists[] = {
    {1, OptionsSongPartVoice, &Controls::SongPartVoice, &LessonOptionsCells.SongPartVoice, VoiceNames, 4,
     "Choose voice"},
    {2, OptionsBeatClicks, &Controls::BeatClicks, &LessonOptionsCells.BeatClicks, ClickNames, 6, "Choose Beat Clicks"},
    {3, OptionsNoteAssistance, &Controls::NoteAssistance, &LessonOptionsCells.NoteAssistance, NoteAssistanceNames, 6,
     "Choose Note Assistance"},
    {4, OptionsAssistanceVoice, &Controls::AssistanceVoice, &LessonOptionsCells.AssistanceVoice, VoiceNames, 4,
     "Choose Assistance voice"},
    {5, OptionsAssistanceClick, &Controls::AssistanceClick, &LessonOptionsCells.AssistanceClick, ClickNames, 6,
     "Choose Assistance Clicks"},
    {6, OptionsCountOff, &Controls::CountOff, &LessonOptionsCells.CountOff, CountOffNames, 5,
     "Choose the Count-Off type"},
};

// Makes Go the control that Return presses. The display calls it when the page is set up, and
// TakeFieldText when an edit ends with Return or Tab. The former holder loses its flag first, so
// that only one control is marked.
void FocusGo() {
  if (FocusedButton != nullptr) FocusedButton->Focused = 0;
  FocusedButton = &ExerciseOptions.Controls.Go;
  FocusedButton->Focused = 1;
}
}  // namespace

// The index counts in creation order, that of kControls. Controls the present lesson does not show
// are returned as well; null means only that the index is out of range.
ButtonRecord* ExerciseOptionsControl(int32_t index) {
  if (index < 0 || index >= kExerciseOptionsControlCount) return nullptr;
  return &Control(kControls[index]);
}

// ---- building the controls ---------------------------------------------------------

void BuildExerciseOptionsButtons() {
  // Fills every record from its row and the current option cells, so it must run after those cells
  // are set. Controls the lesson does not show are created too, but stay outside the focus chain.
  Controls& c = ExerciseOptions.Controls;
  // The control is recognised by its record's address, since the rows carry no caption.
  auto caption = [&](const ControlSpec& s) -> std::string {
    ButtonRecord* r = &Control(s);
    // The counts given here may exceed those in kLists: eight note assistance names against six
    // offered, and five voices against four. A value that comes from a lesson's table without
    // being offered therefore still shows its name.
    if (r == &c.NoteAssistance) return OptionName(NoteAssistanceNames, 8, LessonOptionsCells.NoteAssistance);
    if (r == &c.AssistanceVoice) return OptionName(VoiceNames, 5, LessonOptionsCells.AssistanceVoice);
    if (r == &c.AssistanceClick) return OptionName(ClickNames, 6, LessonOptionsCells.AssistanceClick);
    if (r == &c.CountOff) return OptionName(CountOffNames, 5, LessonOptionsCells.CountOff);
    if (r == &c.SongPartVoice) return OptionName(VoiceNames, 5, LessonOptionsCells.SongPartVoice);
    if (r == &c.BeatClicks) return OptionName(ClickNames, 6, LessonOptionsCells.BeatClicks);
    if (r == &c.TransposeField) return std::to_string(LessonOptionsCells.Transpose);
    if (r == &c.TempoField) return std::to_string(LessonOptionsCells.Tempo);
    if (r == &c.PitchSensitivityField) return std::to_string(LessonOptionsCells.PitchSensitivity);
    if (r == &c.BeatAccuracyField) return std::to_string(LessonOptionsCells.BeatAccuracy);
    if (s.kind == ToggleButton) return "";
    // What is left at this point is one of the five push buttons, and the last name is the
    // fallback. Another push button needs its own test before it, or it would be labelled
    // ChangeLesson.
    return r == &c.Listen ? "Listen" : r == &c.Info ? "Info" : r == &c.Go ? "Go" : r == &c.Exit ? "Exit" : "ChangeLesson";
  };
  // The chain is a closed ring over the controls shown: each follows the
  // shown one before it, the first the last; a control not shown is in no chain.
  ButtonRecord* previous = nullptr;
  // Finds the last control shown, which the first one has to follow to close the ring. For a
  // lesson that is not sung the ring is Listen, Info, Go, Exit, ChangeLesson, so the search stops
  // at ChangeLesson and Listen is linked to it.
  for (int32_t i = kExerciseOptionsControlCount - 1; i >= 0 && previous == nullptr; --i)
    if (ControlShown(kControls[i])) previous = &Control(kControls[i]);
  for (int32_t i = 0; i < kExerciseOptionsControlCount; ++i) {
    const ControlSpec& s = kControls[i];
    ButtonRecord& rec = Control(s);
    const int32_t on = OptionsSwitchOn<Controls>(c, kSwitches, rec);
    const bool shown = ControlShown(s);
    // A hidden control is given a null predecessor and does not become previous, so the ring
    // passes over it.
    CreateButton(s.editCode, rec, s.kind, s.x1, s.x2, s.y1, s.y2, IdleState, on, caption(s), shown ? previous : nullptr);
    if (shown) previous = &rec;
  }
}

// ---- numbers and names ---------------------------------------------------------------

std::optional<int32_t> ReadFieldNumber(const std::string& text) {
  // Reads the whole text or nothing: an empty text, a lone sign, a blank or a letter anywhere
  // gives no value. Leading zeros are allowed, so "072" is 72, which the three-digit tempo
  // captions need.
  std::size_t i = 0;
  bool negative = false;
  // The increment steps over the sign in the same expression that tests it; a plus is skipped and
  // leaves the number positive.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checked after every digit, so the value is at most 2^31 before the next multiplication and
    // cannot overflow 64 bits. The bound is one above INT32_MAX to let the digits of -2147483648
    // through; the test after the sign is applied refuses the same digits as a positive number.
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Both limits are included: "30" and "200" are accepted, "29" and "201" give no value. Callers
// decide what to use instead.
std::optional<int32_t> TempoFieldValue(const std::string& text) {
  const std::optional<int32_t> n = ReadFieldNumber(text);
  if (n && *n >= 30 && *n <= 200) return n;
  return std::nullopt;
}

// Pads to three digits, so 72 becomes "072" and 120 stays "120". The accompaniment's file name and
// the default tempo's caption use this form.
std::string ThreeDigitText(int32_t value) {
  return std::to_string(value / 100) + std::to_string((value / 10) % 10) + std::to_string(value % 10);
}

// The name carries tempo and transposition, so each pair of settings has its own file. Tens and
// units of the transposition are written separately, each with its own sign: tempo 90 gives
// A090_05 for 5, A090_0-5 for -5 and A090_-1-2 for -12. A changed format would no longer find the
// files already made.
std::string ExerciseAccompanimentWavName() {
  // A lesson out of range gives an empty folder name instead of reading outside the table.
  const char* folder = CurrentLesson >= 0 && CurrentLesson <= kLessonCount ? LessonFolderNames[CurrentLesson] : "";
  return DataFolder + folder + "\\" + "A" + ThreeDigitText(LessonOptionsCells.Tempo) + "_" +
         std::to_string(LessonOptionsCells.Transpose / 10) + std::to_string(LessonOptionsCells.Transpose % 10) +
         "_Accompaniment.wav";
}

// ---- accompaniment rebuild ---------------------------------------------------------

namespace {
// These are positions in SampleBuffers and Sources, not OpenAL names; the names are looked up
// there when they are needed.
constexpr int32_t kAccompanimentBuffer = 254;
constexpr int32_t kAccompanimentSource = 4;

// The stop codes of one rebuild, one for each step that can fail. Tempo and transposition share
// the same steps but pass different codes, so a stop tells both the step and the change that led
// to it.
struct RebuildStops {
  int32_t sourceStop, detach, name, load, convertedLoad;
};
constexpr RebuildStops kTempoStops = {kStopTempoSourceStop, kStopTempoDetach, kStopTempoWavName, kStopTempoWavLoad,
                                      kStopTempoConvertedLoad};
constexpr RebuildStops kTransposeStops = {kStopTransposeSourceStop, kStopTransposeDetach, kStopTransposeWavName,
                                          kStopTransposeWavLoad, kStopTransposeConvertedLoad};

// Set while the conversion runs: a display call let in meanwhile draws the
// screen but must not perform the action that is running.
bool RebuildRunning = false;

// Brings the accompaniment source in line with the present tempo and transposition, before
// returning to the caller. LessonOptionsCells and MsPerBeat must already hold the new values,
// because the file name and the MIDI conversion read them. The order is: stop the source, detach
// its buffer, refill the buffer, attach it again.
void RebuildAccompaniment(const RebuildStops& stops) {
  AllowNestedDrawing = 1;
  RebuildRunning = true;
  AwaitAccompaniment();
  ALuint& source = Sources[kAccompanimentSource];
  // Clears an error left by earlier calls; otherwise the check after alSourceStop would blame this
  // step for it.
  alGetError();
  alSourceStop(source);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stops.sourceStop);
  // OpenAL does not let a buffer be refilled while a source holds it, nor a playing source change
  // its buffer. So the source is stopped first and then let go of the buffer with the value 0.
  alSourcei(source, AL_BUFFER, 0);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stops.detach);

  const std::string wav = ExerciseAccompanimentWavName();
  if (wav.size() > 2047) StopProgram(0, stops.name);
  // The WAV is a cache: one that is damaged is built again from the MIDI file.
  if (WavCacheUsable(wav)) {
    LoadWavIntoBuffer(wav, SampleBuffers[kAccompanimentBuffer], stops.load);
  } else {
    // The steps run from the lesson's MIDI file to a MIDI file with the new tempo and
    // transposition, then AIFF, then WAV. The two files in between have fixed names and are
    // replaced at each conversion; only the WAV's name tells the settings, so only it can be used
    // again later.
    const std::string base = DataFolder + LessonFolderNames[CurrentLesson] + "\\";
    SetMidiTransposeAndTempo(LessonOptionsCells.Transpose, MsPerBeat);
    ConvertMidiFile(base + "Accompaniment.mid", base + "ConvAccompaniment.mid");
    RunQtExport(base + "ConvAccompaniment.mid", base + "Accompaniment.aif");
    ConvertAiffToWav(base + "Accompaniment.aif", wav);
    LoadWavIntoBuffer(wav, SampleBuffers[kAccompanimentBuffer], stops.convertedLoad);
  }
  // The source was detached above and needs the refilled buffer put back before it can play.
  ResetSourceWithBuffer(source, SampleBuffers[kAccompanimentBuffer]);
  RebuildRunning = false;
  AllowNestedDrawing = 0;
}

// ---- committed field texts ---------------------------------------------------------

void ShowHint(const std::string& second, const std::string& third = "") { SetAlertLines("", second, third); }

// Takes the tempo from the field's caption, falling back to the lesson's loaded tempo, then
// recomputes everything derived from it. Those values come before the rebuild, which hands
// MsPerBeat to the MIDI conversion.
void TakeTempo(ButtonRecord& field) {
  bool reset = false;
  auto toDefault = [&] {
    LessonOptionsCells.Tempo = LoadedTempo;
    field.Caption = ThreeDigitText(LoadedTempo);
    reset = true;
  };
  // An empty field is given the default's digits and is then read like typed text, with reset
  // already set so that the hint reports the default.
  if (field.Caption.empty()) toDefault();
  if (const std::optional<int32_t> n = TempoFieldValue(field.Caption))
    LessonOptionsCells.Tempo = *n;
  else
    toDefault();
  // At 120 beats a minute a beat lasts 60 / 120 * 1000 = 500 ms and half a beat 250 ms; with
  // MeterUnit 4 the slope is 30 / 250 = 0.12. The constant 60.0 keeps the division from being done
  // in integers.
  MsPerBeat = 60.0 / LessonOptionsCells.Tempo * 1000.0;
  HalfBeatMs = MsPerBeat / 2.0;
  CountCurveSlope = 30.0 / HalfBeatMs * (MeterUnit / 4.0);
  PixelsPerMs = static_cast<float>(2100.0 / MsPerBeat * 0.034 * CentsSetting);
  // PixelsPerMs is 0 when CentsSetting is 0, and the test avoids dividing by it. With a scale of
  // 0.16 pixels per ms, 1280 pixels span 8000 ms.
  VisibleSpanMs = PixelsPerMs != 0 ? Round(1280.0 / PixelsPerMs) : 0;
  ApplySongTempo();
  RebuildAccompaniment(kTempoStops);
  ShowHint(reset ? "-- !!! Tempo reset to Default !!!! --"
                 : "Tempo set to " + std::to_string(LessonOptionsCells.Tempo));
}

void TakeTranspose(ButtonRecord& field) {
  // An empty field means no transposition and is an accepted value, so it is not reported as a
  // reset. A text such as "13" is refused: the field and the option go back to 0 and the hint says
  // so.
  if (field.Caption.empty()) field.Caption = "0";
  const std::optional<int32_t> n = ReadFieldNumber(field.Caption);
  bool reset = false;
  if (n && *n >= -12 && *n <= 12) {
    LessonOptionsCells.Transpose = *n;
  } else {
    field.Caption = "0";
    LessonOptionsCells.Transpose = 0;
    reset = true;
  }
  // Runs after a reset too, since the song may still stand at an earlier transposition. The option
  // cell is set first because neither this call nor the rebuild is handed the value.
  TransposeSong();
  RebuildAccompaniment(kTransposeStops);
  if (reset)
    ShowHint("-- !!! No transpose made !!!! --");
  else
    ShowHint("Composition transposed " + std::to_string(LessonOptionsCells.Transpose) + " half steps",
             "from original");
}

// The code is the editCode of the field's row in kControls: 1 tempo, 2 transposition, 3 pitch
// sensitivity, 4 beat accuracy. The text handed in is not used; each routine reads its field's
// caption and may correct it there.
void TakeFieldText(int32_t editFieldCode, const std::string&) {
  Controls& c = ExerciseOptions.Controls;
  switch (editFieldCode) {
    case 1: TakeTempo(c.TempoField); break;
    case 2: TakeTranspose(c.TransposeField); break;
    case 3: CommitPitchSensitivityField(c.PitchSensitivityField); break;
    case 4: CommitBeatAccuracyField(c.BeatAccuracyField); break;
    default: break;
  }
  PromptLine.clear();
  // Return and Tab end the edit on Go, so a second Return starts the lesson.
  if (EditLastKey == 13 || EditLastKey == 9) FocusGo();
}

void EscapedEdit() {
  PromptLine.clear();
  SetAlertLines("", "Click \"Go\" to start the lesson", "with the selected options");
}

// ---- lists -------------------------------------------------------------------------------

void ApplyListChoice(int32_t listId, int32_t item) {
  // Gives the shared list routine this page's records and lists, which the template's hook has no
  // arguments for.
  ApplyOptionsListChoice<Controls>(ExerciseOptions.Controls, kLists, listId, item);
}

// Joins the page to the shared toolkit. Input is accepted only in phase 1, after the set-up in
// ExerciseOptionsDisplay; buttonAllowed keeps hidden controls from being hit; and an alert's
// follow-up of 1 to 4 becomes action 37 to 40, any other value none.
const ScreenTemplate kOptions = {
    .cells = &ExerciseOptions.Cells,
    .buttons = kButtons,
    .acceptsInput = [] { return ExerciseOptionsPhase == 1; },
    .buttonAllowed = [](std::size_t i) { return i < std::size(kControls) && ControlShown(kControls[i]); },
    .buttonHit = ExerciseOptionsButtonHit,
    .followUpAction = [](int32_t followUp) { return followUp >= 1 && followUp <= 4 ? 36 + followUp : 0; },
    .applyListChoice = ApplyListChoice,
    .takeFieldText = TakeFieldText,
    .escapedEdit = EscapedEdit,
};
}  // namespace

// ---- input ---------------------------------------------------------------------------------

void ExerciseOptionsKeyboard(unsigned char key, int, int) {
  if (TemplateKeyboardAlert(kOptions, key)) return;
  if (ExerciseOptionsPhase != 1) return;
  // With no field open, Return on the focused Go starts the lesson and any other key only brings
  // up a hint.
  if (EditFieldCode == 0) {
    if (key == 13 && FocusedButton == &ExerciseOptions.Controls.Go) {
      // The action is only noted; the next ExerciseOptionsDisplay in phase 1 performs it, so the
      // lesson is not entered from inside the key callback.
      ExerciseOptions.Cells.PendingAction = OptionsGo;
      return;
    }
    SetAlertLines(key == 13 ? "Click \"Go\"" : "Click \"Go\" or hit <Return>", "to start exercise",
                  "or \"ChangeLesson\" to return");
    AlertFollowUp = 0;
    return;
  }
  // Number fields take digits, the editing keys, and a sign as the first
  // character (only the transposition may go down).
  const bool editing = key == 8 || key == 9 || key == 10 || key == 13 || key == 27 || key == 127 ||
                       (key >= '0' && key <= '9');
  // EditLength is 0 only before the first character, so a sign typed after a digit is refused.
  const bool sign = EditLength == 0 && (key == '+' || (key == '-' && EditFieldCode == 2));
  if (editing || sign)
    PassKeyToEditField(key);
  else
    RefuseFieldKey(key);
}

void ExerciseOptionsSpecialKey(int key, int, int) { TemplateSpecialKey(kOptions, key); }
void ExerciseOptionsMouse(int button, int state, int x, int y) { TemplateMouse(kOptions, button, state, x, y); }
void ExerciseOptionsMotion(int x, int y) { TemplateMotion(kOptions, x, y); }
void ExerciseOptionsPassiveMotion(int x, int y) { TemplatePassiveMotion(kOptions, x, y); }
int32_t ExerciseOptionsButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kOptions, rec); }

// Draws in table order and leaves out hidden controls, although their records are filled as well.
void DrawExerciseOptionsButtons() {
  for (const ControlSpec& s : kControls)
    if (ControlShown(s)) DrawButton(Control(s));
}

// ---- action --------------------------------------------------------------------------------

void HandleExerciseOptionsAction() {
  // An action passes three stages: the toolkit's own actions and the end of an open edit, then the
  // lists and switches from their tables, then the cases below. The first stage that deals with it
  // ends the call. Most cases clear PendingAction themselves; one left set would be performed
  // again at the next display.
  ScreenCells& cells = ExerciseOptions.Cells;
  Controls& c = ExerciseOptions.Controls;
  const int32_t code = TakeOptionsPageAction(kOptions);
  if (code == 0) return;
  if (RunOptionsListOrSwitch<Controls>(code, c, kLists, kSwitches, cells)) return;

  switch (code) {
    case OptionsGo:
      // Entering the lesson is left whole to EnterLessonScreen, which the display also calls when
      // this page is to be skipped.
      EnterLessonScreen();
      PromptLine.clear();
      cells.PendingAction = 0;
      break;
    case OptionsTempoField:
    case OptionsTransposeField:
    case OptionsPitchSensitivityField:
    case OptionsBeatAccuracyField: {
      static constexpr const char* kPrompts[] = {
          "Enter the new tempo (beats per minute)",
          "Type the number of half steps you would like to transpose the arrangement (a negative number transposes "
          "down)",
          "Enter the new pitch sensitivity", "Enter the new BeatAccuracy"};
      ButtonRecord* fields[] = {&c.TempoField, &c.TransposeField, &c.PitchSensitivityField, &c.BeatAccuracyField};
      // The position in both arrays comes from the distance to OptionsTempoField, so the four
      // codes must follow each other in the order tempo, transposition, pitch sensitivity, beat
      // accuracy. That differs from the order in kControls, where transposition comes first.
      const int32_t k = code - OptionsTempoField;
      // What is typed into the beat accuracy replaces its old value.
      cells.PendingAction = StartEditField(*fields[k], code == OptionsBeatAccuracyField);
      PromptLine = kPrompts[k];
      break;
    }
    case OptionsExit:
      // Clears the timer's mark for a song event, since the page is being left for good. Phase 0
      // stops further input and makes the page set itself up again should it be displayed once
      // more.
      EventDue = 0;
      DropKeyboardFocus();
      ExerciseOptionsPhase = 0;
      ScreenState = ScreenQuit;
      PromptLine.clear();
      cells.PendingAction = 0;
      break;
    case OptionsListen:
    case OptionsInfo: {
      // Both buttons open a side screen and keep the lesson. ExerciseOptionsPhase is left as it is
      // here, whereas Exit and ChangeLesson put it to 0, after which the display would set the
      // page up from the start.
      ButtonRecord& b = code == OptionsListen ? c.Listen : c.Info;
      b.On = b.On == 0 ? 1 : 0;
      b.VisualState = IdleState;
      DropKeyboardFocus();
      ScreenState = code == OptionsListen ? ScreenExerciseSample : ScreenExerciseInfo;
      PromptLine.clear();
      cells.PendingAction = 0;
      break;
    }
    case OptionsChangeLesson:
      EventDue = 0;
      // No lesson is chosen while the menu is shown, and from here on ControlShown answers for
      // lesson 0.
      CurrentLesson = 0;
      DropKeyboardFocus();
      ExerciseOptionsPhase = 0;
      ScreenState = ScreenLessonMenu;
      PromptLine.clear();
      cells.PendingAction = 0;
      break;
    default:
      break;
  }
}

// Types 5 and 6 share one text; a value outside 0 to 6 gives an empty one, so the page header
// shows no type.
const char* OptionsExerciseTypeText(int32_t type) {
  switch (type) {
    case 0: return "Exercise Type: Pitch";
    case 1: return "Exercise Type: Rhythm";
    case 2: return "Exercise Type: Loudness";
    case 3: return "Exercise Type: NoteOk";
    case 4: return "Exercise Type: Song";
    case 5:
    case 6: return "Exercise Type: Interval";
    default: return "";
  }
}

// Accepts 1 to 500. An empty field counts as 10, which is an ordinary accepted value; a text that
// is no such number sets field and option to 50 and is reported as a reset.
void CommitPitchSensitivityField(ButtonRecord& field) {
  if (field.Caption.empty()) field.Caption = "10";
  const std::optional<int32_t> n = ReadFieldNumber(field.Caption);
  bool reset = false;
  if (n && *n >= 1 && *n <= 500) {
    LessonOptionsCells.PitchSensitivity = *n;
  } else {
    field.Caption = "50";
    LessonOptionsCells.PitchSensitivity = 50;
    reset = true;
  }
  // The new width has to be in its cell before the notes are gone through, because the calls below
  // are given only the note's index.
  SongPitchWindowCents = LessonOptionsCells.PitchSensitivity;
  for (int32_t i = 0; i <= NoteCount; ++i) SetSongNoteFrequencyWindow(i);
  // A second pass over the same notes, 0 to NoteCount inclusive, so that every window has its new
  // width before any is widened.
  for (int32_t i = 0; i <= NoteCount; ++i) WidenSlurredNoteWindow(i);
  SetAlertLines("",
                reset ? "-- !!! Pitch Sensitivity reset to default !!!! --"
                      : "pitch sensitivity changed to " + std::to_string(LessonOptionsCells.PitchSensitivity),
                "");
}

// Accepts -20 to 20, both included. Empty and refused texts both end at 12, but only the refused
// one is reported as a reset.
void CommitBeatAccuracyField(ButtonRecord& field) {
  if (field.Caption.empty()) field.Caption = "12";
  const std::optional<int32_t> n = ReadFieldNumber(field.Caption);
  bool reset = false;
  if (n && *n >= -20 && *n <= 20) {
    LessonOptionsCells.BeatAccuracy = *n;
  } else {
    field.Caption = "12";
    LessonOptionsCells.BeatAccuracy = 12;
    reset = true;
  }
  SetAlertLines("",
                reset ? "-- !!! BeatAccuracy reset to default !!!! --"
                      : "BeatAccuracy changed to " + std::to_string(LessonOptionsCells.BeatAccuracy),
                "");
}

// A value outside the table gives an empty caption instead of a read past its end. The caller's
// count must not exceed the number of names.
const char* OptionName(const char* const* names, int32_t count, int32_t value) {
  return value >= 0 && value < count ? names[value] : "";
}

int32_t TakeOptionsPageAction(const ScreenTemplate& page) {
  ScreenCells& cells = *page.cells;
  // Only looks at the action, the queued one before the pending one, without taking it.
  // RunToolkitActions still finds it in its cell after the edit has been completed.
  const int32_t waiting = cells.QueuedAction != 0 ? cells.QueuedAction : cells.PendingAction;
  // A click outside the edited field completes its text first.
  if ((waiting == ActionOutsideList || waiting == ActionOutsideField) && EditingActive) PassKeyToEditField(0);
  return RunToolkitActions(page);
}

void OpenOptionsList(const ButtonRecord& opener, int32_t id, const char* const* names, int32_t items,
                     const char* prompt) {
  // The list is opened first and its rows are filled after that. Each row gets the opener's
  // rectangle and On set to 1, the state of a row that is not chosen.
  OpenDropDownList(id, opener, items);
  for (int32_t i = 0; i < items; ++i)
    SetListItem(i, PushButton, opener.X1, opener.X2, opener.Y1, opener.Y2, IdleState, 1, names[i]);
  PromptLine = prompt;
}

// The row's number itself becomes the option's value, so the order of a name table fixes what the
// stored numbers mean; inserting a name in the middle would change them.
void ChooseOptionsListItem(ButtonRecord& opener, int32_t& option, int32_t item) {
  opener.Caption = ListItems[item].Caption;
  // All rows are released before the chosen one is pressed (On 0), so exactly one stays marked.
  // The loop is held to the array's capacity as well as to the list's count.
  for (int32_t i = 0; i < ListItemCount && i < kListItemCapacity; ++i) ListItems[i].On = 1;
  ListItems[item].On = 0;
  option = item;
  PromptLine.clear();
}

// Button and option are opposites: a button with On 1 and option 0 becomes On 0 and option 1 after
// one click, and a second click restores both. The option is derived from the button's new state,
// so the two cannot drift apart.
void FlipOptionsSwitch(ButtonRecord& button, uint8_t& option, ScreenCells& cells) {
  button.On = button.On == 0 ? 1 : 0;
  option = button.On == 0 ? 1 : 0;
  button.VisualState = IdleState;
  PromptLine.clear();
  cells.PendingAction = 0;
}

void DrawOptionsPageTexts(int32_t font, std::span<const OptionsPageOutline> outlines,
                          std::span<const OptionsPageLabel> labels) {
  glColor4f(0, 0, 0, 0.4f);
  // Without a valid lesson number the heading is drawn with no title, so the title table is not
  // read out of range.
  const char* title = CurrentLesson >= 0 && CurrentLesson <= kLessonCount ? LessonTitles[CurrentLesson] : "";
  DrawBitmapText(font, std::string("Exercise Title: ") + title, 30, 630);
  DrawBitmapText(font, OptionsExerciseTypeText(CurrentExerciseType), 470, 630);
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  glBegin(GL_LINES);
  glVertex3f(25, 623, -6);
  glVertex3f(930, 623, -6);
  glEnd();
  // The frames and labels set their own colours, so the olive of the line above does not carry
  // over.
  DrawOptionsGroups(font, outlines, labels);
}

// Draws the frames first and the labels after them. A page may call it more than once in a frame,
// as this one does for sung lessons, so it sets texturing and colour itself instead of relying on
// what the last text left behind.
void DrawOptionsGroups(int32_t font, std::span<const OptionsPageOutline> outlines,
                       std::span<const OptionsPageLabel> labels) {
  glDisable(GL_TEXTURE_2D);
  SetTextColour(kHeadingGreen, 0.4f);
  for (const OptionsPageOutline& o : outlines) {
    // A line loop joins its last corner to the first, so four corners make the closed frame.
    glBegin(GL_LINE_LOOP);
    glVertex3f(o.x1, o.y1, -6);
    glVertex3f(o.x2, o.y1, -6);
    glVertex3f(o.x2, o.y2, -6);
    glVertex3f(o.x1, o.y2, -6);
    glEnd();
  }
  for (const OptionsPageLabel& l : labels) {
    // Headings and plain labels are mixed in one table, so the colour is chosen anew for each.
    if (l.heading)
      SetTextColour(kHeadingGreen, 0.4f);
    else
      glColor4f(0, 0, 0, 0.4f);
    DrawBitmapText(font, l.text, l.x, l.y);
  }
}

// ---- display -------------------------------------------------------------------------------

namespace {
// What every lesson's options page shows, and the groups of the options a
// sung lesson has besides.
constexpr OptionsPageLabel kEveryLessonLabels[] = {
    {30, 595, "Exercise Overview: ", true},
    {30, 568, "Listen to Exercise .......", false},
    {30, 546, "Display Info .............", false},
    {470, 187, "Control:", true},
    {470, 160, "Start Exercise ................ ", false},
    {470, 138, "Quit the program............... ", false},
    {470, 116, "Change Lesson ................. ", false},
};
// The numbers are left, right, bottom and top. The first frame holds the rows at y 568 and 546,
// the second the three Control rows from 160 down to 116.
constexpr OptionsPageOutline kEveryLessonOutlines[] = {{25, 452, 515, 588}, {465, 928, 110, 180}};

constexpr OptionsPageLabel kSingingLabels[] = {
    {30, 485, "Exercise Options: ", true},
    {30, 458, "Note Assistance ..........", false},
    {30, 436, "Assistance Voice .........", false},
    {30, 414, "Assistance Click .........", false},
    {30, 392, "Rhythm-Kick ..............", false},
    {30, 370, "Blind-Exercise ...........", false},
    {30, 348, "Wait till Hit ............", false},
    {30, 326, "Repeat Part on Miss ......", false},
    {30, 304, "CountOff .................", false},
    {30, 282, "Adjust Tempo .............", false},
    {30, 260, "Transpose ................", false},
    {30, 238, "Pitch Sensitivity ........", false},
    {30, 216, "Beat Accuracy ............", false},
    {470, 595, "Display Options: ", true},
    {470, 568, "Pitch progression ............. ", false},
    {470, 546, "Pitch with AmplitudeEnvelope .. ", false},
    {470, 524, "Amplitude Progression ......... ", false},
    {470, 502, "OnBeat Hints .................. ", false},
    {470, 480, "Counting Hints ................ ", false},
    {470, 458, "Scope ......................... ", false},
    {470, 436, "PurrloTheCat ................... ", false},
    {470, 397, "Sound Options: ", true},
    {470, 370, "SongPart Voice ................ ", false},
    {470, 348, "Play GuitarChords ............. ", false},
    {470, 326, "BeatClicks .................... ", false},
    {470, 304, "Play Accompaniment ........... ", false},
};
// Left column first, from y 211 to 478, then the display group and below it the sound group in the
// right column. Their labels share the y of the controls in kControls, so a row has to be moved in
// both tables.
constexpr OptionsPageOutline kSingingOutlines[] = {{25, 452, 211, 478}, {465, 928, 430, 588}, {465, 928, 211, 390}};

// Draws one whole frame: mascot, texts and frames, controls, then the closing hint. The counter
// advances after the drawing and runs from 0 to 189, which makes 38 mascot frames, 0 to 37, each
// held for five screen frames.
void DrawOptionsFrame() {
  const int32_t font = ExerciseOptionsFont;
  BeginScreenFrame();
  DrawMascotFrame(ExerciseOptions.Cells.FrameCounter / 5);

  DrawOptionsPageTexts(font, kEveryLessonOutlines, kEveryLessonLabels);
  // The same test as in ControlShown, so the labels of the singing options appear together with
  // their controls.
  if (IsSungLesson(CurrentLesson)) DrawOptionsGroups(font, kSingingOutlines, kSingingLabels);

  DrawExerciseOptionsButtons();
  EndScreenFrame(4, "Choose the options with which you want to do the exercise and click \"Go\"");
  ScreenCells& cells = ExerciseOptions.Cells;
  if (++cells.FrameCounter >= 190) cells.FrameCounter = 0;
}
}  // namespace

void ExerciseOptionsDisplay() {
  ScreenCells& cells = ExerciseOptions.Cells;
  // The first call after the page is entered only sets it up and returns without drawing; the next
  // one draws.
  if (ExerciseOptionsPhase == 0) {
    // Restarts the timer's grid for this page. Without capture the timer then counts on to tick 1,
    // which lies at TickOrigin itself and so is already due: the first drawn frame follows without
    // a wait, unless ticks are slept over.
    TickNumber = 0;
    TickOrigin = TickTime;
    HelpLine.clear();
    PromptLine.clear();
    ClearAlertLines();
    FocusGo();
    AlertFollowUp = 0;
    // With the page switched off the lesson is entered at once, and this branch does not raise the
    // phase, so nothing of the page is drawn.
    if (ShowExerciseOptions == 0)
      EnterLessonScreen();
    else
      ExerciseOptionsPhase = 1;
    return;
  }
  if (ExerciseOptionsPhase != 1) return;
  // Actions run before the frame, so it already shows their result. During a rebuild the field's
  // action may still be in its cell, and performing it again would start a second conversion
  // inside the first.
  if ((cells.PendingAction != 0 || cells.QueuedAction != 0) && !RebuildRunning) HandleExerciseOptionsAction();
  DrawOptionsFrame();
}
