/*
 * Runs the introduction lesson as a state machine on L.Progress: state 0 loads one step per
 * display call, 1 waits for the timer, and later states show the topics through
 * RunIntroLessonTopicState. Input handlers post action codes into L.Actions, and
 * HandleIntroLessonAction performs them, changing answers, points, voices or the topic. Template
 * chooses the buttons of the current state, so hit tests and drawing work on the same records in
 * L. CreateIntroLessonButtons must run first, as it fills the button orders. Leaving ends the
 * worker threads' reading before the clips are released.
 */
#include "lessons/intro/intro_lesson.h"

#include <AL/al.h>
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/intro/intro_image_sets.h"
#include "lessons/intro/intro_intonation.h"
#include "lessons/intro/intro_rules.h"
#include "lessons/intro/intro_scenes.h"
#include "lessons/narrated/narrated_film.h"
#include "media/ogg_prefetch.h"
#include "media/accompaniment_load.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "media/texture_pack.h"
#include "music/chord_player.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/voices.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/timer.h"
#include "singing/take_cells.h"
#include "users/users_file.h"

// Index: tables; creation; frame and topics; resources; actions; drawing
// pieces; preparation and wait; display; input.

IntroLessonCells IntroLesson;

namespace {
IntroLessonCells& L = IntroLesson;

// --- tables ---------------------------------------------------------------------------

constexpr double kTickMs = 46.4399;

struct Caption {
  const char* text;
  const char* hover;
  const char* held;
};

constexpr Caption kPlayModes[4] = {
    {"Simultaneous", "Click to rehear the notes simultaneously", "Release Button to rehear the notes simultaneously"},
    {"Arpeggiated", "Click to play the notes each after the other",
     "Release Button to hear the notes played each after the other"},
    {"ShowNotes", "Click to display the notes on the staff", "Release Button to display the notes on the staff"},
    {"Spatial", "Click to hear the notes spatially distributed",
     "Release Button to hear the notes spatially distributed"},
};
// Indexed like kPlayModes, not from left to right: Spatial has index 3 but stands at x 200,
// between Simultaneous and Arpeggiated.
constexpr int32_t kPlayModeX[4] = {80, 320, 440, 200};

constexpr Caption kCounts[5] = {
    {"1", "Click if 1 note is playing", "Release Button if 1 note is played"},
    {"2", "Click if 2 notes are played", "Release Button if 2 notes are played"},
    {"3", "Click if 3 notes are played", "Release Button if 3 notes are played"},
    {"4", "Click if 4 notes are played", "Release Button if 4 notes are played"},
    {"5", "Click if 5 notes are played", "Release Button if 5 notes are played"},
};

// Index k is stored as answer k + 1, so "2/3" is answer 2, the value StartIntroLessonTopic presets
// for the string length.
constexpr Caption kRatios[5] = {
    {"  3/5", "Click if you think the length should be three fifths",
     "Release Button if you think the length should be three fifths"},
    {"  2/3", "Click if you think the length should be two thirds",
     "Release Button if you think the length should be two thirds"},
    {"  3/4", "Click if you think the length should be three quarters",
     "Release Button if you think the length should be three quarters"},
    {"  4/5", "Click if you think the length should be four fifths",
     "Release Button if you think the length should be four fifths"},
    {"  3/2", "Click if you think the length should be three halves",
     "Release Button if you think the length should be three halves"},
};

constexpr Caption kFrets[5] = {
    {"    1", "Click if you think One fret was skipped", "Release Button if you think One fret was skipped"},
    {"    2", "Click if you think Two frets were skipped", "Release Button if you think Two frets were skipped"},
    {"    3", "Click if you think Three frets were skipped", "Release Button if you think Three frets were skipped"},
    {"    4", "Click if you think Four frets were skipped", "Release Button if you think Four frets were skipped"},
    {"    5", "Click if you think Five frets were skipped", "Release Button if you think Five frets were skipped"},
};

// The distances are uneven, 32 from the first mark to the second but 25 from the ninth to the
// tenth, so a position cannot be calculated from the step number.
constexpr int32_t kLadderY[13] = {227, 259, 289, 319, 344, 378, 406, 439, 471, 496, 529, 557, 590};

constexpr Caption kHearing[3] = {
    {"higher", "Click if you think the second note is higher", "Release Button if you think the second note is higher"},
    {"same", "Click if you think the second note is the same",
     "Release Button if you think the second note is the same"},
    {"lower", "Click if you think the second note is lower", "Release Button if you think the second note is lower"},
};
constexpr int32_t kHearingY[3] = {460, 420, 380};

constexpr Caption kHearingModes[4] = {
    {"Sequential", "Click to hear the notes sequentially", "Release Button to hear the notes sequentially"},
    {"Together", "Click to hear the notes together", "Release Button to hear the notes together"},
    {"WithReference", "Click to hear the notes with the reference note",
     "Release Button to hear the notes with the reference note"},
    {"ShowFrequency", "Click to see the frequencies", "Release Button to see the frequencies"},
};

// Ordered from wide to narrow because button k, counted from 1, sounds 13 - k semitones: Octave is
// 12 and Perfect5, button 6, is 7.
constexpr const char* kIntervals[13] = {"Octave",  "Major7",   "minor7", "Major6", "minor6", "Perfect5", "augmented4",
                                        "Perfect4", "Major3",  "minor3", "Major2", "minor2", "Unison"};

constexpr const char* kPrevHover = "Click to repeat previous practice session";
constexpr const char* kPrevHeld = "Release Button to repeat previous practice session";
constexpr const char* kNextHover = "Click to leave current practice session and continue";
constexpr const char* kNextHeld = "Release Button to leave current practice session and continue";
constexpr const char* kQuitHover = "Click to return to the lessons choice menu";
constexpr const char* kQuitHeld = "Release Button to return to the lessons choice menu";

// Hit-test orders by progress state. Each holds exactly the buttons filled
// into it: the pointer routines walk an order to its end, and an entry
// left empty would be a record at no address.
std::vector<ScreenButton> NavOrder;
std::vector<ScreenButton> CountOrder;     // state 3
std::vector<ScreenButton> RatioOrder;     // state 5
std::vector<ScreenButton> SliderOrder;    // state 7
std::vector<ScreenButton> FretOrder;      // state 9
std::vector<ScreenButton> LadderOrder;    // state 11
std::vector<ScreenButton> HearingOrder;   // state 13
std::vector<ScreenButton> IntervalOrder;  // state 15
std::vector<ScreenButton> AllRecords;     // the button hit's "all records"

// The first number is the code for a press or drag, the second the code for the release, and 0
// means none. Page buttons therefore act when let go, the instrument list when pressed.
ScreenButton Prev() { return {&L.PreviousPage, 0, IntroPreviousPage, kPrevHover, kPrevHeld}; }
ScreenButton Next() { return {&L.NextPage, 0, IntroNextPage, kNextHover, kNextHeld}; }
ScreenButton QuitButton() { return {&L.Quit, 0, IntroQuit, kQuitHover, kQuitHeld}; }
ScreenButton InstrumentButton() { return {&L.Instrument, IntroInstrumentList, 0, "Click to choose Instrument", ""}; }

// The entries hold the addresses of the records in L, so later changes to a button show up without
// filling the orders again. The codes are a group's first code plus k, which ties the order of the
// caption tables to the ranges in RecordOf.
void FillOrders() {
  NavOrder = {Prev(), Next(), QuitButton()};
  CountOrder = {Prev(), Next()};
  for (int32_t k = 0; k < 4; ++k)
    CountOrder.push_back({&L.PlayModes[k], 0, IntroSimultanious + k, kPlayModes[k].hover, kPlayModes[k].held});
  for (int32_t k = 0; k < 5; ++k)
    CountOrder.push_back({&L.Counts[k], 0, IntroCountFirst + k, kCounts[k].hover, kCounts[k].held});
  CountOrder.push_back(InstrumentButton());
  CountOrder.push_back(QuitButton());
  RatioOrder = {Prev(), Next()};
  for (int32_t k = 0; k < 5; ++k)
    RatioOrder.push_back({&L.Ratios[k], 0, IntroRatioFirst + k, kRatios[k].hover, kRatios[k].held});
  // This entry has index 7, after two page buttons and five ratios. IntroLessonPassiveMotion
  // excludes the list by that index, so a change in the order here must be carried over there.
  RatioOrder.push_back(InstrumentButton());
  RatioOrder.push_back(QuitButton());
  SliderOrder = {Prev(), Next(),
                 ScreenButton{&L.RatioSlider, IntroRatioSliderDrag, IntroRatioSliderRelease,
                              "Click the location where you think the remaining ratios are",
                              "Release Button if you discover a ratio"},
                 QuitButton()};
  FretOrder = {Prev(), Next()};
  for (int32_t k = 0; k < 5; ++k)
    FretOrder.push_back({&L.Frets[k], 0, IntroFretFirst + k, kFrets[k].hover, kFrets[k].held});
  FretOrder.push_back(QuitButton());
  LadderOrder = {Prev(), Next()};
  for (int32_t k = 0; k < 13; ++k) LadderOrder.push_back({&L.Ladder[k], 0, IntroLadderFirst + k, "", ""});
  LadderOrder.push_back(QuitButton());
  HearingOrder = {Prev(), Next()};
  for (int32_t k = 0; k < 3; ++k)
    HearingOrder.push_back({&L.Hearing[k], 0, IntroHigher + k, kHearing[k].hover, kHearing[k].held});
  for (int32_t k = 0; k < 4; ++k)
    HearingOrder.push_back(
        {&L.HearingModes[k], 0, IntroSequential + k, kHearingModes[k].hover, kHearingModes[k].held});
  HearingOrder.push_back({&L.ReferenceField, 0, IntroReferenceField, "Click to set Reference Frequency",
                          "Release Button to clear the field and enter a new frequency"});
  HearingOrder.push_back({&L.DelaySlider, IntroDelayPress, IntroDelayRelease,
                          "Click to change the  Time Between the Notes",
                          "Release Button to set the Time Between the Notes"});
  HearingOrder.push_back(QuitButton());
  IntervalOrder = {Prev(), Next()};
  for (int32_t k = 0; k < 13; ++k) IntervalOrder.push_back({&L.Intervals[k], 0, IntroIntervalFirst + k, "", ""});
  IntervalOrder.push_back(QuitButton());

  // This list is only appended to, unlike the orders above, which start with an assignment;
  // without the clear a second call would double it.
  AllRecords.clear();
  auto all = [](ButtonRecord& r) { AllRecords.push_back({&r, 0, 0, "", ""}); };
  for (ButtonRecord* r : {&L.PreviousPage, &L.NextPage, &L.Quit}) all(*r);
  for (ButtonRecord& r : L.PlayModes) all(r);
  for (ButtonRecord& r : L.Counts) all(r);
  all(L.Instrument);
  for (ButtonRecord& r : L.Ratios) all(r);
  all(L.RatioSlider);
  for (ButtonRecord& r : L.Frets) all(r);
  for (ButtonRecord& r : L.Ladder) all(r);
  for (ButtonRecord& r : L.Hearing) all(r);
  for (ButtonRecord& r : L.HearingModes) all(r);
  all(L.ReferenceField);
  all(L.DelaySlider);
  for (ButtonRecord& r : L.Intervals) all(r);
}

bool AcceptsInput() { return L.Progress != 1; }

void TakeReferenceText(int32_t fieldCode, const std::string& text);
void ApplyListChoice(int32_t listId, int32_t item);

// Built anew on each call, so it follows L.Progress at once. The odd states from 3 to 15 are the
// questions with controls of their own; any other state, the loading included, offers just the
// page buttons.
ScreenTemplate Template() {
  ScreenTemplate t;
  t.cells = &L.Actions;
  t.acceptsInput = AcceptsInput;
  t.buttonHit = IntroLessonButtonHit;
  t.applyListChoice = ApplyListChoice;
  t.takeFieldText = TakeReferenceText;
  switch (L.Progress) {
    case 3: t.buttons = CountOrder; break;
    case 5: t.buttons = RatioOrder; break;
    case 7: t.buttons = SliderOrder; break;
    case 9: t.buttons = FretOrder; break;
    case 11: t.buttons = LadderOrder; break;
    case 13: t.buttons = HearingOrder; break;
    case 15: t.buttons = IntervalOrder; break;
    default: t.buttons = NavOrder; break;
  }
  return t;
}

int32_t Elapsed() { return SafeGlutGet(GLUT_ELAPSED_TIME); }

void CheckAl(int32_t stop) {
  // alGetError also clears the stored error, so a failure counts against the first check after it.
  // That is why each OpenAL call that matters is followed by its own check and stop code.
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stop);
}

// Slot 0 stays empty and is what IntroLessonClipPath returns for a number out of range.
std::string ClipPaths[kIntroClipCount + 1];

// The first clip of each topic's page (0: a page that starts without one,
// a question waiting for its answer).
constexpr int32_t kPageFirstClip[kIntroTopicCount + 1] = {0,  1,   0,   36,  87,  87,  0,   134, 0,
                                                          165, 0, 222, 319, 319, 0, 352, 0};
// The chime, the verdicts, the scale's steps and two clips out of the film's order.
constexpr int32_t kAnyTimeClips[] = {33, 34, 35, 424, 425, 455, 456};

// Gives the stop code of the batch holding clip k, the same code PreparationStep uses when it
// loads that batch, so a clip failing later in the film reports the same number. A clip outside
// the batches gets the first code.
int32_t ClipFailStop(int32_t k) {
  for (int32_t b = 0; b < 9; ++b)
    if (k >= kIntroClipBatches[b].first && k <= kIntroClipBatches[b].last) return kStopIntroFirstClipBatch + b;
  return kStopIntroFirstClipBatch;
}

const NarratorClipPlan kClipPlan{kPageFirstClip, kAnyTimeClips, 16, 3, 8, ClipFailStop};
}  // namespace

// --- creation -------------------------------------------------------------------------

void CreateIntroLessonButtons() {
  auto push = [](ButtonRecord& r, int32_t x1, int32_t x2, int32_t y1, int32_t y2, const char* caption,
                 int32_t kind = PushButton) { CreateButton(0, r, kind, x1, x2, y1, y2, IdleState, 1, caption, nullptr); };
  push(L.PreviousPage, 810, 930, 50, 68, "PreviousPage");
  push(L.NextPage, 935, 1055, 50, 68, "NextPage");
  push(L.Quit, 810, 859, 28, 46, "Quit");
  for (int32_t k = 0; k < 4; ++k) push(L.PlayModes[k], kPlayModeX[k], kPlayModeX[k] + 116, 250, 268, kPlayModes[k].text);
  for (int32_t k = 0; k < 5; ++k) push(L.Counts[k], 570, 660, 580 - 20 * k, 598 - 20 * k, kCounts[k].text);
  push(L.Instrument, 200, 320, 230, 248, InstrumentNames[1], DropDownButton);
  for (int32_t k = 0; k < 5; ++k) push(L.Ratios[k], 90 + 120 * k, 180 + 120 * k, 125, 143, kRatios[k].text);
  push(L.RatioSlider, 600, 620, 205, 385, "", VerticalSlider);
  // The fret buttons share the places of the ratio buttons. This works because states 5 and 9 each
  // list just their own group for hit tests.
  for (int32_t k = 0; k < 5; ++k) push(L.Frets[k], 90 + 120 * k, 180 + 120 * k, 125, 143, kFrets[k].text);
  for (int32_t k = 0; k < 13; ++k) push(L.Ladder[k], 782, 839, kLadderY[k], kLadderY[k] + 6, "    5");
  for (int32_t k = 0; k < 3; ++k) push(L.Hearing[k], 775, 865, kHearingY[k], kHearingY[k] + 18, kHearing[k].text);
  for (int32_t k = 0; k < 4; ++k)
    push(L.HearingModes[k], 85 + 140 * k, 215 + 140 * k, 145, 163, kHearingModes[k].text);
  // The field has no successor: Tab ends its edit.
  CreateButton(1, L.ReferenceField, TextField, 910, 970, 143, 161, IdleState, 1, "440", nullptr);
  push(L.DelaySlider, 365, 585, 120, 140, "", HorizontalSlider);
  // The step of 23 is the row height of DrawIntonationTable, which puts each button beside its
  // row: Octave at 478 next to row 13, written at 480, and Unison at 202 next to row 1, written at
  // 204.
  for (int32_t k = 0; k < 13; ++k) push(L.Intervals[k], 775, 880, 478 - 23 * k, 496 - 23 * k, kIntervals[k]);
  FillOrders();
  L.Topic = 1;
  L.Frame.hold = false;
  // Progress 0 sends the first display call to Preparation.
  L.Progress = 0;
  TextFont = 2;
}

void IntroLessonUnitInit() { IntroImageSetsUnitInit(); }

// --- frame and topics -----------------------------------------------------------------

void SetIntroLessonFrame(bool restart, int32_t frame) {
  // Without restart just the film position changes and the tick clock runs on. With it, TickNumber
  // and TickOrigin are reset as a pair, since ticks are counted from that origin.
  L.Frame.Set(frame);
  if (restart) {
    TickNumber = 0;
    TickOrigin = Elapsed();
  }
}

void AdvanceIntroLessonFrame() {
  L.Frame.Advance();
  // Below state 2 the lesson is still preparing or waiting, and the clip buffers do not exist
  // before preparation frame 142, so clips are kept ahead from the film's start on.
  if (L.Progress >= 2) KeepNarratorClipsAhead(L.Clips);
  TimeFilmByClip(L.Frame.value);
}

void StartIntroLessonTopic(bool preset) {
  StopFilmClip();
  StopSource(Sources[6]);
  // The check comes before the topic is used as a clip page and as an index into kIntroTopics.
  if (L.Topic < 1 || L.Topic > kIntroTopicCount) StopProgram(L.Topic, kStopIntroTopic);
  SetNarratorClipPage(L.Clips, L.Topic);
  const IntroTopicStart& t = kIntroTopics[L.Topic];
  // The page buttons pass preset as true. The topic's table entry then names the answer to fill
  // in, so a page reached by skipping a question finds that question solved, for example with all
  // three ratios found.
  if (preset) {
    switch (t.preset) {
      case IntroPresetNewChord: L.NewChordWanted = true; break;
      case IntroPresetNoteCount: L.NoOfSoundsAnswer = L.NoteCount; break;
      case IntroPresetStringLength: L.StringLengthAnswer = 2; break;
      case IntroPresetRatios: L.RatioFound[0] = L.RatioFound[1] = L.RatioFound[2] = true; break;
      case IntroPresetFrets: L.FretCountAnswer = 5; break;
      case IntroPresetBMajor: L.BMajorRootFound = L.BMajorThirdFound = L.BMajorFifthFound = true; break;
      default: break;
    }
  }
  if (t.stopsSong) {
    StopFilmClip();
    StopSource(Sources[4]);
  }
  if (t.question) L.TopicPrepared = false;
  if (t.restartsClock) {
    TickNumber = 0;
    TickOrigin = Elapsed();
  }
  // An entry with progress 0 ends the lesson instead of opening a page: everything is released and
  // the lesson menu shown. The return keeps the lines below from giving the lesson a state again.
  if (t.progress == 0) {
    SetIntroLessonFrame(false, t.startFrame);
    FreeAllIntroLessonSets();
    DropKeyboardFocus();
    L.Progress = 0;
    ScreenState = ScreenLessonMenu;
    return;
  }
  SetIntroLessonFrame(false, t.startFrame);
  L.Progress = t.progress;
}

void BuildNarratorClipPaths() {
  for (int32_t k = 1; k <= kIntroClipCount; ++k)
    ClipPaths[k] = DataFolder + "Sounds/Purrlo" + IntroClipPhrase(k) + ".ogg";
}

const std::string& IntroLessonClipPath(int32_t k) { return ClipPaths[k >= 1 && k <= kIntroClipCount ? k : 0]; }

void PlayIntroLessonClip(int32_t k) { PlayNarratorClip(L.Clips, k, L.Frame.value); }

// --- resources ------------------------------------------------------------------------

void FreeIntroLessonResources() {
  // A way out during the preparation leaves clips and pictures being read.
  FinishOggPrefetch();
  FinishPackPrefetch();
  FreeIntroLessonImages(1);
  FreeIntroLessonImages27();
  AwaitAccompaniment();
  alSourceStop(Sources[4]);
  CheckAl(kStopIntroFreeStop);
  // OpenAL refuses to change the buffer of a playing source, so the stop has to come before the
  // detach.
  alSourcei(Sources[4], AL_BUFFER, 0);
  CheckAl(kStopIntroFreeSongDetach);
  // Deleted names must not be deleted again by a later way out.
  ReleaseNarratorClips(L.Clips, {kStopIntroFreeStop, kStopIntroFreeClipDetach, kStopIntroFreeClipDelete});
}

void FreeAllIntroLessonSets() {
  // The topic sets go first; Images1 and Images27, used across the lesson, are released by
  // FreeIntroLessonResources together with the song and the clips.
  for (int32_t set : IntroTopicSets()) FreeIntroLessonImages(set);
  FreeIntroLessonResources();
}

// --- actions --------------------------------------------------------------------------

namespace {
void ApplyListChoice(int32_t listId, int32_t item) {
  // The item number serves both as list index and as instrument number. On is set to 1 for all
  // entries and then to 0 for the chosen one, so one entry at a time is marked.
  if (listId != 1) return;
  L.Instrument.Caption = ListItems[item].Caption;
  for (int32_t k = 0; k < ListItemCount; ++k) ListItems[k].On = 1;
  ListItems[item].On = 0;
  L.InstrumentChoice = item;
  for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Instrument = item;
  CloseDropDownList();
}

void TakeReferenceText(int32_t fieldCode, const std::string& text) {
  if (fieldCode != 1) return;
  L.ReferenceField.Caption = text.substr(0, 127);
  // A text that is not a whole number in range (empty, with blanks, too
  // many digits) gets the same answer as an out-of-range number.
  const std::optional<int32_t> hz = ParseIntroReferenceHz(text);
  if (hz) {
    L.ReferenceToneHz = *hz;
    return;
  }
  // Tone and caption fall back together; otherwise the field would show a number that is not the
  // one heard.
  L.ReferenceToneHz = 440;
  L.ReferenceField.Caption = "440";
  SetAlertLines("Reference frequency must", "be between 20 and 20000", "");
}

// A help on its first use: it turns into a used help and lowers the points
// to its cap; true when the points were lowered (the sound then waits for
// the highlight).
bool UseHelp(ButtonRecord& help, int32_t cap) {
  // On is 1 until the help's first use. Points of 5 with a cap of 2 drop to 2 and give true;
  // points already at 1 stay there and give false, though the help is marked used either way.
  if (help.On != 1) return false;
  help.On = 0;
  help.Kind = ToggleButton;
  if (PointsToEarn <= cap) return false;
  PointsToEarn = cap;
  TriggerPointsHighlight(1);
  return true;
}

// The hearing helps: the first use marks the help used and starts the highlight.
bool FirstUse(ButtonRecord& help) {
  // Unlike UseHelp this leaves PointsToEarn alone; it returns true on the first use even if no
  // points are left to lose.
  if (help.On != 1) return false;
  help.On = 0;
  help.Kind = ToggleButton;
  TriggerPointsHighlight(1);
  return true;
}

void PanVoiceSources() {
  // The pan is the distance from the middle, x 332, in hundredths of 96: x 236 gives -100, 300
  // gives -33 and 428 gives 100. Voice v plays on source 7 + v.
  for (int32_t v = 1; v <= 4; ++v)
    SetSourcePan(Sources[7 + v], static_cast<int32_t>(std::nearbyint((LiveVoices[v].X - 332) / 96.0 * 100)),
                 LiveVoices[v].SourcePosition);
}

void SpreadVoices() {
  // Row n holds the places for n voices, spread evenly around 332: two voices take the outer
  // places and three add the middle. Row 0 is a filler, since n is clamped to 1 to 4.
  static constexpr int32_t kX[5][4] = {{0}, {332}, {236, 428}, {236, 332, 428}, {236, 300, 364, 428}};
  const int32_t n = std::clamp(L.NoteCount, 1, 4);
  for (int32_t k = 1; k <= n; ++k) {
    // The place belongs to the live voice named by Number, which need not equal k; a number
    // outside 1 to 4 moves nothing.
    const int32_t v = PlayedVoices[k].Number;
    if (v >= 1 && v <= 4) LiveVoices[v].X = kX[n][k - 1];
  }
  PanVoiceSources();
}

// The 4000 ms are the two tones of 2000 ms set in TwoToneA, the gap comes on top. A gap of 500 ms
// gives 4500 / 46.4399 = 96.9, thus 97 ticks.
int32_t TwoToneTicks() { return static_cast<int32_t>(std::nearbyint((L.ToneGapMs + 4000) / kTickMs)); }

void TwoToneA() {
  SetVoiceTwoToneA(PlayedVoices[1].Number, L.FirstToneHz, L.SecondToneHz, 2000, 2000,
                   static_cast<int32_t>(std::nearbyint(L.ToneGapMs)));
}

void DelayAction(bool release) {
  // Press and release both update the shown position and delay, but only the release goes on to
  // set the gap between the tones, play them and lower the minimum.
  L.GapSliderPosition = L.DelaySlider.RelX;
  L.GapSliderMs = IntroGapSliderMs(L.DelaySlider.RelX);
  if (!release) return;
  // Delays up to 9 ms count as no gap at all, which makes the far end of the slider easier to hit.
  if (L.GapSliderMs <= 9) L.GapSliderMs = 0;
  L.ToneGapMs = L.GapSliderMs;
  TwoToneA();
  L.HearingPlayMode = 1;
  int32_t t0 = 2;
  // MinimumGapMs holds the shortest delay used so far, and going back to a longer one does not
  // raise it.
  if (L.GapSliderMs < L.MinimumGapMs) {
    // Below 50 ms IntroHearingPoints already charges its highest cost, so a still shorter delay
    // takes no more points and needs no highlight. Otherwise the sequence gets a start of 20
    // instead of 2, leaving time for the highlight.
    if (L.MinimumGapMs >= 50 && PointsToEarn >= 2) {
      TriggerPointsHighlight(1);
      t0 = 20;
    }
    L.MinimumGapMs = L.GapSliderMs;
    L.GapSliderMark = L.GapSliderPosition;
  }
  StartChordSequence(20, t0, TwoToneTicks(), 0, 0, 0, 0, 0, 0, 0, 1);
}

// The tone and the marker for the slider's place.
void PlaceRatioMarker(int32_t relY) {
  L.RatioSliderHz = IntroRatioSliderHz(relY);
  L.RatioMarkerX = IntroRatioMarkerX(L.RatioSliderHz);
  L.RatioMarkerY = IntroRatioMarkerY(relY);
  // The window is a negative number when the marker lies in none; no k matches it then, and all
  // three hover flags are cleared.
  const int32_t w = IntroRatioWindow(L.RatioMarkerY);
  for (int32_t k = 0; k < 3; ++k) L.RatioHovered[k] = k == w;
}

void RatioDrag() {
  // Dragging sets the hover flags through PlaceRatioMarker but marks nothing as found; that is
  // left to the release.
  PlaceRatioMarker(L.RatioSlider.RelY);
  DrawIntroLessonRatioExercise();
  PlaySineTone(2000, L.RatioSliderHz);
  ChordPlaybackTick();
}

// A quick click presses and lets go before a tick performs its drag, so the
// release places the marker itself.
void RatioRelease() {
  PlaceRatioMarker(L.RatioReleaseRelY);
  const int32_t w = IntroRatioWindow(L.RatioMarkerY);
  // Found flags are only ever set here, so a later release elsewhere does not take a discovered
  // ratio away.
  if (w >= 0) L.RatioFound[w] = true;
  PlaySineTone(2000, L.RatioSliderHz);
}

void LadderStep(int32_t k) {
  // Steps 1, 5 and 8 have the ratios 1/1, 5/4 and 3/2, the root, third and fifth of the B major
  // chord. Other steps sound without counting as an answer.
  L.LastLadderStep = k;
  if (k == 1) L.BMajorRootFound = true;
  if (k == 5) L.BMajorThirdFound = true;
  if (k == 8) L.BMajorFifthFound = true;
  ResetVoices(14);
  LiveVoices[1].X = 332;
  for (int32_t v = 1; v <= 4; ++v) PlayedVoices[v] = LiveVoices[v];
  StopAllVoices();
  StartChordPlayback(1, 0);
  PlaySineTone(4000, IntroLadderStepHz(k));
}

void IntervalButton(int32_t k) {
  L.LastIntervalClicked = k;
  // Buttons 6, 8 and 11 are 7, 5 and 2 semitones wide: the fifth, the fourth and the major second.
  // They are the rows DrawIntonationTable can show in red.
  if (k == 6) L.PerfectFifthFound = true;
  if (k == 8) L.PerfectFourthFound = true;
  if (k == 11) L.MajorSecondFound = true;
  ResetVoices(12);
  LiveVoices[1].X = 332;
  LiveVoices[2].Pitch = LiveVoices[1].Pitch + (13 - k);
  // The staff code is derived from the pitch, so it has to be set again after the pitch line.
  LiveVoices[2].StaffCode = SemitoneToStaffCode(LiveVoices[2].Pitch);
  LiveVoices[2].X = 332;
  StopAllVoices();
  // Voices 3 and 4 are switched off before the copy, so PlayedVoices holds just the two notes of
  // the interval.
  for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v <= 2 ? 1 : 0;
  for (int32_t v = 1; v <= 4; ++v) PlayedVoices[v] = LiveVoices[v];
  PlayVoice(1, 2);
  PlayVoice(2, 2);
  StartChordPlayback(11, 0);
}

void Leave() {
  FreeAllIntroLessonSets();
  DropKeyboardFocus();
  // Frame 0 together with progress 0 lets the next visit begin with the first preparation step.
  SetIntroLessonFrame(true, 0);
  L.Progress = 0;
  ScreenState = ScreenLessonMenu;
}

// The number ranges must agree with the codes the orders are filled with; code 66, for example, is
// Ratios[1]. A code outside them gives nullptr, and the caller then leaves the button state alone.
ButtonRecord* RecordOf(int32_t code) {
  if (code == IntroPreviousPage) return &L.PreviousPage;
  if (code == IntroNextPage) return &L.NextPage;
  if (code == IntroQuit) return &L.Quit;
  if (code >= 56 && code <= 59) return &L.PlayModes[code - 56];
  if (code >= 60 && code <= 64) return &L.Counts[code - 60];
  if (code >= 65 && code <= 69) return &L.Ratios[code - 65];
  if (code >= 70 && code <= 74) return &L.Frets[code - 70];
  if (code >= 75 && code <= 87) return &L.Ladder[code - 75];
  if (code >= 88 && code <= 90) return &L.Hearing[code - 88];
  if (code >= 91 && code <= 94) return &L.HearingModes[code - 91];
  if (code >= 95 && code <= 107) return &L.Intervals[code - 95];
  if (code == 109 || code == 110) return &L.RatioSlider;
  if (code == 112 || code == 113) return &L.DelaySlider;
  return nullptr;
}

// For the helps On records whether they were used. The action handler's toggle must pass them by,
// or a used help would count as unused again.
bool IsHelpCode(int32_t code) { return code == 57 || code == 58 || code == 59 || code == 92 || code == 93 || code == 94; }
}  // namespace

void HandleIntroLessonAction() {
  // A code of 0 or less means there is nothing left for the lesson to perform.
  const int32_t code = RunToolkitActions(Template());
  if (code <= 0) return;
  if (code == IntroInstrumentList) {
    OpenDropDownList(1, L.Instrument, 3);
    for (int32_t k = 0; k < 7; ++k) SetListItem(k, PushButton, 200, 320, 230, 248, IdleState, 1, InstrumentNames[k]);
    PromptLine = "Choose Instrument";
    // This branch returns early, so it clears the pending code itself; left in place, the code
    // would open the list again on the next pass.
    L.Actions.PendingAction = 0;
    return;
  }
  if (code == IntroReferenceField) {
    // Typed digits replace the old value, as in the other number fields.
    L.Actions.PendingAction = StartEditField(L.ReferenceField, true);
    PromptLine = "Set a reference frequency";
    return;
  }
  ButtonRecord* rec = RecordOf(code);
  switch (code) {
    case IntroPreviousPage:
      // In state 0 the page buttons have no effect, because no topic can be shown before loading
      // is done. Quit below has no such condition.
      if (L.Progress != 0) {
        LeaveNarratedPage();
        // On the first topic the number stays at 1 and the page starts over; Next likewise repeats
        // the last topic.
        if (L.Topic > 1) --L.Topic;
        StartIntroLessonTopic(true);
      }
      break;
    case IntroNextPage:
      if (L.Progress != 0) {
        LeaveNarratedPage();
        if (L.Topic < kIntroTopicCount) ++L.Topic;
        StartIntroLessonTopic(true);
      }
      break;
    case IntroQuit:
      LeaveNarratedPage();
      AwaitAccompaniment();
      alSourceStop(Sources[4]);
      CheckAl(kStopIntroQuitStop);
      alSourcei(Sources[4], AL_BUFFER, 0);
      CheckAl(kStopIntroQuitDetach);
      Leave();
      break;
    case IntroSimultanious:
      // All voices move to the middle, which undoes the spread of an earlier Spatial.
      for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].X = 332;
      PanVoiceSources();
      StartChordPlayback(11, 0);
      break;
    case IntroArpeggiated:
      UpdatePlayedVoiceCount();
      // The caps rank the helps: Spatial leaves at most 4 points, Arpeggiated 2 and ShowNotes 1.
      // When points were really lowered, the playback gets a later start so that the highlight is
      // seen first.
      if (UseHelp(L.PlayModes[1], 2))
        StartChordPlayback(14, 40);
      else
        StartChordPlayback(12, 0);
      break;
    case IntroShowNotes:
      if (UseHelp(L.PlayModes[2], 1))
        StartChordPlayback(13, 20);
      else
        StartChordPlayback(11, 0);
      break;
    case IntroSpatial:
      if (UseHelp(L.PlayModes[3], 4))
        StartChordPlayback(13, 20);
      else
        StartChordPlayback(11, 0);
      SpreadVoices();
      break;
    case IntroSequential:
      TwoToneA();
      L.HearingPlayMode = 1;
      StartChordSequence(20, 2, TwoToneTicks(), 0, 0, 0, 0, 0, 0, 0, 1);
      break;
    case IntroTogether: {
      // Each tone gets a voice of its own so that they overlap, whereas TwoToneA puts both on one
      // voice, one after the other.
      LiveVoices[1].ToneFrequency = L.FirstToneHz;
      LiveVoices[1].ToneMs = 2000;
      LiveVoices[2].ToneFrequency = L.SecondToneHz;
      LiveVoices[2].ToneMs = 2000;
      L.HearingPlayMode = 3;
      const bool first = FirstUse(*rec);
      // 43 ticks cover the 2000 ms of tone, as 2000 / 46.4399 is 43.07; no gap is added, since
      // both tones start together.
      StartChordSequence(29, first ? 20 : 2, 43, 0, 0, 0, 0, 0, 0, 0, 2);
      break;
    }
    case IntroWithReference: {
      TwoToneA();
      // The second voice sounds the reference twice, with the lengths and gap of TwoToneA, so that
      // it accompanies both tones.
      SetVoiceTwoToneB(PlayedVoices[2].Number, L.ReferenceToneHz, L.ReferenceToneHz, 2000, 2000,
                       static_cast<int32_t>(std::nearbyint(L.ToneGapMs)));
      L.HearingPlayMode = 2;
      const bool first = FirstUse(*rec);
      StartChordSequence(29, first ? 20 : 2, TwoToneTicks(), 0, 0, 0, 0, 0, 0, 0, 2);
      break;
    }
    case IntroShowFrequence:
      FirstUse(*rec);
      break;
    case IntroDelayPress: DelayAction(false); break;
    case IntroDelayRelease: DelayAction(true); break;
    case IntroRatioSliderDrag: RatioDrag(); break;
    case IntroRatioSliderRelease: RatioRelease(); break;
    default:
      if (code >= 60 && code <= 64) L.NoOfSoundsAnswer = code - 59;
      if (code >= 65 && code <= 69) L.StringLengthAnswer = code - 64;
      if (code >= 70 && code <= 74) L.FretCountAnswer = code - 69;
      if (code >= 75 && code <= 87) LadderStep(code - 74);
      // The buttons run higher, same, lower with codes 88 to 90, and the subtraction turns them
      // round: higher is 3, same 2 and lower 1.
      if (code >= 88 && code <= 90) L.HearingAnswer = 91 - code;
      if (code >= 95 && code <= 107) IntervalButton(code - 94);
      break;
  }
  if (rec != nullptr) {
    rec->VisualState = IdleState;
    // On flips with each click for ordinary buttons, while the helps keep the value set by UseHelp
    // or FirstUse.
    if (!IsHelpCode(code)) rec->On = rec->On == 0 ? 1 : 0;
  }
  PromptLine.clear();
  L.Actions.PendingAction = 0;
}

// --- drawing pieces -------------------------------------------------------------------

void DrawIntroLessonPageButtons() {
  DrawButton(L.PreviousPage);
  DrawButton(L.NextPage);
  DrawButton(L.Quit);
}

void DrawIntroLessonNoOfSoundsButtons() {
  for (ButtonRecord& r : L.PlayModes) DrawButton(r);
  for (ButtonRecord& r : L.Counts) DrawButton(r);
  DrawButton(L.Instrument);
}

void DrawIntroLessonRatioButtons() {
  for (ButtonRecord& r : L.Ratios) DrawButton(r);
}

void DrawIntroLessonFretButtons() {
  for (ButtonRecord& r : L.Frets) DrawButton(r);
}

void DrawIntroLessonHearingButtons() {
  for (ButtonRecord& r : L.Hearing) DrawButton(r);
  for (ButtonRecord& r : L.HearingModes) DrawButton(r);
  DrawButton(L.ReferenceField);
}

void DrawIntroLessonIntervalButtons() {
  for (ButtonRecord& r : L.Intervals) DrawButton(r);
}

void DrawIntroLessonRatioSlider() { DrawButton(L.RatioSlider); }

void DrawIntroLessonDelaySlider() {
  // Pointer movement can shift RelX before its action is performed, so the slider is drawn at the
  // place of the last performed one.
  L.DelaySlider.RelX = L.GapSliderPosition;
  glColor4f(0, 0, 1, 0.9f);
  // The shading runs from the shortest delay used so far to the slider's right end at 585, so it
  // marks the part that costs nothing more.
  FillRect(365 + L.GapSliderMark, 118, 585, 142, -12);
  DrawButton(L.DelaySlider);
}

// --- preparation and wait -------------------------------------------------------------

namespace {
void NavigationPanel() {
  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(TextFont, "Navigation:", 620, 77);
  glBegin(GL_LINE_STRIP);
  // A line strip does not close itself, so the first corner is given again at the end.
  for (auto [x, y] : {std::pair{615, 70}, {1103, 70}, {1103, 22}, {615, 22}, {615, 70}}) glVertex3d(x, y, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Change Topic ........ ", 620, 50);
  DrawBitmapText(TextFont, "Quit Introduction ... ", 620, 28);
}

void Title(const std::string& title, int32_t x = 20, int32_t lineFrom = 15, int32_t lineTo = 1100) {
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, title, x, 702);
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  DrawLine(lineFrom, 697, lineTo, 697, -11);
}

// The spoken length of a decoded clip in frames.
int32_t MeasureClipFrames(const DecodedOgg& clip) {
  const int32_t channels = clip.format == AL_FORMAT_STEREO16 ? 2 : 1;
  // A sample takes 2 bytes per channel. One second of mono at 44100 Hz is 88200 bytes, 1000 ms or
  // 21.5 ticks, and rounds up to 22, so the last words are not cut. A rate of 0 gives length 0.
  const double ms = clip.rate > 0 ? 1000.0 * static_cast<double>(clip.pcm.size() / (2 * channels)) / clip.rate : 0;
  return static_cast<int32_t>(std::ceil(ms / kTickMs));
}

// Where a clip's words are heard, from its decoded samples.
IntroClipSpeech MeasureClipSpeech(const DecodedOgg& clip) {
  const int32_t channels = clip.format == AL_FORMAT_STEREO16 ? 2 : 1;
  // The length passed is the number of 16-bit values over all channels, not the number of stereo
  // pairs.
  return MeasureIntroClipSpeech(reinterpret_cast<const int16_t*>(clip.pcm.data()), clip.pcm.size() / 2, channels,
                                clip.rate);
}

const std::string kIntroSongPath = "Sounds/HeIsAJollyGoodFellow.ogg";

// The song and every clip are decoded on worker threads from the first
// step on; the steps only hand them to OpenAL.
void StartIntroPrefetch() {
  // The paths must exist before they are queued. The later steps ask for a file by the same path,
  // so both sides have to build it alike.
  BuildNarratorClipPaths();
  std::vector<std::string> paths{DataFolder + kIntroSongPath};
  for (int32_t k = 1; k <= kIntroClipCount; ++k) paths.push_back(IntroLessonClipPath(k));
  StartOggPrefetch(std::move(paths));
}

// Every clip of the batch is measured, so each is taken from the workers
// (outside a tick the taking waits for them).
bool ClipBatchDecoded(const IntroClipBatch& b) {
  if (!TickDrawing) return true;
  // A single pending clip holds back the whole batch, since PreparationStep takes the batch in one
  // go.
  for (int32_t k = b.first; k <= b.last; ++k)
    if (OggPrefetchFileState(IntroLessonClipPath(k)) == OggPrefetchState::Pending) return false;
  return true;
}

void PreparationStep(int32_t frame) {
  // Frame 0 resets the lesson and starts the workers, 1 starts the song, 3 to 41 read Images27,
  // 142 makes the clip buffers and 143 to 151 take the nine clip batches. Frame 2 has no work. The
  // order matters, as the batches need the buffers made at 142.
  if (frame == 0) {
    L.Topic = 1;
    L.Clips.buffersMade = false;
    L.Clips.plan = &kClipPlan;
    L.Clips.anchor = 0;
    SetNarratorClipPage(L.Clips, 1);
    SoundingNoteSample = 0;
    SoundingChordSample = 0;
    TickNumber = 0;
    SongBlockCounter = 0;
    HelpLine.clear();
    PromptLine.clear();
    SetAlertLines("", "Please wait - loading animation images", "");
    AwaitAccompaniment();
    // The song's source lets go of its buffer first, because OpenAL rejects new data for a buffer
    // still attached to a source, and the workers are about to get SampleBuffers[254].
    alSourceStop(Sources[4]);
    CheckAl(kStopIntroPrepStop);
    alSourcei(Sources[4], AL_BUFFER, 0);
    CheckAl(kStopIntroPrepDetach);
    StartIntroPrefetch();
    SetOggPrefetchBuffers({DataFolder + kIntroSongPath}, {SampleBuffers[254]});
  } else if (frame == 1) {
    DecodedOgg song;
    LoadPrefetchedOgg(DataFolder + kIntroSongPath, SampleBuffers[254], kStopIntroSong, song);
    ResetSourceWithBuffer(Sources[4], SampleBuffers[254]);
    alSourcePlay(Sources[4]);
    // The result is dropped on purpose of clearing it: an error from starting the song would
    // otherwise surface in the next unrelated check.
    alGetError();
    LoadIntroLessonImages14();
  } else if (frame >= 3 && frame <= 41) {
    // Frame 3 is step 0, which opens the pack, and frames 4 to 40 read textures 1 to 37.
    LoadIntroLessonImages(27, frame - 3);  // frame 41 only closes the pack
  } else if (frame >= 42 && frame <= 141) {
    // Nothing is loaded between 42 and 141, so the count jumps ahead to the step that makes the
    // clip buffers.
    SetIntroLessonFrame(false, 142);
  } else if (frame == 142) {
    SetAlertLines("", "Please wait - loading animation images", "Please wait - loading animation sounds");
    BuildNarratorClipPaths();
    // The copy includes the empty slot 0, so clip k is found at index k in paths, held and buffers
    // alike.
    L.Clips.paths.assign(ClipPaths, ClipPaths + kIntroClipCount + 1);
    L.Clips.held.assign(L.Clips.paths.size(), kClipNotHeld);
    MakeNarratorClipBuffers(L.Clips, kIntroClipBufferCount, kStopIntroClipBuffers);
    // The workers fill the buffers of the clips the film needs first.
    const std::vector<bool> wanted = WantedNarratorClips(L.Clips);
    std::vector<std::string> paths;
    std::vector<ALuint> buffers;
    for (int32_t k = 1; k <= kIntroClipCount; ++k)
      if (wanted[static_cast<std::size_t>(k)]) {
        paths.push_back(IntroLessonClipPath(k));
        buffers.push_back(L.Clips.buffers[static_cast<std::size_t>(k)]);
      }
    SetOggPrefetchBuffers(paths, buffers);
  } else if (frame >= 143 && frame <= 151) {
    // Every clip is decoded to be measured (and checked); only those the
    // film needs first stay in their buffers.
    const IntroClipBatch& b = kIntroClipBatches[frame - 143];
    const std::vector<bool> wanted = WantedNarratorClips(L.Clips);
    for (int32_t k = b.first; k <= b.last; ++k) {
      DecodedOgg clip;
      const int32_t stop = kStopIntroFirstClipBatch + frame - 143;
      if (wanted[static_cast<std::size_t>(k)]) {
        LoadPrefetchedOgg(IntroLessonClipPath(k), L.Clips.buffers[static_cast<std::size_t>(k)], stop, clip);
        L.Clips.held[static_cast<std::size_t>(k)] = kClipBuffered;
      } else {
        TakePrefetchedOgg(IntroLessonClipPath(k), clip);
        // A clip that could not be decoded is handed on with the batch's stop code although the
        // film does not need it yet, so the failure comes up during loading.
        if (clip.result != OggDecodeResult::Decoded) BufferNarratorClip(L.Clips, k, clip, stop);
      }
      L.ClipFrames[k] = MeasureClipFrames(clip);
      L.ClipSpeech[k] = MeasureClipSpeech(clip);
    }
    if (frame == 151) {
      // With the last batch taken, the prefetch is ended before the song stops and state 1 begins.
      FinishOggPrefetch();
      alSourceStop(Sources[4]);
      CheckAl(kStopIntroPrepEndStop);
      ClearAlertLines();
      L.Progress = 1;
      // With the focus on NextPage, Return moves on to the next topic, as IntroLessonKeyboard
      // checks for this button.
      GiveKeyboardFocus(L.NextPage);
    }
  }
}

void Preparation() {
  AlertFollowUp = 0;
  ResetVoices(27);
  const int32_t frame = L.Frame.value;
  // Codes posted before the lesson's first display call belong to the screen
  // that was left; performing them here would act on a lesson not yet loaded.
  if (frame == 0) L.Actions.PendingAction = L.Actions.QueuedAction = 0;
  // An action takes the place of the loading step, because Quit may just have released what the
  // step would go on with.
  if (L.Actions.PendingAction != 0 || L.Actions.QueuedAction != 0) {
    HandleIntroLessonAction();
    return;
  }
  // A step that would wait for a worker is taken on a later tick.
  const bool workersBehind = (frame == 0 && AccompanimentLoadRunning()) ||
                             (frame == 1 && !(LoadingSongReady() && IntroLessonImagesReady({14}))) ||
                             !OpenImageSetStepReady() ||
                             (frame >= 143 && frame <= 151 && !ClipBatchDecoded(kIntroClipBatches[frame - 143]));
  // Leaving before anything is drawn keeps the last picture on the screen, and as the frame is not
  // advanced, the same step is tried again.
  if (workersBehind) {
    RetryLoadingStepSoon();
    return;
  }
  BeginScreenFrame();
  Title(std::string("Introduction: ") + ProgressWords(ProgressName));
  DrawIntroLessonHintBarLine();
  // Up to frame 141 the mascot moves once in five steps, frame 41 giving picture 8; from 142 on it
  // follows the frame number.
  DrawMascotFrame(frame < 142 ? frame / 5 : frame);
  glColor4f(1, 1, 1, 0.5f);
  FillRect(100, 230, 940, 650, -11);
  glColor4f(0, 0, 0, 0.5f);
  DrawBitmapText(TextFont,
                 "The introductory lesson contains a lot of animations. Depending on your computers ", 130, 620);
  DrawBitmapText(TextFont, "performance this may take a while to load. Please be patient.", 130, 600);
  DrawBitmapText(TextFont, "loading animation images ...", 130, 560);
  if (frame >= 65) DrawBitmapText(TextFont, "loading animation sounds ...", 130, 540);
  // The step runs before the hint bar is drawn, so alert lines it sets appear in the same picture.
  PreparationStep(frame);
  NavigationPanel();
  DrawIntroLessonPageButtons();
  DrawOpenList();
  DrawLessonHintBarOrAlert(1, "Please wait: Initializing");
  DrawNarratedLoadingBar(std::min(1.0, frame / 151.0));
  glFlush();
  SafeGlutSwapBuffers();
  AdvanceIntroLessonFrame();
  // With the origin 20 s back the timer re-arms at once: one step per callback.
  TickOrigin = L.Progress == 1 ? 0 : -20000;
}

void Wait() {
  // State 1 lasts until the next tick is at least 20 away. The song and score clocks are then
  // zeroed before state 2, so the film begins from a clean start.
  if (NextTickDelay < 20) return;
  SongTimeMs = ScoreViewTime = ScoreScrollOrigin = 0;
  NoteTrackIndex = ChordTrackIndex = CountTrackIndex = 0;
  SongStartTime = AccompanimentOffset = 0;
  FixedTickReference = 0;
  SetIntroLessonFrame(false, 0);
  L.Progress = 2;
}
}  // namespace

void DrawIntroLessonFrameHead(const char* title) {
  BeginScreenFrame();
  // With GL_LESS, of two things at equal depth the one drawn first stays visible, so drawing order
  // counts within a layer.
  glDepthFunc(GL_LESS);
  Title(title);
  DrawIntroLessonHintBarLine();
  NavigationPanel();
  glDisable(GL_TEXTURE_2D);
}

void DrawIntroLessonFrameHeadAt(const char* title, int32_t x, int32_t lineFrom, int32_t lineTo, bool navigation) {
  BeginScreenFrame();
  glDepthFunc(GL_LESS);
  Title(title, x, lineFrom, lineTo);
  DrawIntroLessonHintBarLine();
  if (navigation) NavigationPanel();
  glDisable(GL_TEXTURE_2D);
}

void DrawIntroLessonTitleOver(const char* title, int32_t x) {
  glDisable(GL_TEXTURE_2D);
  // Blending is switched off so that the grey copies fully cover what lies beneath. It is still
  // off on return, so a caller that goes on with translucent drawing has to switch it on again.
  glDisable(GL_BLEND);
  glColor4f(kPageGrey, kPageGrey, kPageGrey, 1);  // the cleared page
  // Eight copies in the page colour, each shifted by one unit, form a clear border around the
  // title drawn last.
  for (int32_t dx = -1; dx <= 1; ++dx)
    for (int32_t dy = -1; dy <= 1; ++dy)
      if (dx != 0 || dy != 0) DrawBitmapText(TextFont, title, x + dx, 702 + dy);
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, title, x, 702);
}

void DrawIntroLessonLoadingBar(double done) { DrawNarratedLoadingBar(std::clamp(done, 0.0, 1.0)); }

// --- display --------------------------------------------------------------------------

void IntroLessonDisplay() {
  const char* name = IntroProgressName(L.Progress);
  // An empty name marks a state the lesson does not know; the number is put into ProgressName
  // before the program stops.
  if (name[0] == '\0') {
    ProgressName = "unknown lessonprogress " + std::to_string(L.Progress);
    StopProgram(L.Progress, kStopIntroUnnamedProgress);
  }
  ProgressName = name;
  if (EventDue != 0 && FixedTickReference == 0) return;
  if (L.Progress == 0) {
    Preparation();
    return;
  }
  if (L.Progress == 1) {
    Wait();
    return;
  }
  if (L.Progress >= 17) StopProgram(L.Progress, kStopIntroUnbuiltProgress);
  // Until the awaited pictures are loaded nothing is drawn and no clip is started, so speech
  // cannot run ahead of the film.
  if (!WaitedImageSetsReady() || !OpenImageSetStepReady()) return;
  StartWaitingFilmClip();
  // A frame that comes too early is skipped without advancing, and the picture before it stays up.
  if (FilmFrameEarly(L.Frame.value)) return;
  RunIntroLessonTopicState();
}

// --- input ----------------------------------------------------------------------------

int32_t IntroLessonButtonHit(ButtonRecord& rec) {
  ScreenTemplate t = Template();
  // The hit is looked up among all buttons of the lesson, so it does not depend on the current
  // state's order.
  t.buttons = AllRecords;
  return TemplateButtonHit(t, rec);
}

void IntroLessonMouse(int button, int state, int x, int y) {
  // Read before TemplateMouse, which may queue a release itself; afterwards an older waiting
  // release could not be told from the new one.
  const bool releaseWaiting = L.Actions.QueuedAction == IntroRatioSliderRelease;
  TemplateMouse(Template(), button, state, x, y);
  // The release is performed on the next tick; by then a move or a new press
  // may have moved the slider's pointer, so the place it was let go is kept.
  // A second release before that tick takes the first one's place in the
  // queue; the window the first one was let go in still counts as found.
  if (state == GLUT_UP && L.Actions.QueuedAction == IntroRatioSliderRelease && PointerInside(L.RatioSlider, x, y)) {
    // The earlier place must be turned into its window before RatioReleaseRelY is overwritten two
    // lines down.
    const int32_t earlier = IntroRatioWindow(IntroRatioMarkerY(L.RatioReleaseRelY));
    if (releaseWaiting && earlier >= 0) L.RatioFound[earlier] = true;
    L.RatioReleaseRelY = L.RatioSlider.RelY;
  }
  // A list opener's code waits in the queued cell, where a hover cannot clear it.
  if (L.Actions.PendingAction == IntroInstrumentList) {
    L.Actions.QueuedAction = IntroInstrumentList;
    L.Actions.PendingAction = 0;
  }
}

void IntroLessonMotion(int x, int y) {
  // The ratio slider posts its drag code on every movement while held.
  if (L.Progress == 7 && !ListOpen && !EditingActive && ButtonMotion(x, y, L.RatioSlider, IntroRatioSliderDrag, 0)) {
    L.Actions.PendingAction = IntroLessonButtonHit(L.RatioSlider);
    HelpLine = "Release Button if you discover a ratio";
    return;
  }
  TemplateMotion(Template(), x, y);
  // TemplateMotion may just have set a hint for the instrument list; it is removed while the
  // pointer moves over it with a button held.
  if (L.Progress == 3 && PointerInside(L.Instrument, x, y)) HelpLine.clear();
}

void IntroLessonPassiveMotion(int x, int y) {
  ScreenTemplate t = Template();
  // The instrument list answers the hover only in the how-many-notes question.
  if (L.Progress == 5) t.buttonAllowed = [](std::size_t i) { return i != 7; };
  TemplatePassiveMotion(t, x, y);
}

HitOrders IntroLessonHitOrders() { return SameHitOrders(Template().buttons); }

void IntroLessonKeyboard(unsigned char key, int, int) {
  // An alert gets the key first; if it takes it, neither the buttons nor the field see it.
  if (TemplateKeyboardAlert(Template(), key)) return;
  if (L.Progress < 2 || L.Progress > 26) return;
  if (EditFieldCode == 0) {
    // Return on NextPage posts its code directly, while other focused buttons go through a
    // simulated click.
    if (key == 13 && FocusedButton == &L.NextPage)
      L.Actions.PendingAction = IntroNextPage;
    else if (key == 9 && !EditingActive)
      FocusNextButton(Template());  // Tab moves the focus over the buttons,
    else if (key == 13 && !EditingActive)
      ClickFocusedButton(Template());  // and Return clicks the focused one
    return;
  }
  if (EditFieldCode != 1) return;
  // Besides digits the field takes backspace, tab, line feed, return, escape and delete. A blank
  // is accepted once something has been typed, and ParseIntroReferenceHz judges the finished text.
  const bool accepted = key == 8 || key == 9 || key == 10 || key == 13 || key == 27 || key == 127 ||
                        (key >= '0' && key <= '9') || (key == ' ' && EditLength != 0);
  if (accepted)
    PassKeyToEditField(key);
  else
    RefuseFieldKey(key);
}

void IntroLessonSpecialKey(int key, int, int) {
  // While an alert is shown the arrow keys do nothing; otherwise they move within the reference
  // field, and only while it is being edited.
  if (AlertShown()) return;
  ClearAlertLines();
  if (L.Progress < 2 || L.Progress > 26 || EditFieldCode != 1) return;
  if (key == GLUT_KEY_LEFT || key == GLUT_KEY_RIGHT) PassSpecialKeyToEditField(key);
}
