// What the topic units of the introduction lesson share: the frame helpers,
// the narrated scene tables with their clips and bubbles, the mascot's
// timeline over a scene table, the feedback opening of the questions and the
// end of a question's display call.
#pragma once
#include <cstdint>
#include <span>

#include "gui/buttons.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/intro/intro_mascot_rows.h"

namespace introtopic {

extern IntroLessonCells& L;

inline constexpr const char* kLearn = "Learn how the program works";

int32_t Frame();
int32_t Elapsed();
int32_t Rnd(double v);
bool ActionWaiting();
// The hint bar, the page buttons, the swap, the playback tick and the frame step.
void FrameTail(int32_t pose, const char* hint);
void MoveOn();
void GoBack();
void Text(const char* text, double x, double y, float r, float g, float b, float a);

// A narrated scene: from its first frame to the next scene's; its clip (0
// none, -1 only stops the narrator) starts at clipAt (0: the first frame).
struct Scene {
  int32_t first;
  int32_t clip;
  int32_t clipAt;
  const char* line1;
  const char* line2;
  const char* line3;
};

const Scene* SceneAt(std::span<const Scene> scenes, int32_t frame);
int32_t SceneEnd(std::span<const Scene> scenes, const Scene* s, int32_t last);
// Starts the scene's clip on its frame.
void SceneClip(const Scene* s, int32_t frame);
// The scene's lines in a box beside the mascot at (mx, my).
void SceneBubble(const Scene* s, int32_t mx, int32_t my, bool up);

struct Timeline {
  std::span<const Scene> scenes;
  int32_t first, last, stop;
  int32_t (*pose)(int32_t frame);
  std::span<const IntroMascotRow> given = {};  // rows set by hand where the rule does not fit
};
int32_t PoseZero(int32_t);
// The mascot at (x, y): talking while the scene's clip is heard.
void DrawTimeline(const Timeline& t, int32_t x, int32_t y, int32_t frame);

// The loading windows of a feedback opening: set, first and last frame.
struct Window {
  int32_t set, first, last;
};

struct Opening {
  int32_t f0;
  int32_t atOnce;  // the set loaded at once on F0 (0 none)
  std::span<const int32_t> released;
  std::span<const Window> windows;
  int32_t w, d, t, v;
  bool restartAtW, restartAtV;
};
// For the opening's first frame, which draws the set it loads at once: true
// once that set is loaded (a little per tick; the frame is not drawn before).
bool OpeningPicturesReady(const Opening& o, int32_t f);
// The opening's frame steps; true while the loading bar is to be drawn.
bool RunOpening(const Opening& o, int32_t f, ButtonRecord* given);

// The end of a question's display call (answer 0: none yet).
void FinishQuestionFrame(int32_t answer);

}  // namespace introtopic

// The states of topics 8 to 15 (intro_topics_late.cpp).
void IntroFretQuestion();
void IntroFretFeedback();
void IntroBMajorExercise();
void IntroBMajorFeedback();
void IntroHearingQuestion();
void IntroHearingFeedback();
void IntroDeviationExercise();
void IntroDeviationFeedback();

// Scene pieces and mascot timelines of those topics.
void DrawIntroLessonGuitarScene();
void DrawIntroLessonFretsMascot(int32_t x, int32_t y, int32_t frame);
void DrawIntroLessonBMajorMascot(int32_t x, int32_t y, int32_t frame);
void DrawIntroLessonEarTrainingMascot(int32_t x, int32_t y, int32_t frame);
void DrawIntroLessonDifferenceMascot(int32_t x, int32_t y, int32_t frame);
// What the ear-training answer is worth now, from the helps used and the shortest delay.
int32_t IntroHearingPointsNow();
