/*
 * Keeps the state of a two-tone pitch question in one PitchHearingCells and plays, scores, edits
 * and draws from it. A question resets the helps and the 1500 ms delay, sets up voices 1 and 2,
 * then starts the two-tone figure. Button and slider codes come in through PitchCommonAction,
 * change the cells and restart playback through the chord player's shared voice tables. The draw
 * routines read the player's state and countdown, and the Sequential progress drawing also counts
 * down the value that blocks a replay. Points are worked out afresh from the help buttons and the
 * smallest delay. Quit must be created before the common buttons, which link to it.
 */
#include "lessons/ear/pitch_hearing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "media/texture_pack.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/util.h"

// --- rules -------------------------------------------------------------------------

int32_t PitchTicks(double ms) {
  // One tick is 2048 / 44.1, about 46.44 ms. A 2000 ms tone gives 43.07 and so 43 ticks; 5500 ms
  // gives 118.4 and so 118.
  return static_cast<int32_t>(std::nearbyint(static_cast<long double>(ms) / kPitchTickMs));
}

// Seeing the frequency overrides every other deduction and leaves 1 point. Otherwise the
// deductions add up: with Both, WithReference and a delay of 50 ms or less, 24 - 4 - 10 - 8 leaves
// 2, so the result stays above the frequency case.
int32_t PitchPointsToEarn(bool frequenceUsed, bool bothUsed, bool referenceUsed, double smallestDelayMs) {
  if (frequenceUsed) return 1;
  int32_t points = 24;
  if (bothUsed) points -= 4;
  if (referenceUsed) points -= 10;
  // The shorter the pause between the tones, the easier they are told apart.
  static constexpr struct {
    double above;
    int32_t less;
  } kDelaySteps[] = {{750, 0}, {500, 1}, {400, 2}, {300, 3}, {200, 4}, {150, 5}, {100, 6}, {50, 7}};
  // The steps run from the longest delay down and the first one exceeded decides. The comparison
  // is strict: 750 ms costs 1 point, 751 ms costs none. A delay that exceeds no step keeps the
  // full 8.
  int32_t less = 8;
  for (const auto& step : kDelaySteps) {
    if (smallestDelayMs > step.above) {
      less = step.less;
      break;
    }
  }
  return points - less;
}

// Each place is worth 7.5 ms, so place 100 gives 750 ms and place 199 gives 7.5 ms. The place is
// not clamped here; PitchDelaySliderAction does that first.
double DelayAtSliderPlace(int32_t place) { return 1500.0 - 1500.0 * place / 200.0; }

// Strips blanks at both ends, takes one optional sign, then reads digits up to the last non-blank
// character. hz is written only on success, so a caller's value survives a refusal.
bool ParseReferenceFrequency(const std::string& text, int32_t& hz) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const std::size_t last = text.find_last_not_of(' ');
  std::size_t i = first;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i > last) return false;  // a lone sign
  // More digits than a 32-bit number holds cannot be a frequency either.
  if (last - i + 1 > 9) return false;
  // At most nine digits reach this point, so the value fits 32 bits as well. Leading zeros count
  // towards the nine: 0440 is read as 440, but ten characters are refused even if most are zeros.
  int64_t value = 0;
  for (; i <= last; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;  // a blank between digits, or any other sign
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  // A negative number needs no test of its own, since it falls below 20 here.
  if (value < 20 || value > 20000) return false;
  hz = static_cast<int32_t>(value);
  return true;
}

// 1200 cents make an octave, a factor of 2: 440 Hz raised by 1200 cents is 880 Hz. LowerByCents
// divides by the same factor, so the two undo each other up to rounding.
double RaiseByCents(double frequency, double cents) {
  return static_cast<double>(frequency * std::pow(2.0L, static_cast<long double>(cents) / 1200.0L));
}

double LowerByCents(double frequency, double cents) {
  return static_cast<double>(frequency / std::pow(2.0L, static_cast<long double>(cents) / 1200.0L));
}

// Both ends move by the same whole octaves, so the width of the range and its note names are kept.
// With tessitura 1 a low of 27 moves to 3, a low of 20 moves only 12 to 8, and a low of 14 stays.
// Values other than 1 and 2 shift nothing.
void ShiftForTessitura(int32_t tessitura, int32_t& low, int32_t& high) {
  int32_t shift = 0;
  if (tessitura == 1) {
    if (low - 24 >= 3)
      shift = 24;
    else if (low - 12 >= 3)
      shift = 12;
  } else if (tessitura == 2 && low - 12 >= 3) {
    shift = 12;
  }
  low -= shift;
  high -= shift;
}

// staffCode is set even when the pitch lies outside the frequency table. The result is then 0.0,
// which a caller has to tell apart from a real frequency.
double PitchFrequencyOf(int32_t pitch, int32_t& staffCode) {
  staffCode = SemitoneToStaffCode(pitch);
  const int32_t semitone = StaffCodeToSemitone(staffCode);
  if (semitone < 0 || semitone >= kFrequencyTableSize) return 0.0;
  return FrequencyTable[semitone];
}

// --- labels ------------------------------------------------------------------------

char PitchOctaveDigit(double f) {
  // The entries lie 12 semitones apart and are tried from the highest down, so the first one
  // reached gives the octave. Reordering them would give wrong digits. A frequency exactly on an
  // entry belongs to the octave that starts there, and anything below entry 3 reads as 1.
  static constexpr struct {
    int32_t entry;
    char digit;
  } kCs[] = {{63, '7'}, {51, '6'}, {39, '5'}, {27, '4'}, {15, '3'}, {3, '2'}};
  for (const auto& c : kCs)
    if (f >= FrequencyTable[c.entry]) return c.digit;
  return '1';
}

std::string PitchFrequencyText(double frequency) {
  const double whole = std::floor(frequency);
  // Truncates instead of rounding: 261.626 shows as 261.62 Hz. The clamps below keep the fraction
  // at two digits whatever the floating-point subtraction leaves.
  int32_t hundredths = static_cast<int32_t>(std::floor((frequency - whole) * 100.0));
  if (hundredths < 0) hundredths = 0;
  if (hundredths > 99) hundredths = 99;
  char text[48];
  std::snprintf(text, sizeof text, "%.0f.%02d Hz", whole, hundredths);
  return text;
}

// SpellBlackKey picks the staff place and the accidental for the key; a mark of ^ becomes a sharp
// and any other mark but a blank a flat. The octave digit comes from the frequency, not from the
// staff code.
std::string PitchNoteName(int32_t staffCode, int32_t key, double frequency) {
  char mark = ' ';
  const int32_t drawn = SpellBlackKey(staffCode, key, mark);
  std::string name(1, StaffCodeLetter(drawn));
  if (mark == '^')
    name += '#';
  else if (mark != ' ')
    name += 'b';
  name += PitchOctaveDigit(frequency);
  return name;
}

// The comparison is exact, so even a tiny difference shows a sign. Equal frequencies get two
// blanks, which keeps the text the same length: name A4 with 441 against 440 gives A4+ 441.00 Hz.
std::string PitchLabel(const std::string& name, double frequency, double against) {
  const char* sign = frequency > against ? "+ " : (frequency == against ? "  " : "- ");
  return name + sign + PitchFrequencyText(frequency);
}

// --- playing -----------------------------------------------------------------------

void SetPitchTwoTones(PitchHearingCells& p) {
  // Voice 1's number is used once it has been set up, else 1. The delay between the two 2000 ms
  // tones is rounded to whole milliseconds.
  SetVoiceTwoToneA(PlayedVoices[1].Number >= 1 ? PlayedVoices[1].Number : 1, p.FirstFrequency, p.SecondFrequency,
                   2000, 2000, Round(p.PlayDelay));
}

// leadIn is the wait in ticks before the tones sound. Any mode other than 1 and 3 is played as
// mode 2, but is stored as given, and CheckPitchPlayMode stops the program on a value outside 1 to
// 3.
void PlayPitchTones(PitchHearingCells& p, int32_t mode, int32_t leadIn) {
  p.PlayMode = mode;
  // The length of both tones and the pause: at a delay of 1500 ms, 5500 ms or 118 ticks.
  const int32_t both = PitchTicks(p.PlayDelay + 4000.0);
  if (mode == 1) {
    SetPitchTwoTones(p);
    StartChordSequence(20, leadIn, both, 0, 0, 0, 0, 0, 0, 0, 1);
  } else if (mode == 3) {
    // Played together, each voice has one plain tone instead of the two-tone figure. The sequence
    // therefore lasts one tone, 43 ticks, and the delay plays no part.
    LiveVoices[1].ToneFrequency = p.FirstFrequency;
    LiveVoices[1].ToneMs = 2000;
    LiveVoices[2].ToneFrequency = p.SecondFrequency;
    LiveVoices[2].ToneMs = 2000;
    StartChordSequence(29, leadIn, 43, 0, 0, 0, 0, 0, 0, 0, 1);
  } else {
    SetPitchTwoTones(p);
    // Voice 2 sounds the reference twice with the same pause, so that it lies under both tones of
    // voice 1.
    SetVoiceTwoToneB(2, p.ReferenceFrequency, p.ReferenceFrequency, 2000, 2000, Round(p.PlayDelay));
    StartChordSequence(29, leadIn, both, 0, 0, 0, 0, 0, 0, 0, 1);
  }
  // The tones are made now, during the lead-in, so that the tick that
  // sounds them only starts them: one after the other sounds played voice 1
  // alone, the other modes every active played voice together.
  for (int32_t k = 1; k <= (mode == 1 ? 1 : 4); ++k)
    if (PlayedVoices[k].Active) MakeVoiceTonesAhead(PlayedVoices[k].Number);
}

// --- buttons and actions -------------------------------------------------------------

namespace {
// The record is a pointer to member, so one constant table serves the cells of either screen.
// editCode is the code under which the field's text is handed back; 0 marks a record that is not
// edited.
struct CommonSpec {
  ButtonRecord PitchHearingCells::*record;
  const char* caption;
  int32_t kind;
  int32_t x1, x2, y1, y2;
  int32_t editCode;
};

constexpr CommonSpec kCommonButtons[] = {
    {&PitchHearingCells::Sequential, "Sequential", PushButton, 85, 200, 145, 163, 0},
    {&PitchHearingCells::Both, "Both", PushButton, 205, 320, 145, 163, 0},
    {&PitchHearingCells::WithReference, "WithReference", PushButton, 325, 450, 145, 163, 0},
    {&PitchHearingCells::Frequence, "Frequency", PushButton, 539, 654, 145, 163, 0},
    {&PitchHearingCells::ReferenceField, "440", TextField, 980, 1040, 143, 161, 1},
    {&PitchHearingCells::DelaySlider, "", HorizontalSlider, 455, 655, 120, 140, 0},
};

// The first use of a help in a question marks it used and highlights the points panel.
bool FirstUse(ButtonRecord& help) {
  // The button's kind is the record of use: a push button is still fresh, a toggle button has been
  // used. PitchHelpUsed reads the same mark, and ResetPitchQuestionHelps renews it for the next
  // question.
  if (help.Kind == ToggleButton) return false;
  help.Kind = ToggleButton;
  help.On = 0;
  TriggerPointsHighlight(1);
  return true;
}
}  // namespace

void CreatePitchQuitButton(PitchHearingCells& p) {
  // The frame keeps a pointer to this record, and the common buttons are linked to it, so the
  // cells must stay where they are afterwards.
  CreateButton(0, p.Quit, PushButton, 810, 859, 28, 46, IdleState, 1, "Quit", nullptr);
  p.Frame.QuitButton = &p.Quit;
}

void CreatePitchCommonButtons(PitchHearingCells& p) {
  for (const CommonSpec& s : kCommonButtons)
    CreateButton(s.editCode, p.*(s.record), s.kind, s.x1, s.x2, s.y1, s.y2, IdleState, 1, s.caption, &p.Quit);
}

// The delay cells have to agree with the slider: place 0 is 1500 ms in DelayAtSliderPlace.
// Resetting the smallest delay with them gives the new question its full points back.
void ResetPitchQuestionHelps(PitchHearingCells& p) {
  for (ButtonRecord* help : {&p.Both, &p.WithReference, &p.Frequence}) EarFreshenHelp(*help);
  p.Sequential.Kind = PushButton;
  p.DelaySlider.RelX = 0;
  p.SliderPosition = 0;
  p.SmallestDelayPosition = 0;
  p.SmallestDelay = 1500.0;
  p.PlayDelay = 1500.0;
}

bool PitchHelpUsed(const ButtonRecord& help) { return help.On == 0 && help.Kind == ToggleButton; }

// Sequential costs nothing and can be repeated. The other three cost points on their first use,
// and playing then waits 20 ticks instead of 2 while the points panel is highlighted.
void PitchHelpAction(PitchHearingCells& p, int32_t code) {
  ButtonRecord* acting = nullptr;
  switch (code) {
    case kPitchSequential:
      acting = &p.Sequential;
      // A press while the progress bar still runs starts nothing, though the action is cleared
      // below like any other. The count goes down in DrawPitchSequentialProgress, so Sequential
      // stays blocked unless that is drawn.
      if (p.PlayProgressLeft == 0) {
        PlayPitchTones(p, 1, 2);
        // At a delay of 1500 ms this is 7000 ms, or 151 ticks.
        p.PlayProgressLeft = p.PlayProgressTotal = PitchTicks(2.0 * p.PlayDelay + 4000.0);
      }
      break;
    case kPitchBoth:
      acting = &p.Both;
      PlayPitchTones(p, 3, FirstUse(p.Both) ? 20 : 2);
      break;
    case kPitchWithReference:
      acting = &p.WithReference;
      PlayPitchTones(p, 2, FirstUse(p.WithReference) ? 20 : 2);
      break;
    case kPitchFrequence:
      acting = &p.Frequence;
      FirstUse(p.Frequence);
      break;
    default:
      // An unknown code leaves the pending action and the prompt as they were.
      return;
  }
  acting->VisualState = IdleState;
  PromptLine.clear();
  p.Frame.Actions.PendingAction = 0;
}

void PitchDelaySliderAction(PitchHearingCells& p, int32_t code) {
  // The place is stored on a press and on a release, but the delay changes and the tones play only
  // on release.
  const int32_t place = std::clamp(p.DelaySlider.RelX, 0, 200);
  p.SliderPosition = place;
  if (code == kPitchDelayReleased) {
    double d = DelayAtSliderPlace(place);
    // The last stretch of the slider snaps to no pause: place 199 would be 7.5 ms and becomes 0,
    // while place 198 keeps its 15 ms.
    if (d <= 9.0) d = 0.0;
    p.PlayDelay = d;
    SetPitchTwoTones(p);
    if (d < p.SmallestDelay) {
      // A new smallest delay costs points while there are points to lose.
      const bool costs = PointsToEarn > 1 && p.SmallestDelay >= 50.0;
      // Once the smallest delay is under 50 ms its full 8 points are gone, so a shorter one needs
      // no highlight and no long lead-in. The test uses the old smallest delay and so has to come
      // before the update below.
      if (costs) TriggerPointsHighlight(1);
      PlayPitchTones(p, 1, costs ? 20 : 2);
      p.SmallestDelay = d;
      p.SmallestDelayPosition = p.SliderPosition;
    } else {
      PlayPitchTones(p, 1, 2);
    }
  }
  p.DelaySlider.VisualState = IdleState;
  p.Frame.Actions.PendingAction = 0;
}

int32_t StartPitchReferenceEdit(PitchHearingCells& p) {
  // Typed digits replace the old value, as in the other number fields.
  const int32_t pending = StartEditField(p.ReferenceField, true);
  PromptLine = "Set a reference frequency";
  return pending;
}

// The text is parsed as typed, not as shortened for the caption. A refused text such as 19 puts
// both the value and the caption back to 440, so the field shows the frequency that will be
// played.
void TakePitchReferenceText(PitchHearingCells& p, const std::string& text) {
  p.ReferenceField.Caption = LimitText(text, kEditTextLimit);
  int32_t hz = 0;
  if (ParseReferenceFrequency(text, hz)) {
    p.ReferenceFrequency = hz;
  } else {
    p.ReferenceFrequency = 440.0;
    p.ReferenceField.Caption = "440";
    SetAlertLines("Reference frequency must", "be between 20 and 20000", "");
    // With 0 here, dismissing the alert does not reopen the field; PitchDismissAlert does so for
    // 1.
    AlertFollowUp = 0;
  }
  PromptLine.clear();
}

void PitchEscapedEdit() {
  PromptLine.clear();
  SetAlertLines("", "Click \"Quit\" to return to the lessons choice menu", "");
}

void PitchKeyboard(const EarLessonUnit& unit, PitchHearingCells& p, unsigned char key, const ScreenTemplate& current) {
  const int32_t welcome = EarProgressValue(unit.list, LessonStep::Welcome);
  const int32_t finish = EarProgressValue(unit.list, LessonStep::Finish);
  // Outside the steps from Welcome to Finish keys are ignored, also those meant for a field.
  if (p.Frame.Progress < welcome || p.Frame.Progress > finish) return;
  if (EditFieldCode == 0) {
    EarLessonKeyboard(unit, p.Frame, key, current);
    return;
  }
  if (EditFieldCode != 1) return;
  // Every key clears the last refusal's hint, as in the other fields; an
  // alert stays until it is dismissed.
  if (!AlertShown()) ClearAlertLines();
  // Editing keys by their ASCII codes: backspace, tab, line feed, return, escape and delete.
  const bool editing = key == 8 || key == 9 || key == 10 || key == 13 || key == 27 || key == 127;
  const bool digit = key >= '0' && key <= '9';
  // A blank is taken once something has been typed. ParseReferenceFrequency drops it at the end of
  // the text and refuses it between digits.
  const bool blank = key == ' ' && EditLength >= 1;
  if (editing || digit || blank)
    PassKeyToEditField(key);
  else
    RefuseFieldKey(key);
}

void PitchSpecialKey(const EarLessonUnit& unit, PitchHearingCells& p, int key) {
  const int32_t welcome = EarProgressValue(unit.list, LessonStep::Welcome);
  const int32_t finish = EarProgressValue(unit.list, LessonStep::Finish);
  // Special keys matter here only while the reference field, edit code 1, is being edited.
  if (p.Frame.Progress < welcome || p.Frame.Progress > finish || EditFieldCode != 1) return;
  if (key == 100 || key == 102) PassSpecialKeyToEditField(key);
}

bool PitchDismissAlert(const EarLessonUnit& unit, PitchHearingCells& p, int state) {
  if (!EarAcceptsPointer(unit, p.Frame) || !AlertShown()) return false;
  // The press is taken as well, so that it cannot act on a button under the alert; the alert goes
  // away on the release.
  if (state != 1) return true;
  EditingActive = 0;
  PromptLine.clear();
  HelpLine.clear();
  ClearAlertLines();
  p.Frame.Actions.PendingAction = 0;
  if (EarProgressStep(unit.list, p.Frame.Progress) != LessonStep::GetExerciseAnswer) {
    DropKeyboardFocus();
    // This has to follow the clearing of the pending action above, or the request to reopen the
    // field would be lost.
    if (AlertFollowUp == 1) p.Frame.Actions.PendingAction = kPitchReferenceField;
  }
  return true;
}

// --- drawing -----------------------------------------------------------------------

namespace {
// The prefetch is started, queried and read by this path, so all the loaders must build it here to
// find the same one.
std::string PitchPackPath(const PitchHearingCells& p) { return DataFolder + "images.prod/" + p.PackName; }
}  // namespace

void ReadPitchPicturesAhead(const PitchHearingCells& p) {
  if (p.ImagesLoaded) return;
  // Nine pictures of 1024 by 1024, in the order of the pack; picture n is entry n - 1.
  StartPackPrefetch(PitchPackPath(p), std::vector<PackedPictureShape>(9, {1024, 1024, false}));
}

namespace {
// The pictures not made yet, read in place: no read-ahead of them runs.
void LoadPitchPicturesInPlace(PitchHearingCells& p) {
  // The pack is read front to back. A picture made earlier must still be skipped over, or the
  // following ones would be read from the wrong place.
  OpenTexturePack(PitchPackPath(p));
  for (int32_t k = 1; k <= 9; ++k) {
    if (p.Pictures[k] != 0)
      SkipPackedPicture(1024, 1024);
    else
      p.Pictures[k] = LoadPackedPicture(1024, 1024, 0);
  }
  CloseTexturePack();
}

void EndPitchPictureLoading(PitchHearingCells& p) {
  // Reached on the in-place path too, so the prefetch is finished whichever way the pictures were
  // made. The flag then makes the three loading entries return at once.
  FinishPackPrefetch();
  p.ImagesLoaded = 1;
}
}  // namespace

void LoadPitchPictures(PitchHearingCells& p) {
  if (p.ImagesLoaded) return;
  const std::string path = PitchPackPath(p);
  // The prefetch is checked again before each picture. If it ends early, the pictures made so far
  // are kept and the in-place load below fills in the rest.
  for (int32_t n = 1; n <= 9 && PackPrefetchRunning(path); ++n)
    if (p.Pictures[n] == 0) p.Pictures[n] = TakePrefetchedPicture(path, n - 1, 1024, 1024, 0, false);
  if (!PackPrefetchRunning(path)) LoadPitchPicturesInPlace(p);
  EndPitchPictureLoading(p);
}

bool LoadPitchPictureStep(PitchHearingCells& p) {
  if (p.ImagesLoaded) return true;
  const std::string path = PitchPackPath(p);
  if (!PackPrefetchRunning(path)) {
    LoadPitchPicturesInPlace(p);
    EndPitchPictureLoading(p);
    return true;
  }
  // Read ahead when the preparation started it: a picture is made into its
  // texture a part per call, once the worker has read it.
  int32_t n = 1;
  while (n <= 9 && p.Pictures[n] != 0) ++n;
  // n is the first picture without a texture. A result of 0 means it is not complete yet, and the
  // next call tries the same one again. Completing picture 8 still returns false; completing
  // picture 9 ends the loading in the same call.
  if (n <= 9) {
    p.Pictures[n] = TakePrefetchedPictureInParts(path, n - 1, 1024, 1024, 0);
    if (n < 9 || p.Pictures[n] == 0) return false;
  }
  EndPitchPictureLoading(p);
  return true;
}

void BindPitchTexture(uint32_t target, uint32_t texture) {
  // Texture 0 means the picture was not made, and the program stops instead of drawing a blank.
  if (texture == 0) StopProgram(0, 77);
  glBindTexture(target, texture);
}

// The shift puts the 1024-pixel square at its place on the screen. The three states enabled here
// are switched off again, since later untextured drawing would otherwise be affected.
void DrawPitchPicture(const PitchHearingCells& p, int32_t n) {
  glPushMatrix();
  glTranslatef(-140.0f, 56.0f, 0.0f);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (n >= 1 && n <= 9) BindPitchTexture(GL_TEXTURE_2D, p.Pictures[n]);
  FillTexturedRect(0, 0, 1024, 1024, -8);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void DrawPitchStringSegment(int32_t x, int32_t y, bool still, int32_t shape) {
  if (still)
    glColor4f(1.0f, 0.0f, 0.0f, 0.4f);
  else
    glColor4f(0.0f, 1.0f, 0.0f, 0.4f);
  glLineWidth(4.0f);
  glBegin(GL_LINE_STRIP);
  if (shape == 0) {
    glVertex3d(x, y, -6);
    glVertex3d(x + 81, y, -6);
  } else if (shape == 1 || shape == 2) {
    // Shape 1 bows the string upwards by 3 pixels and shape 2 downwards, with both ends fixed at
    // y. Any shape outside 0 to 2 draws nothing.
    const int32_t s = shape == 1 ? 1 : -1;
    glVertex3d(x, y, -6);
    glVertex3d(x + 4, y + 2 * s, -6);
    glVertex3d(x + 10, y + 3 * s, -6);
    glVertex3d(x + 71, y + 3 * s, -6);
    glVertex3d(x + 77, y + 2 * s, -6);
    glVertex3d(x + 81, y, -6);
  }
  glEnd();
  glLineWidth(1.0f);
}

void DrawPitchOptionLabels(const PitchHearingCells& p) {
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(TextFont, "Play:", 35, 149);
  DrawBitmapText(TextFont, "Show:", 490, 149);
  DrawBitmapText(TextFont, "Reference Note set to:        Hz", 775, 149);
  DrawBitmapText(TextFont, "Set Delay Time between notes:", 35, 124);
  DrawBitmapText(TextFont, "Minimum Delay used: " + std::to_string(Round(p.SmallestDelay)), 775, 124);
}

void DrawPitchDelaySlider(PitchHearingCells& p) {
  // The knob is put back to the stored place at each drawing, so a place that
  // PitchDelaySliderAction has not taken over does not show.
  p.DelaySlider.RelX = p.SliderPosition;
  glColor4f(0.0f, 0.0f, 1.0f, 0.9f);
  // One pixel per place. The blue bar covers the places to the right of the shortest delay used,
  // those that would set a new smallest one: from place 100 it runs from x 555 to 655.
  FillRect(455 + p.SmallestDelayPosition, 118, 655, 142, -12);
  DrawButton(p.DelaySlider);
}

// The lead-in states are 21 and 30, one above the 20 and 29 that PlayPitchTones passes to the
// player.
bool PitchVoicesStarted(int32_t mode) { return mode == 1 ? ChordPlaybackState != 21 : ChordPlaybackState != 30; }

void DrawPitchSilenceMark(const PitchHearingCells& p) {
  const double t = ChordPlaybackCountdown;
  // The countdown value at which the first tone ends. With 1500 ms it is 75.4, and the pause runs
  // from there down to 43.07, where the second tone begins.
  const double a = static_cast<double>((p.PlayDelay + 2000.0L) / kPitchTickMs);
  // With no delay both limits are equal, the condition fails and the division below by their
  // difference is not reached. Tones played together count from 43, just under the lower limit,
  // and so show no mark.
  if (ChordPlaybackState == 21 || !(t > kPitchToneTicks && t < a)) return;
  // Moves from the knob's place to 200 as the pause runs out. With the knob at 0 and half the
  // pause gone, the place is 100 and the mark covers x 555 to 655.
  const int32_t place =
      p.SliderPosition + Round((a - t) / (a - kPitchToneTicks) * (200 - p.SliderPosition));
  glColor4f(1.0f, 0.0f, 1.0f, 0.9f);
  FillRect(455 + place, 116, 655, 144, -5);
}

void DrawPitchSequentialProgress(PitchHearingCells& p, double backZ, double frontZ) {
  if (p.PlayProgressLeft <= 0) return;
  // Drawing advances the count, so this must run once per frame; a second call would make the bar
  // run twice as fast and free the Sequential button early.
  p.PlayProgressLeft -= 1;
  const double total = p.PlayProgressTotal > 0 ? p.PlayProgressTotal : 1;
  glColor4f(0.5f, 0.0f, 0.3f, 0.9f);
  FillRect(85, 145, 200, 163, backZ);
  glColor4f(1.0f, 0.0f, 0.3f, 0.9f);
  // The bar grows over the button's 115 pixels: with 75 of 151 ticks left it is 76 / 151 of that,
  // about 58 pixels wide.
  FillRect(85, 145, 85 + 115.0 * (total - p.PlayProgressLeft) / total, 163, frontZ);
  // The bar fills the button's face; its caption stays readable on it.
  glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
  DrawBitmapText(ButtonFont, p.Sequential.Caption, p.Sequential.X1 + 4, p.Sequential.Y1 + 4);
}

void DrawPitchHead(const std::string& title, int32_t lineEnd) {
  BeginScreenFrame();
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(TextFont, title, 300, 702);
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  DrawLine(25, 697, lineEnd, 697, -11);
}

void DrawPitchNavigation(PitchHearingCells& p, int32_t boxRight, bool lineAt100) {
  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(TextFont, "Navigation:", 620, 77);
  OutlineRect(615, 22, boxRight, 70, -6);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(TextFont, "Quit Exercise ... ", 620, 28);
  if (lineAt100) {
    glColor4f(1.0f, 0.0f, 1.0f, 0.4f);
    DrawLine(1, 100, 1065, 100, -11);
  }
  DrawButton(p.Quit);
}

// The template is taken by value and only its buttons are replaced, so the callbacks and action
// cells stay the same in each step.
ScreenTemplate PitchTemplateForStep(ScreenTemplate answer, LessonStep step, std::span<const ScreenButton> quitOrder) {
  if (step == LessonStep::GetExerciseAnswer) return answer;
  if (step == LessonStep::PrepareExercise || step == LessonStep::WaitInitialisation || step == LessonStep::Welcome)
    answer.buttons = {};
  else
    answer.buttons = quitOrder;
  return answer;
}

void UpdatePitchPointsToEarn(const PitchHearingCells& p) {
  // Computed from the present state instead of being counted down, so repeated calls do not deduct
  // twice.
  PointsToEarn = PitchPointsToEarn(PitchHelpUsed(p.Frequence), PitchHelpUsed(p.Both), PitchHelpUsed(p.WithReference),
                                   p.SmallestDelay);
}

void CheckPitchPlayMode(const PitchHearingCells& p, int32_t stop) {
  if (p.PlayMode < 1 || p.PlayMode > 3) StopProgram(0, stop);
}

void DrawPitchFeedbackEnd(PitchHearingCells& p) {
  glColor4f(1.0f, 0.0f, 1.0f, 0.4f);
  DrawLine(1, 100, 1065, 100, -11);
  DrawButton(p.Quit);
  DrawLessonHintBarOrAlert(3, "See the answer");
}

// --- the screens' glue ------------------------------------------------------------

void EndPitchButtons(const PitchScreen& s, std::span<const PitchHelpTexts> helps) {
  // Both orders are filled from helps, whose last entry must be Quit. helps must not be empty, and
  // answerOrder needs room for all its entries.
  CreatePitchCommonButtons(s.pitch);
  TextFont = 2;
  for (std::size_t i = 0; i < helps.size(); ++i)
    s.answerOrder[i] = {helps[i].record, helps[i].pressCode, helps[i].releaseCode, helps[i].hover, helps[i].held};
  s.quitOrder[0] = s.answerOrder[helps.size() - 1];
}

void PitchMouse(const PitchScreen& s, ScreenTemplate (*current)(), int button, int state, int x, int y) {
  // An alert comes before all else: an event it takes does not reach the buttons.
  if (PitchDismissAlert(s.unit, s.pitch, state)) return;
  const ScreenTemplate t = current();
  // The record a press or release lands on, for its help text.
  const PitchHelpTexts* hit = nullptr;
  // The hit is looked up before the toolkit handles the event, while the editing and list flags
  // are still those the learner clicked under.
  if (!s.hitTexts.empty() && !EditingActive && !ListOpen && (button == 0 || button == 2)) {
    for (std::size_t i = 0; i < t.buttons.size() && hit == nullptr; ++i) {
      const ButtonRecord& r = *t.buttons[i].record;
      // Mouse y counts from the top of the window and button y from the bottom, hence the flip.
      // The edges themselves do not count as a hit.
      if (r.X1 < x && x < r.X2 && r.Y1 < WindowHeight - y && WindowHeight - y < r.Y2)
        for (const PitchHelpTexts& h : s.hitTexts)
          if (h.record == t.buttons[i].record) hit = &h;
    }
  }
  TemplateMouse(t, button, state, x, y);
  // Set after TemplateMouse so that this text is the one that stays. A listed record without a
  // text clears the line; without a hit the line is left alone.
  if (hit != nullptr) HelpLine = hit->hit != nullptr ? hit->hit : "";
}

void PitchPassiveMotion(const ScreenTemplate& current, const PitchHearingCells& p, int x, int y) {
  TemplatePassiveMotion(current, x, y);
  // The field's hover text is not shown while it is being edited.
  if (EditingActive && EditField == &p.ReferenceField) HelpLine.clear();
}

bool PitchCommonAction(const EarLessonUnit& unit, PitchHearingCells& p, int32_t code) {
  switch (code) {
    case kPitchQuit:
      EarQuit(unit, p.Frame);
      return true;
    case kPitchSequential:
    case kPitchBoth:
    case kPitchWithReference:
    case kPitchFrequence:
      PitchHelpAction(p, code);
      return true;
    case kPitchDelayPressed:
    case kPitchDelayReleased:
      PitchDelaySliderAction(p, code);
      return true;
    case kPitchReferenceField:
      // Unlike the other arms, the action is not simply cleared: starting the edit returns what is
      // to be pending next.
      p.Frame.Actions.PendingAction = StartPitchReferenceEdit(p);
      return true;
    default:
      return false;
  }
}

bool PitchPicturesFrame(PitchHearingCells& p, int32_t frame) {
  if (frame == 0) {
    ReadPitchPicturesAhead(p);
  } else if (frame == 1) {
    // While pictures are missing the frame is set back to 1, so the next tick comes here again and
    // makes another part.
    if (!LoadPitchPictureStep(p)) SetEarFrame(p.Frame, 1);
  } else {
    return false;
  }
  return true;
}

void SetPitchQuestionVoices(const PitchHearingCells& p, int32_t pitch, int32_t staffCode) {
  MarkAllVoicesSounding();
  ResetVoices(27);
  VoiceRecord copy;
  // The second build takes voice 1's pitch, so the order matters. Both voices are then given the
  // question's pitch and spelling, and the copies are not used.
  BuildChordVoice(0, 27, 39, false, 1, Interval, 0, 0, 0, copy);
  BuildChordVoice(0, 27, 39, false, 2, Interval, 0, 0, LiveVoices[1].Pitch, copy);
  for (int32_t k = 1; k <= 2; ++k) {
    LiveVoices[k].Pitch = pitch;
    LiveVoices[k].StaffCode = staffCode;
    LiveVoices[k].ToneMs = 2000;
  }
  LiveVoices[1].ToneFrequency = p.FirstFrequency;
  LiveVoices[2].ToneFrequency = p.SecondFrequency;
  // Copied once pitch, length and frequency are all set, since the played voices take their values
  // from here.
  PlayedVoices[1] = LiveVoices[1];
  PlayedVoices[2] = LiveVoices[2];
  // Voices of an earlier screen must not sound with the two tones.
  PlayedVoices[3].Active = 0;
  PlayedVoices[4].Active = 0;
  // The count follows from the active marks and so comes after voices 3 and 4 are switched off.
  UpdatePlayedVoiceCount();
}

void StartPitchQuestion(const EarLessonUnit& unit, PitchHearingCells& p) {
  // Uses the number of played voice 1, so SetPitchQuestionVoices should have run for this
  // question.
  SetPitchTwoTones(p);
  p.PlayMode = 1;
  EarStartQuestionCells(unit, p.Frame, 0);
  // 50 ticks more than a press of Sequential gets: 201 at a delay of 1500 ms. While they run down,
  // pressing Sequential does not start the tones again.
  p.PlayProgressLeft = p.PlayProgressTotal = PitchTicks(2.0 * p.PlayDelay + 4000.0) + 50;
}
