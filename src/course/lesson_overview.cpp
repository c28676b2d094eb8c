// Index: descriptions; buttons; input; action; display.
#include "course/lesson_overview.h"

#include <GL/gl.h>

#include "course/exercise_info.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "core/glut_guard.h"
#include "core/learner.h"

// Shows the introduction to the chosen lesson beside two buttons, then hands over to the lesson,
// its options or the lesson menu. Input does not switch screens directly: an action code waits in
// LessonOverview.Cells until the next LessonOverviewDisplay call gives it to
// HandleLessonOverviewAction, which sets ScreenState. The display call that finds ScreenPhase 0
// only prepares texts and focus; both actions set the phase back to 0, so each visit starts that
// way. CreateLessonOverviewButtons has to set up the buttons before the first display.
LessonOverviewCells LessonOverview;

// ---- descriptions ---------------------------------------------------------------

namespace {
// Every line fits the white panel: at most 94 characters from x 130.
constexpr LessonDescription kDescriptions[kLessonCount + 1] = {
    {0, {}},
    // 1
    {9,
     {"This Lesson gives a short overview what chords are",
      "and the relationship between the western music system", "and the laws of physics.",
      "Just intonation is a tuning system, in which only ratios of ", "whole numbers make up the scale.",
      "For practical reasons the equal tempered scale was introduced.",
      "The lesson will give you a chance to hear the small differences", "between the two systems.",
      "To get started click Start and follow the instructions of the teacher."}},
    // 2
    {9,
     {"This Lesson explains the most common chords: Tertian triads.",
      "Qualities of the triads are: minor, Major, augmented and diminished.",
      "The lesson goes on with inversion of chords.",
      "By adding another third on top of a triad, you get a seventh chord.",
      "Seventh chords allow three inversions, before returning to the original", "Root position.", "", "",
      "To get started click Start and follow the instructions of the teacher."}},
    // 3
    {9,
     {"The chord explorer allows you to identify the name of:", "- single notes", "- intervals", "- triads",
      "- and, seventh chords", "The chord explorer also allows you to vary the loudness and location of",
      "the individual notes.", "",
      "To get started click Start and follow the instructions of the teacher."}},
    // 4
    {15,
     {"If you finished the exercises in Sonoptra, this exercise ", "should be easy.",
      "Otherwise, skip this exercise for a later time.",
      "The easiest way, to identify an interval is by using the hear buttons.",
      "Each hear button plays the interval it names, so you can compare it with the question.",
      "Listen to the question first, then try the interval you think it is.",
      "If both sound alike, you have found the answer; if not, try a wider or a narrower one.",
      "After a while you will need the hear buttons less and less.",
      "Try to sing the two notes of an interval softly to yourself as well:",
      "the feeling in your throat is a second memory for the size of the interval.",
      "Knowing a well-known tune that starts with each interval also makes",
      "it easier to do this exercise.", "", "", ""}},
    // 5
    {9,
     {"For this exercise, you should wear stereo-headphones.",
      "You will hear two notes, one on the left side and one on the right side.",
      "The question on the right says what to listen for:",
      "- first, which side plays the sine sound (the other side plays a flute),",
      "- then, which side makes the louder sound,", "- and at last, which side plays the higher note.",
      "Click Left or Right to answer. If you are not sure, listen to the notes again.", "",
      "To get started click Start."}},
    // 6
    {6,
     {"In this exercise you will have to listen carefully and find the number of notes",
      "that are played in parallel.", "In the beginning it may seem not so easy, but you will get the patterns",
      "very fast.", "", ""}},
    // 7
    {6,
     {"In this exercise, you have to listen to a chord, and then you hear a single note.",
      "Decide whether the single note was part of the chord or not.",
      "Try to hold the chord in your mind while the single note sounds.",
      "Singing the notes of the chord softly helps to remember them.", "",
      "To get started click Start."}},
    // 8
    {7,
     {"For this exercise you need a microphone. You will hear a triad. To hear the lowest",
      "note, listen to the bass of the sound and sing it back into the microphone.",
      "Your sung pitch is drawn on the staff, so you can see how close you are.",
      "Stay on the note until the curve stays inside the band of the note.",
      "If the chord is too high or too low for your voice, choose your tessitura first.", "",
      "On the next screen choose your helps, then click Go to start singing."}},
    // 9
    {9,
     {"In this lesson you will have to identify one of three notes. The criteria are:",
      "- the note played as a sine tone among flutes", "- the note played louder than the other two",
      "- the note played softer than the other two",
      "The three notes sound together; the question says which one to look for.",
      "Answer where that note lies: \"Highest\", \"Middle\" or \"Lowest\".",
      "The helps play the notes again, one after the other or apart left and right.", "",
      "To get started click Start."}},
    // 10
    {13,
     {"This is the first pitch ear training exercise. By now, you should not have any",
      "difficulties to tell two notes apart that are a half step from each other.",
      "Here the two notes are much closer: they differ by 50 cents, a quarter tone.",
      "You hear a first note and then a second note.",
      "Decide whether the second note is higher or lower than the first.",
      "A hundred cents make one half step, so 50 cents is half of the smallest step",
      "of our scale.", "Listen to the notes as often as you like before you answer.",
      "If it seems impossible at first, do not give up: the ear learns quickly.",
      "The following lessons make the difference smaller and smaller,", "until you reach a few cents.", "",
      "To get started click Start."}},
    // 11
    {6,
     {"This exercise is similar to the exercise: Sing the lowest note.",
      "This time you sing the highest note of the triad you hear.",
      "The highest note is often easier to hear, since it stands out above the others.",
      "Watch your sung pitch on the staff and hold the note steady.",
      "On the next screen choose your helps, then click Go to start singing.", ""}},
    // 12
    {5,
     {"In this ear training exercise you have to listen a bit more carefully than",
      "in the previous one. But do not worry; 33 cents should not be a problem to recognize.", "", "", ""}},
    // 13
    {7,
     {"To filter out the middle note of a triad is a little bit trickier,",
      "since it is covered by the notes above and below it.",
      "Try to hear the lowest note first, then move up one step in your mind.",
      "Sing the note you found into the microphone and watch the curve on the staff.",
      "With some practice the middle note will come out of the chord by itself.", "",
      "On the next screen choose your helps, then click Go to start singing."}},
    // 14
    {6,
     {"The fine mechanics of the vocal chords allow people to sing within 25 cents",
      "of a note after some training.", "In this ear training exercise the two notes differ by 25 cents.",
      "Listen for the small change in the height of the sound.",
      "Take your time: it helps to close your eyes while you listen.", ""}},
    // 15
    {5,
     {"To recognize a triad's position is very easy, since the frequency range goes up with",
      "each inversion.", "A triad in root position has its root at the bottom, in the first inversion",
      "the third, in the second inversion the fifth.",
      "Listen to the lowest note and to the space between the notes."}},
    // 16
    {4,
     {"There are four qualities, and the sound patterns are closer together than with",
      "inversion. This makes the task a little bit more difficult, but it should not take",
      "too long, to get a feeling for the qualities. After a while you should score", "very well."}},
    // 17
    {4,
     {"It does not seem a great difference between 25 and 20 cents. However, this is already",
      "very challenging for the voice. To control the fine mechanics of your vocal chords",
      "needs some training. However, to be able to sing to this precision, helps also a lot",
      "in the listening process."}},
    // 18
    {12,
     {"In this exercise you have to choose between 12 possibilities. You will see that some",
      "of them are easy to tell apart and others are very close.",
      "Each triad has one of four qualities: Major, minor, augmented or diminished,",
      "and one of three positions: root position, first or second inversion.",
      "Four qualities times three positions make the twelve answers.",
      "Start with the position: listen to the lowest note and the spaces above it.",
      "Then listen for the quality: bright for Major, dark for minor,",
      "tense and open for augmented, narrow and tense for diminished.",
      "You have learned both skills in the previous lessons;", "here you put them together.", "",
      "To get started click Start."}},
    // 19
    {5,
     {"This exercise helps you to go from a chord name to a real sound. If you want to make",
      "music with others, you often see only the name of a chord.",
      "You hear a triad with one of its notes left out and see the name of the chord.",
      "Find the missing note and sing it into the microphone.",
      "On the next screen choose your helps, then click Go to start singing."}},
    // 20
    {5,
     {"Yet, another ear training session. However, since the voice has difficulties to produce",
      "notes this close together, you will rely on your ears alone.",
      "The two notes now differ by only 16 cents.",
      "Listen several times if you need to, and trust your first impression.",
      "Answer higher, same or lower once you have heard both notes."}},
    // 21
    {3,
     {"Seventh chords consist of four notes. So the difficulty level rises a little bit.",
      "But we start simple again: With easy to distinguishable inversions.",
      "There are now four positions possible, you will have mastered them very fast."}},
    // 22
    {3,
     {"Seventh chord qualities are more difficult to distinguish than triad qualities, since",
      "there are more. However, remember you were able to learn it for triads.",
      "You will master the sevenths chords too!"}},
    // 23
    {4,
     {"To identify the quality and position of a seventh chord is a challenging task.",
      "However, there are no new skills required, the same principles as for triads apply.",
      "If necessary, you might make a short repetition of the triads and refresh the methods",
      "used in the recognition process of triads."}},
    // 24
    {2,
     {"To find the missing note is now a little bit more complicated, since the seventh chords",
      "consist of two \"middle\" notes. "}},
    // 25
    {4,
     {"This exercise will give you a good feeling of the Western music system.",
      "By arpeggiating chords, you go through the most basic elements of our music system.",
      "It sounds familiar: Therefore good! And it will make you feel happy", "with the underlying harmonies."}},
    // 26
    {2,
     {"This ear training session is in the range for musical instruments. Most people have",
      "difficulties to distinguish differences that are smaller than 10 cents."}},
    // 27
    {4,
     {"Here you have to translate a chord name into staff writing.",
      "Reading notes from the staff is such a basic skill, that you should",
      "also train it from time to time. Maybe not so funny, but it is an important way of our",
      "culture to convey and preserve music."}},
    // 28
    {4,
     {"This is the last ear training session. It allows you to test your ear up to 1 cent.",
      "As an additional difficulty, you will get disturbed by hearing another sound (the",
      "slider position). This means you have to keep the original sound in your mind without",
      "letting you deviate from your goal: to match the note exactly."}},
    // 29
    {4,
     {"The final lesson sums up your skills, you should now be able to hear",
      "a sound, and describe the sound. That is: How many notes make up the sound?",
      "What is the root note? In which octave is the root note?",
      "What is the quality of the sound? And finally, what is the inversion of the sound."}},
};
}  // namespace

// The lesson number is the index itself, which is why the table opens with an empty row 0. That
// row is not handed out: 0, negative numbers and numbers above kLessonCount give nullptr, and
// callers must test for it. The pointer leads into the constant table, so nobody has to free it.
const LessonDescription* LessonDescriptionFor(int32_t lesson) {
  return lesson >= 1 && lesson <= kLessonCount ? &kDescriptions[lesson] : nullptr;
}

// ---- buttons ----------------------------------------------------------------------

namespace {
// Each row ties a button to its action code and its two hint texts. The codes must be the ones
// that the switch in HandleLessonOverviewAction answers, or a click would reach the default case
// and change nothing.
const ScreenButton kButtons[] = {
    {&LessonOverview.StartButton, 0, kLessonOverviewStartAction, "Click to start the lesson",
     "Release Button to start lesson"},
    {&LessonOverview.ChangeLessonButton, 0, kLessonOverviewChangeLessonAction,
     "Click to return to the lesson select menu", "Release Button to return to the lesson select menu"},
};

// Leaves the alert lines as they are and resets only the follow-up, unlike the sample screen,
// which also puts in a text of its own.
void EscapedEdit() { AlertFollowUp = 0; }

// Binds this screen's cells, buttons and functions together for the shared template calls below.
// The hint pose 3, the hint text and the wrap at 190 also stand as literals in DrawFrame, so a
// change to one place has to be made in the other as well.
const ScreenTemplate kOverview = {
    .cells = &LessonOverview.Cells,
    .buttons = kButtons,
    .buttonHit = LessonOverviewButtonHit,
    .escapedEdit = EscapedEdit,
    .handleAction = HandleLessonOverviewAction,
    .drawButtons = DrawLessonOverviewButtons,
    .hintPose = 3,
    .hintText = "Read the Introduction to the lesson",
    .frameWrap = 190,
};

// Shared by both actions. On is turned over rather than set: 0 becomes 1 and any other value
// becomes 0. The visual state goes back to idle in either case, so the button does not stay drawn
// as pressed.
void FlipPressed(ButtonRecord& b) {
  b.On = b.On == 0 ? 1 : 0;
  b.VisualState = IdleState;
}
}  // namespace

void CreateLessonOverviewButtons() {
  // Makes the next display call run its entry branch, which sets the focus on Start.
  LessonOverview.Cells.ScreenPhase = 0;
  // The two buttons share x 660 to 780 and stand one above the other: Start covers y 158 to 176,
  // ChangeLesson 138 to 156. DrawFrame writes its labels at y 158 and 136 and draws a box around
  // both, with fixed numbers of its own, so moving a button means moving those too.
  CreateButton(0, LessonOverview.StartButton, PushButton, 660, 780, 158, 176, IdleState, 1, "Start", nullptr);
  CreateButton(0, LessonOverview.ChangeLessonButton, PushButton, 660, 780, 138, 156, IdleState, 1, "ChangeLesson",
               nullptr);
  LessonOverview.StartButton.NextField = nullptr;
  LessonOverview.ChangeLessonButton.NextField = nullptr;
  LessonOverview.Font = 2;
}

// ---- input -------------------------------------------------------------------------

void LessonOverviewKeyboard(unsigned char key, int, int) {
  // The alert gets the key first; a key it has used must not also start the lesson.
  if (TemplateKeyboardAlert(kOverview, key)) return;
  // Before the entry call has set phase 1 the focus may still belong to another screen, so keys
  // are ignored until then, and also while a field is being edited.
  if (LessonOverview.Cells.ScreenPhase != 1 || EditFieldCode != 0) return;
  // Return (13) starts the lesson only while Start has the focus. It just stores the same action
  // code that the button's row carries, and the next display call carries it out, so key and
  // button share one path.
  if (key == 13 && FocusedButton == &LessonOverview.StartButton) {
    LessonOverview.Cells.PendingAction = kLessonOverviewStartAction;
    return;
  }
  // Return arrives here only when Start does not have the focus, so this text offers just the
  // click. Any other key gets the text that names Return as well.
  if (key == 13)
    SetAlertLines("Click \"Start\"", "or \"ChangeLesson\" to return", "");
  else
    SetAlertLines("Click \"Start\" or hit <Return>", "or \"ChangeLesson\" to return", "");
  // The texts above are plain reminders, so no follow-up may remain from an earlier alert.
  AlertFollowUp = 0;
}

void LessonOverviewSpecialKey(int, int, int) {
  // Special keys have no function of their own here; they only wipe the lines, and only while
  // AlertShown says that no alert is up.
  if (!AlertShown()) ClearAlertLines();
}

void LessonOverviewMouse(int button, int state, int x, int y) { TemplateMouse(kOverview, button, state, x, y); }
void LessonOverviewMotion(int x, int y) { TemplateMotion(kOverview, x, y); }
void LessonOverviewPassiveMotion(int x, int y) { TemplatePassiveMotion(kOverview, x, y); }
// Also entered in kOverview as its buttonHit function, so the template reaches this screen's hit
// test through the same call.
int32_t LessonOverviewButtonHit(ButtonRecord& rec) { return TemplateButtonHit(kOverview, rec); }

// Called from DrawFrame and from the short action frame in LessonOverviewDisplay, and entered in
// kOverview too. A new button has to be added here as well as in kButtons.
void DrawLessonOverviewButtons() {
  DrawButton(LessonOverview.StartButton);
  DrawButton(LessonOverview.ChangeLessonButton);
}

// ---- action ------------------------------------------------------------------------

void HandleLessonOverviewAction() {
  ScreenCells& c = LessonOverview.Cells;
  // The toolkit's return value picks the case. Codes that are not this screen's own end in the
  // default case and leave phase and ScreenState alone.
  switch (RunToolkitActions(kOverview)) {
    case kLessonOverviewStartAction:
      FlipPressed(LessonOverview.StartButton);
      DropKeyboardFocus();
      // Must be 0 before the screen is left; with phase 1 the next visit would skip the entry
      // branch and keep old texts and focus.
      c.ScreenPhase = 0;
      // The range test comes first, so IsDirectStartLesson sees only lessons 1 to kLessonCount. A
      // direct-start lesson goes straight to its own screen; the others, and numbers out of range,
      // go to the options screen, whose cells are prepared before it is chosen. Close on the
      // sample screen decides in the same way.
      if (CurrentLesson >= 1 && CurrentLesson <= kLessonCount && IsDirectStartLesson(CurrentLesson)) {
        ScreenState = LessonScreenState(CurrentLesson);
      } else {
        PrepareExerciseOptions();
        ScreenState = ScreenExerciseOptions;
      }
      PromptLine.clear();
      // Cleared here because the display runs the handler whenever this cell is not 0; a code left
      // behind would fire again on the next visit.
      c.PendingAction = 0;
      break;
    case kLessonOverviewChangeLessonAction:
      FlipPressed(LessonOverview.ChangeLessonButton);
      DropKeyboardFocus();
      c.ScreenPhase = 0;
      // The option cells go back to the lesson's table values (the two
      // introduction lessons have no options screen to come back to).
      if (CurrentLesson != 1 && CurrentLesson != 2) PrepareExerciseOptions();
      ScreenState = ScreenLessonMenu;
      PromptLine.clear();
      c.PendingAction = 0;
      break;
    default:
      break;
  }
}

// ---- display -----------------------------------------------------------------------

namespace {
// Draws one level line at height y and depth z. Its colour stays current and texturing stays off
// afterwards, so callers have to set what they need for their next drawing.
void OliveLine(float x1, float x2, float y, float z) {
  // With texturing on, the current texture could be mixed into the line's colour. The switch has
  // to stand before glBegin, since OpenAL's graphics counterpart, OpenGL, does not accept
  // glDisable between glBegin and glEnd.
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  glBegin(GL_LINES);
  glVertex3f(x1, y, z);
  glVertex3f(x2, y, z);
  glEnd();
}

void DrawFrame() {
  const int32_t font = LessonOverview.Font;
  BeginScreenFrame();
  // One mascot step lasts five frames: counters 0 to 4 give step 0, and 5 to 9 give step 1. With
  // the wrap at 190 the steps run from 0 to 37.
  DrawMascotFrame(LessonOverview.Cells.FrameCounter / 5);

  glColor4f(0, 0, 0, 0.4f);
  // The heading stands at y 702, and the line below it at 697 runs across from x 15 to 1100.
  DrawBitmapText(font, "Lesson Overview ", 20, 702);
  OliveLine(15, 1100, 697, -11);

  DrawLearnerHeader(font, 240, 980);

  // OliveLine has changed the current colour, so black is set again before the description is
  // written.
  glColor4f(0, 0, 0, 0.5f);
  // A lesson without an entry gets the two-line notice with its title instead, so the panel does
  // not stay blank.
  if (const LessonDescription* d = LessonDescriptionFor(CurrentLesson)) {
    // Lines go down in steps of 20: the first stands at 540, the ninth at 380, and the fifteenth,
    // the last of lesson 4, at 260. Empty strings take up a step too and serve as spacing, so
    // count includes them. Up to 18 lines, the last at 200, stay above the "Control:" heading at
    // 185.
    for (int32_t i = 1; i <= d->count; ++i) DrawBitmapText(font, d->lines[i - 1], 130, 560 - 20 * i);
  } else {
    DrawBitmapText(font, "No Introductory Information available yet", 130, 420);
    DrawBitmapText(font, std::string("for this Lesson: ") + LessonTitleOf(CurrentLesson), 130, 400);
  }

  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(font, "Control:", 350, 185);
  // Texturing and colour are set again after the heading text, so the box does not depend on the
  // state that call leaves behind.
  glDisable(GL_TEXTURE_2D);
  SetTextColour(kHeadingGreen, 0.4f);
  // A line loop joins the last corner to the first by itself, so four points close the box. It
  // spans x 345 to 983 and y 130 to 178, which takes in both buttons and their labels.
  glBegin(GL_LINE_LOOP);
  glVertex3f(345, 130, -6);
  glVertex3f(983, 130, -6);
  glVertex3f(983, 178, -6);
  glVertex3f(345, 178, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  // The labels start at x 350 and share their rows with the buttons at x 660; the dots lead the
  // eye across.
  DrawBitmapText(font, "Close Info box and start lesson ..", 350, 158);
  DrawBitmapText(font, "Choose new lesson ................", 350, 136);

  DrawLessonOverviewButtons();
  EndScreenFrame(3, "Read the Introduction to the lesson");
  ScreenCells& c = LessonOverview.Cells;
  // Counts first and then compares, so the values drawn are 0 to 189. As 190 is a multiple of 5,
  // the last mascot step also gets its full five frames.
  if (++c.FrameCounter >= 190) c.FrameCounter = 0;
}
}  // namespace

void LessonOverviewDisplay() {
  ScreenCells& c = LessonOverview.Cells;
  // Entry branch: it prepares the screen and returns without drawing, so the first picture comes
  // with the next call. The frame counter is not set here, as it only times the mascot; on the
  // sample screen it also starts the sound and has to begin at 0.
  if (c.ScreenPhase == 0) {
    ResetScreenTexts();
    // FocusedButton is shared by the screens and may be null. The former button loses its mark
    // first, so that only Start carries one, which is what lets Return start the lesson at once.
    if (FocusedButton != nullptr) FocusedButton->Focused = 0;
    FocusedButton = &LessonOverview.StartButton;
    LessonOverview.StartButton.Focused = 1;
    c.ScreenPhase = 1;
    return;
  }
  if (c.ScreenPhase != 1) return;
  // Either cell is enough to call the handler, which leaves the choice between them to the
  // toolkit.
  if (c.PendingAction != 0 || c.QueuedAction != 0) {
    // The frame of an action shows only the buttons; the next frame belongs
    // to whatever screen the action chose.
    HandleLessonOverviewAction();
    DrawLessonOverviewButtons();
    // This path returns before DrawFrame and its closing EndScreenFrame, so it has to flush and
    // swap the buffers itself for the buttons to appear.
    glFlush();
    SafeGlutSwapBuffers();
    return;
  }
  // Reached only in phase 1 with no action waiting, so the counter moves on only with fully drawn
  // frames.
  DrawFrame();
}
