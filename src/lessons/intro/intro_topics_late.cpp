// The scenes of topics 8 to 15 of the introduction lesson (progress states 9
// to 16): the skipped frets and the chromatic scale, the B major chord and
// the equal tempered scale, the ear-training question and the listening
// tips, the least deviations, the closing narration and the lesson's end.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "lessons/intro/intro_image_sets.h"
#include "lessons/intro/intro_intonation.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/intro/intro_rules.h"
#include "lessons/intro/intro_scenes.h"
#include "lessons/intro/intro_topic_pieces.h"
#include "lessons/narrated/narrated_film.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/arrows.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/screens.h"
#include "core/stop.h"
#include "core/timer.h"
#include "users/users_file.h"

// Index: helpers; topic 8 (fret question); topic 9 (chromatic scale);
// topic 10 (B major task); topic 11 (equal tempered scale); topic 12
// (ear training); topic 13 (listening tips); topic 14 (least deviations);
// topic 15 (closing narration and the end).

using namespace introtopic;

namespace {

// Length of one tick in milliseconds. It turns tone and gap times into the tick counts that
// ChordPlaybackCountdown is compared with, and gives TickLate its time grid.
constexpr double kTickMs = 46.4399;
// A two-second tone measured in ticks, 2000 / 46.4399 = about 43.07, so a countdown of 43 or less
// lies within the last tone of a two-tone sequence. It holds for 2000 ms tones alone.
constexpr double kOneToneTicks = 2000 / kTickMs;

// --- helpers --------------------------------------------------------------------------

void FreeSetsOf(int32_t progress) {
  // Callers free first and then load what the topic needs. Where the call stands before a wait for
  // images, it runs again on each call until they are ready, so releasing a set twice has to stay
  // harmless.
  for (int32_t set : IntroSetPlanOf(progress).released) FreeIntroLessonImages(set);
}

// A string of a ladder: green and bent while it sounds, red and straight at rest.
void LadderString(int32_t x, int32_t y, bool sounding, int32_t f) {
  // The third argument means "at rest", hence the negation. While the string sounds, f % 3 cycles
  // through three bent shapes, one a frame.
  DrawStringSegment(x, y, !sounding, sounding ? f % 3 : 0);
}

// Runs at y 229, the height of the moved-up ladder's root. A caller can let the line grow by
// raising x2 from 300. The line width goes back to 1 for later drawing, but texturing stays off
// and the colour stays orange.
void OrangeLine(int32_t x2) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 0.6f, 0, 0.4f);
  glLineWidth(4);
  DrawLine(300, 229, x2, 229, -7);
  glLineWidth(1);
}

// A tick that came more than 10 ms after its place on the grid.
bool TickLate() { return Rnd((TickNumber - 1) * kTickMs + TickOrigin - TickTime) < -10; }

void Bubble(int32_t x, int32_t y, int32_t w, int32_t h, int32_t tail, const char* l1, const char* l2 = "",
            const char* l3 = "") {
  DrawIntroLessonSpeechBubble(x, y, w, h, tail, l1, l2, l3);
}

// The found steps of the B major task at rest with their arrows from the first ladder.
constexpr int32_t kBMajorY[3] = {229, 347, 442};
// Heights of the root, third and fifth on the first ladder. Each lies 63 below its partner in
// kBMajorY (166 and 229, 284 and 347, 379 and 442), and the two arrays must keep the same order
// because FoundArrows pairs them by index.
constexpr int32_t kAMajorY[3] = {166, 284, 379};
// Heights of the moved-up ladder's 13 steps, with step n at index n - 1. Steps 1, 5 and 8 give
// 229, 347 and 442, the same values as kBMajorY, so a change to one array needs the other.
constexpr int32_t kMovedLadderY[13] = {229, 262, 292, 322, 347, 381, 409, 442, 474, 499, 532, 560, 593};

// Maps 0, 1, 2 to root, third, fifth. There is no range check: a k other than 0 or 1 reads the
// fifth's flag.
bool Found(int32_t k) {
  return k == 0 ? L.BMajorRootFound : (k == 1 ? L.BMajorThirdFound : L.BMajorFifthFound);
}

// Draws the found steps in their resting look. The step that sounds is left out through skipStep,
// since the exercise draws it green and bent itself and a red resting string would lie over it.
// Passing 0 skips none, as the steps here are 1, 5 and 8.
void FoundArrows(int32_t skipStep) {
  constexpr int32_t kStep[3] = {1, 5, 8};
  for (int32_t k = 0; k < 3; ++k)
    if (Found(k) && kStep[k] != skipStep)
      DrawStringSegmentWithArrow(783, kBMajorY[k], true, 0, 333, kAMajorY[k], 743, kBMajorY[k], 3);
}

// Two spans, root to third and third to fifth, drawn on both ladders. The right-hand arrows are
// the left-hand ones raised by 63 (166 to 286 becomes 229 to 349, 292 to 380 becomes 355 to 443),
// the same shift as between the two chords.
void HalfStepArrows() {
  DrawLargeArrow(1, 313, 166, 313, 286, 2);
  DrawLargeArrow(1, 853, 229, 853, 349, 2);
  DrawLargeArrow(1, 313, 292, 313, 380, 2);
  DrawLargeArrow(1, 853, 355, 853, 443, 2);
}

}  // namespace

// Texturing is switched off between the picture and the buttons, which are drawn untextured.
void DrawIntroLessonGuitarScene() {
  DrawIntroLessonGuitarPicture(11);
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonPageButtons();
  DrawIntroLessonFretButtons();
}

namespace {

// --- topic 8: how many frets were skipped ----------------------------------------------

}  // namespace

// The first calls only prepare: they free old sets and return without drawing until the needed
// images are ready. TopicPrepared is set after that wait, so the steps before it are repeated
// until then. Later calls either handle a waiting action or draw one frame, and
// FinishQuestionFrame is told 1 once an answer other than -1 is there.
void IntroFretQuestion() {
  if (!L.TopicPrepared) {
    FixedTickReference = 0;
    FreeSetsOf(9);
    if (!IntroLessonImagesReady({14, 21, 23, 24, 25})) return;
    // The feedback may have turned a button green or marked the given one, so a newly prepared
    // question puts them all back to the plain look.
    for (ButtonRecord& b : L.Frets) b.Kind = PushButton;
    L.TopicPrepared = true;
    // -1 stands for "no answer yet". The feedback reads this field later and takes 5 as the right
    // answer.
    L.FretCountAnswer = -1;
    L.CheckFrame = 60;
    return;
  }
  // An action uses up the whole call. Nothing is drawn after it, because the handler may have
  // changed the topic or the frame.
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  DrawIntroLessonFrameHead("Exercise: How many unused frets");
  DrawIntroLessonTextBox(740, 120, 1103, 185, 745, 160, "How many frets did we skip", "in the first octave?");
  DrawIntroLessonGuitarPicture(11);
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonPageButtons();
  DrawIntroLessonFretButtons();
  DrawLessonHintBarOrAlert(4, "To answer, click a button");
  FinishQuestionFrame(L.FretCountAnswer != -1 ? 1 : 0);
}

// --- topic 9: the answer and the chromatic scale ---------------------------------------

namespace {

constexpr int32_t kRel10[] = {11, 12, 13, 15, 35, 16, 18, 19, 30, 20, 26};
// Four windows of 50 frames that follow one another without gap or overlap, from 19939 to 20138,
// all inside the opening that starts at 19888. When one is moved its neighbours have to move with
// it.
constexpr Window kWin10[] = {{17, 19939, 19988}, {21, 19989, 20038}, {22, 20039, 20088}, {23, 20089, 20138}};
// The values are positional, so their order must match the Opening type. 19888 is the f0 from
// which the loading bar is measured, and 20263 is also the frame at which IntroFretFeedback stops
// running the opening and judges the answer.
constexpr Opening kOpening10{19888, 21, kRel10, kWin10, 20223, 334, 2000, 20263, true, false};

constexpr Scene kFretOpening[] = {{20223, 0, 0, "", "", ""}};
// Covers the wrong-answer branch, 20303 to 20442. Its second row starts at 20401, where
// IntroFretFeedback also switches the bubble from "No." to "Please", so the two places belong
// together.
constexpr Scene kFretWrong[] = {{20303, 165, 0, "", "", ""}, {20401, 166, 0, "", "", ""}};
// Each row holds a start frame, a clip number, a further frame number and up to three bubble
// lines, in rising order of start frame. The first row must start at 20443, the frame to which a
// right answer jumps. The five rows with ratios, 21578 to 21745, share their start frames with
// FretMascotAt and RatioSheet, and the silent row at 23329 leaves room for the tones of
// FretSounds.
constexpr Scene kFretRight[] = {
    {20443, 167, 0, "", "", ""},      {20480, 168, 0, "", "", ""},     {20556, 169, 0, "", "", ""},
    {20626, 170, 0, "", "", ""},      {20667, 171, 0, "", "", ""},     {20838, 172, 0, "", "", ""},
    {20902, 173, 0, "", "", ""},      {20930, 174, 0, "", "", ""},     {20974, 175, 0, "", "", ""},
    {21028, 176, 0, "", "", ""},      {21134, 177, 0, "", "", ""},     {21208, 178, 0, "", "", ""},
    {21271, 179, 0, "", "", ""},      {21311, 180, 0, "", "", ""},     {21373, 181, 0, "", "", ""},
    {21410, 182, 0, "", "", ""},      {21496, 183, 0, "", "", ""},     {21578, 184, 0, "15/16", "", ""},
    {21623, 185, 0, "5/6", "", ""},   {21660, 186, 0, "32/45", "", ""}, {21713, 187, 0, "5/8", "", ""},
    {21745, 188, 0, "and 5/9", "", ""}, {21802, 189, 0, "", "", ""},   {21828, 190, 0, "", "", ""},
    {21900, 191, 0, "", "", ""},      {21940, 192, 0, "", "", ""},     {22030, 193, 0, "", "", ""},
    {22085, 194, 0, "", "", ""},      {22151, 195, 0, "", "", ""},     {22197, 196, 0, "", "", ""},
    {22271, 197, 0, "", "", ""},      {22382, 198, 0, "", "", ""},     {22508, 199, 0, "", "", ""},
    {22540, 200, 0, "", "", ""},      {22656, 201, 0, "", "", ""},     {22726, 202, 0, "", "", ""},
    {22796, 203, 0, "", "", ""},      {22865, 204, 0, "", "", ""},     {22897, 205, 0, "", "", ""},
    {22972, 206, 0, "", "", ""},      {23027, 207, 0, "", "", ""},     {23143, 208, 0, "", "", ""},
    {23237, 209, 0, "", "", ""},      {23277, 210, 0, "", "", ""},     {23329, 0, 0, "", "", ""},
    {23369, 211, 0, "", "", ""},      {23431, 212, 0, "", "", ""},     {23473, 213, 0, "", "", ""},
    {23589, 214, 0, "The note B", "with a frequency of", "123.75 Hz"},
    {23698, 0, 0, "", "", ""},        {23738, 215, 0, "", "", ""},     {23818, 216, 0, "", "", ""},
    {23864, 217, 0, "", "", ""},      {23900, 218, 0, "", "", ""},     {23934, 219, 0, "", "", ""},
    {24010, 220, 0, "", "", ""},      {24086, 221, 0, "", "", ""},
};

// The limits are the first frames of the wrong and right tables. They must stay equal to those
// rows and to the jump targets in IntroFretFeedback, or a frame would be looked up in a table that
// doesn't cover it.
std::span<const Scene> FretScenes(int32_t f) {
  if (f < 20303) return kFretOpening;
  if (f < 20443) return kFretWrong;
  return kFretRight;
}

// Pointing left at the ladder while climbing it and while naming its extra steps.
int32_t FretsPose(int32_t f) { return (f >= 21028 && f < 21134) || (f >= 21578 && f < 21802) ? 1 : 0; }

}  // namespace

void DrawIntroLessonFretsMascot(int32_t x, int32_t y, int32_t frame) {
  // The range given here ends at 24286, one frame before the next topic's first frame 24287. The
  // pose function turns the mascot for the stretches in which it points at the ladder.
  DrawTimeline({FretScenes(frame), 20223, 24286, 7041, FretsPose}, x, y, frame);
}

namespace {

struct Place {
  int32_t x, y;
};

// The mascot's places in the fret feedback: right of the guitar and its
// frets; climbing beside the ladder, right of its ratios, and beside each of
// the five extra steps as its ratio is named; between the two ladders once
// the second one is there.
Place FretMascotAt(int32_t f) {
  // Before 20556 the guitar is still on screen and the mascot stands beside it. The stretches
  // tested below are half-open, so one ends on the frame where the next may begin.
  if (f < 20556) return {850, 250};
  if (f >= 21028 && f < 21134) {
    constexpr int32_t kFrom[4] = {21074, 21086, 21098, 21110};
    constexpr int32_t kY[4] = {105, 175, 235, 295};
    // The first entry of kFrom has the same height as the start value, so the mascot stays at 105
    // until 21086 and then rises every 12 frames. At frame 21090, for example, two entries have
    // been passed and y is 175.
    int32_t y = 105;
    for (int32_t k = 0; k < 4; ++k)
      if (f >= kFrom[k]) y = kY[k];
    return {400, y};
  }
  if (f >= 21578 && f < 21802) {
    constexpr int32_t kFrom[5] = {21578, 21623, 21660, 21713, 21745};
    constexpr int32_t kY[5] = {105, 139, 226, 291, 349};
    int32_t y = kY[0];
    // The last entry already reached wins, which relies on kFrom being in rising order. At frame
    // 21700 the entries 21578, 21623 and 21660 are passed, so y is 226, beside the step whose
    // ratio is being named.
    for (int32_t k = 0; k < 5; ++k)
      if (f >= kFrom[k]) y = kY[k];
    return {400, y};
  }
  if (f >= 23143 && f < 23329) return {470, 110};
  if (f >= 23329) return {470, 300};
  return {750, 460};
}

// Picks the sheet with as many ratios as have been named: 20 before the first, then 21 to 25.
// Frame 21700 has passed three entries and gives 23. The last value, 25, is the sheet that the
// following sections go on using, so nothing jumps at 21802.
int32_t RatioSheet(int32_t f) {
  constexpr int32_t kFrom[5] = {21578, 21623, 21660, 21713, 21745};
  int32_t n = 20;
  for (int32_t k = 0; k < 5; ++k)
    if (f >= kFrom[k]) n = 21 + k;
  return n;
}

// A chain of rising frame limits, each branch drawing one stretch of the right-answer narration.
// The order of the tests matters, because a branch relies on the earlier ones having taken the
// lower frames. Within a branch, the sheet is drawn before the labels, strings and lines that lie
// on it.
void FretRightPicture(int32_t f) {
  if (f < 20667) {
    DrawIntroLessonGuitarPicture(11);
    DrawIntroLessonFretMarks();
  } else if (f < 20838) {
    int32_t n = 1;
    // One picture a frame: 2 at frame 20779 up to 16 at 20793. It then rests on 16 until 20799
    // shows 17, the sheet with which the next branch also starts.
    if (f >= 20779) n = std::min(2 + (f - 20779), 16);
    if (f >= 20799) n = 17;
    DrawIntroLessonSheetPicture(n);
    if (f >= 20802) DrawIntroLessonABLabels(2);
  } else if (f < 21410) {
    DrawIntroLessonSheetPicture(f < 20902 ? 17 : (f < 20974 ? 18 : (f < 21208 ? 19 : 20)));
    DrawIntroLessonABLabels(1);
  } else if (f < 21802) {
    DrawIntroLessonSheetPicture(RatioSheet(f));
  } else if (f < 23698) {
    DrawIntroLessonSheetPicture(25);
    // The ladder slides one picture every two frames, from 0 at 23083 to 14 at 23112, and rests at
    // 15 from 23113 on.
    if (f >= 23083) DrawIntroLessonSlidingLadder(f <= 23112 ? (f - 23083) / 2 : 15);
    if (f >= 23329) {
      // The A major triad on the first ladder, one tone after the other.
      constexpr int32_t kAt[3] = {23329, 23344, 23359};
      // Each string vibrates for 15 frames, which is the distance between the starts, so exactly
      // one moves at a time. The starts are the same as in FretSounds, and picture and sound would
      // drift apart if just one list were changed.
      for (int32_t k = 0; k < 3; ++k) LadderString(243, kAMajorY[k], f >= kAt[k] && f < kAt[k] + 15, f);
    }
    // Grows by 30 a frame from x 300 and stops at 750 after 15 frames, at 23604. Without the limit
    // it would run on across the page.
    if (f >= 23589) OrangeLine(std::min(300 + 30 * (f - 23589), 750));
  } else if (f < 23738) {
    DrawIntroLessonSheetPicture(25);
    DrawIntroLessonLadderPicture(f - 23698, 0);
  } else {
    DrawIntroLessonSheetPicture(25);
    DrawIntroLessonLadderPicture(17, f < 23934 ? 0 : 1);
    OrangeLine(616);
    DrawIntroLessonABLabels(2);
  }
}

// Plays the tones on their exact start frames, so the test is an equality and not a range, which
// would start the tone again on each frame. The frequencies stand as 4 : 5 : 6 (110, 137.5, 165),
// a just major triad. The chord playback is started anew before each tone.
void FretSounds(int32_t f) {
  constexpr int32_t kAt[3] = {23329, 23344, 23359};
  constexpr double kHz[3] = {110.0, 137.5, 165.0};
  for (int32_t k = 0; k < 3; ++k)
    if (f == kAt[k]) {
      StartChordPlayback(1, 0);
      PlaySineTone(4000, kHz[k]);
    }
}

}  // namespace

// Runs in frame stretches: the opening up to 20262, the verdict at 20263, the wrong branch from
// 20303 and the right branch from 20443. The wrong branch ends by going back to the question,
// while the right one moves on at 24187. While the opening's pictures aren't ready the call
// returns without drawing.
void IntroFretFeedback() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  if (!OpeningPicturesReady(kOpening10, f)) return;
  const char* title = f < 20443   ? "Answer: How many unused frets"
                      : f < 22865 ? "Introduction: Introducing the chromatic scale"
                                  : "Introduction: Transposing";
  DrawIntroLessonFrameHeadAt(title, 20, 15, f >= 23698 ? 680 : 1100, true);
  if (f < 20263) {
    // Answers 1 to 5 belong to Frets[0] to Frets[4]. A value outside that range, such as the -1 of
    // an unanswered question, gives a null pointer instead of an index out of bounds.
    ButtonRecord* given = L.FretCountAnswer >= 1 && L.FretCountAnswer <= 5 ? &L.Frets[L.FretCountAnswer - 1] : nullptr;
    const bool bar = RunOpening(kOpening10, f, given);
    DrawIntroLessonGuitarScene();
    if (bar) DrawIntroLessonLoadingBar((f - kOpening10.f0) / static_cast<double>(kOpening10.d));
  } else if (f < 20303) {
    // The answer is judged on this single frame, and the jump picks one of the two branches. Both
    // targets are the first frames of their scene tables.
    if (f == 20263) {
      if (L.FretCountAnswer == 5) {
        L.Frets[4].Kind = GreenFilledButton;
        SetIntroLessonFrame(true, 20443);
      } else {
        SetIntroLessonFrame(true, 20303);
      }
    }
    DrawIntroLessonGuitarScene();
  } else if (f < 20443) {
    // Going back at 20435 keeps the wrong branch from running on into 20443, where the right
    // answer's explanation starts. The return skips the frame's end, since the topic has just
    // changed.
    if (f >= 20435) {
      GoBack();
      return;
    }
    SceneClip(SceneAt(kFretWrong, f), f);
    DrawIntroLessonGuitarScene();
    DrawIntroLessonFretsMascot(850, 460, f);
    if (f <= 20400)
      Bubble(740, 620, 360, 70, 150, "No.", "Count the frets which do not have a line", "to a ratio.");
    else
      Bubble(840, 630, 200, 50, 50, "Please", "Count again");
  } else if (f < 24187) {
    const Scene* s = SceneAt(kFretRight, f);
    SceneClip(s, f);
    FretSounds(f);
    FretRightPicture(f);
    const Place m = FretMascotAt(f);
    DrawIntroLessonFretsMascot(m.x, m.y, f);
    SceneBubble(s, m.x, m.y, false);
  }
  FrameTail(3, kLearn);
  // Comes after FrameTail, so the last frame is still finished under this topic before the lesson
  // moves on.
  if (f >= 24187) MoveOn();
}

// The end of a task's display call: the frame is shown and the voices
// stepped; 60 frames after the last part of the task is found the lesson
// moves on, and till then the task's frames loop.
static void EndTaskFrame(bool allFound) {
  // The closing step shared by the B major and deviation tasks. While something is still to be
  // found, each call pushes CheckFrame to 60 frames ahead; once everything is found it stays put
  // and becomes the deadline. The frame loop is skipped then as well, so the counter may pass 1120
  // and still reach the deadline.
  glFlush();
  SafeGlutSwapBuffers();
  ChordPlaybackTick();
  AdvanceIntroLessonFrame();
  if (allFound) {
    if (Frame() >= L.CheckFrame) {
      // Cleared before moving on, so that the next topic using this flag does its own preparation.
      L.TopicPrepared = false;
      MoveOn();
    }
    return;
  }
  // The wrap comes before CheckFrame is renewed, so the deadline counts from the wrapped frame. In
  // the other order, a last step found right after the wrap would have to wait for a deadline
  // beyond 1120.
  if (Frame() > 1120) SetIntroLessonFrame(false, 1);
  L.CheckFrame = Frame() + 60;
}

// --- topic 10: the B major chord on the moved-up ladder --------------------------------

namespace {

// Draws both ladders for the last clicked step s, from 0 (none yet) to 13. For 0 and 1 the pair is
// sheet 25 with ladder picture 1. Above that the sheet is 24 + s, and the ladder picture also
// depends on which chord steps below s are already found.
void BMajorLadderPictures(int32_t s) {
  const bool third = L.BMajorThirdFound, fifth = L.BMajorFifthFound;
  if (s <= 1) {
    DrawIntroLessonSheetPicture(25);
    DrawIntroLessonLadderPicture(17, 1);
    return;
  }
  DrawIntroLessonSheetPicture(24 + s);
  // The variants form blocks that don't overlap: s + 8 gives 14 to 16 for steps 6 to 8 with the
  // third found. From step 9 on, the third alone gives 17 to 21, the fifth alone 22 to 26, and
  // both together 27 to 31. For example, step 10 with both found shows 28, and with neither 10.
  int32_t v = s;
  if (s >= 6 && s <= 8 && third) v = s + 8;
  if (s >= 9) v = third && fifth ? s + 18 : (fifth ? s + 13 : (third ? s + 8 : s));
  DrawIntroLessonLadderPicture(17, v);
}

void FirstLadderAtRest() {
  // The three chord steps of the first ladder serve as the pattern to copy, so they are drawn at
  // rest whatever has been clicked.
  for (int32_t y : kAMajorY) DrawStringSegment(243, y, true, 0);
}

}  // namespace

// Prepares itself once and, as soon as the images are ready, goes on to draw in the same call.
// Each frame it reads LastLadderStep and the playback countdown to show what was clicked, and
// EndTaskFrame decides whether all three steps are found.
void IntroBMajorExercise() {
  if (!L.TopicPrepared) {
    FreeSetsOf(11);
    if (!IntroLessonImagesReady({14, 22, 23, 24, 25})) return;
    L.BMajorRootFound = L.BMajorThirdFound = L.BMajorFifthFound = false;
    // 0 means that no step has been clicked, which keeps the lookup in kMovedLadderY from running
    // until there is one.
    L.LastLadderStep = 0;
    L.TopicPrepared = true;
    L.CheckFrame = 60;
  }
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  const int32_t s = L.LastLadderStep;
  DrawIntroLessonFrameHeadAt("Exercise: Transpose the chord", 20, 15, 680, true);
  BMajorLadderPictures(s);
  // The range test on s protects the index s - 1 in the next step, and the countdown ends the
  // vibration when the sound is over.
  const bool sounding = ChordPlaybackCountdown != 0 && s >= 1 && s <= 13;
  if (sounding) {
    const int32_t y = kMovedLadderY[s - 1];
    // Steps 1, 5 and 8 are the chord steps and get an arrow from their partner on the first
    // ladder. Other steps give -1 and are drawn as a plain sounding string.
    const int32_t k = s == 1 ? 0 : (s == 5 ? 1 : (s == 8 ? 2 : -1));
    if (k >= 0)
      DrawStringSegmentWithArrow(783, y, false, f % 3, 333, kAMajorY[k], 743, y, 3);
    else
      DrawStringSegment(783, y, false, f % 3);
  }
  // The sounding step is passed along so that its resting picture isn't drawn over the vibrating
  // one. When nothing sounds, 0 shows every found step.
  FoundArrows(sounding ? s : 0);
  DrawIntroLessonABLabels(2);
  FirstLadderAtRest();
  OrangeLine(616);
  // Below the moved-up ladder's feet and its "B 123.75 Hz", above the navigation.
  DrawIntroLessonTextBox(615, 108, 1025, 158, 620, 138, "Click all three steps on the above ladder",
                         "which are necessary to build a B Major chord");
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonPageButtons();
  DrawLessonHintBarOrAlert(4, "Click the steps on the right ladder");
  EndTaskFrame(L.BMajorRootFound && L.BMajorThirdFound && L.BMajorFifthFound);
}

// --- topic 11: the answer, transposing and the equal tempered scale --------------------

namespace {

// Rows without a clip leave room for sounds started elsewhere: BMajorSounds plays at 24886, 25090
// and 31940, the start frames of three such rows, and the frequency walk fills the one from 26042
// to 26241. Moving one of these rows means moving the matching tests in BMajorSounds,
// BMajorPicture and IntroBMajorFeedback.
constexpr Scene kBMajorScenes[] = {
    {24287, 0, 0, "", "", ""},
    {24327, 456, 0, "Good", "", ""},
    {24367, 222, 0, "", "", ""}, {24429, 223, 0, "", "", ""}, {24513, 224, 0, "", "", ""},
    {24539, 225, 0, "", "", ""}, {24575, 226, 0, "", "", ""}, {24699, 227, 0, "", "", ""},
    {24743, 228, 0, "", "", ""}, {24788, 229, 0, "", "", ""}, {24841, 230, 0, "", "", ""},
    {24886, 0, 0, "", "", ""},
    {24946, 231, 0, "", "", ""}, {25005, 232, 0, "a B Major Chord", "", ""},
    {25090, 0, 0, "", "", ""},
    {25150, 233, 0, "", "", ""}, {25226, 234, 0, "", "", ""}, {25261, 235, 0, "", "", ""},
    {25336, 236, 0, "", "", ""}, {25425, 237, 0, "", "", ""}, {25528, 238, 0, "", "", ""},
    {25594, 239, 0, "", "", ""}, {25744, 240, 0, "", "", ""}, {25848, 241, 0, "", "", ""},
    {25946, 242, 0, "", "", ""},
    {26042, 0, 0, "", "", ""},
    {26242, 243, 0, "", "", ""}, {26309, 244, 0, "", "", ""}, {26377, 245, 0, "", "", ""},
    {26491, 246, 0, "", "", ""}, {26530, 247, 0, "", "", ""}, {26579, 248, 0, "", "", ""},
    {26681, 249, 0, "", "", ""}, {26732, 250, 0, "", "", ""}, {26827, 251, 0, "", "", ""},
    {26927, 252, 0, "", "", ""}, {27002, 253, 0, "", "", ""}, {27090, 254, 0, "", "", ""},
    {27150, 255, 0, "", "", ""}, {27227, 256, 0, "", "", ""}, {27283, 257, 0, "", "", ""},
    {27336, 258, 0, "", "", ""}, {27387, 259, 0, "", "", ""}, {27449, 260, 0, "", "", ""},
    {27528, 261, 0, "", "", ""}, {27583, 262, 0, "", "", ""}, {27646, 263, 0, "", "", ""},
    {27710, 264, 0, "", "", ""},
    {27782, 265, 0, "", "", ""}, {27842, 266, 0, "", "", ""}, {27902, 267, 0, "", "", ""},
    {27973, 268, 0, "", "", ""}, {28020, 269, 0, "", "", ""}, {28070, 270, 0, "", "", ""},
    {28148, 271, 0, "", "", ""}, {28264, 272, 0, "", "", ""}, {28311, 273, 0, "", "", ""},
    {28385, 274, 0, "", "", ""}, {28463, 275, 0, "", "", ""}, {28608, 276, 0, "", "", ""},
    {28715, 277, 0, "", "", ""}, {28794, 278, 0, "", "", ""}, {28888, 279, 0, "", "", ""},
    {28970, 280, 0, "", "", ""},
    {29289, 281, 0, "", "", ""}, {29332, 282, 0, "", "", ""}, {29372, 283, 0, "", "", ""},
    {29468, 284, 0, "", "", ""}, {29532, 285, 0, "", "", ""}, {29642, 286, 0, "", "", ""},
    {29755, 287, 0, "", "", ""}, {29856, 288, 0, "", "", ""}, {29952, 289, 0, "", "", ""},
    {30001, 290, 0, "", "", ""}, {30062, 291, 0, "", "", ""}, {30143, 292, 0, "", "", ""},
    {30323, 293, 0, "", "", ""}, {30509, 294, 0, "", "", ""}, {30604, 295, 0, "", "", ""},
    {30719, 296, 0, "", "", ""}, {30752, 297, 0, "", "", ""}, {30862, 298, 0, "", "", ""},
    {30996, 299, 0, "", "", ""}, {31153, 300, 0, "", "", ""}, {31203, 301, 0, "", "", ""},
    {31262, 302, 0, "", "", ""}, {31333, 303, 0, "", "", ""}, {31393, 304, 0, "", "", ""},
    {31457, 305, 0, "", "", ""}, {31520, 306, 0, "", "", ""}, {31643, 307, 0, "", "", ""},
    {31713, 308, 0, "", "", ""}, {31742, 309, 0, "", "", ""}, {31799, 310, 0, "", "", ""},
    {31844, 311, 0, "", "", ""},
    {31940, -1, 0, "", "", ""},
    {32021, 312, 0, "", "", ""}, {32079, 313, 0, "", "", ""}, {32301, 314, 0, "", "", ""},
    {32386, 315, 0, "", "", ""}, {32540, 316, 0, "", "", ""}, {32684, 317, 0, "", "", ""},
};

}  // namespace

void DrawIntroLessonBMajorMascot(int32_t x, int32_t y, int32_t frame) {
  DrawTimeline({kBMajorScenes, 24287, 32844, 7042, PoseZero}, x, y, frame);
}

namespace {

// One height for each step 0 to 12 of the walk. The mascot stands 30 lower and no higher than 440,
// so the limit takes effect on the last two: 490 and 523 would give 460 and 493.
constexpr int32_t kWalkMascotY[13] = {158, 191, 222, 252, 276, 310, 339, 369, 403, 428, 463, 490, 523};

// The step of the frequency walk shown on a frame (0..12).
int32_t WalkStep(int32_t f) { return f < 26047 ? 0 : std::min(1 + (f - 26047) / 15, 12); }

// Between the two ladders, clear of their steps and labels: from the first
// ladder's side it crosses to the moved-up ladder's side when the chord
// there is named, and climbs beside that ladder in the frequency walk.
Place BMajorMascotAt(int32_t f) {
  // The crossing takes 30 frames, 25050 to 25079, and covers 40 units: at 25065 half the way is
  // done and x is 480. It ends at 500, the value used afterwards, so there is no jump.
  if (f < 25050) return {460, 300};
  if (f < 25080) return {460 + Rnd((f - 25050) * 40.0 / 30), 300};
  if (f >= 26042 && f < 26242) return {500, std::min(kWalkMascotY[WalkStep(f)] - 30, 440)};
  return {500, 300};
}

// The sine triads: the first ladder's A major, the moved-up ladder's B major,
// each tone at the frequency of its step.
void SineTriad(int32_t root, double f1, double f2, double f3) {
  // Silences the narration clip and running voices before the new triad starts. Voices 1 to 3 are
  // marked active and 4 inactive, and the live voices are copied to the played ones so that both
  // describe the same chord. The frequencies are given by the caller and do not come from root.
  StopFilmClip();
  ResetVoices(root);
  for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v <= 3 ? 1 : 0;
  for (int32_t v = 1; v <= 4; ++v) PlayedVoices[v] = LiveVoices[v];
  StopAllVoices();
  PlaySineTriad(4000, f1, f2, f3);
}

// Two tones one after the other (mode 1 of the ear-training scene).
void TwoTonesInSequence(double first, double second, double toneMs, double gapMs, int32_t t0) {
  // These fields are kept for the rest of the scene: the labels read the two frequencies, and
  // SequenceTicks reads the gap to tell which tone is heard. They must match what is started
  // below.
  L.ToneGapMs = gapMs;
  L.FirstToneHz = first;
  L.SecondToneHz = second;
  L.InstrumentChoice = 1;
  L.NoteCount = 2;
  ResetVoices(27);
  // Voice 2 is built from the pitch of voice 1, so the loop has to run in this order. The exact
  // frequencies and lengths are written over the result afterwards.
  for (int32_t v = 1; v <= 2; ++v)
    BuildChordVoice(0, 27, 39, false, v, 1, Major, 0, v == 1 ? 0 : LiveVoices[1].Pitch, LiveVoices[v]);
  LiveVoices[1].ToneFrequency = first;
  LiveVoices[1].ToneMs = static_cast<int32_t>(toneMs);
  LiveVoices[2].ToneFrequency = second;
  LiveVoices[2].ToneMs = static_cast<int32_t>(toneMs);
  // The copy comes first, then the packing and the count. The voice number used for the two-tone
  // sound is read from PlayedVoices[1] after that, so these steps can't be swapped freely.
  for (int32_t v = 1; v <= 4; ++v) PlayedVoices[v] = LiveVoices[v];
  PackActiveVoices();
  UpdatePlayedVoiceCount();
  const int32_t ms = static_cast<int32_t>(toneMs);
  SetVoiceTwoToneA(PlayedVoices[1].Number, first, second, ms, ms, Rnd(gapMs));
  // The length is both tones and the gap in whole ticks. For 2000 ms tones and a 1500 ms gap that
  // is 5500 / 46.4399, rounded to 118; for 1100 ms tones and a 50 ms gap, 2250 ms make 48.
  StartChordSequence(20, t0, Rnd((gapMs + 2 * toneMs) / kTickMs), 0, 0, 0, 0, 0, 0, 0, 1);
}

// Each sound belongs to one exact frame, the start of a row without a clip. The first triad uses
// 110, 137.5 and 165 Hz as on the first ladder. The second asks the moved-up ladder for steps 1, 5
// and 8, so that it follows the ladder's own tuning.
void BMajorSounds(int32_t f) {
  if (f == 24886) SineTriad(12, 110.0, 137.5, 165.0);
  if (f == 25090) SineTriad(14, IntroLadderStepHz(1), IntroLadderStepHz(5), IntroLadderStepHz(8));
  if (f == 31940) {
    StopFilmClip();
    L.ReferenceToneHz = 440.0;
    TwoTonesInSequence(196.0, 207.65, 1100, 50, 20);
  }
}

void StringsScene(bool halfStepArrows) {
  // Shows the steps as the task left them, through the three found flags. The two stretches in
  // which a triad sounds call the strings scene directly with fixed flags instead.
  DrawIntroLessonFretStringsScene(L.BMajorRootFound, L.BMajorThirdFound, L.BMajorFifthFound);
  DrawIntroLessonABLabels(2);
  if (halfStepArrows) HalfStepArrows();
}

void EqualTemperedLabels(int32_t f) {
  // Until 30862 just the name of the scale is written on both ladders; after that the labels with
  // the values take its place.
  if (f < 30862) {
    glColor4f(0, 0, 0, 0.4f);
    DrawLargeText(TextFont, "Equal Tempered Scale", 190, 110);
    DrawLargeText(TextFont, "Equal Tempered Scale", 738, 173);
  } else {
    DrawIntroLessonScaleLabels();
  }
}

// Chooses the pictures for a stretch of the narration by rising frame limits, so the branches
// can't be reordered. Highlights and labels are drawn after the ladders because they lie on top of
// them.
void BMajorPicture(int32_t f) {
  if (f < 24367) {
    StringsScene(false);
    FoundArrows(0);
  } else if (f < 24886) {
    StringsScene(true);
    if (f >= 24841) DrawIntroLessonTallPicture(3, 2, 130);
  } else if (f < 24946) {
    DrawIntroLessonFretStringsScene(true, true, true);
    // The strings vibrate for 55 frames, 24886 to 24940, and stand still for the last few frames
    // before the next scene. The B major branch keeps the same length, 25090 to 25144.
    for (int32_t y : kAMajorY) LadderString(243, y, f <= 24940, f);
  } else if (f < 25090) {
    StringsScene(true);
    if (f >= 25005) DrawIntroLessonTallPicture(3, 2, 195);
  } else if (f < 25150) {
    // Here the flags are all false because the three strings of the moved-up ladder are drawn on
    // the next line, vibrating. With true, resting strings would be drawn there as well.
    DrawIntroLessonFretStringsScene(false, false, false);
    for (int32_t y : kBMajorY) LadderString(783, y, f <= 25144, f);
  } else if (f < 25594) {
    StringsScene(f < 25425);
  } else if (f < 26042) {
    if (f < 25848)
      StringsScene(false);
    else
      DrawIntroLessonFretSheetScene();
    DrawIntroLessonTallPicture(1, 931, 203);  // around "123.75 Hz"
  } else if (f < 26242) {
    DrawIntroLessonSheetPicture(37);
    // Runs from picture 31 to 43 with the 13 steps of the walk. The next branch starts with 43, so
    // the finished ladder stays as it is.
    DrawIntroLessonLadderPicture(17, 31 + WalkStep(f));
  } else if (f < 27782) {
    DrawIntroLessonSheetPicture(f < 26927 ? 25 : 38);
    DrawIntroLessonLadderPicture(17, f < 26927 ? 43 : 44);
    if (f >= 27150 && f < 27283) DrawIntroLessonTallPicture(1, 931, 506);  // around "222.75 Hz too high"
  } else if (f < 28715) {
    DrawIntroLessonSheetPicture(25);
    DrawIntroLessonLadderPicture(17, 43);
  } else if (f < 29289) {
    int32_t n = f < 28794 ? 39 : 40;
    // A new sheet every 15 frames, from 41 at 29049 to 52 at 29214. The limit holds it on 52, the
    // sheet that the later sections keep.
    if (f >= 29049) n = std::min(41 + (f - 29049) / 15, 52);
    DrawIntroLessonSheetPicture(n);
    DrawIntroLessonLadderPicture(17, 45);
  } else if (f < 30719) {
    DrawIntroLessonSheetPicture(52);
    DrawIntroLessonLadderPicture(17, f < 29532 ? 46 : 47);
  } else if (f < 31940) {
    DrawIntroLessonSheetPicture(52);
    DrawIntroLessonLadderPicture(17, 0);
    EqualTemperedLabels(f);
    if (f >= 30996 && f < 31153) {
      // Around the G of both scales: 196 Hz and 5/9 (198 Hz).
      DrawIntroLessonTallPicture(1, 343, 443);
      DrawIntroLessonTallPicture(1, 885, 506);
    }
  }
}

void WalkBubble(int32_t f) {
  // The walk counts steps from 0 but the lines from 1, hence k + 1. The bubble's width follows the
  // text at 9 units a character plus 12, so a line of 20 characters gets 192.
  const int32_t k = WalkStep(f);
  const std::string line = IntroFrequencyWalkLine(k + 1);
  const int32_t w = static_cast<int32_t>(line.size()) * 9 + 12;
  // Above both ladders, over the mascot climbing between them.
  DrawIntroLessonSpeechBubble(485, 655, w, 30, 80, line);
}

}  // namespace

// Starts with a short opening that spreads its work over three frames (clip, release, loading).
// From 24327 on, each call picks the scene, starts its clip or sound, draws the picture and sets
// the mascot and bubble over it. At 32751 the lesson moves on to the ear-training question.
void IntroBMajorFeedback() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  // The opening draws the sheets from its first frame; a page turned back
  // from a later one (which released them) waits for them here.
  if (f >= 24287 && f <= 24289 && !IntroLessonImagesReady({14, 22, 23, 24, 25})) return;
  const char* title = f < 25425   ? "Introduction: Characteristic of a Major chord"
                      : f < 27782 ? "Introduction: Transpose problem with Just Intonation"
                      : f < 30719 ? "Introduction: Introducing the equal tempered scale"
                                  : "Introduction: Comparing pitches: Just Intonation and Equal Tempered scale";
  DrawIntroLessonFrameHeadAt(title, 20, 15, f < 30719 ? 680 : 1100, true);
  if (f == 24287) {
    L.FeedbackStartMs = Elapsed();
    PlayIntroLessonClip(33);
  }
  // Releasing and loading happen on two successive frames after the one that starts the clip. Set
  // 14 has a loader of its own, the other four go through the common one.
  if (f == 24288) FreeSetsOf(12);
  if (f == 24289) {
    LoadIntroLessonImages14();
    for (int32_t set : {22, 23, 24, 25}) LoadIntroLessonImagesAtOnce(set);
  }
  // The opening ends a second after its first frame by the clock, or when the counter reaches
  // 24327 by itself, whichever comes first.
  if (f >= 24290 && f <= 24326 && Elapsed() - L.FeedbackStartMs > 1000) SetIntroLessonFrame(true, 24327);
  const Scene* s = SceneAt(kBMajorScenes, f);
  if (f >= 24327) SceneClip(s, f);
  BMajorSounds(f);
  BMajorPicture(f);
  if (f >= 24327) {
    const Place m = BMajorMascotAt(f);
    DrawIntroLessonBMajorMascot(m.x, m.y, f);
    // During the walk the bubble shows the current frequency line instead of the scene's text,
    // which is empty there.
    if (f >= 26042 && f < 26242)
      WalkBubble(f);
    else
      SceneBubble(s, m.x, m.y, m.y < 300);
  }
  FrameTail(3, kLearn);
  if (f >= 32751) {
    // The ear-training question prepares itself only when this flag is off, so it is cleared
    // before moving on.
    L.TopicPrepared = false;
    MoveOn();
  }
}

// --- topic 12: the ear-training question ----------------------------------------------

namespace {

// A help's button starts with On = 1, and 0 means that it has been used. Valid k are 1 to 3, as
// set in HearingEntry.
bool HelpUsed(int32_t k) { return L.HearingModes[k].On == 0; }

// The countdown at which the first tone ends, since the gap and the second tone of 2000 ms are
// then still to come. With a gap of 1500 ms it is 3500 / 46.4399, about 75.37.
double SequenceTicks() { return (L.ToneGapMs + 2000) / kTickMs; }

// Whether the second tone is heard now; stops on an impossible play mode.
bool SecondToneSounds(int32_t stop) {
  // The countdown runs down through the first tone, the gap and the second tone, so the second is
  // heard at its low end. Modes 1 and 2 differ in the playback state that is excluded, 21 or 30.
  // In mode 3 the countdown isn't split, so the tone counts as sounding for the whole time.
  const int32_t c = ChordPlaybackCountdown, st = ChordPlaybackState;
  switch (L.HearingPlayMode) {
    case 0: StopProgram(0, stop); return false;
    case 1: return c > 0 && c <= kOneToneTicks && st != 21;
    case 2: return c > 0 && c <= kOneToneTicks && st != 30;
    case 3: return st != 30 && c > 0;
    default: return false;
  }
}

bool FirstToneSounds() {
  // The counterpart for the first tone. With the starting sequence of 118 ticks and a 1500 ms gap,
  // it sounds from 118 down to 76, the silence lasts from 75 to 44, and the second tone takes the
  // rest. In mode 3 both functions give the same result, as the tones overlap.
  const int32_t c = ChordPlaybackCountdown, st = ChordPlaybackState;
  switch (L.HearingPlayMode) {
    case 0: StopProgram(0, kStopIntroHearingString); return false;
    case 1: return c > SequenceTicks() && st != 21;
    case 2: return c > SequenceTicks() && st != 30;
    case 3: return st != 30 && c > 0;
    default: return false;
  }
}

// The second label's height is left to the caller. The question puts it at 420, level with the
// first, while the answer uses 448, 28 higher, just as the second string is drawn 28 above the
// first there (455 against 427).
void FrequencyLabels(double secondY) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, 0.4f);
  DrawLargeText(TextFont, "G3 " + IntroFrequencyText(L.FirstToneHz) + " Hz", 67, 420);
  DrawLargeText(TextFont, "G3+ " + IntroFrequencyText(L.SecondToneHz) + " Hz", 438, secondY);
}

// With live false the play mode and the countdown aren't read at all, so the feedback can show the
// same picture at rest. The third help chooses the picture with frequency labels: 2 at rest and 7
// to 9 sounding, against 1 and 4 to 6 without it.
void HearingPicture(int32_t f, bool live) {
  const bool shown = HelpUsed(3);
  if (live && L.HearingPlayMode == 0) StopProgram(0, shown ? kStopIntroHearingLabels : kStopIntroHearingPicture);
  const bool second = live && L.HearingPlayMode <= 3 && SecondToneSounds(shown ? kStopIntroHearingLabels : kStopIntroHearingPicture);
  if (shown) {
    DrawIntroLessonHearingPicture(second ? 7 + f % 3 : 2);
    FrequencyLabels(420);
  } else {
    DrawIntroLessonHearingPicture(second ? 4 + f % 3 : 1);
  }
}

void AnswerFrame() {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0.8f, 0.4f);
  glBegin(GL_LINE_STRIP);
  // The first corner is repeated at the end because a line strip doesn't close itself. The first
  // entry is written as a std::pair since the element type of the list is deduced from it; the
  // others are bare braces.
  for (auto [x, y] : {std::pair{765, 620}, {900, 620}, {900, 312}, {765, 312}, {765, 620}}) glVertex3d(x, y, -6);
  glEnd();
  DrawBitmapText(TextFont, "The second", 770, 605);
  DrawBitmapText(TextFont, "note is:", 770, 583);
}

// Puts the question into its starting state: running sound stopped, no answer, helps unused and
// slider at its start. Then it starts the first hearing, 196 Hz against 198 Hz.
void HearingEntry() {
  FreeSetsOf(13);
  L.TopicPrepared = true;
  StopSource(Sources[4]);
  StopFilmClip();
  LoadIntroLessonImagesAtOnce(25);
  L.HearingAnswer = 0;
  for (ButtonRecord& b : L.Hearing) b.Kind = PushButton;
  for (int32_t k = 1; k <= 3; ++k) {
    // On = 1 means "not used", which the points and the picture read through HelpUsed.
    L.HearingModes[k].Kind = PushButton;
    L.HearingModes[k].On = 1;
  }
  L.DelaySlider.RelX = 0;
  // The smallest gap counts for the points. It starts at 1500 ms like the slider's value and the
  // sequence started below, so these numbers have to agree.
  L.MinimumGapMs = 1500;
  L.GapSliderMark = L.GapSliderPosition = 0;
  L.GapSliderMs = 1500;
  L.ReferenceToneHz = 440.0;
  // Must be set before a frame is drawn, because the functions that ask which tone sounds stop the
  // program on mode 0.
  L.HearingPlayMode = 1;
  TwoTonesInSequence(196.0, 198.0, 2000, 1500, 20);
}

// The bar that shrinks towards the slider's end while the silence between the tones passes.
void SilenceBar() {
  // Draws nothing unless the countdown lies strictly between the end of the first tone and the
  // start of the second. That test also guards the division: with a gap of 0 both limits are equal
  // and the function returns first.
  const double c = ChordPlaybackCountdown;
  const double a = SequenceTicks();
  if (ChordPlaybackState == 21 || !(c < a && c > kOneToneTicks)) return;
  const double share = (a - c) / (a - kOneToneTicks);
  glColor4f(1, 0, 1, 0.9f);
  // The right edge stays at 585 and the left one moves towards it. With a 1500 ms gap, the slider
  // at 0 and a countdown of 60, the share is 15.37 / 32.30, about 0.48, which is 105 of 220 units,
  // so the bar runs from 470 to 585.
  FillRect(365 + L.GapSliderPosition + Rnd(share * (220 - L.GapSliderPosition)), 116, 585, 144, -5);
}

}  // namespace

int32_t IntroHearingPointsNow() {
  // The helps are passed in the order 3, 1, 2, not by number. The points are worked out afresh on
  // each call from the helps used and the smallest gap.
  return IntroHearingPoints(HelpUsed(3), HelpUsed(1), HelpUsed(2), L.MinimumGapMs);
}

// Unlike the other questions this one goes on drawing after an action, unless the action has led
// away from it. It handles the action before it prepares anything, so leaving works even while the
// images are still loading.
void IntroHearingQuestion() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    // A page button or Quit has left the question: nothing of it is to start or be drawn.
    if (L.Progress != 13 || ScreenState != ScreenIntroLesson) return;
  }
  if (!L.TopicPrepared) {
    FreeSetsOf(13);
    if (!IntroLessonImagesReady({25})) return;
    HearingEntry();
  }
  const int32_t f = Frame();
  DrawIntroLessonFrameHead("Exercise: Ear training");
  AnswerFrame();
  DrawIntroLessonReferencePanel();
  // Refreshed before it is drawn, so that a help used in this call already lowers the shown
  // number.
  PointsToEarn = IntroHearingPointsNow();
  DrawPointsToEarn();
  HearingPicture(f, true);
  const bool first = FirstToneSounds();
  DrawIntroLessonLongStringSegment(243, 427, !first, first ? f % 3 : 0);
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonPageButtons();
  DrawIntroLessonDelaySlider();
  DrawIntroLessonHearingButtons();
  SilenceBar();
  DrawEditCaret();
  // The playback steps on after the picture, strings and silence bar have been drawn, so all of
  // them show the same moment of the countdown.
  ChordPlaybackTick();
  AdvanceIntroLessonFrame();
  DrawLessonHintBarOrAlert(4, "Lower, Same or Higher ?");
  glFlush();
  SafeGlutSwapBuffers();
  // The answer itself is kept, since the feedback judges it. Only the preparation flag is cleared.
  if (L.HearingAnswer != 0) {
    L.TopicPrepared = false;
    MoveOn();
  }
}

// --- topic 13: the answer and listening tips ------------------------------------------

namespace {

constexpr Scene kHearingOpening[] = {{32828, 0, 0, "", "", ""}};
constexpr Scene kHearingWrong[] = {{32948, 319, 0, "", "", ""}};
// The silent rows at 33369 and 33541 are the two places where both tones are played together, 60
// frames each. The bubble after the first speaks of 2.00 Hz, the difference between 198 and 196.
// Rows 35830 and 35870 name the same clip, and the former carries the latter's start as its third
// number.
constexpr Scene kHearingRight[] = {
    {33016, 320, 0, "", "", ""},
    {33042, 321, 0, "", "", ""}, {33118, 322, 0, "", "", ""}, {33216, 323, 0, "", "", ""},
    {33369, 0, 0, "", "", ""},
    {33429, 324, 0, "Could you hear the hauling", "of the difference with 2.00 Hz?", ""},
    {33513, 325, 0, "listen Again", "", ""},
    {33541, 0, 0, "", "", ""},
    {33601, 326, 0, "", "", ""}, {33694, 327, 0, "", "", ""}, {33815, 328, 0, "", "", ""},
    {33922, 329, 0, "", "", ""}, {34007, 330, 0, "", "", ""}, {34159, 331, 0, "", "", ""},
    {34303, 332, 0, "", "", ""}, {34393, 333, 0, "", "", ""}, {34483, 334, 0, "", "", ""},
    {34557, 335, 0, "", "", ""}, {34608, 336, 0, "", "", ""}, {34684, 337, 0, "", "", ""},
    {34757, 338, 0, "", "", ""}, {34840, 339, 0, "", "", ""}, {34920, 340, 0, "", "", ""},
    {34991, 341, 0, "", "", ""}, {35045, 342, 0, "", "", ""}, {35103, 343, 0, "", "", ""},
    {35190, 344, 0, "", "", ""}, {35304, 345, 0, "", "", ""}, {35423, 346, 0, "", "", ""},
    {35497, 347, 0, "", "", ""},
    {35586, 348, 35626, "", "", ""}, {35779, 349, 0, "", "", ""},
    {35830, 350, 35870, "", "", ""},
    {35870, 350, 0, "Which three notes beside", "the fundamental and octave", "have the least deviation?"},
    {35999, 351, 0, "Click the interval name", "", ""},
};

// The limits repeat the first frames of the wrong and right tables, which are also the jump
// targets in IntroHearingFeedback.
std::span<const Scene> HearingScenes(int32_t f) {
  if (f < 32948) return kHearingOpening;
  if (f < 33016) return kHearingWrong;
  return kHearingRight;
}

}  // namespace

void DrawIntroLessonEarTrainingMascot(int32_t x, int32_t y, int32_t frame) {
  DrawTimeline({HearingScenes(frame), 32828, 36060, 7043, PoseZero}, x, y, frame);
}

namespace {

// Right of the answer buttons, the reference panel and the tables that follow.
constexpr Place kHearingMascot{945, 300};

// The question's page without its playback: nothing here depends on the countdown or the play
// mode, so the strings and pictures stay still.
void HearingAtRest(int32_t f) {
  HearingPicture(f, false);
  DrawIntroLessonLongStringSegment(243, 427, true, 0);
  DrawIntroLessonReferencePanel();
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonDelaySlider();
  DrawIntroLessonHearingButtons();
}

ButtonRecord* GivenHearingButton() {
  // Buttons run opposite to the answers: 3 is Hearing[0], 2 is Hearing[1] and 1 is Hearing[2]. An
  // answer of 0, meaning none, gives a null pointer, which the caller tests.
  return L.HearingAnswer >= 1 && L.HearingAnswer <= 3 ? &L.Hearing[3 - L.HearingAnswer] : nullptr;
}

void BothTonesTogether() {
  // Reuses the first two live voices and sets just their frequency and length. The sequence length
  // of 43 ticks is the 2000 ms of one tone (43.07 ticks), because the tones overlap instead of
  // following each other.
  LiveVoices[1].ToneFrequency = 196.0;
  LiveVoices[1].ToneMs = 2000;
  LiveVoices[2].ToneFrequency = 198.0;
  LiveVoices[2].ToneMs = 2000;
  StartChordSequence(29, 2, 43, 0, 0, 0, 0, 0, 0, 0, 1);
}

void HearingRightPicture(int32_t f) {
  if (f < 33042) {
    DrawIntroLessonHearingPicture(3);
    glDisable(GL_TEXTURE_2D);
    // Green marks the right answer, 3. Other values give red, among them 0, with which the opening
    // can jump straight to this stretch.
    if (L.HearingAnswer == 3)
      glColor4f(0, 0.533f, 0, 0.8f);
    else
      glColor4f(1, 0, 0, 0.4f);
    FillRect(310, 300, 620, 320, -6);
    FrequencyLabels(448);
    DrawIntroLessonLongStringSegment(243, 427, true, 0);
    DrawIntroLessonLongStringSegment(630, 455, true, 0);
    return;
  }
  if (f < 35586) {
    // These stretches begin on the frames at which IntroHearingFeedback starts both tones, so the
    // strings vibrate while the sound runs.
    const bool together = (f >= 33369 && f < 33429) || (f >= 33541 && f < 33601);
    DrawIntroLessonBeatingNotes();
    if (f >= 33541 && f < 33601) {
      // The fixed labels of the second listening.
      glColor4f(1, 1, 1, 1);
      // White patches cover the picture where the labels go, and the text is then written over
      // them.
      FillRect(60, 415, 330, 445, -5.5);
      FillRect(430, 443, 720, 473, -5.5);
      glColor4f(0, 0, 0, 0.4f);
      DrawLargeText(TextFont, "G3 196.00 Hz", 67, 420);
      DrawLargeText(TextFont, "G3+ 198.00 Hz", 438, 448);
    }
    if (together) {
      DrawIntroLessonLongStringSegment(243, 427, false, f % 3);
      DrawIntroLessonLongStringSegment(630, 455, false, f % 3);
    }
    return;
  }
  if (f < 35830) {
    DrawIntroLessonSheetPicture(52);
    DrawIntroLessonLadderPicture(17, 0);
    DrawIntroLessonScaleLabels();
    return;
  }
  // Both frames are the last before a new scene starts, at 35870 and 35999. If the tick is late,
  // taking one off the counter holds the narration there, so the next scene waits for a punctual
  // tick.
  const bool hold = (f == 35869 || f == 35998) && TickLate();
  DrawIntonationTable(hold ? -1 : 0, false, false, false);
  DrawIntroLessonIntervalButtons();
  if (hold) L.Frame.value -= 1;
}

}  // namespace

// Shows the given answer for a moment, judges it at 32908, and then either says "No" and goes back
// to the question or runs the listening tips up to 36040. The jumps through the frame counter make
// the choice, so the scene, picture and bubble code just follow the frame.
void IntroHearingFeedback() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  // The images are awaited on two different frames: set 25, needed at once, on the first, and the
  // sets for the later sections on the third, just before they are loaded.
  if (f == 32828 && !IntroLessonImagesReady({25})) return;
  if (f == 32830 && !IntroLessonImagesReady({14, 23, 24})) return;
  const char* title = f < 33042   ? "Answer: Ear training"
                      : f < 35423 ? "Introduction: Listening Tips"
                                  : "Introduction: Take a look at the frequency deviations";
  DrawIntroLessonFrameHead(title);
  if (f == 32828) {
    L.FeedbackStartMs = Elapsed();
    PlayIntroLessonClip(33);
    LoadIntroLessonImagesAtOnce(25);
    // Yellow marks the chosen button before it is known whether the answer is right. If it is, the
    // button turns green at 32908.
    if (ButtonRecord* given = GivenHearingButton()) given->Kind = YellowFilledButton;
    StartChordPlayback(1, 0);
  }
  if (f == 32829) FreeSetsOf(14);
  if (f == 32830) {
    LoadIntroLessonImages14();
    for (int32_t set : {23, 24}) LoadIntroLessonImagesAtOnce(set);
  }
  if (f >= 32831 && f <= 32867 && Elapsed() - L.FeedbackStartMs > 1000)
    SetIntroLessonFrame(true, L.HearingAnswer == 0 ? 33016 : 32868);
  // 3 is right because the second tone, 198 Hz, is higher than the first, 196 Hz. Without a jump
  // here the right answer would run into the "No" scene at 32948.
  if (f == 32908) {
    if (L.HearingAnswer == 3) {
      L.Hearing[0].Kind = GreenFilledButton;
      SetIntroLessonFrame(true, 33016);
    } else {
      SetIntroLessonFrame(true, 32948);
    }
  }
  // Leaves before 33016, where the right answer's scenes begin. The return skips the rest of the
  // frame because the topic has changed.
  if (f >= 32990 && f < 33016) {
    GoBack();
    return;
  }
  const Scene* s = SceneAt(HearingScenes(f), f);
  if (f >= 32948) SceneClip(s, f);
  if (f == 33369 || f == 33541) BothTonesTogether();
  if (f < 33016) {
    HearingAtRest(f);
    // The bar counts the few loading frames and is full at 32832. The limit keeps it full while
    // the opening waits for its second to pass.
    if (f < 32868) DrawIntroLessonLoadingBar(std::min((f - 32828) / 4.0, 1.0));
    if (f >= 32948) {
      DrawIntroLessonEarTrainingMascot(kHearingMascot.x, kHearingMascot.y, f);
      Bubble(860, 530, 240, 50, 150, "No", "try again");
    }
  } else {
    HearingRightPicture(f);
    DrawIntroLessonEarTrainingMascot(kHearingMascot.x, kHearingMascot.y, f);
    if (f < 33042)
      Bubble(1000, 530, 60, 30, 15, "Okay");
    else
      SceneBubble(s, kHearingMascot.x, kHearingMascot.y, false);
  }
  FrameTail(3, kLearn);
  if (f >= 36040) {
    StopFilmClip();
    L.TopicPrepared = false;
    MoveOn();
  }
}

// --- topic 14: the least deviations ---------------------------------------------------

void IntroDeviationExercise() {
  // Prepares once and draws in the same call, without waiting for images. From then on the found
  // flags mark the table, and EndTaskFrame moves on when all three are set.
  if (!L.TopicPrepared) {
    FreeSetsOf(15);
    L.PerfectFifthFound = L.PerfectFourthFound = L.MajorSecondFound = false;
    L.LastIntervalClicked = 0;
    L.TopicPrepared = true;
    L.CheckFrame = 60;
  }
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  DrawIntroLessonFrameHeadAt("Exercise: Find the least deviations", 20, 15, 1100, false);
  // Table rows run opposite to the interval numbers, so interval 1 lights row 13 and interval 13
  // row 1. Row 0 lights none, which is used when nothing sounds or nothing has been clicked.
  const int32_t row = ChordPlaybackCountdown != 0 && L.LastIntervalClicked != 0 ? 14 - L.LastIntervalClicked : 0;
  DrawIntonationTable(row, L.PerfectFifthFound, L.PerfectFourthFound, L.MajorSecondFound);
  DrawIntroLessonTextBox(90, 145, 935, 168, 105, 149, "Click the 3 intervals with the least deviation");
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonPageButtons();
  DrawIntroLessonIntervalButtons();
  DrawLessonHintBarOrAlert(4, "Click the three intervals");
  EndTaskFrame(L.PerfectFifthFound && L.PerfectFourthFound && L.MajorSecondFound);
}

// --- topic 15: the closing narration and the end of the lesson -------------------------

namespace {

// The row at 37530 names the same clip as the one before it and gives that row's start, 37453, as
// its third number: one spoken sentence with two bubbles. The rows from 42911 to 43091 repeat the
// clips of the scale steps, but SceneClip is not called there and ClosingVoices plays them, so
// both places need the same timing.
constexpr Scene kClosingScenes[] = {
    {36194, 352, 0, "", "", ""}, {36273, 353, 0, "", "", ""}, {36353, 354, 0, "", "", ""},
    {36426, 355, 0, "", "", ""},
    {36524, 356, 0, "", "", ""}, {36562, 357, 0, "", "", ""}, {36706, 358, 0, "", "", ""},
    {36799, 359, 0, "", "", ""}, {36871, 360, 0, "", "", ""}, {36942, 361, 0, "", "", ""},
    {36987, 362, 0, "", "", ""}, {37061, 363, 0, "", "", ""}, {37150, 364, 0, "", "", ""},
    {37233, 365, 0, "", "", ""}, {37274, 366, 0, "", "", ""},
    {37348, 0, 0, "", "", ""},
    {37453, 367, 0, "Unless the starting interval", "is a perfect fourth", ""},
    {37530, 367, 37453, "or fifth", "", ""},
    {37583, 0, 0, "", "", ""},
    {37668, 368, 0, "", "", ""}, {37736, 369, 0, "", "", ""}, {37779, 370, 0, "", "", ""},
    {37903, 371, 0, "", "", ""}, {38004, 372, 0, "", "", ""},
    {38088, 373, 0, "The second and third interval found", "- a Perfect Fourth and a Major Second -",
     "are not relevant for standard chords in root position"},
    {38332, 374, 0, "", "", ""}, {38412, 375, 0, "", "", ""}, {38482, 376, 0, "", "", ""},
    {38564, 377, 0, "", "", ""}, {38675, 378, 0, "", "", ""}, {38746, 379, 0, "", "", ""},
    {38810, 380, 0, "", "", ""}, {38985, 381, 0, "", "", ""}, {39109, 382, 0, "", "", ""},
    {39182, 383, 0, "", "", ""}, {39244, 384, 0, "", "", ""}, {39290, 385, 0, "", "", ""},
    {39348, 386, 0, "", "", ""}, {39436, 387, 0, "", "", ""}, {39493, 388, 0, "", "", ""},
    {39537, 389, 0, "", "", ""}, {39602, 390, 0, "", "", ""}, {39690, 391, 0, "", "", ""},
    {39774, 392, 0, "", "", ""}, {39955, 393, 0, "", "", ""}, {40075, 394, 0, "", "", ""},
    {40137, 395, 0, "", "", ""},
    {40204, -1, 0, "", "", ""},
    {40254, 396, 0, "", "", ""}, {40316, 397, 0, "", "", ""}, {40369, 398, 0, "", "", ""},
    {40395, 399, 0, "", "", ""}, {40435, 400, 0, "", "", ""}, {40475, 401, 0, "", "", ""},
    {40512, 402, 0, "", "", ""}, {40576, 403, 0, "", "", ""}, {40624, 404, 0, "", "", ""},
    {40679, 405, 0, "Our moved up", "C Major Chord", ""},
    {40730, 406, 0, "sounds like this", "", ""},
    {40770, 0, 0, "", "", ""},
    {40820, 407, 0, "", "", ""}, {40860, 408, 0, "", "", ""}, {40890, 409, 0, "", "", ""},
    {40944, 410, 0, "", "", ""}, {41038, 411, 0, "", "", ""}, {41131, 412, 0, "", "", ""},
    {41272, 413, 0, "", "", ""}, {41416, 414, 0, "", "", ""}, {41545, 415, 0, "", "", ""},
    {41726, 416, 0, "", "", ""}, {41785, 417, 0, "", "", ""}, {41817, 418, 0, "", "", ""},
    {41966, 419, 0, "", "", ""}, {42137, 420, 0, "", "", ""}, {42332, 421, 0, "", "", ""},
    {42682, 422, 0, "", "", ""}, {42824, 423, 0, "", "", ""},
    {42911, 424, 0, "", "", ""}, {42941, 424, 0, "", "", ""}, {42971, 425, 0, "", "", ""},
    {43001, 424, 0, "", "", ""}, {43031, 424, 0, "", "", ""}, {43061, 424, 0, "", "", ""},
    {43091, 425, 0, "", "", ""},
    {43151, 426, 0, "", "", ""}, {43211, 427, 0, "", "", ""}, {43311, 428, 0, "", "", ""},
    {43388, 429, 0, "", "", ""}, {43437, 430, 0, "", "", ""}, {43504, 431, 0, "", "", ""},
    {43595, 432, 0, "", "", ""}, {43668, 433, 0, "", "", ""}, {43757, 434, 0, "", "", ""},
    {43811, 435, 0, "", "", ""},
    {43905, 436, 0, "", "", ""}, {43944, 437, 0, "", "", ""}, {43976, 438, 0, "", "", ""},
    {44091, 439, 0, "", "", ""}, {44189, 440, 0, "", "", ""}, {44288, 441, 0, "", "", ""},
    {44404, 442, 0, "", "", ""}, {44517, 443, 0, "", "", ""}, {44610, 444, 0, "", "", ""},
    {44721, 445, 0, "", "", ""}, {44843, 446, 0, "", "", ""}, {44899, 447, 0, "", "", ""},
    {44968, 448, 0, "", "", ""}, {45022, 449, 0, "", "", ""}, {45069, 450, 0, "", "", ""},
    {45160, 451, 0, "", "", ""}, {45249, 452, 0, "", "", ""}, {45333, 453, 0, "", "", ""},
    {45479, 454, 0, "Next we will learn", "more about how chords are named", ""},
};

// The same stretch in which ScaleStep is above 0, so the mascot points while it climbs.
int32_t ClosingPose(int32_t f) { return f >= 42911 && f < 43151 ? 1 : 0; }

// The ladder pictures: one at the left from kClosingLadderFrom, a second
// beside it (x 570 to 795, its first picture with the first ladder's last
// step) from kClosingTwoLaddersFrom until the triad's pictures replace both
// with one at kClosingTriadFrom.
constexpr int32_t kClosingLadderFrom = 36524;
// Also the frame at which IntervalLadder returns 19 and ClosingPicture starts drawing the second
// ladder. A scene row starts here too.
constexpr int32_t kClosingTwoLaddersFrom = 37530;
constexpr int32_t kClosingTriadFrom = 38332;

// Gives 20 beside the table, 560 right of one ladder and 805 right of two. At kClosingTriadFrom it
// returns to 560, as the second ladder is gone by then.
int32_t ClosingTitleX(int32_t f) {
  if (f < kClosingLadderFrom) return 20;
  if (f >= kClosingTwoLaddersFrom && f < kClosingTriadFrom) return 805;
  return 560;
}

}  // namespace

void DrawIntroLessonDifferenceMascot(int32_t x, int32_t y, int32_t frame) {
  DrawTimeline({kClosingScenes, 36194, 45679, 7044, ClosingPose}, x, y, frame);
}

namespace {

constexpr int32_t kScaleStepFrom = 42911;
// Heights of the numbers 1 to 8 beside the ladder. The first and last, 169 and 534, are also the
// heights of the two marks drawn before the scales page.
constexpr int32_t kNumberY[8] = {169, 229, 290, 321, 381, 441, 502, 534};

// The major scale's step on a frame (1..7), 0 outside the steps.
int32_t ScaleStep(int32_t f) {
  // The steps last 30 frames each, but the stretch of 240 frames has room for eight. The limit
  // lets step 7 stay for 60 frames, from 43091 to 43150, and keeps n - 1 within the seven entries
  // of the tables indexed by it.
  if (f < kScaleStepFrom || f > 43150) return 0;
  return std::min(1 + (f - kScaleStepFrom) / 30, 7);
}

// Right of the table and the ladders while the perfect intervals and the
// triad are told; from the staff on, between the ladder (with its step
// numbers) and the staff, the pages and the chord-name card, climbing there
// with the steps of the major scale.
Place ClosingMascotAt(int32_t f) {
  constexpr int32_t kClimbY[7] = {105, 105, 118, 160, 221, 282, 329};
  const int32_t n = ScaleStep(f);
  if (n > 0) return {380, kClimbY[n - 1]};
  if (f < 40254) return {945, 470};
  return {380, 430};
}

// Changes sound and voice state and is called before the drawing, so that the staff and table
// already show the new state in the same frame. Tests for equality start a sound once; the ranges
// repeat a setting that may safely be written more than once.
void ClosingVoices(int32_t f) {
  if (f >= 36093 && f <= 36192) {
    // Sets all three flags whatever the task left, so that the table in the rest of the loading
    // stretch shows them as found.
    L.PerfectFifthFound = L.PerfectFourthFound = L.MajorSecondFound = true;
    ResetVoices(27);
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v <= 3 ? 1 : 0;
  }
  // 132, 165 and 198 Hz stand as 4 : 5 : 6, the same just triad as before on a higher root. It is
  // silenced 50 frames later, at 40254.
  if (f == 40204) SineTriad(15, 132.0, 165.0, 198.0);
  if (f == 40254 || f == 40820) {
    StartChordPlayback(1, 0);
    StopAllVoices();
  }
  // Only prepares the chord: it is drawn on the staff from this frame but sounds 91 frames later,
  // at 40770, when the voices are packed and the playback starts.
  if (f == 40679) {
    SetDominant7Voices(27, 0);
    for (int32_t v = 1; v <= 3; ++v) LiveVoices[v].Active = 1;
    for (int32_t v = 1; v <= 4; ++v) PlayedVoices[v] = LiveVoices[v];
  }
  if (f == 40770) {
    StopAllVoices();
    PackActiveVoices();
    StartChordPlayback(11, 0);
  }
  // Runs once a frame for the 50 frames in which the chord sounds, until it is stopped at 40820.
  if (f >= 40770 && f <= 40819) StepWobble(WobbleCounter);
  // Leaves a single voice active. This lasts beyond the range, until 43211 switches voices 1 to 3
  // on again.
  if (f >= 41416 && f <= 41544)
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v == 1 ? 1 : 0;
  if (f >= 43211 && f <= 43310)
    for (int32_t v = 1; v <= 3; ++v) LiveVoices[v].Active = 1;
  const int32_t n = ScaleStep(f);
  // Sounds on the first frame of each 30-frame stretch. Steps 3 and 7 have their own clip because
  // they are the half steps of the scale: 31 to 32 and 38 to 39 in kScale, while the others rise
  // by two.
  if (n > 0 && (f - kScaleStepFrom) % 30 == 0) PlayIntroLessonClip(n == 3 || n == 7 ? 425 : 424);
}

int32_t IntervalLadder(int32_t f) {
  if (f < 36871) return 1;
  if (f < 36942) return 2;
  if (f < 37348) return 3;
  if (f <= 37350) return 4;
  // A new picture every three frames: 5 at 37351 and 18 from 37390 on, where the limit holds it
  // until the second ladder comes.
  if (f < 37453) return std::min(5 + (f - 37351) / 3, 18);
  if (f < 37530) return 18;
  return 19;
}

// The page of the scales and the notes on the staff.
int32_t ScalesPageLines(int32_t f) {
  // The number of lines follows the last start frame reached, so frame 41900 shows 5. Two pairs of
  // neighbours have equal counts, as nothing is added there. During the scale steps the count is
  // 11 + step instead, 12 to 18.
  constexpr int32_t kFrom[8] = {41726, 41785, 41817, 41966, 42137, 42332, 42682, 42824};
  constexpr int32_t kLines[8] = {1, 3, 5, 9, 10, 10, 11, 11};
  int32_t n = 1;
  for (int32_t k = 0; k < 8; ++k)
    if (f >= kFrom[k]) n = kLines[k];
  const int32_t step = ScaleStep(f);
  return step > 0 ? 11 + step : n;
}

void StepNumbers(int32_t count) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, 0.5f);
  // The test on k keeps the index within kNumberY, so a caller may pass a count that goes on
  // growing.
  for (int32_t k = 0; k < count && k < 8; ++k) DrawBitmapText(TextFont, std::to_string(k + 1), 340, kNumberY[k]);
}

void ScalesScene(int32_t f) {
  // The ladder whose steps the numbers at x 340 name.
  DrawIntroLessonIntervalLadderPicture(49);
  DrawIntroLessonScalesPage(ScalesPageLines(f));
  DrawIntroLessonStaffLines(true);
  // The pitches of a major scale from 27 up to its octave 39, in semitones. Notes stand 32 apart
  // from x 742, so the octave shown alone at 742 + 32 * 7 keeps its place when the whole scale
  // appears.
  constexpr int32_t kScale[8] = {27, 29, 31, 32, 34, 36, 38, 39};
  if (f >= 41785 && f < 41966) {
    DrawPitchesAtX(742, 0, 27, 36, 36, 36);
    if (f >= 41817) DrawPitchesAtX(742 + 32 * 7, 0, 39, 36, 36, 36);
  }
  if (f >= 41966)
    for (int32_t k = 0; k < 8; ++k) DrawPitchesAtX(742 + 32 * k, 0, kScale[k], 36, 36, 36);
  if (f >= 42137 && f < 42332) StepNumbers(8);
  const int32_t step = ScaleStep(f);
  if (step > 0) {
    DrawIntroLessonMajorScaleSteps(step);
    constexpr int32_t kTallY[7] = {160, 221, 267, 309, 370, 431, 478};
    // The marks of earlier steps are drawn again with the current one, since each frame is built
    // from nothing.
    for (int32_t k = 0; k < step; ++k) DrawIntroLessonTallPicture(3, 220, kTallY[k]);
  }
}

int32_t SummaryLines(int32_t f) {
  constexpr int32_t kFrom[17] = {43944, 43976, 44091, 44189, 44288, 44404, 44517, 44610, 44721,
                                 44843, 44899, 44968, 45022, 45069, 45160, 45249, 45333};
  constexpr int32_t kLines[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13, 14, 15};
  // -1 means that the summary page isn't shown yet, while 0 shows it without lines. The value 11
  // stands twice, at 44968 and 45022, because the latter adds letters on the staff and no line.
  int32_t n = -1;
  for (int32_t k = 0; k < 17; ++k)
    if (f >= kFrom[k]) n = kLines[k];
  return n;
}

void ChordOnStaff() {
  DrawIntroLessonStaffLines(true);
  DrawVoicesAtX(770, 0);
}

void SummaryScene(int32_t f) {
  DrawIntroLessonIntervalLadderPicture(49);
  ChordOnStaff();
  const int32_t lines = f >= 45479 ? 15 : SummaryLines(f);
  if (lines >= 0) DrawIntroLessonSummaryPage(lines);
  // The numbers appear one every 10 frames, from 1 at 44414 to all eight at 44484. The count grows
  // further, and StepNumbers stops it at 8.
  if (f >= 44414 && f < 45479) StepNumbers(1 + (f - 44414) / 10);
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, 0.5f);
  if (f >= 45022 && f <= 45068) {
    DrawLargeText(TextFont, "H", 845, 465);
    DrawLargeText(TextFont, "H", 975, 505);
  }
  if (f >= 45333 && f < 45479) {
    DrawLargeText(TextFont, "M3", 825, 465);
    DrawLargeText(TextFont, "P5", 870, 475);
  }
}

// Draws the closing narration's picture by rising frame limits, with the ladder or table first and
// the staff, marks and strings over it. The limits follow the scene table, so they have to be
// changed together.
void ClosingPicture(int32_t f) {
  if (f < kClosingLadderFrom) {
    // The four frames are the last ones of their scenes. A late tick holds the narration there by
    // taking one off the counter, as in the listening tips.
    const bool hold = (f == 36272 || f == 36352 || f == 36425 || f == 36523) && TickLate();
    DrawIntonationTable(hold ? -1 : 0, true, true, true);
    DrawIntroLessonIntervalButtons();
    if (hold) L.Frame.value -= 1;
  } else if (f < 37583) {
    const int32_t n = IntervalLadder(f);
    DrawIntroLessonIntervalLadderPicture(n);
    if (n == 19) DrawIntroLessonIntervalLadderPicture(20);
  } else if (f < 37668) {
    DrawIntroLessonIntervalLadderPicture(19);
    // The second ladder's picture goes from 20 to 33, one step every three frames from 37586, and
    // reaches 33 at 37622. The next branch keeps showing 33.
    DrawIntroLessonIntervalLadderPicture(f < 37586 ? 20 : (f >= 37628 ? 33 : std::min(21 + (f - 37586) / 3, 33)));
  } else if (f < kClosingTriadFrom) {
    DrawIntroLessonIntervalLadderPicture(19);
    DrawIntroLessonIntervalLadderPicture(33);
  } else if (f < 40254) {
    // Ten pictures over the tertian-chord narration, the first ladder's strings over them.
    DrawIntroLessonIntervalLadderPicture(f >= 40204 ? 43
                                                    : 34 + std::min((f - kClosingTriadFrom) * 10 /
                                                                        (40204 - kClosingTriadFrom), 9));
    constexpr int32_t kY[3] = {166, 287, 378};
    for (int32_t y : kY) LadderString(243, y, f >= 40204 && f <= 40253, f);
  } else if (f < 40820) {
    // Five pictures, 44 to 48, over 516 frames. Frame 40500 gives 246 * 5 / 516 = 2 and so picture
    // 46. The limit holds 48 for the 50 frames in which the chord sounds.
    DrawIntroLessonIntervalLadderPicture(44 + std::min((f - 40254) * 5 / (40770 - 40254), 4));
    if (f >= 40435) DrawIntroLessonStaffLines(true);
    if (f >= 40475 && f <= 40511) DrawIntroLessonSidePicture(677, 413);
    if (f >= 40679) DrawVoicesAtX(770, 0);
  } else if (f < 41726) {
    DrawIntroLessonIntervalLadderPicture(f < 41038 ? 47 : 49);
    DrawIntroLessonStaffLines(true);
    if (f >= 41038) DrawIntroLessonTallPicture(3, 104, f < 41272 ? 169 : 534);
    if (f >= 41416) DrawPitchesAtX(742, 0, f < 41545 ? 36 : 27, 36, 36, 36);
  } else if (f < 43151) {
    ScalesScene(f);
  } else if (f < 43905) {
    DrawIntroLessonIntervalLadderPicture(49);
    ChordOnStaff();
  } else {
    SummaryScene(f);
  }
}

// The lesson's end: everything released and the learner's place moved on.
void EndOfLesson() {
  // The last scene is drawn before the image sets are released, because it needs their pictures.
  // It is drawn for the fixed frame 45580, as the counter is set to 0 afterwards. The progress,
  // Quit button and pending action are reset so that the lesson can be entered again from the
  // menu.
  StopFilmClip();
  SummaryScene(45580);
  const Place m = ClosingMascotAt(45580);
  DrawIntroLessonDifferenceMascot(m.x, m.y, 45580);
  StopFilmClip();
  FreeAllIntroLessonSets();
  SetIntroLessonFrame(true, 0);
  SetUserLesson(CurrentUserId, 2);
  DropKeyboardFocus();
  L.Progress = 0;
  ScreenState = ScreenLessonMenu;
  L.Quit.VisualState = IdleState;
  L.Actions.PendingAction = 0;
}

}  // namespace

// A loading stretch up to 36193 comes first, then the narration up to 45579, and the end of the
// lesson at 45580. Sounds and voices are updated before the drawing, and the title is drawn a
// second time over the pictures.
void IntroDeviationFeedback() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  // The title keeps clear of the ladders: over the page's left while the
  // table shows, right of the ladder once it stands there, and right of the
  // second ladder while both stand (the triad's title waits for the triad's
  // pictures, which take the second ladder away).
  const char* title = f < kClosingTriadFrom ? "Introduction: Perfect intervals"
                      : f < 40316           ? "Introduction: Constructing the Major triad"
                      : f < 41726           ? "Introduction: The Ladder and the staff"
                      : f < 43211           ? "Introduction: The Major scale"
                      : f < 43905           ? "Introduction: Overtones are in almost every sound"
                                            : "Introduction: Summary";
  const int32_t titleX = ClosingTitleX(f);
  DrawIntroLessonFrameHeadAt(title, titleX, titleX - 5, 1100, true);
  if (f == 36091) {
    L.FeedbackStartMs = Elapsed();
    PlayIntroLessonClip(33);
    StartChordPlayback(1, 0);
  }
  if (f == 36092) FreeSetsOf(16);
  // Loads set 26 in portions, one a frame, numbered from 0. When the loader reports that it is
  // done, the rest of the stretch is skipped by the jump to 36193.
  if (f >= 36093 && f <= 36192 && LoadIntroLessonImages(26, f - 36093)) SetIntroLessonFrame(false, 36193);
  // Starts the tick grid anew at the beginning of the narration. TickLate measures against this
  // origin, so without it the time spent loading would count as lateness.
  if (f == 36193) {
    TickNumber = 0;
    TickOrigin = Elapsed();
  }
  ClosingVoices(f);
  // Returns before the normal drawing, since the images are released by then. FrameTail still
  // finishes the frame that EndOfLesson has drawn.
  if (f >= 45580) {
    EndOfLesson();
    FrameTail(3, kLearn);
    return;
  }
  if (f <= 36193) {
    DrawIntroLessonLoadingBar((f - 36091) / 103.0);
    DrawIntonationTable(0, L.PerfectFifthFound, L.PerfectFourthFound, L.MajorSecondFound);
    DrawIntroLessonIntervalButtons();
  } else {
    const Scene* s = SceneAt(kClosingScenes, f);
    // During the scale steps ClosingVoices plays the clips, so the scene's own clip is left out to
    // avoid starting it twice.
    if (ScaleStep(f) == 0) SceneClip(s, f);
    ClosingPicture(f);
    // The ladders reach up behind the title.
    DrawIntroLessonTitleOver(title, titleX);
    const Place m = ClosingMascotAt(f);
    DrawIntroLessonDifferenceMascot(m.x, m.y, f);
    SceneBubble(s, m.x, m.y, false);
  }
  FrameTail(3, kLearn);
}
