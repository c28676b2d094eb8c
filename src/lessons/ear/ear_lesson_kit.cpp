/*
 * Gives the ear lessons their common voice, range, button and drawing routines. Pitches and
 * columns are written to the live voices; marked playback reads the played ones, so
 * EarCopyLiveToPlayed must come between a change to the live voices and playing it that way. The
 * helps combine the points cap with a chord replay and set panning from the voices' X columns.
 * Part checks run on the range after its tessitura shift. A unit's table of button specs is the
 * one source for creating the records, building the input order and finding a button by its code.
 */
#include "lessons/ear/ear_lesson_kit.h"

#include <GL/gl.h>

#include <algorithm>
#include <set>

#include "music/exercise_reader.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/spelling.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"
#include "singing/staff_symbols.h"

// --- voices -------------------------------------------------------------------

void EarSetVoicePitch(int32_t voice, int32_t pitch) {
  // Changes the live voice only; the played copy keeps its old pitch until the next copy. The
  // drawn code is derived from StaffCode, so that must be set first.
  VoiceRecord& v = LiveVoices[voice];
  v.Pitch = pitch;
  v.StaffCode = SemitoneToStaffCode(pitch);
  // Only the returned staff code is kept; mark is dropped here.
  char mark = ' ';
  v.DrawnStaffCode = SpellBlackKey(v.StaffCode, 0, mark);
}

// Slots count from 1; slot 0 is left alone.
void EarCopyLiveToPlayed() {
  for (int32_t k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
}

// PlayVoice prepares a voice's source; the prepared sources then start
// together, so that the notes sound at once rather than at the player's next step.
void EarPlayVoicesMarked(int32_t count, int32_t together) {
  // Holds the last slot that was started, not how many were: with Numbers 2, 0, 3 the middle slot
  // is skipped and 3 is recorded.
  int32_t started = 0;
  for (int32_t k = 1; k <= count && k <= 4; ++k) {
    const int32_t n = PlayedVoices[k].Number;
    if (n < 1 || n > 4) continue;
    PlayVoice(n, together);
    MarkVoiceSounding(n);
    started = k;
  }
  RecordPlayingSlots(started);
}

void EarPanVoicesByX() {
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  for (int32_t k = 1; k <= 4; ++k) {
    // Column 332 is the centre and 96 pixels are a full swing: X 332 gives 0, 380 gives 50, 236
    // gives -100.
    const int32_t pan = Round((LiveVoices[k].X - 332) / 96.0 * 100.0);
    if (layer != nullptr) SetSourcePan(layer->VoiceSource(k), pan, LiveVoices[k].SourcePosition);
  }
}

// The columns go back to the centre before panning, since the pan is computed from X; every voice
// then gets pan 0.
void EarSimultaneousHelp() {
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = 332;
  EarPanVoicesByX();
  StartChordPlayback(11, 0);
}

// The wait counts only for the lowered replay; the plain one passes 0 whatever the caller gave.
void EarReplay(bool lowered, int32_t wait) { StartChordPlayback(lowered ? 13 : 11, lowered ? wait : 0); }

void EarSpatialHelp(ButtonRecord& help, int32_t cap, int32_t noteCount) {
  bool first = false;
  // EarApplyHelpCap stands on the left of && because it fills first. The lowered replay is heard
  // only when this use really cut the points and was the help's first in the question; later uses
  // replay plainly.
  EarReplay(EarApplyHelpCap(help, cap, first) && first, 20);
  SpreadVoicesSpatially(noteCount);
  // Panning reads X, so it follows the spreading.
  EarPanVoicesByX();
}

void EarArpeggiatedHelp(ButtonRecord& help, int32_t cap) {
  UpdatePlayedVoiceCount();
  bool first = false;
  // Same test as in the spatial help: mode 14 with a wait of 40 when the points were just lowered,
  // else mode 12 without a wait.
  if (EarApplyHelpCap(help, cap, first) && first)
    StartChordPlayback(14, 40);
  else
    StartChordPlayback(12, 0);
}

void EarSoundStep() {
  StepWobble(WobbleCounter);
  ChordPlaybackTick();
}

// The sound work is done before the swap, so both belong to the frame just drawn.
void EarSoundThenSwap() {
  EarSoundStep();
  EarSwap();
}

// --- tessitura ------------------------------------------------------------------

int32_t EarTessituraC(int32_t tessitura) { return tessitura == 1 ? 3 : (tessitura == 2 ? 15 : 27); }

// Goes down by whole octaves, but never to a result below 3. In tessitura 1, 27 becomes 3, 20
// becomes 8 (two octaves would give -4) and 10 stays. In tessitura 2, 15 becomes 3 and 14 stays.
// Other tessituras change nothing.
int32_t EarLowerByTessitura(int32_t pitch, int32_t tessitura) {
  if (tessitura == 1) return pitch - 24 >= 3 ? pitch - 24 : (pitch - 12 >= 3 ? pitch - 12 : pitch);
  if (tessitura == 2) return pitch - 12 >= 3 ? pitch - 12 : pitch;
  return pitch;
}

// Both ends move by the shift found for low, so the width is kept: 20..40 in tessitura 1 becomes
// 8..28. Lowering high by itself would give 16 and turn the range over.
void EarShiftRangeByTessitura(int32_t& low, int32_t& high, int32_t tessitura) {
  const int32_t shift = low - EarLowerByTessitura(low, tessitura);
  low -= shift;
  high -= shift;
}

// --- parts ----------------------------------------------------------------------

int32_t EarDistinctPitches(int32_t low, int32_t high, bool chromatic) {
  // The low end is exclusive: chromatic 15..27 counts 12 pitches. In a key several semitones may
  // fit to the same pitch, which the set counts once. An empty range gives 0.
  std::set<int32_t> pitches;
  for (int32_t p = low + 1; p <= high; ++p) pitches.insert(chromatic ? p : FitPitchToKey(p, 0, low, high));
  return static_cast<int32_t>(pitches.size());
}

void EarChordRange(const ExercisePart& part, int32_t tessitura, int32_t& low, int32_t& high) {
  low = part.LowNote;
  // A part with equal ends stands for one octave upwards, so 15..15 becomes 15..27 before the
  // shift.
  high = part.HighNote == part.LowNote ? part.HighNote + 12 : part.HighNote;
  EarShiftRangeByTessitura(low, high, tessitura);
}

void CheckEarChordPart(int32_t partIndex, int32_t notes, int32_t rootChoices, bool chromatic, bool seventh,
                       int32_t narrowStop, int32_t pitchStop) {
  const ExercisePart& p = ExerciseParts[partIndex];
  int32_t low = 0, high = 0;
  EarChordRange(p, CurrentTessitura, low, high);
  const bool random = p.Mode == 4;
  // In Mode 4 the chord's notes themselves must be distinct, so the range needs one pitch per
  // note; in the other modes it only has to offer enough roots.
  const int32_t needed = random ? notes : rootChoices;
  if (EarDistinctPitches(low, high, chromatic) < needed) StopProgram(partIndex, narrowStop);
  // How far chord tones reach below and above the root: inversions put the
  // third (up to 9 below) or the fifth under it; the fifth reaches 8 above,
  // a seventh 11.
  int32_t below = 0, above = 0;
  switch (p.Mode) {
    case 0: above = seventh ? 11 : 7; break;
    case 1: above = seventh ? 11 : 8; break;
    case 2: below = 8; above = seventh ? 11 : 7; break;
    case 3: below = 9; above = seventh ? 11 : 8; break;
    default: break;
  }
  // Random notes start at low + 1, as in EarDistinctPitches, and have no reach beyond the range.
  // Otherwise the reach is added at both ends: Mode 2 with a seventh on 15..40 spans 7..51 and
  // passes, while a high end of 41 reaches 52 and stops.
  const int32_t lowest = random ? low + 1 : low - below;
  if (lowest < 3 || high + above > 51) StopProgram(partIndex, pitchStop);
}

// --- buttons ----------------------------------------------------------------------

void CreateEarButtons(std::span<const EarButtonSpec> specs) {
  // Each button is created with the record before it in the table, the first with null, so table
  // order matters.
  ButtonRecord* previous = nullptr;
  for (const EarButtonSpec& s : specs) {
    CreateButton(0, *s.record, s.kind, s.x1, s.x2, s.y1, s.y2, IdleState, 1, s.caption, previous);
    previous = s.record;
  }
}

ScreenButton EarScreenButton(const EarButtonSpec& s) {
  // An opener's code goes into the second field and any other button's into the third; the unused
  // one is 0.
  const bool opener = s.kind == DropDownButton;
  return {s.record, opener ? s.code : 0, opener ? 0 : s.code, s.hover, s.held};
}

const EarButtonSpec* EarButtonOfCode(std::span<const EarButtonSpec> specs, int32_t code) {
  for (const EarButtonSpec& s : specs)
    if (s.code == code) return &s;
  return nullptr;
}

int32_t EarButtonsIdleBut(std::span<const EarButtonSpec> specs, ButtonRecord& rec, ScreenCells& cells) {
  // Saved before the loop, because rec may itself be in specs and would be reset with the rest.
  const int32_t kept = rec.VisualState;
  for (const EarButtonSpec& s : specs) s.record->VisualState = IdleState;
  rec.VisualState = kept;
  // Only a drop-down opener with a code queues its action here; for other buttons the caller has
  // just the returned code.
  if (rec.Kind == DropDownButton && rec.ActionCode != 0) cells.QueuedAction = rec.ActionCode;
  return rec.ActionCode;
}

void CreateEarUnitButtons(EarLessonCells& c, std::span<const EarButtonSpec> specs,
                          std::span<const int32_t> answerCodes, std::span<ScreenButton> answerOrder,
                          std::span<ScreenButton, 1> quitOrder) {
  c.Progress = 0;
  c.LessonPhase = 1;
  c.Frame.hold = false;
  CreateEarButtons(specs);
  // The first spec must be the Quit button; quitOrder is built from it too.
  c.QuitButton = specs[0].record;
  TextFont = 2;
  // answerOrder sets the count, so answerCodes must be at least as long, and each code must occur
  // in specs because the lookup result is dereferenced.
  for (std::size_t i = 0; i < answerOrder.size(); ++i)
    answerOrder[i] = EarScreenButton(*EarButtonOfCode(specs, answerCodes[i]));
  quitOrder[0] = EarScreenButton(specs[0]);
}

ScreenTemplate EarTemplateForStep(const EarLessonUnit& unit, const EarLessonCells& c, ScreenTemplate answer,
                                  std::span<const ScreenButton> quitOrder) {
  if (EarProgressStep(unit.list, c.Progress) == LessonStep::GetExerciseAnswer) return answer;
  // answer is a by-value copy, so narrowing it to Quit leaves the caller's template whole. The
  // filter is cleared with the button list it came with.
  answer.buttons = quitOrder;
  answer.buttonAllowed = nullptr;
  return answer;
}

void EarTemplateMouse(const EarLessonUnit& unit, EarLessonCells& c, ScreenTemplate (*current)(), int button,
                      int state, int x, int y) {
  // The alert has first claim on the event; the template is built only afterwards, from the
  // progress as it then stands.
  if (EarDismissAlert(unit, c, state)) return;
  TemplateMouse(current(), button, state, x, y);
}

// --- instrument list --------------------------------------------------------------

void EarOpenInstrumentList(const ButtonRecord& opener) {
  OpenDropDownList(1, opener, 3);
  // Item k carries instrument k, so the index EarChooseInstrument returns is also the index into
  // InstrumentNames.
  for (int32_t k = 0; k < 7; ++k) SetListItem(k, PushButton, 290, 410, 190, 208, IdleState, 1, InstrumentNames[k]);
  PromptLine = "Choose Instrument";
}

int32_t EarChooseInstrument(ButtonRecord& opener, int32_t item) {
  opener.Caption = ListItems[item].Caption;
  // All items are switched on first, which frees the earlier choice; then only the chosen one is
  // off. item must be a valid list index.
  for (int32_t k = 0; k < ListItemCount; ++k) ListItems[k].On = 1;
  ListItems[item].On = 0;
  return item;
}

// --- drawing --------------------------------------------------------------------

void EarText(const std::string& text, int32_t x, int32_t y, float r, float g, float b, float a) {
  DrawEarText(text, x, y, r, g, b, a);
}

void EarLargeText(const std::string& text, int32_t x, int32_t y, float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
  DrawLargeText(TextFont, text, x, y);
}

void DrawEarTitle(const std::string& title) {
  EarText(title, 300, 702);
  DrawEarLine(25, 697, 1065, 697, 0.5f, 0.5f, 0.1f, 0.4f);
}

void DrawEarStaffBox() {
  DrawEarOutline(kEarStaffBoxLeft, 470, 312, 620, 0.8f, 0.0f, 0.0f, 0.4f);
  EarText("left", 175, 590);
  EarText("right", 475, 590);
}

int32_t EarColumnInsideStaffBox(int32_t x, int32_t key, bool alwaysFlat) {
  // Two pixels between the box's edge and the leftmost accidental.
  return std::max(x, kEarStaffBoxLeft + 2 + VoiceAccidentalReach(alwaysFlat, key));
}

void DrawEarStaff() {
  DrawGrandStaffLines(1, 500, 0);
  DrawClefs();
  DrawKeySignature();
}

void DrawEarPlayShowLabels(float r, float g, float b, float a, bool instrument) {
  EarText("Play:", 90, 259, r, g, b, a);
  EarText("Show:", 90, 237, r, g, b, a);
  if (instrument) EarText("Select instrument .....", 90, 194, r, g, b, a);
}

void DrawEarLineAt120() { DrawEarLine(1, 120, 1065, 120, 1.0f, 0.0f, 1.0f, 0.4f); }

void DrawEarAnswerLabels(bool right) {
  // Only the learner's own label changes, green and stronger when right, red and fainter when
  // wrong; the correct answer's label is green either way.
  const TextColour c = right ? kTextGreen : kTextRed;
  const float a = right ? 0.8f : 0.4f;
  EarText("Your", 245, 650, c.r, c.g, c.b, a);
  EarText("Answer", 245, 630, c.r, c.g, c.b, a);
  EarText("Correct", 375, 650, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f);
  EarText("Answer", 375, 630, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f);
}
