/*
 * Plays a single note, an interval, a triad or a seventh chord and has the learner describe it
 * through drop-down lists: kind, root note, octave, quality and inversion.
 * DescribeSoundLessonDisplay runs one step per call, from preparation through answering, feedback
 * and rehear to statistics, and the progress value decides which. Presses arrive as action codes;
 * the steps hand them to HandleDescribeSoundLessonAction before they draw. Sound and notation
 * share the global live and played voices, so both are rebuilt from the stored question or answer
 * whenever needed. CreateDescribeSoundLessonButtons must run before pointer input, because it
 * fills the hit-test orders.
 */
#include "lessons/chords/describe_sound.h"

#include <AL/al.h>
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <array>
#include <utility>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/arrows.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/note_names.h"
#include "music/note_panel.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/spelling.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/staff_symbols.h"
#include "singing/take_cells.h"

// Index: unit and name tables; button tables and hit-test orders; sound
// building; question start; check, judging, points; actions; the steps;
// drawing; input.

DescribeSoundLessonCells DescribeSound;

// The numbers 60, 103 and 244 stand here for the shared ear routines and again as literals in
// FeedbackStep, so a change to the feedback timing has to touch both places. The same holds for
// the 100 points, which StartDescribeSoundQuestion also sets itself. The points cell named here is
// the one AddDescribeSoundPoints adds to and PreparationStep zeroes.
const EarLessonUnit kDescribeSoundUnit = {
    .list = ProgressList::P1,
    .exerciseType = -1,  // the lesson file names SeventhChord, whose cell this lesson fills
    .pointsCell = &SeventhChordPoints,
    .pointsAtNewQuestion = 100,
    .feedbackStart = 60,
    .feedbackJump = 103,
    .scoringFrame = 244,
    .nextQuestionSetsFrame = true,
    .nextPhaseZeroesFrame = false,
    .loadingPanel = true,
    .loadingQuitLabel = "Quit Exercise ....... ",
    .loadingQuitLabelY = 32,
    .alert = {"Click \"Quit\" to return", "to the lessons choice menu", ""},
    .stops = {.narrator = 18501,
              .phase = 18505,
              .quitStop = 18506,
              .quitDetach = 18507,
              .unnamedProgress = 18508,
              .frame0 = 18509,
              .buffer = 18510,
              .clip = 18511,
              .frame40 = 18513,
              .idleProgress = 18515,
              .partTooWide = 0,
              .partTooNarrow = 0},
};

namespace {
// Short names for the one global record and the shared frame cells inside it; a write through
// either is a write to DescribeSound.
DescribeSoundLessonCells& D = DescribeSound;
EarLessonCells& C = DescribeSound.Frame;

// The position in this table is the kind itself: the item chosen in the list is stored unchanged
// as AnswerKind, and kind k has k + 1 notes. The last entry lets the learner take the choice back.
constexpr const char* kSoundKindNames[5] = {"Single Note", "Interval", "Triad", "Seventh Chord", "unknown"};
constexpr const char* kPitchClassNames[13] = {"C",     "C#/Db", "D", "D#/Eb", "E",     "F",      "F#/Gb",
                                              "G",     "G#/Ab", "A", "A#/Bb", "B",     "unknown"};
// Indexed by the stored octave, which is one less than the printed digit: stored 3 shows "4". The
// octave list offers "2" to "6", stored as 1 to 5.
constexpr const char* kOctaveDigits[8] = {"1", "2", "3", "4", "5", "6", "7", "unknown"};
constexpr const char* kIntervalNames[14] = {"Unison",   "Minor2", "Major2", "Minor3", "Major3",
                                            "Perfect4", "Tritone", "Perfect5", "Minor6", "Major6",
                                            "Minor7",   "Major7", "Octave", "unknown"};
// The order has to match the ChordQuality values. A chosen item is stored as the quality without
// conversion, then compared with the generated quality and used again as index for the caption.
constexpr const char* kChordQualityNames[11] = {"unknown",        "BassNote",   "major",    "minor",
                                                "augmented",      "diminished", "dominant", "halfDiminished",
                                                "minorMajor",     "augmentedMajor", "augmentedWithDouble"};
// Here "unknown" comes last, because the table is indexed by the stored inversion, where 0 is root
// position. The list the learner opens has "unknown" first, so ApplyListChoice subtracts 1 from
// the item.
constexpr const char* kInversionNames[5] = {"RootPosition", "FirstInversion", "SecondInversion", "ThirdInversion",
                                            "unknown"};
// The names the judging accepts for a pitch class (sharp and flat).
constexpr const char* kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Entry k must name the same key as entry k of kSharpNames: the judging takes one index and
// accepts either spelling, so for index 1 both "C#" and "Db" count.
constexpr const char* kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Texts of the description, by interval in semitones and by chord quality.
constexpr const char* kIntervalDescriptions[13] = {"Unison",      "minor 2nd", "Major 2nd", "minor 3rd", "Major 3rd",
                                                   "Perfect 4th", "TriTone",   "Perfect 5th", "minor 6th",
                                                   "Major 6th",   "minor 7th", "Major 7th", "Octave"};
// Ten entries for the qualities 0 to 9; DrawDescription reads only 2 to 9, so a larger quality
// never reaches past the end.
constexpr const char* kQualityDescriptions[10] = {"",         "",          "Major",          "Minor",      "Augmented",
                                                  "Diminished", "Dominant", "HalfDiminished", "MinorMajor",
                                                  "augmentedMajor"};
constexpr const char* kInversionDescriptions[5] = {"Root Position", "First Inversion", "Second Inversion",
                                                   "Third Inversion", "UnknownInversion"};

// --- button tables ------------------------------------------------------------

struct ButtonSpec {
  // A pointer to member rather than an address, which lets the table be constexpr and be matched
  // against a member without naming the record instance.
  ButtonRecord DescribeSoundLessonCells::*record;
  int32_t kind;
  int32_t x1, x2, y1, y2;
  const char* caption;
  int32_t code;
  const char* click;
  const char* held;
};

// One row feeds both CreateButton (rectangle, caption) and the hit-test orders (code, click and
// held texts), so a button is changed in one place. Rows marked DropDownButton have no held text
// because they act on the press, not on the release.
constexpr ButtonSpec kButtons[] = {
    {&DescribeSoundLessonCells::QuitButton, PushButton, 810, 859, 28, 46, "Quit", kDescribeSoundQuit,
     "Click to return to the lessons choice menu", "Release Button to return to the lessons choice menu"},
    {&DescribeSoundLessonCells::InstrumentList, DropDownButton, 290, 410, 224, 242, "Flute",
     kDescribeSoundInstrumentList, "Click for instrument menu", nullptr},
    {&DescribeSoundLessonCells::SimultaniousButton, PushButton, 135, 250, 279, 297, "Simultaneous",
     kDescribeSoundSimultanious, "Click to hear the chord", "Release Button to hear the chord"},
    {&DescribeSoundLessonCells::SpatialButton, PushButton, 255, 370, 279, 297, "Spatial", kDescribeSoundSpatial,
     "Click to hear the notes spatially distributed", "Release Button to hear the notes spatially distributed"},
    {&DescribeSoundLessonCells::ArpeggiatedButton, PushButton, 375, 490, 279, 297, "Arpeggiated",
     kDescribeSoundArpeggiated, "Click to hear one note after the other",
     "Release Button to hear one note after the other"},
    {&DescribeSoundLessonCells::RootNoteButton, PushButton, 255, 370, 257, 275, "Root Note", kDescribeSoundRootNote,
     "Click to see the root note", "Release Button to see the root note"},
    {&DescribeSoundLessonCells::HearButtonsButton, PushButton, 135, 250, 257, 275, "Hear Buttons",
     kDescribeSoundHearButtons, "Click to see the hear buttons", "Release Button to see the hear buttons"},
    {&DescribeSoundLessonCells::OnStaffButton, PushButton, 375, 490, 257, 275, "On Staff", kDescribeSoundOnStaff,
     "Click to see the notes on the staff", "Release Button to see the notes on the staff"},
    {&DescribeSoundLessonCells::CheckAnswerButton, PushButton, 713, 853, 216, 234, "Check Answer",
     kDescribeSoundCheckAnswer, "Click to check your answer", "Release Button to check your answer"},
    {&DescribeSoundLessonCells::InversionList, DropDownButton, 700, 890, 285, 303, "unknown",
     kDescribeSoundInversionList, "Click for Inversion menu", nullptr},
    {&DescribeSoundLessonCells::SoundKindList, DropDownButton, 700, 890, 469, 487, "unknown",
     kDescribeSoundSoundKindList, "Click for Sound kind menu", nullptr},
    {&DescribeSoundLessonCells::NoteNameList, DropDownButton, 700, 890, 423, 441, "unknown",
     kDescribeSoundNoteNameList, "Click for Note name menu", nullptr},
    {&DescribeSoundLessonCells::OctaveList, DropDownButton, 700, 890, 377, 395, "unknown", kDescribeSoundOctaveList,
     "Click for Octave menu", nullptr},
    {&DescribeSoundLessonCells::QualityList, DropDownButton, 700, 890, 331, 349, "unknown",
     kDescribeSoundQualityList, "Click for Quality menu", nullptr},
    {&DescribeSoundLessonCells::HearOctaveList, DropDownButton, 220, 250, 190, 208, "4",
     kDescribeSoundHearOctaveList, "Click for HearOctave menu", nullptr},
    {&DescribeSoundLessonCells::YourAnswerButton, PushButton, 725, 840, 167, 185, "Your Answer",
     kDescribeSoundYourAnswer, "Click to hear your answer", "Release Button to hear your answer"},
    {&DescribeSoundLessonCells::CorrectAnswerButton, PushButton, 845, 980, 167, 185, "Correct Answer",
     kDescribeSoundCorrectAnswer, "Click to hear the correct answer", "Release Button to hear the correct answer"},
    {&DescribeSoundLessonCells::PauseButton, PushButton, 810, 900, 53, 71, "Pause", kDescribeSoundPause,
     "Click to pause and rehear the chords", "Release Button to pause and rehear the chords"},
};

// Holds only the left and lower edges; creation adds a width of 55 and a height of 18, so "  C" at
// 171, 138 reaches to 226, 156.
struct HearSpec {
  const char* caption;
  int32_t x1, y1;
};
// By pitch class: the naturals in one row, the black keys in the row above.
constexpr HearSpec kHearSpecs[kHearNoteCount] = {
    {"  C", 171, 138}, {"C#/Db", 201, 162}, {"  D", 231, 138}, {"D#/Eb", 261, 162},
    {"  E", 291, 138}, {"  F", 351, 138},   {"F#/Gb", 381, 162}, {"  G", 411, 138},
    {"G#/Ab", 441, 162}, {"  A", 471, 138}, {"A#/Bb", 501, 162}, {"  B", 531, 138}};
// These strings must outlive the hit-test orders, which keep their c_str pointers. Assigning to
// one of them later can leave such a pointer dangling, so the orders have to be rebuilt after any
// change.
std::string HearClick[kHearNoteCount];
std::string HearHeld[kHearNoteCount];

// Linear search by member. A member without a row yields the first row, Quit, so a new button
// needs its row before it is put into an order.
const ButtonSpec& SpecOf(ButtonRecord DescribeSoundLessonCells::*record) {
  for (const ButtonSpec& s : kButtons)
    if (s.record == record) return s;
  return kButtons[0];
}

using M = ButtonRecord DescribeSoundLessonCells::*;

// Push buttons and drop-downs use different code fields of ScreenButton: an opener fills the first
// and leaves the second 0, a push button does the reverse. Exactly one of the two is therefore
// nonzero for the codes in the table.
ScreenButton Entry(M record) {
  const ButtonSpec& s = SpecOf(record);
  const bool opener = s.kind == DropDownButton;
  return {&(D.*record), opener ? s.code : 0, opener ? 0 : s.code, s.click, s.held};
}

// Calls c_str on the hint strings, so it may run only after creation has filled HearClick and
// HearHeld for this k.
ScreenButton HearEntry(int32_t k) {
  return {&D.HearNoteButtons[k], 0, kDescribeSoundHearNoteBase + k, HearClick[k].c_str(), HearHeld[k].c_str()};
}

// Hit-test orders by progress and handler. The hear buttons and their octave
// list take part only while they are shown.
std::array<ScreenButton, 27> AnswerMouseOrder;   // also the hover order
// The sizes are counted by hand and the filling code does not check them: 7 buttons, 12 notes and
// Quit make 20 here, and 13 + 12 + 1 + 1 make the 27 above. Adding a button to an order means
// raising its size.
std::array<ScreenButton, 20> AnswerMotionOrder;
std::array<ScreenButton, 17> RehearMouseOrder;
std::array<ScreenButton, 16> RehearMotionOrder;  // also the hover order
// Used for the steps that are neither answering nor rehearing, so during loading and feedback Quit
// is the one button that can be hit.
std::array<ScreenButton, 1> QuitOrder;

// The twelve note buttons lie in one array, so a pointer range covers them; the octave list is a
// separate member and is compared on its own.
bool IsHearRecord(const ButtonRecord* r) {
  return r == &D.HearOctaveList || (r >= &D.HearNoteButtons[0] && r <= &D.HearNoteButtons[kHearNoteCount - 1]);
}

// Answers for position i of an order: false beyond its end and false for a hear control while
// ShowHearButtons is 0. Without this the undrawn keys would still react to a press on their place.
template <std::size_t N>
bool HearShownOr(const std::array<ScreenButton, N>& order, std::size_t i) {
  return i < N && (!IsHearRecord(order[i].record) || D.ShowHearButtons != 0);
}
bool AnswerMouseAllowed(std::size_t i) { return HearShownOr(AnswerMouseOrder, i); }
bool AnswerMotionAllowed(std::size_t i) { return HearShownOr(AnswerMotionOrder, i); }
bool RehearMouseAllowed(std::size_t i) { return HearShownOr(RehearMouseOrder, i); }
bool RehearMotionAllowed(std::size_t i) { return HearShownOr(RehearMotionOrder, i); }

// The progress values in which the pointer is listened to; in the others presses and motion are
// turned away before any button is tested.
bool AcceptsPointer() {
  const int32_t p = C.Progress;
  return p == 0 || p == 3 || p == 4 || p == 5 || p == 15;
}

void ApplyListChoice(int32_t listId, int32_t item);

// Parts of the template that do not depend on the step. TemplateFor adds the order and its filter,
// so the two must be taken together.
ScreenTemplate BaseTemplate() {
  ScreenTemplate t;
  t.cells = &C.Actions;
  t.acceptsInput = AcceptsPointer;
  t.buttonHit = DescribeSoundLessonButtonHit;
  t.applyListChoice = ApplyListChoice;
  return t;
}

enum class Handler { Mouse, Motion, Hover };

// Chooses the order from the current step and the kind of event. Hover follows the press order
// while answering but the motion order while rehearing, where it leaves out the hear octave list.
// The template is made anew for each event, so it reflects the progress of that moment.
ScreenTemplate TemplateFor(Handler h) {
  ScreenTemplate t = BaseTemplate();
  const LessonStep step = EarProgressStep(ProgressList::P1, C.Progress);
  if (step == LessonStep::GetExerciseAnswer) {
    if (h == Handler::Motion) {
      t.buttons = AnswerMotionOrder;
      t.buttonAllowed = AnswerMotionAllowed;
    } else {
      t.buttons = AnswerMouseOrder;
      t.buttonAllowed = AnswerMouseAllowed;
    }
  } else if (step == LessonStep::LetUserRehear) {
    if (h == Handler::Mouse) {
      t.buttons = RehearMouseOrder;
      t.buttonAllowed = RehearMouseAllowed;
    } else {
      t.buttons = RehearMotionOrder;
      t.buttonAllowed = RehearMotionAllowed;
    }
  } else {
    t.buttons = QuitOrder;
  }
  return t;
}

// Visits the buttons of the table and then the twelve note buttons, which have no row there; a
// loop over kButtons alone would miss them.
template <typename F>
void ForEachButton(F f) {
  for (const ButtonSpec& s : kButtons) f(D.*(s.record));
  for (ButtonRecord& b : D.HearNoteButtons) f(b);
}

// The five lists that hold the answer. They are recoloured together in feedback and turned back
// into drop-downs for the next question; the instrument and hear octave lists are left out because
// they are not judged.
ButtonRecord* AnswerLists[5] = {&D.SoundKindList, &D.NoteNameList, &D.OctaveList, &D.QualityList, &D.InversionList};

// --- voices -------------------------------------------------------------------

void SetPitch(VoiceRecord& v, int32_t pitch) {
  v.Pitch = pitch;
  v.StaffCode = SemitoneToStaffCode(pitch);
}

// Voices are counted from 1, so slot 0 is left untouched here and in the other voice loops.
void CopyLiveToPlayed() {
  for (int32_t k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
}

void SetColumn(int32_t x) {
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].X = x;
}

// Turns the column into a pan, with 332 as the centre and 96 units as 100: x 332 gives 0, x 380
// gives 50 and x 284 gives -50. It must run after the columns are set. Without a sound layer
// nothing is done.
void PanVoicesByX() {
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  if (layer == nullptr) return;
  for (int32_t k = 1; k <= 4; ++k)
    SetSourcePan(layer->VoiceSource(k), Round((LiveVoices[k].X - 332) / 96.0 * 100.0), LiveVoices[k].SourcePosition);
}

// Played voices 1..n started together, each marked sounding.
void PlayPlayedTogether(int32_t n) {
  for (int32_t j = 1; j <= n; ++j) {
    PlayVoice(PlayedVoices[j].Number, n);
    MarkVoiceSounding(PlayedVoices[j].Number);
  }
  RecordPlayingSlots(n);
}

// Gives a usable kind for playing and drawing even while none is chosen: anything outside 0 to 3
// counts as 3, a seventh chord. The result plus 1 is then a valid voice count.
int32_t AnsweredKind() { return D.AnswerKind >= 0 && D.AnswerKind <= 3 ? D.AnswerKind : 3; }
}  // namespace

// --- sound building ---------------------------------------------------------------

bool BuildDescribeSoundLessonAnswerSound(int32_t kind) {
  bool flat = false;
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = 0;
  if (kind >= 0 && kind <= 3) {
    VoiceRecord& root = LiveVoices[1];
    SetPitch(root, PitchClassOctaveToSemitone(D.AnswerNote[kind], D.AnswerOctave[kind]));
    root.Active = 1;
    if (kind == SoundInterval) {
      SetPitch(LiveVoices[2], root.Pitch + D.AnswerQuality[1]);
      LiveVoices[2].Active = 1;
      flat = !IsPlainIntervalSpelling(0, LiveVoices[1], LiveVoices[2]);
    } else if (kind >= SoundTriad) {
      VoiceRecord copy;
      for (int32_t n = 2; n <= kind + 1; ++n)
        BuildChordVoice(0, 12, 51, false, n, kind, D.AnswerQuality[kind], D.AnswerInversion[kind], root.Pitch, copy);
    }
  }
  CopyLiveToPlayed();
  return flat;
}

// Rebuilds the question from its stored root, interval, quality and inversion, because the live
// voices are overwritten by the learner's answer and by drawing. The root comes by value, so
// changing the live voices cannot disturb the caller's copy. With spatial set the voices are
// spread again, which keeps a rebuilt chord in the arrangement the learner chose.
bool BuildDescribeSoundLessonQuestionSound(bool spatial, int32_t kind, VoiceRecord rootVoice, int32_t interval,
                                           int32_t quality, int32_t inversion) {
  bool flat = false;
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = 0;
  if (kind >= 0 && kind <= 3) {
    LiveVoices[1] = rootVoice;
    // Live voice 1 is the root in every build, so it carries number 1 (the
    // played voices name live voices by number).
    LiveVoices[1].Number = 1;
    LiveVoices[1].Active = 1;
    const int32_t r = LiveVoices[1].Pitch;
    if (kind == SoundInterval) {
      SetPitch(LiveVoices[2], r + interval);
      LiveVoices[2].Active = 1;
      flat = !IsPlainIntervalSpelling(0, LiveVoices[1], LiveVoices[2]);
    } else if (kind >= SoundTriad) {
      for (int32_t n = 2; n <= kind + 1; ++n) {
        if (quality == RandomNotes) {
          // Random notes have no rule to rebuild them by: the notes first
          // played stand, so the rebuilt sound is the one that was heard.
          SetPitch(LiveVoices[n], D.QuestionVoices[n].Pitch);
          LiveVoices[n].Active = 1;
        } else {
          VoiceRecord copy;
          BuildChordVoice(0, 12, 51, false, n, kind, quality, inversion, r, copy);
        }
      }
    }
    if (spatial) SpreadVoicesSpatially(kind + 1);
  }
  CopyLiveToPlayed();
  return flat;
}

// Trial build that tells whether a described chord lies within pitches 3 to 51. The live voices
// are used as scratch space, saved in set C and put back once the test is done.
bool BuildDescribeSoundLessonChord(int32_t kind, int32_t pitchClass, int32_t octave, int32_t quality,
                                   int32_t inversion) {
  SaveVoicesC();
  const int32_t root = PitchClassOctaveToSemitone(pitchClass, octave);
  if (root > 51) return false;
  // Triads are built with the seventh chord routines, whose lower three notes are the triad
  // wanted: a dominant seventh for major, a half diminished one for diminished. Only voices 1 and
  // 3 are then measured, so the unwanted seventh cannot make a triad fail.
  int32_t top = 3;
  bool built = true;
  if (kind == SoundTriad) {
    switch (quality) {
      case Major: SetDominant7Voices(root, inversion); break;
      case Minor: SetMinor7Voices(root, inversion); break;
      case Augmented: SetAug7Voices(root, inversion); break;
      case Diminished: SetHalfDim7Voices(root, inversion); break;
      default: built = false;
    }
  } else {
    top = 4;
    switch (quality) {
      case Major: SetMajor7VoicesInv(root, inversion); break;
      case Minor: SetMinor7VoicesInv(root, inversion); break;
      case Augmented: SetAug7VoicesInv(root, inversion); break;
      case Diminished: SetDim7VoicesInv(root, inversion); break;
      case Dominant: SetDominant7VoicesInv(root, inversion); break;
      case halfDiminished: SetHalfDim7VoicesInv(root, inversion); break;
      case minorMajor: SetMinorMajor7VoicesInv(root, inversion); break;
      case augmentedMajor: SetAugMajor7VoicesInv(root, inversion); break;
      default: built = false;
    }
  }
  // A quality without a builder has no chord to place.
  bool fits = false;
  if (built) {
    // Inverted chords are measured an octave lower than they were built. In root position the top
    // voice may reach 51; in an inversion a built top of 63 still passes, as 63 - 12 is 51, and
    // voice 1 must be at least 15.
    const int32_t shift = inversion == 0 ? 0 : 12;
    fits = LiveVoices[1].Pitch - shift >= 3 && LiveVoices[top].Pitch - shift <= 51;
  }
  RestoreVoicesC();
  return fits;
}

// --- question start ------------------------------------------------------------------

int32_t DrawDescribeSoundNoteCount(int32_t (*below)(int32_t)) {
  int32_t n = below(4) + 1;
  if (n <= 2) n = below(4) + 1;
  if (n == 1) n = below(4) + 1;
  return n;
}

namespace {
// An augmented triad or a diminished seventh is the same chord in root
// position on its bass: the lowest note becomes voice 1.
void RenumberSymmetricChord(int32_t n) {
  // Row inv lists which old voice moves into each place. An augmented triad C E G# in first
  // inversion has E lowest; row 1 is 2, 3, 1, so E becomes voice 1, G# voice 2 and C voice 3. Row
  // 0 is the identity and is not used.
  static constexpr int32_t kAugmented[3][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}};
  static constexpr int32_t kDiminished[4][4] = {{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}};
  const int32_t inv = D.GeneratedInversion;
  const int32_t* order = nullptr;
  if (n == 3 && D.GeneratedQuality == Augmented && (inv == 1 || inv == 2)) order = kAugmented[inv];
  if (n == 4 && D.GeneratedQuality == Diminished && inv >= 1 && inv <= 3) order = kDiminished[inv];
  // Other chords, and symmetric ones already in root position, keep their numbering.
  if (order == nullptr) return;
  // The copy is needed because the places are filled one after another; reading from LiveVoices
  // directly would pick up voices already moved.
  VoiceRecord old[5];
  for (int32_t k = 1; k <= 4; ++k) old[k] = LiveVoices[k];
  for (int32_t k = 1; k <= n; ++k) {
    LiveVoices[k] = old[order[k - 1]];
    LiveVoices[k].Number = k;
  }
  // Root and inversion change together: the answer now expected is root position on the lowest
  // note, and the judging compares with these values.
  D.RootVoice = LiveVoices[1];
  D.GeneratedInversion = 0;
  PackActiveVoices();  // the played order follows the new numbering, lowest first
}

// Puts the answer and its controls back to the start. Captions and stored values are separate, so
// each pair has to be reset together, such as hear octave "4" with the stored 3.
void ResetAnswerControls() {
  D.InstrumentList.Caption = "Flute";
  D.Instrument = Flute;
  D.CheckRequested = 0;
  for (ButtonRecord* help :
       {&D.SpatialButton, &D.ArpeggiatedButton, &D.RootNoteButton, &D.HearButtonsButton, &D.OnStaffButton})
    EarFreshenHelp(*help);
  D.CheckAnswerButton.Kind = PushButton;
  D.InversionList.Caption = "unknown";
  D.SoundKindList.Caption = "unknown";
  D.NoteNameList.Caption = "unknown";
  D.OctaveList.Caption = "unknown";
  D.QualityList.Caption = "unknown";
  // Feedback has left these lists yellow or green; as drop-downs they look open for an answer
  // again.
  for (ButtonRecord* list : AnswerLists) list->Kind = DropDownButton;
  D.AnswerKind = SoundNoKind;
  // Each kind keeps its own note, octave, quality and inversion, so switching the kind and back
  // does not lose a choice. The interval slot gets its own "none" value because its quality counts
  // semitones, not chord qualities.
  for (int32_t k = 0; k < 4; ++k) {
    D.AnswerNote[k] = kNoPitchClass;
    D.AnswerOctave[k] = kNoOctave;
    D.AnswerQuality[k] = k == SoundInterval ? kNoInterval : kNoQuality;
    D.AnswerInversion[k] = kNoInversion;
  }
  for (ButtonRecord& b : D.HearNoteButtons) b.Kind = PushButton;
  D.HearOctaveList.Caption = "4";
  D.HearOctave = 3;
  D.YourAnswerButton.Kind = PushButton;
  D.CorrectAnswerButton.Kind = PushButton;
  D.PauseButton.On = 1;
  D.PauseButton.Caption = "Pause";
}
}  // namespace

// Makes a new question, sounds it and opens it for answering. The order matters: the voices are
// built and renumbered first, then stored as root and QuestionVoices, and only then played and
// saved for the chord player. QuestionReady is set last, which keeps AnsweringStep from starting
// another one on its next call.
void StartDescribeSoundQuestion() {
  D.QuestionInterval = kNoInterval;
  D.QuestionQuality = kNoQuality;
  D.QuestionInversion = kNoInversion;
  for (int32_t k = 1; k <= 4; ++k) {
    LiveVoices[k].Active = 0;
    LiveVoices[k].Instrument = Flute;
  }
  CopyLiveToPlayed();

  const int32_t n = DrawDescribeSoundNoteCount(RandomBelow);
  D.QuestionNoteCount = n;
  D.QuestionKind = n - 1;
  const ExercisePart& part = ExerciseParts[C.PartIndex];
  VoiceRecord copy;
  if (n <= 2) {
    // A single note anywhere from D2 to C6 on the white keys (any key in a
    // part of random notes); an interval's lower note up to C5.
    const bool chromatic = n == 1 && part.Mode == 4;
    // The upper limit is 39 for an interval because up to 12 semitones are added: 39 + 12 is 51,
    // the highest pitch allowed.
    BuildChordVoice(0, 3, n == 1 ? 51 : 39, chromatic, 1, 2, D.GeneratedQuality, D.GeneratedInversion, 0, copy);
    LiveVoices[1].Active = 1;
    if (n == 2) {
      int32_t interval = RandomBelow(13);
      // A unison is drawn again once, so it stays possible but rare: with an even draw of 13
      // values it comes in 1 of 169 intervals.
      if (interval == 0) interval = RandomBelow(13);
      D.QuestionInterval = interval;
      // Copying the whole record gives the upper note the instrument and active state of the lower
      // one; number and pitch are then its own.
      LiveVoices[2] = LiveVoices[1];
      LiveVoices[2].Number = 2;
      SetPitch(LiveVoices[2], LiveVoices[1].Pitch + interval);
    }
    // Notes and intervals have no inversion. Storing kNoInversion makes an inversion list left at
    // "unknown" count as right in the judging.
    D.GeneratedQuality = 0;
    D.GeneratedInversion = kNoInversion;
    CopyLiveToPlayed();
    D.RootVoice = LiveVoices[1];
  } else {
    GenerateExerciseChord(true, false, n, C.PartIndex, D.RootVoice, D.GeneratedQuality, D.GeneratedInversion);
    RenumberSymmetricChord(n);
  }
  // The root is live voice 1 (the generator keeps it there).
  D.RootVoice = LiveVoices[1];
  D.RootVoice.Number = 1;
  // Taken after the renumbering, so a chord of random notes is rebuilt later with the same voice
  // numbers it was first played with.
  for (int32_t k = 1; k <= 4; ++k) D.QuestionVoices[k] = LiveVoices[k];
  UpdatePlayedVoiceCount();
  D.QuestionQuality = D.GeneratedQuality;
  D.QuestionInversion = D.GeneratedInversion;

  ResetAnswerControls();
  CurrentKey = 0;
  SetKeyAccidentals(0);
  StopAllVoices();
  PlayPlayedTogether(n);
  // Unlike the replays after a button, which start with request 11 and no wait, the first sound
  // uses request 13 with a wait of 10.
  StartChordPlayback(13, 10);
  SaveVoicesA();

  PointsToEarn = 100;
  D.ShowOnStaff = 0;
  D.RootSounding = 0;
  D.HiddenVoices[0] = D.HiddenVoices[1] = D.HiddenVoices[2] = 0;
  D.ShowHearButtons = 0;
  D.Spatial = 0;
  D.QuestionSounding = 1;
  D.AnswerSounding = 0;
  D.ArpeggioSounding = 0;
  C.QuestionReady = 1;
}

// --- check, judging, points ---------------------------------------------------------

bool CheckDescribeSoundAnswer() {
  auto refuse = [](const char* l1, const char* l2, const char* l3) {
    SetAlertLines(l1, l2, l3);
    D.CheckRequested = 0;
    return false;
  };
  const int32_t k = D.AnswerKind;
  if (k < 0 || k > 3) return refuse("The number of Notes", "must be at least one!", "");
  const int32_t note = D.AnswerNote[k];
  const int32_t octave = D.AnswerOctave[k];
  const int32_t quality = D.AnswerQuality[k];
  const int32_t inversion = D.AnswerInversion[k];
  if (note < 0 || note > 11) return refuse("The root note", "must have a name", "");
  if (octave < 1 || octave > 5) return refuse("You must set", "an octave number", "");
  // Pitch 3 is C2 and 51 is C6. C4 has the stored octave 3 and note 0, which gives 36 - 9 + 0 =
  // 27.
  const int32_t root = 12 * octave - 9 + note;
  switch (k) {
    case SoundSingleNote:
      // In the highest octave only C is left: stored octave 5 with note 0 gives 60 - 9 = 51, and
      // C# would be 52.
      if (octave < 1 || (octave >= 5 && note != 0)) return refuse("The root note", "must be between C2 and C6", "");
      return true;
    case SoundInterval:
      if (quality < 0 || quality > 12) return refuse("Intervals have a quality", "", "");
      // The upper note counts too. From G5, pitch 46, a perfect fourth reaches 51 and passes,
      // while a tritone reaches 52 and is refused.
      if (root < 3 || root + quality > 51)
        return refuse("The root note", "must be between C2 and C6", "the upper note may not exceed C6");
      return true;
    case SoundTriad:
      if (quality < Major || quality > Diminished)
        return refuse("triads have a quality", "Major, minor, augmented", "or diminished");
      if (inversion < 0 || inversion > 2)
        return refuse("Triads have a position", "Highest inversion is 2nd inversion", "");
      break;
    default:
      if (quality == kNoQuality) return refuse("Seventh chords have a quality", "", "");
      // No seventh chord is built on these two entries of the list.
      if (quality < Major || quality > augmentedMajor)
        return refuse("Seventh chords have a quality", "BassNote and augmentedWithDouble", "are no seventh chords");
      if (inversion < 0 || inversion > 3) return refuse("Chords have a position", "", "");
      break;
  }
  // The remaining two kinds are tested by building them, since the outer notes of a chord depend
  // on its quality and inversion as well as on the root.
  if (!BuildDescribeSoundLessonChord(k, note, octave, quality, inversion))
    return refuse("Set the root note so", "that the lowest note does not go below C2",
                  "and the highest note does not exceed C6");
  return true;
}

// Scores five items of one point each: kind, note name, octave, quality and inversion. They are
// independent, so a wrong kind still earns the others where they match. The results stay in the
// record for the list colours, the labels and the points, so this has to run before any of these.
// Without a chosen kind everything stays 0.
void JudgeDescribeSoundAnswer() {
  D.CorrectItems = 0;
  D.NoteRight = D.OctaveRight = D.QualityRight = D.InversionRight = 0;
  const int32_t k = D.AnswerKind;
  if (k < 0 || k > 3) return;
  if (k == D.QuestionKind) ++D.CorrectItems;
  std::string name;
  KeyNoteName(0, D.RootVoice.Pitch, name);
  if (name.size() >= 2) {
    // The name ends in its octave digit. For "Db4" the letters are "Db", which match note index 1
    // in the flat table, and the digit '4' matches the stored octave 3, since 3 + 1 is 4.
    const std::string letters = name.substr(0, name.size() - 1);
    const int32_t note = D.AnswerNote[k];
    if (note >= 0 && note <= 11 && (letters == kSharpNames[note] || letters == kFlatNames[note])) D.NoteRight = 1;
    if (name.back() == static_cast<char>('0' + D.AnswerOctave[k] + 1)) D.OctaveRight = 1;
  }
  // An interval is compared by semitones; the other kinds compare the quality value of their own
  // slot.
  if (k == SoundInterval ? D.AnswerQuality[1] == D.QuestionInterval : D.AnswerQuality[k] == D.QuestionQuality)
    D.QualityRight = 1;
  if (D.AnswerInversion[k] == D.QuestionInversion) D.InversionRight = 1;
  D.CorrectItems += D.NoteRight + D.OctaveRight + D.QualityRight + D.InversionRight;
}

// Each right item is worth a fifth of the points left: with 100 points three right items add 60.
// The caps the helps use (80, 50, 30, 25, 5) all divide by 5, so nothing is lost in the division;
// a new cap should keep to that.
void AddDescribeSoundPoints() { SeventhChordPoints += (PointsToEarn / 5) * D.CorrectItems; }

// --- actions ----------------------------------------------------------------------------

namespace {
// Ties an action code to the list it opens and to the button that opens it. The listId comes back
// in ApplyListChoice, so the ids must stay distinct and agree with the switches there and in
// OpenList.
struct ListSpec {
  int32_t code;
  int32_t listId;
  ButtonRecord DescribeSoundLessonCells::*record;
  const char* prompt;
};
constexpr ListSpec kLists[] = {
    {kDescribeSoundInstrumentList, 1, &DescribeSoundLessonCells::InstrumentList, "Choose Instrument"},
    {kDescribeSoundInversionList, 2, &DescribeSoundLessonCells::InversionList, "Choose Inversion"},
    {kDescribeSoundSoundKindList, 3, &DescribeSoundLessonCells::SoundKindList, "Choose Sound Kind"},
    {kDescribeSoundNoteNameList, 4, &DescribeSoundLessonCells::NoteNameList, "Choose Note Name"},
    {kDescribeSoundOctaveList, 5, &DescribeSoundLessonCells::OctaveList, "Choose Octave"},
    {kDescribeSoundQualityList, 6, &DescribeSoundLessonCells::QualityList, "Choose Chord Quality"},
    {kDescribeSoundHearOctaveList, 7, &DescribeSoundLessonCells::HearOctaveList, "Choose Octave"},
};

// The lowest an open list reaches: the panels' bottom edge (y 130) and the
// box's margin, above the magenta rule and the navigation legend.
constexpr int32_t kListFloor = 134;

// The answer lists open beside their openers, in the free space between the
// staff and the question panel: below an opener they would cover the next
// question. They stay above the octave chooser's box (top edge y 213).
constexpr int32_t kAnswerColumnX1 = 505;
// Ends 10 left of the answer lists, which begin at x 700, so an open list does not touch its
// opener.
constexpr int32_t kAnswerColumnX2 = 690;
constexpr int32_t kAnswerColumnFloor = 217;
// Ids 2 to 6 are the answer lists; 1 is the instrument and 7 the hear octave. A new answer list
// needs an id inside this range to open beside its opener.
bool IsAnswerList(int32_t listId) { return listId >= 2 && listId <= 6; }

// Fills and places the list for one opener. The list is opened first with its item count, then its
// items are set, and the placing comes last because it moves the finished list.
void OpenList(const ListSpec& spec) {
  const ButtonRecord& opener = D.*(spec.record);
  static constexpr const char* kInversionItems[5] = {"unknown", "RootPosition", "FirstInversion", "SecondInversion",
                                                     "ThirdInversion"};
  static constexpr const char* kOctaveItems[6] = {"2", "3", "4", "5", "6", "unknown"};
  const char* const* items = nullptr;
  int32_t count = 0;
  const char* prompt = spec.prompt;
  switch (spec.listId) {
    case 1: items = InstrumentNames; count = 3; break;
    case 2: items = kInversionItems; count = 5; break;
    case 3: items = kSoundKindNames; count = 5; break;
    case 4: items = kPitchClassNames; count = 13; break;
    case 5: items = kOctaveItems; count = 6; break;
    case 6:
      // The quality list has two meanings, so its items follow the chosen kind: 14 interval names
      // for an interval, 11 chord qualities for anything else, including no kind yet.
      if (D.AnswerKind == SoundInterval) {
        items = kIntervalNames;
        count = 14;
        prompt = "Choose Interval Quality";
      } else {
        items = kChordQualityNames;
        count = 11;
      }
      break;
    // The hear octave list shares the octave names but stops before "unknown", because a note to
    // be heard must have an octave.
    default: items = kOctaveItems; count = 5; break;
  }
  OpenDropDownList(spec.listId, opener, count);
  for (int32_t i = 0; i < count; ++i)
    SetListItem(i, PushButton, opener.X1, opener.X2, opener.Y1, opener.Y2, IdleState, 1, items[i]);
  if (IsAnswerList(spec.listId)) {
    PlaceOpenListBeside(kAnswerColumnX1, kAnswerColumnX2);
    KeepOpenListAbove(kAnswerColumnFloor);
  } else {
    KeepOpenListAbove(kListFloor);
  }
  PromptLine = prompt;
}

// Stores the chosen item and copies its caption to the opener. Position and stored value differ by
// list: the inversion is the item less 1, the octave the item plus 1, the others the item itself.
// An unknown listId changes nothing.
void ApplyListChoice(int32_t listId, int32_t item) {
  const ListSpec* spec = nullptr;
  for (const ListSpec& s : kLists)
    if (s.listId == listId) spec = &s;
  if (spec == nullptr) return;
  (D.*(spec->record)).Caption = ListItems[item].Caption;
  const int32_t k = D.AnswerKind;
  // With no kind chosen yet, note, octave and quality go to slot 3, the seventh chord's. They
  // appear again if the learner then picks a seventh chord, while another kind shows its own slot.
  const int32_t kk = k >= 0 && k <= 3 ? k : 3;
  switch (listId) {
    case 1:
      D.Instrument = item;
      // The root is stored apart from the live voices, and a rebuilt question copies it into voice
      // 1; without its own update the root would fall back to the old instrument.
      for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Instrument = item;
      D.RootVoice.Instrument = item;
      break;
    case 2:
      if (k >= 0 && k <= 3) D.AnswerInversion[k] = item == 0 ? kNoInversion : item - 1;
      break;
    case 3: {
      D.AnswerKind = item;
      const int32_t nk = item >= 0 && item <= 3 ? item : 3;
      // Shows what this kind's slot already holds. The "none" values serve as indexes here, so
      // each of them must point at an "unknown" entry inside its name table.
      D.NoteNameList.Caption = kPitchClassNames[D.AnswerNote[nk]];
      D.OctaveList.Caption = kOctaveDigits[D.AnswerOctave[nk]];
      D.QualityList.Caption = nk == SoundInterval ? kIntervalNames[D.AnswerQuality[nk]]
                                                   : kChordQualityNames[D.AnswerQuality[nk]];
      D.InversionList.Caption = kInversionNames[D.AnswerInversion[nk]];
      break;
    }
    case 4: D.AnswerNote[kk] = item; break;
    case 5: D.AnswerOctave[kk] = item <= 4 ? item + 1 : kNoOctave; break;
    case 6: D.AnswerQuality[kk] = item; break;
    case 7: D.HearOctave = item + 1; break;
    default: break;
  }
}

// On at 0 means paused: RehearStep then stops advancing the frame, so the screen waits until the
// learner presses Continue. Hearing something calls this, which keeps the next question from
// cutting in.
void PauseRehear() {
  D.PauseButton.On = 0;
  D.PauseButton.Caption = "Continue";
  MoveEarFocus(&D.PauseButton);
}

// Sets the three flags that decide which notes are drawn as sounding. Setting them together
// prevents a flag of the previous help from staying on.
void SetSounding(uint8_t question, uint8_t arpeggio, uint8_t root) {
  D.QuestionSounding = question;
  D.ArpeggioSounding = arpeggio;
  D.RootSounding = root;
}

// A help's replay: delayed after the first use that lowered the points.
void Replay(bool delayed, int32_t delayedRequest, int32_t wait, int32_t immediateRequest) {
  if (delayed)
    StartChordPlayback(delayedRequest, wait);
  else
    StartChordPlayback(immediateRequest, 0);
}

// Replays the question in the form asked for. Apart from Simultaneous each help passes its cap on
// the points: Spatial 80, Arpeggiated 50, Hear Buttons 30, Root Note 25 and On Staff 5. The sound
// is delayed only on a first use that lowered the points; later presses answer at once.
void Help(int32_t code) {
  bool first = false;
  bool lowered = false;
  switch (code) {
    case kDescribeSoundSimultanious:
      // Moving all voices to 332 makes each pan 0, which undoes an earlier spread.
      SetColumn(332);
      PanVoicesByX();
      StartChordPlayback(11, 0);
      D.Spatial = 0;
      SetSounding(1, 0, 0);
      SaveVoicesA();
      break;
    case kDescribeSoundSpatial: {
      lowered = EarApplyHelpCap(D.SpatialButton, 80, first);
      Replay(first && lowered, 13, 20, 11);
      // Remembered beyond this replay: later rebuilds of the question read it and spread the
      // voices again. Simultaneous clears it.
      D.Spatial = 1;
      SpreadVoicesSpatially(D.QuestionNoteCount);
      PanVoicesByX();
      SetSounding(1, 0, 0);
      SaveVoicesA();
      break;
    }
    case kDescribeSoundArpeggiated:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(D.ArpeggiatedButton, 50, first);
      Replay(first && lowered, 14, 40, 12);
      SetSounding(0, 1, 0);
      SaveVoicesA();
      break;
    case kDescribeSoundHearButtons:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(D.HearButtonsButton, 30, first);
      Replay(first && lowered, 13, 40, 11);
      D.ShowHearButtons = 1;
      SetSounding(1, 0, 0);
      break;
    case kDescribeSoundRootNote:
      // The root is live voice 1 of the question; it sounds and shows alone.
      UpdatePlayedVoiceCount();
      LiveVoices[1].Active = 1;
      StopAllVoices();
      // These are the voices to leave out when drawing, so only voice 1 shows. They take effect
      // while RootSounding is set, which ends with the sound.
      D.HiddenVoices[0] = 2;
      D.HiddenVoices[1] = 3;
      D.HiddenVoices[2] = 4;
      PlayVoice(1, 1);
      MarkVoiceSounding(1);
      lowered = EarApplyHelpCap(D.RootNoteButton, 25, first);
      Replay(first && lowered, 2, 40, 6);
      SetSounding(1, 0, 1);
      SaveVoicesA();
      break;
    case kDescribeSoundOnStaff:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(D.OnStaffButton, 5, first);
      Replay(first && lowered, 13, 40, 11);
      D.ShowOnStaff = 1;
      SetSounding(1, 0, 0);
      break;
    default: break;
  }
}

// Plays the description as the learner gave it, so it can be compared with the question. The
// voices are saved only after they are built and started, since the chord player continues on that
// saved set.
void PlayYourAnswer() {
  const int32_t k = AnsweredKind();
  D.FlatSpelling = BuildDescribeSoundLessonAnswerSound(k) ? 1 : 0;
  StopAllVoices();
  PlayPlayedTogether(k + 1);
  D.AnswerSounding = 1;
  D.QuestionSounding = 0;
  StartChordPlayback(11, 0);
  SaveVoicesA();
}

// Counterpart of PlayYourAnswer. The two sounding flags are set opposite to each other, which
// decides whether the left or the right column is drawn as sounding.
void PlayCorrectAnswer() {
  D.FlatSpelling = BuildDescribeSoundLessonQuestionSound(D.Spatial != 0, D.QuestionKind, D.RootVoice,
                                                         D.QuestionInterval, D.QuestionQuality,
                                                         D.QuestionInversion)
                       ? 1
                       : 0;
  StopAllVoices();
  PlayPlayedTogether(D.QuestionNoteCount);
  D.AnswerSounding = 0;
  D.QuestionSounding = 1;
  StartChordPlayback(11, 0);
  SaveVoicesA();
}

// Plays one key of the small keyboard without losing the question: voice 1 is borrowed, saved for
// the player in set A, and then put back from set C. Keys above C6 stay silent, as with octave
// "6", where C is 51 but C# is 52.
void HearNote(int32_t k) {
  SaveVoicesC();
  const int32_t p = 12 * D.HearOctave - 9 + k;
  SetPitch(LiveVoices[1], p);
  if (p >= 3 && p <= 51) {
    StopAllVoices();
    PlayVoice(1, 1);
    D.RootSounding = D.AnswerSounding = D.QuestionSounding = D.ArpeggioSounding = 0;
    StartChordPlayback(6, 0);
    SaveVoicesA();
  }
  RestoreVoicesC();
  if (C.Progress == 4 || C.Progress == 5) PauseRehear();
}

// Finds the button of a code so its pressed look can be taken back. The note buttons are checked
// first because they have no row in the table; an unknown code gives null.
ButtonRecord* ActingButton(int32_t code) {
  if (code >= kDescribeSoundHearNoteBase && code < kDescribeSoundHearNoteBase + kHearNoteCount)
    return &D.HearNoteButtons[code - kDescribeSoundHearNoteBase];
  for (const ButtonSpec& s : kButtons)
    if (s.code == code) return &(D.*(s.record));
  return nullptr;
}
}  // namespace

// Turns the waiting code into one action. Quit and the list openers return early, the latter so
// that the prompt OpenList has set is not wiped by the clearing at the end. The other paths clear
// PendingAction, or EarActionWaiting would keep the steps from drawing.
void HandleDescribeSoundLessonAction() {
  // Closing a list by a press beside it also drops the keyboard focus.
  const int32_t waiting = C.Actions.QueuedAction != 0 ? C.Actions.QueuedAction : C.Actions.PendingAction;
  if (waiting == ActionOutsideList || waiting == ActionOutsideField) DropKeyboardFocus();
  const int32_t code = RunToolkitActions(TemplateFor(Handler::Mouse));
  if (code <= 0) {
    // The screen has no text field: a toolkit code left standing would stop
    // the screen from drawing, so it goes.
    if (!EditingActive) C.Actions.PendingAction = 0;
    return;
  }
  if (code == kDescribeSoundQuit) {
    EarQuit(kDescribeSoundUnit, C);
    return;
  }
  for (const ListSpec& s : kLists) {
    if (s.code == code) {
      OpenList(s);
      C.Actions.PendingAction = 0;
      return;
    }
  }
  switch (code) {
    case kDescribeSoundSimultanious:
    case kDescribeSoundSpatial:
    case kDescribeSoundArpeggiated:
    case kDescribeSoundHearButtons:
    case kDescribeSoundRootNote:
    case kDescribeSoundOnStaff:
      Help(code);
      break;
    case kDescribeSoundCheckAnswer:
      // Only a request: AnsweringStep runs the check after its next drawn frame.
      D.CheckRequested = 1;
      break;
    case kDescribeSoundYourAnswer:
      PlayYourAnswer();
      PauseRehear();
      break;
    case kDescribeSoundCorrectAnswer:
      PlayCorrectAnswer();
      PauseRehear();
      break;
    case kDescribeSoundPause:
      if (D.PauseButton.On == 0) {
        D.PauseButton.On = 1;
        D.PauseButton.Caption = "Pause";
      } else {
        D.PauseButton.On = 0;
        D.PauseButton.Caption = "Continue";
      }
      break;
    default:
      if (code >= kDescribeSoundHearNoteBase && code < kDescribeSoundHearNoteBase + kHearNoteCount) {
        HearNote(code - kDescribeSoundHearNoteBase);
        break;
      }
      // A code no button of this screen posts: dropped, so the screen goes on drawing.
      C.Actions.PendingAction = 0;
      return;
  }
  ButtonRecord* acting = ActingButton(code);
  if (acting != nullptr) acting->VisualState = IdleState;
  PromptLine.clear();
  C.Actions.PendingAction = 0;
}

// --- the frame's routines -----------------------------------------------------------------

void SetDescribeSoundLessonFrame(int32_t n) { SetEarFrame(C, n); }
void AdvanceDescribeSoundLessonFrame() { AdvanceEarFrame(C); }
void NextDescribeSoundLessonPhase() { NextEarLessonPhase(kDescribeSoundUnit, C); }
void StopDescribeSoundLessonNarrator() { StopEarNarrator(kDescribeSoundUnit, C); }
void DescribeSoundLessonStatisticsHook() {}
void DrawDescribeSoundLessonScorePanel() { DrawEarScorePanel(kDescribeSoundUnit, C); }

// Builds the buttons and then the five hit-test orders. The hint strings are written in the loop
// before any order is filled, because the orders keep pointers to their text. Running it again is
// possible, as it rewrites the orders too.
void CreateDescribeSoundLessonButtons() {
  C.LessonPhase = 1;
  C.Frame = LessonFrameCounter{};
  C.Progress = 0;
  for (const ButtonSpec& s : kButtons) {
    const bool chained = s.record != &DescribeSoundLessonCells::QuitButton &&
                         s.record != &DescribeSoundLessonCells::PauseButton;
    CreateButton(0, D.*(s.record), s.kind, s.x1, s.x2, s.y1, s.y2, IdleState, 1, s.caption,
                 chained ? &D.QuitButton : nullptr);
  }
  for (int32_t k = 0; k < kHearNoteCount; ++k) {
    const HearSpec& h = kHearSpecs[k];
    CreateButton(0, D.HearNoteButtons[k], PushButton, h.x1, h.x1 + 55, h.y1, h.y1 + 18, IdleState, 1, h.caption,
                 &D.QuitButton);
    HearClick[k] = std::string("Click to hear the note ") + kSharpNames[k];
    HearHeld[k] = std::string("Release Button to hear the note ") + kSharpNames[k];
  }
  C.QuitButton = &D.QuitButton;
  TextFont = 2;

  using S = DescribeSoundLessonCells;
  std::size_t i = 0;
  // The braces fix the order in which buttons are tested. The five answer lists and the instrument
  // list are missing from the motion order below, since a list opens on the press.
  for (M m : {&S::HearButtonsButton, &S::OnStaffButton, &S::SimultaniousButton, &S::ArpeggiatedButton,
              &S::SpatialButton, &S::RootNoteButton, &S::InstrumentList, &S::CheckAnswerButton, &S::InversionList,
              &S::SoundKindList, &S::NoteNameList, &S::OctaveList, &S::QualityList})
    AnswerMouseOrder[i++] = Entry(m);
  for (int32_t k = 0; k < kHearNoteCount; ++k) AnswerMouseOrder[i++] = HearEntry(k);
  AnswerMouseOrder[i++] = Entry(&S::HearOctaveList);
  AnswerMouseOrder[i++] = Entry(&S::QuitButton);

  i = 0;
  for (M m : {&S::HearButtonsButton, &S::OnStaffButton, &S::SimultaniousButton, &S::ArpeggiatedButton,
              &S::SpatialButton, &S::RootNoteButton, &S::CheckAnswerButton})
    AnswerMotionOrder[i++] = Entry(m);
  for (int32_t k = 0; k < kHearNoteCount; ++k) AnswerMotionOrder[i++] = HearEntry(k);
  AnswerMotionOrder[i++] = Entry(&S::QuitButton);

  i = 0;
  for (int32_t k = 0; k < kHearNoteCount; ++k) RehearMouseOrder[i++] = HearEntry(k);
  RehearMouseOrder[i++] = Entry(&S::HearOctaveList);
  for (M m : {&S::YourAnswerButton, &S::CorrectAnswerButton, &S::PauseButton, &S::QuitButton})
    RehearMouseOrder[i++] = Entry(m);

  i = 0;
  for (int32_t k = 0; k < kHearNoteCount; ++k) RehearMotionOrder[i++] = HearEntry(k);
  for (M m : {&S::YourAnswerButton, &S::CorrectAnswerButton, &S::PauseButton, &S::QuitButton})
    RehearMotionOrder[i++] = Entry(m);

  QuitOrder[0] = Entry(&S::QuitButton);
}

// Returns the code of the pressed button, or 0 for a list, whose code it queues itself. All
// buttons go idle first and only the pressed one gets its state back, so a single button looks
// active.
int32_t DescribeSoundLessonButtonHit(ButtonRecord& rec) {
  const int32_t kept = rec.VisualState;
  ForEachButton([](ButtonRecord& b) { b.VisualState = IdleState; });
  if (EditingActive && EditField != nullptr) {
    GiveKeyboardFocus(*EditField);
    EditField->VisualState = EditingState;
    rec.VisualState = kept;
    return rec.ActionCode == 0 ? ActionEditing : rec.ActionCode;
  }
  PromptLine.clear();
  rec.VisualState = kept;
  // A list opens on the press: its code goes to the queued cell, which
  // pointer motion before the next tick leaves alone.
  if (rec.Kind == DropDownButton || rec.Kind == YellowFilledButton || rec.Kind == GreenFilledButton) {
    for (const ListSpec& s : kLists) {
      if (&(D.*(s.record)) == &rec && rec.ActionCode == s.code) {
        C.Actions.QueuedAction = s.code;
        return 0;
      }
    }
  }
  return rec.ActionCode;
}

// --- drawing ------------------------------------------------------------------------------

namespace {
// Where the notes of a score in C begin; the feedback's title rule starts just left of it.
constexpr int32_t kStaffNotesStartX = 150;

void Text(const std::string& s, int32_t x, int32_t y, float r = 0.0f, float g = 0.0f, float b = 0.0f, float a = 0.4f) {
  DrawEarText(s, x, y, r, g, b, a);
}

void Large(const std::string& s, int32_t x, int32_t y) {
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawLargeText(TextFont, s, x, y);
}

// The lesson bar shows an alert (the check's refusals, the keyboard hint) in
// its alert layout, pose 0.
void HintBar(int32_t pose, const std::string& text) { DrawLessonHintBarOrAlert(pose, text); }

void DrawTitle(const std::string& title, int32_t ruleFrom) {
  Text(title, 300, 702);
  DrawEarLine(ruleFrom, 697, 1065, 697, 0.5f, 0.5f, 0.1f, 0.4f);
}

// The navigation legend, the quit legend and the bottom rule; the Quit
// button itself is drawn by each state in its place.
void DrawLegends(bool rehear) {
  DrawEarOutline(615, 1067, 22, 74, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b, 0.4f);
  Text("Navigation:", 620, 81, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b);
  if (rehear) {
    Text("Quit Exercise ... ", 620, 28);
    Text("Pause/Continue ..... ", 620, 50);
  } else {
    Text("Quit Exercise ....... ", 620, 32);
  }
  glDisable(GL_TEXTURE_2D);
  DrawEarLine(1, 120, 1065, 120, 1.0f, 0.0f, 1.0f, 0.4f);
}

void DrawStaffFrame() {
  DrawEarOutline(215, 470, 312, 620, 0.8f, 0.0f, 0.0f, 0.4f);
  Text("left", 175, 590);
  Text("right", 475, 590);
}

void DrawStaff() {
  DrawGrandStaffLines(1, 500, 0);
  DrawClefs();
  DrawKeySignature();
}

// Decides the right or wrong label, which is stricter than the points but asks only what fits the
// kind: quality counts from an interval upwards, inversion from a triad upwards. A single note is
// wholly right with kind, note and octave.
bool WhollyRight() {
  if (D.AnswerKind != D.QuestionKind || !D.NoteRight || !D.OctaveRight) return false;
  if (D.QuestionKind >= SoundInterval && !D.QualityRight) return false;
  if (D.QuestionKind >= SoundTriad && !D.InversionRight) return false;
  return true;
}

void DrawAnswerLabels() { DrawEarAnswerLabels(WhollyRight()); }

void DrawPanels() {
  DrawDescribeSoundLessonScorePanel();
  DrawPointsToEarn();
  DrawDescribeSoundLessonQuestions();
  Text("Play:", 90, 283, 0.0f, 0.0f, 0.8f);
  Text("Show:", 90, 261, 0.0f, 0.0f, 0.8f);
  Text("Select instrument .....", 90, 228, 0.0f, 0.0f, 0.8f);
}

void DrawDescription() {
  const int32_t k = D.QuestionKind;
  if (k >= 0 && k <= 3) Large(kSoundKindNames[k], 894, 470);
  std::string name;
  KeyNoteName(0, D.RootVoice.Pitch, name);
  if (name.size() == 3) {
    Large(name.substr(0, 2), 894, 424);
    Large(name.substr(2, 1), 894, 378);
  } else if (name.size() >= 2) {
    Large(name.substr(0, 1), 894, 424);
    Large(name.substr(1, 1), 894, 378);
  }
  if (k == SoundInterval) {
    if (D.QuestionInterval >= 0 && D.QuestionInterval <= 12) Large(kIntervalDescriptions[D.QuestionInterval], 894, 332);
  } else if (k >= SoundTriad) {
    if (D.QuestionQuality >= 2 && D.QuestionQuality <= 9) Large(kQualityDescriptions[D.QuestionQuality], 894, 332);
    if (D.QuestionInversion >= 0 && D.QuestionInversion <= 4)
      Large(kInversionDescriptions[D.QuestionInversion], 894, 286);
  }
}

void DrawVoicesNow(int32_t skip1 = 0, int32_t skip2 = 0, int32_t skip3 = 0) {
  DrawVoicesOnStaff(D.FlatSpelling != 0, 0, skip1, skip2, skip3);
}

// The learner's column, 252, or as far right as keeps its accidentals inside the red box.
void SetAnswerColumn() {
  SetColumn(252);
  SetColumn(EarColumnInsideStaffBox(252, 0, D.FlatSpelling != 0));
}

// Reads the stored question anew on each call, so drawing does not depend on what the live voices
// held before. FlatSpelling then belongs to the question until the answer is built.
bool BuildQuestionSoundNow() {
  D.FlatSpelling = BuildDescribeSoundLessonQuestionSound(D.Spatial != 0, D.QuestionKind, D.RootVoice,
                                                         D.QuestionInterval, D.QuestionQuality,
                                                         D.QuestionInversion)
                       ? 1
                       : 0;
  return D.FlatSpelling != 0;
}

void BuildAnswerSoundNow() { D.FlatSpelling = BuildDescribeSoundLessonAnswerSound(AnsweredKind()) ? 1 : 0; }

// The learner's description in column 252, the correct sound in column 392.
void DrawTwoNotations(bool reveal) {
  DrawStaff();
  BuildAnswerSoundNow();
  SetAnswerColumn();
  if (D.AnswerSounding) {
    MarkAllVoicesSounding();
    DrawChordStepConnectors(AnsweredKind() + 1);
  } else {
    ClearVoicesSounding();
  }
  DrawVoicesNow();
  BuildQuestionSoundNow();
  SetColumn(392);
  if (D.QuestionSounding)
    MarkAllVoicesSounding();
  else
    ClearVoicesSounding();
  if (reveal) CopyLiveToPlayed();
  DrawVoicesNow();
  SetColumn(332);
}

void DrawInfoPanel() {
  static int32_t rootKey, pattern, inversion, step1, step2, step3, rootPitch, third, fifth, seventh;
  DrawNoteInfoPanel(1, false, D.FlatSpelling, 685, 1065, 703, 765, D.QuestionNoteCount, 0, rootKey, pattern,
                    inversion, step1, step2, step3, rootPitch, third, fifth, seventh);
}

// Follows the arpeggio by the player's state: 15, 16 and 17 mark the first three played voices, 18
// the top one. For a triad, kind 2, state 18 gives voice 3 again; for a seventh chord it gives
// voice 4.
void MarkArpeggioVoice() {
  const int32_t k = D.QuestionKind;
  int32_t played = 0;
  switch (ChordPlaybackState) {
    case 15: played = 1; break;
    case 16: played = 2; break;
    case 17: played = 3; break;
    case 18: played = k + 1; break;
    default: break;
  }
  ClearVoicesSounding();
  if (played >= 1 && played <= 4) MarkVoiceSounding(PlayedVoices[played].Number);
}

// Shows no more than the learner has paid for. With On Staff the whole question is drawn, after
// Root Note only voice 1 while it sounds, and otherwise just an icon that tells whether something
// is playing.
void DrawAnsweringStaffContents() {
  const int32_t k = D.QuestionKind;
  if (D.ShowOnStaff) {
    BuildQuestionSoundNow();
    if (D.RootSounding) {
      if (D.QuestionSounding) {
        ClearVoicesSounding();
        MarkVoiceSounding(1);
      }
    } else if (D.QuestionSounding) {
      MarkAllVoicesSounding();
    } else if (D.ArpeggioSounding) {
      MarkArpeggioVoice();
    } else {
      ClearVoicesSounding();
    }
    DrawVoicesNow();
    DrawChordStepConnectors(k + 1);
  } else if (D.RootSounding) {
    BuildQuestionSoundNow();
    if (D.QuestionSounding) {
      ClearVoicesSounding();
      MarkVoiceSounding(1);
    }
    DrawVoicesNow(D.HiddenVoices[0], D.HiddenVoices[1], D.HiddenVoices[2]);
  } else {
    ClearVoicesSounding();
    if (D.QuestionSounding || D.ArpeggioSounding) MarkVoiceSounding(PlayedVoices[1].Number);
    DrawSoundingIcon(332);
  }
}

void DrawAnsweringScreen() {
  BeginScreenFrame();
  DrawTitle("Describe the sound: " + ProgressWords(ProgressName), 25);
  DrawStaffFrame();
  DrawStaff();
  DrawAnsweringStaffContents();
  DrawPanels();
  DrawLegends(false);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  // Drawn before the buttons, which lie on top of the keyboard picture; the open list comes last
  // so that nothing covers it.
  if (D.ShowHearButtons) DrawDescribeSoundLessonOctaveChooser();
  DrawDescribeSoundLessonQuitButton();
  DrawDescribeSoundLessonButtons();
  HintBar(4, "When ready click Check Answer");
  DrawOpenList();
}

// What appears depends on the frame: up to 101 the learner's notes with the progress bar, up to
// 154 the notes as they sound, up to 244 the correct description and both notations side by side.
// From 285 only title, legends, quit button and hint bar are left. The frame is passed in, because
// FeedbackStep may already have set the counter to another value.
void DrawFeedbackScreen(int32_t f) {
  BeginScreenFrame();
  DrawTitle("Describe the sound Feedback ", kStaffNotesStartX - 5);
  DrawLegends(false);
  if (f < 285) {
    DrawStaffFrame();
    DrawAnswerLabels();
    if (f < 102) {
      DrawStaff();
      SetAnswerColumn();
      DrawVoicesNow();
      SetColumn(332);
    } else if (f <= 154) {
      DrawStaff();
      BuildAnswerSoundNow();
      SetAnswerColumn();
      if (D.AnswerSounding)
        MarkAllVoicesSounding();
      else
        ClearVoicesSounding();
      DrawVoicesNow();
      SetColumn(332);
      DrawChordStepConnectors(D.AnswerSounding ? AnsweredKind() + 1 : D.QuestionKind + 1);
    } else if (f <= 244) {
      DrawDescription();
      DrawTwoNotations(true);
      DrawInfoPanel();
      if (!D.AnswerSounding) DrawChordStepConnectors(D.QuestionKind + 1);
    } else {
      DrawStaff();
      DrawVoicesNow();
    }
    DrawPanels();
    if (D.ShowHearButtons && f <= 244) DrawDescribeSoundLessonOctaveChooser();
    DrawDescribeSoundLessonButtons();
    if (f < 102) DrawEarProgressBar(250.0 * (f - 60) / 43.0);
  }
  glDisable(GL_TEXTURE_2D);
  DrawDescribeSoundLessonQuitButton();
  HintBar(3, "See the answer");
}

// The preparation's page: the loading head with the title in the mascot's
// white, the legends, and the open list over the hint bar.
void DrawLoadingScreen() {
  const int32_t frame = C.Frame.value;
  DrawEarLoadingHead(kDescribeSoundUnit, frame, kEarMascotWhite);
  DrawLegends(false);
  DrawDescribeSoundLessonQuitButton();
  DrawLessonHintBar(1, "Please wait: Initializing");
  DrawOpenList();
  DrawEarProgressBar(250.0 * frame / 29.0);
}

void DrawRehearScreen() {
  BeginScreenFrame();
  DrawTitle("Rehear Chords ", kStaffNotesStartX - 5);
  DrawLegends(true);
  DrawStaffFrame();
  DrawAnswerLabels();
  DrawDescription();
  DrawTwoNotations(false);
  DrawInfoPanel();
  if (!D.AnswerSounding) DrawChordStepConnectors(D.QuestionKind + 1);
  DrawPanels();
  // The keyboard picture lies behind the hear buttons: drawn first, as in
  // the answering screen, or it would cover them.
  DrawDescribeSoundLessonOctaveChooser();
  DrawDescribeSoundLessonButtons();
  Text("Rehear Answer:", 710, 192, 0.1f, 0.1f, 0.1f);
  DrawDescribeSoundLessonRehearButtons();
  if (D.PauseButton.On == 0) {
    Text("To go to the next Exercise", 710, 155, 0.1f, 0.1f, 0.1f);
    Text("Click Continue", 710, 135, 0.1f, 0.1f, 0.1f);
  }
  DrawDescribeSoundLessonQuitButton();
  HintBar(1, "Rehear chords");
  DrawOpenList();
}

// The chord player steps on the voices saved with the playing sound; the
// drawn voices come back afterwards. It runs before the frame is shown
// (EarSoundThenSwap): a sound it starts waits for no drawing.
void SoundStep() {
  StepWobble(WobbleCounter);
  SaveVoicesBRestoreA();
  ChordPlaybackTick();
  RestoreVoicesB();
}

int32_t Elapsed() { return SafeGlutGet(GLUT_ELAPSED_TIME); }

// Reads and clears the sound library's error and ends the program with the given stop number if
// there was one, so each number tells which call failed.
void CheckAl(int32_t stop) {
  C.ALError = alGetError();
  if (C.ALError != AL_NO_ERROR) StopProgram(0, stop);
}

// --- steps --------------------------------------------------------------------------------

void PreparationStep() {
  if (C.Frame.value > 0 && EarActionWaiting(C)) {
    HandleDescribeSoundLessonAction();
    return;
  }
  switch (C.Frame.value) {
    case 0:
      // Actions left from the screens before, and the points of an earlier
      // run, must not reach this run (a Quit now leads to the result screen).
      EarEnterLesson(kDescribeSoundUnit, C);
      C.LessonPhase = 1;
      SoundingNoteSample = 0;
      SoundingChordSample = 0;
      TickNumber = 0;
      TickOrigin = Elapsed();
      SongBlockCounter = 0;
      HelpLine.clear();
      PromptLine.clear();
      SetAlertLines("", "Please wait - loading animation images", "");
      alSourceStop(Sources[4]);
      CheckAl(18509);
      break;
    case 3:
      SetDescribeSoundLessonFrame(20);
      break;
    case 20:
      // Old buffers are released before new ones are made, so entering the lesson again does not
      // pile them up. ClipBuffersMade is set right after creation to record that there is
      // something to release.
      ReleaseEarClipBuffers(C);
      alGenBuffers(3, C.ClipBuffers);
      CheckAl(18510);
      C.ClipBuffersMade = 1;
      C.ClipPath = DataFolder + "Sounds/PurrloDingDong.ogg";
      if (!LoadOggIntoBuffer(C.ClipPath, C.ClipBuffers[1], 18511)) StopProgram(0, 18511);
      SetAlertLines("", "Please wait - loading animation images", "Please wait - loading animation sounds");
      break;
    case 22:
      TickOrigin = Elapsed();
      C.PartIndex = 0;
      // The count is taken and the first part loaded before progress becomes 1, because the first
      // question reads its settings from that part.
      C.ExercisesToDo = CountEarExercises();
      LoadEarPart(C, 0);
      SeventhChordPoints = 0;
      alSourceStop(Sources[4]);
      CheckAl(18513);
      SetAlertLines("", "", "");
      C.Progress = 1;
      MoveEarFocus(&D.QuitButton);
      break;
    default:
      break;
  }
  DrawLoadingScreen();
  EarSwap();
  AdvanceDescribeSoundLessonFrame();
}

// Draws one frame of the open question. A waiting action takes the whole call, so nothing is drawn
// until it is handled. The sounding flags are cleared after drawing once the player has stopped,
// which takes the marks off in the next frame.
void AnsweringStep() {
  if (!C.QuestionReady) StartDescribeSoundQuestion();
  if (EarActionWaiting(C)) {
    HandleDescribeSoundLessonAction();
    return;
  }
  DrawAnsweringScreen();
  if (ChordPlaybackState == 0) D.AnswerSounding = D.QuestionSounding = D.ArpeggioSounding = D.RootSounding = 0;
  SoundStep();
  EarSwap();
  if (D.CheckRequested) {
    if (CheckDescribeSoundAnswer()) {
      C.LessonPhase += 1;
      NextDescribeSoundLessonPhase();
    }
  } else if (C.Frame.value > 1120) {
    // Wraps the counter, as the learner may take any length of time and no frame number ends this
    // step.
    SetDescribeSoundLessonFrame(1);
  }
  AdvanceDescribeSoundLessonFrame();
}

// Colours only the lists that are right; the others keep the yellow set at the start of feedback.
void MarkListsRight() {
  if (D.AnswerKind == D.QuestionKind) D.SoundKindList.Kind = GreenFilledButton;
  if (D.NoteRight) D.NoteNameList.Kind = GreenFilledButton;
  if (D.OctaveRight) D.OctaveList.Kind = GreenFilledButton;
  if (D.QualityRight) D.QualityList.Kind = GreenFilledButton;
  if (D.InversionRight) D.InversionList.Kind = GreenFilledButton;
}

// Runs on fixed frames: 60 judges, 62 jumps to 103, 115 plays the answer, 155 plays the correct
// sound, 244 scores and goes to the rehear. Frames 245 to 285 are reached only from the last
// rehear and lead to progress 12. The frame is read once into f, so setting the counter midway
// does not change which branch or picture this call uses.
void FeedbackStep() {
  if (EarActionWaiting(C)) {
    HandleDescribeSoundLessonAction();
    return;
  }
  const int32_t f = C.Frame.value;
  if (f == 60) {
    StopSource(Sources[1]);
    PlayBufferOnSource(Sources[1], C.ClipBuffers[1]);
    StopSource(Sources[4]);
    // Must come before the first drawing, since the right or wrong label reads the results from
    // this frame on.
    JudgeDescribeSoundAnswer();
    BuildAnswerSoundNow();
  }
  if (f >= 60 && f <= 62)
    for (ButtonRecord* list : AnswerLists) list->Kind = YellowFilledButton;
  if (f == 62) {
    TickNumber = 0;
    TickOrigin = Elapsed();
    SetDescribeSoundLessonFrame(103);
  } else if (f == 115) {
    BuildAnswerSoundNow();
    StopAllVoices();
    PlayPlayedTogether(AnsweredKind() + 1);
    D.AnswerSounding = 1;
    D.QuestionSounding = 0;
    StartChordPlayback(11, 0);
    SaveVoicesA();
  } else if (f == 155) {
    StopSource(Sources[1]);
    BuildQuestionSoundNow();
    StopAllVoices();
    PlayPlayedTogether(D.QuestionNoteCount);
    D.AnswerSounding = 0;
    D.QuestionSounding = 1;
    StartChordPlayback(11, 0);
    SaveVoicesA();
  } else if (f == 245) {
    StopSource(Sources[1]);
    StopSource(Sources[4]);
  } else if (f >= 285) {
    SetDescribeSoundLessonFrame(0);
    C.Progress = 12;
  }
  if (f >= 155 && f <= 244) MarkListsRight();
  if (f == 244) {
    // The shared scoring comes first and the points for the single items are added on top of it,
    // once, since frame 244 sets the counter back and changes the progress.
    EarScoreAnswer(kDescribeSoundUnit, C, false, 0);
    AddDescribeSoundPoints();
    D.AnswerSounding = D.QuestionSounding = 0;
    SetDescribeSoundLessonFrame(0);
    C.Progress = 5;
  }
  DrawFeedbackScreen(f);
  if (ChordPlaybackState == 0) D.AnswerSounding = D.QuestionSounding = 0;
  SoundStep();
  EarSwap();
  AdvanceDescribeSoundLessonFrame();
}

// Shows both sounds for 100 frames, or for as long as the learner pauses. Then QuestionReady is
// cleared so that the answering step makes a new question, or, with no exercises left, frame 245
// starts the closing part of the feedback.
void RehearStep() {
  if (EarActionWaiting(C)) {
    HandleDescribeSoundLessonAction();
    return;
  }
  // While rehearing the keyboard is free to use, whether or not Hear Buttons was pressed before;
  // starting the next question hides it again.
  D.ShowHearButtons = 1;
  DrawRehearScreen();
  if (ChordPlaybackState == 0) D.AnswerSounding = D.QuestionSounding = 0;
  SoundStep();
  EarSwap();
  if (ChordPlaybackCountdown == 0) ClearVoicesSounding();
  bool movedOn = false;
  if (C.Frame.value >= 100) {
    movedOn = true;
    if (C.ExercisesToDo > 0) {
      C.QuestionReady = 0;
      C.LessonPhase = 2;
      NextDescribeSoundLessonPhase();
    } else {
      SetDescribeSoundLessonFrame(245);
      C.Progress = 4;
    }
  }
  // A paused rehear stands still; the frame that moves on always advances,
  // which takes the hold of the next step's start.
  if (movedOn || D.PauseButton.On == 1) AdvanceDescribeSoundLessonFrame();
}
}  // namespace

void DrawDescribeSoundLessonQuitButton() { DrawButton(D.QuitButton); }

void DrawDescribeSoundLessonButtons() {
  for (ButtonRecord* b : {&D.HearButtonsButton, &D.OnStaffButton, &D.SimultaniousButton, &D.ArpeggiatedButton,
                          &D.SpatialButton, &D.RootNoteButton, &D.InstrumentList, &D.CheckAnswerButton,
                          &D.InversionList, &D.SoundKindList, &D.NoteNameList, &D.OctaveList, &D.QualityList})
    DrawButton(*b);
  if (D.ShowHearButtons) {
    for (ButtonRecord& b : D.HearNoteButtons) DrawButton(b);
    DrawButton(D.HearOctaveList);
  }
}

void DrawDescribeSoundLessonRehearButtons() {
  DrawButton(D.YourAnswerButton);
  DrawButton(D.CorrectAnswerButton);
  DrawButton(D.PauseButton);
}

// Draws the picture of one octave behind the note buttons and the frame around it. Its numbers
// follow kHearSpecs: the C#/Db button spans 201 to 256, and its black key spans 200 to 257.
void DrawDescribeSoundLessonOctaveChooser() {
  glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
  glBegin(GL_QUADS);
  glVertex3f(167, 134, -11);
  glVertex3f(588, 134, -11);
  glVertex3f(588, 185, -11);
  glVertex3f(167, 185, -11);
  glEnd();
  glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
  glBegin(GL_LINES);
  for (int32_t x : {169, 349, 589}) {
    glVertex3f(x, 185, -6);
    glVertex3f(x, 134, -6);
  }
  // These lines end at 162, where a black key begins above them. The line at 349 between E and F
  // runs to the full height, as no black key lies there.
  for (int32_t x : {229, 289, 409, 469, 529}) {
    glVertex3f(x, 162, -6);
    glVertex3f(x, 134, -6);
  }
  for (int32_t y : {186, 134}) {
    glVertex3f(169, y, -6);
    glVertex3f(589, y, -6);
  }
  glEnd();
  glBegin(GL_QUADS);
  for (int32_t x : {200, 260, 380, 440, 500}) {
    glVertex3f(x, 159, -10);
    glVertex3f(x + 57, 159, -10);
    glVertex3f(x + 57, 185, -10);
    glVertex3f(x, 185, -10);
  }
  glEnd();
  glColor4f(0.0f, 0.0f, 0.8f, 0.4f);
  glBegin(GL_LINE_STRIP);
  for (auto [x, y] : {std::pair{85, 213}, {680, 213}, {680, 130}, {85, 130}, {85, 213}}) glVertex3f(x, y, -6);
  glEnd();
  DrawBitmapText(TextFont, "Choose Octave:", 90, 194);
}

void DrawDescribeSoundLessonQuestions() {
  glColor4f(0.0f, 0.0f, 0.8f, 0.4f);
  glBegin(GL_LINE_STRIP);
  for (auto [x, y] : {std::pair{695, 540}, {1067, 540}, {1067, 130}, {695, 130}, {695, 540}}) glVertex3f(x, y, -6);
  glEnd();
  // Each question stands just above its list: "Name of the root note?" at 448, over a list whose
  // upper edge is 441. Moving a list in kButtons means moving its text here.
  static constexpr std::pair<const char*, int32_t> kQuestions[] = {
      {"Describe the sound", 518},        {"How many notes do you hear?", 498}, {"Name of the root note?", 448},
      {"Octave number of root note?", 402}, {"What is the quality?", 356},       {"What is the inversion", 310},
      {"When ready click:", 241}};
  for (const auto& [text, y] : kQuestions) DrawBitmapText(TextFont, text, 710, y);
}

// The glut display routine. EarBeginDisplay gives the step for the present progress, and a step
// without a case ends the program with the unit's idle stop.
void DescribeSoundLessonDisplay() {
  switch (EarBeginDisplay(kDescribeSoundUnit, C)) {
    case LessonStep::Preparation:
      ResetVoices(27);
      PreparationStep();
      break;
    case LessonStep::WaitInitialisation:
      if (NextTickDelay >= 20) D.CheckRequested = 0;
      EarWaitInitialisationStep(kDescribeSoundUnit, C);
      break;
    case LessonStep::GetExerciseAnswer:
      AnsweringStep();
      break;
    case LessonStep::ExerciseFeedback:
      FeedbackStep();
      break;
    case LessonStep::LetUserRehear:
      RehearStep();
      break;
    case LessonStep::Statistics:
      EarStatisticsStep(kDescribeSoundUnit, C, DescribeSoundLessonStatisticsHook);
      break;
    default:
      EarIdleProgressStop(kDescribeSoundUnit);
  }
}

// --- input ------------------------------------------------------------------------------------

void DescribeSoundLessonKeyboard(unsigned char key, int, int) {
  EarLessonKeyboard(kDescribeSoundUnit, C, key, TemplateFor(Handler::Mouse));
}
void DescribeSoundLessonSpecialKey(int, int, int) {}
void DescribeSoundLessonMouse(int button, int state, int x, int y) {
  // A click that closes an alert goes no further, so it cannot press a button lying under the
  // alert.
  if (EarDismissAlert(kDescribeSoundUnit, C, state)) return;
  TemplateMouse(TemplateFor(Handler::Mouse), button, state, x, y);
}
void DescribeSoundLessonMotion(int x, int y) { TemplateMotion(TemplateFor(Handler::Motion), x, y); }
void DescribeSoundLessonPassiveMotion(int x, int y) { TemplatePassiveMotion(TemplateFor(Handler::Hover), x, y); }

HitOrders DescribeSoundLessonHitOrders() { return {TemplateFor(Handler::Mouse).buttons, TemplateFor(Handler::Motion).buttons, TemplateFor(Handler::Hover).buttons}; }
