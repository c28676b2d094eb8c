// Every lesson screen's hit-test orders, in every state the screen can be
// in: each entry is a created record, and the screen's own pointer routines
// (passive motion, motion, press and release) run at an empty spot and at
// the centre of every button of the order without touching an empty one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/program_cells.h"
#include "gui/toolkit.h"
#include "lessons/chord_intro/explorer.h"
#include "lessons/chord_intro/move_notes.h"
#include "lessons/chords/chord_lessons.h"
#include "lessons/chords/describe_sound.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/ear/ear_training_lesson.h"
#include "lessons/ear/how_many_notes_lesson.h"
#include "lessons/ear/left_or_right_lesson.h"
#include "lessons/ear/match_note_lesson.h"
#include "lessons/ear/name_interval_lesson.h"
#include "lessons/ear/note_in_chord_lesson.h"
#include "lessons/ear/which_note_lesson.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/singing/arpeggio_lesson.h"
#include "lessons/singing/sing_lessons.h"
#include "support/helpers.h"
#include "support/toolkit_state.h"
#include "support/test_environment.h"

namespace {

// One row of the screen table: how to build a screen's buttons, which cell selects its state, and
// the routines that take the pointer. The tests write states straight into that cell instead of
// playing the lesson through to them.
struct LessonScreen {
  std::string name;
  std::function<void()> create;
  int32_t* state;   // the cell whose value picks the orders
  // Inclusive: the loops run from 0 up to and including this value, so 60 means 61 states.
  int32_t lastState;
  ScreenCells* actions;
  std::function<HitOrders()> orders;
  // Arguments in GLUT's order: button, press or release, x, y. The motion and hover members below
  // share one type, so swapping them in a table row would still compile and would send drags to
  // the hover routine.
  void (*mouse)(int, int, int, int);
  void (*motion)(int, int);
  void (*hover)(int, int);
};

// The screen index is a template parameter rather than an argument because the three pointer
// members are plain function pointers. A lambda converts to one only if it captures nothing, and a
// constant S needs no capture.
template <int32_t S>
LessonScreen ChordScreen(const char* name) {
  return {name,
          [] { CreateChordLessonButtons(S); },
          &ChordLessons[S].Frame.Progress,
          60,
          &ChordLessons[S].Frame.Actions,
          [] { return ChordLessonHitOrders(S); },
          [](int b, int s, int x, int y) { ChordLessonMouse(S, b, s, x, y); },
          [](int x, int y) { ChordLessonMotion(S, x, y); },
          [](int x, int y) { ChordLessonPassiveMotion(S, x, y); }};
}

// Rows are filled by position, in the member order of LessonScreen. They point at the lessons'
// global cells, so a fresh table from each call still works on the same lesson state.
std::vector<LessonScreen> Screens() {
  return {
      {"introduction", CreateIntroLessonButtons, &IntroLesson.Progress, 30, &IntroLesson.Actions,
       IntroLessonHitOrders, IntroLessonMouse, IntroLessonMotion, IntroLessonPassiveMotion},
      {"chords introduction", CreateChordsIntroLessonButtons, &ChordsIntroLesson.Progress, ChordsIntroFinish + 2,
       &ChordsIntroLesson.Actions, ChordsIntroLessonHitOrders, ChordsIntroLessonMouse, ChordsIntroLessonMotion,
       ChordsIntroLessonPassiveMotion},
      {"chord explorer", CreateChordExplorerButtons, &ChordExplorer.Stage, 3, &ChordExplorer.Actions,
       ChordExplorerHitOrders, ChordExplorerMouse, ChordExplorerMotion, ChordExplorerPassiveMotion},
      {"move the notes", CreateMoveNotesLessonButtons, &MoveNotesLesson.Progress, MoveNotesFinish + 2,
       &MoveNotesLesson.Actions, MoveNotesLessonHitOrders, MoveNotesLessonMouse, MoveNotesLessonMotion,
       MoveNotesLessonPassiveMotion},
      ChordScreen<0>("chord screen 0"),
      ChordScreen<1>("chord screen 1"),
      ChordScreen<2>("chord screen 2"),
      ChordScreen<3>("chord screen 3"),
      ChordScreen<4>("chord screen 4"),
      ChordScreen<5>("chord screen 5"),
      {"describe the sound", CreateDescribeSoundLessonButtons, &DescribeSound.Frame.Progress, 60,
       &DescribeSound.Frame.Actions, DescribeSoundLessonHitOrders, DescribeSoundLessonMouse,
       DescribeSoundLessonMotion, DescribeSoundLessonPassiveMotion},
      {"how many notes", CreateHowManyNotesLessonButtons, &HowManyNotes.Frame.Progress, 60,
       &HowManyNotes.Frame.Actions, HowManyNotesLessonHitOrders, HowManyNotesLessonMouse, HowManyNotesLessonMotion,
       HowManyNotesLessonPassiveMotion},
      {"left or right", CreateLeftOrRightLessonButtons, &LeftOrRight.Frame.Progress, 60, &LeftOrRight.Frame.Actions,
       LeftOrRightLessonHitOrders, LeftOrRightLessonMouse, LeftOrRightLessonMotion, LeftOrRightLessonPassiveMotion},
      {"which note", CreateWhichNoteLessonButtons, &WhichNote.Frame.Progress, 60, &WhichNote.Frame.Actions,
       WhichNoteLessonHitOrders, WhichNoteLessonMouse, WhichNoteLessonMotion, WhichNoteLessonPassiveMotion},
      {"note in chord", CreateNoteInChordLessonButtons, &NoteInChord.Frame.Progress, 60, &NoteInChord.Frame.Actions,
       NoteInChordLessonHitOrders, NoteInChordLessonMouse, NoteInChordLessonMotion, NoteInChordLessonPassiveMotion},
      {"match the note", CreateMatchNoteLessonButtons, &MatchNote.Pitch.Frame.Progress, 60,
       &MatchNote.Pitch.Frame.Actions, MatchNoteLessonHitOrders, MatchNoteLessonMouse, MatchNoteLessonMotion,
       MatchNoteLessonPassiveMotion},
      {"higher or lower", CreateEarTrainingLessonButtons, &EarTraining.Pitch.Frame.Progress, 60,
       &EarTraining.Pitch.Frame.Actions, EarTrainingLessonHitOrders, EarTrainingLessonMouse, EarTrainingLessonMotion,
       EarTrainingLessonPassiveMotion},
      {"name the interval", CreateNameIntervalLessonButtons, &NameInterval.Frame.Progress, 60,
       &NameInterval.Frame.Actions, NameIntervalLessonHitOrders, NameIntervalLessonMouse, NameIntervalLessonMotion,
       NameIntervalLessonPassiveMotion},
      {"sing the triad note", CreateSingTriadNoteLessonButtons, &SingTriadNoteLesson.Progress, 12,
       &SingTriadNoteLesson.Actions, SingTriadNoteLessonHitOrders, SingTriadNoteLessonMouse,
       SingTriadNoteLessonMotion, SingTriadNoteLessonPassiveMotion},
      {"sing the missing note", CreateSingMissingNoteLessonButtons, &SingMissingNoteLesson.Progress, 12,
       &SingMissingNoteLesson.Actions, SingMissingNoteLessonHitOrders, SingMissingNoteLessonMouse,
       SingMissingNoteLessonMotion, SingMissingNoteLessonPassiveMotion},
      {"arpeggiate the chord", CreateArpeggiateChordLessonButtons, &ArpeggiateChordLesson.Progress, 12,
       &ArpeggiateChordLesson.Actions, ArpeggiateChordLessonHitOrders, ArpeggiateChordLessonMouse,
       ArpeggiateChordLessonMotion, ArpeggiateChordLessonPassiveMotion},
  };
}

// GLUT's pointer position (y downwards) of a record's centre.
int CentreX(const ButtonRecord& r) { return (r.X1 + r.X2) / 2; }
// Records keep y upwards while GLUT counts it downwards, hence the subtraction. Halves are
// dropped: Y1 100 and Y2 141 give 120, so the pointer's y is WindowHeight - 120.
int CentreY(const ButtonRecord& r) { return WindowHeight - (r.Y1 + r.Y2) / 2; }

// Takes x and y in the pointer's coordinates, y downwards, the same ones the pointer routines get.
// A spot counts as taken if a button of any of the three orders covers it.
bool InsideAny(const HitOrders& o, int x, int y) {
  for (auto order : {o.mouse, o.motion, o.hover})
    for (const ScreenButton& b : order)
      if (b.record != nullptr && PointerInside(*b.record, x, y)) return true;
  return false;
}

// A spot of the window inside no button of the orders, (600, 400) first.
bool EmptySpot(const HitOrders& o, int& x, int& y) {
  if (!InsideAny(o, 600, 400)) {
    x = 600;
    y = 400;
    return true;
  }
  // The out parameters are themselves the loop variables, so on success they already hold the spot
  // found. The scan looks at every tenth pixel, x running 5, 15, ... 1115, so a gap narrower than
  // that can be passed over.
  for (y = 5; y < WindowHeight; y += 10)
    for (x = 5; x < 1124; x += 10)
      if (!InsideAny(o, x, y)) return true;
  return false;
}

// The empty records of an order, by index ("" when every entry is a created record).
std::string EmptyEntries(std::span<const ScreenButton> order) {
  std::string empty;
  // Bad entries at 0 and 3 give " 0 3".
  for (std::size_t i = 0; i < order.size(); ++i) {
    const ButtonRecord* r = order[i].record;
    // The null test has to come first, as the others read the record. A created record points to
    // itself through Self and has a positive width and height; equal edges count as empty.
    if (r == nullptr || r->Self != r || r->X1 >= r->X2 || r->Y1 >= r->Y2) empty += " " + std::to_string(i);
  }
  return empty;
}

// Clears what one pointer call may leave for the next: the pressed button and the screen's pending
// and queued actions. Without it, the result at one button could depend on the button tried
// before.
void Settle(ScreenCells& actions) {
  testsupport::ResetToolkitState();
  PressedButton = nullptr;
  actions.PendingAction = 0;
  actions.QueuedAction = 0;
}

// Passive motion, a drag's motion, a press and a release at one spot, each
// after a settled toolkit, as the pointer routines get them from GLUT.
void PointAt(const LessonScreen& s, int x, int y) {
  Settle(*s.actions);
  s.hover(x, y);
  Settle(*s.actions);
  // Set after settling, so the reset cannot undo it before the drag is delivered.
  HeldMouseButton = 1;
  s.motion(x, y);
  Settle(*s.actions);
  // Button 0 is GLUT's left button; state 0 is down and 1 is up. Nothing is settled between the
  // two calls, so the release meets whatever the press left behind.
  s.mouse(0, 0, x, y);
  s.mouse(0, 1, x, y);
  Settle(*s.actions);
}

TEST(LessonHitOrders, EveryOrderHoldsCreatedRecordsAndThePointerRoutinesWalkThemInEveryState) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
  testsupport::EnsureTestWindow();
  for (const LessonScreen& s : Screens()) {
    s.create();
    // The state cell is a global shared with other tests, so its value is put back once all states
    // have been tried.
    const int32_t kept = *s.state;
    for (int32_t state = 0; state <= s.lastState; ++state) {
      SCOPED_TRACE(s.name + " in state " + std::to_string(state));
      *s.state = state;
      // Fetched only after the state is written, since the state decides which orders come back.
      const HitOrders o = s.orders();
      // The indexes of the three orders are run together without a label: entry 2 bad in both the
      // mouse and hover orders reads " 2 2".
      const std::string empty = EmptyEntries(o.mouse) + EmptyEntries(o.motion) + EmptyEntries(o.hover);
      EXPECT_EQ(empty, "") << "entries that are no created record";
      if (!empty.empty()) continue;  // walking them would follow an empty record

      int x = 0, y = 0;
      // Fatal, unlike the check above, because the steps below need a real spot.
      ASSERT_TRUE(EmptySpot(o, x, y));
      PointAt(s, x, y);
      // PointAt ends by settling, so this extra hover is what sets the help line being checked.
      s.hover(x, y);
      EXPECT_EQ(HelpLine, "") << "hovering the empty spot " << x << "," << y;
      for (const ScreenButton& b : o.hover) {
        PointAt(s, CentreX(*b.record), CentreY(*b.record));
        // The help shown at a button's centre is that of a button of the order there.
        s.hover(CentreX(*b.record), CentreY(*b.record));
        // A button may show no help at all; only a line that does appear has to be accounted for.
        if (HelpLine.empty()) continue;
        bool ownHelp = false;
        // Buttons may overlap, so the centre of one can lie inside another. Help from any hover
        // button covering that point is accepted. The null test guards the comparison, as a
        // std::string must not be compared with a null pointer.
        for (const ScreenButton& c : o.hover)
          if (PointerInside(*c.record, CentreX(*b.record), CentreY(*b.record)) && c.clickHelp != nullptr &&
              HelpLine == c.clickHelp)
            ownHelp = true;
        EXPECT_TRUE(ownHelp) << "hovering \"" << b.record->Caption << "\" shows \"" << HelpLine << "\"";
      }
      // The press and drag orders can hold buttons the hover order lacks, so they are walked as
      // well. No help line is expected here; the routines just have to get through.
      for (const ScreenButton& b : o.mouse) PointAt(s, CentreX(*b.record), CentreY(*b.record));
      for (const ScreenButton& b : o.motion) PointAt(s, CentreX(*b.record), CentreY(*b.record));
      Settle(*s.actions);
    }
    *s.state = kept;
  }
}

// The pitch lessons' hint bar runs under their Navigation panel (from x 615):
// every help line the pointer brings up (hover, hold, release) ends two
// characters left of it.
TEST(LessonHitOrders, PitchLessonHelpLinesEndLeftOfTheNavigationPanel) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
  testsupport::EnsureTestWindow();
  // The limit is 615 - 2 * 9 = 597, which leaves (597 - 129) / 9 = 52 characters. A line of 52
  // ends exactly at 597 and passes; one of 53 ends at 606 and fails.
  constexpr int32_t kTextX = 129, kCharWidth = 9, kPanelX = 615;
  for (const LessonScreen& s : Screens()) {
    // Rows are picked by their names in the table, so renaming either one there would silently
    // drop it from this test.
    if (s.name != "higher or lower" && s.name != "match the note") continue;
    s.create();
    const int32_t kept = *s.state;
    for (int32_t state = 0; state <= s.lastState; ++state) {
      *s.state = state;
      const HitOrders o = s.orders();
      for (const ScreenButton& b : o.mouse) {
        SCOPED_TRACE(s.name + " in state " + std::to_string(state) + ", button \"" + b.record->Caption + "\"");
        const int x = CentreX(*b.record), y = CentreY(*b.record);
        std::vector<std::string> lines;
        // The steps of PointAt are spelled out here because the help line must be copied after
        // each of them, before the next settling.
        Settle(*s.actions);
        s.hover(x, y);
        lines.push_back(HelpLine);
        Settle(*s.actions);
        HeldMouseButton = 1;
        s.motion(x, y);
        lines.push_back(HelpLine);
        Settle(*s.actions);
        s.mouse(0, 0, x, y);
        s.mouse(0, 1, x, y);
        // Read once, after the release, so this is the line left standing when the whole click is
        // over.
        lines.push_back(HelpLine);
        for (const std::string& line : lines)
          EXPECT_LE(kTextX + kCharWidth * static_cast<int32_t>(line.size()), kPanelX - 2 * kCharWidth)
              << "\"" << line << "\"";
      }
      Settle(*s.actions);
    }
    *s.state = kept;
  }
}

}  // namespace
