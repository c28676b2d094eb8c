/*
 * Sounds two notes, one on each side, and asks which side has the property of the running part:
 * the sine sound, the louder sound or the higher note. The part's assist value, 0 to 2, selects
 * that property and steers question building, wording, and whether the instrument list is offered.
 * Building a question sets up live voices 1 and 2, records the correct side and copies the voices
 * for playing. The answering step waits for Left or Right, after which the feedback step replays
 * the pair and colours the buttons by frame number. Sides are coded 1 for right and 2 for left
 * throughout.
 */
#include "lessons/ear/left_or_right_lesson.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/util.h"

// Index: unit table and cells; buttons; question building and the part
// check; helps and actions; the steps (answering, feedback); drawing; input.

LeftOrRightLessonCells LeftOrRight;

// FeedbackStep and DrawFeedbackScreen repeat these frame numbers as literals. The progress bar
// runs from feedbackStart 240 towards feedbackJump 283, the replays start at 295 and 338, and the
// correct answer is shown up to scoringFrame 427. They have to be changed together.
const EarLessonUnit kLeftOrRightUnit = {
    .list = ProgressList::P2,
    .exerciseType = ExerciseLeftOrRight,
    .pointsCell = &LeftOrRightPoints,
    .pointsAtNewQuestion = 20,
    .feedbackStart = 240,
    .feedbackJump = 283,
    .scoringFrame = 427,
    .nextQuestionSetsFrame = false,
    .nextPhaseZeroesFrame = true,
    .loadingPanel = true,
    .loadingQuitLabel = "Quit Exercise ....... ",
    .loadingQuitLabelY = 32,
    .alert = {"Click \"right\"", "or \"left\"", "or \"Quit\" to return"},
    .stops = EarUnitStops(18513, 18514, kStopLeftOrRightNoProperty, kStopLeftOrRightPartNarrow),
    .checkPart = CheckLeftOrRightPart,
};

namespace {
LeftOrRightLessonCells& L = LeftOrRight;
EarLessonCells& C = LeftOrRight.Frame;

// --- buttons --------------------------------------------------------------------

constexpr EarButtonSpec kButtons[] = {
    {&LeftOrRight.Quit, "Quit", PushButton, 810, 859, 28, 46, kLeftOrRightQuit,
     "Click to return to the lessons choice menu", "Release Button to return to the lessons choice menu"},
    {&LeftOrRight.InstrumentList, "Flute", DropDownButton, 290, 410, 190, 208, kLeftOrRightInstrumentList,
     "Click to choose instrument", nullptr},
    {&LeftOrRight.Simultanious, "Simultaneous", PushButton, 135, 250, 255, 273, kLeftOrRightSimultanious,
     "Click to hear the notes", "Release Button to hear the notes"},
    {&LeftOrRight.Arpeggiated, "Arpeggiated", PushButton, 255, 370, 255, 273, kLeftOrRightArpeggiated,
     "Click to hear the notes one after the other", "Release Button to hear the notes one after the other"},
    {&LeftOrRight.FromC, "From C", PushButton, 375, 490, 255, 273, kLeftOrRightFromC,
     "Click to move the lower note to C", "Release Button to move the lower note to C"},
    {&LeftOrRight.NotesOnStaff, "NotesOnStaff", PushButton, 135, 250, 233, 251, kLeftOrRightNotesOnStaff,
     "Click to show the notes", "Release Button to display the notes on staff"},
    {&LeftOrRight.Left, "Left", PushButton, 775, 865, 409, 427, kLeftOrRightLeft,
     "Click if you think the searched sound comes from left",
     "Release button if you think the searched sound comes from left"},
    {&LeftOrRight.Right, "Right", PushButton, 895, 985, 409, 427, kLeftOrRightRight,
     "Click if you think the searched sound comes from right",
     "Release button if you think the searched sound comes from right"},
};

// Hit-test order while answering: NotesOnStaff, Simultanious, Arpeggiated,
// From C, the drop-down, Left, Right, Quit.
constexpr int32_t kAnswerOrderCodes[] = {kLeftOrRightNotesOnStaff, kLeftOrRightSimultanious,
                                         kLeftOrRightArpeggiated,  kLeftOrRightFromC,
                                         kLeftOrRightInstrumentList, kLeftOrRightLeft,
                                         kLeftOrRightRight,        kLeftOrRightQuit};
std::array<ScreenButton, std::size(kAnswerOrderCodes)> AnswerOrder;
std::array<ScreenButton, 1> QuitOrder;

// The index counts positions in kAnswerOrderCodes, so AnswerOrder has to keep the same order.
bool AnsweringButtonAllowed(std::size_t index) {
  const int32_t code = kAnswerOrderCodes[index];
  // When the question is about the sine sound, the instrument itself is the answer, and a free
  // choice would wipe out the difference between the sides.
  if (code == kLeftOrRightInstrumentList) return CurrentPartAssist != 0;
  if (code == kLeftOrRightLeft || code == kLeftOrRightRight) return L.AnswersShown != 0;
  return true;
}

void ApplyInstrumentChoice(int32_t listId, int32_t item) {
  // Only list number 1 is the instrument list; other lists change nothing here.
  if (listId != 1) return;
  L.Instrument = EarChooseInstrument(L.InstrumentList, item);
  // The replays of this question use it; the next question sounds Flute again.
  if (CurrentPartAssist != 0)
    for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Instrument = item;
}

const EarScreen kScreen = {kLeftOrRightUnit, C, AnswerOrder, QuitOrder, LeftOrRightLessonButtonHit,
                           AnsweringButtonAllowed, ApplyInstrumentChoice};

ScreenTemplate AnswerTemplate() { return EarAnswerTemplate<kScreen>(); }

ScreenTemplate CurrentTemplate() { return EarCurrentTemplate<kScreen>(); }

// The candidate first pitches of a part (before the tessitura rule), in the
// order the question draws them.
std::vector<int32_t> FirstPitches(const ExercisePart& p) {
  // Modes 0 and 1 have one fixed pitch, mode 2 the allowed offsets between the low and the high
  // note, and other modes each semitone between them, both ends included. CheckLeftOrRightPart
  // walks this list to test a part before it is used.
  std::vector<int32_t> v;
  if (p.Mode == 0 || p.Mode == 1) {
    v.push_back(p.BaseNote);
  } else if (p.HighNote == p.LowNote) {
    v.push_back(p.LowNote);
  } else {
    for (int32_t r = 0; r <= p.HighNote - p.LowNote; ++r) {
      const int32_t m = r % 12;
      // With a low note of 10 and a high note of 14 the offsets 1 and 4 drop out, which leaves the
      // pitches 10, 12 and 13.
      if (p.Mode == 2 && (m == 1 || m == 4 || m == 6 || m == 9 || m == 11)) continue;
      v.push_back(p.LowNote + r);
    }
  }
  return v;
}

// Mode 2 keeps the offset from the low note off the black keys counted from A.
int32_t DrawWhiteOffsetPitch(const ExercisePart& p) {
  // With equal ends there is a single pitch and no draw is made.
  if (p.HighNote == p.LowNote) return p.LowNote;
  int32_t r = RandomBelow(p.HighNote - p.LowNote + 1);
  // Draws again until the offset is allowed, which gives the allowed offsets equal chances. The
  // loop can end for any range, because offset 0 is always allowed.
  while (r % 12 == 1 || r % 12 == 4 || r % 12 == 6 || r % 12 == 9 || r % 12 == 11)
    r = RandomBelow(p.HighNote - p.LowNote + 1);
  return p.LowNote + r;
}

// Modes 0 and 1 do not draw at all but take the current base note. The result is not yet lowered
// by the tessitura rule; the caller does that.
int32_t DrawFirstPitch(const ExercisePart& p) {
  switch (p.Mode) {
    case 0:
    case 1: return CurrentBaseNote;
    case 2: return DrawWhiteOffsetPitch(p);
    default:
      if (p.HighNote == p.LowNote) return p.LowNote;
      return p.LowNote + RandomBelow(p.HighNote - p.LowNote + 1);
  }
}

// Repeats the draw until the second pitch differs from the first, so both have to be compared
// before the tessitura rule is applied to either. The caller checks once more afterwards, since
// lowering can bring two different pitches together.
int32_t DrawSecondPitch(const ExercisePart& p, int32_t first) {
  int32_t q = first;
  while (q == first) {
    switch (p.Mode) {
      case 0:
      // Needs one pass only: with a first pitch of 20, a last pitch of 20 becomes 21, and any
      // other last pitch differs already.
      case 1: q = p.LastPitch == first ? p.LastPitch + 1 : p.LastPitch; break;
      case 2:
        // Stops where the loop might never end. With a range of one semitone, for instance, offset
        // 0 is the only one allowed and the second pitch could not differ from the first.
        if (p.HighNote - p.LowNote < 4) StopProgram(0, kStopLeftOrRightSamePitch);
        q = DrawWhiteOffsetPitch(p);
        break;
      default:
        // A single possible pitch would keep this loop running for ever.
        if (p.HighNote == p.LowNote) StopProgram(0, kStopLeftOrRightSamePitch);
        q = p.LowNote + RandomBelow(p.HighNote - p.LowNote + 1);
        break;
    }
  }
  return q;
}

void ShowPushButtons() {
  for (ButtonRecord* b : {&L.Arpeggiated, &L.FromC, &L.NotesOnStaff}) EarFreshenHelp(*b);
  // The feedback leaves these two buttons yellow or green, so they are set back for the new
  // question.
  L.Left.Kind = PushButton;
  L.Right.Kind = PushButton;
}
}  // namespace

// --- question building --------------------------------------------------------------

void CheckLeftOrRightPart(const EarLessonUnit&, int32_t partIndex) {
  const ExercisePart& p = ExerciseParts[partIndex];
  const int32_t t = CurrentTessitura;
  // Without a property on one side the question has no true answer.
  if (p.Assist < 0 || p.Assist > 2) StopProgram(partIndex, kStopLeftOrRightNoProperty);
  std::vector<int32_t> pitches = FirstPitches(p);
  // In modes 0 and 1 the second note is a fixed pitch of its own and has to be tested as well. In
  // the other modes it comes from the same range as the first and is already in the list.
  if (p.Assist == 2 && (p.Mode == 0 || p.Mode == 1))
    pitches.push_back(p.LastPitch == p.BaseNote ? p.LastPitch + 1 : p.LastPitch);
  // A set, so pitches that the tessitura rule makes equal count once. Two pitches that both end up
  // at 20 leave a size of 1, too few for a higher-note question.
  std::set<int32_t> lowered;
  for (int32_t q : pitches) {
    // The limits 3 and 51 apply to the pitch as the part gives it, before any lowering.
    if (q < 3 || q > 51) StopProgram(partIndex, kStopLeftOrRightPitches);
    lowered.insert(EarLowerByTessitura(q, t));
  }
  // The other two properties play the same pitch on both sides, so one usable pitch is enough for
  // them.
  if (p.Assist != 2) return;
  // The higher note needs two pitches that stay apart after the tessitura rule.
  const bool narrow = (p.Mode == 2 && p.HighNote - p.LowNote < 4) ||
                      ((p.Mode == 3 || p.Mode == 4) && p.HighNote == p.LowNote) || lowered.size() < 2;
  if (narrow) StopProgram(partIndex, kStopLeftOrRightPartNarrow);
}

// Draws the pitches, picks the correct side, gives that side its property and only then fixes
// positions, copies the voices and starts the sound. The copy has to come after the last change to
// the live voices, or the played ones would miss it.
void BuildLeftOrRightQuestion() {
  const ExercisePart& part = ExerciseParts[C.PartIndex];
  const int32_t t = CurrentTessitura;
  const int32_t assist = CurrentPartAssist;
  StopAllVoices();
  // The question before may have left a sine instrument or a level of 25 on one of the voices, so
  // both start equal again.
  for (int32_t k = 1; k <= 2; ++k) {
    LiveVoices[k].Instrument = Flute;
    LiveVoices[k].Gain = LiveVoices[k].Level = 100;
  }
  L.InstrumentList.Caption = "Flute";

  int32_t p = 0, q = 0;
  // A higher-note question whose two pitches the tessitura rule brings
  // together would sound one note on both sides: it is drawn again (the
  // part check makes sure a pair that stays apart exists).
  for (int32_t tries = 0;; ++tries) {
    p = DrawFirstPitch(part);
    // Only a starting value: each of the three assist values replaces it below.
    q = LiveVoices[2].Pitch;
    if (assist == 0 || assist == 1) {
      p = EarLowerByTessitura(p, t);
      // Both sides get the same pitch, so that only instrument or loudness tells them apart.
      q = p;
    } else if (assist == 2) {
      // The second pitch is drawn against the first one as drawn, not as lowered, which is why the
      // first is lowered on the next line and not before.
      q = EarLowerByTessitura(DrawSecondPitch(part, p), t);
      p = EarLowerByTessitura(p, t);
    }
    if (assist != 2 || p != q) break;
    // An upper limit for the redraws, so that a pair that keeps falling together ends in a stop
    // and not in an endless loop.
    if (tries >= 10000) StopProgram(C.PartIndex, kStopLeftOrRightPartNarrow);
  }
  EarSetVoicePitch(1, p);
  EarSetVoicePitch(2, q);

  const int32_t side = RandomBelow(2);
  // Voice numbers and side codes run crosswise: voice 1 sits on the left, which is side 2, and
  // voice 2 on the right, which is side 1. A draw of 0 makes voice 1 correct and therefore Left
  // the right answer.
  L.CorrectSide = side == 0 ? 2 : 1;
  // These references name array places, not notes. After the exchange further down, the correct
  // place holds the other record.
  VoiceRecord& correct = side == 0 ? LiveVoices[1] : LiveVoices[2];
  VoiceRecord& other = side == 0 ? LiveVoices[2] : LiveVoices[1];
  if (assist == 0) {
    correct.Instrument = Sinus;
    other.Instrument = Flute;
  } else if (assist == 1) {
    // The correct side plays at 100 and the other at 25, with instrument and pitch the same.
    correct.Gain = correct.Level = 100;
    other.Gain = other.Level = 25;
  } else if (assist == 2 && correct.Pitch <= other.Pitch) {
    // Exchanged whole but for the numbers, which name the voices' sources.
    std::swap(LiveVoices[1], LiveVoices[2]);
    std::swap(LiveVoices[1].Number, LiveVoices[2].Number);
  }
  // Set after the possible exchange, so that each voice keeps its own place, voice 1 to the left
  // and voice 2 to the right, whatever was swapped.
  LiveVoices[1].X = 236;
  LiveVoices[2].X = 428;
  LiveVoices[1].Active = LiveVoices[2].Active = 1;
  // Voices 3 and 4 play no part in this lesson and have to be silent, since other lessons may use
  // the same records.
  LiveVoices[3].Active = LiveVoices[4].Active = 0;
  EarCopyLiveToPlayed();

  ShowPushButtons();
  L.AnswersShown = 1;

  StopAllVoices();
  EarPlayVoicesMarked(2, 2);
  StartChordPlayback(13, 10);

  EarStartQuestionCells(kLeftOrRightUnit, C, 0);
  L.ShowNotes = 0;
}

// --- routines of the frame ------------------------------------------------------

void StopLeftOrRightLessonNarrator() { StopEarNarrator(kLeftOrRightUnit, C); }
void SetLeftOrRightLessonFrame(int32_t n) { SetEarFrame(C, n); }
void AdvanceLeftOrRightLessonFrame() { AdvanceEarFrame(C); }
void NextLeftOrRightLessonPhase() { NextEarLessonPhase(kLeftOrRightUnit, C); }
void DrawLeftOrRightLessonScorePanel() { DrawEarScorePanel(kLeftOrRightUnit, C); }
void LeftOrRightLessonStatisticsHook() {}

// Fills the two hit-test tables from kButtons and the code list; before this call they hold
// default entries only.
void CreateLeftOrRightLessonButtons() {
  CreateEarUnitButtons(C, kButtons, kAnswerOrderCodes, AnswerOrder, QuitOrder);
}

int32_t LeftOrRightLessonButtonHit(ButtonRecord& rec) { return EarButtonsIdleBut(kButtons, rec, C.Actions); }

// --- helps and actions ----------------------------------------------------------

namespace {
// Carries out one help button. From C and NotesOnStaff go through EarApplyHelpCap, which tells
// whether this is the first use and whether points were lowered; the Simultaneous button here
// replays without that call.
void Help(int32_t code) {
  bool first = false;
  bool lowered = false;
  switch (code) {
    case kLeftOrRightSimultanious:
      L.Simultanious.On = L.Simultanious.On != 0 ? 0 : 1;
      // Places the voices by the X values set when the question was built, so the replay again
      // comes from the two sides.
      EarPanVoicesByX();
      StartChordPlayback(11, 0);
      break;
    case kLeftOrRightArpeggiated:
      EarArpeggiatedHelp(L.Arpeggiated, 10);
      break;
    case kLeftOrRightFromC: {
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(L.FromC, 5, first);
      // The notes were already moved on the first click, so a later one only plays them again.
      if (!first) {
        StartChordPlayback(11, 0);
        break;
      }
      const int32_t t = CurrentTessitura;
      // Without a tessitura there is no C to move to: the notes stay.
      const int32_t shift =
          t >= 1 && t <= 3 ? std::min(LiveVoices[1].Pitch, LiveVoices[2].Pitch) - EarTessituraC(t) : 0;
      // Both notes move by the same amount, which keeps the interval and the higher side as they
      // were. With pitches 24 and 20 and a C of 15 the shift is 5 and the notes become 19 and 15.
      EarSetVoicePitch(1, LiveVoices[1].Pitch - shift);
      EarSetVoicePitch(2, LiveVoices[2].Pitch - shift);
      LiveVoices[1].Active = LiveVoices[2].Active = 1;
      LiveVoices[3].Active = LiveVoices[4].Active = 0;
      EarCopyLiveToPlayed();
      StopAllVoices();
      EarPlayVoicesMarked(2, 2);
      EarReplay(lowered);
      break;
    }
    case kLeftOrRightNotesOnStaff:
      UpdatePlayedVoiceCount();
      lowered = EarApplyHelpCap(L.NotesOnStaff, 1, first);
      EarReplay(first && lowered);
      L.ShowNotes = 1;
      break;
    default:
      break;
  }
}
}  // namespace

// Handles the code of one pressed button and then clears it, which lets the steps go on drawing.
// Quitting skips the clearing and hands over to EarQuit.
void HandleLeftOrRightLessonAction() {
  const int32_t code = RunToolkitActions(AnswerTemplate());
  if (code <= 0) return;
  switch (code) {
    case kLeftOrRightQuit:
      EarQuit(kLeftOrRightUnit, C);
      return;
    case kLeftOrRightInstrumentList:
      EarOpenInstrumentList(L.InstrumentList);
      break;
    case kLeftOrRightSimultanious:
    case kLeftOrRightArpeggiated:
    case kLeftOrRightFromC:
    case kLeftOrRightNotesOnStaff:
      Help(code);
      break;
    case kLeftOrRightLeft:
    case kLeftOrRightRight: {
      ButtonRecord& b = code == kLeftOrRightLeft ? L.Left : L.Right;
      // The values have to match the coding of CorrectSide, 2 for left and 1 for right, because
      // the feedback compares the two directly.
      C.GivenAnswer = code == kLeftOrRightLeft ? 2 : 1;
      b.On = b.On != 0 ? 0 : 1;
      break;
    }
    default:
      return;  // no action of this screen: the code stays
  }
  if (const EarButtonSpec* s = EarButtonOfCode(kButtons, code)) s->record->VisualState = IdleState;
  if (code != kLeftOrRightInstrumentList) PromptLine.clear();
  C.Actions.PendingAction = 0;
}

// --- drawing ----------------------------------------------------------------------

namespace {
struct Question {
  float r, g, b;
  const char* lines[3];
  const char* word;  // the property shown by the correct side
};

// The table is indexed by the assist value. Outside 0 to 2 the result is null, and callers then
// leave the text out or draw it without the question's colour.
const Question* QuestionOf(int32_t assist) {
  static constexpr Question kQuestions[3] = {
      {0.0f, 0.0f, 0.8f, {"Which side plays ", "the sine sound?", "Left or right?"}, "Sine"},
      {kTextGreen.r, kTextGreen.g, kTextGreen.b, {"Which side makes", "the louder sound?", "Left or right?"}, "Louder"},
      {0.8f, 0.0f, 0.0f, {"Which side plays ", "the higher note?", "Left or right?"}, "Higher"},
  };
  return assist >= 0 && assist <= 2 ? &kQuestions[assist] : nullptr;
}

void DrawQuestionBox() {
  DrawEarOutline(755, 1067, 130, 510, 0.0f, 0.0f, 0.8f, 0.4f);
  // The three lines stand 20 apart, at heights 488, 468 and 448.
  if (const Question* q = QuestionOf(CurrentPartAssist))
    for (int32_t i = 0; i < 3; ++i) EarText(q->lines[i], 770, 488 - 20 * i, q->r, q->g, q->b);
}

void DrawVoicesNow() { DrawVoicesOnStaff(false, CurrentKey, 0, 0, 0); }

void DrawAnsweringScreen() {
  BeginScreenFrame();
  DrawEarTitle("Intervals: " + ProgressWords(ProgressName));
  DrawEarStaffBox();
  DrawEarStaff();
  // The notes on the staff could show which one is higher, so an icon is drawn until the help has
  // been used.
  if (L.ShowNotes)
    DrawVoicesNow();
  else
    DrawSoundingIcon(332);
  DrawLeftOrRightLessonScorePanel();
  DrawPointsToEarn();
  // The instrument label only beside its list.
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.8f, 0.4f, CurrentPartAssist != 0);
  DrawQuestionBox();
  DrawEarNavigationBox(C, "Quit Exercise ....... ", 32);
  DrawEarLineAt120();
  DrawLeftOrRightLessonQuitButton();
  DrawLeftOrRightLessonButtons();
  DrawOpenList();
  DrawLessonHintBarOrAlert(4, "Click the Left- or Right-Button");
}

// "Your"/"Correct" and "Answer" at a side: (410, 650) on the right, (225, 650) on the left.
void SideLabel(const char* word, int32_t side, bool green, bool correctPlace) {
  // Side 1 is drawn on the right and any other value on the left. The place for the correct answer
  // differs only on the right, where the first word starts at 395 and not at 410.
  const TextColour c = green ? kTextGreen : kTextRed;
  if (side == 1) {
    EarText(word, correctPlace ? 395 : 410, 650, c.r, c.g, c.b);
    EarText("Answer", 410, 630, c.r, c.g, c.b);
  } else {
    EarText(word, 225, 650, c.r, c.g, c.b);
    EarText("Answer", 225, 630, c.r, c.g, c.b);
  }
}

void PropertyWord(int32_t side) {
  if (const Question* q = QuestionOf(CurrentPartAssist)) EarLargeText(q->word, side == 1 ? 405 : 220, 290, 0, 0, 1);
}

// Moves through the stages of the feedback by frame: the verdict on the chosen side up to 337, the
// correct side with its property word from 338 to 427, and the labels without that word from 428
// on.
void DrawFeedbackScreen(int32_t f) {
  const bool right = C.GivenAnswer == L.CorrectSide;
  const int32_t chosen = C.GivenAnswer;
  const int32_t correct = L.CorrectSide;
  BeginScreenFrame();
  EarText("Left or right? ", 300, 702);
  DrawEarLine(ScoreStartX - 5, 697, 980, 697, 0.5f, 0.5f, 0.1f, 0.4f);
  DrawEarNavigationBox(C, "Quit Exercise ....... ", 32);
  DrawEarPlayShowLabels(0.0f, 0.0f, 0.0f, 0.4f, CurrentPartAssist != 0);
  DrawEarStaffBox();
  DrawEarStaff();
  DrawVoicesNow();
  DrawLeftOrRightLessonScorePanel();
  DrawPointsToEarn();
  DrawQuestionBox();
  DrawLeftOrRightLessonButtons();
  // A right answer gets its green label back at the end. After a wrong one, the block for frames
  // from 428 draws both sides instead.
  if (f <= 337 || (right && f >= 428)) SideLabel("Your", chosen, right, false);
  // Starts at 0 in frame 240 and reaches 250 * 42 / 43, about 244, in frame 282.
  if (f <= 282) DrawEarProgressBar(250.0 * (f - 240) / 43.0);
  if (f >= 338 && f <= 427) {
    if (right) {
      SideLabel("Correct", chosen, true, false);
      PropertyWord(chosen);
    } else {
      // A wrong answer lies on the side opposite the correct one, so the green and the red label
      // do not overlap.
      SideLabel("Correct", correct, true, true);
      PropertyWord(correct);
      SideLabel("Your", chosen, false, false);
    }
    if (const Question* q = QuestionOf(CurrentPartAssist)) {
      EarText("Correct Answer:", 770, 359, q->r, q->g, q->b);
      EarLargeText(correct == 1 ? "Right" : "Left", 810, 334, q->r, q->g, q->b);
    } else {
      EarText("Correct Answer:", 770, 359);
      EarLargeText(correct == 1 ? "Right" : "Left", 810, 334);
    }
  }
  if (f >= 428 && !right) {
    SideLabel("Correct", correct, true, true);
    SideLabel("Your", chosen, false, false);
  }
  DrawLeftOrRightLessonQuitButton();
  DrawEarLineAt120();
  DrawLessonHintBarOrAlert(3, "See correct answer");
}

// --- steps --------------------------------------------------------------------

void AnsweringStep() {
  // Building comes before the action test, so an action is handled only once a question and its
  // voices exist.
  if (!C.QuestionReady) BuildLeftOrRightQuestion();
  if (EarActionWaiting(C)) {
    HandleLeftOrRightLessonAction();
    return;
  }
  DrawAnsweringScreen();
  EarSoundThenSwap();
  AdvanceLeftOrRightLessonFrame();
  EarAnsweringFrameEnd(kLeftOrRightUnit, C, C.GivenAnswer != 0);
  // The answering counter runs two per frame; nothing depends on its value.
  AdvanceLeftOrRightLessonFrame();
}

// Gives null for a value that is neither side, such as 0 for no answer yet, so callers test the
// pointer before colouring.
ButtonRecord* AnswerButton(int32_t side) { return side == 1 ? &L.Right : (side == 2 ? &L.Left : nullptr); }

void FeedbackStep() {
  if (EarActionWaiting(C)) {
    HandleLeftOrRightLessonAction();
    return;
  }
  // Taken before the shared frame work, so sounds and drawing below agree on the frame even if
  // that call changes the counter.
  const int32_t f = C.Frame.value;
  const FeedbackMoment moment = EarFeedbackFrameWork(kLeftOrRightUnit, C, C.GivenAnswer == L.CorrectSide);
  // The feedback phase is over at this point, so nothing more is played, drawn or counted.
  if (moment == FeedbackMoment::Left) return;
  if (f == 240) {
    StopSource(Sources[4]);
    StopAllVoices();
    if (ButtonRecord* b = AnswerButton(C.GivenAnswer)) b->Kind = YellowFilledButton;
  } else if (f == 295) {
    StopAllVoices();
    // Both replays use the question's own voices. The answer changes no note in this lesson, so
    // nothing has to be saved and restored between the two.
    EarPlayVoicesMarked(2, 2);
    StartChordPlayback(11, 0);
  } else if (f == 338) {
    StopSource(Sources[1]);
    StopAllVoices();
    UpdatePlayedVoiceCount();
    EarPlayVoicesMarked(2, 2);
    StartChordPlayback(12, 0);
    // After a right answer this turns the yellow button green. After a wrong one the chosen button
    // stays yellow and the other becomes green.
    if (ButtonRecord* b = AnswerButton(L.CorrectSide)) b->Kind = GreenFilledButton;
  }
  DrawFeedbackScreen(f);
  EarSoundThenSwap();
  AdvanceLeftOrRightLessonFrame();
}
}  // namespace

void DrawLeftOrRightLessonQuitButton() { DrawButton(L.Quit); }

void DrawLeftOrRightLessonButtons() {
  for (ButtonRecord* b : {&L.NotesOnStaff, &L.Simultanious, &L.Arpeggiated, &L.FromC}) DrawButton(*b);
  // The same condition as in AnsweringButtonAllowed, and the same goes for the answer buttons
  // below: what is drawn has to match what can be clicked.
  if (CurrentPartAssist != 0) DrawButton(L.InstrumentList);
  if (L.AnswersShown) {
    DrawButton(L.Left);
    DrawButton(L.Right);
  }
}

void LeftOrRightLessonDisplay() {
  // The shared routine calls back into the lesson through these four functions, which is how the
  // answering and feedback steps get their turn.
  EarRunDisplay(kLeftOrRightUnit, C,
                {.handleAction = HandleLeftOrRightLessonAction,
                 .statisticsHook = LeftOrRightLessonStatisticsHook,
                 .answering = AnsweringStep,
                 .feedback = FeedbackStep});
}

// --- input ------------------------------------------------------------------------

void LeftOrRightLessonKeyboard(unsigned char key, int, int) {
  EarLessonKeyboard(kLeftOrRightUnit, C, key, CurrentTemplate());
}
void LeftOrRightLessonSpecialKey(int, int, int) {}
void LeftOrRightLessonMouse(int button, int state, int x, int y) {
  // Passes the function itself and not a finished template, so the mouse code can ask for the
  // template when it needs it.
  EarTemplateMouse(kLeftOrRightUnit, C, CurrentTemplate, button, state, x, y);
}
void LeftOrRightLessonMotion(int x, int y) { TemplateMotion(CurrentTemplate(), x, y); }
void LeftOrRightLessonPassiveMotion(int x, int y) { TemplatePassiveMotion(CurrentTemplate(), x, y); }

HitOrders LeftOrRightLessonHitOrders() { return SameHitOrders(CurrentTemplate().buttons); }
