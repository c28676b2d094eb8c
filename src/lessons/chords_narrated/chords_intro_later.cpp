// Chapters 6 to 12 of the chords introduction: the explore page, the
// inversion quiz, the added third, the seventh-count quiz, the seventh chords
// with the harmonic seventh, the missing-note quiz, and the closing chapter
// with the summary and the lesson's end.
//
// Index: tables; shared pieces; chapter 6; chapter 7; chapter 8; chapter 9;
// chapter 10; chapter 11; chapter 12.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "music/abc_reader.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "lessons/chords_narrated/chords_intro_frame.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/recognition.h"
#include "music/spelling.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"

using chords_intro_frame::AdvanceWaitingFrame;
using chords_intro_frame::DrawQuestionBox;
using chords_intro_frame::DrawSceneBubble;
using chords_intro_frame::BubblePlace;
using chords_intro_frame::DrawTitle;
using chords_intro_frame::FinishNarratedFrame;
using chords_intro_frame::HandOverPendingAction;
using chords_intro_frame::NextChapter;
using chords_intro_frame::Step;
using chords_intro_frame::SwapAndTick;

// --- tables -------------------------------------------------------------------------------

bool ExploreChordName(int32_t lowerSteps, int32_t upperSteps, int32_t inversion, const char*& name,
                      const char*& position) {
  // Each row of the table below picks one of these three names by its last field.
  static constexpr const char* kPositions[3] = {"Root Position", "1st Inversion", "2nd Inversion"};
  struct Row {
    int32_t lower, upper;
    const char* name;
    int32_t position;
  };
  // The two numbers are half steps from the lowest to the middle note and from the middle to the
  // highest. Raising the lowest note an octave gives the next row of a chord: a major triad (4, 3)
  // spans 7, so its first inversion is (3, 12 - 7) = (3, 5) and its second is (5, 4).
  static constexpr Row kRows[9] = {
      {4, 3, " Major Chord", 0},      {3, 5, " Major Chord", 1},      {5, 4, " Major Chord", 2},
      {3, 4, " Minor Chord", 0},      {4, 5, " Minor Chord", 1},      {5, 3, " Minor Chord", 2},
      {3, 3, " Diminished Chord", 0}, {3, 6, " Diminished Chord", 1}, {6, 3, " Diminished Chord", 2},
  };
  // No pair of distances appears twice, so the row order does not matter and the first hit is the
  // single one.
  for (const Row& r : kRows)
    if (r.lower == lowerSteps && r.upper == upperSteps) {
      name = r.name;
      position = kPositions[r.position];
      return true;
    }
  // Two major thirds leave 12 - 8 = 4 half steps up to the octave, so every inversion of this
  // chord measures 4 and 4. The distances cannot tell the position; it has to come from the
  // caller's inversion, and a value outside 0 to 2 reads as root position.
  if (lowerSteps == 4 && upperSteps == 4) {
    name = " Augmented Chord";
    position = inversion >= 0 && inversion <= 2 ? kPositions[inversion] : kPositions[0];
    return true;
  }
  // On false, name and position stay as the caller set them.
  return false;
}

// Looks up the key number for a root by its distance from pitch 22. The table covers one octave,
// 22 to 33; for example, 27 gives index 5 and so key 0, the key the C major quiz sets itself. A
// pitch outside that octave also gives 0.
int32_t ExploreRootKey(int32_t rootPitch) {
  static constexpr int32_t kKeys[12] = {6, 9, 8, 11, 10, 0, 12, 1, 4, 3, 5, 14};
  return rootPitch >= 22 && rootPitch <= 33 ? kKeys[rootPitch - 22] : 0;
}

// Analyses the active voices and turns the result into a caption. On false the name and the
// position are untouched, but key is already filled from the chosen root, and DrawExploreChordName
// relies on that: it sets the key signature from it whether or not a chord was named.
bool ExploreChordCaption(std::string& name, const char*& position, int32_t& key) {
  PackActiveVoices();
  int32_t rootKey = 0, pattern = 0, quality = 0, inversion = 0, s1 = 0, s2 = 0, s3 = 0, rootPitch = 0, third = 0,
          fifth = 0, seventh = 0;
  key = ExploreRootKey(ChordsIntroLesson.ExploreRootPitch);
  rootKey = key;
  const char* quality_words = nullptr;
  // The lookup by distances runs after a successful analysis, since it needs the steps s1 and s2
  // and the inversion found there. Once both have succeeded, quality_words points into the table
  // and is not null.
  if (!AnalyseVoiceChord(key, rootKey, pattern, quality, inversion, s1, s2, s3, rootPitch, third, fifth, seventh) ||
      !ExploreChordName(s1, s2, inversion, quality_words, position))
    return false;
  key = rootKey;
  // The chord words in the table begin with a space, so the note name is joined to them without a
  // separator.
  name = std::string(SemitoneNameInKey(rootKey, rootPitch)) + quality_words;
  return true;
}

namespace {
// Each row holds the quality code, the builder, the words for the question and the right button
// number for root, third, fifth and seventh. A button number is 2 plus the half steps above C,
// wrapped after 12: the major seventh has 0, 4, 7 and 11, giving 2, 6, 9 and 13, which wraps to 1.
// No answer is 0, so 0 can stand for "not answered yet".
constexpr MissingNoteRow kMissingNoteRows[8] = {
    {7, SetHalfDim7VoicesInv, "C half-diminished seventh chord", {2, 5, 8, 12}},
    {3, SetMinor7VoicesInv, "C minor seventh chord", {2, 5, 9, 12}},
    {6, SetDominant7VoicesInv, "C dominant seventh chord", {2, 6, 9, 12}},
    {2, SetMajor7VoicesInv, "C major seventh chord", {2, 6, 9, 1}},
    {8, SetMinorMajor7VoicesInv, "C minorMajor seventh chord", {2, 5, 9, 1}},
    {9, SetAugMajor7VoicesInv, "C augmented Major seventh chord", {2, 6, 10, 1}},
    {5, SetDim7VoicesInv, "C diminished seventh chord", {2, 5, 8, 11}},
    {4, SetAug7VoicesInv, "C augmented seventh chord", {2, 6, 10, 12}},
};
}  // namespace

// The mask keeps the index within the eight rows for any number: a draw of 9 gives row 1. It
// depends on the table having exactly eight rows.
const MissingNoteRow& MissingNoteRowOfDraw(int32_t draw) { return kMissingNoteRows[draw & 7]; }

// The pointer leads into the constant table, so it stays valid and is not to be freed. Null means
// that no row has this quality, which also holds for 0, the mark for "no question drawn".
const MissingNoteRow* MissingNoteRowOfQuality(int32_t quality) {
  for (const MissingNoteRow& r : kMissingNoteRows)
    if (r.quality == quality) return &r;
  return nullptr;
}

// The harmonic chord plays the frequencies its table prints.
const double kEqualTemperedSeventhHz[4] = {261.63, 329.63, 392.00, 466.16};
// These are the whole number ratios 4:5:6:7 on the same root: 261.63 times 5/4 is 327.04, times
// 6/4 is 392.45 and times 7/4 is 457.85. The equal tempered seventh above lies about 8 Hz higher
// than this one.
const double kHarmonicSeventhHz[4] = {261.63, 327.04, 392.45, 457.85};

// --- shared pieces ------------------------------------------------------------------------

namespace {
// A short name for the lesson's shared state. What a chapter leaves here, such as a quiz answer,
// is what the following chapter judges.
ChordsIntroLessonCells& L = ChordsIntroLesson;

int32_t Frame() { return L.Frame.value; }

// A narrated scene: its first frame, its clip (an entry of the clip table, 0
// none), the mascot's place and the bubble's words.
struct Scene {
  // Scene tables must be sorted by this field, because SceneAt takes the last row that the frame
  // has reached.
  int32_t first;
  int32_t clip;
  // Both zero means that the scene has no mascot of its own, and DrawMascotAndBubble then draws
  // nothing.
  int16_t mx, my;
  // Null for a scene without words. DrawMascotAndBubble passes it on as it is, so DrawSceneBubble
  // must accept null.
  const char* bubble;
  // True puts the box under the mascot's feet with the pointer rising, false puts it over the
  // head.
  bool tailUp;
};

// Scans the whole table and keeps the last scene that has begun, so a scene lasts until the next
// one starts: in the table of chapter 8, frame 12450 finds the scene of 12444. A frame before the
// first scene gives null, and the callers use the result unchecked, so they must call this from
// the table's first frame on.
const Scene* SceneAt(const Scene* scenes, int32_t count, int32_t frame) {
  const Scene* found = nullptr;
  for (int32_t k = 0; k < count; ++k)
    if (scenes[k].first <= frame) found = &scenes[k];
  return found;
}

// The scene's first frame: its clip starts, or the narrator's source stops.
void StartScene(const Scene& s) {
  // To be called on the scene's first frame alone. Called on a later tick it would start the clip
  // over.
  if (s.clip != 0)
    PlayNarratorClip(L.Clips, s.clip, s.first);
  else
    StopFilmClip();
}

using MascotDrawer = void (*)(double, double, int32_t);

// The (0, 0) scene is the one in which DrawEightCombinations walks the mascot down the table
// itself; drawing it here too would show it twice.
void DrawMascotAndBubble(const Scene& s, MascotDrawer drawer) {
  if (s.mx == 0 && s.my == 0) return;
  drawer(s.mx, s.my, Frame());
  DrawSceneBubble(s.bubble, s.mx, s.my, s.tailUp ? BubblePlace::UnderFeet : BubblePlace::OverHead);
}

// Builds and sounds four voices together (the full chords of chapter 10).
void PlayFour(void (*build)(int32_t, int32_t), int32_t root, int32_t inversion) {
  // The voices are built and the four of them made active before playback starts; SaveVoicesA then
  // stores the voices as they were started.
  build(root, inversion);
  StopAllVoices();
  SetActiveVoiceCount(4);
  StartChordPlayback(11, 0);
  SaveVoicesA();
}

// A column drawn wobbling as a sounding chord does.
void WobblingColumn(int32_t x, int32_t p1, int32_t p2, int32_t p3, int32_t p4, bool wobbling) {
  // The marks are set for this column alone and cleared after it is drawn, so neighbouring columns
  // in the same frame stay still. The wobble moves on one step per wobbling column, and the
  // callers therefore let at most one column wobble in a frame.
  if (wobbling) {
    StepWobble(WobbleCounter);
    MarkAllVoicesSounding();
  }
  DrawPitchesAtX(x, 0, p1, p2, p3, p4);
  ClearVoicesSounding();
}

// The red part grows with the frames since first and stops at full width. With first 12271 and a
// span of 4, frame 12273 fills half of it, up to x 740. The span is a double so that the division
// keeps its fraction; with whole numbers the bar would stay empty until the end.
void LoadingBar(int32_t f, int32_t first, double span) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, 0.4f);
  OutlineRect(615, 100, 865, 120, -5);
  glColor4f(1, 0, 0, 0.4f);
  FillRect(615, 100, 615 + 250 * std::min(1.0, (f - first) / span), 120, -5);
}

// The twoLines choice matters for a wrong answer alone. A right one shows the same single word in
// every chapter.
void Verdict(int32_t mx, int32_t my, int32_t bx, int32_t by, bool right, bool twoLines, MascotDrawer drawer) {
  drawer(mx, my, Frame());
  if (right)
    DrawSpeechBubble(bx, by, 50, BubbleHeight(1), 10, "Good", "", "");
  else if (twoLines)
    DrawSpeechBubble(bx, by, 100, BubbleHeight(2), 10, "Please", "Try again", "");
  else
    DrawSpeechBubble(bx, by, 100, BubbleHeight(1), 10, "Try again!", "", "");
}

// Returns from a verdict to the quiz before it. Clearing ChapterPrepared makes the quiz run its
// set-up again, which resets the buttons and the answer. Call it after the frame has been
// finished, since finishing advances the frame number and would move it off the 1 set here.
void BackToQuiz() {
  L.ChapterPrepared = false;
  SetChordsIntroLessonFrame(1);
  --L.Chapter;
  StartChordsIntroLessonChapter(false);
}

// Heights of the ladder steps on the window. The octave is 365 high, and a major third measures
// 121 in both octaves: 287 - 166 and 652 - 531.
constexpr int32_t C4 = 166, E4 = 287, G4 = 378, B4 = 498, C5 = 531, E5 = 652;

// --- chapter 6: the explore page ----------------------------------------------------------

void DrawExploreChordName() {
  // Plain coloured rectangles need texturing off, or the texture last bound would be mixed into
  // them.
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.8f, 0, 0, 0.4f);
  FillRect(660, 468, 1070, 560, -6);
  glColor4f(0, 0, 0, 0.6f);
  DrawBitmapText(TextFont, "Chord Name:", 670, 540);
  std::string name;
  const char* position = nullptr;
  int32_t key = 0;
  // When the sounding voices form no known chord, the box keeps its label and stays empty below
  // it.
  if (ExploreChordCaption(name, position, key)) {
    glColor4f(0, 0, 0, 0.8f);
    DrawLargeText(TextFont, name, 680, 500);
    DrawLargeText(TextFont, position, 680, 475);
  }
  // The key follows the chord on every tick, named or not. It has to be set before the signature
  // and the voices are drawn, because both are drawn for this key.
  CurrentKey = key;
  SetKeyAccidentals(CurrentKey);
  DrawStaffKeySignature(1);
  DrawVoicesByChordRole(CurrentKey);
}

void DrawExploreInstructions() {
  // Texts and heights belong together by index, and the loop runs over 12, so a new line needs an
  // entry in both arrays and a new count. Lines stand 20 apart; the steps of 40, from 325 to 285
  // and from 225 to 185, separate the paragraphs.
  static constexpr const char* kLines[12] = {"Select a root note and then",
                                             "click an inversion",
                                             "to hear the corresponding sound",
                                             "and to see the representation",
                                             "on the staff.",
                                             "If you are ready for the next",
                                             "exercise: identify inversions",
                                             "of the C Major chord",
                                             "click the <Next> Button",
                                             "Tip: Go through the Major line",
                                             "several times, and try to keep",
                                             "the 3 sounds you hear in your mind."};
  static constexpr int32_t kY[12] = {405, 385, 365, 345, 325, 285, 265, 245, 225, 185, 165, 145};
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Select a root note:", 669, 430);
  glColor4f(0.8f, 0.8f, 0.8f, 0.4f);
  FillRect(705, 130, 1067, 420, -7);
  glColor4f(0, 0, 0.8f, 0.4f);
  OutlineRect(705, 130, 1067, 420, -6);
  glColor4f(0, 0, 0, 0.5f);
  for (int32_t k = 0; k < 12; ++k) DrawBitmapText(TextFont, kLines[k], 710, kY[k]);
}
}  // namespace

void RunChordsIntroExplore() {
  // The first tick prepares the page and draws nothing. The following ticks find the flag set and
  // draw.
  if (!L.ChapterPrepared) {
    // A dominant seventh serves as the triad here: its lower three notes are a major chord, and
    // making three voices active leaves the seventh out.
    SetDominant7Voices(27, 0);
    StopAllVoices();
    SetActiveVoiceCount(3);
    FixedTickReference = 0;
    L.ChapterPrepared = true;
    L.WaitWrapFrame = 1000;
    return;
  }
  if (HandOverPendingAction()) return;
  DrawTitle("Explore: ", 300);
  DrawGrandStaffLines(1, 500, 0);
  DrawStaffClefs(1);
  DrawStaffKeySignature(1);
  // Stepped once a tick for the whole page, before the voices are drawn.
  StepWobble(WobbleCounter);
  DrawExploreChordName();
  DrawExploreInstructions();
  DrawInversionMatrixFrame();
  DrawChordsIntroLessonPageButtons();
  DrawChordsIntroLessonInversionMatrix();
  DrawOpenList();
  DrawHintBarMedium(4, "To hear a chord click in the matrix");
  SwapAndTick();
  // The page waits for the learner, so its frame runs round from 900 back to 10. It goes on
  // through the page buttons and not by time.
  if (Frame() > 900)
    SetChordsIntroLessonFrame(10);
  else
    AdvanceChordsIntroLessonFrame();
}

// --- chapter 7: the inversion quiz --------------------------------------------------------

namespace {
// One row for each inversion. Each row takes the lowest step of the row above and sets it an
// octave higher on top: C4 moves up to C5, then E4 to E5.
constexpr int32_t kPositionSteps[3][3] = {{C4, E4, G4}, {E4, G4, C5}, {G4, C5, E5}};

// The quiz pictures are loaded at once when the learner paged past their loading.
void EnsureInversionQuizPictures() {
  LoadNarratedImageSetAtOnce(L.Images10);
  LoadNarratedImageSetAtOnce(L.Images28);
}
// The same over a few ticks, before a frame that draws them.
bool InversionQuizPicturesReady() { return NarratedImageSetsReady({&L.Images10, &L.Images28}); }

// Marks on the ladder the steps of the inversion that was played. The index comes from
// InversionQuizPlayed, which the quiz's set-up brings into 0 to 2 before anything is drawn.
void DrawInversionLadderMarks() {
  const int32_t* steps = kPositionSteps[L.InversionQuizPlayed];
  const int32_t state = ChordPlaybackState;
  const bool vibrating = ChordPlaybackCountdown != 0;
  // An arpeggio lights the note that sounds.
  for (int32_t k = 0; k < 3; ++k) {
    // In playback states 15, 16 and 18 a single note sounds: the lowest, the middle or the
    // highest. State 16, for example, gives lit 1, and just the middle step is drawn. In any other
    // state lit is ignored and all three steps appear.
    const bool arpeggio = state == 15 || state == 16 || state == 18;
    const int32_t lit = state == 15 ? 0 : (state == 16 ? 1 : 2);
    if (!arpeggio || lit == k)
      DrawChordsIntroLessonStringSegment(243, steps[k], !vibrating, vibrating ? Frame() % 3 : 0);
  }
}
}  // namespace

void RunChordsIntroInversionQuiz() {
  if (!L.ChapterPrepared) {
    // Leaving before ChapterPrepared is set makes the next tick try again, so the set-up waits
    // here until the pictures are ready.
    if (!InversionQuizPicturesReady()) return;
    FixedTickReference = 0;
    L.ChapterPrepared = true;
    EnsureInversionQuizPictures();
    MarkSoundingVoices = false;
    // 4 means not answered, because 0, 1 and 2 are the inversions themselves.
    L.InversionQuizAnswer = 4;
    L.InversionQuizReferencePlaying = false;
    L.InversionQuizLadderShown = false;
    // The play buttons are counted from 1, so entry 0 is left alone.
    for (int32_t k = 1; k <= 3; ++k) {
      L.InversionPlay[k].On = 1;
      L.InversionPlay[k].Kind = PushButton;
    }
    for (ButtonRecord& b : L.InversionAnswers) b.Kind = PushButton;
    CurrentKey = 0;
    SetKeyAccidentals(0);
    // A new inversion is drawn only when no valid one is stored. After a wrong answer the stored
    // value is still there, so the learner hears the same question again.
    if (L.InversionQuizPlayed < 0 || L.InversionQuizPlayed > 2) L.InversionQuizPlayed = RandomBelow(3);
    ResetVoices(27);
    SetDominant7Voices(27, L.InversionQuizPlayed);
    StopAllVoices();
    SetActiveVoiceCount(3);
    StartChordPlayback(13, 10);
    SaveVoicesA();
    PointsToEarn = 24;
    DrawPointsToEarn();
    glColor4f(0, 0, 0.8f, 0.4f);
    OutlineRect(705, 130, 1095, 420, -6);
    return;
  }
  if (HandOverPendingAction()) return;
  DrawTitle("introduction: ", 300, 600);
  DrawChordsIntroLessonPicture(6);
  DrawChordsIntroLessonPicture(19);
  // The ladder marks would be wrong while the reference plays, as they show the question's chord
  // and the countdown then belongs to another sound.
  if (L.InversionQuizLadderShown && !L.InversionQuizReferencePlaying) DrawInversionLadderMarks();
  DrawChordsIntroLessonStaff(600, false);
  // The three columns are root position, first and second inversion: 27 moves up 12 to 39, then 31
  // moves up to 43. The last argument is 0 because a triad has no fourth note.
  DrawPitchesAtX(735, 0, 27, 31, 34, 0);
  DrawPitchesAtX(800, 0, 31, 34, 39, 0);
  DrawPitchesAtX(865, 0, 34, 39, 43, 0);
  // 65 and 130 are the distances of the second and third column from the first one at x 735, so
  // these numbers must change together with the columns.
  DrawRedNoteMarker(65, 0);
  DrawRedNoteMarker(130, 0);
  DrawPointsToEarn();
  DrawQuestionBox("Which of the three displayed", "C Major chords was played?", nullptr);
  DrawBitmapText(TextFont, "Play:", 76, 109);
  DrawChordsIntroLessonPageButtons();
  DrawChordsIntroLessonInversionButtons();
  DrawHintBarMedium(4, "Click the heard inversion");
  SwapAndTick();
  // The countdown reaches 0 when the sound has ended, and from the next tick on the ladder marks
  // may appear again.
  if (ChordPlaybackCountdown == 0) L.InversionQuizReferencePlaying = false;
  // Any answer leads on, right or wrong. The next chapter compares it with the inversion played
  // and comes back here if they differ.
  if (L.InversionQuizAnswer != 4) {
    // The set-up switched this marking off for the quiz, so it is switched on again before
    // leaving.
    MarkSoundingVoices = true;
    NextChapter();
  } else {
    AdvanceWaitingFrame();
  }
}

// --- chapter 8: the verdict and a third on top ----------------------------------------------

namespace {
// Clips 137 .. 148, one a scene.
constexpr Scene kAddingScenes[] = {
    {12395, 137, 850, 135, "There are other names|for triads", false},
    {12444, 138, 850, 135, "which do not consist of|stacked thirds only.", false},
    {12517, 139, 850, 135, "For example, suspended|chords.", false},
    {12587, 140, 850, 135, "We will not go deeper|into them in this|lesson.", false},
    {12675, 141, 452, 365, "What happens if we add|yet another third", false},
    {12738, 142, 512, 225, "on top of a triad?", false},
    {12785, 143, 542, 225, "In this sample, the|distance we measure", false},
    {12842, 144, 560, 160, "from the root note C,|below,", false},
    {12884, 145, 560, 160, "to the added note B is|a major seventh interval.", false},
    {12964, 146, 672, 265, "Therefore, the chord is|called a C major seventh|chord, or C major seven.", true},
    {13075, 147, 792, 135, "Now we have three thirds|stacked on each other.", false},
    {13158, 148, 792, 135, "How many combinations of|three stacked thirds,|minor or major, exist?", false},
};

// The page builds up in steps: the picture changes at 12706, 12842 and 12964, and the ladder gets
// its fourth step at 12706, while the staff follows at 12738 with the words "on top of a triad?".
void DrawAddingPage(int32_t f) {
  const int32_t picture = f <= 12705 ? 26 : (f <= 12841 ? 27 : (f <= 12963 ? 28 : 29));
  DrawChordsIntroLessonSet28Picture(picture);
  Step(C4, false);
  Step(E4, false);
  Step(G4, false);
  if (f >= 12706) Step(B4, false);
  DrawChordsIntroLessonStaff(800, false);
  // Both branches pass the same four pitches. What differs is the number of active voices, three
  // before frame 12738 and four from then on.
  if (f < 12738) {
    SetActiveVoiceCount(3);
    DrawPitchesAtX(935, 0, 27, 31, 34, 38);
  } else {
    SetActiveVoiceCount(4);
    DrawPitchesAtX(935, 0, 27, 31, 34, 38);
  }
}

// Frame 12271 sounds the answer, the next ones load under a bar, and 12273 jumps to
// QuizReturnFrame. Up to 12354 the quiz page stays up with the chosen chord wobbling; from 12355
// the mascot gives the verdict. The work tied to a single frame must stay on frames that the jump
// does not pass over.
void RunInversionVerdict(int32_t f) {
  const bool right = L.InversionQuizAnswer == L.InversionQuizPlayed;
  if (f == 12271) {
    StopFilmClip();
    StopSource(Sources[4]);
    EnsureInversionQuizPictures();
    // An answer outside the three inversions ends the program with its own stop code, since no
    // chord can be built for it.
    if (L.InversionQuizAnswer < 0 || L.InversionQuizAnswer > 2)
      StopProgram(L.InversionQuizAnswer, kStopChordsIntroInversionAnswer);
    // The chord heard here is the one the learner clicked, not the one that was asked, so a wrong
    // choice can be compared by ear.
    SetDominant7Voices(27, L.InversionQuizAnswer);
    StopAllVoices();
    SetActiveVoiceCount(3);
    StartChordPlayback(11, 0);
    SaveVoicesA();
  }
  // The range is checked on frame 12271 alone, while the buttons are indexed on each tick; the
  // clamp keeps that index inside the array.
  const int32_t answer = std::clamp(L.InversionQuizAnswer, 0, 2);
  // The chosen button is yellow until the verdict. From 12355 a right one turns green, and a wrong
  // one stays yellow.
  L.InversionAnswers[answer].Kind = YellowFilledButton;
  if (f == 12315 || f == L.QuizReturnFrame) StopFilmClip();
  if (f == 12355) PlayNarratorClip(L.Clips, ChordsIntroClipIndex(right ? "Good" : "TryAgain"), f);
  if (f >= 12355 && right) L.InversionAnswers[answer].Kind = GreenFilledButton;
  if (f <= 12354) {
    DrawChordsIntroLessonPicture(6);
    DrawChordsIntroLessonPicture(19);
    DrawChordsIntroLessonStaff(600, false);
    static constexpr int32_t kX[3] = {735, 800, 865};
    static constexpr int32_t kP[3][3] = {{27, 31, 34}, {31, 34, 39}, {34, 39, 43}};
    // Only the clicked column moves, and it stops with the sound because the countdown is then 0.
    for (int32_t k = 0; k < 3; ++k)
      WobblingColumn(kX[k], kP[k][0], kP[k][1], kP[k][2], 0, k == answer && ChordPlaybackCountdown != 0);
    DrawPointsToEarn();
    DrawQuestionBox("Which of the three displayed", "C Major chords was played?", nullptr);
    DrawBitmapText(TextFont, "Play:", 76, 109);
    DrawChordsIntroLessonInversionButtons();
    if (f <= 12274) LoadingBar(f, 12271, 4);
  } else {
    DrawInversionQuizPage();
    Verdict(850, 135, 900, 305, right, false, DrawChordsIntroLessonAddingMascot);
  }
  if (f == 12273) {
    RestartTickGrid();
    SetChordsIntroLessonFrame(L.QuizReturnFrame);
  }
}
}  // namespace

void RunChordsIntroAdding() {
  if (HandOverPendingAction()) return;
  const int32_t f = Frame();
  if (f < 12271) {  // the chapter's film begins with the verdict
    DrawTitle("introduction: ", 300, 600);
    SetChordsIntroLessonFrame(12271);
    FinishNarratedFrame();
    return;
  }
  const int32_t g = f;
  // Returning here leaves the frame number at 12271, so the same tick is tried again until the
  // pictures are ready and the work of that frame is not lost.
  if (g == 12271 && !InversionQuizPicturesReady()) return;
  // The title moves right to x 582 at 12675, the frame on which the page with the ladder replaces
  // the quiz page.
  DrawTitle("introduction: ", g < 12675 ? 300 : 582, g < 12675 ? 600 : 1100, g < 12675 ? 25 : 577);
  if (g <= 12394) {
    RunInversionVerdict(g);
  } else {
    const Scene& s = *SceneAt(kAddingScenes, std::size(kAddingScenes), std::min(g, 13263));
    // True for one tick of each scene, so its clip starts once.
    if (g == s.first) StartScene(s);
    if (g <= 12674) {
      DrawInversionQuizPage();
      DrawMascotAndBubble(s, DrawChordsIntroLessonAddingMascot);
    } else {
      DrawAddingPage(g);
      // From 13264 the page stays up without the mascot until the chapter ends at 13268.
      if (g <= 13263) {
        Scene shown = s;
        // Halfway through the clip the mascot moves up and the words change. This is a changed
        // copy and not a new row, because a new row would start or stop a clip while clip 145 is
        // still speaking.
        if (s.first == 12884 && g >= 12915) shown = {12884, 145, 607, 257, "is a Major 7", false};
        DrawMascotAndBubble(shown, DrawChordsIntroLessonAddingMascot);
      }
    }
  }
  FinishNarratedFrame();
  // A wrong answer leaves on the verdict's last frame. A right one runs on to 12395, where the
  // narrated scenes begin.
  if (g == 12394 && L.InversionQuizAnswer != L.InversionQuizPlayed)
    BackToQuiz();
  else if (g >= 13268)
    NextChapter();
}

// --- chapter 9: the seventh-count quiz ----------------------------------------------------

namespace {
void DrawSeventhCountQuestion() {
  // Drawn by the quiz and by the verdict after it, so the question stays unchanged on the window
  // when the chapter changes.
  DrawChordsIntroLessonSet28Picture(29);
  DrawChordsIntroLessonStaff(800, false);
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.8f, 0.8f, 0.8f, 0.4f);
  FillRect(705, 130, 1095, 420, -7);
  DrawQuestionBox("How many combinations with repetition", "for 3 stacked up thirds - minor or Major -",
                  "are possible?");
}
}  // namespace

void RunChordsIntroSeventhCountQuiz() {
  if (!L.ChapterPrepared) {
    // As in the inversion quiz, the flag is still false here, so the set-up starts over on the
    // next tick.
    if (!InversionQuizPicturesReady()) return;
    L.ChapterPrepared = true;
    L.WaitWrapFrame = 1000;
    L.SeventhCountAnswer = 0;
    for (ButtonRecord& b : L.SeventhCounts) b.Kind = PushButton;
    L.Instrument = 1;
    EnsureInversionQuizPictures();
    return;
  }
  if (HandOverPendingAction()) return;
  DrawTitle("Exercise: ", 615, 1100, 610);
  DrawSeventhCountQuestion();
  DrawChordsIntroLessonPageButtons();
  DrawChordsIntroLessonSeventhCountButtons();
  DrawHintBarMedium(4, "Click the number of possible combinations");
  SwapAndTick();
  // 0 means not answered. The count itself is judged in chapter 10, which expects 8.
  if (L.SeventhCountAnswer != 0)
    NextChapter();
  else
    AdvanceWaitingFrame();
}

// --- chapter 10: seventh chords -------------------------------------------------------------

namespace {
// Clips 150 .. 181, one a narrated scene; the chord scenes play none.
constexpr Scene kSeventhScenes[] = {
    {13489, 150, 950, 200, "Listen to the eight|combinations, one after|the other.", true},
    {13564, 0, 0, 0, nullptr, false},  // the mascot walks down the table (below)
    {13996, 151, 950, 200, "As you can see, the distance|from the root note to the top|note of each chord", true},
    {14102, 152, 950, 200, "is always a seventh|interval.", true},
    {14150, 153, 950, 200, "Therefore the name seventh|chord, for all of them.", true},
    {14230, 154, 950, 200, "The last entry is not|really a seventh chord.", true},
    {14305, 155, 950, 200, "It is an augmented triad,|with its root note repeated|one octave higher, on top.", true},
    {14474, 156, 950, 200, "Remember: an augmented|seventh sounds the same|as an octave.", true},
    {14582, 157, 950, 200, "Not in the list: the|augmented seventh chord, its|top interval a major second.", true},
    {14743, 158, 950, 200, "We add an extra entry for|it at the bottom of the|table.", true},
    {14841, 0, 950, 200, nullptr, true},
    // The picture table fills the window: the mascot stands beside it at the
    // right edge, and no bubble covers its rows.
    {14906, 159, 988, 100, nullptr, false},
    {15035, 160, 950, 200, "With four notes, we can make|three different inversions|of a chord.", true},
    {15124, 161, 300, 180, "Listen to the inversions,|starting in root position.|Here is the C major seventh.", false},
    {15265, 0, 300, 180, nullptr, false},
    {15553, 162, 300, 180, "The fourth inversion brings|us back to the root position,|one octave higher.", false},
    {15691, 163, 300, 180, "As with triads, there exist|other chords with four notes,", false},
    {15796, 164, 300, 180, "which do not consist of|stacked thirds only.", false},
    {15877, 165, 300, 180, "A somehow special case is|coming next. Let me show it|to you.", false},
    {15974, 166, 300, 180, "The harmonic seventh chord is|written like a dominant|seventh chord,", false},
    {16140, 167, 300, 180, "However, it can only be|played in its true form", false},
    {16217, 168, 300, 180, "which support the just|intonation, like the voice.", false},
    {16298, 169, 300, 180, "The harmonic seventh chord|consists of the root, a major|third,", false},
    {16394, 170, 300, 180, "a major third, a perfect|fifth, and the harmonic|seventh interval on top.", false},
    {16511, 171, 300, 180, "The harmonic seventh interval|has the frequency ratio of|seven to four.", false},
    {16627, 172, 300, 180,
     "Keep in mind: just intonation|means whole number ratios. The|piano only comes close to them.", false},
    {16829, 173, 930, 240, "I have put the ratios of our|chromatic scale in this table|as a reference.", true},
    {17012, 174, 930, 240, "For a fundamental of C4,|the frequencies of both|chords in hertz.", true},
    {17171, 175, 930, 240, "Now listen to the equal|tempered chord first, played|with sine tones.", true},
    {17272, 0, 930, 240, nullptr, true},
    {17312, 176, 930, 240, "And now to the harmonic|seventh chord.", true},
    {17380, 0, 930, 240, nullptr, true},
    {17420, 177, 930, 240, "And now one immediately|after the other, to compare.", true},
    {17493, 0, 930, 240, nullptr, true},
    {17593, 178, 930, 240, "This shows the value of just|intonation: singers and string|players can use it.", true},
    {17782, 179, 930, 200, "See what Wikipedia says|about the harmonic seventh,|on the text page.", true},
    {18074, 180, 930, 200, "After this excursion, we go|back to the equal tempered|scale.", true},
    {18178, 181, 930, 200,
     "In the next exercise, the staff|shows three notes of a seventh|chord. Find the fourth.", true},
    {18319, 0, 930, 200, nullptr, true},
};

// Entry k builds the chord whose pitches stand in row k of kSeventhPitches, so the sound and the
// notes agree only while both tables keep the same order. The ninth entry is the extra chord
// outside the eight combinations.
void (*const kSeventhBuilders[9])(int32_t, int32_t) = {
    SetDim7VoicesInv,      SetHalfDim7VoicesInv, SetMinor7VoicesInv,   SetMinorMajor7VoicesInv, SetDominant7VoicesInv,
    SetMajor7VoicesInv,    SetAugMajor7VoicesInv, SetAugOctaveVoicesInv, SetAug7VoicesInv};
// With minor as 3 half steps and major as 4, the first eight rows count through all 2 x 2 x 2
// stacks in order: 3-3-3, 3-3-4, 3-4-3 and so on to 4-4-4, which reaches 39, the octave. The ninth
// row ends with a step of 2 instead, from 35 to 37, and is therefore no stack of thirds.
constexpr int32_t kSeventhPitches[9][4] = {{27, 30, 33, 36}, {27, 30, 33, 37}, {27, 30, 34, 37},
                                           {27, 30, 34, 38}, {27, 31, 34, 37}, {27, 31, 34, 38},
                                           {27, 31, 35, 38}, {27, 31, 35, 39}, {27, 31, 35, 37}};

// Draws the first count columns, 65 apart from x 530. Pass -1 for wobbling when none sounds. The
// ninth column is drawn by the chapter itself at 530 + 65 * 8 = 1050.
void DrawSeventhColumns(int32_t count, int32_t wobbling) {
  for (int32_t k = 0; k < count; ++k) {
    const int32_t* p = kSeventhPitches[k];
    WobblingColumn(530 + 65 * k, p[0], p[1], p[2], p[3], k == wobbling);
  }
}

// The sine chord of the demonstration: the dominant seventh's voices with
// each tone's frequency and length set.
void PlaySineChord(const double hz[4]) {
  // The builder comes first, then the loop writes each tone's frequency over what was built.
  // Voices are counted from 1 and the frequencies from 0, hence the k - 1. The array must hold
  // four values.
  SetDominant7VoicesInv(27, 0);
  for (int32_t k = 1; k <= 4; ++k) {
    LiveVoices[k].ToneFrequency = hz[k - 1];
    LiveVoices[k].ToneMs = 2000;
  }
  StopAllVoices();
  SetActiveVoiceCount(4);
  StartChordPlayback(11, 0);
  SaveVoicesA();
}

// Each chord takes 48 frames: silence, its column one frame later, its sound four frames after
// that, and wobbling until the next silence. Chord 2 stops the previous one at 13708, appears at
// 13709, sounds from 13713 and wobbles up to 13755.
void DrawEightCombinations(int32_t f) {
  int32_t revealed = 0;
  for (int32_t k = 0; k < 8; ++k) {
    if (f == 13612 + 48 * k) StopAllVoices();
    if (f == 13617 + 48 * k) PlayFour(kSeventhBuilders[k], 27, 0);
    if (f >= 13613 + 48 * k) revealed = k + 1;
  }
  bool rows[8];
  for (int32_t k = 0; k < 8; ++k) rows[k] = k < revealed;
  DrawSeventhChordTableReveal(rows);
  DrawChordsIntroLessonPicture(22);
  DrawChordsIntroLessonStaff(400, false);
  // Before the first chord nothing is revealed and this is -1, so it has to be tested before it is
  // used as a column.
  const int32_t current = revealed - 1;
  const bool wobbling = current >= 0 && f <= 13659 + 48 * current;
  DrawSeventhColumns(revealed, wobbling ? current : -1);
  // Counts the chords that have begun after the first one. At frame 13709 two marks, 13660 and
  // 13708, are passed, so the mascot stands 46 lower, at 184. It takes its step on the same frame
  // as the new column appears.
  int32_t down = 0;
  for (int32_t m = 13660; m <= 13948; m += 48)
    if (f > m) ++down;
  // Beside the table's right edge, row by row as the chords sound.
  DrawChordsIntroLessonSeventhMascot(880, 230 - 23 * down, f);
}

// The same 48-frame pattern as for the eight combinations, for four positions of one chord and
// then its root position an octave higher. The last column wobbles until 15552, just before the
// next part takes over at 15553.
void DrawSeventhInversions(int32_t f) {
  static constexpr int32_t kColumns[5][4] = {
      {27, 31, 34, 38}, {31, 34, 38, 39}, {34, 38, 39, 43}, {38, 39, 43, 46}, {39, 43, 46, 50}};
  for (int32_t k = 0; k < 5; ++k) {
    if (f == 15313 + 48 * k) StopAllVoices();
    if (f == 15318 + 48 * k) {
      // There is no fourth inversion to build: raising all four notes gives the root position
      // again, so the last chord starts from root 27 + 12 = 39.
      if (k < 4)
        PlayFour(SetMajor7VoicesInv, 27, k);
      else
        PlayFour(SetMajor7VoicesInv, 39, 0);
    }
  }
  DrawChordsIntroLessonPicture(21);
  DrawChordsIntroLessonStaff(600, false);
  for (int32_t k = 0; k < 5; ++k) {
    if (f < 15314 + 48 * k) continue;
    const int32_t* p = kColumns[k];
    WobblingColumn(735 + 65 * k, p[0], p[1], p[2], p[3], f <= 15360 + 48 * k);
  }
}

// Frames 15974 on: the dominant seventh column and, from 16829, the table with the harmonic column.
void DrawHarmonicPart(int32_t f) {
  // Each chord sounds once by itself and then both follow each other, at 17493 and 17533, just 40
  // frames apart so that the ear can compare them.
  if (f == 17272) PlaySineChord(kEqualTemperedSeventhHz);
  if (f == 17380) PlaySineChord(kHarmonicSeventhHz);
  if (f == 17493) PlaySineChord(kEqualTemperedSeventhHz);
  if (f == 17533) PlaySineChord(kHarmonicSeventhHz);
  const bool sounding = ChordPlaybackCountdown != 0;
  // The countdown tells that something sounds but not which of the two chords, so the frame ranges
  // choose the column. They have to be moved together with the start frames above.
  const bool harmonicSounds = sounding && ((f >= 17380 && f <= 17419) || (f >= 17533 && f <= 17592));
  const bool equalSounds = sounding && ((f >= 17272 && f <= 17311) || (f >= 17493 && f <= 17532));
  DrawChordsIntroLessonStaff(1, false);
  WobblingColumn(190, 27, 31, 34, 37, equalSounds);
  if (f >= 16829) {
    // Both columns carry the same four pitches, because the harmonic seventh is written like the
    // dominant seventh. The difference lies in the frequencies alone.
    WobblingColumn(685, 27, 31, 34, 37, harmonicSounds);
    if (f < 17782) DrawHarmonicSeventhTable();
  }
  if (f >= 17782) {
    DrawHarmonicSeventhTextPage();
    glColor4f(0, 0, 0, 0.5f);
    DrawBitmapText(TextFont, "7", 675, 545);
  }
}

// The title's underline is shortened while the staff of the table and inversion pages stands
// beside it, and runs the full width before and after them.
int32_t SeventhUnderlineEnd(int32_t f) {
  if (f <= 13563 || f >= 15974) return 1100;
  if (f <= 14905) return 480;
  return 600;
}

// Frame 13343 silences the quiz, 13344 loads the pictures and 13345 jumps to 13385, so the frames
// between are passed over. The chime plays at 13385 and the spoken verdict at 13425.
void RunSeventhCountVerdict(int32_t f) {
  const bool right = L.SeventhCountAnswer == 8;
  if (f == 13343) {
    StopFilmClip();
    StopSource(Sources[4]);
  }
  if (f == 13344) LoadNarratedImageSetAtOnce(L.Images31);
  // The chime sounds whole: the verdict's clip waits for it.
  if (f == 13385) PlayNarratorClip(L.Clips, ChordsIntroClipIndex("DingDong"), f);
  if (f == 13425) PlayNarratorClip(L.Clips, ChordsIntroClipIndex(right ? "Good" : "PleaseTryAgain"), f);
  DrawSeventhCountQuestion();
  // The five buttons offer 5 to 9, so the index is the answer minus 5. The right answer 8 is
  // button 3, the one that turns green below.
  if (L.SeventhCountAnswer >= 5 && L.SeventhCountAnswer <= 9)
    L.SeventhCounts[L.SeventhCountAnswer - 5].Kind = YellowFilledButton;
  if (f >= 13425 && right) L.SeventhCounts[3].Kind = GreenFilledButton;
  DrawChordsIntroLessonSeventhCountButtons();
  if (f <= 13384) LoadingBar(f, 13343, 2);
  if (f >= 13425) Verdict(800, 160, 810, 330, right, true, DrawChordsIntroLessonSeventhMascot);
  if (f == 13345) {
    RestartTickGrid();
    SetChordsIntroLessonFrame(13385);
  }
}
}  // namespace

void RunChordsIntroSeventhChords() {
  if (HandOverPendingAction()) return;
  const int32_t f = Frame();
  // Holds the frame at 13344 until the pictures are ready. Nothing is drawn or advanced meanwhile.
  if (f == 13344 && !NarratedImageSetsReady({&L.Images31})) return;
  if (f <= 13488) {
    DrawTitle("introduction: ", 582, 1100, 577);
    RunSeventhCountVerdict(f);
    FinishNarratedFrame();
    // A wrong count goes back to the quiz after this frame is finished, and with the right one the
    // next tick enters the narrated scenes at 13489.
    if (f == 13488 && L.SeventhCountAnswer != 8) BackToQuiz();
    return;
  }
  // The picture table fills the window during these frames, so no title is drawn.
  if (f >= 14906 && f <= 15034)
    DrawTitle(nullptr, 245);
  else
    DrawTitle("introduction: ", 245, SeventhUnderlineEnd(f), 25);
  const Scene& s = *SceneAt(kSeventhScenes, std::size(kSeventhScenes), f);
  // The row at 18319 ends the table and is no scene: on that frame the chapter leaves, and nothing
  // is started or stopped for it.
  if (f == s.first && s.first != 18319) StartScene(s);
  bool rows[8] = {true, true, true, true, true, true, true, true};
  if (f < 13564) {
    bool none[8] = {};
    DrawSeventhChordTableReveal(none);
  } else if (f < 13996) {
    DrawEightCombinations(f);
  } else if (f < 14906) {
    if (f == 13996) StopAllVoices();
    // The extra chord sounds for 40 frames, from 14841 until it is stopped at 14881. Its column is
    // already on the staff from 14743.
    if (f == 14841) PlayFour(SetAug7VoicesInv, 27, 0);
    if (f == 14881) StopAllVoices();
    if (f < 14622)
      DrawSeventhChordTableReveal(rows);
    else
      DrawSeventhChordTable();
    DrawChordsIntroLessonPicture(22);
    DrawChordsIntroLessonStaff(400, false);
    DrawSeventhColumns(8, -1);
    if (f >= 14743) {
      const int32_t* p = kSeventhPitches[8];
      WobblingColumn(1050, p[0], p[1], p[2], p[3], f >= 14841 && ChordPlaybackCountdown != 0);
    }
    if (f >= 14102 && f <= 14149) DrawChordsIntroLessonSmallPicture(4, 490, 80, 0, 0);
    if (f >= 14150 && f <= 14229) DrawChordsIntroLessonSmallPicture(4, 697, 80, 0, 0);
  } else if (f < 15035) {
    DrawSeventhChordGraphicTable();
  } else if (f < 15124) {
    DrawSeventhChordTable();
    DrawChordsIntroLessonStaff(600, false);
  } else if (f < 15265) {
    DrawChordsIntroLessonStaff(600, false);
    SetActiveVoiceCount(4);
    DrawPitchesAtX(735, 0, 27, 31, 34, 38);
  } else if (f < 15553) {
    DrawSeventhInversions(f);
  } else if (f < 15691) {
    if (f == 15553) StopAllVoices();
    DrawMajorSeventhInversionsFigure();
    // The chord glides from the first inversion column to the fifth: 260 is 4 times the column
    // distance of 65. At frame 15607 half of the 108 frames are over, so x is 735 + 130 = 865.
    // From 15661 it rests at 995.
    const int32_t x = f <= 15660 ? 735 + static_cast<int32_t>(std::nearbyint((f - 15553) * 260 / 108.0)) : 995;
    DrawPitchesAtX(x, 0, 27, 31, 34, 38);
  } else if (f < 15974) {
    DrawMajorSeventhInversionsFigure();
  } else {
    DrawHarmonicPart(f);
  }
  if (f <= 18318) DrawMascotAndBubble(s, DrawChordsIntroLessonSeventhMascot);
  FinishNarratedFrame();
  if (f == 18319) {
    // 0 makes the next chapter draw a new question. A return after a wrong answer does not pass
    // here, so the old question is kept.
    L.MissingNoteQuality = 0;
    NextChapter();
  }
}

// --- chapter 11: the missing-note quiz ----------------------------------------------------

namespace {
void BuildMissingNoteChord() {
  const MissingNoteRow* row = MissingNoteRowOfQuality(L.MissingNoteQuality);
  // A quality outside the table ends the program with its own stop code, since there would be no
  // chord to ask about.
  if (row == nullptr) StopProgram(L.MissingNoteQuality, kStopChordsIntroMissingQuality);
  row->build(27, 0);
  SetActiveVoiceCount(4);
}

// Measures the copy of the chord made in the quiz's set-up, so the brackets do not depend on what
// the live voices hold meanwhile. The copy counts from 0 and the live voices from 1. At x 380
// stand the three thirds, at 405 the fifth with the third above it, and at 430 the whole seventh.
void DrawMissingNoteBrackets() {
  const VoiceRecord* v = L.MissingNoteChord;
  auto bracket = [&](int32_t lower, int32_t upper, int32_t x) {
    DrawIntervalBracket(lower, upper, upper, x, v[lower].StaffCode, v[upper].StaffCode - v[lower].StaffCode);
  };
  bracket(0, 1, 380);
  bracket(1, 2, 380);
  bracket(2, 3, 380);
  bracket(0, 2, 405);
  bracket(2, 3, 405);
  bracket(0, 3, 430);
}

void DrawMissingNotePage(bool feedback) {
  DrawGrandStaffLines(1, 500, 0);
  DrawStaffClefs(1);
  DrawStaffKeySignature(1);
  // While the question is open, the tone asked for, 1 to 4, is passed on to be left out of the
  // staff. After an answer 0 is passed and the chord appears complete.
  if (!feedback || L.MissingNoteAnswer == 0)
    DrawVoicesOnStaff(false, 0, L.MissingNoteTone, 0, 0);
  else
    DrawVoicesOnStaff(false, 0, 0, 0, 0);
  if (L.MissingNoteIntervalsShown) DrawSeventhIntervalPanel();
  if (L.MissingNoteBracketsShown) DrawMissingNoteBrackets();
  DrawPointsToEarn();
  const MissingNoteRow* row = MissingNoteRowOfQuality(L.MissingNoteQuality);
  glDisable(GL_TEXTURE_2D);
  // The box stands clear above the top note button (C5, y 409..427).
  glColor4f(0, 0, 0.8f, 0.4f);
  OutlineRect(705, 432, 1095, 532, -6);
  glColor4f(0, 0, 0, 0.5f);
  DrawBitmapText(TextFont, feedback ? "click the missing note" : "Click the missing note", 710, 507);
  DrawBitmapText(TextFont, "to complete the ", 710, 487);
  DrawBitmapText(TextFont, row != nullptr ? row->name : "", 710, 467);
  DrawBitmapText(TextFont, "in root position", 710, 447);
}
}  // namespace

void RunChordsIntroMissingNoteQuiz() {
  if (!L.ChapterPrepared) {
    // Skipped after a wrong answer, when quality, tone and right button are still stored and the
    // same question is asked again.
    if (L.MissingNoteQuality == 0) {
      const MissingNoteRow& drawn = MissingNoteRowOfDraw(RandomBelow(8));
      L.MissingNoteQuality = drawn.quality;
      L.MissingNoteTone = RandomBelow(4) + 1;
      // The tone counts from 1 and the answers from 0. Draw 3 with tone 4, for example, asks for
      // the seventh of the C major seventh chord, and the right button is number 1.
      L.MissingNoteCorrect = drawn.answers[L.MissingNoteTone - 1];
    }
    BuildMissingNoteChord();
    // Saved before anything else sounds, because later playback may use the live voices for other
    // notes.
    for (int32_t k = 0; k < 4; ++k) L.MissingNoteChord[k] = LiveVoices[k + 1];
    L.MissingNoteIntervalsShown = false;
    L.MissingNoteBracketsShown = false;
    for (int32_t k = 1; k <= 3; ++k) {
      L.NotePlay[k].On = 1;
      L.NotePlay[k].Kind = PushButton;
    }
    for (ButtonRecord& b : L.NoteAnswers) b.Kind = PushButton;
    // All four voices sound, including the one that the staff leaves out, so the missing note can
    // be found by ear.
    StartChordPlayback(11, 0);
    SaveVoicesA();
    PointsToEarn = 20;
    L.MissingNoteAnswer = 0;
    // Unlike the other quizzes, this set-up does not return, and the first tick already draws the
    // page.
    L.ChapterPrepared = true;
  }
  if (HandOverPendingAction()) return;
  DrawTitle("Exercise: ", 300);
  DrawMissingNotePage(false);
  DrawChordsIntroLessonPageButtons();
  DrawChordsIntroLessonNoteButtons();
  DrawHintBarMedium(4, "Click the needed note");
  SwapAndTick();
  AdvanceChordsIntroLessonFrame();
  // Any nonzero answer leads on to the verdict. Without one the frame runs round from 1120 to 1
  // and the quiz waits.
  if (L.MissingNoteAnswer != 0)
    NextChapter();
  else if (Frame() > 1120)
    SetChordsIntroLessonFrame(1);
}

// --- chapter 12: beyond seventh chords, summary and end -----------------------------------

namespace {
// Clips 182 .. 238; the scenes from 24099 and 24251 play none.
constexpr Scene kBeyondScenes[] = {
    {18524, 182, 900, 200, "Okay. What happens if we|stack even more thirds|on top?", false},
    {18627, 183, 900, 200, "We get, of course, much|larger numbers of|combinations.", false},
    {18718, 184, 900, 200, "For now we concentrate on|the common chords: the|triads and seventh chords.", false},
    {18872, 185, 900, 200, "Remember, a minor third has|three half steps between|its notes,", false},
    {18962, 186, 900, 200, "and a major third has four|half steps between them.", false},
    {19044, 187, 900, 200, "Just for the record, here|is what happens when we|keep adding thirds.", false},
    {19184, 188, 900, 200, "There are ninth, eleventh,|thirteenth and even|fifteenth chords.", false},
    {19310, 189, 880, 120, "Adding a third to a|fifteenth chord", false},
    {19363, 190, 880, 120, "brings us back to the|starting note,", false},
    {19421, 191, 880, 120, "but two octaves higher|than before.", false},
    {19481, 192, 900, 200, "Besides tertian chords,|which are built from thirds,", true},
    {19569, 193, 900, 200, "there are also secundal|chords, built from seconds,|and quartal chords.", true},
    {19770, 194, 900, 200, "That's it for now!", false},
    {19811, 195, 780, 180, "Chord progression, the order|of the chords in a piece|of music,", false},
    {19924, 196, 780, 180, "is used by composers to|build tonal harmony, with|the scale degrees of a key.", false},
    {20050, 197, 780, 180, "At first glance, all seven|triads of C major look|alike.", false},
    {20143, 198, 780, 180, "But only the capital|numerals, one, four and|five, are major triads.", false},
    {20312, 199, 780, 180, "The lower case numerals,|two, three and six, mark|the minor triads.", false},
    {20427, 200, 780, 180, "The last triad, with the|small circle, is the|diminished triad on B.", false},
    {20562, 201, 780, 180, "Let us go back to two|single notes.", false},
    {20629, 202, 780, 180, "See what we can find out|about two sounds, and how|they differ.", false},
    {20720, 203, 780, 180, "How can we differentiate|two sounds from each other?", false},
    {20800, 204, 780, 180, "First: location. Left or|right.", false},
    {20977, 205, 780, 180, "Second: pitch. Low or|high.", false},
    {21108, 206, 780, 180, "Third: loudness. Soft or|loud.", false},
    {21245, 207, 780, 180, "Fourth: instrument. A sine|tone first, then a flute.", false},
    {21466, 208, 780, 180, "Fifth: phase shift. Two|identical sounds started|at different times.", false},
    {21660, 209, 0, 430, "To illustrate the effect|of phase shift,", false},
    {21717, 210, 0, 430, "I will take two sound|sources, both playing the|same sine wave.", false},
    {21838, 211, 0, 430, "Example one: sound sources|without phase shift.", false},
    {21969, 212, 0, 430, "The sounds add up, and we|hear a stronger sound.", false},
    {22077, 213, 0, 430, "Example two: the phase|shift is 180 degrees.", false},
    {22185, 214, 0, 430, "The sounds neutralise each|other, and we hear nothing.", false},
    {22266, 215, 0, 430, "Any phase shift in between|makes the sound stronger|or weaker.", false},
    {22396, 216, 0, 430, "Example three: the phase|shift is 135 degrees.", false},
    {22509, 217, 0, 430, "The result is a weaker sine|wave, with the same|frequency as before.", false},
    {22644, 218, 0, 430, "Phase shift is not the same|as volume control.", false},
    {22724, 219, 0, 430, "In complex sound waves, some|frequencies get stronger|and others weaker.", false},
    {22886, 220, 780, 180, "The chord explorer, the next|lesson, lets you try this|yourself.", false},
    {22986, 221, 780, 180, "To explore and experiment|with these four features,", false},
    {23076, 222, 780, 180, "and to find out which|differences are easy to|hear for you.", false},
    {23215, 223, 780, 180, "What did we learn?", false},
    {23265, 224, 420, 480, nullptr, false},
    {23343, 225, 420, 480, nullptr, false},
    {23433, 226, 420, 480, nullptr, false},
    {23493, 227, 420, 480, nullptr, false},
    {23546, 228, 704, 85, nullptr, false},
    {23660, 229, 420, 480, nullptr, false},
    {23718, 230, 420, 480, nullptr, false},
    {23776, 231, 420, 480, nullptr, false},
    {23828, 232, 420, 480, nullptr, false},
    {23872, 233, 420, 480, nullptr, false},
    {23924, 234, 420, 480, nullptr, false},
    {23965, 235, 420, 480, nullptr, false},
    {24005, 236, 420, 480, nullptr, false},
    {24067, 237, 420, 480, nullptr, false},
    {24099, 0, 420, 480, nullptr, false},
    {24174, 238, 870, 560, nullptr, false},
};

// Places two separate notes for a comparison. ResetVoices comes first so that nothing of the
// previous pair remains. Only the first voice takes a gain; the second keeps the one from the
// reset and is the reference for loudness.
void SetTwoVoices(int32_t pitch1, int32_t x1, int32_t gain1, int32_t pitch2, int32_t x2) {
  ResetVoices(27);
  const int32_t pitches[2] = {pitch1, pitch2};
  const int32_t xs[2] = {x1, x2};
  for (int32_t k = 1; k <= 2; ++k) {
    VoiceRecord& v = LiveVoices[k];
    v.Pitch = pitches[k - 1];
    v.X = xs[k - 1];
    v.StaffCode = SemitoneToStaffCode(v.Pitch);
    v.DrawnStaffCode = v.StaffCode;
  }
  LiveVoices[1].Gain = gain1;
  SetActiveVoiceCount(2);
}

// The demonstrations use state 6 for the first voice and 8 for the second.
void PlayVoiceAlone(int32_t state) {
  StartChordPlayback(state, 0);
  SaveVoicesA();
}

// The two-note demonstrations of location, pitch, loudness and instrument.
void RunDemonstrations(int32_t f) {
  if (f == 20800) SetTwoVoices(27, 240, 100, 27, 424);
  if (f == 20977) SetTwoVoices(3, 332, 100, 51, 332);
  if (f == 21108) SetTwoVoices(27, 317, 15, 27, 347);
  if (f == 21245) {
    StopAllVoices();
    SetTwoVoices(27, 317, 100, 27, 347);
    LiveVoices[1].Instrument = Sinus;
    LiveVoices[2].Instrument = Flute;
    SetActiveVoiceCount(2);
  }
  // Each pair is set 50 frames before its first note, for example 20800 and 20850, and the second
  // note follows after 50 more. Moving a set-up frame above means moving its entry here too.
  static constexpr int32_t kFirst[4] = {20850, 21027, 21158, 21295};
  for (int32_t first : kFirst) {
    if (f == first) PlayVoiceAlone(6);
    if (f == first + 50) PlayVoiceAlone(8);
  }
}

void DrawScaleDegrees() {
  // The triads on the seven notes of C major, without any accidental. Their distances give the
  // kinds that the numerals show: 4 and 3 for I, IV and V, 3 and 4 for ii, iii and vi, and 3 and 3
  // for vii.
  static constexpr int32_t kDegrees[7][3] = {{27, 31, 34}, {29, 32, 36}, {31, 34, 38}, {32, 36, 39},
                                             {34, 38, 41}, {36, 39, 43}, {38, 41, 44}};
  DrawChordsIntroLessonStaff(1, false);
  SetActiveVoiceCount(3);
  for (int32_t k = 0; k < 7; ++k) DrawPitchesAtX(190 + 70 * k, 0, kDegrees[k][0], kDegrees[k][1], kDegrees[k][2], 0);
  glColor4f(0, 0, 0, 0.6f);
  // The numerals are one text whose spaces line them up with the columns, 70 apart. A change of
  // the font or the column distance needs new spacing, and the small circle of the vii is drawn
  // separately, 12 higher.
  DrawLargeText(TextFont, "I          ii         iii         IV        V         vi        vii", 203, 420);
  DrawLargeText(TextFont, "o", 643, 432);
}

void DrawTwoNoteStaff() {
  DrawGrandStaffLines(1, 500, 0);
  DrawStaffClefs(1);
  DrawStaffKeySignature(1);
  glColor4f(0, 0, 0, 0.5f);
  DrawBitmapText(TextFont, "left", 175, 590);
  DrawBitmapText(TextFont, "right", 475, 590);
  // Before 20800 the voices still hold an earlier chord, so the staff stays empty.
  // RunDemonstrations sets the first pair earlier in the same tick.
  if (Frame() >= 20800) DrawVoicesOnStaff(false, 0, 0, 0, 0);
}

// One more line appears at each start reached: frame 23500 is past four of them and gives 4. The
// starts equal the first frames of the summary scenes, so they have to move with that table; from
// 24099 on all 15 lines show.
int32_t SummaryLines(int32_t f) {
  static constexpr int32_t kStarts[15] = {23265, 23343, 23433, 23493, 23546, 23660, 23718, 23776,
                                          23828, 23872, 23924, 23965, 24005, 24067, 24099};
  int32_t n = 0;
  for (int32_t s : kStarts)
    if (f >= s) ++n;
  return n;
}

// Three parts follow each other beside the growing list: the triad up to 23659, the seventh chord
// up to 23871, and then the inversion. The number of active voices changes to 3, 4 and 3 with them
// and must fit the notes drawn.
void DrawSummaryFigures(int32_t f) {
  if (f == 23265) {
    SetDominant7Voices(27, 0);
    StopAllVoices();
    SetActiveVoiceCount(3);
  }
  if (f == 23660) {
    StopAllVoices();
    SetActiveVoiceCount(4);
  }
  if (f == 23872) SetActiveVoiceCount(3);
  if (f <= 23659) {
    DrawChordsIntroLessonSet28Picture(26);
    Step(C4, false);
    Step(E4, false);
    Step(G4, false);
    if (f <= 23492) {
      DrawChordsIntroLessonStaff(800, false);
      DrawPitchesAtX(935, 0, 27, 31, 34, 0);
    } else {
      DrawChordsIntroLessonPicture(16);
      DrawChordsIntroLessonStaff(600, false);
      // The four kinds of triad, from left to right: minor, major, diminished and augmented. Only
      // the two upper pitches differ.
      DrawPitchesAtX(735, 0, 27, 30, 34, 0);
      DrawPitchesAtX(784, 0, 27, 31, 34, 0);
      DrawPitchesAtX(845, 0, 27, 30, 33, 0);
      DrawPitchesAtX(900, 0, 27, 31, 35, 0);
    }
  } else if (f <= 23871) {
    DrawChordsIntroLessonSet28Picture(29);
    Step(C4, false);
    Step(E4, false);
    Step(G4, false);
    Step(B4, false);
    DrawChordsIntroLessonStaff(800, false);
    DrawPitchesAtX(935, 0, 27, 31, 34, 38);
    if (f >= 23718) DrawChordsIntroLessonSmallPicture(5, 525, 220, 0, 0);
  } else {
    // At 24067 the lowest note goes up an octave, on the ladder from C4 to C5 and on the staff
    // from 27 to 39, so the root position becomes the first inversion.
    DrawChordsIntroLessonSet28Picture(f <= 24066 ? 3 : 4);
    Step(f <= 24066 ? C4 : C5, false);
    Step(E4, false);
    Step(G4, false);
    DrawChordsIntroLessonStaff(600, false);
    if (f <= 24066)
      DrawPitchesAtX(735, 0, 27, 31, 34, 0);
    else
      DrawPitchesAtX(735, 0, 31, 34, 39, 0);
    if (f >= 24005) DrawGreenNoteMarker(0, 0);
  }
}

// The mascot stands under each triad's column in turn (columns at 735, 784, 845, 900),
// on the summary page's free lower part.
int32_t SummaryMascotX(int32_t f) {
  if (f <= 23582) return 704;
  if (f <= 23600) return 759;
  if (f <= 23616) return 818;
  return 865;
}

// Frame 18361 silences the quiz, 18362 changes the pictures and 18363 jumps to the chime at 18404;
// the spoken verdict follows at 18444. The part from 18484 on is reached after a right answer
// alone, because a wrong one goes back to the quiz at 18483.
void RunMissingNoteVerdict(int32_t f) {
  const bool right = L.MissingNoteAnswer == L.MissingNoteCorrect;
  if (f == 18361) {
    StopFilmClip();
    StopSource(Sources[4]);
  }
  if (f == 18362) {
    // Chapter 10's picture set is released before the closing chapter's own set is loaded.
    FreeChordsIntroLessonImages31();
    LoadNarratedImageSetAtOnce(L.Images32);
    EnsureInversionQuizPictures();  // the closing pages draw from both when the learner paged past them
  }
  // The chime sounds whole: the verdict's clip waits for it.
  if (f == 18404) PlayNarratorClip(L.Clips, ChordsIntroClipIndex("DingDong"), f);
  if (f == 18444) PlayNarratorClip(L.Clips, ChordsIntroClipIndex(right ? "Good" : "PleaseTryAgain"), f);
  if (f == 18484) {
    StopFilmClip();
    StopSource(Sources[4]);
    // The right answer is rewarded with the whole chord, built anew since the live voices may have
    // changed during the quiz.
    BuildMissingNoteChord();
    MarkSoundingVoices = true;
    StartChordPlayback(11, 0);
    SaveVoicesA();
  }
  // The answer is stored as a button number, so the button is found by comparing numbers. If two
  // share one, the later is coloured; if none fits, this stays -1 and no button is touched.
  int32_t answered = -1;
  for (int32_t k = 0; k < 13; ++k)
    if (ChordsIntroNoteButtonNumber(k) == L.MissingNoteAnswer) answered = k;
  if (answered >= 0) L.NoteAnswers[answered].Kind = YellowFilledButton;
  if (f >= 18444 && right && answered >= 0) L.NoteAnswers[answered].Kind = GreenFilledButton;
  if (f >= 18484) {
    DrawGrandStaffLines(1, 500, 0);
    DrawStaffClefs(1);
    DrawStaffKeySignature(1);
    // The notes move while the chord sounds, and the marks are cleared after drawing so that they
    // do not carry over to the next picture.
    if (ChordPlaybackCountdown != 0) {
      StepWobble(WobbleCounter);
      MarkAllVoicesSounding();
    }
    DrawVoicesOnStaff(false, 0, 0, 0, 0);
    ClearVoicesSounding();
  } else {
    DrawMissingNotePage(true);
  }
  DrawChordsIntroLessonNoteButtons();
  if (f <= 18403) LoadingBar(f, 18361, 43);
  if (f >= 18444) Verdict(860, 160, 925, 330, right, true, DrawChordsIntroLessonBeyondSeventhMascot);
  if (f == 18363) {
    RestartTickGrid();
    SetChordsIntroLessonFrame(18404);
  }
}

// Ends each tick of this chapter in place of FinishNarratedFrame, because the hint differs. Hint
// and buttons have to be drawn before the swap, and the frame advances last. The narrow bar
// belongs to the wave pictures, the same frames that have no title.
void FinishBeyondFrame(int32_t f) {
  glDisable(GL_TEXTURE_2D);
  if (f >= 21660 && f <= 22885)
    DrawHintBarNarrow(3, "Learn how the program works");
  else
    DrawHintBarMedium(3, "Learn how the program works");
  DrawChordsIntroLessonPageButtons();
  glFlush();
  chords_intro_frame::SwapAndTick();
  AdvanceChordsIntroLessonFrame();
}
}  // namespace

void RunChordsIntroBeyondSeventh() {
  if (HandOverPendingAction()) return;
  const int32_t f = Frame();
  // The old set is freed first, then the tick is repeated on this frame until the three sets for
  // the rest of the chapter are ready.
  if (f == 18362) {
    FreeChordsIntroLessonImages31();
    if (!NarratedImageSetsReady({&L.Images32, &L.Images10, &L.Images28})) return;
  }
  if (f >= 23265)
    DrawTitle("Summary: ", 600, 1100, 595);
  else if (f >= 21660 && f <= 22885)
    DrawTitle(nullptr, 300);
  else
    DrawTitle("introduction: ", 300);
  if (f <= 18523) {
    RunMissingNoteVerdict(f);
    FinishBeyondFrame(f);
    // Comes after the frame is finished, and one frame before the complete chord would be shown,
    // so a wrong answer does not reveal the missing note.
    if (f == 18483 && L.MissingNoteAnswer != L.MissingNoteCorrect) BackToQuiz();
    return;
  }
  // The last page with the full summary. It is handled before the scene table, and the lesson's
  // end is called on every tick that still runs here.
  if (f >= 24251) {
    DrawChordSummaryPage(15);
    DrawChordsIntroLessonBeyondSeventhMascot(520, 460, f);
    DrawSpeechBubble(510, 630, 200, BubbleHeight(1), 20, "(* back to menu *)", "", "");
    EndChordsIntroLesson();
    FinishBeyondFrame(f);
    return;
  }
  const Scene& s = *SceneAt(kBeyondScenes, std::size(kBeyondScenes), f);
  if (f == s.first) StartScene(s);
  // Ends the chord of the verdict if it is still sounding when the narration starts.
  if (f == 18524) StopAllVoices();
  // Runs before the drawing, so the staff below already shows the new pair on its first frame.
  RunDemonstrations(f);
  if (f < 18872) {
    DrawChordsIntroLessonSet28Picture(29);
  } else if (f < 19044) {
    DrawChordsIntroLessonPicture(7);
  } else if (f < 19811) {
    DrawStackedThirdsTable();
  } else if (f < 20562) {
    DrawScaleDegrees();
  } else if (f < 21660 || (f >= 22886 && f < 23265)) {
    DrawTwoNoteStaff();
  } else if (f < 22886) {
    // One wave picture for each example: no shift up to 22076, half a period up to 22265, and the
    // shifts in between after that.
    DrawChordsIntroLessonSet32Picture(f < 22077 ? 1 : (f < 22266 ? 2 : 3));
  } else {
    DrawChordSummaryPage(SummaryLines(f));
    DrawSummaryFigures(f);
  }
  Scene shown = s;
  // This scene explains the four triads in turn, so the mascot's place comes from the frame
  // instead of the table. The change is made on a copy, as the table is constant.
  if (s.first == 23546) shown.mx = static_cast<int16_t>(SummaryMascotX(f));
  // The summary scenes have no words, and the mascot is drawn directly, without the call for a
  // speech box.
  if (f >= 23265 && f < 24174) {
    DrawChordsIntroLessonBeyondSeventhMascot(shown.mx, shown.my, f);
  } else if (f >= 24174) {
    DrawChordsIntroLessonBeyondSeventhMascot(870, 560, f);
    DrawSpeechBubble(700, 640, 230, BubbleHeight(2), 180, "Start the Chord-Explorer", "and have fun", "");
  } else {
    DrawMascotAndBubble(shown, DrawChordsIntroLessonBeyondSeventhMascot);
  }
  FinishBeyondFrame(f);
}
