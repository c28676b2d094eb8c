/*
 * Plays the first five chapters of a narrated chords introduction as films and quizzes driven by a
 * frame counter, one frame per display tick. The display routine picks a chapter by L.Progress;
 * the chapter gives a waiting action precedence, reads the frame number, draws, and closes through
 * one of two shared tails that show the frame and tick the chord player. Tables in frame order
 * hold the clips, pictures, ladder steps and speech of the scenes. The chapters share state
 * through the ChordsIntroLesson cells: an answer given in quiz chapter 2 or 4 is judged at the
 * start of chapter 3 or 5, and a wrong one leads back to the quiz. DrawTitle has to come first in
 * a frame because it clears the picture.
 */
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "gui/hint_bar.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/chords_narrated/chords_intro_frame.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"

// Index: the chapter frame; scene tables; chapter 1; chapters 2 and 3;
// chapter 4 and the quality verdict; chapter 5; the dispatch. Chapters 6 to
// 12 are in chords_intro_later.cpp and share the frame pieces named in
// chords_intro_frame.h.

namespace chords_intro_frame {
namespace {
// Short alias for the lesson's shared cells. What is written through it, such as the chapter, the
// answers and the quiz quality, outlives the tick and is how one chapter passes results to the
// next.
ChordsIntroLessonCells& L = ChordsIntroLesson;
int32_t Frame() { return L.Frame.value; }
}  // namespace

// --- the chapter frame ------------------------------------------------------------------

// Every chapter tick starts here: a tick with an action waiting handles it
// and draws nothing.
bool HandOverPendingAction() {
  // Either a pending or a queued action is enough to give up the tick. Callers return at once on
  // true, so neither the chapter's drawing nor its frame advance happens on that tick, and the
  // same frame number is drawn later unless the action changes it.
  if (L.Actions.PendingAction == 0 && L.Actions.QueuedAction == 0) return false;
  HandleChordsIntroLessonAction();
  return true;
}

namespace {
// The title of the frame being drawn. It is drawn last, when the frame knows
// whether the ladder stands at the left, where the ladder would cover it.
struct FrameTitle {
  // Set by DrawTitle and cleared when the title is drawn, so a recorded title appears once and a
  // frame without a title draws none.
  bool pending = false;
  // Raised through NoteLeftPicture while the frame is drawn and reset by the next DrawTitle; it
  // says the left part of the window is occupied.
  bool leftPicture = false;
  std::string text;
  int32_t x = 300, underlineStart = 25, underlineEnd = 1100;
} Title;

// Right edge of the ladder's panel at the title's height.
constexpr int32_t kLadderRight = 345;

// Draws the title that DrawTitle recorded, moving it if needed. A title at x 300 in a frame with a
// left picture goes to x 600 with its underline from 595 to 1100, since 300 is below the panel
// edge 345. A title already at 600 stays where it is.
void DrawFrameTitle() {
  if (!Title.pending) return;
  Title.pending = false;
  int32_t x = Title.x, start = Title.underlineStart, end = Title.underlineEnd;
  if (Title.leftPicture && x < kLadderRight) {
    x = 600;
    start = 595;
    end = 1100;
  }
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, Title.text, x, 702);
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  DrawLine(start, 697, end, 697, -6);
}
}  // namespace

// Has to be called after DrawTitle and before the frame's tail: DrawTitle resets the flag, and the
// tail is where DrawFrameTitle reads it.
void NoteLeftPicture() { Title.leftPicture = true; }

// Clears the window, sets the depth test and draws the navigation box, but only records the title
// text; the frame's tail draws it. It must precede all other drawing of the frame, which the clear
// would wipe out. A null prefix means a frame without a title.
void DrawTitle(const char* prefix, int32_t x, int32_t underlineEnd, int32_t underlineStart) {
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_TEXTURE_2D);
  Title.pending = prefix != nullptr;
  Title.leftPicture = false;
  if (prefix != nullptr) {
    Title.text = std::string(prefix) + ProgressWords(ProgressName);
    Title.x = x;
    // A negative underlineStart asks for the default: 595 when the title stands at x 600,
    // otherwise 25. A value of zero or more is taken as given.
    Title.underlineStart = underlineStart >= 0 ? underlineStart : (x == 600 ? 595 : 25);
    Title.underlineEnd = underlineEnd;
  }
  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(TextFont, "Navigation:", 620, 77);
  glBegin(GL_LINE_STRIP);
  glVertex3d(615, 70, -6);
  glVertex3d(1103, 70, -6);
  glVertex3d(1103, 22, -6);
  glVertex3d(615, 22, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Change Topic ........ ", 620, 50);
  DrawBitmapText(TextFont, "Quit Introduction ... ", 620, 28);
  glDisable(GL_TEXTURE_2D);
}

// The player's tick runs between a voice swap and its reversal, so the voices used for drawing and
// those of the playback stay apart. This is why the code that starts a playback calls SaveVoicesA
// straight afterwards: that copy is what the tick works on.
void RunPlayerTick() {
  SaveVoicesBRestoreA();
  ChordPlaybackTick();
  RestoreVoicesB();
}

// The end of a narrated chapter tick: hint bar, page buttons and title drawn,
// the frame shown, the chord player's tick, the next frame.
void FinishNarratedFrame() {
  // The order matters here: the title goes on top once the pictures have reported themselves, the
  // buffers are swapped only when the drawing is complete, and the counter advances last. Callers
  // that compare frame numbers after this call therefore use the number they read at the start of
  // the tick.
  glDisable(GL_TEXTURE_2D);
  DrawHintBarMedium(3, "Learn how the program works");
  DrawChordsIntroLessonPageButtons();
  DrawFrameTitle();
  glFlush();
  SafeGlutSwapBuffers();
  RunPlayerTick();
  AdvanceChordsIntroLessonFrame();
}

// The quiz tails: hint bar and buttons drawn by the caller, then this.
void SwapAndTick() {
  // Unlike FinishNarratedFrame this does not advance the counter. The caller chooses how, because
  // a quiz waiting for an answer loops its frames while a verdict runs straight on.
  DrawFrameTitle();
  glFlush();
  SafeGlutSwapBuffers();
  RunPlayerTick();
}

// --- chords, steps and columns ------------------------------------------------------------

void BuildTriad(int32_t quality, int32_t inversion = 0) {
  // Builds a seventh chord on pitch 27 whose lower three notes are the wanted triad: a dominant
  // seventh holds the major triad, a minor seventh the minor one, a half-diminished seventh the
  // diminished one. The fourth voice is kept out by the caller's active voice count of 3. Codes
  // outside 2 to 5 stop the program, so a quiz must have drawn its quality before it gets here.
  switch (quality) {
    case 2: SetDominant7Voices(27, inversion); break;
    case 3: SetMinor7Voices(27, inversion); break;
    case 4: SetAug7Voices(27, inversion); break;
    case 5: SetHalfDim7Voices(27, inversion); break;
    default: StopProgram(quality, kStopChordsIntroQuizQuality);
  }
}

// The chord sound step: voices 1 to 3 of the triad together.
void PlayTriad(int32_t quality, bool stopClip, int32_t inversion = 0) {
  // The chord is built first, then whatever still sounds is stopped, and the voice count is cut to
  // 3 before playback starts, since the builder prepares a seventh chord. SaveVoicesA comes after
  // the start so that the player's tick continues from these voices.
  if (stopClip) StopFilmClip();
  BuildTriad(quality, inversion);
  StopAllVoices();
  SetActiveVoiceCount(3);
  StartChordPlayback(11, 0);
  SaveVoicesA();
  MarkAllVoicesSounding();
}

// These codes serve as cases in BuildTriad, as bit numbers in column masks, as indices in the
// answer table and as the stored quiz and answer values. Zero is left free and stands for "none"
// or "not drawn yet", so renumbering must keep it unused.
constexpr int32_t kMinor = 3, kMajor = 2, kAugmented = 4, kDiminished = 5;

// One chord column on the staff: its quality, its x and four pitches. The fourth pitch, 39, is the
// root 27 raised by twelve half-steps. The minor column's 27, 30, 34 is a step of three and then
// four half-steps; major has 27, 31, 34.
struct Column {
  int32_t quality, x;
  int32_t p1, p2, p3, p4;
};
// All four columns, with their names and leaders over the staff, stand left of
// the points panel (x 920 to 1065) that the quality quiz shows.
constexpr Column kColumns[4] = {{kMinor, 735, 27, 30, 34, 39},
                                {kMajor, 784, 27, 31, 34, 39},
                                {kDiminished, 845, 27, 30, 33, 39},
                                {kAugmented, 900, 27, 31, 35, 39}};

// Draws the columns of the qualities in the mask (bit per quality), the
// sounding one wobbling.
void DrawColumns(int32_t mask, int32_t soundingQuality) {
  // The sounding marks belong to the live voices, not to a column, so they are set or cleared
  // afresh before each column and cleared at the end to keep later note drawing still. A
  // soundingQuality of 0 matches no column and leaves all of them at rest.
  for (const Column& c : kColumns) {
    if ((mask & (1 << c.quality)) == 0) continue;
    if (c.quality == soundingQuality) MarkAllVoicesSounding();
    else ClearVoicesSounding();
    DrawPitchesAtX(c.x, 0, c.p1, c.p2, c.p3, c.p4);
  }
  ClearVoicesSounding();
}
// Turns a quality into its mask bit: minor is 8, major 4, augmented 16 and diminished 32, so minor
// with major makes the mask 12.
constexpr int32_t Bit(int32_t quality) { return 1 << quality; }

// A ladder step: vibrating (green, bowed by the frame) or at rest (red, straight).
void Step(int32_t height, bool vibrating) {
  // Unused places in a scene's step list hold 0 and are skipped here, which lets tables list fewer
  // than four steps.
  if (height <= 0) return;
  // A vibrating step takes the bow shapes 0, 1, 2 in turn from the frame number, so it moves only
  // while the frame counter advances.
  DrawChordsIntroLessonStringSegment(243, height, !vibrating, vibrating ? Frame() % 3 : 0);
}

// --- scene tables -------------------------------------------------------------------------

// Pictures: 1..22 the lesson's pictures, 100 + n Images26 picture n, 200 + n Images28 picture n.
void DrawPictureCode(int32_t code) {
  // The higher range is tested first, because a code of 200 or more would also pass the test for
  // 100. Code 148 draws picture 48 of set 26, 230 draws picture 30 of set 28, and 0 marks an empty
  // place.
  if (code <= 0) return;
  if (code >= 200) DrawChordsIntroLessonSet28Picture(code - 200);
  else if (code >= 100) DrawChordsIntroLessonSet26Picture(code - 100);
  else DrawChordsIntroLessonPicture(code);
}

// The values are separate bits and may be combined. If a scene carries both bubble flags,
// BubbleLeft wins, because DrawSceneMascot tests it first; with neither flag the box goes over the
// head.
enum SceneFlags : uint8_t { NoFlags = 0, StopVoices = 1, StopClip = 2, TailUp = 4, BubbleLeft = 8 };

// One stretch of film. It has no end of its own: it lasts until the first frame of the next entry,
// so inserting a scene shortens the one before it.
struct Scene {
  // The table must ascend in this value, and the start work runs only on exactly this frame.
  int32_t first;
  const char* clip;  // phrase started on the first frame, or null
  uint8_t flags;
  int16_t pictures[2];
  int16_t steps[4];
  int16_t mascot[2];  // x, y; 0, 0: no mascot
  const char* bubble;        // lines split by '|', or null
};

// The scene holding the frame (the tables are in frame order).
const Scene* SceneAt(std::span<const Scene> scenes, int32_t frame) {
  // Keeps the last entry whose first frame has been reached: in chapter 1, frame 100 gives the
  // scene of frame 84, since the next begins at 159. A frame before the first entry gives null,
  // and the callers dereference the result unchecked, so they ask only from the table's first
  // frame on.
  const Scene* found = nullptr;
  for (const Scene& s : scenes)
    if (s.first <= frame) found = &s;
  return found;
}

// The first-frame work of a scene: voices stopped, clip started.
void StartScene(const Scene& s) {
  // Callers run this only when the frame equals the scene's first frame. Jumping into the middle
  // of a scene therefore shows its picture but starts no phrase. The stops come before the new
  // clip so that they cannot cut it off.
  if (s.flags & StopVoices) StopAllVoices();
  if (s.flags & StopClip) StopFilmClip();
  if (s.clip != nullptr) PlayNarratorClip(L.Clips, ChordsIntroClipIndex(s.clip), Frame());
}

// A speech box near the mascot sized to its lines.
void DrawSceneBubble(const char* text, int32_t mx, int32_t my, BubblePlace place) {
  // Places the box by the mascot's position and the text's length. "a minor third" has 13
  // characters, so the width is 13 * 9 + 14 = 131; with the mascot at x 565 the box starts at 605
  // and the pointer sits 45 inside it, at 650, which is mx + 85.
  if (text == nullptr) return;
  std::string lines[3];
  int32_t n = 0;
  // Splits at the bars into at most three lines; text after a third bar would be dropped. At the
  // last line p moves to the terminating zero, which ends the loop with n as the line count.
  for (const char* p = text; *p != '\0' && n < 3; ++n) {
    const char* bar = std::strchr(p, '|');
    lines[n] = bar != nullptr ? std::string(p, bar) : std::string(p);
    p = bar != nullptr ? bar + 1 : p + std::strlen(p);
  }
  std::size_t longest = 0;
  for (const std::string& s : lines) longest = std::max(longest, s.size());
  const int32_t width = static_cast<int32_t>(longest) * 9 + 14;
  const int32_t height = BubbleHeight(n);
  // Near the right edge the box slides left while the pointer holds its place. With the mascot at
  // x 972 and a 23-character line the width is 221, x is cut from 1012 to 894 and the pointer
  // becomes 163, still at 1057. std::clamp needs its lower limit not above its upper one, so a
  // bubble needs from 1 to 121 characters in its longest line.
  const int32_t x = std::clamp(mx + 40, 5, 1115 - width);
  const int32_t pointerX = std::clamp(mx + 85 - x, 4, width - 16);
  glDisable(GL_TEXTURE_2D);
  if (place == BubblePlace::Left) {
    // The box's foot at the mascot's cheek, where the pointer's tip is.
    DrawSpeechBubbleTailRight(std::max(mx + 17 - width, 5), my + 120, width, height, height - 17, lines[0],
                              lines[1], lines[2]);
  } else if (place == BubblePlace::UnderFeet) {
    // The box hangs below the mascot, 45 under its y, but its y never goes lower than 80, so it
    // stays above the navigation box whose top is at 70.
    const int32_t y = std::max(my - height - 45, 80);
    DrawSpeechBubbleTailUp(x, y, width, height, pointerX, lines[0], lines[1], lines[2]);
  } else {
    // Caps the top of the box at 688, which keeps tall boxes over a high mascot below the title's
    // underline at 697.
    const int32_t y = std::min(my + 215, 688 - height);
    DrawSpeechBubble(x, y, width, height, pointerX, lines[0], lines[1], lines[2]);
  }
}

// Pictures and static steps of a scene.
void DrawSceneBackground(const Scene& s, bool vibrating) {
  // Zero codes in either list draw nothing. The vibrating choice holds for all steps of the scene
  // at once; a step that moves alone has to be left out of the table and drawn separately.
  for (int16_t p : s.pictures) DrawPictureCode(p);
  for (int16_t h : s.steps) Step(h, vibrating);
}

using MascotDrawer = void (*)(double, double, int32_t);

void DrawSceneMascot(const Scene& s, MascotDrawer drawer, int32_t x, int32_t y) {
  // The position 0, 0 means no mascot, and then the bubble is skipped too, because the box is
  // placed relative to the mascot. A scene with text but no position needs a caller that supplies
  // one, as chapter 1 does for its opening.
  if (x == 0 && y == 0) return;
  drawer(x, y, Frame());
  DrawSceneBubble(s.bubble, x, y,
                  (s.flags & BubbleLeft) != 0 ? BubblePlace::Left
                  : (s.flags & TailUp) != 0   ? BubblePlace::UnderFeet
                                              : BubblePlace::OverHead);
}

// --- chapter 1 ----------------------------------------------------------------------------

constexpr int16_t kLadder = 148;
// Step heights: root, minor third, major third, fourth, diminished, perfect and augmented fifth, octave.
constexpr int16_t C4 = 166, Eb4 = 257, E4 = 287, F4 = 318, Gb4 = 348, G4 = 378, Gs4 = 408, C5 = 531, E5 = 652,
                  G5 = 743;

// The film of chapter 1, from frame 24 to the hand-over at 2520. The scenes at 24, 84 and 159
// leave the mascot at 0, 0 because RunChapter1 fills in the walking position. The clipless scenes
// at 1446 and 1685 leave room for a chord to sound without speech.
constexpr Scene kChapter1[] = {
    {24, nullptr, NoFlags, {kLadder, 0}, {C4, E4, G4, 0}, {0, 0}, nullptr},
    {84, "ThisIsACMajorChord", NoFlags, {kLadder, 0}, {C4, E4, G4, 0}, {0, 0},
     "This is a C major chord,|a triad on the note C."},
    {159, "AsDisplayedOnTheStaff", StopVoices, {kLadder, 0}, {C4, E4, G4, 0}, {0, 0}, "As displayed on the staff."},
    {212, "AndHereDepictedWith", TailUp, {kLadder, 0}, {C4, E4, G4, 0}, {495, 210},
     "And here depicted with|red steps on the ladder."},
    {312, "RememberHowWeCan", NoFlags, {1, 0}, {0, 0, 0, 0}, {745, 175},
     "Remember how we can build|a C major chord from its notes?"},
    {406, "WeTakeTheNoteCAs", NoFlags, {1, 0}, {C4, 0, 0, 0}, {745, 93}, "We take the note C|as the fundamental."},
    {481, "AsTheSecondNote", TailUp, {1, 0}, {C4, G4, 0, 0}, {760, 230},
     "As the second note the fifth, G:|besides the octave the strongest|overtone of the C string."},
    {666, "ThenForTheThird", NoFlags, {1, 0}, {C4, G4, 0, 0}, {695, 175},
     "For the third note we look|in the middle of the fifth."},
    {767, "HereWeCanChoose", NoFlags, {1, 0}, {C4, Eb4, E4, G4}, {725, 175}, "Here we can choose|between two steps:"},
    {825, "AMinorThird", NoFlags, {1, 0}, {C4, Eb4, E4, G4}, {565, 175}, "a minor third"},
    {854, nullptr, NoFlags, {1, 0}, {C4, Eb4, E4, G4}, {655, 175}, "or a major third."},
    {912, "SinceAddingAMajorThird", NoFlags, {2, 0}, {C4, Eb4, E4, G4}, {725, 175},
     "A major third on a minor third|gives exactly the fifth,"},
    {1031, "AndAddingAMinorThird", NoFlags, {3, 0}, {C4, Eb4, E4, G4}, {725, 175},
     "a minor third on a major third|gives the very same fifth,"},
    {1138, "WeCanChooseEither", NoFlags, {3, 0}, {C4, Eb4, E4, G4}, {725, 175},
     "we can choose either|of the two combinations."},
    {1200, nullptr, StopClip, {4, 8}, {C4, Eb4, E4, G4}, {818, 265}, nullptr},
    {1240, "IfTheMajorThirdIsTheFirst", NoFlags, {4, 11}, {C4, E4, G4, 0}, {819, 152},
     "If the major third|is the first step ..."},
    {1309, "ThenTheChordIsCalled", TailUp, {4, 11}, {C4, E4, G4, 0}, {800, 265}, "... then the chord is called ..."},
    {1356, "ACMajorChordInRoot", TailUp, {4, 12}, {C4, E4, G4, 0}, {880, 265},
     "... a C major chord|in root position."},
    {1446, nullptr, TailUp, {4, 12}, {C4, E4, G4, 0}, {880, 265}, nullptr},
    {1486, "IfWeChooseTheMinor", StopVoices, {4, 12}, {C4, Eb4, G4, 0}, {764, 142},
     "If we choose the minor third|as the first step ..."},
    {1572, "TheChordIsCalled", TailUp, {4, 12}, {C4, Eb4, G4, 0}, {840, 265}, "... the chord is called ..."},
    {1609, "ACMinorChordInRoot", TailUp, {4, 13}, {C4, Eb4, G4, 0}, {880, 265},
     "... a C minor chord|in root position."},
    {1685, nullptr, TailUp, {4, 13}, {C4, Eb4, G4, 0}, {880, 265}, nullptr},
    {1725, "ByTheWayTheMinorThird", StopVoices | TailUp, {4, 13}, {0, 0, 0, 0}, {818, 265},
     "The minor third is an overtone too:|in just intonation its string is|5/6 the length of the fundamental."},
    {1923, "HoweverItIsTheOvertone", TailUp, {4, 13}, {0, 0, 0, 0}, {818, 265},
     "But it is the overtone we left|out of our scale of eight notes."},
    {2190, "CommonChordsAreBased", TailUp, {4, 13}, {0, 0, 0, 0}, {818, 265},
     "Common chords are based on|thirds, stacked on each other."},
    {2271, "QuestionHowMany", TailUp, {5, 0}, {0, 0, 0, 0}, {818, 265},
     "Question: How many combinations|with repetition"},
    {2356, "ForTwoStackedUp", TailUp, {5, 0}, {0, 0, 0, 0}, {818, 265},
     "for 2 stacked up thirds - minor or Major -|are possible?"},
    {2462, "ClickTheRightButton2", TailUp, {5, 0}, {0, 0, 0, 0}, {818, 265}, "Click the right button|to answer."},
    {2520, nullptr, NoFlags, {5, 0}, {0, 0, 0, 0}, {0, 0}, nullptr},
};

// Whether a chord of this scene sounds now (its steps vibrate while it does).
bool ChordScene(int32_t first) { return first == 24 || first == 1446 || first == 1685; }

// Runs chapter 1 in three stretches: frames 1 to 23 load pictures behind a progress bar, 24 to
// 2519 play the scene table, and 2520 starts chapter 2. The events are tied to exact frame
// numbers, so moving a scene in the table also means moving the matching numbers here.
void RunChapter1() {
  if (HandOverPendingAction()) return;
  const int32_t f = Frame();
  DrawTitle("introduction: ", f < 312 ? 600 : 300);
  if (f == 1) {
    StopFilmClip();
    StopSource(Sources[4]);
  }
  if (f >= 1 && f <= 23) {
    // Frames 3 to 22 load one step each, steps 0 to 19. When the loader reports completion
    // earlier, the counter is set to 23 and the remaining load frames are skipped.
    if (f >= 3 && f <= 22 && LoadChordsIntroLessonImagesStep(L.Images10, f - 3)) SetChordsIntroLessonFrame(23);
    if (f == 23) {
      // Hand-over from loading to film: the voices are reset on pitch 27 and limited to three
      // before the first chord, and the tick grid is restarted because the loading ticks are not
      // film time.
      ResetVoices(27);
      SetActiveVoiceCount(3);
      SetChordsIntroLessonFrame(24);
      RestartTickGrid();
    }
    // The bar starts at 0 on frame 1 and reaches 22/23 on frame 23; the film that follows replaces
    // it.
    DrawNarratedLoadingBar((f - 1) / 23.0);
  } else if (f >= 24) {
    // The dereference holds because this branch begins at 24, the first entry of the table.
    const Scene& s = *SceneAt(kChapter1, f);
    if (f == s.first) StartScene(s);
    // The chord starts sit on the first frames of scenes without a clip, and stop the film clip as
    // well, so the chord is heard without a voice over it.
    if (f == 24 || f == 1446) PlayTriad(kMajor, true);
    if (f == 1685) PlayTriad(kMinor, true);
    if (f == 1200) StopFilmClip();
    // This phrase starts one frame before scene 854, whose own clip is null. It is not in the
    // table, so a listing made from the table does not show it.
    if (f == 853) PlayNarratorClip(L.Clips, ChordsIntroClipIndex("AndAMajorThird"), f);
    const bool sounding = ChordPlaybackCountdown != 0;
    if (sounding) StepWobble(WobbleCounter);
    // A copy is taken because the table is constant and the second picture changes during this
    // scene. Frames 1200 to 1204 show picture 8, the next five 9, the next five 10, and 1215 to
    // 1239 show 11.
    Scene shown = s;
    if (f >= 1200 && f <= 1239) shown.pictures[1] = static_cast<int16_t>(f < 1215 ? 8 + (f - 1200) / 5 : 11);
    DrawSceneBackground(shown, ChordScene(s.first) && sounding);
    DrawChordsIntroLessonStaff(600, f <= 311);
    // The C major column stays; the C minor column joins while the minor chord is told.
    if (f >= 1486 && f <= 2270) {
      if (f >= 1685 && f <= 1724 && sounding) MarkAllVoicesSounding();
      DrawPitchesAtX(735, 0, 27, 30, 34, 39);
      ClearVoicesSounding();
    }
    if (!(f >= 1685 && f <= 1724) && sounding) MarkAllVoicesSounding();
    DrawPitchesAtX(784, 0, 27, 31, 34, 39);
    ClearVoicesSounding();
    if (f <= 2519) {
      int32_t x = s.mascot[0], y = s.mascot[1];
      // The mascot walks in over frames 24 to 73: from 920, 90 to 788, 286, as 49 * 135 / 50
      // rounds to 132 and 49 * 200 / 50 is 196. After that the stored position is no longer
      // changed, so it stands still until the table takes over at 212.
      if (f <= 73) {
        L.WalkX = 920 - Round((f - 24) * 135 / 50.0);
        L.WalkY = 90 + Round((f - 24) * 200 / 50.0);
      }
      if (f <= 211 && x == 0) {
        x = static_cast<int32_t>(L.WalkX);
        y = static_cast<int32_t>(L.WalkY);
      }
      DrawSceneMascot(s, DrawChordsIntroLessonMajorMinorMascot, x, y);
    }
    // ChapterPrepared is cleared before the chapter changes, because chapter 2 does its set-up
    // only while that flag is false. Without this, a stale answer could remain and end the quiz at
    // once.
    if (f == 2520) {
      L.ChapterPrepared = false;
      SetChordsIntroLessonFrame(1);
      L.Chapter = 2;
      StartChordsIntroLessonChapter(false);
    }
  }
  FinishNarratedFrame();
}

// --- chapters 2 and 3 ---------------------------------------------------------------------

void DrawQuestionBox(const char* line1, const char* line2, const char* line3) {
  // Draws the frame and up to three lines, 20 apart from y 405 downwards. The second and third may
  // be null; the first is drawn without a test and must be given.
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0.8f, 0.4f);
  glBegin(GL_LINE_LOOP);
  glVertex3d(705, 420, -6);
  glVertex3d(1095, 420, -6);
  glVertex3d(1095, 130, -6);
  glVertex3d(705, 130, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, line1, 710, 405);
  if (line2 != nullptr) DrawBitmapText(TextFont, line2, 710, 385);
  if (line3 != nullptr) DrawBitmapText(TextFont, line3, 710, 365);
}

// Shared by the quiz and its verdict, so the page stays the same when the chapter changes after
// the answer; only the button colours and the mascot differ.
void DrawCountQuestion() {
  DrawChordsIntroLessonPicture(5);
  DrawChordsIntroLessonStaff(600, false);
  DrawQuestionBox("How many combinations with repetition", "for 2 stacked up thirds - minor or Major -",
                  "are possible?");
}

// Advances a waiting quiz's frame: the counter runs 1 to 1180 and again.
void AdvanceWaitingFrame() {
  // Keeps an unanswered quiz running. The limit set to 1000 by chapter 2 grows to 1060, 1120 and
  // 1180 as the counter reaches it; at 1180 the counter goes back to 1 and the limit stays there,
  // so later rounds run up to 1180 directly.
  AdvanceChordsIntroLessonFrame();
  if (Frame() >= L.WaitWrapFrame) {
    if (Frame() <= 1120)
      L.WaitWrapFrame += 60;
    else
      L.Frame.value = 1;
  }
}

void NextChapter() {
  // Moves on without touching ChapterPrepared. A caller that goes back to a quiz clears the flag
  // itself and lowers the chapter instead of using this.
  ++L.Chapter;
  StartChordsIntroLessonChapter(false);
}

// A chapter drawn by an earlier visit's sets: the pictures of the quizzes are
// loaded at once when the learner paged past the chapter that loads them.
void EnsureQuizPictures() { LoadNarratedImageSetAtOnce(L.Images10); }
// The same over a few ticks, before a frame that draws them: the window
// shows the page before until they are in.
bool QuizPicturesReady() { return NarratedImageSetsReady({&L.Images10}); }

// The first tick only prepares: it returns without drawing while the pictures are not ready, then
// resets answer, buttons and wait limit once. Later ticks draw the question until CountAnswer
// becomes nonzero, which moves to chapter 3. The answer is not judged here.
void RunChapter2() {
  if (!L.ChapterPrepared) {
    if (!QuizPicturesReady()) return;
    L.ChapterPrepared = true;
    L.WaitWrapFrame = 1000;
    // Zero means unanswered. It has to be reset on each preparation, since a learner sent back
    // after a wrong count still has the old answer stored.
    L.CountAnswer = 0;
    for (ButtonRecord& b : L.Counts) b.Kind = PushButton;
    L.Instrument = 1;
    EnsureQuizPictures();
    return;
  }
  if (HandOverPendingAction()) return;
  DrawTitle("Exercise: ", 300);
  DrawCountQuestion();
  DrawChordsIntroLessonPageButtons();
  DrawChordsIntroLessonCountButtons();
  DrawHintBarMedium(4, "Click the number of possible combinations");
  SwapAndTick();
  // Checked after the frame is shown, so the tick that notices the answer still draws a complete
  // page. Any nonzero count goes on, right or wrong.
  if (L.CountAnswer != 0)
    NextChapter();
  else
    AdvanceWaitingFrame();
}

// The narrated part of chapter 3, following the count verdict that ends at 2645. Scenes before
// 3556 carry no pictures or steps because RunChapter3 draws the quality table there. Scene 3688
// repeats the text of 3662 without a clip, so the mascot moves up while the phrase runs on.
constexpr Scene kChapter3[] = {
    {2646, "TheFourCombinations", NoFlags, {0, 0}, {0, 0, 0, 0}, {750, 460}, "The four combinations|are these:"},
    {2707, "MinorAndMinor", NoFlags, {0, 0}, {0, 0, 0, 0}, {560, 353}, "minor third on minor third,"},
    {2749, "MinorAndMajor", NoFlags, {0, 0}, {0, 0, 0, 0}, {560, 330}, "minor third, then Major third,"},
    {2790, "MajorAndMinor", NoFlags, {0, 0}, {0, 0, 0, 0}, {560, 307}, "Major third, then minor third,"},
    {2830, "MajorAndMajor", NoFlags, {0, 0}, {0, 0, 0, 0}, {560, 284}, "Major third on Major third."},
    {2882, "AndTheCorrespondingChordNames", NoFlags, {0, 0}, {0, 0, 0, 0}, {560, 353},
     "And the corresponding|chord names follow now:"},
    {3016, "DiminishedTriad", StopVoices, {0, 0}, {0, 0, 0, 0}, {560, 353}, "diminished triad"},
    {3074, "MinorTriad", StopVoices, {0, 0}, {0, 0, 0, 0}, {560, 330}, "minor triad"},
    {3130, "MajorTriad", StopVoices, {0, 0}, {0, 0, 0, 0}, {560, 307}, "Major triad"},
    {3189, "AugmentedTriad", StopVoices, {0, 0}, {0, 0, 0, 0}, {560, 284}, "augmented triad"},
    {3253, nullptr, NoFlags, {0, 0}, {0, 0, 0, 0}, {640, 284}, nullptr},
    {3265, "HereTheChordNotesDepicted", StopVoices, {0, 0}, {0, 0, 0, 0}, {640, 284},
     "Here the chord notes are|drawn on a circle."},
    {3373, "MinorThirdsCover", NoFlags, {0, 0}, {0, 0, 0, 0}, {900, 240}, "Minor thirds cover|three half-steps."},
    {3443, "MajorThirdsCover", NoFlags, {0, 0}, {0, 0, 0, 0}, {900, 160}, "Major thirds cover|four half-steps."},
    {3556, "LetUsSeeHowTheyLook", NoFlags, {4, 14}, {C4, Eb4, Gb4, 0}, {972, 200},
     "Let us see how they look|on the ladder and the staff."},
    {3662, "TheTwoMinorThirds", TailUp, {4, 14}, {C4, Eb4, Gb4, 0}, {933, 140}, "The two minor thirds|add up to ..."},
    {3688, nullptr, TailUp, {4, 14}, {C4, Eb4, Gb4, 0}, {933, 231}, "The two minor thirds|add up to ..."},
    {3724, "ADiminishedFifth", NoFlags, {4, 14}, {C4, Eb4, Gb4, 0}, {972, 190}, "... a diminished fifth."},
    {3772, "HenceTheNameDiminished", BubbleLeft, {4, 14}, {C4, Eb4, Gb4, 0}, {935, 245},
     "Hence the name|diminished triad."},
    {3847, nullptr, BubbleLeft, {4, 14}, {C4, Eb4, Gb4, 0}, {935, 245}, nullptr},
    {3887, "TheTwoMajorthirds", StopVoices | BubbleLeft, {4, 15}, {C4, E4, Gs4, 0}, {935, 245},
     "The two Major thirds|add up to ..."},
    {3948, "AnAugmentedFifth", BubbleLeft, {4, 15}, {C4, E4, Gs4, 0}, {935, 245}, "... an augmented fifth."},
    {3996, "ThereforeItIsCalledAnAugemented", BubbleLeft, {4, 15}, {C4, E4, Gs4, 0}, {935, 245},
     "Hence the name|augmented triad."},
    {4087, nullptr, BubbleLeft, {4, 15}, {C4, E4, Gs4, 0}, {935, 245}, nullptr},
    {4127, "ToRepresentADiminishedTriad", StopVoices | BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245},
     "To represent a diminished|triad in C major ..."},
    {4220, "WeHaveToUseTwoFlats", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245}, "... we have to use two flats."},
    {4280, "SimilarlyWeHaveToUse", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245},
     "Similarly, we have to use|a sharp on the G ..."},
    {4366, "AnAugmentedTriad", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245}, "... an augmented triad."},
    {4414, "TheUseOfFlats", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245},
     "The use of flats and sharps|is chosen with intent:"},
    {4501, "TheyVisualizeTheDiminishing", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245},
     "they visualize the diminishing|or the augmentation."},
    {4614, "InTheNextExerciseYouHave", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245}, "In the next exercise ..."},
    {4668, "IdentifyTheChordName", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245}, "... identify the chord name."},
    {4723, "ThereforeWeWillListen", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245},
     "Therefore we will listen to|all four chords once more."},
    {4810, "ListenToTheCMinorChord", BubbleLeft, {4, 15}, {C4, Eb4, G4, 0}, {935, 245}, "Listen to the C minor chord."},
    {4872, nullptr, BubbleLeft, {4, 15}, {C4, Eb4, G4, 0}, {935, 245}, nullptr},
    {4912, "ListenToTheCMajorChord", BubbleLeft, {4, 15}, {C4, E4, G4, 0}, {935, 245}, "Listen to the C Major chord."},
    {4973, nullptr, BubbleLeft, {4, 15}, {C4, E4, G4, 0}, {935, 245}, nullptr},
    {5013, "ListenToTheCDiminishedChord", BubbleLeft, {4, 15}, {C4, Eb4, Gb4, 0}, {935, 245},
     "Listen to the C diminished chord."},
    {5081, nullptr, BubbleLeft, {4, 15}, {C4, Eb4, Gb4, 0}, {935, 245}, nullptr},
    {5121, "ListenToTheCaugmentedChord", BubbleLeft, {4, 15}, {C4, E4, Gs4, 0}, {935, 245},
     "Listen to the C augmented chord."},
    {5188, nullptr, BubbleLeft, {4, 15}, {C4, E4, Gs4, 0}, {935, 245}, nullptr},
    {5228, "NowItIsYour", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245}, "Now it is your turn"},
    {5274, "ClickOnTheChordPlayed", BubbleLeft, {4, 15}, {0, 0, 0, 0}, {935, 245}, "Click on|the chord played"},
};

// A chord tied to one frame and the window in which it counts as current. The windows must not
// overlap, since RunChapter3 keeps a single current chord.
struct TimedChord {
  int32_t frame, quality;
  bool stopClip;
  int32_t sceneEnd;  // the last frame its steps and column show it
  bool alwaysBowed;  // steps bowed on every frame of the scene, not only while it sounds
};
// Each sceneEnd is the frame before the next scene of kChapter3 begins: the chord at 3044 lasts to
// 3073 because a scene starts at 3074. Changing a scene's start there means changing the matching
// end here.
constexpr TimedChord kChapter3Chords[] = {
    {3044, kDiminished, false, 3073, false}, {3100, kMinor, false, 3129, false},
    {3159, kMajor, false, 3188, false},      {3223, kAugmented, false, 3252, false},
    {3847, kDiminished, true, 3886, false},  {4087, kAugmented, true, 4126, false},
    {4872, kMinor, false, 4911, true},       {4973, kMajor, false, 5012, true},
    {5081, kDiminished, false, 5120, true},  {5188, kAugmented, false, 5227, true},
};

// Shows the result of the count quiz, frames 2561 to 2645: a chime first, the jump to
// QuizReturnFrame at 2564, then the spoken verdict at 2606. The right count is 4, because two
// kinds of third in two places give 2 * 2 combinations.
void RunCountVerdict(int32_t f) {
  // Needed although chapter 1 loads these pictures, because the learner may have paged here
  // without passing through it.
  EnsureQuizPictures();
  // The chime sounds whole: the verdict's clip waits for it.
  if (f == 2561) {
    PlayNarratorClip(L.Clips, ChordsIntroClipIndex("DingDong"), f);
    StartChordPlayback(1, 0);
    SaveVoicesA();
  }
  if (f == 2606) PlayNarratorClip(L.Clips, ChordsIntroClipIndex(L.CountAnswer == 4 ? "Good" : "TryAgain"), f);
  DrawCountQuestion();
  // The chosen button turns yellow, and from 2606 a right answer overwrites that with green.
  // Answers count from 1 and buttons from 0, so 4 marks Counts[3]; the range test keeps an answer
  // of 0 from indexing before the array.
  if (L.CountAnswer >= 1 && L.CountAnswer <= 5) L.Counts[L.CountAnswer - 1].Kind = YellowFilledButton;
  if (f >= 2606 && L.CountAnswer == 4) L.Counts[3].Kind = GreenFilledButton;
  if (f <= 2564) DrawNarratedLoadingBar((f - 2561) / 4.0);
  if (f >= 2606) {
    DrawChordsIntroLessonQualitiesMascot(792, 135, f);
    DrawSpeechBubble(822, 305, L.CountAnswer == 4 ? 50 : 100, 30, 10, L.CountAnswer == 4 ? "Good" : "Try again!", "",
                     "");
  }
  if (f == 2564) {
    RestartTickGrid();
    SetChordsIntroLessonFrame(L.QuizReturnFrame);
  }
}

// Runs the count verdict up to 2645, the explanation of the four triads up to 5338, and hands over
// at 5339. The number f is read once, and the later tests rely on it because the tail has already
// advanced the live counter by then.
void RunChapter3() {
  if (HandOverPendingAction()) return;
  const int32_t f = Frame();
  if (f <= 2645 && !QuizPicturesReady()) return;
  DrawTitle(f <= 2645 ? "Exercise: " : "introduction: ", 300, f < 3556 ? 1100 : 600);
  if (f <= 2645) {
    RunCountVerdict(f);
  } else if (f <= 5338) {
    const Scene& s = *SceneAt(kChapter3, f);
    if (f == s.first) StartScene(s);
    const TimedChord* chord = nullptr;
    // The loop does two jobs: it starts a chord on its exact frame, and it remembers the chord
    // whose window holds the frame. Between windows chord stays null, and neither steps nor
    // columns move.
    for (const TimedChord& c : kChapter3Chords) {
      if (f == c.frame) PlayTriad(c.quality, c.stopClip);
      if (f >= c.frame && f <= c.sceneEnd) chord = &c;
    }
    const bool sounding = ChordPlaybackCountdown != 0;
    if (sounding) StepWobble(WobbleCounter);
    if (f < 3253) {
      // The names appear one at a time, each on the first frame of the scene that speaks it:
      // diminished at 3016, minor at 3074, major at 3130, augmented at 3189.
      const bool named[4] = {f >= 3016, f >= 3074, f >= 3130, f >= 3189};
      DrawTriadQualityTableReveal(named);
    } else if (f < 3556) {
      DrawTriadQualityTable();
    } else {
      // In the listening part from 4872 on, alwaysBowed keeps the steps moving for the whole scene
      // even after the sound has ended; for the chords at 3847 and 4087 they stop with the sound.
      const bool vibrating = chord != nullptr && f >= 3847 && (chord->alwaysBowed || sounding);
      DrawSceneBackground(s, vibrating);
      DrawChordsIntroLessonStaff(600, false);
      // The staff fills up with the story: the mask starts as 12 for minor and major, gains the
      // diminished column at 3772 and the augmented one at 3996, each when its name is explained,
      // and ends as 60.
      int32_t mask = Bit(kMinor) | Bit(kMajor);
      if (f >= 3772) mask |= Bit(kDiminished);
      if (f >= 3996) mask |= Bit(kAugmented);
      DrawColumns(mask, chord != nullptr && f >= 3847 && (chord->alwaysBowed || sounding) ? chord->quality : 0);
    }
    DrawSceneMascot(s, DrawChordsIntroLessonQualitiesMascot, s.mascot[0], s.mascot[1]);
  }
  // During the verdict the count buttons must be drawn so that their marks show, which the
  // ordinary narrated tail does not do. This branch therefore repeats the tail's steps with them
  // added, and advances the frame itself.
  if (f <= 2645 && L.Chapter == 3) {
    glDisable(GL_TEXTURE_2D);
    DrawHintBarMedium(3, "Learn how the program works");
    DrawChordsIntroLessonPageButtons();
    DrawChordsIntroLessonCountButtons();
    SwapAndTick();
    AdvanceChordsIntroLessonFrame();
  } else {
    FinishNarratedFrame();
  }
  // A wrong count returns to chapter 2 once the verdict has been shown in full. ChapterPrepared is
  // cleared so that the quiz resets its answer and buttons instead of leaving again at once.
  if (f == 2645 && L.CountAnswer != 4) {
    L.ChapterPrepared = false;
    SetChordsIntroLessonFrame(1);
    --L.Chapter;
    StartChordsIntroLessonChapter(false);
  } else if (f == 5339) {
    // Zero makes chapter 4 draw a new chord. It is cleared only on this way in; a learner sent
    // back from chapter 5 meets the same chord again.
    L.QuizQuality = 0;
    NextChapter();
  }
}

// --- chapter 4 and the quality verdict -----------------------------------------------------

}  // namespace chords_intro_frame

using namespace chords_intro_frame;

// Fills three ladder heights, root, third and fifth, so the caller's array needs room for three.
// Diminished gives 166, 257, 348 and augmented 166, 287, 409. A quality that is none of the named
// ones gets the major shape.
void TriadLadderSteps(int32_t quality, int32_t steps[3]) {
  steps[0] = C4;
  steps[1] = quality == kMinor || quality == kDiminished ? Eb4 : E4;
  steps[2] = quality == kDiminished ? Gb4 : (quality == kAugmented ? 409 : G4);
}

namespace {
// The staff, columns, points and question over the pictures and steps drawn before.
void DrawQualityQuestion(int32_t soundingQuality) {
  // Drawn after the pictures and ladder steps, on top of them. Passing 0 leaves the columns still;
  // passing the quiz's quality while the question is open would show the answer.
  DrawChordsIntroLessonStaff(600, false);
  DrawColumns(Bit(kMinor) | Bit(kMajor) | Bit(kDiminished) | Bit(kAugmented), soundingQuality);
  DrawPointsToEarn();
  DrawQuestionBox("Which of the four displayed", "C chords was played?", nullptr);
  DrawBitmapText(TextFont, "Play:", 76, 109);
}

// First tick: reset answers and buttons, choose a chord if none is kept, play it and return
// without drawing. Later ticks repaint the question until an answer is stored, then move to
// chapter 5, which judges it. L.QuizQuality must survive the change, as the verdict compares
// against it.
void RunChapter4() {
  if (!L.ChapterPrepared) {
    if (!QuizPicturesReady()) return;
    FixedTickReference = 0;
    L.ChapterPrepared = true;
    MarkSoundingVoices = false;
    L.QualityAnswer = 0;
    L.ReferenceSounding = false;
    L.LadderShown = false;
    for (int32_t k = 1; k <= 3; ++k) {
      L.QualityPlay[k].On = 1;
      L.QualityPlay[k].Kind = PushButton;
    }
    for (ButtonRecord& b : L.QualityAnswers) b.Kind = PushButton;
    // Draws one of the four qualities with equal chance, but only when none is set. After a wrong
    // answer the earlier quality is still here, so the learner hears the same question.
    if (L.QuizQuality == 0) {
      static constexpr int32_t kDrawn[4] = {kMinor, kMajor, kDiminished, kAugmented};
      L.QuizQuality = kDrawn[RandomBelow(4)];
    }
    EnsureQuizPictures();
    ResetVoices(27);
    BuildTriad(L.QuizQuality);
    StopAllVoices();
    SetActiveVoiceCount(3);
    // Started here as part of the preparation, so the chord is played once on entering the quiz
    // and not restarted by each repaint.
    StartChordPlayback(13, 10);
    SaveVoicesA();
    PointsToEarn = 24;
    return;
  }
  if (HandOverPendingAction()) return;
  DrawTitle("Exercise: ", 300, 600);
  DrawChordsIntroLessonPicture(6);
  DrawChordsIntroLessonPicture(16);
  // The ladder shows the quiz chord, so it is hidden while the reference sounds: otherwise its
  // steps would vibrate to a sound that is not theirs.
  if (L.LadderShown && !L.ReferenceSounding) {
    int32_t steps[3];
    TriadLadderSteps(L.QuizQuality, steps);
    const bool vibrating = ChordPlaybackCountdown != 0;
    // Picks the steps to show from the player's state. Below 15, and at 17, all three appear; 15
    // shows only the root, 16 only the third and 18 only the fifth. A state above 18 shows none.
    const int32_t state = ChordPlaybackState;
    // An arpeggio lights the note that sounds.
    const bool show[3] = {state < 15 || state == 17 || state == 15, state < 15 || state == 17 || state == 16,
                          state < 15 || state == 17 || state == 18};
    for (int32_t k = 0; k < 3; ++k)
      if (show[k]) Step(steps[k], vibrating);
  }
  DrawQualityQuestion(0);
  glDisable(GL_TEXTURE_2D);
  DrawChordsIntroLessonPageButtons();
  DrawChordsIntroLessonQualityButtons();
  DrawHintBarMedium(4, "Click the heard chord name");
  SwapAndTick();
  // Once nothing sounds any more the reference is over, which lets the ladder come back on the
  // next frame if it was switched on.
  if (ChordPlaybackCountdown == 0) L.ReferenceSounding = false;
  if (L.QualityAnswer == 0) {
    AdvanceWaitingFrame();
  } else {
    MarkSoundingVoices = true;
    NextChapter();
  }
}

// Phrases that follow the quality verdict, in ascending frame order. They are reached only after a
// right answer, because a wrong one leaves chapter 5 at 5585, one frame before the first entry.
constexpr struct {
  int32_t first;
  const char* clip;
  const char* bubble;
} kClosingWords[] = {
    {5586, "IfThisWasDifficultDo", "If this was difficult,|do not worry."},
    {5665, "nTheExercisesWeWill", "In the exercises,|we will learn ..."},
    {5720, "HowToAnalyzeChords", "... how to analyze chords:"},
    {5780, "ByListeningAndThenAmplifying", "... by listening and then|amplifying in our head ..."},
    {5844, "TheIndividualNotes", "... the individual notes,|one by one."},
    {5901, "weCanGoThrough", "We can go through the|individual intervals."},
    {5981, "ImaginingIntervals", "Imagining intervals makes it|easier to identify a chord."},
    {6104, "HearingIntervalsIs", "Hearing intervals is|much easier ..."},
    {6167, "ThanAssigningAbsolute", "... than assigning absolute|pitch to a single note."},
};

// The buttons stand in the order minor, major, diminished, augmented, not in code order, so the
// table converts: quality 3 marks button 0 and 5 marks button 2. Yellow is set first and turned
// green only when the verdict is due and the answer is right. The range tests also keep the -1
// entries from being used as an index.
void QualityAnswerMarks(bool verdict) {
  const int32_t answerIndex[6] = {-1, -1, 1, 0, 3, 2};  // quality -> answer button
  if (L.QualityAnswer >= 2 && L.QualityAnswer <= 5)
    L.QualityAnswers[answerIndex[L.QualityAnswer]].Kind = YellowFilledButton;
  if (verdict && L.QualityAnswer == L.QuizQuality && L.QuizQuality >= 2 && L.QuizQuality <= 5)
    L.QualityAnswers[answerIndex[L.QuizQuality]].Kind = GreenFilledButton;
}

// Frames 5468 to 6261: the verdict of the quality quiz and its closing words.
void RunQualityVerdict(int32_t f) {
  const bool right = L.QualityAnswer == L.QuizQuality;
  // The quiz chord is played once more at the start, whatever was answered, so the learner can
  // compare it with the choice.
  if (f == 5468) {
    StopFilmClip();
    StopSource(Sources[4]);
    EnsureQuizPictures();
    PlayTriad(L.QuizQuality, false);
  }
  // Loads the next picture set on frames 5470 to 5504, steps 0 to 34, while the quiz page stays on
  // screen. Completion jumps to 5505, the frame that closes the loading stretch.
  if (f >= 5470 && f <= 5504 && LoadChordsIntroLessonImagesStep(L.Images28, f - 5470)) SetChordsIntroLessonFrame(5505);
  if (f == 5506) StopFilmClip();
  if (f == 5546) PlayNarratorClip(L.Clips, ChordsIntroClipIndex(right ? "Good" : "TryAgain"), f);
  if (f <= 5545) {
    DrawChordsIntroLessonPicture(6);
    DrawChordsIntroLessonPicture(16);
    DrawChordsIntroLessonStaff(600, false);
    // The column that wobbles is the one the learner chose, not the right one, while the chord
    // heard is the quiz's. The verdict itself is held back until 5546.
    DrawColumns(Bit(kMinor) | Bit(kMajor) | Bit(kDiminished) | Bit(kAugmented), L.QualityAnswer);
    DrawPointsToEarn();
    DrawQuestionBox("Which of the four displayed", "C chords was played?", nullptr);
    DrawBitmapText(TextFont, "Play:", 76, 109);
    if (f <= 5505) DrawNarratedLoadingBar((f - 5468) / 37.0);
    QualityAnswerMarks(false);
    DrawChordsIntroLessonQualityButtons();
  } else {
    // From 5546 the marks include the verdict, so a right choice turns green on the frame the
    // spoken word starts.
    QualityAnswerMarks(true);
    DrawQualityQuizPage();
    // Right of the answer buttons, which keep their marks in view.
    DrawChordsIntroLessonInversionsMascot(850, 135, f);
    if (f <= 5585) {
      DrawSpeechBubble(880, 305, right ? 50 : 100, 30, 10, right ? "Good" : "Try again!", "", "");
    } else {
      // Picks the last phrase already begun, as SceneAt does for scenes, but falls back on the
      // first entry instead of null.
      const auto* words = &kClosingWords[0];
      for (const auto& w : kClosingWords)
        if (w.first <= f) words = &w;
      if (f == words->first) {
        StartChordPlayback(1, 0);
        SaveVoicesA();
        PlayNarratorClip(L.Clips, ChordsIntroClipIndex(words->clip), f);
      }
      std::string lines[2];
      const char* bar = std::strchr(words->bubble, '|');
      lines[0] = bar ? std::string(words->bubble, bar) : words->bubble;
      lines[1] = bar ? std::string(bar + 1) : "";
      // Sized like the scene bubbles. The longer line of "... by listening and then|amplifying in
      // our head ..." has 26 characters, so the width is 248, x becomes 1090 - 248 = 842 instead
      // of 850, and the pointer offset 93 keeps the tip at 935.
      const int32_t width = static_cast<int32_t>(std::max(lines[0].size(), lines[1].size())) * 9 + 14;
      // Inside the question box's right edge, the pointer still at the mouth.
      const int32_t x = std::min(850, 1090 - width);
      DrawSpeechBubble(x, 305, width, BubbleHeight(bar ? 2 : 1), 935 - x, lines[0], lines[1], "");
    }
  }
  // Ends the loading stretch: the tick grid starts anew and the film goes on from the stored
  // return frame.
  if (f == 5505) {
    RestartTickGrid();
    SetChordsIntroLessonFrame(L.QuizReturnFrame);
  }
}

// --- chapter 5 ----------------------------------------------------------------------------

// A written note: its staff place and accidental from a name such as "C4", "F#4" or "Gb4".
struct WrittenNote {
  // Staff height of the natural note only; the accidental is kept apart in mark and does not move
  // the head.
  int32_t staffCode;
  // '^' for a sharp, '_' for a flat, a space for none: the signs handed to DrawAccidentalSprite.
  char mark;
};
// Works out the natural note and leaves the accidental as a sign: "F#4" gives 27 + 0 + 5 = 32 with
// '^', while "Gb4" gives 34 with '_'. The two sound alike on a keyboard but stand on different
// staff places. It expects a capital A to G, at most one accidental and one octave digit, and
// checks none of this.
WrittenNote NoteFromName(const char* name) {
  static constexpr int32_t kOffsets[7] = {9, 11, 0, 2, 4, 5, 7};  // A .. G above C
  const int32_t letter = name[0] - 'A';
  char mark = ' ';
  const char* octave = name + 1;
  if (*octave == '#' || *octave == 'b') {
    mark = *octave == '#' ? '^' : '_';
    ++octave;
  }
  const int32_t natural = 27 + 12 * (*octave - '4') + kOffsets[letter];
  return {SemitoneToStaffCode(natural), mark};
}

// Single note heads of a column, coloured root, third, fifth in the order given.
void DrawNoteNames(int32_t x, const char* names, int32_t skipIndex = -1) {
  // A null list draws nothing, which scenes without single heads rely on.
  if (names == nullptr) return;
  char buffer[32];
  // strtok writes into the text it splits, so the constant table string is copied first. The
  // buffer takes 31 characters and cuts off longer lists.
  std::strncpy(buffer, names, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  int32_t index = 0;
  for (char* t = std::strtok(buffer, " "); t != nullptr; t = std::strtok(nullptr, " "), ++index) {
    // The skipped head still uses up its index, so the others keep their colours: leaving out 0 of
    // "C4 E4 G4" draws E4 as index 1 and G4 as 2. It is used for the note that DrawRaising moves
    // at that moment.
    if (index == skipIndex) continue;
    const WrittenNote n = NoteFromName(t);
    DrawNoteSprite(64, index, 0, x, n.staffCode + 300, 100);
    DrawVoiceDot(x, n.staffCode + 300, 0);
    if (n.mark != ' ') DrawAccidentalSprite(x, n.staffCode + 280, n.mark, 0);
  }
}

constexpr int16_t P(int n) { return static_cast<int16_t>(200 + n); }  // Images28 picture n

// A scene with its staff content added. Either notes lists single heads for the column at 735 or
// majorColumn draws the C major chord there; setting both would draw one over the other.
struct InversionScene {
  Scene s;
  const char* notes;  // single heads at x 735 (interval part)
  bool majorColumn;   // the C major column at 735
  bool greenMarker;
};

// The interval half of chapter 5, frames 6262 to 8082. In the scene at 6517 the first step is 0
// because DrawRaising draws that step while it moves. The pairs show an interval and its inversion
// filling an octave: C4 to E4 is four half-steps, E4 to C5 eight, together twelve.
constexpr InversionScene kIntervalScenes[] = {
    {{6262, "LetUsGoOnWithInversion", NoFlags, {P(1), 0}, {C4, E4, G4, 0}, {792, 135}, "Let us go on|with inversion."},
     nullptr, true, false},
    {{6330, "ToInvertAnIntervalOrAChord", NoFlags, {P(1), 0}, {C4, E4, G4, 0}, {792, 135},
      "To invert an interval|or a chord ..."}, nullptr, true, false},
    {{6402, "YouHaveToRaise", NoFlags, {P(1), 0}, {C4, E4, G4, 0}, {543, 160}, "... raise the lowest note ..."},
     nullptr, true, false},
    {{6465, "AnOctaveHigher", NoFlags, {P(2), 0}, {C4, E4, G4, 0}, {420, 420}, "... an octave higher."}, nullptr,
     true, false},
    {{6499, nullptr, NoFlags, {P(3), 0}, {C4, E4, G4, 0}, {543, 160}, nullptr}, nullptr, true, true},
    {{6517, nullptr, StopClip, {P(3), 0}, {0, E4, G4, 0}, {543, 160}, nullptr}, "C4 E4 G4", false, false},
    {{6617, nullptr, NoFlags, {P(4), 0}, {C5, E4, G4, 0}, {543, 160}, nullptr}, "C5 E4 G4", false, false},
    {{6657, "ThatIsWeReplace", NoFlags, {P(30), 0}, {C4, 0, 0, 0}, {543, 160},
      "We replace the lowest note|by its first overtone:"}, "C4", false, true},
    {{6788, "WhichHasHalfThe", NoFlags, {P(30), 0}, {C5, 0, 0, 0}, {420, 420}, "which has half the|wave length"},
     "C5", false, false},
    {{6841, "AndSwingsWithDouble", NoFlags, {P(30), 0}, {C5, 0, 0, 0}, {420, 420},
      "and swings with double|the frequency."}, "C5", false, false},
    {{6917, "ForInvertingIntervals", NoFlags, {P(5), 0}, {C4, E4, 0, 0}, {543, 160},
      "For inverting intervals there|are a few simple rules."}, "C4 E4", false, false},
    {{7032, "MajorIntervals", NoFlags, {P(5), 0}, {C5, 0, 0, 0}, {449, 153}, "Major intervals ..."}, "C4 E4", false,
     false},
    {{7064, "Get", NoFlags, {P(6), 0}, {E4, C5, 0, 0}, {449, 153}, "... get turned into ..."}, "E4 C5", false, true},
    {{7089, "MinorIntervals", TailUp, {P(7), 0}, {E4, C5, 0, 0}, {449, 338}, "... minor intervals."}, "E4 C5",
     false, true},
    {{7135, "AndViceVersa", NoFlags, {P(8), 0}, {409, C5, 0, 0}, {543, 160}, "And vice versa."},
     "G#4 C5", false, false},
    {{7186, "AugmentedIntervals", NoFlags, {P(9), 0}, {C4, Gb4, 0, 0}, {449, 188}, "Augmented intervals ..."},
     "C4 F#4", false, false},
    {{7222, "Get", NoFlags, {P(10), 0}, {Gb4, C5, 0, 0}, {480, 188}, "... get turned into ..."}, "F#4 C5", false, true},
    {{7247, "DiminishedIntervals", TailUp, {P(11), 0}, {Gb4, C5, 0, 0}, {560, 265}, "... diminished intervals."},
     "F#4 C5", false, true},
    {{7300, "AndViceVersa", NoFlags, {P(12), 0}, {C4, Gb4, 0, 0}, {543, 160}, "And vice versa."},
     "Gb4 C5", false, false},
    {{7351, "AndPerfectIntervals", NoFlags, {P(13), 0}, {C4, F4, 0, 0}, {449, 170}, "Perfect intervals ..."},
     "C4 F4", false, false},
    {{7391, "WillStay", NoFlags, {P(14), 0}, {F4, C5, 0, 0}, {449, 170}, "... will stay ..."}, "F4 C5", false,
     true},
    {{7421, "Perfect", TailUp, {P(15), 0}, {F4, C5, 0, 0}, {560, 265}, "... perfect."}, "F4 C5", false, true},
    {{7452, "AgainPerfect", NoFlags, {P(16), 0}, {G4, C5, 0, 0}, {543, 160},
      "Again perfect:|the fourth."}, "G4 C5", false, false},
    {{7505, "AddingTheIntervalNumber", NoFlags, {P(16), 0}, {G4, C5, 0, 0}, {543, 160},
      "Adding the interval number ..."}, "G4 C5", false, true},
    {{7572, "AndItsInverseIntervalNumber", NoFlags, {P(16), 0}, {G4, C5, 0, 0}, {543, 160},
      "... and its inverse|interval number ..."}, "G4 C5", false, true},
    {{7626, "AlwaysGivesNine", NoFlags, {P(16), 0}, {G4, C5, 0, 0}, {543, 160}, "... always gives 9."}, "G4 C5",
     false, true},
    {{7683, "ForExampleAMajorThird", NoFlags, {P(6), 0}, {E4, C5, 0, 0}, {449, 153},
      "A major third becomes|a minor sixth:"}, "E4 C5", false, true},
    {{7790, "ResultsInThreePlus", TailUp, {P(6), 0}, {E4, C5, 0, 0}, {449, 338}, "3 plus 6 equals 9."}, "E4 C5",
     false, true},
    {{7897, "AndOfCourseAnInterval", NoFlags, {P(6), 0}, {E4, C5, 0, 0}, {543, 160},
      "An interval added to|its inversion ..."}, "E4 C5", false, true},
    {{7985, "AlwaysGivesByDef", NoFlags, {P(6), 0}, {E4, C5, 0, 0}, {543, 160},
      "... always gives, by definition,|a full octave."}, "E4 C5", false, false},
};

// The triad half of chapter 5, from 8083. In the scenes at 8607, 8912 and 9222 the step of the
// note being raised is 0, as DrawRaising draws it. From 9322 pictures and steps are empty because
// DrawTriadPart draws whole figures instead.
constexpr Scene kTriadScenes[] = {
    {8083, "ATriadHasThree", TailUp, {P(1), 0}, {C4, E4, G4, 0}, {723, 260},
     "A triad has three notes,|hence two intervals."},
    {8209, "ToDemonstrateChordInversion", TailUp, {P(1), 0}, {C4, E4, G4, 0}, {723, 260},
     "To show chord inversion we use|the C major triad from before."},
    {8323, "TheStartingCombinationWith", TailUp, {P(1), 0}, {C4, E4, G4, 0}, {723, 260},
     "The starting combination, root C|at the bottom, is called ..."},
    {8443, "TheRootPosition", TailUp, {P(1), 17}, {C4, E4, G4, 0}, {723, 260}, "... the root position."},
    {8489, "NowLetUsMakeTheFirst", TailUp, {P(1), 17}, {C4, E4, G4, 0}, {788, 260},
     "Now let us make the|first inversion."},
    {8567, nullptr, NoFlags, {P(3), 17}, {C4, E4, G4, 0}, {788, 260}, nullptr},
    {8607, nullptr, NoFlags, {P(3), 17}, {0, E4, G4, 0}, {788, 260}, nullptr},
    {8707, "ThisIsACMajorChordInIts", TailUp, {P(4), 18}, {C5, E4, G4, 0}, {788, 260},
     "This is a C major chord|in its first inversion."},
    {8812, "IfWeInvertThisChordAgain", TailUp, {P(17), 18}, {C5, E4, G4, 0}, {788, 260},
     "If we invert this chord again"},
    {8872, nullptr, NoFlags, {P(18), 18}, {C5, E4, G4, 0}, {853, 260}, nullptr},
    {8912, nullptr, NoFlags, {P(18), 18}, {C5, 0, G4, 0}, {853, 260}, nullptr},
    {9012, "WeGetACMajorChord", TailUp, {P(19), 19}, {C5, E5, G4, 0}, {853, 260},
     "we get the C major chord|in its second inversion."},
    {9118, "IfWeInvertthisChordagain1", TailUp, {P(20), 19}, {C5, E5, G4, 0}, {853, 260},
     "If we invert this chord again"},
    {9182, nullptr, NoFlags, {P(21), 19}, {C5, E5, G4, 0}, {918, 260}, nullptr},
    {9222, nullptr, NoFlags, {P(21), 19}, {C5, E5, 0, 0}, {918, 260}, nullptr},
    {9322, "WeWouldGetACMajorChord", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {918, 260},
     "we would get the third|inversion, you might think."},
    {9424, "HowEverWeGettheSamePattern", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {918, 260},
     "However, we get the same|pattern as at the beginning:"},
    {9542, "ThatIsTheNotesC", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {918, 260}, "the notes C, E and G."},
    {9610, nullptr, BubbleLeft, {0, 0}, {0, 0, 0, 0}, {918, 260}, "the notes C, E and G."},
    {9629, nullptr, BubbleLeft, {0, 0}, {0, 0, 0, 0}, {918, 260}, "the notes C, E and G."},
    {9652, "TheRootPositionAgain", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {918, 260},
     "Root position again,|an octave higher."},
    {9745, "SoWithTriadsThere", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "So with triads there are only|two kinds of inversion."},
    {9853, "ThisLeavesUsTheFollowing", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "This leaves us three positions|of the C major chord:"},
    {9964, "CMajorChordInRootPosition", StopVoices | BubbleLeft, {0, 0}, {0, 0, 0, 0}, {723, 260},
     "C major chord,|root position"},
    {10034, nullptr, NoFlags, {0, 0}, {0, 0, 0, 0}, {723, 260}, nullptr},
    {10074, "CMajorChordInFirstInversion", StopVoices | BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 270},
     "C major chord,|first inversion"},
    {10150, nullptr, NoFlags, {0, 0}, {0, 0, 0, 0}, {788, 270}, nullptr},
    {10190, "CMajorChordInSecondInversion", StopVoices | BubbleLeft, {0, 0}, {0, 0, 0, 0}, {853, 265},
     "C major chord,|second inversion"},
    {10277, nullptr, NoFlags, {0, 0}, {0, 0, 0, 0}, {853, 265}, nullptr},
    {10317, "TheInvertedChordsNoLonger", StopVoices | BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "Inverted chords no longer|contain a perfect fifth:"},
    {10417, "TheInversionLeads", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "the inversion leads to|a perfect fourth."},
    {10510, "WeCanrecognizeThatATrias", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "We can recognize an|inverted triad ..."},
    {10588, "ByLookingForAFourth", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {811, 265}, "... by looking for a fourth."},
    {10645, "IfTheTriadContainsAFourth", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {811, 265},
     "If the triad contains a|fourth, it is inverted."},
    {10775, "IfTheFourthIsAt", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {811, 265}, "If the fourth is in the|upper part ..."},
    {10850, "WeHaveATriadInItsfirst", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {811, 265},
     "... we have a triad in|its first inversion."},
    {10922, "OtherwiseItIsASecondInversion", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {876, 265},
     "otherwise it is a|second inversion."},
    {11001, "AsAnExampleWeDid", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "As an example, we used|only the C major chord."},
    {11109, "AllQualitiesOfAtriad", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260}, "All qualities of a triad ..."},
    {11158, "ThatIsMinorMajor", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "... minor, Major, diminished|and augmented ..."},
    {11263, "CanBeInverted", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260}, "... can be inverted."},
    {11307, "ThisGivesUsATotal", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "4 qualities times 3 positions|make 12 combinations."},
    {11512, "EachTriadIsIdentified", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {788, 260},
     "Each triad is identified|by its root note."},
    {11610, "InAllSamples", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {723, 260},
     "In all samples, even the|inversions, the root was C."},
    {11775, "TheBlackNote", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {723, 260}, "The black note is the root."},
    {11829, "ToFindTheRootNote", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {723, 260},
     "To find the root, move the|notes around until ..."},
    {11931, "TwoThirdsAreStacked", BubbleLeft, {0, 0}, {0, 0, 0, 0}, {723, 260},
     "... two thirds are stacked;|the lowest note is the root."},
    {12082, "NowGetReadyForTheNextExercise", TailUp, {0, 0}, {0, 0, 0, 0}, {900, 200},
     "Now get ready for the|next exercise!"},
};

// The raising of one note by an octave over 100 frames from s: the note at
// x0 and its ladder step at h0 slide right, rise and slide back.
void DrawRaising(int32_t f, int32_t s, const char* name, int32_t x0, int32_t h0, int32_t colourKind) {
  // The move depends only on t, the frames since s, so the same frame always draws the same place:
  // rest to 9, out to the right to 30, up to 70, back to 90, then at rest an octave higher.
  const WrittenNote n = NoteFromName(name);
  const int32_t t = f - s;
  double nx = x0, ny = n.staffCode + 300, sx = 243, sy = h0;
  if (t >= 10 && t <= 30) {
    nx = x0 + 1.9 * (t - 10);
    sx = 243 + 12 * (t - 10);
  } else if (t >= 31 && t <= 70) {
    // The ladder step rises 9 per frame and settles 365 above its start, which is the octave on
    // the ladder: C4 at 166 ends at 531, the height of C5, and E4 at 287 ends at 652. On the staff
    // the head settles 70 higher.
    nx = x0 + 36.1;
    ny = n.staffCode + 300 + 1.75 * (t - 31);
    sx = 471;
    sy = h0 + 9 * (t - 31);
  } else if (t >= 71 && t <= 90) {
    nx = x0 + 36.1 - 1.9 * (t - 71);
    ny = n.staffCode + 370;
    sx = 471 - 12 * (t - 71);
    sy = h0 + 365;
  } else if (t >= 91) {
    ny = n.staffCode + 370;
    sy = h0 + 365;
  }
  DrawChordsIntroLessonStringSegment(static_cast<int32_t>(sx), static_cast<int32_t>(sy), true, 0);
  DrawNoteSprite(64, colourKind, 0, nx, ny, 100);
  DrawVoiceDot(t >= 31 && t <= 70 ? x0 + 36 : static_cast<int32_t>(nx), static_cast<int32_t>(ny), 0);
}

// Draws frames 6262 to 8082 from kIntervalScenes. It searches the table itself because the entries
// wrap a Scene, which SceneAt cannot take. The table holds the whole content except for the
// raising at 6517 and the extra pictures at 6841.
void DrawIntervalPart(int32_t f) {
  const InversionScene* current = &kIntervalScenes[0];
  for (const InversionScene& s : kIntervalScenes)
    if (s.s.first <= f) current = &s;
  const Scene& s = current->s;
  if (f == s.first) StartScene(s);
  DrawSceneBackground(s, false);
  DrawChordsIntroLessonStaff(600, false);
  if (current->majorColumn) DrawPitchesAtX(735, 0, 27, 31, 34, 0);
  // The raised C4 is left out of the column and drawn by DrawRaising instead. The 100 frames of
  // the move fill the scene exactly, and the scene at 6617 then shows C5 in its place.
  if (s.first == 6517) {
    DrawNoteNames(735, "C4 E4 G4", 0);
    DrawRaising(f, 6517, "C4", 735, C4, 0);
  } else {
    DrawNoteNames(735, current->notes);
  }
  if (current->greenMarker) DrawGreenNoteMarker(0, 0);
  if (s.first == 6841) {
    DrawChordsIntroLessonSmallPicture(1, 20, 510, 160, 40);
    DrawChordsIntroLessonSmallPicture(1, 20, 148, 160, 40);
  }
  DrawSceneMascot(s, DrawChordsIntroLessonInversionsMascot, s.mascot[0], s.mascot[1]);
}

// Draws the rest of chapter 5 by stretches: building the inversions column by column to 9321, the
// return to root position to 9963, the three positions played to 10316, the figures to 12081, and
// then the matrix. The scene table supplies only speech and mascot from 9322 on.
void DrawTriadPart(int32_t f) {
  const Scene& s = *SceneAt(kTriadScenes, f <= 12182 ? f : 12182);
  if (f == s.first && f <= 12182) StartScene(s);
  // The three chords start on the first frames of the clipless scenes that follow each spoken
  // name, with inversions 0, 1 and 2 in that order.
  if (f == 10034) PlayTriad(kMajor, true, 0);
  if (f == 10150) PlayTriad(kMajor, true, 1);
  if (f == 10277) PlayTriad(kMajor, true, 2);
  if (ChordPlaybackCountdown != 0) StepWobble(WobbleCounter);
  if (f < 9322) {
    DrawSceneBackground(s, false);
    DrawChordsIntroLessonStaff(600, false);
    DrawPitchesAtX(735, 0, 27, 31, 34, 0);
    // The columns stand 65 apart: root position at 735, first inversion at 800, second at 865 and
    // the next at 930. Each starts as a copy of the chord to its left, then raises one note: index
    // 0, 1 and 2 in turn, the same index that DrawNoteNames is told to skip.
    if (f >= 8489 && f < 8607) DrawPitchesAtX(800, 0, 27, 31, 34, 0);
    if (f >= 8607 && f < 8707) {
      DrawNoteNames(800, "C4 E4 G4", 0);
      DrawRaising(f, 8607, "C4", 800, C4, 0);
    }
    if (f >= 8707) DrawNoteNames(800, "C5 E4 G4");
    if (f >= 8872 && f < 8912) DrawNoteNames(865, "C5 E4 G4");
    if (f >= 8912 && f < 9012) {
      DrawNoteNames(865, "C5 E4 G4", 1);
      DrawRaising(f, 8912, "E4", 865, E4, 1);
    }
    if (f >= 9012) DrawNoteNames(865, "C5 E5 G4");
    if (f >= 9182 && f < 9222) DrawNoteNames(930, "C5 E5 G4");
    if (f >= 9222) {
      DrawNoteNames(930, "C5 E5 G4", 2);
      DrawRaising(f, 9222, "G4", 930, G4, 2);
    }
    if (f >= 8567 && f < 8607) DrawGreenNoteMarker(65, 0);
    if (f >= 8872 && f < 8912) DrawGreenNoteMarker(130, 20);
    if (f >= 9182 && f < 9222) DrawGreenNoteMarker(195, 40);
  } else if (f < 9964) {
    DrawInversionBuildStep(4);
    // Slides the root position chord across to the last column: at 9542 it stands at 735, and at
    // 9651 the shift is 109 * 195 / 109 = 195, giving 930, where the next line keeps it.
    if (f >= 9542 && f <= 9651) DrawPitchesAtX(735 + Round((f - 9542) * 195 / 109.0), 0, 27, 31, 34, 39);
    if (f >= 9652) DrawPitchesAtX(930, 0, 27, 31, 34, 39);
  } else if (f < 10317) {
    DrawInversionBuildStep(f < 10074 ? 0 : (f < 10190 ? 1 : 2));
  } else if (f < 10922) {
    DrawInversionsFigure();
    if (f >= 10588) {
      DrawRedNoteMarker(65, 0);
      DrawRedNoteMarker(130, 0);
    }
  } else if (f < 12082) {
    DrawInversionsFigureMarked();
    // Marks the root head for exactly the scene that speaks of the black note, frames 11775 to
    // 11828.
    if (f >= 11775 && f <= 11828) DrawNoteSprite(64, 0, 0, 858, 273, 100);
  } else {
    DrawInversionMatrixFrame();
    glColor4f(0, 0, 0, 0.4f);
    DrawBitmapText(TextFont, "Select a root note:", 669, 430);
    DrawChordsIntroLessonInversionMatrix();
  }
  if (f <= 12182) DrawSceneMascot(s, DrawChordsIntroLessonInversionsMascot, s.mascot[0], s.mascot[1]);
}

// Begins with the verdict on chapter 4's answer and goes on to inversion of intervals and triads
// only if that answer was right. An earlier frame number is moved up to 5468, the first frame that
// has content here.
void RunChapter5() {
  if (HandOverPendingAction()) return;
  const int32_t f = Frame();
  // The verdict repaints the quiz page, so its pictures are needed from the first frame. Returning
  // without advancing repeats the frame until they are in.
  if (f == 5468 && !QuizPicturesReady()) return;
  DrawTitle("introduction: ", f >= 6262 && f <= 8322 ? 600 : 300);
  if (f < 5468) {
    SetChordsIntroLessonFrame(5468);  // the chapter's film begins with the verdict
  } else if (f <= 6261) {
    RunQualityVerdict(f);
  } else if (f <= 8082) {
    DrawIntervalPart(f);
  } else {
    DrawTriadPart(f);
  }
  FinishNarratedFrame();
  // A wrong answer goes back after "Try again!" has been shown. QuizQuality is left as it is while
  // ChapterPrepared is cleared, so chapter 4 resets the buttons and plays the same chord again.
  if (f == 5585 && L.QualityAnswer != L.QuizQuality) {
    L.ChapterPrepared = false;
    SetChordsIntroLessonFrame(1);
    --L.Chapter;
    StartChordsIntroLessonChapter(false);
  } else if (f == 12183) {
    NextChapter();
  }
}
}  // namespace

// --- the dispatch -------------------------------------------------------------------------

std::vector<ChordsIntroSceneInfo> ChordsIntroScenes(int32_t chapter) {
  // Lists first frame and clip of the table scenes of chapters 1, 3 and 5; other chapters give an
  // empty list. A clip may be null. Phrases started directly by the code, such as "AndAMajorThird"
  // or the quiz verdicts, are not included.
  std::vector<ChordsIntroSceneInfo> v;
  auto add = [&](std::span<const Scene> scenes) {
    for (const Scene& s : scenes) v.push_back({s.first, s.clip});
  };
  if (chapter == 1) add(kChapter1);
  if (chapter == 3) add(kChapter3);
  if (chapter == 5) {
    for (const auto& w : kClosingWords) v.push_back({w.first, w.clip});
    for (const InversionScene& s : kIntervalScenes) v.push_back({s.s.first, s.s.clip});
    add(kTriadScenes);
  }
  return v;
}

// Selects by L.Progress, not by L.Chapter, which the chapters change when they move on. The
// default branch takes whatever is left, so the caller has to keep unrelated progress values out.
void RunChordsIntroLessonChapter() {
  switch (L.Progress) {
    case ChordsIntroMajorMinor: RunChapter1(); break;
    case ChordsIntroCountQuiz: RunChapter2(); break;
    case ChordsIntroTriadQualities: RunChapter3(); break;
    case ChordsIntroQualityQuiz: RunChapter4(); break;
    case ChordsIntroInversions: RunChapter5(); break;
    case ChordsIntroExplore: RunChordsIntroExplore(); break;
    case ChordsIntroInversionQuiz: RunChordsIntroInversionQuiz(); break;
    case ChordsIntroAdding: RunChordsIntroAdding(); break;
    case ChordsIntroSeventhCountQuiz: RunChordsIntroSeventhCountQuiz(); break;
    case ChordsIntroSeventhChords: RunChordsIntroSeventhChords(); break;
    case ChordsIntroMissingNoteQuiz: RunChordsIntroMissingNoteQuiz(); break;
    default: RunChordsIntroBeyondSeventh(); break;
  }
}

// Entry point of a display tick. It sets ProgressName, from which DrawTitle makes the title, then
// chooses preparation, waiting or a chapter by the progress value. The early returns leave the
// frame counter alone, so a skipped tick delays the film instead of dropping a frame.
void ChordsIntroLessonDisplay() {
  const char* name = ChordsIntroLessonProgressName(L.Progress);
  if (name == nullptr) {
    ProgressName = "unknown lessonprogress" + std::to_string(L.Progress);
    StopProgram(L.Progress, kStopChordsIntroUnknownProgress);
  }
  ProgressName = name;
  if (EventDue && !FixedTickReference) return;
  if (L.Progress == ChordsIntroPreparation) {
    RunChordsIntroLessonPreparation();
  } else if (L.Progress == ChordsIntroWaitInitialisation) {
    RunChordsIntroLessonWaiting();
  } else if (L.Progress >= 2 && L.Progress <= 13) {
    // Both image checks must pass before a frame is drawn, and the waiting film clip is started
    // only after them, so the sound does not run ahead of pictures that are still loading.
    if (!WaitedImageSetsReady() || !OpenImageSetStepReady()) return;
    StartWaitingFilmClip();
    // Holds back a frame whose time in the film has not come; the next tick asks again with the
    // same number.
    if (FilmFrameEarly(L.Frame.value)) return;
    RunChordsIntroLessonChapter();
  } else if (L.Progress >= 14 && L.Progress <= 22) {
    StopProgram(L.Progress, kStopChordsIntroNeverEntered);
  }
}
