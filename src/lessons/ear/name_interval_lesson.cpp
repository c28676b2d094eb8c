/*
 * Plays two notes together and lets the learner name the interval between them from thirteen
 * answer buttons, Unison to Octave. BuildNameIntervalQuestion draws the pitches from the current
 * exercise part; AnsweringStep, FeedbackStep and RehearStep then run one frame at a time, called
 * through EarRunDisplay. Clicks and keys leave an action code, which the next step hands to
 * HandleNameIntervalLessonAction instead of drawing. The interval is kept as a count of semitones
 * that also indexes the names, the buttons and the offered choices.
 * CreateNameIntervalLessonButtons must run before input is taken, because it fills the hit-test
 * orders.
 */
#include "lessons/ear/name_interval_lesson.h"

#include <GL/gl.h>

#include <array>
#include <cstdlib>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "singing/take_cells.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/arrows.h"
#include "music/chord_player.h"
#include "music/note_panel.h"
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
#include "users/users_file.h"

// Index: unit table and cells; button tables; question building; helps and
// actions; the steps (answering, feedback, rehear); drawing; input.

NameIntervalLessonCells NameInterval;

// Indexed by semitones, so entry 7 is the Perfect 5th. The order must match kAnswerSpecs,
// kHearSpecs and the Offered cells, which take the same index.
const char* const NameIntervalNames[kIntervalCount] = {
    "Unison",      "minor 2nd", "Major 2nd",   "minor 3rd", "Major 3rd", "Perfect 4th", "TriTone",
    "Perfect 5th", "minor 6th", "Major 6th",   "minor 7th", "Major 7th", "Octave"};

// The frame numbers go together with the literals in FeedbackStep and DrawFeedbackScreen: the bar
// fills from 240 to 300, the learner's interval shows from 300 to 354, the correct one from 355,
// and 434 scores. Moving one of them means moving the others.
const EarLessonUnit kNameIntervalUnit = {
    .list = ProgressList::P1,
    .exerciseType = ExerciseNameInterval,
    .pointsCell = &NameIntervalPoints,
    .pointsAtNewQuestion = 20,
    .feedbackStart = 240,
    .feedbackJump = 300,
    .scoringFrame = 434,
    .nextQuestionSetsFrame = true,
    .nextPhaseZeroesFrame = false,
    .loadingPanel = true,
    .loadingQuitLabel = "Quit Exercise ... ",
    .loadingQuitLabelY = 29,
    .alert = {"Click an answer interval", "or \"Quit\" to return", ""},
    .stops = EarUnitStops(18513, 18514, kStopNameIntervalPartTooWide, kStopNameIntervalPartTooNarrow),
    .checkPart = CheckNameIntervalPart,
};

namespace {
// Both names refer to one global object: C is the Frame member inside N, so a change made through
// C is also seen through NameInterval.Frame.
NameIntervalLessonCells& N = NameInterval;
EarLessonCells& C = NameInterval.Frame;

// --- button tables ------------------------------------------------------------

struct ButtonSpec {
  // A pointer to member rather than an address, so that the table can be constexpr and is tied to
  // the cells only where N.*record is written.
  ButtonRecord NameIntervalLessonCells::*record;
  const char* caption;
  int32_t kind;
  int32_t x1, x2, y1, y2;
  int32_t code;
  const char* hover;
  // May be null: the instrument list acts on the press, so it has no text for a held button.
  const char* held;
};

// Serves three purposes: creating the buttons, finding hover texts and codes for the hit-test
// orders, and finding the button that belongs to an action code. The codes must therefore be
// unique and must stay out of 140..152 and 162..174, which belong to the answer and hear buttons.
constexpr ButtonSpec kPlainButtons[] = {
    {&NameIntervalLessonCells::Quit, "Quit", PushButton, 810, 859, 25, 43, 55,
     "Click to return to the lessons choice menu", "Release Button to return to the lessons choice menu"},
    {&NameIntervalLessonCells::InstrumentList, "Flute", DropDownButton, 290, 410, 190, 208, 186,
     "Click to display instrument menu", nullptr},
    {&NameIntervalLessonCells::Simultanious, "Simultaneous", PushButton, 135, 250, 255, 273, 128,
     "Click to hear the interval", "Release Button to hear the interval"},
    {&NameIntervalLessonCells::Spatial, "Spatial", PushButton, 255, 370, 255, 273, 59,
     "Click to hear the notes spatially distributed", "Release Button to hear the notes spatially distributed"},
    {&NameIntervalLessonCells::Arpeggiated, "Arpeggiated", PushButton, 375, 490, 255, 273, 129,
     "Click to hear the notes one after the other", "Release Button to hear the notes one after the other"},
    {&NameIntervalLessonCells::FromC, "From C", PushButton, 495, 610, 255, 273, 130,
     "Click to move the interval to start from C", "Release Button to move the interval to start from C"},
    {&NameIntervalLessonCells::HearButtons, "Hear Buttons", PushButton, 135, 250, 233, 251, 153,
     "Click to see the hear buttons", "Release Button to see the hear buttons"},
    {&NameIntervalLessonCells::RootNote, "Root Note", PushButton, 255, 370, 233, 251, 158,
     "Click to see the root note", "Release Button to see the root note"},
    {&NameIntervalLessonCells::HalfChoices, "1/2 Choices", PushButton, 375, 490, 233, 251, 154,
     "Click to reduce the number of choices to 6", "Release Button to reduce the number of interval choices to 6"},
    {&NameIntervalLessonCells::QuarterChoices, "1/4 Choices", PushButton, 495, 610, 233, 251, 155,
     "Click to reduce the number of choices to 3", "Release Button to reduce the number of interval choices to 3"},
    {&NameIntervalLessonCells::NotesOnStaff, "NotesOnStaff", PushButton, 615, 730, 233, 251, 157,
     "Click to see the notes on the staff", "Release Button to show the notes on the staff"},
    {&NameIntervalLessonCells::YourAnswer, "Your Answer", PushButton, 907, 1042, 205, 223, 159,
     "Click to hear your answer", "Release Button to hear your answer"},
    {&NameIntervalLessonCells::CorrectAnswerButton, "Correct Answer", PushButton, 907, 1042, 182, 200, 160,
     "Click to hear the correct answer", "Release Button to hear the correct answer"},
    {&NameIntervalLessonCells::Pause, "Pause", PushButton, 810, 900, 53, 71, 161,
     "Click to pause and rehear the intervals", "Release Button to pause and rehear the intervals"},
};

// Just the top-to-bottom position varies: the x range 775..865 and the height of 18 are given at
// creation. The places are 23 apart, so semitone k starts at 173 + 23k, and the Octave at 173 +
// 276 = 449.
struct AnswerSpec {
  const char* caption;
  int32_t y1;
  const char* hover;
  const char* held;
};

// By semitones 0..12.
constexpr AnswerSpec kAnswerSpecs[kIntervalCount] = {
    {"Unison", 173, "Click if you think the interval is a Unison", "Release Button if you think the interval is a Unison"},
    {"Minor2", 196, "Click if you think the interval is a minor 2", "Release Button if you think the interval is a minor 2"},
    {"Major2", 219, "Click if you think the interval is a Major 2", "Release Button if you think the interval is a Major 2"},
    {"Minor3", 242, "Click if you think the interval is a minor 3", "Release Button if you think the interval is a minor 3"},
    {"Major3", 265, "Click if you think the interval is a Major 3", "Release Button if you think the interval is a Major 3"},
    {"Perfect4", 288, "Click if you think the interval is a Perfect 4",
     "Release Button if you think the interval is a Perfect 4"},
    {"TriTone", 311, "Click if you think the interval is a TriTone", "Release Button if you think the interval is a Tritone"},
    {"Perfect5", 334, "Click if you think the interval is a Perfect 5",
     "Release Button if you think the interval is a Perfect 5"},
    {"Minor6", 357, "Click if you think the interval is a minor 6", "Release Button if you think the interval is a minor 6"},
    {"Major6", 380, "Click if you think the interval is a Major 6", "Release Button if you think the interval is a Major 6"},
    {"Minor7", 403, "Click if you think the interval is a minor 7", "Release Button if you think the interval is a minor 7"},
    {"Major7", 426, "Click if you think the interval is a Major 7", "Release Button if you think the interval is a Major 7"},
    {"Octave", 449, "Click if you think the interval is an octave", "Release Button if you think the interval is an octave"},
};

// Two held texts, because the answering and rehear orders are filled separately and their wording
// differs for a few intervals.
struct HearSpec {
  const char* caption;
  int32_t x1, x2, y1, y2;
  const char* hover;
  const char* heldAnswering;
  const char* heldRehear;
};

// By semitones, like kAnswerSpecs. Two rows of six buttons, with the Octave button standing beside
// both rows from y 143 to 184.
constexpr HearSpec kHearSpecs[kIntervalCount] = {
    {"Unison", 171, 253, 166, 184, "Click to hear a Unison", "Release Button to hear a unison",
     "Release Button to hear a Unison"},
    {"Minor2", 258, 340, 166, 184, "Click to hear a minor 2nd", "Release Button to hear a minor 2nd",
     "Release Button to hear minor 2nd"},
    {"Major2", 345, 427, 166, 184, "Click to hear a Major 2nd", "Release Button to hear a Major 2nd",
     "Release Button to hear a Major 2nd"},
    {"Minor3", 432, 514, 166, 184, "Click to hear a minor 3rd", "Release Button to hear a minor 3rd",
     "Release Button to hear minor 3rd"},
    {"Major3", 519, 601, 166, 184, "Click to hear a Major 3rd", "Release Button to hear a Major 3rd",
     "Release Button to hear a Major 3rd"},
    {"Perfect4", 606, 688, 166, 184, "Click to hear a Perfect 4th", "Release Button to hear a Perfect 4th",
     "Release Button to hear a Perfect 4th"},
    {"Tritone", 171, 253, 143, 161, "Click to hear a TriTone", "Release Button to hear a TriTone",
     "Release Button to hear a TriTone"},
    {"Perfect5", 258, 340, 143, 161, "Click to hear a Perfect 5th", "Release Button to hear a Perfect 5th",
     "Release Button to hear a Perfect 5th"},
    {"Minor6", 345, 427, 143, 161, "Click to hear a minor 6th", "Release Button to hear a minor 6th",
     "Release Button to hear a minor 6th"},
    {"Major6", 432, 514, 143, 161, "Click to hear a Major 6th", "Release Button to hear a Major 6th",
     "Release Button to hear a Major 6th"},
    {"Minor7", 519, 601, 143, 161, "Click to hear a minor 7th", "Release Button to hear a minor 7th",
     "Release Button to hear a minor 7th"},
    {"Major7", 606, 688, 143, 161, "Click to hear a Major 7th", "Release Button to hear a Major 7th",
     "Release Button to hear a Major 7th"},
    {"Oct", 692, 728, 143, 184, "Click to hear an Octave", "Release Button to hear an Octave",
     "Release Button to hear an Octave"},
};

// A record that has no row in the table gets the first row, which is Quit, so a new plain button
// needs its row before it is put into an order.
const ButtonSpec& SpecOf(ButtonRecord NameIntervalLessonCells::*record) {
  for (const ButtonSpec& s : kPlainButtons)
    if (s.record == record) return s;
  return kPlainButtons[0];
}

// The code goes into one of two slots: a drop-down carries it in the press slot and zero in the
// release slot, a push button the other way round. This is what makes the list open at once while
// the other buttons wait for the release.
ScreenButton Plain(ButtonRecord NameIntervalLessonCells::*record) {
  const ButtonSpec& s = SpecOf(record);
  const bool opener = s.kind == DropDownButton;
  return {&(N.*record), opener ? s.code : 0, opener ? 0 : s.code, s.hover, s.held};
}

// Hit-test orders. Answering: nine helps, the instrument list, the answers
// from Octave down, the hear buttons from Unison up, Quit. Rehear: the hear
// buttons, Your Answer, Correct Answer, Pause, Quit.
constexpr std::size_t kAnswerOrderSize = 9 + 1 + kIntervalCount + kIntervalCount + 1;
// The ten entries before the answers are the nine helps and the instrument list. Index 10 is thus
// the Octave answer, 22 the Unison answer, 23 to 35 the hear buttons and 36 Quit, which gives the
// size of 37.
constexpr std::size_t kFirstAnswerIndex = 10;
constexpr std::size_t kFirstHearIndex = kFirstAnswerIndex + kIntervalCount;
constexpr std::size_t kRehearOrderSize = kIntervalCount + 4;
// Filled by CreateNameIntervalLessonButtons; until then the records are null pointers.
std::array<ScreenButton, kAnswerOrderSize> AnswerOrder;
std::array<ScreenButton, kRehearOrderSize> RehearOrder;
std::array<ScreenButton, 1> QuitOrder;

// Takes a position in AnswerOrder, not a semitone count. The answers stand there from the Octave
// down, hence the 12 minus: index 10 asks for Offered[12] and index 22 for Offered[0]. A choice
// dropped by a help can no longer be clicked, just as it is no longer drawn.
bool AnsweringButtonAllowed(std::size_t index) {
  if (index >= kFirstAnswerIndex && index < kFirstHearIndex)
    return N.Offered[12 - static_cast<int32_t>(index - kFirstAnswerIndex)] != 0;
  if (index >= kFirstHearIndex && index < kFirstHearIndex + kIntervalCount) return N.HearButtonsShown != 0;
  return true;
}

// The thirteen hear buttons come first in RehearOrder. RehearStep sets HearButtonsShown in its
// drawing frames, so they are usable there even if the help was not taken.
bool RehearButtonAllowed(std::size_t index) {
  if (index < static_cast<std::size_t>(kIntervalCount)) return N.HearButtonsShown != 0;
  return true;
}

// Declared early because kScreen needs its address; the body follows with the other actions.
void ApplyInstrumentChoice(int32_t listId, int32_t item);

const EarScreen kScreen = {kNameIntervalUnit, C, AnswerOrder, QuitOrder, NameIntervalLessonButtonHit,
                           AnsweringButtonAllowed, ApplyInstrumentChoice};

ScreenTemplate AnswerTemplate() { return EarAnswerTemplate<kScreen>(); }

// The order and its test are replaced together, because the test goes by position: with
// AnsweringButtonAllowed, position 10 of RehearOrder would be judged as the Octave answer instead
// of as a hear button.
ScreenTemplate RehearTemplate() {
  ScreenTemplate t = AnswerTemplate();
  t.buttons = RehearOrder;
  t.buttonAllowed = RehearButtonAllowed;
  return t;
}

// Quit is the single button here and is allowed at any time, so no test by position is needed.
ScreenTemplate QuitTemplate() {
  ScreenTemplate t = AnswerTemplate();
  t.buttons = QuitOrder;
  t.buttonAllowed = nullptr;
  return t;
}

// Chosen anew from the progress cell whenever it is asked for, so input follows the step as soon
// as it changes. Feedback and the remaining steps leave Quit as the one clickable button.
ScreenTemplate CurrentTemplate() {
  const LessonStep step = EarProgressStep(kNameIntervalUnit.list, C.Progress);
  if (step == LessonStep::GetExerciseAnswer) return AnswerTemplate();
  if (step == LessonStep::LetUserRehear) return RehearTemplate();
  return QuitTemplate();
}

// Reaches the 14 plain, 13 answer and 13 hear buttons, whether they are shown at present or not.
template <typename F>
void ForEachButton(F f) {
  for (const ButtonSpec& s : kPlainButtons) f(N.*(s.record));
  for (ButtonRecord& b : N.Answers) f(b);
  for (ButtonRecord& b : N.Hear) f(b);
}

// --- voices -------------------------------------------------------------------

void SetVoicePitch(int32_t voice, int32_t pitch) {
  // Callers that change both voices set voice 1 first and voice 2 second. The second call spells
  // both notes again, so the final spelling rests on the finished pair.
  VoiceRecord& v = LiveVoices[voice];
  v.Pitch = pitch;
  v.StaffCode = SemitoneToStaffCode(pitch);
  char mark = ' ';
  // This spelling of the single note stands when the pair below does not run upwards.
  v.DrawnStaffCode = SpellBlackKey(v.StaffCode, 0, mark);
  // Once the pair is an interval upwards, both notes are spelled as the staff
  // writes the interval (a minor second F to G flat, not F to F sharp), so
  // that the panel and the sung syllables name what the staff shows.
  VoiceRecord& lower = LiveVoices[1];
  VoiceRecord& upper = LiveVoices[2];
  // While voice 1 is already new and voice 2 still old, the pair can run downwards: from 20 and 24
  // to 30 and 34, the first call sees 30 over 24 and stops here, and the second one spells 30 and
  // 34. Equal pitches, a unison, go on.
  if (upper.Pitch < lower.Pitch) return;
  const bool alwaysFlat = !IsPlainIntervalSpelling(CurrentKey, lower, upper);
  SetKeyAccidentals(CurrentKey);
  for (VoiceRecord* w : {&lower, &upper}) {
    // The ledger values are required by the call but not used here; what counts is the
    // DrawnStaffCode written into the voice.
    int32_t ledgerCount = 0, ledgerBase = 0;
    SpellNoteInKey(alwaysFlat, CurrentKey, w->StaffCode, w->DrawnStaffCode, mark, ledgerCount, ledgerBase);
  }
}

// PlayVoice prepares a voice's source; the prepared sources then start
// together, so that the notes sound at once rather than at the player's next step.
void PlayBothMarked() {
  // The second argument is 2 because two voices sound; the root-note help passes 1 for its single
  // voice.
  PlayVoice(1, 2);
  MarkVoiceSounding(1);
  PlayVoice(2, 2);
  MarkVoiceSounding(2);
  RecordPlayingSlots(2);
}

// For 0..12 semitones above a C. 12 is the next C and so counts as white.
bool IsBlackKeyFromC(int32_t r) { return r == 1 || r == 3 || r == 6 || r == 8 || r == 10; }
// Extends the test to the upper note, which can lie up to 12 + 12 = 24 above the C; 13, 15, 18, 20
// and 22 are the black keys an octave higher.
bool IsBlackKeyAboveC(int32_t s) {
  return IsBlackKeyFromC(s) || s == 13 || s == 15 || s == 18 || s == 20 || s == 22;
}

// Draws again until the key is white, which leaves the eight values 0, 2, 4, 5, 7, 9, 11 and 12.
// Both Cs are among them.
int32_t WhiteKeyFromC() {
  int32_t r = RandomBelow(13);
  while (IsBlackKeyFromC(r)) r = RandomBelow(13);
  return r;
}

// These flags steer which notes the drawing marks as sounding; they start no sound. The callers
// start the playback themselves, and AnsweringStep clears the flags when it has ended.
void ModesTogether(uint8_t root) {
  N.PlayTogether = 1;
  N.PlayArpeggio = 0;
  N.RootMode = root;
}

void ModesOneAfterOther() {
  N.PlayTogether = 0;
  N.PlayArpeggio = 1;
  N.RootMode = 0;
}

// The rehear step's pause: Pause shows "Continue" and takes the focus.
void PauseRehear() {
  // On is 1 while the rehear count runs and 0 while it is paused, so the caption names what the
  // next click will do. Setting 0 instead of toggling keeps the pause when several intervals are
  // heard in a row.
  N.Pause.On = 0;
  N.Pause.Caption = "Continue";
  MoveEarFocus(&N.Pause);
}
}  // namespace

// --- question building ----------------------------------------------------------

void CheckNameIntervalPart(const EarLessonUnit& unit, int32_t partIndex) {
  // Holds a part against the same formulas that BuildNameIntervalQuestion uses, so a change to a
  // mode there needs the same change here. Modes without a range of their own keep the passing
  // defaults 3 and 39.
  const ExercisePart& p = ExerciseParts[partIndex];
  const int32_t range = p.HighNote - p.LowNote;
  bool wide = false;
  bool narrow = false;
  // The lowest lower note a question of the part can have, and the highest:
  // the hear and rehear buttons sound up to an octave above it, and every
  // sounded pitch must have a sample (3..51).
  int32_t lowest = 3;
  // 39 + 12 = 51: an octave above the highest permitted lower note just reaches the last sample.
  int32_t highest = 39;
  switch (p.Mode) {
    case 0:
      // The part's two notes are the question itself; more than 12 semitones would have no name
      // and no answer button.
      wide = range > 12;
      lowest = highest = p.LowNote;
      break;
    case 1: {
      wide = range > 12;
      // With a range of 0 the draw could give nothing but a unison.
      narrow = range == 0;
      const int32_t b = p.BaseNote;
      // The deepest place the base note can be moved to, as for tessitura 1: two octaves down if
      // that stays at 3 or above, otherwise one, otherwise not at all. A base of 27 gives 3; a
      // base of 20 would give -4, so it gives 8.
      lowest = b - 24 >= 3 ? b - 24 : (b - 12 >= 3 ? b - 12 : b);
      highest = b;
      if (b + range > 51) highest = 52;  // the upper note itself would have no sample
      break;
    }
    case 3:
    case 4:
      // Beyond 12 the interval is drawn from 0 .. range - 12.
      wide = range > 24;
      narrow = range == 0;
      break;
    default:
      break;
  }
  if (wide) StopProgram(partIndex, unit.stops.partTooWide);
  if (narrow) StopProgram(partIndex, unit.stops.partTooNarrow);
  if (lowest < 3 || highest > 39) StopProgram(partIndex, kStopNameIntervalPartPitches);
}

void BuildNameIntervalQuestion() {
  const ExercisePart& part = ExerciseParts[C.PartIndex];
  const int32_t t = CurrentTessitura;
  const int32_t range = part.HighNote - part.LowNote;
  // The pitches of the previous question stand in when the mode or the tessitura matches no branch
  // below.
  int32_t low = LiveVoices[1].Pitch;
  int32_t high = LiveVoices[2].Pitch;
  if (part.Mode == 0) {
    low = part.LowNote;
    high = part.HighNote;
  } else if (t >= 1 && t <= 3 && part.Mode >= 1 && part.Mode <= 4) {
    if (part.Mode == 1) {
      // Any size from 0 to the range, both included.
      const int32_t i = RandomBelow(range + 1);
      const int32_t b = CurrentBaseNote;
      // Tessitura 1 tries two octaves below the base note, 2 tries one and 3 stays on it. A step
      // down that would pass below pitch 3 is given up for a smaller one.
      if (t == 1)
        low = b - 24 >= 3 ? b - 24 : (b - 12 >= 3 ? b - 12 : b);
      else if (t == 2)
        low = b - 12 >= 3 ? b - 12 : b;
      else
        low = b;
      high = low + i;
    } else {
      int32_t r = 0;
      int32_t i = 0;
      if (part.Mode == 2) {
        r = WhiteKeyFromC();
        // Both notes must be white keys, whatever range the part has. With r = 4, a draw of 2
        // lands on 6, a black key, and is repeated, while 1 lands on 5 and stays. The loop can end
        // for any r, as 0 and 12 always give a white key.
        i = RandomBelow(13);
        while (IsBlackKeyAboveC(r + i)) i = RandomBelow(13);
      } else if (range <= 12) {
        // Within an octave the lower note is a white key, but the upper one may be black.
        r = WhiteKeyFromC();
        i = RandomBelow(range + 1);
      } else {
        // For wider parts the range beyond the octave becomes the largest interval, and the lower
        // note may be any key: a range of 15 gives RandomBelow(4), so 0 to 3 semitones.
        r = RandomBelow(13);
        i = RandomBelow(range - 11);
      }
      // r is counted from the C of the tessitura, so this turns it into a pitch.
      low = r + EarTessituraC(t);
      high = low + i;
    }
  }
  SetVoicePitch(1, low);
  SetVoicePitch(2, high);
  // The distance is taken without its sign, because it is used as an index from 0 to 12.
  N.CorrectAnswer = std::abs(high - low);
  LiveVoices[1].Active = 1;
  LiveVoices[2].Active = 1;
  LiveVoices[3].Active = 0;
  LiveVoices[4].Active = 0;
  EarCopyLiveToPlayed();
  // Simultaneous is not in this list: its help is called without the button record and puts no cap
  // on the points.
  for (ButtonRecord* help : {&N.Spatial, &N.Arpeggiated, &N.FromC, &N.HearButtons, &N.RootNote, &N.HalfChoices,
                             &N.QuarterChoices, &N.NotesOnStaff})
    EarFreshenHelp(*help);
  // Feedback fills the given answer yellow and the correct one green; the plain kind takes those
  // colours away again.
  for (ButtonRecord& b : N.Answers) b.Kind = PushButton;
  for (ButtonRecord& b : N.Hear) b.Kind = PushButton;
  N.YourAnswer.Kind = PushButton;
  N.CorrectAnswerButton.Kind = PushButton;
  N.Pause.On = 1;
  N.Pause.Caption = "Pause";
  // The choice helps of the previous question may have cleared entries here.
  for (uint8_t& o : N.Offered) o = 1;
  StopAllVoices();
  PlayBothMarked();
  StartChordPlayback(13, 10);
  // Set A is the copy that SoundStep gives to the playback, so it must be saved after the voices
  // are set. Without it the playback would go on with the voices of the previous question.
  SaveVoicesA();
  EarStartQuestionCells(kNameIntervalUnit, C, -1);
  N.NotesShown = 0;
  N.RootMode = 0;
  N.HearButtonsShown = 0;
  // The question has just been started with both notes, so its first frames are shown as playing
  // together.
  N.PlayTogether = 1;
  N.ShowingYourAnswer = 0;
  N.PlayArpeggio = 0;
  N.VoiceCount = 2;
}

// --- routines of the frame ------------------------------------------------------

void StopNameIntervalLessonNarrator() { StopEarNarrator(kNameIntervalUnit, C); }
void SetNameIntervalLessonFrame(int32_t n) { SetEarFrame(C, n); }
void AdvanceNameIntervalLessonFrame() { AdvanceEarFrame(C); }
void NextNameIntervalLessonPhase() { NextEarLessonPhase(kNameIntervalUnit, C); }
int32_t CountNameIntervalLessonChoices() { return CountEarChoices(N.Offered, kIntervalCount); }
void DropNameIntervalLessonWrongChoice(int32_t correct) { DropEarWrongChoice(N.Offered, kIntervalCount, correct); }
void DrawNameIntervalLessonScorePanel() { DrawEarScorePanel(kNameIntervalUnit, C); }
// Empty because FeedbackStep counts the answer itself at frame 300; EarRunDisplay is still given a
// hook.
void NameIntervalLessonStatisticsHook() {}

void CreateNameIntervalLessonButtons() {
  C.Progress = 0;
  C.LessonPhase = 1;
  C.Frame.hold = false;
  for (const ButtonSpec& s : kPlainButtons)
    CreateButton(0, N.*(s.record), s.kind, s.x1, s.x2, s.y1, s.y2, IdleState, 1, s.caption, nullptr);
  // The index k ties the two tables to the cells, so Answers[k] and Hear[k] both stand for k
  // semitones.
  for (int32_t k = 0; k < kIntervalCount; ++k) {
    const AnswerSpec& a = kAnswerSpecs[k];
    CreateButton(0, N.Answers[k], PushButton, 775, 865, a.y1, a.y1 + 18, IdleState, 1, a.caption, nullptr);
    const HearSpec& h = kHearSpecs[k];
    CreateButton(0, N.Hear[k], PushButton, h.x1, h.x2, h.y1, h.y2, IdleState, 1, h.caption, nullptr);
  }
  C.QuitButton = &N.Quit;
  TextFont = 2;

  // Ten plain buttons must come before the answers, since kFirstAnswerIndex counts on it. Adding a
  // help here means raising that constant and the array size as well.
  std::size_t i = 0;
  for (auto record : {&NameIntervalLessonCells::HearButtons, &NameIntervalLessonCells::HalfChoices,
                      &NameIntervalLessonCells::QuarterChoices, &NameIntervalLessonCells::NotesOnStaff,
                      &NameIntervalLessonCells::Simultanious, &NameIntervalLessonCells::Arpeggiated,
                      &NameIntervalLessonCells::FromC, &NameIntervalLessonCells::Spatial,
                      &NameIntervalLessonCells::RootNote, &NameIntervalLessonCells::InstrumentList})
    AnswerOrder[i++] = Plain(record);
  // The codes fall as the semitones rise: the Unison has the base code, 152, and the Octave 140.
  // ActingButton and the action handler subtract in the same way to get the index back.
  for (int32_t k = 12; k >= 0; --k)
    AnswerOrder[i++] = {&N.Answers[k], 0, kNameIntervalAnswerBase - k, kAnswerSpecs[k].hover, kAnswerSpecs[k].held};
  for (int32_t k = 0; k < kIntervalCount; ++k)
    AnswerOrder[i++] = {&N.Hear[k], 0, kNameIntervalHearBase + k, kHearSpecs[k].hover, kHearSpecs[k].heldAnswering};
  AnswerOrder[i++] = Plain(&NameIntervalLessonCells::Quit);

  i = 0;
  for (int32_t k = 0; k < kIntervalCount; ++k)
    RehearOrder[i++] = {&N.Hear[k], 0, kNameIntervalHearBase + k, kHearSpecs[k].hover, kHearSpecs[k].heldRehear};
  RehearOrder[i++] = Plain(&NameIntervalLessonCells::YourAnswer);
  RehearOrder[i++] = Plain(&NameIntervalLessonCells::CorrectAnswerButton);
  RehearOrder[i++] = Plain(&NameIntervalLessonCells::Pause);
  RehearOrder[i++] = Plain(&NameIntervalLessonCells::Quit);
  QuitOrder[0] = Plain(&NameIntervalLessonCells::Quit);
}

int32_t NameIntervalLessonButtonHit(ButtonRecord& rec) {
  // The state of the hit button is kept across the reset, so one button at most stays lit after a
  // hit.
  const int32_t kept = rec.VisualState;
  ForEachButton([](ButtonRecord& b) { b.VisualState = IdleState; });
  rec.VisualState = kept;
  // The list opens on the press; the queued cell keeps the code through pointer motion.
  if (&rec == &N.InstrumentList && rec.ActionCode == kNameIntervalInstrumentList)
    C.Actions.QueuedAction = kNameIntervalInstrumentList;
  return rec.ActionCode;
}

// --- helps and actions ----------------------------------------------------------

namespace {
void ApplyInstrumentChoice(int32_t listId, int32_t item) {
  // List 1 is the instrument list; a choice from any other list is ignored.
  if (listId != 1) return;
  EarChooseInstrument(N.InstrumentList, item);
  // Voices 3 and 4 are set too, although they stay silent in this lesson, so the four voices agree
  // on the instrument.
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = item;
}

void Help(int32_t code) {
  // EarApplyHelpCap reports through first whether the help is new to this question, and returns
  // whether it lowered the points. Its number is the cap on the points to earn, from 16 for
  // Spatial down to 1 for the notes on the staff, against 20 at a new question.
  bool first = false;
  bool lowered = false;
  switch (code) {
    case kNameIntervalSimultanious:
      EarSimultaneousHelp();
      ModesTogether(0);
      break;
    case kNameIntervalSpatial: {
      lowered = EarApplyHelpCap(N.Spatial, 16, first);
      if (first && lowered)
        StartChordPlayback(13, 20);
      else
        StartChordPlayback(11, 0);
      // The voices are found by the number recorded when they were played, and the checks keep the
      // index inside voices 1 to 4. 236 and 428 lie 96 to either side of the middle at 332; the
      // panning reads these places, so it has to come after them.
      const int32_t left = PlayedVoices[1].Number;
      const int32_t right = PlayedVoices[2].Number;
      if (left >= 1 && left <= 4) LiveVoices[left].X = 236;
      if (right >= 1 && right <= 4) LiveVoices[right].X = 428;
      EarPanVoicesByX();
      ModesTogether(0);
      break;
    }
    case kNameIntervalArpeggiated:
      EarArpeggiatedHelp(N.Arpeggiated, 12);
      ModesOneAfterOther();
      break;
    case kNameIntervalFromC:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(N.FromC, 8, first);
      // The interval is moved once; later clicks just replay it, because it already starts from C.
      if (first) {
        const int32_t t = CurrentTessitura;
        // Outside tessituras 1 to 3 there is no C to go to, so the lower note stays where it is.
        const int32_t low = t >= 1 && t <= 3 ? EarTessituraC(t) : LiveVoices[1].Pitch;
        SetVoicePitch(1, low);
        // Built from the answer, so the move keeps the size: a minor 3rd becomes C and the note 3
        // semitones above it.
        SetVoicePitch(2, low + N.CorrectAnswer);
        LiveVoices[1].Active = 1;
        LiveVoices[2].Active = 1;
        LiveVoices[3].Active = 0;
        LiveVoices[4].Active = 0;
        EarCopyLiveToPlayed();
        StopAllVoices();
        PlayBothMarked();
      }
      EarReplay(first && lowered);
      ModesTogether(0);
      break;
    case kNameIntervalHearButtons:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(N.HearButtons, 6, first);
      EarReplay(first && lowered);
      // Opens the hear buttons both for drawing and for hit-testing, and stays set until the next
      // question is built.
      N.HearButtonsShown = 1;
      ModesTogether(0);
      break;
    case kNameIntervalHalfChoices:
    case kNameIntervalQuarterChoices: {
      const bool half = code == kNameIntervalHalfChoices;
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(half ? N.HalfChoices : N.QuarterChoices, half ? 4 : 2, first);
      // Drops wrong choices one at a time until 6 or 3 are left. If the quarter help came first, 3
      // are left already and the half help removes none.
      if (first)
        while (CountNameIntervalLessonChoices() > (half ? 6 : 3)) DropNameIntervalLessonWrongChoice(N.CorrectAnswer);
      EarReplay(first && lowered);
      ModesTogether(0);
      break;
    }
    case kNameIntervalNotesOnStaff:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(N.NotesOnStaff, 1, first);
      EarReplay(first && lowered);
      N.NotesShown = 1;
      ModesTogether(0);
      break;
    case kNameIntervalRootNote:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(N.RootNote, 5, first);
      LiveVoices[1].Active = 1;
      PlayedVoices[1].Active = 1;
      StopAllVoices();
      // Voice 2 is left out, so the lower note sounds alone.
      PlayVoice(1, 1);
      MarkVoiceSounding(1);
      RecordPlayingSlots(1);
      StartChordPlayback(first && lowered ? 2 : 6, 40);
      ModesTogether(1);
      break;
    default:
      // Leaves before the save below, so an unknown code does not touch the playback's copy.
      return;
  }
  SaveVoicesA();
}

void PlayIntervalOfVoices(int32_t semitones, bool moveTo252) {
  // Voice 1 stays as the common lower note; just the upper one moves.
  SetVoicePitch(2, LiveVoices[1].Pitch + semitones);
  if (moveTo252) LiveVoices[1].X = LiveVoices[2].X = 252;
  StopAllVoices();
  PlayBothMarked();
}

void Rehear(int32_t code) {
  if (code == kNameIntervalYourAnswer) {
    N.YourAnswer.On = N.YourAnswer.On != 0 ? 0 : 1;
    PlayIntervalOfVoices(C.GivenAnswer, true);
    N.ShowingYourAnswer = 1;
    // The two flags exclude each other here, and DrawRehearScreen reads them to mark either the
    // learner's interval at 252 or the correct one at 392.
    N.PlayTogether = 0;
  } else {
    N.CorrectAnswerButton.On = N.CorrectAnswerButton.On != 0 ? 0 : 1;
    PlayIntervalOfVoices(N.CorrectAnswer, false);
    N.ShowingYourAnswer = 0;
    N.PlayTogether = 1;
  }
  StartChordPlayback(11, 0);
  SaveVoicesA();
  // Without the pause the count of 100 frames could run out and move the lesson on while the
  // learner is still listening.
  PauseRehear();
}

void HearInterval(int32_t k) {
  ButtonRecord& b = N.Hear[k];
  b.On = b.On != 0 ? 0 : 1;
  // The chosen interval is tried out on the live voices, so the question's own pitches are put
  // aside first. SaveVoicesA must come before RestoreVoicesC: with a question of 20 and 27,
  // hearing a Major 3rd gives the playback 20 and 24, while the live voices return to 20 and 27.
  SaveVoicesC();
  SetVoicePitch(2, LiveVoices[1].Pitch + k);
  LiveVoices[1].X = LiveVoices[2].X = 332;
  StopAllVoices();
  PlayVoice(1, 2);
  PlayVoice(2, 2);
  RecordPlayingSlots(2);
  // With these cleared, the drawing marks no notes for an interval that is not the one on the
  // staff.
  N.PlayTogether = N.PlayArpeggio = N.RootMode = N.ShowingYourAnswer = 0;
  StartChordPlayback(11, 0);
  SaveVoicesA();
  RestoreVoicesC();
  if (EarProgressStep(kNameIntervalUnit.list, C.Progress) == LessonStep::LetUserRehear) PauseRehear();
}

ButtonRecord* ActingButton(int32_t code) {
  // The code ranges are closed and do not overlap: 152 - 145 = 7 finds the Perfect 5th answer, and
  // 169 - 162 = 7 its hear button. The remaining codes are looked up in the table.
  if (code >= 140 && code <= 152) return &N.Answers[kNameIntervalAnswerBase - code];
  if (code >= 162 && code <= 174) return &N.Hear[code - kNameIntervalHearBase];
  for (const ButtonSpec& s : kPlainButtons)
    if (s.code == code) return &(N.*(s.record));
  return nullptr;
}
}  // namespace

void HandleNameIntervalLessonAction() {
  const int32_t code = RunToolkitActions(AnswerTemplate());
  // Nothing is left for this lesson once the shared actions have taken the code.
  if (code <= 0) return;
  if (code == kNameIntervalQuit) {
    EarQuit(kNameIntervalUnit, C);
    return;
  }
  if (code == kNameIntervalInstrumentList) {
    EarOpenInstrumentList(N.InstrumentList);
  } else if (code == kNameIntervalSimultanious || code == kNameIntervalSpatial || code == kNameIntervalArpeggiated ||
             code == kNameIntervalFromC || code == kNameIntervalHearButtons || code == kNameIntervalHalfChoices ||
             code == kNameIntervalQuarterChoices || code == kNameIntervalNotesOnStaff ||
             code == kNameIntervalRootNote) {
    Help(code);
  } else if (code >= 140 && code <= 152) {
    // Storing the answer is all that happens here. AnsweringStep sees a value of 0 or more at the
    // end of its next drawn frame and passes that on to the shared frame work.
    C.GivenAnswer = kNameIntervalAnswerBase - code;
    ButtonRecord& b = N.Answers[C.GivenAnswer];
    b.On = b.On != 0 ? 0 : 1;
  } else if (code == kNameIntervalYourAnswer || code == kNameIntervalCorrectAnswer) {
    Rehear(code);
  } else if (code == kNameIntervalPause) {
    // On flips between running and paused, and the caption with it. RehearStep reads On to decide
    // whether its count advances.
    if (N.Pause.On == 0) {
      N.Pause.On = 1;
      N.Pause.Caption = "Pause";
    } else {
      N.Pause.On = 0;
      N.Pause.Caption = "Continue";
    }
  } else if (code >= 162 && code <= 174) {
    HearInterval(code - kNameIntervalHearBase);
  } else {
    return;  // no action of this screen: the code stays
  }
  ButtonRecord* acting = ActingButton(code);
  if (acting != nullptr) acting->VisualState = IdleState;
  // The prompt is left alone when the list opens; other actions clear it.
  if (code != kNameIntervalInstrumentList) PromptLine.clear();
  // Reached by the codes handled above apart from Quit. It takes the code out, so that the same
  // click does not act again on the following frame.
  C.Actions.PendingAction = 0;
}

// --- drawing ----------------------------------------------------------------------

namespace {
void Text(const std::string& s, int32_t x, int32_t y, float r = 0.0f, float g = 0.0f, float b = 0.0f, float a = 0.4f) {
  DrawEarText(s, x, y, r, g, b, a);
}

void LargeText(const std::string& s, int32_t x, int32_t y) {
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawLargeText(TextFont, s, x, y);
}

// The same test as in SetVoicePitch, so the staff drawing and the stored spelling choose flats
// alike: 1 means that the plain spelling does not fit the interval.
int32_t SpellingMode() { return IsPlainIntervalSpelling(CurrentKey, LiveVoices[1], LiveVoices[2]) ? 0 : 1; }

void DrawVoicesNow() { DrawVoicesOnStaff(SpellingMode() != 0, CurrentKey, 0, 0, 0); }

void DrawHalfSteps() {
  DrawEarOutline(530, 585, 312, 620, 0.0f, 0.0f, 1.0f, 0.4f);
  Text("half", 528, 650);
  Text("steps", 528, 634);
  const VoiceRecord& a = LiveVoices[1];
  const VoiceRecord& b = LiveVoices[2];
  DrawVoiceStepConnector(0, 0, 0, 538, a.StaffCode, b.StaffCode - a.StaffCode, a.Pitch, b.Pitch);
}

// The panel names the interval the voices hold, on a green (translucent) ground.
void DrawInfoPanel() {
  // Static, so the values the panel works with last from one frame to the next; this lesson reads
  // none of them itself.
  static int32_t rootKey, pattern, inversion, step1, step2, step3, rootPitch, third, fifth, seventh;
  PackActiveVoices();
  DrawNoteInfoPanel(2, false, 0, 765, 1065, 685, 703, N.VoiceCount, CurrentKey, rootKey, pattern, inversion, step1,
                    step2, step3, rootPitch, third, fifth, seventh);
}

void DrawAnswerPanel() {
  DrawEarOutline(755, 1067, 130, 510, 0.0f, 0.0f, 0.8f, 0.4f);
  Text("Click the Interval Name you hear", 770, 488);
}

void DrawHearBox() {
  DrawEarOutline(85, 730, 130, 186, 0.0f, 0.0f, 0.8f, 0.4f);
  Text("Hear", 90, 170);
  Text("Interval: ", 90, 150);
}

void DrawCorrectName() {
  Text("Correct Answer:", 910, 449);
  // Guards the name table against an answer outside 0..12.
  if (N.CorrectAnswer >= 0 && N.CorrectAnswer < kIntervalCount) LargeText(NameIntervalNames[N.CorrectAnswer], 910, 424);
}

void DrawAnswerLabels() { DrawEarAnswerLabels(C.GivenAnswer == N.CorrectAnswer); }

// Draws the two voices with voice 2 at the given interval above voice 1 at x,
// then puts the live voices back.
void DrawIntervalAt(int32_t semitones, int32_t x, bool marked, bool halfSteps) {
  // The whole set is saved because SetVoicePitch may respell voice 1 as well, not just move voice
  // 2. The sounding marks are cleared afterwards so that they follow the argument alone.
  SaveVoicesC();
  SetVoicePitch(2, LiveVoices[1].Pitch + semitones);
  LiveVoices[1].X = LiveVoices[2].X = x;
  ClearVoicesSounding();
  if (marked) {
    MarkVoiceSounding(1);
    MarkVoiceSounding(2);
  }
  DrawVoicesNow();
  if (halfSteps) DrawHalfSteps();
  RestoreVoicesC();
}

// Runs before the frame is shown (EarSoundThenSwap): a sound it starts
// waits for no drawing.
void SoundStep() {
  StepWobble(WobbleCounter);
  // The playback works on set A while the voices being drawn wait in set B. Without the exchange,
  // a shifted place or a tried-out interval on the screen would change what is heard, and the
  // reverse.
  SaveVoicesBRestoreA();
  ChordPlaybackTick();
  RestoreVoicesB();
}

void DrawAnsweringNotes() {
  // Until the staff help is taken the notes must not be given away, so an icon at 332 shows that
  // something sounds. The root-note help is the exception and draws the voices.
  if (!N.NotesShown) {
    ClearVoicesSounding();
    if (N.RootMode) {
      MarkVoiceSounding(1);
      DrawVoicesNow();
    } else {
      if (N.PlayTogether || N.PlayArpeggio) MarkVoiceSounding(1);
      DrawSoundingIcon(332);
    }
    return;
  }
  if (N.PlayTogether) {
    ClearVoicesSounding();
    MarkVoiceSounding(1);
    MarkVoiceSounding(2);
  } else if (N.PlayArpeggio) {
    // The state of the playback tells which note is due: 15 marks the lower and 18 the upper. In
    // 16 and 17 the marks stay as they are, and in any other state they go out.
    const int32_t s = ChordPlaybackState;
    if (s == 15) {
      ClearVoicesSounding();
      MarkVoiceSounding(1);
    } else if (s == 18) {
      ClearVoicesSounding();
      MarkVoiceSounding(2);
    } else if (s != 16 && s != 17) {
      ClearVoicesSounding();
    }
  } else if (N.RootMode) {
    ClearVoicesSounding();
    MarkVoiceSounding(1);
  } else {
    ClearVoicesSounding();
  }
  DrawVoicesNow();
  DrawHalfSteps();
}

void DrawAnsweringScreen() {
  BeginScreenFrame();
  DrawEarTitle("Intervals: " + ProgressWords(ProgressName));
  DrawEarStaffBox();
  DrawEarStaff();
  DrawAnsweringNotes();
  DrawNameIntervalLessonScorePanel();
  DrawPointsToEarn();
  DrawAnswerPanel();
  Text("Get hints by", 910, 260);
  Text("clicking", 910, 240);
  Text("the buttons", 910, 220);
  Text("to the left", 910, 200);
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.0f);
  DrawEarNavigationBox(C, "Quit Exercise ....... ", 29);
  DrawEarLineAt120();
  DrawHearBox();
  DrawNameIntervalLessonQuitButton();
  DrawNameIntervalLessonButtons();
  // Drawn after the buttons, so that an open menu lies on top of them.
  DrawOpenList();
  DrawLessonHintBarOrAlert(4, "Click the corresponding Interval");
}

void DrawFeedbackScreen(int32_t f) {
  BeginScreenFrame();
  DrawEarTitle("Intervals: Feedback");
  DrawEarStaffBox();
  DrawEarStaff();
  DrawNameIntervalLessonScorePanel();
  DrawPointsToEarn();
  DrawAnswerPanel();
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.0f);
  DrawEarNavigationBox(C, "Quit Exercise ....... ", 29);
  if (N.HearButtonsShown) DrawHearBox();
  DrawAnswerLabels();
  if (f < 300) {
    // Goes from 0 at frame 240 through 125 at frame 270 and would reach 250 at frame 300, where
    // the notes take its place.
    DrawEarProgressBar(250.0 * (f - 240) / 60.0);
  } else if (f <= 354) {
    // FeedbackStep has already set voice 2 to the learner's answer for these frames.
    DrawVoicesNow();
    DrawHalfSteps();
  } else if (f <= 434) {
    // The learner's interval stands unmarked on the left, the correct one marked and with its half
    // steps on the right, as that is the one being played.
    DrawIntervalAt(C.GivenAnswer, 252, false, false);
    DrawIntervalAt(N.CorrectAnswer, 392, true, true);
    DrawInfoPanel();
    DrawCorrectName();
    // Brings the voices back to the middle for the frames after 434, which draw them directly with
    // the correct interval still in voice 2.
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = 332;
  } else {
    DrawVoicesNow();
    DrawHalfSteps();
    DrawCorrectName();
  }
  DrawNameIntervalLessonQuitButton();
  DrawNameIntervalLessonButtons();
  DrawEarLineAt120();
  DrawLessonHintBarOrAlert(3, "See the answer");
}

void DrawRehearScreen() {
  BeginScreenFrame();
  DrawEarTitle("Rehear Chords ");
  DrawEarNavigationBox(C, "Quit Exercise ... ", 25, 74, 81);
  DrawEarLineAt120();
  DrawEarStaffBox();
  DrawEarStaff();
  DrawAnswerLabels();
  DrawCorrectName();
  // The half-step box belongs to one interval at a time: the learner's while that is being
  // reheard, otherwise the correct one.
  DrawIntervalAt(C.GivenAnswer, 252, N.ShowingYourAnswer != 0, N.ShowingYourAnswer != 0);
  DrawIntervalAt(N.CorrectAnswer, 392, N.PlayTogether != 0, N.ShowingYourAnswer == 0);
  DrawInfoPanel();
  DrawNameIntervalLessonScorePanel();
  DrawPointsToEarn();
  DrawAnswerPanel();
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.0f);
  DrawNameIntervalLessonButtons();
  Text("Rehear Answer:", 910, 230);
  DrawNameIntervalLessonRehearButtons();
  if (N.Pause.On == 0) {
    Text("To go to the next Exercise", 770, 155);
    Text("Click Continue", 770, 135);
  }
  DrawHearBox();
  DrawNameIntervalLessonQuitButton();
  DrawOpenList();
  DrawLessonHintBarOrAlert(1, "Rehear chords");
}

// --- steps --------------------------------------------------------------------

void AnsweringStep() {
  if (!C.QuestionReady) BuildNameIntervalQuestion();
  // A waiting action takes the whole step: nothing is drawn or advanced, and its result shows in
  // the next frame.
  if (EarActionWaiting(C)) {
    HandleNameIntervalLessonAction();
    return;
  }
  DrawAnsweringScreen();
  SoundStep();
  EarSwap();
  // State 0 means that the playback is over, so no note is marked from the next frame on.
  if (ChordPlaybackState == 0) N.PlayTogether = N.PlayArpeggio = N.ShowingYourAnswer = N.RootMode = 0;
  // The test is for 0 or more, because 0 is a real answer, the Unison.
  EarAnsweringFrameEnd(kNameIntervalUnit, C, C.GivenAnswer >= 0);
  AdvanceNameIntervalLessonFrame();
}

void FeedbackStep() {
  if (EarActionWaiting(C)) {
    HandleNameIntervalLessonAction();
    return;
  }
  // Read before the shared frame work, which may change the frame or leave the step. The rest of
  // this frame then goes by one and the same number.
  const int32_t f = C.Frame.value;
  const FeedbackMoment moment = EarFeedbackFrameWork(kNameIntervalUnit, C, C.GivenAnswer == N.CorrectAnswer);
  // The lesson has already gone to another step, so drawing or advancing here would disturb it.
  if (moment == FeedbackMoment::Left) return;
  const int32_t low = LiveVoices[1].Pitch;
  // Both lie in 0..12 (the parts are checked at preparation); the guard keeps
  // a question without an answer button out of the statistics all the same.
  const bool countable = N.CorrectAnswer >= 0 && N.CorrectAnswer < kIntervalCount && C.GivenAnswer >= 0 &&
                         C.GivenAnswer < kIntervalCount;
  if (f == 240) {
    StopSource(Sources[4]);
    StopAllVoices();
    // Yellow marks what the learner chose. If it was right, the green set at 355 falls on the same
    // button and replaces it.
    if (countable) N.Answers[C.GivenAnswer].Kind = YellowFilledButton;
  }
  if (f >= 300 && f <= 354) {
    // Counted at this one frame, so an answer enters the statistics once although the block runs
    // for 55 frames.
    if (f == 300 && countable) CountIntervalAnswer(N.CorrectAnswer, C.GivenAnswer);
    SetVoicePitch(2, low + C.GivenAnswer);
    LiveVoices[1].X = LiveVoices[2].X = 252;
    // The sound starts 12 frames after the notes appear, and just once; the lines above repeat on
    // each frame to hold voice 2 at the learner's interval.
    if (f == 312) {
      StopAllVoices();
      PlayBothMarked();
      StartChordPlayback(11, 0);
      SaveVoicesA();
    }
  } else if (f == 355) {
    StopSource(Sources[1]);
    // Set once and then kept: the later feedback frames rely on voice 2 holding the correct
    // interval.
    SetVoicePitch(2, low + N.CorrectAnswer);
    StopAllVoices();
    PlayBothMarked();
    StartChordPlayback(11, 0);
    SaveVoicesA();
    if (countable) N.Answers[N.CorrectAnswer].Kind = GreenFilledButton;
  } else if (f == 415) {
    StopAllVoices();
  }
  if (moment == FeedbackMoment::Scored) {
    // The rehear step then starts with neither interval marked as sounding.
    N.ShowingYourAnswer = 0;
    N.PlayTogether = 0;
  }
  DrawFeedbackScreen(f);
  SoundStep();
  EarSwap();
  AdvanceNameIntervalLessonFrame();
}

void RehearStep() {
  if (EarActionWaiting(C)) {
    HandleNameIntervalLessonAction();
    return;
  }
  N.HearButtonsShown = 1;
  DrawRehearScreen();
  SoundStep();
  EarSwap();
  // Takes the marks off the voices when the playback has no count left, which can be before its
  // state returns to 0.
  if (ChordPlaybackCountdown == 0) ClearVoicesSounding();
  if (ChordPlaybackState == 0) N.PlayTogether = N.ShowingYourAnswer = 0;
  bool movedOn = false;
  if (C.Frame.value >= 100) {
    movedOn = true;
    // With exercises left, clearing QuestionReady makes the next answering step build a new
    // question.
    if (C.ExercisesToDo > 0) {
      C.QuestionReady = 0;
      C.LessonPhase = 2;
      NextNameIntervalLessonPhase();
    } else {
      // Goes back into feedback one frame past the scoring frame 434, so the same answer is not
      // scored a second time.
      SetEarFrame(C, 435);
      C.Progress = EarProgressValue(kNameIntervalUnit.list, LessonStep::ExerciseFeedback);
    }
  }
  // The count stands still while paused; the frame that moves on always
  // advances, which takes the hold of the next step's start.
  if (movedOn || N.Pause.On == 1) AdvanceNameIntervalLessonFrame();
}
}  // namespace

void DrawNameIntervalLessonQuitButton() { DrawButton(N.Quit); }

void DrawNameIntervalLessonButtons() {
  for (ButtonRecord* b : {&N.HearButtons, &N.HalfChoices, &N.QuarterChoices, &N.NotesOnStaff, &N.Simultanious,
                          &N.Arpeggiated, &N.FromC, &N.Spatial, &N.RootNote, &N.InstrumentList})
    DrawButton(*b);
  // The same Offered cells are read by AnsweringButtonAllowed, so a button that is not drawn
  // cannot be hit while answering.
  for (int32_t k = 12; k >= 0; --k)
    if (N.Offered[k]) DrawButton(N.Answers[k]);
  if (N.HearButtonsShown)
    for (ButtonRecord& b : N.Hear) DrawButton(b);
}

void DrawNameIntervalLessonRehearButtons() {
  DrawButton(N.YourAnswer);
  DrawButton(N.CorrectAnswerButton);
  DrawButton(N.Pause);
}

void NameIntervalLessonDisplay() {
  EarRunDisplay(kNameIntervalUnit, C,
                {.handleAction = HandleNameIntervalLessonAction,
                 .statisticsHook = NameIntervalLessonStatisticsHook,
                 .answering = AnsweringStep,
                 .feedback = FeedbackStep,
                 .rehear = RehearStep});
}

// --- input ------------------------------------------------------------------------

void NameIntervalLessonKeyboard(unsigned char key, int, int) {
  EarLessonKeyboard(kNameIntervalUnit, C, key, CurrentTemplate());
}
void NameIntervalLessonSpecialKey(int, int, int) {}
void NameIntervalLessonMouse(int button, int state, int x, int y) {
  // The function itself is handed over, not a finished template, so the mouse handling can ask for
  // the template of the step that is current at that moment.
  EarTemplateMouse(kNameIntervalUnit, C, CurrentTemplate, button, state, x, y);
}
void NameIntervalLessonMotion(int x, int y) { TemplateMotion(CurrentTemplate(), x, y); }
void NameIntervalLessonPassiveMotion(int x, int y) { TemplatePassiveMotion(CurrentTemplate(), x, y); }

HitOrders NameIntervalLessonHitOrders() { return SameHitOrders(CurrentTemplate().buttons); }
