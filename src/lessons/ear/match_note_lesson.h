// The match-the-note lesson (lesson 28, screen state 40): a target tone and
// the learner's own tone, which a vertical frequency slider retunes until the
// two sound alike; "Check" judges how many cents apart they are. Shares the
// helps, delay slider, reference field, play modes and pictures of the pitch
// ear-training lesson (pitch_hearing.h) on the ear-training lesson frame.
#pragma once
#include <cstdint>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "lessons/ear/pitch_hearing.h"

struct MatchNoteLessonCells {
  // The frame cells, helps, slider, field and pictures; FirstFrequency is the
  // target, SecondFrequency the slider tone.
  PitchHearingCells Pitch;
  int32_t LowNote = 0;
  int32_t HighNote = 0;
  double NoteFrequency = 196.0;  // the question's note: the slider's centre place
  int32_t TargetOffset = 0;      // the target in slider places from the centre
  int32_t FrequencyKnob = 222;   // 1..404 above the slider's bottom edge
  // The judgement, made when the answer is shown.
  uint8_t Inside = 0;
  int32_t Deviation = 0;
  int32_t TargetHeight = 0;
  int32_t SliderHeight = 0;
  ButtonRecord Check;
  ButtonRecord FrequencySlider;
};

extern MatchNoteLessonCells MatchNote;
extern const EarLessonUnit kMatchNoteUnit;

constexpr int32_t kMatchNoteCheck = 90;
constexpr int32_t kMatchNoteSliderMoved = 158;
constexpr int32_t kMatchNoteSliderReleased = 159;
constexpr int32_t kMatchNoteCentrePlace = 222;
constexpr int32_t kMatchNotePlacesPer100Cents = 162;

// The frequency of a slider place 1..404 around the note's frequency.
double MatchNoteSliderFrequency(double noteFrequency, int32_t place);

// How the learner's tone S lies against the target T, both around the note N.
struct MatchNoteJudgement {
  bool inside;           // T / 1.0215 < S < T * 1.0215
  int32_t targetHeight;  // 1920 log2(T / N), rounded: 160 pixels a semitone
  int32_t sliderHeight;  // 1920 log2(S / N), rounded
  int32_t deviation;     // cents between the two heights, rounded
};
MatchNoteJudgement JudgeMatchNote(double target, double slider, double note);
// What an answer adds: three times the points within 12 cents, twice within
// 24, once elsewhere inside the window, nothing outside it.
int32_t MatchNotePoints(const MatchNoteJudgement& j, int32_t pointsToEarn);

void CreateMatchNoteLessonButtons();
int32_t MatchNoteLessonButtonHit(ButtonRecord& rec);
void MatchNoteLessonKeyboard(unsigned char key, int x, int y);
void MatchNoteLessonSpecialKey(int key, int x, int y);
void MatchNoteLessonMouse(int button, int state, int x, int y);
void MatchNoteLessonMotion(int x, int y);
void MatchNoteLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders MatchNoteLessonHitOrders();
void DrawMatchNoteLessonQuitButton();
void DrawMatchNoteLessonButtons();
void DrawMatchNoteLessonSliders();
void StopMatchNoteLessonNarrator();
void SetMatchNoteLessonFrame(int32_t n);
void AdvanceMatchNoteLessonFrame();
void MatchNoteLessonStatisticsHook();
void NextMatchNoteLessonPhase();
void DrawMatchNoteLessonScorePanel();
void LoadMatchNoteLessonImages();
void BindMatchNoteLessonTexture(uint32_t target, uint32_t texture);
void DrawMatchNoteLessonPicture(int32_t n);
void DrawMatchNoteLessonStringSegment(int32_t x, int32_t y, int32_t still, int32_t shape);
void DrawMatchNoteLessonOptionLabels();
void HandleMatchNoteLessonAction();
void MatchNoteLessonDisplay();

// Builds the next question from the running part and resets its cells.
void BuildMatchNoteQuestion();
