// The scenes of topics 1 to 7 of the introduction lesson (progress states 2
// to 8), the topic frame around them, the feedback opening of the question
// topics and the mascot timelines that follow the narrator clips.
#include <AL/al.h>
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "lessons/intro/intro_image_sets.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/intro/intro_mascot_rows.h"
#include "lessons/intro/intro_rules.h"
#include "lessons/intro/intro_scenes.h"
#include "lessons/intro/intro_topic_pieces.h"
#include "lessons/narrated/narrated_film.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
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
#include "gui/fields.h"
#include "gui/text_colours.h"
#include "users/users_file.h"
#include "singing/staff_symbols.h"
#include "singing/take_cells.h"

// Index: helpers; scene tables; timelines; topic 1; how-many-notes question
// and feedback; the string lecture; string-length question and feedback;
// ratio exercise and feedback; later topics; dispatch.

namespace introtopic {
// The lesson's shared cells under a short name. The topic functions here keep almost no state of
// their own: the frame number in L.Frame selects pictures, clips, bubbles and mascot places,
// L.TopicPrepared tells whether a question's entry has run, and an answer stored by a question is
// read by the feedback topic after it. A change to a cell can therefore show up in a later topic.
IntroLessonCells& L = IntroLesson;

// --- helpers --------------------------------------------------------------------------

int32_t Frame() { return L.Frame.value; }
int32_t Elapsed() { return SafeGlutGet(GLUT_ELAPSED_TIME); }
// Rounds to the nearest whole number; with the default rounding mode a half goes to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4. Places computed from a fraction of a walk go through
// here.
int32_t Rnd(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The display functions of the topics ask this before they draw and return right after handling
// the action, since the action may have changed the frame or the topic their drawing would rely
// on.
bool ActionWaiting() { return L.Actions.PendingAction != 0 || L.Actions.QueuedAction != 0; }

// The end of a topic's frame: hint bar or alert, page buttons, the frame
// shown, the chord player's tick, the next frame.
void FrameTail(int32_t pose, const char* hint) {
  // Texturing is switched off first, because a texture left bound by a picture would tint the
  // plain colours of the bar and the buttons.
  glDisable(GL_TEXTURE_2D);
  DrawLessonHintBarOrAlert(pose, hint);
  DrawIntroLessonPageButtons();
  glFlush();
  SafeGlutSwapBuffers();
  ChordPlaybackTick();
  // The frame number steps last, after all drawing and sound of this call. Callers took their own
  // copy of the number at the start, so their tests after this call still speak of the frame just
  // shown.
  AdvanceIntroLessonFrame();
}

// Changes the topic number first, because StartIntroLessonTopic is given no topic and has to find
// it in L.Topic. A caller that wants a question's entry to run again clears L.TopicPrepared
// beforehand.
void MoveOn() {
  ++L.Topic;
  StartIntroLessonTopic(false);
}

// The way back from a feedback topic to its question after a wrong answer. The callers return at
// once afterwards, without showing the frame they had begun.
void GoBack() {
  --L.Topic;
  StartIntroLessonTopic(false);
}

// The colour is set before the text call because OpenGL fixes a bitmap's colour when the raster
// position is set; a later colour would not reach the letters. The colour stays current after the
// call.
void Text(const char* text, double x, double y, float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
  DrawBitmapText(TextFont, text, x, y);
}

// Five corners for four sides: a line strip does not close itself, so the first point is given
// again at the end.
void RedFrame() {
  glColor4f(0.8f, 0, 0, 0.4f);
  glBegin(GL_LINE_STRIP);
  for (auto [x, y] : {std::pair{215, 620}, {470, 620}, {470, 312}, {215, 312}, {215, 620}}) glVertex3d(x, y, -11);
  glEnd();
  Text("left", 175, 590, 0, 0, 0, 0.4f);
  Text("right", 475, 590, 0, 0, 0, 0.4f);
}

void StaffScene() {
  DrawGrandStaffLines(1, 500, 0);
  DrawClefs();
  RedFrame();
}

// The two large lines get no colour of their own here; black at alpha 0.4 is still current from
// the label above them. Both callers pass two lines, drawn 25 pixels apart.
void ChordNamePanel(const char* line1, const char* line2) {
  glColor4f(0.8f, 0, 0, 0.4f);
  FillRect(510, 468, 920, 560, -11);
  Text("Chord Name:", 520, 540, 0, 0, 0, 0.4f);
  DrawLargeText(TextFont, line1, 530, 500);
  DrawLargeText(TextFont, line2, 530, 475);
}

// Turns a note's x into a pan percentage around the middle at 332, with 96 pixels as the full way:
// x 236 gives -100, x 428 gives 100, and 268 gives -67. The middle voice stands at 332 and needs
// no pan. Set the X values before calling, so that sound and picture agree.
void PanOuterVoices() {
  SetSourcePan(Sources[8], Rnd(100.0 * (LiveVoices[1].X - 332) / 96), LiveVoices[1].SourcePosition);
  SetSourcePan(Sources[10], Rnd(100.0 * (LiveVoices[3].X - 332) / 96), LiveVoices[3].SourcePosition);
}

// The swinging pictures: up from a and back down to b every 14 frames.
int32_t Swing(int32_t k, int32_t a, int32_t b) { return (k % 14) < 7 ? a + (k % 7) : b - (k % 7); }

// --- scene tables ---------------------------------------------------------------------

const Scene* SceneAt(std::span<const Scene> scenes, int32_t frame) {
  // Keeps the last scene that has begun, so a table must be sorted by first frame. Frame 200 in
  // the welcome table gives the scene of 182; a frame before the first entry gives null, which
  // SceneClip and SceneBubble accept.
  const Scene* s = nullptr;
  for (const Scene& sc : scenes)
    if (sc.first <= frame) s = &sc;
  return s;
}

// Starts the scene's clip on its frame.
void SceneClip(const Scene* s, int32_t frame) {
  if (s == nullptr) return;
  // A scene may show its bubble before its clip is heard: the scene of 5463 has clipAt 5478, so
  // the narrator starts 15 frames after the words appear.
  const int32_t at = s->clipAt != 0 ? s->clipAt : s->first;
  // The clip starts on exactly one frame. A jump into a scene has to land on that frame or the
  // clip stays silent, which is why the verdicts jump to first frames such as 10285 and 10150.
  if (frame != at) return;
  // Clip 0 does nothing at all, so a clip still sounding from the scene before runs on; a scene
  // that must silence it uses -1, as the one at 556 does.
  if (s->clip > 0)
    PlayIntroLessonClip(s->clip);
  else if (s->clip < 0)
    StopFilmClip();
}

// Counts up to the first empty line, so a third line after an empty second one is not counted.
// Null scenes and null texts count as no lines.
int32_t LineCount(const Scene* s) {
  if (s == nullptr || s->line1 == nullptr || s->line1[0] == '\0') return 0;
  if (s->line2 == nullptr || s->line2[0] == '\0') return 1;
  return s->line3 == nullptr || s->line3[0] == '\0' ? 2 : 3;
}

// Estimates 9 pixels for a letter of the longest line plus 12 for the margins: "Hi" gives 30. The
// scene must not be null; SceneBubble makes sure of that by leaving first when the line count is
// 0.
int32_t BubbleWidth(const Scene* s) {
  size_t w = 0;
  for (const char* l : {s->line1, s->line2, s->line3})
    if (l != nullptr) w = std::max(w, std::string(l).size());
  return static_cast<int32_t>(w) * 9 + 12;
}

// The scene's box beside the mascot at (mx, my).
void SceneBubble(const Scene* s, int32_t mx, int32_t my, bool up) {
  const int32_t n = LineCount(s);
  if (n == 0) return;
  // One line gives a height of 30, two give 50, three give 70.
  const int32_t h = 10 + 20 * n;
  const int32_t w = BubbleWidth(s);
  // Keeps the box between x 10 and 1110. A mascot at 900 with a longest line of 38 letters gives
  // width 354, so the wished 940 becomes 756, and the pointer goes to 980 - 756 = 224 inside the
  // box to stay on the mascot. std::clamp needs its bounds in order, so a line may have at most
  // 120 letters.
  const int32_t x = std::clamp(mx + 40, 10, 1110 - w);
  // With up the box hangs below the mascot: y 250 and two lines give 250 - 50 - 55 = 145.
  // Otherwise it stands above, with its y capped: for a mascot at 460 and three lines, 675 becomes
  // 690 - 70 = 620.
  if (up)
    DrawIntroLessonSpeechBubbleTailUp(x, my - h - 55, w, h, std::clamp(mx + 80 - x, 5, w - 15), s->line1,
                                      s->line2 ? s->line2 : "", s->line3 ? s->line3 : "");
  else
    // Kept under the title line when the mascot stands high.
    DrawIntroLessonSpeechBubble(x, std::min(my + 215, 690 - h), w, h, std::clamp(mx + 80 - x, 5, w - 15), s->line1,
                                s->line2 ? s->line2 : "", s->line3 ? s->line3 : "");
}

// --- timelines ------------------------------------------------------------------------

int32_t PoseZero(int32_t) { return 0; }

// The clip starts of a scene list, as the rows follow them.
std::vector<IntroClipStart> ClipStarts(std::span<const Scene> scenes) {
  // Silent scenes add no start. A scene that stops the narrator does add one, at its first frame,
  // so that the rows know where the talking is cut off.
  std::vector<IntroClipStart> starts;
  for (const Scene& s : scenes)
    if (s.clip != 0) starts.push_back({s.clip > 0 && s.clipAt != 0 ? s.clipAt : s.first, s.clip});
  return starts;
}

// The row of the frame: the mouth moves while the row's clip is heard.
void DrawTimeline(const Timeline& t, int32_t x, int32_t y, int32_t frame) {
  glPushMatrix();
  glTranslated(x, y, 0);
  glColor4f(1, 1, 1, 0.4f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // A frame outside the timeline ends the program with the timeline's own number, which tells
  // which mascot was drawn at a wrong time. Whoever lengthens a topic must raise its last frame as
  // well.
  if (frame < t.first || frame > t.last) StopProgram(frame, t.stop);
  const std::vector<IntroClipStart> clips = ClipStarts(t.scenes);
  // The rows are built anew on each call from the scene's clips, the rows set by hand and the
  // speech data in L.ClipSpeech. The row found is dereferenced without a test, so the rows have to
  // cover the frames from t.first on.
  const std::vector<IntroMascotRow> rows =
      BuildIntroMascotRows(t.first, clips, t.given, t.pose, std::span<const IntroClipSpeech>(L.ClipSpeech));
  const IntroMascotRow& r = *IntroMascotRowAt(rows, frame);
  // The times in a row count from its own first frame: in the row of 5022 the first stretch of
  // talking ends at 19, which is frame 5041, and the second runs from 30 to 72, frames 5052 to
  // 5094.
  const int32_t local = frame - r.first;
  if (r.threeClips)
    DrawIntroLessonMascotThreeClips(r.pose, local, r.end1, r.rest1, r.start2, r.end2, r.rest2, r.start3, r.end3,
                                    r.rest3);
  else
    DrawIntroLessonMascot(r.pose, local, r.length, r.rest);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

}  // namespace introtopic

namespace {
using namespace introtopic;

// --- topic 1 --------------------------------------------------------------------------

constexpr Scene kWelcome[] = {
    {137, 1, 0, "", "", ""},
    {157, 0, 0, "", "", ""},
    {182, 2, 0, "Hi", "", ""},
    {208, 3, 0, "My Name is Purrlo", "", ""},
    {234, 0, 0, "", "", ""},
    {249, 4, 0, "So here I am again", "", ""},
    {291, 5, 0, "So here I am again", "to teach you", ""},
    {334, 6, 0, "So here I am again", "to teach you", "about chords and about harmony"},
    {406, 7, 0, "What is a chord?", "", ""},
    {449, 0, 0, "", "", ""},
    {463, 8, 0, "Wikipedia defines a chord as follows:", "", ""},
    {556, -1, 0, "", "", ""},
    {566, 9, 0, "", "", ""},
    {609, 10, 0, "", "", ""},
    {729, 11, 0, "", "", ""},
    {755, 12, 0, "", "", ""},
    {803, 13, 0, "", "", ""},
    {875, 14, 0, "", "", ""},
    {916, 15, 0, "", "", ""},
    {974, 17, 0, "The last sentence describes a special form:", "the chord of three notes", ""},
    {1157, 18, 0, "The notes have to be different: two equal notes", "of one instrument at one place",
     "cannot be told apart"},
    {1370, 19, 0, "The result would sound", "like one louder note", ""},
    {1524, 20, 0, "A key is needed", "to give the chord a name", ""},
    {1663, 21, 0, "A key signature is a music system", "agreed on in a culture", ""},
    {1832, 22, 0, "Nature does not care about music systems", "", ""},
    {1911, 23, 0, "In this way, when three birds ...", "", ""},
    {1964, 24, 0, "sing three different notes", "", ""},
    {2026, 0, 0, "", "", ""},
    {2070, 0, 0, "", "", ""},
    {2114, 0, 0, "", "", ""},
    {2158, 25, 0, "simultaneously", "", ""},
    {2195, 0, 0, "", "", ""},
    {2247, 26, 0, "It could be a chord", "", ""},
    {2288, 0, 0, "", "", ""},
    {2302, 27, 0, "The chord used in this demonstration", "was a C major chord in root position", ""},
    {2442, 0, 0, "", "", ""},
    {2486, 27 + 1, 0, "Time for a short exercise", "", ""},
    {2541, 29, 0, "Music understanding", "begins with listening", ""},
    {2622, 30, 0, "Listen carefully to the played notes", "", ""},
    {2691, 31, 0, "Listen carefully to the played notes", "How many notes are played?", ""},
    {2746, 32, 0, "Listen carefully to the played notes", "How many notes are played?", "Click the right button"},
};

// Pose 4 lasts exactly as long as the definition page is explained, from the first definition line
// at 566 until the page goes at 1832.
int32_t WelcomePose(int32_t frame) { return frame >= 566 && frame < 1832 ? 4 : 0; }

// The Welcome rows set by hand: "Hi" moves the mouth from the frame after
// it starts, "to teach you" rests on mouth 1, and the last sentence's row
// follows the two halves of its scene.
constexpr IntroMascotRow kWelcomeRows[] = {
    {183, 0, 7, 3},
    {208, 0, 24, 3},
    {291, 0, 41, 0},
    {449, 0, 0, 3},
    {566, 4, 41, 3},
    {974, 4, 0, 3, true, 95, 3, 116, 165, 3, 0, 0, 3},
    {2746, 0, 36, 3},
};

// Frames 137 to 182 are the entrance: pictures 1 to 46 of set 1, one a frame, while the mascot
// walks in and then stands. From 183 the timeline takes over, which matches the row set by hand
// for that frame.
void DrawIntroLessonWelcomeMascot(int32_t x, int32_t y, int32_t frame) {
  if (frame >= 137 && frame <= 182) {
    glPushMatrix();
    glTranslated(x, y, 0);
    glColor4f(1, 1, 1, 0.4f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    DrawIntroLessonMascotPicture(IntroImage(1, frame - 136));
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    return;
  }
  DrawTimeline({kWelcome, 137, 3745, 7034, WelcomePose, kWelcomeRows}, x, y, frame);
}

struct Point {
  int32_t x, y;
};

// The mascot's places in the welcome. Beside the definition page it steps
// down with each new line, and while the marks circle its words it stands
// below its right corner, so that nothing of the page is hidden; for the
// chord-name panel it stands beneath the panel.
Point WelcomeMascotAt(int32_t f) {
  // The tests run in order, so each one may rely on the earlier ones having failed. The entrance
  // goes 5 pixels a frame from x 20 to 115 at frame 156, and the fixed place at 120 is simply the
  // next step.
  if (f <= 156) return {20 + 5 * (f - 137), 390};
  if (f <= 448) return {120, 390};
  if (f <= 462) return {120 + 40 * (f - 449), 390 + 5 * (f - 449)};
  if (f <= 555) return {624, 460};
  // Ten frames of walking to the page: at 565 the place is 624 - 40 = 584 and 440 - 63 = 377, one
  // step short of the resting place (580, 370) that follows.
  if (f <= 565) return {624 - Rnd((f - 556) * 44.0 / 10), 440 - 7 * (f - 556)};
  if (f <= 608) return {580, 370};
  if (f <= 728) return {580, 350};
  if (f <= 754) return {580, 330};
  if (f <= 802) return {580, 310};
  if (f <= 874) return {580, 290};
  if (f <= 915) return {580, 270};
  if (f <= 973) return {580, 250};
  if (f <= 1831) return {620, 190};
  if (f <= 2287) return {624, 460};
  if (f <= 2301) {
    // The same joining for the walk to the chord-name panel: t ends at 13 with (550, 265), and the
    // next frame stands at (544, 250).
    const int32_t t = f - 2288;
    return {624 - Rnd(t * 80.0 / 14), 460 - Rnd(t * 210.0 / 14)};
  }
  return {544, 250};
}

// Gives -1 while no page is shown, 1 for the bare opening of the page, then one more line at each
// start in kFrom: 2 at 566 and 8 from 916. The starts repeat those of the scenes in kWelcome; if a
// scene is moved, its number has to be moved here too.
int32_t DefinitionLines(int32_t f) {
  if (f < 556) return -1;
  if (f < 566) return 1;
  constexpr int32_t kFrom[7] = {566, 609, 729, 755, 803, 875, 916};
  int32_t n = 1;
  for (int32_t k = 0; k < 7; ++k)
    if (f >= kFrom[k]) n = k + 2;
  return n;
}

void BirdVoices(int32_t f) {
  if (f >= 1964 && f <= 2025) {
    // The preparation is repeated on all frames from 1964 to 2025 instead of on one, and gives the
    // same result each time. The voices end up silent, spread over the staff at 236, 332 and 428,
    // and copied to the played voices, ready for the birds to switch on one by one.
    ResetVoices(27);
    LiveVoices[1].X = 236;
    LiveVoices[2].X = 332;
    LiveVoices[3].X = 428;
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = 0;
    for (int32_t v = 1; v <= 4; ++v) PlayedVoices[v] = LiveVoices[v];
    StopAllVoices();
  }
  // Each bird's voice joins at the start of a scene without a clip, so the narrator starts nothing
  // over it. The voices switched on earlier stay active, which is what makes the full chord at
  // 2195 possible.
  if (f == 2026) {
    LiveVoices[1].Active = 1;
    StartChordPlayback(6, 0);
  }
  if (f == 2070) {
    LiveVoices[2].Active = 1;
    StartChordPlayback(8, 0);
  }
  if (f == 2114) {
    LiveVoices[3].Active = 1;
    StartChordPlayback(9, 0);
  }
  if (f == 2158) StopAllVoices();
  if (f == 2195) {
    // The three voices are active by now; packing gathers them before the playback that sounds
    // them together.
    PackActiveVoices();
    StartChordPlayback(11, 0);
  }
  if (f >= 2195 && f <= 2246) {
    const int32_t t = f - 2195;
    // The outer notes slide to the middle, 32 pixels in 17 frames. At the last frame t is 51, so
    // both have moved 96 pixels and stand at 332, and their pan has gone from the two sides to the
    // centre.
    LiveVoices[1].X = 236 + Rnd(t * 32.0 / 17);
    LiveVoices[3].X = 428 - Rnd(t * 32.0 / 17);
    PanOuterVoices();
  }
  if (f == 2442) StartChordPlayback(11, 0);
  if (f == 2541) StopAllVoices();
}

// A singing bird gets the running frame, a silent one gets 0. The first two sing until the next
// one begins; the third has no follower, so it gets 44 frames, the same spacing the callers use
// for the others. From together on all three sing.
void DrawBirdsFor(int32_t f, int32_t single1, int32_t single2, int32_t single3, int32_t together) {
  const int32_t a1 = (f >= single1 && f < single2) || f >= together ? f : 0;
  const int32_t a2 = (f >= single2 && f < single3) || f >= together ? f : 0;
  const int32_t a3 = (f >= single3 && f < single3 + 44) || f >= together ? f : 0;
  DrawIntroLessonBirds(180, 240, a1);
  DrawIntroLessonBirds(280, 240, a2);
  DrawIntroLessonBirds(380, 240, a3);
}

void Welcome() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  // The number is copied once, because the loading steps below may set the film to another frame
  // while the rest of this call still has to treat it as the old one.
  const int32_t f = Frame();
  const char* title = f < 463    ? "Introduction: Welcome"
                      : f < 1832 ? "Introduction: Chord Definition (Wikipedia)"
                                 : "Introduction: Chords in Nature";
  DrawIntroLessonFrameHead(title);
  if (f >= 1 && f <= 136) {
    if (f == 1) {
      StopFilmClip();
      StopSource(Sources[4]);
    }
    if (f == 2)
      for (int32_t set : IntroSetPlanOf(2).released) FreeIntroLessonImages(set);
    // One loading step a frame. As soon as the set is in, the film jumps to the next window
    // instead of waiting for the remaining frames, so 3 to 50 is an upper limit, not a fixed
    // length.
    if (f >= 3 && f <= 50 && LoadIntroLessonImages(1, f - 3)) SetIntroLessonFrame(false, 51);
    if (f >= 51 && f <= 55 && LoadIntroLessonImages(11, f - 51)) SetIntroLessonFrame(false, 136);
    // These frames are reached when the second window ran out; they lead to 136 as well, because
    // that frame has to be passed: it sets the tick counter and its time origin.
    if (f >= 56 && f <= 135) SetIntroLessonFrame(false, 136);
    if (f == 136) {
      TickNumber = 0;
      TickOrigin = Elapsed();
    }
    DrawIntroLessonLoadingBar((f - 1) / 136.0);
  } else if (f >= 137 && f < 2832) {
    // The stepped loading may run out of frames before a set is complete. Asking for both sets at
    // once here has the pictures in place before the entrance draws them.
    if (f <= 156) {
      LoadIntroLessonImagesAtOnce(1);
      LoadIntroLessonImagesAtOnce(11);
    }
    const Scene* s = SceneAt(kWelcome, f);
    SceneClip(s, f);
    // Comes before the staff is drawn, since it changes the places and active flags of the notes
    // for this same frame.
    BirdVoices(f);
    if (f >= 1964) {
      StaffScene();
      if (f >= 2026 && f <= 2540) StepWobble(WobbleCounter);
      if (f >= 2026 && f <= 2621) DrawVoicesOnStaff(false, 0, 0, 0, 0);
    }
    if (f >= 1911 && f <= 2441) DrawBirdsFor(f, 2026, 2070, 2114, 2195);
    const int32_t lines = DefinitionLines(f);
    if (lines >= 0 && f < 1832) DrawIntroLessonChordDefinition(lines);
    // The loops circle "Chords constructed of three notes", "different notes",
    // "specific key" and "from a specific key", their round ends in the blanks
    // before the words.
    if (f >= 974 && f <= 1156) DrawIntroLessonTallPicture(2, 135, 390);
    if (f >= 1157 && f <= 1523) DrawIntroLessonTallPicture(1, 287, 494);
    if (f >= 1524 && f <= 1662) DrawIntroLessonTallPicture(1, 197, 474);
    if (f >= 1663 && f <= 1831) DrawIntroLessonTallPicture(1, 136, 474);
    if (f >= 2302 && f <= 2540) ChordNamePanel("C Major Chord", "Root Position");
    const Point p = WelcomeMascotAt(f);
    DrawIntroLessonWelcomeMascot(p.x, p.y, f);
    // From 2302 the mascot stands beneath the chord-name panel, so its words go below it; above it
    // they would cover the panel.
    SceneBubble(s, p.x, p.y, f >= 2302);
  }
  FrameTail(3, kLearn);
  // On this frame the scene part above is skipped and just the title and the tail are drawn.
  // NewChordWanted makes the question draw a fresh chord; without it the question would keep the
  // voices of the demonstration. The cells are set before MoveOn starts the next topic.
  if (f >= 2832) {
    L.TopicPrepared = false;
    L.NewChordWanted = true;
    SetIntroLessonFrame(false, 1);
    MoveOn();
  }
}

// --- feedback opening -----------------------------------------------------------------

constexpr int32_t kRel4[] = {18, 30, 19, 20, 21, 22, 23, 25, 26};
// One window for each set, in loading order, each starting on the frame after the one before.
// RunOpening jumps from window to window, so a gap would have to be walked through frame by frame.
constexpr Window kWin4[] = {{11, 2796, 2800}, {12, 2801, 2854}, {13, 2855, 2857},
                            {15, 2858, 2887}, {35, 2888, 2967}, {17, 2968, 2970}};
constexpr int32_t kRel6[] = {11, 12, 15, 20, 21, 22, 23, 25, 26};
constexpr Window kWin6[] = {{13, 9942, 9991},   {35, 9992, 10041},  {16, 10042, 10091},
                            {17, 10092, 10094}, {18, 10095, 10097}, {19, 10098, 10106}};
constexpr int32_t kRel8[] = {11, 12, 13, 15, 35, 16, 17, 22, 23, 25, 26};
constexpr Window kWin8[] = {{17, 15409, 15417}, {18, 15418, 15421}, {19, 15422, 15471},
                            {30, 15472, 15521}, {20, 15522, 15571}, {21, 15572, 15621}};

// Read with RunOpening: loading starts at 2794 and is over at 2973, then the film waits for 2000
// ms since the start and goes to 3065. The 178 divides the loading bar: its last frame, 2972,
// gives 178/178, a full bar.
constexpr Opening kOpening4{2794, 0, kRel4, kWin4, 2973, 178, 2000, 3065, true, false};
constexpr Opening kOpening6{9940, 17, kRel6, kWin6, 10109, 168, 2000, 10149, true, false};
// The wait is 1000 ms here and its end at 15627 is the first frame of kRatioScenes, so the first
// clip of the explanation starts right on arrival.
constexpr Opening kOpening8{15407, 19, kRel8, kWin8, 15622, 219, 1000, 15627, false, true};

}  // namespace

bool introtopic::OpeningPicturesReady(const Opening& o, int32_t f) {
  // When this is false the caller returns without drawing or stepping, so the film stands on the
  // first frame and asks again at the next display call. Other frames, and openings that load
  // nothing at once, pass straight through.
  return f != o.f0 || o.atOnce == 0 || IntroLessonImagesReady({o.atOnce});
}

// The opening's frame steps; true while the loading bar is to be drawn.
bool introtopic::RunOpening(const Opening& o, int32_t f, ButtonRecord* given) {
  // The chime sounds whole: nothing stops it, and the next clip waits for it.
  if (f == o.f0) {
    // The start time is the base of the wait further down. It is measured in milliseconds because
    // the chime lasts equally long however fast the frames are drawn.
    L.FeedbackStartMs = Elapsed();
    if (o.f0 != 2794) StopSource(Sources[4]);
    PlayIntroLessonClip(33);
    if (o.atOnce != 0) LoadIntroLessonImagesAtOnce(o.atOnce);
    // Yellow marks the learner's choice until the verdict. The pointer is null when there is no
    // answer button to mark, as in the slider exercise.
    if (given != nullptr) given->Kind = YellowFilledButton;
    if (o.f0 == 2794) StartChordPlayback(1, 0);
  }
  if (f == o.f0 + 1)
    for (int32_t set : o.released) FreeIntroLessonImages(set);
  for (std::size_t i = 0; i < o.windows.size(); ++i) {
    const Window& w = o.windows[i];
    if (f < w.first || f > w.last) continue;
    // The last window leads to o.w. When set 11 is complete on 2797, for example, the film goes on
    // at 2801 with set 12; when set 17 is complete, it goes to 2973.
    const int32_t next = i + 1 < o.windows.size() ? o.windows[i + 1].first : o.w;
    if (LoadIntroLessonImages(w.set, f - w.first)) SetIntroLessonFrame(false, next);
  }
  const int32_t lastWindowEnd = o.windows.back().last;
  // Skips the frames left between the last window and the end of loading, 2971 and 2972 in the
  // first opening.
  if (o.restartAtW && f > lastWindowEnd && f < o.w) SetIntroLessonFrame(true, o.w);
  // Holds the film between w and v until t milliseconds have passed since the first frame, then
  // jumps to v. If the frames run out sooner, the film arrives at v by itself, so v has to be a
  // frame that works for both ways in.
  if (f >= o.w && f < o.v && Elapsed() - L.FeedbackStartMs > o.t) SetIntroLessonFrame(o.restartAtV, o.v);
  return f < o.w;
}

namespace {

// --- how-many-notes question and feedback ---------------------------------------------

void NoOfSoundsEntry() {
  // The entry runs on the display call that finds L.TopicPrepared false; that call draws nothing,
  // and the question appears from the next one.
  for (int32_t set : IntroSetPlanOf(3).released) FreeIntroLessonImages(set);
  L.TopicPrepared = true;
  L.CheckFrame = 1000;
  PointsToEarn = 5;
  // FinishQuestionFrame takes anything but 0 as an answer, so an old answer left here would move
  // on at once when the learner comes back to try again.
  L.NoOfSoundsAnswer = 0;
  for (ButtonRecord& b : L.Counts) b.Kind = PushButton;
  for (int32_t k = 1; k <= 3; ++k) L.PlayModes[k].Kind = PushButton;
  L.PlayModes[2].On = 1;
  L.PlayModes[3].On = 1;
  L.InstrumentChoice = 1;
  // After a wrong answer the feedback leaves this false, so the old voices and the old note count
  // stay and the learner hears the same chord again. The welcome sets it to true for the first
  // visit.
  if (L.NewChordWanted) {
    L.NewChordWanted = false;
    ResetVoices(27);
    // Voice 1 has to be built first, because the others are given its pitch as their base. The
    // chord size passed is the note count less one.
    L.NoteCount = DrawIntroNoteCount(RandomBelow);
    VoiceRecord copy;
    for (int32_t v = 1; v <= L.NoteCount; ++v)
      BuildChordVoice(0, 27, 39, false, v, L.NoteCount - 1, Major, 0, v == 1 ? 0 : LiveVoices[1].Pitch, copy);
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v <= L.NoteCount ? 1 : 0;
  }
  // Packing comes before the count is read, since the number of played voices is taken from what
  // was packed.
  PackActiveVoices();
  L.PlayedNoteCount = PlayedVoiceCount;
  UpdatePlayedVoiceCount();
  StartChordPlayback(13, 20);
}

// Draws the staff and question box for both the question and its feedback. With cover the notes
// stay hidden. The blue outline has the same corners as the text box, so nothing moves when the
// question turns into its feedback.
void QuestionPicture(bool cover, bool blueBox) {
  StaffScene();
  if (cover)
    DrawNoteCover(332);
  else
    DrawVoicesOnStaff(false, 0, 0, 0, 0);
  StepWobble(WobbleCounter);
  if (blueBox) {
    glColor4f(0, 0, 0.8f, 0.4f);
    glBegin(GL_LINE_STRIP);
    for (auto [x, y] : {std::pair{555, 620}, {880, 620}, {880, 312}, {555, 312}, {555, 620}}) glVertex3d(x, y, -6);
    glEnd();
    Text("How many notes are played?", 560, 605, 0, 0, 0.8f, 0.4f);
  } else {
    DrawIntroLessonTextBox(555, 312, 880, 620, 560, 605, "How many notes are played?");
  }
  Text("Play:", 30, 254, 0, 0, 0, 0.4f);
  Text("Instrument to use:", 30, 234, 0, 0, 0, 0.4f);
}

// The end of a question's display call: while the learner has not answered,
// the film runs on (the check frame steps 60 frames at a time, and past
// frame 1121 the film goes back to frame 1); an answer moves on.
}  // namespace

void introtopic::FinishQuestionFrame(int32_t answer) {
  glFlush();
  SafeGlutSwapBuffers();
  ChordPlaybackTick();
  // With a check frame of 1000 it grows to 1060, 1120 and then 1180, because 1120 is still below
  // 1121; at 1180 the film goes back to 1. The check frame is not reset here, so later rounds run
  // to 1180 in one go.
  if (answer == 0) {
    AdvanceIntroLessonFrame();
    if (Frame() >= L.CheckFrame) {
      if (Frame() < 1121)
        L.CheckFrame += 60;
      else
        SetIntroLessonFrame(false, 1);
    }
    return;
  }
  // Cleared before leaving, so the entry runs again if the feedback goes back to this question;
  // the string-length feedback goes back without clearing it itself.
  L.TopicPrepared = false;
  MoveOn();
}

namespace {
void NoOfSoundsQuestion() {
  if (!L.TopicPrepared) {
    NoOfSoundsEntry();
    return;
  }
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  DrawIntroLessonFrameHead("Exercise: How many notes?");
  // The notes are covered as long as the second play mode is on, which the entry switches on.
  QuestionPicture(L.PlayModes[2].On == 1, false);
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonPageButtons();
  DrawIntroLessonNoOfSoundsButtons();
  DrawOpenList();
  DrawLessonHintBarOrAlert(4, "How many notes are played");
  DrawPointsToEarn();
  FinishQuestionFrame(L.NoOfSoundsAnswer);
}

// --- the string lecture (state 4 from frame 3311) --------------------------------------

constexpr Scene kLecture[] = {
    {3311, 36, 0, "To be able to communicate about music,", "people agreed on a common vocabulary", ""},
    {3383, 37, 0, "we have agreed to", "a common vocabulary", ""},
    {3454, 38, 0, "Chords get names", "by their attributes", ""},
    {3557, 39, 0, "Through a vocabulary we share ideas,", "but it also limits them", ""},
    {3668, 40, 0, "Thus our three birds could sing", "three notes with no obvious", "chord name"},
    {3842, 0, 0, "", "", ""},
    {3886, 0, 0, "", "", ""},
    {3930, 0, 0, "", "", ""},
    {3974, 41, 0, "Chords with less established names", "fit less well in our understanding", ""},
    {4130, 0, 0, "", "", ""},
    {4170, 42, 0, "Most common chords are tertian,", "like the C major chord", ""},
    {4330, 43, 0, "Our musical understanding", "rests on physical phenomena", ""},
    {4435, 44, 0, "So let us see how our", "music system evolved", ""},
    {4537, 45, 0, "To illustrate how harmony works", "", ""},
    {4617, 46, 0, "I have brought a simple string", "", ""},
    {4689, 47, 0, "Strings are used", "in many instruments", ""},
    {4848, 48, 0, "A string has", "", ""},
    {4926, 49, 0, "two fixed points", "", ""},
    {5022, 50, 0, "a tension,", "here depicted as a crank", ""},
    {5231, 0, 0, "", "", ""},
    {5313, 51, 0, "a mass", "", ""},
    {5463, 52, 5478, "The mass tries to", "keep moving", ""},
    {5665, 53, 0, "Of course the mass depends on", "the material and the thickness", ""},
    {5810, 54, 0, "and a length", "", ""},
    {5915, 55, 0, "The natural frequency", "", ""},
    {6035, 56, 6073, "The swinging string moves the air", "and we hear a sound", ""},
    {6203, 0, 0, "", "", ""},
    {6246, 57, 0, "Since the string is free", "it can take other forms", ""},
    {6366, 58, 0, "The string has the", "freedom of form", ""},
    {6438, 59, 0, "Let me double myself", "", ""},
    {6569, 0, 0, "", "", ""},
    {6669, 60, 0, "We will now tear the string", "on both sides", ""},
    {6771, 61, 0, "When we let go", "", ""},
    {6803, 0, 0, "", "", ""},
    {6846, 62, 0, "We hear a different sound", "", ""},
    {6907, 63, 0, "The frequency with which", "the string swings", ""},
    {7010, 64, 0, "was double the times:", "the octave", ""},
    {7093, 65, 0, "A string with half the length", "has half the mass", ""},
    {7203, 66, 0, "If the tension stays the same", "", ""},
    {7276, 67, 0, "then the mass swings", "twice as fast", ""},
    {7379, 68, 0, "Thus a string of half the length", "swings with double frequency", ""},
    {7522, 0, 0, "", "", ""},
    {7602, 69, 0, "If pulled only on one side,", "fundamental and overtone", "are there together"},
    {7805, 70, 0, "Strongly simplified", "", ""},
    {7934, 0, 0, "", "", ""},
    {8017, 71, 0, "Normally the overtone", "is much weaker", ""},
    {8147, 72, 0, "For example a guitar string", "can be pulled anywhere", ""},
    {8321, 73, 0, "The tendency to swing at the", "natural frequency is strong", ""},
    {8448, 74, 0, "If we half the half string", "", ""},
    {8603, 75, 0, "it will be double again", "", ""},
    {8731, 76, 0, "symmetrically pulled:", "four bellies", ""},
    {8837, 0, 0, "", "", ""},
    {8877, 77, 0, "Time for a math quiz", "", ""},
    {8942, 78, 0, "The concert pitch or \"Kammerton A\"", "of 440 Hz", ""},
    {9139, 79, 0, "Let us swing our whole string", "", ""},
    {9188, 80, 9248, "with a fundamental of 220 Hz", "", ""},
    {9327, 81, 0, "Then the half string will", "", ""},
    {9368, 82, 9428, "swing with 440 Hz", "", ""},
    {9496, 83, 0, "And the quarter string", "", ""},
    {9535, 84, 9595, "will swing with 880 Hz", "", ""},
    {9675, 85, 0, "To swing with 330 Hz", "", ""},
    {9740, 86, 9800, "how long has the string to be?", "", ""},
};

// The feedback's own opening scenes: before the lecture, the mascot stands
// beside the verdict.
constexpr Scene kNoOfSoundsVerdict[] = {{2973, 0, 0, "", "", ""}};

// The verdict frames have a list of their own with one silent scene. With it the mascot's rows do
// not depend on the lecture's clips, which belong to later frames.
std::span<const Scene> NoOfSoundsScenes(int32_t f) {
  if (f < 3311) return kNoOfSoundsVerdict;
  return kLecture;
}

// Pose 6 is for pulling the string, from 5564 until it is let go at 6203; pose 4 is for putting
// the quiz question from 9800.
int32_t NoOfSoundsPose(int32_t f) {
  if (f >= 5564 && f < 6203) return 6;
  if (f >= 9800) return 4;
  return 0;
}

// The verdict's row, the lecture's opening resting on mouth 3, the crank's
// three stretches, the pulling pose (talking, then silent) and the question
// asked in pose 4.
constexpr IntroMascotRow kNoOfSoundsRows[] = {
    {2973, 0, 51, 3},
    {3311, 0, 66, 2},
    {5022, 0, 0, 3, true, 19, 3, 30, 72, 3, 84, 196, 3},
    {5564, 6, 26, 3},
    {6064, 6, 0, 3},
    {9800, 4, 57, 3},
};

void DrawIntroLessonNoOfSoundsMascot(int32_t x, int32_t y, int32_t frame) {
  DrawTimeline({NoOfSoundsScenes(frame), 2973, 9940, 7037, NoOfSoundsPose, kNoOfSoundsRows}, x, y, frame);
}

// Gives the index of the last item that has begun, -1 before 4848, 0 from 4848 and 5 from 5915.
// The starts are those of the scenes that name the attributes; keep the two in step.
int32_t AttributeItems(int32_t f) {
  constexpr int32_t kFrom[7] = {4848, 4926, 5022, 5313, 5810, 5915, 7379};
  int32_t n = -1;
  for (int32_t k = 0; k < 7; ++k)
    if (f >= kFrom[k]) n = k;
  return n;
}

// Chooses the picture of the single string for a frame. Where the mascot pulls, the picture
// changes every two frames on the same frames as the places in kLectureMoves, so moving one means
// moving the other.
int32_t LectureStringPicture(int32_t f) {
  if (f < 4617) return 0;
  if (f < 4689) return 1;
  if (f < 4848) return 6;
  if (f < 5231) return f < 4926 ? 10 : (f < 5022 ? 11 : 12);
  if (f < 5586) return 13;
  if (f < 5594) return 6 - (f - 5586) / 2;  // pulled aside with the mascot: 0, 60, 100, 120 pixels
  if (f < 5810) {
    // The mass pulled and released: the swing dies down and rests on 6.
    constexpr int32_t kSwing[] = {3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 4, 5, 6, 7, 8, 8, 7, 6, 5, 5, 6, 7, 7, 6};
    // Two frames for each of the 27 entries, so the swing lasts from 5594 to 5647 and then the
    // string rests. The first entry is 3, the picture the pulling ended on.
    const int32_t k = (f - 5594) / 2;
    return k < 27 ? kSwing[k] : 6;
  }
  if (f < 6186) return 16;
  // Goes 20, 19, 18, 17 at 6186, 6188, 6190 and 6192 and holds 17. The swing after it starts at 17
  // too, so letting go shows no jump.
  if (f < 6203) return 20 - std::min((f - 6186) / 2, 3);  // pulled and held until it is let go
  if (f < 6669) return 17 + (Swing(f - 6203, 0, 6));
  if (f < 6684) return 27;
  // The same pattern for the string torn on both sides: 27 down to 24, held, and then a swing that
  // starts at 24.
  if (f < 6803) return 27 - std::min((f - 6684) / 2, 3);  // torn on both sides and held
  return 24 + Swing(f - 6803, 0, 6);
}

void LectureSounds(int32_t f) {
  if (f >= 3311 && f <= 3382) {
    // Repeated over the opening frames like the preparation of the birds in the welcome, and with
    // the same result: three silent voices spread over the staff.
    SetUpIntroLessonDemoVoices();
    LiveVoices[1].X = 236;
    LiveVoices[2].X = 332;
    LiveVoices[3].X = 428;
    for (int32_t v = 1; v <= 4; ++v) PlayedVoices[v] = LiveVoices[v];
    StopAllVoices();
  }
  if (f == 3842 || f == 3886 || f == 3930) {
    const int32_t v = f == 3842 ? 1 : (f == 3886 ? 2 : 3);
    LiveVoices[v].Active = 1;
    StartChordPlayback(v == 1 ? 6 : (v == 2 ? 8 : 9), 0);
  }
  if (f == 3974) StopAllVoices();
  if (f == 4130) {
    PackActiveVoices();
    StartChordPlayback(11, 0);
  }
  if (f >= 4130 && f <= 4169) {
    const int32_t t = std::min(f - 4130, 39);
    // A faster slide than in the welcome: 32 pixels in 13 frames, so after 39 frames the outer
    // notes have come 96 pixels and reached the middle at 332.
    LiveVoices[1].X = 236 + Rnd(t * 32.0 / 13);
    LiveVoices[3].X = 428 - Rnd(t * 32.0 / 13);
    PanOuterVoices();
  }
  // The tones follow the string: 220 Hz for the whole string, 440 for half of it and 880 for a
  // quarter, each started on the frame where that string's swing begins.
  if (f == 6203) PlaySineTone(4000, 220.0);
  if (f == 6803 || f == 7542) PlaySineTone(4000, 440.0);
  if (f == 8837) PlaySineTone(4000, 880.0);
  // The scene at 7934 has clip 0, which would let the narrator talk on, so he is stopped here
  // before the two tones sound together.
  if (f == 7934) {
    StartChordPlayback(1, 0);
    StopFilmClip();
    L.InstrumentChoice = 1;
    L.NoteCount = 2;
    ResetVoices(27);
    VoiceRecord copy;
    for (int32_t v = 1; v <= 2; ++v) BuildChordVoice(0, 27, 39, false, v, 1, Major, 0, v == 1 ? 0 : LiveVoices[1].Pitch, copy);
    // The builder works with notes of a chord, so the exact frequencies of fundamental and octave
    // are put in by hand afterwards.
    LiveVoices[1].ToneFrequency = 220.0;
    LiveVoices[2].ToneFrequency = 440.0;
    LiveVoices[1].ToneMs = LiveVoices[2].ToneMs = 2000;
    for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].Active = v <= 2 ? 1 : 0;
    PackActiveVoices();
    L.PlayedNoteCount = PlayedVoiceCount;
    UpdatePlayedVoiceCount();
    // The tones are addressed by the numbers of the played voices, so this can come only after the
    // packing above has filled them.
    SetVoiceTwoToneA(PlayedVoices[1].Number, 220.0, 440.0, 4000, 0, 0);
    SetVoiceTwoToneB(PlayedVoices[2].Number, 440.0, 440.0, 4000, 0, 0);
    LiveVoices[2].Gain = 50;
    SetIntroLessonVoiceGain(PlayedVoices[2].Number, 50);
    // 4000 ms of both tones.
    StartChordSequence(29, 2, 86, 0, 0, 0, 0, 0, 0, 0, 2);
  }
  if (f == 8017) {
    LiveVoices[2].Gain = 100;
    SetIntroLessonVoiceGain(PlayedVoices[2].Number, 100);
  }
}

void DrawLectureScene(int32_t f) {
  if (f <= 4434) {
    StaffScene();
    DrawBirdsFor(f, 3842, 3886, 3930, 4130);
    if (f >= 3842) {
      StepWobble(WobbleCounter);
      DrawVoicesOnStaff(false, 0, 0, 0, 0);
    }
    if (f >= 4130 && f <= 4536) ChordNamePanel("Chord known as a ", "Secundal chord");
    return;
  }
  // Between 4435 and 4536 the staff is gone and the string not yet there; the mascot talks without
  // a picture beside it.
  if (f < 4537) return;
  if (f < 7093) {
    // A short there-and-back through pictures 1, 2, 3, 2, 1, changing at 5245, 5255, 5275 and
    // 5285.
    if (f >= 5231 && f <= 5312)
      DrawIntroLessonStringIntroPicture(f < 5245 ? 1 : f < 5255 ? 2 : f < 5275 ? 3 : f < 5285 ? 2 : 1);
    else
      DrawIntroLessonStringPicture(LectureStringPicture(f));
  } else if (f < 8877) {
    int32_t parts = 1;
    // Swing counts 0 to 6 and back to 0, showing both ends twice, so this runs through pictures 1
    // to 7 and back in 14 frames. The quarter string below does the same with 15 to 21.
    if (f >= 7542 && f < 7934) parts = 1 + Swing(f - 7542, 0, 6);
    if (f >= 7934 && f < 8017) parts = 22;
    if (f >= 8837) parts = 15 + Swing(f - 8837, 0, 6);
    if (f >= 7934 && f < 8017) {
      // A round of 22 frames: 36 to 46 for the first eleven, then 46 back to 36, so both turning
      // points stand for two frames.
      const int32_t k = (f - 7934) % 22;
      DrawIntroLessonStringPicture(k < 11 ? 36 + k : 46 - (k - 11));
    } else {
      DrawIntroLessonStringPartsPicture(parts);
    }
    glColor4f(0, 0, 0, 0.5f);
    if (f >= 7114 && f < 8448) {
      DrawBitmapText(TextFont, "1/2", 523, 340);
      DrawBitmapText(TextFont, "1/2", 523, 480);
    }
    if (f >= 8448)
      for (int32_t y : {300, 373, 448, 521}) DrawBitmapText(TextFont, "1/4", 523, y);
  } else {
    DrawIntroLessonQuizPicture();
    // The x is the frequency on a logarithmic axis: 220 Hz at 26, 440 at 385 and 880 at 748,
    // roughly 360 pixels to an octave. That puts 330 Hz at 233, past the middle between 220 and
    // 440. A mark appears on the frame its clip is heard.
    if (f >= 8942 && f < 9139) DrawIntroLessonSidePicture(385, 420);
    if (f >= 9248 && f < 9428) DrawIntroLessonSidePicture(26, 420);
    if (f >= 9428 && f < 9595) DrawIntroLessonSidePicture(385, 420);
    if (f >= 9595 && f < 9675) DrawIntroLessonSidePicture(748, 420);
    if (f >= 9675 && f < 9740) DrawIntroLessonSidePicture(233, 420);
    // The y shows a string length: the whole string at 149, half at 309, which is 160 higher, and
    // a quarter at 389, 240 higher. The two thirds asked for at the end lie in between, at 251.
    if (f >= 9139 && f < 9327) DrawIntroLessonTallPicture(3, 942, 149);
    if (f >= 9327 && f < 9496) DrawIntroLessonTallPicture(3, 942, 309);
    if (f >= 9496 && f < 9675) DrawIntroLessonTallPicture(3, 942, 389);
    if (f >= 9801) DrawIntroLessonTallPicture(3, 942, 251);
  }
  // The page fades out of the lecture at 7093 and returns complete at 7379, when its last item has
  // been explained.
  if (f >= 4848 && f < 7093) DrawIntroLessonStringAttributesPage(AttributeItems(f));
  if (f >= 7379 && f < 8017) DrawIntroLessonStringAttributesPage(6);
}

// The mascot's places in the lecture. Beside the birds it stands right of
// where the chord-name panel will show. It walks to the string's middle and
// pulls it aside in four steps of two frames (the string pictures follow),
// for the mass and again for the natural frequency; for the octave it holds
// the lower half while its double holds the upper half, mirrored across the
// string, each pulling its half as far as the half's belly swings. In the
// quiz it stands above the frequency axis, clear of its labels: beside the
// string's top for a length, above the frequency for a mark on the axis,
// going between them in two legs of 30 frames, across and then down, before
// the mark appears and the scene's clip starts.
constexpr int32_t kStringX = 558;  // where the string stands, its middle at y 417
// Each entry is the frame a move begins, the place it leads to and, where given, how many frames
// it takes. The legs starting at 9188 and 9218 arrive at 9248, just when the clip and the 220 Hz
// mark begin; the walk of 5571 arrives at 5586, when the string starts to bend.
constexpr IntroMascotMove kLectureMoves[] = {
    {3311, 900, 440},
    {4537, 750, 440, 15},
    {5571, 518, 312, 15}, {5586, 518, 312}, {5588, 578, 312}, {5590, 618, 312}, {5592, 638, 312},
    {5665, 750, 440, 15},
    {6171, 518, 312, 15}, {6186, 518, 312}, {6188, 578, 312}, {6190, 618, 312}, {6192, 638, 312},
    {6246, 750, 440, 15},
    {6669, 518, 238, 15}, {6684, 518, 238}, {6686, 538, 238}, {6688, 553, 238}, {6690, 563, 238},
    {6846, 750, 440, 15},
    {8942, 535, 445, 20},
    {9139, 790, 480, 20},
    {9188, 176, 480, 30}, {9218, 176, 445, 30},
    {9327, 790, 480, 20},
    {9368, 535, 480, 30}, {9398, 535, 445, 30},
    {9496, 790, 480, 20},
    {9535, 700, 480, 30}, {9565, 700, 445, 30},
    {9675, 383, 445, 20},
    {9740, 790, 480, 30}, {9770, 790, 445, 30},
};
// The double: it slides in from the mascot's place, then holds the string's
// lower half opposite the mascot.
constexpr IntroMascotMove kDoubleMoves[] = {
    {6569, 750, 440}, {6569, 590, 440, 40},
    {6669, 2 * kStringX - 518 - 190, 386, 15}, {6684, 2 * kStringX - 518 - 190, 386},
    {6686, 2 * kStringX - 538 - 190, 386}, {6688, 2 * kStringX - 553 - 190, 386},
    {6690, 2 * kStringX - 563 - 190, 386},
};

IntroPlace LectureMascotAt(int32_t f) { return IntroMascotPlace(kLectureMoves, f); }

void NoOfSoundsFeedback() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  // Holds the film after the loading until the pictures are in. Returning before any drawing
  // leaves the last frame in the window and does not step the number.
  if (f > 2972 && f < 3065 && !IntroLessonImagesReady({11, 12, 13, 15, 17})) return;
  const bool right = L.NoOfSoundsAnswer == L.NoteCount;
  if (f < 3311) {
    DrawIntroLessonFrameHead("Answer: How many sounds");
    // Answers count from 1 and the buttons from 0; without an answer there is no button to mark.
    ButtonRecord* given = L.NoOfSoundsAnswer >= 1 ? &L.Counts[L.NoOfSoundsAnswer - 1] : nullptr;
    bool bar = false;
    if (f <= 2972) {
      bar = RunOpening(kOpening4, f, given);
      QuestionPicture(L.PlayModes[2].On == 1, true);
    } else if (f < 3065) {
      for (int32_t set : {11, 12, 13, 15, 17}) LoadIntroLessonImagesAtOnce(set);
      // Called again for its timed wait, which brings the film to 3065. Its result is of no use
      // here, as loading is over and no bar is wanted.
      RunOpening(kOpening4, f, given);
      QuestionPicture(true, true);
      DrawPointsToEarn();
    } else if (f < 3215) {
      if (f == 3065) {
        L.FeedbackStartMs = Elapsed();
        PlayIntroLessonClip(right ? 34 : 35);
        // The right button turns green for a right answer alone. After a wrong one the choice
        // stays yellow, so the buttons do not give the number away before the second try.
        if (right) L.Counts[L.NoteCount - 1].Kind = GreenFilledButton;
      }
      Text("Your", 245, 650, 0, right ? kTextGreen.g : 0, 0, right ? 0.8f : 0.4f);
      Text("Answer", 245, 630, 0, right ? kTextGreen.g : 0, 0, right ? 0.8f : 0.4f);
      Text("Correct", 375, 650, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f);
      Text("Answer", 375, 630, kTextGreen.r, kTextGreen.g, kTextGreen.b, 0.8f);
      DrawGrandStaffLines(1, 500, 0);
      DrawClefs();
      // The learner's side, at 252, shows the notes if the answer was right and a cover if not;
      // the correct side, at 392, shows them in either case.
      if (right)
        DrawVoicesAtX(252, 0);
      else
        DrawNoteCover(252);
      DrawVoicesAtX(392, 0);
      // Back to the middle of the staff, the place where the cover is drawn and from which the pan
      // is reckoned, after the notes were drawn at 252 and 392.
      for (int32_t v = 1; v <= 4; ++v) LiveVoices[v].X = 332;
      RedFrame();
      StepWobble(WobbleCounter);
      QuestionPicture(true, true);
      DrawPointsToEarn();
      // Right of the question box, so that the question and its answer stay in view.
      DrawIntroLessonNoOfSoundsMascot(900, 440, f);
      if (right)
        DrawIntroLessonSpeechBubbleTailUp(920, 355, 80, 30, 25, "Good");
      else
        DrawIntroLessonSpeechBubbleTailUp(900, 355, 100, 30, 45, "Try again!");
      const int32_t passed = Elapsed() - L.FeedbackStartMs;
      // A right answer goes on to the lecture at 3311. A wrong one stays half a second longer and
      // goes to 3215, where the branch below returns to the question.
      if (right && passed > 2000) SetIntroLessonFrame(true, 3311);
      if (!right && passed > 2500) SetIntroLessonFrame(true, 3215);
    } else {
      L.TopicPrepared = false;
      // Keeps the chord, so the second try is about the same notes.
      L.NewChordWanted = false;
      SetIntroLessonFrame(false, 1);
      GoBack();
      return;
    }
    if (bar) DrawIntroLessonLoadingBar((f - kOpening4.f0) / static_cast<double>(kOpening4.d));
    glDisable(GL_TEXTURE_2D);
    DrawLessonHintBarOrAlert(3, kLearn);
    DrawIntroLessonPageButtons();
    DrawIntroLessonNoOfSoundsButtons();
    glFlush();
    SafeGlutSwapBuffers();
    ChordPlaybackTick();
    AdvanceIntroLessonFrame();
    return;
  }
  DrawIntroLessonFrameHead(f < 4537 ? "Introduction: Limited Vocabulary" : "Introduction: Harmony and Physics");
  const Scene* s = SceneAt(kLecture, f);
  // Stands before LectureSounds because both start a playback at 4130; in this order the chord of
  // the three birds is started last.
  if (s != nullptr && f == s->first && f >= 3974) StartChordPlayback(1, 0);
  SceneClip(s, f);
  LectureSounds(f);
  DrawLectureScene(f);
  const IntroPlace p = LectureMascotAt(f);
  const IntroPlace d = IntroMascotPlace(kDoubleMoves, f);
  // While the double slides in it is drawn still; once it holds the string, the quiet mascot is
  // used. Its x mirrors the mascot's across the string at 558: 2 * 558 - 518 - 190 = 408.
  if (f >= 6569 && f < 6669) DrawIntroLessonMascotStill(d.x, d.y, 0);
  if (f >= 6669 && f < 6846) DrawIntroLessonQuietMascot(d.x, d.y, 0);
  // The timeline ends at 9940 and stops the program beyond that, hence the test.
  if (f <= 9940) DrawIntroLessonNoOfSoundsMascot(p.x, p.y, f);
  SceneBubble(s, p.x, p.y, false);
  FrameTail(3, kLearn);
  if (f >= 9882) MoveOn();
}

// --- string-length question and feedback ----------------------------------------------

void StringLengthQuestion() {
  if (!L.TopicPrepared) {
    // Repeated on each call while the pictures are still on their way, as the entry does not count
    // as done until they are in.
    for (int32_t set : IntroSetPlanOf(5).released) FreeIntroLessonImages(set);
    // The quiz picture comes from the read-ahead a tick at a time; the
    // window shows the page before until it is in.
    if (!IntroLessonImagesReady({14, 17})) return;
    FixedTickReference = 0;
    L.TopicPrepared = true;
    SongTimeMs = ScoreViewTime = ScoreScrollOrigin = 0;
    NoteTrackIndex = ChordTrackIndex = CountTrackIndex = 0;
    SongStartTime = 0;
    SongNoteIndex = 0;
    for (ButtonRecord& b : L.Ratios) b.Kind = PushButton;
    // Has to be 0 before the first question frame, or FinishQuestionFrame would take the old
    // answer for a new one and leave at once.
    L.StringLengthAnswer = 0;
    DrawIntroLessonQuizPicture();
    glFlush();
    SafeGlutSwapBuffers();
    return;
  }
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  DrawIntroLessonFrameHead("Exercise: String length");
  DrawIntroLessonTextBox(80, 106, 870, 147, 95, 110,
                         "How long in relation to the fundamental has the string to be, to swing with 330 Hz?");
  DrawIntroLessonQuizPicture();
  DrawIntroLessonTallPicture(3, 942, 251);
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonPageButtons();
  DrawIntroLessonRatioButtons();
  DrawLessonHintBarOrAlert(4, "To answer, click a button");
  FinishQuestionFrame(L.StringLengthAnswer);
}

// Runs from 10150 until the feedback goes back to the question at 10263. The first frame is the
// one the verdict jumps to, so the first clip is heard.
constexpr Scene kStringLengthWrong[] = {
    {10150, 455, 0, "No", "", ""},
    {10190, 87, 0, "It is a different ratio", "", ""},
    {10229, 88, 0, "Try another ratio", "", ""},
};

// Begins at the frame a right answer jumps to. The scenes without a clip at 13185, 13670 and 13885
// leave the narrator silent for the tones of the divided string, which start on these frames.
constexpr Scene kStringLengthRight[] = {
    {10285, 89, 0, "Yes", "Correct", ""},
    {10342, 90, 0, "Since the frequency behaves", "reciprocal to the string length", ""},
    {10460, 91, 0, "A string with a length of one third", "swings at three times the fundamental", ""},
    {10611, 92, 0, "In our case", "3 x 220 = 660 Hz", ""},
    {10775, 93, 0, "If we double that length", "the frequency is halved", ""},
    {10934, 94, 0, "Here", "660 : 2 = 330 Hz", ""},
    {11119, 95, 0, "And no, there is", "no error in the drawing", ""},
    {11189, 96, 0, "330 is not in the middle", "between 220 and 440", ""},
    {11346, 97, 0, "It is nearer to 440", "", ""},
    {11407, 98, 0, "Frequencies are drawn", "on a logarithmic scale", ""},
    {11515, 99, 0, "The distance between 220", "and 440 Hz", ""},
    {11615, 100, 0, "is an octave", "", ""},
    {11686, 101, 0, "The distance from 440 to 880 Hz", "is the same", ""},
    {11804, 102, 0, "Don't worry if you do not", "understand all the mathematics", ""},
    {11890, 105, 0, "The exercises will", "be practical", ""},
    {11986, 103, 0, "We need the math", "to explain the scales", ""},
    {12086, 104, 0, "The freedom of form allows", "more complex forms with", "other, weaker overtones"},
    {12325, 106, 0, "Dividing the string into three", "", ""},
    {12433, 107, 0, "which is a simpler form", "than four parts", ""},
    {12541, 108, 0, "Since one third will", "", ""},
    {12649, 109, 0, "swing as an overtone", "", ""},
    {12757, 110, 0, "we are only interested", "in the notes within one octave", ""},
    {12865, 111, 0, "Thus we get the second", "overtone after the octave", ""},
    {12973, 112, 0, "by dividing the string", "into a third: 2/3", ""},
    {13185, 0, 0, "", "", ""},
    {13230, 113, 0, "The next simple form:", "four equal parts", ""},
    {13387, 114, 0, "However since one quarter", "is already an overtone of the octave", ""},
    {13544, 115, 0, "we are now looking", "at the string of 3/4", ""},
    {13670, 0, 0, "", "", ""},
    {13745, 116, 0, "Similarly we can get", "five parts", ""},
    {13819, 117, 0, "Which is four fifth (4/5)", "", ""},
    {13885, 0, 0, "", "", ""},
    {13960, 118, 0, "Now the next overtone", "would be 5/6", ""},
    {14045, 119, 0, "Even so less complex", "forms are favoured", ""},
    {14130, 120, 0, "They are not allowed", "to be too close", ""},
    {14215, 121, 0, "An already existing form, 4/5,", "is very close to 5/6", ""},
    {14300, 122, 0, "This is because the basic", "building blocks of a scale", ""},
    {14385, 123, 0, "should be distinctive", "", ""},
    {14470, 124, 0, "The musicians defined a scale", "with 8 notes", ""},
    {14637, 125, 0, "in an octave, fundamental", "and octave included", ""},
    {14758, 126, 0, "So far we have revealed", "", ""},
    {14806, 127, 0, "So far we have revealed", "the following five natural ratios:", ""},
    {14887, 128, 0, "The fundamental (1/1),", "", ""},
    {14912, 129, 0, "The fundamental (1/1),", "the octave (1/2),", ""},
    {14937, 130, 0, "The fundamental (1/1),", "the octave (1/2),", "Two Thirds (2/3),"},
    {14981, 131, 0, "Three Quarters (3/4)", "", ""},
    {15006, 132, 0, "Three Quarters (3/4)", "and Four Fifth (4/5)", ""},
    {15057, 133, 0, "Reveal the three remaining ratios", "of a simple just intonation scale", "by moving this slider"},
    {15308, 0, 0, "", "", ""},
};

constexpr Scene kStringLengthOpening[] = {{10109, 0, 0, "", "", ""}};

// Three lists for opening, wrong and right answer. Each verdict builds its mouth movements from
// its own clips, so the two do not mix.
std::span<const Scene> StringLengthScenes(int32_t f) {
  if (f < 10150) return kStringLengthOpening;
  if (f < 10285) return kStringLengthWrong;
  return kStringLengthRight;
}

// In the second row the three stretches of talking end at 76, 154 and 221, which are frames 12162,
// 12240 and 12307, with pauses between them.
constexpr IntroMascotRow kStringLengthRows[] = {
    {10109, 0, 9, 0},
    {12086, 0, 0, 3, true, 76, 3, 92, 154, 3, 167, 221, 3},
};

void DrawIntroLessonStringLengthMascot(int32_t x, int32_t y, int32_t frame) {
  DrawTimeline({StringLengthScenes(frame), 10109, 15357, 7039, PoseZero, kStringLengthRows}, x, y, frame);
}

void StringLengthLecturePicture(int32_t f) {
  if (f < 12086) {
    DrawIntroLessonQuizPicture();
    // The marks go with the spoken sums: a third of the string at y 357, its 660 Hz at x 598, then
    // two thirds at 259 and 330 Hz at 232.
    if (f >= 10460 && f < 10611) DrawIntroLessonTallPicture(3, 942, 357);
    if (f >= 10611 && f < 10934) DrawIntroLessonSidePicture(598, 420);
    if (f >= 10775) {
      DrawIntroLessonTwoThirdsLabel();
      DrawIntroLessonTallPicture(3, 946, 259);
    }
    if (f >= 10934) DrawIntroLessonSidePicture(232, 420);
    if (f >= 11615 && f < 11686) DrawIntroLessonOctaveMark(1);
    if (f >= 11686) DrawIntroLessonOctaveMark(2);
    return;
  }
  if (f < 14758) {
    int32_t parts = 22;
    // Default is picture 22. A swing runs while a tone sounds, and the still picture that follows
    // belongs to the explanation of the next form; later tests overrule earlier ones.
    if (f >= 13185 && f < 13230) parts = 8 + Swing(f - 13185, 0, 6);
    if (f >= 13230 && f < 13670) parts = 23;
    if (f >= 13670 && f < 13745) parts = 24 + Swing(f - 13670, 0, 6);
    if (f >= 13745 && f < 13885) parts = 31;
    if (f >= 13885 && f < 13960) parts = 32 + Swing(f - 13885, 0, 6) / 2;  // the four pictures of the 4/5 swing
    if (f >= 13960) parts = 36;
    DrawIntroLessonStringPartsPicture(parts);
    glColor4f(0, 0, 0, 0.5f);
    if (f >= 12325 && f < 13230)
      for (int32_t y : {316, 414, 511}) DrawBitmapText(TextFont, "1/3", 523, y);
    return;
  }
  DrawIntroLessonRatioRevealPicture(false, false, false);
  if (f >= 15057) DrawIntroLessonRatioSlider();
}

void StringLengthFeedback() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  // Nothing is drawn until set 17 is in, because the first frame of this opening already shows the
  // quiz picture.
  if (!OpeningPicturesReady(kOpening6, f)) return;
  const char* title = f < 11119   ? "Answer: String length"
                      : f < 12086 ? "Introduction: Logarithmic scale (times 2 = octave)"
                                  : "Introduction: the most dominant Overtones";
  DrawIntroLessonFrameHead(title);
  const char* hint = kLearn;
  int32_t pose = 3;
  if (f < 10149) {
    ButtonRecord* given = L.StringLengthAnswer >= 1 ? &L.Ratios[L.StringLengthAnswer - 1] : nullptr;
    const bool bar = RunOpening(kOpening6, f, given);
    DrawIntroLessonQuizPicture();
    DrawIntroLessonRatioButtons();
    if (f < 10108) {
      pose = 4;
      hint = "To answer, click a button";
    }
    if (bar) DrawIntroLessonLoadingBar((f - kOpening6.f0) / static_cast<double>(kOpening6.d));
  } else if (f == 10149) {
    // The crossroads after the chime: the second button is the right answer and leads to 10285,
    // any other to 10150. Both are the first frames of their scene lists, so the right clip
    // starts.
    if (L.StringLengthAnswer == 2) {
      L.Ratios[1].Kind = GreenFilledButton;
      SetIntroLessonFrame(true, 10285);
    } else {
      SetIntroLessonFrame(true, 10150);
    }
    DrawIntroLessonQuizPicture();
    DrawIntroLessonRatioButtons();
  } else if (f < 10285) {
    // Goes back before the frame is finished, so the window keeps the last picture until the
    // question draws. The entry then resets the buttons and the answer.
    if (f >= 10263) {
      GoBack();
      return;
    }
    const Scene* s = SceneAt(kStringLengthWrong, f);
    SceneClip(s, f);
    DrawIntroLessonQuizPicture();
    DrawIntroLessonRatioButtons();
    DrawIntroLessonStringLengthMascot(750, 460, f);
    SceneBubble(s, 750, 460, false);
    pose = 4;
    hint = "To answer, click a button";
  } else {
    const Scene* s = SceneAt(kStringLengthRight, f);
    if (s != nullptr && f == s->first && s->clip > 0) StartChordPlayback(1, 0);
    SceneClip(s, f);
    // The tone is 220 Hz divided by the string's length: two thirds give 330, three quarters
    // 293.33 and four fifths 275.
    if (f == 13185) PlaySineTone(4000, 330.0);
    if (f == 13670) PlaySineTone(4000, 220.0 * 4 / 3);
    if (f == 13885) PlaySineTone(4000, 275.0);
    StringLengthLecturePicture(f);
    if (f < 10342) DrawIntroLessonRatioButtons();
    // Down towards the frequency axis for the logarithmic scale, right of the
    // octave marks and above the axis labels, and back up.
    constexpr IntroMascotMove kMoves[] = {{10285, 750, 460}, {10611, 800, 445, 30}, {12086, 750, 460, 30}};
    const IntroPlace m = IntroMascotPlace(kMoves, f);
    DrawIntroLessonStringLengthMascot(m.x, m.y, f);
    SceneBubble(s, m.x, m.y, false);
  }
  FrameTail(pose, hint);
  if (f >= 15308) MoveOn();
}

// --- ratio exercise and feedback ------------------------------------------------------

constexpr int32_t kSliderBottom = 205;

// Picture f % 7 + 1 runs through 1 to 7 at the marker, with picture 8 drawn over it. Picture 9
// follows the marker's x but stays at the bottom, at 205 - 34 = 171.
void RatioSliderPictures(int32_t f) {
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonRatioSliderPicture(f % 7 + 1, L.RatioMarkerX, L.RatioMarkerY);
  DrawIntroLessonRatioSliderPicture(8, L.RatioMarkerX, L.RatioMarkerY);
  DrawIntroLessonRatioSliderPicture(9, L.RatioMarkerX, kSliderBottom - 34);
}

// A ratio shows while the slider is on it and stays once it has been found.
void RatioRevealAsFound() {
  DrawIntroLessonRatioRevealPicture(L.RatioFound[0] || L.RatioHovered[0], L.RatioFound[1] || L.RatioHovered[1],
                                    L.RatioFound[2] || L.RatioHovered[2]);
}

void RatioExercise() {
  if (!L.TopicPrepared) {
    for (int32_t set : IntroSetPlanOf(7).released) FreeIntroLessonImages(set);
    // While this is false the entry is tried again at each call, and the found ratios are not
    // reset before the pictures are in.
    if (!IntroLessonImagesReady({14, 18, 19, 20})) return;
    L.RatioFound[0] = L.RatioFound[1] = L.RatioFound[2] = false;
    FixedTickReference = 0;
    L.TopicPrepared = true;
    L.CheckFrame = 1000;
    return;
  }
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  DrawIntroLessonFrameHead("Exercise: Discover a just intonation scale");
  DrawIntroLessonTextBox(585, 105, 995, 190, 590, 165, "If you discover a ratio", "release the slider button.",
                         "Continue until you have found all 3 ratios");
  RatioRevealAsFound();
  RatioSliderPictures(f);
  DrawIntroLessonPageButtons();
  DrawIntroLessonRatioSlider();
  DrawLessonHintBarOrAlert(4, "Discover the ratios using the slider");
  glFlush();
  SafeGlutSwapBuffers();
  AdvanceIntroLessonFrame();
  ChordPlaybackTick();
  const bool all = L.RatioFound[0] && L.RatioFound[1] && L.RatioFound[2];
  if (!all) {
    // Loops the film between 10 and 900 while ratios are missing. The check frame is taken after
    // the jump, so it fits the new numbering.
    if (Frame() > 900) SetIntroLessonFrame(false, 10);
    L.CheckFrame = Frame() + 20;
    return;
  }
  // The check frame was pushed 20 ahead as long as a ratio was missing, so after the third find
  // the complete picture stays for about 20 frames before the topic ends.
  if (Frame() >= L.CheckFrame) {
    StopAllVoices();
    L.TopicPrepared = false;
    MoveOn();
  }
}

constexpr Scene kRatioScenes[] = {
    {15627, 134, 0, "A more mathematical explanation", "for these ratios", ""},
    {15728, 135, 0, "That if you take", "", ""},
    {15871, 136, 0, "and take the strongest overtone", "of the strongest overtone", ""},
    {16014, 137, 0, "that is again two thirds", "2/3 * 2/3 = 4/9", ""},
    {16157, 138, 0, "in relation to the original string", "", ""},
    {16300, 139, 0, "The new string has a length", "of 4/9", ""},
    {16443, 140, 0, "And will swing with 495 Hz", "", ""},
    {16586, 141, 0, "However this is outside our octave", "", ""},
    {16729, 142, 0, "8/9: one step above", "the fundamental, 247.5 Hz", ""},
    {16872, 143, 0, "Similarly if we take", "", ""},
    {17015, 144, 0, "two thirds of our four fifth string", "", ""},
    {17158, 145, 0, "we get 2/3 * 4/5 = 8/15", "", ""},
    {17301, 146, 0, "And if we take three quarters", "", ""},
    {17444, 147, 0, "we get 3/4 * 4/5 = 3/5", "", ""},
    {17717, 148, 0, "The beauty of taking", "", ""},
    {17796, 149, 0, "lies in the fact", "", ""},
    {17875, 150, 0, "that only the ratios of the four", "most dominant overtones were used", ""},
    {18144, 151, 0, "Okay!", "Let us play our natural", "just intonation scale"},
    {18254, 0, 0, "", "", ""},
    {18454, 152, 0, "Sounds good", "", ""},
    {18479, 153, 0, "Or at least familiar", "", ""},
    {18526, 154, 0, "because the sounds are natural,", "preferred through physical laws", ""},
    {18642, 155, 0, "Let us relate the string", "to a real instrument", ""},
    {18738, 156, 0, "The guitar", "", ""},
    {18813, 157, 0, "Oops!", "The guitar lies on its head", ""},
    {18888, 158, 0, "But that is OK: the strings are", "aligned with the upper fixation", ""},
    {18962, 159, 0, "The A string of the guitar", "has a fundamental of 110 Hz", ""},
    {19091, 160, 0, "So we have to adjust the sheet", "by dividing all frequencies by 2", ""},
    {19231, 161, 0, "which is the same as playing", "all notes one octave lower", ""},
    {19357, 0, 0, "", "", ""},
    {19588, 162, 0, "Did you notice", "", ""},
    {19648, 163, 0, "Beside the notes of the eight", "tone scale there are more frets", ""},
    {19708, 164, 0, "How many unused frets", "do you find in the first octave?", ""},
};

constexpr Scene kRatioOpening[] = {{15627, 0, 0, "", "", ""}};

// Pose 1 goes with the first nine pages of the ratio mathematics, 15728 to 17716.
int32_t RatiosPose(int32_t f) { return f >= 15728 && f < 17717 ? 1 : 0; }

constexpr IntroMascotRow kRatioRows[] = {
    {15728, 1, 162, 3},
    {17050, 1, 0, 3, true, 76, 3, 87, 110, 3, 0, 0, 3},
};

void DrawIntroLessonRatiosMascot(int32_t x, int32_t y, int32_t frame) {
  DrawTimeline({kRatioScenes, 15627, 19918, 7040, RatiosPose, kRatioRows}, x, y, frame);
}

// One note of the eight-note scale: its tone and the place of the slider's marker for it.
struct ScaleNote {
  double hz;
  int32_t markerX;
  int32_t markerY;
};

// The tones are 220 Hz over the string lengths 1, 8/9, 4/5, 3/4, 2/3, 3/5, 8/15 and 1/2. The x
// follows the logarithm of the tone, 364 pixels to the octave; the y grows with the part taken off
// the string, 312 pixels for the whole: two thirds give 171 + 104 = 275. The index has to lie
// between 0 and 7.
ScaleNote ScaleNoteOf(int32_t n) {
  constexpr double kHz[8] = {220.0, 247.5, 275.0, 293.333, 330.0, 366.667, 412.5, 440.0};
  constexpr int32_t kX[8] = {-96, -34, 21, 55, 117, 172, 234, 268};
  const int32_t b = kSliderBottom;
  const int32_t y[8] = {b - 34, Rnd(b + 47.666667 - 47), Rnd(b + 75.4 - 47), b + 44, b + 70,
                        Rnd(b + 137.8 - 47), Rnd(b + 158.6 - 47), b + 122};
  return {kHz[n], kX[n], y[n]};
}

void ScaleStep(int32_t f, int32_t start, double factor) {
  // Lets one frame in 25 through, eight in all: with start 18254 the first note sounds there and
  // the last at 18429. Testing f against start first keeps the index from going negative.
  if (f < start || f > start + 175 || (f - start) % 25 != 0) return;
  const ScaleNote n = ScaleNoteOf((f - start) / 25);
  StopFilmClip();
  StartChordPlayback(1, 0);
  PlaySineTone(4000, n.hz * factor);
  // Moves the marker with the note. It stays there until the next step, and the drawing further on
  // in the same call reads it.
  L.RatioMarkerX = n.markerX;
  L.RatioMarkerY = n.markerY;
}

void RatioFeedback() {
  if (ActionWaiting()) {
    HandleIntroLessonAction();
    return;
  }
  const int32_t f = Frame();
  if (!OpeningPicturesReady(kOpening8, f)) return;
  const char* title = f < 15627   ? "Answer: Discover a just intonation scale"
                      : f < 18642 ? "Introduction: Mathematically constructed 8 note scale"
                                  : "Introduction: Relate to Guitar";
  DrawIntroLessonFrameHead(title);
  // The opening finishes its own frame and returns, so that the scenes, sounds and mascot below
  // begin at 15627, where their tables do.
  if (f < 15627) {
    const bool bar = RunOpening(kOpening8, f, nullptr);
    RatioRevealAsFound();
    if (bar) DrawIntroLessonLoadingBar((f - kOpening8.f0) / static_cast<double>(kOpening8.d));
    FrameTail(4, "Discover the ratios using the slider");
    return;
  }
  const Scene* s = SceneAt(kRatioScenes, f);
  SceneClip(s, f);
  ScaleStep(f, 18254, 1.0);
  // The guitar's A string has half the frequency, 110 Hz, so the same scale is played with factor
  // 0.5, one octave lower. The markers stay where they were.
  ScaleStep(f, 19357, 0.5);
  // The last notes sound at 18429 and 19532; these frames end them, the first exactly one step of
  // 25 later.
  if (f == 18454 || f == 19588) StopAllVoices();
  // Right of the guitar when it is shown, so that the guitar and its labels stay whole.
  Point m{f < 18642 ? 750 : 850, 460};
  if (f < 15728) {
    RatioRevealAsFound();
  } else if (f < 17717) {
    // One page for every 215 frames: page 1 from 15728, page 9 from 17448. Without the upper limit
    // a later end of this stretch would run into page 10, which belongs to the next one.
    DrawIntroLessonRatioMathPicture(std::clamp(1 + (f - 15728) / 215, 1, 9));
  } else if (f < 18642) {
    DrawIntroLessonRatioMathPicture(10);
    if (f >= 18254) RatioSliderPictures(f);
  } else if (f < 19357) {
    DrawIntroLessonGuitarPicture(f < 18888 ? 1 : (f < 18962 ? 2 : 3));
  } else if (f < 19588) {
    // The guitar picture changes in the same steps of 25 frames as the notes: 4 with the first at
    // 19357, 11 with the eighth at 19532, after which it stays.
    DrawIntroLessonGuitarPicture(std::min(4 + (f - 19357) / 25, 11));
    RatioSliderPictures(f);
    // The mascot climbs with the marker, from y 211 to 367. This works because ScaleStep has
    // already moved the marker for this frame.
    m = {880, L.RatioMarkerY + 40};
  } else {
    DrawIntroLessonGuitarPicture(11);
  }
  DrawIntroLessonRatiosMascot(m.x, m.y, f);
  SceneBubble(s, m.x, m.y, false);
  FrameTail(3, kLearn);
  // Well before the timeline's last frame, 19918, so the mascot is not asked for a frame beyond
  // its end.
  if (f >= 19883) MoveOn();
}

}  // namespace

// Draws and shows one frame of the slider exercise by itself, without preparing the topic,
// handling an action or testing whether all ratios are found. The caller needs the exercise
// already set up.
void DrawIntroLessonRatioExercise() {
  DrawIntroLessonFrameHead("Exercise: Discover a just intonation scale");
  DrawIntroLessonTextBox(585, 105, 995, 190, 590, 165, "If you discover a ratio", "release the slider button.",
                         "Continue until you have found all 3 ratios");
  RatioRevealAsFound();
  glDisable(GL_TEXTURE_2D);
  DrawIntroLessonRatioSliderPicture(L.Frame.value % 7 + 1, L.RatioMarkerX, L.RatioMarkerY);
  // Steps after the running picture has read the frame number; the two pictures that follow do not
  // depend on it.
  AdvanceIntroLessonFrame();
  DrawIntroLessonRatioSliderPicture(8, L.RatioMarkerX, L.RatioMarkerY);
  DrawIntroLessonRatioSliderPicture(9, L.RatioMarkerX, 171);
  DrawIntroLessonPageButtons();
  DrawIntroLessonRatioSlider();
  DrawLessonHintBarOrAlert(4, "Discover the ratios using the slider");
  glFlush();
  SafeGlutSwapBuffers();
}

// --- dispatch -------------------------------------------------------------------------

void RunIntroLessonTopicState() {
  // Runs one display call of the current state. The choice goes by L.Progress, whereas MoveOn and
  // GoBack change L.Topic and leave the rest to StartIntroLessonTopic. Question and feedback
  // states alternate from 3 on, which is why going back one topic leads to the question; other
  // numbers draw nothing.
  switch (L.Progress) {
    case 2: Welcome(); break;
    case 3: NoOfSoundsQuestion(); break;
    case 4: NoOfSoundsFeedback(); break;
    case 5: StringLengthQuestion(); break;
    case 6: StringLengthFeedback(); break;
    case 7: RatioExercise(); break;
    case 8: RatioFeedback(); break;
    case 9: IntroFretQuestion(); break;
    case 10: IntroFretFeedback(); break;
    case 11: IntroBMajorExercise(); break;
    case 12: IntroBMajorFeedback(); break;
    case 13: IntroHearingQuestion(); break;
    case 14: IntroHearingFeedback(); break;
    case 15: IntroDeviationExercise(); break;
    case 16: IntroDeviationFeedback(); break;
    default: break;
  }
}
