// Index: information texts; learner header; buttons; input; action; display.
#include "course/exercise_info.h"

#include <GL/gl.h>

#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "core/learner.h"

// kInfoScreen and kButtons hold addresses inside this record, so the template functions and the
// handlers below all work on the same cells and the same button.
ExerciseInfoCells ExerciseInfo;

// ---- information texts ---------------------------------------------------------

namespace {
// Only the first count pointers of lines are set; the others are null. ExerciseInfoLines copies
// exactly count of them, because a std::string must not be made from a null pointer, so a line
// added to a text needs its count raised with it.
struct InfoText {
  int32_t count;
  const char* lines[kExerciseInfoLineCapacity];
};

// Shared by lessons 4 and 5. It fills all twelve slots, which is also what the panel has room for:
// DrawContent puts the first line at y 540 and the twelfth at 320, just above the panel's lower
// edge at 310.
constexpr InfoText kSolfege = {
    12,
    {"This is a Pitch Exercise. Go up a scale with solfege syllables.",
     "You get acquainted with the solfege system. The solfege system uses ",
     "a syllable for every step of the scale: Do, Re, Mi, Fa, So, La, Ti, Do.",
     "Do is the first step of the scale, Re the second, Mi the third, and so on.",
     "The syllables name the place of a note in the scale, not its absolute pitch.",
     "So the same syllable sounds higher or lower, depending on where Do is.",
     "By singing the syllables, you connect each step with its own sound and feeling.",
     "Mi and Fa, and Ti and Do, lie only a half step apart; the others a whole step.",
     "After some practice you hear a syllable in your mind before you sing it.",
     "This inner hearing lets you read and sing melodies without an instrument.",
     "It also tells you how the notes of a melody relate to each other and",
     "fit in a particular harmony or music system."}};

// Indexed by lesson; entries 2 and 3 are built (they end in the lesson's
// title). The lessons that reach this screen (those through the options
// screen) say what their exercise asks for.
constexpr InfoText kInfo[kLessonCount + 1] = {
    {0, {}},
    {1, {"Not Possible"}},
    {0, {}},
    {0, {}},
    kSolfege,
    kSolfege,
    {3,
     {"Traditional Solfege Exercise to remember a note.",
      "By hearing two notes, you have to remember the first and the second note", "by your inner ear."}},
    {4,
     {"By randomizing the notes, the notes not always go up, sometimes they go down.",
      "By keeping the notes in a small interval, the mechanical producing of the pitch",
      "should be easier to accomplish.",
      "This gives you confidence to hit a pitch, when it is not in an upward pattern."}},
    {4,
     {"This is a singing exercise: you hear a triad and sing its lowest note.",
      "The microphone sensitivity should be set so, that no noise is recorded during",
      "the silent phases. Sing the note with a steady voice, as long as it is shown.",
      "Listen to the bass of the chord: the lowest note carries the others."}},
    {3,
     {"The goal of this exercise is to improve your aural memory.",
      "This time you have to listen to three notes, before you start", "echoing them."}},
    {4,
     {"Mary had a little lamb is a nursery rhyme of the 19th century with American origin.",
      "The poem was first published in 1830 in a small book of verses for children,",
      "and a few years later it was set to music as a song for schools.",
      "Source: general reference works on nursery rhymes."}},
    {2,
     {"This exercise trains your ear to pick the highest note out of a triad.",
      "You hear the chord, then you sing its top note into the microphone."}},
    {2,
     {"This is a pitch ear training exercise: the two notes differ by 33 cents.",
      "Listen whether the second note is higher, the same or lower than the first."}},
    {3,
     {"The middle note of a triad is hidden between the two others.",
      "Find it with your inner ear and sing it into the microphone.",
      "It helps to hear the lowest note first and to go up one step from there."}},
    {1,
     {"In this ear training exercise the two notes come closer: 25 cents apart."}},
    {1, {"This exercise pushes your aural memory to five notes."}},
    {2,
     {"One theory says the London Bridge rhyme tells of the bridge's destruction in 1014.",
      "Source: general reference works on nursery rhymes."}},
    {1,
     {"This exercise trains your ear to hear a difference of 20 cents between two notes."}},
    {5,
     {"This exercise introduces you to intervals: The first note is always a \"Do\", the",
      "following note is the same or higher. The distance of the pitches by counting lines",
      "and spaces gives the interval name. The intervals in this exercise are as follows:",
      "unison (one line, same pitch), second (one line and one space), third (two lines and",
      "one space), fourth (two lines and two spaces), etc. (octave from Greek means eight)."}},
    {2,
     {"You see the name of a triad and hear the triad with one of its notes left out.",
      "Find the missing note and sing it into the microphone."}},
    {2,
     {"Here the two notes differ by only 16 cents.",
      "Listen to them as often as you need, and trust your first impression."}},
    {3,
     {"This exercise introduces the chromatic scale, which consists of half steps.",
      "To depict a note which has a pitch half a step higher than the original note,",
      "a sharp (symbol \"#\") is placed in front of the note."}},
    {5,
     {"The melody of Happy Birthday to You comes from the song Good Morning to All,",
      "which was published in 1893 as a song for kindergarten children.",
      "Songs with a similar melody were printed as early as 1858.",
      "The birthday words were added to the melody in the early 20th century.",
      "Source: general reference works on popular songs."}},
    {3,
     {"This is a rhythm exercise, which teaches you dotted notes.",
      "the duration of a dotted note is the duration of itself plus", "half of this duration."}},
    {3,
     {"You see the name of a seventh chord and hear it with one of its notes left out.",
      "Find the missing note and sing it into the microphone.",
      "A seventh chord has two middle notes, so listen carefully between the outer ones."}},
    {2,
     {"You hear a chord, then you sing its notes into the microphone one after the other,",
      "from the lowest to the highest: an arpeggio."}},
    {2,
     {"This ear training session asks you to hear a difference of 12 cents.",
      "Take your time: it helps to close your eyes while you listen."}},
    {2,
     {"You see the name of a chord: drag the notes on the staff until they form it,",
      "then click \"CheckAnswer\" to see whether your chord is right."}},
    {4,
     {"Oh My Darling, Clementine is an American western folk ballad from 1884.",
      "It is believed to be based on an earlier song from 1863",
      "with a similar story and a similar tune.", "Source: general reference works on folk songs."}},
    {2, {"Favorite Song 6", "Have fun and see how well you perform in terms of midi notes"}},
};
}  // namespace

// Lesson 1 and lessons 4 to kLessonCount have their text in kInfo; any other value, 0 and numbers
// out of range included, gets the two built lines. The range test comes before the table is
// indexed, so no caller has to check the lesson first.
std::vector<std::string> ExerciseInfoLines(int32_t lesson) {
  if (lesson == 1 || (lesson >= 4 && lesson <= kLessonCount)) {
    const InfoText& t = kInfo[lesson];
    // The pointer pair marks the used part of the array, and the vector makes a string from each
    // pointer in it.
    return std::vector<std::string>(t.lines, t.lines + t.count);
  }
  return {"No Introductory Information available yet", std::string("for this Lesson: ") + LessonTitleOf(lesson)};
}

// ---- learner header -------------------------------------------------------------

void DrawLearnerHeader(int32_t font, float panelBottom, float panelRight) {
  // The header is drawn from the learner's and lesson's cells as they stand at each call. With the
  // default arguments the white panel spans x 90 to 910 and y 310 to 560, below the two header
  // rows at 620 and 590.
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(font, "User:", 130, 620);
  DrawBitmapText(font, CurrentUserName, 190, 620);
  // A long name moves the tessitura along rather than running into it.
  const double shift = ShiftClearOf(CurrentUserName, 190, 330, 2 * kTextCharWidth);
  // The label and its value take the same shift, so the value stays 100 units to the right of the
  // label however long the user's name is.
  DrawBitmapText(font, "Tessitura:", 330 + shift, 620);
  // The names are indexed only for 0 to 3; with any other value the label stands alone.
  if (CurrentTessitura >= 0 && CurrentTessitura <= 3)
    DrawBitmapText(font, TessituraNames[CurrentTessitura], 430 + shift, 620);
  DrawBitmapText(font, "Lesson:", 130, 590);
  DrawBitmapText(font, LessonTitleOf(CurrentLesson), 205, 590);

  // The line and the panel are plain coloured shapes, so texturing is switched off for them. It is
  // not switched on again here; code that draws textures afterwards has to enable it itself.
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  glBegin(GL_LINES);
  glVertex3f(25, 585, -6);
  glVertex3f(980, 585, -6);
  glEnd();
  glColor4f(1, 1, 1, 0.5f);
  glBegin(GL_QUADS);
  glVertex3f(90, panelBottom, -11);
  glVertex3f(panelRight, panelBottom, -11);
  glVertex3f(panelRight, 560, -11);
  glVertex3f(90, 560, -11);
  glEnd();
}

// ---- buttons ----------------------------------------------------------------------

namespace {
// The row holds the button's address, not a copy, so it can be set up before
// CreateExerciseInfoButtons fills the record. Its action code is the one HandleExerciseInfoAction
// switches on.
const ScreenButton kButtons[] = {
    {&ExerciseInfo.CloseButton, 0, kExerciseInfoCloseAction, "Click to return to the exercise choices",
     "Release Button to return to the exercise choices"},
};

// Replaces only the middle alert line; the first and third are passed back as they are. The
// follow-up is cleared so that no action hangs on this hint.
void EscapedEdit() {
  SetAlertLines(AlertLines[0], "Click \"Close\" to return to the exercise choices menu", AlertLines[2]);
  AlertFollowUp = 0;
}

// The old holder's flag is cleared before the pointer moves, or two buttons would be marked as
// focused. ExerciseInfoKeyboard depends on this focus: Return closes the screen only while
// FocusedButton is the Close button.
void SetUp() {
  if (FocusedButton != nullptr) FocusedButton->Focused = 0;
  FocusedButton = &ExerciseInfo.CloseButton;
  ExerciseInfo.CloseButton.Focused = 1;
}

void DrawContent() {
  const int32_t font = ExerciseInfo.Font;
  // Each mascot frame is held for five screen frames. With the counter running from 0 to 111 the
  // frames go from 0 to 22, and the last one is held for two only (110 and 111).
  DrawMascotFrame(ExerciseInfo.Cells.FrameCounter / 5);
  DrawLearnerHeader(font);
  glColor4f(0, 0, 0, 0.5f);
  const std::vector<std::string> lines = ExerciseInfoLines(CurrentLesson);
  for (std::size_t i = 0; i < lines.size(); ++i) DrawBitmapText(font, lines[i], 130, 540 - 20.0 * i);
  DrawBitmapText(font, "start lesson", 130, 290);
}

// Every template call of this screen gets this one table, so a change here reaches keys, mouse,
// actions and drawing together. It names ExerciseInfoButtonHit, which itself calls the template
// with this table, and so relies on the header's declarations of functions defined further down.
const ScreenTemplate kInfoScreen = {
    .cells = &ExerciseInfo.Cells,
    .buttons = kButtons,
    .buttonHit = ExerciseInfoButtonHit,
    .escapedEdit = EscapedEdit,
    .setUp = SetUp,
    .handleAction = HandleExerciseInfoAction,
    .drawContent = DrawContent,
    .drawButtons = DrawExerciseInfoButtons,
    .hintPose = 3,
    .hintText = "Info about Song/Exercise",
    .frameWrap = 112,
};

}  // namespace

void CreateExerciseInfoButtons() {
  // Phase 0 keeps ExerciseInfoKeyboard from acting on keys, since that handler goes on only in
  // phase 1.
  ExerciseInfo.Cells.ScreenPhase = 0;
  CreateButton(0, ExerciseInfo.CloseButton, PushButton, 130, 193, 270, 288, IdleState, 1, "Close", nullptr);
  // Close is the screen's only control, so there is no next one for the focus to go to.
  ExerciseInfo.CloseButton.NextField = nullptr;
  ExerciseInfo.Font = 2;
}

// ---- input -------------------------------------------------------------------------

void ExerciseInfoKeyboard(unsigned char key, int, int) {
  // An alert gets the key first, and a key it takes goes no further. After that keys count only in
  // phase 1 and while no field is being edited.
  if (TemplateKeyboardAlert(kInfoScreen, key)) return;
  if (ExerciseInfo.Cells.ScreenPhase != 1 || EditFieldCode != 0) return;
  if (key == 13 && FocusedButton == &ExerciseInfo.CloseButton) {
    // The key only records the action; HandleExerciseInfoAction does the closing, so Return and a
    // click on the button end in the same code.
    ExerciseInfo.Cells.PendingAction = kExerciseInfoCloseAction;
    return;
  }
  // Return reaches this line only when the focus is not on Close, hence the text that no longer
  // offers Return as a way out.
  SetAlertLines(key == 13 ? "Click \"Close\" to return" : "Click \"Close\" or hit <Return>", "", "");
  AlertFollowUp = 0;
}

// Special keys have no function of their own here; they wipe old hint lines, but leave the lines
// of an alert that is still shown.
void ExerciseInfoSpecialKey(int, int, int) {
  if (!AlertShown()) ClearAlertLines();
}

void ExerciseInfoMouse(int button, int state, int x, int y) { TemplateMouse(kInfoScreen, button, state, x, y); }
void ExerciseInfoMotion(int x, int y) { TemplateMotion(kInfoScreen, x, y); }
void ExerciseInfoPassiveMotion(int x, int y) { TemplatePassiveMotion(kInfoScreen, x, y); }
int32_t ExerciseInfoButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kInfoScreen, rec); }
void DrawExerciseInfoButtons() { DrawButton(ExerciseInfo.CloseButton); }

// ---- action ------------------------------------------------------------------------

void HandleExerciseInfoAction() {
  // Runs one waiting action. The toolkit's own actions are dealt with by RunToolkitActions, and of
  // the codes it hands back only Close means something here. Closing ends this screen's phase and
  // chooses the next screen through ScreenState.
  ScreenCells& c = ExerciseInfo.Cells;
  // A click outside an open list or edited field first takes the focus away.
  const int32_t waiting = c.QueuedAction != 0 ? c.QueuedAction : c.PendingAction;
  if (waiting == ActionOutsideList || waiting == ActionOutsideField) DropKeyboardFocus();
  switch (RunToolkitActions(kInfoScreen)) {
    case kExerciseInfoCloseAction: {
      // The press is undone on the record itself, since the same button is shown again the next
      // time the screen opens.
      ButtonRecord& close = ExerciseInfo.CloseButton;
      close.On = close.On == 0 ? 1 : 0;
      close.VisualState = IdleState;
      DropKeyboardFocus();
      c.ScreenPhase = 0;
      // Lesson 27 starts directly from here, unlike from the overview.
      if (CurrentLesson == 27 || (CurrentLesson >= 1 && CurrentLesson <= kLessonCount &&
                                  IsDirectStartLesson(CurrentLesson))) {
        // Direct-start lessons go straight to their own screen. The others return to the options
        // screen, which is prepared before ScreenState names it, so that it is ready when it is
        // first displayed. The lesson range is tested before IsDirectStartLesson is asked.
        ScreenState = LessonScreenState(CurrentLesson);
      } else {
        PrepareExerciseOptions();
        ScreenState = ScreenExerciseOptions;
      }
      PromptLine.clear();
      // The action is used up here; left in the cell it would still be waiting after the screen
      // has been left.
      c.PendingAction = 0;
      break;
    }
    default:
      break;
  }
}

// ---- display -----------------------------------------------------------------------

void ExerciseInfoDisplay() { RunSimpleScreenDisplay(kInfoScreen); }
